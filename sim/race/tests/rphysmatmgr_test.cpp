/*
 * Writes material files into a temporary directory, has the manager parse them, and compares the
 * pair records it builds with what the physics world received. A later group of tests drops or
 * slides a box on a floor inside that world, so the manager's contact handling starts, holds and
 * fades sounds on a table-based sound stub. Parsing must come before bodies are built, because
 * bodies carry the material ids that parsing hands out. Sound changes become visible after world
 * steps followed by a sound update.
 */
#include "sim/race/rphysmatmgr.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/physkit/pkbody.h"
#include "platform/physkit/pkcollision.h"
#include "platform/physkit/pkworld.h"
#include "sim/race/rphysmatservices.h"
#include "testsupport/messagelog.h"
#include "testsupport/tempdir.h"

namespace {

// Samples and channels kept in tables, as a sound system would play them.
struct Sound : RPhysMatServices {
  struct Channel {
    int sample;
    float volume;
    bool loop;
  };
  std::map<int, bool> sampleLoop;
  std::vector<std::string> loaded;
  std::map<int, Channel> channels;
  std::vector<int> plays;  // sample per Play
  int freed = 0;

  int LoadSample(const char* path) override {
    loaded.emplace_back(path);
    // Ids come from the size after the insert, so the first sample is 1 and 0 stays free to mean
    // "no sound" in a pair. Sample n is therefore loaded[n - 1].
    const int id = static_cast<int>(loaded.size());
    sampleLoop[id] = false;
    return id;
  }
  void FreeSample(int) override { freed++; }
  void SetSampleLooping(int s, bool loop) override { sampleLoop[s] = loop; }
  // Channel ids count from 1 in order of play. The sample's loop flag is copied into the channel
  // here, so a later SetSampleLooping does not alter a channel that is already playing.
  int Play(int s, float volume, const DVector3&, const DVector3&) override {
    plays.push_back(s);
    const int id = static_cast<int>(plays.size());
    channels[id] = {s, volume, sampleLoop[s]};
    return id;
  }
  void SetChannel3D(int, const DVector3&, const DVector3&) override {}
  // Looks up with find, so asking about an unknown channel returns 0 and adds no entry, unlike the
  // two setters below, which create one.
  float GetChannelVolume(int c) const override {
    auto it = channels.find(c);
    return it == channels.end() ? 0 : it->second.volume;
  }
  void SetChannelVolume(int c, float v) override { channels[c].volume = v; }
  void SetChannelLooping(int c, bool loop) override { channels[c].loop = loop; }
};

struct MatFixture : ::testing::Test {
  void SetUp() override {
    kit.reset(PkWorld::Create());
    ASSERT_NE(kit, nullptr);
    mgr = std::make_unique<RPhysMatMgr>(kit.get(), &sound);
  }
  // Overwrites the same file on each call, so a test can load several times into one manager. A
  // failed write leaves this helper but not the calling test.
  void Load(const std::string& text) {
    ASSERT_TRUE(TempDir::WriteFile("materials.ini", text));
    mgr->LoadMaterials("materials.ini");
  }
  static void ExpectDefaults(const RPhysMatPair* p) {
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->collide);
    EXPECT_FLOAT_EQ(p->elasticity, 0.4f);
    EXPECT_FLOAT_EQ(p->softness, 0.1f);
    EXPECT_FLOAT_EQ(p->staticFriction, 0.9f);
    EXPECT_FLOAT_EQ(p->kineticFriction, 0.5f);
    EXPECT_EQ(p->impactSound, 0);
    EXPECT_EQ(p->scratchSound, 0);
  }

  // Members are destroyed in reverse order, so the manager goes first while the world and the
  // sound table it points to still exist. Its destruction frees samples through the sound table,
  // so keep mgr declared last.
  TempDir dir;
  std::unique_ptr<PkWorld> kit;
  Sound sound;
  std::unique_ptr<RPhysMatMgr> mgr;
};

