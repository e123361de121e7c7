// RTrackNode: one object of geometry.ini as loaded into the track: its model with its flags,
// level-of-detail distances and bounds, and the optional motion plug-in that drives it. Owned by
// RTrackVRML's node table.
#pragma once

#include <cstdint>
#include <memory>

#include "naxo/core/qstring.h"
#include "zq/math/dvector3.h"

class DGeode;
class RAnimated;
class RMotionPlugin;
class WorldGeodeNode;
class WorldTransformationNode;

class RTrackNode {
 public:
  static constexpr int kLODs = 10;
  // geometry.ini object flags.
  enum {
    FLAG_NEVER_CULLED = 1,
    FLAG_COLLIDE = 2,
    FLAG_SURFACE = 4,
    FLAG_OWN_TRANSFORM = 8,
    FLAG_GEOB_FLAG4 = 0x100,
    FLAG_GEOB_FLAG8 = 0x200,
    FLAG_MOVABLE = 0x400,
  };
  static constexpr int kDefaultFlags = FLAG_COLLIDE | FLAG_SURFACE;

  RTrackNode();
  ~RTrackNode();
  RTrackNode(const RTrackNode&) = delete;
  RTrackNode& operator=(const RTrackNode&) = delete;

  std::uint8_t state[3] = {0, 0, 0};
  int flags = kDefaultFlags;
  qstring file;
  qstring name;
  std::unique_ptr<DGeode> model;
  // The model in the world scene (when the track has one): its geode node,
  // under its own "tf_track" transformation for flag 8. Deleted with the
  // node, before the model.
  std::unique_ptr<WorldGeodeNode> geodeNode;
  std::unique_ptr<WorldTransformationNode> transformNode;
  float lodDistance[kLODs] = {};
  // Set for flag 8: the object sits under its own "tf_track" transformation.
  qstring transformName;
  // Scene bounds: flag 1 clears them so the object is never culled.
  bool hasBoundingBox = true;
  DVector3 translation, rotation;
  float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  DVector3 center;
  float radius = 0;
  // A movable object's object (owned by the track's movable-body list); it holds the model.
  RAnimated* movable = nullptr;
  // The motion plug-in and the record it gets: a word of its own, the plug-in, the model.
  std::unique_ptr<RMotionPlugin> motionPlugin;
  void* motionRecord[3] = {nullptr, nullptr, nullptr};
};
