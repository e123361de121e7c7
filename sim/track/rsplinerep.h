// RSplineRep: the road as an ordered strip of cross-section lines (spline.ini). It gives the
// track length, the road triangles the wheel rays prefer, six edge curves over the track distance
// and the editing aids of the editor. The track holds one by value.
#pragma once

#include <memory>
#include <vector>

#include "sim/track/rsplineline.h"
#include "sim/track/rsplinetri.h"
#include "zq/math/zqlanes.h"
#include "zq/math/zqmath.h"

class DNonUniformHermiteSpline;
class QInfo;
class QRect;
class QColor;

class RSplineRep {
 public:
  enum { FLAG_POINT_TO_POINT = 1, FLAG_USE_MESH_HITS = 2 };
  enum { CURVE_LEFT_X, CURVE_LEFT_Y, CURVE_LEFT_Z, CURVE_RIGHT_X, CURVE_RIGHT_Y, CURVE_RIGHT_Z };
  static constexpr int kCurves = 6;
  static constexpr int kGrowLines = 50;
  // More lines than any road needs; a larger count in a file is cut to it.
  static constexpr int kMaxLines = 100000;

  RSplineRep();
  ~RSplineRep();
  RSplineRep(const RSplineRep&) = delete;
  RSplineRep& operator=(const RSplineRep&) = delete;

  bool Reserve(int n);
  bool Load(QInfo* info);
  bool Save(QInfo* info) const;
  bool AddLine(const RSplineLine& line);
  void RemoveLastLine();

  void BuildTriangles();
  void BuildSplines();
  void Rebuild();

  void Rotate(int n);
  void SmoothHeights();
  // Writes the lines, with midpoints added where a gap exceeds maxGap, as an ini text file.
  bool ExportSubdivided(float maxGap, const char* path = "c:/t/spline.ini") const;
  // Draws the strip as a filled 2-D map; null rectangle or colour take the defaults.
  void PaintMap(const QRect* rect, const QColor* colour) const;

  void SetPointToPoint(bool on);
  bool IsPointToPoint() const { return (flags & FLAG_POINT_TO_POINT) != 0; }
  bool UsesMeshHits() const { return (flags & FLAG_USE_MESH_HITS) != 0; }
  int GetFlags() const { return flags; }

  int GetLineCount() const { return lineCount; }
  int GetLineCapacity() const { return lineCapacity; }
  // Callers keep i below the count.
  RSplineLine* GetLine(int i) { return &lines[i]; }
  const RSplineLine* GetLine(int i) const { return &lines[i]; }
  int GetTriangleCount() const { return triangleCount; }
  int GetTriangleCapacity() const { return triangleCapacity; }
  const RSplineTri* GetTriangle(int i) const { return &triangles[i]; }
  // Null until BuildSplines ran.
  DNonUniformHermiteSpline* GetCurve(int i) const { return curves[i].get(); }
  // Last line's distance plus its length; 0 without lines.
  float GetTrackLength() const;
  // Left and right edge points, and the left edge's derivative with respect to the track
  // distance, at distance s on line n's curve segment. False before BuildSplines.
  bool EvaluateEdges(int n, float s, DVector3* left, DVector3* right, DVector3* leftTangent) const;
  // The same at fraction v (0..1) along line n, from samples of the curves taken when they were
  // built (kEdgeSteps per line, linear between them and beyond the ends): what the wheel rays
  // use. False before BuildSplines, and for lines added since.
  bool SampleEdges(int n, float v, DVector3* left, DVector3* right, DVector3* leftTangent) const {
    ZQFloat4 l, r, t;
    if (!SampleEdgeLanes(n, v, &l, &r, &t)) return false;
    *left = zqVector3(l);
    *right = zqVector3(r);
    *leftTangent = zqVector3(t);
    return true;
  }
  // SampleEdges with the three vectors in lanes, for the wheel casts.
  bool SampleEdgeLanes(int n, float v, ZQFloat4* left, ZQFloat4* right,
                       ZQFloat4* leftTangent) const {
    const EdgeSpan* spans = GetEdgeSpans(n);
    if (!spans) return false;
    SampleSpans(spans, v, left, right, leftTangent);
    return true;
  }
  static constexpr int kEdgeSteps = 16;
  // One step between two samples: the first sample and the differences to the next.
  struct EdgeSpan {
    ZQFloat4 left, right, leftTangent;
    ZQFloat4 leftStep, rightStep, tangentStep;
  };
  // Line n's kEdgeSteps spans, null where SampleEdgeLanes refuses n: a caller sampling one line
  // several times checks it once.
  const EdgeSpan* GetEdgeSpans(int n) const {
    if (n < 0 || n >= sampledLines || n >= lineCount) return nullptr;
    return &edgeSpans[size_t(n) * kEdgeSteps];
  }
  // SampleEdgeLanes on a line's spans.
  static void SampleSpans(const EdgeSpan* spans, float v, ZQFloat4* left, ZQFloat4* right,
                          ZQFloat4* leftTangent) {
    const float f = v * kEdgeSteps;
    // The whole steps of f, clamped to the spans (NaN takes the first).
    int k = 0;
    if (f >= kEdgeSteps - 1)
      k = kEdgeSteps - 1;
    else if (f >= 1)
      k = int(f);
    const ZQFloat4 t = zqSplat(f - float(k));
    const EdgeSpan& e = spans[k];
    *left = e.left + e.leftStep * t;
    *right = e.right + e.rightStep * t;
    *leftTangent = e.leftTangent + e.tangentStep * t;
  }
  // The ground-plane patch between lines n and n + 1 (the quad of triangles 2n and 2n + 1), set
  // up with the triangles; null for n outside them.
  const zqBilinearPatch* GetPatch(int n) const {
    return n >= 0 && n < patchCount ? &patches[size_t(n)] : nullptr;
  }

  int paintStart = 0;
  int paintEnd = 0;

 private:
  int flags = 0;
  std::unique_ptr<RSplineLine[]> lines;
  int lineCount = 0;
  int lineCapacity = 0;
  std::unique_ptr<RSplineTri[]> triangles;
  int triangleCount = 0;
  int triangleCapacity = 0;
  std::unique_ptr<DNonUniformHermiteSpline> curves[kCurves];
  std::vector<EdgeSpan> edgeSpans;       // kEdgeSteps per line
  int sampledLines = 0;                  // lines that edgeSpans covers
  std::vector<zqBilinearPatch> patches;  // one per pair of triangles
  int patchCount = 0;
};
