// WorldScene: the renderer's scene: the node tree, the camera manager with its
// frameports, the scene variables, the detail controller and the frame-rate
// counter. The race manager owns it; the nodes are owned by whoever made them.
#pragma once

#include <memory>

#include "naxo/core/qstring.h"

class DCameraManager;
class DFPS;
class QInfo;
class WorldNode;

class WorldScene {
 public:
  static constexpr int kMaxVars = 10;
  enum { LOD = 0x1 };

  WorldScene();
  ~WorldScene();
  WorldScene(const WorldScene&) = delete;
  WorldScene& operator=(const WorldScene&) = delete;

  // Remembers where the renderer's settings live (ini not owned).
  void LoadSettings(const QInfo* ini, const char* prefix);
  int GetFlags() const { return flags; }
  void SetFlags(int f) { flags = f; }

  // Links the node as the first child of parent, or as a new top-level node.
  void AddNode(WorldNode* node, WorldNode* parent);
  // Unlinks the node (its children go with it).
  void RemoveNode(WorldNode* node);
  // Depth-first from the root; null when there is none of that name.
  WorldNode* FindNode(const char* name) const;
  WorldNode* GetRoot() const { return root; }

  // A scene variable; its index, or -1 when all are taken.
  int AddVar(const char* name, float value);
  int GetVarCount() const { return varCount; }
  const char* GetVarName(int i) const {
    return (i >= 0 && i < varCount) ? varNames[i].cstr() : nullptr;
  }

  void SetDesiredFPS(float fps) { desiredFPS = fps == 0.0f ? 1.0f : fps; }
  void SetMinDetail(float v) { minDetail = v; }
  void SetMaxDetail(float v) { maxDetail = v; }
  float GetDesiredFPS() const { return desiredFPS; }
  float GetMinDetail() const { return minDetail; }
  float GetMaxDetail() const { return maxDetail; }

  DCameraManager* GetCameraManager() const { return cameraManager.get(); }

  // One simulation step of dt seconds.
  void Update(float dt);
  int GetUpdateCount() const { return updates; }
  // End of a painted frame; counts it for the frame rate.
  void SwapBuffers();
  float GetFPS();

 private:
  int flags = LOD;
  const QInfo* settings = nullptr;
  qstring settingsPrefix;
  WorldNode* root = nullptr;
  qstring varNames[kMaxVars];
  float varValues[kMaxVars] = {};
  int varCount = 0;
  float desiredFPS = 1.0f;
  float minDetail = 1.0f;
  float maxDetail = 1.0f;
  std::unique_ptr<DCameraManager> cameraManager;
  std::unique_ptr<DFPS> fpsCounter;
  int updates = 0;
};
