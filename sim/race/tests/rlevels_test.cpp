/*
 * Checks how race levels are read from ini keys and how a lookup resolves an index that is missing
 * or out of range. Each test writes its ini files inside a fresh temporary folder, opens them as a
 * QInfo and builds RLevels from that, so the files must exist before the QInfo does. Get falls
 * back to level zero, while GetEntry reports a gap as null.
 */
#include "sim/race/rlevels.h"

#include <gtest/gtest.h>

#include "naxo/core/qinfo.h"
#include "sim/race/rlevel.h"
#include "support/racefixture.h"
#include "testsupport/tempdir.h"

namespace {

TEST(RLevels, WithoutAnyLevelsThereIsLevelZero) {
  TempDir dir;
  WriteIni("main.ini", {{"race.level", "0"}});
  QInfo ini("main.ini");
  RLevels levels(&ini);
  ASSERT_EQ(levels.GetCount(), 1);
  RLevel* l = levels.Get(0);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->index, 0);
  EXPECT_STREQ(l->name.cstr(), "");
  EXPECT_FLOAT_EQ(l->grip, 1.0f);
  EXPECT_FLOAT_EQ(l->torque, 1.0f);
  EXPECT_EQ(l->systemModelSwitch, 1);
}

TEST(RLevels, LookupFallsBackToLevelZero) {
  TempDir dir;
  // The keys skip level 2, so the count is the highest index plus one, 3 + 1 = 4, and not the
  // three levels that are named.
  WriteIni("main.ini", {{"levels.level0.name", "Easy"},
                        {"levels.level1.name", "Club"},
                        {"levels.level1.grip", "0.9"},
                        {"levels.level3.name", "Pro"},
                        {"levels.level3.torque", "1.2"},
                        {"levels.level3.system_model_switch", "0"}});
  QInfo ini("main.ini");
  RLevels levels(&ini);
  EXPECT_EQ(levels.GetCount(), 4);
  EXPECT_EQ(levels.GetEntry(2), nullptr);
  struct Case {
    int requested;
    int got;
  } cases[] = {{0, 0}, {1, 1}, {2, 0}, {3, 3}, {12, 0}, {-1, 0}, {4, 0}};
  for (const Case& c : cases) {
    RLevel* l = levels.Get(c.requested);
    ASSERT_NE(l, nullptr) << c.requested;
    EXPECT_EQ(l->index, c.got) << c.requested;
  }
  EXPECT_STREQ(levels.Get(3)->name.cstr(), "Pro");
  EXPECT_FLOAT_EQ(levels.Get(3)->torque, 1.2f);
  EXPECT_EQ(levels.Get(3)->systemModelSwitch, 0);
  EXPECT_FLOAT_EQ(levels.Get(1)->grip, 0.9f);
}

TEST(RLevels, LevelWithoutNameHasAnEmptyName) {
  TempDir dir;
  // A single key is enough to create a level: index 5 gives a count of 6, and its torque keeps the
  // default 1.0.
  WriteIni("main.ini", {{"levels.level5.grip", "0.8"}});
  QInfo ini("main.ini");
  RLevels levels(&ini);
  EXPECT_EQ(levels.GetCount(), 6);
  RLevel* l = levels.GetEntry(5);
  ASSERT_NE(l, nullptr);
  EXPECT_STREQ(l->name.cstr(), "");
  EXPECT_FLOAT_EQ(l->grip, 0.8f);
  EXPECT_FLOAT_EQ(l->torque, 1.0f);
}

TEST(RLevels, MainIniFallbackSuppliesLevels) {
  TempDir dir;
  WriteIni("race.ini", {{"levels.level0.grip", "0.7"}});
  WriteIni("tovik.ini", {{"levels.level2.name", "Hard"}});
  QInfo* ini = new QInfo("race.ini");
  ini->SetFallback(new QInfo("tovik.ini"));
  RLevels levels(ini);
  // Level 0 comes from the main file and level 2 from the fallback, so the count of 3 spans both.
  EXPECT_EQ(levels.GetCount(), 3);
  EXPECT_FLOAT_EQ(levels.Get(0)->grip, 0.7f);
  ASSERT_NE(levels.GetEntry(2), nullptr);
  EXPECT_STREQ(levels.GetEntry(2)->name.cstr(), "Hard");
  delete ini;
}

}  // namespace
