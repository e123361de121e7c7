#include "apps/tovik/tvmenu.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "apps/tovik/rbutton.h"
#include "apps/tovik/rmenu.h"
#include "apps/tovik/rprop.h"
#include "apps/tovik/rslidemotion.h"
#include "apps/tovik/tvcredits.h"
#include "apps/tovik/tvselect.h"
#include "apps/tovik/tvframe.h"
#include "apps/tovik/tvlobby.h"
#include "apps/tovik/tvmenulinks.h"
#include "apps/tovik/tvoptions.h"
#include "apps/tovik/tvresults.h"
#include "apps/tovik/uslideshow.h"
#include "naxo/app/qapp.h"
#include "naxo/app/qbitmap.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qfont.h"
#include "naxo/app/qimage.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qwidgethelp.h"
#include "naxo/app/qxwindow.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qlanguage.h"
#include "naxo/core/qrandom.h"
#include "naxo/core/qsystem.h"
#include "naxo/core/qtimer.h"
#include "naxo/core/qmemory.h"
#include "naxo/net/qnmessage.h"
#include "naxo/app/qstringdialog.h"
#include "naxo/app/qtextdialog.h"
#include "sim/console/rconsole.h"
#include "sim/net/rmultiview.h"
#include "sim/present/qmovie.h"
#include "sim/present/qsample.h"
#include "sim/present/qsamplesetup.h"
#include "sim/present/rmusicmanager.h"
#include "sim/race/rmultiviewglue.h"
#include "sim/race/tv.h"
#include "zq/texture/dbitmaptexture.h"
#include "zq/texture/dtexfont.h"

namespace {

constexpr const char* kFontNames[3] = {"data/fonts/din14", "data/fonts/realvirtue40",
                                       "data/fonts/arial24"};
constexpr const char* kVersion = "0.8.12";

struct Item {
  const char* key;
  const char* text;
};
// The main menu's items in action order, with the English texts the locale
// table may replace.
constexpr std::array<Item, TV_MENU_ITEMS> kItems = {{
    {"menu.free_driving", "Free driving"},
    {"menu.quick_race", "Quick race"},
    {"menu.host_multiplayer_game", "Host multiplayer game"},
    {"menu.join_multiplayer_game", "Join multiplayer game"},
    {"menu.lobby", "Lobby"},
    {"menu.select_car", "Select car"},
    {"menu.select_track", "Select track"},
    {"menu.options", "Options"},
    {"menu.view_replay", "View replay"},
    {"menu.documentation", "Documentation"},
    {"menu.credits", "Credits"},
    {"menu.exit", "Exit"},
}};

struct Menus {
  QInfo* ini = nullptr;
  std::unique_ptr<RMenu> menu;
  std::array<std::unique_ptr<QFont>, 3> fonts;
  std::unique_ptr<DBitMapTexture> background;
  std::unique_ptr<DBitMapTexture> logo;
  std::unique_ptr<QLanguage> language;
  std::unique_ptr<QLanguage> english;
  // The slideshow, on while data/images/menu_overlay.tga exists.
  std::unique_ptr<DBitMapTexture> overlay;
  std::unique_ptr<USlideShow> slides;
  std::unique_ptr<DBitMapTexture> previous;
  // The current and the previous slide's slow motion (slideshow only).
  std::unique_ptr<RSlideMotion> motion;
  std::unique_ptr<RSlideMotion> previousMotion;
  // The turning wheel behind the items.
  std::unique_ptr<DBitMapTexture> wheel;
  bool wheelRunning = false;
  int wheelStart = 0;
  // The background movie: its frames go through one bitmap into one texture.
  std::unique_ptr<QMovie> movie;
  std::unique_ptr<QBitMap> movieFrame;
  std::unique_ptr<DBitMapTexture> movieTexture;
  std::unique_ptr<QSample> movieSound;
  int movieStart = 0;
  float movieRate = 25;
  int movieShown = -1;
  // The menu's songs and the console that takes command lines from the network.
  std::unique_ptr<RMusicManager> music;
  std::unique_ptr<RConsole> console;
  // The multiview link's timer: a slave's retries, a master's service.
  // When the main menu was entered (the stability test's time in the menu).
  int enteredAt = 0;
};
Menus menus;
QRandom slideRandom;

// The one slide loader: its thread, the path it reads, the picture it read,
// and the flag it raises only once the picture is in place.
struct SlideLoader {
  std::thread thread;
  std::string path;
  std::unique_ptr<QImage> image;
  std::atomic<bool> ready{false};
  bool busy = false;
};
SlideLoader loader;
int slideFileNumber = 0;

// The screen saver's count outlives the menus being closed and opened.
QTimer saverTimer;
int (*menuClock)() = nullptr;
int saverStart = 0;

int MenuNow() {
  if (menuClock) return menuClock();
  if (!saverTimer.IsRunning()) saverTimer.Start();
  return saverTimer.GetMilliSeconds();
}

}  // namespace