TEST_F(MatFixture, NoFileLeavesTheDefaultPairInTheKit) {
  mgr->LoadMaterials("missing.ini");
  EXPECT_EQ(mgr->GetMaterialCount(), 1);
  EXPECT_EQ(mgr->GetPairCount(), 1);
  EXPECT_EQ(mgr->GetMaterialID("default"), 0);
  ExpectDefaults(mgr->GetPair(0, 0));
  const PkWorld::PairDefaults* k = kit->GetMaterialPair(0, 0);
  ASSERT_NE(k, nullptr);
  EXPECT_FLOAT_EQ(k->elasticity, 0.4f);
  EXPECT_FLOAT_EQ(k->softness, 0.1f);
  EXPECT_FLOAT_EQ(k->staticFriction, 0.9f);
  EXPECT_FLOAT_EQ(k->kineticFriction, 0.5f);
  EXPECT_EQ(k->collidable, 1);
  // The world's entry carries the manager as user data next to the two callbacks checked below.
  EXPECT_EQ(k->user, mgr.get());
  EXPECT_NE(k->process, nullptr);
  EXPECT_NE(k->overlap, nullptr);
}

TEST_F(MatFixture, TwoMaterialsGiveSixDefaultPairs) {
  // The nested cars group is not a material itself: steel, rubber and the built-in default make
  // three. Unordered pairs including self-pairs are then 3 * 4 / 2 = 6.
  Load("materials\n{\n  cars\n  {\n    steel\n  }\n  rubber=1\n}\n");
  EXPECT_EQ(mgr->GetMaterialCount(), 3);
  const int steel = mgr->GetMaterialID("steel");
  const int rubber = mgr->GetMaterialID("rubber");
  EXPECT_GT(steel, 0);
  EXPECT_GT(rubber, 0);
  EXPECT_NE(steel, rubber);
  EXPECT_EQ(mgr->GetPairCount(), 6);
  const int ids[] = {0, steel, rubber};
  for (int a : ids)
    for (int b : ids) {
      ExpectDefaults(mgr->GetPair(a, b));
      EXPECT_EQ(mgr->GetPair(a, b), mgr->GetPair(b, a));
    }
  EXPECT_EQ(RPhysMatMgr::PairKey(steel, rubber), RPhysMatMgr::PairKey(rubber, steel));
  // One id sits in the low 16 bits and the other above them: ids 1 and 2 give 1 + 131072 = 131073,
  // in whichever order they are passed.
  EXPECT_EQ(RPhysMatMgr::PairKey(1, 2), 1 + (2 << 16));
  EXPECT_EQ(mgr->AddMaterial("steel"), -1);

  MessageLog log;
  // An unknown name yields 0, which is also the id of the default material, so the logged message
  // is what tells the two cases apart.
  EXPECT_EQ(mgr->GetMaterialID("glass"), 0);
  EXPECT_EQ(log.Count("Material 'glass' does not exist."), 1);
  EXPECT_EQ(mgr->GetMaterialID(""), 0);
  EXPECT_EQ(log.Count("does not exist"), 1);
}

TEST_F(MatFixture, PairBlocksInEitherOrderAddressOneRecord) {
  Load(
      "materials\n{\n  a=1\n  b=1\n}\n"
      "pair_a&b\n{\n  elasticity=0.7\n  collide=0\n  static_friction=1.2\n"
      "  kinetic_friction=0.8\n  softness=0.3\n}\n"
      "pair_b&a\n{\n  elasticity=0.2\n}\n");
  const int a = mgr->GetMaterialID("a"), b = mgr->GetMaterialID("b");
  const RPhysMatPair* p = mgr->GetPair(b, a);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p, mgr->GetPair(a, b));
  // The later block replaced the earlier one whole.
  EXPECT_FLOAT_EQ(p->elasticity, 0.2f);
  // The first block set collide=0 and static_friction=1.2. Both are back at their defaults because
  // the second block names neither.
  EXPECT_TRUE(p->collide);
  EXPECT_FLOAT_EQ(p->staticFriction, 0.9f);
  EXPECT_EQ(mgr->GetPairCount(), 6);
  const PkWorld::PairDefaults* k = kit->GetMaterialPair(a, b);
  ASSERT_NE(k, nullptr);
  EXPECT_FLOAT_EQ(k->elasticity, 0.2f);
  EXPECT_EQ(k->collidable, 1);
}

