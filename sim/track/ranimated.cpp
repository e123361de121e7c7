/*
 * Loads scene models, holds their pose as position, rotation and matrix, and moves them each frame
 * by a rigid body, a set of bodies tied to bones, or mixed animation clips. The base class fills
 * the pose from ini keys and pushes it into the model's transform node; the derived classes then
 * drive the model from Update. Reset returns an object to its starting state. One flag decides who
 * deletes the model, while bodies belong to the object that holds them. Centres applied to shared
 * geometry are remembered per model path for the whole run.
 */
#include "sim/track/ranimated.h"

#include <GL/gl.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "naxo/core/qcolor.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "physics/prigidbody.h"
#include "platform/physkit/pkbody.h"
#include "sim/race/rmodel.h"
#include "world/worldgeodenode.h"
#include "world/worldtransformationnode.h"
#include "zq/anim/danimation.h"
#include "zq/anim/danimmixer.h"
#include "zq/anim/dskeleton.h"
#include "zq/anim/dskin.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"

namespace {

// A model file's geometry is shared by every object that shows it, so it is moved to its centre
// once; later objects of the same file take the centre that was applied.
std::map<std::string, DVector3>& AppliedCentres() {
  static std::map<std::string, DVector3> centres;
  return centres;
}

DGeode* GeodeOf(const RModel* m) {
  return m && m->GetGeodeNode() ? m->GetGeodeNode()->GetGeode() : nullptr;
}

// Every detail level moves by the same amount, so the shape doesn't jump when the level changes.
// The walk ends at the first missing level, and a null geode does nothing.
void TranslateModel(DGeode* g, const DVector3& d) {
  for (int l = 0; g && l < DGeode::kMaxLODs; l++) {
    DGeode* level = l == 0 ? g : g->GetLODModel(l);
    if (!level) break;
    for (int i = 0; i < level->GetGeobCount(); i++)
      if (DGeob* geob = level->GetGeob(i)) geob->TranslateVertices(d.x, d.y, d.z);
  }
}

// The kit matrix of a body as a DMatrix4.
DMatrix4 KitMatrix(PRigidBody* b) {
  DMatrix4 m;
  std::memcpy(m.m, b->GetKitMatrix(), sizeof m.m);
  return m;
}

// Forces and both velocities are cleared first, so motion from before the reset can't carry the
// body away from its restored pose.
void BodyToRest(PRigidBody* b, const DVector3& p, const DQuat& q) {
  b->ClearForces();
  b->SetVelocity(DVector3(0, 0, 0));
  b->SetRotVelocity(DVector3(0, 0, 0));
  b->SetPosition(p);
  b->SetRotation(q);
  b->SetFreeze(b->freeze);
}

// The stride counts bytes and is turned into floats: 16 gives a step of 4. Zero or less means
// tightly packed points of 3 floats.
void PolygonLines(void*, int n, const float* v, int stride) {
  if (n < 2) return;
  const int step = stride > 0 ? stride / int(sizeof(float)) : 3;
  glBegin(GL_LINE_LOOP);
  for (int i = 0; i < n; i++) glVertex3fv(v + step * i);
  glEnd();
}

}  // namespace

