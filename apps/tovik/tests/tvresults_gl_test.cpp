// The main menu's results page against a scripted statistics server (Python's http.server
// on a free loopback port, support/statsserver.py): the fetch with its encoded queries and
// nothing it does not show, the 23-second cycle on a test clock, a point-to-point track's
// distances, a track name from the server that is not installed, another competition and an
// unknown ranking, and a server too slow for the fetch's time limit while the menu paints on.
#include "apps/tovik/tvresults.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "apps/tovik/tvmenu.h"
#include "naxo/core/qinfo.h"
#include "naxo/net/tests/qntransport.h"
#include "support/menufixture.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"

namespace {

int clockMs = 0;

class ResultsGL : public MenuFixture {
 protected:
  void SetUp() override {
    MenuFixture::SetUp();
    tvFreeStats();
    clockMs = 0;
    tvSetMenuClock([] { return clockMs; });
    server = std::make_unique<qntest::PythonServer>(TempDir::ReadFile(
        std::string(TOVIK_SOURCE_DIR) + "/apps/tovik/tests/support/statsserver.py"));
    ASSERT_GT(server->port, 0);
    ini->SetInt("menu.show_stats", 1);
    ini->SetInt("statsclient.enable", 1);
    ini->SetString("statsclient.host", "127.0.0.1");
    ini->SetInt("statsclient.port_http", server->port);
    ini->SetString("statsclient.main_competition_id", "main");
    ini->SetString("race.competition_id", "main");
    // The last race: two drivers, one of whose customer id needs encoding.
    TempDir::WriteFile("short_term.ini",
                       "lastrace\n{\n  cars=2\n  car0\n  {\n    cid=a b&c\n    name=Ann\n  }\n"
                       "  car1\n  {\n    cid=c2\n    name=Bob\n  }\n}\n");
  }
  void TearDown() override {
    tvFreeStats();
    tvSetMenuClock(nullptr);
    server.reset();
    MenuFixture::TearDown();
  }
  // getlastrace replies for both drivers on the track named.
  static std::string LastRace(const std::string& track) {
    return "\"getlastrace\": {\"a b&c\": \"tovik_r1 " + track +
           " 5000 60000 main 2 31000 3 0 0\", \"c2\": \"tovik_r1 " + track +
           " 0 62000 main 0 30500 3 2 0\"}";
  }
  static void Replies(const std::string& json) {
    TempDir::WriteFile("replies.json", "{" + json + "}");
  }
  // Paints main-menu frames until the fetch is over; the frames painted meanwhile.
  static int PaintUntilFetched() {
    int frames = 0;
    for (int i = 0; i < 1000; i++) {
      tvPaintMainMenu();
      tvMenuSwap();
      if (!tvStatsFetching()) break;
      frames++;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return frames;
  }
  static std::vector<std::string> PageAt(int ms) {
    clockMs = ms;
    tvPaintMainMenu();
    return tvGetStatsLines();
  }
  static std::string Requests() { return TempDir::ReadFile("requests.txt"); }
  static int CountOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
      n++;
    return n;
  }

