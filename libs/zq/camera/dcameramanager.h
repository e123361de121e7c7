// DCameraManager: the rails, directors and frameports of one scene. The
// renderer walks the frameports every frame and draws each through its
// director's selected camera. The manager owns what it created and deletes
// it with itself; the cameras belong to their own owners.
#pragma once

#include <memory>
#include <vector>

#include "naxo/core/qrect.h"
#include "zq/camera/ddirector.h"
#include "zq/camera/dframeport.h"
#include "zq/camera/drail.h"

class DCameraManager {
 public:
  DCameraManager() = default;
  DCameraManager(const DCameraManager&) = delete;
  DCameraManager& operator=(const DCameraManager&) = delete;

  // An empty rail, appended.
  DRail* AddRail();
  // A plain director, whose step does nothing, appended.
  DDirector* AddDirector();
  // A frameport over rect without a director, appended.
  DFrameport* AddFrameport(const QRect& rect);

  int GetRailCount() const { return static_cast<int>(rails.size()); }
  int GetDirectorCount() const { return static_cast<int>(directors.size()); }
  int GetFrameportCount() const { return static_cast<int>(frameports.size()); }
  // Null outside 0..count-1.
  DRail* GetRail(int i) const;
  DDirector* GetDirector(int i) const;
  DFrameport* GetFrameport(int i) const;

 private:
  std::vector<std::unique_ptr<DRail>> rails;
  std::vector<std::unique_ptr<DDirector>> directors;
  std::vector<std::unique_ptr<DFrameport>> frameports;
};
