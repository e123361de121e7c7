/*
 * Helpers shared by the race screens: they find files and the main ini, format times and numbers,
 * report problems, draw text and the loading screen, and map a virtual 800 x 600 screen onto the
 * window. They are free functions over state of the whole process, such as the ini name, the
 * screen scale and the hooks. The manager and the application are looked up on each use, and where
 * one is missing the code falls back to a default or does nothing. Paths and temporary texts come
 * back in per-thread buffers, which the next call of the same function overwrites.
 */
#include "sim/race/tv.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

#include <GL/gl.h>

#include "naxo/app/qapp.h"
#include "naxo/app/qbc.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qfont.h"
#include "naxo/app/qimage.h"
#include "naxo/app/qshell.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qrect.h"
#include "naxo/core/qsystem.h"
#include "naxo/core/qtimer.h"
#include "sim/console/rconsole.h"
#include "sim/controls/rcontrol.h"
#include "sim/race/rmanager.h"
#include "zq/math/dmatrix4.h"
#include "zq/texture/dbitmaptexture.h"
#include "zq/texture/dglobal.h"
#include "zq/texture/dtexfont.h"
#include "zq/texture/zqdraw.h"

namespace {

// Size of the name and path buffers, closing zero included. CopyCut and Candidate may write this
// many bytes, so their target must be at least this large.
constexpr int kTextSize = 256;

// The main ini's name as set by the program (-f), per process.
char mainIniName[kTextSize] = "tovik.ini";

// Window pixels per virtual pixel. While `set` is false the factors are 1 and the next scaling
// call tries to measure the shell window.
struct ScreenScale {
  float sx = 1.0f;
  float sy = 1.0f;
  bool set = false;
};
ScreenScale screenScale;

// Until a hook is set, its getter answers null or false.
RMultiviewHook multiviewHook = nullptr;
RAutoJoinHook menuAutoJoinHook = nullptr;
RKeyDownHook keyDownHook = nullptr;

// Cuts the text to 255 characters and turns null into an empty text. src must not overlap dst,
// which snprintf does not allow.
void CopyCut(char* dst, const char* src) {
  snprintf(dst, kTextSize, "%s", src ? src : "");
}

// Writes the joined path even when no such file exists, so after a false result the buffer holds
// the last path tried.
bool Candidate(char* out, const char* a, const char* b, const char* c) {
  if (b && c)
    snprintf(out, kTextSize, "%s/%s/%s", a, b, c);
  else if (b)
    snprintf(out, kTextSize, "%s/%s", a, b);
  else
    snprintf(out, kTextSize, "%s", a);
  return QFileExists(out);
}

RConsole* Console() {
  RManager* m = RManager::GetInstance();
  return m ? m->GetConsole() : nullptr;
}

// The manager's count is passed on unchecked, so callers that divide by it first raise it to at
// least 1.
int Monitors() {
  RManager* m = RManager::GetInstance();
  return m ? m->GetMonitors() : 1;
}

// Without a shell window the scale stays unset, and the next scaling call tries again.
void EnsureScale() {
  if (!screenScale.set) tvInitScreenScale();
}

// The canvas race screens draw on: the back canvas when the application has
// one, else the shell window's.
QCanvas* DrawingCanvas() {
  QApp* app = QCurrentApp();
  if (!app) return nullptr;
  if (app->GetBC()) return app->GetBC()->GetCanvas();
  return app->GetShell() ? app->GetShell()->GetCanvas() : nullptr;
}

}  // namespace

void tvInit() {}

const char* tvFindFile(const char* name, const char* folder, const char* folder2) {
  thread_local char buf[kTextSize];
  if (!name) name = "";
  if (!folder) folder = ".";
  if (Candidate(buf, name, nullptr, nullptr)) return buf;
  if (Candidate(buf, folder, name, nullptr)) return buf;
  if (folder2 && Candidate(buf, folder2, name, nullptr)) return buf;
  if (const char* root = getenv("TOVIK")) {
    if (Candidate(buf, root, folder, name)) return buf;
    if (folder2 && Candidate(buf, root, folder2, name)) return buf;
  }
  snprintf(buf, sizeof(buf), "%s/%s", folder, name);
  return buf;
}

