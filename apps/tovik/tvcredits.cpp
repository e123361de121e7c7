/*
 * Runs three modal menu screens: the credits, a page of buttons that open web pages, and the
 * language chooser. Each one builds its widgets from the menu's scaled coordinates, then loops
 * over painting and events until a click or key ends it, and frees the widgets. The first two
 * share ScreenLoop, while the language screen hands its painter and key handler to tvOkCancelLoop.
 * Widgets and pictures live at file scope because the painters and handlers are captureless
 * functions, and FreeScreens is registered for application exit in case the program ends inside a
 * loop.
 */
#include "apps/tovik/tvcredits.h"

#include <GL/gl.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

#include "apps/tovik/rbutton.h"
#include "apps/tovik/rprop.h"
#include "apps/tovik/tvintro.h"
#include "apps/tovik/tvmenu.h"
#include "apps/tovik/tvselect.h"
#include "naxo/app/qapp.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qshell.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qsystem.h"
#include "platform/os/osprocess.h"
#include "sim/race/tv.h"
#include "zq/texture/dbitmaptexture.h"
#include "zq/texture/dtexfont.h"

namespace {

QShell* Shell() {
  QApp* app = QCurrentApp();
  return app ? app->GetShell() : nullptr;
}

// Unused places in entries are null, so loops must stop at count and not at the array's size.
struct Group {
  const char* heading;
  std::array<const char*, 5> entries;
  int count;
};
// The thanks, group by group.
constexpr std::array<Group, 7> kCredits = {{
    {"Coding", {"The Tovik developers", "Everyone who sent a patch"}, 2},
    {"Inspiration", {"Club racers everywhere", "The sim-racing community"}, 2},
    {"Physics help", {"Tyre model testers", "Suspension tuners", "Data loggers"}, 3},
    {"Hardware support", {"Wheel and pedal owners", "Motion platform builders"}, 2},
    {"Software support",
     {"SDL", "OpenAL Soft", "Bullet Physics", "FFmpeg", "FreeType"}, 5},
    {"Books/knowledge",
     {"Vehicle dynamics textbooks", "Race car engineering notes", "Open physics papers"}, 3},
    {"Other", {"Our testers", "Track and car makers", "Translators", "You, for driving"}, 4},
}};

// The page of each documentation button on the site, then Back.
constexpr std::array<const char*, 7> kDocCaptions = {
    "Main Tovik site",      "How to drive Tovik",  "Get more cars & tracks", "Forums",
    "Developing for Tovik", "More documentation",  "Back"};
// Indexed by the same number as kDocCaptions and docButtons. Back, index 6, has no path, which is
// why this table is one shorter.
constexpr std::array<const char*, 6> kDocPaths = {
    "", "/index.php?jump=tovik.htm", "/index.php?jump=dl_content.htm",
    "/index.php?jump=forums.htm", "/index.php?jump=tutorial/development.htm",
    "/index.php?jump=documentation.htm"};

// White text over a one-pixel black outline; y counts up from the bottom.
void OutlinedText(const char* text, int x, int y) {
  DTexFont* font = tvGetMenuTexFont(0);
  QShell* shell = Shell();
  if (!font || !shell) return;
  // Only the anchor is scaled. The outline offsets are added afterwards, so the outline stays one
  // pixel wide at any window size.
  const float px = tvScalePosX(static_cast<float>(x));
  const float py = tvScaleY(static_cast<float>(y));
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // The four diagonal black copies must come before the white one, which covers their middle and
  // leaves just the rim.
  font->SetColor(QColor(0, 0, 0, 255));
  for (const auto& d : {std::array<float, 2>{-1, -1}, {1, -1}, {-1, 1}, {1, 1}})
    font->Paint(text, px + d[0], py + d[1]);
  font->SetColor(QColor(255, 255, 255, 255));
  font->Paint(text, px, py);
  glDisable(GL_BLEND);
}

std::unique_ptr<RButton> backButton;
// Frees every widget and picture of these screens (also at the application's exit).
void FreeScreens();

void PaintCredits() {
  tvPaintMenuScreen(0);
  if (QShell* shell = Shell()) shell->GetCanvas()->Set2D();
  glDisable(GL_LIGHTING);
  int y = 495;
  // A heading shares its row with the group's first entry. Entries are 17 apart and the last one
  // leaves 29 before the next group: "Coding" prints at 495 and 478, so "Inspiration" starts at
  // 449. The last entry of all lands at 83, so a longer list soon runs out of room at the bottom.
  for (const Group& g : kCredits) {
    OutlinedText(g.heading, 85, y);
    for (int i = 0; i < g.count; i++) {
      OutlinedText(g.entries[static_cast<size_t>(i)], 280, y);
      y -= i == g.count - 1 ? 29 : 17;
    }
  }
  tvPaintWidgets();
  tvPaintMenuLogo();
}

// A screen's loop until `done` answers; it sees every key code and click.
template <class Done>
void ScreenLoop(void (*paint)(), Done done) {
  QApp* app = QCurrentApp();
  for (;;) {
    paint();
    tvMenuSwap();
    tvMenuIdle();
    bool idle = true;
    // Takes all waiting events before the next repaint. The event is dispatched first and shown to
    // done afterwards; once done answers true, events still queued are left for whoever runs next.
    while (QEventPending()) {
      idle = false;
      app->ProcessEvent();
      if (done(app->GetCurrentEvent())) return;
    }
    // Only a pass without events runs the idle procedure and sleeps 10 ms, so input is answered
    // without delay and a quiet screen does not spin the processor.
    if (idle) {
      if (QApp::IdleProc proc = app->GetIdleProc()) proc();
      QSleepMicro(10000);
    }
  }
}

std::array<std::unique_ptr<RButton>, 7> docButtons;

void PaintDocumentation() {
  tvPaintMenuScreen(0);
  tvPaintMenuLogo();
  tvPaintWidgets();
}

}  // namespace