// The locale text of the key, or the English default.
const char* tvMenuText(const char* key, const char* def) {
  if (!menus.language) return def;
  const char* v = menus.language->GetStr(key, def);
  // A table with a parent answers the "?key?" marker for a key neither has.
  const size_t n = strlen(key);
  if (v[0] == '?' && !strncmp(v + 1, key, n) && v[n + 1] == '?' && v[n + 2] == '\0') return def;
  return v;
}

namespace {

const char* MenuText(const char* key, const char* def) {
  return tvMenuText(key, def);
}

void StopLoader() {
  if (loader.thread.joinable()) loader.thread.join();
  loader.busy = false;
  loader.ready = false;
  loader.image.reset();
}

void FreeMovie();
void LoadBgrMovie(const char* path);

void NextSlideShow() {
  if (!menus.slides) return;
  slideFileNumber++;
  char path[64];
  snprintf(path, sizeof path, "data/gui/slideshow%d.txt", slideFileNumber);
  if (!QFileExists(path) && slideFileNumber != 1) {
    slideFileNumber = 1;
    snprintf(path, sizeof path, "data/gui/slideshow%d.txt", slideFileNumber);
  }
  menus.slides->Load(path);
}

void StepSlideShow() {
  if (!menus.slides) return;
  if (!loader.busy && menus.slides->Step() && menus.slides->GetCount() > 0) {
    const int next = (menus.slides->GetIndex() + 1) % menus.slides->GetCount();
    loader.path = std::string("data/gui/") + menus.slides->GetItem(next).name.cstr();
    loader.ready = false;
    loader.busy = true;
    loader.thread = std::thread([] {
      // A movie slide is opened on the main thread; only pictures are read here.
      if (!strstr(loader.path.c_str(), ".avi"))
        loader.image = std::make_unique<QImage>(loader.path.c_str());
      loader.ready = true;
    });
  }
  if (!loader.busy || !loader.ready) return;
  loader.thread.join();
  loader.busy = false;
  loader.ready = false;
  std::unique_ptr<QImage> image = std::move(loader.image);
  const bool movie = strstr(loader.path.c_str(), ".avi") != nullptr;
  if (!movie && (!image || !image->IsRead())) {
    // A slide that cannot be read leaves the picture that is shown.
    qwarn("Menu slideshow: can't load '%s'; keeping the current picture", loader.path.c_str());
    return;
  }
  // A slide that is a movie plays in place of a picture.
  FreeMovie();
  if (strstr(loader.path.c_str(), ".avi")) {
    LoadBgrMovie(loader.path.c_str());
    return;
  }
  menus.previous = std::move(menus.background);
  menus.background = std::make_unique<DBitMapTexture>(image.get());
  // The picture going out keeps moving as it did; the new one moves its own way.
  menus.previousMotion->CopyFrom(*menus.motion);
  menus.motion->Randomize(&slideRandom);
}

void LoadLocale() {
  // A language chosen on the language screen.
  char chosen[64] = "";
  if (menus.ini) menus.ini->GetString("ini.locale_uc", chosen, "");
  if (chosen[0] && QIsPlainName(chosen)) {
    tvMenuLoadLanguage(chosen);
    return;
  }
  char locale[128];
  if (menus.ini)
    menus.ini->GetString("ini.locale", locale, "tovik_english.txt");
  else
    snprintf(locale, sizeof locale, "%s", "tovik_english.txt");
  // The name comes from the ini: it stays inside the locale folder.
  if (!QIsPlainName(locale)) snprintf(locale, sizeof locale, "%s", "tovik_english.txt");
  char path[256];
  snprintf(path, sizeof path, "data/locale/%s", locale);
  menus.language = std::make_unique<QLanguage>(path, QLanguage::GROUPS);
  if (strcmp(locale, "tovik_english.txt") != 0) {
    menus.english = std::make_unique<QLanguage>("data/locale/tovik_english.txt", QLanguage::GROUPS);
    menus.language->SetParent(menus.english.get());
  }
}

}  // namespace

void tvMenuLoadLanguage(const char* name) {
  // Only plain names: the file stays inside the locale folder.
  if (!name || !QIsPlainName(name)) return;
  char path[256];
  snprintf(path, sizeof path, "data/locale/tovik_%s.txt", name);
  menus.language = std::make_unique<QLanguage>(path, QLanguage::GROUPS);
  if (strcmp(name, "english") != 0) {
    if (!menus.english)
      menus.english = std::make_unique<QLanguage>("data/locale/tovik_english.txt", QLanguage::GROUPS);
    menus.language->SetParent(menus.english.get());
  }
}

