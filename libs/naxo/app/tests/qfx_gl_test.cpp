/*
 * Runs an app on an offscreen driver, with and without its back canvas, and checks how gels and
 * filters attach to it. With a back canvas, a new gel joins the app's gel list and a filter's
 * control joins effects manager 0, and RunFX drives both until nothing is left to do. Both leave
 * again when destroyed. Without one there is no list or manager, and a gel stays unattached with a
 * warning.
 */
#include "naxo/app/qfxmanager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "naxo/app/qapp.h"
#include "naxo/app/qbc.h"
#include "naxo/app/qfilterfade.h"
#include "naxo/app/qgel.h"
#include "naxo/app/qgellist.h"
#include "testsupport/warningcapture.h"

namespace {

int paints = 0;
class Counting : public QGel {
 public:
  void Paint() override { paints++; }
};

TEST(FxGL, BackCanvasBringsManagersGelsAndTheirRun) {
  // The last argument 0 keeps a driver that the environment already names.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  auto* app = new QApp("fxtest", "fxtest");
  QRect rect(0, 0, 400, 300);
  app->SetWindowRect(&rect);
  app->Create();
  ASSERT_NE(app->GetBC(), nullptr);
  for (int i = 0; i < 3; i++)
    EXPECT_NE(app->GetFXManager(i), nullptr) << i;
  EXPECT_EQ(app->GetFXManager(3), nullptr);
  QGelList* gels = app->GetGelList();
  ASSERT_NE(gels, nullptr);
  EXPECT_EQ(app->GetFXManager(0)->GetGelList(), gels);
  {
    // The block destroys the gel before the count is read and the app deleted.
    Counting gel;
    EXPECT_EQ(gel.GetList(), gels);
    EXPECT_EQ(gel.GetCanvas(), app->GetBC()->GetCanvas());
    paints = 0;
    auto fade = std::make_unique<QFilterFade>();
    EXPECT_TRUE(app->GetFXManager(0)->Contains(fade->GetControl()));
    fade->GetControl()->Key(3, 100);
    app->RunFX();  // the control's frames, then the gel's two repaints
    EXPECT_TRUE(app->GetFXManager(0)->AllDone());
    EXPECT_FALSE(gels->AnyDirty());
    EXPECT_EQ(paints, 2);
    EXPECT_EQ(fade->GetControl()->GetValue(), 100);
    QControl* control = fade->GetControl();
    fade.reset();  // its control leaves the manager with it
    EXPECT_FALSE(app->GetFXManager(0)->Contains(control));
  }
  EXPECT_EQ(gels->GetCount(), 0);
  delete app;
}

TEST(FxGL, GelWithoutBackCanvasIsRefused) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  auto* app = new QApp("fxtest", "fxtest");
  app->DisableBC();
  app->Create();
  EXPECT_EQ(app->GetGelList(), nullptr);
  EXPECT_EQ(app->GetFXManager(0), nullptr);
  // Capturing starts after Create, so the count covers the gel alone.
  WarningCapture warnings;
  Counting gel;
  EXPECT_EQ(gel.GetList(), nullptr);
  EXPECT_EQ(warnings.Count("no back canvas"), 1);
  app->RunFX();
  delete app;
}

}  // namespace
