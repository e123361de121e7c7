/*
 * Keeps the nodes of a settings tree as singly linked sibling lists, each node pointing to its
 * first member and its parent. Small groups are searched by walking the list; past kIndexFrom
 * members a hash map by name takes over, which the append and rename paths keep in step with the
 * list. The map's keys are views of the nodes' own names, so a name must not change without a
 * rebuild.
 */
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
      // For a group G with members a and b and sibling H the chain becomes G, a, b, H. Deleting G
      // then loses nothing, as the members hang on its next link.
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
  AppendChild(node);
  return node;
}

void QInfoNode::AppendChild(QInfoNode* node) {
  node->parent = this;
  node->next = nullptr;
  if (!firstChild) {
    firstChild = node;
    return;
  }
  // Starts from the last member the index has seen and steps over nodes linked since, then indexes
  // those together with the new one.
  if (index && index->last) {
    QInfoNode* last = index->last;
    while (last->next)
      last = last->next;
    last->next = node;
    IndexFrom(index->last->next);
    return;
  }
  QInfoNode* last = firstChild;
  int count = 1;
  while (last->next) {
    last = last->next;
    count++;
  }
  last->next = node;
  // The count excludes the new node: with 16 members present, the seventeenth builds the index.
  if (count >= kIndexFrom) IndexMembers();
}

void QInfoNode::IndexFrom(QInfoNode* start) {
  for (QInfoNode* node = start; node; node = node->next) {
    // emplace leaves an existing entry alone, so among equal names the first member wins, just as
    // in the list walk.
    index->first.emplace(std::string_view(node->GetName()), node);
    index->last = node;
  }
}

void QInfoNode::IndexMembers() {
  index.reset();
  int count = 0;
  for (const QInfoNode* node = firstChild; node && count <= kIndexFrom; node = node->next)
    count++;
  if (count <= kIndexFrom) return;
  index = std::make_unique<MemberIndex>();
  IndexFrom(firstChild);
}

QInfoNode* QInfoNode::FindChild(const char* part, std::size_t length) const {
  if (index) {
    // Members appended behind the index's back (the reader links them directly) are not in it
    // yet; the reader indexes every group once it is done, so this walk stays short.
    const auto found = index->first.find(std::string_view(part, length));
    if (found != index->first.end()) return found->second;
    for (QInfoNode* node = index->last ? index->last->next : nullptr; node; node = node->next) {
      if (std::string_view(node->GetName()) == std::string_view(part, length)) return node;
    }
    return nullptr;
  }
  for (QInfoNode* node = firstChild; node; node = node->next) {
    const char* n = node->GetName();
    // The terminator test rejects longer names: looking for "ab" with length 2 does not match
    // "abc".
    if (std::strncmp(n, part, length) == 0 && n[length] == 0) return node;
  }
  return nullptr;
}

void QInfoNode::SetName(const char* n) {
  name = n;
  if (parent && parent->index) parent->IndexMembers();
}

void QInfoNode::SetValue(const char* v) {
  // Copied before the old value is freed, so v may point into the current value.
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
    // Collected from the node upwards and written in reverse below; in deeper trees the outermost
    // names are the ones left out.
    parts[count++] = node;
  }
  char text[kMaxFullName + 1];
  int length = 0;
  for (int i = count - 1; i >= 0 && length < kMaxFullName; i--) {
    if (i != count - 1) text[length++] = '.';
    const char* part = parts[i]->GetName();
    size_t n = std::strlen(part);
    size_t room = static_cast<size_t>(kMaxFullName - length);
    // A dot may take the last place, leaving room 0; the terminator still has its extra byte.
    if (n > room) n = room;
    std::memcpy(text + length, part, n);
    length += static_cast<int>(n);
  }
  text[length] = 0;
  *out = text;
}
