/*
 * Copies the listed data folders and tovik.ini from the source tree into the working folder;
 * copy_file throws if a tovik.ini already stands there.
 */
#include "demodata.h"

#include <filesystem>

void CopyDemoData() {
  namespace fs = std::filesystem;
  for (const char* f : {"cars/default", "cars/tovik_r1", "tracks/tovik_ring", "fonts", "controls",
                        "images"}) {
    fs::create_directories(fs::path("data") / f);
    fs::copy(fs::path(TOVIK_SOURCE_DIR) / "data" / f, fs::path("data") / f,
             fs::copy_options::recursive);
  }
  fs::copy_file(fs::path(TOVIK_SOURCE_DIR) / "tovik.ini", "tovik.ini");
}
