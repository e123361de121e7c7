/*
 * Reads XML text into a tree of nodes and writes the tree back. Parse descends recursively:
 * Content takes in one node's children, Attributes one tag, and a single position passed by
 * reference moves through all levels. Path queries and setters go through GetNode, which walks or
 * extends the tree one dotted part at a time. Write sends the tree through OutputXml into a
 * QXmlOutput, where Put and PutEscaped append once Reserve has made room. Reader and writer share
 * the entity table, so a change to it affects both.
 */
#include "naxo/core/qxml.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "naxo/core/qdebug.h"
#include "naxo/core/qmemory.h"
#include "naxo/core/qsystem.h"

namespace {

constexpr char kDeclaration[] = "<?xml version=\"1.0\"?>";

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsQuote(char c) {
  return c == '"' || c == '\'';
}

// The search is bounded by end because text passed with a length need not be zero-terminated. The
// p < end test also keeps a negative difference from becoming a huge size.
const char* FindChar(const char* p, const char* end, char c) {
  return p < end ? static_cast<const char*>(std::memchr(p, c, static_cast<std::size_t>(end - p)))
                 : nullptr;
}

// The writer escapes these five; the reader turns them back, so that a
// document survives a round trip unchanged.
struct Entity {
  char c;
  const char* text;
  // Must equal the number of characters in text, since reader and writer both advance by it.
  int length;
};
constexpr Entity kEntities[] = {
    {'<', "&lt;", 4}, {'>', "&gt;", 4}, {'&', "&amp;", 5}, {'"', "&quot;", 6}, {'\'', "&apos;", 6}};

const Entity* EntityOf(char c) {
  for (const Entity& e : kEntities) {
    if (e.c == c) return &e;
  }
  return nullptr;
}

// Each entity is decoded once, as p jumps past the whole match: "&amp;lt;" becomes "&lt;" and not
// "<". An '&' that starts none of the five entities is copied as it stands.
std::string Decode(const char* p, const char* end) {
  std::string out;
  out.reserve(static_cast<std::size_t>(end - p));
  while (p < end) {
    const Entity* match = nullptr;
    if (*p == '&') {
      for (const Entity& e : kEntities) {
        if (end - p >= e.length &&
            std::memcmp(p, e.text, static_cast<std::size_t>(e.length)) == 0) {
          match = &e;
          break;
        }
      }
    }
    if (match) {
      out += match->c;
      p += match->length;
    } else {
      out += *p++;
    }
  }
  return out;
}

// The exact room PutEscaped needs, without the terminator: "a<b" gives 1 + 4 + 1 = 6.
int EscapedLength(const char* s) {
  int n = 0;
  for (; *s; s++) {
    const Entity* e = EntityOf(*s);
    n += e ? e->length : 1;
  }
  return n;
}

// Makes room for n more characters and the terminator.
bool Reserve(QXmlOutput* out, int n) {
  // Strictly greater, so that one place is left for the terminator. With size 5120, length 5000
  // and n 200 only 120 are free, and one chunk more makes the size 10240.
  if (out->size - out->length > n) return true;
  if (out->fixed) {
    qerr("QXmlNode: OutputXml; Buffer not large enough!\n");
    return false;
  }
  long long size = out->size;
  while (size - out->length <= n)
    size += QXml::kWriteChunk;
  if (size > INT_MAX) return false;
  auto* grown = static_cast<char*>(qmalloc(static_cast<std::size_t>(size)));
  if (!grown) return false;
  // The + 1 takes the terminator along, so the text is a complete string after growing too. The
  // old buffer is freed only after this copy, and a failed allocation leaves it untouched.
  std::memcpy(grown, out->text, static_cast<std::size_t>(out->length) + 1);
  if (out->text) qfree(out->text);
  out->text = grown;
  out->size = static_cast<int>(size);
  return true;
}

bool Put(QXmlOutput* out, const char* s) {
  const int n = static_cast<int>(std::strlen(s));
  if (!Reserve(out, n)) return false;
  std::memcpy(out->text + out->length, s, static_cast<std::size_t>(n) + 1);
  out->length += n;
  return true;
}

bool PutEscaped(QXmlOutput* out, const char* s) {
  // Room for the whole escaped text is made before the first character is written, so the loop
  // needs no checks, and a failure leaves the output as it was.
  if (!Reserve(out, EscapedLength(s))) return false;
  char* w = out->text + out->length;
  for (; *s; s++) {
    if (const Entity* e = EntityOf(*s)) {
      std::memcpy(w, e->text, static_cast<std::size_t>(e->length));
      w += e->length;
    } else {
      *w++ = *s;
    }
  }
  *w = 0;
  out->length = static_cast<int>(w - out->text);
  return true;
}

class Parser {
 public:
  // kStopped is no error: the text ran out, and p tells how far reading got. It ends all outer
  // levels as well, while kEndTag ends just the current one.
  enum Outcome { kEndTag, kStopped, kError };

