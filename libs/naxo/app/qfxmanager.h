// QFXManager: steps a list of effects once per frame, repaints the gels that
// changed and swaps the back canvas. QApp makes three bound to its back
// canvas; the first also repaints the gel list. It owns neither.
#pragma once

#include "naxo/core/qobject.h"

class QBC;
class QFX;
class QGelList;

class QFXManager : public QObject {
 public:
  enum { NO_SWAP = 1 };

  QFXManager() = default;
  ~QFXManager() override = default;

  const char* GetClassName() const override { return "QFXManager"; }
  void Add(QFX* fx);
  void Remove(QFX* fx);
  bool Contains(const QFX* fx) const;
  void SetBC(QBC* canvas) { bc = canvas; }
  void SetGelList(QGelList* list) { gels = list; }
  QGelList* GetGelList() const { return gels; }
  bool AllDone() const;
  void Step(int flags = 0);
  // Steps, one shown frame each, until every effect is done.
  void Run();
  QFX* GetFirst() const { return first; }

 private:
  void StepBody(bool swap);

  QFX* first = nullptr;
  QBC* bc = nullptr;
  QGelList* gels = nullptr;
};
