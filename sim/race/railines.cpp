/*
 * Holds a table of driving lines across the track, one per spline line, with a racing position, an
 * overtaking position, flags and a velocity for each. FromSplines builds the table and its
 * geometry; Load then fills the driving values from an ini file, and Save writes them back under
 * the same keys. Load sizes nothing itself, so the table has to exist before it is called. The
 * remaining methods copy the table, blend it across the start, find its top velocity and draw it.
 */
#include "sim/race/railines.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <new>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qsystem.h"
#include "sim/track/rsplinerep.h"
#include "sim/vehicle/rcar.h"

namespace {

// A car id or the default file's name is one plain path component.
bool AIFilePath(char* out, int size, const char* trackFolder, const char* name) {
  if (!trackFolder || !name || !QIsPlainName(name)) return false;
  // snprintf returns the length the full path needs, so a result of size or more means it was cut
  // off and the path is refused.
  return snprintf(out, static_cast<size_t>(size), "%s/ai/%s.ini", trackFolder, name) < size;
}

}  // namespace

void RAILines::Clear() {
  count = 0;
  items.reset();
  learned = 0;
}

// Unlike Clear, this leaves learned alone, so rebuilding the table through Allocate keeps it.
void RAILines::Free() {
  items.reset();
  count = 0;
}

bool RAILines::Allocate(int n) {
  Free();
  if (n <= 0) return true;
  items.reset(new (std::nothrow) RAILine[static_cast<size_t>(n)]);
  if (!items) {
    qwarn("RAILines:Allocate(%d) out of memory", n);
    return false;
  }
  // Set only once the array exists: a positive count implies valid items, and after a failed
  // allocation the table is simply empty.
  count = n;
  return true;
}

void RAILines::FromSplines(const RSplineRep& splines) {
  if (!Allocate(splines.GetLineCount())) return;
  for (int i = 0; i < count; i++) {
    const RSplineLine* s = splines.GetLine(i);
    RAILine& l = items[i];
    l.left = s->cp0;
    l.right = s->cp1;
    l.splineValue = s->distance;
    l.width = (l.right - l.left).Length();
  }
}

bool RAILines::Load(const char* trackFolder, const RCar* car, const QInfo* mainIni) {
  if (!car) return false;
  return Load(trackFolder, car->GetCarId(), car->GetFlags(), car->GetAIMaxVelocity(), mainIni);
}

bool RAILines::Load(const char* trackFolder, const char* carId, unsigned carFlags,
                    float maxVelocity, const QInfo* mainIni) {
  // Without a main ini the lines are loaded, as if the key were 1.
  if ((carFlags & RCar::GHOST) || (mainIni && mainIni->GetInt("ai.load_ai_lines", 1) == 0))
    return false;
  const char* track = trackFolder ? trackFolder : "";
  const char* id = carId ? carId : "";
  char path[1024];
  bool useDefault = false;
  if (!AIFilePath(path, sizeof path, track, id) || !QFileExists(path)) {
    useDefault = true;
    if (!AIFilePath(path, sizeof path, track, "default") || !QFileExists(path)) {
      qwarn("No AI found for track %s, car %s (also no ai/default.ini)", track, id);
      return false;
    }
    qlog("No specific AI found for track %s, car %s; using default AI", track, id);
  }
  // Read only: the flags the file lacks take their default here; the file is rewritten only
  // by saving a learned lap.
  QInfo info(path, QInfo::QUIET);
  if (!info.FileExists()) return false;
  const float s = info.GetFloat("global.scale_velocity", 1.0f) *
                  (mainIni ? mainIni->GetFloat("ai.scale_velocity", 1.0f) : 1.0f);
  float vmax = 0;
  char key[128];
  // The loop runs over the table's own count, not the file's lines.count; lines the file lacks get
  // zeros.
  for (int i = 0; i < count; i++) {
    RAILine& l = items[i];
    snprintf(key, sizeof key, "lines.line%d.u_racingline", i);
    l.u_racingline = info.GetFloat(key, 0);
    snprintf(key, sizeof key, "lines.line%d.u_overtake", i);
    l.u_overtake = info.GetFloat(key, 0);
    snprintf(key, sizeof key, "lines.line%d.flags", i);
    l.flags = info.GetInt(key, 0);
    snprintf(key, sizeof key, "lines.line%d.velocity", i);
    l.velocity = info.GetFloat(key, 0) * s;
    if (l.velocity > vmax) vmax = l.velocity;
  }
  // The default file is not made for this car, so its speeds are stretched until the fastest line
  // matches the car's maximum. With both scales at 1, a file peak of 50 and a maximum of 80 give a
  // factor of 1.6. The floor of 1 avoids dividing by zero when the file has no velocities.
  const float factor = (useDefault ? maxVelocity / std::fmax(vmax, 1.0f) : 1.0f) * s;
  for (int i = 0; i < count; i++)
    items[i].velocity *= factor;
  return true;
}

