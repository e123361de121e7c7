// The statistics event log: stamped comma-separated rows, one end per event and session, and
// fields from other people kept inside their row.
#include <gtest/gtest.h>

#include <string>

#include "naxo/core/qsystem.h"
#include "sim/race/rlogstats.h"
#include "testsupport/tempdir.h"

namespace {
// The rows of the file without their time stamps.
std::string Rows(const std::string& text) {
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a newline still counts as a row.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    // Cuts up to the first comma, so "0:00:000,LAP,Ann" becomes "LAP,Ann|". With no comma, npos +
    // 1 wraps to 0 and the whole line is kept.
    out += line.substr(line.find(',') + 1) + "|";
    start = end + 1;
  }
  return out;
}
}  // namespace

TEST(RLogStats, TimesAreMinutesSecondsAndMilliseconds) {
  EXPECT_EQ(RLogStats::FormatTime(5123), "0:05:123");
  // 83456 ms is 60000 + 23000 + 456. Minutes are not padded and, as the next case shows, do not
  // roll over into hours.
  EXPECT_EQ(RLogStats::FormatTime(83456), "1:23:456");
  EXPECT_EQ(RLogStats::FormatTime(61 * 60000), "61:00:000");
  EXPECT_EQ(RLogStats::FormatTime(0), "0:00:000");
}

TEST(RLogStats, AnEventWritesEachEndOnceAndTheFirstOpenEmptiesTheFile) {
  TempDir dir;
  QMakeDir("data");
  QMakeDir("data/dump");
  TempDir::WriteFile(dir.File("data/dump/tovik_wexel.txt"), "old run\n");
  RLogStats log;
  log.EventStart("Tovik_server", "tovik_ring", "Grand_Prix", 1);
  log.SessionStart("QUALIFY", 10000, 0);
  log.Join("Ann", "Team X", "The Netherlands", "Tovik R1");
  log.Lap("Ann", 83456, 0, 3);
  log.SessionEnd();
  // No session is open any more, so this call must not add a second SESSIONEND row.
  log.SessionEnd();
  log.EventEnd();
  log.SessionStart("RACE", 10000, 0);
  log.SessionEnd();
  log.EventEnd();  // the event already ended with the qualifying
  const std::string text = TempDir::ReadFile(dir.File("data/dump/tovik_wexel.txt"));
  const std::string rows = Rows(text);
  // Searching backwards from position 0 makes this a starts-with test; what follows the 1 in the
  // first row is not compared.
  EXPECT_EQ(rows.substr(0, rows.find("|")).rfind("EVENTSTART,Tovik_server,tovik_ring,Grand_Prix,1,", 0),
            0u)
      << rows;
  // The JOIN row puts the car, the last argument, before the country.
  EXPECT_NE(rows.find("|SESSIONSTART,QUALIFY,10000,0|JOIN,Ann,Team X,Tovik R1,The Netherlands|"
                      "LAP,Ann,1:23:456,0:00:000,3|SESSIONEND,QUALIFY,10000,0|"
                      "EVENTEND,Tovik_server,tovik_ring,Grand_Prix,1|SESSIONSTART,RACE,10000,0|"
                      "SESSIONEND,RACE,10000,0|"),
            std::string::npos)
      << rows;
  EXPECT_EQ(text.find("old run"), std::string::npos);
  EXPECT_EQ(text.rfind("0:00:", 0), 0u);
}

TEST(RLogStats, NamesFromTheNetworkCannotAddFieldsOrRows) {
  TempDir dir;
  QMakeDir("data");
  QMakeDir("data/dump");
  RLogStats log;
  log.Lap("Eve,1:00:000\r\nEVENTEND,x", 60000, 0, 1);
  log.Lap("Zoë O'Neil", 60000, 0, 2);
  const std::string text = TempDir::ReadFile(dir.File("data/dump/tovik_wexel.txt"));
  // The comma, the carriage return and the newline each become one underscore, hence the double
  // one before EVENTEND. Spaces, the apostrophe and the UTF-8 letter pass unchanged.
  EXPECT_EQ(Rows(text), "LAP,Eve_1:00:000__EVENTEND_x,1:00:000,0:00:000,1|"
                        "LAP,Zoë O'Neil,1:00:000,0:00:000,2|");
}
