/*
 * Keeps the rails and the selection, and draws random rails for derived directors.
 */
#include "zq/camera/ddirector.h"

#include "zq/camera/dcamera.h"
#include "zq/camera/drail.h"

void DDirector::AddRail(DRail* rail) {
  rails.push_back(rail);
}

void DDirector::SetCamera(DRail* rail, int i) {
  currentRail = rail;
  currentCamera = rail ? rail->GetCamera(i) : nullptr;
  currentIndex = i;
  // Runs on every selection, even when the same camera is chosen again.
  if (currentCamera) currentCamera->Activate();
}

DRail* DDirector::DrawRail() {
  return rails[static_cast<size_t>(random.Next(static_cast<int>(rails.size())))];
}
