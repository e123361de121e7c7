// DGeodeBuilder: collects triangles into fixed buffers and turns them into a
// one-material model textured from an image file (placeholder models).
#pragma once

#include <cstdint>
#include <vector>

#include "zq/math/dvector3.h"

class DGeode;

// An unindexed triangle list: every vertex is its own index.
class DBuilderGeob {
 public:
  // The 16-bit index list names at most this many vertices; the buffers are
  // allocated once at that size (at the first vertex) and never grow.
  static constexpr int kCapacity = 65536;

  // Appends one vertex (normal up, texture coordinate 0); false and a
  // warning when the buffers are full.
  bool AddVertex(const DVector3& p);
  // The three corners, or nothing (and false) when they do not all fit.
  bool AddTriangle(const DVector3& a, const DVector3& b, const DVector3& c);

  int GetVertexCount() const { return vertexCount; }
  const float* GetPositions() const { return positions.data(); }
  const std::uint16_t* GetIndices() const { return indices.data(); }
  const float* GetNormals() const { return normals.data(); }
  const float* GetTexCoords() const { return texCoords.data(); }
  const float* GetColours() const { return colours.data(); }

 private:
  int vertexCount = 0;
  std::vector<float> positions;
  std::vector<std::uint16_t> indices;
  std::vector<float> normals;
  std::vector<float> texCoords;
  std::vector<float> colours;
};

class DGeodeBuilder {
 public:
  static constexpr int kMaxGeobs = 100;

  DGeodeBuilder() = default;
  ~DGeodeBuilder();
  DGeodeBuilder(const DGeodeBuilder&) = delete;
  DGeodeBuilder& operator=(const DGeodeBuilder&) = delete;

  // A new builder geob the builder owns; null (and a warning) past 100.
  DBuilderGeob* MakeGeob();
  int GetGeobCount() const { return geobCount; }
  // A new model (the caller's) with one geob per builder geob and one
  // material textured from the image file.
  DGeode* MakeGeode(const char* modelName, const char* imageFile) const;

 private:
  DBuilderGeob* geobs[kMaxGeobs] = {};
  int geobCount = 0;
};
