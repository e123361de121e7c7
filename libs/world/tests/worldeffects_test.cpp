// Skid marks, rain and snow, the foreground fade and the callback node
// without drawing: strip filling and reuse, the skid-mark file against a
// fixture laid out by hand, hostile files, the rain boxes and the fade.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "naxo/core/qinfo.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"
#include "world/worldcallbacknode.h"
#include "world/worldforegroundnode.h"
#include "world/worldrainnode.h"
#include "world/worldscene.h"
#include "world/worldskidmarknode.h"

namespace {

// A file that is missing reads as an empty vector rather than failing. The settings test relies on
// this to show that no skids.bin was written, and the fixture tests check the size first so that a
// lost fixture cannot pass.
std::vector<char> ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Opening truncates what was there, so a short case leaves no tail of a longer one behind. The
// stream closes on return, so the bytes are on file before Load opens it.
void WriteBytes(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One skid-mark node with its own scene, settings and folder. Members are destroyed in reverse
// order, so the node goes before the settings and the scene it was given.
struct Skids {
  TempDir dir;
  WorldScene scene;
  std::unique_ptr<QInfo> ini;
  std::unique_ptr<WorldSkidmarkNode> node;
  // n is the number of points one strip can hold, not the number of strips, which stays at 100.
  explicit Skids(int n, bool enable = true, bool save = true) {
    TempDir::WriteFile(dir.File("fx.ini"), "fx\n{\nskid_mark_buffer=" + std::to_string(n) +
                                               "\nskid_mark_enable=" + (enable ? "1" : "0") +
                                               "\nskid_mark_save=" + (save ? "1" : "0") + "\n}\n");
    ini = std::make_unique<QInfo>(dir.File("fx.ini").c_str());
    node = std::make_unique<WorldSkidmarkNode>(&scene, "skidmark");
    node->Init(ini.get(), "fx", "shaders");
  }
  // The two strips the fixture file holds.
  void DriveFixture() {
    // The arguments are strip, position, intensity and width. Strip 0 gets three points and is
    // ended; strip 1 gets two and stays active, so the file holds one strip of each state.
    int s = node->AddPoint(-1, DVector3(0, 0, 0), 0.5f, 2);
    ASSERT_EQ(s, 0);
    node->AddPoint(s, DVector3(1, 0, 0), 0.5f, 2);
    node->AddPoint(s, DVector3(2, 0, 0), 0.5f, 2);
    node->EndStrip(s);
    const int t = node->AddPoint(-1, DVector3(0, 0, 5), 1, 1);
    ASSERT_EQ(t, 1);  // strip 0 is free again, but strip 1 was taken longer ago
    node->AddPoint(t, DVector3(0, 0, 6), 1, 1);
  }
};

TEST(WorldSkidmarkNode, StripsFillOneSlotBehindTheLastPoint) {
  Skids t(4);
  // Passing -1 takes a new strip. The number returned has to be kept for the points that follow.
  const int s = t.node->AddPoint(-1, DVector3(0, 0, 0), 1, 2);
  EXPECT_EQ(t.node->GetCount(s), 1);  // the first point only sets the end
  t.node->AddPoint(s, DVector3(0.1f, 0, 0), 1, 2);
  EXPECT_EQ(t.node->GetCount(s), 1);  // closer than about 0.22 m: ignored
  t.node->AddPoint(s, DVector3(1, 0, 0), 0, 2);
  EXPECT_EQ(t.node->GetCount(s), 1);  // no intensity: ignored
  t.node->AddPoint(s, DVector3(1, 0, 0), 0.8f, 2);
  ASSERT_EQ(t.node->GetCount(s), 2);
  // With a count of 2 the newest point is in slot 0: each accepted point fills slot count - 2, so
  // a strip has one drawable slot fewer than its count. Driving along +x with width 2 puts the
  // left edge at z +1 and the right edge at z -1.
  const WorldSkidmarkNode::Point& p = t.node->GetPoints(s)[0];
  EXPECT_FLOAT_EQ(p.left[2], 1.0f);  // half the width to the left of the way driven
  EXPECT_FLOAT_EQ(p.right[2], -1.0f);
  EXPECT_FLOAT_EQ(p.left[0], 1.0f);
  EXPECT_FLOAT_EQ(p.intensity, 0.8f);

  // The last drawable slot follows the wheel; the caller's vector stays.
  const DVector3 wheel(1.5f, 0, 0);
  // UpdateEnd rewrites slot count - 2 in place and adds no point: x goes from 1 to 1.5 and the
  // intensity from 0.8 to 0.3. The mark is laid 0.01 above the wheel, and that lift must not show
  // up in the wheel's own y.
  t.node->UpdateEnd(s, wheel, 0.3f, 2);
  EXPECT_EQ(wheel.y, 0.0f);
  EXPECT_FLOAT_EQ(t.node->GetPoints(s)[0].left[1], 0.01f);
  EXPECT_FLOAT_EQ(t.node->GetPoints(s)[0].left[0], 1.5f);
  EXPECT_FLOAT_EQ(t.node->GetPoints(s)[0].intensity, 0.3f);
  EXPECT_EQ(t.node->GetCount(s), 2);

  // A full strip goes on in a new one, which starts with its end only.
  t.node->AddPoint(s, DVector3(2, 0, 0), 1, 2);
  t.node->AddPoint(s, DVector3(3, 0, 0), 1, 2);
  ASSERT_EQ(t.node->GetCount(s), 4);
  // The points at x 2 and 3 brought the count to 4, the size of the strip. This one no longer
  // fits, so the old strip is ended and the caller must go on with the number returned.
  const int next = t.node->AddPoint(s, DVector3(4, 0, 0), 1, 2);
  EXPECT_NE(next, s);
  EXPECT_FALSE(t.node->IsActive(s));
  EXPECT_EQ(t.node->GetCount(next), 1);
}

TEST(WorldSkidmarkNode, EndingAStripFadesItsEndOnlyPastTwoPoints) {
  Skids t(10);
  const int a = t.node->AddPoint(-1, DVector3(0, 0, 0), 1, 1);
  t.node->AddPoint(a, DVector3(1, 0, 0), 1, 1);
  // Two points make a single drawable slot. Fading it would wipe out the whole mark, so its
  // intensity stays at 1.
  t.node->EndStrip(a);
  EXPECT_FLOAT_EQ(t.node->GetPoints(a)[0].intensity, 1.0f);
  EXPECT_FALSE(t.node->IsActive(a));
  const int b = t.node->AddPoint(-1, DVector3(0, 0, 0), 1, 1);
  for (int x = 1; x <= 3; x++)
    t.node->AddPoint(b, DVector3(static_cast<float>(x), 0, 0), 1, 1);
  // Four points fill slots 0 to 2. Ending sets just the last of them, slot 2, to zero, so the mark
  // runs out between slots 1 and 2.
  t.node->EndStrip(b);
  EXPECT_FLOAT_EQ(t.node->GetPoints(b)[2].intensity, 0.0f);
  EXPECT_FLOAT_EQ(t.node->GetPoints(b)[1].intensity, 1.0f);
}

TEST(WorldSkidmarkNode, NewStripsTakeAFreeStripBeforeOneStillInUse) {
  Skids t(4);
  // 99 wheels hold strips 0..98; strip 99 is the only free one left after a
  // strip is ended and taken again.
  for (int i = 0; i < 100; i++)
    EXPECT_EQ(t.node->NewStrip(), i);
  // Strip 42 is neither the first nor the oldest, so getting it back proves that being free counts
  // before age. It then becomes the newest, which leaves strip 0 as the oldest in use.
  t.node->EndStrip(42);
  EXPECT_EQ(t.node->NewStrip(), 42);  // not strip 0, which a wheel still writes
  // All in use: the one taken longest ago goes.
  EXPECT_EQ(t.node->NewStrip(), 0);
  // Strip numbers outside 0..99 (from a replay file too) are refused.
  for (int bad : {-2, 100, 1000}) {
    EXPECT_EQ(t.node->TakeStrip(bad), -1) << bad;
    EXPECT_EQ(t.node->AddPoint(bad, DVector3(0, 0, 0), 1, 1), -1) << bad;
    // EndStrip and UpdateEnd return nothing to check; the loop shows that they leave a bad number
    // alone instead of indexing with it.
    t.node->EndStrip(bad);
    t.node->UpdateEnd(bad, DVector3(0, 0, 0), 1, 1);
  }
  EXPECT_EQ(t.node->TakeStrip(-1), -1);  // -1 means a new strip only when adding a point
  // Strip 7 is still in use here, yet naming it takes it over and empties it. Unlike AddPoint,
  // TakeStrip sets no first point, so the count is 0 and not 1.
  EXPECT_EQ(t.node->TakeStrip(7), 7);
  EXPECT_EQ(t.node->GetCount(7), 0);
}

TEST(WorldSkidmarkNode, SaveWritesTheFixtureByteForByteAndLoadReadsItBack) {
  Skids t(4);
  t.DriveFixture();
  ASSERT_TRUE(t.node->Save(t.dir.Path().c_str()));
  const std::vector<char> fixture = ReadBytes(TOVIK_TEST_DATA "/skids_two_strips.bin");
  // The size is checked before the contents, so a fixture that could not be read stops the test
  // here.
  ASSERT_EQ(fixture.size(), 2256u);
  EXPECT_EQ(ReadBytes(t.dir.File("skids.bin")), fixture);

  // The reading node needs the same strip size of 4, since a file written with another size is
  // refused.
  Skids other(4);
  WriteBytes(other.dir.File("skids.bin"), fixture);
  ASSERT_TRUE(other.node->Load(other.dir.Path().c_str()));
  EXPECT_EQ(other.node->GetCount(0), 3);
  EXPECT_EQ(other.node->GetCount(1), 2);
  // Strip 1 was never ended, and the file keeps that state.
  EXPECT_TRUE(other.node->IsActive(1));
  // Strip 1 runs along +z with width 1, so its left edge lies half a unit towards -x.
  EXPECT_FLOAT_EQ(other.node->GetPoints(1)[0].left[0], -0.5f);
  EXPECT_FLOAT_EQ(other.node->GetLastPoint(0)[0], 2.0f);
}

TEST(WorldSkidmarkNode, LoadRefusesBadFilesAndKeepsTheMarksItHas) {
  const std::vector<char> good = ReadBytes(TOVIK_TEST_DATA "/skids_two_strips.bin");
  ASSERT_EQ(good.size(), 2256u);
  // Overwrites four bytes in a copy of the good file, lowest byte first whatever the host's byte
  // order, so each case differs from a valid file in one number.
  auto withInt = [&](size_t offset, int32_t v) {
    std::vector<char> b = good;
    for (int i = 0; i < 4; i++)
      b[offset + static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xff);
    return b;
  };
  struct Case {
    const char* what;
    std::vector<char> bytes;
  };
  // The version is at offset 0, the strip size at 4 and the counts start at 1616, four bytes for
  // each strip. The fixture's strip size is 4, so a count of 5 is the first one too large.
  std::vector<Case> cases = {{"version 99", withInt(0, 99)},
                             {"another N", withInt(4, 8)},
                             {"negative count", withInt(1616 + 4 * 5, -1)},
                             {"count above N", withInt(1616 + 4 * 2, 5)},
                             {"huge count", withInt(1616, 0x7fffffff)}};
  // Adds each proper prefix of the file, from empty to one byte short, so the end falls once at
  // each possible place, inside numbers as well as between them.
  for (size_t n = 0; n < good.size(); n++)
    cases.push_back({"truncated", std::vector<char>(good.begin(), good.begin() + static_cast<long>(n))});
  Skids t(4);
  // This single mark is what a refused file must leave alone. All cases run on the same node, so a
  // partial change made by an earlier one would still show later.
  const int s = t.node->AddPoint(-1, DVector3(9, 0, 9), 1, 1);
  for (const Case& c : cases) {
    WriteBytes(t.dir.File("skids.bin"), c.bytes);
    // The checks are fatal because there are more than two thousand cases, and one broken rule
    // could otherwise report thousands of times.
    ASSERT_FALSE(t.node->Load(t.dir.Path().c_str())) << c.what << " " << c.bytes.size();
    ASSERT_EQ(t.node->GetCount(s), 1) << c.what;
    ASSERT_FLOAT_EQ(t.node->GetLastPoint(s)[0], 9.0f) << c.what;
  }
  // Written with N 4, read by a node of 8: ignored.
  WriteBytes(t.dir.File("skids.bin"), good);
  // The node of 8 is pointed at the other fixture's folder; its own holds no file.
  Skids bigger(8);
  EXPECT_FALSE(bigger.node->Load(t.dir.Path().c_str()));
  EXPECT_FALSE(bigger.node->Load((t.dir.Path() + "/missing").c_str()));
}

TEST(WorldSkidmarkNode, SavingFollowsTheSettingsAndOnlyIntoAPlainTrackFolder) {
  // Switching the marks off overrides the buffer size: 1000 is asked for and the strips get no
  // points.
  Skids off(1000, false);
  EXPECT_EQ(off.node->GetPointsPerStrip(), 0);
  EXPECT_TRUE(off.node->Save(off.dir.Path().c_str()));  // nothing to keep
  EXPECT_TRUE(ReadBytes(off.dir.File("skids.bin")).empty());
  EXPECT_EQ(off.node->AddPoint(-1, DVector3(0, 0, 0), 1, 1), 0);  // recorded nowhere, no crash
  Skids noSave(10, true, false);
  // With saving off, Save reports false although marks are enabled, whereas a disabled node
  // reports true. Neither result alone tells a caller that a file was written.
  EXPECT_FALSE(noSave.node->Save(noSave.dir.Path().c_str()));
  Skids on(10);
  EXPECT_FALSE(on.node->Save((on.dir.Path() + "/no/such/folder").c_str()));

  qstring folder;
  // The name is joined to the base with one slash. Names that are empty, consist of dots or
  // contain either kind of slash are refused, since \"../../etc\" for instance would lead out of
  // data/tracks.
  ASSERT_TRUE(WorldSkidmarkNode::TrackFolder("data/tracks", "tovik_ring", &folder));
  EXPECT_STREQ(folder.cstr(), "data/tracks/tovik_ring");
  for (const char* bad : {"", ".", "..", "../../etc", "a/b", "a\\b", "/abs"})
    EXPECT_FALSE(WorldSkidmarkNode::TrackFolder("data/tracks", bad, &folder)) << bad;
}

TEST(WorldRainNode, SettingsClampTheBoxAndFallBackToStreaksInThisBuild) {
  TempDir dir;
  TempDir::WriteFile(dir.File("r.ini"),
                     "renderer\n{\nrain\n{\nmethod=1\nparticles_per_box=20000\n}\n}\n");
  QInfo ini(dir.File("r.ini").c_str());
  WorldScene scene;
  WorldRainNode rain(&scene, "rain");
  // The capture has to exist before LoadSettings, which is where the clamping warning is raised.
  WarningCapture warnings;
  rain.LoadSettings(&ini, "renderer.rain", "shaders");
  EXPECT_EQ(rain.GetParticlesPerBox(), 10900);
  EXPECT_EQ(warnings.Count("WorldRainNode: renderer.rain.particles_per_box is 20000, max is 10900; "
                           "clamping"),
            1);
  EXPECT_EQ(rain.GetMethod(), WorldRainNode::METHOD_STREAKS);
  // The fallback is written to the log file and not raised as a warning, so it is looked for
  // there.
  EXPECT_NE(TempDir::ReadFile("QLOG.txt").find("WorldRainNode:LoadSettings; "
                                                "method=PARTICLES_BOXES but Cg support is off - "
                                                "reverting"),
            std::string::npos);
  // Textures: five at most.
  for (int i = 0; i < 5; i++)
    EXPECT_TRUE(rain.AddTexture(nullptr));
  // A null texture takes up a place like any other, so five of them fill the table and the sixth
  // is refused.
  EXPECT_FALSE(rain.AddTexture(nullptr));
  EXPECT_EQ(warnings.Count("WorldRainNode:AddTexture(); out of textures"), 1);
}

TEST(WorldRainNode, RainAndSnowSetTheirParameters) {
  WorldScene scene;
  WorldRainNode node(&scene, "rain");
  EXPECT_FLOAT_EQ(node.GetLevel(), 1.0f);
  EXPECT_FLOAT_EQ(node.GetFallVelocity()[1], 8.5f);
  const struct {
    bool snow;
    float alpha, fall, width, length;
  } cases[] = {{false, 0.1f, 6.5f, 0.01f, 0.25f}, {true, 0.2f, 1.2f, 0.05f, 0.07f}};
  // One node goes from rain to snow, so each setter must replace all the values the other left.
  // Alpha stays at its preset although the level is 0.3.
  for (const auto& c : cases) {
    if (c.snow)
      node.SetSnow(0.3f);
    else
      node.SetRain(0.3f);
    EXPECT_EQ(node.IsSnow(), c.snow);
    EXPECT_FLOAT_EQ(node.GetAlpha(), c.alpha);
    EXPECT_FLOAT_EQ(node.GetFallVelocity()[1], c.fall);
    EXPECT_FLOAT_EQ(node.GetParticleWidth(), c.width);
    EXPECT_FLOAT_EQ(node.GetStreakLength(), c.length);
    EXPECT_FLOAT_EQ(node.GetLevel(), 0.3f);
  }
}

TEST(WorldRainNode, LevelGivesTheBoxesAndCameraSpeedFadesThem) {
  WorldScene scene;
  WorldRainNode node(&scene, "rain");
  node.SetRain(1);
  const float a = node.GetAlpha();
  // The level is multiplied by 20 boxes and the last box carries the fraction. 0.52 gives 10.4, so
  // 11 boxes with the last at 0.4; 0.5004 gives 10.008, and so small a rest gets no box of its
  // own.
  const struct {
    float level;
    int boxes;
    float lastAlpha;
  } cases[] = {{0.5f, 10, 1.0f}, {0.52f, 11, 0.4f}, {0.5004f, 10, 1.0f}, {1.0f, 20, 1.0f},
               {0.0f, 0, 0.0f}};
  for (const auto& c : cases) {
    node.SetLevel(c.level);
    EXPECT_EQ(node.DrawnBoxes(), c.boxes) << c.level;
    // With no boxes the last index would be -1.
    if (c.boxes > 0) {
      EXPECT_NEAR(node.BoxAlpha(c.boxes - 1, 0), a * c.lastAlpha, 1e-4f) << c.level;
      EXPECT_FLOAT_EQ(node.BoxAlpha(0, 0), a) << c.level;
    }
  }
  node.SetLevel(1);
  // 0.5 m a frame at 60 frames is 30 m/s: half; 0.83 m a frame and more: gone.
  EXPECT_FLOAT_EQ(node.BoxAlpha(0, 0.5f * 60), a * 0.5f);
  EXPECT_FLOAT_EQ(node.BoxAlpha(0, 0.834f * 60), 0.0f);
}

TEST(WorldForegroundNode, FadeFollowsItsTargetAndDarkensOnlyPastHalf) {
  WorldScene scene;
  WorldForegroundNode fgr(&scene, "fgr");
  fgr.SetFade(1);
  fgr.FadeTo(0);
  int steps = 0;
  // The step limit turns a fade that never arrives into a failed check instead of an endless loop.
  while (fgr.GetLevel() >= 0.1f && steps < 10000) {
    fgr.Update(0.001f);
    steps++;
  }
  EXPECT_NEAR(steps, 1150, 5);  // about 1.15 s of 1 ms steps
  // The alpha is twice the part of the level above 0.5, times the scale: 0.75 gives 0.5, and a
  // level of 1 at scale 0.5 gives 0.5 too. A level of 0.3 would come out at -0.4 and is held at 0.
  const struct {
    float level, scale, alpha;
  } cases[] = {{0.5f, 1, 0}, {0.3f, 1, 0}, {0.75f, 1, 0.5f}, {1, 0.5f, 0.5f}, {1, 1, 1}};
  for (const auto& c : cases) {
    fgr.SetFade(c.level);
    fgr.SetAlphaScale(c.scale);
    EXPECT_FLOAT_EQ(fgr.DrawAlpha(), c.alpha) << c.level;
  }
}

}  // namespace
