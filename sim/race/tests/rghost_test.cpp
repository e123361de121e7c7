// Ghost laps: keys by lap time, interpolation between them, and GHST files against an
// independent writer and reader (rply.py, from the byte layout).
#include "sim/race/rghost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "sim/race/tests/support/racefixture.h"
#include "testsupport/command.h"
#include "testsupport/tempdir.h"

namespace {

// Runs the helper script and returns what it printed. The arguments go into a command line as they
// are, so callers put their own quotes around file paths.
std::string Python(const std::string& args) {
  return tsRunCommand("/usr/bin/python3 '" TOVIK_SOURCE_DIR "/sim/race/tests/rply.py' " + args);
}

// Makes y twice x, so one number fixes the position and a mix-up of the two axes shows. The
// rotation stays as RGhostKey sets it, and the four suspension values are equal.
RGhostKey Key(float x, int flags, float susp) {
  RGhostKey k;
  k.pos = DVector3(x, 2 * x, 0);
  k.flags = flags;
  for (float& s : k.susp)
    s = susp;
  return k;
}

// Keys sit at index t / 100, so the 100 ms interval and the limit of 6000 keys bound a ghost to
// times below 600000 ms.
TEST(RGhost, KeysAreStoredByLapTimeUpToTheLimit) {
  RGhost g;
  EXPECT_EQ(g.GetInterval(), 100);
  // A lap of 61.05 s: keys 0..610.
  for (int t = 0; t <= 61050; t++)
    if (g.IsKeyTime(t)) g.Record(t, Key(static_cast<float>(t), 0, 0));
  EXPECT_EQ(g.GetCount(), 611);
  MessageCapture warnings;
  // Time 599900 is index 5999, the last slot. The count jumps from 611 to 6000 although the slots
  // between were not recorded here: it is the highest index plus one, not the number of Record
  // calls.
  EXPECT_TRUE(g.Record(599900, Key(1, 0, 0)));
  EXPECT_EQ(g.GetCount(), 6000);
  // Index 6000 is one past the end: Record refuses it with a warning, and neither the count nor
  // the last key changes.
  EXPECT_FALSE(g.Record(600000, Key(2, 0, 0)));
  EXPECT_TRUE(warnings.Contains("RGhost:Record(t 600000); out of keys"));
  EXPECT_EQ(g.GetCount(), 6000);
  EXPECT_FLOAT_EQ(g.GetKey(5999).pos.x, 1);
}

TEST(RGhost, InterpolationBetweenKeys) {
  RGhost g;
  // The neutral key has the identity rotation, w = 1, so a caller gets a usable orientation even
  // from an empty ghost.
  EXPECT_FLOAT_EQ(g.Interpolate(50).rot.w, 1);  // no keys: the neutral key
  EXPECT_FLOAT_EQ(g.Interpolate(50).pos.x, 0);
  g.Record(0, Key(0, 0, 0.2f));
  g.Record(100, Key(10, 1, 0.4f));
  g.Record(200, Key(30, 0, 0.6f));
  // Position and suspension are blended linearly, but flags can't be blended and come from the
  // nearer key. At t = 25 x is 0 + 0.25 * 10 = 2.5. At 50 the tie goes to the earlier key, flags
  // 0, and at 51 the later key's 1 takes over.
  struct Case {
    int t;
    float x, susp;
    int flags;
  } cases[] = {
      {0, 0, 0.2f, 0},   {25, 2.5f, 0.25f, 0}, {50, 5, 0.3f, 0},  // halfway: the first key's flags
      {51, 5.1f, 0.302f, 1}, {100, 10, 0.4f, 1}, {150, 20, 0.5f, 1},
      {200, 30, 0.6f, 0}, {260, 30, 0.6f, 0},  // past the last key: the last key
      {99999, 30, 0.6f, 0},
  };
  for (const Case& c : cases) {
    const RGhostKey k = g.Interpolate(c.t);
    EXPECT_NEAR(k.pos.x, c.x, 1e-4f) << c.t;
    EXPECT_NEAR(k.pos.y, 2 * c.x, 1e-4f) << c.t;
    EXPECT_NEAR(k.susp[3], c.susp, 1e-5f) << c.t;
    EXPECT_EQ(k.flags, c.flags) << c.t;
  }
  // Orientation: halfway between a quarter turn about y and none.
  RGhost r;
  RGhostKey a, b;
  // The angle goes in as radians, pi / 2, and ToAxisAngle gives degrees back, hence 45 for the
  // halfway point.
  b.rot.FromAxisAngle(DVector3(0, 1, 0), 1.5707964f);
  r.Record(0, a);
  r.Record(100, b);
  DVector3 axis;
  EXPECT_NEAR(r.Interpolate(50).rot.ToAxisAngle(axis), 45.0f, 0.01f);
}

TEST(RGhost, FilesRoundTripWithTheLayout) {
  TempDir dir;
  // Ours, read by Python.
  RGhost g;
  // Each key takes 48 bytes: three position values, four rotation values with w first, the flags
  // and four suspension values, 4 bytes each. With the 20-byte header that makes 20 + 3 * 48 =
  // 164, the number in the dump. Flags alternate so the middle row differs from its neighbours.
  for (int k = 0; k < 3; k++)
    g.Record(100 * k, Key(static_cast<float>(k), k % 2, 0.5f));
  // The lap time is set apart from the keys: 61050 is kept although the last key is at 200 ms.
  g.SetLapTime(61050);
  ASSERT_TRUE(g.Save(dir.File("ours.ghost").c_str()));
  EXPECT_EQ(Python("ghost-dump '" + dir.File("ours.ghost") + "'"),
            "GHST 1 3 61050 DATA 164\n"
            "0 0 0 1 0 0 0 0 0.5 0.5 0.5 0.5\n"
            "1 2 0 1 0 0 0 1 0.5 0.5 0.5 0.5\n"
            "2 4 0 1 0 0 0 0 0.5 0.5 0.5 0.5\n");
  // Python's, read by us.
  ASSERT_EQ(Python("ghost-write '" + dir.File("py.ghost") + "'"), "");
  RGhost p;
  ASSERT_TRUE(p.Load(dir.File("py.ghost").c_str()));
  EXPECT_EQ(p.GetCount(), 3);
  EXPECT_EQ(p.GetLapTime(), 61050);
  EXPECT_EQ(p.GetInterval(), 100);
  EXPECT_FLOAT_EQ(p.GetKey(2).pos.y, 4);
  EXPECT_EQ(p.GetKey(1).flags, 1);
  // The last suspension value of the last key is the final field in the file, so a wrong key size
  // or field order would show here.
  EXPECT_FLOAT_EQ(p.GetKey(2).susp[3], 2.3f);
  // Copies take count, lap time and keys.
  RGhost c;
  c.CopyFrom(p);
  EXPECT_EQ(c.GetCount(), 3);
  EXPECT_FLOAT_EQ(c.GetKey(1).pos.x, 1);
}

TEST(RGhost, DamagedFilesAreRefusedAndLeaveTheGhost) {
  TempDir dir;
  // Builds a ghost file in memory: tag at byte 0, version at 4, key count at 8, lap time at 12,
  // data tag at 16, then zeroed keys from byte 20. The count in the header and the number of keys
  // really present are separate parameters, so that a header can disagree with its contents.
  auto file = [](const char* tag, int version, int count, const char* data, int keys) {
    std::vector<std::uint8_t> f(20 + 48 * static_cast<size_t>(keys), 0);
    std::memcpy(f.data(), tag, 4);
    std::memcpy(f.data() + 4, &version, 4);
    std::memcpy(f.data() + 8, &count, 4);
    const int lap = 5000;
    std::memcpy(f.data() + 12, &lap, 4);
    std::memcpy(f.data() + 16, data, 4);
    return f;
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* warning;
  } cases[] = {
      {"not a ghost", file("GHSX", 1, 1, "DATA", 1), "no GHST header. Not a ghost file?"},
      {"version 2", file("GHST", 2, 1, "DATA", 1), "version mismatch; 2 vs wanted 1"},
      {"no data chunk", file("GHST", 1, 1, "DATX", 1), "no DATA chunk. Not a ghost file?"},
      {"more keys than the file holds", file("GHST", 1, 5, "DATA", 4), "does not match"},
      {"negative count", file("GHST", 1, -1, "DATA", 0), "does not match"},
      {"short header", std::vector<std::uint8_t>{'G', 'H', 'S', 'T', 1, 0}, "too short"},
  };
  // One key and a lap time of 42 differ from the 5000 in the built files, so a Load that changed
  // the ghost before finding the damage would be noticed.
  RGhost g;
  g.Record(0, Key(7, 0, 0));
  g.SetLapTime(42);
  for (const Case& c : cases) {
    // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
    // before Load opens the file.
    std::ofstream(dir.File("bad.ghost"), std::ios::binary)
        .write(reinterpret_cast<const char*>(c.bytes.data()),
               static_cast<std::streamsize>(c.bytes.size()));
    // A fresh capture for each case keeps an earlier case's warning from satisfying a later one.
    MessageCapture warnings;
    EXPECT_FALSE(g.Load(dir.File("bad.ghost").c_str())) << c.what;
    EXPECT_TRUE(warnings.Contains(c.warning)) << c.what;
    EXPECT_EQ(g.GetCount(), 1) << c.what;
    EXPECT_EQ(g.GetLapTime(), 42) << c.what;
  }
  // Too many keys: the first 6000 are taken.
  auto big = file("GHST", 1, 6001, "DATA", 6001);
  // Here the header count agrees with the file size, so the size check passes and the key limit is
  // what applies. Load still succeeds, with a warning and one key fewer.
  std::ofstream(dir.File("big.ghost"), std::ios::binary)
      .write(reinterpret_cast<const char*>(big.data()), static_cast<std::streamsize>(big.size()));
  MessageCapture warnings;
  EXPECT_TRUE(g.Load(dir.File("big.ghost").c_str()));
  EXPECT_TRUE(warnings.Contains("too many keys in file. Max=6000"));
  EXPECT_EQ(g.GetCount(), 6000);
  // Save does not create missing folders; it returns false.
  EXPECT_FALSE(g.Save(dir.File("no/such/dir.ghost").c_str()));
  EXPECT_FALSE(g.Load(dir.File("missing.ghost").c_str()));
}

}  // namespace
