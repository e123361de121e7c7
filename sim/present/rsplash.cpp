/*
 * Keeps a single splash in a function-local static and draws it, like the full-window images,
 * through one textured-quad helper. tvSplash loads the image and times, and each tvSplashPaint
 * works out the alpha from the elapsed time and frees the splash once that runs out. The timer's
 * existence is what marks a splash as active. tvShowImage is separate from that state: it makes a
 * temporary texture and has tvPaintImage draw it once, or in a loop that blocks until the fade is
 * complete.
 */
#include "sim/present/rsplash.h"

#include <GL/gl.h>

#include <memory>

#include "naxo/app/qapp.h"
#include "naxo/app/qbc.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qimage.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qxwindow.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qtimer.h"
#include "sim/race/rmanager.h"
#include "sim/race/tv.h"
#include "zq/texture/dbitmaptexture.h"
#include "zq/texture/dtexture.h"
#include "zq/texture/zqdraw.h"

namespace {

// Textures are shared by reference count: they go through the library's detach, never delete.
struct TextureRef {
  DTexture* texture = nullptr;
  ~TextureRef() { Release(); }
  // Clears the pointer after detaching, so an explicit release followed by the destructor detaches
  // once only.
  void Release() {
    if (texture) ZQ_DETACH_TEXTURE(texture);
    texture = nullptr;
  }
};

struct Splash {
  TextureRef texture;
  std::unique_ptr<QTimer> timer;
  bool started = false;
  int showMs = 0, fadeMs = 0;
  int width = 128, height = 128;
};

Splash& TheSplash() {
  static Splash splash;
  return splash;
}

QCanvas* WindowCanvas() {
  QApp* app = QCurrentApp();
  if (!app) return nullptr;
  if (app->GetBC() && app->GetBC()->GetCanvas()) return app->GetBC()->GetCanvas();
  return app->GetShell() ? app->GetShell()->GetCanvas() : nullptr;
}

// At least 1, as the callers divide by it.
int Monitors() {
  RManager* m = RManager::GetInstance();
  return m && m->GetMonitors() > 0 ? m->GetMonitors() : 1;
}

const QInfo* MainIni() {
  RManager* m = RManager::GetInstance();
  return m ? m->GetMainIni() : nullptr;
}

DTexture* MakeTexture(QImage* image) {
  auto* texture = new DBitMapTexture();
  texture->DisableCompression();
  texture->SetBitMap(image);
  return texture;
}

// The texture over (x, y, w, h) in the 2D pixel projection, modulated by alpha.
void DrawQuad(DTexture* texture, int x, int y, int w, int h, float alpha, bool blend) {
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glColor4f(1, 1, 1, alpha);
  zqPaintTexture(texture, x, y, w, h, blend ? 1 : 0);
  glDisable(GL_TEXTURE_2D);
  // The current colour outlives this call; without the reset later drawing would inherit the faded
  // alpha.
  glColor4f(1, 1, 1, 1);
}

}  // namespace

// With showMs 2000 and fadeMs 1000, t = 2500 gives 255 - 127 = 128, t = 3000 gives 0 and t = 3001
// gives -1. With no fade time the alpha stays 255 up to showMs and then goes straight to -1.
int tvSplashAlpha(int t, int showMs, int fadeMs) {
  if (t > showMs + fadeMs) return -1;
  if (t <= showMs || fadeMs <= 0) return 255;
  int a = 255 + (showMs - t) * 255 / fadeMs;
  if (a < 0) a = 0;
  if (a > 255) a = 255;
  return a;
}

bool tvSplash(const char* path) {
  // The old splash goes first, so a call that fails leaves none showing.
  tvSplashFree();
  if (!path || !*path) return false;
  QImage image(path);
  if (!image.IsRead()) {
    qerr("Can't load splash image (%s)", path);
    return false;
  }
  Splash& s = TheSplash();
  const QInfo* ini = MainIni();
  s.showMs = ini ? ini->GetInt("splash.time", 0) : 0;
  s.fadeMs = ini ? ini->GetInt("splash.fade_time", 0) : 0;
  s.width = (ini ? ini->GetInt("splash.width", 128) : 128) / Monitors();
  s.height = ini ? ini->GetInt("splash.height", 128) : 128;
  // The time counts from the first frame that shows it.
  s.timer = std::make_unique<QTimer>();
  s.started = false;
  s.texture.texture = MakeTexture(&image);
  return true;
}

