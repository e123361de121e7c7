/*
 * Reads a text file whole, splits it into lines and turns them into entries of two parallel
 * arrays, keys and values, by a rule that depends on the file type. Reads add behind the entries
 * already there until the table is full. Lookups scan the keys from the front and turn to the
 * parent table when a key is missing. The returned text pointers refer to the stored values, so
 * they last no longer than those entries.
 */
#include "naxo/core/qlanguage.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "naxo/core/qdebug.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qinfo.h"

namespace {

constexpr int kShortLine = 1023;
constexpr int kLongLine = 10239;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// The rest of an open file.
std::vector<char> ReadRest(QFile& file) {
  std::vector<char> data;
  char chunk[4096];
  for (;;) {
    int n = file.Read(chunk, sizeof(chunk));
    if (n <= 0) break;
    data.insert(data.end(), chunk, chunk + n);
  }
  return data;
}

// Splits 8-bit text into lines: a line ends at LF, CR bytes are dropped, a
// last line without LF counts too. A line longer than maxLength is cut there
// and the rest of it skipped, so that its tail never becomes a line itself.
template <typename Fn>
bool ForEachLine8(const char* bytes, int size, int maxLength, Fn&& fn) {
  bool cut = false;
  std::string line;
  int i = 0;
  while (i < size) {
    // "a", LF, LF, "b" gives three calls, the middle one with an empty line; "a", LF gives just
    // one, as nothing follows the LF.
    line.clear();
    for (; i < size && bytes[i] != '\n'; i++) {
      if (bytes[i] == '\r') continue;
      if (static_cast<int>(line.size()) < maxLength) {
        line += bytes[i];
      } else {
        cut = true;
      }
    }
    i++;  // the LF, or past the end
    fn(line);
  }
  return cut;
}

// The same for UTF-16 little-endian text; only a trailing CR is removed.
template <typename Fn>
bool ForEachLine16(const char* bytes, int size, int maxLength, Fn&& fn) {
  bool cut = false;
  std::u16string line;
  // An odd byte at the end is half a unit and is ignored.
  int units = size / 2;
  int i = 0;
  // Builds each unit from two bytes, low byte first, so the buffer needs no 16-bit alignment: 41
  // 00 gives 'A'. The unsigned casts stop a byte of 0x80 or more from spreading its sign into the
  // other half.
  auto unit = [&](int k) {
    return static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * k]) |
                                 (static_cast<unsigned char>(bytes[2 * k + 1]) << 8));
  };
  while (i < units) {
    line.clear();
    for (; i < units && unit(i) != u'\n'; i++) {
      if (static_cast<int>(line.size()) < maxLength) {
        line += unit(i);
      } else {
        cut = true;
      }
    }
    i++;
    // A CR counts towards maxLength here, since it is removed after the line has been gathered.
    while (!line.empty() && line.back() == u'\r')
      line.pop_back();
    fn(line);
  }
  return cut;
}

qstring Wide(const std::u16string& text) {
  qstring s;
  // Passed as a null-terminated string, so a zero unit inside the line ends the text there.
  s = text.c_str();
  return s;
}

}  // namespace

QLanguage::QLanguage()
    : keys(std::make_unique<qstring[]>(kMaxEntries)),
      values(std::make_unique<qstring[]>(kMaxEntries)) {}

QLanguage::QLanguage(const char* filePath, int fileType) : QLanguage() {
  path = filePath ? filePath : "";
  type = fileType;
  Open();
}

QLanguage::QLanguage(const QInfo& info) : QLanguage() {
  path = info.GetPath() ? info.GetPath() : "";
  qwarn("QInfo &info NYI");
}

QLanguage::~QLanguage() = default;

bool QLanguage::AddEntry(const qstring& key, const qstring& value) {
  // A full table keeps its entries; what does not fit is refused.
  if (count >= kMaxEntries) {
    if (!warnedFull) qwarn("QLanguage:Open(); too many strings in '%s'", path.cstr());
    warnedFull = true;
    return false;
  }
  // A repeated key takes a slot of its own; since Lookup returns the lowest match, the first one
  // read stays in force.
  keys[count] = key;
  values[count] = value;
  count++;
  return true;
}

bool QLanguage::Open() {
  QFile file(path.cstr(), QFile::READ);
  if (!file.IsOpen()) return false;
  if (type == KEY_VALUE) return ReadType3(file);
  if (type != LIST && type != GROUPS) {
    qwarn("QLanguage:Open(); bad type (%d)", type);
    return false;
  }
  std::vector<char> data = ReadRest(file);
  return ReadBytes(data.data(), static_cast<int>(data.size()));
}

bool QLanguage::ReadType3(QFile& file) {
  std::vector<char> data = ReadRest(file);
  // ReadBytes chooses its parser from the member type, so that is switched for this one call and
  // then put back.
  int previousType = type;
  type = KEY_VALUE;
  bool ok = ReadBytes(data.data(), static_cast<int>(data.size()));
  if (previousType != KEY_VALUE) type = previousType;
  return ok;
}

