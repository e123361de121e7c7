#include "naxo/core/qinfo.h"

#include <cassert>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "naxo/core/qdebug.h"
#include "naxo/core/qeval.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qmemory.h"
#include "naxo/core/qrect.h"
#include "naxo/core/qsafefile.h"
#include "naxo/core/qstring.h"

namespace {

// The array getters take their pieces through a buffer of this size; a longer piece is cut
// (no number is that long).
constexpr int kPieceSize = 256;

thread_local char staticText[QInfo::kStaticSize];

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Copies a text into `out`, cut to fit and always terminated.
void CopyCut(char* out, int outSize, const char* text) {
  if (!out || outSize <= 0) return;
  size_t n = std::strlen(text);
  if (n > static_cast<size_t>(outSize - 1)) n = static_cast<size_t>(outSize - 1);
  std::memcpy(out, text, n);
  out[n] = 0;
}

// A terminated copy of `length` bytes, from qmalloc.
char* CopyText(const char* text, size_t length) {
  char* copy = static_cast<char*>(qmalloc(length + 1));
  if (!copy) return nullptr;
  std::memcpy(copy, text, length);
  copy[length] = 0;
  return copy;
}

// One '.'-separated part of a path. Empty parts are skipped.
struct PathPart {
  const char* text;
  size_t length;
  bool more;  // further parts follow
};

// The part at *cursor, advancing it; false when no part is left.
bool NextPart(const char*& cursor, PathPart* part) {
  const char* p = cursor;
  while (*p == '.')
    p++;
  if (!*p) {
    cursor = p;
    return false;
  }
  const char* start = p;
  while (*p && *p != '.')
    p++;
  part->text = start;
  part->length = static_cast<size_t>(p - start);
  const char* rest = p;
  while (*rest == '.')
    rest++;
  part->more = *rest != 0;
  cursor = p;
  return true;
}

// Looks for a name among the members of a group and then of the groups it inherits from.
QInfoNode* FindMember(const QInfoNode* group, const char* part, size_t length) {
  for (const QInfoNode* g = group; g; g = g->GetReference()) {
    if (QInfoNode* member = g->FindChild(part, length)) return member;
  }
  return nullptr;
}

// Eval wraps numbers that do not fit 32 bits; find such a number among what Eval would read.
// Decimal numbers may reach 2^31 (for a negated minimum), hexadecimal, octal and binary ones
// 32 bits.
bool HasOverflowingNumber(const char* text) {
  const char* p = text;
  auto skipBlanks = [&p]() {
    while (*p == ' ')
      p++;
  };
  auto digitValue = [](char c, int base) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    return v >= 0 && v < base ? v : -1;
  };
  auto number = [&](int base, unsigned long long limit) {
    unsigned long long value = 0;
    bool over = false;
    for (int d; (d = digitValue(*p, base)) >= 0; p++) {
      value = value * static_cast<unsigned>(base) + static_cast<unsigned>(d);
      if (value > limit) over = true;
      if (over) value = limit + 1;
    }
    return over;
  };
  while (*p) {
    const char c = *p;
    if (c == '#') {
      p++;
      skipBlanks();
      if (number(2, 0xFFFFFFFFull)) return true;
    } else if (c == '$') {
      p++;
      skipBlanks();
      if (number(16, 0xFFFFFFFFull)) return true;
    } else if (c == '0') {
      p++;
      skipBlanks();
      if (*p == 'x' || *p == 'X') {
        p++;
        skipBlanks();
        if (number(16, 0xFFFFFFFFull)) return true;
      } else if (number(8, 0xFFFFFFFFull)) {
        return true;
      }
    } else if (c >= '1' && c <= '9') {
      if (number(10, 2147483648ull)) return true;
    } else if (std::strchr(" +-*/%&|^~()x", c)) {
      p++;
    } else {
      break;  // Eval stops here as well
    }
  }
  return false;
}

// A value atof reads as a float that is no finite number ("nan", "inf", "1e999").
bool ReadFinite(const char* text, float* out) {
  const float v = static_cast<float>(std::atof(text));
  if (!std::isfinite(v)) return false;
  *out = v;
  return true;
}

void Indent(std::string& out, int depth) {
  if (depth > 0) out.append(static_cast<size_t>(depth) * 2, ' ');
}

