/*
 * Hands out a fixed row of polygon slots from the front and draws those handed out. The count in
 * use divides the row: slots below it can be reached, the rest are allocated but hidden. No slot
 * is given back singly; Allocate empties the whole row and destroys the polygons that earlier
 * GetPoly pointers refer to.
 */
#include "zq/screen/dmesh.h"

#include "naxo/core/qdebug.h"

DMesh::DMesh() {
  Allocate(kDefaultCapacity);
}

DMesh::~DMesh() = default;

void DMesh::Allocate(int n) {
  polys.clear();
  used = 0;
  for (int i = 0; i < n; i++)
    polys.push_back(std::make_unique<DPoly>());
}

DPoly* DMesh::GetPoly(int i) const {
  return i >= 0 && i < used ? polys[static_cast<size_t>(i)].get() : nullptr;
}

namespace {

// The corners of a rectangle, counter-clockwise from the lower left, with
// upright texture coordinates.
void DefineRectangle(DPoly* p, int w, int h, int cx, int cy, bool reversed) {
  const int hw = w / 2;
  const int hh = h / 2;
  const float xs[4] = {static_cast<float>(cx - hw), static_cast<float>(cx + hw),
                       static_cast<float>(cx + hw), static_cast<float>(cx - hw)};
  const float ys[4] = {static_cast<float>(cy - hh), static_cast<float>(cy - hh),
                       static_cast<float>(cy + hh), static_cast<float>(cy + hh)};
  const float us[4] = {0, 1, 1, 0};
  const float vs[4] = {0, 0, 1, 1};
  p->Define(4);
  for (int k = 0; k < 4; k++) {
    // Taking the corners as 3, 2, 1, 0 turns the winding clockwise, so face culling treats the
    // opposite side as the front.
    const int c = reversed ? 3 - k : k;
    DPolyVertex v;
    v.x = xs[c];
    v.y = ys[c];
    // Seen from behind, the picture reads the right way round.
    v.u = reversed ? 1 - us[c] : us[c];
    v.v = vs[c];
    p->SetVertex(k, v);
  }
}

}  // namespace

bool DMesh::AddRectangle(int w, int h, int cx, int cy) {
  if (used >= GetCapacity()) {
    qwarn("DMesh:AddRectangle(); max (%d) exceeded", GetCapacity());
    return false;
  }
  DefineRectangle(polys[static_cast<size_t>(used)].get(), w, h, cx, cy, false);
  used++;
  return true;
}

bool DMesh::AddRectanglePair(int w, int h, int cx, int cy) {
  // Both or neither: with 5 of 6 slots used, nothing is added. Each side shows only its own
  // polygon if CULL is enabled on both, which is left to the caller.
  if (used + 2 > GetCapacity()) {
    qwarn("DMesh:AddRectanglePair(); max (%d) exceeded", GetCapacity());
    return false;
  }
  DefineRectangle(polys[static_cast<size_t>(used)].get(), w, h, cx, cy, false);
  DefineRectangle(polys[static_cast<size_t>(used) + 1].get(), w, h, cx, cy, true);
  used += 2;
  return true;
}

void DMesh::PaintContent() {
  for (int i = 0; i < used; i++)
    polys[static_cast<size_t>(i)]->Paint();
}
