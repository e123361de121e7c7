#include "zq/model/dgeodebuilder.h"

#include "naxo/core/qdebug.h"
#include "naxo/app/qimage.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"
#include "zq/model/dmaterial.h"
#include "zq/texture/dbitmaptexture.h"

bool DBuilderGeob::AddVertex(const DVector3& p) {
  if (vertexCount >= kCapacity) {
    qwarn("DBuilderGeob::AddVertex() buffer full (max=%d)", kCapacity);
    return false;
  }
  if (positions.empty()) {
    // The whole capacity at the first vertex: no reallocation afterwards, and
    // geobs that stay empty cost nothing.
    positions.assign(3 * static_cast<size_t>(kCapacity), 0.0f);
    indices.assign(static_cast<size_t>(kCapacity), 0);
    normals.assign(3 * static_cast<size_t>(kCapacity), 0.0f);
    texCoords.assign(2 * static_cast<size_t>(kCapacity), 0.0f);
    colours.assign(3 * static_cast<size_t>(kCapacity), 0.0f);
  }
  const int n = vertexCount;
  positions[3 * n] = p.x;
  positions[3 * n + 1] = p.y;
  positions[3 * n + 2] = p.z;
  normals[3 * n] = 0.0f;
  normals[3 * n + 1] = 1.0f;
  normals[3 * n + 2] = 0.0f;
  texCoords[2 * n] = texCoords[2 * n + 1] = 0.0f;
  indices[n] = static_cast<std::uint16_t>(n);
  vertexCount = n + 1;
  return true;
}

bool DBuilderGeob::AddTriangle(const DVector3& a, const DVector3& b, const DVector3& c) {
  if (vertexCount + 3 > kCapacity) {
    qwarn("DBuilderGeob::AddVertex() buffer full (max=%d)", kCapacity);
    return false;
  }
  return AddVertex(a) && AddVertex(b) && AddVertex(c);
}

DGeodeBuilder::~DGeodeBuilder() {
  for (int i = 0; i < geobCount; i++) delete geobs[i];
}

DBuilderGeob* DGeodeBuilder::MakeGeob() {
  if (geobCount >= kMaxGeobs) {
    qwarn("DGeodeBuilder::MakeGeob() out of geobs (max=%d)", kMaxGeobs);
    return nullptr;
  }
  auto* g = new DBuilderGeob();
  geobs[geobCount++] = g;
  return g;
}

DGeode* DGeodeBuilder::MakeGeode(const char* modelName, const char* imageFile) const {
  auto* material = new DMaterial();
  QImage image(imageFile ? imageFile : "");
  if (material->GetTextureCount() == 0 || !material->GetTexture(0))
    material->AddTexture(new DBitMapTexture(&image));
  auto* model = new DGeode(modelName);
  for (int i = 0; i < geobCount; i++) {
    const DBuilderGeob* b = geobs[i];
    const int n = b->GetVertexCount();
    auto* g = new DGeob(model);
    g->SetVertices(b->GetPositions(), n);
    g->SetIndices(b->GetIndices(), n);
    g->SetNormals(b->GetNormals(), n);
    g->AddBurst(0, 3 * n, 0, 3);
    g->SetMaterialIndex(0);
    model->AddGeob(g);
  }
  model->AddMaterial(material);
  return model;
}
