// Road noise against a second generator written in Python from the same description, and the
// octave settings: dead zones, mirrored inputs, range checks.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "sim/vehicle/rperlin2d.h"
#include "testsupport/command.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"

// Both sides walk the kinds and points in the same order, because the script's output is matched
// to them only by position.
TEST(RoadNoiseTest, AgreesWithTheIndependentGenerator) {
  TempDir dir;
  const float points[][2] = {{0, 0},     {3.7f, 12.25f}, {0.5f, 0.5f}, {101.3f, 7.9f},
                             {12, 0.01f}, {250.6f, 981.2f}, {-3, 5},   {1e-3f, 44.4f},
                             {7.77f, 7.77f}, {600, 1}};
  std::string input;
  for (int kind : {1, 0})
    for (const auto& p : points) input += std::to_string(kind) + " " + std::to_string(p[0]) + " " + std::to_string(p[1]) + "\n";
  // The file must be closed before the command runs, since buffered text might otherwise not have
  // reached the disk when the shell opens it as the script's input.
  FILE* f = std::fopen("in.txt", "w");
  ASSERT_TRUE(f);
  std::fputs(input.c_str(), f);
  std::fclose(f);
  const std::string script = std::string(TOVIK_SOURCE_DIR) + "/sim/vehicle/tests/noise_ref.py";
  std::istringstream out(tsRunCommand("/usr/bin/python3 '" + script + "' < in.txt"));
  int compared = 0;
  for (int kind : {1, 0}) {
    RPerlin2D noise(kind);
    for (const auto& p : points) {
      double expected = 0;
      ASSERT_TRUE(out >> expected) << "the reference gave too few values";
      EXPECT_NEAR(noise.Evaluate(p[0], p[1]), expected, 2e-4) << kind << " at " << p[0] << "," << p[1];
      compared++;
    }
  }
  // Two kinds times ten points.
  EXPECT_EQ(compared, 20);
}

// Each axis is mirrored on its own, and the comparison is exact, with no tolerance.
TEST(RoadNoiseTest, MirroredInputsGiveTheSameValue) {
  RPerlin2D noise(RPerlin2D::SIMPLEX);
  EXPECT_EQ(noise.Evaluate(-3, 5), noise.Evaluate(3, 5));
  EXPECT_EQ(noise.Evaluate(2.5f, -8), noise.Evaluate(2.5f, 8));
}

TEST(RoadNoiseTest, DeadZoneOfAnOctave) {
  // One octave at frequency 1: find the plain values first, then put a threshold on them.
  RPerlin2D plain(RPerlin2D::VALUE);
  plain.SetOctaves(1);
  RPerlin2D dead(RPerlin2D::VALUE);
  dead.SetOctaves(1);
  dead.SetThreshold(0, 0.2f);
  int seen = 0;
  for (float x = 0.3f; x < 40; x += 1.7f) {
    const float n = plain.Evaluate(x, 2.2f);
    const float d = dead.Evaluate(x, 2.2f);
    // The dead zone shifts what lies outside it towards zero instead of cutting it off: 0.5
    // becomes 0.3, -0.5 becomes -0.3 and 0.1 becomes 0, so the output has no jump at the
    // threshold.
    const float expected = n > 0.2f ? n - 0.2f : (n < -0.2f ? n + 0.2f : 0);
    EXPECT_FLOAT_EQ(d, expected) << x;
    // Counts the samples the threshold really changed; noise that was 0 everywhere would pass the
    // comparison above without testing anything.
    if (n != expected) seen++;
  }
  EXPECT_GT(seen, 5);
}

TEST(RoadNoiseTest, OctaveSettingsAreChecked) {
  RPerlin2D noise(RPerlin2D::SIMPLEX);
  noise.SetOctaves(5);
  EXPECT_EQ(noise.GetOctaves(), 4);
  // With two octaves the setters accept only 0 and 1, so the indices 2 and -1 below fall just
  // outside either end.
  noise.SetOctaves(2);
  WarningCapture warnings;
  noise.SetFrequency(2, 9);
  noise.SetAmplitude(-1, 9);
  EXPECT_EQ(warnings.Count("RPerlin2D:SetFrequency(); octave 2 out of range (0..1)"), 1);
  EXPECT_EQ(warnings.Count("RPerlin2D:SetAmplitude(); octave -1 out of range (0..1)"), 1);
  // The refused 9 left no trace: octave 2 still has 1 * 2^2 = 4. The getter answers for octaves
  // beyond the count in use, and with base 3 octave 3 gives 3 * 2^3 = 24.
  EXPECT_EQ(noise.GetFrequency(2), 4);
  noise.SetBaseFrequency(3);
  EXPECT_FLOAT_EQ(noise.GetFrequency(3), 24);
  noise.SetPersistence(0.25f);
  EXPECT_FLOAT_EQ(noise.GetPersistencePower(2), 0.0625f);
  noise.SetSpare(1, 7);
  EXPECT_EQ(noise.GetSpare(1), 7);
  // An index past the four possible octaves reads as 0.
  EXPECT_EQ(noise.GetSpare(5), 0);
}