bool RAILines::Save(const char* trackFolder, const char* carId) const {
  char path[1024];
  if (!AIFilePath(path, sizeof path, trackFolder, carId)) {
    qwarn("RAILines:Save(); car id '%s' is not a file name", carId ? carId : "");
    return false;
  }
  char folder[1024];
  // AIFilePath has already refused a null trackFolder, and this path is shorter than the one that
  // fitted above.
  snprintf(folder, sizeof folder, "%s/ai", trackFolder);
  QMakeDir(folder);  // fails harmlessly when it exists
  QInfo info(path, QInfo::QUIET);
  info.SetInt("lines.count", count);
  char key[128];
  for (int i = 0; i < count; i++) {
    const RAILine& l = items[i];
    snprintf(key, sizeof key, "lines.line%d.u_racingline", i);
    info.SetFloat(key, l.u_racingline);
    snprintf(key, sizeof key, "lines.line%d.u_overtake", i);
    info.SetFloat(key, l.u_overtake);
    snprintf(key, sizeof key, "lines.line%d.flags", i);
    info.SetInt(key, l.flags);
    snprintf(key, sizeof key, "lines.line%d.velocity", i);
    info.SetFloat(key, l.velocity);
  }
  if (!info.Write(path)) {
    qwarn("RAILines:Save(); can't write '%s'", path);
    return false;
  }
  return true;
}

void RAILines::CopyFrom(const RAILines& other) {
  if (!Allocate(other.count)) return;
  for (int i = 0; i < count; i++)
    items[i] = other.items[i];
}

void RAILines::SmoothStartFinish(int n) {
  // Both ends of the blend must lie inside the table (an empty one has none).
  if (n <= 0 || count <= n) {
    qwarn("RSplineRep:SmoothStartFinish(%d); not enough spline lines available to smooth (only %d)",
          n, count);
    return;
  }
  const RAILine a = items[count - n - 1];
  const RAILine b = items[n - 1];
  for (int k = 1; k < 2 * n; k++) {
    RAILine& l = items[(count - n - 1 + k) % count];
    const float f = static_cast<float>(k) / static_cast<float>(2 * n);
    l.u_racingline = a.u_racingline + (b.u_racingline - a.u_racingline) * f;
    l.velocity = a.velocity + (b.velocity - a.velocity) * f;
  }
}

// Starts from 0, so an empty table gives 0.
float RAILines::GetMaxVelocity() const {
  float v = 0;
  for (int i = 0; i < count; i++)
    v = std::fmax(v, items[i].velocity);
  return v;
}

void RAILines::PaintDebug() const {
  if (count <= 0) return;
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_BLEND);
  // Lifts the lines slightly so they don't flicker against a road surface at the same height.
  const float up = 0.05f;
  glBegin(GL_LINES);
  for (int i = 0; i < count; i++) {
    const RAILine& l = items[i];
    if (i == 0)
      glColor3f(1, 1, 0);
    else
      glColor3f(1, 1, 1);
    glVertex3f(l.left.x, l.left.y + up, l.left.z);
    glVertex3f(l.right.x, l.right.y + up, l.right.z);
  }
  glEnd();
  glColor3f(0, 1, 0);
  // A loop, because the last line joins the first again. The depth and blend settings made above
  // remain in force after the return.
  glBegin(GL_LINE_LOOP);
  for (int i = 0; i < count; i++) {
    const DVector3 p = items[i].PointAt(items[i].u_racingline);
    glVertex3f(p.x, p.y + up, p.z);
  }
  glEnd();
}
