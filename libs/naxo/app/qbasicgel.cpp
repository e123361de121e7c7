/*
 * Gives new gels the current default group; a later change of the default leaves existing gels as
 * they are.
 */
#include "naxo/app/qbasicgel.h"

namespace {

int defaultGroup = 0;

}  // namespace

void QGelSetDefaultGroup(int group) {
  defaultGroup = group;
}

QBasicGel::QBasicGel(int flags) : gelFlags(flags), group(defaultGroup) {}

void QBasicGel::SetPosition(int px, int py, int pz) {
  x = px;
  y = py;
  z = pz;
}

void QBasicGel::Paint() {
  (void)GetWidth();
  (void)GetHeight();
}
