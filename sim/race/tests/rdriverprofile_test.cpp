// Driver profiles: details, best laps and odometer per track, kept in driver.ini under the
// track's letters-only name.
#include <gtest/gtest.h>

#include <string>

#include "naxo/core/qinfo.h"
#include "naxo/core/qsystem.h"
#include "sim/race/rdriverprofile.h"
#include "testsupport/tempdir.h"

// CleanName keeps letters and drops digits and spaces wherever they stand: "Le Mans 24h" loses
// "24" but keeps the final "h". Names that differ just in digits or punctuation therefore share
// one set of entries.
TEST(RDriverProfile, TrackEntriesUseTheLettersOfTheTrackName) {
  EXPECT_STREQ(RDriverProfile::CleanName("Le Mans 24h"), "LeMansh");
  EXPECT_STREQ(RDriverProfile::CleanName("Monza 2008"), "Monza");
  EXPECT_STREQ(RDriverProfile::CleanName(""), "");
  // The index counts from zero while the name counts from one, so 2 gives "AI-3".
  qstring name;
  tvMakeAIDriverName(2, &name);
  EXPECT_STREQ(name.cstr(), "AI-3");
}

TEST(RDriverProfile, LapsAndOdometerRoundTripAndRepeatedSavesWriteTheSameSum) {
  TempDir dir;
  QMakeDir("data");
  {
    RDriverProfile p(nullptr);
    EXPECT_STREQ(p.GetName().cstr(), "default");
    p.SetTrackName("Le Mans 24h");
    EXPECT_TRUE(p.Load());
    // The slower lap goes in first, so best0 holding 90500 below shows that Insert orders by time.
    // The same car may hold several places.
    p.GetResults().Insert(91234, "Tovik R1", "tovik_r1");
    p.GetResults().Insert(90500, "Tovik R1", "tovik_r1");
    EXPECT_TRUE(p.Save());
    EXPECT_TRUE(p.Save());
  }
  QInfo saved("data/drivers/default/driver.ini");
  EXPECT_EQ(saved.GetInt("results.LeMansh.best0.laptime", 0), 90500);
  EXPECT_EQ(saved.GetInt("results.LeMansh.best1.laptime", 0), 91234);
  // The fallback of -1 tells a missing entry from a stored zero.
  EXPECT_FLOAT_EQ(saved.GetFloat("driving.LeMansh.odometer", -1), 0.0f);

  TempDir::WriteFile(dir.File("data/drivers/default/driver.ini"),
                     TempDir::ReadFile(dir.File("data/drivers/default/driver.ini")) +
                         "misc\n{\n  name=Ann\n  country=NL\n  age=31\n}\n");
  // The null name used above and "default" lead to the same folder, so this profile reads what the
  // first one saved.
  RDriverProfile back("default");
  back.SetTrackName("LeMans-24h");  // the same letters: the same entries
  EXPECT_TRUE(back.Load());
  EXPECT_STREQ(back.GetDisplayName().cstr(), "Ann");
  EXPECT_STREQ(back.GetCountry().cstr(), "NL");
  EXPECT_EQ(back.GetAge(), 31);
  EXPECT_EQ(back.GetResults().GetLapTime(0), 90500);
  EXPECT_STREQ(back.GetResults().GetCarID(1), "tovik_r1");
  EXPECT_FALSE(back.IsIniOpen());
}

TEST(RDriverProfile, WithoutATrackLoadAndSaveTouchNoTrackEntries) {
  TempDir dir;
  RDriverProfile p("default");
  // Without a track name Load returns false and leaves the ini open, whereas the successful Load
  // above ends with it closed.
  EXPECT_FALSE(p.Load());
  EXPECT_TRUE(p.IsIniOpen());
  EXPECT_FALSE(p.Save());
  EXPECT_FLOAT_EQ(p.GetOdometer(), 0.0f);
}
