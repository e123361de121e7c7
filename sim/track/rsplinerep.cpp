/*
 * Holds the road's cross-sections and derives the rest from them: triangles, ray patches, edge
 * curves, and the distance and length of each line. Load, Rotate and SmoothHeights finish with
 * Rebuild, which renews all of this. AddLine and RemoveLastLine change only the lines, so a caller
 * has to run Rebuild after a series of them. EvaluateEdges and GetTrackLength read the derived
 * data and are valid only after that.
 */
#include "sim/track/rsplinerep.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <new>
#include <string>

#include "naxo/core/qcolor.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qrect.h"
#include "naxo/core/qstring.h"
#include "physics/pfiltermovingaverage.h"
#include "zq/camera/dnonuniformhermitespline.h"

namespace {

void ReadVector(QInfo* info, const char* key, DVector3* out) {
  float v[3] = {0, 0, 0};
  info->GetFloats(key, 3, v, nullptr);
  *out = DVector3(v[0], v[1], v[2]);
}

// Six decimals are kept, so a coordinate can change slightly when it is saved and loaded again.
void FormatVector(const DVector3& v, char* out, int size) {
  snprintf(out, size_t(size), "%f %f %f", double(v.x), double(v.y), double(v.z));
}

}  // namespace

RSplineRep::RSplineRep() = default;
RSplineRep::~RSplineRep() = default;

// Moves the lines and triangles into new arrays of the given size, with two triangles per line.
// The request is capped at kMaxLines, so success does not prove that the capacity grew. If an
// allocation fails, the array concerned is dropped with its count set to 0, and the result is
// false.
bool RSplineRep::Reserve(int n) {
  if (n <= 0) return true;
  if (n > kMaxLines) n = kMaxLines;
  bool ok = true;
  std::unique_ptr<RSplineLine[]> newLines(new (std::nothrow) RSplineLine[size_t(n)]);
  if (!newLines) {
    qerr("RSplineRep:Reserve() out of memory (line)");
    lines.reset();
    lineCount = lineCapacity = 0;
    ok = false;
  } else {
    if (n < lineCount) {
      qwarn("RSplineRep:Reserve(); shrinking line array, quite unusual");
      lineCount = n;
    }
    for (int i = 0; i < lineCount; i++)
      newLines[size_t(i)] = lines[size_t(i)];
    lines = std::move(newLines);
    lineCapacity = n;
  }
  const int tris = 2 * n;
  std::unique_ptr<RSplineTri[]> newTris(new (std::nothrow) RSplineTri[size_t(tris)]);
  if (!newTris) {
    qerr("RSplineRep:Reserve() out of memory (tri)");
    triangles.reset();
    triangleCount = triangleCapacity = 0;
    patchCount = 0;
    return false;
  }
  if (tris < triangleCount) {
    qwarn("RSplineRep:Reserve(); shrinking tri array, quite unusual");
    triangleCount = tris;
  }
  for (int i = 0; i < triangleCount; i++)
    newTris[size_t(i)] = triangles[size_t(i)];
  triangles = std::move(newTris);
  triangleCapacity = tris;
  return ok;
}

bool RSplineRep::Load(QInfo* info) {
  int n = info->GetInt("lines.count", 0);
  if (n < 0) n = 0;
  if (n > kMaxLines) {
    qwarn("RSplineRep: lines.count (%d) above the maximum; using %d", n, kMaxLines);
    n = kMaxLines;
  }
  // Emptied before Reserve, so that no old lines are copied and a smaller track does not set off
  // the shrinking warning.
  lineCount = 0;
  triangleCount = 0;
  // The samples and patches of the old lines are rebuilt with the new ones.
  sampledLines = 0;
  patchCount = 0;
  if (!Reserve(n)) return false;
  if (info->GetBool("lines.use_mesh_hits", false))
    flags |= FLAG_USE_MESH_HITS;
  else
    flags &= ~FLAG_USE_MESH_HITS;
  paintStart = info->GetInt("lines.paint_start", 0);
  char key[64];
  for (int i = 0; i < n && lineCount < lineCapacity; i++) {
    RSplineLine& line = lines[size_t(lineCount)];
    // The slot may hold an old line or the remains of a skipped one, so it is reset first.
    line = RSplineLine();
    snprintf(key, sizeof key, "line%d.cp%d", i, 0);
    ReadVector(info, key, &line.cp0);
    const RSplineLine* last = lineCount > 0 ? &lines[size_t(lineCount - 1)] : nullptr;
    // Two equal points in a row on either edge are enough to drop a line; the comparison is with
    // the last line kept.
    if (last && line.cp0 == last->cp0) {
      qwarn("RSplineRep: degenerate spline detected at line %d; skipped", i);
      continue;
    }
    snprintf(key, sizeof key, "line%d.cp%d", i, 1);
    ReadVector(info, key, &line.cp1);
    if (last && line.cp1 == last->cp1) {
      qwarn("RSplineRep: degenerate spline detected at line %d; skipped", i);
      continue;
    }
    snprintf(key, sizeof key, "line%d.elevation", i);
    line.elevation = info->GetFloat(key, 0);
    snprintf(key, sizeof key, "line%d.flags", i);
    line.flags = info->GetInt(key, 0);
    lineCount++;
  }
  // The end defaults to the lines read; an end before the start wraps past the last line.
  paintEnd = info->GetInt("lines.paint_end", lineCount);
  // With 100 lines, a start of 90 and an end of 10, the end becomes 110.
  if (paintEnd < paintStart) paintEnd += lineCount;
  Rebuild();
  return true;
}

