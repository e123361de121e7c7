// The graphics global owns the model manager through the hooks the model
// library registers: made with the global, deleted once when it releases its
// members, absent without the hooks.
#include <gtest/gtest.h>

#include "zq/texture/dglobal.h"
#include "zq/texture/zqmodelhooks.h"

namespace {

int made = 0;
int destroyed = 0;
DGeodeManager* lastDestroyed = nullptr;
// Stands for a manager; the global only passes the pointer back.
int managerStandIn = 0;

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
    DGlobal without;
    EXPECT_EQ(without.geodeManager, nullptr);
  }
  zqSetModelHooks(CountingHooks());
  {
    DGlobal global;
    EXPECT_EQ(made, 1);
    EXPECT_EQ(global.geodeManager, reinterpret_cast<DGeodeManager*>(&managerStandIn));
    global.ReleaseMembers();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(lastDestroyed, reinterpret_cast<DGeodeManager*>(&managerStandIn));
    EXPECT_EQ(global.geodeManager, nullptr);
    global.ReleaseMembers();
    EXPECT_EQ(destroyed, 1);
  }
  // The destructor releases what is still held.
  { DGlobal global; }
  EXPECT_EQ(made, 2);
  EXPECT_EQ(destroyed, 2);
  zqSetModelHooks(DModelHooks());
  EXPECT_EQ(zqCreateGeodeManager(), nullptr);
  zqDestroyGeodeManager(reinterpret_cast<DGeodeManager*>(&managerStandIn));
  EXPECT_EQ(destroyed, 2);
}
