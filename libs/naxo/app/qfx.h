// QFX: an effect that advances one step per frame until it is done, kept in
// an effect manager's list. The base effect is done at once. The program
// that makes an effect owns it.
#pragma once

#include "naxo/core/qobject.h"

class QFX : public QObject {
 public:
  enum { DONE = 1 };

  explicit QFX(int flags = 0) : fxFlags(flags | DONE) {}
  ~QFX() override = default;

  const char* GetClassName() const override { return "QFX"; }
  virtual int Query() const { return 0; }
  virtual void Iterate() { fxFlags |= DONE; }
  virtual bool IsDone() const { return (fxFlags & DONE) != 0; }

  QFX* GetNext() const { return next; }
  void SetNext(QFX* fx) { next = fx; }

 protected:
  void SetDone(bool done) { fxFlags = done ? (fxFlags | DONE) : (fxFlags & ~DONE); }

 private:
  int fxFlags;
  QFX* next = nullptr;
};