// Sets the keys without writing the file. Distance and length are left out because Load derives
// them again.
bool RSplineRep::Save(QInfo* info) const {
  info->SetInt("lines.count", lineCount);
  info->SetInt("lines.paint_start", paintStart);
  // The end is worked out from count and start, not from paintEnd: 100 lines with start 0 give
  // 100, and with start 10 give 110 % 101 = 9, which Load turns into 109.
  info->SetInt("lines.paint_end", (lineCount + paintStart) % (lineCount + 1));
  char key[64], value[160];
  for (int i = 0; i < lineCount; i++) {
    const RSplineLine& line = lines[size_t(i)];
    snprintf(key, sizeof key, "line%d.cp%d", i, 0);
    FormatVector(line.cp0, value, sizeof value);
    info->SetString(key, value);
    snprintf(key, sizeof key, "line%d.cp%d", i, 1);
    FormatVector(line.cp1, value, sizeof value);
    info->SetString(key, value);
    snprintf(key, sizeof key, "line%d.elevation", i);
    info->SetFloat(key, line.elevation);
    snprintf(key, sizeof key, "line%d.flags", i);
    info->SetInt(key, line.flags);
  }
  return true;
}

bool RSplineRep::AddLine(const RSplineLine& line) {
  if (lineCount >= lineCapacity && !Reserve(lineCapacity + kGrowLines)) return false;
  // Reserve stops at kMaxLines, so at that limit it succeeds without making room.
  if (lineCount >= lineCapacity) return false;
  lines[size_t(lineCount++)] = line;
  return true;
}

void RSplineRep::RemoveLastLine() {
  if (lineCount > 0) lineCount--;
}

void RSplineRep::BuildTriangles() {
  triangleCount = 0;
  // Joins each line to the next but not the last to the first: 100 lines give 99 quads and 198
  // triangles. Both triangles of a quad share the diagonal from a.cp1 to b.cp0 and wind the same
  // way. Triangles 2k and 2k + 1 belong to patch k.
  for (int k = 0; k + 1 < lineCount && triangleCount + 2 <= triangleCapacity; k++) {
    const RSplineLine& a = lines[size_t(k)];
    const RSplineLine& b = lines[size_t(k + 1)];
    triangles[size_t(triangleCount++)] = RSplineTri{{a.cp0, a.cp1, b.cp0}};
    triangles[size_t(triangleCount++)] = RSplineTri{{b.cp1, b.cp0, a.cp1}};
  }
  // The wheel rays invert the quad of each pair of triangles; its set-up is done here, once.
  patchCount = triangleCount / 2;
  patches.resize(size_t(patchCount));
  for (size_t k = 0; k < patches.size(); k++)
    patches[k].Set(lines[k].cp0, lines[k].cp1, lines[k + 1].cp0, lines[k + 1].cp1);
}

