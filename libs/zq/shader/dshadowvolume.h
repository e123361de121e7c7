// DShadowVolume: the stencil shadow volume of a model for one directional
// light: the silhouette edges seen from the light extruded away from it into
// quads, the front cap (the triangles facing the light) and the back cap (the
// triangles facing away, pushed out as far). Drawn through display lists
// compiled on first use; Free before building it for another light.
#pragma once

#include <cstdint>
#include <vector>

#include "zq/math/dvector3.h"

class DGeode;
class DPipe;

struct DShadowEdge {
  int a = 0, b = 0;
  float pa[3] = {}, pb[3] = {};
};

class DShadowVolume {
 public:
  DShadowVolume() = default;
  ~DShadowVolume() { Free(); }
  DShadowVolume(const DShadowVolume&) = delete;
  DShadowVolume& operator=(const DShadowVolume&) = delete;

  void Free();
  // light: the direction the light travels; distance: how far the volume
  // reaches.
  void Create(const DGeode* model, const DVector3& light, float distance);
  void Paint();
  void PaintCaps();
  void PaintDebug(DPipe* pipe);
  void PaintDebugLines(DPipe* pipe);
  int FindEdge(int a, int b) const;
  void AddEdge(int a, int b, const DVector3& pa, const DVector3& pb);
  void RemoveEdge(int index);

  int GetState() const { return state; }
  int GetEdgeCount() const { return edgeCount; }
  int GetQuadCount() const { return volumeWritten / 4; }
  int GetFrontCapTriangles() const { return frontWritten / 3; }
  int GetBackCapTriangles() const { return backWritten / 3; }
  const float* GetVolumeVertices() const { return volume.data(); }  // 4 floats a vertex
  bool HasVolumeList() const { return volumeList != 0; }

 private:
  int state = 1;
  std::vector<float> volume;  // x, y, z, 1 per vertex
  int volumeCapacity = 0, volumeWritten = 0;
  std::vector<DShadowEdge> edges;
  int edgeCount = 0, edgeCapacity = 0;
  std::vector<uint16_t> frontIndices, backIndices;
  std::vector<float> frontPositions, backPositions;
  int capCapacity = 0, frontWritten = 0, backWritten = 0;
  unsigned volumeList = 0, capsList = 0;
};
