// QRandom: the project's seeded 15-bit pseudo-random generator. Code that
// draws random choices (camera directors, effects) uses it in place of the
// C library's rand(), so that a given seed gives the same sequence on every
// platform. Each user owns its generator; nothing is shared between threads.
#pragma once

#include <cstdint>

class QRandom {
 public:
  static constexpr int kMax = 32767;

  explicit QRandom(uint32_t seed = 1) : state(seed) {}

  // Restarts the sequence; the same seed gives the same draws.
  void Seed(uint32_t seed) { state = seed; }
  // The position in the sequence; Seed with it continues from here.
  uint32_t GetState() const { return state; }
  // The next value in 0..32767.
  int Next();
  // The next value in 0..n-1 (the draw reduced modulo n); 0 when n <= 0.
  int Next(int n);

 private:
  uint32_t state;
};
