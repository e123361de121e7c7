/*
 * Keeps a count between program runs and draws it, divided by a configured number, as textured
 * digits on a panel. The constructor reads the position, count and divider only when the enable
 * key is set; otherwise flag bit 1 stays clear and neither Paint nor the storing in the destructor
 * does anything. The settings tree must outlive the counter, because the destructor writes through
 * it.
 */
#include "sim/present/rdspcounter.h"

#include <GL/gl.h>

#include <cstdio>

#include "naxo/app/qapp.h"
#include "naxo/app/qglcontext.h"
#include "naxo/app/qshell.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qrect.h"
#include "naxo/core/qsystem.h"
#include "sim/present/rquad.h"
#include "sim/race/rmanager.h"
#include "sim/race/tv.h"
#include "zq/texture/dglobal.h"
#include "zq/texture/dtexture.h"
#include "zq/texture/dtexturemanager.h"
#include "zq/texture/zqdraw.h"

RDspCounter::RDspCounter(QInfo* ini) : settings(ini) {
  if (!settings && RManager::GetInstance()) settings = RManager::GetInstance()->GetMainIni();
  if (!settings || !settings->GetInt("dspcounter.enable", 0)) return;
  flags |= 1;
  // Without a GL context only the picture is left out: the keys below are still read, so the count
  // is kept and stored.
  if (QCurrentGLContext()) {
    const char* image = QFileExists("data/images/counter.tga") ? "data/images/counter.tga" : "images/counter.tga";
    textureRef = zqAttachTexture(image);
    texture = textureRef ? zqGetTexture(textureRef) : nullptr;
  }
  QRect r;
  settings->GetRect("dspcounter.pos", &r);
  x = static_cast<float>(r.x), y = static_cast<float>(r.y);
  w = static_cast<float>(r.width), h = static_cast<float>(r.height);
  offX = settings->GetFloat("dspcounter.nr_off_x", 0);
  offY = settings->GetFloat("dspcounter.nr_off_y", 0);
  counter = settings->GetInt("dspcounter.last_counter", 0);
  divider = settings->GetInt("dspcounter.divider", 1);
  // FormatText divides by this value, so 0 must not get through.
  if (divider == 0) {
    qwarn("divider=0, must have at least 1");
    divider = 1;
  }
}

RDspCounter::~RDspCounter() {
  // A disabled counter never read the stored count, so writing its 0 back would wipe that count.
  if (IsEnabled() && settings) {
    // The count survives program runs: into the key and back into its file.
    settings->SetInt("dspcounter.last_counter", counter);
    if (!settings->Write()) qwarn("RDspCounter: could not store the counter in '%s'", settings->GetPath() ? settings->GetPath() : "");
  }
  if (textureRef)
    if (DTextureManager* tm = zqGetDGlobal()->textureManager) tm->Release(textureRef);
}

void RDspCounter::FormatText(char out[16]) const {
  // Integer division drops the remainder: 1234 with divider 10 shows as "  123". Larger results
  // run past five characters but still fit in 16.
  std::snprintf(out, 16, "%5d", counter / divider);
}

void RDspCounter::Paint() {
  if (!IsEnabled() || !QCurrentGLContext()) return;
  const int wh = QCurrentApp() && QCurrentApp()->GetShell() ? QCurrentApp()->GetShell()->GetHeight() : 600;
  // The configured y counts from the top of the window, the drawing from the bottom.
  const float left = tvScalePosX(x), top = static_cast<float>(wh) - tvScaleY(y);
  const float width = tvScaleSizeX(w), height = tvScaleY(h);
  const float iw = texture && texture->GetWidth() > 0 ? static_cast<float>(texture->GetWidth()) : 512;
  const float ih = texture && texture->GetHeight() > 0 ? static_cast<float>(texture->GetHeight()) : 256;
  if (texture) {
    texture->Select();
    glEnable(GL_TEXTURE_2D);
  }
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_LIGHTING);
  glColor4f(1, 1, 1, 1);
  // The panel is the lower 0.6875 of the image, 176 of 256 rows. The 80 rows above it hold the
  // digits.
  rTexturedQuad(left, top - height, left + width, top, 0, 0, 1, 0.6875f);
  char text[16];
  FormatText(text);
  // Five characters, 1.1 cells apart and starting half a cell in, end at 5.9 of the panel's 7 cell
  // widths.
  const float cw = width / 7, ch = 0.8f * height;
  float cx = left + cw / 2 + tvScalePosX(offX);
  const float cy = top - height + 0.2f * height + tvScaleY(offY);
  for (const char* c = text; *c; c++, cx += 1.1f * cw) {
    const int cell = CellOf(*c);
    // A character without a cell, such as a minus sign (-3), leaves a gap, since cx still
    // advances.
    if (cell < 0 || cell > 10) continue;
    // The cells are 46 pixels apart and 0.9 of each is used: in an image 512 wide, digit 3 spans
    // about 0.270 to 0.350.
    const float s0 = 46.0f / iw * static_cast<float>(cell), s1 = s0 + 0.9f * 46.0f / iw;
    const float t0 = 1 - 80.0f / ih;
    rTexturedQuad(cx, cy, cx + cw, cy + ch, s0, t0, s1, 1);
  }
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
}
