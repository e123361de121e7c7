// Writes the body model of the demo car (data/cars/tovik_r1/body.dof): a low, wedge-shaped
// shell of twelve faces in one material, in car coordinates (x sideways, y up, z forward),
// through the model library's own DOF writer. Run from the repository root.
#include <cstdint>
#include <cstdio>

#include "naxo/core/qfile.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"
#include "zq/model/dmaterial.h"

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "data/cars/tovik_r1/body.dof";
  // Half width 0.86 m; the nose is lower than the tail; floor 0.12 m above the ground plane of
  // the car frame's origin minus the ride height.
  const float w = 0.86f, floorY = -0.10f, noseY = 0.25f, tailY = 0.62f;
  const float front = 1.95f, rear = -1.85f;
  const float v[8][3] = {
      {-w, floorY, front}, {w, floorY, front}, {w, floorY, rear}, {-w, floorY, rear},
      {-w, noseY, front},  {w, noseY, front},  {w, tailY, rear},  {-w, tailY, rear},
  };
  const std::uint16_t quads[6][4] = {{0, 1, 2, 3}, {4, 7, 6, 5}, {0, 4, 5, 1},
                                     {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 5, 6, 2}};
  float xyz[24 * 3];
  float normals[24 * 3];
  float uv[24 * 2];
  std::uint16_t idx[36];
  int n = 0, k = 0;
  for (const auto& q : quads) {
    const float* a = v[q[0]];
    const float* b = v[q[1]];
    const float* c = v[q[2]];
    const float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    float nx = e1[1] * e2[2] - e1[2] * e2[1], ny = e1[2] * e2[0] - e1[0] * e2[2],
          nz = e1[0] * e2[1] - e1[1] * e2[0];
    const float len = __builtin_sqrtf(nx * nx + ny * ny + nz * nz);
    nx /= len;
    ny /= len;
    nz /= len;
    const int base = n;
    for (int i = 0; i < 4; i++) {
      for (int j = 0; j < 3; j++)
        xyz[n * 3 + j] = v[q[i]][j];
      normals[n * 3 + 0] = nx;
      normals[n * 3 + 1] = ny;
      normals[n * 3 + 2] = nz;
      uv[n * 2 + 0] = (i == 1 || i == 2) ? 1.0f : 0.0f;
      uv[n * 2 + 1] = i >= 2 ? 1.0f : 0.0f;
      n++;
    }
    const int tri[6] = {0, 1, 2, 0, 2, 3};
    for (int t : tri)
      idx[k++] = static_cast<std::uint16_t>(base + t);
  }
  DGeode model("body");
  auto* mat = new DMaterial();
  mat->SetName("paint");
  mat->SetAmbient(0.15f, 0.02f, 0.02f, 1);
  mat->SetDiffuse(0.75f, 0.08f, 0.06f, 1);
  mat->SetSpecular(0.9f, 0.9f, 0.9f, 1);
  mat->SetShininess(40);
  model.AddMaterial(mat);
  auto* geob = new DGeob(&model);
  geob->SetMaterialIndex(0);
  geob->SetVertices(xyz, n);
  geob->SetNormals(normals, n);
  geob->SetTexCoords(uv, n);
  geob->SetIndices(idx, k);
  // One triangle list; DOF bursts count index positions times corners per polygon.
  geob->AddBurst(0, 3 * k, 0, 3);
  model.AddGeob(geob);
  if (!model.ExportDOF(path)) {
    std::fprintf(stderr, "makedemodof: can't write %s\n", path);
    return 1;
  }
  std::printf("%s: %d vertices, %d indices\n", path, n, k);
  return 0;
}
