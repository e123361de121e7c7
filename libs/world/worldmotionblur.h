// WorldMotionBlur: blends the frames the renderer draws into a blurred
// picture, by one of five methods (".method" of its settings group): 0 none;
// 1 accumulation of several frames (in a float render target, since the
// contexts here have no accumulation buffer); 2 feedback through a copy
// texture; 3 a software blend of three frames; 4 drawing into a framebuffer
// object composited with full-screen filters (the editor's build only).
// Methods 2 and 4 work in Step, methods 1 and 3 in the present gate. The
// renderer owns it; main thread, inside the GL frame.
#pragma once

#include <memory>

#include "naxo/core/qstring.h"

class DDistorter;
class DMasker;
class DFBOTexture;
class QBitMap;
class QInfo;
class WorldRenderer;

// A quad over 0..1 in x and y with texture coordinates 0..1, in the current
// matrices: the full-screen passes draw through it.
void WorldDrawUnitQuad();
// Identity texture matrix, projection 0..1 in x and y, identity modelview,
// each pushed; the pop restores all three and leaves GL_MODELVIEW current.
void WorldPushFullScreenMatrices();
void WorldPopFullScreenMatrices();

class WorldMotionBlur {
 public:
  enum { METHOD_NONE, METHOD_ACCUMULATE, METHOD_FEEDBACK, METHOD_SOFTWARE, METHOD_FBO };
  static constexpr int kMaxMethod = 4;
  static constexpr int kSoftwareWidth = 800;  // the only view width method 3 blends

  explicit WorldMotionBlur(WorldRenderer* renderer);
  ~WorldMotionBlur();
  WorldMotionBlur(const WorldMotionBlur&) = delete;
  WorldMotionBlur& operator=(const WorldMotionBlur&) = delete;

  void LoadSettings(const QInfo* settings, const char* prefix);
  // Out of range: a warning and no change.
  void SetMethod(int method);
  void SetBlurAlpha(float a) { blurAlpha = a; }
  // Method 4: blur alpha = min(configured, configured x fps x 0.01, 0.99).
  void AdaptToFrameRate(float fps);
  void SetViewRect(int x, int y, int width, int height);
  void BeginFrame();
  void Step();
  // False while more frames must be gathered before one is shown.
  bool PresentGate();

  int GetMethod() const { return method; }
  int GetPasses() const { return passes; }
  float GetBlurAlpha() const { return blurAlpha; }
  float GetConfiguredBlurAlpha() const { return configuredBlurAlpha; }
  // The rectangle the renderer draws into.
  void GetRenderRect(int* x, int* y, int* w, int* h) const {
    *x = render[0];
    *y = render[1];
    *w = render[2];
    *h = render[3];
  }
  bool HasSoftwareBitmaps() const { return first != nullptr; }
  DFBOTexture* GetFrameTarget() const { return mainTarget.get(); }
  DFBOTexture* GetVelocityTarget() const { return velocityTarget.get(); }
  // The projection warp, loaded from "<prefix>.distorter".
  DDistorter* GetDistorter() const { return distorter.get(); }
  // The full-screen filter program of fs_filter1 or fs_filter2 (0 none).
  int GetFilterProgram(int which) const {
    return which == 1 ? filterProgram1 : which == 2 ? filterProgram2 : 0;
  }
  // The blend mask, loaded from "<prefix>.masker".
  DMasker* GetMasker() const { return masker.get(); }
  // The bloom chain for the composite (not owned).
  void SetBloomInputs(DFBOTexture* a, DFBOTexture* b, DFBOTexture* c) {
    bloom[0] = a;
    bloom[1] = b;
    bloom[2] = c;
  }
  DFBOTexture* GetBloomInput(int i) const { return i >= 0 && i < 3 ? bloom[i] : nullptr; }

 private:
  // The texture the screen is copied into, w x h.
  void MakeCopyTexture(int w, int h, int filter);
  bool Accumulate(bool load, float weight);
  void ReturnAccumulation(float factor);
  void Feedback();
  bool SoftwareBlend();
  void Composite();

  WorldRenderer* renderer;
  int method = METHOD_NONE;
  int passes = 0;
  int passCounter = 0;
  float blurAlpha = 0.5f, configuredBlurAlpha = 0.5f;
  float accumFactor = 1.0f;
  float viewWidthScale = 1.0f;
  qstring filter1, filter2;
  int filterProgram1 = 0, filterProgram2 = 0;
  int fboWidth = 0, fboHeight = 0, samples = 0, coverageSamples = 16;
  bool wantVelocityMap = false;
  int view[4] = {0, 0, 0, 0};
  int render[4] = {0, 0, 0, 0};
  unsigned copyTexture = 0;  // methods 1 and 2: the frame copied from the screen
  int copyWidth = 0, copyHeight = 0;
  std::unique_ptr<DFBOTexture> accumTarget;  // method 1, float colour
  std::unique_ptr<QBitMap> first, second;   // method 3
  std::unique_ptr<DFBOTexture> mainTarget, secondTarget, velocityTarget;  // method 4
  DFBOTexture* bloom[3] = {};
  std::unique_ptr<DDistorter> distorter;
  std::unique_ptr<DMasker> masker;
};
