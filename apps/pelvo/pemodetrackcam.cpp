// Mode F2: the track's fixed TV cameras: where each stands, its second point, pick-up radius,
// group, dolly end point, zoom angles and zoom cubes.
#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "apps/pelvo/pecamera.h"
#include "apps/pelvo/peditor.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qtimer.h"
#include "sim/track/rtrackcam.h"
#include "sim/track/rtrackvrml.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"

namespace {

// Null without a track, with no camera selected (-1) or with an index past the end, so the callers
// need only this one test.
RTrackCam* Current() {
  RTrackVRML* t = EditorTrack();
  const int i = Editor().currentCamera;
  return t && i >= 0 && i < t->GetTrackCamCount() ? t->GetTrackCam(i) : nullptr;
}

DVector3 CameraPosition() {
  // The first three floats of the editor camera's transform are its position.
  const float* t = Editor().camera->transform;
  return DVector3(t[0], t[1], t[2]);
}

// Gives one pair of vertices and so belongs between glBegin(GL_LINES) and glEnd.
void Fence(const DVector3& a, const DVector3& b) {
  glVertex3f(a.x, a.y, a.z);
  glVertex3f(b.x, b.y, b.z);
}

}  // namespace

// A level circle at the height of c, made of 32 points. The line loop joins the last point to the
// first, so i stops at 31; i = 8 is a quarter turn and lands at c.z + r.
void DrawCircle(const DVector3& c, float r) {
  glBegin(GL_LINE_LOOP);
  for (int i = 0; i < 32; i++) {
    const float a = static_cast<float>(i) * 6.2831853f / 32;
    glVertex3f(c.x + r * std::cos(a), c.y, c.z + r * std::sin(a));
  }
  glEnd();
}

void TrackCamModeEnter() {
  // A caption's position is the index TrackCamModeButton switches on, so both have to be changed
  // together; nullptr ends the list.
  static const char* const captions[] = {
      "Goto line start",    "Declare as camera", "Edit radius",       "Edit group",
      "Define dolly endpt", "Place edge cube",   "Place close cube",  "Place far cube",
      "(P)review motion",   "Goto camera start", "Edit camera angles", "Select Camera",
      nullptr};
  SetModeButtons(captions);
}

bool TrackCamModeKey(int code) {
  switch (code) {
    case 0x21: PrevCamera(); break;
    case 0x22: NextCamera(); break;
    case 0x50: PreviewCamMotion(); break;
    default: break;
  }
  return false;
}

void TrackCamModeButton(int i) {
  switch (i) {
    case 0: GotoPickPoint(); break;
    case 1: DeclareCamera(true); break;
    case 2: EditCamRadius(); break;
    case 3: EditCamGroup(); break;
    case 4: DefineDolly(); break;
    case 5:
    case 6:
    // Buttons 5, 6 and 7 become cubes 0, 1 and 2: edge, close and far.
    case 7: DefineCube(i - 5); break;
    case 8: PreviewCamMotion(); break;
    case 9: GotoCameraStart(); break;
    case 10: EditCamAngles(); break;
    case 11: SelectCamera(); break;
    default: break;
  }
}

void TrackCamModePaint3D(int flags) {
  RTrackVRML* t = EditorTrack();
  if (!t) return;
  // Every camera: its aim line and pick-up circle, red (pale for the current one); a dolly
  // line green.
  for (int i = 0; i < t->GetTrackCamCount(); i++) {
    const RTrackCam* c = t->GetTrackCam(i);
    // The pale colours follow the flag that MarkCurrentCamera sets, while the cubes further down
    // follow Editor().currentCamera.
    const bool selected = (c->flags & RTrackCam::FLAG_SELECTED) != 0;
    selected ? glColor3ub(255, 180, 180) : glColor3ub(255, 0, 0);
    glBegin(GL_LINES);
    Fence(c->pos, c->pos2);
    glEnd();
    DrawCircle(c->pos, c->radius);
    if (c->flags & RTrackCam::FLAG_DOLLY) {
      selected ? glColor3ub(180, 255, 180) : glColor3ub(0, 255, 0);
      glBegin(GL_LINES);
      Fence(c->posdolly, c->pos);
      glEnd();
    }
  }
  if (const RTrackCam* c = Current()) {
    DrawCube(c->cubeEdge, 2);
    DrawCube(c->cubeClose, 2);
    DrawCube(c->cubeFar, 2);
  }
  // The preview marker has half the size of the zoom cubes, so the two can be told apart.
  if (flags & 2) DrawCube(Editor().previewPoint, 1);
}

void TrackCamModePaint2D() {
  char line[64];
  if (Editor().currentCamera >= 0)
    std::snprintf(line, sizeof line, "Current camera: %d", Editor().currentCamera);
  else
    std::snprintf(line, sizeof line, "Current camera: NONE");
  OverlayLine(line);
}

