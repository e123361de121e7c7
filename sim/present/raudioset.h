// RAudioset: a set of sounds of one kind (a surface's rolling and skid sounds),
// read from the main ini under its name.
#pragma once

#include "naxo/core/qstring.h"

class QInfo;
class RCar;

class RAudioset {
 public:
  // car: the owner car, or null for a set of the track.
  RAudioset(RCar* car, const char* setName);
  ~RAudioset() = default;
  RAudioset(const RAudioset&) = delete;
  RAudioset& operator=(const RAudioset&) = delete;

  // Reads the set from the ini at that level; false when the set is not there.
  bool Load(const QInfo* ini, int level);
  const qstring& GetName() const { return name; }
  bool IsLoaded() const { return loaded; }

 private:
  RCar* owner;  // not owned
  qstring name;
  bool loaded = false;
};
