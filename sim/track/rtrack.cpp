/*
 * Ties a track's name to its folder, loads track.ini and keeps the tables that the race and the
 * editor query and change. SetName must run before Load or Save, because it sets both the folder
 * and the flag that makes them refuse. Load reads the general settings and then leaves the tables
 * to LoadSpecial, whose result it returns; Save writes special.ini and spline.ini. At run time,
 * movement between two points is tested against the trigger lines, and a crossed line passes its
 * command to the registered handler once IsCommandSafe accepts it.
 */
#include "sim/track/rtrack.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "naxo/core/qarchive.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qsystem.h"
#include "physics/ptimeline.h"
#include "sim/track/ddirectortrack.h"
#include "sim/track/rsurfacetype.h"
#include "sim/track/rpacenotes.h"
#include "sim/track/rracingline.h"
#include "sim/track/rsun.h"
#include "sim/track/rtrackaudio.h"
#include "sim/track/rtrackcam.h"
#include "sim/track/rtriggerline.h"
#include "zq/camera/drail.h"
#include "zq/model/daabbtree.h"

namespace {

constexpr const char* kMinVersion = "049f";

// The path of a file in the track folder when it exists (with the case-insensitive fallback).
bool FindTrackFile(const qstring& folder, const char* fileName, qstring* out) {
  char path[1024];
  snprintf(path, sizeof path, "%s/%s", folder.cstr(), fileName);
  const char* expanded = QExpandFilename(path);
  // On failure the output string keeps its old value, so callers must test the result before using
  // it.
  if (!QFileExists(expanded)) return false;
  *out = expanded;
  return true;
}

}  // namespace

RTrack::RTrack() : type("flat"), id("unknown_track") {
  // Every pit slot gets a line here, so GetPitLine has an object to return even before a table is
  // read.
  for (auto& line : pitLines)
    line = std::make_unique<PTimeLine>(DVector3(), DVector3());
}

// Defined here rather than in the header, because the unique_ptr members need the complete types
// that the header only forward-declares.
RTrack::~RTrack() = default;

// The direction is ignored and only the position is written; other fields of the hit stay as the
// caller left them.
void RTrack::RayCast(const DVector3& origin, const DVector3&, RTrackHit* hit) {
  hit->position = DVector3(origin.x, 0, origin.z);
}

bool RTrack::CollisionOBB() {
  return false;
}

bool RTrack::IsValidID(const char* text) {
  const size_t len = std::strlen(text);
  if (len < 1 || len > 32) return false;
  for (size_t i = 0; i < len; i++) {
    // isalnum is undefined for negative values other than EOF, which a plain char above 127 can
    // be.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!std::isalnum(c) && c != '_') return false;
  }
  return true;
}

void RTrack::SetName(const char* n) {
  folderName = n ? n : "";
  // A track is one folder of data/tracks: a name such as "../../x" would load and write
  // elsewhere.
  badName = !QIsPlainName(folderName.cstr());
  if (badName)
    qwarn("RTrack: track name '%s' is not a plain folder name; refused", folderName.cstr());
  char path[1024];
  // A refused name leaves the folder at data/tracks/ itself, while badName makes Load and Save
  // return before using it.
  snprintf(path, sizeof path, "data/tracks/%s", badName ? "" : folderName.cstr());
  folder = QExpandFilename(path);
}

bool RTrack::Load() {
  qmsg("Loading track '%s'\n", folderName.cstr());
  if (badName) return false;
  qstring path;
  if (FindTrackFile(folder, "track.ar", &path)) {
    archive = std::make_unique<QArchive>(path.cstr(), QArchive::READ);
    // The archive is optional: one that does not open is dropped and loading goes on with the
    // loose files.
    if (!archive->IsOpen()) archive.reset();
  }
  // track.ini is the one file whose absence ends the load here.
  if (!FindTrackFile(folder, "track.ini", &path)) {
    qwarn("Can't find track.ini for track %s", folder.cstr());
    return false;
  }
  {
    QInfo info(path.cstr());
    info.GetString("track.type", &type, "vrml");
    info.GetString("track.name", &name, "");
    info.GetString("track.creator", &creator, "");
    info.GetString("track.length", &lengthText, "");
    info.GetString("track.file", &file, "");
    info.GetString("track.id", &id, "unknown_track");
    preview = info.GetInt("track.preview", 0);
    skin = info.GetInt("track.skin", 0);
    qstring v;
    info.GetString("track.version", &v, kMinVersion);
    version.Set(v.cstr());
  }
  // A bad id does not fail the load; it is replaced by a name that passes IsValidID.
  if (!IsValidID(id.cstr())) {
    qwarn("RTrack: id '%s' is invalid", id.cstr());
    id = "unknown_track";
  }
  // An old version only causes a warning, and loading continues.
  if (!version.IsAtLeast(kMinVersion))
    qwarn("RTrack: version (%s) is too old; need at least %s", version.GetText(), kMinVersion);
  if (!(type == "vrml")) {
    qwarn("RTrack:Load(); only VRML tracks are supported; forcing to VRML");
    type = "vrml";
  }
  char bestPath[1024];
  snprintf(bestPath, sizeof bestPath, "%s/%s", folder.cstr(), "bestlaps.ini");
  bestLapsInfo = std::make_unique<QInfo>(bestPath, QInfo::QUIET);
  showBestLine = mainIni && mainIni->GetBool("gfx.show_bestline", false);
  // Dropped first, so that loading again with the option switched off removes an overlay made
  // earlier.
  racingLine.reset();
  if (showBestLine) racingLine = std::make_unique<RRacingLine>();
  return LoadSpecial();
}

