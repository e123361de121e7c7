/*
 * Compares the matrices and planes of DCamera, DFrustum and DCuller with references from GLU, from
 * OpenGL's own state or worked out by hand. InstallState() computes the view without a pipe;
 * Apply() needs one and also sets viewport, projection and winding. Matrix mode, stacks and front
 * face are shared OpenGL state, so several tests set them to unusual values first and check what
 * remains. The frustum and culler read their matrices from OpenGL.
 */
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <functional>
#include <memory>

#include "testsupport/glcontext.h"
#include "testsupport/messagelog.h"
#include "zq/camera/dcamera.h"
#include "zq/camera/dculler.h"
#include "zq/camera/dfrustum.h"
#include "zq/camera/dpipe.h"

namespace {

class CameraGL : public GLContextTest {
 protected:
  void SetUp() override {
    GLContextTest::SetUp();
    pipe = std::make_unique<DPipe>();
  }
  std::unique_ptr<DPipe> pipe;
};

// The matrix that fn leaves in mode, read back from OpenGL.
DMatrix4 Read(GLenum mode, const std::function<void()>& fn) {
  // The old mode and the top of the stack are put back, so a reference can be taken after Apply()
  // without losing the installed matrices. fn must not change the matrix mode, or the pop would
  // act on another stack than the push.
  GLint old = 0;
  glGetIntegerv(GL_MATRIX_MODE, &old);
  glMatrixMode(mode);
  glPushMatrix();
  glLoadIdentity();
  fn();
  DMatrix4 m;
  glGetFloatv(mode == GL_PROJECTION ? GL_PROJECTION_MATRIX : GL_MODELVIEW_MATRIX, m.m);
  glPopMatrix();
  glMatrixMode(static_cast<GLenum>(old));
  return m;
}

void ExpectMatrix(const DMatrix4& a, const DMatrix4& b, float eps = 1e-5f) {
  for (int i = 0; i < 16; i++) {
    const float scale = std::fmax(1.0f, std::fabs(b.m[i]));
    EXPECT_NEAR(a.m[i], b.m[i], eps * scale) << "index " << i;
  }
}

void ExpectVec(const DVector3& v, const DVector3& w, float eps = 1e-4f) {
  EXPECT_NEAR(v.x, w.x, eps);
  EXPECT_NEAR(v.y, w.y, eps);
  EXPECT_NEAR(v.z, w.z, eps);
}

DVector3 Transform(const DMatrix4& m, const DVector3& p) {
  DVector3 out;
  m.ProjectPoint(p, out);
  return out;
}

// Normalised device coordinates of p through projection and view.
DVector3 Ndc(const DCamera& c, const DVector3& p) {
  DMatrix4 clip;
  // The view is the right-hand factor, so it acts on the point first; ProjectPoint() then has to
  // divide by w to give device coordinates.
  clip.SetProduct(c.projection, c.modelview);
  return Transform(clip, p);
}

TEST_F(CameraGL, FreshCameraEqualsGluLookAtAndGluPerspective) {
  DCamera c;
  c.Apply(pipe.get());
  EXPECT_TRUE(c.target.Equals(0, 0, 1));
  ExpectMatrix(c.modelview, Read(GL_MODELVIEW, [] { gluLookAt(0, 0, 0, 0, 0, 1, 0, 1, 0); }));
  // aspect is still 0 here, yet the expected ratio is 1, that of the 100 by 100 viewport.
  ExpectMatrix(c.projection, Read(GL_PROJECTION, [] { gluPerspective(60, 1, 0.1, 1000); }));
  ExpectMatrix(c.farProjection, Read(GL_PROJECTION, [] { gluPerspective(60, 1, 0.1, 100000); }));
  // Looking down +z is a half turn about y, stored in radians.
  EXPECT_NEAR(std::fabs(c.yaw), 3.14159f, 1e-4f);
  EXPECT_NEAR(c.pitch, 0, 1e-5f);
  EXPECT_NEAR(c.roll, 0, 1e-5f);

  GLint mode = 0, viewport[4] = {};
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(mode, GL_MODELVIEW);
  EXPECT_EQ(viewport[2], 100);
  EXPECT_EQ(viewport[3], 100);
  DMatrix4 current;
  glGetFloatv(GL_MODELVIEW_MATRIX, current.m);
  ExpectMatrix(current, c.modelview);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(CameraGL, LookAtWithAspectAndFovEqualsGlu) {
  DCamera c;
  c.from = DVector3(3, 4, -5);
  c.target = DVector3(-1, 0.5f, 7);
  c.up = DVector3(0.2f, 1, 0);
  c.aspect = 1.6f;
  c.fov = 45;
  c.zNear = 0.5f;
  c.zFar = 300;
  c.viewportX = 4;
  c.viewportY = 5;
  c.viewportWidth = 30;
  c.viewportHeight = 20;
  c.Apply(pipe.get());
  ExpectMatrix(c.modelview, Read(GL_MODELVIEW, [] { gluLookAt(3, 4, -5, -1, 0.5, 7, 0.2, 1, 0); }));
  ExpectMatrix(c.projection, Read(GL_PROJECTION, [] { gluPerspective(45, 1.6, 0.5, 300); }));
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[0], 4);
  EXPECT_EQ(viewport[1], 5);
  EXPECT_EQ(viewport[2], 30);
  EXPECT_EQ(viewport[3], 20);
}

TEST_F(CameraGL, InstallStateLeavesMatrixModeAndStacksAsFound) {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(1, 2, 3);
  DMatrix4 before;
  glGetFloatv(GL_MODELVIEW_MATRIX, before.m);
  GLint depthBefore = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);
  // With texture mode current, an InstallState() that ended in a fixed modelview mode would be
  // noticed.
  glMatrixMode(GL_TEXTURE);