  explicit Parser(const char* textEnd) : end(textEnd) {}

  // Reads the content of node from p: text, child elements, up to its end
  // tag (p is then at the end tag's '/') or the end of the text.
  Outcome Content(QXmlNode* node, const char*& p, int depth) const {
    for (;;) {
      const char* lt = FindChar(p, end, '<');
      if (!lt) return kStopped;
      // Text before each '<' replaces the value, so the last run counts: "<a>x<b/>y</a>" leaves
      // "y" in a.
      node->SetValue(Decode(p, lt).c_str());
      if (lt + 1 < end && lt[1] == '/') {
        p = lt + 1;
        return kEndTag;
      }
      const char* nameStart = lt + 1;
      const char* q = nameStart;
      // A slash ends the name only when '>' follows directly, so "<a/>" yields "a" while a slash
      // inside a name stays part of it.
      while (q < end && !IsBlank(*q) && *q != '>' && !(*q == '/' && q + 1 < end && q[1] == '>')) {
        q++;
      }
      if (q >= end) {
        qerr("QXml: Error during xml parsing.\n");
        return kError;
      }
      if (!FitsName(nameStart, q)) return kError;
      const std::string tagName(nameStart, q);
      // The declaration makes no node; reading goes on at the next '<'.
      if (tagName.find("?xml") != std::string::npos) {
        const char* next = FindChar(lt + 1, end, '<');
        if (!next) {
          p = end;
          return kStopped;
        }
        p = next;
        continue;
      }
      // The child joins the tree before its attributes are read, so after an error it stays there,
      // partly filled.
      QXmlNode* child = node->AddChild();
      child->SetName(tagName.c_str());
      if (!FindChar(q, end, '>')) {
        qerr("QXml: No tag end for tag: %s.\n", tagName.c_str());
        return kError;
      }
      bool empty = false;
      if (!Attributes(child, tagName, q, &empty)) return kError;
      p = q + 1;
      if (empty) continue;
      // Each nested element is one more recursive call, so this limit bounds the stack use. Empty
      // elements have already been passed over and need no call.
      if (depth >= QXml::kMaxDepth) {
        qerr("QXml: Elements nested too deeply.\n");
        return kError;
      }
      const Outcome inner = Content(child, p, depth + 1);
      if (inner != kEndTag) return inner;
      // Content left p at the '/' of the end tag; the parent goes on behind its '>'.
      const char* gt = FindChar(p, end, '>');
      if (!gt) {
        p = end;
        return kStopped;
      }
      p = gt + 1;
    }
  }

 private:
  static bool FitsName(const char* a, const char* b) {
    if (b - a <= QXml::kMaxName) return true;
    qerr("QXml: Name or value longer than %d characters.\n", QXml::kMaxName);
    return false;
  }

  // Reads the attributes from q up to the tag's '>', where q is left.
  bool Attributes(QXmlNode* child, const std::string& tagName, const char*& q, bool* empty) const {
    for (;;) {
      // Skipping '?' lets a tag that closes with "?>" end like any other.
      while (q < end && (IsBlank(*q) || *q == '?'))
        q++;
      if (q >= end) {
        qerr("QXml: No tag end for tag: %s.\n", tagName.c_str());
        return false;
      }
      if (*q == '>') return true;
      if (*q == '/') {
        *empty = true;
        q = FindChar(q, end, '>');
        if (!q) {
          qerr("QXml: No tag end for tag: %s.\n", tagName.c_str());
          return false;
        }
        return true;
      }
      const char* nameStart = q;
      while (q < end && !IsBlank(*q) && *q != '=' && *q != '>')
        q++;
      if (q >= end || *q == '>') {
        qerr("QXml: Expected a parameter.\n");
        return false;
      }
      if (!FitsName(nameStart, q)) return false;
      const std::string attrName(nameStart, q);
      while (q < end && (IsBlank(*q) || *q == '='))
        q++;
      // Two quotes in a row are an empty value, as the writer puts it.
      if (end - q >= 2 && IsQuote(q[0]) && IsQuote(q[1])) {
        child->AddAttribute(attrName.c_str(), "");
        q += 2;
        continue;
      }
      while (q < end && IsQuote(*q))
        q++;
      if (q >= end || *q == '>') {
        qerr("QXml: Expected parameter value.\n");
        return false;
      }
      const char* valueStart = q;
      // Either kind of quote ends the value. The writer escapes both kinds, so quotes inside a
      // value survive writing and reading.
      while (q < end && !IsQuote(*q))
        q++;
      if (q >= end) {
        qerr("QXml: Could not determine parameter value ending.\n");
        return false;
      }
      if (!FitsName(valueStart, q)) return false;
      child->AddAttribute(attrName.c_str(), Decode(valueStart, q).c_str());
      q++;
    }
  }

