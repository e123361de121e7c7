// QFilter: a colour effect applied in place to a 32-bit bitmap, with one
// strength that lives in a QControl on the application's first effect
// manager, so that it can be animated. The filter owns its control. The
// module also draws drop shadows and outlines into bitmaps.
#pragma once

#include <memory>

#include "naxo/app/qcontrol.h"
#include "naxo/core/qobject.h"

class QBitMap;
class QColor;
class QControl;

class QFilter : public QObject {
 public:
  using Callback = void (*)(QFilter* filter, void* user);

  QFilter() = default;
  ~QFilter() override;

  const char* GetClassName() const override { return "QFilter"; }
  virtual void Do(QBitMap* bitmap);

  void SetCallback(Callback cb, void* userValue) {
    callback = cb;
    user = userValue;
  }
  void Notify();
  QControl* GetControl() const { return control.get(); }

 protected:
  // The strength control, put on the front of the first effect manager.
  void MakeControl();
  int ControlValue() const;
  // True for a 32-bit bitmap with pixels; warns otherwise.
  static bool Usable(const QBitMap* bitmap, const char* who);

 private:
  Callback callback = nullptr;
  void* user = nullptr;
  std::unique_ptr<QControl> control;
};

// The shadow colour goes where a pixel that is not red 255 has, dx to the left
// and dy stored rows up, a pixel of red 255. Offsets outside the bitmap are
// refused.
bool QDrawShadow(QBitMap* bitmap, int dx, int dy, const QColor& colour);
// Empty pixels next to a pixel with red take the colour.
bool QDrawOutline(QBitMap* bitmap, const QColor& colour);
// Red, green and blue become the alpha; empty pixels stay empty.
bool QAlphaToGrey(QBitMap* bitmap);
