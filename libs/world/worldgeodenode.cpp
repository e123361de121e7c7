/*
 * Turns a loaded model into scene nodes and fills render blocks from its meshes. Load fetches the
 * model, or builds a cube in its place, and then either hangs one geob node per mesh below the
 * geode node or puts a level-of-detail node in between. During the cull walk that node picks one
 * geode node as its only child, and the geob nodes reached reserve blocks. Blocks point into the
 * geob nodes, so these must stay alive and unchanged until painting is done.
 */
#include "world/worldgeodenode.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "naxo/app/qbitmap.h"
#include "naxo/app/qglcontext.h"
#include "naxo/core/qdebug.h"
#include "world/worldcullinfo.h"
#include "world/worldrenderer.h"
#include "world/worldscene.h"
#include "zq/camera/dcamera.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"
#include "zq/model/dgeodemanager.h"
#include "zq/model/dmaterial.h"
#include "zq/model/zqloadgeodelods.h"
#include "zq/shader/dshader.h"
#include "zq/texture/dbitmaptexture.h"
#include "zq/texture/dglobal.h"

WorldGeodeNode::WorldGeodeNode(WorldScene* s, const char* n) : WorldGraphicsNode(s, n, "geode") {
  SetFlags(GetFlags() | BOUNDING_BOX);
}

WorldGeodeNode::~WorldGeodeNode() {
  // The children point at meshes of the model, so they go before the refs are released and the
  // stub is deleted.
  DeleteChildren();
  lod = nullptr;
  DGeodeManager* manager = zqGetGeodeManager();
  for (int& ref : geodeRefs) {
    if (ref > 0) manager->Release(ref);
    ref = 0;
  }
  delete stub;
}

// Returns the loader's result even when a cube stands in: a failed read with stubOnFailure shows
// the cube and still returns false.
bool WorldGeodeNode::Load(const char* path, const float* lodDistances, bool stubOnFailure) {
  WorldScene* s = GetScene();
  const bool lods = s && (s->GetFlags() & WorldScene::LOD);
  const bool ok = path && zqLoadGeodeLODs(path, archive, lodDistances, 99999.0f, geodeRefs, lods);
  DGeodeManager* manager = zqGetGeodeManager();
  geode = ok && geodeRefs[0] > 0 ? manager->GetGeode(geodeRefs[0]) : nullptr;
  if (!geode) {
    qwarn("WorldGeodeNode:Load(%s) can't import DOF", path ? path : "");
    if (!stubOnFailure) return false;
    MakeStub();
    // MakeStub leaves geode null when it could not build the cube.
    if (!geode) return ok;
  }
  geode->SetModelFlags(DGeode::LODS_NOT_OWNED);
  if (s && (s->GetRenderer()->GetFlags() & WorldRenderer::USE_VBO)) geode->EnableVBO();
  UpdateBounds();
  // Without levels, or with a first distance that is not above zero, the meshes hang directly
  // below this node.
  if (!lods || !lodDistances || !(lodDistances[0] > 0.0f)) {
    UseGeode(geode, path);
    return ok;
  }
  lod = new WorldLODNode(s, "lod");
  s->AddNode(lod, this);
  // Level 0 is the model itself and the first missing level ends the list, so lodDistances needs
  // an entry for each level present.
  for (int i = 0; i < DGeode::kMaxLODs; i++) {
    DGeode* level = i == 0 ? geode : geode->GetLODModel(i);
    if (!level) break;
    lod->AddGeode(level, lodDistances[i]);
  }
  return ok;
}

// The caller gets the cube through geode, while stub keeps the ownership; geode is set only once
// the whole cube is built.
void WorldGeodeNode::MakeStub() {
  delete stub;
  stub = new DGeode("mystub.dof");
  auto* material = new DMaterial();
  material->SetName("mytexture.tga");
  stub->AddMaterial(material);
  auto* geob = new DGeob(stub);
  // Four corners per face, so that every face keeps its own normal; u x v
  // is the outward normal, so the corners run counter-clockwise outside.
  static const float kFaces[6][3][3] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
  static const float kCorner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  float vertices[24 * 3], normals[24 * 3], uv[24 * 2];
  uint16_t indices[36];
  for (int f = 0; f < 6; f++) {
    const float* n = kFaces[f][0];
    const float* u = kFaces[f][1];
    const float* v = kFaces[f][2];
    for (int c = 0; c < 4; c++) {
      const int k = f * 4 + c;
      for (int x = 0; x < 3; x++) {
        // Face 0, corner 0 gives 0.5 * (1, -1, -1) = (0.5, -0.5, -0.5) with texture coordinates
        // (0, 0); corner 2 gives (0.5, 0.5, 0.5) with (1, 1).
        vertices[3 * k + x] = 0.5f * (n[x] + kCorner[c][0] * u[x] + kCorner[c][1] * v[x]);
        normals[3 * k + x] = n[x];
      }
      uv[2 * k] = kCorner[c][0] * 0.5f + 0.5f;
      uv[2 * k + 1] = kCorner[c][1] * 0.5f + 0.5f;
    }
    static const int kTri[6] = {0, 1, 2, 0, 2, 3};
    // Each face is split along the diagonal from corner 0 to corner 2; face 1 gets the indices 4,
    // 5, 6 and 4, 6, 7.
    for (int t = 0; t < 6; t++)
      indices[f * 6 + t] = static_cast<uint16_t>(f * 4 + kTri[t]);
  }
  const bool built = geob->SetVertices(vertices, 24) && geob->SetNormals(normals, 24) &&
                     geob->SetTexCoords(uv, 24) && geob->SetIndices(indices, 36) &&
                     geob->AddBurst(0, 3 * 36, 0, 3) && stub->AddGeob(geob);
  // AddGeob stands last in the chain, so after a failed earlier step the stub does not hold the
  // mesh yet and both are deleted separately.
  if (!built) {
    delete geob;
    delete stub;
    stub = nullptr;
    qwarn("WorldGeodeNode:MakeStub(); no geode created");
    return;
  }
  geode = stub;
}

