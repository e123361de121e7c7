// DBoundingBox: a paintable wireframe of an axis-aligned box, for showing
// the bounds of models and bodies while debugging.
#pragma once

#include "zq/math/dbox.h"
#include "zq/model/dobject.h"

class DBoundingBox : public DObject {
 public:
  DBoundingBox() = default;
  explicit DBoundingBox(const DBox& b) : box(b) {}

  // Yellow lines along the twelve edges; leaves blending off and face culling
  // and lighting on.
  void PaintContent() override;

  DBox box;
};
