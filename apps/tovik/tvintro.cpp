/*
 * Shows the logo and then up to two pages of text with OK and Skip buttons, and offers the helpers
 * that load and paint a menu picture. The global intro holds the current page, its picture and the
 * buttons; RunPage fills in page and picture before its loop, and the paint and key callbacks read
 * them. FreeIntro empties it all, at the end of tvIntro or at program exit. The menu must be open
 * beforehand.
 */
#include "apps/tovik/tvintro.h"

#include <GL/gl.h>

#include <cstdio>
#include <memory>

#include "apps/tovik/rbutton.h"
#include "apps/tovik/rprop.h"
#include "apps/tovik/tvmenu.h"
#include "apps/tovik/tvselect.h"
#include "naxo/app/qapp.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qfont.h"
#include "naxo/app/qimage.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qwidgethelp.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qsystem.h"
#include "sim/present/rsplash.h"
#include "sim/race/tv.h"
#include "zq/texture/dbitmaptexture.h"
#include "zq/texture/zqdraw.h"

namespace {

QShell* Shell() {
  QApp* app = QCurrentApp();
  return app ? app->GetShell() : nullptr;
}

int IniInt(const char* key, int def) {
  // Without a menu ini the default applies.
  const QInfo* ini = tvGetMenuIni();
  return ini ? ini->GetInt(key, def) : def;
}

// The English lines of the two pages; the locale's intro group replaces them.
constexpr int kPageLines[2] = {5, 8};
// The first row has only 5 texts and its other entries are null, so loops must stop at kPageLines.
constexpr const char* kLines[2][8] = {
    {"Welcome to Tovik", "Tovik is a driving simulator: every car is a full physical model,",
     "stepped a thousand times a second, on tracks you can build yourself.",
     "Choose a car and a track in the main menu, then drive.",
     "OK shows how to drive; Skip goes straight to the menu."},
    {"Driving", "The arrows steer, give throttle and brake; A and Z shift.",
     "P pauses the race, Esc ends it and brings you back to the menu.",
     "F2 opens the replay player on the race so far.",
     "Wheels and pedals are set up under Options, Controls.", "The grave key opens the console.",
     "Cars and tracks live in data/cars and data/tracks;",
     "the track editor pelvo prepares new tracks."}};

// page is -1 while no page is shown. The buttons serve both pages, while the picture changes with
// each.
struct Intro {
  int page = -1;
  std::unique_ptr<RButton> ok;
  std::unique_ptr<RButton> skip;
  std::unique_ptr<DBitMapTexture> picture;
};
Intro intro;

// The gap below line i (from 0) of the page.
int LineGap(int page, int i) {
  if (page == 0 && i == 0) return 45;
  if (page == 1 && i == 5) return 60;
  return 30;
}

void PaintIntroPage() {
  tvPaintMenuScreen(0);
  tvPaintMenuPicture(intro.picture.get());
  QShell* shell = Shell();
  QFont* font = tvGetMenuFont(0);
  if (shell && font) {
    QCanvas* cv = shell->GetCanvas();
    cv->Select();
    cv->Set2D();
    cv->SetFont(font);
    cv->SetColor(255, 255, 255, 255);
    // The menu font is shared, so its scale is remembered here and put back after each line.
    const float sx = font->GetScaleX(), sy = font->GetScaleY();
    int y = 140;
    for (int i = 0; i < kPageLines[intro.page]; i++) {
      char key[32];
      // The third line of the second page gets the key "intro.b_03".
      snprintf(key, sizeof key, "intro.%c_%02d", 'a' + intro.page, i + 1);
      const char* text = tvMenuText(key, kLines[intro.page][i]);
      // The last two lines of the second page are the small print.
      const float narrow = intro.page == 1 && i >= 6 ? 0.75f : 0.9f;
      font->SetScale(sx * narrow, sy);
      cv->Text(text, static_cast<int>(tvScalePosX(30)),
               static_cast<int>(tvScaleY(static_cast<float>(y))));
      font->SetScale(sx, sy);
      y += LineGap(intro.page, i);
    }
  }
  tvPaintMenuLogo();
  tvPaintWidgets();
}

void FreeIntro() {
  // May run twice, after the intro and again at exit, since resetting empty pointers does nothing.
  intro.page = -1;
  intro.picture.reset();
  intro.ok.reset();
  intro.skip.reset();
}

// One page until OK or Enter (1, the next page) or Skip or Esc (2, the end).
int RunPage(int page) {
  // Set before the loop because the painting uses it as an index; -1 would read outside the
  // tables.
  intro.page = page;
  char path[64];
  snprintf(path, sizeof path, "data/images/custom/intro%d.jpg", page + 1);
  // The assignment frees the previous page's picture.
  intro.picture = tvLoadMenuPicture(path);
  qdbg("Do()\n");
  return tvOkCancelLoop(
      [] {
        PaintIntroPage();
        tvMenuSwap();
      },
      [](const QEvent* e, int key) {
        if (e->type == QEVENT_CLICK && e->target) {
          if (e->target == intro.ok.get()) return 1;
          if (e->target == intro.skip.get()) return 2;
        }
        if (key == 13 || key == 300) return 1;
        // 0 stands for a key or event that decides nothing, so the page stays up.
        return key == 27 ? 2 : 0;
      });
}

}  // namespace

std::unique_ptr<DBitMapTexture> tvLoadMenuPicture(const char* path) {
  // A null path is replaced before the image is built, and the next line then returns null for it,
  // as for a file that cannot be read.
  QImage image(path ? path : "");
  if (!path || !image.IsRead()) return nullptr;
  auto texture = std::make_unique<DBitMapTexture>();
  texture->DisableCompression();
  texture->SetBitMap(&image);
  return texture;
}

void tvPaintMenuPicture(DBitMapTexture* picture) {
  if (tvPaintImage(picture, 1.0f)) glDisable(GL_TEXTURE_2D);
}

int tvGetIntroPage() {
  return intro.page;
}

void tvIntro() {
  if (IniInt("gadgets.intro", 0) == 0) return;
  QShell* shell = Shell();
  if (!shell || !QCurrentApp() || !tvMenuIsOpen()) return;
  // Registered before the buttons and pictures are made, so leaving the program in the middle of a
  // page still frees them.
  tvAtAppExit(FreeIntro);
  tvDestroyLowButtons();
  DTexFont* font = tvGetMenuTexFont(0);
  QRect r;
  // Both buttons are 230 wide on the menu layout, with a gap of 40 between 390 and 430.
  const QRect okRect(160, 444, 230, 25), skipRect(430, 444, 230, 25);
  tvScaleRect(&okRect, &r);
  intro.ok = std::make_unique<RButton>(shell, &r, tvMenuText("misc.ok", "OK"), font);
  tvScaleRect(&skipRect, &r);
  intro.skip = std::make_unique<RButton>(shell, &r, tvMenuText("misc.skip", "Skip"), font);
  tvSetMenuTitle("Intro");
  tvShowImage("data/images/custom/logo.jpg", true, IniInt("gadgets.intro_fade_time", 1000));
  const int wait = IniInt("gadgets.intro_wait", 1000);
  // Blocks without handling events, so keys and clicks have no effect on the logo's display time.
  if (wait > 0) QSleep(wait);
  // The second page appears only after OK on the first. Its own result is not needed, as either
  // answer ends the intro.
  if (RunPage(0) == 1) RunPage(1);
  FreeIntro();
}
