// RCarHost: what a car asks of the race around it (the main ini, the race state, the ground,
// gravity, the network role, the simulation clock). The race manager implements it; the
// defaults describe a lone car on a running race with no track, which is what the tests and
// the benchmark start from. Not owned by the car.
#pragma once

class QInfo;
class RCar;
class RGround;

class RCarHost {
 public:
  virtual ~RCarHost() = default;

  // The main ini; null means every main-ini key takes its default.
  virtual const QInfo* GetMainIni() const { return nullptr; }
  // The ground the wheels are cast against; null means no ground at all.
  virtual const RGround* GetGround() const { return nullptr; }
  virtual float GetGravity() const { return 9.80665f; }
  virtual float GetAmbientTemperature() const { return 20.0f; }
  virtual bool IsRaceRunning() const { return true; }
  virtual bool IsRaceActive() const { return true; }
  virtual float GetPreStartThrottleLimit() const { return 1.0f; }
  virtual bool IsMultiviewSlave() const { return false; }
  virtual bool IsNetworkServer() const { return false; }
  virtual bool IsNetworkAudience() const { return false; }
  virtual bool IsTrackEditor() const { return false; }
  virtual bool HasAudio() const { return false; }
  // Simulation time in ms.
  virtual int GetSimTime() const { return 0; }
  // The manager's car-load counter, incremented by each car load; the new value.
  virtual int NextCarLoadSerial() { return ++carLoads; }
  // Index for a newly built car: the scene's current car count.
  virtual int GetCarCount() const { return 0; }
  virtual void SendCarState(RCar* car) { (void)car; }
  // Grip factor of the weather (rain, snow); 1 for dry.
  virtual float GetWeatherGrip() const { return 1.0f; }

 private:
  int carLoads = 0;
};
