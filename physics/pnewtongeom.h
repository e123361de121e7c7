// PNewtonGeom: a short-lived holder of one kit collision shape (null, box,
// sphere, convex hull or a tree built face by face), with the tree cache file
// "NTRE". Its owner makes a body from it, then calls Destroy and deletes it;
// the body keeps its own reference to the shape.
#pragma once

class PNewtonWorld;
class PkCollision;

class PNewtonGeom {
 public:
  enum { FLAG_TREE_FINISHED = 1 };

  explicit PNewtonGeom(PNewtonWorld* world);
  ~PNewtonGeom();
  PNewtonGeom(const PNewtonGeom&) = delete;
  PNewtonGeom& operator=(const PNewtonGeom&) = delete;

  void CreateNull();
  void CreateBox(float sx, float sy, float sz, const float* offsetMatrix);
  void CreateSphere(float rx, float ry, float rz, const float* offsetMatrix);
  void CreateConvexHull(int count, const float* vertices, int strideBytes,
                        const float* offsetMatrix);
  void CreateTree();
  void BeginTree();
  void AddFace(int vertexCount, const float* vertices, int strideBytes, int faceAttribute);
  void EndTree(bool optimize);

  bool LoadTree(const char* path);
  bool SaveTree(const char* path);
  void Destroy();

  PkCollision* GetCollision() const { return collision; }
  int GetFlags() const { return flags; }

  PNewtonWorld* world;
  PkCollision* collision = nullptr;
  int flags = 0;

 private:
  void Replace(PkCollision* c);
};
