/*
 * Turns the material names of an ini file into groups of the physics kit and decides how two
 * groups behave on contact. LoadMaterials needs the names before the pair blocks, and each pair
 * goes through SetPair, which stores it and hands its values to the kit. While the kit steps,
 * ContactCallback leads to ProcessContacts, which sets friction and elasticity and starts or
 * updates scratch channels in current. UpdateSounds has to follow once per frame: it compares
 * current with previous to find the scratches that ended, then makes current the new previous.
 */
#include "sim/race/rphysmatmgr.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qsystem.h"
#include "platform/physkit/pkbody.h"
#include "platform/physkit/pkcontact.h"
#include "platform/physkit/pkcontactjoint.h"
#include "platform/physkit/pkworld.h"
#include "sim/race/rphysmatservices.h"
#include "zq/math/dvector3.h"

namespace {
constexpr const char* kFileLabel = "materials.ini";

DVector3 Velocity(const PkBody* body) {
  float v[3] = {0, 0, 0};
  if (body) body->GetVelocity(v);
  return DVector3(v[0], v[1], v[2]);
}

// The material of a body at a contact: its group, or for the track's static collision (group
// 0 and no user data) the material stored on the face touched.
int ContactMaterial(const PkBody* body, const PkContact& c) {
  // A null body counts as group 0 and so takes the face's material too, while a body in group 0
  // that carries user data keeps 0.
  const int group = body ? body->GetMaterialGroup() : 0;
  if (group == 0 && (!body || !body->GetUserData())) return c.GetFaceAttribute();
  return group;
}
}  // namespace

RPhysMatMgr::RPhysMatMgr(PkWorld* kitWorld, RPhysMatServices* soundServices)
    : kit(kitWorld), services(soundServices) {}

RPhysMatMgr::~RPhysMatMgr() {
  // The pairs do not free their samples themselves, so this has to happen while services still
  // exists.
  for (auto& p : pairs)
    FreeSounds(p.second.get());
}

// The smaller id goes into the low 16 bits, so the order of the arguments does not matter: (3, 1)
// and (1, 3) both give 1 + (3 << 16) = 196609. Ids must stay below 65536, or two pairs could share
// a key.
int RPhysMatMgr::PairKey(int id0, int id1) {
  const unsigned lo = static_cast<unsigned>(std::min(id0, id1));
  const unsigned hi = static_cast<unsigned>(std::max(id0, id1));
  return static_cast<int>(lo + (hi << 16));
}

void RPhysMatMgr::FreeSounds(RPhysMatPair* pair) {
  if (!pair || !services) return;
  if (pair->impactSound) services->FreeSample(pair->impactSound);
  if (pair->scratchSound) services->FreeSample(pair->scratchSound);
  // Zeroed handles make a second call for the same pair do nothing.
  pair->impactSound = pair->scratchSound = 0;
}

int RPhysMatMgr::AlwaysOverlap(void*, PkBody*, PkBody*) {
  return 1;
}

// SetPair registers the manager as the user pointer, which is what makes this cast valid.
void RPhysMatMgr::ContactCallback(PkContactJoint& joint, float, void* user) {
  if (user) static_cast<RPhysMatMgr*>(user)->ProcessContacts(joint);
}

void RPhysMatMgr::SetPair(std::unique_ptr<RPhysMatPair> pair) {
  if (!pair) return;
  const int key = PairKey(pair->id0, pair->id1);
  // The raw pointer stays good after the move, since the map then owns the same object; the kit
  // calls below read through it.
  RPhysMatPair* p = pair.get();
  auto it = pairs.find(key);
  if (it != pairs.end()) {
    // The assignment below deletes the old pair, and with it the last record of its sample
    // handles, so they are freed first.
    if (it->second.get() != p) FreeSounds(it->second.get());
    it->second = std::move(pair);
  } else {
    pairs.emplace(key, std::move(pair));
  }
  // Without a kit the pair is still stored, so GetPair finds it.
  if (!kit) return;
  kit->SetMaterialCallbacks(p->id0, p->id1, this,
                            p->overlapCallback ? p->overlapCallback : AlwaysOverlap,
                            p->processCallback ? p->processCallback : ContactCallback);
  kit->SetMaterialDefaultSoftness(p->id0, p->id1, p->softness);
  kit->SetMaterialDefaultElasticity(p->id0, p->id1, p->elasticity);
  kit->SetMaterialDefaultCollidable(p->id0, p->id1, p->collide ? 1 : 0);
  kit->SetMaterialDefaultFriction(p->id0, p->id1, p->staticFriction, p->kineticFriction);
}

