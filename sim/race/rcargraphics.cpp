#include "sim/race/rcargraphics.h"

#include <cstdio>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "world/worldgeodenode.h"
#include "world/worldscene.h"
#include "world/worldtransformationnode.h"

namespace {

// Follows its car in the scene's update walk.
class CarTransformNode : public WorldTransformationNode {
 public:
  CarTransformNode(WorldScene* s, RCarGraphics* g)
      : WorldTransformationNode(s, "carTransform"), graphics(g) {
    SetFlags(GetFlags() | UPDATE);
  }
  int Update(float dt) override {
    (void)dt;
    graphics->Update();
    return 0;
  }

 private:
  RCarGraphics* graphics;
};

}  // namespace

RCarGraphics::RCarGraphics(WorldScene* s, RCar* c) : scene(s), car(c) {}

RCarGraphics::~RCarGraphics() {
  // Leaves first.
  geodeNode.reset();
  transform.reset();
}

bool RCarGraphics::Load() {
  if (!scene || !car || loaded) return loaded;
  const QInfo* info = car->GetInfo();
  qstring file;
  if (info) info->GetString("body.model.file", &file, "");
  if (file.IsEmpty()) return false;
  char path[1024];
  snprintf(path, sizeof(path), "data/cars/%s/%s", car->GetFolderName(), file.cstr());
  float distances[10];
  for (int i = 0; i < 10; i++) {
    char key[64];
    snprintf(key, sizeof(key), "body.model.lod%d_z", i);
    distances[i] = info->GetFloat(key, 0.0f);
  }
  auto node = std::make_unique<WorldGeodeNode>(scene, path);
  if (!node->Load(path, distances, false)) {
    qwarn("RModel:Load(); can't load '%s'", path);
    return false;
  }
  transform = std::make_unique<CarTransformNode>(scene, this);
  scene->AddNode(transform.get(), nullptr);
  geodeNode = std::move(node);
  scene->AddNode(geodeNode.get(), transform.get());
  loaded = true;
  Update();
  transform->previousMatrix = transform->matrix;
  return true;
}

void RCarGraphics::Update() {
  if (!transform || !car || !car->GetBody()) return;
  const RBody* body = car->GetBody();
  DMatrix4& m = transform->matrix;
  m.SetIdentity();
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++)
      m.Set(r, c, body->R.Get(r, c));
  m.m[12] = body->position.x;
  m.m[13] = body->position.y;
  m.m[14] = body->position.z;
}
