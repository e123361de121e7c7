// RReplayHost: what a recording asks of the race around it: the settings, the scene whose cars
// it records and places, the clock, the track's name, new cars for a loaded file, and the
// skid marks and tyre smoke that a played frame shows. The manager implements it; the
// defaults describe a race with no scene, track or effects. Not owned by the recording.
#pragma once

#include "zq/math/dvector3.h"

class QInfo;
class RCar;
class RScene;

class RReplayHost {
 public:
  virtual ~RReplayHost() = default;

  // Null means every key takes its default.
  virtual const QInfo* GetMainIni() const { return nullptr; }
  virtual RScene* GetScene() const { return nullptr; }
  virtual int GetSimTime() const { return 0; }
  // The loaded track's folder name; null without a track.
  virtual const char* GetTrackName() const { return nullptr; }
  // A loaded car of that folder, owned by the caller, not yet in the scene; null when it
  // cannot be loaded.
  virtual RCar* CreateCar(const char* folder) {
    (void)folder;
    return nullptr;
  }
  // The track a loaded file was recorded on becomes the race's track (in memory only: the
  // main ini file is written when the user saves the settings).
  virtual void SetRaceTrack(const char* name) { (void)name; }

  // One-shot effects of a played frame.
  virtual void StartSkidStrip(int strip) { (void)strip; }
  virtual void AddSkidPoint(int strip, const DVector3& pos, float intensity, float width) {
    (void)strip;
    (void)pos;
    (void)intensity;
    (void)width;
  }
  virtual void EndSkidStrip(int strip) { (void)strip; }
  virtual void EmitSmoke(RCar* car, const DVector3& pos) {
    (void)car;
    (void)pos;
  }
};
