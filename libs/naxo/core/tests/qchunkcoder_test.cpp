/*
 * Tests QChunkCoder on chunks in memory: exact bytes for known inputs, round trips through Pack
 * and Unpack, and hand-written chunks for Decompress. A chunk begins with a marker, 0x80 for raw
 * data or '@' for packed data. After '@' come two-byte control words read from the top bit, where
 * a clear bit means a literal and a set bit a copy or a run.
 */
#include "naxo/core/qchunkcoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Pack(QChunkCoder& coder, const Bytes& in) {
  Bytes padded = in;
  // The extra bytes are not counted in the length given to Compress; without them the look ahead
  // could read past the vector.
  padded.resize(in.size() + 2);  // the coder may look two bytes ahead
  Bytes out(QChunkCoder::kMaxChunk);
  const int n = coder.Compress(padded.data(), static_cast<int>(in.size()), out.data());
  out.resize(static_cast<std::size_t>(n));
  return out;
}

Bytes Unpack(const Bytes& chunk, int capacity = QChunkCoder::kMaxChunk) {
  Bytes out(static_cast<std::size_t>(capacity));
  const int n =
      QChunkCoder::Decompress(chunk.data(), static_cast<int>(chunk.size()), out.data(), capacity);
  // Decompress returns the full decoded size even above the capacity, so a larger n means the
  // output is incomplete. Both cases give an empty result, which fails the caller's comparison.
  if (n < 0 || n > capacity) return {};
  out.resize(static_cast<std::size_t>(n));
  return out;
}

TEST(QChunkCoder, SixteenKOfOneBytePacksToTheKnownChunk) {
  auto coder = std::make_unique<QChunkCoder>();
  const Bytes in(16384, 'x');
  const Bytes expected = {'@',  0xF4, 0x00, 0x00, 0x0F, 0xEF, 'x',  0x00, 0x0F, 0xEF, 'x',
                          0x00, 0x0F, 0xEF, 'x',  0x00, 0x0F, 0xEF, 'x',  'x',  0x00, 0x10};
  const Bytes chunk = Pack(*coder, in);
  EXPECT_EQ(chunk, expected);
  EXPECT_EQ(Unpack(chunk), in);
}

TEST(QChunkCoder, FifteenEqualBytesAreNoRun) {
  auto coder = std::make_unique<QChunkCoder>();
  // In 00 1B the upper 12 bits are the distance 1, and the low four bits give 11 + 3 = 14. A run
  // stores its length less 16, so it cannot state 15.
  const Bytes in(15, 'x');
  // A literal, then a copy of distance 1 and length 14.
  const Bytes expected = {'@', 0x40, 0x00, 'x', 0x00, 0x1B};
  EXPECT_EQ(Pack(*coder, in), expected);
  EXPECT_EQ(Unpack(expected), in);
}

TEST(QChunkCoder, IncompressibleDataIsStored) {
  auto coder = std::make_unique<QChunkCoder>();
  Bytes distinct(256);
  // 7 is odd, so i * 7 modulo 256 takes each byte value once and nothing repeats.
  for (int i = 0; i < 256; i++)
    distinct[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 7);
  std::mt19937 rng(7);
  Bytes noise(16384);
  for (auto& b : noise)
    b = static_cast<std::uint8_t>(rng());
  for (const Bytes* in : {&distinct, &noise}) {
    const Bytes chunk = Pack(*coder, *in);
    ASSERT_EQ(chunk.size(), in->size() + 1);
    EXPECT_EQ(chunk[0], QChunkCoder::kStored);
    EXPECT_TRUE(std::equal(in->begin(), in->end(), chunk.begin() + 1));
    EXPECT_EQ(Unpack(chunk), *in);
  }
}