const char* tvTempString(const char* text) {
  thread_local char buf[kTextSize];
  CopyCut(buf, text);
  return buf;
}

// Null or an empty name brings back the default. An ini that is already open is not affected.
void tvSetMainIniName(const char* name) {
  CopyCut(mainIniName, name && *name ? name : "tovik.ini");
}

const char* tvGetMainIniName() {
  return mainIniName;
}

// The caller owns the result. Keys missing from an ini of another name are looked up in tovik.ini;
// under the default name that would be the same file, so no fallback is set.
QInfo* tvOpenMainIni() {
  // Copy the name: tvFindFile's buffer is reused for the fallback below.
  char path[kTextSize];
  CopyCut(path, tvFindFile(mainIniName, ".", nullptr));
  QInfo* ini = new QInfo(path);
  if (strcmp(mainIniName, "tovik.ini") != 0) {
    ini->SetFallback(new QInfo(tvFindFile("tovik.ini", ".", nullptr)));
  }
  return ini;
}

float tvApplyLinearity(float x, float l) {
  return RControl::ApplyLinearity(x, l);
}

// Flag 0x1 is tested before 0x2, so the clock form wins when both are given, and 0x8 counts only
// when neither is. Returns the number of characters stored, without the closing zero.
int tvTimeToString(int ms, char* buffer, int size, int flags) {
  if (!buffer || size <= 0) return 0;
  int n;
  // Must come before the test for negative values, which would print this one as "-99999L".
  if (ms == -99999) {
    n = snprintf(buffer, static_cast<size_t>(size), "-");
  } else if (ms < 0) {
    n = snprintf(buffer, static_cast<size_t>(size), "-%dL", -ms);
  } else {
    // Hours are not wrapped, the smaller units are: 3723004 gives h = 1, m = 62 % 60 = 2, s = 3
    // and t = 4.
    int h = ms / 3600000, m = ms / 60000 % 60, s = ms / 1000 % 60, t = ms % 1000;
    size_t sz = static_cast<size_t>(size);
    if (flags & 0x1) {
      if (flags & 0x4)
        n = snprintf(buffer, sz, "%02d:%02d.%03d", m, s, t);
      else
        n = snprintf(buffer, sz, "%d.%02d:%02d.%03d", h, m, s, t);
    } else if (flags & 0x2) {
      if (flags & 0x4)
        n = snprintf(buffer, sz, "%02dm %02ds", m, s);
      else
        n = snprintf(buffer, sz, "%dh %02dm %02ds", h, m, s);
    } else {
      char c = (flags & 0x8) ? '-' : '+';
      // The short form shows no leading units that are zero: 59999 gives "+59.999", 60000
      // "+1:00.000", and hours appear from 3600000.
      if (ms > 3599999)
        n = snprintf(buffer, sz, "%c%d.%02d:%02d.%03d", c, h, m, s, t);
      else if (ms < 60000)
        n = snprintf(buffer, sz, "%c%d.%03d", c, s, t);
      else
        n = snprintf(buffer, sz, "%c%d:%02d.%03d", c, m, s, t);
    }
  }
  // snprintf returns the length the whole text needs. When 11 characters meet a buffer of 4, 3
  // were stored.
  if (n < 0) return 0;
  return n < size ? n : size - 1;
}

void tvFormatSeconds(float ms, char* buffer, int size) {
  if (!buffer || size <= 0) return;
  int v = static_cast<int>(ms);
  snprintf(buffer, static_cast<size_t>(size), "%d.%03d", v / 1000, v % 1000);
}

