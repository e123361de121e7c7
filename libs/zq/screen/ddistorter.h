// DDistorter: the warp of the rendered picture for a curved screen or several
// projectors. A 5 x 5 grid of control points (fractions of the screen, y from
// the top) becomes a lookup texture whose texels hold 16-bit displacements
// from each output position to the place in the rendered scene that belongs
// there; the final full-screen pass decodes offset = 2 x value / 65535 - 1.
// The control points are edited with the keys while in editing mode.
#pragma once

#include <memory>

#include "naxo/core/qtimer.h"

class DBitMapTexture;
class DEdgeBlend;
class DTexture;
class QBitMap;
class QInfo;
struct QEvent;

class DDistorter {
 public:
  enum { ENABLED = 0x1, EDITING = 0x2 };
  static constexpr int kPoints = 25;
  struct Point {
    float x = 0, y = 0;
  };

  DDistorter();
  ~DDistorter();
  DDistorter(const DDistorter&) = delete;
  DDistorter& operator=(const DDistorter&) = delete;

  void LoadSettings(const QInfo* info, const char* prefix);
  void SaveSettings(QInfo* info, const char* prefix) const;
  // The lookup texture (when enabled); the bitmap is kept for reading back.
  void Generate();
  void ResetGrid();
  void SetScreenSize(int w, int h) {
    screenWidth = w;
    screenHeight = h;
  }
  void StartEditing();
  // True when the event was used.
  bool HandleEvent(const QEvent* event);
  void CheckRegenerate();
  void NextTestMode();
  // The first point whose marker lies within 10 pixels, -1 for none.
  int FindControlPoint(int x, int y) const;
  // The editing overlay: the 25 markers and, with an edge blend attached
  // outside test mode 2, the help block.
  void PaintControlPoints();
  // Test mode 1 paints the attached edge blend's pattern; mode 2 the grid.
  void PaintTestPattern();
  // The scene's edge blend (not owned), attached before the overlays paint.
  void SetEdgeBlend(DEdgeBlend* blend) { edgeBlend = blend; }
  DEdgeBlend* GetEdgeBlend() const { return edgeBlend; }
  DTexture* GetTestTexture() const;

  int GetFlags() const { return flags; }
  bool IsEnabled() const { return (flags & ENABLED) != 0; }
  bool IsEditing() const { return (flags & EDITING) != 0; }
  const Point& GetPoint(int i) const { return points[i]; }
  void SetPoint(int i, float x, float y) {
    points[i].x = x;
    points[i].y = y;
  }
  int GetSelected() const { return selected; }
  float GetPointsAlpha() const { return pointsAlpha; }
  int GetTestMode() const { return testMode; }
  int GetTestAlpha() const { return testAlpha; }
  int GetTextureWidth() const { return textureWidth; }
  DBitMapTexture* GetTexture() const { return texture; }
  // The lookup's red-green (U) and blue-alpha (V) values at texel (x, y),
  // rows counted from the top, from the last generation.
  void GetLookup(int x, int y, int* u, int* v) const;
  static float GetStep() { return step; }

 private:
  void BuildTestGrid();

  int flags = 0;
  int screenWidth = 0, screenHeight = 0;
  int textureWidth = 8, textureHeight = 8;
  DBitMapTexture* texture = nullptr;
  std::unique_ptr<QBitMap> lookup;
  int selected = -1;
  std::unique_ptr<QTimer> timer;
  float pointsAlpha = 1.0f;
  int testMode = 0;
  int testAlpha = 255;
  DBitMapTexture* testTexture = nullptr;
  Point points[kPoints];
  DEdgeBlend* edgeBlend = nullptr;
  static float step;
};