  DCamera c;
  c.method = DCamera::METHOD_FREE;
  c.from = DVector3(5, 5, 5);
  c.InstallState();

  GLint mode = 0, depthAfter = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_TEXTURE);
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthAfter);
  EXPECT_EQ(depthAfter, depthBefore);
  DMatrix4 after;
  glGetFloatv(GL_MODELVIEW_MATRIX, after.m);
  ExpectMatrix(after, before);
  // The view ignores whatever was loaded before.
  ExpectVec(Transform(c.modelview, DVector3(5, 5, 6)), DVector3(0, 0, 0));
}

// Each case starts from a new camera and sends one point through the view it builds. Fields a case
// leaves alone keep their defaults, distance 1 among them, which is why some cases set it to 0.
TEST_F(CameraGL, ViewMethodsPlacePointsAsDescribed) {
  const DVector3 zero(0, 0, 0);
  struct Case {
    const char* name;
    std::function<void(DCamera&)> setup;
    DVector3 in, out;
  } cases[] = {
      {"polar origin",
       [](DCamera& c) {
         c.method = 1;
         c.distance = 7;
         c.azimuth = 30;
       },
       zero,
       {0, 0, -7}},
      {"polar azimuth then elevation",
       [](DCamera& c) {
         // Azimuth takes (1, 0, 0) to (0, 1, 0), elevation takes that to (0, 0, -1), and distance
         // 2 moves it to -3. In the other order elevation would leave the point on its axis.
         c.method = 1;
         c.distance = 2;
         c.azimuth = 90;
         c.elevation = 90;
       },
       {1, 0, 0},
       {0, 0, -3}},
      {"polar twist",
       [](DCamera& c) {
         c.method = 1;
         c.distance = 0;
         c.twist = 90;
       },
       {1, 0, 0},
       {0, -1, 0}},
      {"object",
       [](DCamera& c) {
         c.method = 2;
         c.distance = 4;
         c.target = DVector3(1, 0, 0);
         c.objectMatrix.m[13] = 2;
         c.from = DVector3(0, 0, 3);
       },
       zero,
       {1, 2, -1}},
      {"object without distance",
       [](DCamera& c) {
         c.method = 2;
         c.distance = 0;
         c.objectMatrix.MakeRotationZ(float(ZQ_PI / 2));
         c.from = DVector3(1, 0, 0);
       },
       zero,
       {0, 1, 0}},
      {"rotate then back off",
       [](DCamera& c) {
         // Distance comes before the rotation here: the origin goes to (0, 0, -5), and yaw then
         // swings it to (-5, 0, 0). The polar method backs off last.
         c.method = 3;
         c.distance = 5;
         c.yaw = 90;
       },
       zero,
       {-5, 0, 0}},
      {"rotate order",
       [](DCamera& c) {
         // Yaw acts on the point first, giving (0, 0, -1), which roll about z leaves alone; roll
         // first would give (0, 1, 0).
         c.method = 3;
         c.distance = 0;
         c.yaw = 90;
         c.roll = 90;
       },
       {1, 0, 0},
       {0, 0, -1}},
      {"free",
       [](DCamera& c) {
         c.method = 5;
         c.from = DVector3(1, 2, 3);
         c.distance = 4;
         c.yaw = 90;
       },
       {1, 0, 0},
       {-1, -2, -8}},
      {"shear",
       [](DCamera& c) {
         // shearX is an angle in radians whose tangent is the factor: x gains 0.5 * y.
         c.method = 4;
         c.shearX = std::atan(0.5f);
       },
       {0, 1, 0},
       {0.5f, 1, 0}},
      {"shear y",
       [](DCamera& c) {
         c.method = 4;
         c.shearY = std::atan(2.0f);
       },
       {1, 0, 0},
       {1, 2, 0}},
      {"extra yaw after shear",
       [](DCamera& c) {
         c.method = 4;
         c.shearX = std::atan(0.5f);
         c.extraYaw = 90;
       },
       {1, 0, 0},
       {0, 0, -1}},
      {"pivot",
       [](DCamera& c) {
         // The pivot is moved to the origin and then to target: (1, 2, 13) - (1, 2, 3) = (0, 0,
         // 10), and adding (0, 0, -10) gives zero.
         c.method = 4;
         c.from = DVector3(1, 2, 3);
         c.target = DVector3(0, 0, -10);
       },
       {1, 2, 13},
       zero},
      {"clamped pivot",
       [](DCamera& c) {
         c.method = 6;
         c.from = DVector3(0, 1, 0);
         c.target = DVector3(0, 0, -2);
         c.yaw = 90;
       },
       {0, 1, 0},
       {0, 0, -2}},
  };
  for (Case& k : cases) {
    SCOPED_TRACE(k.name);
    DCamera c;
    k.setup(c);
    c.InstallState();
    ExpectVec(Transform(c.modelview, k.in), k.out);
  }
}

