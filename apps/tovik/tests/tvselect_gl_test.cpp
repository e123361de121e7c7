// The lower buttons and the track screen on the demo content: the buttons'
// places for four, five and six, Right and Enter writing race.track, Esc
// leaving the file as it was, and a track without a preview showing the stub.
#include "apps/tovik/tvselect.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/tovik/rbutton.h"
#include "apps/tovik/rlabel.h"
#include "apps/tovik/rlistbox.h"
#include "apps/tovik/rmenu.h"
#include "apps/tovik/tvmenu.h"
#include "naxo/core/qinfo.h"
#include "sim/race/rcarprojshadow.h"
#include "sim/race/rglobalinfo.h"
#include "sim/race/tv.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rsuspension.h"
#include "sim/vehicle/rwheel.h"
#include "zq/shader/dshader.h"
#include "zq/shader/dworld.h"
#include "zq/texture/dglobal.h"
#include "zq/texture/dtexturepool.h"
#include "support/menufixture.h"
#include "support/writetga.h"
#include "testsupport/command.h"
#include "testsupport/dglobalstate.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"
#include "world/worldbillboardnode.h"

namespace {

class SelectGL : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    // A second track, sorted before the demo ring, without a preview picture.
    std::filesystem::create_directories("data/tracks/alpha");
    TempDir::WriteFile("data/tracks/alpha/track.ini",
                       "track\n{\n  name=Alpha Park\n  year=2026\n}\n");
  }
};

TEST_F(SelectGL, LowerButtonsStandAlongTheBottomForFourFiveAndSix) {
  ASSERT_TRUE(tvMenuOpen(ini.get()));
  struct Case {
    int count;
    int firstX;  // virtual
  } cases[] = {{4, 170}, {5, 110}, {6, 50}};
  for (const Case& c : cases) {
    tvCreateLowButtons(c.count);
    const int w = static_cast<int>(tvScaleSizeX(100));
    for (int i = 0; i < TV_LOW_BUTTONS; i++) {
      RButton* b = tvGetLowButton(i);
      ASSERT_EQ(b != nullptr, i < c.count) << c.count << " " << i;
      if (!b) continue;
      const QRect r = b->GetRect();
      // One step is 120 % of a button's width.
      EXPECT_EQ(r.x, static_cast<int>(tvScalePosX(static_cast<float>(c.firstX))) + i * (w * 120 / 100))
          << c.count << " " << i;
      EXPECT_EQ(r.y, static_cast<int>(tvScaleY(550)));
      EXPECT_EQ(r.width, w);
      EXPECT_EQ(r.height, static_cast<int>(tvScaleY(30)));
    }
    EXPECT_STREQ(tvGetLowButton(TV_LOW_SELECT)->GetText(), "Select");
    ASSERT_NE(tvGetLowListBox(), nullptr);
  }
  tvDestroyLowButtons();
  tvDestroyLowButtons();  // twice does nothing
  EXPECT_EQ(tvGetLowButton(0), nullptr);
  EXPECT_EQ(tvGetLowListBox(), nullptr);
}

