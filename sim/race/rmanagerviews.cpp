// The scene host's overlays: each car's dashboards and the global ones, the minimap, the
// live graphs and the digit counter, painted in the race frame.
#include <GL/gl.h>

#include <algorithm>

#include "naxo/app/qglcontext.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qrect.h"
#include "sim/present/rdspcounter.h"
#include "sim/present/rgraph.h"
#include "sim/present/rminimap.h"
#include "sim/present/rview.h"
#include "sim/race/rmanager.h"
#include "sim/race/rmanagerscenehost.h"
#include "sim/race/rscene.h"
#include "sim/track/rtrackvrml.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcamera.h"
#include "sim/vehicle/rcar.h"
#include "world/worldforegroundnode.h"

RManagerSceneHost::RManagerSceneHost(RManager* m) : manager(m) {}
RManagerSceneHost::~RManagerSceneHost() = default;

void RManagerSceneHost::AddViews(RCar* car) {
  if (!car || FindViews(car)) return;
  auto views = std::make_unique<RViewSet>(car);
  views->LoadDefaultFile();
  viewSets.push_back(std::move(views));
}

void RManagerSceneHost::ForgetViews(const RCar* car) {
  std::erase_if(viewSets, [car](const auto& v) { return v->GetOwner() == car; });
  manager->DetachGraphs(car);
}

RViewSet* RManagerSceneHost::FindViews(const RCar* car) const {
  for (const auto& v : viewSets)
    if (v->GetOwner() == car) return v.get();
  return nullptr;
}

void RManagerSceneHost::LoadGlobalViews() {
  globalViews = std::make_unique<RViewSet>(nullptr);
  if (!globalViews->LoadDefaultFile()) globalViews.reset();
}

void RManagerSceneHost::BuildMinimap() {
  minimap.reset();
  RTrackVRML* track = manager->GetTrack();
  if (!track || !QCurrentGLContext()) return;
  minimap = std::make_unique<RMinimap>();
  const QInfo* ini = manager->GetMainIni();
  minimap->SetAlpha(ini ? ini->GetFloat("minimap.alpha", 1.0f) : 1.0f);
  const QRect& r = manager->GetMinimapRect();
  if (!minimap->Build(track->GetSplines(), static_cast<float>(r.width), static_cast<float>(r.height))) {
    if (manager->IsFlagSet(RManager::MINIMAP)) manager->ToggleFlag(RManager::MINIMAP);
    minimap.reset();
  }
}

void RManagerSceneHost::PostStepCar(RCar* car) {
  RSceneHost::PostStepCar(car);
  if (RViewSet* v = FindViews(car)) v->Update(0.001f);
}

void RManagerSceneHost::PaintOverlays2D(int width, int height) {
  (void)width, (void)height;
  RScene* scene = manager->GetScene();
  RCar* focus = scene ? scene->GetFocusCar() : nullptr;
  RViewSet* views = focus ? FindViews(focus) : nullptr;
  // The 2D dials flag (Ctrl+V, stats.show_dials_2d) shows or hides the 2D dashboards.
  const bool dials = manager->IsFlagSet(RManager::CONSTRUCTED);
  if (views && dials) {
    const RCamera* cam = scene->GetCurrentCarCamera();
    const bool model = cam && (cam->flags & RCamera::MODEL_1);
    const int slot = rViewSlotForCamera(scene->GetCamMode(), model, views->GetViewCount());
    if (RView* v = views->GetView(slot)) v->Paint2D();
  }
  // A focus car without a view set shows no dashboard at all, not even the global one.
  if (dials && (!focus || views) && globalViews)
    if (RView* v = globalViews->GetView(0)) v->Paint2D();
  if (minimap && manager->IsFlagSet(RManager::MINIMAP)) {
    const QRect& r = manager->GetMinimapRect();
    minimap->Paint(scene, static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width),
                   static_cast<float>(r.height));
  }
  for (int i = 0; i < RManager::kGraphs; i++) {
    RGraph* g = manager->GetGraph(i);
    if (g && (g->HasSource() || g->GetSampleCount() > 0)) g->Paint();
  }
  if (RDspCounter* c = manager->GetDspCounter()) c->Paint();
}

void RManagerSceneHost::PaintDashboard3D() {
  RScene* scene = manager->GetScene();
  RCar* focus = scene ? scene->GetFocusCar() : nullptr;
  RViewSet* views = focus ? FindViews(focus) : nullptr;
  RView* v = views ? views->GetView(1) : nullptr;
  if (!v || !focus->GetBody()) return;
  const RBody* b = focus->GetBody();
  const float* r = b->orientation.m;
  const GLfloat m[16] = {r[0], r[3], r[6], 0, r[1], r[4], r[7], 0,
                         r[2], r[5], r[8], 0, b->position.x, b->position.y, b->position.z, 1};
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glMultMatrixf(m);
  v->Paint3D(manager->GetForegroundNode() ? manager->GetForegroundNode()->GetLevel() : 0);
  glPopMatrix();
}

void tvPaintDials3D(int userData) {
  (void)userData;
  RManager* m = RManager::GetInstance();
  if (auto* host = m ? dynamic_cast<RManagerSceneHost*>(m->GetSceneHost()) : nullptr) host->PaintDashboard3D();
}
