// Mode F3: a track camera's keyframed path, each keyframe tied to the base distance of one road
// spline line, so that the path is laid out along the track.
#include <GL/gl.h>

#include <cstdio>

#include "apps/pelvo/pecamera.h"
#include "apps/pelvo/peditor.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qsystem.h"
#include "naxo/core/qtimer.h"
#include "sim/track/rsplinerep.h"
#include "sim/track/rtrackcam.h"
#include "sim/track/rtrackvrml.h"
#include "zq/camera/danimatedcamera.h"
#include "zq/camera/dcamerakey.h"

namespace {

// 80 km/h, that is 80 / 3.6 metres per second. Key times are distances along the track in metres,
// so this speed turns a path's range into a duration.
constexpr float kPreviewSpeed = 22.222223f;  // m/s

// Null without a track or with an index outside its cameras; Path and SelectedKey build on this,
// so they are null then too.
RTrackCam* CurrentCam() {
  RTrackVRML* t = EditorTrack();
  const int i = Editor().currentCamera;
  return t && i >= 0 && i < t->GetTrackCamCount() ? t->GetTrackCam(i) : nullptr;
}

DAnimatedCamera* Path() {
  RTrackCam* c = CurrentCam();
  return c ? c->GetPath() : nullptr;
}

RSplineRep* Splines() {
  RTrackVRML* t = EditorTrack();
  return t ? &t->GetSplines() : nullptr;
}

// The pointer leads into the path itself: writing through it edits the key, and a changed time
// calls for Path()->Sort() afterwards.
DCameraKey* SelectedKey() {
  DAnimatedCamera* p = Path();
  const int k = Editor().selectedKeyframe;
  return p && k >= 0 && k < p->GetKeyFrameCount() ? p->GetKeyFrame(k) : nullptr;
}

// A key's line, never below line 0: keys before the first line's base belong to it.
int LineOfKey(float t) {
  const int d = SplineOfKey(t);
  return d < 0 ? 0 : d;
}

void ApplyKeyframe(const DCameraKey& k) {
  float* t = Editor().camera->transform;
  t[0] = k.x, t[1] = k.y, t[2] = k.z;
  t[3] = k.pitch, t[4] = k.yaw, t[5] = k.roll;
  Editor().camera->fov = k.fov;
}

DVector3 Mid(const RSplineLine* l) {
  return (l->cp0 + l->cp1) * 0.5f;
}

void PaintKeyframePath(DAnimatedCamera* path, float r, float g, float b) {
  RSplineRep* s = Splines();
  // Without lines there is nothing to lay the path on, and the modulo by n below would divide by
  // zero.
  if (!path || !s || s->GetLineCount() == 0) return;
  const int n = s->GetLineCount();
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  // With the depth test off, the path shows through hills and models.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glBegin(GL_LINES);
  for (int k = 0; k < path->GetKeyFrameCount(); k++) {
    const float t = path->GetKeyFrame(k)->t;
    for (int i = 0; i < n; i++) {
      const RSplineLine* l = s->GetLine(i);
      // Comparing floats exactly works because the editing functions copy a key's time from a
      // line's distance. A key whose line has since changed its distance gets no marker.
      if (l->distance != t) continue;
      i == Editor().currentSpline ? glColor3f(1, 1, 0) : glColor3f(1, 1, 1);
      glVertex3f(l->cp0.x, l->cp0.y, l->cp0.z);
      glVertex3f(l->cp1.x, l->cp1.y, l->cp1.z);
    }
  }
  glEnd();
  // The first and last key are read below, so an empty path has to leave here.
  if (path->GetKeyFrameCount() == 0) return;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(r, g, b, 0.2f);
  // This relies on the keys being sorted by time, so that the first and the last one bound the
  // path.
  const int first = LineOfKey(path->GetKeyFrame(0)->t);
  const int last = LineOfKey(path->GetKeyFrame(path->GetKeyFrameCount() - 1)->t);
  int i = first;
  glBegin(GL_TRIANGLES);
  do {
    // Line i owns triangles 2i and 2i + 1; the count is tested as well because the last line may
    // have none.
    for (int tri = 2 * i; tri < 2 * i + 2 && tri < s->GetTriangleCount(); tri++) {
      const RSplineTri* st = s->GetTriangle(tri);
      for (const DVector3& v : st->v)
        glVertex3f(v.x, v.y, v.z);
    }
    i = (i + 1) % n;
  } while (i != last);
  glEnd();
  // Only blending is switched back; lighting, texturing and the depth test stay off for whatever
  // is drawn next.
  glDisable(GL_BLEND);
}

}  // namespace

