// The scoring keys and the high-score table read at a game start.
#include "apps/tovik/tvscoring.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "naxo/core/qinfo.h"
#include "testsupport/tempdir.h"

namespace {

// One load fills the shared scoring state that tvGetScoring returns. The score file is read as
// groups of three lines, a name and two numbers, with line ends of either kind: Ann gets 120 + 30
// = 150, Bo gets 7 + 0 = 7. A key missing from the ini, such as the speed factor, reads as 0.
TEST(Scoring, KeysAreReadRecordsResetAndTwoEntriesFillTheTableWithTheirTotals) {
  TempDir dir;
  TempDir::WriteFile("s.ini", "scoring\n{\n  speed_base_time=90.5\n  factors\n  {\n    fuel=2\n  }\n}\n");
  TempDir::WriteFile("highscores.txt", "Ann\r\n120\r\n30\nBo\n7x\nnone\n");
  QInfo ini("s.ini");
  tvLoadScoring(&ini);
  const TvScoring& s = tvGetScoring();
  EXPECT_FLOAT_EQ(s.speedBaseTime, 90.5f);
  EXPECT_FLOAT_EQ(s.fuelFactor, 2.0f);
  EXPECT_FLOAT_EQ(s.speedFactor, 0.0f);
  for (const TvScoreRecord& r : s.records) {
    EXPECT_FLOAT_EQ(r.f[4], 10000.0f);
    EXPECT_FLOAT_EQ(r.f[0], 0.0f);
    EXPECT_EQ(r.i[2], 0);
  }
  EXPECT_STREQ(s.highScores[0].name.cstr(), "Ann");
  EXPECT_EQ(s.highScores[0].total, 150);
  EXPECT_STREQ(s.highScores[1].name.cstr(), "Bo");
  EXPECT_EQ(s.highScores[1].first, 7);   // leading digits
  EXPECT_EQ(s.highScores[1].second, 0);  // none
  EXPECT_EQ(s.highScores[1].total, 7);
  for (int i = 2; i < TvScoring::kHighScores; i++) {
    EXPECT_STREQ(s.highScores[i].name.cstr(), "") << i;
    EXPECT_EQ(s.highScores[i].total, 0) << i;
  }

  // Without the file the table stays as it was.
  std::remove("highscores.txt");
  // This second load runs over the table filled above, so Ann's 150 shows that a missing file does
  // not clear it.
  tvLoadScoring(&ini);
  EXPECT_STREQ(tvGetScoring().highScores[0].name.cstr(), "Ann");
  EXPECT_EQ(tvGetScoring().highScores[0].total, 150);
}

}  // namespace
