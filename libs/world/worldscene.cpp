#include "world/worldscene.h"

#include <cstring>

#include "world/worldnode.h"
#include "zq/camera/dcameramanager.h"
#include "zq/shader/dfps.h"

WorldScene::WorldScene()
    : cameraManager(std::make_unique<DCameraManager>()), fpsCounter(std::make_unique<DFPS>(0)) {}

WorldScene::~WorldScene() {
  // Nodes that outlive the scene must not reach back into it.
  while (root) {
    WorldNode* n = root;
    RemoveNode(n);
    n->nodeScene = nullptr;
  }
}

void WorldScene::LoadSettings(const QInfo* ini, const char* prefix) {
  settings = ini;
  settingsPrefix = prefix;
}

void WorldScene::AddNode(WorldNode* node, WorldNode* parent) {
  if (!node || node == parent) return;
  RemoveNode(node);
  node->parent = parent;
  WorldNode*& head = parent ? parent->firstChild : root;
  node->next = head;
  head = node;
}

void WorldScene::RemoveNode(WorldNode* node) {
  if (!node) return;
  WorldNode** link = node->parent ? &node->parent->firstChild : &root;
  while (*link && *link != node)
    link = &(*link)->next;
  if (*link == node) *link = node->next;
  node->parent = nullptr;
  node->next = nullptr;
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
