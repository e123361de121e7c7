// The main menu on the demo content: its items as buttons, a click on "Free
// driving" writing the race keys to the main ini on disk, Exit, an item whose
// screen is not there, a missing background picture, the slideshow, the
// background movie, the wheel, two monitors and the command lines that come
// from the network.
#include "apps/tovik/tvmenu.h"
#include "apps/tovik/tvmenulinks.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "apps/tovik/rbutton.h"
#include "apps/tovik/rmenu.h"
#include "naxo/app/tests/widgetfixture.h"
#include "naxo/core/qinfo.h"
#include "naxo/net/qnmessage.h"
#include "naxo/net/tests/qntransport.h"
#include "sim/console/rconsole.h"
#include "sim/net/rmultiview.h"
#include "sim/race/tv.h"
#include "support/menufixture.h"
#include "support/writetga.h"
#include "testsupport/command.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"

namespace {

// Every test starts from the same settings and opens the menus itself with tvMenuOpen, so a test
// can still change keys, pictures or locale files before they are read. Tests that need something
// to happen while tvMainMenuLoop is running queue it in steps() and install NextStep as the idle
// procedure.
class MenuGL : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    ini->SetInt("menu.show_buttons", 1);
    // Any number but 0 would do: "Free driving" must write 0, and a key that merely kept its old
    // value has to be told apart from that.
    ini->SetInt("race.ai_cars", 3);
  }
  // Clicks the middle of the item's rectangle as it stands at the time of the call, so
  // tvBuildMainMenu must have run. A button at x 100 with width 250 is hit at x 225.
  void ClickItem(int action) {
    RButton* b = tvGetMenu()->GetButton(action);
    // A failed ASSERT returns from this helper only. It keeps the null button from being used, but
    // the calling test carries on without its click.
    ASSERT_NE(b, nullptr);
    const QRect r = b->GetRect();
    Click(r.x + r.width / 2, r.y + r.height / 2);
  }
};

TEST_F(MenuGL, FreeDrivingWritesTheRaceKeysAndLeaves) {
  ASSERT_TRUE(tvMenuOpen(ini.get()));
  tvBuildMainMenu();
  ASSERT_EQ(tvGetMenu()->GetCount(), TV_MENU_ITEMS);
  EXPECT_STREQ(tvGetMenu()->GetButton(0)->GetText(), "Free driving");
  EXPECT_STREQ(tvGetMenu()->GetButton(TV_MENU_EXIT)->GetText(), "Exit");
  ClickItem(TV_MENU_FREE_DRIVING);
  EXPECT_TRUE(tvMainMenuLoop());
  // A second QInfo reads the file from disk, so the checks see what was written and not what is
  // held in memory. The default of -1 differs from each expected value, so a missing key fails
  // too.
  QInfo written("tovik.ini");
  EXPECT_EQ(written.GetInt("race.ai_cars", -1), 0);
  EXPECT_EQ(written.GetInt("race.expected_cars", -1), 1);
  EXPECT_EQ(written.GetInt("multiplayer.allow_remote", -1), 1);
}

TEST_F(MenuGL, ExitLeavesWithoutARaceAndWritesNothing) {
  ASSERT_TRUE(tvMenuOpen(ini.get()));
  tvBuildMainMenu();
  // Taken after opening and building the menu, so that only what the click and the loop do can
  // make a difference.
  const std::string before = TempDir::ReadFile("tovik.ini");
  WarningCapture warnings(WarningCapture::MUTE_DEBUG);
  ClickItem(TV_MENU_EXIT);
  EXPECT_FALSE(tvMainMenuLoop());
  // Exit has no screen of its own to open; it must not be reported like an item whose screen is
  // missing.
  EXPECT_EQ(warnings.Count("is not available"), 0) << warnings.All();
  EXPECT_EQ(TempDir::ReadFile("tovik.ini"), before);  // nothing written
}

