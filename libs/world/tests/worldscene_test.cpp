// The scene without drawing: its pools, variables, lists, detail controller,
// frameport walk, debug listing and the detaching of what is left.
#include "world/worldscene.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"
#include "world/worldcallbacknode.h"
#include "world/worldgraphicsnode.h"
#include "world/worldgroupnode.h"
#include "world/worldrenderblock.h"
#include "world/worldrenderer.h"
#include "world/worldrenderlight.h"
#include "world/worldtransformationnode.h"
#include "zq/camera/dcamera.h"
#include "zq/camera/dcameramanager.h"
#include "zq/shader/dfps.h"
#include "zq/shader/dshader.h"
#include "zq/texture/dglobal.h"

namespace {

TEST(WorldScene, RenderBlockPoolGivesThreeThousandAndRefusesTheRest) {
  WorldScene scene;
  // Declared after the scene, so it is destroyed first, while the scene it was built with still
  // exists.
  WorldGroupNode marker(&scene, "marker");
  WorldRenderBlock* last = nullptr;
  for (int i = 0; i < WorldScene::kMaxRenderBlocks; i++) {
    WorldRenderBlock* b = scene.ReserveRenderBlock();
    ASSERT_NE(b, nullptr) << i;
    b->node = &marker;
    // The pointer is only compared with null and never followed, so the address of any object will
    // do for the cast.
    b->skin = reinterpret_cast<const WorldSkin*>(&marker);  // stale data from a last view
    last = b;
  }
  WarningCapture messages;
  // Each refusal warns anew, hence the count of 2 below, and neither one moves the block count
  // past the maximum.
  EXPECT_EQ(scene.ReserveRenderBlock(), nullptr);
  EXPECT_EQ(scene.ReserveRenderBlock(), nullptr);
  EXPECT_EQ(messages.Count("WorldScene:ReserveRenderBlock(); out of render blocks (max=3000)"), 2);
  EXPECT_EQ(scene.GetRenderBlockCount(), WorldScene::kMaxRenderBlocks);
  // Blocks are indexed in the order they were reserved, so index 2999 is the last one given; index
  // 3000 is outside and gives null.
  EXPECT_EQ(scene.GetRenderBlock(WorldScene::kMaxRenderBlocks - 1), last);
  EXPECT_EQ(last->node, &marker);  // not handed out again
  EXPECT_EQ(scene.GetRenderBlock(WorldScene::kMaxRenderBlocks), nullptr);
  // A new view starts the pool again, with the per-view pointers cleared.
  scene.ResetRenderBlocks();
  // Block 0 got a non-null skin in the loop above, so a null here proves the clearing. Nodes
  // depend on it: a node that sets modelMatrix only when it sits below a transformation would
  // otherwise be drawn with the matrix of an earlier view.
  WorldRenderBlock* again = scene.ReserveRenderBlock();
  EXPECT_EQ(again, scene.GetRenderBlock(0));
  EXPECT_EQ(again->skin, nullptr);
  EXPECT_EQ(again->modelMatrix, nullptr);
}

TEST(WorldScene, RenderLightPoolGivesFiveHundredAndRefusesTheRest) {
  WorldScene scene;
  WorldGroupNode light(&scene, "light");
  for (int i = 0; i < WorldScene::kMaxRenderLights; i++) {
    WorldRenderLight* l = scene.ReserveRenderLight(&light);
    ASSERT_NE(l, nullptr) << i;
    // Each light is marked with its own index in the x translation, so that light 499 can be
    // recognised below as the last one reserved.
    l->matrix.m[12] = static_cast<float>(i);
  }
  WarningCapture messages;
  EXPECT_EQ(scene.ReserveRenderLight(&light), nullptr);
  EXPECT_EQ(messages.Count("WorldScene:ReserveRenderLight(); out of render lights (max=500)"), 1);
  EXPECT_EQ(scene.GetRenderLightCount(), WorldScene::kMaxRenderLights);
  EXPECT_FLOAT_EQ(scene.GetRenderLight(499)->matrix.m[12], 499);
  scene.ResetRenderLights();
  // Unlike a render block, a light takes its node as an argument at reservation, so the caller
  // need not fill it in afterwards.
  WorldRenderLight* l = scene.ReserveRenderLight(&light);
  EXPECT_EQ(l->node, &light);
  EXPECT_FLOAT_EQ(l->matrix.m[12], 0);  // identity
}

TEST(WorldScene, VariablesKeepTheirTypeAndReportMisuse) {
  WorldScene scene;
  // AddVar returns the index by which the other calls address the variable; indices are handed out
  // from 0 in the order of the calls.
  const int heat = scene.AddVar("heat", WorldScene::VAR_FLOAT);
  const int laps = scene.AddVar("laps", WorldScene::VAR_INT);
  EXPECT_EQ(heat, 0);
  EXPECT_EQ(laps, 1);
  EXPECT_EQ(scene.FindVar("laps"), 1);
  // Names are compared with case, and an unknown name gives -1, which the getters then report as
  // out of range.
  EXPECT_EQ(scene.FindVar("Laps"), -1);
  scene.SetVarFloat(heat, 0.5f);
  scene.SetVarInt(laps, -3);
  EXPECT_FLOAT_EQ(scene.GetVarFloat(heat), 0.5f);
  EXPECT_EQ(scene.GetVarInt(laps), -3);

  // Each case is one misuse with the exact text it reports. With two variables defined, index 2 is
  // the first one outside. A getter that refuses gives 0, which the lambdas check themselves.
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* message;
  } cases[] = {
      {"int of a float", [&] { EXPECT_EQ(scene.GetVarInt(heat), 0); },
       "WorldScene:GetVarInt: var 'heat' is not an int"},
      {"float of an int", [&] { EXPECT_FLOAT_EQ(scene.GetVarFloat(laps), 0); },
       "WorldScene:GetVarFloat: var 'laps' is not an float"},
      {"int past the end", [&] { EXPECT_EQ(scene.GetVarInt(2), 0); },
       "WorldScene:GetVarInt(index 2) out of range (2 vars defined)"},
      {"float below 0", [&] { EXPECT_FLOAT_EQ(scene.GetVarFloat(-1), 0); },
       "WorldScene:GetVarFloat(index -1) out of range (2 vars defined)"},
      {"set int past the end", [&] { scene.SetVarInt(5, 1); },
       "WorldScene:SetVarInt(index 5) out of range (2 vars defined)"},
      {"set float past the end", [&] { scene.SetVarFloat(2, 1); },
       "WorldScene:SetVarInt(index 2) out of range (2 vars defined)"},
      {"int by name", [&] { EXPECT_EQ(scene.GetVarInt("laps"), 0); },
       "WorldScene:GetVarInt(name) nyi"},
      {"float by name", [&] { EXPECT_FLOAT_EQ(scene.GetVarFloat("heat"), 0); },
       "WorldScene:GetVarFloat(name) nyi"},
  };
  for (const Case& c : cases) {
    // A new capture for each case keeps the message of one misuse out of the totals of the next.
    WarningCapture messages;
    c.call();
    EXPECT_EQ(messages.Count(c.message), 1) << c.what << ": " << messages.All();
    EXPECT_EQ(messages.Total(), 1) << c.what;
  }
  // The setters do not check the type.
  scene.SetVarInt(heat, 7);
  // The variable is still a float one after the integer write, so the float setter makes it
  // readable again, and GetVarFloat passes its type check. The neighbour laps keeps its -3 through
  // both writes.
  scene.SetVarFloat(heat, 0.25f);
  EXPECT_FLOAT_EQ(scene.GetVarFloat(heat), 0.25f);
  EXPECT_EQ(scene.GetVarInt(laps), -3);
}

