/*
 * Checks how RStandings orders, limits and clears its entries. Entries are made by hand, handed
 * over with SetEntries after SetKind, sorted, and read back as a list of car indices. Filling from
 * a scene is tested only for an empty or null one.
 */
#include "sim/race/rstandings.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sim/race/rscene.h"

namespace {

using E = RStandings::Entry;

E Laps(int car, int laps, int time) {
  E e;
  e.carIndex = car;
  e.laps = laps;
  e.time = time;
  return e;
}

// Reduces the table to its car indices, so that an expected order can be written as a plain list.
std::vector<int> Order(const RStandings& s) {
  std::vector<int> out;
  for (int i = 0; i < s.GetCount(); i++)
    out.push_back(s.GetEntry(i).carIndex);
  return out;
}

TEST(RStandings, SortsByKind) {
  struct Case {
    int kind;
    std::vector<E> entries;
    std::vector<int> order;
  };
  E d0, d1, d2;
  d0.carIndex = 0;
  d0.distance = 500;
  d1.carIndex = 1;
  d1.distance = 900;
  d2.carIndex = 2;
  d2.distance = 700;
  E b0, b1, b2, b3;
  b0.carIndex = 0;
  b0.bestLap = 0;  // no best lap: last
  b1.carIndex = 1;
  b1.bestLap = 61000;
  b2.carIndex = 2;
  b2.bestLap = 60000;
  b3.carIndex = 3;
  b3.bestLap = 99999998;
  // Kind 0 ranks by laps and then time, 1 by the larger distance, 2 by the smaller best lap with 0
  // behind even 99999998. Kind 7 orders these entries as kind 2 does. In the first case slot 0 is
  // exchanged with slot 2, which carries car 0 behind its equal, car 1.
  const Case cases[] = {
      // Equal laps and times in slot order 2, 2, 3: the exchange sort is not stable.
      {0, {Laps(0, 2, 100), Laps(1, 2, 100), Laps(2, 3, 100)}, {2, 1, 0}},
      // More laps first, then the smaller line time.
      {0, {Laps(0, 1, 100), Laps(1, 2, 300), Laps(2, 2, 200)}, {2, 1, 0}},
      {0, {Laps(0, 2, 100), Laps(1, 2, 100)}, {0, 1}},
      {1, {d0, d1, d2}, {1, 2, 0}},
      {2, {b0, b1, b2, b3}, {2, 1, 3, 0}},
      {7, {b0, b1, b2}, {2, 1, 0}},
      {0, {}, {}},
  };
  for (const Case& c : cases) {
    RStandings s;
    s.SetKind(c.kind);
    s.SetEntries(c.entries.data(), static_cast<int>(c.entries.size()));
    s.Sort();
    EXPECT_EQ(Order(s), c.order) << "kind " << c.kind;
  }
}

TEST(RStandings, ClearAndCapacity) {
  std::vector<E> many(60);
  for (int i = 0; i < 60; i++)
    many[i] = Laps(i, i, 0);
  RStandings s;
  s.SetKind(1);
  // Entries beyond kMaxEntries are dropped.
  s.SetEntries(many.data(), 60);
  EXPECT_EQ(s.GetCount(), RStandings::kMaxEntries);
  s.Clear();
  EXPECT_EQ(s.GetCount(), 0);
  // Clear also puts the kind back to 0.
  EXPECT_EQ(s.GetKind(), 0);
}

TEST(RStandings, FillOfAnEmptySceneHasNoEntries) {
  auto scene = std::make_unique<RScene>(nullptr, nullptr);
  RStandings s;
  s.Fill(scene.get());
  EXPECT_EQ(s.GetCount(), 0);
  s.Fill(nullptr);
  EXPECT_EQ(s.GetCount(), 0);
}

}  // namespace
