// QInfoNode: one node of a settings tree (a comment, a key or a group). A node is created with
// new and owned by its parent through the child list; the tree as a whole belongs to its QInfo,
// which links, frees and writes the nodes.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <unordered_map>

#include "naxo/core/qstring.h"

class QInfo;

class QInfoNode {
 public:
  enum Type { COMMENT = 0, LEAF = 1, GROUP = 2, DELETED = 0x100 };

  // The value is copied; a null value means the key was given without "=".
  QInfoNode(QInfoNode* parent, int type, const char* name, const char* value);
  // Frees the node's own value and name only; FreeTree frees members and siblings.
  ~QInfoNode();
  QInfoNode(const QInfoNode&) = delete;
  QInfoNode& operator=(const QInfoNode&) = delete;

  // Frees the node, its members and its following siblings (no recursion over siblings, so a
  // long member list cannot exhaust the stack).
  static void FreeTree(QInfoNode* first);

  // Appends a new member at the end of the child list, so members keep file order.
  QInfoNode* AddChild(int type, const char* name, const char* value);

  int GetType() const { return type; }
  void SetType(int t) { type = t; }
  // The type without the deleted mark.
  int GetBaseType() const { return type & ~DELETED; }
  bool IsComment() const { return GetBaseType() == COMMENT; }
  // Exactly a leaf or a group: deleted nodes are neither.
  bool IsLeaf() const { return type == LEAF; }
  bool IsGroup() const { return type == GROUP; }
  bool IsDeleted() const { return (type & DELETED) != 0; }
  void MarkDeleted() { type |= DELETED; }
  void ClearDeleted() { type &= ~DELETED; }

  // Null when the node has no value.
  const char* GetValue() const { return value; }
  // Replaces the value by a copy (null clears it).
  void SetValue(const char* v);
  // The name's 8-bit view.
  const char* GetName() const { return name.cstr(); }
  // Renaming re-indexes the parent's members.
  void SetName(const char* n);

  QInfoNode* GetNext() const { return next; }
  QInfoNode* GetFirstChild() const { return firstChild; }
  QInfoNode* GetReference() const { return reference; }
  QInfoNode* GetParent() const { return parent; }
  // The next sibling that is not a comment, or null.
  QInfoNode* GetNextNonComment() const;
  int GetChildCount() const;
  // The first direct member named exactly `part` (of `length` bytes), or null. Large groups
  // answer through their index by name, so a lookup does not walk the member list.
  QInfoNode* FindChild(const char* part, std::size_t length) const;
  // Appends a member node created for this group (cheap at any size).
  void AppendChild(QInfoNode* node);
  // Builds the index by name when the group has enough members to need one (and drops a
  // stale one); called after the member list was built or reordered in place.
  void IndexMembers();

  // The dotted name from the top level down (the top node excluded): at most 10 names, the node
  // and up to 9 ancestors, and at most 1,023 characters.
  void GetFullName(qstring* out) const;

  // Longest full name GetFullName gives, and the number of names it joins.
  static constexpr int kMaxFullName = 1023;
  static constexpr int kMaxFullNameParts = 10;
  // Groups with more members than this get an index by name.
  static constexpr int kIndexFrom = 16;

 private:
  friend class QInfo;

  int type;
  char* value = nullptr;
  qstring name;
  QInfoNode* next = nullptr;
  QInfoNode* firstChild = nullptr;
  QInfoNode* reference = nullptr;
  QInfoNode* parent;

  // The first member of each name, and the last member the index has seen.
  struct MemberIndex {
    std::unordered_map<std::string_view, QInfoNode*> first;
    QInfoNode* last = nullptr;
  };
  std::unique_ptr<MemberIndex> index;
  void IndexFrom(QInfoNode* start);
};