void RSplineRep::BuildSplines() {
  // The curves are made afresh because points are only ever added to them here. Whether they are
  // closed is read now, so SetPointToPoint takes effect at the next Rebuild.
  for (auto& curve : curves) {
    curve = std::make_unique<DNonUniformHermiteSpline>();
    curve->SetClosed(!IsPointToPoint());
  }
  float distance = 0;
  for (int i = 0; i < lineCount; i++) {
    RSplineLine& line = lines[size_t(i)];
    const RSplineLine& next = lines[size_t((i + 1) % lineCount)];
    curves[CURVE_LEFT_X]->AddPoint(distance, line.cp0.x);
    curves[CURVE_LEFT_Y]->AddPoint(distance, line.cp0.y);
    curves[CURVE_LEFT_Z]->AddPoint(distance, line.cp0.z);
    curves[CURVE_RIGHT_X]->AddPoint(distance, line.cp1.x);
    curves[CURVE_RIGHT_Y]->AddPoint(distance, line.cp1.y);
    curves[CURVE_RIGHT_Z]->AddPoint(distance, line.cp1.z);
    line.distance = distance;
    line.length = (next.cp0.Distance(line.cp0) + next.cp1.Distance(line.cp1)) / 2;
    distance += line.length;
  }
  for (auto& curve : curves)
    curve->ComputeTangents();
  // Every wheel ray on the road needs the edges; sampled once here, they cost a lookup and a
  // linear step.
  edgeSpans.assign(size_t(lineCount) * kEdgeSteps, EdgeSpan());
  // Needs the tangents and all line lengths, so it cannot be merged into the loop above. Each span
  // stores its start values and the change to its end, and a reader adds a share of that change.
  for (int i = 0; i < lineCount; i++) {
    const RSplineLine& line = lines[size_t(i)];
    auto at = [&line](int k) { return line.distance + line.length * float(k) / kEdgeSteps; };
    DVector3 left, right, tangent;
    EvaluateEdges(i, at(0), &left, &right, &tangent);
    for (int k = 0; k < kEdgeSteps; k++) {
      EdgeSpan& e = edgeSpans[size_t(i) * kEdgeSteps + size_t(k)];
      e.left = zqLanes3(left);
      e.right = zqLanes3(right);
      e.leftTangent = zqLanes3(tangent);
      // The end of this step is the start of the next, so a line costs kEdgeSteps + 1 evaluations
      // instead of two per step.
      EvaluateEdges(i, at(k + 1), &left, &right, &tangent);
      e.leftStep = zqLanes3(left) - e.left;
      e.rightStep = zqLanes3(right) - e.right;
      e.tangentStep = zqLanes3(tangent) - e.leftTangent;
    }
  }
  sampledLines = lineCount;
}

void RSplineRep::Rebuild() {
  BuildTriangles();
  BuildSplines();
}

float RSplineRep::GetTrackLength() const {
  if (lineCount == 0) return 0;
  const RSplineLine& last = lines[size_t(lineCount - 1)];
  return last.distance + last.length;
}

// s is the distance from the start of the track, not from line n. When the curves are not built or
// n is out of range, the outputs are left untouched.
bool RSplineRep::EvaluateEdges(int n, float s, DVector3* left, DVector3* right,
                               DVector3* leftTangent) const {
  if (!curves[0] || n < 0 || n >= lineCount) return false;
  // The indexing below relies on the curves being ordered left x, y, z, then right x, y, z.
  dfloat v[kCurves], d[kCurves];
  for (int c = 0; c < kCurves; c++)
    v[c] = curves[c]->EvaluateSegment(s, &d[c], nullptr, n);
  *left = DVector3(v[0], v[1], v[2]);
  *right = DVector3(v[3], v[4], v[5]);
  // The curves' derivative is per segment; the segment spans the line's length.
  const float length = lines[size_t(n)].length;
  // Turns the derivative into change per unit of distance: 10 over a segment of length 20 becomes
  // 0.5. A segment of almost no length gets a zero tangent instead of a huge one.
  const float scale = length > 0.00001f ? 1.0f / length : 0.0f;
  *leftTangent = DVector3(d[0] * scale, d[1] * scale, d[2] * scale);
  return true;
}

void RSplineRep::SetPointToPoint(bool on) {
  if (on)
    flags |= FLAG_POINT_TO_POINT;
  else
    flags &= ~FLAG_POINT_TO_POINT;
}

void RSplineRep::Rotate(int n) {
  if (lineCount < 2 || n == 0) return;
  for (int step = 0; step < (n > 0 ? n : -n); step++) {
    if (n > 0) {
      const RSplineLine first = lines[0];
      for (int i = 0; i + 1 < lineCount; i++)
        lines[size_t(i)] = lines[size_t(i + 1)];
      lines[size_t(lineCount - 1)] = first;
    } else {
      const RSplineLine last = lines[size_t(lineCount - 1)];
      for (int i = lineCount - 1; i > 0; i--)
        lines[size_t(i)] = lines[size_t(i - 1)];
      lines[0] = last;
    }
  }
  Rebuild();
}

