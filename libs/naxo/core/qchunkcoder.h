// QChunkCoder: the archive's own LZ77 coder for one chunk of at most 16384
// bytes (window of 4095 bytes, one hash probe per position, runs of equal
// bytes). Each chunk codes by itself; QArchive owns one coder and feeds it
// block by block. The decoder trusts nothing in its input.
#pragma once

#include <cstdint>

class QChunkCoder {
 public:
  // Largest block packed as one chunk.
  static constexpr int kMaxInput = 16384;
  // Largest chunk on disk, and largest decoded chunk.
  static constexpr int kMaxChunk = 20000;
  // Farthest a copy reaches back; the longest copy and run.
  static constexpr int kWindow = 4095;
  static constexpr int kMaxCopy = 18;
  static constexpr int kMinRun = 16;
  static constexpr int kMaxRun = 4095;
  // First byte of a chunk.
  static constexpr std::uint8_t kStored = 0x80;
  static constexpr std::uint8_t kPacked = '@';
  // Decompress result for a chunk that is cut off or copies from before its start.
  static constexpr int kCorrupt = -1;

  // Packs n bytes (1..kMaxInput) of in into out, which has room for
  // kMaxChunk bytes; returns the chunk's size. The stored form is chosen when
  // the packed form would be longer than the input.
  int Compress(const std::uint8_t* in, int n, std::uint8_t* out);

  // Decodes a chunk of length bytes into out. Never writes past outCapacity:
  // when the chunk decodes to more, the full decoded size is still returned
  // (a value above outCapacity) so that the caller can report it. Returns
  // kCorrupt for a copy reaching before the chunk's start or an item cut off.
  static int Decompress(const std::uint8_t* in, int length, std::uint8_t* out, int outCapacity);

 private:
  // One hash probe at p (n input bytes); enters p into the table.
  bool FindMatch(const std::uint8_t* in, int p, int n);

  std::uint16_t hashTable[4096] = {};
  // Length and chunk position of the last match FindMatch found.
  std::uint16_t matchLength = 0;
  std::uint16_t matchPosition = 0;
};
