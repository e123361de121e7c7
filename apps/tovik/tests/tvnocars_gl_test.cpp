// Menus on a data folder without a single car. The installed cars are scanned once per
// program, so this has a test program of its own: the quick race refuses to start (Enter
// warns and stays, Esc leaves the file as it was) and the car screen writes nothing.
#include <filesystem>
#include <string>

#include "apps/tovik/tvmenu.h"
#include "apps/tovik/tvselect.h"
#include "naxo/core/qinfo.h"
#include "sim/race/rglobalinfo.h"
#include "support/menufixture.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"

namespace {

class NoCarsGL : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    std::filesystem::remove_all("data/cars");
    std::filesystem::create_directories("data/cars");
    ASSERT_TRUE(ini->Write());
    ASSERT_TRUE(tvMenuOpen(ini.get()));
    app->SetIdleProc(NextStep);
  }
};

TEST_F(NoCarsGL, TheQuickRaceRefusesToStartAndTheCarScreenWritesNothing) {
  const std::string before = TempDir::ReadFile("tovik.ini");
  WarningCapture warnings(WarningCapture::MUTE_DEBUG);
  int refusedWhileOpen = 0;
  steps().push_back([&] { Key(SDL_SCANCODE_RETURN); });
  steps().push_back([&] {
    refusedWhileOpen = warnings.Count("Quick race: no car or track installed");
    EXPECT_NE(tvGetQuickEditor(TV_QUICK_PLAYER_CAR), nullptr);  // still on the screen
    Key(SDL_SCANCODE_ESCAPE);
  });
  EXPECT_FALSE(tvQuickRace());
  EXPECT_EQ(refusedWhileOpen, 1) << warnings.All();
  EXPECT_EQ(tvMenuGlobalInfo()->GetCarCount(), 0);
  EXPECT_GT(tvMenuGlobalInfo()->GetTrackCount(), 0);

  steps().push_back([&] { Key(SDL_SCANCODE_RETURN); });
  steps().push_back([&] { Key(SDL_SCANCODE_ESCAPE); });
  EXPECT_FALSE(tvSelectCar());
  steps().clear();
  EXPECT_EQ(TempDir::ReadFile("tovik.ini"), before);
}

}  // namespace