namespace {

// The multiview link when this simulator is a slave of another, else null.
RMultiview* MultiviewSlave() {
  RMultiview* mv = tvGetMultiview();
  return mv && mv->HasClient() ? mv : nullptr;
}

QShell* Shell() {
  QApp* app = QCurrentApp();
  return app ? app->GetShell() : nullptr;
}

int IniInt(const char* key, int def) {
  return menus.ini ? menus.ini->GetInt(key, def) : def;
}

// Where and how a texture is drawn in 2D: its centre in top-down pixels of
// the shell, its size, a turn about the screen's normal and the two tilts
// (seen straight on, a tilt narrows the picture), the scales and the alpha.
struct Quad {
  float cx = 0, cy = 0, w = 0, h = 0;
  float rotation[3] = {0, 0, 0};
  float scale[3] = {1, 1, 1};
  float alpha = 1;
};

void DrawQuad(DTexture* tex, const Quad& q) {
  QShell* shell = Shell();
  if (!tex || !shell || !shell->GetCanvas()) return;
  QCanvas* cv = shell->GetCanvas();
  cv->Select();
  cv->Set2D();
  constexpr float kRad = 3.14159265f / 180.0f;
  const float hw = q.w / 2 * q.scale[0] * std::cos(q.rotation[1] * kRad);
  const float hh = q.h / 2 * q.scale[1] * std::cos(q.rotation[0] * kRad);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glTranslatef(q.cx, static_cast<float>(cv->GetHeight()) - q.cy, 0);
  glRotatef(q.rotation[2], 0, 0, 1);
  tex->Select();
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glColor4f(1, 1, 1, q.alpha);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 1);
  glVertex2f(-hw, hh);
  glTexCoord2f(1, 1);
  glVertex2f(hw, hh);
  glTexCoord2f(1, 0);
  glVertex2f(hw, -hh);
  glTexCoord2f(0, 0);
  glVertex2f(-hw, -hh);
  glEnd();
  glPopMatrix();
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glColor4f(1, 1, 1, 1);
}

// A texture over the rectangle of the shell (top-down pixels), in 2D.
void DrawTexture(DTexture* tex, float x, float y, float w, float h, float alpha) {
  Quad q;
  q.cx = x + w / 2;
  q.cy = y + h / 2;
  q.w = w;
  q.h = h;
  q.alpha = alpha;
  DrawQuad(tex, q);
}

// The background picture, moving as its slide motion says (null: still). It
// fills one monitor's share of the window in the middle; with two monitors it
// is shown on both.
void DrawBackground(DTexture* tex, RSlideMotion* motion, float alpha) {
  QShell* shell = Shell();
  if (!shell) return;
  const int monitors = std::max(1, IniInt("resolution.monitors", 1));
  Quad q;
  q.w = static_cast<float>(shell->GetWidth()) / static_cast<float>(monitors);
  q.h = static_cast<float>(shell->GetHeight());
  q.cx = static_cast<float>(shell->GetWidth()) / 2;
  q.cy = q.h / 2;
  q.alpha = alpha;
  if (motion) {
    motion->Update();
    for (int i = 0; i < 3; i++) {
      q.rotation[i] = motion->rotation[i];
      q.scale[i] = motion->scale[i];
    }
  }
  if (monitors != 2) {
    DrawQuad(tex, q);
    return;
  }
  const float middle = q.cx;
  q.cx = middle - q.w / 2;
  DrawQuad(tex, q);
  q.cx = middle + q.w / 2;
  DrawQuad(tex, q);
}

void FreeMovie() {
  if (menus.movieSound) menus.movieSound->Stop();
  menus.movieSound.reset();
  menus.movieTexture.reset();
  menus.movieFrame.reset();
  menus.movie.reset();
  menus.movieShown = -1;
}

// A looping movie behind the items, with its sound (the same name as .wav,
// else .mp3) played once when there is one.
void LoadBgrMovie(const char* path) {
  if (!path || !*path) return;
  FreeMovie();
  auto movie = std::make_unique<QMovie>(path);
  if (!movie->IsOpen()) {
    qwarn("Menu: can't play the background movie '%s'", path);
    return;
  }
  menus.movieRate = menus.ini ? menus.ini->GetFloat("menu.movie_fps", 25) : 25;
  if (menus.movieRate <= 0) menus.movieRate = 25;
  menus.movieFrame = std::make_unique<QBitMap>(32, movie->GetWidth(), movie->GetHeight());
  menus.movieFrame->SetAlpha(255);
  movie->GetFrame(menus.movieFrame.get());
  menus.movieTexture = std::make_unique<DBitMapTexture>(menus.movieFrame.get());
  movie->SetRange(-1, -1);
  menus.movie = std::move(movie);
  std::string sound = path;
  const size_t slash = sound.find_last_of('/');
  const size_t dot = sound.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    const std::string base = sound.substr(0, dot);
    sound = base + ".wav";
    if (!QFileExists(sound.c_str())) sound = base + ".mp3";
  }
  qdbg("LoadBgrMovie: movie audio %s?\n", sound.c_str());
  if (QFileExists(sound.c_str())) {
    menus.movieSound = std::make_unique<QSample>(sound.c_str(), QSample::SOUND_2D);
    if (menus.movieSound->IsOK()) menus.movieSound->Play(nullptr, 1.0f);
  }
  // The first frames are already behind: the movie starts 200 ms in.
  menus.movieStart = MenuNow() - 200;
}

