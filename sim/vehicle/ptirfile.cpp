/*
 * Turns a tyre property text into parallel key and value tables and answers number queries from
 * them. The constructor loads at once, and a failed load only warns and leaves the tables empty,
 * so each later query returns its default. Entries 0 to count - 1 are filled in both tables, in
 * file order.
 */
#include "sim/vehicle/ptirfile.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "naxo/core/qdebug.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qsystem.h"

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

PTirFile::PTirFile(const char* path) : fileName(path) {
  Load();
}

PTirFile::~PTirFile() = default;

bool PTirFile::Load() {
  // Only a plain file of sensible size: a device or a pipe never ends.
  struct stat st {};
  if (stat(QExpandFilename(fileName.cstr()), &st) != 0) {
    qwarn("PTirFile:Load(%s); can't open file", fileName.cstr());
    return false;
  }
  if (!S_ISREG(st.st_mode) || st.st_size > kMaxFileSize) {
    qwarn("PTirFile:Load(%s); not a tyre file (no plain file of at most %d bytes)", fileName.cstr(),
          kMaxFileSize);
    return false;
  }
  QFile file(fileName.cstr(), QFile::READ | QFile::MEMORY);
  if (!file.IsOpen()) {
    qwarn("PTirFile:Load(%s); can't open file", fileName.cstr());
    return false;
  }
  char line[1024];
  // The file may have grown since it was measured; the memory copy ends where it was read.
  while (!file.IsEOF() && file.Tell() <= kMaxFileSize) {
    // Emptied first, so a read that stores nothing leaves a line without '=', which is skipped,
    // instead of the previous line again.
    line[0] = 0;
    file.ReadLine(line, sizeof line);
    if (line[0] == '$' || line[0] == '\'') continue;
    const char* eq = std::strchr(line, '=');
    if (!eq) continue;
    if (count >= kMaxProperties) {
      qerr("PTirFile:Load(); too many properties - skipping");
      continue;
    }
    // Only trailing blanks are cut from the key: "FNOMIN  = 4000 $ load" gives "fnomin" and
    // "4000", as the value ends at its first blank.
    std::string k(line, static_cast<size_t>(eq - line));
    while (!k.empty() && IsBlank(k.back()))
      k.pop_back();
    for (char& c : k)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const char* v = eq + 1;
    while (*v && IsBlank(*v))
      v++;
    const char* end = v;
    while (*end && !IsBlank(*end))
      end++;
    key[count] = std::make_unique<qstring>(k.c_str());
    value[count] = std::make_unique<qstring>(std::string(v, static_cast<size_t>(end - v)).c_str());
    count++;
  }
  return true;
}

// Matching is case-sensitive against lower-cased keys, so `name` must be lower case. Of duplicate
// keys the first wins, and text that is no number reads as 0, not as `def`.
float PTirFile::GetFloat(const char* name, float def) const {
  for (int i = 0; i < count; i++) {
    if (std::strcmp(key[i]->cstr(), name) == 0) {
      const float v = static_cast<float>(std::atof(value[i]->cstr()));
      if (std::isfinite(v)) return v;
      qwarn("PTirFile(%s): '%s' (%s) is not a finite number; using %g", fileName.cstr(), name,
            value[i]->cstr(), static_cast<double>(def));
      return def;
    }
  }
  return def;
}