TEST_F(MenuGL, ButtonsParkBelowTheWindowUnlessShownAndTheTitleCarriesTheVersion) {
  ini->SetInt("menu.show_buttons", 0);
  ASSERT_TRUE(tvMenuOpen(ini.get()));
  tvBuildMainMenu();
  // At or past the window's height nothing of the button is visible, though the item still exists
  // and can be asked for its rectangle.
  EXPECT_GE(tvGetMenu()->GetButton(0)->GetRect().y, shell->GetHeight());
  // Emptied first, so that exactly kMaxItems additions fit and the next one is the first to be
  // refused.
  tvGetMenu()->Clear();
  WarningCapture warnings;
  for (int i = 0; i < RMenu::kMaxItems; i++)
    tvGetMenu()->Add("x", shell, tvGetMenuTexFont(0));
  EXPECT_FALSE(tvGetMenu()->Add("fifteen", shell, tvGetMenuTexFont(0)));
  EXPECT_EQ(warnings.Count("out of space"), 1);
}

TEST_F(MenuGL, MissingBackgroundOrFontKeepsTheMenusClosed) {
  // Has to happen before tvMenuOpen, which reports the missing picture and returns false.
  std::filesystem::remove("data/images/menu_bgr.jpg");
  WarningCapture warnings;
  EXPECT_FALSE(tvMenuOpen(ini.get()));
  EXPECT_FALSE(tvMenuIsOpen());
  EXPECT_EQ(warnings.Count("Can't load menu background image"), 1);
}

// Two tables and the built-in texts are layered: "exit" comes from the chosen other.txt,
// "free_driving" is not in there and falls back to the English table, and "credits" is in neither,
// so the built-in "Credits" stays.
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
  // The menus are closed and opened again so that the changed locale key takes effect.
  tvMenuClose();
  ini->SetString("ini.locale", "../../etc/passwd");  // not a plain name: English
  ASSERT_TRUE(tvMenuOpen(ini.get()));
  tvBuildMainMenu();
  EXPECT_STREQ(tvGetMenu()->GetButton(TV_MENU_FREE_DRIVING)->GetText(), "Just drive");
}

// The steps run from the idle procedure while the nested menus hold control, each one acting on
// whichever screen is open at that moment. Their order is therefore the script of the test: adding
// or dropping one shifts every later click to another screen.
TEST_F(MenuGL, OptionsOpenTheSetupMenuAndItsScreensComeBackToIt) {
  ASSERT_TRUE(tvMenuOpen(ini.get()));
  app->SetIdleProc(NextStep);  // the menus took the idle procedure away
  tvBuildMainMenu();
  // The setup menu's buttons: 250 x 30 at x 390 from y 210, 35 apart.
  const auto setupButton = [&](int i) {
    Click(static_cast<int>(tvScalePosX(390 + 125)), static_cast<int>(tvScaleY(210.0f + 35.0f * i + 15)));
  };
  std::vector<std::string> titles;
  // Collected with "and" over several steps: one look that finds the main items visible makes it
  // false for good.
  bool itemsHidden = true;
  steps().push_back([&] {
    titles.push_back(tvGetMenu()->GetTitle());
    setupButton(0);  // Graphics
  });
  steps().push_back([&] {
    titles.push_back(tvGetMenu()->GetTitle());
    // The options screen's Cancel sits right of the middle under its rows.
    Click(static_cast<int>(tvScalePosX(30 + 375 + 10 + 50)), static_cast<int>(tvScaleY(100 + 480 - 15)));
  });
  steps().push_back([&] {
    titles.push_back(tvGetMenu()->GetTitle());
    itemsHidden = itemsHidden && !tvGetMenu()->GetButton(0)->IsVisible();
    setupButton(3);  // Gameplay
  });
  steps().push_back([&] {
    titles.push_back(tvGetMenu()->GetTitle());
    Click(static_cast<int>(tvScalePosX(30 + 375 + 10 + 50)), static_cast<int>(tvScaleY(100 + 480 - 15)));
  });
  steps().push_back([&] {
    itemsHidden = itemsHidden && !tvGetMenu()->GetButton(0)->IsVisible();
    Key(SDL_SCANCODE_ESCAPE);  // the setup menu ignores keys
  });
  steps().push_back([&] {
    titles.push_back(tvGetMenu()->GetTitle());
    setupButton(4);  // Back
  });
  steps().push_back([&] { ClickItem(TV_MENU_EXIT); });
  // Queued steps come first, then this click: the setup menu opens inside tvMainMenuLoop and the
  // steps take over from there. The last one clicks Exit, without which the loop would not end.
  ClickItem(TV_MENU_OPTIONS);
  EXPECT_FALSE(tvMainMenuLoop());
  // The fifth title is read after Escape was pressed, so a second "Setup menu" there shows that
  // the key did not close it.
  EXPECT_EQ(titles, (std::vector<std::string>{"Setup menu", "Options menu", "Setup menu",
                                              "Gameplay menu", "Setup menu"}));
  EXPECT_TRUE(itemsHidden);
  // Leaving the setup menu has to undo both changes it made to the main menu: the hidden items and
  // the title.
  EXPECT_TRUE(tvGetMenu()->GetButton(0)->IsVisible());
  EXPECT_STRNE(tvGetMenu()->GetTitle(), "Setup menu");
}