void RPaintBodyOutline(PRigidBody* body, const QColor* colour) {
  if (!body || !body->GetKitBody()) return;
  body->GetKitMatrix();
  // The saved groups cover the switches, the colour and the point size changed below, so
  // glPopAttrib gives the caller's state back.
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_POINT_BIT);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  if (colour) {
    // Red sits in the top byte and the lowest byte is ignored: 0xFF8000FF gives 1, about 0.5 and
    // 0.
    const unsigned rgba = colour->GetRGBA();
    glColor3f(float((rgba >> 24) & 0xff) / 255, float((rgba >> 16) & 0xff) / 255,
              float((rgba >> 8) & 0xff) / 255);
  } else {
    glColor3f(1, 1, 1);
  }
  body->GetKitBody()->ForEachPolygon(PolygonLines, nullptr);
  if (body->joint) {
    DMatrix3 r;
    r.FromQuat(body->restRotation);
    const DVector3& j = body->jointPivot;
    // The pivot is stored in the body's own axes, so it is turned by the rest rotation and added
    // to the rest position. The blue point marks the joint at rest, not where the moving body has
    // carried it.
    const DVector3 p = body->restPosition +
                       DVector3(r.Get(0, 0) * j.x + r.Get(0, 1) * j.y + r.Get(0, 2) * j.z,
                                r.Get(1, 0) * j.x + r.Get(1, 1) * j.y + r.Get(1, 2) * j.z,
                                r.Get(2, 0) * j.x + r.Get(2, 1) * j.y + r.Get(2, 2) * j.z);
    glPointSize(10);
    glColor3f(0, 0, 1);
    glBegin(GL_POINTS);
    glVertex3f(p.x, p.y, p.z);
    glEnd();
  }
  glPopAttrib();
}

// --- RAnimated ---

RAnimated::RAnimated(const qstring& n) : name(n) {}

RAnimated::~RAnimated() {
  if (!(flags & FLAG_MODEL_NOT_OWNED)) delete model;
  model = nullptr;
}

void RAnimated::UpdateMatrix() {
  matrix.FromQuat(rotation);
  matrix.m[12] = position.x;
  matrix.m[13] = position.y;
  matrix.m[14] = position.z;
}

// The previous matrix is set as well, so the placement doesn't read as a movement from the old
// pose.
void RAnimated::ApplyMatrix() {
  if (!model || !model->GetTransform()) return;
  model->GetTransform()->matrix = matrix;
  model->GetTransform()->previousMatrix = matrix;
}

void RAnimated::Reset() {
  ApplyMatrix();
}

// A different model replaces the old one and becomes owned; passing the current model again leaves
// it alive with its ownership unchanged. Only position is set here, so matrix keeps its value
// until UpdateMatrix runs.
bool RAnimated::SetModel(RModel* m, const DVector3* offset) {
  position = offset ? *offset : DVector3(0, 0, 0);
  if (m != model) {
    if (!(flags & FLAG_MODEL_NOT_OWNED)) delete model;
    flags &= ~FLAG_MODEL_NOT_OWNED;
  }
  model = m;
  return true;
}

void RAnimated::TakeOver(RAnimated* from) {
  name = from->name;
  group = from->group;
  if (!(flags & FLAG_MODEL_NOT_OWNED)) delete model;
  model = from->model;
  position = from->position;
  rotation = from->rotation;
  centre = from->centre;
  // The flags are copied before the source is marked as not owning, so this object inherits the
  // ownership the source had. The source keeps its pointer but no longer deletes the model.
  flags = from->flags;
  matrix = from->matrix;
  from->flags |= FLAG_MODEL_NOT_OWNED;
}

