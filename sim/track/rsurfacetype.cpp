/*
 * Translates surface kinds to names and back, and fills a surface's ground record from its
 * settings, including a newly built noise generator.
 */
#include "sim/track/rsurfacetype.h"

#include <cstring>

#include "naxo/core/qdebug.h"

namespace {

// The position is the kind's number, so the order must match the enum.
constexpr const char* kNames[RSurfaceType::KIND_COUNT] = {
    "road", "grass", "gravel", "stone", "water", "kerb", "ice", "snow", "mud", "sand"};

}  // namespace

const char* RSurfaceType::SurfaceTypeName(int t) {
  if (t < 0 || t >= KIND_COUNT) {
    qwarn("RSurfaceType:SurfaceTypeName(%d) out of range", t);
    return "unknownsurf";
  }
  return kNames[t];
}

// The comparison is case-sensitive, so the caller passes lower case.
int RSurfaceType::FindType(const char* lowerName) {
  for (int i = 0; i < KIND_COUNT; i++)
    if (std::strcmp(kNames[i], lowerName) == 0) return i;
  return -1;
}

// Must run again after a setting changes. Each call replaces the generator, so earlier copies of
// ground.noise must not be used afterwards.
void RSurfaceType::UpdateGroundSurface() {
  ground.frictionFactor = gripFactor;
  ground.rollingResistanceFactor = rollingResistanceFactor;
  ground.dragCoefficient = viscosity;
  ground.bumpAmplitude = roadNoise;
  ground.steerNoise = steerNoise;
  ground.type = type;
  ground.roadNode = -1;
  noise = std::make_unique<RPerlin2D>(RPerlin2D::SIMPLEX);
  if (noiseOctaves > 0) {
    noise->SetOctaves(noiseOctaves);
    for (int i = 0; i < noiseOctaves && i < kMaxOctaves; i++) {
      noise->SetFrequency(i, noiseFrequency[i]);
      // A zero amplitude leaves the generator's own value in place.
      if (noiseAmplitude[i] != 0) noise->SetAmplitude(i, noiseAmplitude[i]);
    }
    for (int i = 0; i < kMaxOctaves; i++) noise->SetThreshold(i, noiseThreshold[i]);
  }
  ground.noise = noise.get();
}