// Splits off the last three digits only, so 1234567 becomes "1234 567". Values up to 1000,
// negative ones included, are printed plainly.
void tvFormatGrouped(int n, char* buffer, int size) {
  if (!buffer || size <= 0) return;
  if (n <= 1000)
    snprintf(buffer, static_cast<size_t>(size), "%d", n);
  else
    snprintf(buffer, static_cast<size_t>(size), "%d %03d", n / 1000, n % 1000);
}

namespace {

// A warning or error goes to the log and, when there is one, the console.
void ReportProblem(const char* kind, const char* text) {
  // The finished text goes in as an argument, because a percent sign in it would otherwise be read
  // as a format.
  qwarn("%s", text);
  if (RConsole* c = Console()) c->Printf("* %s: %s", kind, text);
}

}  // namespace

void tvWarning(const char* fmt, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof(buf), fmt, ap);
  va_end(ap);
  ReportProblem("Warning", buf);
}

// The log gets this through qwarn, just like a warning; the label on the console line tells the
// two apart.
void tvError(const char* fmt, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof(buf), fmt, ap);
  va_end(ap);
  ReportProblem("Error", buf);
}

namespace {

// The loading image over the whole window (split over the views), with the
// message centred on it as the info line, then shown.
void PaintLoadingScreen(const char* message) {
  QApp* app = QCurrentApp();
  QShell* shell = app ? app->GetShell() : nullptr;
  QCanvas* canvas = DrawingCanvas();
  if (!shell || !canvas) return;
  // The screen is swapped in at the end, so it is drawn into the back buffer
  // even when the canvas draws into the front one.
  const int doubleBuffer = canvas->GetDoubleBuffer();
  canvas->SetDoubleBuffer(1);
  canvas->Set2D();
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  QImage image(tvGetLoadingImage());
  // If the picture cannot be read the screen stays black, and the message is still drawn.
  if (image.IsRead()) {
    auto* texture = new DBitMapTexture();
    texture->DisableCompression();
    texture->SetInternalFormat(GL_RGB);
    texture->SetBitMap(&image);
    // Each view (monitor) of a wide window shows the whole picture.
    const int monitors = Monitors() < 1 ? 1 : Monitors();
    // A window 4800 wide with three monitors gets pictures 1600 wide at 0, 1600 and 3200.
    const int w = shell->GetWidth() / monitors;
    for (int i = 0; i < monitors; i++)
      zqPaintTexture(texture, i * w, 0, w, shell->GetHeight(), 0);
    glDisable(GL_TEXTURE_2D);
    DTexture* t = texture;
    ZQ_DETACH_TEXTURE(t);
  }
  RManager* m = RManager::GetInstance();
  QFont* font = m ? m->GetFontLarge() : nullptr;
  if (font && font->GetTexFont() && message && *message) {
    QFont* previous = canvas->GetFont();
    canvas->SetFont(font);
    // 400 is the middle of the virtual screen. On three monitors with a window 4800 wide it maps
    // to 2400, the middle of the centre monitor.
    const int x = static_cast<int>(tvScalePosX(400.0f) - font->GetTextWidth(message) / 2.0f);
    const int y = static_cast<int>(tvScaleY(270.0f));
    const int shadow = static_cast<int>(tvScaleY(2.0f));
    // The black copy goes first so that the white text lies on top of its shadow.
    canvas->SetColor(0, 0, 0, 255);
    canvas->Text(message, x + shadow, y + shadow);
    canvas->SetColor(255, 255, 255, 255);
    canvas->Text(message, x, y);
    canvas->SetFont(previous);
  }
  // The old buffer mode comes back after the swap, once all drawing has gone to the back buffer.
  tvSwapShell();
  canvas->SetDoubleBuffer(doubleBuffer);
}

}  // namespace