TEST_F(SelectGL, TheTrackScreenWritesTheChosenTrackAndEscLeavesTheFileAsItWas) {
  // A recognisable stub for the track without a preview.
  WriteTga("data/images/trackstub.tga", 0, 200, 0, 255);
  ini->SetString("race.track", "nowhere");
  ini->Write();
  ASSERT_TRUE(tvMenuOpen(ini.get()));
  app->SetIdleProc(NextStep);
  // Esc: nothing written. The unknown race.track highlights the first (Alpha Park).
  const std::string before = TempDir::ReadFile("tovik.ini");
  int stubPixels = 0;
  int highlighted = -1;
  steps().push_back([&] {
    highlighted = tvGetCurrentTrack();
    stubPixels = CountColour(QRect(0, 0, kWidth, kHeight), {0, 200, 0});
    Key(SDL_SCANCODE_ESCAPE);
  });
  WarningCapture warnings(WarningCapture::MUTE_DEBUG);
  EXPECT_FALSE(tvSelectTrack());
  EXPECT_EQ(highlighted, 0);
  EXPECT_EQ(TempDir::ReadFile("tovik.ini"), before);
  EXPECT_EQ(warnings.Count("No preview.tga image for alpha track; please make one."), 1);
  EXPECT_GT(stubPixels, 2000);
  EXPECT_FLOAT_EQ(tvGetTrackPreviewGrow(), 1.0f);

  // Left on the first does nothing; Right moves to the ring; Enter writes it.
  steps().push_back([&] { Key(SDL_SCANCODE_LEFT); });
  steps().push_back([&] {
    highlighted = tvGetCurrentTrack();
    Key(SDL_SCANCODE_RIGHT);
  });
  steps().push_back([&] { Key(SDL_SCANCODE_RIGHT); });  // the last: nothing
  steps().push_back([&] { Key(SDL_SCANCODE_RETURN); });
  warnings.Clear();
  EXPECT_TRUE(tvSelectTrack());
  EXPECT_EQ(highlighted, 0);
  EXPECT_EQ(tvGetCurrentTrack(), 1);
  EXPECT_STREQ(QInfo("tovik.ini").GetStringStatic("race.track", ""), "tovik_ring");
  // The ring has its own preview; the alpha track warned again when it was shown.
  EXPECT_EQ(warnings.Count("No preview.tga"), 1);
  EXPECT_EQ(tvGetLowButton(0), nullptr);
}

TEST_F(SelectGL, TheSelectTrackItemOpensTheScreenAndComesBackToTheMenu) {
  ASSERT_TRUE(tvMenuOpen(ini.get()));
  app->SetIdleProc(NextStep);
  tvBuildMainMenu();
  std::string title;
  steps().push_back([&] {
    title = tvGetMenu()->GetTitle();
    RButton* cancel = tvGetLowButton(TV_LOW_CANCEL);
    const QRect r = cancel->GetRect();
    Click(r.x + r.width / 2, r.y + r.height / 2);
  });
  steps().push_back([&] {
    RButton* exitItem = tvGetMenu()->GetButton(TV_MENU_EXIT);
    const QRect r = exitItem->GetRect();
    Click(r.x + r.width / 2, r.y + r.height / 2);
  });
  RButton* item = tvGetMenu()->GetButton(TV_MENU_SELECT_TRACK);
  const QRect r = item->GetRect();
  Click(r.x + r.width / 2, r.y + r.height / 2);
  EXPECT_FALSE(tvMainMenuLoop());
  EXPECT_EQ(title, "Select track");
}

TEST_F(SelectGL, MenusOpenedAgainListWhatIsInstalledThen) {
  ASSERT_TRUE(tvMenuOpen(ini.get()));
  tvMenuGlobalInfo()->FindAllCars();
  const int before = tvMenuGlobalInfo()->GetCarCount();
  tvMenuClose();
  std::filesystem::create_directories("data/cars/later");
  TempDir::WriteFile("data/cars/later/car.ini", "car\n{\n  name=Later\n}\n");
  ASSERT_TRUE(tvMenuOpen(ini.get()));
  EXPECT_NE(tvMenuGlobalInfo()->FindCar("later"), nullptr);
  EXPECT_EQ(tvMenuGlobalInfo()->GetCarCount(), before + 1);
}

int fakeNow = 0;
int FakeClock() {
  return fakeNow;
}

class CarSelectGL : public SelectGL {
 protected:
  void SetUp() override {
    SelectGL::SetUp();
    // A car made for an older version, sorted first: it cannot be loaded.
    std::filesystem::create_directories("data/cars/broken");
    TempDir::WriteFile("data/cars/broken/car.ini",
                       "car\n{\n  name=Aaa Broken\n  id=brk\n  version=040\n}\n");
    ini->SetString("race.car", "tovik_r1");
    ini->Write();
    tvSetMenuClock(FakeClock);
    fakeNow = 0;
    // A preview load switches the library's texture pooling.
    globalState = std::make_unique<DGlobalState>();
  }
  void TearDown() override {
    tvSetMenuClock(nullptr);
    globalState.reset();
    SelectGL::TearDown();
  }
  std::unique_ptr<DGlobalState> globalState;
};

