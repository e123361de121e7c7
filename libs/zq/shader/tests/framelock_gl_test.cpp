// The frame lock against Mesa, which has neither the frame-lock nor the
// swap-group extension: both report so, and the simulated frame lock works.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "naxo/app/qapp.h"
#include "naxo/app/qglcontext.h"
#include "testsupport/appwindow.h"
#include "testsupport/warningcapture.h"
#include "zq/shader/dframelock.h"

namespace {

class FrameLockGL : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(tsOpenShellContext(&app, "framelocktest", 64, 64), nullptr); }
  void TearDown() override { delete app; }
  QApp* app = nullptr;
};

TEST_F(FrameLockGL, FrameLockIsNotAvailableButCanBeSimulated) {
  WarningCapture messages;
  DFrameLock lock;
  EXPECT_FALSE(lock.EnableFrameLock());
  EXPECT_EQ(messages.Count("no framelock API present"), 1);
  EXPECT_FALSE(lock.IsFrameLockEnabled());
  EXPECT_FALSE(lock.IsFrameLockMaster());
  EXPECT_FALSE(lock.JoinSwapGroup(1, 1));
  EXPECT_EQ(messages.Count("DFrameLock:JoinSwapGroup(1,1): no WGL extension to support this"), 1);

  lock.SetFlags(DFrameLock::SIMULATED);
  EXPECT_TRUE(lock.EnableFrameLock());
  EXPECT_TRUE(lock.IsFrameLockEnabled());
  EXPECT_TRUE(lock.DisableFrameLock());
  EXPECT_FALSE(lock.IsFrameLockEnabled());

  // The interval is the driver's, as far as it takes it.
  EXPECT_EQ(lock.GetSwapInterval(), 0);
  lock.SetSwapInterval(1);
  EXPECT_EQ(lock.GetSwapInterval(), SDL_GL_GetSwapInterval());
  lock.SetSwapInterval(0);
  EXPECT_EQ(lock.GetSwapInterval(), SDL_GL_GetSwapInterval());
}

}  // namespace