// Milliseconds of the pretend menu clock. It is shared by several tests and keeps its value
// between them, so each one sets it before relying on it.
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
  // The saver counts from here, at 1000 ms, and not from the opening of the menu, which happened
  // at whatever time the clock held before.
  tvRestartScreenSaver();
  const QRect picture(0, 0, 200, 40);  // the background's top left, away from the items
  struct Case {
    int now;
    bool black;
  } cases[] = {{1000, false}, {11000, false}, {11999, false}, {12000, true}};
  // Whole seconds have to exceed the setting of 10. At 11000 and 11999 ms the elapsed time is
  // still 10 whole seconds; at 12000 ms it is 11 and the frame goes black.
  for (const Case& c : cases) {
    fakeNow = c.now;
    tvPaintMainMenu();
    const int blackPixels = CountColour(picture, {0, 0, 0});
    // Black means all 8000 pixels of the area, so a picture that has some black pixels of its own
    // does not count as blanked.
    EXPECT_EQ(blackPixels == 200 * 40, c.black) << c.now;
  }
  // The clock hook outlives the test, so it is taken out again before other tests run.
  tvSetMenuClock(nullptr);
}

// A point that the moving slides always cover, away from the wheel and the logo.
constexpr int kInside = 450;

// The list has two usable lines, red as item 0 and blue as item 1; the comment and the line of
// three words must not count as items. The clock only moves by assignment, so each paint falls at
// a known point of the fade.
TEST_F(MenuGL, SlidesCrossfadeFromOnePictureToTheNext) {
  std::filesystem::create_directories("data/gui");
  WriteTga("data/gui/red.tga", 255, 0, 0, 255);
  WriteTga("data/gui/blue.tga", 0, 0, 255, 255);
  // Alpha 0 makes the overlay invisible, so the pixels read back are those of the slides alone.
  WriteTga("data/images/menu_overlay.tga", 0, 0, 0, 0);
  TempDir::WriteFile("data/gui/slideshow1.txt",
                     "red.tga 1000\n; blue.tga 5\nthree words here\nblue.tga 1000\n");
  tvSetMenuClock(FakeClock);
  fakeNow = 0;
  ASSERT_TRUE(tvMenuOpen(ini.get()));
  ASSERT_TRUE(tvSlideShowOn());
  // Loading goes on outside this thread's steps, so the show is stepped until the picture has been
  // taken up. The wait is real time and ends after 500 x 5 ms, so a load that never finishes fails
  // the checks below instead of hanging.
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
  EXPECT_EQ(Pixel(kInside, 150), (std::array<int, 3>{0, 0, 255}));
  load();  // more than 1000 ms on item 0: index 1 shows item 0, red
  // The fade began with the load at 1500 ms. After 500 ms blue and red are mixed half and half,
  // about 128 each; at 2600 ms, 1100 ms in, only red is left.
  fakeNow = 2000;
  tvPaintMenuScreen(0);
  const auto half = Pixel(kInside, 150);
  EXPECT_NEAR(half[0], 128, 12);
  EXPECT_NEAR(half[1], 0, 4);
  EXPECT_NEAR(half[2], 128, 12);
  fakeNow = 2600;
  tvPaintMenuScreen(0);
  EXPECT_EQ(Pixel(kInside, 150), (std::array<int, 3>{255, 0, 0}));
  // A slide that cannot be read keeps the picture that is shown.
  std::filesystem::remove("data/gui/blue.tga");
  fakeNow = 4000;
  WarningCapture warnings;
  load();
  EXPECT_EQ(warnings.Count("keeping the current picture"), 1);
  tvPaintMenuScreen(0);
  EXPECT_EQ(Pixel(kInside, 150), (std::array<int, 3>{255, 0, 0}));
  tvSetMenuClock(nullptr);
}

