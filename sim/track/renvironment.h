// REnvironment: the weather and physical constants around the cars: air density, temperature
// and gravity from the main ini, rain or snow with their grip factors, a rain level that can
// follow a curve over time, thunder with lightning flashes and sounds, clouds and wind. The
// scene owns one; the track's special settings set its weather; the car body reads gravity and
// air density from it. The rain node of the renderer gets the levels through onPrecipitation.
#pragma once

#include <functional>
#include <memory>

class PLightning;
class QCurve;
class QInfo;
class RAudioProducer;
class RAudioset;
class RCar;
struct WorldAtmosphere;
class WorldWind;
struct RTrackSpecial;

class REnvironment {
 public:
  static constexpr int kThunderSounds = 6;

  // mainIni null: every key takes its default. atmosphere may be null (no renderer).
  REnvironment(const QInfo* mainIni, WorldAtmosphere* atmosphere);
  ~REnvironment();
  REnvironment(const REnvironment&) = delete;
  REnvironment& operator=(const REnvironment&) = delete;

  // The renderer's atmosphere that clouds and wind go to (null: none); not owned.
  void SetAtmosphere(WorldAtmosphere* a);
  // Grip of the tyres in the current weather: snow first when its factor is below 1.
  float GetWeatherGrip() const;
  bool LoadSettings();
  void CreateSounds();
  void SetRain(float r);
  void SetSnow(float s);
  void SetThunder(float t);
  // Reads the ini file at path and its group "curve"; false when the file does not exist.
  bool LoadRainCurve(const char* path);
  // The env.wind keys of the track's special.ini (null: the defaults).
  void SetWind(const QInfo* trackIni);
  void SetClouds(float c);
  void SetCloudHeight(float h);
  void SetCloudSpeed(const float v[2]);
  // The weather of a loaded track: wind, rain curve, rain, thunder, snow, clouds.
  void ApplyTrack(const RTrackSpecial& special, const char* trackFolder, const QInfo* trackIni);
  // Every scene update: wind, rain sound, rain curve (simulation time in ms).
  void Update(int simTimeMs, RCar* firstCar);
  // Every 1 ms step: lightning, and a thunder sound for a new strike.
  void StepThunder();
  // Scene painting over the camera's viewport (x, y, width, height).
  void PaintFlash(const int viewport[4]) const;
  // Brightens the rectangle (x, y, width, height; 2D pixels) by level with inverting blending:
  // a lightning flash, the sun's white-out.
  static void PaintGlare(const int viewport[4], float level);

  // Called with (rain, snow) whenever either changes.
  std::function<void(float rain, float snow)> onPrecipitation;
  // Tests: called with the thunder sound number (1..6) a strike plays.
  std::function<void(int sound)> onThunder;

  float GetAirDensity() const { return airDensity; }
  float GetTemperature() const { return temperature; }
  float GetGravity() const { return gravity; }
  float GetRain() const { return rain; }
  float GetSnow() const { return snow; }
  float GetThunder() const { return thunder; }
  float GetRainGripFactor() const { return rainGripFactor; }
  float GetSnowGripFactor() const { return snowGripFactor; }
  float GetClouds() const { return clouds; }
  float GetCloudHeight() const { return cloudHeight; }
  const float* GetCloudSpeed() const { return cloudSpeed; }
  PLightning* GetLightning() const { return lightning.get(); }
  QCurve* GetRainCurve() const { return rainCurve.get(); }
  WorldWind* GetWind() const { return wind.get(); }
  RAudioset* GetRainSound() const { return rainSound.get(); }

 private:
  const QInfo* ini;
  WorldAtmosphere* atmosphere;
  float airDensity = 0;
  float temperature = 20;
  float gravity = 0;
  float rain = 0;
  float thunder = 0;
  std::unique_ptr<PLightning> lightning;
  std::unique_ptr<QCurve> rainCurve;
  float rainGripFactor = 1;
  float snow = 0;
  float snowGripFactor = 1;
  float clouds = 1;
  float cloudHeight = 20000;
  float cloudSpeed[2] = {0.1f, 0.1f};
  std::unique_ptr<RAudioset> rainSound;
  std::unique_ptr<RAudioProducer> thunderSounds[kThunderSounds];
  std::unique_ptr<WorldWind> wind;
};