  const char* end;
};

// Splits one path part into its name and index; false when the index is malformed.
bool SplitPart(const char* part, const char* partEnd, std::string* partName, int* index) {
  const char* bracket = FindChar(part, partEnd, '[');
  *index = 0;
  if (!bracket) {
    partName->assign(part, partEnd);
    return !partName->empty();
  }
  partName->assign(part, bracket);
  const char* p = bracket + 1;
  // Refuses "a[]" and "a[" as well as anything behind the bracket, as in "a[1]x". "gear[2]" gives
  // the name "gear" and index 2.
  if (p >= partEnd - 1 || partEnd[-1] != ']') return false;
  long long value = 0;
  for (; p < partEnd - 1; p++) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + (*p - '0');
    // Checked after each digit, so value never gets near the limit of long long however many
    // digits follow.
    if (value > INT_MAX) return false;
  }
  *index = static_cast<int>(value);
  return !partName->empty();
}

}  // namespace

QXmlNode* QXmlNode::AddChild() {
  // The vector holds pointers, so nodes handed out earlier stay where they are when it grows.
  children.push_back(std::make_unique<QXmlNode>());
  children.back()->parent = this;
  return children.back().get();
}

// Appends without looking for the same name. Of duplicates, GetAttribute and SetAttribute use the
// first.
void QXmlNode::AddAttribute(const char* attrName, const char* attrValue) {
  auto attribute = std::make_unique<QXmlAttribute>();
  attribute->name = attrName;
  attribute->value = attrValue;
  attributes.push_back(std::move(attribute));
}

void QXmlNode::AddAttribute(const char* attrName, int attrValue) {
  char text[16];
  std::snprintf(text, sizeof(text), "%d", attrValue);
  AddAttribute(attrName, text);
}

const char* QXmlNode::GetAttribute(const char* attrName) const {
  for (const auto& attribute : attributes) {
    if (attribute->name == attrName) return attribute->value.cstr();
  }
  return nullptr;
}

void QXmlNode::SetAttribute(const char* attrName, const char* attrValue) {
  for (const auto& attribute : attributes) {
    if (attribute->name == attrName) {
      attribute->value = attrValue;
      return;
    }
  }
  AddAttribute(attrName, attrValue);
}

QXmlNode* QXmlNode::GetChild(int i) const {
  if (i < 0 || i >= GetChildCount()) return nullptr;
  return children[static_cast<std::size_t>(i)].get();
}

void QXmlNode::SetValue(int number) {
  char text[16];
  std::snprintf(text, sizeof(text), "%d", number);
  value = text;
}

// A node without a name writes no tags, only its content, which is how an unnamed root stays out
// of the document. When there are children, the node's own value is not written.
bool QXmlNode::OutputXml(QXmlOutput* out) const {
  const bool hasContent = !children.empty() || value.IsNotEmpty();
  if (name.IsNotEmpty()) {
    if (!Put(out, "<") || !Put(out, name.cstr())) return false;
    for (const auto& attribute : attributes) {
      if (!Put(out, " ") || !Put(out, attribute->name.cstr()) || !Put(out, "=\"") ||
          !PutEscaped(out, attribute->value.cstr()) || !Put(out, "\"")) {
        return false;
      }
    }
    if (!hasContent) return Put(out, " />");
    if (!Put(out, ">")) return false;
  }
  if (children.empty()) {
    if (!PutEscaped(out, value.cstr())) return false;
  } else {
    for (const auto& child : children) {
      if (!child->OutputXml(out)) return false;
    }
  }
  if (name.IsNotEmpty()) {
    return Put(out, "</") && Put(out, name.cstr()) && Put(out, ">");
  }
  return true;
}

const char* QXml::Parse(const char* text, int length) {
  if (!text || length < 0) return nullptr;
  const Parser parser(text + length);
  const char* p = text;
  // The root is not emptied first, so a second Parse adds its elements behind those already there.
  if (parser.Content(&root, p, 0) == Parser::kError) return nullptr;
  return p;
}