TEST(WorldScene, AtMostTenVariables) {
  WorldScene scene;
  for (int i = 0; i < WorldScene::kMaxVars; i++)
    EXPECT_EQ(scene.AddVar(("v" + std::to_string(i)).c_str(), WorldScene::VAR_INT), i);
  WarningCapture messages;
  // A full table gives -1 instead of an index, names the refused variable in the message and
  // leaves the count as it was.
  EXPECT_EQ(scene.AddVar("heat", WorldScene::VAR_FLOAT), -1);
  EXPECT_EQ(messages.Count("WorldScene:AddVar(heat); out of var space"), 1);
  EXPECT_EQ(scene.GetVarCount(), WorldScene::kMaxVars);
}

TEST(WorldScene, DetailControllerFollowsTheFrameTime) {
  WorldDetailController d;
  // The target is 1000 ms divided by the rate, so a rate of 0 has to be raised to 1 first: 1000 /
  // 1 = 1000 ms, and later 1000 / 50 = 20 ms.
  d.SetDesiredFPS(0);  // counts as 1
  EXPECT_EQ(d.GetTargetFrameMs(), 1000);
  d.SetDesiredFPS(50);
  EXPECT_EQ(d.GetTargetFrameMs(), 20);
  d.SetMinDetail(0.9f);
  d.SetMaxDetail(1.1f);
  // The times are clock readings, not durations: a frame's length is the difference from the
  // reading before, with the first one counted from 0. Going down, 1 becomes 0.95, then 0.9025,
  // and the next 0.857 is raised to the minimum of 0.9. Going up, 0.9 becomes 0.947, 0.997 and
  // 1.050, and the next 1.105 is cut to the maximum of 1.1.
  struct Step {
    int nowMs;
    float detail;
  } steps[] = {
      {30, 0.95f},          // 30 ms > 20: down 5 %
      {60, 0.95f * 0.95f},  // down again
      {90, 0.9f},           // not below min detail
      {90, 0.9f},           // the same reading does nothing
      {110, 0.9f},          // exactly on target: unchanged
      {120, 0.9f / 0.95f},  // 10 ms: up
      {125, 0.9f / 0.95f / 0.95f},
      {130, 0.9f / 0.95f / 0.95f / 0.95f},
      {135, 1.1f},  // not above max detail
  };
  for (const Step& s : steps) {
    d.Step(s.nowMs);
    // The controller multiplies or divides its own float step after step, so rounding adds up and
    // a small tolerance is needed.
    EXPECT_NEAR(d.GetDetail(), s.detail, 1e-5) << s.nowMs;
  }
}

