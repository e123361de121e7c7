// Shadow volumes: the silhouette edges, quads and caps built from a model
// for a light, the display lists, and, drawn into the stencil buffer, the
// darkened area on a ground behind the model.
#include "zq/shader/dshadowvolume.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <memory>

#include "naxo/app/qapp.h"
#include "testsupport/appwindow.h"
#include "testsupport/geobquad.h"
#include "testsupport/warningcapture.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"

namespace {

constexpr int kSize = 64;

// One triangle in the plane y = 1, facing up (towards a light shining down).
DGeode* Triangle() {
  auto* m = new DGeode("tri.dof");
  auto* g = new DGeob(m);
  const float v[9] = {0, 1, 0, 0, 1, -1, 1, 1, 0};
  const uint16_t idx[3] = {0, 2, 1};
  g->SetVertices(v, 3);
  g->SetIndices(idx, 3);
  m->AddGeob(g);
  return m;
}

class ShadowVolumeGL : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(tsOpenShellContext(&app, "volumetest", kSize, kSize), nullptr); }
  void TearDown() override {
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    delete app;
  }
  QApp* app = nullptr;
};

TEST_F(ShadowVolumeGL, SilhouetteEdgesBecomeQuadsAndTheTrianglesCaps) {
  const DVector3 down(0, -1, 0);
  std::unique_ptr<DGeode> tri(Triangle());
  DShadowVolume v;
  v.Create(tri.get(), down, 10);
  EXPECT_EQ(v.GetQuadCount(), 3);  // three open edges
  EXPECT_EQ(v.GetFrontCapTriangles(), 1);
  EXPECT_EQ(v.GetBackCapTriangles(), 0);
  // Lit from below, the triangle faces away: only a back cap, pushed out.
  v.Free();
  v.Create(tri.get(), DVector3(0, 1, 0), 10);
  EXPECT_EQ(v.GetQuadCount(), 0);
  EXPECT_EQ(v.GetBackCapTriangles(), 1);

  // Two lit triangles sharing an edge: that edge is no silhouette.
  DGeode quad("quad.dof");
  tsAddQuadGeob(&quad, {-1, 1, 1, 1, 1, 1, 1, 1, -1, -1, 1, -1}, {0, 1, 0});
  v.Free();
  v.Create(&quad, down, 10);
  EXPECT_EQ(v.GetQuadCount(), 4);
  EXPECT_EQ(v.GetFrontCapTriangles(), 2);
  const float* q = v.GetVolumeVertices();
  EXPECT_FLOAT_EQ(q[2 * 4 + 1], 1 - 10.0f);  // the third corner is pushed along the light
  EXPECT_FALSE(v.HasVolumeList());
  v.Paint();
  EXPECT_TRUE(v.HasVolumeList());  // compiled once, then called
}

TEST_F(ShadowVolumeGL, CornersBeyondTheMeshAreLeftOut) {
  auto m = std::make_unique<DGeode>("bad.dof");
  auto* g = new DGeob(m.get());
  const float v3[9] = {0, 1, 0, 0, 1, -1, 1, 1, 0};
  const uint16_t idx[6] = {0, 2, 1, 0, 2, 900};
  g->SetVertices(v3, 3);
  g->SetIndices(idx, 6);
  m->AddGeob(g);
  DShadowVolume v;
  v.Create(m.get(), DVector3(0, -1, 0), 10);
  EXPECT_EQ(v.GetFrontCapTriangles(), 1);
  EXPECT_EQ(v.GetQuadCount(), 3);
}

TEST_F(ShadowVolumeGL, TheVolumeDarkensTheGroundBehindTheModelThroughTheStencil) {
  GLint stencilBits = 0;
  glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
  if (stencilBits == 0) GTEST_SKIP() << "no stencil buffer";
  DGeode occluder("occluder.dof");
  tsAddQuadGeob(&occluder, {-0.5f, 1, 0.5f, 0.5f, 1, 0.5f, 0.5f, 1, -0.5f, -0.5f, 1, -0.5f},
                {0, 1, 0});
  DShadowVolume volume;
  volume.Create(&occluder, DVector3(0, -1, 0), 10);
  glViewport(0, 0, kSize, kSize);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(60, 1, 0.1, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(0, 6, 4, 0, 0, 0, 0, 1, 0);
  glClearColor(0, 0, 0, 1);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glColor3f(0.8f, 0.8f, 0.8f);  // the ground
  glBegin(GL_QUADS);
  glVertex3f(-5, 0, 5);
  glVertex3f(5, 0, 5);
  glVertex3f(5, 0, -5);
  glVertex3f(-5, 0, -5);
  glEnd();
  // Parity count of the volume's faces in front of the ground.
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  glDepthMask(GL_FALSE);
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_ALWAYS, 0, 1);
  glStencilOp(GL_KEEP, GL_KEEP, GL_INVERT);
  glDisable(GL_CULL_FACE);
  volume.Paint();
  volume.PaintCaps();
  // Darken where the count is odd.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glStencilFunc(GL_NOTEQUAL, 0, 1);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4f(0, 0, 0, 0.5f);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glRectf(-1, -1, 1, 1);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  glFinish();
  auto red = [](float x, float z) {
    GLdouble mv[16], pr[16], wx, wy, wz;
    GLint vp[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    glGetIntegerv(GL_VIEWPORT, vp);
    gluProject(x, 0, z, mv, pr, vp, &wx, &wy, &wz);
    uint8_t p[4];
    glReadPixels(static_cast<int>(wx), static_cast<int>(wy), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return static_cast<int>(p[0]);
  };
  EXPECT_NEAR(red(0, 0), 102, 3);  // under the model: half as bright
  EXPECT_NEAR(red(0, -0.3f), 102, 3);
  EXPECT_NEAR(red(3, 0), 204, 3);  // beside it: lit
  EXPECT_NEAR(red(0, 3), 204, 3);
}

}  // namespace
