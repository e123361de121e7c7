// RTrackVRML: the track the programs create: RTrack plus its geometry. Load reads the models of
// geometry.ini, binds surfaces, builds the triangle tree of the wheel rays and the physics
// collision tree (cached in cache/trackcollision.bin) with the static track body. Save writes
// geometry.ini back (editor); GenerateShaderFile writes a template shader file.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sim/track/rtrack.h"
#include "sim/track/rtracknode.h"
#include "zq/math/dbox.h"

class DAABBPoly;
class DMaterial;
class PNewtonBody;
class PNewtonGeom;
class PNewtonWorld;
class PRigidBody;
class QFile;
class RAnimated;
class RModel;
class RMovableBodyList;
class WorldScene;

class RTrackVRML : public RTrack {
 public:
  static constexpr int kMaxNodes = 10000;
  static constexpr int kMaxRememberedShaders = 5000;

  // The caller block of each triangle of the tree.
  struct PolyData {
    DMaterial* material;    // mesh triangles; null for spline triangles
    int index;              // spline triangle index, -1 for mesh triangles
    RSurfaceType* surface;  // the material's surface, resolved when the tree is built
  };

  // The triangle tree laid out for the casts: its nodes in the order a cast visits them (a node,
  // then its left subtree, then its right one), each with the index just past its subtree, so
  // that a cast walks one array instead of chasing node pointers. Built with the tree.
  struct CastNode {
    DBox box;
    int skip;
    DAABBPoly* polys;
  };

  RTrackVRML();
  ~RTrackVRML() override;

  void RayCast(const DVector3& origin, const DVector3& dir, RTrackHit* hit) final;
  bool CollisionOBB() override;
  bool Load() override;
  bool Save() override;
  void Paint() override { PaintLines(); }
  // Debug drawings: every line and place of special.ini, sound-source ranges, spline corners,
  // spline edges (selected line highlighted, -1 none), model vertices, the physics world's
  // collision polygons.
  void PaintLines() const;
  void PaintAudio() const;
  void PaintSplinePoints() const;
  void PaintSplines(int selected) const;
  void PaintNodeVertices() const;
  void PaintCollision() const;

  // The physics world the track body goes into; the process's world when not set.
  void SetPhysicsWorld(PNewtonWorld* w) { physicsWorld = w; }
  // The scene the objects are shown in (not owned); none: geometry only.
  void SetWorldScene(WorldScene* s) { worldScene = s; }
  WorldScene* GetWorldScene() const { return worldScene; }

  // Takes the node; false (and the node deleted) when the table is full.
  bool AddNodes(std::unique_ptr<RTrackNode> node);
  bool RemoveNode(int i);
  int GetNodeCount() const { return nodeCount; }
  RTrackNode* GetNode(int i) const { return nodes[i].get(); }
  // Sets the model's flag value 4 and paints it (GL thread).
  void PaintNode(int i);
  // At simulation time simTimeMs.
  void RunMotionPlugins(int simTimeMs);
  bool GenerateShaderFile(QFile* file) const;
  bool CreateAABBTree();
  // The wheel rays' triangle tree built again from the spline triangles and the geometry as
  // they stand now (after the splines were edited); the physics collision tree stays.
  void RebuildRayTree();

  // The object flags of a geometry.ini object key.
  static int ReadObjectFlags(QInfo* info, const char* objectKey);
  // A motion plug-in name is a plain file name: no separators, no "..", not empty.
  static bool IsPlainPluginName(const char* name);

  // The track's animated objects (owned by the track).
  RMovableBodyList* GetMovableBodies() override { return movables.get(); }
  // An object of the kind "<path>.type" names from the keys under path, with its bodies; null
  // (reported) when it does not load.
  RAnimated* LoadMovableBody(const qstring& path, QInfo* ini);
  // A body from the rigid-body keys under path; null for shape 3 or an unknown shape.
  PRigidBody* LoadRigidBody(const qstring& path, QInfo* ini, RModel* model);
  static void SaveMovableBody(const RAnimated* object, const qstring& path, QInfo* ini);
  static void SaveRigidBody(const PRigidBody* body, const qstring& path, QInfo* ini);

  const DAABBTree* GetAABBTree() const { return collisionTree.get(); }
  PNewtonBody* GetTrackBody() const { return trackBody.get(); }
  // Faces given to the collision tree, and whether it came from the cache.
  int GetCollisionFaceCount() const { return collisionFaceCount; }
  bool IsCollisionFromCache() const { return collisionFromCache; }
  const DVector3& GetTrackBoxMin() const { return boxMin; }
  const DVector3& GetTrackBoxMax() const { return boxMax; }

 protected:
  int GetModelCount() const override { return nodeCount; }
  DGeode* GetModel(int i) const override;

 private:
  bool LoadObjects(QInfo* info);
  // The fog and atmosphere of special.ini go to the scene that draws them (the clouds belong
  // to the environment).
  void ApplySpecialToScene() const;
  // The node's model into the world scene as a geode node (path names it).
  void ShowInScene(RTrackNode* node, const char* path);
  void LoadMotionPlugin(RTrackNode* node, const char* objectKey, const char* pluginName);
  // What a collision tree built from the geometry holds: a fingerprint of its faces, their
  // number and their bounds. A cached tree must agree with it.
  struct TreeSummary {
    std::uint64_t key;
    int faces;
    DVector3 min, max;
  };
  // Walks the collide and surface geometry: adds to the triangle tree and, when building, to
  // the collision geom; with a summary only that is summed.
  int AddModel(DGeode* model, PNewtonGeom* geom, bool toTree, TreeSummary* summary);
  // The cached collision tree, when it exists as plain files in a plain cache folder and agrees
  // with the summary; null otherwise.
  bool LoadCachedTree(PNewtonGeom* geom, const char* cachePath, const char* keyPath,
                      const TreeSummary& summary);

  // The triangle tree of the wheel rays, with the geometry's faces also into `building` when
  // given; returns the faces given to it.
  int BuildRayTree(PNewtonGeom* building, bool addGeometry);
  void BuildCastNodes();
  // The scene the movable objects' models load into: the track's, or one of its own.
  WorldScene* GetMovableScene();

  std::vector<CastNode> castNodes;
  int treeGeneration = 0;  // counts the triangle trees built; hit records keep the one they used
  const DAABBNode* castRoot = nullptr;  // the tree node castNodes[0] stands for
  std::unique_ptr<RTrackNode> nodes[kMaxNodes];
  int nodeCount = 0;
  PNewtonWorld* physicsWorld = nullptr;
  WorldScene* worldScene = nullptr;
  // Declared before the list: the objects' models leave their scene before it goes.
  std::unique_ptr<WorldScene> movableScene;
  std::unique_ptr<RMovableBodyList> movables;
  std::unique_ptr<PNewtonBody> trackBody;
  int collisionFaceCount = 0;
  bool collisionFromCache = false;
  DVector3 boxMin, boxMax;
  float lodDefaults[RTrackNode::kLODs] = {};
};
