// DRail: an ordered set of cameras, for instance all cameras along one
// stretch of track, from which a director picks. The cameras are not owned.
#pragma once

#include <vector>

class DCamera;

class DRail {
 public:
  // Appends; always true.
  bool AddCamera(DCamera* camera);
  // Null, with an error, when i is not a camera index.
  DCamera* GetCamera(int i) const;
  int GetCameraCount() const { return static_cast<int>(cameras.size()); }

 private:
  std::vector<DCamera*> cameras;
};