bool tvCredits() {
  QShell* shell = Shell();
  if (!shell || !QCurrentApp()) return true;
  tvAtAppExit(FreeScreens);
  tvDestroyLowButtons();
  const QRect r(static_cast<int>(tvScalePosX(350)), static_cast<int>(tvScaleY(550)),
                static_cast<int>(tvScaleSizeX(100)), static_cast<int>(tvScaleY(30)));
  backButton = std::make_unique<RButton>(shell, &r, tvMenuText("credits.back", "Back"),
                                         tvGetMenuTexFont(0));
  tvSetMenuTitle(tvMenuText("credits.title", "Credits"));
  ScreenLoop(PaintCredits, [](const QEvent* e) {
    if (e->type == QEVENT_CLICK) return e->target == backButton.get();
    return e->type == QEVENT_KEY_PRESS && (e->code == 13 || e->code == 27 || e->code == 300);
  });
  // Freed only after the loop, since the painter and the handler both rely on the button while it
  // runs.
  backButton.reset();
  return true;
}

// The result is the caller's buffer, cut to fit: a size of 16 keeps 15 characters and the
// terminator. It is emptied before the range check, so a bad index gives an empty string and not
// old contents.
const char* tvDocumentationPage(int i, char* buffer, int size) {
  if (!buffer || size <= 0) return "";
  buffer[0] = '\0';
  if (i < 0 || i >= static_cast<int>(kDocPaths.size())) return buffer;
  char site[256];
  QInfo* ini = tvGetMenuIni();
  if (ini)
    ini->GetString("documentation.site", site, "https://tovik.example.org");
  else
    snprintf(site, sizeof site, "%s", "https://tovik.example.org");
  snprintf(buffer, static_cast<size_t>(size), "%s%s", site, kDocPaths[static_cast<size_t>(i)]);
  return buffer;
}

bool tvOpenWebPage(const char* url) {
  // Only web addresses leave the program; anything else (a file, a command
  // line, an option for the opener) is refused.
  const bool web = url && (!strncmp(url, "https://", 8) || !strncmp(url, "http://", 7));
  // Starting from web keeps the loop from reading a null url.
  bool plain = web;
  // Blanks, control characters and DEL refuse the whole address. The unsigned cast matters where
  // char is signed: bytes from 0x80 up would otherwise be negative and count as control
  // characters.
  for (const char* p = url; plain && *p; p++)
    if (static_cast<unsigned char>(*p) <= ' ' || *p == 0x7f) plain = false;
  if (!plain) {
    qwarn("Documentation: '%s' is not a web address; not opened", url ? url : "");
    return false;
  }
  const char* argv[] = {"xdg-open", url, nullptr};
  int pid = 0;
  if (osSpawn("xdg-open", argv, &pid) != 0) {
    qwarn("QRun: can't execute process (%s)", url);
    return false;
  }
  // True means that the opener was started, not that a page appeared.
  return true;
}