// Shows the frame of this moment; past the last frame the movie starts over.
void UpdateMenuMovie() {
  if (!menus.movie) return;
  int frame = static_cast<int>(static_cast<float>(MenuNow() - menus.movieStart) /
                               (1000.0f / menus.movieRate));
  if (frame > menus.movie->GetLastFrame()) {
    menus.movieStart = MenuNow();
    frame = 0;
  }
  if (frame == menus.movieShown) return;
  menus.movie->SetFrame(frame);
  if (menus.movie->GetFrame(menus.movieFrame.get()))
    menus.movieTexture->SetBitMap(menus.movieFrame.get());
  menus.movieShown = frame;
}

void PaintMenuMovie() {
  QShell* shell = Shell();
  if (!menus.movieTexture || !shell) return;
  Quad q;
  q.w = tvScaleSizeX(800) * (menus.ini ? menus.ini->GetFloat("menu.bgr_scale_x", 1) : 1);
  q.h = tvScaleY(600) * (menus.ini ? menus.ini->GetFloat("menu.bgr_scale_y", 1) : 1);
  q.cx = static_cast<float>(shell->GetWidth()) / 2;
  q.cy = static_cast<float>(shell->GetHeight()) / 2;
  // With two monitors the movie stands in the middle of the left one.
  if (IniInt("resolution.monitors", 1) == 2) q.cx -= static_cast<float>(shell->GetWidth()) / 4;
  q.alpha = menus.ini ? menus.ini->GetFloat("menu.bgr_opacity", 0.75f) : 0.75f;
  DrawQuad(menus.movieTexture.get(), q);
}

void CreateWheel() {
  menus.wheel.reset();
  menus.wheelRunning = false;
  QImage image("data/images/wheel.tga");
  if (!image.IsRead()) return;
  // Switched off, the wheel is there but shows nothing.
  if (menus.ini && !menus.ini->GetBool("menu.wheel", true)) image.Clear();
  menus.wheel = std::make_unique<DBitMapTexture>(&image);
}

// One turn every 36 s, clockwise, left of the items and faint.
void PaintWheel() {
  QShell* shell = Shell();
  if (!menus.wheel || menus.movie || !shell || MultiviewSlave()) return;
  if (!menus.wheelRunning) {
    menus.wheelRunning = true;
    menus.wheelStart = MenuNow();
  }
  Quad q;
  q.w = tvScaleSizeX(550);
  q.h = tvScaleY(550);
  q.cx = tvScaleSizeX(60);
  q.cy = static_cast<float>(shell->GetHeight()) / 2 + tvScaleY(20);
  q.rotation[2] = -static_cast<float>(MenuNow() - menus.wheelStart) * 0.01f;
  q.alpha = 0.25f;
  DrawQuad(menus.wheel.get(), q);
}

void MakeTitle() {
  char role[64];
  if (menus.ini)
    menus.ini->GetString("machine.role", role, "");
  else
    role[0] = '\0';
  const char* format = MenuText("menu.title", "Tovik %s %s");
  // The locale text fills in the version and the role for its "%s" marks;
  // it is never handed to printf, so no other mark can read anything.
  const char* values[2] = {kVersion, role};
  std::string title;
  int used = 0;
  for (const char* p = format; *p; p++) {
    if (p[0] == '%' && p[1] == 's') {
      if (used < 2) title += values[used++];
      p++;
    } else if (p[0] == '%' && p[1] == '%') {
      title += '%';
      p++;
    } else {
      title += *p;
    }
  }
  tvSetMenuTitle(title.c_str());
}

}  // namespace

void tvBuildMainMenu() {
  RMenu* menu = menus.menu.get();
  menu->Clear();
  DTexFont* font = tvGetMenuTexFont(0);
  // A slave waits for its master: one item that shows the link's state.
  if (MultiviewSlave()) {
    menu->Add("Multiview slave", Shell(), font);
    return;
  }
  for (const Item& item : kItems)
    menu->Add(MenuText(item.key, item.text), Shell(), font);
}

int tvMenuNow() {
  return MenuNow();
}

