/*
 * Builds one view at a time from the node tree. A walk over visible nodes lets each take blocks
 * and lights from fixed pools, then the renderer sorts and draws what was collected. The counters
 * blockCount and lightCount mark the part of each pool that belongs to the current view, and
 * Render resets them before every cull. Linking a node only marks the update and post-frame lists
 * as stale; they are rebuilt at the next use. A painted frame runs Update, then
 * RenderCameraManager or Render, then SwapBuffers, which also runs the post-frame pass.
 */
#include "world/worldscene.h"

#include <GL/gl.h>

#include <bit>
#include <cstdio>
#include <cstring>

#include "naxo/app/qapp.h"
#include "naxo/app/qshell.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "world/worldcullinfo.h"
#include "world/worldgraphicsnode.h"
#include "world/worldmotionblur.h"
#include "world/worldnode.h"
#include "world/worldrenderblock.h"
#include "world/worldrenderer.h"
#include "world/worldrenderlight.h"
#include "world/worldshadowmapper.h"
#include "zq/camera/dcamera.h"
#include "zq/camera/dcameramanager.h"
#include "zq/camera/dfrustum.h"
#include "zq/camera/dpipe.h"
#include "zq/screen/ddistorter.h"
#include "zq/screen/dedgeblend.h"
#include "zq/screen/dmasker.h"
#include "zq/shader/dfps.h"
#include "zq/shader/dworld.h"
#include "zq/texture/dglobal.h"

// Both pools are allocated once at full size, so taking a block during the cull never allocates
// and pointers into the pools stay valid for the life of the scene.
WorldScene::WorldScene(ZQBuild build)
    : camera(std::make_unique<DCamera>()),
      blocks(std::make_unique<WorldRenderBlock[]>(kMaxRenderBlocks)),
      lights(std::make_unique<WorldRenderLight[]>(kMaxRenderLights)) {
  // The fog mode and hint have no default in WorldFog, so they must be set before ApplyFog can
  // pass them to GL.
  fog.mode = GL_EXP;
  fog.hint = GL_NICEST;
  cameraManager = std::make_unique<DCameraManager>();
  Init(build);
}

// The renderer gets its build, pipe and scene here as raw pointers; the scene keeps ownership of
// the pipe.
void WorldScene::Init(ZQBuild build) {
  viewProjection.SetIdentity();
  skyViewProjection.SetIdentity();
  blockMatrix.SetIdentity();
  world = std::make_unique<DWorld>();
  renderer = std::make_unique<WorldRenderer>();
  atmosphere = WorldAtmosphere();
  frustum = std::make_unique<DFrustum>();
  pipe = std::make_unique<DPipe>(build);
  renderer->SetBuild(build);
  renderer->SetPipe(pipe.get());
  renderer->CreateStatistics();
  renderer->SetScene(this);
  QApp* app = QCurrentApp();
  outputWindow = app ? app->GetShell() : nullptr;
  // Without a window, or with one that has no size yet, the camera keeps its own viewport and
  // aspect. The height test also keeps the division below from dividing by zero.
  if (outputWindow && outputWindow->GetWidth() > 0 && outputWindow->GetHeight() > 0) {
    camera->viewportWidth = outputWindow->GetWidth();
    camera->viewportHeight = outputWindow->GetHeight();
    // The cast forces a floating-point division: 1920 by 1080 gives about 1.78, where integers
    // would give 1.
    camera->aspect = static_cast<float>(camera->viewportWidth) / camera->viewportHeight;
  }
  camera->zFar = 10000.0f;
  camera->zNear = 0.2f;
  // Models loaded from now on find their shaders in this scene's world.
  zqGetDGlobal()->SetWorld(world.get());
  sceneLight = WorldSceneLight();
  environment = std::make_unique<WorldEnvironment>();
  detail = WorldDetailController();
  fpsCounter = std::make_unique<DFPS>(DFPS::METHOD_AVERAGE);
  exposure = WorldExposure();
}

