// Feeds arbitrary bytes to the collision-tree reader (the payload of a track's
// collision cache), then queries and writes back whatever it accepted.
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/physkit/pkcollision.h"

namespace {

struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos;
};

bool Read(void* user, void* out, std::size_t n) {
  auto* r = static_cast<Reader*>(user);
  if (n > r->size - r->pos) return false;
  std::memcpy(out, r->data + r->pos, n);
  r->pos += n;
  return true;
}

bool Write(void* user, const void* data, std::size_t n) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(user);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + n);
  return true;
}

void VisitFace(void*, int, const float*, int) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader r{data, size, 0};
  PkCollision* tree = PkCollision::DeserializeTree(Read, &r);
  if (!tree) return 0;
  const float lo[3] = {-1e6f, -1e6f, -1e6f}, hi[3] = {1e6f, 1e6f, 1e6f};
  tree->ForEachTreeFaceInBox(lo, hi, VisitFace, nullptr);
  std::vector<std::uint8_t> again;
  tree->SerializeTree(Write, &again);
  tree->Release();
  return 0;
}
