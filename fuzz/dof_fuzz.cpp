// Feeds arbitrary bytes to the DOF model reader as a memory file. A model the
// reader accepts is also painted, queried and written out, and what the
// writer wrote must read back. Materials make textures, so a GL context is
// made once (SDL's offscreen driver needs no display).

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <GL/gl.h>

#include "fuzzsupport.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qmemory.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"
#include "zq/model/dmaterial.h"
#include "zq/texture/dglobal.h"

namespace {

bool SetUp() {
  fuzzsupport::QuietMessages();
  fuzzsupport::OpenOffscreenApp("dof_fuzz", "dof fuzz", 32);
  // Stub pictures: the fuzzer tests the reader, not the image files it names.
  zqGetDGlobal()->textureDefaults.libFlags &= ~DGlobal::LIB_LOAD_TEXTURES;
  return true;
}

const std::string& OutPath() {
  static const std::string path = fuzzsupport::ScratchPath("in.dof");
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = SetUp();
  (void)ready;
  if (size > (1u << 20)) return 0;
  char* copy = static_cast<char*>(qmalloc(size + 1));
  if (size) std::memcpy(copy, data, size);
  QFile file("fuzz.dof", copy, static_cast<int>(size));
  file.SetOwnsMemory();
  DGeode model("fuzz.dof");
  if (!model.ImportDOF(&file)) return 0;

  model.GetBoundingBox();
  for (int i = 0; i < model.GetGeobCount(); i++) {
    DGeob* g = model.GetGeob(i);
    g->CheckIndexRanges();
    g->CheckDegenerate();
    for (int b = 0; b < g->GetBurstCount(); b++)
      g->GetBurstMaterial(g->GetBurstMaterialIndex(b));
    g->FindBurst(size > 0 ? data[0] : 0);
    if (g->GetIndexCount() <= 3000) {
      std::vector<std::uint16_t> adjacency;
      g->BuildAdjacency(&adjacency);
      for (std::uint16_t v : adjacency)
        if (g->GetVertexCount() > 0 && v >= g->GetVertexCount()) std::abort();
    }
  }
  model.PaintContent();

  {
    QFile out(OutPath().c_str(), QFile::WRITE);
    if (!model.ExportDOF(&out)) std::abort();
  }
  DGeode back("fuzz.dof");
  QFile in(OutPath().c_str(), QFile::READ);
  if (!back.ImportDOF(&in)) std::abort();
  if (back.GetGeobCount() != model.GetGeobCount() ||
      back.GetMaterialCount() != model.GetMaterialCount())
    std::abort();
  return 0;
}
