// RSurfaceType: what a piece of road is made of (kind, grip, rolling resistance, roughness, dust,
// skid switches), read from the "surfaces" group of special.ini and bound to model materials by
// name patterns. Owned by the track's surface table; the wheels read it through ray-cast hits.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/vehicle/rgroundsurface.h"
#include "sim/vehicle/rperlin2d.h"

class RSurfaceType {
 public:
  enum { ROAD, GRASS, GRAVEL, STONE, WATER, KERB, ICE, SNOW, MUD, SAND, KIND_COUNT };
  enum { FLAG_NO_SKID_SOUND = 1, FLAG_NO_SKID_MARKS = 2 };
  static constexpr int kMaxOctaves = 4;

  static const char* SurfaceTypeName(int type);
  // The kind whose name equals the lower-case text; -1 when none does.
  static int FindType(const char* lowerName);

  // The record a wheel reads and the road-noise generator, built from the fields above.
  void UpdateGroundSurface();

  std::uint8_t type = ROAD;
  std::uint8_t subtype = 0;
  std::uint8_t flags = 0;
  std::uint8_t index = 0;
  float gripFactor = 1;
  float rollingResistanceFactor = 1;
  float viscosity = 0;
  float roadNoise = 0;
  float steerNoise = 0;
  float dustColor[3] = {1, 1, 1};
  // Road-noise octaves; a count of 0 keeps the generator's defaults.
  int noiseOctaves = 0;
  float noiseFrequency[kMaxOctaves] = {};
  float noiseAmplitude[kMaxOctaves] = {};
  float noiseThreshold[kMaxOctaves] = {};
  RGroundSurface ground;
  // A simplex generator; octaves read from the file replace its defaults (an amplitude of 0
  // was not read and keeps the default).
  std::unique_ptr<RPerlin2D> noise = std::make_unique<RPerlin2D>(RPerlin2D::SIMPLEX);
};
