/*
 * Holds one message with the time it was set and paints it with a shadow until its time is up. All
 * functions share the single InfoLine behind Info(): RInfoPaintSet fills it, and RInfoPaintPaint
 * clears it once expired or else draws it through PaintAt. RInfoPaint reads the settings and makes
 * the font; the painting functions call it whenever the font is missing, so it also runs again
 * after RInfoPaintFree.
 */
#include "sim/present/rinfopaint.h"

#include <memory>

#include "naxo/app/qapp.h"
#include "naxo/app/qbc.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qfont.h"
#include "naxo/app/qshell.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qstring.h"
#include "sim/present/rsplash.h"
#include "sim/race/rmanager.h"
#include "sim/race/rtime.h"
#include "sim/race/tv.h"

namespace {

struct InfoLine {
  qstring text;
  int setTime = 0;
  int duration = 3000;
  int posX = 0, posY = 130;
  std::unique_ptr<QFont> font;
};

InfoLine& Info() {
  static InfoLine info;
  return info;
}

int Now() {
  RManager* m = RManager::GetInstance();
  // Without a clock the time is 0, so a message set then does not expire until a clock exists.
  return m && m->GetTime() ? m->GetTime()->GetRealTime() : 0;
}

// The back canvas when the application has one, else the shell's.
QCanvas* WindowCanvas() {
  QApp* app = QCurrentApp();
  if (!app) return nullptr;
  if (app->GetBC() && app->GetBC()->GetCanvas()) return app->GetBC()->GetCanvas();
  return app->GetShell() ? app->GetShell()->GetCanvas() : nullptr;
}

void PaintAt(float x, int y, const char* text) {
  QCanvas* canvas = WindowCanvas();
  InfoLine& info = Info();
  if (!canvas || !info.font || !text || !*text) return;
  canvas->Set2D();
  canvas->SetFont(info.font.get());
  canvas->Blend(true);
  // The shadow lies 2 screen units right and down, scaled to the window. It is drawn first so that
  // the white text covers it.
  const int sx = static_cast<int>(tvScalePosX(2));
  const int sy = static_cast<int>(tvScaleY(2));
  canvas->SetColor(0, 0, 0, 255);
  canvas->Text(text, static_cast<int>(x) + sx, y + sy);
  canvas->SetColor(255, 255, 255, 255);
  canvas->Text(text, static_cast<int>(x), y);
}

}  // namespace

void RInfoPaint() {
  InfoLine& info = Info();
  RManager* m = RManager::GetInstance();
  const QInfo* ini = m ? m->GetMainIni() : nullptr;
  char name[64] = "realvirtue40";
  float scaleX = 1.0f;
  if (ini) {
    info.duration = ini->GetInt("stats.info_time", 3000);
    int pos[2] = {0, 0};
    if (ini->GetPair("stats.info_pos", pos)) {
      info.posX = pos[0];
      info.posY = pos[1];
    }
    // A height of 0 counts as not configured, so the key cannot put the line at the very top.
    if (info.posY == 0) info.posY = 130;
    ini->GetString("stats.font", name, "realvirtue40");
    scaleX = ini->GetFloat("stats.font_scale_x", 1.0f);
  }
  char path[128];
  snprintf(path, sizeof path, "data/fonts/%s", name);
  // Assigning the new font frees the previous one, so a repeated call also picks up changed
  // settings or a new window scale.
  info.font = std::make_unique<QFont>(path);
  if (!info.font->Create()) qfatal("RInfoPaint(); can't open font (%s)", path);
  info.font->SetScale(scaleX * tvScaleSizeX(1), tvScaleY(1));
}

void RInfoPaintSet(const char* text) {
  Info().text = text ? text : "";
  Info().setTime = Now();
}

void RInfoPaintClear() {
  Info().text = "";
  Info().setTime = Now();
}

void RInfoPaintFree() {
  // The text and its time remain; only the font goes.
  Info().font.reset();
}

const char* RInfoPaintGetText() {
  return Info().text.cstr();
}

void RInfoPaintPaint(int y) {
  InfoLine& info = Info();
  // With a duration of 3000, a message set at 10000 is still shown at 13000 and cleared at 13001.
  if (info.text.IsNotEmpty() && info.setTime + info.duration < Now()) RInfoPaintClear();
  // The font must exist before the centring below asks it for the text's width.
  if (!info.font) RInfoPaint();
  if (y == -1) y = static_cast<int>(tvScaleY(static_cast<float>(info.posY)));
  if (info.text.IsEmpty()) return;
  float x = tvScalePosX(static_cast<float>(info.posX));
  // An x of 0 asks for centring: half the text's width to the left of 400, the middle of the
  // 800-wide screen.
  if (x == 0) x = tvScalePosX(400) - info.font->GetTextWidth(info.text.cstr()) / 2;
  PaintAt(x, y, info.text.cstr());
}

void RInfoPaintText(int y, const char* text) {
  InfoLine& info = Info();
  if (!info.font) RInfoPaint();
  if (!text || !*text) return;
  PaintAt(tvScalePosX(400) - info.font->GetTextWidth(text) / 2, y, text);
}

void RInfoPaintLoading() {
  tvShowImage(tvGetLoadingImage(), false, 0);
  if (QCanvas* canvas = WindowCanvas()) canvas->Set2D();
  // The height is scaled here because RInfoPaintPaint scales only the configured one. The picture
  // is drawn first, or it would hide the text.
  RInfoPaintPaint(static_cast<int>(tvScaleY(270)));
}