bool QXml::Load(const char* path) {
  std::FILE* f = path ? std::fopen(QExpandFilename(path), "rb") : nullptr;
  if (!f) {
    std::printf("QXml: Error opening file: %s\n", path ? path : "(null)");
    return false;
  }
  std::string text;
  char block[4096];
  std::size_t n = 0;
  // The size test keeps the total within int, which Parse takes. If it ends the loop, n is still
  // above 0, and readOk turns false below.
  while ((n = std::fread(block, 1, sizeof(block), f)) > 0 &&
         text.size() < INT_MAX - sizeof(block)) {
    text.append(block, n);
  }
  const bool readOk = !std::ferror(f) && n == 0;
  std::fclose(f);
  if (!readOk) {
    qerr("QXml: Can't read file: %s\n", path);
    return false;
  }
  return Parse(text.data(), static_cast<int>(text.size())) != nullptr;
}

// A part that is empty or has a malformed index gives null even with create, and so does an empty
// path.
QXmlNode* QXml::GetNode(const char* path, bool create) {
  if (!path) return nullptr;
  QXmlNode* node = &root;
  std::string partName;
  for (const char* part = path;;) {
    const char* dot = std::strchr(part, '.');
    const char* partEnd = dot ? dot : part + std::strlen(part);
    int index = 0;
    if (!SplitPart(part, partEnd, &partName, &index)) return nullptr;
    QXmlNode* found = nullptr;
    for (int i = 0, seen = 0; i < node->GetChildCount(); i++) {
      QXmlNode* child = node->GetChild(i);
      // seen advances only on a matching name. For "b[1]" among b, c, b, the first b compares 0
      // with 1, c is passed over, and the second b matches.
      if (partName == child->GetName() && seen++ == index) {
        found = child;
        break;
      }
    }
    if (!found) {
      if (!create) return nullptr;
      found = node->AddChild();
      found->SetName(partName.c_str());
    }
    node = found;
    if (!dot) return node;
    part = dot + 1;
  }
}

// Looks up without creating: null means there is no such node.
const char* QXml::GetValue(const char* path) {
  const QXmlNode* node = GetNode(path);
  return node ? node->GetValue() : nullptr;
}

void QXml::SetValue(const char* path, const char* text) {
  if (QXmlNode* node = GetNode(path, true)) node->SetValue(text);
}

void QXml::SetValue(const char* path, int number) {
  if (QXmlNode* node = GetNode(path, true)) node->SetValue(number);
}

const char* QXml::GetAttribute(const char* path, const char* attrName) {
  const QXmlNode* node = GetNode(path);
  return node && attrName ? node->GetAttribute(attrName) : nullptr;
}

void QXml::SetAttribute(const char* path, const char* attrName, const char* text) {
  QXmlNode* node = GetNode(path, true);
  if (node && attrName) node->SetAttribute(attrName, text ? text : "");
}

void QXml::SetAttribute(const char* path, const char* attrName, int number) {
  char text[16];
  std::snprintf(text, sizeof(text), "%d", number);
  SetAttribute(path, attrName, text);
}

int QXml::CountChildren(const char* path) {
  const QXmlNode* node = GetNode(path);
  return node ? node->GetChildCount() : 0;
}

// The last part is compared as a plain name, without an index. For "list.item" with the children
// item, note, item under list the result is 2.
int QXml::CountNamed(const char* path) {
  if (!path) return 0;
  const char* dot = std::strrchr(path, '.');
  const QXmlNode* parent = &root;
  const char* childName = path;
  if (dot) {
    const std::string parentPath(path, dot);
    parent = GetNode(parentPath.c_str());
    childName = dot + 1;
  }
  if (!parent) return 0;
  int count = 0;
  for (int i = 0; i < parent->GetChildCount(); i++) {
    if (std::strcmp(parent->GetChild(i)->GetName(), childName) == 0) count++;
  }
  return count;
}

char* QXml::Write(char* buffer, int size) {
  QXmlOutput out;
  if (buffer) {
    // Even an empty text needs one place for its terminator. A document holding just "<a />" takes
    // 21 characters of declaration, 5 of element and the terminator, so 27 is the smallest size
    // that fits.
    if (size < 1) return nullptr;
    out.text = buffer;
    out.size = size;
    out.fixed = true;
  } else {
    out.text = static_cast<char*>(qmalloc(kWriteChunk));
    if (!out.text) return nullptr;
    out.size = kWriteChunk;
    out.fixed = false;
  }
  out.text[0] = 0;
  if (Put(&out, kDeclaration) && root.OutputXml(&out)) return out.text;
  // Only a buffer allocated here is freed; a fixed one stays with the caller.
  if (!out.fixed) qfree(out.text);
  return nullptr;
}