// DestroyTree runs in the body, while the renderer, world and other members still exist; they are
// released only after the body ends.
WorldScene::~WorldScene() {
  qdbg("WorldScene:dtor\n");
  // The global must not keep pointers into a scene that is gone.
  DGlobal* global = zqGetDGlobal();
  // Another scene may have become current since this one was built, so the global is cleared only
  // if it still points at this scene's objects.
  if (global->GetWorld() == world.get()) global->SetWorld(nullptr);
  if (global->GetRenderer() == renderer.get()) global->SetRenderer(nullptr);
  DestroyTree();
}

// May be called again: the shadow mapper and edge blend are created the first time and then
// reloaded in place. A missing key falls back to the default given here, not to the value held
// before.
void WorldScene::LoadSettings(const QInfo* ini, const char* prefix) {
  if (!ini || !prefix) return;
  char key[256];
  // Every call writes into the same buffer, so a returned key is good only until the next call.
  // Two path() results must not be used in one expression. With the prefix "gfx",
  // path("edge_blend") gives "gfx.edge_blend".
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
  if (!shadowMapper) shadowMapper = std::make_unique<WorldShadowMapper>(this);
  // Comes after the renderer's own settings because it asks the renderer for the shader path.
  shadowMapper->LoadSettings(ini, path("shadowmapping"), renderer->GetShaderPath());
  if (!edgeBlend) edgeBlend = std::make_unique<DEdgeBlend>();
  edgeBlend->LoadSettings(ini, path("edge_blend"));
}

// The global GPU program switch is set before loading, so that it is in force while the world
// reads the file.
bool WorldScene::LoadShaders(const char* file) {
  zqGetDGlobal()->EnableGPUPrograms((renderer->GetFlags() & WorldRenderer::GPU_PROGRAMS) != 0);
  return world->LoadShaders(file);
}

// The node goes in front of its siblings: adding A and then B at the top level leaves B as root
// with A as its next. It must not be linked elsewhere, since its old neighbours are not told and
// its old links are overwritten.
void WorldScene::AddNode(WorldNode* node, WorldNode* parent) {
  if (!node || node == parent) return;
  if (parent) {
    WorldNode* oldFirst = parent->GetFirstChild();
    node->SetParent(parent);
    node->SetNext(oldFirst);
    node->SetPrev(nullptr);
    parent->SetFirstChild(node);
    if (oldFirst) oldFirst->SetPrev(node);
  } else {
    if (root) root->SetPrev(node);
    node->SetParent(nullptr);
    node->SetNext(root);
    node->SetPrev(nullptr);
    root = node;
  }
  // Runs after the links are set, because the flags travel along them.
  node->PropagateFlags();
  MarkListsForRebuild();
}

// Returns the first match in walk order. With duplicate names under one parent, the node added
// last wins, because AddNode puts it in front.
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

static int Count(const WorldNode* n) {
  int count = 0;
  for (; n; n = n->GetNext())
    count += 1 + Count(n->GetFirstChild());
  return count;
}

int WorldScene::CountNodes() const {
  return Count(root);
}

static void DumpNodes(const WorldNode* n, int depth) {
  for (; n; n = n->GetNext()) {
    char indent[128] = "";
    // The depth limit protects the buffer: at i = 59 the last terminator lands at index 120 of
    // 128. Deeper nodes are printed with the same indent.
    for (int i = 0; i < depth && i < 60; i++) {
      indent[2 * i] = '|';
      indent[2 * i + 1] = ' ';
      indent[2 * i + 2] = '\0';
    }
    qdbg("%s%s \t(%s) (%p, parent=%p, child=%p, next=%p, prev=%p)\n", indent, n->GetName().cstr(),
         n->GetClassName(), static_cast<const void*>(n), static_cast<const void*>(n->GetParent()),
         static_cast<const void*>(n->GetFirstChild()), static_cast<const void*>(n->GetNext()),
         static_cast<const void*>(n->GetPrev()));
    DumpNodes(n->GetFirstChild(), depth + 1);
  }
}

void WorldScene::Dump(const char* title) const {
  qdbg("WorldScene (%s)\n", title ? title : "");
  qdbg("-------------------------\n");
  DumpNodes(root, 0);
}