// Holds the calling thread for at least three seconds so the message can be read, then returns. It
// does not end the program; that is left to the caller.
void tvFatal(const char* fmt, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof(buf), fmt, ap);
  va_end(ap);
  if (RConsole* c = Console()) c->Printf("* Fatal: %s", buf);
  qlog("%s", buf);
  PaintLoadingScreen(buf);
  QTimer t;
  t.Start();
  while (t.GetMilliSeconds() < 3000)
    QSleep(50);
}

void tvPrintFloats(const float* values, int count, const char* label) {
  RConsole* c = Console();
  if (!c) return;
  char buf[1024];
  int n = snprintf(buf, sizeof(buf), "%s: ", label ? label : "");
  // n grows by the length each number needs, so it can pass the buffer's end when the text is cut.
  // The test on n then stops the loop before the remaining size would wrap round as an unsigned
  // value.
  for (int i = 0; values && i < count && n > 0 && n < static_cast<int>(sizeof(buf)); i++) {
    n += snprintf(buf + n, sizeof(buf) - static_cast<size_t>(n), i ? ", %4.2f" : "%4.2f",
                  static_cast<double>(values[i]));
  }
  c->Printf("%s\n", buf);
}

// The matrix is stored by columns, so row i is made of elements i, 4 + i, 8 + i and 12 + i.
void tvPrintMatrix(const DMatrix4& m, const char* label) {
  RConsole* c = Console();
  if (!c) return;
  c->Printf("Matrix4x4 (%s)\n", label ? label : "");
  for (int i = 0; i < 4; i++) {
    c->Printf("| %6.2f %6.2f %6.2f %6.2f |\n", static_cast<double>(m.m[i]),
              static_cast<double>(m.m[4 + i]), static_cast<double>(m.m[8 + i]),
              static_cast<double>(m.m[12 + i]));
  }
}

// Opening and closing the file for each line means that no handle stays open between calls. Binary
// mode keeps the line end a single "\n" on Windows too.
void tvLogToFile(const char* fileName, const char* fmt, ...) {
  if (!fileName) return;
  FILE* f = fopen(fileName, "ab");
  if (!f) return;
  va_list ap;
  va_start(ap, fmt);
  vfprintf(f, fmt, ap);
  va_end(ap);
  fputs("\n", f);
  fclose(f);
}

// The application exits only when QRun reports success; otherwise it keeps running.
void tvRestart() {
  if (QRun("restart.exe", "tovik.exe", 1)) {
    if (QApp* app = QCurrentApp()) app->Exit(0);
  }
}

void tvSwapShell() {
  QApp* app = QCurrentApp();
  if (app && app->GetShell()) app->GetShell()->Swap();
}

// Without a manager or its main ini the present defaults stay. Sizes and quality are read as
// floats and cut to whole numbers.
void tvApplyTextureSettings() {
  RManager* m = RManager::GetInstance();
  QInfo* ini = m ? m->GetMainIni() : nullptr;
  if (!ini) return;
  DGlobal* g = zqGetDGlobal();
  g->textureDefaults.lodFactor = ini->GetFloat("lod.factor", 1.0f);
  g->textureDefaults.maxWidth = static_cast<int>(ini->GetFloat("textures.max_wid", 4096.0f));
  g->textureDefaults.maxHeight = static_cast<int>(ini->GetFloat("textures.max_hgt", 4096.0f));
  g->textureDefaults.reduction = static_cast<int>(ini->GetFloat("textures.quality", 1.0f));
}

namespace {
std::mutex loadingOverrideMutex;
std::string loadingOverride;
}  // namespace

void tvSetLoadingImageOverride(const char* path) {
  std::lock_guard<std::mutex> lock(loadingOverrideMutex);
  loadingOverride = path ? path : "";
}

