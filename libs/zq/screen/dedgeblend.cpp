/*
 * Builds black strips whose alpha follows the blend curve, plus a test pattern, and paints them
 * over the shell window. Slots 0 and 1 hold the left and right strips and slot 4 the pattern, and
 * Replace is the one place that fills them. The textures are snapshots: after a change to p, gamma
 * or sides, BuildStrips has to run again before Paint shows it.
 */
#include "zq/screen/dedgeblend.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "naxo/app/qapp.h"
#include "naxo/app/qbitmap.h"
#include "naxo/app/qshell.h"
#include "naxo/core/qinfo.h"
#include "zq/texture/dbitmaptexture.h"
#include "zq/texture/zqdraw.h"

float zqEdgeBlendCurve(float t, float p, float gamma) {
  // Two mirrored power curves meet at 0.5. With p = 2 and gamma = 1, t = 0.25 gives s = 0.125 and
  // a result of 0.875, and t = 0.75 gives 0.125. At p = 0 both halves are 0.5, so the curve is
  // flat.
  const float s = t < 0.5f ? 0.5f * std::pow(2 * t, p) : 1 - 0.5f * std::pow(2 * (1 - t), p);
  return 1 - std::pow(s, 1 / gamma);
}

DEdgeBlend::~DEdgeBlend() {
  for (DTexture*& t : textures)
    ZQ_DETACH_TEXTURE(t);
}

void DEdgeBlend::Replace(int slot, DTexture* t) {
  // Attaching before detaching keeps the texture alive even if it already sits in this slot.
  t->Attach();
  ZQ_DETACH_TEXTURE(textures[slot]);
  textures[slot] = t;
}

void DEdgeBlend::LoadSettings(const QInfo* info, const char* prefix) {
  if (!info || !prefix) return;
  char key[256];
  auto path = [&](const char* suffix) {
    snprintf(key, sizeof key, "%s%s", prefix, suffix);
    return key;
  };
  if (info->GetInt(path(".enable"), 0)) flags |= ENABLED;
  if (info->GetInt(path(".test_pattern"), 0)) flags |= TEST_PATTERN;
  testAlpha = info->GetInt(path(".test_pattern_alpha"), 128);
  p = info->GetFloat(path(".p"), 0.0f);
  gamma = info->GetFloat(path(".gamma"), 1.8f);
  width = info->GetFloat(path(".width"), 64.0f);
  sides = info->GetInt(path(".sides"), 0);
  // A blend that is disabled here gets no textures, so code that enables it later has to build
  // them.
  if (IsEnabled()) {
    BuildStrips();
    if (flags & TEST_PATTERN) BuildTestPattern();
  }
}

void DEdgeBlend::SaveSettings(QInfo* info, const char* prefix) const {
  if (!info || !prefix) return;
  char key[256];
  snprintf(key, sizeof key, "%s.p", prefix);
  info->SetFloat(key, p);
  snprintf(key, sizeof key, "%s.gamma", prefix);
  info->SetFloat(key, gamma);
}

void DEdgeBlend::BuildStrips() {
  // A side whose bit is clear is not touched, so a strip built for it earlier stays in its slot.
  if (sides & LEFT) BuildStrip(0);
  if (sides & RIGHT) BuildStrip(1);
}

void DEdgeBlend::BuildStrip(int side) {
  if (side != 0 && side != 1) return;
  QBitMap strip(32, 256, 512);
  uint8_t* px = strip.GetBuffer();
  for (int y = 0; y < 512; y++)
    for (int x = 0; x < 256; x++) {
      // t runs from the outer edge inwards, so the right strip is the mirror of the left. It
      // starts at 0 and ends at 255/256. All rows are alike, so their storage order does not
      // matter.
      const float t = static_cast<float>(side == 0 ? x : 255 - x) / 256.0f;
      uint8_t* q = px + (static_cast<size_t>(y) * 256 + x) * 4;
      q[0] = q[1] = q[2] = 0;
      q[3] = static_cast<uint8_t>(255.0f * zqEdgeBlendCurve(t, p, gamma));
    }
  Replace(side, new DBitMapTexture(&strip));
}

void DEdgeBlend::BuildTestPattern() {
  QBitMap pattern(32, 1024, 512);
  uint8_t* px = pattern.GetBuffer();
  const int w = static_cast<int>(width);
  for (int y = 0; y < 512; y++) {
    // Rows counted from the top; the bitmap is stored bottom-up.
    uint8_t* row = px + static_cast<size_t>(511 - y) * 1024 * 4;
    for (int x = 0; x < 1024; x++) {
      uint8_t* q = row + static_cast<size_t>(x) * 4;
      memset(q, 0, 4);
      if (x < w || x >= 1024 - w) {
        // Of the 16 bands the odd ones are opaque: 3 is red, 7 green, 11 blue and the rest white.
        // The even ones stay transparent.
        const int band = y / 32;
        if (band % 2 == 1) {
          q[3] = 255;
          q[0] = band == 7 || band == 11 ? 0 : 255;
          q[1] = band == 3 || band == 11 ? 0 : 255;
          q[2] = band == 3 || band == 7 ? 0 : 255;
        }
      } else {
        q[3] = static_cast<uint8_t>(testAlpha);
        if (y < 256)
          q[0] = static_cast<uint8_t>(255 - y);
        else if (y < 384)
          q[1] = static_cast<uint8_t>(255 - 2 * (y - 256));
        else
          q[2] = static_cast<uint8_t>(255 - 2 * (y - 384));
      }
      if ((flags & TEST_PATTERN) && (y % 32 == 0 || x % 64 == 0)) memset(q, 255, 4);
    }
  }
  Replace(4, new DBitMapTexture(&pattern));
}

void DEdgeBlend::EnableTestPattern() {
  // The flag has to be set first, because BuildTestPattern draws the white grid lines only when it
  // is on.
  flags |= TEST_PATTERN;
  BuildTestPattern();
}

void DEdgeBlend::SetTestPatternAlpha(int a) {
  // The value is stored even while the pattern is off and applies at its next build. It is cut to
  // a byte there, so callers keep it within 0 to 255.
  testAlpha = a;
  if (flags & TEST_PATTERN) BuildTestPattern();
}

void DEdgeBlend::Paint() {
  if (!IsEnabled()) return;
  QShell* shell = QCurrentApp() ? QCurrentApp()->GetShell() : nullptr;
  if (!shell) return;
  const int sw = shell->GetWidth(), sh = shell->GetHeight();
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
  glDisable(GL_LIGHTING);
  glDisable(GL_FOG);
  glDisable(GL_DEPTH_TEST);
  glColor4f(1, 1, 1, 1);
  const int w = static_cast<int>(width);
  for (int i = 0; i < 4; i++)
    if (textures[i]) zqPaintTexture(textures[i], i == 0 ? 0 : sw - w, 0, w, sh, 1);
  if ((flags & TEST_PATTERN) && textures[4]) zqPaintTexture(textures[4], 0, 0, sw, sh, 1);
  glPopAttrib();
}