TEST_F(CameraGL, PivotEyeMapsToTheOrigin) {
  const float angles[][3] = {{0, 0, 0}, {30, 0, 0}, {0, -20, 0}, {0, 0, 45}, {70, 25, -15}};
  for (const auto& a : angles) {
    SCOPED_TRACE(testing::Message() << a[0] << " " << a[1] << " " << a[2]);
    DCamera c;
    c.method = DCamera::METHOD_PIVOT_SHEAR;
    c.from = DVector3(4, -1, 2);
    c.target = DVector3(0.5f, -1, -6);
    c.yaw = a[0];
    c.pitch = a[1];
    c.roll = a[2];
    c.InstallState();
    DVector3 eye;
    // GetFrom() must agree with the view for each set of angles. Without rotation the eye is from
    // - target = (3.5, 0, 8); the looser tolerance leaves room for rounding in the rotations.
    c.GetFrom(eye);
    ExpectVec(Transform(c.modelview, eye), DVector3(0, 0, 0), 1e-3f);
  }
}

TEST_F(CameraGL, ClampedPivotLimitsAux) {
  // x is held within -89 to 89 and written back to the camera, so 120 reads as 89 afterwards.
  const float cases[][2] = {{120, 89}, {-200, -89}, {30, 30}, {89, 89}};
  for (const auto& k : cases) {
    DCamera c;
    c.method = DCamera::METHOD_CLAMPED_PIVOT;
    c.aux = DVector3(k[0], 5, 6);
    c.InstallState();
    EXPECT_FLOAT_EQ(c.aux.x, k[1]);
    EXPECT_FLOAT_EQ(c.aux.y, 5);
  }
}

TEST_F(CameraGL, UnknownMethodWarnsAndKeepsTheIdentity) {
  MessageLog log;
  DCamera c;
  c.method = 7;
  c.modelview.m[12] = 9;
  c.InstallState();
  EXPECT_EQ(log.Count("DCamera:InstallState(); unknown method 7"), 1);
  ExpectMatrix(c.modelview, DMatrix4());
}

