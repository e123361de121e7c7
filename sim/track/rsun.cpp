/*
 * Turns a time of day in seconds into light colours, a sun direction and a night factor.
 * SetTimeOfDay does this for the settings, the HHMM text, the race ramp and the fast clock alike,
 * then calls the listener. For drawing, CheckVisibility sets the VISIBLE flag and projects the sun
 * to the screen, UpdateFade moves the fade towards that flag, and PaintFlare draws from the fade
 * and the screen position.
 */
#include "sim/track/rsun.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "naxo/core/qcurve.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qstring.h"
#include "naxo/core/qsystem.h"
#include "naxo/core/qtimer.h"
#include "physics/pramp.h"
#include "sim/track/renvironment.h"
#include "sim/track/spa.h"
#include "zq/camera/dcamera.h"
#include "zq/texture/dglobal.h"
#include "zq/texture/dtexture.h"
#include "zq/texture/dtexturemanager.h"
#include "zq/texture/zqdraw.h"

namespace {

// Each row is seconds since midnight, ambient RGB, then diffuse RGB. Rows must stay in time order.
// The last row (23:59) repeats the colours of the first, so the light doesn't jump at midnight.
constexpr float kKeyframeTable[RSun::kKeyframes][7] = {
    {0, 0.7f, 0.8f, 1.0f, 0.0941177f, 0.137255f, 0.176471f},
    {25200, 0.403922f, 0.345098f, 0.494118f, 1.0f, 0.882353f, 0.470588f},
    {43200, 0.54902f, 0.584314f, 0.647059f, 1.0f, 0.862745f, 0.662745f},
    {50400, 0.9f, 0.9f, 1.0f, 1.0f, 0.962745f, 0.862745f},
    {64800, 1.0f, 1.0f, 1.0f, 1.0f, 0.862745f, 0.762745f},
    {75600, 0.192157f, 0.243137f, 0.364706f, 1.0f, 0.627451f, 0.188235f},
    {86340, 0.7f, 0.8f, 1.0f, 0.0941177f, 0.137255f, 0.176471f},
};

float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

}  // namespace

RSun::RSun(const QInfo* ini, bool loadTextures) {
  fade.Set(0.01f, 0, 0);
  for (int k = 0; k < kKeyframes; k++) {
    keyframes[k].time = static_cast<int>(kKeyframeTable[k][0]);
    for (int v = 0; v < 6; v++) keyframes[k].values[v] = kKeyframeTable[k][1 + v];
  }
  for (int c = 0; c < kCurves; c++) {
    curves[c] = std::make_unique<QCurve>();
    // Curves 0 to 2 hold ambient and 3 to 5 diffuse; the rest exist but get no points, as the
    // table has six values per row.
    if (c >= 6) continue;
    for (const Keyframe& k : keyframes) curves[c]->AddPoint(static_cast<float>(k.time), k.values[c]);
  }

  auto getInt = [ini](const char* key, int def) { return ini ? ini->GetInt(key, def) : def; };
  visibilityMethod = getInt("fx.sun.visibility_method", 0);
  if (ini) ini->GetInts("fx.sun.texture", kFlareElements, flareTexture);
  // PaintFlare indexes flareTextures with these numbers unchecked, so an out-of-range setting is
  // pulled to the nearest valid image.
  for (int& t : flareTexture) t = t > kFlareTextures - 1 ? kFlareTextures - 1 : (t < 0 ? 0 : t);
  if (ini) ini->GetFloats("fx.sun.length", kFlareElements, flareLength, nullptr);
  if (ini) ini->GetFloats("fx.sun.size", kFlareElements, flareSize, nullptr);
  flareEnabled = ini ? ini->GetBool("fx.sun.flare", true) : true;
  const bool fastTime = getInt("fx.sun.fast_time", 0) != 0;
  if (fastTime) StartFastClock();

  if (loadTextures) {
    for (int i = 0; i < kFlareTextures; i++) {
      char name[64];
      std::snprintf(name, sizeof name, "data/images/flare%d.bmp", i);
      // A missing image leaves its texture null (the texture manager would make a stub).
      if (!QFileExists(name)) continue;
      flareTextureRefs[i] = zqAttachTexture(name);
      flareTextures[i] = flareTextureRefs[i] ? zqGetTexture(flareTextureRefs[i]) : nullptr;
    }
  }

  if (getInt("fx.sun.day_night_ramp", 0)) {
    flags |= DAY_NIGHT_RAMP;
    dayNightRamp = std::make_unique<PRamp>(0.3f, 0.7f);
  }
  // Both ends are minutes since midnight: 840 is 14:00 and 1320 is 22:00.
  rampStart = getInt("fx.sun.day_night_ramp_start", 840);
  rampEnd = getInt("fx.sun.day_night_ramp_end", 1320);

  char timeText[64] = "";
  if (ini) ini->GetString("fx.sun.time_of_day", timeText, "");
  if (getInt("fx.sun.auto_time_of_day", 0)) {
    flags |= AUTO_TIME_OF_DAY;
    // A time given in the settings wins over the computer's local time.
    if (!timeText[0]) {
      const std::time_t now = std::time(nullptr);
      std::tm local{};
      localtime_r(&now, &local);
      std::snprintf(timeText, sizeof timeText, "%02d%02d", local.tm_hour, local.tm_min);
    }
    // The factor has to be set before the clock starts, because StartFastClock divides by it to
    // find the shift.
    fastFactor = 1;
    StartFastClock();
  } else {
    fastFactor = ini ? ini->GetFloat("fx.sun.fast_time_factor", 0) : 0;
    if (fastFactor > 0) StartFastClock();
  }
  // Comes last so that a clock started above is set back to match this time. Without a text the
  // sun keeps its default of noon and HasTimeOfDay stays false.
  if (timeText[0]) SetTimeOfDayHHMM(timeText);
}

