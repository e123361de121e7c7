// A model of one flat quad (two triangles, normals up), the smallest road the track tests, the
// benchmarks and the fuzz targets build their tracks from.
#pragma once

#include <cstdint>
#include <string>

#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"
#include "zq/model/dmaterial.h"

// From (x0, z0) to (x1, z1) at height y, with one material of the given name; written as a
// DOF file.
inline bool WriteQuadModel(const std::string& path, const char* material, float x0, float z0,
                           float x1, float z1, float y) {
  DGeode model(path.c_str());
  auto* m = new DMaterial();
  m->SetName(material);
  model.AddMaterial(m);
  auto* g = new DGeob(&model);
  const float v[12] = {x0, y, z0, x1, y, z0, x1, y, z1, x0, y, z1};
  const float n[12] = {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0};
  // Counter-clockwise seen from above: the normals (B - A) x (C - A) point up.
  const std::uint16_t idx[6] = {0, 3, 1, 1, 3, 2};
  g->SetVertices(v, 4);
  g->SetNormals(n, 4);
  g->SetIndices(idx, 6);
  g->AddBurst(0, 3 * 6, 0, 3);
  model.AddGeob(g);
  return model.ExportDOF(path.c_str());
}
