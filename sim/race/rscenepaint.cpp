// The scene's 3D picture: every frameport of the world scene through its director. Until a
// camera mode has put a director on the first frameport, the first car in does (the initial
// camera mode of the main ini).
#include <GL/gl.h>

#include "sim/race/rmanager.h"
#include "sim/race/rscene.h"
#include "world/worldscene.h"
#include "zq/camera/dcameramanager.h"
#include "zq/camera/dframeport.h"

void RScene::Paint() {
  RManager* m = RManager::GetInstance();
  WorldScene* view3d = m ? m->GetWorldScene() : nullptr;
  if (!view3d) return;
  DCameraManager* cameras = view3d->GetCameraManager();
  DFrameport* port = cameras->GetFrameportCount() > 0 ? cameras->GetFrameport(0) : nullptr;
  if (port && !port->GetDirector() && (focusCar || GetFirstLocalCar())) SetInitialCamMode();
  // A sky-blue clear under the picture: the scene draws no sky of its own yet.
  glClearColor(0.45f, 0.6f, 0.85f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  if (port && port->GetDirector()) view3d->RenderCameraManager();
}