RSun::~RSun() {
  DTextureManager* textures = zqGetDGlobal()->textureManager;
  for (int ref : flareTextureRefs)
    if (ref && textures) textures->Release(ref);
}

void RSun::SetAmbient(const float c[4]) {
  for (int i = 0; i < 4; i++) ambient[i] = c[i];
}
void RSun::SetDiffuse(const float c[4]) {
  for (int i = 0; i < 4; i++) diffuse[i] = c[i];
}
void RSun::SetSpecular(const float c[4]) {
  for (int i = 0; i < 4; i++) specular[i] = c[i];
}

// A t outside the day is stored as given, while the colours fall back on noon.
void RSun::SetTimeOfDay(int t, bool restartClock) {
  timeOfDay = t;
  timeSet = true;
  const int hour = t / 3600, minute = (t / 60) % 60, second = t % 60;
  int colourTime = t;
  if (t < 0 || t > 86399) {
    qwarn("RSun:SetTimeOfDay() invalid t (%d)", t);
    colourTime = 43200;
  }
  for (int i = 0; i < 3; i++) {
    ambient[i] = Clamp01(curves[i]->GetValue(static_cast<float>(colourTime)));
    diffuse[i] = Clamp01(curves[3 + i]->GetValue(static_cast<float>(colourTime)));
    specular[i] = diffuse[i];
  }

  // Place and date are fixed, so only the time of day moves the sun. SPA_ZA asks for just the
  // zenith and azimuth.
  spa_data spa;
  spa.year = 2008;
  spa.month = 7;
  spa.day = 20;
  spa.hour = hour;
  spa.minute = minute;
  spa.second = second;
  spa.delta_t = 0;
  spa.timezone = 1;
  spa.longitude = 5;
  spa.latitude = 52;
  spa.elevation = 0;
  spa.pressure = 1030;
  spa.temperature = 10;
  spa.slope = 0;
  spa.azm_rotation = 0;
  spa.atmos_refract = 0;
  spa.function = SPA_ZA;
  // A time the solar position rejects leaves the sun where it was.
  if (spa_calculate(&spa) == 0) {
    // Zenith is measured from straight up and azimuth eastward from north, which makes +x east, +y
    // up and -z north. A sun on the eastern horizon (zenith 90, azimuth 90) gives (1, 0, 0). The
    // 5000 cancels out in Normalize.
    const double z = spa.zenith * M_PI / 180.0, a = spa.azimuth * M_PI / 180.0;
    DVector3 d(static_cast<float>(5000 * std::sin(z) * std::sin(a)), static_cast<float>(5000 * std::cos(z)),
               static_cast<float>(-5000 * std::sin(z) * std::cos(a)));
    d.Normalize();
    direction = d;
  }

  // Night fades out during 05:00 to 05:59 and in during 19:00 to 19:59. Dividing by 59 lets the
  // last minute reach exactly 0 or 1; 19:30 gives 30 / 59, about 0.51.
  if (hour == 5)
    nightFactor = 1.0f - static_cast<float>(minute) / 59.0f;
  else if (hour >= 6 && hour <= 18)
    nightFactor = 0;
  else if (hour == 19)
    nightFactor = static_cast<float>(minute) / 59.0f;
  else
    nightFactor = 1;

  // HandleTimeOfDay passes false here: restarting the clock from its own whole-second reading
  // would drop the fraction on each call.
  if (restartClock && (flags & FAST_CLOCK)) StartFastClock();
  if (onTimeOfDay) onTimeOfDay(*this);
}

