// DSkin: the binding of each mesh vertex to up to four bones with weights, the arrays the
// skinning shader takes, and software skinning; read from and written to the skin section
// of a .anim file.
#pragma once

#include "zq/math/dvector3.h"

class DBone;
class DSkeleton;
class QFile;

struct DSkinVertex {
  dfloat position[3] = {0, 0, 0};
  DBone* bones[4] = {};
  dfloat weights[4] = {0, 0, 0, 0};
};

class DSkin {
 public:
  DSkin() = default;
  ~DSkin();
  DSkin(const DSkin&) = delete;
  DSkin& operator=(const DSkin&) = delete;

  bool Allocate(int count);
  void Clear();
  bool AddInfluence(int vertex, DBone* bone, dfloat weight);
  bool IsFull(int vertex) const;
  void NormalizeWeights(int vertex);
  void NormalizeAll();
  void BuildShaderArrays();
  void ComputeSkinnedPositions(DVector3* out) const;
  bool Import(QFile* file, const DSkeleton* skeleton);
  bool Export(QFile* file) const;
  void DbgPrint() const;

  int GetCount() const { return count; }
  DSkinVertex* GetVertex(int i) const { return i >= 0 && i < count ? &vertices[i] : nullptr; }
  const dfloat* GetShaderWeights() const { return shaderWeights; }
  const dfloat* GetShaderIndices() const { return shaderIndices; }

 private:
  DSkinVertex* vertices = nullptr;
  int count = 0;
  dfloat* shaderWeights = nullptr;
  dfloat* shaderIndices = nullptr;
  void* spare = nullptr;
};

class DGeob;

// The renderer's skinning on this platform: the skinned positions written into the mesh the
// skin was made for (one skin record per mesh vertex; false and nothing changed otherwise).
bool zqSkinGeob(const DSkin& skin, DGeob* geob);