void RSplineRep::SmoothHeights() {
  if (lineCount == 0) return;
  PFilterMovingAverage left(5), right(5);
  int corrected = 0;
  float change = 0;
  for (int i = 0; i < lineCount; i++) {
    const RSplineLine& next = lines[size_t((i + 1) % lineCount)];
    left.AddSample(next.cp0.y);
    right.AddSample(next.cp1.y);
    RSplineLine& line = lines[size_t(i)];
    const float y0 = left.GetAverage(), y1 = right.GetAverage();
    change += std::fabs(y0 - line.cp0.y) + std::fabs(y1 - line.cp1.y);
    // Left and right points count separately, up to two per line, which matches the divisor 2 *
    // lineCount in the message.
    corrected += (y0 != line.cp0.y) + (y1 != line.cp1.y);
    line.cp0.y = y0;
    line.cp1.y = y1;
  }
  qmsg("Corrected %d spline points, avg %.2fm/vertex.\n", corrected,
       double(change / float(2 * lineCount)));
  Rebuild();
}

// Writes the edge points as text, with one midpoint wherever the left edge's gap exceeds maxGap. A
// gap is halved once only: with maxGap 10, a gap of 25 becomes two of 12.5. Elevation and flags
// are not written, so Load reads them as 0.
bool RSplineRep::ExportSubdivided(float maxGap, const char* path) const {
  QFile file(path, QFile::WRITE | QFile::SAFE);
  if (!file.IsOpen()) {
    qwarn("RSplineRep:ExportSubdivided(); can't write '%s'", path);
    return false;
  }
  std::string text;
  char buf[256];
  int out = 0;
  auto group = [&](const DVector3& a, const DVector3& b) {
    snprintf(buf, sizeof buf, "line%d\n{\n  cp%d=%f %f %f\n  cp%d=%f %f %f\n}\n", out++, 0,
             double(a.x), double(a.y), double(a.z), 1, double(b.x), double(b.y), double(b.z));
    text += buf;
  };
  for (int i = 0; i < lineCount; i++) {
    const RSplineLine& line = lines[size_t(i)];
    const RSplineLine& next = lines[size_t((i + 1) % lineCount)];
    group(line.cp0, line.cp1);
    if (line.cp0.Distance(next.cp0) > maxGap)
      group((line.cp0 + next.cp0) * 0.5f, (line.cp1 + next.cp1) * 0.5f);
  }
  // The count comes last because the number of midpoints is known only now.
  snprintf(buf, sizeof buf, "lines\n{\n  count=%d\n}\n", out);
  text += buf;
  // A short write and a failing Close both count as failure.
  if (file.Write(text.data(), int(text.size())) != int(text.size()) || !file.Close()) {
    qwarn("RSplineRep:ExportSubdivided(); can't write '%s'", path);
    return false;
  }
  return true;
}

void RSplineRep::PaintMap(const QRect* rect, const QColor* colour) const {
  if (lineCount < 2) return;
  const QRect r = rect ? *rect : QRect(0, 0, 512, 512);
  // The starting bounds assume coordinates within plus or minus 99999.
  float minX = 99999, maxX = -99999, minZ = 99999, maxZ = -99999;
  for (int i = 0; i < lineCount; i++) {
    for (const DVector3* p : {&lines[size_t(i)].cp0, &lines[size_t(i)].cp1}) {
      if (p->x < minX) minX = p->x;
      if (p->x > maxX) maxX = p->x;
      if (p->z < minZ) minZ = p->z;
      if (p->z > maxZ) maxZ = p->z;
    }
  }
  // Each axis is scaled on its own, so the map fills the rectangle and may be stretched: 2000 by
  // 1000 in 512 by 512 gives 0.256 and 0.512. An axis without extent gets scale 0, which avoids a
  // division by zero.
  const float sx = maxX > minX ? float(r.width) / (maxX - minX) : 0;
  const float sz = maxZ > minZ ? float(r.height) / (maxZ - minZ) : 0;
  const unsigned rgba = colour ? colour->GetRGBA() : 0xffffffffu;
  // The packed colour holds red in its top byte and alpha in its lowest.
  glColor4ub(GLubyte(rgba >> 24), GLubyte(rgba >> 16), GLubyte(rgba >> 8), GLubyte(rgba));
  auto vertex = [&](const DVector3& p) {
    glVertex2f(float(r.x) + (p.x - minX) * sx, float(r.y) + (p.z - minZ) * sz);
  };
  glBegin(GL_QUADS);
  for (int k = 0; k + 1 < lineCount; k++) {
    // The corners go round the quad; swapping the last two would make its sides cross.
    vertex(lines[size_t(k)].cp0);
    vertex(lines[size_t(k)].cp1);
    vertex(lines[size_t(k + 1)].cp1);
    vertex(lines[size_t(k + 1)].cp0);
  }
  glEnd();
}
