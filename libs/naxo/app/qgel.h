// QGel: a depth-ordered gel in the application's gel list. Higher depths are
// painted later, in front; a change marks the gel (and the gels it affects)
// for repainting in the next two updates, one per buffer of the back canvas.
#pragma once

#include "naxo/app/qbasicgel.h"
#include "naxo/core/qrect.h"

class QGelList;

class QGel : public QBasicGel {
 public:
  struct Record {
    int x = 0, y = 0, z = 0, width = 0, height = 0;
  };

  // Joins the application's gel list; without one the gel stays unlisted.
  explicit QGel(int flags = 0);
  ~QGel() override;

  const char* GetClassName() const override { return "QGel"; }
  void Paint() override {}
  virtual void SetCoord(int axis, int value);
  virtual int GetCoord(int axis) const;
  virtual void AfterPaint() {}
  // Repaints the part (gel-relative) that another gel uncovered.
  virtual void PaintPart(const QRect& part);

  void Show();
  void Hide();
  void Invalidate() { SetGelFlags(DIRTY | DIRTY_AGAIN); }
  bool IsDirty() const { return (GetGelFlags() & DIRTY) != 0; }
  bool IsVisible() const { return (GetGelFlags() & HIDDEN) == 0; }
  QRect GetRect() const { return QRect(GetX(), GetY(), GetWidth(), GetHeight()); }
  void SetDepth(int d);
  int GetDepth() const { return depth; }
  void SaveHistory();
  const Record& GetLastRect() const { return last; }
  const Record& GetOlderRect() const { return older; }

  QGelList* GetList() const { return list; }
  void SetList(QGelList* l) { list = l; }
  QGel* GetNext() const { return next; }
  void SetNext(QGel* g) { next = g; }

 private:
  int depth = 0;
  Record last;
  Record older;
  QGelList* list = nullptr;
  QGel* next = nullptr;
};
