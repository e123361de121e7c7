// Mode F5: the track's road splines: cross-section lines placed with the pick line, by hand or
// found one after another along the road's mesh, semi-automatically once per frame or all at
// once behind a progress dialog.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "apps/pelvo/peditor.h"
#include "naxo/app/qapp.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qprogressdialog.h"
#include "naxo/app/qshell.h"
#include "naxo/core/qrect.h"
#include "sim/track/rsplinerep.h"
#include "sim/track/rtracknode.h"
#include "sim/track/rtrackvrml.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"

namespace {

// Asked for once, when the first line goes into an empty set of splines.
constexpr int kReserveLines = 1000;
// Compared with a squared distance, so no square root is needed: a gap of 25 m gives 625 and is
// too wide, one of 15 m gives 225 and passes.
constexpr float kMaxGapSq = 400;  // 20 m

// Null while there is no track, so the callers test it first. The pointer leads into the track
// itself and is fetched again on each use instead of being kept.
RSplineRep* Splines() {
  RTrackVRML* t = EditorTrack();
  return t ? &t->GetSplines() : nullptr;
}

// Calls f(vertex) for every triangle corner of every mesh of every node model.
template <typename F>
void ForEachVertex(F&& f) {
  RTrackVRML* t = EditorTrack();
  if (!t) return;
  for (int i = 0; i < t->GetNodeCount(); i++) {
    const RTrackNode* n = t->GetNode(i);
    if (!n || !n->model) continue;
    for (int g = 0; g < n->model->GetGeobCount(); g++) {
      const DGeob* geob = n->model->GetGeob(g);
      if (!geob || !geob->GetVertices() || !geob->GetIndices()) continue;
      const float* v = geob->GetVertices();
      for (int k = 0; k < geob->GetIndexCount(); k++) {
        // A vertex shared by several triangles is passed to f once for each corner that uses it.
        // Indices at or past the vertex count are skipped before the three packed floats at idx *
        // 3 are read.
        const int idx = geob->GetIndices()[k];
        if (idx < geob->GetVertexCount()) f(DVector3(v[idx * 3], v[idx * 3 + 1], v[idx * 3 + 2]));
      }
    }
  }
}

// Ctrl wins when both keys are held, and the sign of n is kept: -1 becomes -10 with Shift and -50
// with Ctrl.
int ShiftedBy(int n) {
  QApp* app = QCurrentApp();
  const int mods = app ? app->GetKeyModifiers() : 0;
  if (mods & QKEY_CTRL) return n * 50;
  if (mods & QKEY_SHIFT) return n * 10;
  return n;
}

}  // namespace

void SplineModeEnter() {
  // The order must match the cases in SplineModeButton, which gets the position of the button;
  // nullptr ends the list.
  static const char* const captions[] = {"(G)oto line start",          "(A)dd longitudinal spline",
                                         "(R)emove last spline",       "Find (N)ext cross-section",
                                         "Roll splines forward",       "Roll splines backward",
                                         nullptr};
  SetModeButtons(captions);
  Editor().zoom = 5;
  Editor().base = 0;
  Editor().axis = 3;
}

void SplineModeButton(int i) {
  switch (i) {
    case 0: GotoPickPoint(); break;
    case 1: AddSplineLine(); break;
    case 2: RemoveLastSpline(); break;
    case 3: FindNextCrossSection(false); break;
    // The buttons take their step size from the modifier keys. The keyboard codes in SplineModeKey
    // already carry their own step and pass false, otherwise the step would be multiplied twice.
    case 4: RollSplines(1, true); break;
    case 5: RollSplines(-1, true); break;
    default: break;
  }
}

// While the semi-automatic search runs, no spline command is carried out here: a key other than
// the three listed codes only stops the search. The axis and zoom keys in the second switch work
// in either state. The result is false for handled keys too.
bool SplineModeKey(int code) {
  PEditor& e = Editor();
  RSplineRep* s = Splines();
  if (e.semiAuto) {
    if (code != 0x41 && code != 0x10000 && code != 0x10041) e.semiAuto = false;
  } else if (s) {
    const int n = s->GetLineCount();
    switch (code) {
      case 0x41:
        AddSplineLine();
        FindNextCrossSection(false);
        break;
      case 0x4E: FindNextCrossSection(false); break;
      case 0x52: RemoveLastSpline(); break;
      // Steps back with wrap-around: with 5 lines, 3 goes to 2 and 0 goes to 4. Without lines the
      // max keeps the index at 0 instead of -1.
      case 0xDB: e.currentSpline = std::max(0, (e.currentSpline <= 0 ? n : e.currentSpline) - 1); break;
      // Steps forward with wrap-around: with 5 lines, 4 gives 5 >= 5 and so returns to 0.
      case 0xDD: e.currentSpline = e.currentSpline + 1 >= n ? 0 : e.currentSpline + 1; break;
      // Stores the first line and makes the first move here; from then on SplineSearchStep carries
      // on for as long as semiAuto stays set.
      case 0x10041:
        AddSplineLine();
        FindNextCrossSection(true);
        e.semiAuto = true;
        break;
      case 0x100BC: RollSplines(-1, false); break;
      case 0x100BE: RollSplines(1, false); break;
      case 0x400BC: RollSplines(-10, false); break;
      case 0x400BE: RollSplines(10, false); break;
      case 0x80041: FullAutoSplines(); break;
      default: break;
    }
  }
  switch (code) {
    case 0x43: e.axis = 3; break;
    case 0x58: e.axis = 0; break;
    case 0x59: e.axis = 1; break;
    case 0x5A: e.axis = 2; break;
    case 0xBD: e.zoom *= 0.5f; break;
    case 0x100BB: e.zoom *= 2; break;
    default: break;
  }
  return false;
}

