#include "world/worldscene.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstring>

#include "naxo/app/qapp.h"
#include "naxo/app/qshell.h"
#include "naxo/core/qinfo.h"
#include "world/worldnode.h"
#include "world/worldrenderer.h"
#include "zq/camera/dcamera.h"
#include "zq/camera/dcameramanager.h"
#include "zq/camera/dfrustum.h"
#include "zq/camera/dpipe.h"
#include "zq/shader/dfps.h"
#include "zq/shader/dworld.h"
#include "zq/texture/dglobal.h"

WorldScene::WorldScene(ZQBuild build) : camera(std::make_unique<DCamera>()) {
  fog.mode = GL_EXP;
  fog.hint = GL_NICEST;
  cameraManager = std::make_unique<DCameraManager>();
  Init(build);
}

void WorldScene::Init(ZQBuild build) {
  viewProjection.SetIdentity();
  skyViewProjection.SetIdentity();
  blockMatrix.SetIdentity();
  world = std::make_unique<DWorld>();
  renderer = std::make_unique<WorldRenderer>();
  atmosphere = WorldAtmosphere();
  frustum = std::make_unique<DFrustum>();
  pipe = std::make_unique<DPipe>(build);
  renderer->SetPipe(pipe.get());
  renderer->CreateStatistics();
  renderer->SetScene(this);
  QApp* app = QCurrentApp();
  outputWindow = app ? app->GetShell() : nullptr;
  if (outputWindow && outputWindow->GetWidth() > 0 && outputWindow->GetHeight() > 0) {
    camera->viewportWidth = outputWindow->GetWidth();
    camera->viewportHeight = outputWindow->GetHeight();
    camera->aspect = static_cast<float>(camera->viewportWidth) / camera->viewportHeight;
  }
  camera->zFar = 10000.0f;
  camera->zNear = 0.2f;
  // Models loaded from now on find their shaders in this scene's world.
  zqGetDGlobal()->SetWorld(world.get());
  sceneLight = WorldSceneLight();
  detail = WorldDetailController();
  fpsCounter = std::make_unique<DFPS>(DFPS::METHOD_AVERAGE);
  exposure = WorldExposure();
}

WorldScene::~WorldScene() {
  // Nodes that outlive the scene must not reach back into it.
  while (root) {
    WorldNode* n = root;
    RemoveNode(n);
    n->nodeScene = nullptr;
  }
  // The global must not keep pointers into a scene that is gone.
  DGlobal* global = zqGetDGlobal();
  if (global->GetWorld() == world.get()) global->SetWorld(nullptr);
  if (global->GetRenderer() == renderer.get()) global->SetRenderer(nullptr);
}

void WorldScene::LoadSettings(const QInfo* ini, const char* prefix) {
  settings = ini;
  settingsPrefix = prefix ? prefix : "";
  if (!ini || !prefix) return;
  char key[256];
  auto path = [&](const char* suffix) {
    snprintf(key, sizeof(key), "%s.%s", prefix, suffix);
    return key;
  };
  if (ini->GetBool(path("auto_exposure.enable"), false))
    flags |= AUTO_EXPOSURE;
  else
    flags &= ~AUTO_EXPOSURE;
  autoExposure.offset = ini->GetFloat(path("auto_exposure.offset"), 1.0f);
  autoExposure.gradient = ini->GetFloat(path("auto_exposure.gradient"), 0.0f);
  autoExposure.min = ini->GetFloat(path("auto_exposure.min"), 0.4f);
  autoExposure.max = ini->GetFloat(path("auto_exposure.max"), 9999.0f);
  exposure.gain = ini->GetFloat(path("auto_exposure.gain"), 0.05f);
  autoExposure.steps = ini->GetInt(path("auto_exposure.steps"), 1);
  renderer->LoadSettings(ini, prefix);
}

void WorldScene::AddNode(WorldNode* node, WorldNode* parent) {
  if (!node || node == parent) return;
  RemoveNode(node);
  node->parent = parent;
  WorldNode*& head = parent ? parent->firstChild : root;
  node->next = head;
  head = node;
  flags |= REBUILD_UPDATE | REBUILD_POST_FRAME;
}

void WorldScene::RemoveNode(WorldNode* node) {
  if (!node) return;
  WorldNode** link = node->parent ? &node->parent->firstChild : &root;
  while (*link && *link != node)
    link = &(*link)->next;
  if (*link == node) *link = node->next;
  node->parent = nullptr;
  node->next = nullptr;
  flags |= REBUILD_UPDATE | REBUILD_POST_FRAME;
}

static WorldNode* Find(WorldNode* n, const char* name) {
  for (; n; n = n->GetNext()) {
    if (strcmp(n->GetName().cstr(), name) == 0) return n;
    if (WorldNode* c = Find(n->GetFirstChild(), name)) return c;
  }
  return nullptr;
}

WorldNode* WorldScene::FindNode(const char* name) const {
  return name ? Find(root, name) : nullptr;
}

int WorldScene::AddVar(const char* name, float value) {
  if (varCount >= kMaxVars) return -1;
  varNames[varCount] = name;
  varValues[varCount] = value;
  return varCount++;
}

void WorldScene::Update(float dt) {
  (void)dt;
  updates++;
}

void WorldScene::SwapBuffers() {
  fpsCounter->AddFrame();
}

float WorldScene::GetFPS() {
  return fpsCounter->GetFPS();
}
