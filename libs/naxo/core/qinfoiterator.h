// QInfoIterator: walks the members of one group of a settings tree (or a node and its following
// siblings) in file order, optionally depth-first into subgroups. It holds plain pointers into
// the tree, so it must not outlive changes to it. It does not follow "~" inheritance.
#pragma once

class QInfo;
class QInfoNode;
class qstring;

class QInfoIterator {
 public:
  // Deepest stack of groups the walk descends into.
  static constexpr int kMaxLevel = 10;

  // A group starts the walk at its first member, any other node at itself; a path that does not
  // resolve gives an empty walk.
  QInfoIterator(QInfo* info, const char* path);
  ~QInfoIterator() = default;
  QInfoIterator(const QInfoIterator&) = delete;
  QInfoIterator& operator=(const QInfoIterator&) = delete;

  // The full dotted name of the next node that is not a comment, then advances; false at the
  // end. With `descend` a group is returned before its members.
  bool GetNext(qstring* fullName, bool descend);
  // One step; false when the walk is over.
  bool Next(bool descend);

 private:
  QInfo* info;
  QInfoNode* current = nullptr;
  QInfoNode* stack[kMaxLevel] = {};
  int depth = 0;
};