void tvDocumentation() {
  QShell* shell = Shell();
  if (!shell || !QCurrentApp()) return;
  tvAtAppExit(FreeScreens);
  for (size_t i = 0; i < docButtons.size(); i++) {
    const QRect r(static_cast<int>(tvScalePosX(390)),
                  static_cast<int>(tvScaleY(200.0f + 35.0f * static_cast<float>(i))),
                  static_cast<int>(tvScaleSizeX(250)), static_cast<int>(tvScaleY(30)));
    docButtons[i] = std::make_unique<RButton>(shell, &r, kDocCaptions[i], tvGetMenuTexFont(0));
  }
  tvSetMenuTitle("Documentation");
  ScreenLoop(PaintDocumentation, [](const QEvent* e) {
    // Keys do nothing here: only Back leaves.
    if (e->type != QEVENT_CLICK) return false;
    // Opening a page answers false, so the screen stays up and further pages can be opened.
    for (size_t i = 0; i < kDocPaths.size(); i++)
      if (e->target == docButtons[i].get()) {
        char url[512];
        tvOpenWebPage(tvDocumentationPage(static_cast<int>(i), url, sizeof url));
        return false;
      }
    return e->target == docButtons[6].get();
  });
  tvDestroyLowButtons();
  for (auto& b : docButtons)
    b.reset();
}

namespace {

constexpr int kLanguages = 15;
// A name does three jobs: it is the value stored in ini.locale_uc, the flag's file name and the
// argument for loading the menu texts. Changing a spelling therefore affects saved settings and
// data files, while changing the order only moves the buttons and index numbers.
constexpr const char* kLanguageNames[kLanguages] = {
    "english", "french",    "russian", "dutch",    "german",     "italian", "turkish", "polish",
    "czech",   "hungarian", "greek",   "slovenia", "portuguese", "spanish", "slovakia"};

// The flag buttons are given plain pointers to the textures in pictures, so a picture has to
// outlive its button. current keeps its value after the screen closes; start is the language that
// Esc returns to.
struct LanguageScreen {
  int current = 0;
  int start = 0;
  bool open = false;
  std::array<std::unique_ptr<RButton>, kLanguages> flags;
  std::array<std::unique_ptr<DBitMapTexture>, kLanguages> pictures;
  std::unique_ptr<DBitMapTexture> background;
};
LanguageScreen lang;

// Buttons go before the pictures they point to. Repeated calls do no harm, because resetting an
// empty pointer does nothing, so it serves both the normal end of a screen and application exit.
void FreeScreens() {
  backButton.reset();
  for (auto& b : docButtons)
    b.reset();
  lang.open = false;
  for (auto& b : lang.flags)
    b.reset();
  for (auto& t : lang.pictures)
    t.reset();
  lang.background.reset();
}

}  // namespace

int tvGetCurrentLanguage() {
  return lang.current;
}

RButton* tvGetLanguageButton(int i) {
  return lang.open && i >= 0 && i < kLanguages ? lang.flags[static_cast<size_t>(i)].get() : nullptr;
}

const char* tvGetLanguageName(int i) {
  return i >= 0 && i < kLanguages ? kLanguageNames[i] : "";
}

// Also works with the language screen closed, as missing flags and low buttons are skipped. It
// changes the running menus only; storing the choice is left to tvSelectLanguage.
void tvApplyLanguage(int index) {
  if (index < 0 || index >= kLanguages) return;
  lang.current = index;
  for (int i = 0; i < kLanguages; i++)
    if (RButton* b = lang.flags[static_cast<size_t>(i)].get()) {
      if (i == index)
        b->SetFlags(0x100);
      else
        b->ClearFlags(0x100);
    }
  qdbg("Load language %s\n", kLanguageNames[index]);
  // Must precede the tvMenuText calls and the rebuilding of the main menu below, which would
  // otherwise pick up the previous language's texts.
  tvMenuLoadLanguage(kLanguageNames[index]);
  if (RButton* ok = tvGetLowButton(TV_LOW_NEXT)) ok->SetText(tvMenuText("misc.ok", "OK"));
  if (RButton* cancel = tvGetLowButton(TV_LOW_SELECT))
    cancel->SetText(tvMenuText("misc.cancel", "Cancel"));
  tvSetMenuTitle(tvMenuText("language.title", "Select language"));
  tvBuildMainMenu();
  tvHideMenuItems();
}