TEST(WorldScene, FindNodeIsCaseSensitiveAndCountsTheTree) {
  WorldScene scene;
  WorldGroupNode a(&scene, "Car"), b(&scene, "wheel"), c(&scene, "car");
  scene.AddNode(&a, nullptr);
  scene.AddNode(&b, &a);
  scene.AddNode(&c, nullptr);
  // The last node added at the top comes first in the tree, so a search ignoring case would meet
  // "car" first and give it for "Car" as well.
  EXPECT_EQ(scene.FindNode("car"), &c);
  EXPECT_EQ(scene.FindNode("Car"), &a);
  EXPECT_EQ(scene.FindNode("wheel"), &b);
  EXPECT_EQ(scene.FindNode("WHEEL"), nullptr);
  EXPECT_EQ(scene.FindNode(nullptr), nullptr);
  // The count takes in the nested wheel as well as the two nodes at the top.
  EXPECT_EQ(scene.CountNodes(), 3);
}

// Records its updates into a shared list.
struct Updater : WorldGroupNode {
  Updater(WorldScene* s, const char* n, std::vector<std::string>* log, bool listed)
      : WorldGroupNode(s, n), order(log) {
    // The UPDATE flag is what brings a node into the scene's update list; the test leaves it off
    // some nodes to see who is visited all the same.
    if (listed) SetFlags(GetFlags() | UPDATE);
  }
  int Update(float) override {
    order->push_back(std::string("update ") + GetName().cstr());
    return 0;
  }
  int StepParticles(float) override {
    order->push_back(std::string("particles ") + GetName().cstr());
    return 0;
  }
  // Shared by the updaters of a test and not owned; the vector must outlive them.
  std::vector<std::string>* order;
};