bool RTrack::Save() {
  if (badName) return false;
  char path[1024];
  bool ok = true;
  snprintf(path, sizeof path, "%s/%s", folder.cstr(), "special.ini");
  {
    QInfo info(path);
    WriteSpecialTables(&info);
    ok = info.Write() && ok;
  }
  snprintf(path, sizeof path, "%s/%s", folder.cstr(), "spline.ini");
  {
    QInfo info(path);
    splines.Save(&info);
    // Write stands left of && so that it runs even when special.ini failed; the other order would
    // skip the spline file.
    ok = info.Write() && ok;
  }
  return ok;
}

PTimeLine* RTrack::GetTimeLine(int i) const {
  if (i < 0 || i >= timeLineCount) {
    qwarn("RTrack:GetTimeLine(%d) out of bounds", i);
    return nullptr;
  }
  return timeLines[i].get();
}

int RTrack::GetFinishLine() const {
  return (flags & FLAG_POINT_TO_POINT) ? timeLineCount - 1 : 0;
}

// Ownership passes only on success; after false the caller still owns the waypoint. AddTrackAudio
// follows the same rule.
bool RTrack::AddWayPoint(RWayPoint* wp) {
  if (wayPointCount >= kMaxWayPoints) {
    qwarn("RTrack:AddWayPoint(); max (%d) exceeded", kMaxWayPoints);
    return false;
  }
  wayPoints[wayPointCount++].reset(wp);
  return true;
}

bool RTrack::AddTrackAudio(RTrackAudio* ta) {
  if (trackAudioCount >= kMaxTrackAudio) {
    qwarn("RTrack:AddTrackAudio(); max (%d) exceeded", kMaxTrackAudio);
    return false;
  }
  trackAudio[trackAudioCount++].reset(ta);
  return true;
}

void RTrack::UpdateTrackAudio(const DVector3& listener) {
  for (int i = 0; i < trackAudioCount; i++)
    trackAudio[i]->Update(listener);
}

bool RTrack::IsCommandSafe(const char* command) {
  // Every blank-separated word that could be a path: no parent steps, no absolute or drive path.
  const char* p = command;
  while (*p) {
    while (*p == ' ' || *p == '\t')
      p++;
    const char* start = p;
    while (*p && *p != ' ' && *p != '\t')
      p++;
    const size_t len = size_t(p - start);
    // Trailing blanks leave an empty last word, which ends the scan.
    if (len == 0) break;
    char word[512];
    const size_t n = len < sizeof word - 1 ? len : sizeof word - 1;
    std::memcpy(word, start, n);
    word[n] = 0;
    for (char* c = word; *c; c++)
      if (*c == '\\') *c = '/';
    const char* w = word;
    // An opening quote is stepped over so that the tests below see the first character of the path
    // itself.
    if (*w == '"' || *w == '\'') w++;
    if (*w == '/' || (std::isalpha(static_cast<unsigned char>(w[0])) && w[1] == ':')) return false;
    // Two dots count only as a whole path step: "../x" and "x/.." are refused, but "a..b" passes
    // because a letter stands before the dots.
    for (const char* q = w; (q = std::strstr(q, "..")) != nullptr; q += 2) {
      const bool startOk = q == w || q[-1] == '/';
      const bool endOk = q[2] == 0 || q[2] == '/' || q[2] == '"' || q[2] == '\'';
      if (startOk && endOk) return false;
    }
  }
  return true;
}

