// DMesh: a scene object that owns a fixed number (6) of overlay polygons and
// paints the ones in use in order: full-screen images, fades and 2D overlays
// (a rectangle whose alpha is animated). Painted through DObject::Paint,
// which applies the object's transformation; the polygons' textures are not
// owned.
#pragma once

#include <memory>
#include <vector>

#include "zq/model/dobject.h"
#include "zq/screen/dpoly.h"

class DMesh : public DObject {
 public:
  static constexpr int kDefaultCapacity = 6;

  DMesh();
  ~DMesh() override;
  DMesh(const DMesh&) = delete;
  DMesh& operator=(const DMesh&) = delete;

  // Replaces the polygons by n new ones, none in use.
  void Allocate(int n);
  int GetCapacity() const { return static_cast<int>(polys.size()); }
  int GetUsed() const { return used; }
  // Polygon i when 0 <= i < used, else null.
  DPoly* GetPoly(int i) const;
  // The next free polygon becomes a rectangle of w x h around (cx, cy),
  // texture coordinates 0..1 upright. False (with a warning) when all
  // polygons are in use.
  bool AddRectangle(int w, int h, int cx, int cy);
  // Two polygons over the same rectangle, the second facing the other way.
  bool AddRectanglePair(int w, int h, int cx, int cy);

  void PaintContent() override;

 private:
  std::vector<std::unique_ptr<DPoly>> polys;
  int used = 0;
};