static void Detach(WorldNode* n) {
  for (; n; n = n->GetNext()) {
    Detach(n->GetFirstChild());
    n->DetachFromScene();
  }
}

// Finding nodes here is reported as an error, with a dump to show which ones their owners left
// behind. They are detached and not deleted, as the scene does not own them.
void WorldScene::DestroyTree() {
  if (root) {
    qerr("WorldScene:DestroyTree(); nodes still present in the tree!");
    Dump("WorldScene:DestroyTree()");
    Detach(root);
  }
  root = nullptr;
  MarkListsForRebuild();
}

// Children and following siblings go before the node itself, so its links are read while it is
// still alive. For siblings A, B, C the order of deletion is C, B, A, each after its own children.
void WorldScene::DeleteTree(WorldNode* node) {
  if (!node) return;
  DeleteTree(node->GetFirstChild());
  DeleteTree(node->GetNext());
  delete node;
}

WorldRenderBlock* WorldScene::ReserveRenderBlock() {
  // A full pool refuses: handing out the last block again would let the
  // extra item overwrite one already collected.
  if (blockCount >= kMaxRenderBlocks) {
    qwarn("WorldScene:ReserveRenderBlock(); out of render blocks (max=%d)", kMaxRenderBlocks);
    return nullptr;
  }
  WorldRenderBlock* b = &blocks[blockCount++];
  // Blocks are reused from view to view, so the pointers are cleared; otherwise a block could
  // carry a matrix or skin left by an earlier item.
  b->modelMatrix = nullptr;
  b->previousModelMatrix = nullptr;
  b->paint = nullptr;
  b->tangents = nullptr;
  b->skin = nullptr;
  // Copies the variable bound at this moment, so a later BindVar does not change blocks already
  // taken.
  b->varIndex = boundVar;
  b->varValue = boundValue;
  return b;
}

WorldRenderLight* WorldScene::ReserveRenderLight(WorldNode* lightNode) {
  if (lightCount >= kMaxRenderLights) {
    qwarn("WorldScene:ReserveRenderLight(); out of render lights (max=%d)", kMaxRenderLights);
    return nullptr;
  }
  WorldRenderLight* l = &lights[lightCount++];
  l->node = lightNode;
  // The slot may still hold a matrix from an earlier view.
  l->matrix.SetIdentity();
  return l;
}

WorldRenderBlock* WorldScene::GetRenderBlock(int i) const {
  return i >= 0 && i < blockCount ? &blocks[i] : nullptr;
}

WorldRenderLight* WorldScene::GetRenderLight(int i) const {
  return i >= 0 && i < lightCount ? &lights[i] : nullptr;
}

// Names are not checked for duplicates; FindVar returns the lowest index with a given name. Zero
// bits read as 0 for an int and as 0.0 for a float, so one initial value serves both types.
int WorldScene::AddVar(const char* name, int type) {
  if (varCount >= kMaxVars) {
    qwarn("WorldScene:AddVar(%s); out of var space", name ? name : "");
    return -1;
  }
  Var& v = vars[varCount];
  v.name = name ? name : "";
  v.type = type;
  v.bits = 0;
  return varCount++;
}

int WorldScene::FindVar(const char* name) const {
  if (!name) return -1;
  for (int i = 0; i < varCount; i++)
    if (strcmp(vars[i].name.cstr(), name) == 0) return i;
  return -1;
}

const char* WorldScene::GetVarName(int i) const {
  return i >= 0 && i < varCount ? vars[i].name.cstr() : nullptr;
}

// The -1 for a bad index matches neither VAR_FLOAT (0) nor VAR_INT (1).
int WorldScene::GetVarType(int i) const {
  return i >= 0 && i < varCount ? vars[i].type : -1;
}

int WorldScene::GetVarInt(int index) const {
  if (index < 0 || index >= varCount) {
    qerr("WorldScene:GetVarInt(index %d) out of range (%d vars defined)", index, varCount);
    return 0;
  }
  // Both types share the same 32 raw bits, so the type must match before they are reinterpreted: a
  // stored float 1.0 would read as the int 1065353216.
  if (vars[index].type != VAR_INT) {
    qerr("WorldScene:GetVarInt: var '%s' is not an int", vars[index].name.cstr());
    return 0;
  }
  return std::bit_cast<int32_t>(vars[index].bits);
}