void RTrack::CheckTriggerLines(const DVector3& previous, const DVector3& current) {
  for (int i = 0; i < triggerLineCount; i++) {
    RTriggerLine* line = triggerLines[i].get();
    if (!line->IsCrossed(previous, current)) continue;
    // Checked again when the line is crossed, since AddTriggerLine covers only the commands that
    // are added through it.
    if (!IsCommandSafe(line->command.cstr())) {
      qwarn("RTrack: trigger line '%s' names a path outside the data folders; command not run",
            line->name.cstr());
      continue;
    }
    if (commandFn) commandFn(line->command.cstr(), commandUser);
  }
}

bool RTrack::GetSplinePosition(float distance, DVector3 out[2], float lateral) const {
  const int count = splines.GetLineCount();
  if (count == 0) return false;
  int current = 0;
  float t = 0, sum = 0;
  bool found = false;
  for (int i = 0; i < count; i++) {
    const float len = splines.GetLine(i)->length;
    if (sum + len > distance) {
      current = i;
      // A line of zero length cannot be reached by the sum; guard the division anyway.
      t = len > 0 ? (distance - sum) / len : 0;
      found = true;
      break;
    }
    sum += len;
  }
  if (!found || distance < 0) {
    current = 0;
    t = 0;
  }
  const RSplineLine& a = *splines.GetLine(current);
  // The modulo joins the last line to the first, closing the loop.
  const RSplineLine& b = *splines.GetLine((current + 1) % count);
  const DVector3 left = a.cp0 + (b.cp0 - a.cp0) * t;
  const DVector3 right = a.cp1 + (b.cp1 - a.cp1) * t;
  out[0] = left * (1 - lateral) + right * lateral;
  // Adding the movement of both edges gives the direction of the road's middle; out[1] then lies
  // one unit behind out[0] along it.
  DVector3 dir = (b.cp0 - a.cp0) + (b.cp1 - a.cp1);
  dir.Normalize();
  out[1] = out[0] - dir;
  return true;
}

// Materials are compared by address, and the first binding wins when one material was bound twice.
RSurfaceType* RTrack::FindBoundSurface(const void* material) const {
  for (const Binding& b : bindings)
    if (b.material == material) return b.surface;
  return nullptr;
}

// The editor's changes.

namespace {
bool SetPlace(RGridPos* table, int* count, int max, int i, const DVector3& from,
              const DVector3& to) {
  // Keeps the table free of gaps: with a count of 3, indices 0 to 2 overwrite, 3 appends and 4 is
  // refused.
  if (i < 0 || i > *count || i >= max) return false;
  table[i].from = from;
  table[i].to = to;
  if (i == *count) (*count)++;
  return true;
}
}  // namespace

bool RTrack::SetGridPos(int i, const DVector3& from, const DVector3& to) {
  return SetPlace(grid, &gridCount, kMaxGridPos, i, from, to);
}

bool RTrack::SetPitPos(int i, const DVector3& from, const DVector3& to) {
  return SetPlace(pit, &pitCount, kMaxGridPos, i, from, to);
}

bool RTrack::SetTimeLine(int i, const DVector3& from, const DVector3& to) {
  if (i < 0 || i > timeLineCount || i >= kMaxTimeLines) return false;
  // The old line is deleted, so a pointer obtained earlier from GetTimeLine for this index must
  // not be used again.
  timeLines[i] = std::make_unique<PTimeLine>(from, to);
  if (i == timeLineCount) timeLineCount++;
  return true;
}

// Pit lines have no count, so any slot can be set in any order.
bool RTrack::SetPitLine(int k, const DVector3& from, const DVector3& to) {
  if (k < 0 || k >= kMaxPitLines) return false;
  pitLines[k] = std::make_unique<PTimeLine>(from, to);
  return true;
}

bool RTrack::AddTriggerLine(const DVector3& from, const DVector3& to, const char* command) {
  // The null test has to come before IsCommandSafe, which reads the text at once.
  if (triggerLineCount >= kMaxTriggerLines || !command || !IsCommandSafe(command)) return false;
  auto line = std::make_unique<RTriggerLine>(from, to);
  line->command = command;
  triggerLines[triggerLineCount++] = std::move(line);
  return true;
}

// Takes the source in every case: a refused one is deleted, unlike in AddTrackAudio, so the caller
// must not touch it after false.
bool RTrack::ReplaceTrackAudio(int i, RTrackAudio* ta) {
  if (!ta || i < 0 || i >= trackAudioCount) {
    delete ta;
    return false;
  }
  trackAudio[i].reset(ta);
  return true;
}

std::string RTrack::ResolveSample(const char* sample) const {
  const std::string inTrack = std::string(folder.cstr()) + "/" + (sample ? sample : "");
  const std::string shared = std::string("data/audio/") + (sample ? sample : "");
  // The track's own file wins when both exist.
  return !QFileExists(inTrack.c_str()) && QFileExists(shared.c_str()) ? shared : inTrack;
}
