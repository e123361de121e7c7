// RSun: the track's sun. Keeps the time of day and derives from it the light and sky colours
// (a fixed keyframe table), the direction towards the sun (the solar position at a fixed place
// and date) and the night factor; runs the fast clock, follows a timed race's progress, decides
// each painted frame whether the sun is visible and paints its lens flare and glare. Owned by
// the track; what the colours and night factor change outside the track (fog, atmosphere, car
// lights) the race manager applies through the time-of-day listener.
#pragma once

#include <functional>
#include <memory>

#include "physics/ppid.h"
#include "zq/math/dvector3.h"

class DCamera;
class DTexture;
class PRamp;
class QCurve;
class QInfo;
class QTimer;
class qstring;

class RSun {
 public:
  enum {
    VISIBLE = 1,
    FAST_CLOCK = 2,
    AUTO_TIME_OF_DAY = 4,
    ENABLED = 8,
    DAY_NIGHT_RAMP = 0x10,
  };
  static constexpr int kFlareElements = 8;
  static constexpr int kFlareTextures = 5;
  static constexpr int kKeyframes = 7;
  static constexpr int kCurves = 9;

  // Reads the fx.sun keys of the main ini (null: every key takes its default). Flare images
  // are loaded only when loadTextures is set (a GL context is current).
  RSun(const QInfo* mainIni, bool loadTextures);
  ~RSun();
  RSun(const RSun&) = delete;
  RSun& operator=(const RSun&) = delete;

  void SetTimeOfDay(int seconds, bool restartClock);
  // "HHMM" as a decimal number.
  void SetTimeOfDayHHMM(const char* text);
  // Race progress or the fast clock drives the time of day; raceRunning is the race session
  // in its running state, timeLimitMs 0 for a race without a time limit.
  void HandleTimeOfDay(bool raceRunning, int raceTimeMs, int timeLimitMs);
  void StartFastClock();
  void SetFastTimeFactor(float f);
  void StopFastClock();
  void SetDirection(float x, float y, float z);
  void GetTimeString(qstring& out) const;
  // Every 1 ms step: the flare's alpha follows visibility.
  void UpdateFade(float dt);
  // Painting, with the camera that paints the view and the window's size in pixels.
  void CheckVisibility(const DCamera& camera, int windowWidth, int windowHeight);
  // 2D painting over the viewport (x, y, width, height) in window pixels.
  void PaintFlare(const int viewport[4], float foregroundFade);

  // Called at the end of every SetTimeOfDay.
  std::function<void(const RSun&)> onTimeOfDay;


  int GetFlags() const { return flags; }
  void SetFlags(int f) { flags = f; }
  int GetTimeOfDay() const { return timeOfDay; }
  // Whether a time of day was ever set (by the settings, the clock or a command); until then
  // the sun's colours say nothing about the sky.
  bool HasTimeOfDay() const { return timeSet; }
  float GetNightFactor() const { return nightFactor; }
  const DVector3& GetDirection() const { return direction; }
  const DVector3& GetScreenPos() const { return screenPos; }
  const float* GetAmbient() const { return ambient; }
  const float* GetDiffuse() const { return diffuse; }
  const float* GetSpecular() const { return specular; }
  const float* GetFourthColor() const { return fourthColor; }
  float GetFastFactor() const { return fastFactor; }
  QTimer* GetFastClock() const { return fastClock.get(); }
  PPID& GetFade() { return fade; }
  const PPID& GetFade() const { return fade; }
  int GetRampStart() const { return rampStart; }
  int GetRampEnd() const { return rampEnd; }
  void SetWhiteout(float w) { whiteout = w; }
  void SetIntensity(float i) { intensity = i; }
  float GetIntensity() const { return intensity; }
  void SetPosition(const DVector3& p) { position = p; }
  const DVector3& GetPosition() const { return position; }
  void SetAmbient(const float c[4]);
  void SetDiffuse(const float c[4]);
  void SetSpecular(const float c[4]);
  int GetVisibilityMethod() const { return visibilityMethod; }
  bool IsFlareEnabled() const { return flareEnabled; }
  void SetFlareEnabled(bool on) { flareEnabled = on; }
  // Tests: the flare element drawn last (-1 when none) and whether the white-out covered.
  int GetFlareElementsDrawn() const { return flareElementsDrawn; }

 private:
  bool timeSet = false;
  DVector3 position{1000, 450, 400};
  float ambient[4] = {0, 0, 0, 1};
  float diffuse[4] = {1, 1, 1, 1};
  float specular[4] = {1, 1, 1, 1};
  float fourthColor[4] = {0, 0, 0, 0};
  float intensity = 1;
  int flags = ENABLED;
  int visibilityMethod = 0;
  int flareTextureRefs[kFlareTextures] = {};
  DTexture* flareTextures[kFlareTextures] = {};
  float whiteout = 40000;
  std::unique_ptr<PRamp> dayNightRamp;
  int rampStart = 840, rampEnd = 1320;
  float flareLength[kFlareElements] = {};
  float flareSize[kFlareElements] = {};
  int flareTexture[kFlareElements] = {};
  bool flareEnabled = true;
  DVector3 screenPos;
  DVector3 direction{0, 1, 0};
  int timeOfDay = 43200;
  PPID fade;
  std::unique_ptr<QCurve> curves[kCurves];
  struct Keyframe {
    int time;
    float values[9];
  } keyframes[kKeyframes] = {};
  std::unique_ptr<QTimer> fastClock;
  float fastFactor = 0;
  float nightFactor = 0;
  int flareElementsDrawn = 0;
};
