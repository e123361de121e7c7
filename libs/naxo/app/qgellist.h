// QGelList: the gels of the back canvas in depth order. Update repaints only
// the gels that changed and those their change uncovers or covers. It does
// not own the gels.
#pragma once

#include "naxo/core/qobject.h"

class QCanvas;
class QGel;

class QGelList : public QObject {
 public:
  enum { SORTED = 1 };

  explicit QGelList(int flags = 0);
  ~QGelList() override;

  const char* GetClassName() const override { return "QGelList"; }
  // A gel in a list already is refused.
  bool Add(QGel* gel);
  bool Remove(QGel* gel);
  void SetCanvas(QCanvas* cv);
  QCanvas* GetCanvas() const { return canvas; }
  void MarkUnsorted() { listFlags &= ~SORTED; }
  void Sort();
  void Update();
  void PaintAll();
  void SaveHistory();
  void HideAll();
  void ShowAll();
  void HideGroup(int group);
  void ShowGroup(int group);
  void InvalidateAll();
  bool AnyDirty() const;
  QGel* GelAt(int x, int y) const;
  int GetMaxDepth() const;
  int GetMinDepth() const;
  QGel* GetFirst() const { return first; }
  int GetCount() const;

 private:
  void MarkNeighbours(QGel* changed);

  int listFlags;
  QGel* first = nullptr;
  QCanvas* canvas = nullptr;
  unsigned char reserved = 0;
};
