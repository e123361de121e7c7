// DEdgeBlend: the soft fade at the left and right edges of a projector image
// (the edge-blend curve with parameters p and gamma), its preview strips and a
// test pattern for adjusting it. The scene owns one; the final pass hands p
// and gamma to its fragment program.
#pragma once

class DTexture;
class QInfo;

// 1 (dark) at t = 0 falling towards 0 at t = 1.
float zqEdgeBlendCurve(float t, float p, float gamma);

class DEdgeBlend {
 public:
  enum { ENABLED = 0x1, TEST_PATTERN = 0x2 };
  enum { LEFT = 0x1, RIGHT = 0x2 };
  static constexpr int kTextures = 5;

  DEdgeBlend() = default;
  ~DEdgeBlend();
  DEdgeBlend(const DEdgeBlend&) = delete;
  DEdgeBlend& operator=(const DEdgeBlend&) = delete;

  void LoadSettings(const QInfo* info, const char* prefix);
  // Sets ".p" and ".gamma" in the tree (written with its next write).
  void SaveSettings(QInfo* info, const char* prefix) const;
  void BuildStrips();
  void BuildStrip(int side);
  void BuildTestPattern();
  void EnableTestPattern();
  void DisableTestPattern() { flags &= ~TEST_PATTERN; }
  void SetTestPatternAlpha(int a);
  // The strips at the edges of the shell window, then the test pattern.
  void Paint();

  int GetFlags() const { return flags; }
  bool IsEnabled() const { return (flags & ENABLED) != 0; }
  float p = 0.0f, gamma = 1.8f, width = 64.0f;
  int sides = 0;
  int testAlpha = 255;
  DTexture* GetTexture(int i) const { return i >= 0 && i < kTextures ? textures[i] : nullptr; }

 private:
  void Replace(int slot, DTexture* t);
  int flags = 0;
  DTexture* textures[kTextures] = {};
};
