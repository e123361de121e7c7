/*
 * Keeps a good shot on the air, and otherwise tries random cameras of one randomly drawn rail.
 */
#include "zq/camera/ddirectorgoodshot.h"

#include "naxo/core/qdebug.h"
#include "zq/camera/dcamera.h"
#include "zq/camera/drail.h"

void DDirectorGoodShot::Step(dfloat dt) {
  (void)dt;
  if (currentCamera && currentCamera->IsGoodShot()) return;
  if (rails.empty()) {
    qwarn("DDirectorGoodShot:Step(); no rails defined");
    return;
  }
  DRail* rail = DrawRail();
  const int count = rail->GetCameraCount();
  if (count == 0) {
    qwarn("DDirectorGoodShot:Step(); no cameras in rail");
    return;
  }
  // A rail of one camera has nothing else to offer after the first try.
  const int maxDraws = count == 1 ? 1 : kMaxDraws;
  for (int draw = 0; draw < maxDraws; draw++) {
    const int r = random.Next();
    // Skipping the current camera still uses up a draw: with count 3 and currentIndex 1, r = 7
    // gives 7 % 3 = 1 and is passed over.
    if (count >= 2 && rail == currentRail && r % count == currentIndex) continue;
    SetCamera(rail, r % count);
    if (currentCamera && currentCamera->IsGoodShot()) return;
  }
}
