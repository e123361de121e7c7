// A collision shape of the physics kit: null, box, ellipsoid, convex hull or
// a tree of faces built one by one. Shapes are reference counted: the creator
// holds one reference, every body using the shape another; Release drops one.
// An offset matrix (16 floats, translation in 12..14) places a shape inside
// its body. Trees serialise behind their own inner magic and version.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/physkit/pkcallbacks.h"
#include "platform/physkit/pkrayhit.h"

class btCollisionShape;

class PkCollision {
 public:
  enum Kind { KIND_NULL = 0, KIND_BOX, KIND_SPHERE, KIND_HULL, KIND_TREE };

  // Largest number of triangles a tree holds (the kit's tree index width).
  static constexpr int MAX_TREE_FACES = (1 << 21) - 1;
  // Largest vertex count of one face given to AddFace.
  static constexpr int MAX_FACE_VERTICES = 64;
  // Collision margin of convex shapes, metres; boxes, spheres and hulls keep
  // their given outer size (the margin lies inside them).
  static constexpr float CONVEX_MARGIN = 0.01f;

  static PkCollision* CreateNull();
  // Box of full extents (sx, sy, sz); extents below 0.001 are raised to it.
  static PkCollision* CreateBox(float sx, float sy, float sz, const float* offsetMatrix);
  // Ellipsoid with radii (rx, ry, rz); radii below 0.001 are raised to it.
  static PkCollision* CreateSphere(float rx, float ry, float rz, const float* offsetMatrix);
  // Convex hull of count points read with the byte stride; points closer than
  // tolerance are merged. Null when the points span no volume or the input is
  // unusable (count < 4, stride < 12, a non-finite coordinate).
  static PkCollision* CreateConvexHull(int count, const float* vertices, int strideBytes,
                                       float tolerance, const float* offsetMatrix);
  // An empty tree, open for BeginTree.
  static PkCollision* CreateTree();
  // Reads a tree written by SerializeTree; null when the data is damaged,
  // truncated, of another format or of another version.
  static PkCollision* DeserializeTree(PkReadCallback read, void* user);

  void AddRef() { refs++; }
  // Drops one reference; the shape is deleted with the last one.
  void Release();
  int GetRefCount() const { return refs; }

  Kind GetKind() const { return kind; }
  const float* GetOffsetMatrix() const { return offset; }

  // Tree building: BeginTree, AddFace per polygon (a fan of triangles; false
  // and nothing added for fewer than 3 or more than MAX_FACE_VERTICES
  // vertices, a non-finite coordinate or a full tree), EndTree. The optimise
  // flag is kept; this kit keeps every triangle as given.
  bool BeginTree();
  bool AddFace(int vertexCount, const float* vertices, int strideBytes, int faceAttribute);
  bool EndTree(bool optimize);
  bool IsFinishedTree() const { return kind == KIND_TREE && treeState == TREE_FINISHED; }
  int GetTreeFaceCount() const;

  // Writes a finished tree through the callback; false when this is no
  // finished tree or a write fails.
  bool SerializeTree(PkWriteCallback write, void* user) const;

  // Every polygon of the shape, placed by matrix (16 floats; null for the
  // identity) after the shape's own offset.
  void ForEachPolygon(const float* matrix, PkPolygonCallback callback, void* user) const;
  // Tree faces whose bounds overlap the box (shape frame); the count visited.
  int ForEachTreeFaceInBox(const float boxMin[3], const float boxMax[3], PkPolygonCallback callback,
                           void* user) const;
  // Nearest face of a finished tree on the segment p0 -> p1 (shape frame),
  // from either side. False when nothing is hit or this is no tree.
  bool RayCastTree(const float p0[3], const float p1[3], PkRayHit& hit) const;

  // Face attribute of tree triangle i (0 when out of range).
  int GetTreeFaceAttribute(int i) const;
  btCollisionShape* GetKitShape() const;

  ~PkCollision();
  PkCollision(const PkCollision&) = delete;
  PkCollision& operator=(const PkCollision&) = delete;

  struct Impl;

 private:
  enum TreeState { TREE_NONE, TREE_EMPTY, TREE_OPEN, TREE_FINISHED };
  explicit PkCollision(Kind k, const float* offsetMatrix);

  Kind kind;
  int refs = 1;
  TreeState treeState = TREE_NONE;
  float offset[16];
  std::unique_ptr<Impl> impl;
};
