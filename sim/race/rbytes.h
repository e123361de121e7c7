// Little-endian fields of the recording files (replays and ghosts), read and written byte by
// byte so that no layout depends on the machine.
#pragma once

#include <cstdint>
#include <cstring>

inline std::int16_t rGetI16(const std::uint8_t* p) {
  return static_cast<std::int16_t>(p[0] | (p[1] << 8));
}
inline std::int32_t rGetI32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | (p[1] << 8) | (p[2] << 16) |
                                   (static_cast<std::uint32_t>(p[3]) << 24));
}
inline float rGetF32(const std::uint8_t* p) {
  const auto u = static_cast<std::uint32_t>(rGetI32(p));
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}
inline void rPutI16(std::uint8_t* p, int v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void rPutI32(std::uint8_t* p, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; i++)
    p[i] = static_cast<std::uint8_t>(u >> (8 * i));
}
inline void rPutF32(std::uint8_t* p, float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  rPutI32(p, static_cast<std::int32_t>(u));
}