int RPhysMatMgr::AddMaterial(const char* name) {
  if (!name || materials.count(name)) return -1;
  const int id = kit ? kit->CreateMaterialGroup() : -1;
  if (id < 0) {
    // The kit has no group left: the name stays unknown rather than mapping to a bad id.
    qwarn("RPhysMatMgr: no material group left for '%s'.", name);
    return -1;
  }
  // The name goes in before the loop, so the loop also makes the pair of the material with itself.
  // Adding a third material creates three pairs: with each of the two older ones and with itself.
  // They carry the default values of RPhysMatPair until a pair block replaces them.
  materials[name] = id;
  for (const auto& m : materials) {
    auto pair = std::make_unique<RPhysMatPair>();
    pair->id0 = id;
    pair->id1 = m.second;
    SetPair(std::move(pair));
  }
  return id;
}

int RPhysMatMgr::GetMaterialID(const char* name) const {
  if (!name) return 0;
  auto it = materials.find(name);
  if (it != materials.end()) return it->second;
  if (*name) qwarn("Material '%s' does not exist.", name);
  return 0;
}

RPhysMatPair* RPhysMatMgr::GetPair(int id0, int id1) const {
  auto it = pairs.find(PairKey(id0, id1));
  return it == pairs.end() ? nullptr : it->second.get();
}

int RPhysMatMgr::LoadSound(const char* fileName) {
  if (!fileName || !*fileName) return 0;
  std::string path = fileName;
  if (!QFileExists(path.c_str())) path = std::string("data/audio/") + fileName;
  int sample = 0;
  // Without services nothing is loaded, which ends in the same warning and 0 as a missing file.
  if (QFileExists(path.c_str()) && services)
    sample = services->LoadSample(QExpandFilename(path.c_str()));
  if (!sample) {
    qwarn("RPhysMatMgr::LoadMaterials(): can't load %s (file does not exist?).", fileName);
    return 0;
  }
  // Looping is off for impacts; ReadPairBlock turns it on again for scratch sounds.
  services->SetSampleLooping(sample, false);
  return sample;
}

void RPhysMatMgr::LoadMaterials(const char* fileName) {
  materials.clear();
  const int defaultId = kit ? kit->GetDefaultMaterialGroup() : 0;
  materials["default"] = defaultId;
  {
    // The default group already exists in the kit, so its pair is made by hand; AddMaterial would
    // ask for a new group.
    auto pair = std::make_unique<RPhysMatPair>();
    pair->id0 = pair->id1 = defaultId;
    SetPair(std::move(pair));
  }
  if (!fileName || !QFileExists(fileName)) return;

  QInfo ini(fileName);
  const QInfoNode* root = ini.FindNode("");
  for (const QInfoNode* group = root ? root->GetFirstChild() : nullptr; group;
       group = group->GetNext()) {
    if (group->IsComment() || group->IsDeleted()) continue;
    const char* name = group->GetName();
    // The test is on the first nine characters, so a longer name with this beginning also counts.
    // The block has to come before the pair blocks, which reject names not yet known.
    if (std::strncmp(name, "materials", 9) == 0) {
      // One entry is "default", so more than one means that a block was already read. The return
      // ends the whole load, and pair blocks further down are not read.
      if (materials.size() > 1) {
        qwarn("%s : You can not define materials more than once.", kFileLabel);
        return;
      }
      // Every key of the block (at any depth) names a material by its last component.
      std::vector<const QInfoNode*> stack;
      for (const QInfoNode* n = group->GetFirstChild(); n || !stack.empty();) {
        // A null node means the end of a level: the walk goes on with the sibling after the parent
        // on the stack. With wood, then road holding asphalt and grass, the names taken are wood,
        // asphalt and grass; road itself is passed over.
        if (!n) {
          n = stack.back()->GetNext();
          stack.pop_back();
          continue;
        }
        if (n->IsGroup() && n->GetFirstChild()) {
          stack.push_back(n);
          n = n->GetFirstChild();
          continue;
        }
        if (n->IsLeaf()) {
          if (materials.count(n->GetName()))
            qwarn("%s: Material %s already exists.", kFileLabel, n->GetName());
          else
            AddMaterial(n->GetName());
        }
        n = n->GetNext();
      }
    } else if (std::strncmp(name, "pair_", 5) == 0) {
      ReadPairBlock(&ini, name);
    } else {
      qwarn("Unknown begin of block: %s in %s.", name, kFileLabel);
    }
  }
}

