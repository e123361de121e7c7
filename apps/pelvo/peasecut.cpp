/*
 * Cuts a text ASE scene into small files that each carry one material and one object. Both cutters
 * load the whole scene with ReadLines and then work on views into that one string, finding
 * keywords by substring search. For each object NextObject gives the line range, MaterialRef the
 * material number, BeginFile the shared header, and CopyBlock the material text. ASECut then
 * copies the object nearly as it stands, while ASECutMS first indexes the material list with
 * ScanMaterials and lets CopyGeom filter and renumber faces per sub-material. OutputFolder turns
 * each finished text into a file under a free name.
 */
#include "apps/pelvo/peasecut.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "naxo/core/qdebug.h"
#include "zq/model/dasemerge.h"

namespace {

// A read of the line buffer returns at most this many bytes; a longer line arrives in pieces.
constexpr size_t kLinePiece = 1023;
// Material numbers run from 0 to 999, because they index a table of this size in ASECutMS.
constexpr int kMaxMaterials = 1000;
// Sub-material numbers run from 0 to 349; ScanMaterials refuses a larger index but clamps a larger
// count.
constexpr int kMaxSubMaterials = 350;
// Bounds two searches in OutputFolder::Write, the one for a free temp name and the one for a free
// final name.
constexpr int kMaxOccurrences = 1000;
// The biggest ASE scene read into memory.
constexpr std::streamoff kMaxFileBytes = std::streamoff(1) << 30;

using Lines = std::vector<std::string_view>;

bool Contains(std::string_view line, std::string_view word) {
  return line.find(word) != std::string_view::npos;
}

// The decimal number after the first occurrence of word (blanks skipped); false without one or
// when it does not fit an int.
bool NumberAfter(std::string_view line, std::string_view word, int* out) {
  const size_t at = line.find(word);
  if (at == std::string_view::npos) return false;
  size_t i = at + word.size();
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
    i++;
  bool negative = false;
  if (i < line.size() && (line[i] == '-' || line[i] == '+')) negative = line[i++] == '-';
  long long v = 0;
  size_t digits = 0;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; i++, digits++) {
    v = v * 10 + (line[i] - '0');
    // Testing after each digit keeps v small enough that the next multiplication can't overflow a
    // long long. The magnitude is tested before the sign is applied, so -2147483647 is accepted
    // and -2147483648 is refused.
    if (v > INT_MAX) return false;
  }
  // A word with no digits behind it fails here, and *out keeps the caller's value, as on the other
  // failures.
  if (digits == 0) return false;
  *out = static_cast<int>(negative ? -v : v);
  return true;
}

// Where the number after word ends (npos when there is none).
size_t AfterNumber(std::string_view line, std::string_view word) {
  // Skips blanks, sign and digits just as NumberAfter does, so a caller that has parsed the number
  // can copy the remainder. For "*MESH_TFACE 12 5 6 7" the result is the blank before the 5.
  size_t i = line.find(word);
  if (i == std::string_view::npos) return i;
  i += word.size();
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
    i++;
  if (i < line.size() && (line[i] == '-' || line[i] == '+')) i++;
  while (i < line.size() && line[i] >= '0' && line[i] <= '9')
    i++;
  return i;
}

// The text between the first double quote and the next (or the line's end); "unknown" when the
// line has no quote.
std::string QuotedName(std::string_view line) {
  const size_t q = line.find('"');
  if (q == std::string_view::npos) return "unknown";
  std::string_view rest = line.substr(q + 1);
  const size_t e = rest.find('"');
  if (e != std::string_view::npos) rest = rest.substr(0, e);
  // Without a closing quote the text still holds the line end, which must not get into a name.
  while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r'))
    rest.remove_suffix(1);
  // Names pass through a 256-byte buffer.
  return std::string(rest.substr(0, 255));
}

// Changes ASCII letters alone, whatever the locale, so the length stays the same and bytes of
// multi-byte characters are left as they are.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Just a brace in the first column counts. An indented brace closes a nested block, and taking it
// for the object's end would cut the object short.
bool StartsWithBrace(std::string_view line) {
  return !line.empty() && line[0] == '}';
}

