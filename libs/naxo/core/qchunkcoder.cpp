/*
 * Codes a block as one self-contained chunk whose first byte says stored or packed. Packed data
 * comes in groups: a two-byte control word, high byte first, then up to 16 items, with the top bit
 * describing the first item. A clear bit is a literal byte; a set bit is a two-byte copy, or a
 * four-byte run when the distance is 0. Compress and Decompress must agree on this layout bit for
 * bit.
 */
#include "naxo/core/qchunkcoder.h"

#include <cstring>

namespace {

constexpr std::uint16_t kEmptySlot = 0xFFFF;
constexpr int kGroupItems = 16;

}  // namespace

bool QChunkCoder::FindMatch(const std::uint8_t* in, int p, int n) {
  // Positions without three bytes left can never give a match, and nothing
  // after them looks them up, so they need no slot.
  if (p + 2 >= n) return false;
  std::uint32_t h = ((static_cast<std::uint32_t>(in[p]) * 16) ^ in[p + 1]) * 16 ^ in[p + 2];
  h = ((h * 40543u) >> 4) & 0xFFF;
  const std::uint16_t candidate = hashTable[h];
  // The newest position replaces the older one. Different byte triples can share a slot, so the
  // bytes are compared below before a match counts.
  hashTable[h] = static_cast<std::uint16_t>(p);
  if (candidate == kEmptySlot || p - candidate > kWindow) return false;
  int length = 0;
  while (length < kMaxCopy && p + length < n && in[p + length] == in[candidate + length]) {
    length++;
  }
  if (length < 3) return false;
  matchLength = static_cast<std::uint16_t>(length);
  matchPosition = candidate;
  return true;
}

int QChunkCoder::Compress(const std::uint8_t* in, int n, std::uint8_t* out) {
  // Clearing the table keeps matches inside this chunk. Bytes of 0xFF make each slot kEmptySlot, a
  // value no position in a block of 16384 bytes can reach.
  std::memset(hashTable, 0xFF, sizeof(hashTable));
  out[0] = kPacked;
  int controlAt = 1;
  int w = 3;
  std::uint32_t control = 0;
  int items = 0;
  int p = 0;
  // Once the packed form is longer than the input the stored form wins, so
  // packing stops there; this also keeps w far below kMaxChunk.
  while (p < n && w <= n) {
    // The full group's flags go into the two bytes reserved ahead of its items, then the next pair
    // is reserved.
    if (items == kGroupItems) {
      out[controlAt] = static_cast<std::uint8_t>(control >> 8);
      out[controlAt + 1] = static_cast<std::uint8_t>(control);
      controlAt = w;
      w += 2;
      control = 0;
      items = 0;
    }
    int flag = 1;
    int run = 0;
    if (p + 1 < n && in[p] == in[p + 1]) {
      while (run < kMaxRun && p + run < n && in[p + run] == in[p])
        run++;
    }
    if (run >= kMinRun) {
      out[w++] = 0;
      // A run of 100 bytes is written as 0, 0, 84, value. The largest run gives 4079, whose high
      // byte is 15, so the upper four bits stay 0 and the decoder sees distance 0.
      out[w++] = static_cast<std::uint8_t>((run - kMinRun) >> 8);
      out[w++] = static_cast<std::uint8_t>((run - kMinRun) & 0xFF);
      out[w++] = in[p];
      p += run;
    } else if (FindMatch(in, p, n)) {
      // Distance 100 and length 5 give 100 * 16 + 2 = 1602, the bytes 6 and 66. The distance is at
      // least 1, so a copy cannot be mistaken for a run.
      const int code = (p - matchPosition) * 16 + (matchLength - 3);
      out[w++] = static_cast<std::uint8_t>(code >> 8);
      out[w++] = static_cast<std::uint8_t>(code);
      p += matchLength;
    } else {
      out[w++] = in[p];
      flag = 0;
      p++;
    }
    control = ((control << 1) | static_cast<std::uint32_t>(flag)) & 0xFFFF;
    items++;
  }
  if (w > n) {
    out[0] = kStored;
    std::memcpy(out + 1, in, static_cast<std::size_t>(n));
    return n + 1;
  }
  // Moves a partial group's flags up to where the decoder starts reading; 3 items shift by 13.
  control = (control << (kGroupItems - items)) & 0xFFFF;
  out[controlAt] = static_cast<std::uint8_t>(control >> 8);
  out[controlAt + 1] = static_cast<std::uint8_t>(control);
  return w;
}

int QChunkCoder::Decompress(const std::uint8_t* in, int length, std::uint8_t* out,
                            int outCapacity) {
  if (length < 1) return 0;
  if (in[0] == kStored) {
    const int n = length - 1;
    if (n <= outCapacity) std::memcpy(out, in + 1, static_cast<std::size_t>(n));
    return n;
  }
  // Once the output passes outCapacity nothing more is written; decoding
  // goes on only to count, and copies are still checked against the count.
  int produced = 0;
  int r = 1;
  int items = kGroupItems;
  std::uint32_t control = 0;
  while (r < length) {
    if (items == kGroupItems) {
      if (r + 2 > length) return kCorrupt;
      control = (static_cast<std::uint32_t>(in[r]) << 8) | in[r + 1];
      r += 2;
      items = 0;
      if (r >= length) break;
    }
    const bool isItem = (control & 0x8000) != 0;
    control = (control << 1) & 0xFFFF;
    items++;
    if (!isItem) {
      if (produced < outCapacity) out[produced] = in[r];
      produced++;
      r++;
      continue;
    }
    if (r + 2 > length) return kCorrupt;
    const int distance = in[r] * 16 + (in[r + 1] >> 4);
    if (distance == 0) {
      if (r + 4 > length) return kCorrupt;
      const int count = ((in[r + 1] & 15) * 256 + in[r + 2]) + kMinRun;
      const std::uint8_t value = in[r + 3];
      r += 4;
      if (produced + count <= outCapacity) {
        std::memset(out + produced, value, static_cast<std::size_t>(count));
      } else if (produced < outCapacity) {
        std::memset(out + produced, value, static_cast<std::size_t>(outCapacity - produced));
      }
      produced += count;
      continue;
    }
    const int count = (in[r + 1] & 15) + 3;
    r += 2;
    if (distance > produced) return kCorrupt;
    // A copy that would cross outCapacity is skipped whole; produced then exceeds the capacity, so
    // no later item writes either.
    if (produced + count <= outCapacity) {
      // One byte at a time: an overlapping copy repeats its pattern.
      for (int i = 0; i < count; i++)
        out[produced + i] = out[produced + i - distance];
    }
    produced += count;
  }
  return produced;
}
