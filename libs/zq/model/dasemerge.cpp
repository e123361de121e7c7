/*
 * Joins ASE text scenes by scanning them line by line and counting braces, without parsing what
 * the blocks hold. ReadScene cuts a file into header, material blocks with their number taken out,
 * and mesh objects kept as raw text. ASEMergeFolder numbers the materials with a running count,
 * and MovedObject shifts each object's references by the same count; it relies on ReadScene having
 * checked them. The result is built in memory and written at the end, so a file that can't be read
 * never touches the output.
 */
#include "zq/model/dasemerge.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "naxo/core/qdebug.h"
#include "naxo/core/qdirectory.h"
#include "naxo/core/qsafefile.h"

namespace {

constexpr int kMaxMaterials = 1000;
constexpr std::streamoff kMaxFileBytes = std::streamoff(1) << 30;

// A material block with its own number taken out: before it and after it.
struct Material {
  // For the line "*MATERIAL 3 {", before ends with the space in front of the 3, and after starts
  // with the space behind it, followed by the rest of the block.
  std::string before, after;
};

struct Scene {
  std::string header;
  std::vector<Material> materials;
  std::vector<std::string> objects;
};

// The number after word in line: its value and where its digits are; false without one.
bool FindNumber(std::string_view line, std::string_view word, int* value, size_t* begin,
                size_t* end) {
  const size_t at = line.find(word);
  if (at == std::string_view::npos) return false;
  size_t i = at + word.size();
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
    i++;
  *begin = i;
  if (i < line.size() && line[i] == '-') i++;
  long long v = 0;
  const size_t digits = i;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; i++) {
    v = v * 10 + (line[i] - '0');
    // Testing after each digit keeps v far below the range of long long however long the number
    // is; 2147483647 passes and 2147483648 is refused, with or without a minus sign.
    if (v > INT_MAX) return false;
  }
  if (i == digits) return false;
  *value = static_cast<int>(line[*begin] == '-' ? -v : v);
  *end = i;
  return true;
}

// One scene's header, material blocks (numbered from 0 by offset later) and objects; false
// with a message for a file the merge cannot index.
bool ReadScene(const std::string& path, Scene* scene) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    qwarn("ASEMergeFolder: can't open %s", path.c_str());
    return false;
  }
  f.seekg(0, std::ios::end);
  const std::streamoff size = f.tellg();
  if (size < 0 || size > kMaxFileBytes) {
    qwarn("ASEMergeFolder: %s is too big", path.c_str());
    return false;
  }
  f.seekg(0);
  const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (text.find('\0') != std::string::npos) {
    qwarn("ASEMergeFolder: %s is not 8-bit text (UTF-16?)", path.c_str());
    return false;
  }
  enum { HEADER, TOP, LIST, MATERIAL, OBJECT, OTHER } state = HEADER;
  int depth = 0;
  size_t at = 0;
  while (at < text.size()) {
    size_t next = text.find('\n', at);
    next = next == std::string::npos ? text.size() : next + 1;
    const std::string_view line(text.data() + at, next - at);
    at = next;
    const int before = depth;
    depth += ASEBraceBalance(line);
    if (depth < 0) {
      qwarn("ASEMergeFolder: %s closes more blocks than it opens", path.c_str());
      return false;
    }
    int v = 0;
    size_t b = 0, e = 0;
    const bool top = before == 0 && (state == HEADER || state == TOP);
    if (top && line.find("*MATERIAL_LIST") != std::string_view::npos) {
      state = depth > 0 ? LIST : TOP;
    } else if (top && line.find("*GEOMOBJECT") != std::string_view::npos) {
      scene->objects.emplace_back(line);
      state = depth > 0 ? OBJECT : TOP;
    } else if (state == HEADER) {
      scene->header.append(line);
    } else if (state == TOP) {
      if (depth > 0) state = OTHER;
    } else if (state == LIST) {
      if (depth == 0) {
        // Only lines directly in the list start a material. The space in the word keeps
        // *MATERIAL_COUNT out; that line is dropped, and the merge writes its own total.
        state = TOP;
      } else if (before == 1 && FindNumber(line, "*MATERIAL ", &v, &b, &e)) {
        // The merge numbers a material by its place in the list, so a gap or a repeat here would
        // make references point at the wrong one.
        if (v != static_cast<int>(scene->materials.size())) {
          qwarn("ASEMergeFolder: %s has material %d where %d was expected", path.c_str(), v,
                static_cast<int>(scene->materials.size()));
          return false;
        }
        scene->materials.push_back({std::string(line.substr(0, b)), std::string(line.substr(e))});
        if (depth > 1) state = MATERIAL;
      }
    } else if (state == MATERIAL) {
      scene->materials.back().after.append(line);
      if (depth == 1) state = LIST;
    } else if (state == OBJECT) {
      scene->objects.back().append(line);
      if (depth == 0) state = TOP;
    } else if (state == OTHER && depth == 0) {
      state = TOP;
    }
  }
  // The state counts too: a line with "}}" that closes a material and the list at once brings the
  // depth to 0 while the state is still MATERIAL.
  if (depth != 0 || state == MATERIAL || state == OBJECT) {
    qwarn("ASEMergeFolder: %s ends inside a block", path.c_str());
    return false;
  }
  // Every object's material reference must name a material of this file.
  for (const std::string& o : scene->objects) {
    size_t p = 0;
    while ((p = o.find("*MATERIAL_REF", p)) != std::string::npos) {
      size_t b = 0, e = 0;
      int v = 0;
      if (!FindNumber(std::string_view(o).substr(p), "*MATERIAL_REF", &v, &b, &e) || v < 0 ||
          v >= static_cast<int>(scene->materials.size())) {
        qwarn("ASEMergeFolder: %s refers to a material it does not have", path.c_str());
        return false;
      }
      p += e;
    }
  }
  return true;
}