// An override wins. Otherwise, with role "l" while unloading track oval, the choice is
// data/tracks/oval/unloading_l.jpg if the ini allows track pictures, then
// data/images/unloading_l.jpg, then data/images/unloading.jpg. The last is returned without
// checking that it exists.
const char* tvGetLoadingImage() {
  thread_local char buf[kTextSize];
  {
    // The text is copied under the lock, since another thread may replace the string as soon as
    // the lock is released.
    std::lock_guard<std::mutex> lock(loadingOverrideMutex);
    if (!loadingOverride.empty()) {
      CopyCut(buf, loadingOverride.c_str());
      return buf;
    }
  }
  RManager* m = RManager::GetInstance();
  if (!m) {
    CopyCut(buf, "data/images/loading.jpg");
    return buf;
  }
  char suffix[64] = "";
  if (m->GetMachineRole().IsNotEmpty())
    snprintf(suffix, sizeof(suffix), "_%s", m->GetMachineRole().cstr());
  const char* prefix = m->GetLoadState() == RManager::LOAD_UNLOADING ? "un" : "";
  QInfo* ini = m->GetMainIni();
  if (ini && ini->GetBool("graphics.use_track_loading_image", false)) {
    char track[128];
    ini->GetString("race.track", track, "");
    snprintf(buf, sizeof(buf), "data/tracks/%s/%sloading%s.jpg", track, prefix, suffix);
    if (QFileExists(buf)) return buf;
  }
  snprintf(buf, sizeof(buf), "data/images/%sloading%s.jpg", prefix, suffix);
  if (!QFileExists(buf)) snprintf(buf, sizeof(buf), "data/images/%sloading.jpg", prefix);
  return buf;
}

TvTextPlacement tvPlaceText(float textWidth, float textHeight, const QRect& rect) {
  TvTextPlacement p;
  const float w = static_cast<float>(rect.width);
  if (rect.width > 0 && textWidth > w) {
    // The extra one percent leaves a small margin: 200 in a width of 100 gives 0.495, so 99 pixels
    // are drawn. textWidth has to shrink as well, or the text would be centred by its old width.
    p.scaleFactor = w / textWidth * 0.99f;
    textWidth *= p.scaleFactor;
  }
  p.x = static_cast<float>(rect.x) + w / 2.0f - textWidth / 2.0f;
  p.y = static_cast<float>(rect.y) + static_cast<float>(rect.height) / 2.0f - textHeight / 2.0f;
  return p;
}

void tvPaintText(const char* text, DTexFont* font, const QRect* rect) {
  if (!text || !font || !rect) return;
  if (QCanvas* canvas = DrawingCanvas()) {
    canvas->Set3D();
    canvas->Set2D();
  }
  float width = 0.0f, height = 0.0f;
  if (font->IsWide()) {
    qerr("tvPaintText; unicode nyi");
  } else {
    width = font->GetWidth(text);
    height = font->GetHeight(text);
  }
  // The squeeze must last for this call only, so the font's scale is kept here and put back at the
  // end.
  const float scaleX = font->GetScaleX(), scaleY = font->GetScaleY();
  const TvTextPlacement p = tvPlaceText(width, height, *rect);
  font->SetScale(scaleX * p.scaleFactor, scaleY);
  // The first six offsets make the outline and the last one the shadow. y grows upwards here, so
  // -5 is below the text. All are painted before the white text, which must lie on top.
  static constexpr float kOutline[][2] = {{-1, 1}, {-1, -1}, {1, 1}, {1, -1},
                                          {1, 0},  {-1, 0},  {5, -5}};
  font->SetColor(QColor(80, 80, 80, 255));
  for (const auto& d : kOutline)
    font->Paint(text, p.x + d[0], p.y + d[1]);
  font->SetColor(QColor(255, 255, 255, 255));
  font->Paint(text, p.x, p.y);
  font->SetScale(scaleX, scaleY);
}

// Does nothing once a scale is set, so a window that changes size needs tvSetScreenSize or
// tvResetScreenScale.
void tvInitScreenScale() {
  if (screenScale.set) return;
  QApp* app = QCurrentApp();
  QShell* shell = app ? app->GetShell() : nullptr;
  if (shell) tvSetScreenSize(shell->GetWidth(), shell->GetHeight());
}

