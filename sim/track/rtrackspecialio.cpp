// special.ini: the reader (the last step of the track load) and the writer of the editor.
#include <cstdio>
#include <cstring>
#include <string>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qsystem.h"
#include "physics/ptimeline.h"
#include "sim/race/tv.h"
#include "sim/track/rtrack.h"
#include "sim/track/rpacenotes.h"
#include "sim/track/rsun.h"
#include "zq/texture/dtexture.h"
#include "sim/track/rtrackaudio.h"
#include "sim/track/rtriggerline.h"

namespace {

// The array starts at zero, so a component that GetFloats does not fill comes out as 0.
DVector3 GetVector(QInfo* info, const char* key) {
  float v[3] = {0, 0, 0};
  info->GetFloats(key, 3, v, nullptr);
  return DVector3(v[0], v[1], v[2]);
}

// Reads a point stored as three separate keys: prefix "grid.pos0" and end "from" give
// grid.pos0.from.x, .y and .z. A missing key counts as 0. GetVector reads the other form, with all
// three numbers under one key.
DVector3 GetPoint(QInfo* info, const char* prefix, const char* end) {
  char key[128];
  DVector3 p;
  snprintf(key, sizeof key, "%s.%s.x", prefix, end);
  p.x = info->GetFloat(key, 0);
  snprintf(key, sizeof key, "%s.%s.y", prefix, end);
  p.y = info->GetFloat(key, 0);
  snprintf(key, sizeof key, "%s.%s.z", prefix, end);
  p.z = info->GetFloat(key, 0);
  return p;
}

// Writes the three keys that GetPoint reads, so the two have to keep the same key format.
void SetPoint(QInfo* info, const char* prefix, const char* end, const DVector3& p) {
  char key[128];
  snprintf(key, sizeof key, "%s.%s.x", prefix, end);
  info->SetFloat(key, p.x);
  snprintf(key, sizeof key, "%s.%s.y", prefix, end);
  info->SetFloat(key, p.y);
  snprintf(key, sizeof key, "%s.%s.z", prefix, end);
  info->SetFloat(key, p.z);
}

void SetVector(QInfo* info, const char* key, const DVector3& v) {
  // Large enough for any finite float: the longest takes a sign, 39 digits, the point and 6
  // decimals, 47 characters, so three with two spaces and the terminator need 144.
  char text[160];
  snprintf(text, sizeof text, "%f %f %f", double(v.x), double(v.y), double(v.z));
  info->SetString(key, text);
}

// Keeps a count from the file within a fixed table: with a maximum of 10, -3 becomes 0 and 25
// becomes 10.
int ClampCount(int n, int max) {
  if (n < 0) return 0;
  return n > max ? max : n;
}

}  // namespace

bool RTrack::LoadSpecial() {
  char path[1024];
  snprintf(path, sizeof path, "%s/%s", folder.cstr(), "special.ini");
  // Kept in the track after the tables are read, because LoadSurfaceTypes takes the surfaces from
  // this same object.
  special = std::make_unique<QInfo>(path);
  LoadPaceNotes();
  ReadSpecialTables(special.get());
  return true;
}

void RTrack::LoadPaceNotes() {
  // Made before the file is looked for, so a track without pacenotes.ini still has a notes object,
  // and SavePaceNotes can write the first file from it.
  paceNotes = std::make_unique<RPaceNotes>(mainIni, zqIsGLCurrent());
  char path[1024];
  snprintf(path, sizeof path, "%s/pacenotes.ini", folder.cstr());
  if (!QFileExists(path)) return;
  QInfo info(path);
  paceNotes->Load(&info);
}

bool RTrack::SavePaceNotes() {
  // Without LoadPaceNotes there is no object to save, which is the one case that returns false.
  if (!paceNotes) return false;
  char path[1024];
  snprintf(path, sizeof path, "%s/pacenotes.ini", folder.cstr());
  QInfo info(path, QInfo::QUIET);
  paceNotes->Save(&info);
  return true;
}