struct CountingDirector : DDirector {
  // Adding up the time, instead of storing it, makes a second step within one update visible as a
  // doubled value.
  void Step(dfloat dt) override { stepped += dt; }
  float stepped = 0;
};
struct CountingCamera : DCamera {
  void Step(dfloat dt) override { stepped += dt; }
  float stepped = 0;
};

TEST(WorldScene, UpdateWalksTheListThenTheDirectorsAndTheirCameras) {
  WorldScene scene;
  std::vector<std::string> order;
  Updater a(&scene, "a", &order, true), b(&scene, "b", &order, false), c(&scene, "c", &order, true),
      d(&scene, "d", &order, true), root(&scene, "root", &order, false);
  // AddNode puts a node in front of its siblings, so these five calls leave root, d and a at the
  // top, in that order, with b under a and c under b.
  scene.AddNode(&a, nullptr);
  scene.AddNode(&d, nullptr);  // d, a
  scene.AddNode(&b, &a);
  scene.AddNode(&c, &b);  // a > b > c
  scene.AddNode(&root, nullptr);
  DRail rail;
  CountingCamera cam;
  rail.AddCamera(&cam);
  CountingDirector director;
  director.AddRail(&rail);
  director.SetCamera(&rail, 0);
  // A director and its camera are stepped only because a frameport refers to them; this one was
  // not made by the camera manager's AddDirector.
  scene.GetCameraManager()->AddFrameport(QRect(0, 0, 10, 10))->SetDirector(&director);
  scene.GetCameraManager()->AddFrameport(QRect(0, 0, 10, 10));  // no director: skipped
  scene.Update(0.001f);
  // The root heads the list; then depth first, children before siblings.
  EXPECT_EQ(order, (std::vector<std::string>{"update root", "update d", "update a", "update c"}));
  EXPECT_FLOAT_EQ(director.stepped, 0.001f);
  EXPECT_FLOAT_EQ(cam.stepped, 0.001f);
  order.clear();
  // The particle step walks the same list as Update, so it has the same four entries with d in
  // second place.
  scene.StepParticles(0.02f);
  EXPECT_EQ(order.size(), 4u);
  EXPECT_EQ(order[1], "particles d");
  // A removed node leaves the list at the next step.
  order.clear();
  // Taking b out takes its child c along. Since b has no UPDATE flag and was not listed, c is the
  // entry that goes missing.
  a.RemoveChild(&b);
  scene.Update(0.001f);
  EXPECT_EQ(order, (std::vector<std::string>{"update root", "update d", "update a"}));
}

TEST(WorldScene, FrameportsWithoutDirectorOrCameraAreSkippedWithAWarning) {
  WorldScene scene;
  WorldGroupNode node(&scene, "n");
  scene.AddNode(&node, nullptr);
  {
    // The inner scope ends this capture before the second one starts, so each counts only its own
    // messages.
    WarningCapture messages;
    scene.RenderCameraManager();
    EXPECT_EQ(messages.Count("WorldScene::RenderCameraManager(); no frameports defined"), 1);
  }
  DCameraManager* manager = scene.GetCameraManager();
  manager->AddFrameport(QRect(0, 0, 10, 10));
  // A director without a selected camera is a different case from a frameport without a director,
  // and has its own warning; the index in the text tells which frameport is meant.
  DDirector* idle = manager->AddDirector();
  manager->AddFrameport(QRect(0, 0, 10, 10))->SetDirector(idle);
  WarningCapture messages;
  scene.RenderCameraManager();
  EXPECT_EQ(messages.Count("WorldScene:RenderCameraManager: frameport 0 has no director"), 1);
  EXPECT_EQ(
      messages.Count("WorldScene:RenderCameraManager: frameport 1's director has no cam selected"),
      1);
  // The tree has a node in it, so no view was counted because both frameports were skipped, and
  // not because there was nothing to draw.
  EXPECT_EQ(scene.GetRenderer()->GetStatistics()->views, 0);

  // With a camera on the air but nothing in the tree there is nothing to draw.
  WorldScene empty;
  DRail rail;
  DCamera cam;
  rail.AddCamera(&cam);
  DDirector* director = empty.GetCameraManager()->AddDirector();
  director->AddRail(&rail);
  director->SetCamera(&rail, 0);
  empty.GetCameraManager()->AddFrameport(QRect(0, 0, 10, 10))->SetDirector(director);
  empty.RenderCameraManager();
  EXPECT_EQ(empty.GetRenderer()->GetStatistics()->views, 0);
  // The camera is copied and sized before the tree is looked at, so the width is 10 although no
  // view was drawn.
  EXPECT_EQ(empty.GetCamera()->viewportWidth, 10);  // the frameport's camera was taken
}