// The file as lines of at most kLinePiece bytes, each with its line end; false for a file that
// cannot be read or is no 8-bit text (UTF-16 has a byte-order mark or NUL bytes).
bool ReadLines(const char* path, const char* who, std::string* text, Lines* lines) {
  // The lines are views into *text, so the caller must keep that string alive and unchanged for as
  // long as it uses them.
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    qwarn("%s: can't open %s", who, path);
    return false;
  }
  f.seekg(0, std::ios::end);
  const std::streamoff size = f.tellg();
  // tellg gives -1 on failure, so the test for a negative size also stops a path that opens but
  // has no usable length.
  if (size < 0 || size > kMaxFileBytes) {
    qwarn("%s: %s is too big", who, path);
    return false;
  }
  f.seekg(0);
  text->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  const bool bom = text->size() >= 2 && ((static_cast<unsigned char>((*text)[0]) == 0xFF &&
                                          static_cast<unsigned char>((*text)[1]) == 0xFE) ||
                                         (static_cast<unsigned char>((*text)[0]) == 0xFE &&
                                          static_cast<unsigned char>((*text)[1]) == 0xFF));
  if (bom || text->find('\0') != std::string::npos) {
    qwarn("%s: %s is not 8-bit text (UTF-16?); save the ASE file as plain text", who, path);
    return false;
  }
  lines->clear();
  const std::string_view all(*text);
  size_t at = 0;
  while (at < all.size()) {
    const size_t nl = all.find('\n', at);
    size_t end = nl == std::string_view::npos ? all.size() : nl + 1;
    // A line of 2500 bytes with its newline becomes pieces of 1023, 1023 and 454 bytes. The pieces
    // lie end to end, so appending them in order gives back the same bytes. An empty file gives no
    // lines and still counts as read.
    if (end - at > kLinePiece) end = at + kLinePiece;
    lines->push_back(all.substr(at, end - at));
    at = end;
  }
  return true;
}

// Searches the half-open range [from, to), also cut off at the end of the list, so a caller may
// pass a bound one past the last line.
size_t FindLine(const Lines& lines, size_t from, size_t to, std::string_view word) {
  for (size_t i = from; i < to && i < lines.size(); i++)
    if (Contains(lines[i], word)) return i;
  return std::string::npos;
}

// The line of a "*KEYWORD n" whose number is exactly n (a substring test would take
// "*MATERIAL 10" for "*MATERIAL 1").
size_t FindNumbered(const Lines& lines, size_t from, size_t to, std::string_view word, int n,
                    std::string_view stopAt = {}) {
  for (size_t i = from; i < to && i < lines.size(); i++) {
    int v = 0;
    if (Contains(lines[i], word) && NumberAfter(lines[i], word, &v) && v == n) return i;
    // The search for "*SUBMATERIAL " stops at "*MATERIAL ". The leading asterisk keeps the two
    // apart: a sub-material line doesn't contain "*MATERIAL ", so it can't end its own search.
    if (!stopAt.empty() && Contains(lines[i], stopAt)) break;
  }
  return std::string::npos;
}

// The block opened on line `open` (a material or sub-material): its lines after the opening one
// up to its own closing brace, but never into the next material, sub-material or object.
void CopyBlock(const Lines& lines, size_t open, size_t to, bool stopAtSub, std::string* out) {
  // Depth counts the braces still open. It starts at 1 or more, so an opening line without a net
  // open brace doesn't end the copy at the first plain line.
  int depth = ASEBraceBalance(lines[open]);
  if (depth <= 0) depth = 1;
  for (size_t i = open + 1; i < to && i < lines.size(); i++) {
    const std::string_view l = lines[i];
    if (Contains(l, "*MATERIAL ") || Contains(l, "*GEOMOBJECT") ||
        (stopAtSub && Contains(l, "*SUBMATERIAL")))
      break;
    // Appending before the depth test means the block's own closing brace is copied too, and
    // callers need not write it.
    out->append(l);
    depth += ASEBraceBalance(l);
    if (depth <= 0) break;
  }
}