// The object with every material reference moved by offset.
std::string MovedObject(const std::string& o, int offset) {
  std::string out;
  size_t from = 0, p = 0;
  while ((p = o.find("*MATERIAL_REF", from)) != std::string::npos) {
    size_t b = 0, e = 0;
    int v = 0;
    // The result needs no test, as ReadScene let no object through with an unreadable reference.
    // With offset 3, "*MATERIAL_REF 1" becomes "*MATERIAL_REF 4".
    FindNumber(std::string_view(o).substr(p), "*MATERIAL_REF", &v, &b, &e);
    out += o.substr(from, p + b - from) + std::to_string(v + offset);
    from = p + e;
  }
  return out + o.substr(from);
}

bool IsAseName(const char* name) {
  const size_t n = std::strlen(name);
  return n > 4 && strcasecmp(name + n - 4, ".ase") == 0;
}

}  // namespace

// Quoting starts afresh on each line. The line *NODE_NAME "a{b" { gives 1, because the brace in
// the name is passed over.
int ASEBraceBalance(std::string_view line) {
  int d = 0;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    d += c == '{';
    d -= c == '}';
  }
  return d;
}

bool ASEMergeFolder(const char* folder, const char* outPath, int* merged) {
  qdbg("Merging ASE files together.\n");
  if (merged) *merged = 0;
  std::vector<std::string> names;
  QDirectory dir(folder);
  char name[QDirectory::kNameSize];
  QFileInfo info;
  while (dir.ReadEntry(name, &info))
    if (!info.isDirectory && IsAseName(name)) names.emplace_back(name);
  // Directory order can differ between systems; sorting by byte value settles the material numbers
  // and which file gives the header.
  std::sort(names.begin(), names.end());
  const std::string out = outPath ? outPath : "";
  std::string header, materials, objects;
  int count = 0, files = 0;
  for (const std::string& n : names) {
    const std::string path = std::string(folder) + "/" + n;
    // The output of an earlier run in the same folder must not be merged into itself; the two
    // paths are compared as text.
    if (path == out) continue;
    Scene s;
    if (!ReadScene(path, &s)) continue;
    // Tested before anything is added, so a file goes in whole or not at all: with 990 taken, 10
    // more fit and 11 end the merge.
    if (count + static_cast<int>(s.materials.size()) > kMaxMaterials) {
      qwarn("ASEMergeFolder: more than %d materials; %s and the files after it are left out",
            kMaxMaterials, n.c_str());
      break;
    }
    if (files == 0) header = s.header;
    for (size_t i = 0; i < s.materials.size(); i++)
      materials += s.materials[i].before + std::to_string(count + static_cast<int>(i)) +
                   s.materials[i].after;
    for (const std::string& o : s.objects)
      objects += MovedObject(o, count);
    // Moved only after both loops, which need the number of materials in the files before this
    // one: after a first file with 3, the second starts at 3.
    count += static_cast<int>(s.materials.size());
    files++;
    qdbg("ASEMergeFolder: %s (%d materials, %d objects)\n", n.c_str(),
         static_cast<int>(s.materials.size()), static_cast<int>(s.objects.size()));
  }
  if (files == 0) {
    qwarn("ASEMergeFolder: no ASE file in %s could be merged", folder);
    return false;
  }
  const std::string text = header + "*MATERIAL_LIST {\n\t*MATERIAL_COUNT " +
                           std::to_string(count) + "\n" + materials + "}\n" + objects;
  QSafeFile file(out.c_str());
  if (!file.IsOpen() || !file.Write(text.data(), text.size()) || !file.Commit()) {
    qwarn("ASEMergeFolder: can't write %s", out.c_str());
    return false;
  }
  if (merged) *merged = files;
  return true;
}
