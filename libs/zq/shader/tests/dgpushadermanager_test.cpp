// The graphics global makes its GPU-program manager and batch in the build
// the program chose, and swaps an empty manager of the other build. No GL
// context: nothing here may need one.
#include <gtest/gtest.h>

#include "testsupport/warningcapture.h"
#include "zq/shader/dbatch.h"
#include "zq/shader/dgpushadermanager.h"
#include "zq/texture/dglobal.h"
#include "zq/texture/zqbuild.h"

namespace {

// Puts the editor's build back, which every other test expects.
struct BuildGuard {
  ~BuildGuard() { zqSetBuild(ZQBuild::Editor); }
};

TEST(GPUShaderManagerBuild, TheGlobalOwnsAManagerAndBatchOfTheProgramsBuild) {
  BuildGuard guard;
  const struct {
    ZQBuild build;
    const char* compileArgs;
  } cases[] = {{ZQBuild::Editor, "-DCSM"}, {ZQBuild::Simulator, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.compileArgs);
    zqSetBuild(c.build);
    DGlobal global;
    ASSERT_NE(global.gpuShaderManager, nullptr);
    EXPECT_EQ(global.gpuShaderManager->GetBuild(), c.build);
    EXPECT_STREQ(global.gpuShaderManager->GetCompileArgs().cstr(), c.compileArgs);
    ASSERT_NE(global.batch, nullptr);
    EXPECT_EQ(global.batch->GetEntryCount(), 0);
    global.ReleaseMembers();
    EXPECT_EQ(global.gpuShaderManager, nullptr);
    EXPECT_EQ(global.batch, nullptr);
  }
}

TEST(GPUShaderManagerBuild, TheSingletonFollowsTheBuildWhileItHoldsNoPrograms) {
  BuildGuard guard;
  WarningCapture messages;
  DGPUShaderManager* editor = zqGetGPUShaderManager();
  ASSERT_EQ(editor->GetBuild(), ZQBuild::Editor);
  zqSetBuild(ZQBuild::Simulator);
  DGPUShaderManager* simulator = zqGetGPUShaderManager();
  EXPECT_EQ(simulator->GetBuild(), ZQBuild::Simulator);
  EXPECT_EQ(zqGetDGlobal()->gpuShaderManager, simulator);
  // The simulator makes no programs, with or without a context.
  EXPECT_EQ(simulator->LoadVertexShader("any.vert"), 0);
  EXPECT_EQ(messages.Count("DGPUShaderManager:MakeObject(any.vert) called in non-Cg version"), 1);
  zqSetBuild(ZQBuild::Editor);
  EXPECT_EQ(zqGetGPUShaderManager()->GetBuild(), ZQBuild::Editor);
}

}  // namespace