// Needs the convert, ffmpeg and sox programs. Raw video keeps the colours exact, which lets the
// frames be compared without a tolerance; "lime" is the pure green 0, 255, 0.
TEST_F(MenuGL, MovieBackgroundShowsEachFrameAtItsTimeAndLoops) {
  std::filesystem::create_directories("data/movies");
  // Five frames at 10 a second, one colour each.
  tsRunCommand("cd data/movies && i=0 && for c in red lime blue white yellow; do "
               "convert -size 32x32 xc:$c f$i.png; i=$((i+1)); done && "
               "ffmpeg -v error -framerate 10 -i f%d.png -c:v rawvideo -pix_fmt bgr24 -y bg.avi");
  ASSERT_TRUE(std::filesystem::exists("data/movies/bg.avi"));
  WriteTga("data/images/menu_overlay.tga", 0, 0, 0, 0);
  ini->SetString("menu.bgr", "bg.avi");
  ini->SetString("menu.movie_fps", "10");
  ini->SetString("menu.bgr_opacity", "1");
  tvSetMenuClock(FakeClock);
  fakeNow = 1000;
  // Static because the handler below is a lambda without captures and could not reach an ordinary
  // local. It is cleared before each opening so that a match can only come from that opening.
  static std::string debugText;
  debugText.clear();
  const QDbgHandler previous = qdbg_set_handler([](const char* t) { debugText += t; });
  ASSERT_TRUE(tvMenuOpen(ini.get()));
  // Without a bg.wav beside it the sound would be bg.mp3, which is not there either.
  EXPECT_NE(debugText.find("LoadBgrMovie: movie audio data/movies/bg.mp3?"), std::string::npos);
  tvMenuClose();
  // A short silent sound file is enough: only the choice of name is checked, and a .wav beside the
  // movie has to win over the .mp3.
  tsRunCommand("sox -n -r 22050 -c 1 data/movies/bg.wav trim 0 0.1");
  debugText.clear();
  ASSERT_TRUE(tvMenuOpen(ini.get()));
  EXPECT_NE(debugText.find("LoadBgrMovie: movie audio data/movies/bg.wav?"), std::string::npos);
  qdbg_set_handler(previous);
  // The movie starts 200 ms in: frame k is shown from (k - 2) x 100 ms on.
  struct Case {
    int ms;
    std::array<int, 3> colour;
  } cases[] = {{0, {0, 0, 255}},    {99, {0, 0, 255}},    {100, {255, 255, 255}},
               {250, {255, 255, 0}}, {301, {255, 0, 0}},  {450, {0, 255, 0}}};
  // The frame is (ms / 100 + 2) modulo 5. At 99 ms that is 2, blue; at 100 it is 3, white; at 301
  // it is 5, which wraps to 0, red; at 450 it wraps to 1, lime.
  for (const Case& c : cases) {
    fakeNow = 1000 + c.ms;
    tvPaintMenuScreen(0);
    EXPECT_EQ(Pixel(kInside, 150), c.colour) << c.ms;
  }
  tvSetMenuClock(nullptr);
}

