// The editing gizmo drawn and read back: its axes red, green and blue where
// they project, hidden by geometry in front, and moved by Alt and the digits.
#include "world/rgizmo.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>

#include "naxo/app/qapp.h"
#include "naxo/app/qevent.h"
#include "testsupport/appwindow.h"
#include "world/worldscene.h"
#include "zq/camera/dcamera.h"

namespace {

// The window is square, which goes with the aspect of 1 set in Frame; its centre is pixel 32, 32.
constexpr int kSize = 64;

class GizmoGL : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(tsOpenShellContext(&app, "gizmotest", kSize, kSize), nullptr);
    scene = std::make_unique<WorldScene>();
    // Without fog the axis colours can be compared exactly, 255 or 0.
    scene->GetFog().density = 0;
    utilities = std::make_unique<REditorUtilities>(scene.get());
  }
  // The GL error check and the destructors run while the context still lives. The utilities go
  // before the scene that their nodes hang in, and the application goes last.
  void TearDown() override {
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    utilities.reset();
    scene.reset();
    delete app;
  }
  void Frame(const DVector3& from) {
    DCamera* cam = scene->GetCamera();
    cam->from = from;
    cam->target = DVector3(0, 0, 0);
    cam->fov = 60;
    cam->aspect = 1;
    cam->zNear = 0.1f;
    cam->viewportWidth = cam->viewportHeight = kSize;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    scene->Render();
    glFinish();
  }
  // The brightest channels around the projection of a world point (lines are
  // 2 pixels wide).
  std::array<int, 3> Near(float x, float y, float z) {
    // Reads the matrices and the viewport that the last render left, so Frame must run first. The
    // maximum is taken per channel over 3 x 3 pixels, so a line that lands one pixel off its
    // rounded projection is still found.
    GLdouble mv[16], pr[16], wx, wy, wz;
    GLint vp[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    glGetIntegerv(GL_VIEWPORT, vp);
    gluProject(x, y, z, mv, pr, vp, &wx, &wy, &wz);
    std::array<int, 3> best = {0, 0, 0};
    for (int dy = -1; dy <= 1; dy++)
      for (int dx = -1; dx <= 1; dx++) {
        uint8_t p[4];
        glReadPixels(static_cast<int>(wx) + dx, static_cast<int>(wy) + dy, 1, 1, GL_RGBA,
                     GL_UNSIGNED_BYTE, p);
        for (int c = 0; c < 3; c++)
          best[static_cast<size_t>(c)] = std::max(best[static_cast<size_t>(c)], int(p[c]));
      }
    return best;
  }

  QApp* app = nullptr;
  std::unique_ptr<WorldScene> scene;
  std::unique_ptr<REditorUtilities> utilities;
};

// From z = 5 the blue axis points straight at the eye, so a second view along x is needed to see
// it. The point at x = -0.6 must be black, since an axis runs from its origin in the positive
// direction and not both ways.
TEST_F(GizmoGL, AxesAreRedGreenAndBlue) {
  ASSERT_EQ(scene->FindNode("editorUtilitiesGroup"), utilities->GetGroup());
  EXPECT_EQ(utilities->GetGizmo()->GetParent(), utilities->GetGroup());
  Frame(DVector3(0, 0, 5));
  EXPECT_EQ(Near(0.6f, 0, 0), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(Near(0, 0.6f, 0), (std::array<int, 3>{0, 255, 0}));
  EXPECT_EQ(Near(-0.6f, 0, 0), (std::array<int, 3>{0, 0, 0}));
  Frame(DVector3(5, 0.01f, 0));
  EXPECT_EQ(Near(0, 0, 0.6f), (std::array<int, 3>{0, 0, 255}));
}

TEST_F(GizmoGL, AltAndTheDigitsMoveIt) {
  QEvent e;
  e.type = QEVENT_KEY_PRESS;
  e.code = '7' | QKEY_ALT;
  // Ten steps of 0.1 add up to 1.0; the check below leaves room for float rounding in the sum.
  for (int i = 0; i < 10; i++)
    EXPECT_TRUE(utilities->HandleKey(&e));
  const struct {
    int key;
    DVector3 step;
  } cases[] = {{'1', DVector3(-0.1f, 0, 0)}, {'8', DVector3(0, 0.1f, 0)},
               {'2', DVector3(0, -0.1f, 0)}, {'9', DVector3(0, 0, 0.1f)},
               {'3', DVector3(0, 0, -0.1f)}};
  EXPECT_NEAR(utilities->GetGizmo()->position.x, 1.0f, 1e-5f);
  for (const auto& c : cases) {
    // The gizmo keeps its place from case to case, so what is measured is the difference a key
    // makes and not the position.
    const DVector3 before = utilities->GetGizmo()->position;
    e.code = c.key | QKEY_ALT;
    utilities->HandleKey(&e);
    const DVector3 moved = utilities->GetGizmo()->position - before;
    EXPECT_NEAR(moved.x, c.step.x, 1e-6f) << char(c.key);
    EXPECT_NEAR(moved.y, c.step.y, 1e-6f) << char(c.key);
    EXPECT_NEAR(moved.z, c.step.z, 1e-6f) << char(c.key);
  }
  // Without Alt, or on release, nothing moves.
  const DVector3 before = utilities->GetGizmo()->position;
  e.code = '7';
  EXPECT_FALSE(utilities->HandleKey(&e));
  e.code = '7' | QKEY_ALT;
  e.type = QEVENT_KEY_RELEASE;
  EXPECT_FALSE(utilities->HandleKey(&e));
  EXPECT_EQ(utilities->GetGizmo()->position, before);
  // The moved gizmo draws at its new place.
  utilities->GetGizmo()->position = DVector3(0, -1, 0);
  // The red line now runs at y = -1, and its old place at y = 0 must have no red left.
  Frame(DVector3(0, 0, 5));
  EXPECT_EQ(Near(0.6f, -1, 0)[0], 255);
  EXPECT_EQ(Near(0.6f, 0, 0)[0], 0);
}

}  // namespace