// h is half the edge: 2 gives a cube 4 units wide. Only the four upright sides are drawn, in
// different shades because without lighting they would run together. The four switches are put
// back as they were found, but the current colour is not.
void DrawCube(const DVector3& c, float h) {
  const GLboolean lighting = glIsEnabled(GL_LIGHTING), cull = glIsEnabled(GL_CULL_FACE),
                  texture = glIsEnabled(GL_TEXTURE_2D), depth = glIsEnabled(GL_DEPTH_TEST);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  // Opposite sides list their corners in the same order, so with culling on, one side of each pair
  // would vanish.
  glDisable(GL_CULL_FACE);
  glDisable(GL_TEXTURE_2D);
  glBegin(GL_QUADS);
  glColor3f(1, 0.5f, 1);
  glNormal3f(0, 0, 1);
  glVertex3f(c.x - h, c.y - h, c.z - h);
  glVertex3f(c.x + h, c.y - h, c.z - h);
  glVertex3f(c.x + h, c.y + h, c.z - h);
  glVertex3f(c.x - h, c.y + h, c.z - h);
  glColor3f(1, 0.2f, 1);
  glNormal3f(-1, 0, 0);
  glVertex3f(c.x - h, c.y - h, c.z - h);
  glVertex3f(c.x - h, c.y - h, c.z + h);
  glVertex3f(c.x - h, c.y + h, c.z + h);
  glVertex3f(c.x - h, c.y + h, c.z - h);
  glColor3f(1, 0.1f, 1);
  glNormal3f(1, 0, 0);
  glVertex3f(c.x + h, c.y - h, c.z - h);
  glVertex3f(c.x + h, c.y - h, c.z + h);
  glVertex3f(c.x + h, c.y + h, c.z + h);
  glVertex3f(c.x + h, c.y + h, c.z - h);
  glColor3f(1, 0.4f, 1);
  glNormal3f(0, 0, -1);
  glVertex3f(c.x - h, c.y - h, c.z + h);
  glVertex3f(c.x + h, c.y - h, c.z + h);
  glVertex3f(c.x + h, c.y + h, c.z + h);
  glVertex3f(c.x - h, c.y + h, c.z + h);
  glEnd();
  if (lighting) glEnable(GL_LIGHTING);
  if (cull) glEnable(GL_CULL_FACE);
  if (texture) glEnable(GL_TEXTURE_2D);
  // Depth testing was forced on above, so unlike the other three it is restored by switching it
  // off.
  if (!depth) glDisable(GL_DEPTH_TEST);
}

// Sets the flag on the current camera and clears it on the others, so one at most carries it. With
// currentCamera at -1 it is cleared everywhere.
void MarkCurrentCamera() {
  RTrackVRML* t = EditorTrack();
  if (!t) return;
  for (int i = 0; i < t->GetTrackCamCount(); i++) {
    RTrackCam* c = t->GetTrackCam(i);
    if (i == Editor().currentCamera)
      c->flags |= RTrackCam::FLAG_SELECTED;
    else
      c->flags &= ~RTrackCam::FLAG_SELECTED;
  }
}

// With ask, an index below the count declares that camera anew and a higher one adds a camera;
// without ask a camera is added at the end. A negative answer changes no camera data.
void DeclareCamera(bool ask) {
  RTrackVRML* t = EditorTrack();
  if (!t) return;
  const int count = t->GetTrackCamCount();
  const int i = ask ? AskIndex("Select camera index", count, -1) : count;
  if (i < 0) {
    MarkCurrentCamera();
    return;
  }
  RTrackCam* cam = nullptr;
  if (i < count) {
    cam = t->GetTrackCam(i);
  } else {
    // The new camera belongs to this function until AddTrackCam accepts it, which is why a refusal
    // deletes it here.
    cam = new RTrackCam(t);
    if (!t->AddTrackCam(cam)) {
      // At the limit the track refuses it (with its message): the old selection stays.
      delete cam;
      MarkCurrentCamera();
      return;
    }
  }
  Editor().currentCamera = i;
  // Declaring an existing camera again resets its position, second point, radius and zoom angles.
  // Its group, dolly end point, flags and cubes are not touched here.
  cam->pos = CameraPosition();
  cam->pos2 = Editor().pickStart;
  cam->radius = 20;
  cam->zoomEdge = 20;
  cam->zoomClose = 30;
  cam->zoomFar = 20;
  MarkCurrentCamera();
}

void SelectCamera() {
  RTrackVRML* t = EditorTrack();
  if (!t) return;
  const int count = t->GetTrackCamCount();
  const int i = AskIndex("Select camera index", count, -1);
  // A negative answer keeps the present selection, whereas an index at or past the count clears it
  // to -1.
  if (i < 0) return;
  Editor().currentCamera = i < count ? i : -1;
}

void EditCamRadius() {
  RTrackCam* c = Current();
  if (!c) return;
  int v = 0;
  // The radius is edited as a whole number: 12.7 is offered as 12, and confirming that stores 12.
  if (AskIntValue("Edit radius", "Enter camera pick-up radius", static_cast<int>(c->radius), &v))
    c->radius = static_cast<float>(v);
}