TEST_F(MatFixture, FileProblemsAreWarningsAndReadingGoesOn) {
  MessageLog log;
  Load(
      "materials\n{\n  a=1\n  a=2\n}\n"
      "weather\n{\n  x=1\n}\n"
      "pair_a&\n{\n  elasticity=0.9\n}\n"
      "pair_&a\n{\n}\n"
      "pair_a&zz\n{\n  elasticity=0.9\n}\n"
      "pair_a&a\n{\n  elasticity=0.6\n}\n"
      "materials2\n{\n  c=1\n}\n"
      "pair_a&default\n{\n  elasticity=0.5\n}\n");
  EXPECT_EQ(log.Count("materials.ini: Material a already exists."), 1);
  EXPECT_EQ(log.Count("Unknown begin of block: weather in materials.ini."), 1);
  EXPECT_EQ(log.Count("materials.ini : Enter existing material pairs for pair_a&."), 1);
  EXPECT_EQ(log.Count("materials.ini : Enter existing material pairs for pair_&a."), 1);
  EXPECT_EQ(log.Count("materials.ini : Material zz does not exist."), 1);
  EXPECT_EQ(log.Count("materials.ini : You can not define materials more than once."), 1);
  const int a = mgr->GetMaterialID("a");
  EXPECT_FLOAT_EQ(mgr->GetPair(a, a)->elasticity, 0.6f);
  // Reading stopped at the second materials block.
  EXPECT_EQ(mgr->GetMaterialID("c"), 0);
  EXPECT_FLOAT_EQ(mgr->GetPair(a, 0)->elasticity, 0.4f);
  // The repeated a added nothing, so the materials are default and a, giving 2 * 3 / 2 = 3 pairs.
  EXPECT_EQ(mgr->GetPairCount(), 3);
}

TEST_F(MatFixture, SoundKeysAndTheSmoothnessClamp) {
  ASSERT_TRUE(TempDir::WriteFile("scrape.wav", "x"));
  // The ini text names just bang.wav, and the file exists solely under data/audio, so loading it
  // proves that directory is searched. scrape.wav lies in the working directory and covers the
  // direct path.
  ASSERT_EQ(system("mkdir -p data/audio"), 0);
  ASSERT_TRUE(TempDir::WriteFile("data/audio/bang.wav", "x"));
  struct Case {
    const char* smoothness;
    float expect;
  };
  // Values outside 0.0001 to 0.9999 are pulled to the nearest end: 1.5 becomes 0.9999 and 0
  // becomes 0.0001. A null entry leaves the key out of the file and expects the default.
  const Case cases[] = {{"1.5", 0.9999f}, {"0", 0.0001f}, {"0.5", 0.5f}, {nullptr, 0.9999f}};
  for (const Case& c : cases) {
    std::string smooth = c.smoothness ? std::string("      smoothness=") + c.smoothness + "\n" : "";
    MessageLog log;
    Load(
        "materials\n{\n  a=1\n}\n"
        "pair_a&a\n{\n  sound\n  {\n    impact\n    {\n      file=bang.wav\n"
        "      speedthreshold=2\n    }\n    scratch\n    {\n      file=scrape.wav\n" +
        smooth + "    }\n  }\n}\n" +
        "pair_a&default\n{\n  sound\n  {\n    scratch\n    {\n      file=nofile.wav\n"
        "      factor=3\n    }\n  }\n}\n");
    const int a = mgr->GetMaterialID("a");
    const RPhysMatPair* p = mgr->GetPair(a, a);
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->scratchSmoothness, c.expect);
    ASSERT_NE(p->scratchSound, 0);
    ASSERT_NE(p->impactSound, 0);
    EXPECT_TRUE(sound.sampleLoop[p->scratchSound]);
    EXPECT_FALSE(sound.sampleLoop[p->impactSound]);
    // The expected suffix has 19 characters, so finding it at size - 19 means the loaded path ends
    // with it, whatever prefix was put in front.
    EXPECT_EQ(sound.loaded[static_cast<size_t>(p->impactSound) - 1].find("data/audio/bang.wav"),
              sound.loaded[static_cast<size_t>(p->impactSound) - 1].size() - 19);
    // With a sound loaded, the factors default to 0 and the scratch angle to 2.
    EXPECT_FLOAT_EQ(p->impactFactor, 0);
    EXPECT_FLOAT_EQ(p->impactSpeedThreshold, 2);
    EXPECT_FLOAT_EQ(p->scratchFactor, 0);
    EXPECT_FLOAT_EQ(p->scratchAngleThreshold, 2);
    // A missing file: no sound, and the other keys keep the record's defaults.
    const RPhysMatPair* q = mgr->GetPair(a, 0);
    EXPECT_EQ(q->scratchSound, 0);
    // The block asks for factor=3, yet the record keeps 1: the keys of a sound whose file is
    // missing are not applied.
    EXPECT_FLOAT_EQ(q->scratchFactor, 1);
    EXPECT_FLOAT_EQ(q->scratchAngleThreshold, 0.1f);
    EXPECT_EQ(
        log.Count("RPhysMatMgr::LoadMaterials(): can't load nofile.wav (file does not exist?)."),
        1);
  }
  // The manager frees every sample its pairs hold.
  const int loaded = static_cast<int>(sound.loaded.size());
  // Four loads with two existing files each give 8 samples. The missing file does not reach
  // LoadSample.
  EXPECT_EQ(loaded, 8);
  mgr.reset();
  EXPECT_EQ(sound.freed, loaded);
}

