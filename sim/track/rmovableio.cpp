// The animated objects' keys in geometry.ini: the reader that turns an object group into an
// object of its kind with its rigid bodies, and the writer that stores one back.
#include <cstdio>
#include <cstring>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "physics/pnewtonworld.h"
#include "physics/prigidbody.h"
#include "sim/race/rmodel.h"
#include "sim/track/ranimated.h"
#include "sim/track/rtrackvrml.h"
#include "world/worldgeodenode.h"
#include "world/worldscene.h"
#include "world/worldtransformationnode.h"
#include "zq/anim/dskeleton.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"
#include "zq/model/dmaterial.h"
#include "zq/shader/dshader.h"

namespace {

// "<path>.<word>".
struct Key {
  // The text lives in the Key itself, so the converted pointer is good only until the end of the
  // full expression in which a temporary Key is made. Paths too long for the buffer are cut.
  char text[700];
  Key(const qstring& path, const char* word) {
    std::snprintf(text, sizeof text, "%s.%s", path.cstr(), word);
  }
  operator const char*() const { return text; }
};

// "objects.crane" and 2 give "objects.crane.bone2".
qstring BonePath(const qstring& path, int i) {
  char text[700];
  std::snprintf(text, sizeof text, "%s.bone%d", path.cstr(), i);
  return qstring(text);
}

DGeode* GeodeOf(const RModel* m) {
  return m && m->GetGeodeNode() ? m->GetGeodeNode()->GetGeode() : nullptr;
}

// The physical-material group of the first material of the model that has a shader.
void JoinMaterialGroup(PRigidBody* body, const RModel* model) {
  DGeode* g = GeodeOf(model);
  for (int i = 0; g && i < g->GetMaterialCount(); i++) {
    const DMaterial* m = g->GetMaterial(i);
    if (m && m->GetShader()) {
      // The first material with a shader decides for the whole body; without one the body keeps
      // the group it has.
      body->SetMaterialGroup(m->GetShader()->materialId);
      return;
    }
  }
}

void PlaceBody(PRigidBody* body, const DVector3& p, const DQuat& q) {
  body->SetPosition(p);
  body->SetRotation(q);
  // The rest pose is recorded together with the live pose, so both start out equal.
  body->restPosition = p;
  body->restRotation = q;
}

// The file name without folder and extension.
qstring BaseName(const qstring& file) {
  const char* s = file.cstr();
  const char* slash = std::strrchr(s, '/');
  const char* back = std::strrchr(s, '\\');
  // The later of the two separators counts, so mixed paths work: "props\signs/cone.v2.dof" becomes
  // "cone.v2". Only the last extension is removed.
  if (back && (!slash || back > slash)) slash = back;
  std::string base = slash ? slash + 1 : s;
  const size_t dot = base.find_last_of('.');
  if (dot != std::string::npos) base.erase(dot);
  return qstring(base.c_str());
}

// Clears the animated part of each bone and recomputes the skeleton. It runs before
// LoadMovableBody reads the bones' world matrices to place the bodies on them.
void ToRestPose(DSkeleton* s) {
  s->Walk([](DBone* b) { b->animated.SetIdentity(); });
  s->Animate(nullptr);
  s->UpdatePalette();
}

}  // namespace

WorldScene* RTrackVRML::GetMovableScene() {
  // The movable scene is made on first use and owned by the track, so all objects loaded without a
  // world scene share it.
  if (worldScene) return worldScene;
  // Without a scene to show them in, the objects' models still need one to load into.
  if (!movableScene) movableScene = std::make_unique<WorldScene>();
  return movableScene.get();
}