// The debug handler is a plain function and cannot carry a captured vector, so the target goes
// through this pointer. It must be set before the handler is installed.
std::vector<std::string>* g_debugLines = nullptr;
void CollectDebug(const char* text) {
  g_debugLines->push_back(text);
}

TEST(WorldScene, DumpListsTheTreeIndentedAndDestroyTreeDetachesWhatIsLeft) {
  auto scene = std::make_unique<WorldScene>();
  auto car = std::make_unique<WorldTransformationNode>(scene.get(), "car");
  auto body = std::make_unique<WorldGroupNode>(scene.get(), "body");
  auto dials = std::make_unique<WorldCallbackNode>(scene.get(), "dials3D", nullptr);
  scene->AddNode(car.get(), nullptr);
  scene->AddNode(body.get(), car.get());
  // Added last at the top, so the dump lists it before car, and car's line then shows a previous
  // sibling.
  scene->AddNode(dials.get(), nullptr);
  std::vector<std::string> lines;
  g_debugLines = &lines;
  QDbgHandler previous = qdbg_set_handler(CollectDebug);
  scene->Dump("test");
  // The old handler goes back at once, because CollectDebug would go on writing into a local
  // vector after the test has ended.
  qdbg_set_handler(previous);
  // Two header lines and one line for each of the three nodes.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "WorldScene (test)\n");
  EXPECT_EQ(lines[1], "-------------------------\n");
  // A result of 0 from rfind with start position 0 means that the line begins with this text; the
  // addresses behind it differ from run to run and cannot be compared.
  EXPECT_EQ(lines[2].rfind("dials3D \t(callback) (0x", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3].rfind("car \t(transformation) (", 0), 0u) << lines[3];
  EXPECT_NE(lines[3].find("prev=0x"), std::string::npos) << lines[3];  // dials3D before it
  EXPECT_EQ(lines[4].rfind("| body \t(group) (", 0), 0u) << lines[4];

  WarningCapture messages(WarningCapture::MUTE_DEBUG);
  // DestroyTree only unlinks: the nodes still belong to the unique_ptrs here, and each is left
  // with a null scene. The warning comes once for the whole tree, not once for each node.
  scene->DestroyTree();
  EXPECT_EQ(messages.Count("WorldScene:DestroyTree(); nodes still present in the tree!"), 1);
  EXPECT_EQ(scene->GetRoot(), nullptr);
  for (WorldNode* n : {static_cast<WorldNode*>(car.get()), static_cast<WorldNode*>(body.get()),
                       static_cast<WorldNode*>(dials.get())})
    EXPECT_EQ(n->GetScene(), nullptr) << n->GetName().cstr();
  messages.Clear();
  scene->DestroyTree();  // an empty tree: nothing to say
  EXPECT_EQ(messages.Total(), 0);
  // Each node destroyed after the detaching reports that its scene graph has gone, so three nodes
  // give three messages. Clear above has emptied the capture, so nothing older is counted.
  body.reset();
  car.reset();
  dials.reset();
  EXPECT_EQ(messages.Count("scene graph was already deleted"), 3);
}

