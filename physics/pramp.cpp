/*
 * Maps a value linearly: the constructor fixes the range and Update divides by it, so 15 on a ramp
 * from 10 to 20 gives 0.5.
 */
#include "physics/pramp.h"

#include "naxo/core/qdebug.h"

PRamp::PRamp(float mn, float mx) : min(mn), max(mx) {
  if (!(max >= min + 0.0001f)) {
    qwarn("PRamp(%f,%f); range too close; moving further apart", double(min), double(max));
    max = min + 0.0001f;
  }
  range = max - min;
}

void PRamp::Update(float x) {
  if (x < min) {
    output = 0;
  } else if (x >= max) {
    output = 1;
  } else {
    output = (x - min) / range;
  }
}
