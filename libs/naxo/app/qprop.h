// QProp: a slider whose knob size shows a proportion: the thumb of a scroll
// bar or a value slider on one axis or both. Values are integers in
// [minimum, maximum] per axis; the knob is dragged, and a click beside it
// moves by a page step. It sends event 104 while dragged and 100 when a
// change is finished. It owns its label.
#pragma once

#include "naxo/app/qwindow.h"
#include "naxo/core/qstring.h"

class QProp : public QWindow {
 public:
  enum { HORIZONTAL = 0, VERTICAL = 1, BOTH = 2 };
  enum { SHOW_VALUE = 1, CLICK_EVERY_STEP = 2, SHOW_REFERENCE = 4 };
  using Formatter = qstring (*)(int value);

  QProp(QWindow* parent, const QRect* rect, int type, int flags = 0);
  ~QProp() override = default;

  const char* GetClassName() const override { return "QProp"; }
  void Paint(int arg) override;
  bool ButtonPress(int button, int x, int y) override;
  bool ButtonRelease(int button, int x, int y) override;
  bool Motion(int x, int y) override;

  void ShowValue() { propFlags |= SHOW_VALUE; }
  void HideValue() { propFlags &= ~SHOW_VALUE; }
  // axis -1: the default axis (the type when it is 0 or 1, else x).
  int GetValue(int axis = -1) const { return value[Axis(axis)]; }
  void SetValue(int v, int axis = -1);
  void SetRange(int minimum, int maximum, int axis = -1);
  int GetMin(int axis = -1) const { return minimum[Axis(axis)]; }
  int GetMax(int axis = -1) const { return maximum[Axis(axis)]; }
  void SetProportion(int visible, int total, int axis = -1);
  int GetKnobSize(int axis = -1) const { return knobSize[Axis(axis)]; }
  int GetPageStep(int axis = -1) const { return pageStep[Axis(axis)]; }
  void SetPageStep(int step, int axis = -1);
  bool SetReference(int v);
  void SetLabel(const char* text) { label = text ? text : ""; }
  void SetFormatter(Formatter f) { formatter = f; }
  void GetKnobRect(QRect* r) const;
  bool IsDragging() const { return dragging != 0; }
  int GetType() const { return type; }

 private:
  int Axis(int axis) const { return axis >= 0 && axis <= 1 ? axis : (type <= 1 ? type : 0); }
  QRect KnobFor(const int values[2]) const;
  int EventCode() const { return type <= 1 ? value[type] : 0; }
  qstring Format(int v) const;

  int propFlags;
  int dragging = 0;
  int type;
  int minimum[2] = {0, 0};
  int maximum[2] = {100, 100};
  int knobSize[2] = {50, 50};
  int pageStep[2] = {25, 25};
  int value[2] = {0, 0};
  int dragX = 0;
  int dragY = 0;
  qstring label;
  int reference = 0;
  Formatter formatter = nullptr;
};