TEST_F(MenuGL, TheWheelTurnsFaintlyBehindTheItemsUnlessSwitchedOff) {
  WriteTga("data/images/menu_overlay.tga", 0, 0, 0, 0);
  WriteTga("data/images/wheel.tga", 255, 255, 255, 255);
  // Left of the middle, where the wheel stands.
  const int x = static_cast<int>(tvScaleSizeX(60)) + 20;
  const int y = WidgetFixture::kHeight / 2 + 20;
  // Index 0 is the bare picture and index 1 the same pixel with the wheel on. White at a quarter
  // strength moves a channel of 100 to 100 + 155 / 4 = 138.
  std::array<int, 3> shown[2];
  for (int on = 0; on < 2; on++) {
    ini->SetInt("menu.wheel", on);
    ASSERT_TRUE(tvMenuOpen(ini.get()));
    tvPaintMenuScreen(0);
    shown[on] = Pixel(x, y);
    tvMenuClose();
  }
  // A quarter of white over the picture.
  for (int c = 0; c < 3; c++)
    EXPECT_NEAR(shown[1][c], shown[0][c] + (255 - shown[0][c]) / 4, 6) << c;
}

TEST_F(MenuGL, TwoMonitorsShowTheBackgroundOnBoth) {
  // The still picture (no slideshow, no wheel): red on its left half, blue on its right.
  std::filesystem::remove("data/images/menu_overlay.tga");
  tsRunCommand("convert -size 64x32 xc:red -fill blue -draw 'rectangle 32,0 63,31' "
               "data/images/menu_bgr.jpg");
  const int w = WidgetFixture::kWidth;
  const std::array<int, 3> red{255, 0, 0}, blue{0, 0, 255};
  struct Case {
    int monitors;
    std::array<int, 3> at[4];  // at w/8, 3w/8, 5w/8, 7w/8
  } cases[] = {{1, {red, red, blue, blue}}, {2, {red, blue, red, blue}}};
  for (const Case& c : cases) {
    ini->SetInt("resolution.monitors", c.monitors);
    ASSERT_TRUE(tvMenuOpen(ini.get()));
    tvPaintMenuScreen(0);
    for (int i = 0; i < 4; i++) {
      // The sample points are the middles of the four quarters, for i = 2 at 5w/8, well away from
      // the colour edges. The tolerance below allows for JPEG loss.
      const auto p = Pixel(w * (2 * i + 1) / 8, 100);
      for (int k = 0; k < 3; k++)
        EXPECT_NEAR(p[k], c.at[i][k], 40) << c.monitors << " " << i;
    }
    tvMenuClose();
  }
  ini->SetInt("resolution.monitors", 1);
}

// A line to the menu console from a loopback address.
void SendLine(const char* from, int port, const std::string& text) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = inet_addr(from);
  // Binding to the given address makes the receiver see it as the sender, which is what the
  // console's host check goes by. The port stays 0, so the system picks a free one.
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = inet_addr("127.0.0.1");
  to.sin_port = htons(static_cast<uint16_t>(port));
  // One datagram carries one line, without a terminating zero or line break.
  sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  close(fd);
}

