// QDialog: the base of the dialog windows: a title bar over a face-coloured
// panel, optionally modal (holding the window manager's modal role from
// construction to destruction) and optionally dragged by mouse button 1. It
// owns its title bar.
#pragma once

#include <memory>

#include "naxo/app/qwindow.h"

class QTitleBar;

class QDialog : public QWindow {
 public:
  enum { MOVABLE = 1, MODAL = 2 };
  using MoveProc = void (*)(int dx, int dy, QDialog* dialog, int userWord);

  QDialog(QWindow* parent, const QRect* rect, const char* title, int flags);
  ~QDialog() override;

  const char* GetClassName() const override { return "QDialog"; }
  // A dialog stays as it was created.
  void Hide() override {}
  void Show() override {}
  void Paint(int arg) override;
  bool ProcessEvent(QEvent* event) override;
  virtual int Execute() { return 0; }

  void SetOwnerDialog(QWindow* w) { SetOwner(w); }
  void MakeDialog();
  void SetMoveProc(MoveProc proc) { moveProc = proc; }
  QTitleBar* GetTitleBar() const { return titleBar.get(); }
  bool IsDragging() const { return dragging != 0; }

 protected:
  // The dragging and modal handling shared by every dialog.
  bool HandleDrag(QEvent* event);

 private:
  std::unique_ptr<QTitleBar> titleBar;
  int anchorX = 0;
  int anchorY = 0;
  int dialogFlags;
  QWindow* previousModal = nullptr;
  unsigned char dragging = 0;
  QWindow* previousGrab = nullptr;
  MoveProc moveProc = nullptr;
};
