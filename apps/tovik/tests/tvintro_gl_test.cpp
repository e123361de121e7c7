// The intro on the demo content: its two pages with OK, Skip, Enter and Esc, each page's
// picture read back from the window, nothing at all without gadgets.intro; and what comes
// before the main menu at a first start: the language screen, then the intro, then the main
// menu, with app.first_run cleared in the file, and on a later call the main menu alone.
#include "apps/tovik/tvintro.h"

#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/tovik/rbutton.h"
#include "apps/tovik/rmenu.h"
#include "apps/tovik/tvcredits.h"
#include "apps/tovik/tvgame.h"
#include "apps/tovik/tvmenu.h"
#include "naxo/app/qapp.h"
#include "naxo/app/qevent.h"
#include "naxo/core/qinfo.h"
#include "sim/race/tv.h"
#include "support/menufixture.h"
#include "testsupport/readback.h"
#include "testsupport/tempdir.h"

namespace {

class IntroGL : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    ini->SetInt("gadgets.intro", 1);
    ini->SetInt("gadgets.intro_fade_time", 0);
    ini->SetInt("gadgets.intro_wait", 0);
  }
  void ClickOn(const RButton* b) {
    ASSERT_NE(b, nullptr);
    const QRect r = b->GetRect();
    Click(r.x + r.width / 2, r.y + r.height / 2);
  }
  // The intro's button with that caption.
  RButton* Find(const char* text) {
    for (int i = 0; i < wm->GetCount(); i++)
      if (auto* b = dynamic_cast<RButton*>(wm->GetWindow(i));
          b && std::string(b->GetText()) == text)
        return b;
    return nullptr;
  }
  std::function<void()> Act(const std::string& how) {
    return [this, how] {
      if (how == "ok") ClickOn(Find("OK"));
      if (how == "skip") ClickOn(Find("Skip"));
      if (how == "enter") Key(SDL_SCANCODE_RETURN);
      if (how == "esc") Key(SDL_SCANCODE_ESCAPE);
    };
  }
};

TEST_F(IntroGL, SkipOrEscEndsOnTheFirstPageAndOkOrEnterShowsTheSecond) {
  ASSERT_TRUE(tvMenuOpen(ini.get()));
  app->SetIdleProc(NextStep);
  struct Case {
    const char* first;
    const char* second;  // null: the first ends the intro
  };
  const Case cases[] = {{"skip", nullptr}, {"esc", nullptr}, {"ok", "skip"},
                        {"enter", "ok"},   {"ok", "enter"},  {"enter", "esc"}};
  for (const Case& c : cases) {
    std::vector<int> pages;
    steps().push_back([&, act = Act(c.first)] {
      pages.push_back(tvGetIntroPage());
      act();
    });
    if (c.second)
      steps().push_back([&, act = Act(c.second)] {
        pages.push_back(tvGetIntroPage());
        act();
      });
    // A step left over would mean the intro ended early.
    steps().push_back([&] { pages.push_back(100 + tvGetIntroPage()); });
    tvIntro();
    ASSERT_EQ(steps().size(), 1u) << c.first;
    steps().clear();
    const std::vector<int> want = c.second ? std::vector<int>{0, 1} : std::vector<int>{0};
    EXPECT_EQ(pages, want) << c.first;
    EXPECT_EQ(tvGetIntroPage(), -1);
    EXPECT_EQ(Find("OK"), nullptr);
    EXPECT_EQ(Find("Skip"), nullptr);
  }
}