TEST_F(CarSelectGL, QuickMovesLoadNothingAndTheCarLoadsASecondAfterTheLastMove) {
  ASSERT_TRUE(tvMenuOpen(ini.get()));
  app->SetIdleProc(NextStep);
  int start = -1, loads = -1, loadsBefore = -1;
  bool shown = false;
  steps().push_back([&] {
    start = tvGetCurrentCar();
    loadsBefore = tvGetCarLoadCount();
    Key(SDL_SCANCODE_LEFT);
  });
  steps().push_back([&] {
    fakeNow = 500;
    Key(SDL_SCANCODE_RIGHT);
  });
  steps().push_back([&] { fakeNow = 1400; });  // 900 ms after the last move
  steps().push_back([&] {
    loads = tvGetCarLoadCount();
    fakeNow = 1600;  // 1100 ms after it
  });
  const WorldProjectedShadowNode* shadow = nullptr;
  float plane[4] = {};
  steps().push_back([&] {
    shown = tvCarPreviewShown();
    // Its shadow lies on the floor under the wheels.
    shadow = tvCarPreviewShadow() ? tvCarPreviewShadow()->GetNode() : nullptr;
    if (shadow && shadow->IsVisible()) std::copy(shadow->plane, shadow->plane + 4, plane);
    Key(SDL_SCANCODE_RETURN);
  });
  EXPECT_TRUE(tvSelectCar());
  EXPECT_EQ(start, 1);  // the ini's car, after the broken one
  EXPECT_EQ(loads, loadsBefore);
  EXPECT_EQ(tvGetCarLoadCount(), loadsBefore + 1);
  EXPECT_TRUE(shown);
  EXPECT_NE(shadow, nullptr);
  EXPECT_EQ(plane[1], 1);
  EXPECT_EQ(plane[0] + plane[2] + plane[3], 0);
  EXPECT_STREQ(QInfo("tovik.ini").GetStringStatic("race.car", ""), "tovik_r1");
  EXPECT_FALSE(tvCarPreviewShown());  // the screen let it go
}

TEST_F(CarSelectGL, ACarThatDoesNotLoadIsNeverChosenAndEscChangesNothing) {
  ASSERT_TRUE(tvMenuOpen(ini.get()));
  app->SetIdleProc(NextStep);
  const std::string before = TempDir::ReadFile("tovik.ini");
  int current = -1;
  steps().push_back([&] { fakeNow = 2000; });  // the ring's car loads
  steps().push_back([&] {
    EXPECT_TRUE(tvCarPreviewShown());
    Key(SDL_SCANCODE_LEFT);
  });
  // At once, before its own load: it is tried now, fails and is refused.
  steps().push_back([&] { Key(SDL_SCANCODE_RETURN); });
  steps().push_back([&] {
    current = tvGetCurrentCar();
    Key(SDL_SCANCODE_ESCAPE);
  });
  WarningCapture warnings(WarningCapture::MUTE_DEBUG);
  EXPECT_FALSE(tvSelectCar());
  EXPECT_EQ(current, 0);
  EXPECT_EQ(TempDir::ReadFile("tovik.ini"), before);
  EXPECT_EQ(warnings.Count("Select car: can't load car (broken)"), 1) << warnings.All();
  RCarInfo* broken = tvMenuGlobalInfo()->FindCar("broken");
  ASSERT_NE(broken, nullptr);
  EXPECT_STREQ(broken->comments.cstr(), "** Car must be at least for version 050b6 (car is for 040)");
}