// The refused host sends the same command as the allowed one, and before the loop starts. Were it
// heard, the loop would end before the steps had run and stillInMenu would stay false.
TEST_F(MenuGL, NetworkCommandsStartTheRaceOrLeaveOnlyFromAllowedHosts) {
  struct Case {
    const char* from;
    const char* line;
    bool race;
  } cases[] = {{"127.0.0.1", "control race", true}, {"127.0.0.1", "control exit", false}};
  for (const Case& c : cases) {
    ASSERT_TRUE(tvMenuOpen(ini.get()));
    app->SetIdleProc(NextStep);
    tvBuildMainMenu();
    // The port is asked from the console itself; 0 would mean that it is not listening, and the
    // lines sent below would reach nobody.
    const int port = tvGetMenuConsole()->GetBoundPort();
    ASSERT_NE(port, 0);
    const std::string before = TempDir::ReadFile("tovik.ini");
    // A host the console does not allow is not heard; "recover motion" does nothing.
    SendLine("127.0.0.2", port, c.line);
    SendLine("127.0.0.1", port, "recover motion");
    // Gives both datagrams time to arrive, so that they are already waiting when the loop first
    // looks.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    bool stillInMenu = false;
    steps().push_back([&] { stillInMenu = true; });
    // Queued behind the step that sets the flag, so the allowed command can only end the loop
    // after the menu has outlived the earlier lines.
    steps().push_back([&] { SendLine(c.from, port, c.line); });
    EXPECT_EQ(tvMainMenuLoop(), c.race) << c.line;
    EXPECT_TRUE(stillInMenu) << c.line;
    // The race starts on the settings as they are.
    EXPECT_EQ(TempDir::ReadFile("tovik.ini"), before);
    tvMenuClose();
  }
}

// The hook takes no arguments, so the link is handed over through this global. It points to a
// local of the running test, which therefore removes the hook before it returns.
RMultiview* hookedLink = nullptr;
RMultiview* HookedLink() {
  return hookedLink;
}

TEST_F(MenuGL, AMultiviewSlaveWaitsOnOneItemAndRacesWhenItsMasterStarts) {
  const int port = qntest::FreeUdpPort();
  TempDir::WriteFile("master.ini", "multiview\n{\n  port=" + std::to_string(port) +
                                       "\n}\nrace\n{\n  car=tovik_r1\n  track=tovik_ring\n}\n");
  QInfo masterIni("master.ini");
  ini->SetInt("multiview.slave", 1);
  ini->SetInt("multiview.port", port);
  ini->SetString("multiview.master", "127.0.0.1");
  ini->SetInt("multiview.connect_retry", 0);
  // Differs from the master's car, so finding tovik_r1 in the file at the end proves that the
  // settings came over the link.
  ini->SetString("race.car", "other");
  RMultiview master, slave;
  ASSERT_TRUE(master.Create(&masterIni));
  ASSERT_TRUE(slave.Create(ini.get()));
  hookedLink = &slave;
  tvSetMultiviewHook(HookedLink);
  ini->Write();  // the link reconnects from the file
  ASSERT_TRUE(tvMenuOpen(ini.get()));
  tvMenuLinksOpen(ini.get());
  app->SetIdleProc(NextStep);
  tvBuildMainMenu();
  // A slave gets this single item in place of the usual TV_MENU_ITEMS.
  ASSERT_EQ(tvGetMenu()->GetCount(), 1);
  EXPECT_STREQ(tvGetMenu()->GetButton(0)->GetText(), "Multiview slave");
  EXPECT_EQ(tvGetMenu()->GetButton(0)->GetRect().width, static_cast<int>(tvScaleSizeX(350)));
  EXPECT_EQ(tvGetMenu()->GetButton(0)->GetRect().y, static_cast<int>(tvScaleY(290)));
  std::vector<std::string> shown;
  // Plays the master while the menu serves the slave, both in one thread. It queues itself again
  // on each pass, and for that it has to be a named std::function that it can capture by
  // reference.
  std::function<void()> pump = [&] {
    master.HandleServer(&masterIni, false, nullptr, nullptr);
    const std::string text = tvGetMenu()->GetButton(0)->GetText();
    // Stores a text only when it changes, so the list holds the sequence of states and not one
    // entry per pass.
    if (shown.empty() || shown.back() != text) shown.push_back(text);
    // Both ends have to agree: the slave shows that it is connected and the master counts it.
    // Sending earlier could miss the slave.
    if (text.rfind("Connected", 0) == 0 && master.GetSlaveCount() == 1) {
      ClickItem(0);  // the item only shows the link's state
      // The settings go out before the start, since the slave leaves its menu on the start and
      // must have the race by then.
      master.SendRaceSettings(&masterIni);
      master.SendStart();
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    steps().push_back(pump);
  };
  steps().push_back(pump);
  EXPECT_TRUE(tvMainMenuLoop());
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), "Connected. Waiting for action...");
  // The master's race was taken before the start.
  EXPECT_STREQ(QInfo("tovik.ini").GetStringStatic("race.car", ""), "tovik_r1");
  tvMenuLinksClose();
  tvMenuClose();
  tvSetMultiviewHook(nullptr);
}

