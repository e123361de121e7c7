#include "zq/model/dgeodeoptimize.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "naxo/core/qdebug.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"
#include "zq/model/dmaterial.h"

namespace {

// A working copy of a geob's per-vertex arrays and indices, written back in
// one go so that the tools never touch the geob half-way.
struct Mesh {
  int vertexCount = 0;
  std::vector<float> pos, nrm, uv, rgb;
  bool hasNormals = false, hasTexCoords = false, hasColours = false;
  std::vector<std::uint16_t> idx;
};

bool Load(const DGeob* g, Mesh* m) {
  try {
    m->vertexCount = g->GetVertexCount();
    const auto n = static_cast<size_t>(m->vertexCount);
    if (g->GetVertices()) m->pos.assign(g->GetVertices(), g->GetVertices() + 3 * n);
    else m->pos.assign(3 * n, 0.0f);
    // The arrays hold at least the vertex count (reads pad them).
    m->hasNormals = g->GetNormals() && g->GetNormalCount() > 0;
    m->hasTexCoords = g->GetTexCoords() && g->GetTexCoordCount() > 0;
    m->hasColours = g->GetVertexColors() && g->GetVertexColorCount() > 0;
    if (m->hasNormals) m->nrm.assign(g->GetNormals(), g->GetNormals() + 3 * n);
    if (m->hasTexCoords) m->uv.assign(g->GetTexCoords(), g->GetTexCoords() + 2 * n);
    if (m->hasColours) m->rgb.assign(g->GetVertexColors(), g->GetVertexColors() + 3 * n);
    if (g->GetIndices())
      m->idx.assign(g->GetIndices(), g->GetIndices() + g->GetIndexCount());
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Every index must name a vertex before vertices are moved or copied.
bool IndicesValid(const DGeob* g, const char* tool) {
  const std::uint16_t* p = g->GetIndices();
  const int n = p ? g->GetIndexCount() : 0;
  for (int i = 0; i < n; i++)
    if (p[i] >= g->GetVertexCount()) {
      qwarn("%s: index %d (%d) outside the %d vertices; geob left alone", tool, i, p[i],
            g->GetVertexCount());
      return false;
    }
  return true;
}

void Store(DGeob* g, const Mesh& m) {
  const int n = m.vertexCount;
  g->SetVertices(m.pos.data(), n);
  g->SetIndices(m.idx.data(), static_cast<int>(m.idx.size()));
  if (m.hasNormals) g->SetNormals(m.nrm.data(), n);
  if (m.hasTexCoords) g->SetTexCoords(m.uv.data(), n);
  if (m.hasColours) g->SetVertexColors(m.rgb.data(), n);
}

void SwapIn(Mesh* m, int a, int b) {
  for (auto& v : m->idx) {
    if (v == a) v = static_cast<std::uint16_t>(b);
    else if (v == b) v = static_cast<std::uint16_t>(a);
  }
  auto swapWidth = [&](std::vector<float>& arr, int w) {
    for (int k = 0; k < w; k++) std::swap(arr[a * w + k], arr[b * w + k]);
  };
  swapWidth(m->pos, 3);
  if (m->hasNormals) swapWidth(m->nrm, 3);
  if (m->hasTexCoords) swapWidth(m->uv, 2);
  if (m->hasColours) swapWidth(m->rgb, 3);
}

bool SameFloats(const std::vector<float>& arr, int w, int a, int b) {
  return std::memcmp(&arr[a * w], &arr[b * w], w * sizeof(float)) == 0;
}

}  // namespace

int DGeobMergeVertices(DGeob* g) {
  Mesh m;
  if (!Load(g, &m)) return 0;
  int pairs = 0;
  bool changed = false;
  for (int i = 0; i < m.vertexCount; i++)
    for (int j = i + 1; j < m.vertexCount; j++) {
      if (!SameFloats(m.pos, 3, i, j)) continue;
      if (m.hasTexCoords && !SameFloats(m.uv, 2, i, j)) continue;
      if (m.hasNormals && !SameFloats(m.nrm, 3, i, j)) continue;
      for (auto& v : m.idx)
        if (v == j) {
          v = static_cast<std::uint16_t>(i);
          changed = true;
        }
      pairs++;
    }
  if (changed) g->SetIndices(m.idx.data(), static_cast<int>(m.idx.size()));
  return pairs;
}

int DGeobPackIndices(DGeob* g) {
  if (!IndicesValid(g, "DGeobPackIndices")) return 0;
  Mesh m;
  if (!Load(g, &m)) {
    qerr("DGeobPackIndices() out of memory");
    return 0;
  }
  int top = -1;
  for (auto v : m.idx) top = std::max(top, static_cast<int>(v));
  std::vector<char> used(static_cast<size_t>(top + 1), 0);
  for (auto v : m.idx) used[v] = 1;
  int unused = 0;
  for (int i = 0; i < top; i++)
    if (!used[i]) unused++;
  const int c = top - unused + 1;
  if (c <= 0) return 0;
  Mesh out;
  try {
    out.vertexCount = c;
    out.hasNormals = m.hasNormals;
    out.hasTexCoords = m.hasTexCoords;
    out.hasColours = m.hasColours;
    out.pos.assign(3 * static_cast<size_t>(c), 0.0f);
    if (m.hasNormals) out.nrm.assign(3 * static_cast<size_t>(c), 0.0f);
    if (m.hasTexCoords) out.uv.assign(2 * static_cast<size_t>(c), 0.0f);
    if (m.hasColours) out.rgb.assign(3 * static_cast<size_t>(c), 0.0f);
  } catch (const std::bad_alloc&) {
    qerr("DGeobPackIndices() out of memory");
    return 0;
  }
  // Gaps are filled from the top: the highest used vertex moves down.
  int high = top;
  for (int i = 0; i < c; i++) {
    int b = i;
    if (!used[i]) {
      while (high > i && !used[high]) high--;
      b = high;
      used[b] = 0;
      used[i] = 1;
      for (auto& v : m.idx)
        if (v == b) v = static_cast<std::uint16_t>(i);
    }
    std::copy_n(&m.pos[3 * b], 3, &out.pos[3 * i]);
    if (m.hasNormals) std::copy_n(&m.nrm[3 * b], 3, &out.nrm[3 * i]);
    if (m.hasTexCoords) std::copy_n(&m.uv[2 * b], 2, &out.uv[2 * i]);
    if (m.hasColours) std::copy_n(&m.rgb[3 * b], 3, &out.rgb[3 * i]);
  }
  out.idx = std::move(m.idx);
  Store(g, out);
  return unused;
}

void DGeobSortVertices(DGeob* g) {
  if (!IndicesValid(g, "DGeobSortVertices")) return;
  Mesh m;
  if (!Load(g, &m)) return;
  int next = 0;
  for (size_t i = 0; i < m.idx.size(); i++) {
    const int v = m.idx[i];
    if (v > next) {
      SwapIn(&m, next, v);
      next++;
    } else if (v == next) {
      next++;
    }
  }
  Store(g, m);
}

bool DGeobSwapVertices(DGeob* g, int a, int b) {
  if (a < 0 || b < 0 || a >= g->GetVertexCount() || b >= g->GetVertexCount()) {
    qwarn("DGeobSwapVertices: vertex %d or %d outside 0..%d", a, b, g->GetVertexCount() - 1);
    return false;
  }
  Mesh m;
  if (!Load(g, &m)) return false;
  SwapIn(&m, a, b);
  Store(g, m);
  return true;
}

int DGeobOptimizeBursts(DGeob* g) {
  const int n = g->GetBurstCount();
  const int indexCount = g->GetIndices() ? g->GetIndexCount() : 0;
  if (indexCount == 0 || n == 1) return 0;
  // Stored starts and counts are multiplied by the burst's corners per
  // polygon. A burst reaching past the index list would copy foreign memory,
  // and one that is not a run of whole polygons cannot be moved without
  // changing what it draws: either leaves the geob alone.
  std::vector<int> material(n), first(n), length(n), vpp(n);
  std::int64_t total = 0;
  for (int b = 0; b < n; b++) {
    const int start = g->GetBurstStart(b), count = g->GetBurstLength(b), p = g->GetBurstVPP(b);
    if (p < 1 || start < 0 || count < 0 || start % p != 0 || count % p != 0 ||
        (count / p) % p != 0) {
      qwarn("DGeobOptimizeBursts: burst %d (start %d, count %d, %d per polygon) is not whole "
            "polygons",
            b, start, count, p);
      return 0;
    }
    if (static_cast<std::int64_t>(start / p) + count / p > indexCount) {
      qwarn("DGeobOptimizeBursts: burst %d (start %d, count %d) outside the %d indices", b, start,
            count, indexCount);
      return 0;
    }
    material[b] = g->GetBurstMaterialIndex(b);
    first[b] = start / p;
    length[b] = count / p;
    vpp[b] = p;
    total += length[b];
  }
  // Overlapping bursts could hold more indices than the list: the copy
  // would run past its end.
  if (total > indexCount) {
    qwarn("DGeobOptimizeBursts: bursts overlap (%lld indices in a list of %d)",
          static_cast<long long>(total), indexCount);
    return 0;
  }
  // Bursts drawing with one material share its first number. Material -1
  // draws like any other number (the first sub-material, or the geob's own
  // material), so it takes part rather than being dropped.
  for (int i = 0; i < n; i++)
    for (int j = i + 1; j < n; j++)
      if (g->GetBurstMaterial(material[i]) == g->GetBurstMaterial(material[j]))
        material[j] = material[i];
  std::vector<std::uint16_t> out;
  try {
    out.assign(static_cast<size_t>(indexCount), 0);
  } catch (const std::bad_alloc&) {
    qwarn("DGeobOptimizeBursts: out of memory");
    return 0;
  }
  const std::uint16_t* old = g->GetIndices();
  qdbg("Indices=%d\n", indexCount);
  struct Run {
    int material, start, count, vpp;
  };
  std::vector<Run> runs;
  std::vector<char> taken(static_cast<size_t>(n), 0);
  int w = 0;
  for (int j = 0; j < n; j++) {
    if (taken[j]) continue;
    // Triangles and quads of one material stay in bursts of their own kind.
    for (int k = j; k < n; k++) {
      if (taken[k] || material[k] != material[j] || vpp[k] != vpp[j]) continue;
      if (k == j) {
        qdbg("New burst (%d) for b%d and b%d (mtlID %d)\n", static_cast<int>(runs.size()) + 1, j,
             k, material[j]);
        runs.push_back({material[j], vpp[j] * w, 0, vpp[j]});
      }
      qdbg("  adding %d indices\n", length[k]);
      std::copy_n(old + first[k], length[k], out.begin() + w);
      runs.back().count += vpp[k] * length[k];
      w += length[k];
      taken[k] = 1;
    }
  }
  qdbg("  at end: newStart=%d\n", w);
  const int m = static_cast<int>(runs.size());
  g->SetIndices(out.data(), indexCount);
  g->ClearBursts();
  for (const Run& r : runs) g->AddBurst(r.start, r.count, r.material, r.vpp);
  return n - m;
}

void DGeobTriangulate(DGeob*) { qerr("DGeobTriangulate() NYI"); }

int DGeodeOptimizeBursts(DGeode* model) {
  int sum = 0;
  for (int i = 0; i < model->GetGeobCount(); i++) sum += DGeobOptimizeBursts(model->GetGeob(i));
  return sum;
}

int DGeodeMergeVertices(DGeode* model) {
  int sum = 0;
  for (int i = 0; i < model->GetGeobCount(); i++) sum += DGeobMergeVertices(model->GetGeob(i));
  return sum;
}

int DGeodePackIndices(DGeode* model) {
  int sum = 0;
  for (int i = 0; i < model->GetGeobCount(); i++) sum += DGeobPackIndices(model->GetGeob(i));
  return sum;
}

void DGeodeSortVertices(DGeode* model) {
  for (int i = 0; i < model->GetGeobCount(); i++) DGeobSortVertices(model->GetGeob(i));
}

void DGeodeTriangulate(DGeode* model) {
  for (int i = 0; i < model->GetGeobCount(); i++) DGeobTriangulate(model->GetGeob(i));
}

int DGeodeOptMaterials(DGeode* model) {
  const int oldCount = model->GetMaterialCount();
  std::vector<char> used(static_cast<size_t>(oldCount), 0);
  for (int i = 0; i < model->GetGeobCount(); i++) {
    const int mi = model->GetGeob(i)->GetMaterialIndex();
    if (mi >= 0 && mi < oldCount) used[mi] = 1;
  }
  std::vector<int> mapping(static_cast<size_t>(oldCount), -1);
  int newCount = 0;
  for (int i = 0; i < oldCount; i++)
    if (used[i]) mapping[i] = newCount++;
  qdbg("DGeodeOptMaterials: %d materials really used (was %d).\n", newCount, oldCount);
  model->KeepMaterials(used.data());
  for (int i = 0; i < model->GetGeobCount(); i++) {
    DGeob* g = model->GetGeob(i);
    const int mi = g->GetMaterialIndex();
    // A geob naming no material keeps its number: there is nothing to map.
    if (mi >= 0 && mi < oldCount) g->SetMaterialIndex(mapping[mi]);
  }
  return oldCount - newCount;
}

int DGeodeOptimize(DGeode* model) {
  DGeodeOptimizeBursts(model);
  DGeodeMergeVertices(model);
  DGeodePackIndices(model);
  DGeodeSortVertices(model);
  return DGeodeOptMaterials(model);
}

void DGeodeGenerateNormals(DGeode* model) {
  for (int i = 0; i < model->GetGeobCount(); i++) model->GetGeob(i)->GenerateNormals();
}

void DGeodeTransformNormals(DGeode* model, const DMatrix3& m) {
  for (int i = 0; i < model->GetGeobCount(); i++) model->GetGeob(i)->TransformNormals(m);
}
