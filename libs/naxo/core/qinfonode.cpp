#include "naxo/core/qinfonode.h"

#include <cstring>

#include "naxo/core/qmemory.h"

QInfoNode::QInfoNode(QInfoNode* parentNode, int nodeType, const char* nodeName,
                     const char* nodeValue)
    : type(nodeType),
      value(nodeValue ? qstrdup(nodeValue) : nullptr),
      name(nodeName ? nodeName : ""),
      parent(parentNode) {}

QInfoNode::~QInfoNode() {
  if (value) qfree(value);
}

void QInfoNode::FreeTree(QInfoNode* first) {
  // Each node's members are spliced in front of its following siblings before the node goes,
  // so the whole tree is freed in one loop whatever its depth or width.
  QInfoNode* node = first;
  while (node) {
    if (node->firstChild) {
      QInfoNode* last = node->firstChild;
      while (last->next)
        last = last->next;
      last->next = node->next;
      node->next = node->firstChild;
      node->firstChild = nullptr;
    }
    QInfoNode* following = node->next;
    delete node;
    node = following;
  }
}

QInfoNode* QInfoNode::AddChild(int nodeType, const char* nodeName, const char* nodeValue) {
  QInfoNode* node = new QInfoNode(this, nodeType, nodeName, nodeValue);
  if (!firstChild) {
    firstChild = node;
  } else {
    QInfoNode* last = firstChild;
    while (last->next)
      last = last->next;
    last->next = node;
  }
  return node;
}

void QInfoNode::SetValue(const char* v) {
  char* copy = v ? qstrdup(v) : nullptr;
  if (value) qfree(value);
  value = copy;
}

QInfoNode* QInfoNode::GetNextNonComment() const {
  QInfoNode* node = next;
  while (node && node->IsComment())
    node = node->next;
  return node;
}

int QInfoNode::GetChildCount() const {
  int count = 0;
  for (const QInfoNode* node = firstChild; node; node = node->next)
    count++;
  return count;
}

void QInfoNode::GetFullName(qstring* out) const {
  if (!out) return;
  const QInfoNode* parts[kMaxFullNameParts];
  int count = 0;
  // The top node is the one without a parent; it takes no part in the name.
  for (const QInfoNode* node = this; node && node->parent && count < kMaxFullNameParts;
       node = node->parent) {
    parts[count++] = node;
  }
  char text[kMaxFullName + 1];
  int length = 0;
  for (int i = count - 1; i >= 0 && length < kMaxFullName; i--) {
    if (i != count - 1) text[length++] = '.';
    const char* part = parts[i]->GetName();
    size_t n = std::strlen(part);
    size_t room = static_cast<size_t>(kMaxFullName - length);
    if (n > room) n = room;
    std::memcpy(text + length, part, n);
    length += static_cast<int>(n);
  }
  text[length] = 0;
  *out = text;
}
