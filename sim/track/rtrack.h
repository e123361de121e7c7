// RTrack: one track folder (data/tracks/<name>) as the race, the editor and the console see it:
// the tables of track.ini and special.ini (timing, trigger and pit lines, grid and pit places,
// waypoints, surfaces), the spline lines of the road and the special values for the scene. Alone
// it is a flat, empty track; RTrackVRML adds the geometry and the ray queries.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "naxo/core/qstring.h"
#include "sim/track/rgridpos.h"
#include "sim/track/rsplinerep.h"
#include "sim/track/rtrackhit.h"
#include "sim/track/rtrackspecial.h"
#include "sim/track/rversion.h"
#include "sim/track/rwaypoint.h"
#include "zq/math/dvector3.h"

class DAABBTree;
class DDirector_Track;
class DRail;
class DGeode;
class PTimeLine;
class QArchive;
class QInfo;
class RMovableBodyList;
class RPaceNotes;
class RRacingLine;
class RSun;
class RSurfaceType;
class RTrackAudio;
class RTrackCam;
class RTriggerLine;

class RTrack {
 public:
  static constexpr int kMaxTimeLines = 50;
  static constexpr int kMaxTriggerLines = 100;
  static constexpr int kMaxPitLines = 4;
  static constexpr int kMaxGridPos = 50;
  static constexpr int kMaxTrackCams = 200;
  static constexpr int kMaxWayPoints = 400;
  static constexpr int kMaxTrackAudio = 100;
  static constexpr int kMaxSurfaces = 50;
  enum { FLAG_POINT_TO_POINT = 2, FLAG_AUTO_RETURN = 8, FLAG_NIGHT = 16 };
  // Race-manager debug flags the track reads.
  enum { DBG_NO_SPLINES = 0x8000, DBG_NO_AABB_TREE = 0x40000 };

  // (remaining, total, file); false stops the object list.
  using LoadProgressFn = bool (*)(int remaining, int total, const char* file);
  // Runs one console command of a crossed trigger line.
  using CommandFn = void (*)(const char* command, void* user);

  RTrack();
  virtual ~RTrack();
  RTrack(const RTrack&) = delete;
  RTrack& operator=(const RTrack&) = delete;

  // Flat ground: the hit position is (origin.x, 0, origin.z).
  virtual void RayCast(const DVector3& origin, const DVector3& dir, RTrackHit* hit);
  virtual bool CollisionOBB();
  virtual bool Load();
  virtual bool Save();
  virtual void Reserved5() {}
  virtual void Paint() {}
  // The animated objects of the track's geometry; none for a track without geometry.
  virtual RMovableBodyList* GetMovableBodies() { return nullptr; }

  // The services of the program around the track (main ini, debug flags, editor, console).
  void SetMainIni(QInfo* ini) { mainIni = ini; }
  void SetDebugFlags(int f) { debugFlags = f; }
  void SetEditor(bool on) { editor = on; }
  void SetCommandHandler(CommandFn fn, void* user) {
    commandFn = fn;
    commandUser = user;
  }
  void SetLoadProgressCallback(LoadProgressFn fn) { loadProgress = fn; }
  // 1 to 32 characters of A-Z, a-z, 0-9 and '_'.
  static bool IsValidID(const char* id);

  void SetName(const char* folderName);
  bool LoadSpecial();
  bool LoadSurfaceTypes();
  void ApplySurfacePattern(RSurfaceType* surface, const char* pattern);

