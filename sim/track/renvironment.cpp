/*
 * Keeps the weather state and passes each change on: rain and snow to the precipitation callback,
 * thunder to the lightning, wind and clouds to the renderer's atmosphere. Construction reads the
 * constants and builds the lightning and the sounds; ApplyTrack then sets a track's weather
 * through the setters, Update drives wind, rain sound and rain curve, and StepThunder drives the
 * strikes. Rain and snow exclude each other, so the order in which they are set matters. The wind
 * is owned here but shared by raw pointer with the atmosphere and the global slot, so both are
 * adjusted when it is replaced or destroyed.
 */
#include "sim/track/renvironment.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>

#include "naxo/core/qcurve.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qsystem.h"
#include "physics/plightning.h"
#include "sim/present/raudioproducer.h"
#include "sim/present/raudioset.h"
#include "sim/track/rtrackspecial.h"
#include "world/worldscene.h"
#include "world/worldwind.h"

namespace {

float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// A null ini or a missing key gives 1, the factor at which the weather costs no grip.
float ReadGripFactor(const QInfo* ini, const char* key) {
  float f = ini ? ini->GetFloat(key, 1) : 1;
  if (f < 0) {
    qwarn("%s (%.2f) is too low (minimum=0); capped", key, double(f));
    f = 0;
  } else if (f > 1) {
    qwarn("%s (%.2f) is too high (maximum=1); capped", key, double(f));
    f = 1;
  }
  return f;
}

}  // namespace

REnvironment::REnvironment(const QInfo* mainIni, WorldAtmosphere* atm) : ini(mainIni), atmosphere(atm) {
  // Can run before the lightning exists because it sets rain and snow but not thunder; SetThunder
  // dereferences the lightning.
  LoadSettings();
  lightning = std::make_unique<PLightning>();
  CreateSounds();
}

REnvironment::~REnvironment() {
  // The wind member is freed after this body has run, so the pointers to it are withdrawn first. A
  // wind installed by someone else is left in place.
  if (atmosphere && atmosphere->wind == wind.get()) atmosphere->wind = nullptr;
  if (wind && WorldWind::GetGlobal() == wind.get()) WorldWind::SetGlobal(nullptr);
}

void REnvironment::SetAtmosphere(WorldAtmosphere* a) {
  if (atmosphere && atmosphere->wind == wind.get()) atmosphere->wind = nullptr;
  atmosphere = a;
  if (!atmosphere) return;
  atmosphere->wind = wind.get();
}

float REnvironment::GetWeatherGrip() const {
  // Grip falls linearly with the level: snow 0.5 with factor 0.6 gives 1 - 0.5 * 0.4 = 0.8.
  if (snowGripFactor < 1) return 1 - snow * (1 - snowGripFactor);
  return 1 - rain * (1 - rainGripFactor);
}

bool REnvironment::LoadSettings() {
  airDensity = ini ? ini->GetFloat("environment.air_density", 0) : 0;
  gravity = ini ? ini->GetFloat("environment.gravity", 0) : 0;
  temperature = ini ? ini->GetFloat("environment.temperature", 20) : 20;
  SetRain(0);
  rainGripFactor = ReadGripFactor(ini, "environment.rain.grip_factor");
  SetSnow(0);
  snowGripFactor = ReadGripFactor(ini, "environment.snow.grip_factor");
  return true;
}

void REnvironment::CreateSounds() {
  rainSound = std::make_unique<RAudioset>(nullptr, "rain");
  rainSound->Load(ini);
  rainSound->SetLevel(1);
  for (int i = 0; i < kThunderSounds; i++) {
    char path[64];
    std::snprintf(path, sizeof path, "data/audio/thunder%d.wav", i + 1);
    thunderSounds[i] = std::make_unique<RAudioProducer>(path);
    thunderSounds[i]->SetLoop(false);
  }
}

void REnvironment::SetRain(float r) {
  rain = Clamp01(r);
  // Happens even for a level of 0, so a caller that wants snow sets it after the rain.
  snow = 0;
  if (onPrecipitation) onPrecipitation(rain, snow);
}

void REnvironment::SetSnow(float s) {
  snow = Clamp01(s);
  // A snow level of 0 leaves the rain as it is.
  if (snow > 0) rain = 0;
  if (onPrecipitation) onPrecipitation(rain, snow);
}

void REnvironment::SetThunder(float t) {
  thunder = Clamp01(t);
  lightning->SetRainLevel(thunder);
}

bool REnvironment::LoadRainCurve(const char* path) {
  // The old curve goes before the file is looked for, so a failed load leaves no curve and Update
  // stops changing the rain.
  rainCurve.reset();
  if (!path || !QFileExists(path)) {
    qwarn("REnvironment:LoadRainCurve(); can't find '%s'", path ? path : "");
    return false;
  }
  QInfo curveIni(path, QInfo::QUIET);
  rainCurve = std::make_unique<QCurve>();
  rainCurve->Load(&curveIni, "curve");
  return true;
}

