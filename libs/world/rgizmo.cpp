/*
 * Draws three axis lines in immediate mode at a movable point and keeps the node that draws them
 * in a scene under its own group. Enter asks for a render block during the scene's walk, and Paint
 * runs when that block's turn comes. Paint reads the position afresh, so a key handled between two
 * frames shows in the next one. The unprojection helper stands apart and works on whatever GL
 * matrices are current.
 */
#include "world/rgizmo.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "naxo/app/qevent.h"
#include "naxo/core/qdebug.h"
#include "world/worldrenderer.h"
#include "world/worldscene.h"
#include "zq/shader/dshader.h"

RGizmo::RGizmo(WorldScene* s, const char* n, const char* className)
    : WorldSelfPaintNode(s, n ? n : nullptr, className ? className : "RGizmo", "gizmo", 300) {
  paint.primitive = WorldPaintDescriptor::TRIANGLE_STRIP;
}

int RGizmo::Enter(WorldCullInfo* info) {
  (void)info;
  if (shader) ReserveSelfBlock();
  return 0;
}

int RGizmo::Paint(WorldRenderer* renderer) {
  if (renderer) renderer->ResetShader(shader);
  glLineWidth(2);
  const DVector3 o = position + offset;
  const float l = axisLength;
  const DVector3 ends[3] = {DVector3(l, 0, 0), DVector3(0, l, 0), DVector3(0, 0, l)};
  glBegin(GL_LINES);
  for (int i = 0; i < 3; i++) {
    glColor4f(i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f, 1);
    glVertex3f(o.x, o.y, o.z);
    const DVector3 e = o + ends[i];
    glVertex3f(e.x, e.y, e.z);
  }
  glEnd();
  return 0;
}

REditorUtilities::REditorUtilities(WorldScene* s) {
  group = new WorldGroupNode(s, "editorUtilitiesGroup");
  if (s) s->AddNode(group, nullptr);
  // Entered by the walk even before it has a graphics child.
  group->AddSubtreeTypeBits(WorldNode::TYPE_GRAPHICS);
  group->PropagateFlags();
  gizmo = new RGizmo(s, "gizmo", "RGizmo");
  if (s) s->AddNode(gizmo, group);
}

REditorUtilities::~REditorUtilities() {
  // The gizmo hangs under the group, so the child goes before its parent.
  delete gizmo;
  delete group;
}

// Clearing the Alt bit must leave exactly a digit: a further bit set in the code stays in key and
// matches no row.
bool REditorUtilities::HandleKey(const QEvent* e) {
  if (!e || e->type != QEVENT_KEY_PRESS || !(e->code & QKEY_ALT)) return false;
  const int key = e->code & ~QKEY_ALT;
  struct Move {
    int key;
    float dx, dy, dz;
  };
  static const Move kMoves[] = {{'7', 0.1f, 0, 0}, {'1', -0.1f, 0, 0}, {'8', 0, 0.1f, 0},
                                {'2', 0, -0.1f, 0}, {'9', 0, 0, 0.1f}, {'3', 0, 0, -0.1f}};
  for (const Move& m : kMoves) {
    if (m.key != key) continue;
    gizmo->position += DVector3(m.dx, m.dy, m.dz);
    return true;
  }
  return false;
}

// The window y counts from the bottom edge, as in GL.
void UnProjectPoint(const DVector3& window, DVector3* world) {
  GLdouble mv[16], pr[16], x, y, z;
  GLint vp[4];
  glGetDoublev(GL_MODELVIEW_MATRIX, mv);
  glGetDoublev(GL_PROJECTION_MATRIX, pr);
  glGetIntegerv(GL_VIEWPORT, vp);
  if (gluUnProject(window.x, window.y, window.z, mv, pr, vp, &x, &y, &z) != GL_TRUE) {
    qwarn("Unproject failed");
    *world = DVector3(0, 0, 0);
  } else {
    *world = DVector3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
  }
  // Projecting the result back is a check that can warn; *world keeps its value either way.
  GLdouble wx, wy, wz;
  if (gluProject(world->x, world->y, world->z, mv, pr, vp, &wx, &wy, &wz) != GL_TRUE)
    qwarn("Project failed");
}