// Keys have the form section.objectName.word. The old model is deleted first, so a failed load
// returns false with a null model, though position and rotation already hold the new values.
bool RAnimated::Load(QInfo* ini, const char* section, const char* objectName, WorldScene* scene,
                     const char* folder) {
  if (!(flags & FLAG_MODEL_NOT_OWNED)) delete model;
  model = nullptr;
  flags &= ~FLAG_MODEL_NOT_OWNED;
  char key[600];
  auto k = [&](const char* word) {
    std::snprintf(key, sizeof key, "%s.%s.%s", section, objectName, word);
    return key;
  };
  rotation = DQuat(ini->GetFloat(k("rot_dyn.w"), 1), ini->GetFloat(k("rot_dyn.x"), 0),
                   ini->GetFloat(k("rot_dyn.y"), 0), ini->GetFloat(k("rot_dyn.z"), 0));
  position = DVector3(ini->GetFloat(k("offset_dyn.x"), 0), ini->GetFloat(k("offset_dyn.y"), 0),
                      ini->GetFloat(k("offset_dyn.z"), 0));
  auto* m = new RModel(nullptr, 0);
  if (!m->Load(ini, section, objectName, scene, nullptr, folder)) {
    delete m;
    return false;
  }
  model = m;
  UpdateMatrix();
  DGeode* geode = GeodeOf(model);
  if (ini->GetBool(k("trans_movable_to_zero"), true)) {
    flags |= FLAG_CENTRED;
    auto& applied = AppliedCentres();
    // The first user measures the box and overwrites any stored centre; a later user finds the
    // geometry already moved and must not shift it again.
    if (model->IsFirstUser() || !applied.count(model->GetPath())) {
      const DBox box = geode ? geode->GetBoundingBox() : DBox();
      // A box from (2,0,0) to (6,2,0) has its centre at (4,1,0): the vertices move by (-4,-1,0)
      // and position gains (4,1,0), so an unrotated object still shows in the same place.
      centre = (box.min + box.max) * 0.5f;
      if (model->IsFirstUser()) {
        TranslateModel(geode, centre * -1.0f);
        applied[model->GetPath()] = centre;
      } else {
        // Another user keeps the file where it is: nothing to move.
        centre = DVector3(0, 0, 0);
      }
    } else {
      centre = applied[model->GetPath()];
    }
    // A skinned model is posed from its skin's own copy of the positions and its skeleton.
    if (DAnimObject* a = model->GetAnimation(); a && a->skeleton) {
      // Bones and skin vertices shift by the same centre as the geometry, so all three stay in one
      // space.
      a->skeleton->Translate(centre * -1.0f);
      if (a->skin)
        for (int i = 0; i < a->skin->GetCount(); i++) {
          DSkinVertex* v = a->skin->GetVertex(i);
          v->position[0] -= centre.x;
          v->position[1] -= centre.y;
          v->position[2] -= centre.z;
        }
    }
    // The matrix was built from the position before centring, so it is rebuilt and applied before
    // the bounds are updated.
    position += centre;
    UpdateMatrix();
    ApplyMatrix();
    if (model->GetGeodeNode()) model->GetGeodeNode()->UpdateBounds();
  } else {
    flags &= ~FLAG_CENTRED;
    centre = DVector3(0, 0, 0);
    ApplyMatrix();
  }
  if (geode) geode->SetModelFlags(8);
  return true;
}

// --- RAnimatedPhy ---

RAnimatedPhy::~RAnimatedPhy() {
  delete body;
  body = nullptr;
}

// Takes ownership of the body and deletes the one it replaces; passing the current body again
// keeps it.
void RAnimatedPhy::SetBody(PRigidBody* b) {
  if (b != body) delete body;
  body = b;
}

void RAnimatedPhy::Update(int*) {
  if (!body) return;
  // Forces added before this call are dropped, leaving gravity alone: a mass of 2 with gravity
  // 9.81 gives -19.62 along y.
  body->ClearForces();
  body->AddForce(DVector3(0, -gravity * body->mass, 0));
  if (model && model->GetTransform()) {
    // Only the transform node follows the body. The object's own position, rotation and matrix
    // keep the starting pose, which Reset relies on.
    std::memcpy(model->GetTransform()->matrix.m, body->GetKitMatrix(), 16 * sizeof(float));
  }
}

void RAnimatedPhy::Reset() {
  ApplyMatrix();
  if (body) BodyToRest(body, position, rotation);
}

void RAnimatedPhy::PaintDebug(const QColor* colour) {
  RPaintBodyOutline(body, colour);
}

// --- RAnimatedPhyBone ---

RAnimatedPhyBone::~RAnimatedPhyBone() {
  for (int i = 0; i < count; i++) {
    delete entries[i].body;
    entries[i] = Entry{};
  }
  count = 0;
}