// Takes the size of the whole window across all monitors: 4800 x 1200 gives factors of 6 and 2.
void tvSetScreenSize(int w, int h) {
  screenScale.sx = static_cast<float>(w) / 800.0f;
  screenScale.sy = static_cast<float>(h) / 600.0f;
  screenScale.set = true;
}

void tvResetScreenScale() {
  screenScale = ScreenScale();
}

// Ignores the monitor count; tvScalePosX and tvScaleSizeX take it into account.
float tvScaleX(float x) {
  EnsureScale();
  return x * screenScale.sx;
}

float tvScaleY(float y) {
  EnsureScale();
  return y * screenScale.sy;
}

float tvUnscaleY(float y) {
  EnsureScale();
  return y / screenScale.sy;
}

void tvScaleXY(float x, float y, int* outX, int* outY) {
  EnsureScale();
  if (outX) *outX = static_cast<int>(x * screenScale.sx);
  if (outY) *outY = static_cast<int>(y * screenScale.sy);
}

// in and out may be the same rectangle, as no field is read after it has been written.
void tvScaleRect(const QRect* in, QRect* out) {
  if (!in || !out) return;
  EnsureScale();
  out->x = static_cast<int>(static_cast<float>(in->x) * screenScale.sx);
  out->width = static_cast<int>(static_cast<float>(in->width) * screenScale.sx);
  out->y = static_cast<int>(static_cast<float>(in->y) * screenScale.sy);
  out->height = static_cast<int>(static_cast<float>(in->height) * screenScale.sy);
}

// With three monitors the virtual screen is the middle third of one 2400 wide, so x = 0 lands at a
// third of the window and x = -800 at its left edge. With two it fills the left half.
float tvScalePosX(float x) {
  EnsureScale();
  int mon = Monitors();
  if (mon == 3) return (x + 800.0f) / 3.0f * screenScale.sx;
  if (mon == 2) return x * screenScale.sx / 2.0f;
  return x * screenScale.sx;
}

// The inverse of tvScalePosX, so the two must change together: with a factor of 6 on three
// monitors, 1800 / 6 * 3 - 800 = 100.
float tvUnscalePosX(float x) {
  EnsureScale();
  int mon = Monitors();
  if (mon == 3) return x / screenScale.sx * 3.0f - 800.0f;
  if (mon == 2) return x / screenScale.sx * 2.0f;
  return x / screenScale.sx;
}

float tvScaleSizeX(float w) {
  EnsureScale();
  const int mon = Monitors();
  return w * screenScale.sx / static_cast<float>(mon < 1 ? 1 : mon);
}

void tvSetMultiviewHook(RMultiviewHook hook) {
  multiviewHook = hook;
}

RMultiview* tvGetMultiview() {
  return multiviewHook ? multiviewHook() : nullptr;
}

void tvSetMenuAutoJoinHook(RAutoJoinHook hook) {
  menuAutoJoinHook = hook;
}

RAutoJoin* tvGetMenuAutoJoin() {
  return menuAutoJoinHook ? menuAutoJoinHook() : nullptr;
}

void tvSetKeyDownHook(RKeyDownHook hook) {
  keyDownHook = hook;
}

// Only the low byte reaches the hook, so 0x141 asks about key 0x41.
bool tvHookIsKeyDown(int code) {
  return keyDownHook ? keyDownHook(code & 0xff) : false;
}

// Needs an existing data folder in the working directory and creates none itself.
bool tvMakeDataFolder(const char* name) {
  std::error_code e;
  if (!name || !std::filesystem::is_directory("data", e)) return false;
  const std::filesystem::path folder = std::filesystem::path("data") / name;
  std::filesystem::create_directories(folder, e);
  // create_directories returns false for a folder that was already there, so the folder itself is
  // checked instead.
  return std::filesystem::is_directory(folder, e);
}
