// RModel: the holder of one 3D model of a car part or a track object: the DOF file with its
// levels of detail, a transformation node "tform" that places it, a one-time scale and offset
// of the geometry, an optional skeleton animation from the .anim file beside it, and an
// optional placement between two points that follow the car's wheels or suspensions.
#pragma once

#include <memory>
#include <string>

#include "naxo/core/qstring.h"
#include "zq/anim/zqanim.h"
#include "zq/math/dmatrix4.h"

class DGeob;
class QInfo;
class RCar;
class WorldGeodeNode;
class WorldNode;
class WorldScene;
class WorldTransformationNode;

class RModel {
 public:
  enum Flags {
    NO_NODES = 1,
    PLACED = 4,
    SHARED = 8,
    FIT = 0x10,
    FROM_ROTATE = 0x20,
    TO_ROTATE = 0x40
  };

  RModel(RCar* car, int flags);
  ~RModel();
  RModel(const RModel&) = delete;
  RModel& operator=(const RModel&) = delete;

  // The model of the keys "<prefix>.<name>.*" from the folder (the car's, or a track's);
  // the tform node goes under parent (the scene root when null). False without a file or
  // when it does not load.
  bool Load(const QInfo* info, const char* prefix, const char* name, WorldScene* scene,
            WorldNode* parent, const char* folder);
  bool IsLoaded() const { return geodeNode != nullptr; }
  void Hide();
  void Show();
  // The placement between the from and to points (identity without them).
  void Update();
  DVector3 GetFromPoint() const;
  DVector3 GetToPoint() const;
  // "wheelpos<n>", "susppos<n>" or three numbers.
  const DVector3* ResolvePoint(const char* text);

  int GetFlags() const { return flags; }
  const DMatrix4& GetPlacement() const { return placement; }
  WorldTransformationNode* GetTransform() const { return tform.get(); }
  WorldGeodeNode* GetGeodeNode() const { return geodeNode.get(); }
  const DVector3& GetOffset() const { return offset; }
  // The file as geometry.ini or car.ini names it, and the path it was read from.
  const qstring& GetFileName() const { return fileName; }
  const std::string& GetPath() const { return path; }
  // False when another model had read the same file first (its geometry is shared).
  bool IsFirstUser() const { return firstUser; }
  // The skeleton, skin and clips of the .anim file; all null without one.
  DAnimObject* GetAnimation() { return &anim; }
  bool HasAnimation() const { return anim.skeleton != nullptr; }
  // The skinned mesh: the positions of the skin written into it.
  bool Skin();

 private:
  RCar* car;
  int flags;
  qstring fileName;
  std::string path;
  bool firstUser = false;
  std::unique_ptr<WorldGeodeNode> geodeNode;
  std::unique_ptr<WorldTransformationNode> tform;
  DMatrix4 placement;
  DVector3 point, point2, axis{1, 0, 0};
  DVector3 fromOffset, toOffset;
  const DVector3* from;
  const DVector3* to;
  float scale = 1;
  DVector3 offset;
  DAnimObject anim;
  DGeob* skinnedGeob = nullptr;
};