// Fills the track's tables from special.ini; it can run again, since it clears them first. The
// order matters: the point-to-point flag is read before the splines load, the splines give the
// track length and the first time line, the length gives the pace car distance, and the sun is
// made after its values are read.
void RTrack::ReadSpecialTables(QInfo* info) {
  ClearTables();
  char key[160], prefix[96];

  qstring lights;
  info->GetString("gfx.lights", &lights, "");
  for (auto& l : lightNames)
    l = "";
  {
    const char* p = lights.cstr();
    // Splits the text at white space into at most three names: "a b" gives "a" and "b" and leaves
    // the third empty. Further names are ignored.
    for (int n = 0; n < 3 && *p; n++) {
      while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
        p++;
      const char* start = p;
      while (*p && *p != ' ' && *p != '\t' && *p != '\n' && *p != '\r')
        p++;
      // Only white space was left, so there is no further name.
      if (p == start) break;
      lightNames[n] = qstring(start, 0, int(p - start));
    }
  }
  // Only ever set here; ClearTables has taken the flag off, so a file without the key gives a day
  // track.
  if (info->GetBool("gfx.night", false)) flags |= FLAG_NIGHT;

  gridCount = ClampCount(info->GetInt("grid.count", 0), kMaxGridPos);
  for (int i = 0; i < gridCount; i++) {
    snprintf(prefix, sizeof prefix, "grid.pos%d", i);
    grid[i].from = GetPoint(info, prefix, "from");
    grid[i].to = GetPoint(info, prefix, "to");
  }
  // The pit positions share the limit of the grid positions.
  pitCount = ClampCount(info->GetInt("pit.count", 0), kMaxGridPos);
  for (int i = 0; i < pitCount; i++) {
    snprintf(prefix, sizeof prefix, "pit.pos%d", i);
    pit[i].from = GetPoint(info, prefix, "from");
    pit[i].to = GetPoint(info, prefix, "to");
  }
  pitSide = info->GetInt("pit.side", 1);

  timeLineCount = ClampCount(info->GetInt("timeline.count", 0), kMaxTimeLines);
  for (int i = 0; i < timeLineCount; i++) {
    snprintf(prefix, sizeof prefix, "timeline.line%d", i);
    timeLines[i] =
        std::make_unique<PTimeLine>(GetPoint(info, prefix, "from"), GetPoint(info, prefix, "to"));
    snprintf(key, sizeof key, "%s.name", prefix);
    info->GetString(key, &timeLines[i]->name, "");
  }
  triggerLineCount = ClampCount(info->GetInt("triggerline.count", 0), kMaxTriggerLines);
  for (int i = 0; i < triggerLineCount; i++) {
    snprintf(prefix, sizeof prefix, "triggerline.line%d", i);
    triggerLines[i] = std::make_unique<RTriggerLine>(GetPoint(info, prefix, "from"),
                                                     GetPoint(info, prefix, "to"));
    snprintf(key, sizeof key, "%s.name", prefix);
    info->GetString(key, &triggerLines[i]->name, "");
    snprintf(key, sizeof key, "%s.command", prefix);
    info->GetString(key, &triggerLines[i]->command, "");
  }
  // Has to come before the splines, which are told below whether the track is point to point.
  if (info->GetInt("timeline.point_to_point", 0) != 0) flags |= FLAG_POINT_TO_POINT;
  // These lines have no count: all of them are read each time into objects that already exist, and
  // ClearTables does not remove them. A line missing from the file is set from whatever GetVector
  // returns for it.
  for (int i = 0; i < kMaxPitLines; i++) {
    snprintf(key, sizeof key, "pit.inout_line%d.from", i);
    const DVector3 from = GetVector(info, key);
    snprintf(key, sizeof key, "pit.inout_line%d.to", i);
    pitLines[i]->Set(from, GetVector(info, key));
  }
  if (info->GetInt("timeline.auto_return", 0) != 0) flags |= FLAG_AUTO_RETURN;

  // Spline lines.
  {
    char splinePath[1024];
    snprintf(splinePath, sizeof splinePath, "%s/%s", folder.cstr(), "spline.ini");
    QInfo splineInfo(splinePath, QInfo::QUIET);
    // A missing spline file only brings a warning; the load goes on.
    if (!splineInfo.FileExists())
      qwarn("No splines found for track '%s', has impact on AI/minimap etc.", name.cstr());
    if (!(debugFlags & DBG_NO_SPLINES)) {
      // Set before Load, so the lines are loaded with the kind of track already known.
      splines.SetPointToPoint((flags & FLAG_POINT_TO_POINT) != 0);
      splines.Load(&splineInfo);
    }
  }
  trackLength = splines.GetTrackLength();
  if (splines.GetLineCount() > 0 && timeLineCount > 0) {
    const RSplineLine& first = *splines.GetLine(0);
    const DVector3 d = first.cp1 - first.cp0;
    timeLines[0]->Set(first.cp0 - d * 2, first.cp1 + d * 2);
  }

  // Track cameras belong to the camera tables; the count rule is kept here.
  int cams = info->GetInt("tcam.count", 0);
  if (cams > kMaxTrackCams) {
    qwarn("Track contains too many trackcams (max=%d, count=%d)", kMaxTrackCams, cams);
    cams = kMaxTrackCams;
  } else if (cams <= 0) {
    qwarn("Track contains no trackcams!");
    // At least one camera is asked for even when the file has none, so LoadTrackCams gets a count
    // from 1 to kMaxTrackCams.
    cams = 1;
  }
  specialValues.trackCamCount = cams;
  LoadTrackCams(info, cams);

  int wps = info->GetInt("waypoint.count", 0);
  if (wps > kMaxWayPoints) {
    qwarn("Track contains too many waypoints (max=%d, count=%d)", kMaxWayPoints, wps);
    wps = kMaxWayPoints;
  }
  // A negative count needs no clamp, since the loop then does not run and wayPointCount stays at
  // the 0 set by ClearTables.
  for (int i = 0; i < wps; i++) {
    auto wp = std::make_unique<RWayPoint>();
    snprintf(key, sizeof key, "waypoint.wp%d.pos", i);
    wp->pos = GetVector(info, key);
    snprintf(key, sizeof key, "waypoint.wp%d.posdir", i);
    wp->posdir = GetVector(info, key);
    snprintf(key, sizeof key, "waypoint.wp%d.left", i);
    wp->left = GetVector(info, key);
    snprintf(key, sizeof key, "waypoint.wp%d.right", i);
    wp->right = GetVector(info, key);
    snprintf(key, sizeof key, "waypoint.wp%d.lon", i);
    wp->lon = info->GetFloat(key, 0);
    wayPoints[wayPointCount++] = std::move(wp);
  }

  int sources = info->GetInt("audio.count", 0);
  if (sources > kMaxTrackAudio) {
    qwarn("Track contains too many audio points (max=%d, count=%d)", kMaxTrackAudio, sources);
    sources = kMaxTrackAudio;
  }
  for (int i = 0; i < sources; i++) {
    char sampleFile[256];
    snprintf(key, sizeof key, "audio.source%d.sample", i);
    info->GetString(key, sampleFile, "");
    // The sample is found in the track's folder or the shared audio folder; a name that points
    // out of them (absolute, or with "..") is not followed.
    for (char* c = sampleFile; *c; c++)
      if (*c == '\\') *c = '/';
    if (sampleFile[0] && !QIsPathInside(sampleFile)) {
      qwarn("RTrack: audio source %d names '%s' outside the track's folders; skipped", i,
            sampleFile);
      // A skipped source leaves no gap, as trackAudioCount counts only those kept: if source 1 of
      // three is skipped, source 2 lands in slot 1 and is written back as source 1.
      continue;
    }
    auto ta = std::make_unique<RTrackAudio>(ResolveSample(sampleFile).c_str());
    snprintf(key, sizeof key, "audio.source%d.pos", i);
    ta->position = GetVector(info, key);
    snprintf(key, sizeof key, "audio.source%d.radius", i);
    ta->radius = info->GetFloat(key, 0);
    trackAudio[trackAudioCount++] = std::move(ta);
  }

  info->GetFloats("gfx.sky", 4, sky, nullptr);
  for (int i = 0; i < 4; i++)
    shownSky[i] = sky[i];
  RTrackSpecial& sv = specialValues;
  sv.rayleigh = info->GetFloat("gfx.fog.rayleigh", 0.0025f);
  sv.mie = info->GetFloat("gfx.fog.mie", 0.001f);
  sv.atmosphereSunIntensity = info->GetFloat("gfx.sun.intensity", 1);
  sv.exposure = info->GetFloat("gfx.exposure", 1);
  sv.extinctionFactor = info->GetFloat("gfx.fog.extinction_factor", 1);

  info->GetString("env.rain_curve", &sv.rainCurve, "");
  float rain = info->GetFloat("env.rain", 0);
  const float snow = info->GetFloat("env.snow", 0);
  // Rain and snow exclude each other and snow wins: rain 0.5 with snow 0.2 ends as rain 0 and snow
  // 0.2.
  if (rain > 0 && snow > 0) {
    qwarn(
        "Both env.rain and env.snow in the track's special.ini are non-zero - we can only do one "
        "at a time, ignoring rain");
    rain = 0;
  }
  // Holds the weather strengths between 0 and 1: 1.4 becomes 1 and -0.2 becomes 0.
  auto clamp01 = [](float v) { return v < 0 ? 0.0f : (v > 1 ? 1.0f : v); };
  sv.rain = clamp01(rain);
  if (sv.rainCurve.IsNotEmpty()) qdbg("Rain curve: %s/%s\n", folder.cstr(), sv.rainCurve.cstr());
  sv.thunder = clamp01(info->GetFloat("env.thunder", 0));
  sv.snow = 0;
  if (snow > 0) {
    sv.snow = clamp01(snow);
    sv.rain = 0;
  }
  sv.clouds = info->GetFloat("env.clouds", 1);
  sv.cloudHeight = info->GetFloat("env.cloudheight", 20000);
  // The present speeds are passed as the defaults too.
  info->GetFloats("env.cloudspeed", 2, sv.cloudSpeed, sv.cloudSpeed);

  sv.fogDensity = info->GetFloat("gfx.fog.density", 0.001f);
  sv.fogStart = info->GetFloat("gfx.fog.start", 10);
  sv.fogEnd = info->GetFloat("gfx.fog.end", 100);
  const float fogDefault[4] = {0, 0, 0, 1};
  info->GetFloats("gfx.fog.color", 4, sv.fogColor, fogDefault);
  // 0 is exponential, 1 squared exponential and 2 linear; any other number brings a warning and
  // falls back to exponential.
  const int mode = info->GetInt("gfx.fog.mode", 0);
  if (mode == 1)
    sv.fogMode = RTrackSpecial::FOG_EXP2;
  else if (mode == 2)
    sv.fogMode = RTrackSpecial::FOG_LINEAR;
  else {
    if (mode != 0) qwarn("Track special.ini: gfx.fog.mode out of range 0..2");
    sv.fogMode = RTrackSpecial::FOG_EXP;
  }

  sv.sunEnabled = info->GetBool("gfx.sun.enable", true);
  // Set again on each read, so that a file without a sun group does not keep the position of an
  // earlier read.
  sv.sunPosition = DVector3(1000, 450, 400);
  sv.sunColorsRead = false;
  if (info->PathExists("gfx.sun")) {
    sv.sunPosition = GetVector(info, "gfx.sun");
    sv.sunIntensity = info->GetFloat("gfx.sun.intensity", 1);
    qstring timeOfDay;
    if (mainIni) mainIni->GetString("fx.sun.time_of_day", &timeOfDay, "");
    // A time of day in the main settings leaves the track's sun colours unread. sunColorsRead then
    // stays false, and MakeSun does not touch the colours that RSun starts with.
    if (timeOfDay.IsEmpty()) {
      info->GetFloats("gfx.sun.ambient", 4, sv.sunAmbient, nullptr);
      info->GetFloats("gfx.sun.diffuse", 4, sv.sunDiffuse, nullptr);
      info->GetFloats("gfx.sun.specular", 4, sv.sunSpecular, nullptr);
      sv.sunColorsRead = true;
    }
  }
  info->GetString("gfx.time", &sv.timeOfDay, "");
  // The sun takes its values from specialValues, so this has to follow the reading of gfx.time and
  // all the sun keys.
  MakeSun();
  shadowIntensity = info->GetFloat("gfx.shadows.intensity_projected", 0.3f);
  const int laps = mainIni ? mainIni->GetInt("race.pace_car.laps", 1) : 1;
  // Measured from the start over all pace laps: one lap of 5000 with the default of 200 gives
  // 4800. It needs the track length from the splines above.
  sv.paceCarTurnOffDistance =
      float(laps) * trackLength - info->GetFloat("pacecar.turn_off_distance", 200);
}