TEST(WorldScene, DeleteTreeDeletesChildrenAndSiblings) {
  WorldScene scene;
  // Allocated with new because DeleteTree frees the nodes themselves, unlike DestroyTree; nodes on
  // the stack or in a unique_ptr must not be given to it.
  auto* a = new WorldGroupNode(&scene, "a");
  auto* b = new WorldGroupNode(&scene, "b");
  auto* c = new WorldGroupNode(&scene, "c");
  scene.AddNode(a, nullptr);
  scene.AddNode(b, a);
  scene.AddNode(c, nullptr);
  // The root is c, the last one added at the top; from there the call reaches its sibling a and
  // a's child b. All three pointers dangle afterwards.
  scene.DeleteTree(scene.GetRoot());
  EXPECT_EQ(scene.GetRoot(), nullptr);
  EXPECT_EQ(scene.CountNodes(), 0);
}

TEST(WorldScene, InitWiresTheRendererAndTheGlobal) {
  // Held by pointer so that the scene can be destroyed in the middle of the test and the global
  // looked at afterwards.
  auto scene = std::make_unique<WorldScene>();
  WorldRenderer* renderer = scene->GetRenderer();
  ASSERT_NE(renderer, nullptr);
  EXPECT_EQ(renderer->GetPipe(), scene->GetPipe());
  EXPECT_NE(renderer->GetPipe(), nullptr);
  EXPECT_NE(renderer->GetStatistics(), nullptr);
  EXPECT_EQ(renderer->GetScene(), scene.get());
  EXPECT_NE(scene->GetFrustum(), nullptr);
  ASSERT_NE(scene->GetWorld(), nullptr);
  EXPECT_EQ(zqGetDGlobal()->GetWorld(), scene->GetWorld());
  EXPECT_FLOAT_EQ(scene->GetCamera()->zNear, 0.2f);
  EXPECT_FLOAT_EQ(scene->GetCamera()->zFar, 10000.0f);
  EXPECT_EQ(scene->GetFPSCounter()->GetMethod(), DFPS::METHOD_AVERAGE);
  EXPECT_EQ(scene->GetFlags(), WorldScene::LOD);
  EXPECT_FLOAT_EQ(scene->GetExposure().gain, 0.05f);
  EXPECT_FLOAT_EQ(scene->GetAtmosphere().cloudHeight, 20000.0f);
  EXPECT_EQ(scene->GetFog().mode, GL_EXP);
  EXPECT_FLOAT_EQ(scene->GetFog().density, 0.001f);
  EXPECT_FLOAT_EQ(scene->GetDetailFactor(), 1.0f);
  // 100 ms a frame corresponds to a desired rate of 10 frames per second, from 1000 / 10.
  EXPECT_EQ(scene->GetDetailController().GetTargetFrameMs(), 100);
  EXPECT_EQ(scene->GetEnvironment().texture, nullptr);
  // The race manager registers the renderer; a scene that goes leaves no
  // pointer to itself behind.
  zqGetDGlobal()->SetRenderer(renderer);
  scene.reset();
  EXPECT_EQ(zqGetDGlobal()->GetWorld(), nullptr);
  EXPECT_EQ(zqGetDGlobal()->GetRenderer(), nullptr);
}

TEST(WorldScene, SettingsReachTheSceneAndTheRenderer) {
  TempDir dir;
  QInfo info("tovik.ini");
  info.SetString("renderer.auto_exposure.enable", "1");
  info.SetString("renderer.auto_exposure.gain", "0.2");
  info.SetString("renderer.auto_exposure.steps", "4");
  info.SetString("renderer.bloom.enable", "1");
  WorldScene scene;
  // One call serves both: the scene takes the exposure keys for itself, and the renderer gets its
  // own keys from the same prefix.
  scene.LoadSettings(&info, "renderer");
  EXPECT_EQ(scene.GetFlags(), WorldScene::LOD | WorldScene::AUTO_EXPOSURE);
  EXPECT_FLOAT_EQ(scene.GetExposure().gain, 0.2f);
  EXPECT_EQ(scene.GetAutoExposure().steps, 4);
  // No key was given for this one, so it shows the default beside the values that were read.
  EXPECT_FLOAT_EQ(scene.GetAutoExposure().max, 9999.0f);
  EXPECT_TRUE(scene.GetRenderer()->GetFlags() & WorldRenderer::BLOOM);
  // No key asks for GPU programs here; loading the settings switches them on by default.
  EXPECT_TRUE(scene.GetRenderer()->GetFlags() & WorldRenderer::GPU_PROGRAMS);
}