// Stores the pick line as it stands and does not move it; moving is the job of
// FindNextCrossSection. The triangles are rebuilt after every change to the lines, and
// FullAutoSplines measures its progress by their count.
void AddSplineLine() {
  RSplineRep* s = Splines();
  if (!s) return;
  if (s->GetLineCount() == 0) s->Reserve(kReserveLines);
  RSplineLine line;
  line.cp0 = Editor().pickStart;
  line.cp1 = Editor().pickEnd;
  s->AddLine(line);
  s->BuildTriangles();
}

void RemoveLastSpline() {
  RSplineRep* s = Splines();
  if (!s || s->GetLineCount() == 0) return;
  s->RemoveLastLine();
  s->BuildTriangles();
}

// Rolling needs at least two lines. The modifiers are applied before the test for zero, and a
// negative n rolls the other way.
void RollSplines(int n, bool withModifiers) {
  RSplineRep* s = Splines();
  if (withModifiers) n = ShiftedBy(n);
  if (!s || s->GetLineCount() <= 1 || n == 0) return;
  s->Rotate(n);
}

// Finds the mesh vertex nearest to x that lies on one side of the line from x to reference and
// roughly square to it. When nothing qualifies, *out is left untouched, so the caller fills it
// beforehand with the value to fall back on.
bool NextRoadVertex(const DVector3& x, const DVector3& reference, DVector3* out) {
  const DVector3 d = reference - x;
  // This is d turned by 90 degrees in the ground plane: d = (1, 0, 0) gives a = (0, 0, -1), so
  // only vertices towards negative z count as ahead. Swapping the ends of the line would search
  // the other way.
  const DVector3 a(d.z, 0, -d.x);
  DVector3 back = x - reference;
  back.Normalize();
  double best = 1e10;
  bool found = false;
  ForEachVertex([&](const DVector3& vertex) {
    const DVector3 v = vertex - x;
    const double len2 = v.SquaredLength();
    // Drops x itself and its duplicates (closer than about 3 mm), anything not nearer than the
    // best so far, and anything beside or behind the line. With a pick line of zero length a is
    // zero too, and no vertex gets through.
    if (len2 <= 0.00001 || len2 >= best || v.Dot(a) < 0.00001f) return;
    DVector3 nv = v;
    nv.Normalize();
    const float c = nv.Dot(back);
    // A cosine between -0.5 and 0.5 means 60 to 120 degrees from the line, that is within 30
    // degrees of square to it. This keeps the search from sliding sideways along the same
    // cross-section.
    if (c < -0.5f || c > 0.5f) return;
    best = len2;
    *out = vertex;
    found = true;
  });
  return found;
}

// Moves both ends of the pick line one step along the road, each on its own; an end without a
// candidate stays where it is. With stopTest the result tells whether to go on, but the pick line
// has been updated before the tests, so the callers can still store it after a false.
bool FindNextCrossSection(bool stopTest) {
  PEditor& e = Editor();
  const DVector3 p = e.pickStart, q = e.pickEnd;
  DVector3 p2 = p, q2 = q;
  NextRoadVertex(p, q, &p2);
  // The reference lies beyond q, not at p, so that d is q - p as in the call above. With p as the
  // reference the direction would be reversed and this end would search backwards.
  NextRoadVertex(q, q + (q - p), &q2);
  e.pickStart = p2;
  e.pickEnd = q2;
  if (!stopTest) return true;
  // A pick line that no longer moves would add the same line again and again.
  if (p2 == p && q2 == q) return false;
  RSplineRep* s = Splines();
  if (!s || s->GetLineCount() == 0) return true;
  const RSplineLine* first = s->GetLine(0);
  // The start has come back to an end of the first line, so the track is closed. Exact comparison
  // works because both points are copies of mesh vertices once the search has moved.
  if (p2 == first->cp0 || p2 == first->cp1) return false;
  const RSplineLine* last = s->GetLine(s->GetLineCount() - 1);
  return (p2 - last->cp0).SquaredLength() <= kMaxGapSq;
}

// One step per call: the pick line is stored first and then moved, so the gap test measures from
// the line just stored. When the search ends, the line it ended on is stored as well.
void SplineSearchStep() {
  PEditor& e = Editor();
  if (!e.semiAuto) return;
  AddSplineLine();
  if (!FindNextCrossSection(true)) {
    e.semiAuto = false;
    AddSplineLine();
    EditorMessage("Semi-Auto - Spline", "Semi-Auto splinesearch ended");
  }
}

