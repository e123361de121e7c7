// The four-lane Magic Formula against each tyre's own scalar evaluation: every output bit equal,
// for the demo tyre and for coefficient sets that switch on the rarely used terms, over random
// and extreme inputs.
#include "sim/vehicle/rpacejkalanes.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <random>
#include <string>

#include "sim/vehicle/rpacejka.h"

namespace {

std::string DemoTyre() {
  return (std::filesystem::path(TOVIK_SOURCE_DIR) / "data" / "cars" / "tovik_r1" /
          "tyre_205_60r15.tir")
      .string();
}

RPacejka Mf52(const char* tir) {
  RPacejka p;
  p.ImportTir(tir);
  p.r0 = 0.313f;
  p.fz0 = 4000;
  return p;
}

// The demo tyre with the terms it leaves at zero set: horizontal shifts of the combined-slip
// weights, their curvatures and the slip-induced lateral shift.
RPacejka WithRareTerms(const char* tir, float scale) {
  RPacejka p = Mf52(tir);
  p.rhx1 = 0.002f * scale;
  p.rhy1 = -0.003f * scale;
  p.rhy2 = 0.001f;
  p.rex1 = -0.4f * scale;
  p.rex2 = 0.1f;
  p.rey1 = 0.3f * scale;
  p.rey2 = -0.05f;
  p.rvy1 = 0.05f * scale;
  p.rvy2 = 0.01f;
  p.rvy3 = -0.2f;
  p.rvy4 = 90;
  p.rvy5 = 1.9f;
  p.rvy6 = 10;
  return p;
}

struct Inputs {
  float load, slipAngle, slipRatio, camber;
};

bool SameBits(float a, float b) {
  return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b) ||
         (std::isnan(a) && std::isnan(b));
}

// Runs the four tyres through the lanes and each copy through its own Calculate, and compares.
void ExpectLanesEqualScalar(RPacejka tyres[4], const Inputs in[4]) {
  RPacejka scalar[4] = {tyres[0], tyres[1], tyres[2], tyres[3]};
  RPacejka* lanes[4] = {&tyres[0], &tyres[1], &tyres[2], &tyres[3]};
  RPacejkaLanes four;
  ASSERT_TRUE(four.Build(lanes));
  for (int k = 0; k < 4; k++) {
    tyres[k].SetInputs(in[k].load, in[k].slipAngle, in[k].slipRatio, in[k].camber);
    scalar[k].SetInputs(in[k].load, in[k].slipAngle, in[k].slipRatio, in[k].camber);
    scalar[k].Calculate();
  }
  four.Calculate();
  for (int k = 0; k < 4; k++) {
    const RPacejka& a = tyres[k];
    const RPacejka& b = scalar[k];
    const float got[7] = {a.GetFx(),
                          a.GetFy(),
                          a.GetMz(),
                          a.GetMaxFx(),
                          a.GetMaxFy(),
                          a.GetLongitudinalStiffness(),
                          a.GetLateralStiffness()};
    const float want[7] = {b.GetFx(),
                           b.GetFy(),
                           b.GetMz(),
                           b.GetMaxFx(),
                           b.GetMaxFy(),
                           b.GetLongitudinalStiffness(),
                           b.GetLateralStiffness()};
    for (int o = 0; o < 7; o++)
      ASSERT_TRUE(SameBits(got[o], want[o]))
          << "lane " << k << " output " << o << ": " << got[o] << " vs " << want[o] << " (load "
          << in[k].load << " kN, slip angle " << in[k].slipAngle << ", slip ratio "
          << in[k].slipRatio << ", camber " << in[k].camber << ")";
  }
}

TEST(RPacejkaLanesTest, EveryLaneGivesItsTyresOwnBits) {
  const std::string tir = DemoTyre();
  const RPacejka demo = Mf52(tir.c_str());
  // Lanes of one tyre, of mixed tyres, and of tyres with the rare terms in some lanes only.
  const RPacejka sets[3][4] = {
      {demo, demo, demo, demo},
      {demo, WithRareTerms(tir.c_str(), 1), demo, WithRareTerms(tir.c_str(), -2)},
      {WithRareTerms(tir.c_str(), 1), WithRareTerms(tir.c_str(), 0.5f),
       WithRareTerms(tir.c_str(), -1), WithRareTerms(tir.c_str(), 3)}};
  std::mt19937 rng(23);
  std::uniform_real_distribution<float> load(0.0f, 12.0f), angle(-40.0f, 40.0f),
      ratio(-100.0f, 100.0f), camber(-8.0f, 8.0f), unit(0.0f, 1.0f);
  for (const auto& set : sets) {
    for (int round = 0; round < 20000; round++) {
      RPacejka tyres[4] = {set[0], set[1], set[2], set[3]};
      Inputs in[4];
      for (Inputs& i : in) {
        i = {load(rng), angle(rng), ratio(rng), camber(rng)};
        // Small slips often: the car runs near zero slip most of the time.
        if (unit(rng) < 0.3f) i.slipAngle *= 0.01f;
        if (unit(rng) < 0.3f) i.slipRatio *= 0.01f;
      }
      ExpectLanesEqualScalar(tyres, in);
      if (HasFatalFailure()) return;
    }
  }
}

TEST(RPacejkaLanesTest, ExtremeInputsGiveTheScalarBitsToo) {
  const std::string tir = DemoTyre();
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float edge[] = {0.0f, -0.0f, 1e-30f, -1e-30f, 1e-7f, -3.0f, 1e30f, -1e30f, inf, -inf, nan};
  const RPacejka tyre[4] = {Mf52(tir.c_str()), WithRareTerms(tir.c_str(), 1), Mf52(tir.c_str()),
                            WithRareTerms(tir.c_str(), -1)};
  for (float e : edge) {
    // Each input in turn takes the edge value; the other lanes keep ordinary values.
    for (int which = 0; which < 4; which++) {
      RPacejka tyres[4] = {tyre[0], tyre[1], tyre[2], tyre[3]};
      Inputs in[4] = {{4, 2, 3, 1}, {3, -5, -8, 0}, {5, 0.1f, 0.2f, -2}, {2, 30, 60, 4}};
      for (int k = 0; k < 4; k++) {
        float* field[4] = {&in[k].load, &in[k].slipAngle, &in[k].slipRatio, &in[k].camber};
        *field[which] = e;
      }
      ExpectLanesEqualScalar(tyres, in);
      if (HasFatalFailure()) return;
    }
  }
}

TEST(RPacejkaLanesTest, OnlyFourMagicFormulaTyresBuild) {
  RPacejka mf = Mf52(DemoTyre().c_str());
  RPacejka p89;  // the '89 set is the default model
  RPacejka v2006 = mf;
  v2006.SetModel(RPacejka::PACEJKA2006);
  RPacejkaLanes lanes;
  RPacejka* four[4] = {&mf, &mf, &mf, &mf};
  EXPECT_TRUE(lanes.Build(four));
  EXPECT_TRUE(lanes.IsBuilt());
  four[2] = &p89;
  EXPECT_FALSE(lanes.Build(four));
  EXPECT_FALSE(lanes.IsBuilt());
  four[2] = &v2006;
  EXPECT_FALSE(lanes.Build(four));
  four[2] = nullptr;
  EXPECT_FALSE(lanes.Build(four));
}

}  // namespace
