// Models built through the public interface for the tests, the corpus and
// the benchmark, and a field-by-field comparison of two models.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"
#include "zq/model/dmaterial.h"

// A grid of quads (x, z in 0..n) as triangles or as quads, with normals,
// texture coordinates and optionally colours.
inline DGeob* MakeGridGeob(DGeode* model, int n, bool quads, bool colours) {
  auto* g = new DGeob(model);
  std::vector<float> v, nrm, uv, rgb;
  // Both loops run to n inclusive, giving (n + 1) * (n + 1) vertices stored row by row along x. n
  // must be at least 1, since the texture coordinates and colours divide by it.
  for (int z = 0; z <= n; z++)
    for (int x = 0; x <= n; x++) {
      v.insert(v.end(), {static_cast<float>(x), 0.0f, static_cast<float>(z)});
      nrm.insert(nrm.end(), {0.0f, 1.0f, 0.0f});
      uv.insert(uv.end(), {static_cast<float>(x) / n, static_cast<float>(z) / n});
      rgb.insert(rgb.end(), {static_cast<float>(x) / n, 0.5f, static_cast<float>(z) / n});
    }
  std::vector<std::uint16_t> idx;
  for (int z = 0; z < n; z++)
    for (int x = 0; x < n; x++) {
      // The corners of one cell: a and b on row z, c and d on the next row, which starts n + 1
      // vertices later. With n = 3, x = 1, z = 2 they are 9, 10, 13 and 14. Indices are 16 bits
      // wide, so n may not exceed 255.
      const auto a = static_cast<std::uint16_t>(z * (n + 1) + x);
      const auto b = static_cast<std::uint16_t>(a + 1);
      const auto c = static_cast<std::uint16_t>(a + n + 1);
      const auto d = static_cast<std::uint16_t>(c + 1);
      // Both windings run from a towards c first, so the faces point along +y and agree with the
      // normals stored above.
      if (quads)
        idx.insert(idx.end(), {a, c, d, b});
      else
        idx.insert(idx.end(), {a, c, b, b, c, d});
    }
  const int vertexCount = static_cast<int>(v.size() / 3);
  g->SetVertices(v.data(), vertexCount);
  g->SetIndices(idx.data(), static_cast<int>(idx.size()));
  g->SetNormals(nrm.data(), vertexCount);
  g->SetTexCoords(uv.data(), vertexCount);
  if (colours) g->SetVertexColors(rgb.data(), vertexCount);
  const int vpp = quads ? 4 : 3;
  const int count = static_cast<int>(idx.size());
  // Two bursts: the first half and the rest of the index list.
  const int half = (count / vpp / 2) * vpp;
  // Start and length are index counts multiplied by vpp. For n = 3 in triangles there are 54
  // indices, half is 27, and the bursts are (0, 81) and (81, 81). Halving whole primitives keeps
  // one from being split; a single quad leaves the first burst empty.
  g->AddBurst(0, half * vpp, 0, vpp);
  g->AddBurst(half * vpp, (count - half) * vpp, 1, vpp);
  return g;
}

// Two materials (the second with two sub-materials) and two geobs.
inline DGeode* MakeSampleModel(const char* name) {
  auto* model = new DGeode(name);
  auto* red = new DMaterial();
  red->SetName("red");
  red->SetClassName("Standard");
  red->SetDiffuse(1, 0, 0, 1);
  red->SetShininess(12);
  red->SetUVW(2, 4.0f);
  red->SetCreationFlags(0);
  model->AddMaterial(red);
  auto* multi = new DMaterial();
  // Named as the reader renames a material with sub-materials and no texture.
  multi->SetName("multisub");
  multi->SetTransparency(0.25f);
  multi->SetBlendMode(1);
  for (const char* sub : {"glass", "chrome"}) {
    auto* m = new DMaterial();
    m->SetName(sub);
    // Different values per channel let the comparison notice swapped components.
    m->SetEmission(0.1f, 0.2f, 0.3f, 1);
    multi->AddSubMaterial(m);
  }
  model->AddMaterial(multi);
  // The two geobs differ on purpose in primitive type, size and colours, so a comparison covers
  // both vpp values and a geob given no colours.
  DGeob* tri = MakeGridGeob(model, 3, false, true);
  tri->SetPaintFlags(7);
  const float ovrt[3] = {1, 2, 3};
  tri->SetOVRT(ovrt, 1);
  model->AddGeob(tri);
  DGeob* quad = MakeGridGeob(model, 2, true, false);
  quad->SetMaterialIndex(1);
  model->AddGeob(quad);
  return model;
}

// Compares bit-for-value with no tolerance, so a NaN never matches. Two null arrays count as
// equal; one null array ends this helper only, and the caller carries on with its next check.
inline void ExpectFloats(const float* a, const float* b, int n, const char* what) {
  ASSERT_EQ(a == nullptr, b == nullptr) << what;
  for (int i = 0; i < n && a; i++)
    EXPECT_EQ(a[i], b[i]) << what << "[" << i << "]";
}

