// DMasker: the blend mask of a projector set-up: a black image with varying
// alpha that the user paints with the mouse (dragging fills below the drawn
// line), uploaded as a texture, optionally through a soft blur. The motion
// blur owns one; the final pass binds its texture.
#pragma once

#include <cstdint>
#include <memory>

#include "naxo/core/qstring.h"

class DBitMapTexture;
class QBitMap;
class QInfo;
struct QEvent;

class DMasker {
 public:
  enum { ENABLED = 0x1, EDITING = 0x2, BLUR = 0x4 };

  DMasker();
  ~DMasker();
  DMasker(const DMasker&) = delete;
  DMasker& operator=(const DMasker&) = delete;

  void LoadSettings(const QInfo* info, const char* prefix);
  void LoadImage();
  void BuildTexture();
  void StartEditing() { flags |= EDITING | ENABLED; }
  // Always true: while editing, the mask takes every event.
  bool HandleEvent(const QEvent* event);
  // Fills the columns from the last point to x (exclusive) below the line.
  void DrawTo(int x, int y);
  void FillColumn(int column, int row);
  // While editing: the keys and the draw alpha, over the picture.
  void PaintHelp();

  int GetFlags() const { return flags; }
  bool IsEnabled() const { return (flags & ENABLED) != 0; }
  bool IsEditing() const { return (flags & EDITING) != 0; }
  const qstring& GetFileName() const { return fileName; }
  QBitMap* GetBitmap() const { return bitmap.get(); }
  DBitMapTexture* GetTexture() const { return texture; }
  int GetDrawAlpha() const { return drawAlpha; }
  // Alpha of the uploaded (possibly blurred) mask at (x, row from the top).
  int GetMaskAlpha(int x, int y) const;
  void SetLast(int x, int y) {
    lastX = x;
    lastY = y;
  }

 private:
  void NewBitmap();
  int flags = 0;
  int screenWidth = 0, screenHeight = 0;
  int textureWidth = 8, textureHeight = 8;
  DBitMapTexture* texture = nullptr;
  std::unique_ptr<QBitMap> bitmap;
  std::unique_ptr<QBitMap> uploaded;  // the last picture handed to the texture
  qstring fileName;
  int drawAlpha = 255;  // the draw colour is black; only its alpha changes
  int lastX = 0, lastY = 0;
};