// On success the list owns the body. It returns false without a skeleton, body, name or matching
// bone, or when the list is full, and the body then stays with the caller.
bool RAnimatedPhyBone::AddRigidBody(PRigidBody* b, const qstring& boneName) {
  DBone* bone = skeleton && boneName.IsNotEmpty() && count < kMaxBodies
                    ? skeleton->FindBone(boneName.cstr())
                    : nullptr;
  if (!bone || !b) {
    qwarn("RAnimatedPhyBone::AddRigidBody failed to add physicsbody to list. body of bone %s.",
          boneName.cstr());
    return false;
  }
  entries[count++] = Entry{bone, b};
  return true;
}

PRigidBody* RAnimatedPhyBone::FindBoneBody(const char* boneName) const {
  for (int i = 0; i < count && boneName; i++)
    if (entries[i].bone->GetName() == boneName) return entries[i].body;
  return nullptr;
}

PRigidBody* RAnimatedPhyBone::FindBodyById(int id) const {
  for (int i = 0; i < count; i++)
    if (entries[i].body->uniqueId == id) return entries[i].body;
  return nullptr;
}

int RAnimatedPhyBone::IndexOfBody(const PRigidBody* b) const {
  for (int i = 0; i < count; i++)
    if (entries[i].body == b) return i;
  return -1;
}

const char* RAnimatedPhyBone::GetBoneName(int i) const {
  return i >= 0 && i < count ? entries[i].bone->GetName().cstr() : "";
}

// Deletes the body and closes the gap in order, so indices above i drop by one. The freed last
// slot is cleared, leaving no second pointer to a body.
bool RAnimatedPhyBone::RemoveBone(int i) {
  if (i < 0 || i >= count) return false;
  delete entries[i].body;
  for (int k = i; k + 1 < count; k++)
    entries[k] = entries[k + 1];
  entries[--count] = Entry{};
  return true;
}

bool RAnimatedPhyBone::RemoveBoneByName(const char* boneName) {
  for (int i = 0; i < count && boneName; i++)
    if (entries[i].bone->GetName() == boneName) return RemoveBone(i);
  return false;
}

void RAnimatedPhyBone::PaintBoneBody(int i, const QColor* colour) {
  if (i >= 0 && i < count) RPaintBodyOutline(entries[i].body, colour);
}

void RAnimatedPhyBone::Update(int*) {
  // Bodies live in world space and bones in the object's space, so each pose goes through this
  // inverse. InvertRigid needs a matrix of rotation and translation only.
  DMatrix4 inverse = matrix;
  inverse.InvertRigid();
  for (int i = 0; i < count; i++) {
    PRigidBody* b = entries[i].body;
    DBone* bone = entries[i].bone;
    b->ClearForces();
    b->AddForce(DVector3(0, -gravity * b->mass, 0));
    const DMatrix4 world = KitMatrix(b);
    // The body sits at the middle of its bone; the bone's matrix is at its start.
    DMatrix4 back;
    // Steps back half the bone's length along its own x axis: with a length of 0.4, an unrotated
    // body at x = 1 puts the bone's start at 0.8.
    back.m[12] = -bone->GetLength() / 2;
    DMatrix4 local;
    inverse.MultiplyInto(local, world);
    local.MultiplyInto(bone->world, back);
  }
  // The palette is built once all bones have their new matrices, and skinning comes after it.
  if (skeleton) skeleton->UpdatePalette();
  if (model && count > 0) model->Skin();
}

// Each body returns to its own rest pose, not the object's. The bones follow at the next Update.
void RAnimatedPhyBone::Reset() {
  ApplyMatrix();
  for (int i = 0; i < count; i++) {
    PRigidBody* b = entries[i].body;
    BodyToRest(b, b->restPosition, b->restRotation);
  }
}

void RAnimatedPhyBone::PaintDebug(const QColor* colour) {
  if (skeleton) skeleton->Paint(&matrix, colour);
  for (int i = 0; i < count; i++) RPaintBodyOutline(entries[i].body, colour);
}