// A floor of material `floorMat` and a 1 kg box of `boxMat` pressed on it by gravity.
struct ContactFixture : MatFixture {
  // The box weighs 1 kg, so a force of 9.81 gives it normal gravity.
  static void Gravity(PkBody* b, float) {
    const float f[3] = {0, -9.81f, 0};
    b->AddForce(f);
  }
  // The floor is 1 thick and centred at -0.5, so its top is at 0. A box of height 0.5 centred at
  // 0.249 reaches down to -0.001, which makes it touch from the first step. Earlier bodies are not
  // destroyed here, so a caller that builds twice must do that first.
  void Build(int floorMat, int boxMat, float y = 0.249f) {
    PkCollision* f = PkCollision::CreateBox(40, 1, 40, nullptr);
    floor = kit->CreateBody(f);
    f->Release();
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -0.5f, 0, 1};
    floor->SetMatrix(m);
    floor->SetMaterialGroup(floorMat);
    floor->SetUserData(this);
    PkCollision* c = PkCollision::CreateBox(0.5f, 0.5f, 0.5f, nullptr);
    box = kit->CreateBody(c);
    c->Release();
    box->SetMassMatrix(1, 0.05f, 0.05f, 0.05f);
    box->SetForceAndTorqueCallback(Gravity);
    box->SetAutoSleep(false);
    const float none[3] = {0, 0, 0};
    // Without damping, sliding speed is lost to friction alone, which the friction test's limits
    // depend on.
    box->SetLinearDamping(0);
    box->SetAngularDamping(none);
    m[13] = y;
    box->SetMatrix(m);
    box->SetMaterialGroup(boxMat);
    box->SetUserData(this);
  }
  // One frame: steps at a held sliding speed, then the sound update.
  void Frame(float vx, int steps = 10) {
    for (int i = 0; i < steps; i++) {
      const float v[3] = {vx, 0, 0};
      box->SetVelocity(v);
      kit->Update(0.001f);
    }
    mgr->UpdateSounds();
  }
  float Y() const {
    float m[16];
    box->GetMatrix(m);
    return m[13];
  }
  // The extra text lands inside the pair block, before its closing brace. The box is the tyre and
  // the floor is the road.
  void LoadScratchPair(const char* extra = "") {
    ASSERT_TRUE(TempDir::WriteFile("scrape.wav", "x"));
    Load(std::string("materials\n{\n  tyre=1\n  road=1\n}\n"
                     "pair_tyre&road\n{\n  sound\n  {\n    scratch\n    {\n      file=scrape.wav\n"
                     "      factor=0.01\n      smoothness=0.5\n    }\n  }\n") +
         extra + "}\n");
    Build(mgr->GetMaterialID("road"), mgr->GetMaterialID("tyre"));
  }
  PkBody* floor = nullptr;
  PkBody* box = nullptr;
};

