// The track's debug drawings: its invisible data as immediate-mode lines and points in world
// coordinates, drawn after the scene with the current camera.
#include <GL/gl.h>

#include <cmath>

#include "physics/pnewtonworld.h"
#include "physics/ptimeline.h"
#include "platform/physkit/pkbody.h"
#include "platform/physkit/pkworld.h"
#include "sim/track/rtrack.h"
#include "sim/track/rtrackaudio.h"
#include "sim/track/rtrackcam.h"
#include "sim/track/rtracknode.h"
#include "sim/track/rtrackvrml.h"
#include "sim/track/rtriggerline.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"

namespace {

struct Rgb {
  unsigned char r, g, b;
};
constexpr Rgb kYellow{255, 255, 0}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kMagenta{255, 0, 255},
    kWhite{255, 255, 255}, kPaleRed{255, 180, 180}, kPaleGreen{180, 255, 180},
    kPaleBlue{128, 128, 255};

void Colour(Rgb c) { glColor4ub(c.r, c.g, c.b, 255); }

// Sets up flat, unlit colours for the fences and circles. The three states stay off after End,
// which only turns the depth test on, so a later drawing that needs them has to enable them
// itself.
void Begin() {
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glDisable(GL_TEXTURE_2D);
}

void End() { glEnable(GL_DEPTH_TEST); }

// Posts of 1 m at both ends and the rail between their tops; the first vertex may differ.
void Fence(const DVector3& from, const DVector3& to, Rgb colour, float width, const Rgb* first = nullptr) {
  // The width has to be set before glBegin, as OpenGL rejects a width change between glBegin and
  // glEnd. It goes back to 1 at the end, so a wide fence does not thicken the next drawing.
  glLineWidth(width);
  glBegin(GL_LINES);
  // Only the foot of the first post takes the colour in first; with smooth shading that post then
  // fades into the fence's own colour towards its top.
  Colour(first ? *first : colour);
  glVertex3f(from.x, from.y, from.z);
  Colour(colour);
  glVertex3f(from.x, from.y + 1, from.z);
  glVertex3f(to.x, to.y, to.z);
  glVertex3f(to.x, to.y + 1, to.z);
  glVertex3f(from.x, from.y + 1, from.z);
  glVertex3f(to.x, to.y + 1, to.z);
  glEnd();
  glLineWidth(1);
}

// The white foot stands at from, which shows the direction in which the line was laid.
void TwoColourFence(const DVector3& from, const DVector3& to, Rgb colour) { Fence(from, to, colour, 1, &kWhite); }

void Circle(const DVector3& centre, float radius, Rgb colour) {
  Colour(colour);
  glBegin(GL_LINE_LOOP);
  // Thirty steps of 12 degrees in the horizontal plane, starting on the +z side: i = 15 is 180
  // degrees, on the -z side. The vertex for i = 30 falls on the first one again.
  for (int i = 0; i <= 30; i++) {
    const float a = static_cast<float>(i) * 12.0f * static_cast<float>(M_PI) / 180.0f;
    glVertex3f(centre.x + radius * std::sin(a), centre.y, centre.z + radius * std::cos(a));
  }
  glEnd();
}

// h is half an edge, so a box with h = 2 is 4 units wide around c. Only the four upright sides are
// drawn. With lighting off, the different green parts of their colours are what tells the sides
// apart.
void Box(const DVector3& c, float h) {
  const float faces[4][4][3] = {
      {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},       // front
      {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},   // left
      {{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}},       // right
      {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}}};  // back
  const float colours[4][3] = {{1, 0.5f, 1}, {1, 0.2f, 1}, {1, 0.1f, 1}, {1, 0.4f, 1}};
  glBegin(GL_QUADS);
  for (int f = 0; f < 4; f++) {
    glColor3fv(colours[f]);
    for (const auto& v : faces[f]) glVertex3f(c.x + v[0] * h, c.y + v[1] * h, c.z + v[2] * h);
  }
  glEnd();
}

// Callback that PaintCollision hands to ForEachPolygon. The vertices are packed as three floats
// each, and the colour is the one that the caller set before the walk.
void PolygonLoop(void*, int vertexCount, const float* vertices, int) {
  glBegin(GL_LINE_LOOP);
  for (int i = 0; i < vertexCount; i++) glVertex3fv(vertices + 3 * i);
  glEnd();
}

}  // namespace