// --- RAnimatedAniBone ---

RAnimatedAniBone::RAnimatedAniBone(const qstring& n) : RAnimated(n) {}

RAnimatedAniBone::~RAnimatedAniBone() {
  mixer.reset();
}

bool RAnimatedAniBone::Load(QInfo* ini, const char* section, const char* objectName,
                            WorldScene* scene, const char* folder) {
  if (!RAnimated::Load(ini, section, objectName, scene, folder)) return false;
  DGeode* geode = GeodeOf(model);
  // Only a model with a geode of at most one geob is accepted; otherwise the loaded model is
  // dropped again and the load fails.
  if (geode && geode->GetGeobCount() <= 1) {
    mixer = std::make_unique<DAnimMixer>();
    return true;
  }
  if (!(flags & FLAG_MODEL_NOT_OWNED)) delete model;
  model = nullptr;
  mixer.reset();
  return false;
}

bool RAnimatedAniBone::SetModel(RModel* m, const DVector3* offset) {
  RAnimated::SetModel(m, offset);
  // A new mixer keeps layers that played on the former model from reaching this one.
  mixer = std::make_unique<DAnimMixer>();
  playing = false;
  return true;
}

// The model stays in its last skinned pose, because Update returns early while nothing plays.
void RAnimatedAniBone::Stop() {
  playing = false;
  if (mixer) mixer->Clear();
}

// Reads the digits from position at to the end: "play 12" from 5 gives 12. Text that ends too
// soon, as "play" does, or holds any other character there gives -1.
int RAnimatedAniBone::ClipIndex(const qstring& text, int at) {
  const char* s = text.cstr();
  const int len = int(std::strlen(s));
  if (at >= len) return -1;
  int n = 0;
  for (int i = at; i < len; i++) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return -1;
    // Far past any clip count; saturating keeps a long run of digits from overflowing.
    n = n > 100000 ? n : n * 10 + (s[i] - '0');
  }
  return n;
}

void RAnimatedAniBone::Command(const qstring& text) {
  if (!mixer) return;
  const int clips = animation ? animation->GetSequenceCount() : 0;
  if (text == "stop") {
    Stop();
    return;
  }
  int n;
  int repeat;
  // Tested before "play", which "playloop" also contains. The number is read at a fixed place,
  // after the word and one separator: index 9 here, 5 for "play".
  if (std::strstr(text.cstr(), "playloop")) {
    Stop();
    n = ClipIndex(text, 9);
    repeat = -1;
  } else if (std::strstr(text.cstr(), "play")) {
    Stop();
    n = ClipIndex(text, 5);
    repeat = 1;
  } else {
    return;
  }
  // An index of -1 or past the last clip adds no layer, so the mixer stays empty after Stop.
  if (n >= 0 && n < clips) mixer->Add(animation->GetSequence(n), new DAnimLayerPlay(repeat, 1), 1);
  playing = true;
}

void RAnimatedAniBone::Update(int* dtMs) {
  if (!mixer || !playing) return;
  // Milliseconds become seconds, so 20 gives 0.02; a null pointer counts as no time passed.
  mixer->Step(float(dtMs ? *dtMs : 0) * 0.001f);
  if (skeleton) {
    skeleton->Animate(mixer.get());
    skeleton->UpdatePalette();
  }
  if (model) model->Skin();
}

void RAnimatedAniBone::Reset() {
  if (!mixer) return;
  if (animation && animation->GetSequenceCount() > 0)
    mixer->Add(animation->GetSequence(0), new DAnimLayerPlay(1, 1), 1);
  // Must be set before the Update below, which would otherwise return at once. The zero step poses
  // the model without advancing the clip.
  playing = true;
  int zero = 0;
  Update(&zero);
}

void RAnimatedAniBone::PaintDebug(const QColor* colour) {
  if (skeleton) skeleton->Paint(&matrix, colour);
}