// The demo car's paint in the left part of the screen (the list stands on the right): how many
// pixels are clearly red and how bright their red is in all.
struct RedPixels {
  int count = 0;
  long red = 0;
};
RedPixels CarRed(int width, int h) {
  glFinish();
  const int w = width * 55 / 100;
  std::vector<unsigned char> p(static_cast<size_t>(w * h * 4));
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
  RedPixels out;
  for (size_t i = 0; i < p.size(); i += 4) {
    const int r = p[i], g = p[i + 1], b = p[i + 2];
    if (r > 20 && r > 2 * g && r > 2 * b) {
      out.count++;
      out.red += r;
    }
  }
  return out;
}

TEST_F(CarSelectGL, TheShownCarRestsOnItsSpringsTurnedOnTheFloorInItsLight) {
  DGlobal* global = zqGetDGlobal();
  ASSERT_NE(global->texturePool, nullptr);
  static int sentinel = 0;
  auto* fake = reinterpret_cast<DTexture*>(&sentinel);  // only named, never used
  // One visit of the screen with the light at the eye or far below it: the car's picture and,
  // while it is shown, its suspensions and wheels.
  struct Visit {
    RedPixels before, shown;
    float settle = -1, turn = -1;
    int steered = 0, onFloor = 0, wheels = 0;
    bool settled = true, pooling = true, poolEmptyAfterMove = false;
  };
  auto visit = [&](float lightY) {
    Visit v;
    ini->SetFloat("selcar.light.y", lightY);
    ini->Write();
    EXPECT_TRUE(tvMenuOpen(ini.get()));
    app->SetIdleProc(NextStep);
    fakeNow = 0;
    steps().push_back([&] {
      v.before = CarRed(kWidth, kHeight);
      fakeNow = 2000;  // the ini's car loads in the next pass
    });
    steps().push_back([&] {
      v.shown = CarRed(kWidth, kHeight);
      const RCar* car = tvGetPreviewCar();
      if (!car) return Key(SDL_SCANCODE_ESCAPE);
      v.pooling = (global->flags & DGlobal::USE_TEXTURE_POOL) != 0;
      const DVector3 side = car->GetBody()->BodyDirToWorld(DVector3(1, 0, 0));
      v.turn = std::atan2(std::fabs(side.z), side.x);
      const int n = car->GetWheelCount();
      v.settle = car->GetGravity() * (car->GetMass() / static_cast<float>(n)) /
                 car->GetSuspension(0)->GetSpringRate();
      for (int i = 0; i < n; i++) {
        const RSuspension* s = car->GetSuspension(i);
        const RWheel* w = car->GetWheel(i);
        const float built = w->offset.y + s->position.y - s->restLength;
        v.settled = v.settled && std::fabs(s->length - (s->restLength - v.settle)) < 1e-5f &&
                    std::fabs(w->centre.y - (built + v.settle)) < 1e-5f;
        if (w->IsSteering() && w->steerAngle > 0.1f) v.steered++;
        // The wheel's ray found the floor at height 0 right under it, beside the turned body,
        // and its axle turned with the body.
        const DVector3 at = car->GetBody()->BodyToWorld(w->centre);
        const DVector3 axle = car->GetBody()->BodyDirToWorld(DVector3(1, 0, 0));
        const DVector3& hit = w->GetSurface().point;
        if (hit.y == 0 && std::fabs(hit.x - at.x) < 0.1f && std::fabs(hit.z - at.z) < 0.1f &&
            std::fabs(w->spinAxis.Dot(axle)) > 0.9f)
          v.onFloor++;
        v.wheels++;
      }
      global->texturePool->Add("sentinel.tga", fake);
      Key(SDL_SCANCODE_LEFT);  // to the broken car: the shown car and the pooled names go
    });
    steps().push_back([&] {
      v.poolEmptyAfterMove = global->texturePool->Find("sentinel.tga") == nullptr;
      global->texturePool->Add("sentinel.tga", fake);
      Key(SDL_SCANCODE_ESCAPE);
    });
    WarningCapture warnings(WarningCapture::MUTE_DEBUG);
    EXPECT_FALSE(tvSelectCar());
    EXPECT_EQ(global->texturePool->Find("sentinel.tga"), nullptr) << "names left after leaving";
    EXPECT_EQ(tvGetPreviewCar(), nullptr);
    tvMenuClose();
    return v;
  };
  // The race's world (with a shader of a track kept for the next race) is the library's again
  // after the screen, untouched; the preview had one of its own.
  DWorld raceWorld;
  ASSERT_TRUE(raceWorld.AddShader(new DShader()));
  DWorld* before = global->GetWorld();
  global->SetWorld(&raceWorld);
  const Visit lit = visit(0);
  EXPECT_EQ(global->GetWorld(), &raceWorld);
  EXPECT_EQ(raceWorld.GetShaderCount(), 1);
  global->SetWorld(before);
  EXPECT_GT(lit.shown.count, lit.before.count + 1500) << "the car is on the screen";
  EXPECT_GT(lit.settle, 0.005f);
  EXPECT_LT(lit.settle, 0.2f);
  EXPECT_TRUE(lit.settled);
  EXPECT_NEAR(lit.turn, 1.0f, 1e-3f) << "0.5 radian a second for the 2 s since it was chosen";
  EXPECT_EQ(lit.wheels, 4);
  EXPECT_EQ(lit.steered, 2);
  EXPECT_EQ(lit.onFloor, 4);
  EXPECT_FALSE(lit.pooling) << "pooling ends with a good load";
  EXPECT_TRUE(lit.poolEmptyAfterMove);
  // Lit from below the car shows its dark side.
  const Visit below = visit(-1000);
  EXPECT_GT(lit.shown.red - lit.before.red, 2 * (below.shown.red - below.before.red));
}

