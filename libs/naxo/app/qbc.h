// QBC: the back canvas, a fixed-size child OS window of the shell into which
// the programs' gels and effects are drawn, with a frame around it on the
// shell. Made and owned by QApp::Create; it owns its frame and the object
// attached to it.
#pragma once

#include <memory>

#include "naxo/app/qdraw.h"
#include "naxo/core/qobject.h"

class QBitMap;
class QGroup;

// An object that follows the back canvas's buffer swaps (a frame grabber,
// for one); the back canvas owns it once attached.
class QBCAttachment : public QObject {
 public:
  virtual void Swapped() = 0;
};

class QBC : public QDraw {
 public:
  // Size types: 1 = 768 x 576, 2 = 640 x 480, 3 = 720 x 576, 4 = 1280 x 1024,
  // any other keeps the given size.
  QBC(QWindow* shell, int sizeType, int x, int y, int width, int height);
  ~QBC() override;

  const char* GetClassName() const override { return "QBC"; }
  void Paint(int arg) override;
  bool Motion(int x, int y) override;
  void Swap() override;

  bool HasAlphaBuffer() const { return false; }
  bool SwitchToAlpha();
  int GetDisplayFlags() const { return displayFlags; }
  QGroup* GetFrame() const { return frame.get(); }
  // Replaces (and deletes) the attached object.
  void Attach(QBCAttachment* object);
  QBCAttachment* GetAttached() const { return attached.get(); }

 private:
  std::unique_ptr<QBCAttachment> attached;
  int displayFlags = 0;
  QBitMap* frameBitmaps[2] = {nullptr, nullptr};
  int frameIndex = 0;
  int alphaBuffer = 0;
  int reserved = 0;
  std::unique_ptr<QGroup> frame;
};