TEST_F(CameraGL, ProjectionWindowsSplitTheFrustumWithoutASeam) {
  auto make = [this](DCamera& c, float left, float right) {
    c.method = DCamera::METHOD_FREE;
    c.distance = 0;
    c.fov = 50;
    c.aspect = 2;
    c.windowLeft = left;
    c.windowRight = right;
    c.Apply(pipe.get());
  };
  DCamera full, left, right;
  make(full, 0, 1);
  make(left, 0, 0.5f);
  make(right, 0.5f, 1);
  ExpectMatrix(full.projection, Read(GL_PROJECTION, [] { gluPerspective(50, 2, 0.1, 1000); }));
  const DVector3 points[] = {
      {-3, 1, -5}, {-0.5f, -0.7f, -2}, {0, 0.2f, -9}, {1.2f, 0.3f, -4}, {4, -1, -6}};
  for (const DVector3& p : points) {
    SCOPED_TRACE(p.x);
    const DVector3 f = Ndc(full, p);
    ASSERT_LE(std::fabs(f.x), 1.0f);
    const DVector3 l = Ndc(left, p), r = Ndc(right, p);
    // The left view stretches the full view's [-1, 0] over its width, the
    // right view [0, 1]; depth and height stay.
    EXPECT_NEAR(l.x, 2 * f.x + 1, 1e-4f);
    // A point at -0.5 in the full view is at 0, the middle, of the left view and at -2, outside,
    // of the right one.
    EXPECT_NEAR(r.x, 2 * f.x - 1, 1e-4f);
    EXPECT_NEAR(l.y, f.y, 1e-5f);
    EXPECT_NEAR(r.y, f.y, 1e-5f);
    EXPECT_NEAR(l.z, f.z, 1e-5f);
  }
  // The centre column is the right edge of one view and the left edge of the other.
  EXPECT_NEAR(Ndc(left, DVector3(0, 0, -3)).x, 1, 1e-5f);
  EXPECT_NEAR(Ndc(right, DVector3(0, 0, -3)).x, -1, 1e-5f);
}

// Negating entry 0 of the projection turns the picture left to right, which reverses the winding
// of triangles on screen. The front face has to become clockwise with it, or culling would drop
// the wrong sides.
TEST_F(CameraGL, MirrorNegatesTheProjectionOnlyAndFlipsTheFrontFace) {
  DCamera plain, mirrored;
  mirrored.flags = DCamera::FLAG_MIRROR;
  plain.Apply(pipe.get());
  mirrored.Apply(pipe.get());
  GLint front = 0;
  glGetIntegerv(GL_FRONT_FACE, &front);
  EXPECT_EQ(front, GL_CW);
  EXPECT_TRUE(pipe->IsFrontFaceFlipped());
  EXPECT_FLOAT_EQ(mirrored.projection.m[0], -plain.projection.m[0]);
  for (int i = 1; i < 16; i++)
    EXPECT_FLOAT_EQ(mirrored.projection.m[i], plain.projection.m[i]) << i;
  ExpectMatrix(mirrored.farProjection, plain.farProjection);
  plain.Apply(pipe.get());
  glGetIntegerv(GL_FRONT_FACE, &front);
  EXPECT_EQ(front, GL_CCW);
  EXPECT_FALSE(pipe->IsFrontFaceFlipped());
}

TEST_F(CameraGL, ApplyWithoutAPipeReportsAndLeavesOpenGLAlone) {
  MessageLog log;
  DCamera c;
  c.flags = DCamera::FLAG_MIRROR;
  // Texture mode and the mirror flag would both give away an Apply() that did part of its work
  // before finding the pipe missing.
  glMatrixMode(GL_TEXTURE);
  c.Apply(nullptr);
  EXPECT_EQ(log.Count("DCamera:Apply(); no pipe"), 1);
  GLint mode = 0, front = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  glGetIntegerv(GL_FRONT_FACE, &front);
  EXPECT_EQ(mode, GL_TEXTURE);
  EXPECT_EQ(front, GL_CCW);
  glMatrixMode(GL_MODELVIEW);
}

TEST_F(CameraGL, ExplicitFrustumMatchesTheEquivalentPerspective) {
  DCamera c;
  // Half the height of a 60 degree view at the near plane 0.25: tan(30) * 0.25, about 0.144. The
  // half width is 1.5 times that.
  const double h = std::tan(30.0 * ZQ_PI / 180) * 0.25;
  c.SetFrustum(float(-1.5 * h), float(1.5 * h), float(-h), float(h), 0.25f, 80);
  c.Apply(pipe.get());
  ExpectMatrix(c.projection, Read(GL_PROJECTION, [] { gluPerspective(60, 1.5, 0.25, 80); }));
  ExpectMatrix(c.farProjection, Read(GL_PROJECTION, [] { gluPerspective(60, 1.5, 0.25, 100000); }),
               1e-4f);
}