// Splits at blanks and commas (runs count as one) into at most n pieces; calls take(i, piece)
// for each and returns the number of pieces.
template <typename Take>
int SplitPieces(const char* text, int n, Take take) {
  int count = 0;
  const char* p = text;
  while (count < n) {
    while (*p == ' ' || *p == ',')
      p++;
    if (!*p) break;
    const char* start = p;
    while (*p && *p != ' ' && *p != ',')
      p++;
    char piece[kPieceSize];
    size_t length = static_cast<size_t>(p - start);
    if (length > kPieceSize - 1) length = kPieceSize - 1;
    std::memcpy(piece, start, length);
    piece[length] = 0;
    take(count, piece);
    count++;
  }
  return count;
}

}  // namespace

QInfo::QInfo(const char* path, int openFlags)
    : filePath(qstrdup(path ? path : "")),
      root(new QInfoNode(nullptr, QInfoNode::GROUP, "root", nullptr)),
      flags(openFlags & (QUIET | REPORT_FALLBACK)) {
  Read();
}

QInfo::~QInfo() {
  if (IsModified()) Write(nullptr);
  QInfoNode::FreeTree(root);
  if (filePath) qfree(filePath);
}

void QInfo::Read() {
  line = 1;
  std::vector<char> data;
  {
    QFile file(filePath ? filePath : "", QFile::READ | QFile::MEMORY);
    if (!file.IsOpen()) {
      if (!(flags & QUIET)) qwarn("QInfo: can't open '%s'\n", filePath);
      return;
    }
    flags |= FILE_READ;
    int size = file.Size();
    if (size > 0) {
      data.resize(static_cast<size_t>(size));
      int got = file.Read(data.data(), size);
      data.resize(got > 0 && got <= size ? static_cast<size_t>(got) : 0);
    }
  }

  const char* p = data.data();
  const char* end = p + data.size();

  // Open groups, the top node at level 0. tails[] holds a member of each open group near the end
  // of its list (null: none known), and closedGroup/closedTail the same for the group closed
  // last, so that appending never walks a long member list again, not even when one group is
  // opened over and over.
  QInfoNode* open[kMaxLevel];
  QInfoNode* tails[kMaxLevel];
  int level = 0;
  open[0] = root;
  tails[0] = nullptr;
  QInfoNode* closedGroup = nullptr;
  QInfoNode* closedTail = nullptr;
  auto knownTail = [&](const QInfoNode* group) -> QInfoNode* {
    for (int i = level; i >= 0; i--) {
      if (open[i] == group && tails[i]) return tails[i];
    }
    return group == closedGroup ? closedTail : nullptr;
  };
  QInfoNode* lastNode = nullptr;
  QInfoNode* lastKey = nullptr;
  char token[kMaxToken + 1];

  auto append = [&](int type, const char* nodeName) {
    QInfoNode* group = open[level];
    QInfoNode* node = new QInfoNode(group, type, nodeName, nullptr);
    QInfoNode* tail = tails[level] ? tails[level] : group->firstChild;
    // The same group may be open at two levels (a second '{' after it), so a known member can
    // be short of the real end: walk on from it.
    if (tail) {
      while (tail->next)
        tail = tail->next;
      tail->next = node;
    } else {
      group->firstChild = node;
    }
    tails[level] = node;
    return node;
  };

  // The rest of the line, up to (not including) CR or LF, which is consumed as well. A line end
  // consumed here still counts as a line.
  struct Rest {
    const char* text;
    size_t length;
    bool lineFeed;
  };
  auto restOfLine = [&](size_t limit) {
    Rest rest{p, 0, false};
    while (p < end && *p != '\r' && *p != '\n' && static_cast<size_t>(p - rest.text) < limit)
      p++;
    rest.length = static_cast<size_t>(p - rest.text);
    if (p < end && (*p == '\r' || *p == '\n')) {
      rest.lineFeed = *p == '\n';
      p++;
    }
    return rest;
  };
  // Values are kept whole: a value longer than a token (one set through SetString) must come
  // back as itself, not as a cut value followed by junk keys.
  constexpr size_t kWholeLine = static_cast<size_t>(-1);

  for (;;) {
    while (p < end && IsBlank(*p)) {
      if (*p == '\n') line++;
      p++;
    }
    if (p >= end) break;
    switch (*p) {
      case ';': {
        p++;
        Rest rest = restOfLine(kMaxToken);
        QInfoNode* node = append(QInfoNode::COMMENT, ";");
        node->value = CopyText(rest.text, rest.length);
        lastNode = node;
        if (rest.lineFeed) line++;
        break;
      }
      case '=': {
        p++;
        if (!lastNode) {
          qwarn("QInfo: assign without symbol in line %d", line);
          break;
        }
        Rest rest = restOfLine(kWholeLine);
        char* value = CopyText(rest.text, rest.length);
        if (lastNode->value) qfree(lastNode->value);
        lastNode->value = value;
        if (rest.lineFeed) line++;
        break;
      }
      case '{':
        p++;
        if (!lastKey) {
          qwarn("QInfo: { without groupname");
          break;
        }
        lastKey->type = QInfoNode::GROUP;
        {
          QInfoNode* tail = knownTail(lastKey);
          if (level + 1 >= kMaxLevel) {
            qwarn("QInfo: '%s' nests too deep (max %d levels)", filePath, kMaxLevel);
          } else {
            level++;
          }
          open[level] = lastKey;
          tails[level] = tail;
        }
        break;
      case '}':
        p++;
        if (level == 0) {
          qerr("QInfo(%s); more '}' brackets than '{' near line %d", filePath, line);
        } else {
          closedGroup = open[level];
          closedTail = tails[level];
          level--;
        }
        break;
      case '~': {
        p++;
        if (!lastNode) {
          qwarn("QInfo: reference without symbol in line %d", line);
          break;
        }
        Rest rest = restOfLine(kWholeLine);
        const char* equals = static_cast<const char*>(std::memchr(rest.text, '=', rest.length));
        size_t pathLength = equals ? static_cast<size_t>(equals - rest.text) : rest.length;
        if (equals) {
          char* value = CopyText(equals + 1, rest.length - pathLength - 1);
          if (lastNode->value) qfree(lastNode->value);
          lastNode->value = value;
        }
        std::string reference(rest.text, pathLength);
        QInfoNode* target = FindNode(reference.c_str());
        if (target && target->firstChild) {
          lastNode->type = QInfoNode::GROUP;
          lastNode->reference = target;
        } else if (!target) {
          qwarn("QInfo(%s): reference (~) to unknown tree '%s' in line %d", filePath,
                reference.c_str(), line);
        } else {
          qwarn("QInfo(%s): ref to tree '%s' without child in line %d", filePath, reference.c_str(),
                line);
        }
        if (rest.lineFeed) line++;
        break;
      }
      default: {
        const char* start = p;
        while (p < end && p - start < kMaxToken && *p != ' ' && *p != '\r' && *p != '\n' &&
               *p != '=' && *p != '~') {
          p++;
        }
        size_t length = static_cast<size_t>(p - start);
        std::memcpy(token, start, length);
        token[length] = 0;
        QInfoNode* node = append(QInfoNode::LEAF, token);
        lastNode = node;
        lastKey = node;
        break;
      }
    }
  }
  if (level > 0) {
    qerr("QInfo(%s); brackets don't match; still %d closing bracket(s) expected at end of file.",
         filePath, level);
  }
  IndexGroups(root);
}