  PTimeLine* GetTimeLine(int i) const;
  int GetFinishLine() const;
  int GetTimeLineCount() const { return timeLineCount; }
  int GetTriggerLineCount() const { return triggerLineCount; }
  RTriggerLine* GetTriggerLine(int i) const { return triggerLines[i].get(); }
  PTimeLine* GetPitLine(int i) const { return pitLines[i].get(); }
  const RGridPos& GetGridPos(int i) const { return grid[i]; }
  const RGridPos& GetPitPos(int i) const { return pit[i]; }
  int GetGridPosCount() const { return gridCount; }
  // The editor's changes. A place or line at index count is appended; other indices outside
  // the table are refused (false).
  bool SetGridPos(int i, const DVector3& from, const DVector3& to);
  bool SetPitPos(int i, const DVector3& from, const DVector3& to);
  bool SetTimeLine(int i, const DVector3& from, const DVector3& to);
  bool SetPitLine(int k, const DVector3& from, const DVector3& to);
  // Appends a trigger line with its console command (checked by IsCommandSafe).
  bool AddTriggerLine(const DVector3& from, const DVector3& to, const char* command);
  int GetPitPosCount() const { return pitCount; }
  int GetPitSide() const { return pitSide; }
  bool AddWayPoint(RWayPoint* wp);
  // Sound sources (owned); at 100 the source is refused with a warning.
  bool AddTrackAudio(RTrackAudio* ta);
  int GetTrackAudioCount() const { return trackAudioCount; }
  // Where a sound sample named relative to the track is found: the track's folder, else the
  // shared audio folder (the track's path when it is in neither).
  std::string ResolveSample(const char* sample) const;
  // Puts a new source (owned) in the place of source i; the old one is deleted.
  bool ReplaceTrackAudio(int i, RTrackAudio* ta);
  RTrackAudio* GetTrackAudio(int i) const { return trackAudio[i].get(); }
  // Per frame: each source's volume for a listener at the camera origin.
  void UpdateTrackAudio(const DVector3& listener);
  int GetWayPointCount() const { return wayPointCount; }
  RWayPoint* GetWayPoint(int i) const { return wayPoints[i].get(); }
  int GetSurfaceTypeCount() const { return surfaceCount; }
  RSurfaceType* GetSurfaceType(int i) const { return surfaces[i].get(); }
  void CheckTriggerLines(const DVector3& previous, const DVector3& current);
  bool GetSplinePosition(float distance, DVector3 out[2], float lateral) const;
  // The track cameras (RTrackCam, up to 200) on the track's rail, and their director. Callers
  // keep i below the count.
  int GetTrackCamCount() const { return trackCamCount; }
  RTrackCam* GetTrackCam(int i) const { return trackCams[i].get(); }
  // Appends and takes the camera; false (with a warning) at 200.
  bool AddTrackCam(RTrackCam* cam);
  DRail* GetTrackCamRail() const { return trackCamRail.get(); }
  DDirector_Track* GetTrackCamDirector() const { return trackCamDirector.get(); }
  // Every track camera stops following its car.
  void DetachTrackCams();
  // The distance along the road (m) of the road point nearest p, and there p's place across the
  // road (0 left edge, 1 right edge) when lateral is not null; 0 without spline lines.
  float GetTrackDistance(const DVector3& p, float* lateral = nullptr) const;

  // A command may name content paths only inside the data folders (no "..", no absolute path).
  static bool IsCommandSafe(const char* command);

  const qstring& GetName() const { return name; }
  const qstring& GetCreator() const { return creator; }
  const qstring& GetLengthText() const { return lengthText; }
  const qstring& GetType() const { return type; }
  const qstring& GetFile() const { return file; }
  const qstring& GetFolderName() const { return folderName; }
  const qstring& GetFolder() const { return folder; }
  const RVersion& GetVersion() const { return version; }
  const qstring& GetID() const { return id; }
  int GetPreview() const { return preview; }
  int GetSkin() const { return skin; }
  int GetFlags() const { return flags; }
  const qstring& GetLightName(int i) const { return lightNames[i]; }
  // The sky colour shown now (the time of day may change it); the stored one is what a save
  // writes back.
  const float* GetSky() const { return shownSky; }
  const float* GetStoredSky() const { return sky; }
  float GetTrackLength() const { return trackLength; }
  float GetShadowIntensity() const { return shadowIntensity; }
  QInfo* GetSpecialInfo() const { return special.get(); }
  // bestlaps.ini of the track folder (null before Load).
  QInfo* GetBestLapsInfo() const { return bestLapsInfo.get(); }
  QArchive* GetArchive() const { return archive.get(); }
  RSplineRep& GetSplines() { return splines; }
  const RSplineRep& GetSplines() const { return splines; }
  const RTrackSpecial& GetSpecialValues() const { return specialValues; }
  bool GetShowBestLine() const { return showBestLine; }
  // The track's sun, made while the special settings load; null before.
  RSun* GetSun() const { return sun.get(); }
  // The pace notes, made (and loaded from pacenotes.ini when there is one) with the special
  // settings; null before.
  RPaceNotes* GetPaceNotes() const { return paceNotes.get(); }
  // The racing-line overlay; made at load when gfx.show_bestline is on, else null.
  RRacingLine* GetRacingLine() const { return racingLine.get(); }

