/*
 * Walks settings nodes with a cursor and a stack of the groups entered. GetNext takes the name of
 * the node under the cursor and then lets Next move it down, sideways or back up.
 */
#include "naxo/core/qinfoiterator.h"

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qinfonode.h"

QInfoIterator::QInfoIterator(QInfo* infoTree, const char* path) : info(infoTree) {
  QInfoNode* node = info ? info->FindNode(path) : nullptr;
  if (node) current = node->IsGroup() ? node->GetFirstChild() : node;
}

bool QInfoIterator::GetNext(qstring* fullName, bool descend) {
  while (current && current->IsComment())
    Next(descend);
  if (!current) return false;
  if (fullName) current->GetFullName(fullName);
  Next(descend);
  return true;
}

bool QInfoIterator::Next(bool descend) {
  if (!current) return false;
  if (descend && current->GetFirstChild()) {
    if (depth < kMaxLevel) {
      stack[depth++] = current;
      current = current->GetFirstChild();
      return true;
    }
    // Too deep to stack: the members of this node are passed over.
    qerr("nestLevel>%d (QINFO_MAX_LEVEL) in QInfoIterator", kMaxLevel);
  }
  current = current->GetNext();
  // Climbs out of as many finished groups as needed: after the last member of a.b, with b the last
  // in a, two levels are popped.
  while (!current && depth > 0)
    current = stack[--depth]->GetNext();
  return current != nullptr;
}