TEST_F(CarSelectGL, ACarWithoutACarryingSpringIsNotSettled) {
  RCar car("tovik_r1", 0u);
  ASSERT_TRUE(car.Load());
  std::vector<float> lengths;
  for (int i = 0; i < car.GetWheelCount(); i++)
    lengths.push_back(car.GetSuspension(i)->length);
  for (float k : {0.0f, -100.0f, std::nanf("")}) {
    car.GetSuspension(0)->k = k;
    EXPECT_EQ(tvSettleCar(&car), 0) << k;
    for (int i = 0; i < car.GetWheelCount(); i++)
      EXPECT_EQ(car.GetSuspension(i)->length, lengths[static_cast<size_t>(i)]) << k;
  }
  EXPECT_EQ(tvSettleCar(nullptr), 0);
}

}  // namespace

namespace {

class QuickRaceGL : public MenuFixture {
 protected:
  void ClickWidget(QWindow* w) {
    const QRect r = w->GetRect();
    Click(r.x + r.width / 2, r.y + r.height / 2);
  }
  static std::string ValueText(int editor) {
    const char* t = tvGetQuickEditor(editor)->valueLabel->GetText();
    return t ? t : "";
  }
};

TEST_F(QuickRaceGL, EditorsStepWithinTheirLimitsCancelWritesNothingRaceWritesAllFive) {
  ini->SetInt("race.laps", 0);
  ini->SetInt("race.ai_cars", 99997);
  ini->SetString("race.car", "nothing_installed");
  ini->Write();
  ASSERT_TRUE(tvMenuOpen(ini.get()));
  app->SetIdleProc(NextStep);
  const std::string before = TempDir::ReadFile("tovik.ini");
  std::vector<std::string> laps;
  std::string title, carText;
  int buttons = 0;
  const auto lapClick = [&](int button) {
    steps().push_back([&, button] {
      ValueEditor* e = tvGetQuickEditor(TV_QUICK_LAPS);
      ClickWidget(button < 0 ? e->decButton : e->incButton);
    });
    steps().push_back([&] { laps.push_back(ValueText(TV_QUICK_LAPS)); });
  };
  steps().push_back([&] {
    title = tvGetMenu()->GetTitle();
    for (int i = 0; i < TV_LOW_BUTTONS; i++)
      buttons += tvGetLowButton(i) != nullptr;
    laps.push_back(ValueText(TV_QUICK_LAPS));
  });
  lapClick(-1);  // "<" at 0 keeps 0
  lapClick(1);
  lapClick(1);
  // The only car shown: ">" keeps it (no wrap).
  steps().push_back([&] { ClickWidget(tvGetQuickEditor(TV_QUICK_PLAYER_CAR)->incButton); });
  steps().push_back([&] {
    carText = ValueText(TV_QUICK_PLAYER_CAR);
    ClickWidget(tvGetLowButton(TV_LOW_SELECT));  // "Cancel"
  });
  EXPECT_FALSE(tvQuickRace());
  EXPECT_EQ(title, "Quick Race");
  EXPECT_EQ(buttons, 2);
  EXPECT_EQ(laps, (std::vector<std::string>{"Never ending (0)", "Never ending (0)", "1 lap", "2 laps"}));
  EXPECT_EQ(carText, tvMenuGlobalInfo()->GetCar(0)->name.cstr());
  EXPECT_EQ(TempDir::ReadFile("tovik.ini"), before);
  EXPECT_EQ(tvGetQuickEditor(0), nullptr);

  // Race: "AI cars" stops at 99998; "Laps" stops at 998; all five are written.
  ini->SetInt("race.laps", 997);
  ini->Write();
  for (int i = 0; i < 2; i++) {
    steps().push_back([&] { ClickWidget(tvGetQuickEditor(TV_QUICK_AI_CARS)->incButton); });
    steps().push_back([&] { ClickWidget(tvGetQuickEditor(TV_QUICK_LAPS)->incButton); });
  }
  steps().push_back([&] { ClickWidget(tvGetLowButton(TV_LOW_NEXT)); });  // "Race"
  EXPECT_TRUE(tvQuickRace());
  QInfo written("tovik.ini");
  EXPECT_EQ(written.GetInt("race.ai_cars", 0), 99998);
  EXPECT_EQ(written.GetInt("race.laps", 0), 998);
  RGlobalInfo* info = tvMenuGlobalInfo();
  EXPECT_STREQ(written.GetStringStatic("race.car", ""), info->GetCar(0)->folder.cstr());
  EXPECT_STREQ(written.GetStringStatic("race.ai_car", ""), info->GetCar(0)->folder.cstr());
  EXPECT_STREQ(written.GetStringStatic("race.track", ""), "tovik_ring");
}

TEST_F(QuickRaceGL, ADoubleClickCountsAsAStepToo) {
  // The toolkit turns the second press into the double click: one step each.
  ini->SetInt("race.ai_cars", 0);
  ASSERT_TRUE(tvMenuOpen(ini.get()));
  app->SetIdleProc(NextStep);
  int value = -1;
  steps().push_back([&] {
    const QRect r = tvGetQuickEditor(TV_QUICK_AI_CARS)->incButton->GetRect();
    const int x = r.x + r.width / 2, y = r.y + r.height / 2;
    Move(x, y);
    Press(x, y);
    Release(x, y);
    Press(x, y);
    Release(x, y);
  });
  steps().push_back([&] {
    value = tvGetQuickEditor(TV_QUICK_AI_CARS)->value;
    Key(SDL_SCANCODE_ESCAPE);
  });
  EXPECT_FALSE(tvQuickRace());
  EXPECT_EQ(value, 2);
}

}  // namespace