TEST(WorldScene, LoadShadersPassesTheRenderersGPUProgramFlag) {
  TempDir dir;
  WorldScene scene;
  DGlobal* global = zqGetDGlobal();
  // The flag lives in a global that other tests use as well, so its value is kept here and put
  // back at the end.
  const bool before = global->AreGPUProgramsEnabled();
  WarningCapture messages(WarningCapture::MUTE_DEBUG);
  WorldRenderer* renderer = scene.GetRenderer();
  renderer->SetFlags(renderer->GetFlags() | WorldRenderer::GPU_PROGRAMS);
  // The file does not exist, which does not matter: the flag is handed over even when no shader
  // can be loaded. Testing both on and off means that a value left from before cannot pass for
  // both.
  scene.LoadShaders("missing.shd");
  EXPECT_TRUE(global->AreGPUProgramsEnabled());
  renderer->SetFlags(renderer->GetFlags() & ~WorldRenderer::GPU_PROGRAMS);
  scene.LoadShaders("missing.shd");
  EXPECT_FALSE(global->AreGPUProgramsEnabled());
  global->EnableGPUPrograms(before);
}

TEST(WorldScene, BlocksSortOpaqueFarthestFirstAndBlendedNearestFirst) {
  WorldScene scene;
  DShader opaque, blended;
  opaque.layerCount = blended.layerCount = 1;
  blended.layers[0].blendSrc = GL_SRC_ALPHA;
  // The sort key is set by hand because these shaders are not read from a file; it is what
  // separates the opaque blocks from the blended ones.
  opaque.sortKey = DShader::SORT_OPAQUE;
  blended.sortKey = DShader::SORT_BLEND;
  // A node with a fixed distance, since no view is drawn here that would work one out from the
  // camera.
  struct Far : WorldGraphicsNode {
    Far(WorldScene* s, float d) : WorldGraphicsNode(s, nullptr, "far") { SetDistance(d); }
    const char* GetClassName() const override { return "far"; }
  };
  Far n1(&scene, 1), n5(&scene, 5), n3(&scene, 3), n2(&scene, 2);
  struct {
    DShader* shader;
    WorldNode* node;
  } order[] = {{&blended, &n1}, {&opaque, &n5}, {&blended, &n3}, {&opaque, &n2}};
  // The blocks are reserved with the two kinds alternating, so that leaving them in place would
  // fail.
  for (auto& o : order) {
    WorldRenderBlock* b = scene.ReserveRenderBlock();
    b->shader = o.shader;
    b->node = o.node;
  }
  WorldRenderer* renderer = scene.GetRenderer();
  // Sort takes a pointer to the first block and a count, so the pool must lie in one contiguous
  // piece, and it reorders the blocks in place.
  renderer->Sort(scene.GetRenderBlock(0), scene.GetRenderBlockCount());
  // Opaque blocks come first with distances 5 and 2, then the blended ones with 1 and 3.
  const WorldNode* expected[] = {&n5, &n2, &n1, &n3};
  for (int i = 0; i < 4; i++)
    EXPECT_EQ(scene.GetRenderBlock(i)->node, expected[i]) << i;
  EXPECT_EQ(renderer->GetStatistics()->blocksSourceOne, 2);
  EXPECT_EQ(renderer->GetStatistics()->blocksOther, 2);
}

}  // namespace
