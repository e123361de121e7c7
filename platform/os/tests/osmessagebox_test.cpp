#include "platform/os/osmessagebox.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(OsMessageBox, WithoutADisplayTheTextGoesToStandardError) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(osMessageBox("Error", "WSAStartup error\n", kOsMessageBoxWarning));
  EXPECT_FALSE(osMessageBox("Note", "no line end"));
  EXPECT_FALSE(osMessageBox(nullptr, nullptr, kOsMessageBoxError));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error: WSAStartup error\nNote: no line end\n: \n");
}

TEST(OsMessageBox, UnattendedRunsNeverOpenABox) {
  setenv("DISPLAY", ":99", 1);
  setenv("TOVIK_NO_MESSAGEBOX", "1", 1);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(osMessageBox("Title", "text"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Title: text\n");
}