// Only adds children: geob nodes from an earlier call stay. A null model clears geode and makes
// none.
void WorldGeodeNode::UseGeode(DGeode* g, const char* path) {
  geode = g;
  if (!geode) return;
  for (int i = 0; i < geode->GetGeobCount(); i++) {
    char childName[1200];
    snprintf(childName, sizeof(childName), "%s/geob%d", path ? path : "", i);
    auto* child = new WorldGeobNode(GetScene(), childName);
    child->UseGeob(geode->GetGeob(i));
    AddChild(child);
  }
  UpdateBounds();
}

// Copies the boxes again from the model and its meshes, so it can be called whenever these have
// changed.
void WorldGeodeNode::UpdateBounds() {
  if (!geode) return;
  GetBox() = geode->GetBoundingBox();
  for (WorldNode* c = GetFirstChild(); c; c = c->GetNext()) {
    // The class name guards the cast below; a level-of-detail child is passed over, and its geode
    // nodes keep the boxes they got in UseGeode.
    if (strcmp(c->GetClassName(), "geob") != 0) continue;
    auto* g = static_cast<WorldGeobNode*>(c);
    if (g->GetGeob()) g->GetBox() = g->GetGeob()->GetBoundingBox();
  }
}

WorldGeobNode::WorldGeobNode(WorldScene* s, const char* n) : WorldGraphicsNode(s, n, "geob") {
  SetFlags(GetFlags() | BOUNDING_BOX);
  modelMatrix.SetIdentity();
  previousModelMatrix.SetIdentity();
}

WorldGeobNode::~WorldGeobNode() {
  // Only the shader made by UseGeob is deleted; one taken from the material is merely borrowed.
  delete ownShader;
}

namespace {

// A material without a texture draws in its diffuse colour: its shader's
// only layer modulates a one-pixel texture of that colour.
void MakeColourShader(DShader* shader, const DMaterial* material) {
  shader->Reset();
  shader->SetName(material->GetName().cstr());
  shader->layerCount = 1;
  DShaderLayer& l0 = shader->layers[0];
  l0.texEnvMode = GL_MODULATE;
  const float* d = material->GetDiffuse();
  for (int i = 0; i < 4; i++) {
    l0.ambient[i] = material->GetAmbient()[i];
    l0.diffuse[i] = d[i];
    l0.specular[i] = material->GetSpecular()[i];
  }
  l0.shininess = static_cast<int>(material->GetShininess());
  // Textures live in a GL context; without one there is nothing to draw.
  if (!QCurrentGLContext()) return;
  QBitMap pixel(32, 1, 1);
  uint8_t* p = pixel.GetBuffer();
  if (!p) return;
  // Clamping comes before the scaling so that the value fits a byte: 0.5 becomes 128, and 1.7
  // becomes 255 instead of wrapping.
  for (int i = 0; i < 4; i++)
    p[i] = static_cast<uint8_t>(std::lround(std::clamp(d[i], 0.0f, 1.0f) * 255.0f));
  // The new texture's own reference is the layer's.
  l0.SetTexture(new DBitMapTexture(&pixel));
}

}  // namespace

// Prefers the material's own shader. Otherwise it builds one that this node owns, from the
// material's texture or, lacking that, from its diffuse colour.
void WorldGeobNode::UseGeob(DGeob* g) {
  DMaterial* material = nullptr;
  // One shader serves the whole mesh, so the first burst's material decides; a mesh without bursts
  // asks for material 0.
  if (g) material = g->GetBurstMaterial(g->GetBurstCount() > 0 ? g->GetBurstMaterialIndex(0) : 0);
  if (!material) {
    qwarn("WorldGeobNode:UseGeob(); no material for geob; refused.");
    geob = nullptr;
    return;
  }
  geob = g;
  if (material->GetShader()) {
    shader = material->GetShader();
  } else {
    // A repeated call replaces the shader built before; the shader pointer to it is overwritten
    // below.
    delete ownShader;
    ownShader = new DShader();
    if (material->GetTexture(0))
      ownShader->CreateFromMaterial(material);
    else
      MakeColourShader(ownShader, material);
    shader = ownShader;
  }
  GetBox() = geob->GetBoundingBox();
}

