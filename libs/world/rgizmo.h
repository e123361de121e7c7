// RGizmo: three coloured axis lines (x red, y green, z blue) at a point of the
// world, an editing position marker; REditorUtilities puts one into a scene
// under its own group node and moves it with Alt and the digit keys.
#pragma once

#include "world/worldbillboardnode.h"
#include "world/worldgroupnode.h"
#include "zq/math/dvector3.h"

struct QEvent;

class RGizmo : public WorldSelfPaintNode {
 public:
  RGizmo(WorldScene* scene, const char* name, const char* className);

  const char* GetClassName() const override { return "RGizmo"; }
  // Reserves its block whenever the shader exists (a hidden gizmo is skipped
  // by the walk).
  int Enter(WorldCullInfo* info) override;
  int Paint(WorldRenderer* renderer) override;

  DVector3 position{0, 0, 0};
  DVector3 offset{0, 0, 0};  // the axes start at position + offset
  float axisLength = 1.0f;
};

class REditorUtilities {
 public:
  // The group "editorUtilitiesGroup" at the top level of scene, the gizmo in it.
  explicit REditorUtilities(WorldScene* scene);
  ~REditorUtilities();
  REditorUtilities(const REditorUtilities&) = delete;
  REditorUtilities& operator=(const REditorUtilities&) = delete;

  // Alt+7/1, Alt+8/2, Alt+9/3 move the gizmo 0.1 along +x/-x, +y/-y, +z/-z;
  // true when the key was one of them.
  bool HandleKey(const QEvent* event);
  RGizmo* GetGizmo() const { return gizmo; }
  WorldGroupNode* GetGroup() const { return group; }

 private:
  WorldGroupNode* group;
  RGizmo* gizmo;
};

// A window point (x, y, depth 0..1) into the world through the current
// matrices and viewport; (0, 0, 0) with a warning when that fails.
void UnProjectPoint(const DVector3& window, DVector3* world);
