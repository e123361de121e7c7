// Reading and looking up a large settings file: 1 MB with 20,000 keys in 400 groups, the size
// of the biggest track and car settings taken together many times over.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "naxo/core/qinfo.h"

namespace {

// Writes one generated settings file to the temp folder on first use and shares it between three
// benchmarks: building a QInfo from it, looking up keys that exist, and asking for one that
// doesn't. The list of key paths is filled in the same pass as the text, so every path names an
// entry of the file. The lookup benchmarks build their QInfo before the loop, which leaves only
// the calls timed.
constexpr int kGroups = 400;
constexpr int kKeysPerGroup = 50;
constexpr size_t kFileSize = 1 << 20;

struct LargeFile {
  std::string path;
  std::vector<std::string> keys;
  size_t size = 0;

  LargeFile() {
    path = (std::filesystem::temp_directory_path() /
            ("qinfo_bench_" + std::to_string(getpid()) + ".ini"))
               .string();
    // Values are padded so that the whole file comes to 1 MB.
    std::string text;
    // A first pass adds up the bytes of the unpadded text. Its strings must match those of the
    // second pass, or the padding comes out wrong.
    const int keyCount = kGroups * kKeysPerGroup;
    size_t fixed = 0;
    for (int g = 0; g < kGroups; g++) {
      fixed += ("section" + std::to_string(g) + "\n{\n}\n").size();
      for (int k = 0; k < kKeysPerGroup; k++) {
        fixed += ("  key" + std::to_string(k) + "=" + std::to_string(g * k) + "\n").size();
      }
    }
    // The test keeps the unsigned subtraction from wrapping. The division rounds down, so the file
    // can end up to 19,999 bytes short of kFileSize; size holds the real count.
    const size_t pad = fixed < kFileSize ? (kFileSize - fixed) / keyCount : 0;
    for (int g = 0; g < kGroups; g++) {
      std::string group = "section" + std::to_string(g);
      text += group + "\n{\n";
      for (int k = 0; k < kKeysPerGroup; k++) {
        std::string key = "key" + std::to_string(k);
        text += "  ";
        text += key;
        text += '=';
        // The value is the product of the two indices: section3.key7 holds 21.
        text += std::to_string(g * k);
        text.append(pad, ' ');
        text += '\n';
        std::string keyPath = group;
        keyPath += '.';
        keyPath += key;
        keys.push_back(keyPath);
      }
      text += "}\n";
    }
    size = text.size();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    }
  }
  ~LargeFile() { std::remove(path.c_str()); }
};

// Hands out a reference, since the destructor of a copy would delete the shared file. The static
// object removes it at program exit.
LargeFile& File() {
  static LargeFile file;
  return file;
}

void BM_QInfoRead(benchmark::State& state) {
  LargeFile& file = File();
  for (auto _ : state) {
    // A new QInfo in every iteration puts its construction and destruction inside the timing.
    QInfo info(file.path.c_str());
    benchmark::DoNotOptimize(info.FileExists());
  }
  state.counters["MB/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(file.size) / 1e6,
      benchmark::Counter::kIsRate);
  state.counters["keys"] = static_cast<double>(file.keys.size());
  state.counters["bytes"] = static_cast<double>(file.size);
}
BENCHMARK(BM_QInfoRead)->Unit(benchmark::kMillisecond);

// Keys are visited in a scattered order, so every lookup scans its way through the groups.
void BM_QInfoLookup(benchmark::State& state) {
  LargeFile& file = File();
  QInfo info(file.path.c_str());
  const size_t n = file.keys.size();
  size_t i = 0;
  long sum = 0;
  for (auto _ : state) {
    sum += info.GetInt(file.keys[i].c_str(), 0);
    // 7919 shares no factor with 20,000, so every key comes up once before the order repeats. A
    // step goes 158 groups and 19 keys on: after section0.key0 comes section158.key19.
    i = (i + 7919) % n;
  }
  benchmark::DoNotOptimize(sum);
  state.counters["lookups/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_QInfoLookup);

void BM_QInfoLookupMissing(benchmark::State& state) {
  LargeFile& file = File();
  QInfo info(file.path.c_str());
  char buffer[64];
  for (auto _ : state) {
    // The group is the last one in the file and does exist; only the key is missing.
    benchmark::DoNotOptimize(info.GetString("section399.nokey", buffer, "default"));
  }
  state.counters["lookups/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_QInfoLookupMissing);

}  // namespace