bool tvSelectLanguage() {
  QApp* app = QCurrentApp();
  QInfo* ini = tvGetMenuIni();
  QShell* shell = Shell();
  if (!app || !shell || !ini || !tvMenuIsOpen()) return false;
  tvAtAppExit(FreeScreens);
  char name[64];
  ini->GetString("ini.locale_uc", name, "english");
  // A stored name that is not in the table leaves the current language as it was.
  for (int i = 0; i < kLanguages; i++)
    if (!std::strcmp(name, kLanguageNames[i])) {
      lang.current = i;
      break;
    }
  lang.start = lang.current;
  // Of the standard low buttons just two are kept: TV_LOW_NEXT serves as OK and TV_LOW_SELECT as
  // Cancel, captioned by tvApplyLanguage.
  tvCreateLowButtons(4);
  tvDestroyLowButton(TV_LOW_PREVIOUS);
  tvDestroyLowButton(TV_LOW_CANCEL);
  tvDestroyLowListBox();
  if (ini->GetInt("app.first_run", 0) != 0) {
    // The first start has no language to go back to.
    tvDestroyLowButton(TV_LOW_SELECT);
    if (RButton* ok = tvGetLowButton(TV_LOW_NEXT))
      ok->Move(static_cast<int>(tvScalePosX(348)), static_cast<int>(tvScaleY(446)));
  }
  DTexFont* font = tvGetMenuTexFont(0);
  for (int i = 0; i < kLanguages; i++) {
    // Four flags to a row leaves three for the last one, which is shifted by half a column to
    // centre it. Language 13 has c 1 and row 3, giving x = 1.5 * 140 + 130 = 340 and y = 3 * 78 +
    // 125 = 359.
    const int c = i % 4, row = i / 4;
    const float x = (row == 3 ? c + 0.5f : static_cast<float>(c)) * 140 + 130;
    // The height uses the horizontal scale too, so a flag keeps its 2:1 shape in windows of other
    // proportions.
    const QRect r(static_cast<int>(tvScalePosX(x)), static_cast<int>(tvScaleY(row * 78.0f + 125)),
                  static_cast<int>(tvScaleSizeX(120)), static_cast<int>(tvScaleSizeX(60)));
    char path[128];
    snprintf(path, sizeof path, "data/images/flags/%s.tga", kLanguageNames[i]);
    auto& b = lang.flags[static_cast<size_t>(i)];
    if (QFileExists(path)) {
      b = std::make_unique<RButton>(shell, &r, "Lang", font);
      auto& tex = lang.pictures[static_cast<size_t>(i)];
      tex = std::make_unique<DBitMapTexture>(path);
      const QRect normal(0, 0, tex->GetWidth(), tex->GetHeight());
      // The pressed look leaves out a 10-pixel border: a 120 by 60 picture shows its inner 100 by
      // 40. Flag pictures must be larger than 20 pixels each way.
      const QRect pressed(10, 10, tex->GetWidth() - 20, tex->GetHeight() - 20);
      b->SetTexture(tex.get(), &normal, &pressed);
    } else {
      // Without its flag picture a language shows its name.
      b = std::make_unique<RButton>(shell, &r, kLanguageNames[i], font);
    }
  }
  lang.background = tvLoadMenuPicture("data/images/custom/languages.jpg");
  lang.open = true;
  // Needed even when the language is unchanged: it marks the current flag and captions the low
  // buttons just created.
  tvApplyLanguage(lang.current);
  const int answer = tvOkCancelLoop([] {
    // Without its picture the screen is black behind the flags.
    if (!lang.background) {
      Shell()->GetCanvas()->Select();
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    tvPaintMenuPicture(lang.background.get());
    tvPaintMenuScreen(2);
    tvPaintWidgets();
    tvMenuSwap();
  }, [](const QEvent* e, int key) {
    if (e->type == QEVENT_CLICK && e->target)
      for (int i = 0; i < kLanguages; i++)
        if (e->target == lang.flags[static_cast<size_t>(i)].get()) tvApplyLanguage(i);
    // The handler's answer steers the loop: 0 goes on, 1 accepts and 2 cancels.
    if (key == 13 || key == 300) {
      QInfo* info = tvGetMenuIni();
      info->SetString("ini.locale_uc", kLanguageNames[lang.current]);
      if (!info->Write()) qwarn("Select language: can't write the main ini");
      return 1;
    }
    if (key == 27) {
      // Reloads only after a real change, since applying a language rebuilds the main menu.
      if (lang.current != lang.start) tvApplyLanguage(lang.start);
      return 2;
    }
    // The arrow keys stop at the first and last language and do not wrap round.
    if (key == 37 && lang.current >= 1) tvApplyLanguage(lang.current - 1);
    if (key == 39 && lang.current < kLanguages - 1) tvApplyLanguage(lang.current + 1);
    return 0;
  });
  tvDestroyLowButtons();
  FreeScreens();
  return answer == 1;
}
