/*
 * Creates and hands out the rails, directors and frameports of a scene. Each object has its own
 * heap allocation, so returned pointers stay valid while the lists grow.
 */
#include "zq/camera/dcameramanager.h"

namespace {

// Shared bounds check of the three getters; a negative index is caught before the cast to size_t.
template <class T>
T* At(const std::vector<std::unique_ptr<T>>& list, int i) {
  if (i < 0 || i >= static_cast<int>(list.size())) return nullptr;
  return list[static_cast<size_t>(i)].get();
}

}  // namespace

DRail* DCameraManager::AddRail() {
  rails.push_back(std::make_unique<DRail>());
  return rails.back().get();
}

DDirector* DCameraManager::AddDirector() {
  directors.push_back(std::make_unique<DDirector>());
  return directors.back().get();
}

DFrameport* DCameraManager::AddFrameport(const QRect& rect) {
  frameports.push_back(std::make_unique<DFrameport>(rect));
  return frameports.back().get();
}

DRail* DCameraManager::GetRail(int i) const {
  return At(rails, i);
}
DDirector* DCameraManager::GetDirector(int i) const {
  return At(directors, i);
}
DFrameport* DCameraManager::GetFrameport(int i) const {
  return At(frameports, i);
}