void tvSplashPaint() {
  Splash& s = TheSplash();
  if (!s.timer) return;
  if (!s.started) {
    s.timer->Restart();
    s.started = true;
  }
  const int alpha = tvSplashAlpha(s.timer->GetMilliSeconds(), s.showMs, s.fadeMs);
  if (alpha < 0) {
    tvSplashFree();
    return;
  }
  QCanvas* canvas = WindowCanvas();
  if (!canvas) return;
  // Only depth is cleared: the race picture stays visible behind the splash, but its depth values
  // can no longer hide the quad.
  glClear(GL_DEPTH_BUFFER_BIT);
  canvas->Set2D();
  // Centred on the 800 x 600 screen.
  const int w = static_cast<int>(tvScaleSizeX(static_cast<float>(s.width)));
  const int h = static_cast<int>(tvScaleY(static_cast<float>(s.height)));
  const int x = static_cast<int>(tvScalePosX(400)) - w / 2;
  const int y = static_cast<int>(tvScaleY(300)) - h / 2;
  DrawQuad(s.texture.texture, x, y, w, h, static_cast<float>(alpha) / 255.0f, true);
}

void tvSplashFree() {
  Splash& s = TheSplash();
  s.texture.Release();
  s.timer.reset();
  s.started = false;
}

// The times survive tvSplashFree, so this still answers for the last splash; it is 0 before the
// first one.
int tvSplashEndTime() {
  return TheSplash().showMs + TheSplash().fadeMs;
}

bool tvSplashActive() {
  return TheSplash().timer != nullptr;
}

bool tvPaintImage(DTexture* texture, float alpha) {
  QApp* app = QCurrentApp();
  QShell* shell = app ? app->GetShell() : nullptr;
  QCanvas* canvas = WindowCanvas();
  if (!texture || !shell || !canvas) return false;
  const int monitors = Monitors();
  const int w = shell->GetWidth() / monitors;
  const int h = shell->GetHeight();
  // Two monitors: the picture sits across the middle.
  const int x = monitors == 2 ? w / 2 : 0;
  canvas->Select();
  canvas->Set2D();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  // Over the black clear, blending by alpha amounts to a brightness; at full alpha blending is
  // left off.
  DrawQuad(texture, x, 0, w, h, alpha, alpha < 1.0f);
  return true;
}

bool tvShowImage(const char* path, bool swap, int fadeMs) {
  QImage image(path ? path : "");
  if (!path || !image.IsRead()) return false;
  QApp* app = QCurrentApp();
  QShell* shell = app ? app->GetShell() : nullptr;
  if (!shell || !WindowCanvas()) return false;
  auto* texture = new DBitMapTexture();
  texture->DisableCompression();
  texture->SetInternalFormat(GL_RGB);
  texture->SetBitMap(&image);
  // Detaches the texture on both ways out below.
  TextureRef ref;
  ref.texture = texture;
  auto frame = [&](float alpha) { tvPaintImage(texture, alpha); };
  // Also keeps the fade below from dividing by zero. The swap argument matters only here, since
  // the fade has to swap to show its steps.
  if (fadeMs < 1) {
    frame(1.0f);
    if (swap && shell->GetXWindow()) shell->GetXWindow()->Swap();
    return true;
  }
  QTimer timer;
  timer.Restart();
  for (float alpha = 0.0f;;) {
    // Alpha follows the clock, not the number of frames, so a slow machine fades in fewer steps
    // over the same time. The clamp makes the last frame exactly 1, which ends the loop.
    alpha = static_cast<float>(timer.GetMilliSeconds()) / static_cast<float>(fadeMs);
    if (alpha > 1.0f) alpha = 1.0f;
    frame(alpha);
    if (shell->GetXWindow()) shell->GetXWindow()->Swap();
    if (alpha >= 1.0f) break;
  }
  return true;
}