void QInfo::IndexGroups(QInfoNode* top) {
  std::vector<QInfoNode*> groups{top};
  while (!groups.empty()) {
    QInfoNode* group = groups.back();
    groups.pop_back();
    group->IndexMembers();
    for (QInfoNode* node = group->firstChild; node; node = node->next) {
      if (node->firstChild) groups.push_back(node);
    }
  }
}

bool QInfo::Write(const char* path) {
  const bool ownFile = !path || std::strcmp(path, filePath) == 0;
  if (!path) {
    if (!IsModified()) return true;
    path = filePath;
  }
  std::string text;
  WriteNode(text, root, -1);
  // A new file beside the old one replaces it only once it is whole on the disk: a crash or a
  // full disk mid-write keeps the old settings.
  QSafeFile file(path);
  if (!file.IsOpen() || !file.Write(text.data(), text.size()) || !file.Commit()) {
    qwarn("QInfo:Write(); file (%s) can't be written", path);
    return false;
  }
  // Only a copy of the object's own file counts as saving the changes.
  if (ownFile) flags &= ~MODIFIED;
  return true;
}

void QInfo::WriteNode(std::string& out, const QInfoNode* node, int depth) {
  if (node && !node->parent) {
    node = node->firstChild;
    depth = 0;
  }
  // Groups whose closing bracket is still to come; a loop, not recursion, since trees built by
  // SetString have no depth limit.
  std::vector<const QInfoNode*> pending;
  qstring fullName;
  while (node || !pending.empty()) {
    if (!node) {
      const QInfoNode* group = pending.back();
      pending.pop_back();
      depth--;
      Indent(out, depth);
      out += "}\n";
      node = group->next;
      continue;
    }
    if (node->IsDeleted()) {
      node = node->next;
      continue;
    }
    switch (node->type) {
      case QInfoNode::COMMENT:
        Indent(out, depth);
        out += ';';
        if (node->value) out += node->value;
        out += '\n';
        node = node->next;
        break;
      case QInfoNode::LEAF:
        Indent(out, depth);
        out += node->GetName();
        out += '=';
        if (node->value) out += node->value;
        out += '\n';
        node = node->next;
        break;
      case QInfoNode::GROUP:
        Indent(out, depth);
        out += node->GetName();
        if (node->reference) {
          node->reference->GetFullName(&fullName);
          out += '~';
          out += fullName.cstr();
        }
        if (node->value) {
          out += '=';
          out += node->value;
        }
        out += '\n';
        Indent(out, depth);
        out += "{\n";
        pending.push_back(node);
        depth++;
        node = node->firstChild;
        break;
      default:
        qerr("QInfo:Write() internal error; unknown node type");
        node = node->next;
        break;
    }
  }
}

