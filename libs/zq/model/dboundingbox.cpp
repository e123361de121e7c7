/*
 * Draws an axis-aligned box with immediate-mode OpenGL lines, in the transform that is current.
 */
#include "zq/model/dboundingbox.h"

#include <GL/gl.h>

void DBoundingBox::PaintContent() {
  const DVector3& a = box.min;
  const DVector3& b = box.max;
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
  glColor3f(1, 1, 0);
  glBegin(GL_LINE_STRIP);
  glVertex3f(a.x, a.y, a.z);
  glVertex3f(b.x, a.y, a.z);
  glVertex3f(b.x, b.y, a.z);
  glVertex3f(a.x, b.y, a.z);
  glVertex3f(a.x, a.y, a.z);
  glVertex3f(a.x, a.y, b.z);
  glVertex3f(a.x, b.y, b.z);
  glVertex3f(b.x, b.y, b.z);
  glVertex3f(b.x, a.y, b.z);
  glVertex3f(b.x, a.y, a.z);
  glEnd();
  // The strip's ten points draw nine edges; these pairs add the two uprights along z and the one
  // edge along x that it leaves out.
  glBegin(GL_LINES);
  glVertex3f(a.x, b.y, a.z);
  glVertex3f(a.x, b.y, b.z);
  glVertex3f(b.x, b.y, a.z);
  glVertex3f(b.x, b.y, b.z);
  glVertex3f(a.x, a.y, b.z);
  glVertex3f(b.x, a.y, b.z);
  glEnd();
  glEnable(GL_CULL_FACE);
  glEnable(GL_LIGHTING);
}
