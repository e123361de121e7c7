// The lobby screen with its widgets: its title from the locale table, and the Back button (or
// Exit of the dedicated server, the only lower button it keeps) leaving it with the main ini as
// it was and the widgets gone.
#include "apps/tovik/tvlobby.h"

#include <filesystem>
#include <string>

#include "apps/tovik/rbutton.h"
#include "apps/tovik/rmenu.h"
#include "apps/tovik/tvmenu.h"
#include "apps/tovik/tvselect.h"
#include "naxo/core/qinfo.h"
#include "support/menufixture.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"

namespace {

class LobbyGL : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    // No list server answers on this port; the lobby stays "Not connected".
    ini->SetString("multiplayer.listclient.host", "127.0.0.1");
    ini->SetInt("multiplayer.listclient.port", 9);
    // The title's text comes from the locale table.
    std::filesystem::create_directories("data/locale");
    TempDir::WriteFile("data/locale/other.txt", "lobby\n{\n  title=Aula\n}\n");
    ini->SetString("ini.locale", "other.txt");
    ini->Write();
    ASSERT_TRUE(tvMenuOpen(ini.get()));
  }
  // The centre of the fifth of five lower buttons, where Back (or Exit) stands.
  void ClickFifthButton() {
    tvCreateLowButtons(5);
    const QRect r = tvGetLowButton(4)->GetRect();
    tvDestroyLowButtons();
    Click(r.x + r.width / 2, r.y + r.height / 2);
  }
};

TEST_F(LobbyGL, BackOrExitLeavesWithTheIniAsItWas) {
  for (const bool server : {false, true}) {
    if (server) TempDir::WriteFile("server.ini", "global\n{\n  enable=1\n}\n");
    const std::string before = TempDir::ReadFile("tovik.ini");
    WarningCapture warnings(WarningCapture::MUTE_DEBUG);
    ClickFifthButton();
    EXPECT_FALSE(tvLobby()) << server;
    EXPECT_EQ(TempDir::ReadFile("tovik.ini"), before) << server;
    EXPECT_EQ(tvGetLowButton(4), nullptr);
    EXPECT_STREQ(tvGetMenu()->GetTitle(), "Aula - Not connected");
  }
}

TEST_F(LobbyGL, EscLeaves) {
  Key(SDL_SCANCODE_ESCAPE);
  EXPECT_FALSE(tvLobby());
}

}  // namespace
