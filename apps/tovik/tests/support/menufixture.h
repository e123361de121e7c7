// The menus' tests run on a copy of the demo content in a temporary folder,
// with a window and the shipped tovik.ini (the menu console's sockets on
// ports the system picks); the menus are closed after each test.
#pragma once

#include <memory>

#include "apps/tovik/tvmenu.h"
#include "naxo/app/tests/widgetfixture.h"
#include "naxo/core/qinfo.h"
#include "demodata.h"
#include "testsupport/tempdir.h"

class MenuFixture : public WidgetFixture {
 protected:
  void SetUp() override {
    CopyDemoData();
    WidgetFixture::SetUp();
    ini = std::make_unique<QInfo>("tovik.ini");
    ini->SetInt("console.port", 0);
    ini->SetInt("console.port_mt", 0);
  }
  void TearDown() override {
    tvMenuClose();
    ini.reset();
    WidgetFixture::TearDown();
  }

  TempDir dir;
  std::unique_ptr<QInfo> ini;
};
