// The credits and documentation screens: Back and the keys leave the credits;
// a documentation button hands exactly one https address to a stand-in
// xdg-open on the PATH, keys do not leave, Back does; addresses that are not
// plain web addresses are never handed on. The language screen: moves, OK and
// Esc, the first start's layout, and its picture and flags read back (upright).
#include "apps/tovik/tvcredits.h"

#include <sys/stat.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "apps/tovik/rbutton.h"
#include "apps/tovik/rmenu.h"
#include "apps/tovik/tvmenu.h"
#include "apps/tovik/tvselect.h"
#include "naxo/core/qinfo.h"
#include "sim/race/tv.h"
#include "support/menufixture.h"
#include "testsupport/readback.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"

namespace {

class CreditsGL : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    ASSERT_TRUE(tvMenuOpen(ini.get()));
    app->SetIdleProc(NextStep);
  }
  // The button on the shell whose caption is the text.
  RButton* FindButton(const char* text) {
    for (int i = 0; i < wm->GetCount(); i++)
      if (auto* b = dynamic_cast<RButton*>(wm->GetWindow(i)); b && b->IsVisible() &&
                                                            std::string(b->GetText()) == text)
        return b;
    return nullptr;
  }
  void ClickButton(const char* text) {
    RButton* b = FindButton(text);
    ASSERT_NE(b, nullptr) << text;
    const QRect r = b->GetRect();
    Click(r.x + r.width / 2, r.y + r.height / 2);
  }

};

TEST_F(CreditsGL, CreditsEndOnBackOrEnterOrEsc) {
  for (int way = 0; way < 3; way++) {
    std::string title;
    steps().push_back([&] {
      title = tvGetMenu()->GetTitle();
      if (way == 0) ClickButton("Back");
      if (way == 1) Key(SDL_SCANCODE_RETURN);
      if (way == 2) Key(SDL_SCANCODE_ESCAPE);
    });
    EXPECT_TRUE(tvCredits());
    EXPECT_EQ(title, "Credits") << way;
    EXPECT_EQ(FindButton("Back"), nullptr);
  }
}

class DocumentationGL : public CreditsGL {
 protected:
  void SetUp() override {
    CreditsGL::SetUp();
    // A stand-in opener that notes how many arguments it got and the first.
    std::filesystem::create_directories("bin");
    TempDir::WriteFile("bin/xdg-open", "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> \"" +
                                           dir.Path() + "/opened.txt\"\n");
    chmod("bin/xdg-open", 0755);
    const char* path = getenv("PATH");
    savedPath = path ? path : "";
    setenv("PATH", (dir.Path() + "/bin:" + savedPath).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", savedPath.c_str(), 1);
    CreditsGL::TearDown();
  }
  std::string Opened() {
    for (int i = 0; i < 300; i++) {
      const std::string text = TempDir::ReadFile("opened.txt");
      if (!text.empty()) return text;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "";
  }
  std::string savedPath;
};

TEST_F(DocumentationGL, AButtonOpensOneHttpsAddressAndOnlyBackLeaves) {
  steps().push_back([&] { ClickButton("How to drive Tovik"); });
  steps().push_back([&] { Key(SDL_SCANCODE_ESCAPE); });  // ignored here
  steps().push_back([&] { ClickButton("Back"); });
  tvDocumentation();
  EXPECT_EQ(Opened(), "1|https://tovik.example.org/index.php?jump=tovik.htm\n");
  EXPECT_EQ(FindButton("Back"), nullptr);
}

TEST_F(DocumentationGL, OnlyPlainWebAddressesAreHandedOn) {
  WarningCapture warnings;
  for (const char* url : {"file:///etc/passwd", "--help", "javascript:alert(1)",
                          "https://a b", "https://a\nb", ""})
    EXPECT_FALSE(tvOpenWebPage(url)) << url;
  EXPECT_EQ(warnings.Count("is not a web address"), 6);
  // A site setting that is not a web address opens nothing either.
  ini->SetString("documentation.site", "ftp://example.org");
  char url[512];
  EXPECT_FALSE(tvOpenWebPage(tvDocumentationPage(3, url, sizeof url)));
  EXPECT_TRUE(tvOpenWebPage("http://example.org/a?b=c"));
  EXPECT_EQ(Opened(), "1|http://example.org/a?b=c\n");
}

}  // namespace

namespace {

class LanguageGL : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    std::filesystem::create_directories("data/locale");
    TempDir::WriteFile("data/locale/tovik_french.txt",
                       "language\n{\n  title=Choisir la langue\n}\nmisc\n{\n  ok=Valider\n}\n");
  }
};

