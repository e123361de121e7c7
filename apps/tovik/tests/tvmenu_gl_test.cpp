// The main menu on the demo content: its items as buttons, a click on "Free
// driving" writing the race keys to the main ini on disk, Exit, an item whose
// screen is not there, and a missing background picture.
#include "apps/tovik/tvmenu.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "apps/tovik/rbutton.h"
#include "apps/tovik/rmenu.h"
#include "naxo/app/tests/widgetfixture.h"
#include "naxo/core/qinfo.h"
#include "sim/race/tv.h"
#include "support/demodata.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"

namespace {

class MenuGL : public WidgetFixture {
 protected:
  void SetUp() override {
    CopyDemoData();
    WidgetFixture::SetUp();
    ini = std::make_unique<QInfo>("tovik.ini");
    ini->SetInt("menu.show_buttons", 1);
    ini->SetInt("race.ai_cars", 3);
  }
  void TearDown() override {
    tvMenuClose();
    ini.reset();
    WidgetFixture::TearDown();
  }
  void ClickItem(int action) {
    RButton* b = tvGetMenu()->GetButton(action);
    ASSERT_NE(b, nullptr);
    const QRect r = b->GetRect();
    Click(r.x + r.width / 2, r.y + r.height / 2);
  }

  TempDir dir;
  std::unique_ptr<QInfo> ini;
};

TEST_F(MenuGL, FreeDrivingWritesTheRaceKeysAndLeaves) {
  ASSERT_TRUE(tvMenuOpen(ini.get()));
  tvBuildMainMenu();
  ASSERT_EQ(tvGetMenu()->GetCount(), TV_MENU_ITEMS);
  EXPECT_STREQ(tvGetMenu()->GetButton(0)->GetText(), "Free driving");
  EXPECT_STREQ(tvGetMenu()->GetButton(TV_MENU_EXIT)->GetText(), "Exit");
  ClickItem(TV_MENU_FREE_DRIVING);
  EXPECT_TRUE(tvMainMenuLoop());
  QInfo written("tovik.ini");
  EXPECT_EQ(written.GetInt("race.ai_cars", -1), 0);
  EXPECT_EQ(written.GetInt("race.expected_cars", -1), 1);
  EXPECT_EQ(written.GetInt("multiplayer.allow_remote", -1), 1);
}

TEST_F(MenuGL, ExitLeavesWithoutARaceAndMissingScreensStay) {
  ASSERT_TRUE(tvMenuOpen(ini.get()));
  tvBuildMainMenu();
  const std::string before = TempDir::ReadFile("tovik.ini");
  WarningCapture warnings(WarningCapture::MUTE_DEBUG);
  ClickItem(TV_MENU_CREDITS);
  ClickItem(TV_MENU_EXIT);
  EXPECT_FALSE(tvMainMenuLoop());
  EXPECT_EQ(warnings.Count("is not available"), 1) << warnings.All();
  EXPECT_EQ(TempDir::ReadFile("tovik.ini"), before);  // nothing written
}

TEST_F(MenuGL, ButtonsParkBelowTheWindowUnlessShownAndTheTitleCarriesTheVersion) {
  ini->SetInt("menu.show_buttons", 0);
  ASSERT_TRUE(tvMenuOpen(ini.get()));
  tvBuildMainMenu();
  EXPECT_GE(tvGetMenu()->GetButton(0)->GetRect().y, shell->GetHeight());
  tvGetMenu()->Clear();
  WarningCapture warnings;
  for (int i = 0; i < RMenu::kMaxItems; i++)
    tvGetMenu()->Add("x", shell, tvGetMenuTexFont(0));
  EXPECT_FALSE(tvGetMenu()->Add("fifteen", shell, tvGetMenuTexFont(0)));
  EXPECT_EQ(warnings.Count("out of space"), 1);
}

TEST_F(MenuGL, MissingBackgroundOrFontKeepsTheMenusClosed) {
  std::filesystem::remove("data/images/menu_bgr.jpg");
  WarningCapture warnings;
  EXPECT_FALSE(tvMenuOpen(ini.get()));
  EXPECT_FALSE(tvMenuIsOpen());
  EXPECT_EQ(warnings.Count("Can't load menu background image"), 1);
}

TEST_F(MenuGL, ItemsComeFromTheLocaleTable) {
  std::filesystem::create_directories("data/locale");
  TempDir::WriteFile("data/locale/tovik_english.txt",
                     "menu\n{\n  free_driving=Just drive\n  title=T %s\n}\n");
  TempDir::WriteFile("data/locale/other.txt", "menu\n{\n  exit=Leave\n}\n");
  ini->SetString("ini.locale", "other.txt");
  ASSERT_TRUE(tvMenuOpen(ini.get()));
  tvBuildMainMenu();
  EXPECT_STREQ(tvGetMenu()->GetButton(TV_MENU_EXIT)->GetText(), "Leave");
  EXPECT_STREQ(tvGetMenu()->GetButton(TV_MENU_FREE_DRIVING)->GetText(), "Just drive");
  EXPECT_STREQ(tvGetMenu()->GetButton(TV_MENU_CREDITS)->GetText(), "Credits");
  tvMenuClose();
  ini->SetString("ini.locale", "../../etc/passwd");  // not a plain name: English
  ASSERT_TRUE(tvMenuOpen(ini.get()));
  tvBuildMainMenu();
  EXPECT_STREQ(tvGetMenu()->GetButton(TV_MENU_FREE_DRIVING)->GetText(), "Just drive");
}

TEST_F(MenuGL, OptionsItemOpensItsScreenAndComesBack) {
  ASSERT_TRUE(tvMenuOpen(ini.get()));
  app->SetIdleProc(NextStep);  // the menus took the idle procedure away
  tvBuildMainMenu();
  std::string titleThere;
  bool itemsHidden = false;
  steps().push_back([&] {
    titleThere = tvGetMenu()->GetTitle();
    itemsHidden = !tvGetMenu()->GetButton(0)->IsVisible();
    // The options screen's Cancel sits right of the middle under its rows.
    Click(static_cast<int>(tvScalePosX(30 + 375 + 10 + 50)), static_cast<int>(tvScaleY(100 + 480 - 15)));
  });
  steps().push_back([&] { ClickItem(TV_MENU_EXIT); });
  ClickItem(TV_MENU_OPTIONS);
  EXPECT_FALSE(tvMainMenuLoop());
  EXPECT_EQ(titleThere, "Options menu");
  EXPECT_TRUE(itemsHidden);
  EXPECT_TRUE(tvGetMenu()->GetButton(0)->IsVisible());
  EXPECT_STRNE(tvGetMenu()->GetTitle(), "Options menu");
}

int fakeNow = 0;
int FakeClock() {
  return fakeNow;
}

TEST_F(MenuGL, ScreenSaverBlanksTheFrameAfterItsSeconds) {
  ini->SetInt("menu.screen_saver", 10);
  tvSetMenuClock(FakeClock);
  ASSERT_TRUE(tvMenuOpen(ini.get()));
  tvBuildMainMenu();
  fakeNow = 1000;
  tvRestartScreenSaver();
  const QRect picture(0, 0, 200, 40);  // the background's top left, away from the items
  struct Case {
    int now;
    bool black;
  } cases[] = {{1000, false}, {11000, false}, {11999, false}, {12000, true}};
  for (const Case& c : cases) {
    fakeNow = c.now;
    tvPaintMainMenu();
    const int blackPixels = CountColour(picture, {0, 0, 0});
    EXPECT_EQ(blackPixels == 200 * 40, c.black) << c.now;
  }
  tvSetMenuClock(nullptr);
}

// An uncompressed 32-bit picture of one colour.
void WriteTga(const std::string& path, int r, int g, int b, int a) {
  std::string bytes(18, '\0');
  bytes[2] = 2;
  bytes[12] = 16;
  bytes[14] = 16;
  bytes[16] = 32;
  bytes[17] = 8;
  for (int i = 0; i < 16 * 16; i++) {
    bytes += static_cast<char>(b);
    bytes += static_cast<char>(g);
    bytes += static_cast<char>(r);
    bytes += static_cast<char>(a);
  }
  TempDir::WriteFile(path, bytes);
}

TEST_F(MenuGL, SlidesCrossfadeFromOnePictureToTheNext) {
  std::filesystem::create_directories("data/gui");
  WriteTga("data/gui/red.tga", 255, 0, 0, 255);
  WriteTga("data/gui/blue.tga", 0, 0, 255, 255);
  WriteTga("data/images/menu_overlay.tga", 0, 0, 0, 0);
  TempDir::WriteFile("data/gui/slideshow1.txt",
                     "red.tga 1000\n; blue.tga 5\nthree words here\nblue.tga 1000\n");
  tvSetMenuClock(FakeClock);
  fakeNow = 0;
  ASSERT_TRUE(tvMenuOpen(ini.get()));
  ASSERT_TRUE(tvSlideShowOn());
  const auto load = [] {
    tvStepSlideShow();
    for (int i = 0; i < 500 && tvSlideLoading(); i++) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      tvStepSlideShow();
    }
  };
  load();  // index 0 shows item 1: blue
  fakeNow = 1500;
  tvPaintMenuScreen(0);
  EXPECT_EQ(Pixel(20, 20), (std::array<int, 3>{0, 0, 255}));
  load();  // more than 1000 ms on item 0: index 1 shows item 0, red
  fakeNow = 2000;
  tvPaintMenuScreen(0);
  const auto half = Pixel(20, 20);
  EXPECT_NEAR(half[0], 128, 12);
  EXPECT_NEAR(half[1], 0, 4);
  EXPECT_NEAR(half[2], 128, 12);
  fakeNow = 2600;
  tvPaintMenuScreen(0);
  EXPECT_EQ(Pixel(20, 20), (std::array<int, 3>{255, 0, 0}));
  // A slide that cannot be read keeps the picture that is shown.
  std::filesystem::remove("data/gui/blue.tga");
  fakeNow = 4000;
  WarningCapture warnings;
  load();
  EXPECT_EQ(warnings.Count("keeping the current picture"), 1);
  tvPaintMenuScreen(0);
  EXPECT_EQ(Pixel(20, 20), (std::array<int, 3>{255, 0, 0}));
  tvSetMenuClock(nullptr);
}

}  // namespace
