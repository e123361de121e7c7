/*
 * Turns the control points into the lookup texture and runs the editor that moves them.
 * LoadSettings fills in the points and the texture size but builds no texture, so Generate has to
 * follow it. Arrow keys change a point at once and leave the costly rebuild to a timer that
 * CheckRegenerate has to poll, while a reset or the end of a selection by button release rebuilds
 * directly. The test modes are shared with the attached edge blend: NextTestMode switches its
 * pattern on and off, and the painting methods read the state of both objects.
 */
#include "zq/screen/ddistorter.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "naxo/app/qapp.h"
#include "naxo/app/qbitmap.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qshell.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "zq/camera/dnonuniformhermitespline.h"
#include "zq/screen/dedgeblend.h"
#include "zq/screen/zqoverlaycanvas.h"
#include "zq/screen/zqshellsize.h"
#include "zq/texture/dbitmaptexture.h"
#include "zq/texture/zqdraw.h"

float DDistorter::step = 0.001f;

namespace {

// Sample a of n along an axis.
double SamplePosition(int a, int n) {
  // n is twice a texture side, so it is at least 2 and b is never 0. The samples start half a step
  // in: for n = 2048 they run from about 0.00024 to about 1.00024.
  const double b = n - 1;
  return a / (b + 1.0 / b) + 0.5 / b;
}

int RoundAway(double z) {
  return static_cast<int>(z > 0 ? z + 0.5 : z - 0.5);
}

enum {
  KEY_ENTER = 0x0D, KEY_ESC = 0x1B, KEY_SPACE = 0x20, KEY_PAGE_UP = 0x21, KEY_PAGE_DOWN = 0x22,
  KEY_LEFT = 0x25, KEY_UP = 0x26, KEY_RIGHT = 0x27, KEY_DOWN = 0x28, KEY_OPEN = 0xDB,
  KEY_CLOSE = 0xDD
};

}  // namespace

DDistorter::DDistorter() : timer(std::make_unique<QTimer>()) {
  // The step is static, so constructing another distorter resets it for the existing ones too.
  step = 0.001f;
  zqShellSize(&screenWidth, &screenHeight);
}

DDistorter::~DDistorter() {
  // The lookup texture was attached in Generate and is released by detaching; the test texture is
  // never attached, so it is deleted directly.
  ZQ_DETACH_TEXTURE(texture);
  delete testTexture;
}

void DDistorter::LoadSettings(const QInfo* info, const char* prefix) {
  if (!info || !prefix) return;
  char key[256];
  // The result points into the one shared buffer and has to be used before the next call
  // overwrites it.
  auto path = [&](const char* suffix) {
    snprintf(key, sizeof key, "%s%s", prefix, suffix);
    return key;
  };
  if (info->GetBool(path(".enable"), false)) flags |= ENABLED;
  if (IsEnabled() && info->GetBool(path(".auto_edit"), false)) flags |= EDITING;
  pointsAlpha = info->GetFloat(path(".points_alpha"), 1.0f);
  if (IsEditing()) {
    // Starting from mode 0, a value of 1 ends in mode 1, 2 in the grid and 3 back in mode 0. If no
    // edge blend is attached yet, mode 1 sets just the number and no pattern is enabled.
    const int n = info->GetInt(path(".init_testpattern"), 1);
    for (int i = 0; i < n && i < 3; i++)
      NextTestMode();
  }
  // A size of 0 keeps the present one. The lower bound of 1 keeps the divisor in SamplePosition
  // above zero.
  const int size = info->GetInt(path(".texture_size"), 1024);
  if (size != 0) textureWidth = textureHeight = std::clamp(size, 1, 8192);
  for (int r = 0; r < 5; r++)
    for (int c = 0; c < 5; c++) {
      char suffix[32];
      snprintf(suffix, sizeof suffix, ".control_point_%d%d", r, c);
      // A key that leaves xy untouched puts its point in the top left corner, not at its even grid
      // position; ResetGrid gives the even grid.
      float xy[2] = {0, 0};
      info->GetFloats(path(suffix), 2, xy, nullptr);
      points[r * 5 + c] = {xy[0], xy[1]};
    }
}

