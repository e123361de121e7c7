/*
 * Drives a best-lap table through insert, save and load, and reads the results back through its
 * getters or from the ini file. The table has a fixed number of slots sorted by lap time, where a
 * time of 0 marks an empty slot. Storing a lap sets a modified flag, which saving and loading
 * clear. A helper saves the starting laps first, so that the flag then tells of the one insert
 * under test.
 */
#include "sim/race/rbestlaps.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "naxo/core/qinfo.h"
#include "naxo/core/qsystem.h"
#include "testsupport/tempdir.h"

namespace {

// A table holding the laps, saved once so that it starts unmodified.
void Build(RBestLaps* t, const std::vector<int>& laps, QInfo* ini) {
  for (int ms : laps)
    t->Insert(ms, "Old car", "old_car");
  t->Save(ini, "results");
}

TEST(RBestLaps, InsertPlacesLapsWithTiesBehindAndMarksOnlyChanges) {
  TempDir dir;
  struct Case {
    std::vector<int> before;
    int lap;
    int slot;  // -1: not stored
  };
  // A tie goes behind its equals: 61000 after 60000, 61000, 61000 lands in slot 3. In a full table
  // ending in 10, another 10 would thus need slot 10, past the last, and is refused. A lap of 0 is
  // refused even though it would sort first.
  const Case cases[] = {
      {{}, 61000, 0},
      {{60000}, 60000, 1},
      {{60000, 62000}, 61000, 1},
      {{60000, 61000, 61000}, 61000, 3},
      {{59000}, 58000, 0},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 11, -1},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 10, -1},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 11}, 10, 9},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 11}, 0, -1},
  };
  for (const Case& c : cases) {
    QInfo ini("bestlaps.ini", QInfo::QUIET);
    RBestLaps t;
    Build(&t, c.before, &ini);
    ASSERT_FALSE(t.IsModified());
    // Taken ahead of the insert, so the stored date can't be earlier even if the second changes in
    // between.
    const long long before = std::time(nullptr);
    t.Insert(c.lap, "New car", "new_car");
    int found = -1;
    for (int i = 0; i < RBestLaps::kMaxEntries; i++)
      if (std::string(t.GetCarID(i)) == "new_car") found = i;
    EXPECT_EQ(found, c.slot) << "lap " << c.lap;
    EXPECT_EQ(t.IsModified(), c.slot >= 0) << "lap " << c.lap;
    if (found >= 0) {
      EXPECT_EQ(t.GetLapTime(found), c.lap);
      EXPECT_STREQ(t.GetCar(found), "New car");
      EXPECT_EQ(t.GetFlags(found), 0);
      EXPECT_GE(t.GetDate(found), static_cast<int>(before));
    }
    // Used entries ascend, empty ones come last, ten at most.
    int used = 0;
    for (int i = 0; i < RBestLaps::kMaxEntries; i++) {
      if (t.GetLapTime(i) == 0) continue;
      used++;
      if (i > 0) {
        EXPECT_NE(t.GetLapTime(i - 1), 0);
        EXPECT_LE(t.GetLapTime(i - 1), t.GetLapTime(i));
      }
    }
    // A full table stays at ten: ten laps before and one stored make 11, capped to 10 below.
    const int expectUsed = static_cast<int>(c.before.size()) + (c.slot >= 0 ? 1 : 0);
    EXPECT_EQ(used, expectUsed > 10 ? 10 : expectUsed);
  }
}

