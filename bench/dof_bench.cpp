// Loading a 50,000-triangle DOF model (a car body's size) from memory, beside
// a plain copy of the same bytes, so that the reader's cost per byte shows
// against the memory's own speed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "naxo/core/qdebug.h"
#include "naxo/core/qfile.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"
#include "zq/model/dmaterial.h"
#include "zq/texture/dglobal.h"

namespace {

// The grid has 201 x 126 = 25,326 vertices, which fits the 16-bit indices. A finer grid must stay
// within 65,536 vertices, or the casts below would wrap.
constexpr int kQuadsX = 200;
constexpr int kQuadsZ = 125;
constexpr int kTriangles = 2 * kQuadsX * kQuadsZ;  // 50,000

void Quiet(const char*) {}

// The model written by our writer, held in memory.
struct ModelFile {
  std::vector<char> bytes;

  // Builds a rippled grid, exports it to a temporary file named after the process id, reads the
  // bytes back and removes the file. The benchmarks therefore need no model from the source tree.
  ModelFile() {
    qwarn_set_handler(Quiet);
    zqGetDGlobal();
    DGeode model("bench.dof");
    auto* material = new DMaterial();
    material->SetName("body");
    model.AddMaterial(material);
    auto* g = new DGeob(&model);
    std::vector<float> v, n, uv;
    for (int z = 0; z <= kQuadsZ; z++)
      for (int x = 0; x <= kQuadsX; x++) {
        // Points lie 1 cm apart, with heights from 0 to 6 mm, so the surface is not perfectly
        // flat.
        v.insert(v.end(), {x * 0.01f, 0.001f * static_cast<float>((x * z) % 7), z * 0.01f});
        n.insert(n.end(), {0.0f, 1.0f, 0.0f});
        uv.insert(uv.end(), {static_cast<float>(x) / kQuadsX, static_cast<float>(z) / kQuadsZ});
      }
    std::vector<std::uint16_t> idx;
    for (int z = 0; z < kQuadsZ; z++)
      for (int x = 0; x < kQuadsX; x++) {
        // Vertices run along x first, 201 to a row. For x = 0, z = 1 the corners are a = 201, b =
        // 202, c = 402 and d = 403, giving the triangles 201, 402, 202 and 202, 402, 403.
        const auto a = static_cast<std::uint16_t>(z * (kQuadsX + 1) + x);
        const auto b = static_cast<std::uint16_t>(a + 1);
        const auto c = static_cast<std::uint16_t>(a + kQuadsX + 1);
        const auto d = static_cast<std::uint16_t>(c + 1);
        idx.insert(idx.end(), {a, c, b, b, c, d});
      }
    const int vertexCount = static_cast<int>(v.size() / 3);
    g->SetVertices(v.data(), vertexCount);
    g->SetIndices(idx.data(), static_cast<int>(idx.size()));
    g->SetNormals(n.data(), vertexCount);
    g->SetTexCoords(uv.data(), vertexCount);
    g->AddBurst(0, 3 * static_cast<int>(idx.size()), 0, 3);
    model.AddGeob(g);
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("dof_bench_" + std::to_string(getpid()) + ".dof"))
                                 .string();
    {
      // The inner scope destroys the writer before the file is opened for reading, so the bytes
      // read back are complete.
      QFile out(path.c_str(), QFile::WRITE);
      model.ExportDOF(&out);
    }
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    std::filesystem::remove(path);
  }
};

// Built on the first call and then shared, so both benchmarks work on the same bytes and the
// export stays outside their timed loops.
const ModelFile& File() {
  static const ModelFile file;
  return file;
}

void BM_LoadDOFFromMemory(benchmark::State& state) {
  const ModelFile& file = File();
  // A private copy, because the shared bytes are const and the memory file is given a writable
  // pointer.
  std::vector<char> buffer = file.bytes;
  for (auto _ : state) {
    // A new memory file and model each pass make every load start at the first byte with an empty
    // model. Destroying both is part of the measured time.
    QFile memory("bench.dof", buffer.data(), static_cast<int>(buffer.size()));
    DGeode model("bench.dof");
    // The index count, 150,000 for this grid, shows that the whole mesh arrived, so a partial load
    // is not reported as a fast one.
    if (!model.ImportDOF(&memory) || model.GetGeob(0)->GetIndexCount() != 3 * kTriangles)
      state.SkipWithError("load failed");
    benchmark::DoNotOptimize(model.GetGeob(0)->GetTangents());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(buffer.size()));
  state.counters["triangles/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kTriangles, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadDOFFromMemory)->Unit(benchmark::kMillisecond);

void BM_MemcpyOfTheFile(benchmark::State& state) {
  const ModelFile& file = File();
  std::vector<char> target(file.bytes.size());
  for (auto _ : state) {
    std::memcpy(target.data(), file.bytes.data(), file.bytes.size());
    // Makes the compiler treat the copied bytes as used; otherwise it could drop the copy, whose
    // target is never read.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(file.bytes.size()));
}
BENCHMARK(BM_MemcpyOfTheFile)->Unit(benchmark::kMicrosecond);

}  // namespace