TEST_F(LanguageGL, MovesShowTheLanguageAtOnceEscGoesBackAndOkStoresIt) {
  ASSERT_TRUE(tvMenuOpen(ini.get()));
  app->SetIdleProc(NextStep);
  tvBuildMainMenu();
  const std::string before = TempDir::ReadFile("tovik.ini");
  std::vector<std::string> titles, oks;
  bool highlighted = false;
  const auto look = [&] {
    titles.push_back(tvGetMenu()->GetTitle());
    oks.push_back(tvGetLowButton(TV_LOW_NEXT)->GetText());
  };
  steps().push_back([&] {
    look();
    Key(SDL_SCANCODE_LEFT);  // the first: nothing
  });
  steps().push_back([&] { Key(SDL_SCANCODE_RIGHT); });
  steps().push_back([&] {
    look();
    highlighted = (tvGetLanguageButton(1)->GetFlags() & 0x100) != 0 &&
                  (tvGetLanguageButton(0)->GetFlags() & 0x100) == 0;
    Key(SDL_SCANCODE_ESCAPE);
  });
  EXPECT_FALSE(tvSelectLanguage());
  EXPECT_EQ(titles, (std::vector<std::string>{"Select language", "Choisir la langue"}));
  EXPECT_EQ(oks, (std::vector<std::string>{"OK", "Valider"}));
  EXPECT_TRUE(highlighted);
  EXPECT_EQ(tvGetCurrentLanguage(), 0);
  EXPECT_EQ(tvGetMenu()->GetTitle(), std::string("Select language"));
  EXPECT_EQ(TempDir::ReadFile("tovik.ini"), before);

  // A click on the French flag, then OK.
  steps().push_back([&] {
    const QRect r = tvGetLanguageButton(1)->GetRect();
    Click(r.x + r.width / 2, r.y + r.height / 2);
  });
  steps().push_back([&] {
    const QRect r = tvGetLowButton(TV_LOW_NEXT)->GetRect();
    Click(r.x + r.width / 2, r.y + r.height / 2);
  });
  EXPECT_TRUE(tvSelectLanguage());
  EXPECT_STREQ(QInfo("tovik.ini").GetStringStatic("ini.locale_uc", ""), "french");
  EXPECT_EQ(tvGetMenu()->GetTitle(), std::string("Choisir la langue"));
}

TEST_F(LanguageGL, TheFirstStartHasOnlyOkAndTheFlagsStandInTheirRows) {
  ini->SetInt("app.first_run", 1);
  ASSERT_TRUE(tvMenuOpen(ini.get()));
  app->SetIdleProc(NextStep);
  bool noCancel = false;
  QRect ok;
  std::vector<int> xs;
  steps().push_back([&] {
    noCancel = !tvGetLowButton(TV_LOW_SELECT) && !tvGetLowButton(TV_LOW_PREVIOUS) &&
               !tvGetLowListBox();
    ok = tvGetLowButton(TV_LOW_NEXT)->GetRect();
    for (int i : {0, 3, 11, 12, 14})
      xs.push_back(tvGetLanguageButton(i)->GetRect().x);
    Key(SDL_SCANCODE_RETURN);
  });
  EXPECT_TRUE(tvSelectLanguage());
  EXPECT_TRUE(noCancel);
  EXPECT_EQ(ok.x, static_cast<int>(tvScalePosX(348)));
  EXPECT_EQ(ok.y, static_cast<int>(tvScaleY(446)));
  std::vector<int> want;
  for (float x : {130.0f, 550.0f, 550.0f, 200.0f, 480.0f})
    want.push_back(static_cast<int>(tvScalePosX(x)));
  EXPECT_EQ(xs, want);
}

TEST_F(LanguageGL, TheScreenShowsItsPictureBehindTheFlagPictures) {
  ASSERT_EQ(std::system("convert -size 32x24 xc:'#306030' -quality 95 "
                        "data/images/custom/languages.jpg"),
            0);
  ASSERT_TRUE(tvMenuOpen(ini.get()));
  app->SetIdleProc(NextStep);
  std::vector<std::array<int, 3>> seen;
  steps().push_back([&] {
    const int h = shell->GetHeight();
    seen.push_back(tsBackRgb(4, 4, h));  // above the flags
    // French: bands side by side; Russian: bands one above the other (white at the top).
    const QRect fr = tvGetLanguageButton(1)->GetRect();
    seen.push_back(tsBackRgb(fr.x + fr.width / 6, fr.y + fr.height / 2, h));
    seen.push_back(tsBackRgb(fr.x + fr.width * 5 / 6, fr.y + fr.height / 2, h));
    const QRect ru = tvGetLanguageButton(2)->GetRect();
    seen.push_back(tsBackRgb(ru.x + ru.width / 6, ru.y + ru.height / 7, h));
    seen.push_back(tsBackRgb(ru.x + ru.width / 6, ru.y + ru.height * 6 / 7, h));
    Key(SDL_SCANCODE_ESCAPE);
  });
  tvSelectLanguage();
  const std::vector<std::array<int, 3>> want = {
      {0x30, 0x60, 0x30}, {0x00, 0x55, 0xa4}, {0xef, 0x41, 0x35}, {0xf4, 0xf4, 0xf4},
      {0xd5, 0x2b, 0x1e}};
  ASSERT_EQ(seen.size(), want.size());
  for (size_t i = 0; i < want.size(); i++)
    for (size_t k = 0; k < 3; k++) EXPECT_NEAR(seen[i][k], want[i][k], 8) << i << " " << k;
}

}  // namespace
