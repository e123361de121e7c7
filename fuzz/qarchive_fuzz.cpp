// Feeds arbitrary bytes to the archive reader (as a whole archive file) and
// to the chunk decoder (as one chunk); packs the bytes too and checks that
// they decode back unchanged.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fuzzsupport.h"
#include "naxo/core/qarchive.h"
#include "naxo/core/qchunkcoder.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qmemory.h"
#include "naxo/core/qstring.h"

namespace {

const std::string& WorkFile(const char* suffix) {
  static const std::string base = fuzzsupport::ScratchPath("archive");
  static std::string paths[3];
  const int i = suffix[0] == 'a' ? 0 : suffix[0] == 'o' ? 1 : 2;
  if (paths[i].empty()) paths[i] = base + "." + suffix;
  return paths[i];
}

bool Progress(void* user, int, int) {
  // Aborting now and then covers the callback's failure path.
  return ++*static_cast<int*>(user) % 97 != 0;
}

void FuzzChunk(const std::uint8_t* data, std::size_t size) {
  static std::uint8_t out[QChunkCoder::kMaxChunk];
  const int length =
      static_cast<int>(size < QChunkCoder::kMaxChunk ? size : QChunkCoder::kMaxChunk);
  const int produced = QChunkCoder::Decompress(data, length, out, QChunkCoder::kMaxChunk);
  if (produced != QChunkCoder::kCorrupt && produced < 0) std::abort();

  static auto coder = std::make_unique<QChunkCoder>();
  static std::uint8_t in[QChunkCoder::kMaxInput + 2];
  static std::uint8_t packed[QChunkCoder::kMaxChunk];
  const int n = static_cast<int>(size < QChunkCoder::kMaxInput ? size : QChunkCoder::kMaxInput);
  if (n < 1) return;
  std::memcpy(in, data, static_cast<std::size_t>(n));
  const int packedSize = coder->Compress(in, n, packed);
  if (packedSize < 1 || packedSize > n + 1) std::abort();
  if (QChunkCoder::Decompress(packed, packedSize, out, QChunkCoder::kMaxChunk) != n) std::abort();
  if (std::memcmp(out, in, static_cast<std::size_t>(n)) != 0) std::abort();
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  return std::fclose(f) == 0;
}

std::string Le32(std::uint32_t v) {
  return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
}

// The input as the records of an otherwise sound archive: a directory with
// a member at offset 4 claiming the size in the input's first bytes, and one
// claiming the size the records really decode to. This reaches the record and
// chunk readers far more often than a whole random file does.
void FuzzRecords(const std::uint8_t* data, std::size_t size) {
  if (size < 4 || size > 1u << 20) return;
  const std::string records(reinterpret_cast<const char*>(data), size);
  const std::uint32_t claim = data[0] | (data[1] << 8) | (data[2] << 16);
  const std::string& path = WorkFile("ar");
  auto Envelope = [&](std::uint32_t second) {
    return "AR01" + records + std::string("m\0", 2) + Le32(4) + Le32(claim) +
           std::string("n\0", 2) + Le32(4) + Le32(second) +
           Le32(static_cast<std::uint32_t>(4 + records.size()));
  };
  if (!WriteFile(path, Envelope(0))) return;
  int actual = -1;
  {
    auto ar = std::make_unique<QArchive>(path.c_str(), QArchive::READ);
    if (!ar->IsOpen()) std::abort();
    if (ar->FindFile("m", true)) actual = ar->GetMemberSize();
  }
  if (actual < 0) return;
  if (!WriteFile(path, Envelope(static_cast<std::uint32_t>(actual)))) return;
  auto ar = std::make_unique<QArchive>(path.c_str(), QArchive::READ);
  if (!ar->IsOpen()) std::abort();
  for (const char* name : {"m", "n"}) {
    char* buffer = nullptr;
    int got = 0;
    if (ar->ExtractToMemory(name, &buffer, &got)) qfree(buffer);
    ar->ExtractFile(name, WorkFile("out").c_str());
  }
  // The decoded size is exact, so the member must come out whole.
  char* buffer = nullptr;
  int got = 0;
  if (actual > 0 && (!ar->ExtractToMemory("n", &buffer, &got) || got != actual)) std::abort();
  qfree(buffer);
}

void FuzzArchive(const std::uint8_t* data, std::size_t size) {
  const std::string& path = WorkFile("ar");
  if (!WriteFile(path, std::string(reinterpret_cast<const char*>(data), size))) return;

  for (int mode : {QArchive::READ, QArchive::UPDATE}) {
    auto ar = std::make_unique<QArchive>(path.c_str(), mode);
    if (!ar->IsOpen()) return;
    int calls = 0;
    ar->SetProgressCallback(Progress, &calls);
    qstring name;
    int offset = 0;
    int memberSize = 0;
    int entries = 0;
    ar->Rewind();
    while (ar->GetNextEntry(&name, &offset, &memberSize) && entries++ < 64) {
      char* buffer = nullptr;
      int got = 0;
      if (ar->ExtractToMemory(name.cstr(), &buffer, &got)) {
        if (got != memberSize || buffer == nullptr) std::abort();
        qfree(buffer);
      }
      if (ar->FindFile(name.cstr(), true)) ar->GetMemberSize();
      ar->ExtractFile(name.cstr(), WorkFile("out").c_str());
      delete ar->OpenMember(name.cstr());
    }
    if (mode == QArchive::UPDATE) {
      // The input's own first bytes as a new member, then read it back.
      const std::string& source = WorkFile("src");
      std::FILE* s = std::fopen(source.c_str(), "wb");
      if (!s) return;
      std::fwrite(data, 1, size < 300 ? size : 300, s);
      std::fclose(s);
      // Only when the name is new is the first match the member just added.
      const bool fresh = !ar->FindFile("fuzz-new", false);
      if (ar->AddFile(source.c_str(), "fuzz-new") && fresh && size > 0) {
        char* buffer = nullptr;
        int got = 0;
        ar->SetProgressCallback(nullptr, nullptr);
        if (!ar->ExtractToMemory("fuzz-new", &buffer, &got)) std::abort();
        if (std::memcmp(buffer, data, static_cast<std::size_t>(got)) != 0) std::abort();
        qfree(buffer);
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (fuzzsupport::QuietMessages(), true);
  (void)quiet;
  FuzzChunk(data, size);
  FuzzArchive(data, size);
  FuzzRecords(data, size);
  return 0;
}