void RSun::SetTimeOfDayHHMM(const char* text) {
  const int v = std::atoi(text);
  // Equals hours * 3600 + minutes * 60. For "1430": 1430 * 60 - 14 * 2400 = 52200, which is 14:30.
  SetTimeOfDay(v * 60 - (v / 100) * 2400, true);
}

// The race ramp goes before the fast clock; the clock drives the time only when the ramp doesn't
// apply. Without a time limit the progress stays 0.
void RSun::HandleTimeOfDay(bool raceRunning, int raceTimeMs, int timeLimitMs) {
  if (raceRunning && (flags & DAY_NIGHT_RAMP) && dayNightRamp) {
    const float progress = timeLimitMs > 0 ? static_cast<float>(raceTimeMs) / static_cast<float>(timeLimitMs) : 0;
    dayNightRamp->Update(progress);
    // Interpolates in seconds. With 840, 1320 and an output of 0.5 this is 50400 + 28800 * 0.5 =
    // 64800, or 18:00.
    const int t = static_cast<int>(static_cast<float>(rampStart * 60) +
                                   static_cast<float>(rampEnd * 60 - rampStart * 60) * dayNightRamp->output);
    SetTimeOfDay(t, false);
  } else if (flags & FAST_CLOCK) {
    if (!fastClock) {
      qwarn("RSun:HandleTimeOfDay; tmrFast=0? (bug)");
      return;
    }
    const double seconds = static_cast<double>(fastFactor) * fastClock->GetMilliSeconds() / 1000.0;
    // Wraps after a full day: 90000 seconds become 3600, or 01:00.
    const int t = static_cast<int>(std::fmod(std::trunc(seconds), 86400.0));
    SetTimeOfDay(t, false);
  }
}

void RSun::StartFastClock() {
  flags &= ~FAST_CLOCK;
  fastClock.reset();
  flags |= FAST_CLOCK;
  fastClock = std::make_unique<QTimer>();
  fastClock->Start();
  // Set back so that the factor times the elapsed time is the current time of day. A factor
  // of 0 keeps the clock at 00:00; the shift is held inside the clock's range.
  if (fastFactor > 0) {
    // At noon with factor 60 the shift is 43200 * 1000 / 60 = 720000 ms, which HandleTimeOfDay
    // multiplies back to 43200 seconds.
    double ms = static_cast<double>(timeOfDay) * 1000.0 / fastFactor;
    if (ms > 2.0e9) ms = 2.0e9;
    if (ms < 0) ms = 0;
    fastClock->AdjustMilliSeconds(static_cast<int>(ms));
  }
}

// A running clock is restarted so that the new factor carries on from the current time instead of
// rescaling all the time elapsed so far.
void RSun::SetFastTimeFactor(float f) {
  fastFactor = f;
  if (flags & FAST_CLOCK)
    StartFastClock();
  else if (f > 0)
    StartFastClock();
}

// Flag and clock go together, since HandleTimeOfDay warns about a flag without a clock. The time
// of day stays where it was.
void RSun::StopFastClock() {
  flags &= ~FAST_CLOCK;
  fastClock.reset();
}

// A zero vector is stored as it is, avoiding a division by zero. The next SetTimeOfDay with a
// valid solar position replaces the direction.
void RSun::SetDirection(float x, float y, float z) {
  DVector3 d(x, y, z);
  if (d.Length() > 0) d.Normalize();
  direction = d;
}

void RSun::GetTimeString(qstring& out) const {
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", timeOfDay / 3600, (timeOfDay / 60) % 60, timeOfDay % 60);
  out = text;
}

void RSun::UpdateFade(float dt) { fade.Update((flags & VISIBLE) ? 1.0f : 0.0f, dt); }

