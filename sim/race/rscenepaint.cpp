// The scene's 3D picture: every frameport of the world scene through its director. Until the
// car cameras direct the frameports, the first one gets a director with a chase camera that
// follows the focus car from behind.
#include <GL/gl.h>

#include <cmath>
#include <memory>

#include "sim/race/rmanager.h"
#include "sim/race/rscene.h"
#include "sim/vehicle/rcar.h"
#include "world/worldscene.h"
#include "zq/camera/dcamera.h"
#include "zq/camera/dcameramanager.h"
#include "zq/camera/ddirector.h"
#include "zq/camera/dframeport.h"
#include "zq/camera/drail.h"

namespace {

// 6 m behind and 2.2 m above the car, looking at a point 1 m above it and 4 m ahead.
class ChaseCamera : public DCamera {
 public:
  void Update() override {
    RManager* m = RManager::GetInstance();
    RScene* scene = m ? m->GetScene() : nullptr;
    RCar* car = scene ? scene->GetFocusCar() : nullptr;
    if (!car) car = scene ? scene->GetFirstLocalCar() : nullptr;
    if (!car) return;
    from = car->BodyToWorld(DVector3(0, 2.2f, -6.0f));
    target = car->BodyToWorld(DVector3(0, 1.0f, 4.0f));
    up = DVector3(0, 1, 0);
  }
};

struct ChaseRig {
  ChaseCamera camera;
  DRail rail;
};

// The rig of the current world scene; a new scene's frameport gets a new one.
std::unique_ptr<ChaseRig>& Rig() {
  static std::unique_ptr<ChaseRig> rig;
  return rig;
}

// The first frameport without a director looks through the chase camera.
void DirectFrameports(WorldScene* world) {
  DCameraManager* cameras = world->GetCameraManager();
  DFrameport* port = cameras->GetFrameportCount() > 0 ? cameras->GetFrameport(0) : nullptr;
  if (!port || port->GetDirector()) return;
  Rig() = std::make_unique<ChaseRig>();
  ChaseRig* rig = Rig().get();
  rig->rail.AddCamera(&rig->camera);
  rig->camera.fov = 60;
  rig->camera.zNear = 0.2f;
  rig->camera.zFar = world->GetCamera() && world->GetCamera()->zFar > 1 ? world->GetCamera()->zFar
                                                                        : 2000.0f;
  DDirector* director = cameras->AddDirector();
  director->AddRail(&rig->rail);
  director->SetCamera(&rig->rail, 0);
  port->SetDirector(director);
}

}  // namespace

void RScene::Paint() {
  RManager* m = RManager::GetInstance();
  WorldScene* view3d = m ? m->GetWorldScene() : nullptr;
  if (!view3d) return;
  DirectFrameports(view3d);
  // A sky-blue clear under the picture: the scene draws no sky of its own yet.
  glClearColor(0.45f, 0.6f, 0.85f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  view3d->RenderCameraManager();
}