namespace {

std::string Rply(const std::string& args) {
  return tsRunCommand("/usr/bin/python3 '" TOVIK_SOURCE_DIR "/sim/race/tests/rply.py' " + args);
}

class ReplayListGL : public MenuFixture {
 protected:
  static std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    RListBox* list = tvGetLowListBox();
    for (int i = 0; i < tvGetReplayCount(); i++)
      rows.push_back(list->GetItemText(i).cstr());
    return rows;
  }
  static int Row(const std::vector<std::string>& rows, const std::string& text) {
    for (size_t i = 0; i < rows.size(); i++)
      if (rows[i] == text) return static_cast<int>(i);
    return -1;
  }
};

TEST_F(ReplayListGL, ReplaysAreListedWithTheirHeaderLineAndOnlyOnesOnInstalledTracksAreChosen) {
  std::filesystem::create_directories("data/replays");
  Rply("write data/replays/ring.rpl");                       // Tovik_Ring, 100 ms, 2 cars, v2.1
  Rply("header data/replays/demo.rpl 2 1 carlo 20 3");      // carlo is not installed
  Rply("header data/replays/still.rpl 2 1 tovik_ring 0 1");  // no rate
  Rply("header data/replays/long.rpl 2 1 @64 20 1");         // the name never ends
  TempDir::WriteFile("data/replays/short.rpl", "RPLY");
  ASSERT_TRUE(tvMenuOpen(ini.get()));
  app->SetIdleProc(NextStep);
  const std::string before = TempDir::ReadFile("tovik.ini");
  std::vector<std::string> rows;
  std::string title, view;
  int demo = -1;
  steps().push_back([&] {
    rows = Rows();
    title = tvGetMenu()->GetTitle();
    view = tvGetLowButton(TV_LOW_SELECT)->GetText();
    demo = Row(rows, "demo - carlo - 50Hz, 3 car(s) (v2.1)");
    // Walk to the demo row with Right, then try to choose it.
    for (int i = 0; i < demo; i++)
      Key(SDL_SCANCODE_RIGHT);
  });
  steps().push_back([&] { Key(SDL_SCANCODE_RETURN); });
  steps().push_back([&] { Key(SDL_SCANCODE_ESCAPE); });
  WarningCapture warnings(WarningCapture::MUTE_DEBUG);
  EXPECT_FALSE(tvSelectReplay());
  EXPECT_EQ(title, "View replay");
  EXPECT_EQ(view, "View");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_GE(demo, 0);
  EXPECT_GE(Row(rows, "ring - tovik_ring - 10Hz, 2 car(s) (v2.1)"), 0);
  EXPECT_GE(Row(rows, "still - tovik_ring - ?Hz, 1 car(s) (v2.1)"), 0);
  EXPECT_EQ(tvGetCurrentReplay(), demo);
  EXPECT_EQ(warnings.Count("the track 'carlo' of replay 'demo' is not installed"), 1);
  EXPECT_EQ(TempDir::ReadFile("tovik.ini"), before);
  EXPECT_FALSE(tvGetReplayRequest());

  // The ring recording is chosen: race.track and replay.file written, the request set.
  int ring = -1;
  steps().push_back([&] {
    ring = Row(Rows(), "ring - tovik_ring - 10Hz, 2 car(s) (v2.1)");
    for (int i = 0; i < ring; i++)
      Key(SDL_SCANCODE_RIGHT);
  });
  steps().push_back([&] { Key(SDL_SCANCODE_RETURN); });
  EXPECT_TRUE(tvSelectReplay());
  EXPECT_TRUE(tvGetReplayRequest());
  QInfo written("tovik.ini");
  EXPECT_STREQ(written.GetStringStatic("race.track", ""), "tovik_ring");
  EXPECT_STREQ(written.GetStringStatic("replay.file", ""), "ring");
  tvClearReplayRequest();
}

TEST_F(ReplayListGL, AnEmptyListEndsOnlyWithEsc) {
  ASSERT_TRUE(tvMenuOpen(ini.get()));
  app->SetIdleProc(NextStep);
  int count = -1;
  steps().push_back([&] {
    count = tvGetReplayCount();
    Key(SDL_SCANCODE_RETURN);
    Key(SDL_SCANCODE_RIGHT);
  });
  steps().push_back([&] { Key(SDL_SCANCODE_ESCAPE); });
  EXPECT_FALSE(tvSelectReplay());
  EXPECT_EQ(count, 0);
}

}  // namespace