bool QLanguage::ReadBytes(const char* bytes, int size) {
  // Reset here so that each read can warn once about a full table.
  warnedFull = false;
  bool cut = false;
  // Blank lines count as well, so in a table that started empty, entry n is line n counted from 0.
  if (type == LIST) {
    cut = ForEachLine8(bytes, size, kLongLine,
                       [&](const std::string& line) { AddEntry("", line.c_str()); });
  } else if (type == GROUPS) {
    std::string group;
    cut = ForEachLine8(bytes, size, kShortLine, [&](const std::string& line) {
      // The lines "Menu", "{", "  Open=Load" and "}" store the value "Load" under "Menu.Open".
      // Indentation is skipped for the key and for a ';' comment, but the braces are recognised in
      // the first column alone.
      size_t first = 0;
      while (first < line.size() && IsBlank(line[first]))
        first++;
      if (first < line.size() && line[first] == ';') return;
      if (!line.empty() && line[0] == '{') return;
      if (!line.empty() && line[0] == '}') {
        group.clear();
        return;
      }
      size_t eq = line.find('=');
      if (eq == std::string::npos) {
        // The whole line becomes the group name, indentation included; a blank line therefore ends
        // the current group.
        group = line;
        return;
      }
      std::string key = eq > first ? line.substr(first, eq - first) : std::string();
      if (!group.empty()) key = group + "." + key;
      AddEntry(key.c_str(), line.substr(eq + 1).c_str());
    });
  } else if (size >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
             static_cast<unsigned char>(bytes[1]) == 0xFE) {
    // The two mark bytes are skipped, or they would become part of the first key or hide a leading
    // '#'.
    cut = ForEachLine16(bytes + 2, size - 2, kShortLine, [&](const std::u16string& line) {
      if (!line.empty() && line[0] == u'#') return;
      size_t eq = line.find(u'=');
      if (eq == std::u16string::npos) return;
      AddEntry(Wide(line.substr(0, eq)), Wide(line.substr(eq + 1)));
    });
  } else {
    cut = ForEachLine8(bytes, size, kShortLine, [&](const std::string& line) {
      if (!line.empty() && line[0] == '#') return;
      // The first '=' splits the line, so "a=b=c" gives key "a" and value "b=c". Blanks around it
      // are kept on both sides.
      size_t eq = line.find('=');
      if (eq == std::string::npos) return;
      AddEntry(line.substr(0, eq).c_str(), line.substr(eq + 1).c_str());
    });
  }
  if (cut) qwarn("QLanguage:Open(); over-long lines cut in '%s'", path.cstr());
  return true;
}

int QLanguage::Lookup(const char* key) const {
  if (!key) return -1;
  for (int i = 0; i < count; i++) {
    const qstring& k = keys[i];
    // Wide keys are compared unit by unit with the bytes of the key, each byte standing for the
    // code of the same number (0xE9 matches U+00E9). Both texts must end together, so a mere
    // prefix is no match.
    if (k.IsWide()) {
      const char16_t* w = k.GetWide();
      int j = 0;
      while (w[j] && key[j] && w[j] == static_cast<char16_t>(static_cast<unsigned char>(key[j])))
        j++;
      if (w[j] == 0 && key[j] == 0) return i;
    } else if (std::strcmp(k.cstr(), key) == 0) {
      return i;
    }
  }
  return -1;
}

const char* QLanguage::GetString(int index) const {
  if (index < 0 || index >= count) {
    qwarn("QLanguage::GetString(%d) out of range", index);
    return "???";
  }
  return values[index].cstr();
}

const char* QLanguage::GetStr(const char* key, const char* def) const {
  int i = Lookup(key);
  if (i >= 0) return values[i].cstr();
  if (parent) return parent->GetStr(key, nullptr);
  if (def) return def;
  // Static storage keeps the marker alive after the return. Two question marks, at most 1021 key
  // bytes and the terminator make exactly 1024.
  thread_local char marker[1024];
  std::snprintf(marker, sizeof(marker), "?%.1021s?", key ? key : "");
  return marker;
}

const char16_t* QLanguage::GetStrUC(const char* key, const char16_t* def) const {
  int i = Lookup(key);
  if (i >= 0) {
    if (values[i].IsWide()) return values[i].GetWide();
    return u"ucstr if ascii NYI";
  }
  if (parent) return parent->GetStrUC(key, nullptr);
  if (def) return def;
  thread_local char16_t marker[256];
  static constexpr char16_t kPrefix[] = u"QLang:GetStrUC[";
  int n = 0;
  for (int j = 0; kPrefix[j]; j++)
    marker[n++] = kPrefix[j];
  // The prefix takes 15 units; with at most 239 from the key, the bracket and the terminator, that
  // fills the 256 exactly.
  for (int j = 0; key && key[j] && j < 239; j++)
    marker[n++] = static_cast<char16_t>(static_cast<unsigned char>(key[j]));
  marker[n++] = u']';
  marker[n] = 0;
  return marker;
}