// Builds one body from the keys under path, which is either an object or one of its bones; the
// caller owns the result. Null means an unknown shape, no physics world, or nothing to shape the
// body from. The joint's settings are only read here, since its parent may not be loaded yet.
PRigidBody* RTrackVRML::LoadRigidBody(const qstring& path, QInfo* ini, RModel* model) {
  int shape = ini->GetInt(Key(path, "shape"), PRigidBody::SHAPE_HULL);
  if (shape != PRigidBody::SHAPE_BOX && shape != PRigidBody::SHAPE_SPHERE &&
      shape != PRigidBody::SHAPE_HULL)
    return nullptr;
  // Bones are loaded without a model, so a hull, which is also the default, becomes a box. That
  // box still needs size_phys, or the shape turns back into a hull below and is refused.
  if (!model && shape == PRigidBody::SHAPE_HULL) shape = PRigidBody::SHAPE_BOX;
  PNewtonWorld* world = physicsWorld ? physicsWorld : PNewtonWorld::GetInstance();
  if (!world) return nullptr;
  DMatrix4 offset;
  // The x key stands for the whole quaternion: without it w, y and z are not read.
  if (ini->PathExists(Key(path, "rot_phys.x"))) {
    offset.FromQuat(DQuat(ini->GetFloat(Key(path, "rot_phys.w"), 1),
                          ini->GetFloat(Key(path, "rot_phys.x"), 0),
                          ini->GetFloat(Key(path, "rot_phys.y"), 0),
                          ini->GetFloat(Key(path, "rot_phys.z"), 0)));
  }
  // Written after the rotation, so these elements hold the offset whatever FromQuat puts there.
  offset.m[12] = ini->GetFloat(Key(path, "offset_phys.x"), 0);
  offset.m[13] = ini->GetFloat(Key(path, "offset_phys.y"), 0);
  offset.m[14] = ini->GetFloat(Key(path, "offset_phys.z"), 0);
  DVector3 size;
  if (ini->PathExists(Key(path, "size_phys.x"))) {
    size = DVector3(ini->GetFloat(Key(path, "size_phys.x"), 0),
                    ini->GetFloat(Key(path, "size_phys.y"), 0),
                    ini->GetFloat(Key(path, "size_phys.z"), 0));
  } else {
    // Without size_phys.x a box or a sphere has no dimensions, so the configured shape gives way
    // to a hull of the model.
    shape = PRigidBody::SHAPE_HULL;
  }
  DGeode* geode = GeodeOf(model);
  if (shape == PRigidBody::SHAPE_HULL && !geode) {
    // Neither a size nor a model: there is nothing to give the body a shape.
    qwarn("LoadRigidBody(); %s has no size_phys and no model to build a hull from",
          path.cstr());
    return nullptr;
  }
  auto* body = new PRigidBody(world);
  if (shape == PRigidBody::SHAPE_BOX) {
    body->CreateBox(size, offset.m);
  } else if (shape == PRigidBody::SHAPE_SPHERE) {
    body->CreateSphere(size, offset.m);
  } else {
    // The hull gets the vertices of the first geob only; a geode without geobs passes a count of 0
    // and a null pointer.
    const DGeob* g = geode->GetGeobCount() > 0 ? geode->GetGeob(0) : nullptr;
    body->CreateConvexHull(model->GetFileName().cstr(), geode->GetGeobCount(),
                           g ? g->GetVertexCount() : 0, g ? g->GetVertices() : nullptr, offset.m);
  }
  body->SetMass(ini->GetFloat(Key(path, "mass"), 10), ini->GetFloat(Key(path, "inertia.x"), 0.8f),
                ini->GetFloat(Key(path, "inertia.y"), 0.8f),
                ini->GetFloat(Key(path, "inertia.z"), 0.8f));
  // The configured value stays on the body next to the applied state, as the setting that a reset
  // returns to and SaveRigidBody writes.
  body->freeze = ini->GetInt(Key(path, "freeze"), 1);
  body->SetFreeze(body->freeze);
  body->uniqueId = ini->GetInt(Key(path, "uniqueid"), -1);
  if (ini->IsTree(Key(path, "joint"))) {
    body->jointPivot = DVector3(ini->GetFloat(Key(path, "joint.pivot.x"), 0),
                                ini->GetFloat(Key(path, "joint.pivot.y"), 0),
                                ini->GetFloat(Key(path, "joint.pivot.z"), 0));
    // Only the id is stored; RMovableBodyList::LinkJoint resolves it to a body and creates the
    // joint.
    body->jointParentId = ini->GetInt(Key(path, "joint.parentid"), -1);
    const char* limits[4] = {"joint.limit1a", "joint.limit1b", "joint.limit2a", "joint.limit2b"};
    for (int i = 0; i < 4; i++) body->jointLimits[i] = ini->GetFloat(Key(path, limits[i]), 0);
  }
  return body;
}

