#include "apps/tovik/tvcredits.h"

#include <GL/gl.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

#include "apps/tovik/rbutton.h"
#include "apps/tovik/rprop.h"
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
#include "zq/texture/dtexfont.h"

namespace {

QShell* Shell() {
  QApp* app = QCurrentApp();
  return app ? app->GetShell() : nullptr;
}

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
constexpr std::array<const char*, 6> kDocPaths = {
    "", "/index.php?jump=tovik.htm", "/index.php?jump=dl_content.htm",
    "/index.php?jump=forums.htm", "/index.php?jump=tutorial/development.htm",
    "/index.php?jump=documentation.htm"};

// White text over a one-pixel black outline; y counts up from the bottom.
void OutlinedText(const char* text, int x, int y) {
  DTexFont* font = tvGetMenuTexFont(0);
  QShell* shell = Shell();
  if (!font || !shell) return;
  const float px = tvScalePosX(static_cast<float>(x));
  const float py = tvScaleY(static_cast<float>(y));
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  font->SetColor(QColor(0, 0, 0, 255));
  for (const auto& d : {std::array<float, 2>{-1, -1}, {1, -1}, {-1, 1}, {1, 1}})
    font->Paint(text, px + d[0], py + d[1]);
  font->SetColor(QColor(255, 255, 255, 255));
  font->Paint(text, px, py);
  glDisable(GL_BLEND);
}

std::unique_ptr<RButton> backButton;

void PaintCredits() {
  tvPaintMenuScreen(0);
  if (QShell* shell = Shell()) shell->GetCanvas()->Set2D();
  glDisable(GL_LIGHTING);
  int y = 495;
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
    while (QEventPending()) {
      idle = false;
      app->ProcessEvent();
      if (done(app->GetCurrentEvent())) return;
    }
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
  backButton.reset();
  return true;
}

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
  bool plain = web;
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
  return true;
}

void tvDocumentation() {
  QShell* shell = Shell();
  if (!shell || !QCurrentApp()) return;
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