void KeyframeModeEnter() {
  static const char* const captions[] = {"Add new KF camera",
                                         "Set keyframe (Shift-ENTER)",
                                         "(P)review motion",
                                         "Goto keyframe (Home)",
                                         "Previous keyframe (Shift-Left)",
                                         "Next keyframe (Shift-Right)",
                                         "Delete keyframe (Del)",
                                         "Shift keyframe to previous spline",
                                         "Shift keyframe to next spline",
                                         "Clone keyframe (Shift-D)",
                                         nullptr};
  SetModeButtons(captions);
  // A keyframe index has meaning only within one camera's path, so none is carried over into the
  // mode.
  Editor().selectedKeyframe = -1;
  if (Editor().currentCamera < 0) NextCamera();
}

bool KeyframeModeKey(int code) {
  // The bit 0x10000 is Shift: 0x1000D is Shift-Enter, and 0x10025 and 0x10027 are Shift with the
  // left and right arrows.
  switch (code) {
    case 0x21: PrevCamera(); break;
    case 0x22: NextCamera(); break;
    case 0x24: GotoKeyframe(); break;
    case 0x50: PreviewKeyframes(); break;
    case 0x1000D: SetKeyframe(); break;
    case 0x10025: PrevKeyframe(); break;
    case 0x10027: NextKeyframe(); break;
    case 0x10044: CloneKeyframe(); break;
    default: break;
  }
  return false;
}

void KeyframeModeButton(int i) {
  switch (i) {
    case 0: DeclareCamera(false); break;
    case 1: SetKeyframe(); break;
    case 2: PreviewKeyframes(); break;
    case 3: GotoKeyframe(); break;
    case 4: PrevKeyframe(); break;
    case 5: NextKeyframe(); break;
    case 6: DeleteKeyframe(); break;
    case 7: ShiftKeyframePrev(); break;
    case 8: ShiftKeyframeNext(); break;
    case 9: CloneKeyframe(); break;
    default: break;
  }
}

// The common gate of the editing functions. After true there is at least one line, currentCamera
// names a camera and currentSpline names a line, so the callers use these without testing again.
// Otherwise the user has already been told why.
bool CheckKeyframeEdit() {
  RSplineRep* s = Splines();
  if (!s || s->GetLineCount() == 0) {
    EditorMessage("Error", "Track must have splines for keyframed cameras");
    return false;
  }
  if (Editor().currentCamera < 0 || !CurrentCam()) {
    EditorMessage("Error", "No camera selected");
    return false;
  }
  if (Editor().currentSpline < 0 || Editor().currentSpline >= s->GetLineCount()) {
    EditorMessage("Error", "Please select a spline first");
    return false;
  }
  return true;
}

int SplineOfKey(float t) {
  RSplineRep* s = Splines();
  if (!s) return -1;
  for (int i = s->GetLineCount() - 1; i >= 0; i--)
    if (s->GetLine(i)->distance <= t) return i;
  return -1;
}

void SelectKeyframe(int i) {
  // The index is stored even when it names no key; only a real key moves the camera and the
  // selected spline.
  Editor().selectedKeyframe = i;
  if (const DCameraKey* k = SelectedKey()) {
    ApplyKeyframe(*k);
    Editor().currentSpline = SplineOfKey(k->t);
  }
}

void KeyframePicked() {
  DAnimatedCamera* p = Path();
  RSplineRep* s = Splines();
  const int line = Editor().currentSpline;
  if (!p || !s || line < 0 || line >= s->GetLineCount()) return;
  // Looks for a key at the distance of the picked line. When there is none, the old selection
  // stays.
  const int k = p->FindKeyFrame(s->GetLine(line)->distance);
  if (k >= 0) Editor().selectedKeyframe = k;
}

void SetKeyframe() {
  if (!CheckKeyframeEdit()) return;
  const float* t = Editor().camera->transform;
  DCameraKey k;
  // The key's time is the selected line's distance, not the camera's own place; this ties the view
  // to a point on the road.
  k.t = Splines()->GetLine(Editor().currentSpline)->distance;
  k.x = t[0], k.y = t[1], k.z = t[2];
  k.yaw = t[4], k.pitch = t[3], k.roll = t[5];
  k.fov = Editor().camera->fov;
  Path()->SetKeyFrame(k);
}

