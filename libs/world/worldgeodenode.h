// The model nodes: WorldGeodeNode shows a loaded model by making one
// WorldGeobNode child per mesh (or, with level-of-detail models, a
// WorldLODNode that picks one of up to ten WorldGeodeNodes by distance).
// A geode node draws nothing itself; its geob children reserve the blocks.
// Geode nodes own their children and release their models' refs; the models
// belong to the graphics library's model manager (or to whoever handed them
// to UseGeode).
#pragma once

#include "world/worldgraphicsnode.h"
#include "world/worldrenderblock.h"
#include "zq/math/dmatrix4.h"

class DGeob;
class DGeode;
class DShader;
class DTexture;
class QArchive;
class WorldLODNode;

class WorldGeodeNode : public WorldGraphicsNode {
 public:
  static constexpr int kMaxGeodes = 10;

  WorldGeodeNode(WorldScene* scene, const char* name);
  ~WorldGeodeNode() override;
  const char* GetClassName() const override { return "geode"; }

  // The model at path (and its "_lodN" models when the scene allows them)
  // through the model manager. With stubOnFailure a model that cannot be
  // read shows as a unit cube; the result is the loader's.
  bool Load(const char* path, const float* lodDistances, bool stubOnFailure);
  // A replacement model: one cube of side 1 about the origin.
  void MakeStub();
  // One geob child per mesh, named path + "/geob" + index (the last mesh
  // becomes the first child). The model is not owned.
  void UseGeode(DGeode* geode, const char* path);
  // The node box from the model; every "geob" child from its mesh.
  void UpdateBounds();

  void SetArchive(QArchive* a) { archive = a; }
  QArchive* GetArchive() const { return archive; }
  DGeode* GetGeode() const { return geode; }
  WorldLODNode* GetLODNode() const { return lod; }

 private:
  int geodeRefs[kMaxGeodes] = {};
  DGeode* geode = nullptr;
  DGeode* stub = nullptr;  // owned: made by MakeStub
  QArchive* archive = nullptr;
  WorldLODNode* lod = nullptr;
};

class WorldGeobNode : public WorldGraphicsNode {
 public:
  WorldGeobNode(WorldScene* scene, const char* name);
  ~WorldGeobNode() override;
  const char* GetClassName() const override { return "geob"; }

  // Takes the mesh and the shader of its material; without a material the
  // node keeps no mesh and draws nothing.
  void UseGeob(DGeob* geob);
  int Enter(WorldCullInfo* info) override;

  DGeob* GetGeob() const { return geob; }
  DShader* GetShader() const { return shader; }
  void SetTangentArrays(const WorldTangentArrays* t) { tangents = t; }
  void SetSkin(const WorldSkin* s) { skin = s; }

 private:
  DGeob* geob = nullptr;
  DShader* shader = nullptr;
  DShader* ownShader = nullptr;
  DMatrix4 modelMatrix;
  DMatrix4 previousModelMatrix;
  WorldPaintDescriptor paint;
  const WorldTangentArrays* tangents = nullptr;
  const WorldSkin* skin = nullptr;
};

// Switches between up to ten geode nodes by the parent's distance from the
// eye. The distances hold for a 50-degree view and grow as the view narrows.
class WorldLODNode : public WorldNode {
 public:
  static constexpr int kMaxGeodes = 10;

  WorldLODNode(WorldScene* scene, const char* name);
  ~WorldLODNode() override;
  const char* GetClassName() const override { return "lod"; }

  // A geode node (owned, not linked into the tree) showing geode from
  // distance on; false when all ten are taken.
  bool AddGeode(DGeode* geode, float distance);
  int Enter(WorldCullInfo* info) override;

  int GetCount() const { return count; }
  WorldGeodeNode* GetGeodeNode(int i) const { return i >= 0 && i < count ? geodes[i] : nullptr; }
  float GetDistance(int i) const { return i >= 0 && i < count ? distances[i] : 0.0f; }

 private:
  float distances[kMaxGeodes] = {};
  WorldGeodeNode* geodes[kMaxGeodes] = {};
  int count = 0;
};
