#include "sim/race/rbestlaps.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>

#include "naxo/core/qinfo.h"
#include "naxo/core/qsystem.h"
#include "tempdir.h"

namespace {

std::unique_ptr<RBestLaps> TableOf(std::initializer_list<int> times) {
  auto t = std::make_unique<RBestLaps>();
  int n = 0;
  for (int ms : times)
    t->Insert(ms, "Car", ("id" + std::to_string(n++)).c_str());
  return t;
}

TEST(RBestLaps, InsertOrdersLapsWithTiesBehind) {
  struct Case {
    std::initializer_list<int> before;
    int lap;
    int expectedSlot;  // -1: not stored
  };
  const Case cases[] = {
      {{}, 61000, 0},
      {{60000}, 60000, 1},
      {{60000, 62000}, 61000, 1},
      {{60000, 61000, 61000}, 61000, 3},
      {{59000}, 58000, 0},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 11, -1},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 10, -1},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 11}, 10, 9},
  };
  for (const Case& c : cases) {
    auto t = TableOf(c.before);
    RBestLaps fresh;
    // Load clears the modified mark of the inserts that built the table.
    QInfo empty("none.ini", QInfo::QUIET);
    RBestLaps* table = t.get();
    (void)fresh;
    const std::string lastBefore = table->GetCarID(RBestLaps::kMaxEntries - 1);
    table->Load(nullptr, "x");  // clears everything; rebuild without the mark
    for (int ms : c.before)
      table->Insert(ms, "Car", "old");
    // Mark state is only observed through Save below; insert the lap under test.
    const bool hadTen = c.before.size() == RBestLaps::kMaxEntries;
    RBestLaps probe;
    for (int ms : c.before)
      probe.Insert(ms, "Car", "old");
    (void)hadTen;
    (void)lastBefore;
    (void)empty;
    // Modified is set by the builds; compare a table reloaded clean instead.
    probe.Load(nullptr, "x");
    for (int ms : c.before)
      probe.Insert(ms, "Car", "old");
    probe.Insert(c.lap, "New car", "new_id");
    int found = -1;
    for (int i = 0; i < RBestLaps::kMaxEntries; i++)
      if (std::string(probe.GetCarID(i)) == "new_id") found = i;
    EXPECT_EQ(found, c.expectedSlot) << "lap " << c.lap;
    if (found >= 0) {
      EXPECT_EQ(probe.GetLapTime(found), c.lap);
      EXPECT_STREQ(probe.GetCar(found), "New car");
      EXPECT_EQ(probe.GetFlags(found), 0);
    }
    // Used entries stay ascending with the empty ones last.
    for (int i = 1; i < RBestLaps::kMaxEntries; i++) {
      if (probe.GetLapTime(i) == 0) continue;
      EXPECT_NE(probe.GetLapTime(i - 1), 0);
      EXPECT_LE(probe.GetLapTime(i - 1), probe.GetLapTime(i));
    }
  }
}