QInfo* tvGetMenuIni() {
  return menus.ini;
}

bool tvMenuIsOpen() {
  return menus.menu != nullptr;
}

RMenu* tvGetMenu() {
  return menus.menu.get();
}

QFont* tvGetMenuFont(int index) {
  return index >= 0 && index < 3 ? menus.fonts[static_cast<size_t>(index)].get() : nullptr;
}

DTexFont* tvGetMenuTexFont(int index) {
  QFont* f = tvGetMenuFont(index);
  return f ? f->GetTexFont() : nullptr;
}

void tvAtAppExit(void (*proc)()) {
  static QApp* app = nullptr;
  static std::vector<void (*)()> registered;
  QApp* current = QCurrentApp();
  if (!current || !proc) return;
  if (current != app) {
    app = current;
    registered.clear();
  }
  if (std::find(registered.begin(), registered.end(), proc) != registered.end()) return;
  if (current->AddCleanupProc(proc)) registered.push_back(proc);
}

bool tvMenuOpen(QInfo* mainIni) {
  menus.ini = mainIni;
  QShell* shell = Shell();
  if (!shell) return false;
  // Closing the window inside a menu ends the program from there.
  tvAtAppExit([] {
    tvDestroyLowButtons();
    tvMenuClose();
  });
  tvPlayMenuMusic();
  // The race's idle work is not the menus'.
  QCurrentApp()->SetIdleProc(nullptr);
  tvSetScreenSize(shell->GetWidth(), shell->GetHeight());
  menus.menu = std::make_unique<RMenu>();
  tvRefreshStats();
  LoadLocale();
  QImage picture("data/images/menu_bgr.jpg");
  if (!picture.IsRead()) {
    // The menus cannot be shown; the caller reports it and goes on without them.
    qerr("Can't load menu background image");
    tvMenuClose();
    return false;
  }
  menus.background = std::make_unique<DBitMapTexture>(&picture);
  if (QFileExists("data/images/menu_overlay.tga")) {
    QImage overlay("data/images/menu_overlay.tga");
    if (overlay.IsRead()) {
      menus.overlay = std::make_unique<DBitMapTexture>(&overlay);
      menus.slides = std::make_unique<USlideShow>(MenuNow);
      menus.motion = std::make_unique<RSlideMotion>(MenuNow);
      menus.previousMotion = std::make_unique<RSlideMotion>(MenuNow);
      NextSlideShow();
    }
  }
  CreateWheel();
  char movie[256];
  if (mainIni)
    mainIni->GetString("menu.bgr", movie, "");
  else
    movie[0] = '\0';
  if (movie[0]) LoadBgrMovie((std::string("data/movies/") + movie).c_str());
  QImage logo("data/images/logo.tga");
  if (logo.IsRead()) menus.logo = std::make_unique<DBitMapTexture>(&logo);
  for (size_t i = 0; i < menus.fonts.size(); i++) {
    if (menus.fonts[i]) continue;
    auto font = std::make_unique<QFont>(kFontNames[i]);
    if (!font->Create() || !font->GetTexFont()) {
      // A menu without its font would draw nothing (and the widgets need one).
      qerr("tvMenuOpen(); menu font '%s' is missing", kFontNames[i]);
      tvMenuClose();
      return false;
    }
    font->SetScale(tvScaleSizeX(1), tvScaleY(1));
    menus.fonts[i] = std::move(font);
  }
  // Command lines from the network (only from the hosts the console allows).
  if (mainIni) {
    menus.console = RConsoleFromIni(mainIni);
    menus.console->SetFont(tvGetMenuTexFont(0));
  }
  const bool showButtons = IniInt("menu.show_buttons", 0) != 0;
  tvShowButtons(showButtons);
  menus.menu->SetBase(0, showButtons ? 0 : shell->GetHeight() + 10);
  return true;
}

void tvMenuClose() {
  if (menus.music) menus.music->Stop();
  menus.music.reset();
  menus.console.reset();
  FreeMovie();
  menus.wheel.reset();
  menus.wheelRunning = false;
  menus.motion.reset();
  menus.previousMotion.reset();
  StopLoader();
  menus.slides.reset();
  menus.overlay.reset();
  menus.previous.reset();
  menus.menu.reset();
  menus.background.reset();
  menus.logo.reset();
  menus.language.reset();
  menus.english.reset();
  for (auto& f : menus.fonts)
    f.reset();
  tvDropMenuGlobalInfo();
}

void tvSetMenuTitle(const char* text) {
  if (menus.menu) menus.menu->SetTitle(text);
}

