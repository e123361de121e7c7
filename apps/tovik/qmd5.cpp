/*
 * Computes an MD5 digest over data fed in pieces. update counts the bits and gathers bytes in a
 * 64-byte buffer, passing each full block to Transform, which mixes it into the four state words.
 * finalize pads the message through update and stores the state as digest bytes, after which
 * update and finalize only warn. The text constructor runs the whole sequence at once.
 */
#include "qmd5.h"

#include <cstdio>
#include <cstring>

#include "naxo/core/qdebug.h"

namespace {

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// n must lie in 1..31, since a shift by 32 would be undefined; the values in kShift run from 4 to
// 23.
uint32_t Rotate(uint32_t x, int n) {
  return (x << n) | (x >> (32 - n));
}

}  // namespace

QMD5::QMD5() : state{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}, count{0, 0}, buffer{}, digest{} {}

QMD5::QMD5(const char* text) : QMD5() {
  if (text) update(reinterpret_cast<const unsigned char*>(text), std::strlen(text));
  finalize();
}

void QMD5::Transform(const unsigned char block[64]) {
  uint32_t x[16];
  // The words are assembled byte by byte, low byte first, so the result doesn't depend on the
  // machine's byte order or on the block's alignment.
  for (int i = 0; i < 16; i++)
    x[i] = static_cast<uint32_t>(block[i * 4]) | static_cast<uint32_t>(block[i * 4 + 1]) << 8 |
           static_cast<uint32_t>(block[i * 4 + 2]) << 16 | static_cast<uint32_t>(block[i * 4 + 3]) << 24;
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
  for (int i = 0; i < 64; i++) {
    uint32_t f = 0;
    int g = 0;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (b & d) | (c & ~d);
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    const uint32_t next = b + Rotate(a + f + kSine[i] + x[g], kShift[i]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

void QMD5::update(const unsigned char* data, size_t length) {
  if (finalized) {
    qwarn("QMD5::update:  Can't update a finalized digest!");
    return;
  }
  // The bit count also gives the fill level of the buffer: bits / 8 modulo 64. With 60 bytes
  // waiting and 10 arriving, room is 4; those complete a block, and the other 6 start the next
  // one. The buffer is never left full between calls.
  size_t index = (count[0] >> 3) & 0x3f;
  const uint64_t bits = (static_cast<uint64_t>(count[1]) << 32 | count[0]) + (static_cast<uint64_t>(length) << 3);
  count[0] = static_cast<uint32_t>(bits);
  count[1] = static_cast<uint32_t>(bits >> 32);
  size_t i = 0;
  const size_t room = 64 - index;
  if (length >= room) {
    std::memcpy(buffer + index, data, room);
    Transform(buffer);
    for (i = room; i + 63 < length; i += 64)
      Transform(data + i);
    index = 0;
  }
  if (length > i) std::memcpy(buffer + index, data + i, length - i);
}

void QMD5::finalize() {
  if (finalized) {
    qwarn("QMD5::finalize:  Already finalized this digest!");
    return;
  }
  // The length is captured before padding, because the update calls below add to count.
  unsigned char bits[8];
  for (int i = 0; i < 8; i++)
    bits[i] = static_cast<unsigned char>(count[i / 4] >> ((i % 4) * 8));
  const size_t index = (count[0] >> 3) & 0x3f;
  // Padding stops at 56 modulo 64, leaving 8 bytes for the length. With 3 bytes waiting it is 53
  // (3 + 53 + 8 = 64); with 56 waiting it is 64, which spills into a second block (56 + 64 + 8 =
  // 128).
  const size_t pad = index < 56 ? 56 - index : 120 - index;
  unsigned char padding[64] = {0x80};
  update(padding, pad);
  update(bits, 8);
  for (int i = 0; i < 16; i++)
    digest[i] = static_cast<unsigned char>(state[i / 4] >> ((i % 4) * 8));
  std::memset(buffer, 0, sizeof buffer);
  // Set only now, since update refuses data once the flag is on.
  finalized = true;
}

char* QMD5::hex_digest() const {
  char* text = new char[33];
  text[0] = 0;
  if (!finalized) {
    qwarn("QMD5::hex_digest:  Can't get digest if you haven't finalized the digest!");
    return text;
  }
  for (int i = 0; i < 16; i++)
    std::snprintf(text + i * 2, 3, "%02x", digest[i]);
  return text;
}

void QMD5::GetHexDigest(qstring* out) const {
  char* text = hex_digest();
  *out = text;
  delete[] text;
}