void DDistorter::SaveSettings(QInfo* info, const char* prefix) const {
  if (!info || !prefix) return;
  qdbg("DDistorter:SaveSettings(path %s)\n", prefix);
  for (int r = 0; r < 5; r++)
    for (int c = 0; c < 5; c++) {
      // The row digit comes first, as in LoadSettings: control_point_12 is row 1, column 2, which
      // is points[7].
      char key[256], value[64];
      snprintf(key, sizeof key, "%s.control_point_%d%d", prefix, r, c);
      snprintf(value, sizeof value, "%f %f", points[r * 5 + c].x, points[r * 5 + c].y);
      info->SetString(key, value);
    }
  info->Write();
}

// The even grid is the warp that moves nothing: points[7] becomes (0.5, 0.25). The texture keeps
// the old warp until Generate runs.
void DDistorter::ResetGrid() {
  for (int r = 0; r < 5; r++)
    for (int c = 0; c < 5; c++)
      points[r * 5 + c] = {c / 4.0f, r / 4.0f};
}

void DDistorter::Generate() {
  qdbg("DDistorter:Generate() %dx%d\n", textureWidth, textureHeight);
  if (!IsEnabled()) return;
  const int w = textureWidth, h = textureHeight;
  lookup = std::make_unique<QBitMap>(32, w, h);
  uint8_t* px = lookup->GetBuffer();
  memset(px, 0, static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  // Rows counted from the top; the bitmap is stored bottom-up.
  auto texel = [&](int x, int yTop) { return px + (static_cast<size_t>(h - 1 - yTop) * w + x) * 4; };
  // The mapping runs from samples to texels, so some texels may get no sample. These keep the
  // fill: zero bytes decode to an offset of -1 on both axes, 255 bytes to +1.
  for (int y = 1; y < h; y++)
    for (int x = y; x < w; x++)
      memset(texel(x, y), 255, 4);
  // The surface is evaluated in two stages: one spline down each column of points, then, for each
  // sample row, a spline across the five column values at that height.
  DNonUniformHermiteSpline columnX[5], columnY[5];
  for (int c = 0; c < 5; c++)
    for (int r = 0; r < 5; r++) {
      columnX[c].AddPoint(r * 0.25f, points[r * 5 + c].x);
      columnY[c].AddPoint(r * 0.25f, points[r * 5 + c].y);
    }
  DNonUniformHermiteSpline rowX, rowY;
  // Two samples per texel along each axis put neighbours about half a texel apart on an even grid.
  // A 1024 texture thus takes 2048 x 2048, or 4,194,304, samples. Where several land in one texel,
  // the last one wins.
  const int nx = 2 * w, ny = 2 * h;
  for (int j = 0; j < ny; j++) {
    const double v = SamplePosition(j, ny);
    rowX.Clear();
    rowY.Clear();
    for (int c = 0; c < 5; c++) {
      rowX.AddPoint(c * 0.25f, columnX[c].EvaluateMirrored(static_cast<float>(v), nullptr, nullptr));
      rowY.AddPoint(c * 0.25f, columnY[c].EvaluateMirrored(static_cast<float>(v), nullptr, nullptr));
    }
    for (int i = 0; i < nx; i++) {
      const double u = SamplePosition(i, nx);
      const double X = rowX.EvaluateMirrored(static_cast<float>(u), nullptr, nullptr);
      // This has to come before the cast to a texel index, which would truncate a slightly
      // negative position to column 0.
      if (X < 0 || X > 1) continue;
      const double Y = rowY.EvaluateMirrored(static_cast<float>(u), nullptr, nullptr);
      if (Y < 0 || Y > 1) continue;
      // No displacement gives 32767.5, rounded to 32768 and stored as bytes 128 and 0. With u - X
      // = 0.1 the value is 36044, stored as 140 and 204. V has the opposite sign because v and Y
      // count from the top.
      const int U = RoundAway(65535 * 0.5 * (u - X + 1));
      const int V = RoundAway(65535 * 0.5 * (1 - (v - Y)));
      const int tx = static_cast<int>(w * X), ty = static_cast<int>(h * Y);
      if (tx >= w || ty >= h) continue;  // X or Y of exactly 1: past the bitmap
      uint8_t* t = texel(tx, ty);
      t[0] = static_cast<uint8_t>(std::clamp(U, 0, 65535) / 256);
      t[1] = static_cast<uint8_t>(std::clamp(U, 0, 65535) % 256);
      t[2] = static_cast<uint8_t>(std::clamp(V, 0, 65535) / 256);
      t[3] = static_cast<uint8_t>(std::clamp(V, 0, 65535) % 256);
    }
  }
  if (!texture) {
    texture = new DBitMapTexture();
    texture->Attach();
    // The texels are numbers split into high and low bytes, which lossy compression would corrupt.
    // Linear filtering does no harm, as the recombined value is linear in both bytes.
    texture->DisableCompression();
    texture->SetBitMap(lookup.get());
    texture->SetWrap(GL_CLAMP, GL_CLAMP, GL_REPEAT, GL_REPEAT);
    texture->SetMagFilter(GL_LINEAR);
    texture->SetMinFilter(GL_LINEAR);
  } else {
    texture->SetBitMap(lookup.get());
  }
  // The debug copy goes to the program's dump folder (a failed write is ignored).
  lookup->WriteTGA("data/dump/tovik_distort_dump.tga", QBitMap::TGA_32);
}

void DDistorter::GetLookup(int x, int y, int* u, int* v) const {
  *u = *v = -1;
  if (!lookup || x < 0 || y < 0 || x >= textureWidth || y >= textureHeight) return;
  const uint8_t* t =
      lookup->GetBuffer() + (static_cast<size_t>(textureHeight - 1 - y) * textureWidth + x) * 4;
  *u = t[0] * 256 + t[1];
  *v = t[2] * 256 + t[3];
}

void DDistorter::StartEditing() {
  const bool wasEnabled = IsEnabled();
  flags |= EDITING | ENABLED;
  // If the distorter was already enabled, the present texture is left as it is.
  if (!wasEnabled) Generate();
}

// Needs calling regularly while editing. Arrow keys restart the timer, so a run of key presses
// costs one rebuild, made once more than 500 ms have passed since the last move.
void DDistorter::CheckRegenerate() {
  if (timer->IsRunning() && timer->GetMilliSeconds() > 500) {
    Generate();
    timer->Stop();
  }
}

// The modes go 0, 1, 2 and back to 0. The old mode's texture and pattern are dropped before the
// new one is set up, so the two never show together.
void DDistorter::NextTestMode() {
  testMode = (testMode + 1) % 3;
  delete testTexture;
  testTexture = nullptr;
  if (edgeBlend) edgeBlend->DisableTestPattern();
  if (testMode == 1 && edgeBlend) {
    edgeBlend->EnableTestPattern();
    // The blend's own alpha is taken over so that Ctrl-Up and Ctrl-Down continue from what is on
    // screen.
    testAlpha = edgeBlend->testAlpha;
  }
  if (testMode == 2) BuildTestGrid();
}

DTexture* DDistorter::GetTestTexture() const {
  return testTexture;
}

void DDistorter::BuildTestGrid() {
  // W is the blend width in texels of the 1024-wide grid. Without a blend it is 256: the inner
  // lines stand at x = 256 and 768, and the crosses are centred on 128 and 896 with arms of 32.
  const int W = edgeBlend ? static_cast<int>(edgeBlend->width) : 256, L = W / 4;
  QBitMap grid(32, 1024, 512);
  uint8_t* px = grid.GetBuffer();
  memset(px, 0, 1024 * 512 * 4);
  auto set = [&](int x, int y, bool red) {
    if (x < 0 || x >= 1024 || y < 0 || y >= 512) return;
    uint8_t* p = px + (static_cast<size_t>(511 - y) * 1024 + x) * 4;
    p[0] = 255;
    p[1] = p[2] = red ? 0 : 255;
    p[3] = static_cast<uint8_t>(testAlpha);
  };
  for (int y = 0; y < 512; y++) {
    set(30, y, true);
    set(W, y, true);
    set(1024 - W, y, false);
    set(993, y, false);
  }
  for (int cy : {64, 192, 320, 448})
    for (int side = 0; side < 2; side++) {
      const int cx = side == 0 ? W / 2 : 1024 - W / 2;
      for (int d = -L / 2; d < L / 2; d++) {
        set(cx, cy + d, side == 0);
        set(cx + d, cy, side == 0);
      }
    }
  testTexture = new DBitMapTexture(&grid);
  testTexture->SetWrap(GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_REPEAT, GL_REPEAT);
}

int DDistorter::FindControlPoint(int x, int y) const {
  for (int i = 0; i < kPoints; i++) {
    const float dx = points[i].x * static_cast<float>(screenWidth) - static_cast<float>(x);
    const float dy = points[i].y * static_cast<float>(screenHeight) - static_cast<float>(y);
    // Squared distances avoid a root: an offset of (6, 7) gives 85 and hits, while (6, 8) gives
    // exactly 100 and misses. Where markers overlap, the lowest index wins.
    if (dx * dx + dy * dy < 100) return i;
  }
  return -1;
}

bool DDistorter::HandleEvent(const QEvent* e) {
  if (!e) return false;
  if (e->type == QEVENT_BUTTON_RELEASE) {
    if (e->code == 1 && selected >= 0) {
      selected = -1;
      Generate();
    }
    return false;
  }
  if (e->type == QEVENT_WHEEL) {
    // A wheel notch is 120 units on Windows, so one notch changes gamma or p by 0.01.
    const float delta = static_cast<float>(e->x) / 120.0f;
    if (edgeBlend && testMode == 1) {
      const QApp* app = QCurrentApp();
      if (app && (app->GetKeyModifiers() & QKEY_CTRL))
        edgeBlend->p += delta * 0.01f;
      else
        edgeBlend->gamma += delta * 0.01f;
    }
    if (edgeBlend) edgeBlend->BuildStrips();
    return false;
  }
  if (e->type != QEVENT_KEY_PRESS) return false;
  const int code = e->code;
  const bool ctrl = (code & QKEY_CTRL) != 0;
  // Comparisons with code match only without modifier bits; those with key ignore the modifiers,
  // which is why the Ctrl shortcuts use it.
  const int key = code & 0xffff;
  if (code == 'S') {
    step *= 10;
    qdbg("%f\n", step);
    return true;
  }
  if (code == 'D') {
    step /= 10;
    qdbg("%f\n", step);
    return true;
  }
  if (code == KEY_SPACE) {
    NextTestMode();
    return true;
  }
  if (ctrl && (key == KEY_UP || key == KEY_DOWN)) {
    // The clamp makes the end steps shorter: going down from 255 the values reach 31 and then 0,
    // and going up from there 224 is followed by 255.
    testAlpha = std::clamp(testAlpha + (key == KEY_UP ? 32 : -32), 0, 255);
    if (edgeBlend && testMode == 1) {
      edgeBlend->SetTestPatternAlpha(testAlpha);
    } else if (testTexture) {
      delete testTexture;
      testTexture = nullptr;
      BuildTestGrid();
    }
    return true;
  }
  if (ctrl && key == 'S') {
    qdbg("Distorter Save?\n");
    return true;
  }
  if (code == KEY_ENTER || code == KEY_ESC) {
    flags &= ~EDITING;
    return true;
  }
  if (code == 'R') {
    ResetGrid();
    Generate();
  } else if (code == KEY_CLOSE) {
    selected = (selected + 1) % kPoints;
  } else if (code == KEY_OPEN) {
    // With nothing selected (-1) this picks the last point, 24, just as the other bracket picks
    // point 0.
    selected = selected <= 0 ? kPoints - 1 : selected - 1;
  } else if (code == KEY_PAGE_DOWN) {
    if (pointsAlpha > 0) pointsAlpha -= 0.05f;
  } else if (code == KEY_PAGE_UP) {
    if (pointsAlpha < 1) pointsAlpha += 0.05f;
  }
  if (selected >= 0 && !ctrl) {
    // A press moves the point by 1/1024 of the screen, which is 1.875 pixels at a width of 1920.
    // The position is not limited to the screen; Generate skips samples that fall outside.
    const float d = 1.0f / 1024.0f;
    Point& p = points[selected];
    bool moved = true;
    if (code == KEY_UP)
      p.y -= d;
    else if (code == KEY_DOWN)
      p.y += d;
    else if (code == KEY_LEFT)
      p.x -= d;
    else if (code == KEY_RIGHT)
      p.x += d;
    else
      moved = false;
    if (moved) timer->Restart();
  }
  return false;
}

namespace {

constexpr const char* kHelp[] = {"- Scroll wheel to modify gamma",
                                 "- Control+scroll wheel to modify p",
                                 "- SPACE to toggle test grid",
                                 "- Ctrl-Up/Down to modify test pattern alpha",
                                 "- [ ] to select control point",
                                 "- PageUp/PageDown to modify alpha of control points",
                                 "- Up/down/left/right to move control point",
                                 "- Ctrl-S to save settings"};

}  // namespace

void DDistorter::PaintControlPoints() {
  QCanvas* canvas = zqOverlayCanvas();
  if (!canvas) return;
  canvas->Set2D();
  QApp* app = QCurrentApp();
  for (int i = 0; i < kPoints; i++) {
    canvas->Set3D();
    canvas->Set2D();
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
    const float x = points[i].x * static_cast<float>(screenWidth);
    // Points count y from the top and the drawing here from the bottom: 0.25 on a 1080-high screen
    // is drawn at 810.
    const float y = (1.0f - points[i].y) * static_cast<float>(screenHeight);
    glPointSize(20);
    if (i == selected)
      glColor4f(1, 1, 1, pointsAlpha);
    else
      glColor4f(0.5f, 0.8f, 0.3f, pointsAlpha);
    glBegin(GL_POINTS);
    glVertex2f(x, y);
    glEnd();
    glPointSize(10);
    glColor4f(0, 0, 0, pointsAlpha);
    glBegin(GL_POINTS);
    glVertex2f(x, y);
    glEnd();
    glPointSize(1);
    // The help follows every marker, as it always has.
    if (edgeBlend && testMode != 2) {
      if (app && app->GetUIFont()) canvas->SetFont(app->GetUIFont());
      canvas->SetColor(255, 255, 255, 255);
      char line[64];
      canvas->Text("Edgeblend/distort editing:", 100, 100);
      snprintf(line, sizeof line, "Gamma %f", static_cast<double>(edgeBlend->gamma));
      canvas->Text(line, 100, 120);
      snprintf(line, sizeof line, "P %f", static_cast<double>(edgeBlend->p));
      canvas->Text(line, 100, 140);
      canvas->Text("Help:", 100, 180);
      int ty = 200;
      for (const char* h : kHelp) {
        canvas->Text(h, 100, ty);
        ty += 20;
      }
    }
  }
}

void DDistorter::PaintTestPattern() {
  // The blend's pattern takes precedence over the grid, but only if the blend is enabled as well;
  // otherwise its Paint would draw nothing.
  if (edgeBlend && (edgeBlend->GetFlags() & DEdgeBlend::ENABLED) &&
      (edgeBlend->GetFlags() & DEdgeBlend::TEST_PATTERN)) {
    edgeBlend->Paint();
    return;
  }
  if (!testTexture) return;
  int w = 0, h = 0;
  zqShellSize(&w, &h);
  if (h <= 0) return;
  // The integer ratio estimates how many pictures stand side by side: 5760 x 1080 gives 5 and a
  // grid 1152 wide, 1920 x 1080 gives 1. The minimum of 1 covers windows taller than wide, where
  // the ratio is 0.
  const int across = std::max(1, w / h);
  glDisable(GL_LIGHTING);
  glDisable(GL_FOG);
  glDisable(GL_DEPTH_TEST);
  glColor4f(1, 1, 1, 1);
  zqPaintTexture(testTexture, 0, 0, w / across, h, 1);
}