void RTrack::PaintTimeLines() const {
  Begin();
  for (int i = 0; i < timeLineCount; i++)
    if (const PTimeLine* t = GetTimeLine(i)) TwoColourFence(t->from, t->to, kYellow);
  End();
}

void RTrack::PaintTriggerLines() const {
  Begin();
  for (int i = 0; i < triggerLineCount; i++)
    if (const RTriggerLine* t = triggerLines[i].get()) TwoColourFence(t->from, t->to, kRed);
  End();
}

void RTrack::PaintTrackCams() const {
  Begin();
  for (int i = 0; i < trackCamCount; i++) {
    const RTrackCam* cam = trackCams[i].get();
    if (!cam) continue;
    // Flag 4 switches the camera to the pale colours, and flag 8 adds the green fence from pos to
    // posdolly.
    const bool selected = (cam->flags & 4) != 0;
    Fence(cam->pos, cam->pos2, selected ? kPaleRed : kRed, 1);
    Circle(cam->pos, cam->radius, selected ? kPaleRed : kRed);
    if (cam->flags & 8) Fence(cam->pos, cam->posdolly, selected ? kPaleGreen : kGreen, 1);
  }
  End();
}

void RTrack::PaintCameraCubes(int camera) const {
  // All attributes are saved here and restored by glPopAttrib, so this drawing leaves no state
  // behind and does without Begin and End.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  for (int i = 0; i < trackCamCount; i++) {
    // A negative camera draws the cubes of all cameras; a number past the last one draws none.
    if (camera >= 0 && i != camera) continue;
    const RTrackCam* cam = trackCams[i].get();
    if (!cam) continue;
    Box(cam->cubeEdge, 2);
    Box(cam->cubeClose, 2);
    Box(cam->cubeFar, 2);
  }
  glPopAttrib();
}

void RTrack::PaintWayPoints() const {
  Begin();
  for (int i = 0; i < wayPointCount; i++) {
    const RWayPoint* w = wayPoints[i].get();
    if (!w) continue;
    // Flag 1 marks the selected way point. The red fence runs from pos to posdir, the green one
    // across from left to right.
    const bool selected = (w->flags & 1) != 0;
    Fence(w->pos, w->posdir, selected ? kPaleRed : kRed, 1);
    Fence(w->left, w->right, selected ? kPaleGreen : kGreen, 1);
  }
  End();
}

void RTrackVRML::PaintLines() const {
  Begin();
  for (int i = 0; i < GetTimeLineCount(); i++)
    if (const PTimeLine* t = GetTimeLine(i)) Fence(t->from, t->to, kYellow, 1);
  for (int i = 0; i < GetTriggerLineCount(); i++)
    if (const RTriggerLine* t = GetTriggerLine(i)) Fence(t->from, t->to, kRed, 1);
  const struct {
    Rgb colour;
    float width;
  } pits[kMaxPitLines] = {{kGreen, 5}, {kYellow, 2.5f}, {kPaleBlue, 2}, {kRed, 4}};
  // The table above is indexed by pit line, so its order has to follow theirs. If kMaxPitLines
  // grew without new rows, the added lines would be black with a width of 0, which glLineWidth
  // rejects.
  for (int i = 0; i < kMaxPitLines; i++)
    if (const PTimeLine* p = GetPitLine(i)) Fence(p->from, p->to, pits[i].colour, pits[i].width);
  for (int i = 0; i < GetGridPosCount(); i++) Fence(GetGridPos(i).from, GetGridPos(i).to, kGreen, 1);
  for (int i = 0; i < GetPitPosCount(); i++) Fence(GetPitPos(i).from, GetPitPos(i).to, kMagenta, 1);
  End();
}

void RTrackVRML::PaintAudio() const {
  Begin();
  for (int i = 0; i < GetTrackAudioCount(); i++) {
    const RTrackAudio* a = GetTrackAudio(i);
    if (a) Circle(a->position, a->radius, (a->flags & 1) ? kPaleRed : kRed);
  }
  End();
}