float WorldScene::GetVarFloat(int index) const {
  if (index < 0 || index >= varCount) {
    qerr("WorldScene:GetVarFloat(index %d) out of range (%d vars defined)", index, varCount);
    return 0.0f;
  }
  if (vars[index].type != VAR_FLOAT) {
    qerr("WorldScene:GetVarFloat: var '%s' is not an float", vars[index].name.cstr());
    return 0.0f;
  }
  return std::bit_cast<float>(vars[index].bits);
}

int WorldScene::GetVarInt(const char* name) const {
  (void)name;
  qerr("WorldScene:GetVarInt(name) nyi");
  return 0;
}

float WorldScene::GetVarFloat(const char* name) const {
  (void)name;
  qerr("WorldScene:GetVarFloat(name) nyi");
  return 0.0f;
}

void WorldScene::SetVarInt(int index, int value) {
  if (index < 0 || index >= varCount) {
    qwarn("WorldScene:SetVarInt(index %d) out of range (%d vars defined)", index, varCount);
    return;
  }
  vars[index].bits = std::bit_cast<uint32_t>(static_cast<int32_t>(value));
}

void WorldScene::SetVarFloat(int index, float value) {
  if (index < 0 || index >= varCount) {
    qwarn("WorldScene:SetVarInt(index %d) out of range (%d vars defined)", index, varCount);
    return;
  }
  vars[index].bits = std::bit_cast<uint32_t>(value);
}

// All parameters are sent whatever the mode: GL uses the density in the exponential modes and
// start and end in the linear one, so the mode can be changed alone.
void WorldScene::ApplyFog() const {
  glFogi(GL_FOG_MODE, fog.mode);
  glFogfv(GL_FOG_COLOR, fog.colour);
  glFogf(GL_FOG_DENSITY, fog.density);
  glFogf(GL_FOG_START, fog.start);
  glFogf(GL_FOG_END, fog.end);
  glHint(GL_FOG_HINT, static_cast<GLenum>(fog.hint));
}

// The update list: the root first, then every node with the update flag,
// depth first, children before following siblings.
static WorldNode* LinkUpdates(WorldNode* n, WorldNode* root, WorldNode* tail) {
  // The tail is passed down and returned, so each subtree continues the list where the previous
  // one stopped. If root R has children A and B, both flagged, and A has a flagged child C, the
  // result is R, A, C, B.
  for (; n; n = n->GetNext()) {
    if (n != root) {
      // Cleared for unflagged nodes too, which drops stale links from an earlier list and leaves
      // the last node ending in null.
      n->SetUpdateNext(nullptr);
      if (n->GetFlags() & WorldNode::UPDATE) {
        tail->SetUpdateNext(n);
        tail = n;
      }
    }
    tail = LinkUpdates(n->GetFirstChild(), root, tail);
  }
  return tail;
}

void WorldScene::RebuildUpdateList() {
  if (root) {
    root->SetUpdateNext(nullptr);
    LinkUpdates(root, root, root);
  }
  flags &= ~REBUILD_UPDATE;
}

void WorldScene::Update(float dt) {
  if (flags & REBUILD_UPDATE) RebuildUpdateList();
  // The next link is read after the node's Update returns, so a node must not delete itself there.
  // A node added during the loop only sets the rebuild flag and joins the list at the next call.
  for (WorldNode* n = root; n; n = n->GetUpdateNext())
    n->Update(dt);
  for (int i = 0; i < cameraManager->GetFrameportCount(); i++) {
    DDirector* director = cameraManager->GetFrameport(i)->GetDirector();
    if (!director) continue;
    director->Step(dt);
    if (DCamera* cam = director->GetCurrentCamera()) cam->Step(dt);
  }
}