QInfoNode* QInfo::FindNode(const char* path) const {
  if (!path || !*path) return root;
  const QInfoNode* current = root;
  const char* cursor = path;
  PathPart part;
  while (NextPart(cursor, &part)) {
    QInfoNode* found = FindMember(current, part.text, part.length);
    if (!found) return nullptr;
    if (!part.more) return found;
    if (!found->IsGroup()) return nullptr;
    current = found;
  }
  return nullptr;
}

void QInfo::Dump() const {
  std::fputs("-----\n", stdout);
  std::vector<const QInfoNode*> pending;
  const QInfoNode* node = root->firstChild;
  while (node || !pending.empty()) {
    if (!node) {
      node = pending.back()->next;
      pending.pop_back();
      continue;
    }
    switch (node->GetBaseType()) {
      case QInfoNode::LEAF:
        std::printf("node %s=%s\n", node->GetName(), node->value ? node->value : "<no value>");
        break;
      case QInfoNode::GROUP:
        std::printf("tree '%s'\n", node->GetName());
        break;
      default:
        std::printf("(%s)\n", node->value ? node->value : "");
        break;
    }
    if (node->firstChild) {
      pending.push_back(node);
      node = node->firstChild;
    } else {
      node = node->next;
    }
  }
  std::fputs("-----\n", stdout);
}

const QInfoNode* QInfo::FindKey(const char* path) const {
  const QInfoNode* node = FindNode(path);
  if (!node || node->IsDeleted()) return nullptr;
  if (node->IsGroup() && !node->value) return nullptr;
  return node;
}

const char* QInfo::LookUp(const char* path) const {
  const QInfoNode* node = FindKey(path);
  if (node) return node->value ? node->value : "?";
  if (!fallback) return nullptr;
  const char* text = fallback->LookUp(path);
  if (text && (flags & REPORT_FALLBACK)) {
    qlog("QInfo: '%s' only found in fallback file.", path ? path : "");
  }
  return text;
}

bool QInfo::GetString(const char* path, char* out, int outSize, const char* def) const {
  const char* text = LookUp(path);
  CopyCut(out, outSize, text ? text : (def ? def : ""));
  return text != nullptr;
}

bool QInfo::GetString(const char* path, qstring* out, const char* def) const {
  const char* text = LookUp(path);
  if (out) *out = text ? text : (def ? def : "");
  return text != nullptr;
}

const char* QInfo::GetStringStatic(const char* path, const char* def) const {
  GetString(path, staticText, kStaticSize, def);
  return staticText;
}

const char* QInfo::GetHostStatic(const char* path, const char* def) const {
  GetHost(path, staticText, kStaticSize, def);
  return staticText;
}