void RTrackVRML::PaintSplinePoints() const {
  const RSplineRep& s = GetSplines();
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_DEPTH_TEST);
  glPointSize(3);
  glBegin(GL_POINTS);
  for (int i = 0; i < s.GetTriangleCount(); i++) {
    // The first triangle is red, so the start of the spline stands out among the green points.
    if (i == 0)
      glColor3f(1, 0, 0);
    else
      glColor3f(0.5f, 1, 0.5f);
    for (const DVector3& v : s.GetTriangle(i)->v) glVertex3f(v.x, v.y, v.z);
  }
  glEnd();
  glPointSize(1);
}

void RTrackVRML::PaintSplines(int selected) const {
  const RSplineRep& s = GetSplines();
  // Without triangles nothing is drawn, not even the line markers further down.
  if (s.GetTriangleCount() == 0) return;
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_POLYGON_OFFSET_LINE);
  glPolygonOffset(10, 10);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glLineWidth(2.5f);
  glBegin(GL_LINES);
  for (int t = 0; t < s.GetTriangleCount(); t++) {
    const RSplineTri* tri = s.GetTriangle(t);
    for (int i = 0; i < 3; i++) {
      // The road's cp0 edge is the third edge of the even triangles.
      if (i == 2 && (t & 1) == 0)
        glColor4f(0, 0, 0.99f, 0.99f);
      else
        glColor4f(1, 0, 0, 0.7f);
      // Edge i runs from vertex i to the next one, and the modulo closes the triangle: edge 2 goes
      // from vertex 2 back to vertex 0.
      const DVector3& a = tri->v[i];
      const DVector3& b = tri->v[(i + 1) % 3];
      glVertex3f(a.x, a.y, a.z);
      glVertex3f(b.x, b.y, b.z);
    }
  }
  glEnd();
  glDisable(GL_POLYGON_OFFSET_LINE);
  glDisable(GL_BLEND);
  if (s.GetLineCount() > 0) {
    const RSplineLine* l = s.GetLine(0);
    glLineWidth(10);
    glColor4f(0, 1, 0, 0.9f);
    glBegin(GL_LINES);
    glVertex3f(l->cp0.x, l->cp0.y, l->cp0.z);
    glVertex3f(l->cp1.x, l->cp1.y, l->cp1.z);
    glEnd();
    if (selected >= 0) {
      const RSplineLine* sel = s.GetLine(selected < s.GetLineCount() ? selected : s.GetLineCount() - 1);
      glLineWidth(5);
      glColor4f(0.4f, 0.9f, 0.4f, 0.9f);
      glBegin(GL_LINES);
      glVertex3f(sel->cp0.x, sel->cp0.y, sel->cp0.z);
      glVertex3f(sel->cp1.x, sel->cp1.y, sel->cp1.z);
      glEnd();
    }
  }
  glLineWidth(1);
}

void RTrackVRML::PaintNodeVertices() const {
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  // Without the depth test the points show through the surfaces in front of them.
  glDisable(GL_DEPTH_TEST);
  glPointSize(2);
  glColor3f(0, 1, 0);
  glBegin(GL_POINTS);
  for (int n = 0; n < GetNodeCount(); n++) {
    const RTrackNode* node = GetNode(n);
    const DGeode* model = node ? node->model.get() : nullptr;
    if (!model) continue;
    for (int g = 0; g < model->GetGeobCount(); g++) {
      const DGeob* geob = model->GetGeob(g);
      // Nodes without a model and geobs without vertices are passed over inside the one glBegin,
      // which is fine because no GL state changes between the points.
      const float* v = geob ? geob->GetVertices() : nullptr;
      if (!v) continue;
      for (int i = 0; i < geob->GetVertexCount(); i++) glVertex3fv(v + 3 * i);
    }
  }
  glEnd();
  glPointSize(1);
}

void RTrackVRML::PaintCollision() const {
  PNewtonWorld* w = physicsWorld ? physicsWorld : nullptr;
  PkWorld* kit = w ? w->GetKitWorld() : nullptr;
  if (!kit) return;
  // The return for a missing physics world comes before this push, so each push is matched by the
  // pop at the end.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glColor3f(1, 1, 1);
  for (int i = 0; i < kit->GetBodyCount(); i++)
    if (const PkBody* body = kit->GetBody(i)) body->ForEachPolygon(PolygonLoop, nullptr);
  glPopAttrib();
}