bool RPhysMatMgr::ReadPairBlock(QInfo* ini, const char* group) {
  // Skips "pair_", which the caller has checked. "pair_rubber&asphalt" gives the names "rubber"
  // and "asphalt"; without '&' the second stays empty and the block is refused.
  const char* names = group + 5;
  const char* amp = std::strchr(names, '&');
  const std::string a = amp ? std::string(names, amp) : std::string(names);
  const std::string b = amp ? std::string(amp + 1) : std::string();
  if (a.empty() || b.empty()) {
    qwarn("%s : Enter existing material pairs for %s.", kFileLabel, group);
    return false;
  }
  // Both names are checked before the lookups below, because operator[] would add an unknown name
  // with id 0.
  for (const std::string* m : {&a, &b}) {
    if (!materials.count(m->c_str())) {
      qwarn("%s : Material %s does not exist.", kFileLabel, m->c_str());
      return false;
    }
  }
  auto pair = std::make_unique<RPhysMatPair>();
  pair->id0 = materials[a.c_str()];
  pair->id1 = materials[b.c_str()];
  const std::string g = group;
  auto key = [&g](const char* k) { return g + k; };
  RPhysMatPair& p = *pair;
  // The fallback is the value already in the pair, so a missing key keeps the default of
  // RPhysMatPair, such as 0.4 for elasticity.
  p.elasticity = ini->GetFloat(key(".elasticity").c_str(), p.elasticity);
  p.collide = ini->GetBool(key(".collide").c_str(), p.collide);
  p.staticFriction = ini->GetFloat(key(".static_friction").c_str(), p.staticFriction);
  p.kineticFriction = ini->GetFloat(key(".kinetic_friction").c_str(), p.kineticFriction);
  p.softness = ini->GetFloat(key(".softness").c_str(), p.softness);

  qstring file;
  ini->GetString(key(".sound.impact.file").c_str(), &file, "");
  p.impactSound = LoadSound(file.cstr());
  // The other impact keys, the particle system included, count only when the sample was loaded. A
  // missing factor is 0 here, not the 1.0 of the struct, and gives a volume of 0.
  if (p.impactSound) {
    p.impactFactor = ini->GetFloat(key(".sound.impact.factor").c_str(), 0);
    p.impactSpeedThreshold = ini->GetFloat(key(".sound.impact.speedthreshold").c_str(), 0);
    qstring ps;
    ini->GetString(key(".sound.impact.particlesystem").c_str(), &ps, "");
    if (ps.GetLength() > 0 && services) p.impactParticles = services->FindParticleSystem(ps.cstr());
  }
  ini->GetString(key(".sound.scratch.file").c_str(), &file, "");
  p.scratchSound = LoadSound(file.cstr());
  if (p.scratchSound) {
    p.scratchFactor = ini->GetFloat(key(".sound.scratch.factor").c_str(), 0);
    p.scratchForceThreshold = ini->GetFloat(key(".sound.scratch.forcethreshold").c_str(), 0);
    // No test of services is needed, as LoadSound returns a sample only when they exist.
    services->SetSampleLooping(p.scratchSound, true);
    p.scratchAngleThreshold = ini->GetFloat(key(".sound.scratch.anglethreshold").c_str(), 2);
    // Smoothness is the share of the old volume kept at each update. The clamp keeps it below 1,
    // where the contact force would no longer have an effect; the default of 1 becomes 0.9999.
    p.scratchSmoothness =
        std::clamp(ini->GetFloat(key(".sound.scratch.smoothness").c_str(), 1), 0.0001f, 0.9999f);
    qstring ps;
    ini->GetString(key(".sound.scratch.particlesystem").c_str(), &ps, "");
    if (ps.GetLength() > 0 && services)
      p.scratchParticles = services->FindParticleSystem(ps.cstr());
  }
  SetPair(std::move(pair));
  return true;
}

