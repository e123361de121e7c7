// The projector tools' GL tests: an application window with its context, and
// key-press events.
#pragma once

#include <gtest/gtest.h>

#include "naxo/app/qapp.h"
#include "naxo/app/qevent.h"
#include "testsupport/appwindow.h"

class ScreenGL : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(tsOpenShellContext(&app, "screentest", 64, 64), nullptr); }
  void TearDown() override { delete app; }
  static QEvent Key(int code) {
    QEvent e;
    e.type = QEVENT_KEY_PRESS;
    e.code = code;
    return e;
  }
  QApp* app = nullptr;
};