TEST_F(CameraGL, FrustumFromGLUsesTheOriginOffset) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(70, 1.3, 0.5, 200);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  gluLookAt(2, 1, 8, 0, 0, 0, 0, 1, 0);
  DMatrix4 before;
  glGetFloatv(GL_MODELVIEW_MATRIX, before.m);
  glMatrixMode(GL_PROJECTION);

  DFrustum f;
  f.SetOrigin(DVector3(10, 0, -4));
  f.SetFromGL();
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
  DMatrix4 after;
  glGetFloatv(GL_MODELVIEW_MATRIX, after.m);
  ExpectMatrix(after, before);

  DMatrix4 proj, shifted;
  glGetFloatv(GL_PROJECTION_MATRIX, proj.m);
  shifted = before;
  DMatrix4 t;
  // t holds the negated origin and is the right-hand factor, so a point is shifted by it before
  // the view applies.
  t.m[12] = -10;
  t.m[14] = 4;
  shifted.Multiply(t);
  DMatrix4 clip;
  clip.SetProduct(proj, shifted);
  DFrustum expected;
  expected.SetFromMatrix(clip);
  for (int i = 0; i < 6; i++) {
    ExpectVec(f.GetPlane(i).normal, expected.GetPlane(i).normal, 1e-5f);
    EXPECT_NEAR(f.GetPlane(i).distance, expected.GetPlane(i).distance, 1e-4f);
  }
  // The scene origin moved to (10, 0, -4): the point the camera looks at is there now.
  EXPECT_EQ(f.TestSphere(DVector3(10, 0, -4), 0.1f), 0);
  // Less the origin, (0, 0, 0) becomes (-10, 0, 4), off to the side of the view, and TestSphere()
  // answers -1; the point above becomes (0, 0, 0), where gluLookAt() aims.
  EXPECT_EQ(f.TestSphere(DVector3(0, 0, 0), 0.1f), -1);
}

TEST_F(CameraGL, CullerTakesTheCurrentMatrices) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  DCuller cull;
  cull.Update();
  // Identity matrices make the view volume the cube from -1 to 1. ClassifyBox() gives 1 inside, 0
  // across a boundary and -1 outside. The last box lies above the cube, yet IsBoxVisible() accepts
  // it, so true does not prove that a box can be seen.
  const struct {
    DBox box;
    int classify;
    bool visible;
  } boxes[] = {
      {DBox(DVector3(-0.5f, -0.5f, -0.5f), DVector3(0.5f, 0.5f, 0.5f)), 1, true},
      {DBox(DVector3(0.5f, 0, 0), DVector3(2, 1, 1)), 0, true},
      {DBox(DVector3(2, 2, 2), DVector3(3, 3, 3)), -1, false},
      {DBox(DVector3(0.5f, 2, -0.5f), DVector3(2, 3, 0.5f)), -1, true},
  };
  for (const auto& b : boxes) {
    EXPECT_EQ(cull.ClassifyBox(b.box), b.classify);
    EXPECT_EQ(cull.IsBoxVisible(b.box), b.visible);
  }
  // A sphere that just touches the plane x = 1 from outside (2 - 1 = 1) counts as outside.
  EXPECT_EQ(cull.TestSphere(DVector3(2, 0, 0), 1), -1);
  EXPECT_EQ(cull.TestSphere(DVector3(1.5f, 0, 0), 1), 0);

  // The shift brings z 5 to the cube's centre and z 0 to -5. The culler picks it up through
  // Update().
  glTranslatef(0, 0, -5);
  cull.Update();
  EXPECT_EQ(cull.TestSphere(DVector3(0, 0, 5), 0.5f), 0);
  EXPECT_EQ(cull.TestSphere(DVector3(0, 0, 0), 0.5f), -1);

  MessageLog log;
  cull.DbgPrint("world");
  EXPECT_EQ(log.DebugText().rfind("DCuller: [world]\n  DPlane3:", 0), 0u);
}

TEST_F(CameraGL, PreviewDrawsTwelveLines) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(-20, 20, -20, 20, -20, 20);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  DFrustum f;
  f.SetFromMatrix(DMatrix4());
  GLfloat buffer[1024];
  // The buffer has to be named before feedback mode is entered. The cube lies inside the
  // orthographic volume, so no edge is clipped, and 12 lines take 12 * 7 = 84 values.
  glFeedbackBuffer(1024, GL_3D, buffer);
  glRenderMode(GL_FEEDBACK);
  f.DrawPreview();
  const GLint n = glRenderMode(GL_RENDER);
  int lines = 0;
  for (GLint i = 0; i < n;) {
    const GLint token = static_cast<GLint>(buffer[i]);
    ASSERT_TRUE(token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) << token;
    lines++;
    // One token and two vertices of three coordinates each.
    i += 7;
  }
  EXPECT_EQ(lines, 12);
}

}  // namespace
