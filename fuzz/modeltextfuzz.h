// Shared by the fuzz targets of the text model readers (ASE, VRML): the bytes
// go to a file, a model the reader accepts must have every index inside its
// mesh, survives the model tools, and what the VRML writer makes of it must
// read back with the same meshes.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzzsupport.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"
#include "zq/model/dgeodeoptimize.h"
#include "zq/model/dgeodevrml.h"
#include "zq/texture/dglobal.h"

namespace modeltextfuzz {

inline int Run(const std::uint8_t* data, std::size_t size, const char* ext,
               bool (*import)(DGeode* model, const char* path)) {
  static const bool ready = [] {
    fuzzsupport::QuietMessages();
    zqGetDGlobal()->textureDefaults.libFlags &= ~DGlobal::LIB_LOAD_TEXTURES;
    return true;
  }();
  (void)ready;
  if (size > (1u << 20)) return 0;
  const std::string stem = fuzzsupport::ScratchPath("model");
  const std::string in = stem + ext;
  if (!fuzzsupport::WriteText(in, std::string(reinterpret_cast<const char*>(data), size))) return 0;
  DGeode model("fuzz.dof");
  if (!import(&model, in.c_str())) return 0;
  bool small = true;
  for (int i = 0; i < model.GetGeobCount(); i++) {
    const DGeob* g = model.GetGeob(i);
    for (int k = 0; k < g->GetIndexCount(); k++)
      if (g->GetIndices()[k] >= g->GetVertexCount()) std::abort();
    small = small && g->GetVertexCount() <= 3000;
  }
  // The tools are quadratic (offline work): only small meshes, to keep the
  // fuzzer fast.
  if (small) DGeodeOptimize(&model);
  const std::string out = stem + "_out.wrl";
  if (!DGeodeExportVRML(&model, "fuzz.dof", out.c_str(), 0)) std::abort();
  DGeode back("back.dof");
  if (!ImportVRML(&back, out.c_str()) || back.GetGeobCount() != model.GetGeobCount()) std::abort();
  return 0;
}

}  // namespace modeltextfuzz
