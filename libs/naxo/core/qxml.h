// QXml: a small reader and writer for machine-made XML documents. It turns
// text into a tree of QXmlNode elements with attributes and text values,
// answers dotted-path queries (a.b[2].c), creates and changes nodes along a
// path and writes the tree back as compact XML. The document owns the tree.
#pragma once

#include <memory>
#include <vector>

#include "naxo/core/qstring.h"

struct QXmlAttribute {
  qstring name;
  qstring value;
};

// The text being written: a caller's fixed buffer, or a growable qmalloc one.
struct QXmlOutput {
  char* text = nullptr;
  int size = 0;
  int length = 0;
  bool fixed = true;
};

class QXmlNode {
 public:
  QXmlNode() = default;
  QXmlNode(const QXmlNode&) = delete;
  QXmlNode& operator=(const QXmlNode&) = delete;

  // A new empty child at the end.
  QXmlNode* AddChild();
  void AddAttribute(const char* attrName, const char* attrValue);
  void AddAttribute(const char* attrName, int attrValue);
  // The first attribute of exactly that name: its value, else null.
  const char* GetAttribute(const char* attrName) const;
  // Replaces the value of the first attribute of that name, or appends one.
  void SetAttribute(const char* attrName, const char* attrValue);

  // Appends the node's XML; false when a fixed buffer ran out of room (the
  // output then stops there, terminated).
  bool OutputXml(QXmlOutput* out) const;

  QXmlNode* GetChild(int i) const;
  int GetChildCount() const { return static_cast<int>(children.size()); }
  const char* GetName() const { return name.cstr(); }
  const char* GetValue() const { return value.cstr(); }
  QXmlNode* GetParent() const { return parent; }
  void SetName(const char* text) { name = text; }
  void SetParent(QXmlNode* node) { parent = node; }
  void SetValue(const char* text) { value = text; }
  void SetValue(int number);

 private:
  qstring name;
  qstring value;
  QXmlNode* parent = nullptr;
  std::vector<std::unique_ptr<QXmlNode>> children;
  std::vector<std::unique_ptr<QXmlAttribute>> attributes;
};

class QXml {
 public:
  // Deepest element nesting the parser accepts.
  static constexpr int kMaxDepth = 256;
  // Longest tag name, attribute name and attribute value.
  static constexpr int kMaxName = 1023;
  // Size of the buffer Write allocates, and the step it grows by.
  static constexpr int kWriteChunk = 5120;

  QXml() = default;
  QXml(const QXml&) = delete;
  QXml& operator=(const QXml&) = delete;

  // Parses into the root; the position where parsing stopped, null after an
  // error (the nodes read so far stay).
  const char* Parse(const char* text, int length);
  bool Load(const char* path);

  QXmlNode* GetRoot() { return &root; }
  // The node at the path (names split at '.', each optionally with "[i]",
  // counted among the children of that name). With create, a missing part
  // is added as one child of that name.
  QXmlNode* GetNode(const char* path, bool create = false);
  const char* GetValue(const char* path);
  void SetValue(const char* path, const char* text);
  void SetValue(const char* path, int number);
  const char* GetAttribute(const char* path, const char* attrName);
  void SetAttribute(const char* path, const char* attrName, const char* text);
  void SetAttribute(const char* path, const char* attrName, int number);
  int CountChildren(const char* path);
  // Children named after the part behind the last '.' under the node before it.
  int CountNamed(const char* path);

  // Without a buffer: a qmalloc buffer the caller frees with qfree. With one:
  // that buffer, or null when the document did not fit.
  char* Write(char* buffer = nullptr, int size = 0);

 private:
  QXmlNode root;
};
