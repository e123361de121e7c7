/*
 * Set works out slope and offset for the pieces of the curve; Evaluate picks a piece by x / scale
 * and scales the result back.
 */
#include "physics/psoftlimiter.h"

#include "naxo/core/qdebug.h"

PSoftLimiter::PSoftLimiter() {
  Set(0.3f, 0.3f, 0.7f, 0.7f, 5);
}

void PSoftLimiter::Reset() {
  x1 = y1 = 0.2f;
  x2 = y2 = 0.7f;
  s1 = s2 = s3 = 1;
  o2 = o3 = 0;
}

void PSoftLimiter::Set(float kx1, float ky1, float kx2, float ky2, float newScale) {
  // Knees that do not rise would divide by zero; such a curve is the identity.
  if (!(kx1 > 0 && kx1 < kx2 && kx2 < 1) || !(newScale > 0)) {
    // The negated tests also send NaN knees or scale here.
    qwarn("PSoftLimiter:Set(); knees (%g, %g) (%g, %g) scale %g unusable; identity", kx1, ky1,
          kx2, ky2, newScale);
    if (newScale > 0) scale = newScale;
    Reset();
    return;
  }
  x1 = kx1;
  y1 = ky1;
  x2 = kx2;
  y2 = ky2;
  scale = newScale;
  s1 = y1 / x1;
  s2 = (y2 - y1) / (x2 - x1);
  // The offsets make neighbouring pieces meet at the knees: (0.2, 0.1) and (0.6, 0.5) give s2 = 1
  // and o2 = -0.1.
  o2 = y1 - x1 * s2;
  s3 = (1 - y2) / (1 - x2);
  o3 = y2 - x2 * s3;
}

float PSoftLimiter::Evaluate(float x) const {
  const float b = x / scale;
  if (b < x1) return scale * b * s1;
  if (b < x2) return scale * (b * s2 + o2);
  if (b > 1) return scale * b;
  return scale * (b * s3 + o3);
}