TEST_F(ContactFixture, ASlowJointGetsNoSoundAndAFastOneScratches) {
  LoadScratchPair();
  // Fifty steps of steady contact at 0.9 must stay silent, so touching is not enough and the
  // sliding speed decides.
  for (int i = 0; i < 5; i++)
    Frame(0.9f);
  EXPECT_TRUE(sound.plays.empty());
  EXPECT_EQ(mgr->GetScratchChannelCount(), 0);
  Frame(3.0f);
  ASSERT_EQ(sound.plays.size(), 1u);
  EXPECT_EQ(sound.plays[0],
            mgr->GetPair(mgr->GetMaterialID("tyre"), mgr->GetMaterialID("road"))->scratchSound);
}

TEST_F(ContactFixture, AScratchKeepsItsChannelThenFadesByATenthPerFrame) {
  LoadScratchPair();
  for (int i = 0; i < 5; i++)
    Frame(3.0f);
  // One channel over five frames: the contact found its channel again every step.
  ASSERT_EQ(sound.plays.size(), 1u);
  const int channel = 1;
  EXPECT_TRUE(sound.channels[channel].loop);
  EXPECT_EQ(mgr->GetFadingCount(), 0);
  // Lift the box off: the contact ends.
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 5, 0, 1};
  box->SetMatrix(m);
  // A known starting volume replaces the one computed from the contact, so the fade can be checked
  // as exact steps: 0.35, 0.25, 0.15, 0.05, -0.05, then 0.
  sound.channels[channel].volume = 0.35f;
  std::vector<float> volumes;
  for (int i = 0; i < 6; i++) {
    Frame(0.0f, 1);
    volumes.push_back(sound.channels[channel].volume);
  }
  // One frame for the tables to swap, then 0.1 less each frame until it is silent.
  const float want[] = {0.25f, 0.15f, 0.05f, -0.05f, 0.0f, 0.0f};
  for (int i = 0; i < 6; i++)
    EXPECT_NEAR(volumes[static_cast<size_t>(i)], want[i], 1e-5f) << i;
  // Once silent, the channel has its loop flag cleared and leaves the fading list, and no second
  // Play has happened.
  EXPECT_FALSE(sound.channels[channel].loop);
  EXPECT_EQ(mgr->GetFadingCount(), 0);
  EXPECT_EQ(sound.plays.size(), 1u);
}

TEST_F(ContactFixture, CollidableZeroLetsBodiesPass) {
  Load("materials\n{\n  ghost=1\n  road=1\n}\npair_ghost&road\n{\n  collide=0\n}\n");
  Build(mgr->GetMaterialID("road"), mgr->GetMaterialID("ghost"), 1.0f);
  for (int i = 0; i < 1000; i++)
    kit->Update(0.001f);
  // One second of free fall covers about 4.9, taking the box from 1 to roughly -3.9, below the
  // floor's underside at -1. A box that collided would rest near 0.25.
  EXPECT_LT(Y(), -1.0f);
}

TEST_F(ContactFixture, PairFrictionReachesTheContacts) {
  Load(
      "materials\n{\n  ice=1\n  glue=1\n  road=1\n}\n"
      "pair_ice&road\n{\n  static_friction=0\n  kinetic_friction=0\n}\n"
      "pair_glue&road\n{\n  static_friction=1.5\n  kinetic_friction=1.2\n}\n");
  float speed[2];
  const char* names[] = {"ice", "glue"};
  for (int k = 0; k < 2; k++) {
    // Both pointers are null on the first pass. On the second, the old bodies must go before Build
    // overwrites the pointers.
    if (box) kit->DestroyBody(box);
    if (floor) kit->DestroyBody(floor);
    Build(mgr->GetMaterialID("road"), mgr->GetMaterialID(names[k]));
    for (int i = 0; i < 100; i++)
      kit->Update(0.001f);
    const float v0[3] = {3, 0, 0};
    box->SetVelocity(v0);
    for (int i = 0; i < 200; i++)
      kit->Update(0.001f);
    float v[3];
    box->GetVelocity(v);
    speed[k] = v[0];
  }
  // Over 0.2 s, kinetic friction 1.2 removes about 1.2 * 9.81 * 0.2 = 2.35, leaving glue near
  // 0.65, while ice keeps 3. The default friction of 0.5 would leave about 2.0 and fail both
  // limits.
  EXPECT_GT(speed[0], 2.9f);
  EXPECT_LT(speed[1], 1.0f);
}

}  // namespace
