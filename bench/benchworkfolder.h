// BenchWorkFolder: a private working folder under /tmp with copies of the demo data a
// benchmark needs, so that a track's collision cache is never written into the source tree.
// The process works in it while the folder lives; it is removed at the end.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

class BenchWorkFolder {
 public:
  // `files` are paths below the source tree's top (folders are copied whole).
  BenchWorkFolder(const char* name, std::initializer_list<const char*> files) {
    namespace fs = std::filesystem;
    std::string tmpl = std::string("/tmp/") + name + "_XXXXXX";
    if (!mkdtemp(tmpl.data())) return;
    path = tmpl;
    const fs::path top(TOVIK_SOURCE_DIR);
    std::error_code ec;
    for (const char* f : files) {
      fs::create_directories((fs::path(path) / f).parent_path(), ec);
      fs::copy(top / f, fs::path(path) / f, fs::copy_options::recursive, ec);
      if (ec) return;
    }
    ok = chdir(path.c_str()) == 0;
  }
  ~BenchWorkFolder() {
    if (path.empty()) return;
    std::error_code ec;
    if (chdir("/") != 0) return;
    std::filesystem::remove_all(path, ec);
  }
  BenchWorkFolder(const BenchWorkFolder&) = delete;
  BenchWorkFolder& operator=(const BenchWorkFolder&) = delete;

  bool IsReady() const { return ok; }

 private:
  std::string path;
  bool ok = false;
};