void RPhysMatMgr::ProcessContacts(PkContactJoint& joint) {
  const PkBody* bodyA = joint.GetBody0();
  const PkBody* bodyB = joint.GetBody1();
  const DVector3 vA = Velocity(bodyA), vB = Velocity(bodyB);
  const DVector3 r = vA - vB;
  const DVector3 m = (vA + vB) * 0.5f;
  // Below a relative speed of 1 the contacts still get friction and elasticity, but no sound or
  // particles.
  const bool fast = r.Length() >= 1.0f;

  bool found = false;
  bool bestMark = false;
  float bestForce = -1, bestD = 0, bestN = 0;
  DVector3 bestP;
  uint64_t bestId = 0;
  const RPhysMatPair* bestPair = nullptr;
  bool noScratchYet = true;

  const int count = joint.GetContactCount();
  for (int i = 0; i < count; i++) {
    PkContact c = joint.GetContact(i);
    // The pair is looked up per contact, because the faces of the track touched by one joint can
    // differ in material.
    const RPhysMatPair* pair = GetPair(ContactMaterial(bodyA, c), ContactMaterial(bodyB, c));
    if (!pair) continue;
    c.SetElasticity(pair->elasticity);
    c.SetFriction(pair->staticFriction, pair->kineticFriction, 0);
    c.SetFriction(pair->staticFriction, pair->kineticFriction, 1);
    if (!fast) continue;

    const float n = c.GetNormalSpeed();
    float fv[3];
    c.GetForce(fv);
    const float f = DVector3(fv[0], fv[1], fv[2]).Length();
    float pv[3], nv[3];
    c.GetPositionAndNormal(pv, nv);
    const DVector3 p(pv[0], pv[1], pv[2]), normal(nv[0], nv[1], nv[2]);
    const uint64_t id = c.GetId();

    if (services) {
      // A contact handled earlier in this frame is in current; one that went on from the last
      // frame is still in previous.
      auto it = current.find(id);
      int channel = 0;
      if (it != current.end()) {
        channel = it->second;
      } else if ((it = previous.find(id)) != previous.end()) {
        channel = it->second;
      }
      if (channel) {
        services->SetChannel3D(channel, p, r);
        // Relative speed scales the volume up to 10, where the weight reaches 1. With force 1000,
        // speed 5, factor 0.001, smoothness 0.9 and an old volume of 0.1, the new volume is 0.5 *
        // 0.1 + 0.9 * 0.1 = 0.14.
        const float w = std::min(r.Length() * 0.1f, 1.0f);
        const float s = pair->scratchSmoothness;
        const float volume =
            (f * w * pair->scratchFactor) * (1 - s) + s * services->GetChannelVolume(channel);
        services->SetChannelVolume(channel, volume);
        // The entry in current is what keeps UpdateSounds from fading this channel.
        current[id] = channel;
        noScratchYet = false;
        if (pair->scratchParticles) services->SpawnParticles(pair->scratchParticles, p, m);
      }
    }
    // Of the contacts above either threshold, the one with the largest force is kept, so a joint
    // starts at most one new scratch and one impact per call.
    if (f > bestForce && (f > pair->scratchForceThreshold || n > pair->impactSpeedThreshold)) {
      found = true;
      bestMark = noScratchYet;
      bestD = normal.Dot(r);
      bestP = p;
      bestId = id;
      bestForce = f;
      bestPair = pair;
      bestN = n;
    }
  }
  if (!found || !services) return;

  // bestD is the relative speed along the contact normal, so a value near 0 means that the bodies
  // slide along each other. The angle threshold is compared with that speed.
  if (bestMark && -bestPair->scratchAngleThreshold < bestD &&
      bestD < bestPair->scratchAngleThreshold && bestForce > bestPair->scratchForceThreshold) {
    if (bestPair->scratchSound) {
      // The scratch starts quietly at 0.1, and the later calls move its volume towards the force.
      const int channel = services->Play(bestPair->scratchSound, 0.1f, bestP, r);
      // Channel 0 means that nothing plays, so it is not recorded.
      if (channel) current[bestId] = channel;
    }
    if (bestPair->scratchParticles) services->SpawnParticles(bestPair->scratchParticles, bestP, m);
  }
  // This does not depend on the scratch above, so one contact can cause both sounds. A factor of
  // 0.2 and a normal speed of 3 give a volume of 0.6.
  if (bestN > bestPair->impactSpeedThreshold && bestPair->impactSound)
    services->Play(bestPair->impactSound, bestPair->impactFactor * bestN, bestP, r);
}

void RPhysMatMgr::UpdateSounds() {
  // A contact that was there last frame and is missing now has ended, and its channel moves to
  // fading.
  for (const auto& e : previous)
    if (!current.count(e.first)) fading.push_back(e.second);
  previous.clear();
  // previous was just cleared, so the swap also leaves current empty for the next frame.
  std::swap(current, previous);
  if (!services) {
    fading.clear();
    return;
  }
  for (size_t i = 0; i < fading.size();) {
    const int channel = fading[i];
    const float volume = services->GetChannelVolume(channel);
    if (volume < 0.01f) {
      // Scratch samples loop, so the channel would otherwise go on playing at volume 0.
      services->SetChannelLooping(channel, false);
      services->SetChannelVolume(channel, 0);
      // The index stays put after an erase, as the next channel has moved into this place.
      fading.erase(fading.begin() + static_cast<long>(i));
    } else {
      services->SetChannelVolume(channel, volume - 0.1f);
      i++;
    }
  }
}