bool FullAutoSplines() {
  RTrackVRML* t = EditorTrack();
  RSplineRep* s = Splines();
  if (!t || !s) return false;
  // Stored before the checks below, so this line stays even when the function returns false.
  AddSplineLine();
  // The search starts on the first mesh of the first node that has meshes.
  const DGeob* mesh = nullptr;
  for (int i = 0; i < t->GetNodeCount() && !mesh; i++) {
    const RTrackNode* n = t->GetNode(i);
    if (n && n->model && n->model->GetGeobCount() > 0) mesh = n->model->GetGeob(0);
  }
  if (!mesh || !mesh->GetVertices()) return false;
  // This is the first line of the whole set, which is not the one just added if there were lines
  // before.
  const DVector3 start = s->GetLine(0)->cp0;
  bool onMesh = false;
  for (int k = 0; k < mesh->GetIndexCount() && !onMesh; k++) {
    const int idx = mesh->GetIndices()[k];
    if (idx >= mesh->GetVertexCount()) continue;
    const float* v = mesh->GetVertices() + idx * 3;
    // An exact match is needed: the start must be a vertex of this mesh, not merely close to one.
    // The mesh serves this check and the progress figures; the search itself looks at all meshes.
    onMesh = DVector3(v[0], v[1], v[2]) == start;
  }
  if (!onMesh) return false;
  const int m = mesh->GetIndexCount();
  std::unique_ptr<QProgressDialog> dialog;
  if (QCurrentApp() && QCurrentApp()->GetShell()) {
    const QRect r(100, 100, 400, 150);
    dialog = std::make_unique<QProgressDialog>(QCurrentApp()->GetShell(), &r, "Splines",
                                               "Calculating Splines");
    dialog->Create();
  }
  // Updates the dialog about 300 times at most per m triangles: 9000 indices give every 30th. The
  // lower limit of 1 keeps the modulo below from dividing by zero.
  const int every = m / 300 > 1 ? m / 300 : 1;
  while (FindNextCrossSection(true)) {
    if (dialog && s->GetTriangleCount() % every == 0) {
      char text[64];
      std::snprintf(text, sizeof text, "%d / %d", s->GetTriangleCount(), m / 6);
      dialog->SetProgressText(text);
      dialog->SetProgress(s->GetTriangleCount(), m / 6 > 0 ? m / 6 : 1);
      // Cancelling keeps the lines found so far. The pick line has already moved at this point,
      // and the AddSplineLine after the loop stores it.
      if (!dialog->Poll()) {
        EditorMessage("Full-Auto - Spline", "Full-Auto splinesearch ended");
        break;
      }
      glFlush();
    }
    AddSplineLine();
  }
  AddSplineLine();
  return true;
}

void SplineModePaint3D() {
  RSplineRep* s = Splines();
  if (!s) return;
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  // Without the depth test the points and lines show through the road surface. It is switched on
  // again at the end, while lighting and texturing stay off.
  glDisable(GL_DEPTH_TEST);
  glPointSize(2);
  glColor3f(0, 1, 0);
  glBegin(GL_POINTS);
  ForEachVertex([](const DVector3& v) { glVertex3f(v.x, v.y, v.z); });
  glEnd();
  glBegin(GL_LINES);
  for (int i = 0; i < s->GetLineCount(); i++) {
    const RSplineLine* l = s->GetLine(i);
    i == Editor().currentSpline ? glColor3f(1, 1, 0) : glColor3f(0, 0.6f, 1);
    glVertex3f(l->cp0.x, l->cp0.y, l->cp0.z);
    glVertex3f(l->cp1.x, l->cp1.y, l->cp1.z);
  }
  glEnd();
  glEnable(GL_DEPTH_TEST);
}

void SplineModePaint2D() {
  PEditor& e = Editor();
  static const char* const axes[4] = {"X", "Y", "Z", "(none)"};
  char line[96];
  // An axis outside 0 to 2, such as the 3 set on entering the mode, shows as "(none)" and never
  // indexes past the table.
  std::snprintf(line, sizeof line, "Axis shown: %s", axes[e.axis >= 0 && e.axis < 3 ? e.axis : 3]);
  OverlayLine(line);
  std::snprintf(line, sizeof line, "Zoom: %.2f", static_cast<double>(e.zoom));
  OverlayLine(line);
  std::snprintf(line, sizeof line, "Base: %d", e.base);
  OverlayLine(line);
  std::snprintf(line, sizeof line, "Min: %.3f, max %.3f => range %.2f", static_cast<double>(e.minValue),
                static_cast<double>(e.maxValue), static_cast<double>(e.maxValue - e.minValue));
  OverlayLine(line);
  std::snprintf(line, sizeof line, "Spline count: %d", Splines() ? Splines()->GetLineCount() : 0);
  OverlayLine(line);
  std::snprintf(line, sizeof line, "Current spline: %d", e.currentSpline);
  OverlayLine(line);
}
