// USlideShow: the menu background's list of pictures with their durations,
// read from a slideshow file ("name milliseconds" lines), stepped by a clock.
#pragma once

#include <cstddef>
#include <vector>

#include "naxo/core/qstring.h"

class USlideShow {
 public:
  struct Item {
    qstring name;
    int durationMs = 1000;
  };
  using Clock = int (*)();

  explicit USlideShow(Clock clock) : now(clock) {}

  // False when the file cannot be opened (the items stay as they were).
  bool Load(const char* path);
  // True when the show moves to a new index (the first call starts it at 0).
  bool Step();
  int GetCount() const { return static_cast<int>(items.size()); }
  int GetIndex() const { return index; }
  const Item& GetItem(int i) const { return items[static_cast<std::size_t>(i)]; }

 private:
  Clock now;
  std::vector<Item> items;
  bool running = false;
  int start = 0;
  int index = 0;
};