// Builds a new sun from specialValues and drops the one before it, so pointers to the old sun do
// not survive a second read.
void RTrack::MakeSun() {
  const RTrackSpecial& sv = specialValues;
  sun = std::make_unique<RSun>(mainIni, zqIsGLCurrent());
  if (!sv.sunEnabled) sun->SetFlags(sun->GetFlags() & ~RSun::ENABLED);
  sun->SetPosition(sv.sunPosition);
  sun->SetIntensity(sv.sunIntensity);
  if (sv.sunColorsRead) {
    sun->SetAmbient(sv.sunAmbient);
    sun->SetDiffuse(sv.sunDiffuse);
    sun->SetSpecular(sv.sunSpecular);
  }
  // The track's own time applies only when the sun is not on automatic time of day.
  if (!(sun->GetFlags() & RSun::AUTO_TIME_OF_DAY) && sv.timeOfDay.IsNotEmpty())
    sun->SetTimeOfDayHHMM(sv.timeOfDay.cstr());
  sun->SetWhiteout(mainIni ? mainIni->GetFloat("fx.sun.whiteout", 0) : 0);
}

// Empties what ReadSpecialTables fills anew. The counts have to go back to 0 because way points
// and audio sources are appended at their count. Only the three flags read from the file are
// cleared; the other flags keep their values.
void RTrack::ClearTables() {
  for (auto& t : timeLines)
    t.reset();
  for (auto& t : triggerLines)
    t.reset();
  for (auto& w : wayPoints)
    w.reset();
  for (auto& a : trackAudio)
    a.reset();
  trackAudioCount = 0;
  timeLineCount = triggerLineCount = wayPointCount = 0;
  gridCount = pitCount = 0;
  flags &= ~(FLAG_POINT_TO_POINT | FLAG_AUTO_RETURN | FLAG_NIGHT);
}

