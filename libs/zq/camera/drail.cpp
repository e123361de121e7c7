/*
 * Stores cameras in call order; an empty list rejects index 0 too, its error showing the range
 * 0..-1.
 */
#include "zq/camera/drail.h"

#include "naxo/core/qdebug.h"

bool DRail::AddCamera(DCamera* camera) {
  cameras.push_back(camera);
  return true;
}

DCamera* DRail::GetCamera(int i) const {
  if (i < 0 || i >= GetCameraCount()) {
    qerr("DRail:GetCamera(%d) out of range (0..%d)", i, GetCameraCount() - 1);
    return nullptr;
  }
  return cameras[static_cast<size_t>(i)];
}