// The folder the files go to: created when missing, opened once so that every file is made
// inside it (no symbolic link followed for a file name).
class OutputFolder {
 public:
  OutputFolder(const char* tool, const char* folderPath) : who(tool), path(folderPath) {
    // The result is not tested because a folder that exists is fine; if there is no usable folder,
    // the open below fails and IsOpen reports it.
    mkdir(folderPath, 0777);
    fd = open(folderPath, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) qwarn("%s: can't open the output folder '%s'", tool, folderPath);
  }
  ~OutputFolder() {
    if (fd >= 0) close(fd);
  }
  // The object owns the descriptor, and a copy would close it a second time.
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;
  bool IsOpen() const { return fd >= 0; }

  // Writes text as base.ase; a name already taken gives base_occ2.ase, base_occ3.ase, ...
  // (an existing file is never replaced). False when nothing could be written.
  bool Write(const std::string& base, const std::string& text, std::vector<std::string>* written) {
    // The text first goes to a temp file and gets its final name once it is complete, so a failed
    // write leaves no partial file under the name the caller asked for.
    std::string temp;
    int out = -1;
    for (int k = 0; k < kMaxOccurrences && out < 0; k++) {
      temp = "temp_" + base + (k ? "_" + std::to_string(k) : "") + ".ase";
      // O_EXCL makes the test for a taken name and the creation one step. For base "car" the names
      // tried are temp_car.ase, temp_car_1.ase, temp_car_2.ase and so on; an error other than
      // EEXIST ends the search, since another name would not cure it.
      out = openat(fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
      if (out < 0 && errno != EEXIST) break;
      if (out < 0) qlog("%s: outfile '%s' already exists; trying another name", who, temp.c_str());
    }
    if (out < 0) {
      qwarn("%s; can't open output '%s/%s'", who, path.c_str(), temp.c_str());
      return false;
    }
    qdbg("OpenOutput(); opened %s/%s\n", path.c_str(), temp.c_str());
    size_t done = 0;
    // write may take fewer bytes than asked, so the loop goes on from the count already done. A
    // zero or negative result ends it and is caught by the size comparison below.
    while (done < text.size()) {
      const ssize_t n = write(out, text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    // close comes first in the condition so that it runs after a short write as well, and because
    // it can itself report a write error.
    const bool complete = close(out) == 0 && done == text.size();
    if (!complete) {
      qwarn("%s; can't write '%s/%s'", who, path.c_str(), temp.c_str());
      unlinkat(fd, temp.c_str(), 0);
      return false;
    }
    // Counting starts at 1 so that the number in the name is the occurrence: k = 1 gives car.ase
    // and k = 2 gives car_occ2.ase.
    for (int k = 1; k <= kMaxOccurrences; k++) {
      const std::string name = base + (k > 1 ? "_occ" + std::to_string(k) : "") + ".ase";
      if (k > 1)
        qwarn("Occ file already existsd, renaming second occurence to\n %s/%s", path.c_str(),
              name.c_str());
      if (RenameNoReplace(temp.c_str(), name.c_str())) {
        if (written) written->push_back(path + "/" + name);
        return true;
      }
      if (errno != EEXIST) {
        qwarn("%s: can't rename '%s' to '%s' (%s)", who, temp.c_str(), name.c_str(),
              std::strerror(errno));
        break;
      }
    }
    if (unlinkat(fd, temp.c_str(), 0) != 0) qwarn("Can't remove temp file '%s'", temp.c_str());
    return false;
  }

 private:
  // On failure errno must still hold the reason, since Write moves on to the next name for EEXIST
  // and gives up for anything else.
  bool RenameNoReplace(const char* from, const char* to) {
    if (renameat2(fd, from, fd, to, RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the flag: a hard link is refused just the same for a taken name.
    if (linkat(fd, from, fd, to, 0) != 0) return false;
    // After linkat both names refer to the same file, so removing the temp name completes the
    // move.
    unlinkat(fd, from, 0);
    return true;
  }

  // Keeps the pointer and not a copy, so the string must outlive the object; both cutters pass a
  // literal.
  const char* who;
  std::string path;
  // Negative when the folder could not be opened. The file calls take names relative to this
  // descriptor, so they stay in the same folder even if its path is renamed meanwhile.
  int fd = -1;
};

// Without a progress hook the answer is true, meaning go on.
bool Progress(const PASECutHooks& hooks, int done, int total, const char* text) {
  return !hooks.progress || hooks.progress(done, total, text);
}

void Message(const PASECutHooks& hooks, const char* title, const char* text) {
  qwarn("%s: %s", title, text);
  if (hooks.message) hooks.message(title, text);
}

// One object of the scene: its first line, its closing line (or the next object or the end),
// its node-name line and its material reference.
struct ObjectLines {
  // Line indexes. end is exclusive for the body and equals the line count when no closing brace or
  // further object follows.
  size_t begin, end, nodeName;
  std::string name;
};

// The next object at or after `from`; false when there is none or it has no node name.
bool NextObject(const Lines& lines, size_t from, ObjectLines* o) {
  o->begin = FindLine(lines, from, lines.size(), "*GEOMOBJECT");
  if (o->begin == std::string::npos) return false;
  o->end = lines.size();
  for (size_t i = o->begin + 1; i < lines.size(); i++)
    if (StartsWithBrace(lines[i]) || Contains(lines[i], "*GEOMOBJECT")) {
      o->end = i;
      break;
    }
  o->nodeName = FindLine(lines, o->begin + 1, o->end, "*NODE_NAME");
  if (o->nodeName == std::string::npos) return false;
  o->name = QuotedName(lines[o->nodeName]);
  return true;
}

// The object's material number, read inside the object only.
bool MaterialRef(const Lines& lines, const ObjectLines& o, int* ref) {
  // A false result ends the loop in both cutters, so the objects after this one are not cut.
  const size_t at = FindLine(lines, o.nodeName + 1, o.end + 1, "*MATERIAL_REF");
  return at != std::string::npos && NumberAfter(lines[at], "*MATERIAL_REF", ref);
}

// The start of a cut file: the scene's header and a material count of one. Returns the line
// of material `ref` in the material list (npos when it has none).
size_t BeginFile(const Lines& lines, size_t headerLines, size_t firstObject, int ref,
                 std::string* out) {
  qdbg("  Material ref %d\n", ref);
  qdbg("  Copying header.\n");
  for (size_t i = 0; i < headerLines && i < lines.size(); i++)
    out->append(lines[i]);
  out->append("\t*MATERIAL_COUNT 1\n");
  qdbg("  Copying single material.\n");
  return FindNumbered(lines, headerLines, firstObject, "*MATERIAL ", ref);
}

}  // namespace

// Works byte by byte: "a/b c" becomes "a_b_c", ".." becomes "_.", and a two-byte UTF-8 letter
// becomes two underscores. Different names can therefore end up equal, which OutputFolder::Write
// settles with its _occ names.
std::string ASESafeName(std::string_view name) {
  std::string s;
  for (char c : name) {
    if (s.size() >= static_cast<size_t>(kASEMaxName)) break;
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_' || c == '-';
    s += ok ? c : '_';
  }
  if (!s.empty() && s[0] == '.') s[0] = '_';
  return s.empty() ? "unknown" : s;
}

bool ASECut(const char* path, const char* folder, const PASECutHooks& hooks) {
  qdbg("ASECut: input file %s.\n", path);
  std::string text;
  Lines lines;
  if (!ReadLines(path, "ASECut", &text, &lines)) return false;
  int objects = 0;
  for (std::string_view l : lines)
    objects += Contains(l, "*GEOMOBJECT");
  qdbg("%d geoms\n", objects);
  size_t headerLines = 0;
  const size_t firstObject = FindLine(lines, 0, lines.size(), "*GEOMOBJECT");
  if (firstObject == std::string::npos) {
    qwarn("ASECut(%s); no GEOMOBJECT found", path);
    return false;
  }
  // The search ends at the first object, as the material list comes before the objects. Without a
  // count line headerLines stays 0, and no header is copied.
  const size_t count = FindLine(lines, 0, firstObject, "*MATERIAL_COUNT");
  if (count != std::string::npos) headerLines = count;
  qdbg("%d material lines.\n", static_cast<int>(firstObject));
  OutputFolder out("ASECut", folder);
  if (!out.IsOpen()) return false;
  ObjectLines o;
  int done = 0;
  // The next search starts just after the name line, which lies beyond this object's first line,
  // so the same object can't be found again.
  for (size_t from = firstObject; NextObject(lines, from, &o); from = o.nodeName + 1) {
    qdbg("Exporting GEOMOBJECT %s...\n", o.name.c_str());
    int ref = 0;
    if (!MaterialRef(lines, o, &ref)) break;
    std::string file;
    const size_t mat = BeginFile(lines, headerLines, firstObject, ref, &file);
    if (mat != std::string::npos) {
      file.append("\t*MATERIAL 0 {\n");
      // Passing false keeps the nested sub-materials, because the whole material goes into the
      // file.
      CopyBlock(lines, mat, firstObject, false, &file);
      // CopyBlock has already copied the material's own brace. This one closes the material list,
      // which the header leaves open because it stops at the count line.
      file.append("}\n");
    } else {
      qwarn("ASECut: can't find material %d of '%s'", ref, o.name.c_str());
    }
    qdbg("  Copying GEOMOBJECT.\n");
    file.append("*GEOMOBJECT {\n");
    // The copy starts after the name line and stops at the material reference. The reference is
    // then written as 0, the number given to the single material above.
    for (size_t i = o.nodeName + 1; i < o.end; i++) {
      if (Contains(lines[i], "*MATERIAL_REF")) break;
      file.append(lines[i]);
    }
    file.append("\t*MATERIAL_REF 0\n}\n");
    if (!out.Write(ASESafeName(o.name), file, hooks.written)) break;
    done++;
    // Large enough for the longest case: two 10-digit numbers, 11 bytes of fixed text and a
    // 255-byte name make 286 bytes.
    char progress[300];
    std::snprintf(progress, sizeof progress, "%d out of %d (%s)", done, objects, o.name.c_str());
    Progress(hooks, done, objects, progress);
  }
  return true;
}

namespace {

// faces adds up the faces written for this sub-material over the objects cut, for the closing log.
struct SubRecord {
  std::string name;
  int faces = 0;
};
// subs is indexed by sub-material number and grows on demand, so its size need not match subCount,
// which comes from *NUMSUBMTLS.
struct MaterialRecord {
  int subCount = 0;
  std::vector<SubRecord> subs;
};

// The faces of sub-material s: the face's "*MESH_MTLID" number equals s.
bool FaceOf(std::string_view line, int s) {
  // A face line without an id belongs to no sub-material, not even to number 0.
  int id = 0;
  return NumberAfter(line, "MESH_MTLID", &id) && id == s;
}

// The object's lines after its node name with only the faces of sub-material s, renumbered;
// false when it has none.
bool CopyGeom(const Lines& lines, const ObjectLines& o, int s, std::string* out, int* faces) {
  // Two passes are needed because the face counts stand before the faces in the file: the first
  // counts the matches and finds the last line, the second writes.
  size_t last = o.end;
  int count = 0, total = 0;
  for (size_t i = o.nodeName + 1; i < lines.size(); i++) {
    const std::string_view l = lines[i];
    if (Contains(l, "*MESH_FACE ")) {
      total++;
      count += FaceOf(l, s);
    }
    if (Contains(l, "*MATERIAL_REF") || StartsWithBrace(l) || i >= o.end) {
      last = i;
      break;
    }
  }
  qdbg("CopyGeom: %d faces with the right MTLID\n", count);
  *faces = count;
  if (count == 0) return false;
  out->append("*GEOMOBJECT {\n");
  // Old face (its place in the face list) -> new face, -1 for a dropped one.
  std::vector<int> faceMap;
  faceMap.reserve(static_cast<size_t>(total));
  int kept = 0;
  char buf[64];
  // Rewrites a line that refers to a face by number, which works once the *MESH_FACE lines have
  // filled faceMap. With ids 0, 2, 2, 0 and s = 2 the map is -1, 0, 1, -1, so a *MESH_TFACE line
  // for face 2 is written for face 1 and one for face 3 is dropped without a warning.
  auto renumbered = [&](std::string_view l, const char* word) {
    int face = -1;
    if (!NumberAfter(l, word, &face) || face < 0 || face >= static_cast<int>(faceMap.size())) {
      qwarn("ASECutMS: %s face number outside the face list; line dropped", word);
      return false;
    }
    if (faceMap[static_cast<size_t>(face)] < 0) return false;
    std::snprintf(buf, sizeof buf, "\t\t\t%s%4d", word, faceMap[static_cast<size_t>(face)]);
    out->append(buf);
    out->append(l.substr(AfterNumber(l, word)));
    return true;
  };
  for (size_t i = o.nodeName + 1; i < lines.size(); i++) {
    const std::string_view l = lines[i];
    if (i == last) break;
    // The blank at the end of each keyword matters: it keeps "*MESH_FACE " from matching a
    // *MESH_FACENORMAL line.
    if (Contains(l, "*MESH_NUMFACES ")) {
      std::snprintf(buf, sizeof buf, "\t\t*MESH_NUMFACES %d\n", count);
      out->append(buf);
      qdbg("Replace NUMFACES with count=%d\n", count);
    } else if (Contains(l, "*MESH_NUMTVFACES ")) {
      std::snprintf(buf, sizeof buf, "\t\t*MESH_NUMTVFACES %d\n", count);
      out->append(buf);
      qdbg("Replace TVNUMFACES with count=%d\n", count);
    } else if (Contains(l, "*MESH_NUMCVFACES ")) {
      std::snprintf(buf, sizeof buf, "\t\t*MESH_NUMCVFACES %d\n", count);
      out->append(buf);
      qdbg("Replace NUMCVFACES with count=%d\n", count);
    } else if (Contains(l, "*MESH_FACE ")) {
      // Dropped faces get an entry as well, so that an index into faceMap equals the face's place
      // in the original list.
      if (!FaceOf(l, s)) {
        faceMap.push_back(-1);
        continue;
      }
      const int n = kept++;
      faceMap.push_back(n);
      // The old number ends at the first colon. What follows, up to the material id, is kept, and
      // the id becomes 0 to match the one material in the file.
      const size_t colon = l.find(':');
      std::string_view rest = colon == std::string_view::npos ? l : l.substr(colon + 1);
      rest = rest.substr(0, rest.find("*MESH_MTLID"));
      std::snprintf(buf, sizeof buf, "\t\t\t*MESH_FACE %4d: ", n);
      out->append(buf);
      out->append(rest);
      out->append("*MESH_MTLID 0\n");
    } else if (Contains(l, "*MESH_TFACE ")) {
      renumbered(l, "*MESH_TFACE ");
    } else if (Contains(l, "*MESH_CFACE ")) {
      renumbered(l, "*MESH_CFACE ");
    } else if (Contains(l, "*MESH_FACENORMAL ")) {
      if (!renumbered(l, "*MESH_FACENORMAL ")) {
        // The dropped face's vertex normals go with it.
        for (int k = 0; k < 3 && i + 1 < last && Contains(lines[i + 1], "*MESH_VERTEXNORMAL"); k++)
          i++;
      }
    } else {
      // Vertex lists pass through whole. The kept faces still use the original vertex numbers, so
      // dropping unused vertices here would break them.
      out->append(l);
    }
  }
  out->append("\t*MATERIAL_REF 0\n}\n");
  return true;
}

// The material list: header length, sub-material counts and names. False (with the message)
// for a file the cutter cannot index.
bool ScanMaterials(const Lines& lines, const char* path, const PASECutHooks& hooks,
                   size_t* headerLines, size_t* firstObject,
                   std::vector<MaterialRecord>* records, int* lastMaterial) {
  // The material and sub-material that the following lines belong to; -1 means none yet.
  int material = -1, sub = -1;
  char text[200];
  *firstObject = FindLine(lines, 0, lines.size(), "*GEOMOBJECT");
  if (*firstObject == std::string::npos) {
    qwarn("ASECutMS(%s); no GEOMOBJECT found", path);
    return false;
  }
  for (size_t i = 0; i < *firstObject; i++) {
    const std::string_view l = lines[i];
    int v = 0;
    if (Contains(l, "*MATERIAL_COUNT")) {
      *headerLines = i;
    } else if (Contains(l, "*MATERIAL ") && NumberAfter(l, "*MATERIAL ", &v)) {
      if (v < 0 || v >= kMaxMaterials) {
        std::snprintf(text, sizeof text, "Too many materials; max=%d, material index read: %d\n",
                      kMaxMaterials, v);
        Message(hooks, "Error - aborting operation", text);
        return false;
      }
      material = v;
      *lastMaterial = std::max(*lastMaterial, v);
      // Without this reset the new material's own name would be stored under the last sub-material
      // number of the one before.
      sub = -1;
      qdbg("Material found (count=%d)\n", v);
    } else if (Contains(l, "*NUMSUBMTLS ") && NumberAfter(l, "*NUMSUBMTLS ", &v)) {
      if (material < 0) {
        qwarn("*NUMSUBMTLS found without *MATERIAL seen before");
        continue;
      }
      if (v < 0 || v > kMaxSubMaterials) {
        qwarn("ASECutMS: material %d has %d submaterials; only 0..%d are cut", material, v,
              kMaxSubMaterials - 1);
        // A count of 400 becomes 350 and a negative one 0, so the cut goes on with the numbers
        // that can be indexed.
        v = v < 0 ? 0 : kMaxSubMaterials;
      }
      (*records)[static_cast<size_t>(material)].subCount = v;
      qdbg("Material %d: %d submaterials\n", material, v);
    } else if (Contains(l, "*SUBMATERIAL ") && NumberAfter(l, "*SUBMATERIAL ", &v)) {
      if (v < 0 || v >= kMaxSubMaterials) {
        std::snprintf(text, sizeof text, "ASE submaterial %d out of range 0..%d", v,
                      kMaxSubMaterials - 1);
        Message(hooks, "Error - aborting operation", text);
        return false;
      }
      // sub is set to 0 or more just when a material is open, so the name branch can index records
      // by material once it has seen sub >= 0.
      sub = material >= 0 ? v : -1;
    } else if (Contains(l, "*MATERIAL_NAME ")) {
      const std::string name = Lower(QuotedName(l.substr(l.find("*MATERIAL_NAME "))));
      if (sub < 0) {
        qdbg("Material '%s'\n", name.c_str());
      } else {
        auto& subs = (*records)[static_cast<size_t>(material)].subs;
        // Numbers may come with gaps or out of order; the entries in between get an empty name.
        if (subs.size() <= static_cast<size_t>(sub)) subs.resize(static_cast<size_t>(sub) + 1);
        subs[static_cast<size_t>(sub)].name = name;
        qdbg("Submat %d = '%s'\n", sub, name.c_str());
      }
    }
  }
  return true;
}

}  // namespace

bool ASECutMS(const char* path, const char* folder, const PASECutHooks& hooks) {
  qdbg("ASECutMS: input file %s.\n", path);
  std::string text;
  Lines lines;
  if (!ReadLines(path, "ASECutMS", &text, &lines)) return false;
  OutputFolder out("ASECutMS", folder);
  if (!out.IsOpen()) return false;
  int objects = 0;
  for (std::string_view l : lines)
    objects += Contains(l, "*GEOMOBJECT");
  qdbg("%d geoms\n", objects);
  // Covers the full range of permitted numbers, so a reference to a material the scene doesn't
  // define finds an entry with a subCount of 0.
  std::vector<MaterialRecord> records(kMaxMaterials);
  size_t headerLines = 0, firstObject = 0;
  int lastMaterial = -1;
  if (!ScanMaterials(lines, path, hooks, &headerLines, &firstObject, &records, &lastMaterial))
    return false;
  int totalFaces = 0;
  ObjectLines o;
  int k = 0;
  bool cancelled = false;
  for (size_t from = firstObject; !cancelled && NextObject(lines, from, &o);
       from = o.nodeName + 1, k++) {
    int ref = 0;
    if (!MaterialRef(lines, o, &ref)) break;
    if (ref < 0 || ref >= kMaxMaterials) {
      qwarn("ASECutMS: object '%s' names material %d, outside 0..%d; skipped", o.name.c_str(),
            ref, kMaxMaterials - 1);
      continue;
    }
    MaterialRecord& rec = records[static_cast<size_t>(ref)];
    // A material without sub-materials gets one pass with s = 0, which picks the faces whose id is
    // 0.
    const int subs = rec.subCount > 0 ? rec.subCount : 1;
    for (int s = 0; s < subs; s++) {
      char progress[400];
      std::snprintf(progress, sizeof progress, "GEOM %d/%d, submat %d/%d (%s)", k + 1, objects,
                    s + 1, rec.subCount, o.name.c_str());
      // Asked before each sub-material, so a cancel takes effect before the next file is built;
      // files already written stay.
      if (!Progress(hooks, k, objects, progress)) {
        cancelled = true;
        break;
      }
      qdbg("Exporting GEOMOBJECT %s, submaterial %d...\n", o.name.c_str(), s);
      std::string file;
      const size_t mat = BeginFile(lines, headerLines, firstObject, ref, &file);
      // Starting after the material's line and stopping at the next material keeps an equal
      // sub-material number of another material from being taken.
      const size_t sub = mat == std::string::npos
                             ? mat
                             : FindNumbered(lines, mat + 1, firstObject, "*SUBMATERIAL ", s,
                                            "*MATERIAL ");
      if (mat == std::string::npos) {
        qwarn("ASECutMS: Can't find material %d", ref);
      } else if (sub == std::string::npos) {
        qwarn("ASECutMS: Can't find material %d, submaterial %d", ref, s);
      } else {
        file.append("\t*MATERIAL 0 {\n");
        CopyBlock(lines, sub, firstObject, true, &file);
        file.append("}\n");
      }
      qdbg("  Copying GEOMOBJECT.\n");
      int faces = 0;
      // An object that uses no face of this sub-material gives no file, and the header and
      // material collected so far are thrown away.
      if (!CopyGeom(lines, o, s, &file, &faces)) continue;
      const std::string subName =
          s < static_cast<int>(rec.subs.size()) ? rec.subs[static_cast<size_t>(s)].name : "";
      // Sub-material "steel", number 2 and object "Car Door" give "steel_2_car_door". The length
      // limit applies to the joined name, so a long one loses its end.
      const std::string base =
          Lower(ASESafeName(subName + "_" + std::to_string(s) + "_" + o.name));
      if (!out.Write(base, file, hooks.written)) {
        cancelled = true;
        break;
      }
      // The scan makes entries for named sub-materials, so s can lie past the end here.
      if (rec.subs.size() <= static_cast<size_t>(s)) rec.subs.resize(static_cast<size_t>(s) + 1);
      rec.subs[static_cast<size_t>(s)].faces += faces;
      totalFaces += faces;
    }
  }
  qdbg("Total face count after cut: %d\n", totalFaces);
  for (int m = 0; m <= lastMaterial; m++)
    for (size_t s = 0; s < records[static_cast<size_t>(m)].subs.size(); s++)
      qdbg("Material %d, submat %2d: %d faces\n", m, static_cast<int>(s),
           records[static_cast<size_t>(m)].subs[s].faces);
  return true;
}