void tvPaintMenuText(int font, const char* text, int x, int y) {
  DTexFont* f = tvGetMenuTexFont(font);
  QShell* shell = Shell();
  if (!f || !text || !shell) return;
  QCanvas* cv = shell->GetCanvas();
  cv->Select();
  cv->Set2D();
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  f->SetColor(QColor(255, 255, 255, 255));
  f->Paint(text, tvScalePosX(static_cast<float>(x)),
           static_cast<float>(cv->GetHeight()) - tvScaleY(static_cast<float>(y)) - f->GetHeight());
  glDisable(GL_BLEND);
}

void tvPaintMenuScreen(int flags) {
  QShell* shell = Shell();
  if (!shell) return;
  if (!(flags & 2)) {
    shell->GetCanvas()->Select();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const float w = static_cast<float>(shell->GetWidth());
    const float h = static_cast<float>(shell->GetHeight());
    if (!menus.overlay) {
      DrawBackground(menus.background.get(), nullptr, 1.0f);
    } else {
      DrawBackground(menus.background.get(), menus.motion.get(), 1.0f);
      // The picture before fades out over one second.
      const float a = 1.0f - static_cast<float>(menus.motion->GetElapsed()) * 0.001f;
      if (menus.previous && a > 0)
        DrawBackground(menus.previous.get(), menus.previousMotion.get(), a);
      DrawTexture(menus.overlay.get(), 0, 0, w, h, 1.0f);
      PaintWheel();
      UpdateMenuMovie();
      PaintMenuMovie();
    }
  }
  if (menus.menu && IniInt("menu.show_title", 1) != 0 && *menus.menu->GetTitle())
    tvPaintMenuText(1, menus.menu->GetTitle(), 20, 545);
  if (flags & 1) {
    QCanvas* cv = shell->GetCanvas();
    QRect panel;
    const QRect virt(0, 66, 800, 469);
    tvScaleRect(&virt, &panel);
    cv->SetBlendMode(1);
    cv->SetColor(0, 0, 0, 128);
    cv->Rectfill(&panel);
    cv->SetBlendMode(0);
  }
}

void tvPaintMenuLogo() {
  if (IniInt("menu.show_logo", 1) == 0 || !menus.logo) return;
  QShell* shell = Shell();
  if (!shell) return;
  // Right of the items on the main monitor, whichever monitor that is.
  const int monitors = IniInt("resolution.monitors", 1);
  const float p = monitors == 2 ? -70.0f : monitors == 3 ? -470.0f : 330.0f;
  Quad q;
  q.w = tvScaleSizeX(70);
  q.h = tvScaleY(70);
  q.cx = static_cast<float>(shell->GetWidth()) / 2 + tvScalePosX(p);
  q.cy = static_cast<float>(shell->GetHeight()) / 2 - tvScaleY(270);
  DrawQuad(menus.logo.get(), q);
}

void tvPlayMenuMusic() {
  if (!menus.ini) return;
  // The menus may come before any race has started the sound system.
  QSampleSetup(menus.ini, "audio");
  if (!menus.music) {
    menus.music = std::make_unique<RMusicManager>(menus.ini);
    menus.music->Load();
  }
  menus.music->PlayRandom(RMusicManager::MENU);
}

RMusicManager* tvGetMenuMusic() {
  return menus.music.get();
}

RConsole* tvGetMenuConsole() {
  return menus.console.get();
}

void tvMenuIdle() {
  if (menus.music && menus.music->IsSongEnded()) menus.music->PlayNext();
  QSampleUpdate();
  StepSlideShow();
}

void tvStepSlideShow() {
  StepSlideShow();
}

bool tvSlideLoading() {
  return loader.busy;
}

bool tvSlideShowOn() {
  return menus.slides != nullptr;
}

void tvSetMenuClock(int (*clock)()) {
  menuClock = clock;
}

void tvRestartScreenSaver() {
  saverStart = MenuNow();
}

void tvPaintMainMenu() {
  const int saver = IniInt("menu.screen_saver", 0);
  if (saver > 0 && (MenuNow() - saverStart) / 1000 > saver) {
    if (QShell* shell = Shell()) shell->GetCanvas()->Select();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!QEventPending()) QSleep(500);
    return;
  }
  if (menus.menu) {
    tvPaintMenuScreen(0);
    if (!MultiviewSlave() && IniInt("menu.show_logo", 1) == 1) tvPaintMenuLogo();
    if (IniInt("menu.show_stats", 0) != 0) RMenuStats();
  } else if (QShell* shell = Shell()) {
    shell->GetCanvas()->Select();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  tvPaintWidgets();
  if (menus.console && menus.ini && menus.ini->GetBool("menu.show_console", false))
    menus.console->Paint();
  // A multiview slave shows its link on its one item; an auto-join slave gets a line.
  if (const char* status = tvMenuLinksStatus(); *status && !MultiviewSlave())
    tvPaintMenuText(0, status, 225, 290);
}

void tvMenuSwap() {
  QShell* shell = Shell();
  if (shell && shell->GetXWindow()) shell->GetXWindow()->Swap();
}