void CloneKeyframe() {
  if (!CheckKeyframeEdit()) return;
  const DCameraKey* selected = SelectedKey();
  if (!selected) return;
  // A copy by value, because SetKeyFrame changes the very path that the pointer leads into.
  DCameraKey copy = *selected;
  const int n = Splines()->GetLineCount();
  const int line = (LineOfKey(copy.t) + 1) % n;
  copy.t = Splines()->GetLine(line)->distance;
  Path()->SetKeyFrame(copy);
  Editor().currentSpline = line;
  // KeyframePicked finds the clone through currentSpline, so the line has to be set first.
  KeyframePicked();
}

void DeleteKeyframe() {
  if (!CheckKeyframeEdit()) return;
  DAnimatedCamera* p = Path();
  // A path keeps at least one key.
  if (p->GetKeyFrameCount() <= 1) {
    EditorMessage("Error", "No keyframes would be left; delete the camera instead.");
    return;
  }
  if (!SelectedKey()) return;
  p->RemoveKeyFrame(Editor().selectedKeyframe);
  // The key before the deleted one becomes the selection; after deleting key 0 the index stays and
  // names the key that moved up.
  if (Editor().selectedKeyframe > 0) Editor().selectedKeyframe--;
}

void ShiftKeyframePrev() {
  if (!CheckKeyframeEdit()) return;
  DCameraKey* k = SelectedKey();
  if (!k) return;
  int d = LineOfKey(k->t);
  if (d == 0) d = Splines()->GetLineCount();
  k->t = Splines()->GetLine(d - 1)->distance;
  // The time was changed in place, so the order has to be restored; drawing takes the path's ends
  // from the first and last key.
  Path()->Sort();
  Editor().currentSpline = d - 1;
}

void ShiftKeyframeNext() {
  if (!CheckKeyframeEdit()) return;
  DCameraKey* k = SelectedKey();
  if (!k) return;
  const int d = (LineOfKey(k->t) + 1) % Splines()->GetLineCount();
  k->t = Splines()->GetLine(d)->distance;
  Path()->Sort();
  Editor().currentSpline = d;
}

void GotoKeyframe() {
  // Without a camera this does nothing; with a camera but no valid key it says so.
  if (!CurrentCam()) return;
  if (SelectedKey())
    SelectKeyframe(Editor().selectedKeyframe);
  else
    EditorMessage("Error", "No keyframe spline selected");
}

void PrevKeyframe() {
  // Stops at the first key, yet still selects it again, which brings the view back to that key
  // after the camera was moved.
  if (Editor().selectedKeyframe > 0) Editor().selectedKeyframe--;
  SelectKeyframe(Editor().selectedKeyframe);
}

void NextKeyframe() {
  DAnimatedCamera* p = Path();
  // A selection of -1 steps to key 0; at the last key the index stays.
  if (p && Editor().selectedKeyframe < p->GetKeyFrameCount() - 1) Editor().selectedKeyframe++;
  SelectKeyframe(Editor().selectedKeyframe);
}

int KeyframePreviewDuration(float range) {
  // A path of 222.2 m takes about 10 seconds, which is 10000 here; fractions of a millisecond are
  // cut off.
  return static_cast<int>(range / kPreviewSpeed * 1000.0f);
}

void PreviewKeyframes() {
  DAnimatedCamera* p = Path();
  PEditor& e = Editor();
  if (!p || p->GetKeyFrameCount() == 0) return;
  // The preview drives the editor's own camera, so its six transform values and field of view are
  // kept and put back at the end.
  float saved[6];
  for (int i = 0; i < 6; i++)
    saved[i] = e.camera->transform[i];
  const float savedFov = e.camera->fov;
  const float start = p->GetKeyFrame(0)->t;
  const float range = p->GetMaxTime() - p->GetMinTime();
  const int duration = KeyframePreviewDuration(range);
  qdbg("min=%.2f, range=%.2f -> time=%.2f ms\n", static_cast<double>(start),
       static_cast<double>(range), static_cast<double>(duration));
  e.keyframePreview = true;
  e.previewStart = start;
  QTimer timer;
  timer.Reset();
  timer.Start();
  bool first = true;
  // A path with a single key has range 0; the test skips the loop and with it the division by
  // range.
  while (timer.GetMilliSeconds() < duration && range > 0) {
    // About 45 ms per metre at the preview speed, so 900 ms into the run the distance is about 20
    // m.
    const float perMetre = static_cast<float>(duration) / range;
    e.previewDistance = static_cast<float>(timer.GetMilliSeconds()) / perMetre;
    DCameraKey k;
    p->Evaluate(e.previewDistance, k);
    ApplyKeyframe(k);
    // The frame is drawn after the distance and the camera are set, since KeyframeModePaint3D
    // reads previewDistance for its marker.
    RenderFrame();
    // Leaves only the loop, so a cancelled preview still restores the camera and clears the flag
    // below.
    if (PreviewCancelled()) break;
    // The first frame is held for half a second; the clock then starts afresh so that the pause
    // does not count as travel.
    if (first) {
      first = false;
      QSleep(500);
      timer.Reset();
      timer.Start();
    }
  }
  QSleep(500);
  for (int i = 0; i < 6; i++)
    e.camera->transform[i] = saved[i];
  e.camera->fov = savedFov;
  e.keyframePreview = false;
}

