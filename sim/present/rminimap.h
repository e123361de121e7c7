// RMinimap: a small map of the track in a corner of the screen with an arrow for every car.
// The picture is drawn once per track from the road's edges into the back buffer, read back,
// its grey background keyed out and kept as a 256 x 256 texture; each frame it is drawn as a
// screen rectangle and the arrows are placed on it by the cars' positions and headings.
#pragma once

#include <memory>
#include <vector>

#include "zq/math/dvector3.h"

class DTexture;
class RCar;
class RScene;
class RSplineRep;

class RMinimap {
 public:
  static constexpr int kSize = 256;

  RMinimap();
  ~RMinimap();
  RMinimap(const RMinimap&) = delete;
  RMinimap& operator=(const RMinimap&) = delete;

  // Map scale and placement for the bounds of the road (x and z extents), without GL.
  struct Layout {
    float scale = 0;  // map pixels per metre
    float x0 = 8;     // left edge of the map in the 256 frame
    float xOffset = 0;  // the same push to the right, in 256-frame pixels
  };
  static Layout Fit(float sizeX, float sizeZ);
  // Draws the road of the splines into the back buffer and keeps the picture; false (and the
  // minimap switched off with a warning) without spline points. mapWidth and mapHeight are the
  // shown size on the 800 x 600 screen.
  bool Build(const RSplineRep& splines, float mapWidth, float mapHeight);
  // Only the drawing of the road into the current frame's bottom-left 256 x 256 pixels.
  bool DrawTrack(const RSplineRep& splines);
  // Map and arrows; the rectangle on the 800 x 600 screen.
  void Paint(const RScene* scene, float x, float y, float wid, float hgt);
  void SetAlpha(float a) { alpha = a; }
  // The arrow centre of a world position in window pixels (y up) for the shown rectangle.
  void ArrowPosition(const DVector3& p, float left, float top, float* ax, float* ay) const;
  const Layout& GetLayout() const { return layout; }
  float GetMinX() const { return minX; }
  float GetMinZ() const { return minZ; }
  unsigned GetTexture() const { return mapTexture; }
  // The arrows the last Paint drew (tests).
  int GetArrowsPainted() const { return arrowsPainted; }

 private:
  unsigned mapTexture = 0;
  int indicatorRef = 0;
  DTexture* indicator = nullptr;
  float minX = 0, maxX = 0, minY = 0, maxY = 0, minZ = 0, maxZ = 0;
  float scaleX = 0, scaleZ = 0;
  Layout layout;
  float displayFactor = 1;
  float alpha = 1;
  int arrowsPainted = 0;
};