// Creates the object for the type key, loads its model and pose, then attaches bodies or animation
// according to the kind. The caller owns the result. Any failing part discards the whole object
// and gives null, so a half-loaded object is never returned.
RAnimated* RTrackVRML::LoadMovableBody(const qstring& path, QInfo* ini) {
  const int kind = ini->GetInt(Key(path, "type"), RAnimated::TYPE_VOID);
  RAnimated* object = nullptr;
  // Only selects the warning at the end; PHY also covers bone objects and placeholders loaded as
  // one body.
  enum { PHY, VOID, ANIBONE } failure = PHY;
  switch (kind) {
    case RAnimated::TYPE_VOID:
      if (IsEditor()) {
        object = new RAnimatedVoid(qstring());
        failure = VOID;
      } else {
        // The simulator moves every placeholder as one body.
        object = new RAnimatedPhy(qstring());
      }
      break;
    case RAnimated::TYPE_PHY:
      object = new RAnimatedPhy(qstring());
      break;
    case RAnimated::TYPE_PHYBONE:
      object = new RAnimatedPhyBone(qstring());
      break;
    case RAnimated::TYPE_ANIBONE:
      object = new RAnimatedAniBone(qstring());
      failure = ANIBONE;
      break;
    default:
      return nullptr;
  }
  qstring fileName;
  ini->GetString(Key(path, "file"), &fileName, "");
  object->name = BaseName(fileName);
  object->group = ini->GetInt(Key(path, "group"), 0);
  // Load takes section and name apart, so "objects.cone3" is passed as "objects" and "cone3". Only
  // the first dot splits.
  const char* dot = std::strchr(path.cstr(), '.');
  const char* objectName = dot ? dot + 1 : path.cstr();
  // Has to come first: the bodies below are placed from the loaded pose and shaped from the loaded
  // model.
  bool ok = object->Load(ini, "objects", objectName, GetMovableScene(), GetFolder().cstr());
  // Tests the object's type and not the key's, because outside the editor a TYPE_VOID key has
  // produced a RAnimatedPhy. Such a placeholder therefore needs a loadable body too.
  if (ok && object->GetType() == RAnimated::TYPE_PHY) {
    auto* phy = static_cast<RAnimatedPhy*>(object);
    PRigidBody* body = LoadRigidBody(path, ini, phy->model);
    ok = body != nullptr;
    if (ok) {
      PlaceBody(body, phy->position, phy->rotation);
      JoinMaterialGroup(body, phy->model);
      phy->SetBody(body);
    }
  } else if (ok && object->GetType() == RAnimated::TYPE_PHYBONE) {
    auto* bones = static_cast<RAnimatedPhyBone*>(object);
    DAnimObject* anim = bones->model->GetAnimation();
    ok = anim->skeleton && anim->skin;
    if (ok) {
      // Borrowed pointers: the model's animation object owns skeleton and skin, so they last only
      // as long as it does.
      bones->skeleton = anim->skeleton.get();
      bones->skin = anim->skin.get();
      ToRestPose(bones->skeleton);
    }
    const int n = ini->GetInt(Key(path, "bonecount"), 0);
    // Stops at the first missing group, so bones must be numbered without gaps: with bonecount 5
    // and only bone0, bone1 and bone3 present, two bodies are loaded.
    for (int i = 0; ok && i < n && ini->IsTree(BonePath(path, i).cstr()); i++) {
      const qstring bonePath = BonePath(path, i);
      PRigidBody* body = LoadRigidBody(bonePath, ini, nullptr);
      qstring boneName;
      ini->GetString(Key(bonePath, "bonename"), &boneName, "");
      // A body that failed, an empty name and an unknown bone all end in a null bone, which fails
      // the object. The body has no owner yet and is deleted here; deleting null does nothing.
      DBone* bone = body && boneName.IsNotEmpty() ? bones->skeleton->FindBone(boneName.cstr())
                                                  : nullptr;
      if (!bone) {
        delete body;
        ok = false;
        break;
      }
      // The body sits at the middle of its bone (its update moves the bone back by half the
      // length), so the model does not jump when the bodies first move it.
      DMatrix4 half;
      // The shift is along the bone's own x axis: a bone of length 0.4 gets its body 0.2 from its
      // origin. The bone's matrix then takes it into the model and the object's matrix into the
      // world.
      half.m[12] = bone->GetLength() / 2;
      DMatrix4 inModel, world;
      bone->world.MultiplyInto(inModel, half);
      bones->matrix.MultiplyInto(world, inModel);
      DQuat q;
      world.ToQuat(q);
      PlaceBody(body, DVector3(world.m[12], world.m[13], world.m[14]), q);
      JoinMaterialGroup(body, bones->model);
      if (!bones->AddRigidBody(body, boneName)) {
        // A refused body still belongs to this function; those added earlier belong to the object.
        delete body;
        ok = false;
      }
    }
    // A second pass, because a bone may name a parent with a higher number, whose body did not
    // exist yet during the first.
    for (int i = 0; ok && i < n && ini->IsTree(BonePath(path, i).cstr()); i++) {
      const qstring bonePath = BonePath(path, i);
      qstring boneName, parentName;
      ini->GetString(Key(bonePath, "bonename"), &boneName, "");
      PRigidBody* body = bones->FindBoneBody(boneName.cstr());
      if (!body) break;
      // Without a parent bone name the numeric joint.parentid read by LoadRigidBody stands, which
      // can point to a body of another object.
      if (!ini->PathExists(Key(bonePath, "joint.parentbonename"))) continue;
      ini->GetString(Key(bonePath, "joint.parentbonename"), &parentName, "");
      if (PRigidBody* parent = bones->FindBoneBody(parentName.cstr())) {
        // The name replaces whatever id was read. LinkJoint goes by this id and ignores negative
        // ones, so a parent bone needs a uniqueid of 0 or more for the joint to be made.
        body->jointParentId = parent->uniqueId;
        body->jointParent = parent;
      }
    }
  } else if (ok && object->GetType() == RAnimated::TYPE_ANIBONE) {
    auto* ani = static_cast<RAnimatedAniBone*>(object);
    DAnimObject* anim = ani->model->GetAnimation();
    // The model loader attaches the skin to the model's first mesh, or drops the animation.
    ok = anim->skeleton && anim->skin && anim->animation;
    if (ok) {
      // Borrowed from the model's animation object, as for the bone kind.
      ani->skeleton = anim->skeleton.get();
      ani->skin = anim->skin.get();
      ani->animation = anim->animation.get();
    }
  }
  if (!ok) {
    if (failure == VOID)
      qwarn("LoadMovableBodyVoid failed for %s", path.cstr());
    else if (failure == ANIBONE)
      qwarn("LoadMovableBodyAniBone failed for %s", path.cstr());
    else
      qwarn("LoadMovableBodyPhy failed for %s", path.cstr());
    delete object;
    return nullptr;
  }
  return object;
}

