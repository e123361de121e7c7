// DGeob: one indexed mesh of a model (DGeode): vertex arrays, a 16-bit index
// list and up to 100 bursts, each a run of the index list drawn with one
// material. Painted through client arrays, optionally uploaded to vertex
// buffer objects. Owned and deleted by its model; main (GL) thread.
#pragma once

#include <cstdint>
#include <vector>

#include "zq/math/dbox.h"
#include "zq/math/dvector3.h"

class DDOFReader;
class DDOFWriter;
class DGeode;
class DMaterial;
class DMatrix3;
class QFile;

class DGeob {
 public:
  static constexpr int kMaxBursts = 100;
  enum : std::uint32_t {
    FLAG_BLENDED_PASS = 0x1,  // the model's second (blended) paint pass is running
    FLAG_1 = 0x2,             // model-level marks, not read here
    FLAG_2 = 0x4,
    FLAG_VBO = 0x10,        // vertex-buffer objects in use
    FLAG_ADJACENCY = 0x20,  // the index buffer holds the adjacency layout
  };

  explicit DGeob(DGeode* model);
  ~DGeob();
  DGeob(const DGeob&) = delete;
  DGeob& operator=(const DGeob&) = delete;

  // Frees every array, zeroes the counts and bursts, deletes the GL buffers.
  void Free();

  bool ImportDOF(QFile* file);
  bool ImportDOF(DDOFReader& reader);
  bool ExportDOF(QFile* file) const;
  bool ExportDOF(DDOFWriter& writer) const;

  // Geometry, copied in (null data with a count gives zeros). Each ends with
  // RefreshVBO. False when the memory cannot be had.
  bool SetVertices(const float* xyz, int count);
  bool SetIndices(const std::uint16_t* data, int count);
  bool SetNormals(const float* xyz, int count);
  bool SetTexCoords(const float* uv, int count);
  bool SetVertexColors(const float* rgb, int count);
  bool SetOVRT(const float* xyz, int count);
  // Appends a burst (start and count in stored units, i.e. multiplied by
  // vpp); false when the table is full.
  bool AddBurst(int start, int count, int material, int vpp);
  void ClearBursts() { burstCount = 0; }

  // The burst's material: a sub-material of the geob's material when it has
  // any (index clamped), else that material; null when there is none.
  DMaterial* GetBurstMaterial(int burstMaterial) const;
  // First burst with position < start + count (stored units), -1 when none.
  int FindBurst(int position) const;
  DBox GetBoundingBox() const;

  void Paint();
  // One burst with the arrays and no material set-up; the caller enabled the
  // vertex array.
  void PaintBurst(int burst);
  // The whole index list as triangles (from the index buffer when there is one).
  void DrawTriangles();

  void EnableVBO();
  void DisableVBO();
  void RefreshVBO();
  bool IsVBOEnabled() const { return (flags & FLAG_VBO) != 0; }
  unsigned GetVertexBuffer() const { return vertexBuffer; }
  unsigned GetIndexBuffer() const { return indexBuffer; }
  unsigned GetNormalBuffer() const { return normalBuffer; }
  unsigned GetTexCoordBuffer() const { return texCoordBuffer; }
  unsigned GetColorBuffer() const { return colorBuffer; }

  // The index list for triangle-adjacency drawing: 3 x the index count, the
  // plain list first, then per index position the corner and the far corner
  // of the neighbour across its edge (the triangle's own opposite corner when
  // there is none, so that no index leaves the vertex range).
  void BuildAdjacency(std::vector<std::uint16_t>* out) const;

  void ScaleVertices(float sx, float sy, float sz);
  void TranslateVertices(float dx, float dy, float dz);
  void RotateY(float angleRad);
  void RotateXYZ(float axRad, float ayRad, float azRad);
  void TransformNormals(const DMatrix3& m);

  bool GenerateNormals();
  void EnsureNormals();
  void DropNormals();
  void GenerateTangents();

  bool CheckIndexRanges() const;
  int CheckDegenerate() const;
  void FlipFaces(int burst);