int QInfo::GetInt(const char* path, int def) const {
  const char* text = LookUp(path);
  if (!text) return def;
  if (HasOverflowingNumber(text)) {
    qwarn("QInfo(%s): '%s' (%s) does not fit an integer; using %d", filePath, path, text, def);
    return def;
  }
  return Eval(text);
}

int QInfo::GetInt(const qstring& path, int def) const {
  return GetInt(path.cstr(), def);
}

bool QInfo::GetBool(const char* path, bool def) const {
  const char* text = LookUp(path);
  if (!text) return def;
  if (HasOverflowingNumber(text)) {
    qwarn("QInfo(%s): '%s' (%s) does not fit an integer; using %d", filePath, path, text,
          def ? 1 : 0);
    return def;
  }
  return Eval(text) != 0;
}

bool QInfo::GetBool(const qstring& path, bool def) const {
  return GetBool(path.cstr(), def);
}

float QInfo::GetFloat(const char* path, float def) const {
  const char* text = LookUp(path);
  if (!text) return def;
  float v = def;
  if (!ReadFinite(text, &v)) {
    qwarn("QInfo(%s): '%s' (%s) is not a finite number; using %g", filePath, path, text,
          static_cast<double>(def));
    return def;
  }
  return v;
}

float QInfo::GetFloatInRange(const char* path, float def, float min, float max) const {
  if (!LookUp(path)) return def;
  const float v = GetFloat(path, def);
  if (v >= min && v <= max) return v;
  qwarn("QInfo(%s): '%s' (%g) is outside %g..%g; using %g", filePath, path, static_cast<double>(v),
        static_cast<double>(min), static_cast<double>(max), static_cast<double>(def));
  return def;
}

int QInfo::GetIntInRange(const char* path, int def, int min, int max) const {
  if (!LookUp(path)) return def;
  const int v = GetInt(path, def);
  if (v >= min && v <= max) return v;
  qwarn("QInfo(%s): '%s' (%d) is outside %d..%d; using %d", filePath, path, v, min, max, def);
  return def;
}

float QInfo::GetFloat(const qstring& path, float def) const {
  return GetFloat(path.cstr(), def);
}

bool QInfo::GetInts(const char* path, int n, int* out, int missing) const {
  const char* text = LookUp(path);
  if (!out || n <= 0) return text != nullptr;
  if (!text) {
    for (int i = 0; i < n; i++)
      out[i] = 0;
    return false;
  }
  int count = SplitPieces(text, n, [&](int i, const char* piece) {
    if (HasOverflowingNumber(piece)) {
      qwarn("QInfo(%s): '%s' (%s) does not fit an integer; using %d", filePath, path, piece,
            missing);
      out[i] = missing;
    } else {
      out[i] = Eval(piece);
    }
  });
  for (int i = count; i < n; i++)
    out[i] = missing;
  return true;
}

bool QInfo::GetFloats(const char* path, int n, float* out, const float* defaults) const {
  if (!out || n <= 0) return true;
  const char* text = LookUp(path);
  int count = 0;
  if (text) {
    count = SplitPieces(text, n, [&](int i, const char* piece) {
      const float def = defaults ? defaults[i] : 0.0f;
      if (!ReadFinite(piece, &out[i])) {
        qwarn("QInfo(%s): '%s' (%s) is not a finite number; using %g", filePath, path, piece,
              static_cast<double>(def));
        out[i] = def;
      }
    });
  }
  for (int i = count; i < n; i++)
    out[i] = defaults ? defaults[i] : 0.0f;
  return true;
}

bool QInfo::GetFloats(const qstring& path, int n, float* out, const float* defaults) const {
  return GetFloats(path.cstr(), n, out, defaults);
}

bool QInfo::GetRect(const char* path, QRect* out) const {
  int v[4];
  GetInts(path, 4, v, 0);
  if (out) *out = QRect(v[0], v[1], v[2], v[3]);
  return true;
}

bool QInfo::GetPair(const char* path, int (&out)[2]) const {
  GetInts(path, 2, out, 0);
  return true;
}

bool QInfo::GetTriple(const char* path, int (&out)[3]) const {
  GetInts(path, 3, out, 0);
  return true;
}

bool QInfo::PathExists(const char* path) const {
  return FindNode(path) != nullptr || (fallback && fallback->FindNode(path) != nullptr);
}

bool QInfo::IsTree(const char* path) const {
  const QInfoNode* node = FindNode(path);
  return node && node->IsGroup();
}

