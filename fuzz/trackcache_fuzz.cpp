// Feeds a track's collision cache made of arbitrary bytes to the track loader: the input is
// the key file (its first 52 bytes) followed by the cached tree. A key whose digest field is 0
// gets the real digest of the tree, so that mutated trees reach the tree reader and the checks
// of what it holds against the track's geometry (a fixed road of two triangles).
#include <cstdint>
#include <string>

#include "fuzzsupport.h"
#include "physics/pnewtonworld.h"
#include "sim/track/rtrackvrml.h"
#include "testsupport/quadmodel.h"
#include "zq/texture/dglobal.h"

namespace {

using fuzzsupport::WriteText;

constexpr std::size_t kKeySize = 52;
constexpr std::size_t kDigestAt = 16;

// The working folder with the track data/tracks/c, made once.
bool Setup() {
  fuzzsupport::QuietMessages();
  qlog_set_flags(0);
  if (!fuzzsupport::MakeWorkFolder()) return false;
  std::error_code ec;
  std::filesystem::create_directories("data/tracks/c/cache", ec);
  zqGetDGlobal()->textureDefaults.libFlags &= ~DGlobal::LIB_LOAD_TEXTURES;
  const bool ok =
      WriteQuadModel("data/tracks/c/road.dof", "asphalt01", -50, -50, 50, 50, 0) &&
      WriteText("data/tracks/c/track.ini", "track\n{\n  name=C\n  id=c\n  version=050\n}\n") &&
      WriteText("data/tracks/c/geometry.ini",
                "objects\n{\n  road\n  {\n    file=road.dof\n  }\n}\n");
  fuzzsupport::LeaveWorkFolder();
  return ok;
}

void Run(const std::uint8_t* data, std::size_t size) {
  std::string key(reinterpret_cast<const char*>(data), size < kKeySize ? size : kKeySize);
  const std::string tree =
      size > kKeySize ? std::string(reinterpret_cast<const char*>(data) + kKeySize, size - kKeySize)
                      : std::string();
  if (key.size() == kKeySize && key.compare(kDigestAt, 8, std::string(8, '\0')) == 0) {
    std::uint64_t digest = 14695981039346656037ull;
    for (unsigned char c : tree) {
      digest ^= c;
      digest *= 1099511628211ull;
    }
    for (int i = 0; i < 8; i++)
      key[kDigestAt + static_cast<std::size_t>(i)] = static_cast<char>(digest >> (8 * i));
  }
  if (!WriteText("data/tracks/c/cache/trackcollision.key", key) ||
      !WriteText("data/tracks/c/cache/trackcollision.bin", tree))
    return;
  PNewtonWorld world;
  RTrackVRML track;
  track.SetName("c");
  track.SetPhysicsWorld(&world);
  track.Load();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = Setup();
  return fuzzsupport::RunInWorkFolder(ready, Run, data, size);
}
