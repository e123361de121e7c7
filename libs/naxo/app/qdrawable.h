// QDrawable: the abstract base of everything that can be drawn into (windows
// and bitmaps). It owns one object, which a QWindow uses for its canvas.
#pragma once

#include "naxo/core/qobject.h"

class QDrawable : public QObject {
 public:
  QDrawable() = default;
  QDrawable(const QDrawable&) = delete;
  QDrawable& operator=(const QDrawable&) = delete;
  ~QDrawable() override;

  const char* GetClassName() const override { return "QDrawable"; }
  virtual int Query() const { return 0; }
  virtual bool Create();
  virtual void Destroy();
  virtual int GetWidth() const = 0;
  virtual int GetHeight() const = 0;

  QObject* GetOwnedObject() const { return owned; }
  // Deletes the object held before.
  void SetOwnedObject(QObject* object);

 private:
  QObject* owned = nullptr;
};
