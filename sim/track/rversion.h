// RVersion: a track version text ("049f"), compared byte by byte as the track files expect.
#pragma once

#include <cstring>

#include "naxo/core/qstring.h"

class RVersion {
 public:
  RVersion() = default;
  explicit RVersion(const char* text) : version(text) {}

  void Set(const char* text) { version = text ? text : ""; }
  const char* GetText() const { return version.cstr(); }
  // At least the other: the first differing byte is not smaller; equal texts count.
  bool IsAtLeast(const char* other) const { return std::strcmp(version.cstr(), other) >= 0; }
  bool operator==(const char* other) const { return std::strcmp(version.cstr(), other) == 0; }

 private:
  qstring version;
};