void tvHideMenuItems() {
  if (menus.menu) menus.menu->ShowItems(false);
}

void tvShowMenuItems() {
  if (menus.menu) menus.menu->ShowItems(true);
}

void DoRace(bool keepRace, bool writeSettings) {
  qdbg("DoRace\n");
  if (menus.console) menus.console->Printf("DoRace\n");
  // A master's slaves get the race and its start before this simulator loads it.
  tvMenuLinksStartSlaves();
  QInfo* ini = menus.ini;
  // The stability test races on the settings as they are.
  if (!writeSettings || !ini || ini->GetInt("stability.test_inout", 0) != 0) return;
  ini->SetInt("multiplayer.allow_remote", 1);
  ini->SetString("multiplayer.server", "localhost");
  if (!keepRace) {
    for (const char* key : {"race.ai_cars", "race.laps", "race.max_time_race", "race.qualify_laps",
                            "race.qualify_time", "multiplayer.audience"})
      ini->SetInt(key, 0);
    ini->SetInt("race.expected_cars", 1);
    ini->SetInt("multiplayer.expected_clients", 1);
  }
  if (!ini->Write()) qwarn("DoRace(); can't write the main ini");
}

void tvHostGame() {
  QInfo* ini = menus.ini;
  if (!ini) return;
  ini->SetInt("multiplayer.allow_remote", 1);
  ini->SetString("multiplayer.server", "localhost");
  if (!ini->Write()) qwarn("tvHostGame(); can't write the main ini");
}

namespace {

// A server name as a host: letters, digits, '.', '-', '_' and ':' (no blank,
// no control character, nothing the ini would read as its own syntax).
bool IsHostName(const char* name) {
  if (!name || !*name) return false;
  for (const char* p = name; *p; p++) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (!std::isalnum(c) && c != '.' && c != '-' && c != '_' && c != ':') return false;
  }
  return true;
}

}  // namespace

bool tvJoinGame() {
  QInfo* ini = menus.ini;
  if (!ini) return false;
  char name[256];
  ini->GetString("multiplayer.server", name, "localhost");
  if (ini->GetInt("multiplayer.use_remote_server", 0) != 0) {
    ini->GetString("multiplayer.server_remote", name, "localhost");
  } else {
    // 1 is OK; a cancel keeps the main menu.
    if (QRunStringDialog("Join network game", "Enter server name", name, sizeof name) != 1)
      return false;
  }
  if (!IsHostName(name)) {
    qwarn("Join network game: '%s' is not a server name", name);
    return false;
  }
  ini->SetInt("multiplayer.allow_remote", 0);
  ini->SetString("multiplayer.server", name);
  if (!ini->Write()) qwarn("tvJoinGame(); can't write the main ini");
  if (QShell* shell = Shell()) shell->GetCanvas()->Select();
  return true;
}

bool tvRunMenuAction(int action) {
  switch (action) {
    case TV_MENU_FREE_DRIVING:
      DoRace(false, true);
      return false;
    case TV_MENU_QUICK_RACE:
      tvHideMenuItems();
      if (tvQuickRace()) {
        // The race runs on the settings just written.
        DoRace(true, true);
        return false;
      }
      tvShowMenuItems();
      MakeTitle();
      tvRestartScreenSaver();
      return true;
    case TV_MENU_VIEW_REPLAY:
      tvHideMenuItems();
      // A chosen replay is played on the race that follows.
      if (tvSelectReplay()) return false;
      tvShowMenuItems();
      MakeTitle();
      tvRestartScreenSaver();
      return true;
    case TV_MENU_HOST:
      tvHostGame();
      return false;
    case TV_MENU_JOIN:
      return !tvJoinGame();
    case TV_MENU_DOCUMENTATION:
    case TV_MENU_CREDITS:
      tvHideMenuItems();
      if (action == TV_MENU_CREDITS)
        tvCredits();
      else
        tvDocumentation();
      tvShowMenuItems();
      MakeTitle();
      tvRestartScreenSaver();
      return true;
    case TV_MENU_SELECT_CAR:
    case TV_MENU_SELECT_TRACK:
      tvHideMenuItems();
      if (action == TV_MENU_SELECT_CAR)
        tvSelectCar();
      else
        tvSelectTrack();
      tvShowMenuItems();
      MakeTitle();
      tvRestartScreenSaver();
      return true;
    case TV_MENU_OPTIONS:
      tvHideMenuItems();
      tvSetupMenu(menus.ini);
      tvShowMenuItems();
      MakeTitle();
      tvRestartScreenSaver();
      return true;
    case TV_MENU_LOBBY:
      // The lobby returns true when a race of the list server is to start.
      if (tvLobby()) return false;
      tvRestartScreenSaver();
      return true;
    case TV_MENU_EXIT:
      return false;
    default:
      // The screens behind the other items are not part of this program yet.
      if (action >= 0 && action < TV_MENU_ITEMS)
        qwarn("Menu: '%s' is not available", kItems[static_cast<size_t>(action)].text);
      return true;
  }
}