// Runs on each cull walk and refills the paint descriptor, so changes to the mesh's arrays or
// buffers are picked up by the next walk.
int WorldGeobNode::Enter(WorldCullInfo* info) {
  if (!geob || !shader || (geob->GetFlags() & DGeob::FLAG_1)) return 0;
  WorldRenderBlock* block = ReserveRenderBlock();
  if (!block) return 0;
  block->shader = shader;
  // The walk's matrices change as it moves on, so the node keeps copies for the block to point at.
  // At depth 0 no transformation node was entered and no matrix is handed over.
  if (info && info->depth > 0) {
    modelMatrix = info->current;
    previousModelMatrix = info->previous;
    block->modelMatrix = &modelMatrix;
    block->previousModelMatrix = &previousModelMatrix;
  }
  paint.primitive = (geob->GetFlags() & DGeob::FLAG_ADJACENCY)
                        ? WorldPaintDescriptor::TRIANGLES_ADJACENCY
                        : WorldPaintDescriptor::TRIANGLES;
  paint.indexCount = geob->GetIndexCount();
  paint.indices = geob->GetIndices();
  paint.vertexCount = geob->GetVertexCount();
  paint.vertices = geob->GetVertices();
  // A null array tells that the mesh lacks this attribute; the matching buffer below is then 0
  // too, so the two agree.
  paint.normals = geob->GetNormalCount() > 0 ? geob->GetNormals() : nullptr;
  paint.texCoords = geob->GetTexCoordCount() > 0 ? geob->GetTexCoords() : nullptr;
  paint.colours = geob->GetVertexColorCount() > 0 ? geob->GetVertexColors() : nullptr;
  paint.tangents = geob->GetTangents();
  paint.vertexBuffer = geob->GetVertexBuffer();
  paint.indexBuffer = geob->GetIndexBuffer();
  paint.normalBuffer = paint.normals ? geob->GetNormalBuffer() : 0;
  paint.texCoordBuffer = paint.texCoords ? geob->GetTexCoordBuffer() : 0;
  paint.colourBuffer = paint.colours ? geob->GetColorBuffer() : 0;
  block->paint = &paint;
  block->tangents = tangents;
  block->skin = skin;
  return 0;
}

WorldLODNode::WorldLODNode(WorldScene* s, const char* n) : WorldNode(s, n, "lod") {
  // The bit is set although this class derives from WorldNode directly, so the bit alone does not
  // permit a cast to WorldGraphicsNode.
  ownTypeBits = TYPE_GRAPHICS;
}

WorldLODNode::~WorldLODNode() {
  // The chosen level hangs here without being linked into the tree.
  if (GetFirstChild()) SetFirstChild(nullptr);
  // All levels are owned here, whether or not one was chosen, and none is deleted through the
  // tree.
  for (int i = 0; i < count; i++) {
    delete geodes[i];
    geodes[i] = nullptr;
  }
  count = 0;
}

// The distance is the upper limit of the level's range, as Enter compares it, so levels must be
// added from near to far.
bool WorldLODNode::AddGeode(DGeode* geode, float distance) {
  if (count >= kMaxGeodes) {
    qwarn("WorldLODNode:AddGeode(); max LOD models reached (%d)", kMaxGeodes);
    return false;
  }
  if (!geode) return false;
  char levelName[600];
  snprintf(levelName, sizeof(levelName), "%s_lod%d", geode->GetName(), count);
  auto* node = new WorldGeodeNode(GetScene(), levelName);
  node->UseGeode(geode, levelName);
  distances[count] = distance;
  node->PropagateFlags();
  geodes[count++] = node;
  return true;
}

// Takes the first level whose scaled limit lies beyond the parent's distance. With factor 1 and
// limits 20 and 60, a distance of 30 picks the second level at 50 degrees; at 25 degrees the
// limits double to 40 and 120 and the first is picked.
int WorldLODNode::Enter(WorldCullInfo* info) {
  const WorldNode* up = GetParent();
  float d = 0.0f;
  // The name test keeps a level-of-detail parent out of the cast, since it carries the graphics
  // bit without being a WorldGraphicsNode. Without a usable parent the distance stays 0.
  if (up && (up->GetOwnTypeBits() & TYPE_GRAPHICS) && strcmp(up->GetClassName(), "lod") != 0)
    d = static_cast<const WorldGraphicsNode*>(up)->GetDistance();
  const float scale = zqGetDGlobal()->textureDefaults.lodFactor;
  // The fallback to 50 degrees also keeps the division below from meeting zero.
  const float fov = info && info->camera && info->camera->fov > 0 ? info->camera->fov : 50.0f;
  WorldNode* chosen = nullptr;
  for (int i = 0; i < count; i++) {
    float threshold = scale * distances[i];
    threshold = threshold * 50.0f;
    threshold = threshold / fov;
    if (d < threshold) {
      chosen = geodes[i];
      break;
    }
  }
  // Beyond the last limit chosen is null, so the walk finds no child and nothing is drawn.
  SetFirstChild(chosen);
  return 0;
}
