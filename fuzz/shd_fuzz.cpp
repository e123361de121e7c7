// Fuzz target of the shader file reader: the bytes become a .shd file that a
// scene list loads twice (the second time updates its shaders in place).
// Programs go through the simulator's manager, which makes none, and map
// names resolve inside an empty folder. Layer textures are uploaded, so the
// target runs an application with its GL context (offscreen, through Mesa).
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzzsupport.h"
#include "naxo/core/qdebug.h"
#include "zq/shader/dgpushadermanager.h"
#include "zq/shader/dshader.h"
#include "zq/shader/dworld.h"
#include "zq/texture/dglobal.h"

namespace {

// An empty folder of this process: the file's prefix, so that map names
// resolve there.
const std::string& Dir() {
  static const std::string dir = fuzzsupport::ScratchPath("shaders");
  return dir;
}

bool Setup() {
  fuzzsupport::QuietMessages();
  qlog_set_flags(0);
  mkdir(Dir().c_str(), 0700);
  // The application's context, so that textures are deleted with their GL
  // names between inputs.
  if (!fuzzsupport::OpenOffscreenApp("shd_fuzz", "shd_fuzz", 16)) return false;
  zqSetBuild(ZQBuild::Simulator);
  DGlobal* g = zqGetDGlobal();
  zqGetGPUShaderManager();
  g->textureDefaults.libFlags |= DGlobal::LIB_REPORT_MISSING_PROGRAMS;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = Setup();
  if (!ready) return 0;
  static const std::string path = Dir() + "/in.shd";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  DWorld world;
  world.LoadShaders(path.c_str());
  world.LoadShaders(path.c_str());
  for (int i = 0; i < world.GetShaderCount(); i++) {
    const DShader* s = world.GetShader(i);
    if (s->layerCount < 0 || s->layerCount > DShader::kMaxLayers) __builtin_trap();
  }
  world.SortByShader();
  return 0;
}
