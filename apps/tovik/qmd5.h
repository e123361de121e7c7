// MD5 digests as RFC 1321 gives them. The lobby digests a car's car.ini to check that a
// joining player's car matches the host's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "naxo/core/qstring.h"

class QMD5 {
 public:
  QMD5();
  // The digest of a NUL-terminated text.
  explicit QMD5(const char* text);

  void update(const unsigned char* data, size_t length);
  void finalize();
  // The 16 digest bytes as 32 lower-case hex digits; empty (with a warning) before
  // finalize. The caller frees the text with delete[].
  char* hex_digest() const;
  void GetHexDigest(qstring* out) const;
  bool IsFinalized() const { return finalized; }

 private:
  void Transform(const unsigned char block[64]);

  uint32_t state[4];
  uint32_t count[2];
  unsigned char buffer[64];
  unsigned char digest[16];
  bool finalized = false;
};
