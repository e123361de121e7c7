/*
 * Turns elapsed time into a rotation and a scale. Randomize or CopyFrom sets the parameters and
 * starts the time, and Update then writes rotation and scale, which stay as they are until its
 * next call.
 */
#include "apps/tovik/rslidemotion.h"

#include "naxo/core/qrandom.h"

void RSlideMotion::Restart() {
  start = now();
  running = true;
}

int RSlideMotion::GetElapsed() const {
  return running ? now() - start : 0;
}

void RSlideMotion::Randomize(QRandom* random) {
  // A new draw in 0..1 for every value.
  const auto r = [random] { return static_cast<float>(random->Next() & 0x7fff) / 32767.0f; };
  // Spreads the draw evenly around 0: a width of 1.5 gives -0.75 to 0.75.
  const auto around = [&r](float w) { return r() * w - w / 2; };
  spin = around(1.5f);
  zoom = around(0.1f);
  tiltX = around(10);
  tiltY = around(10);
  angle = around(10);
  if (zoom > 0) {
    scaleX = 1 + r() * 0.1f;
    scaleY = 1 + r() * 0.1f;
    scaleZ = 1 + r() * 0.1f;
  } else {
    // Zooming out starts larger, so the picture still covers the window.
    scaleX = 1.3f + r() * 0.2f;
    scaleY = 1.3f + r() * 0.2f;
    scaleZ = 1;
  }
  Restart();
}

void RSlideMotion::CopyFrom(const RSlideMotion& other) {
  spin = other.spin;
  zoom = other.zoom;
  tiltX = other.tiltX;
  tiltY = other.tiltY;
  angle = other.angle;
  scaleX = other.scaleX;
  scaleY = other.scaleY;
  scaleZ = other.scaleZ;
  // Sets the start back by the other's elapsed time, so both motions read the same time even if
  // their clocks differ.
  start = now() - other.GetElapsed();
  running = true;
}

void RSlideMotion::Update() {
  const float t = static_cast<float>(GetElapsed()) * 0.001f;
  rotation[0] = tiltX;
  rotation[1] = tiltY;
  rotation[2] = spin * t + angle;
  // A spin of 1 from angle 4 stands at 6 after two seconds.
  scale[0] = t * zoom + scaleX;
  scale[1] = t * zoom + scaleY;
  scale[2] = t * zoom + scaleZ;
}