TEST(RBestLaps, InsertShiftsAllFieldsAndDropsTheLast) {
  RBestLaps t;
  // Car i starts in slot i with 1000 * (i + 1) ms. Inserting 1500 into slot 1 moves Car 1 to slot
  // 2 and c8 with its 9000 to slot 9, and c9 falls off the end.
  for (int i = 0; i < 10; i++)
    t.Insert(1000 * (i + 1), ("Car " + std::to_string(i)).c_str(),
             ("c" + std::to_string(i)).c_str());
  t.Insert(1500, "Fast", "fast");
  EXPECT_EQ(t.GetLapTime(0), 1000);
  EXPECT_EQ(t.GetLapTime(1), 1500);
  EXPECT_STREQ(t.GetCarID(1), "fast");
  EXPECT_EQ(t.GetLapTime(2), 2000);
  EXPECT_STREQ(t.GetCar(2), "Car 1");
  EXPECT_STREQ(t.GetCarID(9), "c8");
  EXPECT_EQ(t.GetLapTime(9), 9000);
}

TEST(RBestLaps, SavesOnlyWhenModifiedAndLoadsBack) {
  TempDir dir;
  {
    QInfo ini("bestlaps.ini", QInfo::QUIET);
    RBestLaps t;
    t.Save(&ini, "results");
    t.SaveIfModified(&ini, "results");
  }
  // Nothing was modified: not even the file is written.
  EXPECT_FALSE(QFileExists("bestlaps.ini"));

  {
    QInfo ini("bestlaps.ini", QInfo::QUIET);
    RBestLaps t;
    // The slower lap goes in first, so the order in the file shows the sorting.
    t.Insert(83456, "Tovik R1", "tovik_r1");
    t.Insert(81000, "Other", "other");
    EXPECT_TRUE(t.Save(&ini, "results"));
    EXPECT_FALSE(t.IsModified());
  }
  ASSERT_TRUE(QFileExists("bestlaps.ini"));
  QInfo ini("bestlaps.ini");
  EXPECT_EQ(ini.GetInt("results.best0.laptime", 0), 81000);
  EXPECT_EQ(ini.GetInt("results.best1.laptime", 0), 83456);
  EXPECT_STREQ(ini.GetStringStatic("results.best1.car_id", ""), "tovik_r1");
  EXPECT_STREQ(ini.GetStringStatic("results.best1.car", ""), "Tovik R1");
  // The default of -1 tells a stored 0 from a missing key: empty slots are written too.
  EXPECT_EQ(ini.GetInt("results.best9.laptime", -1), 0);

  RBestLaps back;
  // This lap would sort ahead of both saved ones, so finding 81000 in slot 0 proves that loading
  // replaces the old contents.
  back.Insert(1, "x", "x");
  EXPECT_TRUE(back.Load(&ini, "results"));
  EXPECT_FALSE(back.IsModified());
  EXPECT_EQ(back.GetLapTime(0), 81000);
  EXPECT_STREQ(back.GetCar(1), "Tovik R1");
  EXPECT_STREQ(back.GetCarID(1), "tovik_r1");
  EXPECT_EQ(back.GetLapTime(2), 0);
  EXPECT_STREQ(back.GetCar(2), "");
}

TEST(RBestLaps, FlagsAndDatesSurviveALoadSaveRound) {
  TempDir dir;
  ASSERT_TRUE(TempDir::WriteFile("bestlaps.ini",
                                 "results\n{\n  best0\n  {\n    laptime=70000\n    date=-5\n"
                                 "    car=A\n    car_id=a\n    flags=7\n  }\n}\n"));
  QInfo ini("bestlaps.ini");
  RBestLaps t;
  t.Load(&ini, "results");
  EXPECT_EQ(t.GetFlags(0), 7);
  EXPECT_EQ(t.GetDate(0), -5);
  // Marks the table modified so that the save writes; being slower than 70000, it leaves slot 0 in
  // place.
  t.Insert(80000, "B", "b");
  t.Save(&ini, "results");
  QInfo again("bestlaps.ini");
  EXPECT_EQ(again.GetInt("results.best0.flags", 0), 7);
  EXPECT_EQ(again.GetInt("results.best0.date", 0), -5);
  EXPECT_EQ(again.GetInt("results.best1.laptime", 0), 80000);
}

}  // namespace
