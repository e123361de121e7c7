// Small models for the scene-list and batch tests: geobs of one triangle
// each, with materials that load the fixture pictures.
#pragma once

#include <cstdint>
#include <string>

#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"
#include "zq/model/dmaterial.h"

// A material with the fixture picture as its texture (none for null), added
// to the model; its index.
inline int AddTestMaterial(DGeode* model, const char* picture) {
  auto* m = new DMaterial();
  if (picture) {
    std::string path = std::string(TOVIK_TEST_DATA) + "/images/" + picture;
    m->LoadImage(path.c_str(), nullptr, nullptr);
  }
  return model->AddMaterial(m);
}

// A geob of one triangle near z (in view of a camera looking down -z) drawn
// with the material; without bursts when bursts is false.
inline DGeob* AddTestGeob(DGeode* model, int material, bool bursts = true, float z = -5.0f) {
  auto* g = new DGeob(model);
  const float xyz[9] = {-1, -1, z, 3, -1, z, -1, 3, z};
  const float uv[6] = {0, 0, 1, 0, 0, 1};
  const std::uint16_t indices[3] = {0, 1, 2};
  g->SetVertices(xyz, 3);
  g->SetTexCoords(uv, 3);
  g->SetIndices(indices, 3);
  g->SetMaterialIndex(material);
  if (bursts) g->AddBurst(0, 3 * 3, 0, 3);
  model->AddGeob(g);
  return g;
}