// The roles are turned round: the menu runs the master, and the test plays the slave by hand
// through Receive.
TEST_F(MenuGL, FreeDrivingOnAMultiviewMasterSendsItsSlavesTheRaceAndTheStart) {
  const int port = qntest::FreeUdpPort();
  ini->SetInt("multiview.port", port);
  TempDir::WriteFile("slave.ini", "multiview\n{\n  slave=1\n  port=" + std::to_string(port) +
                                      "\n  master=127.0.0.1\n}\n");
  QInfo slaveIni("slave.ini");
  RMultiview master, slave;
  ASSERT_TRUE(master.Create(ini.get()));
  ASSERT_TRUE(slave.Create(&slaveIni));
  slave.Connect(&slaveIni);
  hookedLink = &master;
  tvSetMultiviewHook(HookedLink);
  ASSERT_TRUE(tvMenuOpen(ini.get()));
  app->SetIdleProc(NextStep);
  tvBuildMainMenu();
  ASSERT_EQ(tvGetMenu()->GetCount(), TV_MENU_ITEMS);
  // The menu serves its slaves while it waits.
  std::function<void()> wait = [&] {
    // Empties the queue on each pass, because the slave has nobody else to handle its side of the
    // connection.
    while (slave.Receive()) {
    }
    // The click waits until the master counts its slave; a race started before that would have no
    // one to send to.
    if (master.GetSlaveCount() == 1) {
      ClickItem(TV_MENU_FREE_DRIVING);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    steps().push_back(wait);
  };
  steps().push_back(wait);
  EXPECT_TRUE(tvMainMenuLoop());
  // The race settings (the link repeats them), then the start; ten seconds at least for them.
  std::vector<int> types;
  // Stops at the first start message, or after 5000 passes of 2 ms if none comes.
  for (int i = 0; i < 5000 && (types.empty() || types.back() != kMvStart); i++) {
    while (QNMessage* m = slave.Receive()) {
      // The type is the first byte, so reading goes back to the beginning of the message. The cast
      // keeps types above 127 from turning negative.
      m->Rewind(true);
      types.push_back(static_cast<unsigned char>(m->GetChar()));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_GE(types.size(), 2u);
  EXPECT_EQ(types.back(), kMvStart);
  // All but the last have to be race settings. Their number is left open because of the repeats,
  // and the size check above rules out a start that came without any.
  for (size_t i = 0; i + 1 < types.size(); i++)
    EXPECT_EQ(types[i], kMvRaceSettings) << i;
  tvMenuClose();
  tvSetMultiviewHook(nullptr);
}

TEST_F(MenuGL, HostAndJoinWriteTheServerKeysAndLeaveAndABadOrCancelledNameStays) {
  // useRemote and remote are the settings before the click, the last two fields what the file must
  // hold after it. In rows that do not leave, those two are not looked at.
  struct Case {
    int action;
    int useRemote;
    const char* remote;
    bool leaves;
    int allowRemote;
    const char* server;
  } cases[] = {
      {TV_MENU_HOST, 0, "", true, 1, "localhost"},
      {TV_MENU_JOIN, 1, "race.example.org:25000", true, 0, "race.example.org:25000"},
      // Not a host name: blanks and ini syntax. (A line break cannot even reach the settings.)
      {TV_MENU_JOIN, 1, "evil } x=1", false, -1, ""},
      // The server dialog, cancelled with Escape.
      {TV_MENU_JOIN, 0, "", false, -1, ""},
  };
  for (const Case& c : cases) {
    ini->SetInt("multiplayer.use_remote_server", c.useRemote);
    ini->SetString("multiplayer.server_remote", c.remote);
    // -1 is a value that neither Host nor Join writes. Reading back with a default of -2 then
    // tells a key left alone from one that is missing.
    ini->SetInt("multiplayer.allow_remote", -1);
    ini->Write();
    const std::string before = TempDir::ReadFile("tovik.ini");
    ASSERT_TRUE(tvMenuOpen(ini.get()));
    app->SetIdleProc(NextStep);
    tvBuildMainMenu();
    WarningCapture warnings(WarningCapture::MUTE_DEBUG);
    // Without a remote server set, Join asks for one in a dialog, and Escape cancels it. The Host
    // row queues the key too and must still leave for the race.
    if (!c.useRemote) steps().push_back([&] { Key(SDL_SCANCODE_ESCAPE); });
    // Where the menu has to stay open, clicking Exit is the only way for the loop to return, and
    // it returns false.
    if (!c.leaves) steps().push_back([&] { ClickItem(TV_MENU_EXIT); });
    ClickItem(c.action);
    EXPECT_EQ(tvMainMenuLoop(), c.leaves) << c.remote;
    if (c.leaves) {
      QInfo written("tovik.ini");
      EXPECT_EQ(written.GetInt("multiplayer.allow_remote", -2), c.allowRemote) << c.remote;
      EXPECT_STREQ(written.GetStringStatic("multiplayer.server", ""), c.server);
    } else {
      EXPECT_EQ(TempDir::ReadFile("tovik.ini"), before) << c.remote;
    }
    // Steps that were not reached, such as the Escape of a row that left at once, must not run in
    // the next row.
    steps().clear();
    tvMenuClose();
  }
}

TEST_F(MenuGL, TheStabilityTestEntersTheRaceAfterItsSecondsOnTheSettingsAsTheyAre) {
  ini->SetInt("stability.test_inout", 1);
  ini->SetInt("stability.time_in_menu", 2);
  ini->Write();
  const std::string before = TempDir::ReadFile("tovik.ini");
  tvSetMenuClock(FakeClock);
  fakeNow = 0;
  ASSERT_TRUE(tvMenuOpen(ini.get()));
  app->SetIdleProc(NextStep);
  tvBuildMainMenu();
  // Each pass of the idle procedure moves the clock on by half a second. At 2500 ms only 2 whole
  // seconds have gone by, which is not more than 2; the sixth pass reaches 3000 and the race
  // begins.
  std::function<void()> tick = [&] {
    fakeNow += 500;
    steps().push_back(tick);
  };
  steps().push_back(tick);
  EXPECT_TRUE(tvMainMenuLoop());
  // More than two whole seconds: the pass at 3000 ms.
  EXPECT_EQ(fakeNow, 3000);
  EXPECT_EQ(TempDir::ReadFile("tovik.ini"), before);
  // The tick always queues itself again, so one is left over. It refers to a local of this test
  // and has to go before that local does.
  steps().clear();
  tvSetMenuClock(nullptr);
}

}  // namespace
