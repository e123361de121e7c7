/*
 * Generates repeatable 2D noise by summing octaves of one of two bases, chosen by kind at
 * construction. The setters fill per-octave tables, and Evaluate reads the frequency, amplitude
 * and threshold of the octaves in use. SetBaseFrequency and SetFrequencyFactor rewrite the whole
 * frequency table, so single frequencies must be set after them. The bases keep no state: the same
 * point and settings give the same value.
 */
#include "sim/vehicle/rperlin2d.h"

#include <cmath>
#include <cstdint>

#include "naxo/core/qdebug.h"

namespace {

// Ken Perlin's reference permutation, written twice so that indexes up to 511 need no wrap.
constexpr std::uint8_t kPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103,
    30,  69,  142, 8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,
    197, 62,  94,  252, 219, 203, 117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174,
    20,  125, 136, 171, 168, 68,  175, 74,  165, 71,  134, 139, 48,  27,  166, 77,  146, 158, 231,
    83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,  55,  46,  245, 40,  244, 102, 143,
    54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,  18,  169, 200, 196,
    135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250, 124,
    123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,
    182, 189, 28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101,
    155, 167, 43,  172, 9,   129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185,
    112, 104, 218, 246, 97,  228, 251, 34,  242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,
    51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,  181, 199, 106, 157, 184, 84,  204, 176,
    115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114, 67,  29,  24,  72,  243,
    141, 128, 195, 78,  66,  215, 61,  156, 180};

// Built at compile time. Simplex adds at most 255 + 1 to a permutation value of at most 255, so
// its largest index is 511, the last entry.
struct PermTable {
  int p[512];
  constexpr PermTable() : p{} {
    for (int i = 0; i < 512; i++) p[i] = kPermutation[i & 255];
  }
};
constexpr PermTable kPerm;

// Gradient directions picked by a hash modulo 12; the four axis directions appear twice and the
// diagonals once.
constexpr int kGrad[12][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}, {1, 0}, {-1, 0},
                              {1, 0}, {-1, 0}, {0, 1},  {0, -1},  {0, 1}, {0, -1}};

// Integer part above 0, integer part minus one otherwise (0 gives -1).
int FastFloor(float v) { return v > 0 ? static_cast<int>(v) : static_cast<int>(v) - 1; }

// Hashes a lattice point to a fixed value in -1..1: m lies in 0..2^31 - 1, and dividing by 2^30
// gives 0..2. The arithmetic is unsigned because it relies on wrapping, which signed integers do
// not define.
float Lattice(int i, int j) {
  std::uint32_t n = static_cast<std::uint32_t>(i) + 57u * static_cast<std::uint32_t>(j);
  n = (n << 13) ^ n;
  const std::uint32_t m = (n * (n * n * 15731u + 789221u) + 1376312589u) & 0x7fffffffu;
  return 1.0f - static_cast<float>(m) / 1073741824.0f;
}

// The weights add up to one (4/16 + 4/8 + 1/4), so the average stays in the range of Lattice.
float Smoothed(int i, int j) {
  const float corners = (Lattice(i - 1, j - 1) + Lattice(i + 1, j - 1) + Lattice(i - 1, j + 1) +
                         Lattice(i + 1, j + 1)) / 16.0f;
  const float sides = (Lattice(i - 1, j) + Lattice(i + 1, j) + Lattice(i, j - 1) + Lattice(i, j + 1)) / 8.0f;
  return corners + sides + Lattice(i, j) / 4.0f;
}

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

RPerlin2D::RPerlin2D(int kind_) : kind(kind_) {}

// The limit is the number of octaves in use, not the table's size: with two octaves set, octave 2
// is refused. SetOctaves therefore has to come first when raising the count.
void RPerlin2D::SetFrequency(int octave, float value) {
  if (octave < 0 || octave >= octaves) {
    qwarn("RPerlin2D:SetFrequency(); octave %d out of range (0..%d)", octave, octaves - 1);
    return;
  }
  frequency[octave] = value;
}

void RPerlin2D::SetAmplitude(int octave, float value) {
  if (octave < 0 || octave >= octaves) {
    qwarn("RPerlin2D:SetAmplitude(); octave %d out of range (0..%d)", octave, octaves - 1);
    return;
  }
  amplitude[octave] = value;
}

void RPerlin2D::SetAmplitudes(float value) {
  for (float& a : amplitude) a = value;
}

void RPerlin2D::SetThreshold(int octave, float value) {
  // Unchecked by design for 0..3; anything else would write outside the table.
  if (octave >= 0 && octave < kMaxOctaves) threshold[octave] = value;
}

void RPerlin2D::SetThresholds(float value) {
  for (float& t : threshold) t = value;
}