  // Diagnostics: every vertex and index as text into a file, and the first
  // `maxVertices` positions through qdbg.
  bool DumpToFile(const char* fileName) const;
  void DbgPrint(const char* label, int maxVertices) const;

  // Access for painters, tools and tests.
  DGeode* GetModel() const { return model; }
  std::uint32_t GetFlags() const { return flags; }
  void SetFlag(std::uint32_t mask) { flags |= mask; }
  void ClearFlag(std::uint32_t mask) { flags &= ~mask; }
  int GetPaintFlags() const { return paintFlags; }
  void SetPaintFlags(int f) { paintFlags = f; }
  int GetMaterialIndex() const { return materialIndex; }
  void SetMaterialIndex(int i) { materialIndex = i; }
  int GetVertexCount() const { return vertexCount; }
  int GetIndexCount() const { return indexCount; }
  int GetNormalCount() const { return normalCount; }
  int GetTexCoordCount() const { return texCoordCount; }
  int GetVertexColorCount() const { return vertexColorCount; }
  int GetOVRTCount() const { return ovrtCount; }
  const float* GetVertices() const { return vertices; }
  const std::uint16_t* GetIndices() const { return indices; }
  const float* GetNormals() const { return normals; }
  const float* GetTexCoords() const { return texCoords; }
  const float* GetVertexColors() const { return vertexColors; }
  const float* GetTangents() const { return tangents; }
  const float* GetOVRT() const { return ovrt; }
  int GetBurstCount() const { return burstCount; }
  int GetBurstStart(int i) const { return InBurst(i) ? burstStart[i] : 0; }
  int GetBurstLength(int i) const { return InBurst(i) ? burstLength[i] : 0; }
  int GetBurstMaterialIndex(int i) const { return InBurst(i) ? burstMaterial[i] : 0; }
  int GetBurstVPP(int i) const { return InBurst(i) ? burstVPP[i] : 0; }
  const DBox& GetStoredBox() const { return box; }
  const DVector3& GetCenter() const { return center; }
  float GetRadius() const { return radius; }

 private:
  bool InBurst(int i) const { return i >= 0 && i < burstCount; }
  // Computes and stores box, centre and radius.
  void StoreBounds();
  // Pads the normal, texture-coordinate and colour arrays to the vertex
  // count, and gives a mesh with indices at least one vertex.
  bool PadArrays();
  // One per-vertex array set from count entries of width floats, padded to
  // the vertex capacity; then RefreshVBO.
  bool SetVertexArray(float*& p, int* count, int* capacity, const float* data, int n, int width);
  // Draws burst i from the client arrays; false (and a warning) for a vpp
  // that cannot be drawn.
  void DrawBurst(int i) const;
  bool WantsAdjacency() const;
  void FixIndices();

  std::uint32_t flags = 0;
  int paintFlags = 0;
  float* vertices = nullptr;
  std::uint16_t* indices = nullptr;
  int indexCount = 0;
  float* normals = nullptr;
  int normalCount = 0;
  float* texCoords = nullptr;
  float* vertexColors = nullptr;
  float* tangents = nullptr;
  unsigned vertexBuffer = 0;
  unsigned indexBuffer = 0;
  unsigned normalBuffer = 0;
  unsigned texCoordBuffer = 0;
  unsigned colorBuffer = 0;
  int vertexCount = 0;
  int texCoordCount = 0;
  int vertexColorCount = 0;
  // Entries the arrays hold (at least the counts; reads pad short arrays).
  int vertexCapacity = 0;
  int normalCapacity = 0;
  int texCoordCapacity = 0;
  int vertexColorCapacity = 0;
  int burstStart[kMaxBursts] = {};
  int burstLength[kMaxBursts] = {};
  int burstMaterial[kMaxBursts] = {};
  int burstVPP[kMaxBursts] = {};
  int burstCount = 0;
  int materialIndex = 0;
  DBox box;
  float radius = 0.0f;
  DVector3 center;
  DGeode* model;
  float* ovrt = nullptr;
  int ovrtCount = 0;
};

// Logs the geob's vertex array and the vertices at index positions 1200 to
// 1208, pausing 1 ms after each line so that a crash leaves the log complete.
void dgDbg(const DGeob* geob, const char* label);