// Writes the tables under the keys that ReadSpecialTables reads, so a changed key has to change in
// both. The fog, weather and sun values are not written here.
void RTrack::WriteSpecialTables(QInfo* info) const {
  char prefix[96], key[160];
  SaveTrackCams(info);
  info->SetInt("grid.count", gridCount);
  for (int i = 0; i < gridCount; i++) {
    snprintf(prefix, sizeof prefix, "grid.pos%d", i);
    SetPoint(info, prefix, "from", grid[i].from);
    SetPoint(info, prefix, "to", grid[i].to);
  }
  info->SetInt("pit.count", pitCount);
  for (int i = 0; i < pitCount; i++) {
    snprintf(prefix, sizeof prefix, "pit.pos%d", i);
    SetPoint(info, prefix, "from", pit[i].from);
    SetPoint(info, prefix, "to", pit[i].to);
  }
  info->SetInt("pit.side", pitSide);
  info->SetInt("timeline.count", timeLineCount);
  // The entries are used without a null check here and in the loops below, so each count may cover
  // only filled slots, as the reader leaves them.
  for (int i = 0; i < timeLineCount; i++) {
    snprintf(prefix, sizeof prefix, "timeline.line%d", i);
    SetPoint(info, prefix, "from", timeLines[i]->from);
    SetPoint(info, prefix, "to", timeLines[i]->to);
  }
  info->SetInt("timeline.point_to_point", (flags & FLAG_POINT_TO_POINT) ? 1 : 0);
  info->SetInt("timeline.auto_return", (flags & FLAG_AUTO_RETURN) ? 1 : 0);
  info->SetInt("triggerline.count", triggerLineCount);
  for (int i = 0; i < triggerLineCount; i++) {
    snprintf(prefix, sizeof prefix, "triggerline.line%d", i);
    SetPoint(info, prefix, "from", triggerLines[i]->from);
    SetPoint(info, prefix, "to", triggerLines[i]->to);
    snprintf(key, sizeof key, "%s.command", prefix);
    info->SetString(key, triggerLines[i]->command);
  }
  for (int i = 0; i < kMaxPitLines; i++) {
    snprintf(key, sizeof key, "pit.inout_line%d.from", i);
    SetVector(info, key, pitLines[i]->from);
    snprintf(key, sizeof key, "pit.inout_line%d.to", i);
    SetVector(info, key, pitLines[i]->to);
  }
  info->SetInt("waypoint.count", wayPointCount);
  for (int i = 0; i < wayPointCount; i++) {
    const RWayPoint& wp = *wayPoints[i];
    snprintf(key, sizeof key, "waypoint.wp%d.pos", i);
    SetVector(info, key, wp.pos);
    snprintf(key, sizeof key, "waypoint.wp%d.posdir", i);
    SetVector(info, key, wp.posdir);
    snprintf(key, sizeof key, "waypoint.wp%d.left", i);
    SetVector(info, key, wp.left);
    snprintf(key, sizeof key, "waypoint.wp%d.right", i);
    SetVector(info, key, wp.right);
    snprintf(key, sizeof key, "waypoint.wp%d.lon", i);
    info->SetFloat(key, wp.lon);
  }
  info->SetInt("audio.count", trackAudioCount);
  for (int i = 0; i < trackAudioCount; i++) {
    const RTrackAudio& ta = *trackAudio[i];
    snprintf(key, sizeof key, "audio.source%d.pos", i);
    SetVector(info, key, ta.position);
    snprintf(key, sizeof key, "audio.source%d.sample", i);
    info->SetString(key, ta.GetSample());
    snprintf(key, sizeof key, "audio.source%d.radius", i);
    info->SetFloat(key, ta.radius);
  }
  // Four floats of up to 47 characters, three spaces and the terminator need 192 at most.
  char text[200];
  snprintf(text, sizeof text, "%f %f %f %f", double(sky[0]), double(sky[1]), double(sky[2]),
           double(sky[3]));
  info->SetString("gfx.sky", text);
  info->SetInt("gfx.night", (flags & FLAG_NIGHT) ? 1 : 0);
}