void REnvironment::SetWind(const QInfo* trackIni) {
  float dir[3] = {1, 0, 0};
  if (trackIni) trackIni->GetFloats("env.wind.direction", 3, dir, dir);
  DVector3 direction(dir[0], dir[1], dir[2]);
  // A zero vector has no direction to normalize and is passed on as it is.
  if (direction.Length() > 0) direction.Normalize();
  const float power = trackIni ? trackIni->GetFloat("env.wind.power", 2) : 2;
  const float variance = trackIni ? trackIni->GetFloat("env.wind.power_variance", 0.2f) : 0.2f;
  // Kept only to compare with the global pointer: once wind is reassigned, the object behind it is
  // gone and must not be dereferenced.
  WorldWind* old = wind.get();
  if (power != 0 || variance != 0) {
    const int dirVariance = trackIni ? trackIni->GetInt("env.wind.direction_variance", 10) : 10;
    const float dirRate = trackIni ? trackIni->GetFloat("env.wind.direction_changerate", 10) : 10;
    const float powerRate = trackIni ? trackIni->GetFloat("env.wind.power_changerate", 0.5f) : 0.5f;
    wind = std::make_unique<WorldWind>(direction, dirVariance, dirRate, power, variance, powerRate);
  } else {
    wind.reset();
    qlog("Renv: No wind available in this track. Particles will not have windinfluence.");
  }
  if (atmosphere) atmosphere->wind = wind.get();
  // The global slot is taken over when it held the wind just replaced or nothing; another owner's
  // wind stays.
  if (WorldWind::GetGlobal() == old || !WorldWind::GetGlobal()) WorldWind::SetGlobal(wind.get());
}

void REnvironment::SetClouds(float c) {
  clouds = c;
  if (atmosphere) atmosphere->clouds = c;
}

void REnvironment::SetCloudHeight(float h) {
  cloudHeight = h;
  if (atmosphere) atmosphere->cloudHeight = h;
}

void REnvironment::SetCloudSpeed(const float v[2]) {
  for (int i = 0; i < 2; i++) {
    cloudSpeed[i] = v[i];
    if (atmosphere) atmosphere->cloudSpeed[i] = v[i];
  }
}

void REnvironment::ApplyTrack(const RTrackSpecial& sv, const char* folder, const QInfo* trackIni) {
  SetWind(trackIni);
  SetRain(sv.rain);
  if (sv.rainCurve.IsNotEmpty()) {
    char path[1024];
    std::snprintf(path, sizeof path, "%s/%s", folder ? folder : ".", sv.rainCurve.cstr());
    // The name comes from the track's file: it stays inside the track folder.
    if (QIsPathInside(sv.rainCurve.cstr()))
      LoadRainCurve(path);
    else
      qwarn("REnvironment: rain curve '%s' leaves the track folder; ignored", sv.rainCurve.cstr());
  } else {
    // Otherwise the previous track's curve would go on overriding this track's fixed rain level in
    // Update.
    rainCurve.reset();
  }
  SetThunder(sv.thunder);
  // Comes after SetRain, which clears the snow. A track with both levels above 0 ends up with snow
  // only.
  if (sv.snow > 0) SetSnow(sv.snow);
  SetClouds(sv.clouds);
  SetCloudHeight(sv.cloudHeight);
  SetCloudSpeed(sv.cloudSpeed);
}

void REnvironment::Update(int simTimeMs, RCar* firstCar) {
  if (atmosphere && atmosphere->wind) atmosphere->wind->Update(0);
  rainSound->SetValue(1);
  // Uses the level from before the curve is read below, so a change in the curve reaches the sound
  // one update later.
  rainSound->SetLevel(rain);
  if (rainSound->GetOwner())
    rainSound->Update();
  else
    rainSound->SetOwner(firstCar);
  if (rainCurve) {
    const int period = static_cast<int>(rainCurve->GetLastX());
    // The curve repeats in whole seconds: with a last x of 120, 125000 ms gives 125 % 120 = 5. A
    // period below one second reads x = 0 and avoids a modulo by zero.
    const int t = period > 0 ? (simTimeMs / 1000) % period : 0;
    SetRain(rainCurve->GetValue(static_cast<float>(t)));
  }
}

void REnvironment::StepThunder() {
  // Without rain the lightning is not advanced at all, whatever the thunder level.
  if (rain <= 0) return;
  const int flashes = lightning->Update(1);
  if (flashes <= 0) return;
  // The flash count picks the sound and is capped at the last one: 3 flashes play thunder3.wav at
  // index 2, 9 flashes play thunder6.wav.
  const int sound = flashes < kThunderSounds ? flashes : kThunderSounds;
  thunderSounds[sound - 1]->Play();
  if (onThunder) onThunder(sound);
}

void REnvironment::PaintGlare(const int viewport[4], float level) {
  // The result is dst + level * (1 - dst), so bright pixels gain less: level 0.5 over 0.6 gives
  // 0.8. A level up to 1 cannot overshoot white.
  glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE);
  glColor3f(level, level, level);
  const float x = static_cast<float>(viewport[0]), y = static_cast<float>(viewport[1]);
  const float w = static_cast<float>(viewport[2]), h = static_cast<float>(viewport[3]);
  glBegin(GL_QUADS);
  glVertex2f(x, y);
  glVertex2f(x + w, y);
  glVertex2f(x + w, y + h);
  glVertex2f(x, y + h);
  glEnd();
}

// Sets GL state without saving it: on return depth test and depth writes are on and blending is
// off, while lighting and face culling remain disabled.
void REnvironment::PaintFlash(const int viewport[4]) const {
  const float f = lightning->GetFlashIntensity();
  glDepthMask(GL_FALSE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  if (f > 0.01f) {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // One unit becomes one pixel of the viewport, so PaintGlare can take the viewport rectangle as
    // its coordinates.
    glOrtho(viewport[0], viewport[0] + viewport[2], viewport[1], viewport[1] + viewport[3], -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    PaintGlare(viewport, f);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    // The projection was restored last; later painting expects the modelview stack to be current
    // again.
    glMatrixMode(GL_MODELVIEW);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4f(1, 1, 1, 1);
  }
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
}
