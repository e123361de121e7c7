// The soft limiter's three pieces, its identity and knees that cannot make a curve.
#include "physics/psoftlimiter.h"

#include <gtest/gtest.h>

#include "testsupport/warningcapture.h"

namespace {

TEST(PSoftLimiter, PiecesOfTheCurve) {
  PSoftLimiter def;
  PSoftLimiter shot;
  shot.Set(0.4f, 0.3f, 0.65f, 0.7f, 2.5f);
  PSoftLimiter identity;
  identity.Set(0.1f, 0.5f, 0.9f, 0.5f, 8);
  identity.Reset();
  const struct {
    const PSoftLimiter* curve;
    float x, want;
  } cases[] = {
      {&def, 2.5f, 2.5f},  // middle piece of the default
      {&def, 6, 6},        // past the range: unchanged
      {&def, 1, 1},
      {&shot, 0.5f, 0.375f},            // first piece, slope 0.75
      {&shot, 1.25f, 1.15f},            // middle piece, slope 1.6
      {&shot, 2.0f, 2.0714286f},        // last piece
      {&shot, 2.5f, 2.5f},              // the end of the range maps onto itself
      {&shot, 3, 3},
      {&identity, 0.3f, 0.3f},
      {&identity, 5.5f, 5.5f},
      {&identity, 7.9f, 7.9f},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(c.curve->Evaluate(c.x), c.want, 1e-5) << c.x;
  EXPECT_FLOAT_EQ(identity.GetScale(), 8);
}

TEST(PSoftLimiter, KneesThatDoNotRiseGiveTheIdentity) {
  for (const float x2 : {0.4f, 0.3f, 1.0f}) {
    WarningCapture w;
    PSoftLimiter c;
    c.Set(0.4f, 0.3f, x2, 0.7f, 2);
    EXPECT_EQ(w.Count("PSoftLimiter:Set()"), 1) << x2;
    for (const float x : {0.1f, 0.9f, 1.7f})
      EXPECT_FLOAT_EQ(c.Evaluate(x), x) << x2;
  }
}

}  // namespace