bool QInfo::IsLeaf(const char* path) const {
  const QInfoNode* node = FindNode(path);
  return node && node->IsLeaf();
}

int QInfo::GetChildCount(const char* path) const {
  const QInfoNode* node = FindNode(path);
  return node ? node->GetChildCount() : 0;
}

void QInfo::SetFallback(QInfo* fallbackInfo) {
  assert(fallbackInfo != this);
  if (fallbackInfo == fallback.get() || fallbackInfo == this) return;
  fallback.reset(fallbackInfo);
}

bool QInfo::SetString(const char* path, const char* value) {
  if (!path) return false;
  if (!value) value = "";
  // A value is one line: a line break would start new keys when the file is read again.
  if (std::strpbrk(value, "\r\n")) {
    qwarn("QInfo:SetString(%s); a value with a line break is refused", path);
    return false;
  }
  QInfoNode* current = root;
  const char* cursor = path;
  PathPart part;
  while (NextPart(cursor, &part)) {
    // Direct members only: setting an inherited key gives the group its own copy.
    QInfoNode* node = current->FindChild(part.text, part.length);
    if (!node) {
      std::string partName(part.text, part.length);
      node = new QInfoNode(current, part.more ? QInfoNode::GROUP : QInfoNode::LEAF,
                           partName.c_str(), nullptr);
      current->AppendChild(node);
      flags |= MODIFIED;
    }
    if (part.more) {
      if (!node->IsGroup()) return false;
      current = node;
      continue;
    }
    if (node->IsGroup()) return false;
    if (node->IsDeleted()) {
      // Setting a deleted key brings it back, also with the value it had.
      node->ClearDeleted();
      node->SetValue(value);
      flags |= MODIFIED;
    } else if (!node->value || std::strcmp(node->value, value) != 0) {
      node->SetValue(value);
      flags |= MODIFIED;
    }
    return true;
  }
  return false;
}

bool QInfo::SetString(const char* path, const qstring& value) {
  return SetString(path, value.cstr());
}

bool QInfo::SetInt(const char* path, int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return SetString(path, text);
}

bool QInfo::SetFloat(const char* path, float value) {
  char text[64];
  std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
  return SetString(path, text);
}

bool QInfo::SetFloat(const qstring& path, float value) {
  return SetFloat(path.cstr(), value);
}

bool QInfo::Delete(const char* path) {
  QInfoNode* node = FindNode(path);
  // The top node is no key: deleting it would make the next write empty the file.
  if (!node || node == root) return false;
  node->MarkDeleted();
  flags |= MODIFIED;
  return true;
}

void QInfo::Sort() {
  std::vector<QInfoNode*> groups{root};
  std::vector<QInfoNode*> members;
  std::vector<size_t> keys;  // positions of the members that are not comments
  while (!groups.empty()) {
    QInfoNode* group = groups.back();
    groups.pop_back();
    qdbg("Sort level (%s)\n", group->GetName());
    members.clear();
    keys.clear();
    for (QInfoNode* node = group->firstChild; node; node = node->next) {
      if (!node->IsComment()) keys.push_back(members.size());
      members.push_back(node);
    }
    // A bubble sort, as the steps it reports are those of one.
    for (bool swapped = true; swapped;) {
      swapped = false;
      for (size_t k = 0; k + 1 < keys.size(); k++) {
        QInfoNode*& a = members[keys[k]];
        QInfoNode*& b = members[keys[k + 1]];
        qdbg("Cmp %s - %s [%p - %p]\n", a->GetName(), b->GetName(), static_cast<void*>(a),
             static_cast<void*>(b));
        if (std::strcmp(a->GetName(), b->GetName()) > 0) {
          qdbg("Swap!\n");
          std::swap(a, b);
          swapped = true;
          if (keys[k] == 0) qdbg("New root child %p\n", static_cast<void*>(members[0]));
        }
      }
      if (swapped) qdbg("Run again\n");
    }
    group->firstChild = members.empty() ? nullptr : members[0];
    for (size_t i = 0; i < members.size(); i++) {
      members[i]->next = i + 1 < members.size() ? members[i + 1] : nullptr;
    }
    // The first of two equal names may have changed places.
    group->IndexMembers();
    for (QInfoNode* node : members) {
      if (node->firstChild) groups.push_back(node);
    }
  }
  flags |= MODIFIED;
}
