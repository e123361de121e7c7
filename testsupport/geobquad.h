// One quad mesh (two triangles, texture coordinates 0..1) added to a model in
// memory, for the GL tests that draw a surface: four corners and their normal,
// counter-clockwise as seen from the side the normal points to.
#pragma once

#include <cstdint>

#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"

inline DGeob* tsAddQuadGeob(DGeode* model, const float (&corners)[12], const float (&normal)[3],
                            int material = 0) {
  auto* g = new DGeob(model);
  float n[12];
  for (int i = 0; i < 12; i++)
    n[i] = normal[i % 3];
  const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
  const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
  g->SetVertices(corners, 4);
  g->SetNormals(n, 4);
  g->SetTexCoords(uv, 4);
  g->SetIndices(idx, 6);
  g->AddBurst(0, 3 * 6, 0, 3);
  g->SetMaterialIndex(material);
  model->AddGeob(g);
  return g;
}
