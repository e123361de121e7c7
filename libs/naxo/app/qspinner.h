// QSpinner: up to three numeric parts separated by ":" (a time such as
// hours, minutes and seconds) in an overwrite-mode edit, with up and down
// buttons and carry between the parts. Part 0 is the rightmost and least
// significant. It sends 100 on every change. It owns its edit and buttons.
#pragma once

#include <memory>
#include <string>

#include "naxo/app/qwindow.h"

class QButton;
class QEdit;

class QSpinner : public QWindow {
 public:
  enum { PAD_ZEROS = 1 };
  static constexpr int kParts = 3;

  QSpinner(QWindow* parent, const QRect* rect);
  ~QSpinner() override;

  void Hide() override;
  void Show() override;
  void Paint(int arg) override;
  bool ProcessEvent(QEvent* event) override;

  void SetSpinFlags(int f) { spinFlags = f; }
  void SetPartCount(int n);
  int GetPartCount() const { return partCount; }
  void SetMin(float v) { minimum = v; }
  void SetValue(int part, float v);
  float GetValue(int part) const;
  void SetMax(int part, float v);
  void SetStep(int part, float v);
  void Increment(int part, float n);
  void Decrement(int part, float n);
  void SetCursorPart(int part);
  int GetCursorPart() const;
  // Reads the edit's text back into the parts.
  void Parse();
  std::string BuildText() const;

  QEdit* GetEdit() const { return edit.get(); }
  QButton* GetUpButton() const { return up.get(); }
  QButton* GetDownButton() const { return down.get(); }

 private:
  struct Part {
    float value = 0.0f;
    float maximum = 100.0f;
    float step = 1.0f;
  };
  void Normalize(int part);
  void Rebuild();
  std::string Format(int part, float v) const;

  float minimum = 0.0f;
  int spinFlags = 0;
  Part parts[kParts + 1];  // the extra one takes the carry out of the highest part
  int partCount = 1;
  std::unique_ptr<QButton> up;
  std::unique_ptr<QButton> down;
  std::unique_ptr<QEdit> edit;
};