void WorldScene::StepParticles(float dt) {
  if (flags & REBUILD_UPDATE) RebuildUpdateList();
  for (WorldNode* n = root; n; n = n->GetUpdateNext())
    n->StepParticles(dt);
}

// A marked node with children gets two entries around its subtree, and a marked leaf gets one. A
// marked P with a marked leaf C gives P enter, C enter, P leave. Running out of room returns false
// through every level, which ends the whole walk.
bool WorldScene::CollectPostFrame(WorldNode* node) {
  for (WorldNode* n = node; n; n = n->GetNext()) {
    const bool marked = (n->GetFlags() & WorldNode::POST_FRAME) != 0;
    if (marked) {
      if (postFrameCount >= kMaxPostFrameEntries) {
        qwarn("WorldScene:FindPostFrameNodes(); too many nodes found, max=%d\n",
              kMaxPostFrameEntries);
        return false;
      }
      postFrameNodes[postFrameCount] = n;
      postFrameLeave[postFrameCount++] = 0;
    }
    if (!CollectPostFrame(n->GetFirstChild())) return false;
    if (marked && n->GetFirstChild()) {
      if (postFrameCount >= kMaxPostFrameEntries) {
        qwarn("WorldScene:FindPostFrameNodes(); too many nodes found, max=%d('leave')\n",
              kMaxPostFrameEntries);
        return false;
      }
      postFrameNodes[postFrameCount] = n;
      postFrameLeave[postFrameCount++] = 1;
    }
  }
  return true;
}

void WorldScene::FindPostFrameNodes() {
  postFrameCount = 0;
  CollectPostFrame(root);
  flags &= ~REBUILD_POST_FRAME;
  qdbg("WorldScene:PostFrame: %d nodes, post-frame nodes %d\n", CountNodes(), postFrameCount);
}

// Elements 2, 6 and 10 of the column-major modelview form its third row, the camera's z axis in
// world space. An identity modelview gives the forward direction (0, 0, -1).
void WorldScene::FillCullInfo(WorldCullInfo* info, DCamera* cam) const {
  info->camera = cam;
  cam->GetFrom(info->eye);
  // The camera looks down its negative z axis.
  info->forward[0] = -cam->modelview.m[2];
  info->forward[1] = -cam->modelview.m[6];
  info->forward[2] = -cam->modelview.m[10];
}

// Works from the scene camera, so after RenderCameraManager it sees the view of the last frameport
// that was drawn.
void WorldScene::PostFrame() {
  WorldCullInfo info;
  FillCullInfo(&info, camera.get());
  if (flags & REBUILD_POST_FRAME) FindPostFrameNodes();
  for (int i = 0; i < postFrameCount; i++) {
    if (postFrameLeave[i])
      postFrameNodes[i]->PostFrameLeave(&info);
    else
      postFrameNodes[i]->PostFrameEnter(&info);
  }
}

void WorldScene::RenderCameraManager() {
  const int count = cameraManager->GetFrameportCount();
  if (count == 0) qwarn("WorldScene::RenderCameraManager(); no frameports defined");
  for (int i = 0; i < count; i++) {
    DFrameport* port = cameraManager->GetFrameport(i);
    DDirector* director = port->GetDirector();
    if (!director) {
      qwarn("WorldScene:RenderCameraManager: frameport %d has no director", i);
      continue;
    }
    DCamera* cam = director->GetCurrentCamera();
    if (!cam) {
      qwarn("WorldScene:RenderCameraManager: frameport %d's director has no cam selected", i);
      continue;
    }
    if (!(cam->flags & DCamera::FLAG_NO_UPDATE)) cam->Update();
    // The far distance is governed by the scene camera, so it is written to the director's camera
    // before the copy goes the other way.
    cam->zFar = camera->zFar;
    camera->CopyFrom(*cam);
    // Set after CopyFrom so that the frameport's size has the last word.
    camera->viewportWidth = port->GetWidth();
    camera->viewportHeight = port->GetHeight();
    if (camera->aspect == 0 && port->GetHeight() > 0)
      camera->aspect = static_cast<float>(port->GetWidth()) / port->GetHeight();
    // The motion blur works on the first frameport's picture.
    if (WorldMotionBlur* blur = renderer->GetMotionBlur(); blur && i == 0)
      blur->SetViewRect(0, 0, port->GetWidth(), port->GetHeight());
    Render();
  }
}