void RSun::CheckVisibility(const DCamera& camera, int windowWidth, int windowHeight) {
  if (!(flags & ENABLED)) return;
  if (direction.y < 0) {
    flags &= ~VISIBLE;
    return;
  }
  const float* mv = camera.modelview.GetM();
  // The negated third row of the view matrix is the camera's forward direction in world space. A
  // sun behind the camera must be dropped before projecting, because dividing by a negative w
  // would mirror it onto the screen.
  const DVector3 view(-mv[2], -mv[6], -mv[10]);
  if (direction.Dot(view) < 0) {
    flags &= ~VISIBLE;
    return;
  }
  flags |= VISIBLE;
  // Project direction * 3000 through the camera's view and projection (column-major).
  const float p[4] = {direction.x * 3000, direction.y * 3000, direction.z * 3000, 1};
  float eye[4], clip[4];
  for (int r = 0; r < 4; r++) eye[r] = mv[r] * p[0] + mv[4 + r] * p[1] + mv[8 + r] * p[2] + mv[12 + r] * p[3];
  const float* pr = camera.projection.GetM();
  for (int r = 0; r < 4; r++)
    clip[r] = pr[r] * eye[0] + pr[4 + r] * eye[1] + pr[8 + r] * eye[2] + pr[12 + r] * eye[3];
  // Maps -1..1 to the viewport: 0.5 in a viewport 800 wide at x 0 lands on 600. With w at 0 the
  // previous screen position is kept.
  if (clip[3] != 0) {
    screenPos.x = static_cast<float>(camera.viewportX) +
                  (clip[0] / clip[3] + 1) * 0.5f * static_cast<float>(camera.viewportWidth);
    screenPos.y = static_cast<float>(camera.viewportY) +
                  (clip[1] / clip[3] + 1) * 0.5f * static_cast<float>(camera.viewportHeight);
    screenPos.z = (clip[2] / clip[3] + 1) * 0.5f;
  }
  // Method 1 also tests the depth buffer at the sun's pixel, so the scene must already be painted.
  // A depth below 1, the usual clear value, means something covers the sun. A sun outside the
  // window counts as hidden.
  if (visibilityMethod == 1) {
    const int x = static_cast<int>(screenPos.x), y = static_cast<int>(screenPos.y);
    if (x > 0 && x < windowWidth && y > 0 && y < windowHeight) {
      GLfloat depth = 1;
      glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
      if (depth < 1.0f) flags &= ~VISIBLE;
    } else {
      flags &= ~VISIBLE;
    }
  }
}

void RSun::PaintFlare(const int viewport[4], float foregroundFade) {
  flareElementsDrawn = 0;
  if (!(flags & ENABLED)) return;
  if (foregroundFade > 0.1f) return;
  const float alpha = fade.output;
  if (alpha < 0.00001f) return;
  const float vx = static_cast<float>(viewport[0]), vy = static_cast<float>(viewport[1]);
  const float vw = static_cast<float>(viewport[2]), vh = static_cast<float>(viewport[3]);
  // The 100 pixel margin keeps the flare going while the sun is just outside the viewport.
  if (screenPos.x < vx - 100 || screenPos.x > vx + vw + 100 || screenPos.y < vy - 100 ||
      screenPos.y > vy + vh + 100)
    return;
  const float cx = vx + vw / 2, cy = vy + vh / 2;
  const float dx = screenPos.x - cx, dy = screenPos.y - cy;

  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glDepthMask(GL_FALSE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Adds to the picture, so the flare can only brighten what is behind it.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);
  glEnable(GL_TEXTURE_2D);
  glColor4f(diffuse[0], diffuse[1], diffuse[2], alpha);
  if (flareEnabled) {
    for (int i = 0; i < kFlareElements; i++) {
      // Elements lie on the line through the viewport centre and the sun: length 1 is on the sun,
      // 0 at the centre, negative on the far side. With centre (400, 300), sun (600, 400) and
      // length -0.5 the element is at (300, 250).
      const float px = cx + flareLength[i] * dx, py = cy + flareLength[i] * dy;
      if (i == 0 || flareTexture[i] != flareTexture[i - 1]) {
        DTexture* tex = flareTextures[flareTexture[i]];
        if (tex) tex->Select();
      }
      // Half the side in pixels, so size 1 gives a quad 256 wide.
      const float s = flareSize[i] * 128;
      glPushMatrix();
      glTranslatef(px, py, 0);
      // Only the first element turns, by 0.1 degree per pixel of horizontal distance from the
      // centre.
      if (i == 0) glRotatef((cx - px) * 0.1f, 0, 0, 1);
      glBegin(GL_QUADS);
      glTexCoord2f(0, 0);
      glVertex2f(-s, s);
      glTexCoord2f(0, 1);
      glVertex2f(-s, -s);
      glTexCoord2f(1, 1);
      glVertex2f(s, -s);
      glTexCoord2f(1, 0);
      glVertex2f(s, s);
      glEnd();
      glPopMatrix();
      flareElementsDrawn++;
    }
  }
  glDisable(GL_TEXTURE_2D);
  if (whiteout > 0) {
    // Squared pixel distance, so whiteout is a squared radius too. With 40000 and a sun 100 pixels
    // off centre, the glare is alpha * (0.9 - 0.25); it ends near 190 pixels.
    const float d = dx * dx + dy * dy;
    const float a = alpha * (0.9f - d / whiteout);
    if (a > 0.01f) REnvironment::PaintGlare(viewport, a);
  }
  // Blending, depth writes and colour are put back; depth test, lighting and culling stay off for
  // whatever is painted next.
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glColor4f(1, 1, 1, 1);
}
