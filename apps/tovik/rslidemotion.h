// RSlideMotion: the slow random camera movement over one menu slide: a spin
// and a zoom per second from a start angle and scale, and two fixed tilts.
// Its time runs on the clock it is given (the menus' clock).
#pragma once

class QRandom;

class RSlideMotion {
 public:
  using Clock = int (*)();

  explicit RSlideMotion(Clock clock) : now(clock) {}

  // New random rates, tilts, angle and scales; the time starts again.
  void Randomize(QRandom* random);
  // Takes the other motion's parameters and its elapsed time, so a picture
  // that moves on under a new one does not jump.
  void CopyFrom(const RSlideMotion& other);
  // The rotation (degrees about x, y, z) and scale of this moment.
  void Update();
  int GetElapsed() const;
  void Restart();

  float spin = 0, zoom = 0, tiltX = 0, tiltY = 0, angle = 0;
  float scaleX = 1, scaleY = 1, scaleZ = 1;
  float rotation[3] = {0, 0, 0};
  float scale[3] = {1, 1, 1};

 private:
  Clock now;
  bool running = false;
  int start = 0;
};
