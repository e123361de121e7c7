// The matrix builders of the math library against what OpenGL and GLU build
// themselves: the same column-major numbers, read back from GL.
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>

#include "naxo/app/qapp.h"
#include "naxo/app/qglcontext.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qxwindow.h"
#include "testsupport/appwindow.h"
#include "zq/math/dmatrix4.h"
#include "zq/math/dquat.h"
#include "zq/math/dvector3.h"

namespace {

class MathGLU : public ::testing::Test {
 protected:
  void SetUp() override {
    QGLContext* context = tsOpenShellContext(&app, "mathtest", 64, 64);
    ASSERT_NE(context, nullptr);
  }
  void TearDown() override {
    // This catches errors raised by GL calls in the test body, and it must come before the app is
    // deleted because glGetError needs the live context.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    delete app;
  }
  // Reads back the matrix named by which, whatever the current matrix mode. The margin is absolute
  // near zero and grows with the element: for a value of 3.73 and a tolerance of 1e-5 it is about
  // 4.7e-5.
  static void ExpectSame(const DMatrix4& ours, GLenum which, float tolerance) {
    GLfloat gl[16];
    glGetFloatv(which, gl);
    for (int i = 0; i < 16; i++)
      EXPECT_NEAR(ours.m[i], gl[i], tolerance * (1.0f + std::fabs(gl[i]))) << "element " << i;
  }
  QApp* app = nullptr;
};

// MakeRotation and the single-axis builders take radians where glRotatef takes degrees;
// MakePerspective takes its field of view in degrees, as gluPerspective does.
constexpr float kDegToRad = static_cast<float>(ZQ_PI / 180.0);

TEST_F(MathGLU, PerspectiveMatchesGluPerspective) {
  const struct {
    float fov, aspect, zNear, zFar;
  } cases[] = {{60, 4.0f / 3.0f, 0.1f, 1000},
               {90, 1, 1, 10},
               {30, 16.0f / 9.0f, 0.5f, 20000},
               {120, 0.5f, 0.01f, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fov);
    glMatrixMode(GL_PROJECTION);
    // gluPerspective multiplies into the current matrix, so without the identity each case would
    // build on the one before.
    glLoadIdentity();
    gluPerspective(c.fov, c.aspect, c.zNear, c.zFar);
    DMatrix4 m;
    m.MakePerspective(c.fov, c.aspect, c.zNear, c.zFar);
    ExpectSame(m, GL_PROJECTION_MATRIX, 1e-5f);
  }
}

TEST_F(MathGLU, RotationsMatchGlRotate) {
  const struct {
    float degrees, x, y, z;
  } cases[] = {{90, 0, 0, 1},
               {-45, 1, 0, 0},
               {30, 0, 1, 0},
               {200, 0.6f, 0.0f, 0.8f},
               {12.5f, 0.48f, 0.6f, 0.64f},
               {0, 0, 1, 0}};
  glMatrixMode(GL_MODELVIEW);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.degrees);
    glLoadIdentity();
    glRotatef(c.degrees, c.x, c.y, c.z);
    DMatrix4 m;
    m.MakeRotation(c.degrees * kDegToRad, c.x, c.y, c.z);
    ExpectSame(m, GL_MODELVIEW_MATRIX, 1e-5f);
    // The quaternion of the same rotation gives the same matrix.
    DQuat q;
    q.FromAxisAngle(DVector3(c.x, c.y, c.z), c.degrees * kDegToRad);
    DMatrix4 fromQuat;
    fromQuat.FromQuat(q);
    ExpectSame(fromQuat, GL_MODELVIEW_MATRIX, 1e-5f);
  }
  const float a = 37.0f;
  // Member pointers let one loop compare each single-axis builder with glRotatef about the same
  // axis.
  const struct {
    void (DMatrix4::*make)(dfloat);
    float x, y, z;
  } axes[] = {{&DMatrix4::MakeRotationX, 1, 0, 0},
              {&DMatrix4::MakeRotationY, 0, 1, 0},
              {&DMatrix4::MakeRotationZ, 0, 0, 1}};
  for (const auto& axis : axes) {
    glLoadIdentity();
    glRotatef(a, axis.x, axis.y, axis.z);
    DMatrix4 m;
    (m.*axis.make)(a * kDegToRad);
    ExpectSame(m, GL_MODELVIEW_MATRIX, 1e-5f);
  }
}

TEST_F(MathGLU, ProductAppliesTheRightFactorFirstAsGLDoes) {
  DMatrix4 rotation, translation, product;
  rotation.MakeRotation(0.7f, 0, 1, 0);
  // This adds to a freshly constructed matrix, so the comparison holds only if a new DMatrix4 is
  // the identity.
  translation.AddTranslation(DVector3(1, 2, 3));
  // The product is translation times rotation, so a point is rotated first and the offset stays
  // (1, 2, 3). With the factors swapped the offset would be rotated too, and its x would become
  // about 2.70. GL multiplies on the right, which is why glTranslatef is called before glRotatef
  // below.
  product.SetProduct(translation, rotation);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(1, 2, 3);
  glRotatef(0.7f / kDegToRad, 0, 1, 0);
  ExpectSame(product, GL_MODELVIEW_MATRIX, 1e-5f);
}

TEST_F(MathGLU, ProjectedPointsMatchGluProject) {
  DMatrix4 projection, view, both;
  projection.MakePerspective(60, 1.5f, 0.5f, 100);
  view.MakeRotation(0.3f, 0, 0, 1);
  // Moving by -10 along z puts the three points at depths 10, 13 and 6, inside the near and far
  // planes at 0.5 and 100.
  view.AddTranslation(DVector3(0.5f, -0.25f, -10));
  both.SetProduct(projection, view);
  const int viewport[4] = {0, 0, 300, 200};
  double model[16], proj[16];
  for (int i = 0; i < 16; i++) {
    model[i] = view.m[i];
    proj[i] = projection.m[i];
  }
  const DVector3 points[] = {DVector3(0, 0, 0), DVector3(1, 2, -3), DVector3(-2, 0.5f, 4)};
  for (const DVector3& p : points) {
    double wx, wy, wz;
    ASSERT_EQ(gluProject(p.x, p.y, p.z, model, proj, viewport, &wx, &wy, &wz), GL_TRUE);
    DVector3 ndc;
    both.ProjectPoint(p, ndc);
    // Maps -1..1 to the 300 x 200 viewport by hand, so 0 lands at (150, 100); depth goes to 0..1,
    // GL's default depth range.
    EXPECT_NEAR((ndc.x + 1) * 150, wx, 1e-3);
    EXPECT_NEAR((ndc.y + 1) * 100, wy, 1e-3);
    EXPECT_NEAR((ndc.z + 1) * 0.5, wz, 1e-5);
  }
}

}  // namespace
