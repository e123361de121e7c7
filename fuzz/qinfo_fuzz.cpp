// Feeds arbitrary bytes to the settings reader (through a file, as the reader only reads
// files), then looks keys up, walks the tree and writes it back and reads that again.

#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzzsupport.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qstring.h"

namespace {

bool WriteBytes(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    fuzzsupport::QuietMessages();
    qlog_set_flags(0);
    return true;
  }();
  (void)quiet;
  const std::string in = fuzzsupport::ScratchPath("in.ini");
  const std::string out = in + ".out";
  if (!WriteBytes(in, data, size)) return 0;
  {
    QInfo info(in.c_str());
    char small[4];
    info.GetString("a.b", small, "default");
    info.GetInt("a", 0);
    int values[3];
    info.GetInts("a", 3, values);
    qstring name;
    QInfoIterator walk(&info, "");
    int steps = 0;
    while (walk.GetNext(&name, true) && steps < 100000) {
      info.GetStringStatic(name.cstr(), "");
      steps++;
    }
    info.SetString("a.b.c", "v");
    info.Delete("a.b");
    info.Write(out.c_str());
    QInfo back(out.c_str());
    back.Write(out.c_str());
  }
  std::remove(in.c_str());
  std::remove(out.c_str());
  return 0;
}
