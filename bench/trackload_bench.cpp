// Loading the largest track files the loaders accept: a spline file of 100,000 lines and a
// geometry.ini of 10,000 objects (each a small road model, all colliding), in a fresh folder.
// Both must load in seconds: every key is looked up by name in groups of that size.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "naxo/core/qdebug.h"
#include "naxo/core/qfile.h"
#include "physics/pnewtonworld.h"
#include "sim/track/rsplinerep.h"
#include "sim/track/rtrack.h"
#include "sim/track/rtrackvrml.h"
#include "testsupport/quadmodel.h"
#include "zq/texture/dglobal.h"

namespace {

// Builds one temporary track folder and times two kinds of load from it. Both benchmarks reach the
// folder through Track(), whose static object is made on the first call and removed when the
// program ends. Building it also makes the folder the process's working directory, which the
// relative cache path of the geometry benchmark depends on. A load counts only if the track
// reports the full limit of lines or nodes; otherwise the benchmark ends with an error.
void Quiet(const char*) {}

void WriteText(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// A working folder with data/tracks/big: track.ini, the largest spline file and a geometry.ini
// of the most objects, all naming one small road model.
struct BigTrack {
  std::string work;
  // Stays false on an early return; it turns true only once the model is written and the working
  // directory is changed.
  bool ok = false;

  BigTrack() {
    qdbg_set_handler(Quiet);
    qwarn_set_handler(Quiet);
    // mkdtemp replaces the X's in place, so this must be a writable array.
    char tmpl[] = "/tmp/trackload_bench_XXXXXX";
    if (!mkdtemp(tmpl)) return;
    work = tmpl;
    const std::string folder = work + "/data/tracks/big";
    std::filesystem::create_directories(folder);
    WriteText(folder + "/track.ini", "track\n{\n  name=Big\n  id=big\n  version=050\n}\n");
    WriteText(folder + "/special.ini", "tcam\n{\n  count=1\n}\n");
    std::string spline = "lines\n{\n  count=" + std::to_string(RSplineRep::kMaxLines) + "\n}\n";
    // Each line crosses the road from x = 0 to 10 at z = 2i: line3 gets cp0=0 0 6 and cp1=10 0 6.
    for (int i = 0; i < RSplineRep::kMaxLines; i++) {
      const std::string z = std::to_string(i * 2);
      spline += "line" + std::to_string(i) + "\n{\n  cp0=0 0 " + z + "\n  cp1=10 0 " + z + "\n}\n";
    }
    WriteText(folder + "/spline.ini", spline);
    std::string geometry = "objects\n{\n";
    for (int i = 0; i < RTrackVRML::kMaxNodes; i++)
      geometry += "  o" + std::to_string(i) + "\n  {\n    file=road.dof\n    flags=" +
                  std::to_string(RTrackNode::FLAG_COLLIDE) + "\n  }\n";
    WriteText(folder + "/geometry.ini", geometry + "}\n");
    // No GL context is opened here, so texture loading is switched off before any model loads; the
    // other flag bits are kept.
    zqGetDGlobal()->textureDefaults.libFlags &= ~DGlobal::LIB_LOAD_TEXTURES;
    ok = WriteQuadModel(folder + "/road.dof", "asphalt01", 0, 0, 10, 10, 0) &&
         chdir(work.c_str()) == 0;
  }
  ~BigTrack() {
    // Step out of the folder before deleting it; if that fails, nothing is deleted.
    if (chdir("/") != 0) return;
    std::error_code ec;
    if (!work.empty()) std::filesystem::remove_all(work, ec);
  }
};

BigTrack& Track() {
  static BigTrack track;
  return track;
}

void BM_LoadLargestSplineFile(benchmark::State& state) {
  if (!Track().ok) {
    state.SkipWithError("no track folder");
    return;
  }
  for (auto _ : state) {
    RTrack track;
    track.SetName("big");
    if (!track.Load() || track.GetSplines().GetLineCount() != RSplineRep::kMaxLines) {
      state.SkipWithError("the spline file did not load");
      return;
    }
    benchmark::DoNotOptimize(track.GetTrackLength());
  }
  state.counters["lines"] = RSplineRep::kMaxLines;
}
// One fixed iteration keeps the library from repeating the long load to fill its minimum time.
BENCHMARK(BM_LoadLargestSplineFile)->Unit(benchmark::kSecond)->Iterations(1);

void BM_LoadTenThousandObjectGeometry(benchmark::State& state) {
  if (!Track().ok) {
    state.SkipWithError("no track folder");
    return;
  }
  for (auto _ : state) {
    // Deleting the cache folder and creating the physics world are not timed. The world is
    // declared before the track, so it outlives the track that points to it.
    state.PauseTiming();
    std::error_code ec;
    std::filesystem::remove_all("data/tracks/big/cache", ec);
    PNewtonWorld world;
    state.ResumeTiming();
    RTrackVRML track;
    track.SetName("big");
    track.SetPhysicsWorld(&world);
    if (!track.Load() || track.GetNodeCount() != RTrackVRML::kMaxNodes) {
      state.SkipWithError("the geometry did not load");
      return;
    }
    benchmark::DoNotOptimize(track.GetCollisionFaceCount());
  }
  state.counters["objects"] = RTrackVRML::kMaxNodes;
}
BENCHMARK(BM_LoadTenThousandObjectGeometry)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
