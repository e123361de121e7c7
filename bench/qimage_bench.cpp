// Reading and writing a 2048 x 2048 picture as TGA and JPEG, the size of the
// largest track textures and of a full-screen screenshot. Every case counts
// the 16 MB of RGBA pixels, so the rates stand beside a plain memcpy of the
// same bytes. Wall time, since reading and writing files is part of the cost.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "naxo/app/qbitmap.h"
#include "naxo/app/qimage.h"
#include "naxo/core/qdebug.h"

namespace {

constexpr int kSide = 2048;
constexpr std::int64_t kPixelBytes = static_cast<std::int64_t>(kSide) * kSide * 4;

void Quiet(const char*) {}

// A picture with smooth areas and detail, so that JPEG has work of the usual
// kind; the files are written once and reused.
struct Picture {
  QBitMap bitmap{32, kSide, kSide};
  std::string tga;
  std::string jpg;

  Picture() {
    qdbg_set_handler(Quiet);
    std::uint32_t noise = 12345;
    std::uint8_t* p = bitmap.GetBuffer();
    for (int y = 0; y < kSide; y++) {
      for (int x = 0; x < kSide; x++, p += 4) {
        noise = noise * 1664525u + 1013904223u;
        p[0] = static_cast<std::uint8_t>(x / 8);
        p[1] = static_cast<std::uint8_t>(y / 8 + ((noise >> 24) & 15));
        p[2] = static_cast<std::uint8_t>((x ^ y) & 0xFF);
        p[3] = 255;
      }
    }
    const std::string base =
        (std::filesystem::temp_directory_path() / ("qimage_bench_" + std::to_string(getpid())))
            .string();
    tga = base + ".tga";
    jpg = base + ".jpg";
    bitmap.WriteTGA(tga.c_str(), QBitMap::TGA_32);
    bitmap.WriteJPG(jpg.c_str(), 90);
  }
  ~Picture() {
    std::remove(tga.c_str());
    std::remove(jpg.c_str());
  }
};

Picture& Shared() {
  static Picture picture;
  return picture;
}

void BM_Memcpy(benchmark::State& state) {
  std::vector<std::uint8_t> from(static_cast<size_t>(kPixelBytes), 1);
  std::vector<std::uint8_t> to(static_cast<size_t>(kPixelBytes));
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kPixelBytes);
}
BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteTGA(benchmark::State& state) {
  Picture& picture = Shared();
  const std::string path = picture.tga + ".out.tga";
  for (auto _ : state) {
    if (!picture.bitmap.WriteTGA(path.c_str(), QBitMap::TGA_32)) state.SkipWithError("write");
  }
  std::remove(path.c_str());
  state.SetBytesProcessed(state.iterations() * kPixelBytes);
}
BENCHMARK(BM_WriteTGA)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadTGA(benchmark::State& state) {
  Picture& picture = Shared();
  for (auto _ : state) {
    QImage image(picture.tga.c_str());
    if (!image.IsRead()) state.SkipWithError("read");
    benchmark::DoNotOptimize(image.GetBuffer());
  }
  state.SetBytesProcessed(state.iterations() * kPixelBytes);
}
BENCHMARK(BM_ReadTGA)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteJPG(benchmark::State& state) {
  Picture& picture = Shared();
  const std::string path = picture.jpg + ".out.jpg";
  for (auto _ : state) {
    if (!picture.bitmap.WriteJPG(path.c_str(), 90)) state.SkipWithError("write");
  }
  std::remove(path.c_str());
  state.SetBytesProcessed(state.iterations() * kPixelBytes);
}
BENCHMARK(BM_WriteJPG)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadJPG(benchmark::State& state) {
  Picture& picture = Shared();
  for (auto _ : state) {
    QImage image(picture.jpg.c_str());
    if (!image.IsRead()) state.SkipWithError("read");
    benchmark::DoNotOptimize(image.GetBuffer());
  }
  state.SetBytesProcessed(state.iterations() * kPixelBytes);
}
BENCHMARK(BM_ReadJPG)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