void KeyframeModePaint3D() {
  RTrackVRML* t = EditorTrack();
  RSplineRep* s = Splines();
  if (!t || !s) return;
  // The corners of the spline triangles.
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  // Set explicitly, because PaintKeyframePath leaves the depth test off.
  glEnable(GL_DEPTH_TEST);
  glPointSize(3);
  glBegin(GL_POINTS);
  for (int i = 0; i < s->GetTriangleCount(); i++) {
    i == 0 ? glColor3f(1, 0, 0) : glColor3f(0.5f, 1, 0.5f);
    for (const DVector3& v : s->GetTriangle(i)->v)
      glVertex3f(v.x, v.y, v.z);
  }
  glEnd();
  const int cams = t->GetTrackCamCount();
  const int c = Editor().currentCamera;
  if (c >= 0 && c < cams) {
    if (cams > 1) {
      // The neighbouring cameras' paths are drawn in dark red, then the current one in yellow on
      // top. Adding cams before the modulo keeps the index from going negative: for c = 0 of 4 it
      // gives 3.
      PaintKeyframePath(t->GetTrackCam((c + cams - 1) % cams)->GetPath(), 0.5f, 0, 0);
      PaintKeyframePath(t->GetTrackCam((c + 1) % cams)->GetPath(), 0.5f, 0, 0);
    }
    PaintKeyframePath(t->GetTrackCam(c)->GetPath(), 1, 1, 0);
  }
  const int line = Editor().currentSpline;
  if (line >= 0 && line < s->GetLineCount()) DrawCube(Mid(s->GetLine(line)), 1.5f);
  if (Editor().keyframePreview && s->GetLineCount() > 0) {
    float tt = Editor().previewStart + Editor().previewDistance;
    // A path that runs past the finish continues at the start: 1010 m on a track of 1000 m is 10
    // m.
    if (tt > s->GetTrackLength()) tt -= s->GetTrackLength();
    const int i = LineOfKey(tt);
    const int j = (i + 1) % s->GetLineCount();
    const float b0 = s->GetLine(i)->distance, b1 = s->GetLine(j)->distance;
    // The share of the way from line i to the next: with b0 = 100, b1 = 120 and tt = 105 it is
    // 0.25. On a track of one line both distances are equal, and the test avoids a division by
    // zero.
    const float f = b1 != b0 ? (tt - b0) / (b1 - b0) : 0.0f;
    const DVector3 m0 = Mid(s->GetLine(i)), m1 = Mid(s->GetLine(j));
    qdbg("tCur=%.2f, tNext=%.2f => inter=%.2f\n", static_cast<double>(b0),
         static_cast<double>(b1), static_cast<double>(f));
    DrawCube(m0 + (m1 - m0) * f, 1);
  }
}

void KeyframeModePaint2D() {
  RTrackVRML* t = EditorTrack();
  char line[96];
  const int c = Editor().currentCamera;
  if (!t || c < 0) {
    OverlayLine("Current camera: NONE");
    return;
  }
  std::snprintf(line, sizeof line, "Current camera: %d (out of %d)", c, t->GetTrackCamCount());
  OverlayLine(line);
  const int s = Editor().currentSpline;
  // With no valid line selected the distance shows as 0, while the index is printed as it is.
  const float base = s >= 0 && s < t->GetSplines().GetLineCount() ? t->GetSplines().GetLine(s)->distance : 0;
  std::snprintf(line, sizeof line, "Selected spline: %d (baseT=%.2f)", s, static_cast<double>(base));
  OverlayLine(line);
  std::snprintf(line, sizeof line, "Selected keyframe: %d (out of %d)", Editor().selectedKeyframe,
                Path() ? Path()->GetKeyFrameCount() : 0);
  OverlayLine(line);
}
