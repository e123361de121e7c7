#include "apps/tovik/tvmenu.h"

#include <GL/gl.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "apps/tovik/rbutton.h"
#include "apps/tovik/rmenu.h"
#include "apps/tovik/rprop.h"
#include "apps/tovik/tvframe.h"
#include "apps/tovik/tvlobby.h"
#include "apps/tovik/tvmenulinks.h"
#include "apps/tovik/tvoptions.h"
#include "apps/tovik/uslideshow.h"
#include "naxo/app/qapp.h"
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
#include "naxo/core/qsystem.h"
#include "naxo/core/qtimer.h"
#include "sim/net/rmultiview.h"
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
  int fadeStart = 0;
};
Menus menus;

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
// The main menu's own work each pass (the links to other simulators); non-zero leaves.
int (*menuPass)() = nullptr;

int MenuNow() {
  if (menuClock) return menuClock();
  if (!saverTimer.IsRunning()) saverTimer.Start();
  return saverTimer.GetMilliSeconds();
}

// The locale text of the key, or the English default.
const char* MenuText(const char* key, const char* def) {
  if (!menus.language) return def;
  const char* v = menus.language->GetStr(key, def);
  // A table with a parent answers the "?key?" marker for a key neither has.
  const size_t n = strlen(key);
  if (v[0] == '?' && !strncmp(v + 1, key, n) && v[n + 1] == '?' && v[n + 2] == '\0') return def;
  return v;
}

void StopLoader() {
  if (loader.thread.joinable()) loader.thread.join();
  loader.busy = false;
  loader.ready = false;
  loader.image.reset();
}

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
      loader.image = std::make_unique<QImage>(loader.path.c_str());
      loader.ready = true;
    });
  }
  if (!loader.busy || !loader.ready) return;
  loader.thread.join();
  loader.busy = false;
  loader.ready = false;
  std::unique_ptr<QImage> image = std::move(loader.image);
  if (!image || !image->IsRead()) {
    // A slide that cannot be read leaves the picture that is shown.
    qwarn("Menu slideshow: can't load '%s'; keeping the current picture", loader.path.c_str());
    return;
  }
  menus.previous = std::move(menus.background);
  menus.background = std::make_unique<DBitMapTexture>(image.get());
  menus.fadeStart = MenuNow();
}

void LoadLocale() {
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

QShell* Shell() {
  QApp* app = QCurrentApp();
  return app ? app->GetShell() : nullptr;
}

int IniInt(const char* key, int def) {
  return menus.ini ? menus.ini->GetInt(key, def) : def;
}

// A texture over the rectangle of the shell (top-down pixels), in 2D.
void DrawTexture(DTexture* tex, float x, float y, float w, float h, float alpha) {
  QShell* shell = Shell();
  if (!tex || !shell || !shell->GetCanvas()) return;
  QCanvas* cv = shell->GetCanvas();
  cv->Select();
  cv->Set2D();
  const float top = static_cast<float>(cv->GetHeight()) - y;
  tex->Select();
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glColor4f(1, 1, 1, alpha);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 1);
  glVertex2f(x, top);
  glTexCoord2f(1, 1);
  glVertex2f(x + w, top);
  glTexCoord2f(1, 0);
  glVertex2f(x + w, top - h);
  glTexCoord2f(0, 0);
  glVertex2f(x, top - h);
  glEnd();
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glColor4f(1, 1, 1, 1);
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
  for (const Item& item : kItems)
    menu->Add(MenuText(item.key, item.text), Shell(), font);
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

bool tvMenuOpen(QInfo* mainIni) {
  menus.ini = mainIni;
  QShell* shell = Shell();
  if (!shell) return false;
  // The race's idle work is not the menus'.
  QCurrentApp()->SetIdleProc(nullptr);
  tvSetScreenSize(shell->GetWidth(), shell->GetHeight());
  menus.menu = std::make_unique<RMenu>();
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
      NextSlideShow();
    }
  }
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
  const bool showButtons = IniInt("menu.show_buttons", 0) != 0;
  tvShowButtons(showButtons);
  menus.menu->SetBase(0, showButtons ? 0 : shell->GetHeight() + 10);
  return true;
}

void tvMenuClose() {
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
    DrawTexture(menus.background.get(), 0, 0, w, h, 1.0f);
    if (menus.overlay) {
      // The picture before fades out over one second.
      const float a = 1.0f - static_cast<float>(MenuNow() - menus.fadeStart) * 0.001f;
      if (menus.previous && a > 0) DrawTexture(menus.previous.get(), 0, 0, w, h, a);
      DrawTexture(menus.overlay.get(), 0, 0, w, h, 1.0f);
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
  const float w = tvScaleSizeX(70);
  const float h = tvScaleY(70);
  DrawTexture(menus.logo.get(), tvScalePosX(400 + 330) - w / 2, tvScaleY(300 - 270) - h / 2, w, h,
              1.0f);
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
    tvPaintMenuLogo();
  } else if (QShell* shell = Shell()) {
    shell->GetCanvas()->Select();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  tvPaintWidgets();
  if (const char* status = tvMenuLinksStatus(); *status) tvPaintMenuText(0, status, 225, 290);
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
  tvMenuLinksStartSlaves();
  QInfo* ini = menus.ini;
  if (!writeSettings || !ini) return;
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

bool tvRunMenuAction(int action) {
  switch (action) {
    case TV_MENU_FREE_DRIVING:
      DoRace(false, true);
      return false;
    case TV_MENU_OPTIONS:
      // The graphics options until the setup menu that offers them all is there.
      tvSetupGfx(menus.ini);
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

int tvMenuLoop(void (*paint)(), int (*onClick)(const QEvent* event, void* user), void* user) {
  QApp* app = QCurrentApp();
  if (!app) return -1;
  for (;;) {
    StepSlideShow();
    paint();
    tvMenuSwap();
    if (menuPass)
      if (const int answer = menuPass()) return answer;
    const int wait = IniInt("menu.wait", 0);
    if (wait > 0) QSleep(wait);
    bool idle = true;
    while (QEventPending()) {
      idle = false;
      app->ProcessEvent();
      const QEvent* e = app->GetCurrentEvent();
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

bool tvMainMenuLoop() {
  if (!QCurrentApp() || !menus.menu) return false;
  MakeTitle();
  tvRestartScreenSaver();
  qlog("Main menu");
  // A master's start begins the race here: a multiview slave shows it, an auto-join slave
  // joins it (its settings are written already).
  menuPass = [] {
    if (tvMenuLinksPass() != TV_LINK_RACE) return 0;
    RMultiview* mv = tvGetMultiview();
    DoRace(false, mv && mv->HasClient());
    return 1;
  };
  const int answer = tvMenuLoop(tvPaintMainMenu, [](const QEvent* e, void*) {
    const int action = menus.menu->FindButton(e->target);
    if (action < 0) return 0;
    // The screen an item opens runs its own loop: the main menu's pass waits for its return.
    int (*pass)() = menuPass;
    menuPass = nullptr;
    const bool stay = tvRunMenuAction(action);
    menuPass = pass;
    if (stay) return 0;
    return action == TV_MENU_EXIT ? 2 : 1;
  }, nullptr);
  menuPass = nullptr;
  return answer == 1;
}
