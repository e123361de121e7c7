/*
 * Checks table columns, cell positions and the logging of graph values, none of which needs a
 * window here. Fields hold values and columns refer to fields by index, so fields are added first.
 * The graph test writes a log with one object and reads it back with another. Bad indexes and full
 * tables are expected to warn and carry on, so the tests count the warnings.
 */
#include "naxo/app/qtabler.h"

#include <gtest/gtest.h>

#include "naxo/app/qmultigraph.h"
#include "naxo/app/qtablepositions.h"
#include "naxo/core/qrect.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"

namespace {

TEST(TableTest, ColumnsFollowEachOtherFromTheStart) {
  QTabler t;
  const int name = t.AddField("name");
  const int time = t.AddField("time");
  t.SetValue(name, "Eva");
  t.SetValue(time, "1:02.5");
  t.SetX(50);
  t.AddColumn(name, 100);
  t.AddColumn(time, 80);
  EXPECT_EQ(t.GetColumnX(0), 50);
  // A column starts where the ones before it end: 50 + 100 = 150.
  EXPECT_EQ(t.GetColumnX(1), 150);
  EXPECT_STREQ(t.GetColumnValue(1), "1:02.5");
  EXPECT_STREQ(t.GetColumnName(0), "name");
  WarningCapture warnings;
  EXPECT_EQ(t.GetColumnX(2), 0);
  EXPECT_EQ(t.GetColumnValue(-1), nullptr);
  t.AddColumn(25, 10);  // no such field: refused, never read later
  EXPECT_EQ(t.GetColumnCount(), 2);
  for (int i = 2; i < QTabler::kMaxFields; i++)
    t.AddField("f");
  // The loop above starts at 2 because two fields already exist, so the table is now full. The
  // refusal returns 0, which is also the index of the first field, so only the warning tells them
  // apart.
  EXPECT_EQ(t.AddField("one too many"), 0);
  // One each for the two bad column indexes, the unknown field and the field too many.
  EXPECT_EQ(warnings.Total(), 4);
}

TEST(TableTest, PositionsShareTheWidthByRatio) {
  struct Case {
    int total;
    std::vector<int> ratios;
    // Widths are rounded down: 100 shared 1 to 2 gives 33 and 66, and the pixel left over goes to
    // no column.
    std::vector<int> widths;
  } cases[] = {{300, {1, 1, 1}, {100, 100, 100}}, {100, {1, 2}, {33, 66}}};
  for (const Case& c : cases) {
    QTablePositions p(10, 20, c.total, c.ratios.data(), static_cast<int>(c.ratios.size()), 15);
    for (size_t i = 0; i < c.widths.size(); i++)
      EXPECT_EQ(p.GetWidth(static_cast<int>(i)), c.widths[i]) << c.total << " " << i;
  }
  const int ratios[2] = {1, 2};
  QTablePositions p(10, 20, 100, ratios, 2, 15);
  QRect cell;
  EXPECT_FALSE(p.Next(&cell));
  // True marks the last cell of a row. The call after it starts the next row at y 20 + 15 = 35.
  EXPECT_TRUE(p.Next(&cell));
  EXPECT_EQ(cell.x, 10 + 33);
  EXPECT_EQ(cell.width, 66);
  EXPECT_FALSE(p.Next(&cell));
  EXPECT_EQ(cell.y, 35);  // the second row
  WarningCapture warnings;
  const int zero[25] = {};
  // The sum of the ratios is 0, so no width can be worked out by dividing by it, and 25 columns
  // exceed the limit, which cuts the count to 20.
  QTablePositions flat(0, 0, 0, zero, 25, 10);
  EXPECT_EQ(warnings.Total(), 3);
  EXPECT_EQ(flat.GetCount(), 20);
}

TEST(TableTest, GraphLogReadsBack) {
  TempDir dir;
  {
    // The inner scope destroys the writing graph, and so finishes with the log, before the same
    // file is loaded below.
    QMultiGraph graph("graph.log");
    ASSERT_TRUE(graph.IsLogOpen());
    for (int i = 0; i < 5; i++) {
      graph.Log("rpm", 1000.0f * static_cast<float>(i));
      graph.Log("speed", static_cast<float>(i) / 2);
    }
  }
  // NO_LOG opens the graph for reading back without starting a log of its own.
  QMultiGraph graph("graph.log", QMultiGraph::NO_LOG);
  ASSERT_TRUE(graph.Load());
  // The two names alternate in the log, yet each collects its own values; series are numbered by
  // first appearance.
  ASSERT_EQ(graph.GetSeriesCount(), 2);
  EXPECT_STREQ(graph.GetName(0), "rpm");
  EXPECT_EQ(graph.GetCount(0), 5);
  EXPECT_FLOAT_EQ(graph.GetMax(0), 4000);
  EXPECT_FLOAT_EQ(graph.GetMin(1), 0);
  EXPECT_FLOAT_EQ(graph.GetValue(1, 3), 1.5f);
  // A graph without values returns the starting minimum, which sits high so that ordinary values
  // replace it.
  EXPECT_FLOAT_EQ(QMultiGraph("x", QMultiGraph::NO_LOG).GetMin(0), 99999);

  // 21 names and 1001 values: the extra ones are refused.
  std::string text;
  for (int i = 0; i < 21; i++)
    text += "s" + std::to_string(i) + " 1\n";
  for (int i = 0; i < 1001; i++)
    text += "s0 2\n";
  TempDir::WriteFile("big.log", text);
  QMultiGraph big("big.log", QMultiGraph::NO_LOG);
  WarningCapture warnings;
  ASSERT_TRUE(big.Load());
  EXPECT_EQ(big.GetSeriesCount(), 20);
  EXPECT_EQ(big.GetCount(0), 1000);
  EXPECT_EQ(warnings.Count("Variable count overflow for 's20'"), 1);
  // The first loop already gave s0 one value, so it is offered 1002 and the last two are refused.
  EXPECT_EQ(warnings.Count("Value overflow for 's0'"), 2);
  QMultiGraph missing("nothing.log", QMultiGraph::NO_LOG);
  EXPECT_FALSE(missing.Load());
}

}  // namespace
