// The car's own debug drawing: its collision box, for the scene's debug painting.
#include <GL/gl.h>

#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"

// Draws in three passes over the same eight corners: faint faces, then edges, then corner points.
// It needs a current GL context with the scene's view already in the modelview matrix.
void RCar::PaintCollisionBox() const {
  const RBody* b = body.get();
  if (!b) return;
  // The body's frame: world = R * body + position (R stored row by row).
  const float* r = b->R.m;
  // OpenGL reads a matrix column by column, so the rows of R are transposed here: r[0], r[3], r[6]
  // is the body's x axis in the world.
  const float m[16] = {r[0], r[3], r[6], 0, r[1],          r[4],          r[7],          0,
                       r[2], r[5], r[8], 0, b->position.x, b->position.y, b->position.z, 1};
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT | GL_POINT_BIT);
  // Without the depth test the box stays visible through the car's own model.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glMultMatrixf(m);
  const DVector3& o = b->boxOffset;
  const float hx = b->width / 2, hy = b->height / 2, hz = b->length / 2;
  float corner[8][3];
  // The bits of i pick the sides: corner 5 (binary 101) is at +x, -y, +z.
  for (int i = 0; i < 8; i++) {
    corner[i][0] = o.x + ((i & 1) ? hx : -hx);
    corner[i][1] = o.y + ((i & 2) ? hy : -hy);
    corner[i][2] = o.z + ((i & 4) ? hz : -hz);
  }
  // Faces as corner indices, each a quad.
  static const int kFaces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                   {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
  glColor4f(0, 0.1f, 0, 0.1f);
  // Neighbouring indices in a face differ in one bit, so the quad's outline does not cross itself.
  glBegin(GL_QUADS);
  for (const auto& f : kFaces)
    for (int i : f)
      glVertex3fv(corner[i]);
  glEnd();
  glColor4f(0, 1, 0, 0.5f);
  glLineWidth(1);
  glBegin(GL_LINES);
  // An edge joins two corners that differ in one bit. Starting from the corner where the bit is
  // clear draws each of the 12 edges once.
  for (int i = 0; i < 8; i++)
    for (int bit : {1, 2, 4})
      if (!(i & bit)) {
        glVertex3fv(corner[i]);
        glVertex3fv(corner[i | bit]);
      }
  glEnd();
  glColor4f(0, 1, 0, 1);
  glPointSize(4);
  glBegin(GL_POINTS);
  for (const auto& c : corner)
    glVertex3fv(c);
  glEnd();
  glPopMatrix();
  glPopAttrib();
}
