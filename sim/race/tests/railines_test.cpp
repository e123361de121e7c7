/*
 * Checks the table of AI driving lines: filling it from a track's splines, loading and saving its
 * ini files, and smoothing it across the start. Most cases build a plain straight table with
 * Straight and write small files with WriteAIFile, so the expected numbers can be worked out by
 * hand. Files are found through a track folder and a car id, with ai/default.ini as the fallback.
 * Lines that no load has touched keep the defaults set by the allocation, which several tests use
 * to show that nothing was read.
 */
#include "sim/race/railines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "naxo/core/qinfo.h"
#include "naxo/core/qsystem.h"
#include "sim/track/rsplinerep.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"

namespace {

// An ai file of the listed velocities (u 0.25 on every line).
void WriteAIFile(const std::string& path, const std::vector<float>& v, float scale = 1.0f) {
  std::string text = "global\n{\n  scale_velocity=" + std::to_string(scale) + "\n}\nlines\n{\n";
  for (size_t i = 0; i < v.size(); i++)
    text += "  line" + std::to_string(i) + "\n  {\n    u_racingline=0.25\n    u_overtake=0.75\n" +
            "    velocity=" + std::to_string(v[i]) + "\n  }\n";
  text += "}\n";
  // A fatal assertion returns only from this helper, not from the test that called it, and needs
  // the function to return void.
  ASSERT_TRUE(TempDir::WriteFile(path, text));
}

// Makes n lines that are 10 wide and one unit apart along z.
void Straight(RAILines* l, int n) {
  ASSERT_TRUE(l->Allocate(n));
  for (int i = 0; i < n; i++) {
    l->GetLine(i)->left = DVector3(0, 0, static_cast<float>(i));
    l->GetLine(i)->right = DVector3(10, 0, static_cast<float>(i));
  }
}

TEST(RAILines, FromSplinesOfTheDemoTrackCopiesEveryLineWithDefaults) {
  QInfo ini((std::string(TOVIK_SOURCE_DIR) + "/data/tracks/tovik_ring/spline.ini").c_str());
  RSplineRep splines;
  ASSERT_TRUE(splines.Load(&ini));
  // Keeps the loop below from passing on an empty or nearly empty table.
  ASSERT_GT(splines.GetLineCount(), 50);
  RAILines lines;
  lines.FromSplines(splines);
  ASSERT_EQ(lines.GetCount(), splines.GetLineCount());
  for (int i = 0; i < lines.GetCount(); i++) {
    const RAILine* l = lines.GetLine(i);
    const RSplineLine* s = splines.GetLine(i);
    EXPECT_EQ(l->left.x, s->cp0.x);
    EXPECT_EQ(l->right.z, s->cp1.z);
    // The spline gives just the two edge points, so the width has to be the distance between them.
    EXPECT_FLOAT_EQ(l->width, (s->cp1 - s->cp0).Length());
    EXPECT_GT(l->width, 5.0f);
    EXPECT_EQ(l->u_racingline, 0.5f);
    EXPECT_EQ(l->velocity, 15.0f);
    EXPECT_EQ(l->flags, 0);
  }
  lines.Allocate(0);
  EXPECT_EQ(lines.GetCount(), 0);
}

TEST(RAILines, LoadScalesTheDefaultFileToTheCarsTopSpeedAndOwnFilesBySquaredScale) {
  TempDir dir;
  ASSERT_TRUE(QMakeDir("ai"));
  struct Case {
    const char* file;  // written file name
    float fileScale, iniScale;
    float want[3];
  };
  // The default file is stretched so that its fastest line, 40, meets the top speed of 50: 10
  // becomes 10 * 50 / 40 = 12.5, then is multiplied by both scales. A car's own file ignores the
  // top speed and uses the square of the scales' product: 10 * (2 * 1)^2 = 40, while 2 * 0.5 = 1
  // leaves 10 unchanged.
  const Case cases[] = {
      {"default", 1.0f, 1.0f, {12.5f, 25.0f, 50.0f}},
      {"default", 2.0f, 1.0f, {25.0f, 50.0f, 100.0f}},
      {"default", 1.0f, 0.5f, {6.25f, 12.5f, 25.0f}},
      {"mycar", 1.0f, 1.0f, {10.0f, 20.0f, 40.0f}},
      {"mycar", 2.0f, 1.0f, {40.0f, 80.0f, 160.0f}},
      {"mycar", 2.0f, 0.5f, {10.0f, 20.0f, 40.0f}},
  };
  for (const Case& c : cases) {
    // Both files go before each case, since a leftover from the case before could be loaded
    // instead of the one under test.
    std::remove("ai/default.ini");
    std::remove("ai/mycar.ini");
    WriteAIFile(std::string("ai/") + c.file + ".ini", {10, 20, 40}, c.fileScale);
    TempDir::WriteFile("main.ini",
                       "ai\n{\n  scale_velocity=" + std::to_string(c.iniScale) + "\n}\n");
    QInfo main("main.ini");
    RAILines lines;
    Straight(&lines, 3);
    ASSERT_TRUE(lines.Load(".", "mycar", 0, 50.0f, &main)) << c.file;
    for (int i = 0; i < 3; i++)
      EXPECT_FLOAT_EQ(lines.GetLine(i)->velocity, c.want[i]) << c.file << " " << c.fileScale;
    EXPECT_EQ(lines.GetLine(1)->u_racingline, 0.25f);
    EXPECT_EQ(lines.GetLine(1)->u_overtake, 0.75f);
  }
}

TEST(RAILines, LoadReadsTheSplinesCountAndLeavesTheFileAsItWas) {
  TempDir dir;
  ASSERT_TRUE(QMakeDir("ai"));
  WriteAIFile("ai/mycar.ini", std::vector<float>(150, 30.0f));
  const std::string before = TempDir::ReadFile("ai/mycar.ini");
  RAILines lines;
  Straight(&lines, 200);
  ASSERT_TRUE(lines.Load(".", "mycar", 0, 50.0f, nullptr));
  EXPECT_EQ(lines.GetCount(), 200);
  EXPECT_EQ(lines.GetLine(149)->velocity, 30.0f);
  EXPECT_EQ(lines.GetLine(150)->velocity, 0.0f);
  EXPECT_EQ(lines.GetLine(199)->u_racingline, 0.0f);
  // Loading must not write the file back, even when its line count differs from the table's.
  EXPECT_EQ(TempDir::ReadFile("ai/mycar.ini"), before);
}

TEST(RAILines, LoadRefusesGhostsMissingFilesAndUnsafeIds) {
  TempDir dir;
  RAILines lines;
  Straight(&lines, 3);
  {
    WarningCapture w;
    EXPECT_FALSE(lines.Load(".", "mycar", 0, 50.0f, nullptr));
    EXPECT_EQ(w.Count("No AI found for track ., car mycar (also no ai/default.ini)"), 1);
  }
  ASSERT_TRUE(QMakeDir("ai"));
  WriteAIFile("ai/mycar.ini", {10, 20, 40});
  // These values differ from mycar.ini so that the result tells which of the two files was read.
  WriteAIFile("ai/default.ini", {1, 1, 1});
  // Both files exist by now, so the refusal comes from the flag 0x20000 alone.
  EXPECT_FALSE(lines.Load(".", "mycar", 0x20000, 50.0f, nullptr));
  TempDir::WriteFile("main.ini", "ai\n{\n  load_ai_lines=0\n}\n");
  QInfo off("main.ini");
  EXPECT_FALSE(lines.Load(".", "mycar", 0, 50.0f, &off));
  // The defaults stay when nothing is read.
  EXPECT_EQ(lines.GetLine(0)->velocity, 15.0f);
  // An id naming another folder reads the default file instead.
  ASSERT_TRUE(lines.Load(".", "../ai/mycar", 0, 50.0f, nullptr));
  // The default file's fastest line, 1, is scaled up to 50. Had mycar.ini been read through the
  // odd path, the value would be 10.
  EXPECT_FLOAT_EQ(lines.GetLine(0)->velocity, 50.0f);
  // Save has no fallback: it refuses such an id outright.
  EXPECT_FALSE(lines.Save(".", "../x"));
}

TEST(RAILines, SaveAndLoadRoundTrip) {
  TempDir dir;
  RAILines lines;
  Straight(&lines, 40);
  // Every line gets its own position and speed, so a shifted or swapped line would show.
  // Velocities run up to 51.345, above the top speed of 50 given to Load, which also shows that a
  // car's own file is not fitted to that speed.
  for (int i = 0; i < 40; i++) {
    lines.GetLine(i)->u_racingline = 0.1f + 0.02f * static_cast<float>(i);
    lines.GetLine(i)->u_overtake = 0.9f - 0.01f * static_cast<float>(i);
    lines.GetLine(i)->velocity = 12.345f + static_cast<float>(i);
    lines.GetLine(i)->flags = i % 3;
  }
  ASSERT_TRUE(lines.Save(".", "mycar"));  // makes the ai folder
  RAILines back;
  Straight(&back, 40);
  ASSERT_TRUE(back.Load(".", "mycar", 0, 50.0f, nullptr));
  for (int i = 0; i < 40; i++) {
    EXPECT_FLOAT_EQ(back.GetLine(i)->u_racingline, lines.GetLine(i)->u_racingline);
    EXPECT_FLOAT_EQ(back.GetLine(i)->u_overtake, lines.GetLine(i)->u_overtake);
    // A small tolerance is allowed for the velocity's trip through the file.
    EXPECT_NEAR(back.GetLine(i)->velocity, lines.GetLine(i)->velocity, 1e-4f);
    EXPECT_EQ(back.GetLine(i)->flags, lines.GetLine(i)->flags);
  }
  QInfo file("ai/mycar.ini");
  EXPECT_EQ(file.GetInt("lines.count", 0), 40);
}

TEST(RAILines, SmoothStartFinishBlendsAroundTheStartAndStaysInBounds) {
  RAILines lines;
  Straight(&lines, 100);
  for (int i = 0; i < 100; i++) {
    lines.GetLine(i)->u_racingline = static_cast<float>(i) / 100.0f;
    lines.GetLine(i)->velocity = static_cast<float>(i);
  }
  lines.SmoothStartFinish(3);
  // A = line 96 (u 0.96, v 96), B = line 2 (u 0.02, v 2); k / 6 of the way.
  const int changed[] = {97, 98, 99, 0, 1};
  for (int k = 1; k <= 5; k++) {
    const RAILine* l = lines.GetLine(changed[k - 1]);
    EXPECT_FLOAT_EQ(l->u_racingline, 0.96f + (0.02f - 0.96f) * static_cast<float>(k) / 6.0f);
    EXPECT_FLOAT_EQ(l->velocity, 96.0f + (2.0f - 96.0f) * static_cast<float>(k) / 6.0f);
  }
  // The two anchor lines and the first line beyond them must keep their values.
  EXPECT_EQ(lines.GetLine(96)->velocity, 96.0f);
  EXPECT_EQ(lines.GetLine(2)->velocity, 2.0f);
  EXPECT_EQ(lines.GetLine(3)->velocity, 3.0f);

  // Too short a table (the count equal to n, or no lines at all) is left alone.
  for (int n : {0, 3}) {
    RAILines small;
    Straight(&small, n);
    WarningCapture w;
    small.SmoothStartFinish(3);
    // The text stops after the number, so the rest of the message is left unchecked.
    EXPECT_EQ(w.Count("not enough spline lines available to smooth (only " + std::to_string(n)), 1);
    // With n = 0 there is no line whose default could be compared.
    if (n) {
      EXPECT_EQ(small.GetLine(0)->velocity, 15.0f);
    }
  }
}

}  // namespace