void EditCamGroup() {
  RTrackCam* c = Current();
  if (!c) return;
  int v = 0;
  if (AskIntValue("Edit group", "Enter camera group number", c->group, &v)) c->group = v;
}

void DefineDolly() {
  RTrackCam* c = Current();
  if (!c) {
    EditorMessage("Error", "No camera selected");
    return;
  }
  // The end point is where the editor camera stands now, so fly there before calling this. The
  // flag makes the 3D view draw the line from here to the camera's position.
  c->posdolly = CameraPosition();
  c->flags |= RTrackCam::FLAG_DOLLY;
}

void DefineCube(int k) {
  RTrackCam* c = Current();
  if (!c) return;
  qdbg("DefineCube(%d)\n", k);
  // The cube's centre is put 1 unit above the picked point: a pick at (3, 0, 5) gives (3, 1, 5). A
  // k other than 0 to 2 changes nothing.
  const DVector3 p = Editor().pickStart + DVector3(0, 1, 0);
  if (k == 0) c->cubeEdge = p;
  if (k == 1) c->cubeClose = p;
  if (k == 2) c->cubeFar = p;
}

void GotoCameraStart() {
  if (RTrackCam* c = Current()) SetCameraPosition(c->pos);
}

void EditCamAngles() {
  RTrackCam* c = Current();
  if (!c) return;
  static const char* const names[3] = {"edge", "close", "far"};
  // Pointers to the camera's own fields, so each confirmed angle takes effect at once. Cancelling
  // the second prompt keeps the first angle as entered.
  float* angles[3] = {&c->zoomEdge, &c->zoomClose, &c->zoomFar};
  for (int i = 0; i < 3; i++) {
    char prompt[80], value[201];
    std::snprintf(prompt, sizeof prompt, "Enter camera view angle for '%s'", names[i]);
    std::snprintf(value, sizeof value, "%f", static_cast<double>(*angles[i]));
    // The same buffer supplies the text shown and receives the answer.
    if (!AskString("Camera FOV angles", prompt, value, value, sizeof value)) return;
    float a = static_cast<float>(std::atof(value));
    // Text that is not a number is read by atof as 0 and so becomes 1, and 400 becomes 180. The
    // test is written with a negation because every comparison with NaN is false.
    if (!(a >= 1)) a = 1;  // also NaN
    if (a > 180) a = 180;
    *angles[i] = a;
  }
}

// Blocks for three seconds and draws its own frames. The position comes from the elapsed time, not
// from a frame count, so a slow machine shows fewer steps over the same duration.
void PreviewCamMotion() {
  RTrackCam* c = Current();
  PEditor& e = Editor();
  if (!c) return;
  QTimer timer;
  timer.Reset();
  timer.Start();
  e.previewing = true;
  for (;;) {
    const int t = timer.GetMilliSeconds();
    if (t >= 3000) break;
    const float s = static_cast<float>(t) / 3000.0f;
    // The first half runs from edge to close, the second from close to far. At 750 ms s is 0.25
    // and the point is halfway to close; at 1500 ms it is at close; at 2250 ms it is halfway to
    // far.
    e.previewPoint = s <= 0.5f ? c->cubeEdge + (c->cubeClose - c->cubeEdge) * (2 * s)
                               : c->cubeClose + (c->cubeFar - c->cubeClose) * (2 * s - 1);
    if (e.defaultCar && e.defaultCar->GetBody()) {
      // The camera is lent the car for this one update and gets null afterwards, so it keeps no
      // pointer to it. Without a default car the marker still moves, but the camera is not
      // updated.
      c->SetCar(e.defaultCar.get());
      e.defaultCar->GetBody()->position = e.previewPoint;
      c->UpdateZoom();
      c->Update(e.previewPoint);
      c->SetCar(nullptr);
    }
    // Copied before the frame is drawn, so that the frame shows the view for this point and not
    // the previous one.
    e.previewEye = c->eye;
    // The preview frames are drawn and shown through the track camera; Escape ends it.
    RenderFrame();
    if (PreviewCancelled()) break;
  }
  e.previewing = false;
}

// With nothing selected this goes to camera 0. On the last camera it stays there instead of
// wrapping round.
void NextCamera() {
  RTrackVRML* t = EditorTrack();
  if (!t) return;
  PEditor& e = Editor();
  if (e.currentCamera >= 0) {
    if (e.currentCamera < t->GetTrackCamCount() - 1) e.currentCamera++;
  } else if (t->GetTrackCamCount() > 0) {
    e.currentCamera = 0;
  }
  MarkCurrentCamera();
}

void PrevCamera() {
  RTrackVRML* t = EditorTrack();
  if (!t) return;
  PEditor& e = Editor();
  // With nothing selected, going back does the same as going forward and selects the first camera.
  if (e.currentCamera < 0) {
    NextCamera();
    return;
  }
  // Stops at 0, so stepping back never clears the selection.
  if (e.currentCamera > 0) e.currentCamera--;
  MarkCurrentCamera();
}