void WorldScene::Render() {
  // An empty tree draws nothing, and the timer and the pool counters keep their values from the
  // last view.
  if (!root) return;
  // The timer starts before the shadow pass, so the reported time includes that pass as well as
  // the cull, but not the drawing.
  renderTimer.Restart();
  if (shadowMapper && shadowMapper->IsEnabled()) {
    DVector3 eye;
    camera->GetFrom(eye);
    shadowMapper->SetEyePosition(eye);
    shadowMapper->RenderPass();
  }
  // Reset after the shadow pass, so nothing that pass may have left in the pools is drawn in this
  // view.
  blockCount = 0;
  lightCount = 0;
  CullAndCollect(camera.get());
  renderTimeMs = renderTimer.GetMilliSeconds();

  ApplyFog();
  if (lightingCallback) lightingCallback();
  renderer->RenderScene();
  // Two separate flags must agree: the renderer's own and the scene's, which LoadSettings takes
  // from auto_exposure.enable.
  if ((renderer->GetFlags() & WorldRenderer::AUTO_EXPOSURE) && (flags & AUTO_EXPOSURE))
    StepAutoExposure();
  renderer->EndScene();
  if (shadowMapper) shadowMapper->DrawDebug();
  if (WorldRenderer::Statistics* stats = renderer->GetStatistics()) stats->views++;
  // GL ignores depth clears while the depth mask is off, so it is switched back on for whatever
  // follows.
  glDepthMask(GL_TRUE);
}

void WorldScene::StepAutoExposure() {
  // One counter for the whole process, as the views are counted.
  static int views = 0;
  // With steps = 3, two views only count and the third measures; with steps = 1 or less, every
  // view measures.
  if (views + 1 >= autoExposure.steps) {
    views = 0;
    const float l = renderer->MeasureLuminance();
    // A brighter picture lowers the target when the gradient is positive. With offset 1, gradient
    // 0.5 and minimum 0.4, a luminance of 0.4 gives 0.8, while 2.0 gives 0 and is raised to 0.4.
    float t = autoExposure.offset - autoExposure.gradient * l;
    if (autoExposure.min > t)
      t = autoExposure.min;
    else if (t > autoExposure.max)
      t = autoExposure.max;
    autoExposure.target = t;
  } else {
    views++;
  }
  // Runs on every view, including those that do not measure, so the exposure glides to the target.
  // With gain 0.05 and target 1, a value of 0 becomes 0.05 and then 0.0975. The scene is already
  // drawn by now, so the new value serves the next view.
  exposure.value = (1 - exposure.gain) * exposure.value + exposure.gain * autoExposure.target;
  atmosphere.exposure = exposure.value;
}

// The order matters: SetupView must see the extended far distance, and SetFromGL must follow it,
// since the frustum is taken from the GL state. Only then is the stored distance put back. A
// detail of 1.5 gives a factor of 1.25, so 10000 becomes 12500.
void WorldScene::CullAndCollect(DCamera* cam) {
  const float f = detail.GetDetail();
  const float storedFar = cam->zFar;
  // More detail than asked for reaches further, for this view only.
  if (f > 1.0f) cam->zFar = storedFar * ((f - 1.0f) * 0.5f + 1.0f);
  WorldCullInfo info;
  renderer->BeginView();
  renderer->SetupView(cam);
  viewProjection.SetProduct(cam->projection, cam->modelview);
  skyViewProjection.SetProduct(cam->farProjection, cam->modelview);
  frustum->SetOrigin(DVector3(0, 0, 0));
  frustum->SetFromGL();
  cam->zFar = storedFar;
  FillCullInfo(&info, cam);
  // Starts the walk with no variable bound, so blocks do not inherit a binding from an earlier
  // view.
  BindVar(-1, 0.0f);
  Traverse(root, &info);
  if (f < 1.0f) {
    // The size order must come before the cut, as the cut drops the end of the array: 801 blocks
    // at detail 0.5 leave 400. The second sort then puts the survivors in drawing order.
    renderer->SortBySize(blocks.get(), blockCount);
    blockCount = static_cast<int>(static_cast<float>(blockCount) * f);
  }
  renderer->Sort(blocks.get(), blockCount);
}