// Writes the keys LoadRigidBody reads, under an object's path or a bone's. Size and rotation are
// written for all shapes, so their x keys are present when the body is read back.
void RTrackVRML::SaveRigidBody(const PRigidBody* b, const qstring& path, QInfo* ini) {
  ini->SetInt(Key(path, "shape"), b->shape);
  ini->SetFloat(Key(path, "size_phys.x"), b->size.x);
  ini->SetFloat(Key(path, "size_phys.y"), b->size.y);
  ini->SetFloat(Key(path, "size_phys.z"), b->size.z);
  ini->SetFloat(Key(path, "offset_phys.x"), b->shapeOffset.x);
  ini->SetFloat(Key(path, "offset_phys.y"), b->shapeOffset.y);
  ini->SetFloat(Key(path, "offset_phys.z"), b->shapeOffset.z);
  ini->SetFloat(Key(path, "rot_phys.x"), b->shapeRotation.x);
  ini->SetFloat(Key(path, "rot_phys.y"), b->shapeRotation.y);
  ini->SetFloat(Key(path, "rot_phys.z"), b->shapeRotation.z);
  ini->SetFloat(Key(path, "rot_phys.w"), b->shapeRotation.w);
  ini->SetFloat(Key(path, "mass"), b->mass);
  ini->SetFloat(Key(path, "inertia.x"), b->inertia[0]);
  ini->SetFloat(Key(path, "inertia.y"), b->inertia[1]);
  ini->SetFloat(Key(path, "inertia.z"), b->inertia[2]);
  ini->SetInt(Key(path, "freeze"), b->freeze);
  ini->SetInt(Key(path, "uniqueid"), b->uniqueId);
  // A joint whose parent was not found is still the body's setting: it is kept.
  if (b->joint || b->jointParentId >= 0) {
    ini->SetFloat(Key(path, "joint.pivot.x"), b->jointPivot.x);
    ini->SetFloat(Key(path, "joint.pivot.y"), b->jointPivot.y);
    ini->SetFloat(Key(path, "joint.pivot.z"), b->jointPivot.z);
    ini->SetInt(Key(path, "joint.parentid"), b->jointParentId);
    const char* limits[4] = {"joint.limit1a", "joint.limit1b", "joint.limit2a", "joint.limit2b"};
    for (int i = 0; i < 4; i++) ini->SetFloat(Key(path, limits[i]), b->jointLimits[i]);
  }
}

