// The graphics global owns the model manager, the GPU-program manager and the
// batch through the hooks the libraries above register: made with the
// global, deleted once when it releases its members, absent without hooks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zq/texture/dglobal.h"
#include "zq/texture/zqmodelhooks.h"
#include "zq/texture/zqprogramhooks.h"

namespace {

// These totals run through the whole test and are not reset between globals, so the second global
// brings both to 2.
int made = 0;
int destroyed = 0;
DGeodeManager* lastDestroyed = nullptr;
// Stands for a manager; the global only passes the pointer back.
int managerStandIn = 0;

// The lambdas capture nothing and record their calls in the variables above. The pointer they hand
// out is the address of an int, good only for comparing and never to be dereferenced as a
// DGeodeManager.
DModelHooks CountingHooks() {
  DModelHooks hooks;
  hooks.createGeodeManager = []() {
    made++;
    return reinterpret_cast<DGeodeManager*>(&managerStandIn);
  };
  hooks.destroyGeodeManager = [](DGeodeManager* m) {
    destroyed++;
    lastDestroyed = m;
  };
  return hooks;
}

}  // namespace

TEST(ModelHooks, TheGlobalMakesAndDeletesItsModelManager) {
  {
    // Built before hooks are registered, so its manager stays null.
    DGlobal without;
    EXPECT_EQ(without.geodeManager, nullptr);
  }
  zqSetModelHooks(CountingHooks());
  {
    // The manager is made by the constructor, not on first use: made is already 1 before the
    // member is read.
    DGlobal global;
    EXPECT_EQ(made, 1);
    EXPECT_EQ(global.geodeManager, reinterpret_cast<DGeodeManager*>(&managerStandIn));
    global.ReleaseMembers();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(lastDestroyed, reinterpret_cast<DGeodeManager*>(&managerStandIn));
    EXPECT_EQ(global.geodeManager, nullptr);
    // The first release cleared the pointer, so a second one must not call the destroy hook again.
    // The destructor at the end of the scope relies on the same rule.
    global.ReleaseMembers();
    EXPECT_EQ(destroyed, 1);
  }
  // The destructor releases what is still held.
  { DGlobal global; }
  EXPECT_EQ(made, 2);
  EXPECT_EQ(destroyed, 2);
  // Empty hooks undo the registration, which would otherwise reach later tests in this process.
  // Without them creation yields null, and destroying even a non-null pointer calls nothing, so
  // the count stays at 2.
  zqSetModelHooks(DModelHooks());
  EXPECT_EQ(zqCreateGeodeManager(), nullptr);
  zqDestroyGeodeManager(reinterpret_cast<DGeodeManager*>(&managerStandIn));
  EXPECT_EQ(destroyed, 2);
}

namespace {

// One log shared by the hooks of both libraries, so that their calls can be compared as a single
// sequence.
std::vector<std::string>& Order() {
  static std::vector<std::string> order;
  return order;
}
// Stand for the members; the global only passes the pointers back.
int gpuStandIn = 0;
int batchStandIn = 0;

}  // namespace

// Each hook writes a line to Order(), and the destroy hooks for programs and batch also check
// which pointer comes back. A mixed-up member would log a "wrong" entry and fail the final
// comparison.
TEST(ProgramHooks, MembersAreMadeAndDeletedInTheGlobalsOrder) {
  DModelHooks model;
  model.createGeodeManager = []() {
    Order().push_back("make models");
    return reinterpret_cast<DGeodeManager*>(&managerStandIn);
  };
  model.destroyGeodeManager = [](DGeodeManager*) { Order().push_back("delete models"); };
  DProgramHooks programs;
  programs.createGPUShaderManager = []() {
    Order().push_back("make programs");
    return reinterpret_cast<DGPUShaderManager*>(&gpuStandIn);
  };
  programs.destroyGPUShaderManager = [](DGPUShaderManager* m) {
    Order().push_back(m == reinterpret_cast<DGPUShaderManager*>(&gpuStandIn) ? "delete programs"
                                                                             : "wrong programs");
  };
  programs.createBatch = []() {
    Order().push_back("make batch");
    return reinterpret_cast<DBatch*>(&batchStandIn);
  };
  programs.destroyBatch = [](DBatch* b) {
    Order().push_back(b == reinterpret_cast<DBatch*>(&batchStandIn) ? "delete batch"
                                                                    : "wrong batch");
  };
  zqSetModelHooks(model);
  zqSetProgramHooks(programs);
  // Emptied just before the global is made, so the log holds only this global's calls.
  Order().clear();
  {
    DGlobal global;
    EXPECT_EQ(global.gpuShaderManager, reinterpret_cast<DGPUShaderManager*>(&gpuStandIn));
    EXPECT_EQ(global.batch, reinterpret_cast<DBatch*>(&batchStandIn));
    global.ReleaseMembers();
    EXPECT_EQ(global.gpuShaderManager, nullptr);
    EXPECT_EQ(global.batch, nullptr);
    global.ReleaseMembers();
  }
  // Members are deleted in the order they were made, not in reverse. Exactly six entries also
  // proves that the second ReleaseMembers and the destructor deleted nothing more.
  const std::vector<std::string> expected = {"make models",   "make programs",   "make batch",
                                             "delete models", "delete programs", "delete batch"};
  EXPECT_EQ(Order(), expected);
  // Both sets of hooks are cleared for later tests, and a global made afterwards must hold neither
  // member.
  zqSetModelHooks(DModelHooks());
  zqSetProgramHooks(DProgramHooks());
  DGlobal without;
  EXPECT_EQ(without.gpuShaderManager, nullptr);
  EXPECT_EQ(without.batch, nullptr);
}
