// The credits and documentation screens: Back and the keys leave the credits;
// a documentation button hands exactly one https address to a stand-in
// xdg-open on the PATH, keys do not leave, Back does; addresses that are not
// plain web addresses are never handed on.
#include "apps/tovik/tvcredits.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "apps/tovik/rbutton.h"
#include "apps/tovik/rmenu.h"
#include "apps/tovik/tvmenu.h"
#include "naxo/core/qinfo.h"
#include "support/menufixture.h"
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