// Skipping a node with continue also skips its whole subtree, so an invisible or culled parent
// hides its children.
void WorldScene::Traverse(WorldNode* node, WorldCullInfo* info) {
  const float f = detail.GetDetail();
  for (WorldNode* n = node; n; n = n->GetNext()) {
    if (!n->IsVisible()) continue;
    int r;
    // The type bit is what makes the cast to WorldGraphicsNode below valid; the box flag alone
    // does not.
    if ((n->GetFlags() & WorldNode::BOUNDING_BOX) &&
        (n->GetOwnTypeBits() & WorldNode::TYPE_GRAPHICS)) {
      auto* g = static_cast<WorldGraphicsNode*>(n);
      const DBox& box = g->GetBox();
      DVector3 c = (box.min + box.max) * 0.5f;
      bool visible;
      // At depth 0 the box is tested as it stands. Deeper down, its centre is first moved by the
      // current matrix and a sphere is tested instead, with twice the box radius as a margin.
      if (info->depth == 0) {
        visible = frustum->IsBoxVisible(box);
      } else {
        DVector3 placed;
        info->current.ProjectPoint(c, placed);
        c = placed;
        visible = frustum->TestSphere(c, box.GetRadius() * 2.0f) >= 0;
      }
      if (!visible) {
        n->Leave(info);
        continue;
      }
      const float distance = (info->eye - c).Length();
      g->SetDistance(distance);
      // Needed only when CullAndCollect will cut by size. A radius of 2 at distance 100 gives
      // 0.02; at distance 0 the huge value stands in for the division and ranks the node as
      // largest.
      if (f < 1.0f) g->SetProjectedSize(distance > 0 ? box.GetRadius() / distance : 1e30f);
      r = n->Enter(info);
    } else {
      r = n->Enter(info);
    }
    // A result of 1 from Enter means the children are not walked. A subtree without graphics nodes
    // is passed over as well, which saves the descent.
    if (r != 1 && (n->GetSubtreeTypeBits() & WorldNode::TYPE_GRAPHICS))
      Traverse(n->GetFirstChild(), info);
    n->Leave(info);
  }
}

void WorldScene::SwapBuffers() {
  // A motion blur that gathers several frames shows only every few.
  WorldMotionBlur* blur = renderer->GetMotionBlur();
  // A withheld frame returns before the detail step, the post-frame pass and the counter, so those
  // advance only with frames that get through the gate.
  if (blur && !blur->PresentGate()) return;
  PaintProjectorOverlays();
  if (outputWindow) outputWindow->Swap();
  detail.Step();
  PostFrame();
  fpsCounter->AddFrame();
}

// Must run before the swap, so that the overlays are part of the picture about to be shown.
void WorldScene::PaintProjectorOverlays() {
  WorldMotionBlur* blur = renderer->GetMotionBlur();
  DDistorter* distorter = blur ? blur->GetDistorter() : nullptr;
  bool blendPainted = false;
  if (distorter && distorter->IsEnabled()) {
    distorter->SetEdgeBlend(edgeBlend.get());
    // Test mode 1 paints the edge blend with its pattern.
    blendPainted = edgeBlend && (edgeBlend->GetFlags() & DEdgeBlend::TEST_PATTERN);
    distorter->PaintTestPattern();
    if (distorter->IsEditing()) distorter->PaintControlPoints();
  }
  // The strips are skipped if the test pattern has already painted them, so the blend is not
  // applied twice.
  if (edgeBlend && edgeBlend->IsEnabled() && !blendPainted) edgeBlend->Paint();
  if (DMasker* masker = blur ? blur->GetMasker() : nullptr; masker && masker->IsEnabled())
    masker->PaintHelp();
}

float WorldScene::GetFPS() {
  return fpsCounter->GetFPS();
}