bool tvMainMenu() {
  if (!menus.menu) return false;
  tvBuildMainMenu();
  menus.menu->StartAnimation();
  return tvMainMenuLoop();
}

namespace {

int MenuLoop(void (*paint)(), int (*onClick)(const QEvent* event, void* user),
             int (*pass)(void* user), void (*onKey)(const QEvent* event), void* user) {
  QApp* app = QCurrentApp();
  if (!app) return -1;
  for (;;) {
    tvMenuIdle();
    if (pass)
      if (const int answer = pass(user)) return answer;
    paint();
    tvMenuSwap();
    const int wait = IniInt("menu.wait", 0);
    if (wait > 0) QSleep(wait);
    bool idle = true;
    while (QEventPending()) {
      idle = false;
      app->ProcessEvent();
      const QEvent* e = app->GetCurrentEvent();
      if (e->type == QEVENT_KEY_PRESS && onKey) onKey(e);
      if (e->type != QEVENT_CLICK) continue;
      if (const int answer = onClick(e, user)) return answer;
    }
    // The menus redraw every frame; without input the application's idle
    // work runs and they rest a little.
    if (idle) {
      if (QApp::IdleProc proc = app->GetIdleProc()) proc();
      QSleepMicro(10000);
    }
  }
}

// A multiview slave's one item shows whether its master is there.
void ShowSlaveStatus() {
  if (RButton* status = menus.menu ? menus.menu->GetButton(0) : nullptr)
    status->SetText(tvMenuLinksStatus());
}

int RemoteCommands();

// The main menu's own work each pass: the multiview link and the command
// lines that came from the network. 1 when a race is to start, 2 to leave.
int MainMenuPass(void*) {
  // A master's start begins the race here: a multiview slave shows it, an auto-join slave
  // joins it (its settings are written already).
  if (tvMenuLinksPass() == TV_LINK_RACE) {
    RMultiview* mv = tvGetMultiview();
    DoRace(false, mv && mv->HasClient());
    return 1;
  }
  if (MultiviewSlave()) ShowSlaveStatus();
  // The stability test goes in and out of races by itself.
  if (IniInt("stability.test_inout", 0) != 0 &&
      (MenuNow() - menus.enteredAt) / 1000 > IniInt("stability.time_in_menu", 3)) {
    qlog("Stability: entering game");
    DoRace(false, true);
    return 1;
  }
  return RemoteCommands();
}

// Keys of the main menu: N the next slideshow, Shift+M the memory report.
void MainMenuKey(const QEvent* e) {
  if (e->code == 'N') {
    qdbg("Next slideshow\n");
    NextSlideShow();
  } else if (e->code == (QKEY_SHIFT | 'M')) {
    QMessageBox("Memory report", "Dev");
    QMemoryReport(2, nullptr);
  }
}

int RemoteCommands() {
  if (!menus.console) return 0;
  qstring line;
  if (!menus.console->ProcessNetwork(&line) || line.IsEmpty()) return 0;
  std::string text = line.cstr();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.pop_back();
  if (text == "control race") {
    menus.console->Printf("wantToRace\n");
    DoRace(false, false);
    return 1;
  }
  if (text == "control exit") {
    // Read as the words say: the program ends, as through the Exit item.
    return 2;
  }
  if (text == "fullscreen") {
    QShell* shell = Shell();
    if (shell && shell->GetXWindow()) shell->GetXWindow()->SetFullScreenMode();
    return 0;
  }
  if (text == "exit") menus.console->Printf("#race_exit\n");
  // "recover motion" and any other line: nothing here.
  return 0;
}

}  // namespace

int tvMenuLoop(void (*paint)(), int (*onClick)(const QEvent* event, void* user), void* user) {
  return MenuLoop(paint, onClick, nullptr, nullptr, user);
}

bool tvMainMenuLoop() {
  if (!QCurrentApp() || !menus.menu) return false;
  MakeTitle();
  tvRestartScreenSaver();
  qlog("Main menu");
  menus.enteredAt = MenuNow();
  const int answer = MenuLoop(tvPaintMainMenu, [](const QEvent* e, void*) {
    // A slave's item only shows the link's state.
    if (MultiviewSlave()) return 0;
    const int action = menus.menu->FindButton(e->target);
    if (action < 0 || tvRunMenuAction(action)) return 0;
    return action == TV_MENU_EXIT ? 2 : 1;
  }, MainMenuPass, MainMenuKey, nullptr);
  return answer == 1;
}
