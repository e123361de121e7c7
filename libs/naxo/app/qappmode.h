// QAppMode: the display mode and pixel-format wishes of the application,
// filled by the programs from their settings before QApp::Create.
#pragma once

struct QAppMode {
  enum { NEAR_FULL_SCREEN = 1, NO_BORDER = 2 };

  int flags = 0;
  int width = 640;  // full-screen mode
  int height = 480;
  int bits = 32;
  int stencilBits = 8;
  int alphaBits = 8;
  int depthBits = 24;
  int frequency = 60;  // Hz, carried for the programs
  float gamma = 1.0f;  // carried for the programs
};