  // Debug drawings in world coordinates with the current camera (timelines yellow, trigger
  // lines red, as two-colour fences; cameras with their ranges; waypoints).
  void PaintTimeLines() const;
  void PaintTriggerLines() const;
  void PaintTrackCams() const;
  // The three cube points of one camera, or of all with -1.
  void PaintCameraCubes(int camera) const;
  void PaintWayPoints() const;
  void LoadPaceNotes();
  // Writes pacenotes.ini of the track folder; false without pace notes.
  bool SavePaceNotes();
  void SetSkyColor(const float rgb[3]) {
    for (int i = 0; i < 3; i++) shownSky[i] = rgb[i];
  }

 protected:
  // The models whose materials surface patterns bind (RTrackVRML's nodes).
  virtual int GetModelCount() const { return 0; }
  virtual DGeode* GetModel(int) const { return nullptr; }
  // The surface a pattern bound to a material; null when none.
  RSurfaceType* FindBoundSurface(const void* material) const;
  QInfo* GetMainIni() const { return mainIni; }
  bool IsEditor() const { return editor; }
  int GetDebugFlags() const { return debugFlags; }
  LoadProgressFn GetLoadProgressCallback() const { return loadProgress; }
  void SetTrackLength(float len) { trackLength = len; }

  std::unique_ptr<DAABBTree> collisionTree;

 private:
  void ReadSpecialTables(QInfo* info);
  void WriteSpecialTables(QInfo* info) const;
  void ClearTables();
  void MakeSun();
  void LoadTrackCams(QInfo* info, int count);
  void SaveTrackCams(QInfo* info) const;

  qstring name, creator, lengthText, type, file, folderName, folder;
  RVersion version;
  qstring id;
  LoadProgressFn loadProgress = nullptr;
  std::unique_ptr<QInfo> special;
  std::unique_ptr<QArchive> archive;
  int preview = 0;
  int flags = 0;
  std::unique_ptr<PTimeLine> timeLines[kMaxTimeLines];
  int timeLineCount = 0;
  std::unique_ptr<RTriggerLine> triggerLines[kMaxTriggerLines];
  int triggerLineCount = 0;
  std::unique_ptr<PTimeLine> pitLines[kMaxPitLines];
  std::unique_ptr<QInfo> bestLapsInfo;
  RGridPos grid[kMaxGridPos];
  RGridPos pit[kMaxGridPos];
  int gridCount = 0, pitCount = 0;
  int pitSide = 1;
  std::unique_ptr<RWayPoint> wayPoints[kMaxWayPoints];
  int wayPointCount = 0;
  std::unique_ptr<RTrackAudio> trackAudio[kMaxTrackAudio];
  int trackAudioCount = 0;
  std::unique_ptr<RTrackCam> trackCams[kMaxTrackCams];
  int trackCamCount = 0;
  std::unique_ptr<DRail> trackCamRail;
  std::unique_ptr<DDirector_Track> trackCamDirector;
  RSplineRep splines;
  std::unique_ptr<RSurfaceType> surfaces[kMaxSurfaces];
  int surfaceCount = 0;
  // Material -> surface bindings of the patterns, in table order of the materials seen.
  struct Binding {
    const void* material;
    RSurfaceType* surface;
  };
  std::vector<Binding> bindings;
  float trackLength = 0;
  int skin = 0;
  qstring lightNames[3];
  float sky[4] = {0, 0, 0, 0};
  float shownSky[4] = {0, 0, 0, 0};
  float shadowIntensity = 1.0f;
  bool showBestLine = false;
  RTrackSpecial specialValues;
  std::unique_ptr<RSun> sun;
  std::unique_ptr<RPaceNotes> paceNotes;
  std::unique_ptr<RRacingLine> racingLine;

  QInfo* mainIni = nullptr;
  int debugFlags = 0;
  bool editor = false;
  // The name given to SetName is no plain folder name: nothing is loaded or saved.
  bool badName = false;
  CommandFn commandFn = nullptr;
  void* commandUser = nullptr;
};