  std::unique_ptr<qntest::PythonServer> server;
};

TEST_F(ResultsGL, TheLastRaceThenTheAllTimeListScrollingAndAgain) {
  // Twelve all-time rows; the last has no best lap.
  std::string laps;
  for (int i = 0; i < 12; i++)
    laps += "p" + std::to_string(i) + " Dr" + std::to_string(i) + " _ " +
            std::to_string(i == 11 ? 0 : 30000 + 100 * i) + " a b 7 d ";
  Replies(LastRace("tovik_ring") + ", \"getbestlaps\": \"" + laps + "\"");
  ASSERT_TRUE(tvMenuOpen(ini.get()));
  tvBuildMainMenu();
  PaintUntilFetched();

  const std::string requests = Requests();
  EXPECT_EQ(CountOf(requests, "ext_getlastrace.jsp?cid=a%20b%26c\n"), 1) << requests;
  EXPECT_EQ(CountOf(requests, "ext_getlastrace.jsp?cid=c2\n"), 1) << requests;
  EXPECT_EQ(CountOf(requests,
                    "ext_getbestlaps.jsp?&n=50&track=tovik_ring&competition_id=main"
                    "&car=tovik_r1\n"),
            1)
      << requests;
  // Nothing the page does not show: no best-lap record, no customer record.
  EXPECT_EQ(CountOf(requests, "ext_getbestlap.jsp"), 0) << requests;
  EXPECT_EQ(CountOf(requests, "ext_getcustomer"), 0) << requests;

  const std::string columns = "Pos|Name|Best lap|Level";
  // The last race by race time.
  EXPECT_EQ(PageAt(0), (std::vector<std::string>{"Race result / Tovik Ring", columns,
                                                 "1|Ann|0:31.000|Pro", "2|Bob|0:30.500|Amateur"}));
  EXPECT_EQ(PageAt(9999)[0], "Race result / Tovik Ring");
  // The all-time list by best lap, eight rows, then six rows further down.
  std::vector<std::string> all = {"All-time results / Tovik Ring", columns};
  for (int i = 0; i < 8; i++)
    all.push_back(std::to_string(i + 1) + "|Dr" + std::to_string(i) + "|0:30." + std::to_string(i) +
                  "00|Pro");
  EXPECT_EQ(PageAt(10000), all);
  const std::vector<std::string> scrolled = PageAt(12200);
  EXPECT_EQ(tvGetStatsScroll(), 6);
  ASSERT_EQ(scrolled.size(), 8u);
  EXPECT_EQ(scrolled[2], "7|Dr6|0:30.600|Pro");
  EXPECT_EQ(scrolled[7], "12|Dr11|-|Pro");
  // Exactly 23 s: still the list, at its end; the frame after: the last race again.
  EXPECT_EQ(PageAt(23000), (std::vector<std::string>{"All-time results / Tovik Ring", columns}));
  EXPECT_EQ(tvGetStatsScroll(), 28);
  EXPECT_EQ(PageAt(23001)[0], "Race result / Tovik Ring");
  EXPECT_EQ(tvGetStatsShowAllTime(), 0);

  // Another competition: only the last race, never scrolled; an unknown ranking warns once.
  ini->SetString("race.competition_id", "other");
  ini->SetInt("race.ranking", 5);
  WarningCapture warnings(WarningCapture::MUTE_DEBUG);
  for (int t : {23001 + 15000, 23001 + 16000}) {
    EXPECT_EQ(PageAt(t).size(), 4u);
    EXPECT_EQ(tvGetStatsShowAllTime(), 0);
    EXPECT_EQ(tvGetStatsScroll(), 0);
  }
  EXPECT_EQ(warnings.Count("RMenuStats: rankType 5 unknown fldOrder"), 1) << warnings.All();

  // One fetch per menu opening.
  PageAt(0);
  EXPECT_EQ(CountOf(Requests(), "getlastrace"), 2);
  tvMenuClose();
  ASSERT_TRUE(tvMenuOpen(ini.get()));
  PaintUntilFetched();
  EXPECT_EQ(CountOf(Requests(), "getlastrace"), 4);
}

TEST_F(ResultsGL, APointToPointTrackListsTheBestDistances) {
  QInfo special("data/tracks/tovik_ring/special.ini");
  special.SetInt("timeline.point_to_point", 1);
  ASSERT_TRUE(special.Write());
  Replies(LastRace("tovik_ring") +
          ", \"getbestdistances\": \"d1 Cy _ 12345 600000 a b 7 d d2 Di _ 7000 500000 a b 7 d\""
          ", \"getbestlap\": \"29000\"");
  ASSERT_TRUE(tvMenuOpen(ini.get()));
  PaintUntilFetched();
  EXPECT_EQ(tvGetStatsTrackType(), 1);
  EXPECT_EQ(CountOf(Requests(), "ext_getbestdistances.jsp?n=50&track=tovik_ring"), 1);
  // The last race shows distances; none driven is the disqualified text (Latin-1).
  EXPECT_EQ(PageAt(0),
            (std::vector<std::string>{"Race result / Tovik Ring", "Pos|Name|Distance|Level",
                                      "1|Ann|5.000 km|Pro", "2|Bob|Disqualifi\xE9|Amateur"}));
  const std::vector<std::string> all = PageAt(10000);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[2], "1|Cy|12.345 km|Pro");
  EXPECT_EQ(all[3], "2|Di|7.000 km|Pro");
}

TEST_F(ResultsGL, ATrackNameFromTheServerIsUsedOnlyWhenInstalled) {
  for (const char* track : {"../../etc", "nowhere"}) {
    tvFreeStats();
    clockMs = 0;
    std::filesystem::remove("requests.txt");
    Replies(LastRace(track) + ", \"getbestlaps\": \"p0 Dr0 _ 30000 a b 7 d\"");
    ASSERT_TRUE(tvMenuOpen(ini.get()));
    WarningCapture warnings(WarningCapture::MUTE_DEBUG);
    PaintUntilFetched();
    EXPECT_EQ(warnings.Count("is not installed"), 1) << track << warnings.All();
    EXPECT_EQ(CountOf(Requests(), "getlastrace"), 2) << track;
    EXPECT_EQ(CountOf(Requests(), "getbestlaps"), 0) << track;
    EXPECT_EQ(tvGetStatsTrackType(), 2);
    const std::vector<std::string> page = PageAt(0);
    EXPECT_EQ(page[0], "Race result / -") << track;
    EXPECT_EQ(page.size(), 4u);
    EXPECT_EQ(PageAt(10000),
              (std::vector<std::string>{"All-time results / -", "Pos|Name|Best lap|Level"}));
    tvMenuClose();
  }
}

TEST_F(ResultsGL, ASlowServerIsGivenUpWhileTheMenuPaintsOn) {
  ini->SetInt("menu.stats_timeout", 500);
  Replies(LastRace("tovik_ring") + ", \"delay\": {\"getlastrace\": 3}");
  ASSERT_TRUE(tvMenuOpen(ini.get()));
  WarningCapture warnings(WarningCapture::MUTE_DEBUG);
  const int frames = PaintUntilFetched();
  EXPECT_FALSE(tvStatsFetching());
  // The frames went on while the first request waited for its reply.
  EXPECT_GE(frames, 3);
  EXPECT_EQ(warnings.Count("RStatsClient:SendHTTP(getlastrace) failed"), 1) << warnings.All();
  EXPECT_EQ(warnings.Count("time limit reached"), 1) << warnings.All();
  // The page shows the drivers of short_term.ini without results.
  EXPECT_EQ(PageAt(0).size(), 4u);
}

}  // namespace
