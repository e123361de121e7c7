#include "sim/race/rcarprojshadow.h"

#include "sim/race/rmodel.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "world/worldbillboardnode.h"
#include "world/worldgeodenode.h"
#include "world/worldscene.h"
#include "zq/model/dgeode.h"
#include "zq/shader/dshader.h"

std::unique_ptr<RCarProjShadow> RCarProjShadow::Create(WorldScene* scene, RCar* car,
                                                       WorldNode* parent, const char* carFolder,
                                                       float intensity) {
  if (!scene || !car || !car->GetInfo()) return nullptr;
  auto model = std::make_unique<RModel>(car, RModel::NO_NODES);
  if (!model->Load(car->GetInfo(), "graphics", "shadow", scene, parent, carFolder)) return nullptr;
  DGeode* geode = model->GetGeodeNode() ? model->GetGeodeNode()->GetGeode() : nullptr;
  if (!geode || geode->GetGeobCount() == 0) return nullptr;
  std::unique_ptr<RCarProjShadow> s(new RCarProjShadow());
  s->car = car;
  s->model = std::move(model);
  s->node = std::make_unique<WorldProjectedShadowNode>(scene, "prjShadow");
  s->node->SetSource(geode);
  // Drawn over the road, after the opaque models.
  if (DShader* shader = s->node->GetShader()) shader->SetSortOffset(DShader::SORT_OPAQUE);
  s->intensity = (car->GetFlags() & RCar::GHOST) ? intensity * 0.3f : intensity;
  s->node->alpha = s->intensity;
  s->node->Hide();
  scene->AddNode(s->node.get(), nullptr);
  return s;
}

RCarProjShadow::~RCarProjShadow() {
  node.reset();
  model.reset();
}

void RCarProjShadow::SetLight(const DVector3& towardsLight, float level) {
  DVector3 d = towardsLight;
  const float length = d.Length();
  if (length > 0) light = d * (1.0f / length);
  intensity = (car && (car->GetFlags() & RCar::GHOST)) ? level * 0.3f : level;
}

void RCarProjShadow::Update(bool shown, const RCar::SimpleShadow& sh) {
  if (!node) return;
  const RBody* body = car ? car->GetBody() : nullptr;
  if (!shown || !body) {
    node->Hide();
    return;
  }
  if (!sh.hasPlane) {
    node->Hide();
    return;
  }
  DMatrix4 rotation;
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++)
      rotation.Set(r, c, body->R.Get(r, c));
  Place(rotation, body->position, DPlane3(sh.planeNormal, -sh.planeNormal.Dot(sh.planePoint)));
}

void RCarProjShadow::Place(const DMatrix4& rotation, const DVector3& position,
                           const DPlane3& ground) {
  if (!node) return;
  // The plane faces the light: from its other side the flattened model would lie behind the
  // eye of the projection (w below 0) and be clipped away.
  DVector3 n = ground.normal;
  float d = ground.distance;
  float facing = n.Dot(light);
  if (facing < 0) {
    n = n * -1.0f;
    d = -d;
    facing = -facing;
  }
  // A light along the ground or a shadow of no darkness shows nothing.
  if (facing < 0.01f || intensity <= 0) {
    node->Hide();
    return;
  }
  node->Show();
  node->plane[0] = n.x;
  node->plane[1] = n.y;
  node->plane[2] = n.z;
  node->plane[3] = d;
  // Far along the light's direction: its rays are all but parallel over the car.
  node->lightPosition = position + light * 1000.0f;
  node->translation = position;
  node->matrix = rotation;
  node->matrix.m[12] = node->matrix.m[13] = node->matrix.m[14] = 0;
  node->matrix.m[15] = 1;
  node->alpha = intensity;
}