TEST(QChunkCoder, RoundTripsAssortedData) {
  auto coder = std::make_unique<QChunkCoder>();
  std::mt19937 rng(42);
  std::string text;
  while (text.size() < 16384)
    text += "the quick brown car passes the slow brown truck; ";
  struct Case {
    const char* what;
    Bytes data;
  };
  std::vector<Case> cases;
  // Several sizes lie beside limits: 18 is the longest copy, and 4095 is the farthest distance.
  for (int n : {1, 2, 3, 4, 17, 18, 19, 4095, 4096, 4097, 16383, 16384}) {
    Bytes mixed(static_cast<std::size_t>(n));
    for (int i = 0; i < n; i++) {
      // Stretches of runs, short repeats and noise.
      const int phase = (i / 700) % 3;
      mixed[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(phase == 0   ? 'r'
                                                                     : phase == 1 ? "abcab"[i % 5]
                                                                                  : rng());
    }
    cases.push_back({"mixed", mixed});
    cases.push_back({"text", Bytes(text.begin(), text.begin() + n)});
    cases.push_back({"run", Bytes(static_cast<std::size_t>(n), 0)});
  }
  for (const Case& c : cases) {
    // One coder packs these cases in turn, so nothing left from an earlier chunk may affect a
    // later one.
    const Bytes chunk = Pack(*coder, c.data);
    // Data that does not shrink is stored raw behind one marker byte, which bounds the growth.
    EXPECT_LE(chunk.size(), c.data.size() + 1) << c.what << " " << c.data.size();
    EXPECT_EQ(Unpack(chunk), c.data) << c.what << " " << c.data.size();
  }
}

TEST(QChunkCoder, OverlappingCopyRepeatsTheByte) {
  const Bytes chunk = {'@', 0x40, 0x00, 'a', 0x00, 0x1F};  // literal, copy 1 back, 18 long
  EXPECT_EQ(Unpack(chunk), Bytes(19, 'a'));
}

TEST(QChunkCoder, DamagedChunksAreRefused) {
  struct Case {
    const char* what;
    Bytes chunk;
  };
  // With one byte written, 2F asks for distance 2 and FF FF for 4095. The last row spends the 16
  // bits of its first control word on literals and then has only half of the next.
  const Case cases[] = {
      {"copy before the start", {'@', 0x40, 0x00, 'a', 0x00, 0x2F}},
      {"copy in an empty output", {'@', 0x80, 0x00, 0x00, 0x10}},
      {"far copy", {'@', 0x40, 0x00, 'a', 0xFF, 0xFF}},
      {"cut copy item", {'@', 0x40, 0x00, 'a', 0x00}},
      {"cut run item", {'@', 0x80, 0x00, 0x00, 0x0F, 0xEF}},
      {"cut control word", {'@', 0x00}},
      {"cut second control word",
       {'@', 0x00, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 0x80}},
  };
  for (const Case& c : cases) {
    std::uint8_t out[64];
    EXPECT_EQ(
        QChunkCoder::Decompress(c.chunk.data(), static_cast<int>(c.chunk.size()), out, sizeof(out)),
        QChunkCoder::kCorrupt)
        << c.what;
  }
}

TEST(QChunkCoder, NeverWritesPastTheCapacity) {
  struct Case {
    const char* what;
    Bytes chunk;
    int decoded;
  };
  // Each row decodes to more than the 8 bytes allowed. The last has two runs of 4095 and a copy of
  // 18, together 8208.
  const Case cases[] = {
      {"stored", {0x80, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 10},
      {"run", {'@', 0x80, 0x00, 0x00, 0x0F, 0xEF, 'z'}, 4095},
      {"copy", {'@', 0x40, 0x00, 'a', 0x00, 0x1F}, 19},
      {"literals", {'@', 0x00, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 9},
      {"runs then copy",
       {'@', 0xE0, 0x00, 0x00, 0x0F, 0xEF, 'z', 0x00, 0x0F, 0xEF, 'z', 0x00, 0x1F},
       8208},
  };
  for (const Case& c : cases) {
    constexpr int kCapacity = 8;
    std::uint8_t out[kCapacity + 16];
    // Fills the 16 bytes behind the capacity with a known pattern, so that a write past it shows.
    std::memset(out, 0xA5, sizeof(out));
    const int n =
        QChunkCoder::Decompress(c.chunk.data(), static_cast<int>(c.chunk.size()), out, kCapacity);
    EXPECT_EQ(n, c.decoded) << c.what;
    for (std::size_t i = kCapacity; i < sizeof(out); i++) {
      ASSERT_EQ(out[i], 0xA5) << c.what << " wrote at " << i;
    }
  }
}

}  // namespace
