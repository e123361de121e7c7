// WorldRenderBlock: one drawable item of a view, taken from the scene's
// per-view pool by the node that draws it, and the records it points to:
// the paint descriptor (the arrays and primitive to draw), the tangent
// arrays and the skin. The node owns what the pointers name.
#pragma once

#include <cstdint>

class DMatrix4;
class DShader;
class WorldNode;

struct WorldPaintDescriptor {
  // primitive
  enum { TRIANGLES = 4, TRIANGLE_STRIP = 5, TRIANGLES_ADJACENCY = 12 };

  int primitive = TRIANGLES;
  int indexCount = 0;
  int vertexCount = 0;  // the arrays are locked over 0 .. vertexCount
  const uint16_t* indices = nullptr;
  const float* vertices = nullptr;   // 3 a vertex
  const float* normals = nullptr;    // 3 a vertex
  const float* texCoords = nullptr;  // 2 a vertex
  const float* colours = nullptr;    // 3 a vertex
  const float* tangents = nullptr;   // 3 a vertex
  // Buffer objects; 0 = the client arrays above.
  unsigned vertexBuffer = 0, indexBuffer = 0, normalBuffer = 0, texCoordBuffer = 0,
           colourBuffer = 0;
};

struct WorldTangentArrays {
  const float* tangents = nullptr;   // 4 a vertex
  const float* binormals = nullptr;  // 4 a vertex
};

struct WorldSkin {
  int boneCount = 0;
  const DMatrix4* bones = nullptr;
};

struct WorldRenderBlock {
  DShader* shader = nullptr;
  WorldNode* node = nullptr;
  // Null when the node is not under a transformation node.
  const DMatrix4* modelMatrix = nullptr;
  const DMatrix4* previousModelMatrix = nullptr;
  const WorldPaintDescriptor* paint = nullptr;
  const WorldTangentArrays* tangents = nullptr;
  const WorldSkin* skin = nullptr;
  // The float scene variable a WorldVarNode above the node bound when the block was taken, and
  // its value then; the block's programs get it in place of the scene-wide value, so that
  // every car's brake shows its own heat. -1: none.
  int varIndex = -1;
  float varValue = 0.0f;
};
