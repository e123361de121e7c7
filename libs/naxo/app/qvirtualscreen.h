// QVirtualScreen: scales coordinates of a virtual screen (800 x 600 for the
// application) to the real one. A plain record owned by QApp.
#pragma once

struct QVirtualScreen {
  QVirtualScreen(int width, int height)
      : virtualWidth(width), virtualHeight(height), realWidth(width), realHeight(height) {}

  void SetReal(int width, int height, int newMode) {
    realWidth = width;
    realHeight = height;
    mode = newMode;
    // A zero virtual size (never made by the library) keeps the scale at 1.
    xScale = virtualWidth ? static_cast<float>(realWidth) / static_cast<float>(virtualWidth) : 1.0f;
    yScale =
        virtualHeight ? static_cast<float>(realHeight) / static_cast<float>(virtualHeight) : 1.0f;
  }
  float ScaleX(float v) const { return v * xScale; }
  float ScaleY(float v) const { return v * yScale; }

  int flags = 0;
  int virtualWidth;
  int virtualHeight;
  int realWidth;
  int realHeight;
  int mode = 1;
  float xScale = 1.0f;
  float yScale = 1.0f;
};