TEST_F(IntroGL, EachPageShowsItsPictureOverTheWindow) {
  ASSERT_EQ(std::system("convert -size 32x24 xc:'#2060c0' -quality 95 data/images/custom/intro1.jpg"
                        " && convert -size 32x24 xc:'#c06020' -quality 95 "
                        "data/images/custom/intro2.jpg"),
            0);
  ASSERT_TRUE(tvMenuOpen(ini.get()));
  app->SetIdleProc(NextStep);
  std::vector<std::array<int, 3>> seen;
  // Left of the text, above the buttons: only the picture is there.
  const auto look = [&] {
    seen.push_back(tsBackRgb(8, shell->GetHeight() * 2 / 3, shell->GetHeight()));
  };
  steps().push_back([&] {
    look();
    Key(SDL_SCANCODE_RETURN);
  });
  steps().push_back([&] {
    look();
    Key(SDL_SCANCODE_RETURN);
  });
  tvIntro();
  ASSERT_EQ(seen.size(), 2u);
  const std::array<std::array<int, 3>, 2> want = {{{0x20, 0x60, 0xc0}, {0xc0, 0x60, 0x20}}};
  for (size_t p = 0; p < 2; p++)
    for (size_t k = 0; k < 3; k++)
      EXPECT_NEAR(seen[p][k], want[p][k], 6) << "page " << p << " channel " << k;
}

TEST_F(IntroGL, NothingWithoutTheSetting) {
  ini->SetInt("gadgets.intro", 0);
  ASSERT_TRUE(tvMenuOpen(ini.get()));
  app->SetIdleProc(NextStep);
  bool ran = false;
  steps().push_back([&] { ran = true; });
  tvIntro();
  EXPECT_FALSE(ran);
  steps().clear();
}

// tvMenusBeforeRace opens the menus itself, which takes the idle procedure away: here a
// probe key (F11, which no screen answers) runs the next step from the event procedure.
class FirstStartGL : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    ini->SetInt("app.first_run", 1);
    ini->SetInt("gadgets.intro", 1);
    ini->SetInt("gadgets.intro_fade_time", 0);
    ini->SetInt("gadgets.intro_wait", 0);
    ini->SetInt("menu.show_buttons", 1);
    ASSERT_TRUE(ini->Write());
    app->SetEventProc([](QEvent* e) {
      if (e->type == QEVENT_KEY_PRESS && e->code == 122) NextStep();
      return false;
    });
  }
  void Probe() { Key(SDL_SCANCODE_F11); }
  // Which screen runs now.
  static std::string Screen() {
    if (tvGetLanguageButton(0)) return "language";
    if (tvGetIntroPage() >= 0) return "intro";
    RMenu* menu = tvGetMenu();
    if (menu && menu->GetCount() > 0 && menu->GetButton(TV_MENU_EXIT)->IsVisible()) return "main";
    return "?";
  }
  void ClickExit() {
    const QRect r = tvGetMenu()->GetButton(TV_MENU_EXIT)->GetRect();
    Click(r.x + r.width / 2, r.y + r.height / 2);
  }
};

TEST_F(FirstStartGL, LanguageThenIntroThenTheMainMenuAndTheKeyIsCleared) {
  std::vector<std::string> screens;
  steps().push_back([&] {
    screens.push_back(Screen());
    Key(SDL_SCANCODE_RETURN);
    Probe();
  });
  steps().push_back([&] {
    screens.push_back(Screen());
    Key(SDL_SCANCODE_ESCAPE);
    Probe();
  });
  steps().push_back([&] {
    screens.push_back(Screen());
    ClickExit();
  });
  Probe();
  EXPECT_FALSE(tvMenusBeforeRace(true));
  EXPECT_EQ(screens, (std::vector<std::string>{"language", "intro", "main"}));
  QInfo written("tovik.ini");
  EXPECT_EQ(written.GetInt("app.first_run", -1), 0);
  EXPECT_STREQ(written.GetStringStatic("ini.locale_uc", ""), "english");

  // Later: neither the language screen nor, after the first call, the intro.
  screens.clear();
  steps().push_back([&] {
    screens.push_back(Screen());
    ClickExit();
  });
  Probe();
  EXPECT_FALSE(tvMenusBeforeRace(false));
  EXPECT_EQ(screens, (std::vector<std::string>{"main"}));
}

}  // namespace