// A count outside 0..4 leaves the old one in place without a message; with 0, Evaluate returns 0.
void RPerlin2D::SetOctaves(int n) {
  if (n <= kMaxOctaves && n >= 0) octaves = n;
}

// Each octave divides by the factor, so a factor below 1 raises the frequency: base 1 and factor
// 0.5 give 1, 2, 4, 8.
void RPerlin2D::RebuildFrequencies() {
  float f = baseFrequency;
  for (float& v : frequency) {
    v = f;
    f /= frequencyFactor;
  }
}

void RPerlin2D::SetBaseFrequency(float f) {
  baseFrequency = f;
  RebuildFrequencies();
}

void RPerlin2D::SetFrequencyFactor(float f) {
  frequencyFactor = f;
  RebuildFrequencies();
}

// Stores the powers of p from p^0 on: 0.5 gives 1, 0.5, 0.25, 0.125. The amplitudes are left
// alone.
void RPerlin2D::SetPersistence(float p) {
  persistence = p;
  float v = 1;
  for (float& power : persistencePower) {
    power = v;
    v *= p;
  }
}

void RPerlin2D::SetSpare(int index, float value) {
  if (index >= 0 && index < 3) spare[index] = value;
}

float RPerlin2D::GetSpare(int index) const { return index >= 0 && index < 3 ? spare[index] : 0; }

float RPerlin2D::Simplex(float x, float y) {
  constexpr float F2 = 0.36602542f;
  constexpr float G2 = 0.21132487f;
  // Skews the plane so that pairs of triangles become unit squares, whose corner the floor finds;
  // G2 undoes the skew to get the offset from that corner.
  const float s = (x + y) * F2;
  const int i = FastFloor(x + s);
  const int j = FastFloor(y + s);
  const float t = static_cast<float>(i + j) * G2;
  const float x0 = x - (static_cast<float>(i) - t);
  const float y0 = y - (static_cast<float>(j) - t);
  // The diagonal splits the cell into two triangles. With x0 above y0 the middle corner is (1, 0),
  // otherwise, ties included, (0, 1).
  const int i1 = y0 < x0 ? 1 : 0;
  const int j1 = 1 - i1;
  const float x1 = x0 - static_cast<float>(i1) + G2, y1 = y0 - static_cast<float>(j1) + G2;
  const float x2 = x0 - 1.0f + 2.0f * G2, y2 = y0 - 1.0f + 2.0f * G2;
  // The mask repeats the pattern every 256 cells and also maps negative cells into the table: -1
  // becomes 255.
  const int ii = i & 255, jj = j & 255;
  const int g0 = kPerm.p[ii + kPerm.p[jj]] % 12;
  const int g1 = kPerm.p[ii + i1 + kPerm.p[jj + j1]] % 12;
  const int g2 = kPerm.p[ii + 1 + kPerm.p[jj + 1]] % 12;
  auto corner = [](int g, float cx, float cy) {
    // A corner's influence ends at a squared distance of 0.5. The fourth power brings it smoothly
    // to zero there, so no seam shows between triangles.
    float f = 0.5f - cx * cx - cy * cy;
    if (f < 0) return 0.0f;
    f *= f;
    return f * f * (static_cast<float>(kGrad[g][0]) * cx + static_cast<float>(kGrad[g][1]) * cy);
  };
  return -30.0f * (corner(g0, x0, y0) + corner(g1, x1, y1) + corner(g2, x2, y2));
}

// The casts cut toward zero, so this needs coordinates of zero or more that fit an int: 2.25 gives
// cell 2 and fraction 0.25. Evaluate's absolute values mirror the noise about both axes.
float RPerlin2D::Value(float x, float y) {
  const int ix = static_cast<int>(x), iy = static_cast<int>(y);
  const float fx = x - static_cast<float>(ix), fy = y - static_cast<float>(iy);
  const float a = Lerp(Smoothed(ix, iy), Smoothed(ix + 1, iy), fx);
  const float b = Lerp(Smoothed(ix, iy + 1), Smoothed(ix + 1, iy + 1), fx);
  return Lerp(a, b, fy);
}

float RPerlin2D::Evaluate(float x, float y) const {
  const float ax = std::fabs(x), ay = std::fabs(y);
  float sum = 0;
  for (int i = 0; i < octaves; i++) {
    const float f = frequency[i];
    float n = kind != VALUE ? Simplex(ax * f * 0.15f, ay * f * 0.15f) : Value(ax * f, ay * f);
    n *= amplitude[i];
    // The threshold applies after the amplitude and is subtracted, which keeps the sum free of
    // jumps: with t = 0.2, a noise of 0.5 adds 0.3, -0.5 adds -0.3 and 0.1 adds nothing.
    const float t = threshold[i];
    if (n > t)
      sum += n - t;
    else if (n < -t)
      sum += n + t;
  }
  return sum;
}