inline void ExpectSameMaterial(const DMaterial& a, const DMaterial& b) {
  EXPECT_STREQ(a.GetName().cstr(), b.GetName().cstr());
  EXPECT_STREQ(a.GetClassName().cstr(), b.GetClassName().cstr());
  ExpectFloats(a.GetAmbient(), b.GetAmbient(), 4, "ambient");
  ExpectFloats(a.GetDiffuse(), b.GetDiffuse(), 4, "diffuse");
  ExpectFloats(a.GetSpecular(), b.GetSpecular(), 4, "specular");
  ExpectFloats(a.GetEmission(), b.GetEmission(), 4, "emission");
  EXPECT_EQ(a.GetShininess(), b.GetShininess());
  EXPECT_EQ(a.GetTransparency(), b.GetTransparency());
  EXPECT_EQ(a.GetBlendMode(), b.GetBlendMode());
  EXPECT_EQ(a.GetCreationFlags(), b.GetCreationFlags());
  // Checks all seven slots, including slot 2, which the sample model sets.
  for (int i = 0; i < 7; i++)
    EXPECT_EQ(a.GetUVW(i), b.GetUVW(i));
  // The counts must match before the loop, because the index runs over a's count and is used on b
  // as well.
  ASSERT_EQ(a.GetTextureNameCount(), b.GetTextureNameCount());
  for (int i = 0; i < a.GetTextureNameCount(); i++)
    EXPECT_STREQ(a.GetTextureName(i), b.GetTextureName(i));
  ASSERT_EQ(a.GetSubMaterialCount(), b.GetSubMaterialCount());
  // Recurses through the whole tree, pairing sub-materials by position, so a changed order is a
  // difference.
  for (int i = 0; i < a.GetSubMaterialCount(); i++)
    ExpectSameMaterial(*a.GetSubMaterial(i), *b.GetSubMaterial(i));
}

inline void ExpectSameGeob(const DGeob& a, const DGeob& b) {
  EXPECT_EQ(a.GetPaintFlags(), b.GetPaintFlags());
  EXPECT_EQ(a.GetMaterialIndex(), b.GetMaterialIndex());
  // Fatal, since ExpectFloats takes one length for both arrays and would read past the shorter
  // one.
  ASSERT_EQ(a.GetVertexCount(), b.GetVertexCount());
  ASSERT_EQ(a.GetIndexCount(), b.GetIndexCount());
  for (int i = 0; i < a.GetIndexCount(); i++)
    EXPECT_EQ(a.GetIndices()[i], b.GetIndices()[i]);
  ExpectFloats(a.GetVertices(), b.GetVertices(), 3 * a.GetVertexCount(), "vertices");
  ASSERT_EQ(a.GetNormalCount(), b.GetNormalCount());
  ExpectFloats(a.GetNormals(), b.GetNormals(), 3 * a.GetNormalCount(), "normals");
  ASSERT_EQ(a.GetTexCoordCount(), b.GetTexCoordCount());
  ExpectFloats(a.GetTexCoords(), b.GetTexCoords(), 2 * a.GetTexCoordCount(), "texcoords");
  ASSERT_EQ(a.GetVertexColorCount(), b.GetVertexColorCount());
  ExpectFloats(a.GetVertexColors(), b.GetVertexColors(), 3 * a.GetVertexColorCount(), "colours");
  ASSERT_EQ(a.GetOVRTCount(), b.GetOVRTCount());
  ExpectFloats(a.GetOVRT(), b.GetOVRT(), 3 * a.GetOVRTCount(), "ovrt");
  ASSERT_EQ(a.GetBurstCount(), b.GetBurstCount());
  for (int i = 0; i < a.GetBurstCount(); i++) {
    EXPECT_EQ(a.GetBurstStart(i), b.GetBurstStart(i));
    EXPECT_EQ(a.GetBurstLength(i), b.GetBurstLength(i));
    EXPECT_EQ(a.GetBurstMaterialIndex(i), b.GetBurstMaterialIndex(i));
    EXPECT_EQ(a.GetBurstVPP(i), b.GetBurstVPP(i));
  }
}

// Materials and geobs are paired by position. The model's own name and its level-of-detail
// settings are not compared, so models with different names can still match.
inline void ExpectSameModel(const DGeode& a, const DGeode& b) {
  ASSERT_EQ(a.GetMaterialCount(), b.GetMaterialCount());
  for (int i = 0; i < a.GetMaterialCount(); i++)
    ExpectSameMaterial(*a.GetMaterial(i), *b.GetMaterial(i));
  ASSERT_EQ(a.GetGeobCount(), b.GetGeobCount());
  for (int i = 0; i < a.GetGeobCount(); i++)
    ExpectSameGeob(*a.GetGeob(i), *b.GetGeob(i));
}