void RTrackVRML::SaveMovableBody(const RAnimated* o, const qstring& path, QInfo* ini) {
  ini->SetString(Key(path, "file"), o->model ? o->model->GetFileName() : qstring());
  ini->SetInt(Key(path, "type"), o->GetType());
  const bool centred = (o->flags & RAnimated::FLAG_CENTRED) != 0;
  ini->SetInt(Key(path, "trans_movable_to_zero"), centred ? 1 : 0);
  ini->SetFloat(Key(path, "rot_dyn.x"), o->rotation.x);
  ini->SetFloat(Key(path, "rot_dyn.y"), o->rotation.y);
  ini->SetFloat(Key(path, "rot_dyn.z"), o->rotation.z);
  ini->SetFloat(Key(path, "rot_dyn.w"), o->rotation.w);
  // A centred object's position includes the centre, so it is taken off for the file: position
  // (10, 3, 5) with centre (0, 1, 0) is stored as (10, 2, 5).
  const DVector3 p = centred ? o->position - o->centre : o->position;
  ini->SetFloat(Key(path, "offset_dyn.x"), p.x);
  ini->SetFloat(Key(path, "offset_dyn.y"), p.y);
  ini->SetFloat(Key(path, "offset_dyn.z"), p.z);
  ini->SetInt(Key(path, "group"), o->group);
  if (o->GetType() == RAnimated::TYPE_PHY) {
    if (const PRigidBody* b = static_cast<const RAnimatedPhy*>(o)->body) SaveRigidBody(b, path, ini);
  } else if (o->GetType() == RAnimated::TYPE_PHYBONE) {
    const auto* bones = static_cast<const RAnimatedPhyBone*>(o);
    for (int i = 0; i < bones->GetCount(); i++) {
      const qstring bonePath = BonePath(path, i);
      const PRigidBody* b = bones->GetEntry(i).body;
      ini->SetString(Key(bonePath, "bonename"), bones->GetBoneName(i));
      SaveRigidBody(b, bonePath, ini);
      // The same test as in SaveRigidBody: without a joint setting there is no parent to name.
      if (!b->joint && b->jointParentId < 0) continue;
      for (int k = 0; k < bones->GetCount(); k++) {
        if (bones->GetEntry(k).body->uniqueId != b->jointParentId) continue;
        // A parent within the same object is stored by bone name in place of its id. If "arm" has
        // parent id 7 and "shoulder" has uniqueid 7, the file gets "shoulder", and loading looks
        // up its body and restores 7. A parent in another object matches no bone here and keeps
        // its numeric id.
        ini->SetString(Key(bonePath, "joint.parentbonename"), bones->GetBoneName(k));
        ini->Delete(Key(bonePath, "joint.parentid"));
        break;
      }
    }
    // The count bounds the loader's loop, so groups of higher-numbered bones left in the ini are
    // not read.
    ini->SetInt(Key(path, "bonecount"), bones->GetCount());
  }
}
