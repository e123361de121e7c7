/*
 * Paints objects in a real OpenGL context and reads back the state and geometry that result. A
 * probe object records the modelview matrix and the current context at the moment its content is
 * painted, which shows what Paint set up around it. Points sent through that matrix check the
 * order of scale, rotation and move. The bounding box is drawn in feedback mode, so its edges can
 * be counted as numbers without looking at pixels. All tests share the state of their context, so
 * each one loads the matrices it depends on first.
 */
#include <GL/gl.h>

#include <cmath>
#include <functional>
#include <vector>

#include "testsupport/glcontext.h"
#include "naxo/app/qapp.h"
#include "naxo/app/qbc.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qglcontext.h"
#include "naxo/app/qshell.h"
#include "testsupport/tempdir.h"
#include "zq/math/dmatrix4.h"
#include "zq/model/dboundingbox.h"

namespace {

using ObjectGL = GLContextTest;

// Records the modelview that its content is painted under; keeps the
// caller's GL state unless told otherwise.
struct Probe : DObject {
  // KEEP_CANVAS is the default because most tests paint straight into the fixture's context.
  // Passing 0 lets Paint choose the canvas, which requires an application.
  explicit Probe(int flags = KEEP_CANVAS) { objectFlags = flags; }
  void PaintContent() override {
    calls++;
    glGetFloatv(GL_MODELVIEW_MATRIX, seen.m);
    current = QCurrentGLContext();
  }
  int calls = 0;
  DMatrix4 seen;
  QGLContext* current = nullptr;
};

DVector3 Apply(const DMatrix4& m, const DVector3& p) {
  DVector3 out;
  m.ProjectPoint(p, out);
  return out;
}

void ExpectVec(const DVector3& v, float x, float y, float z) {
  EXPECT_NEAR(v.x, x, 1e-5f);
  EXPECT_NEAR(v.y, y, 1e-5f);
  EXPECT_NEAR(v.z, z, 1e-5f);
}

// Line segments drawn by fn, from OpenGL's feedback buffer.
std::vector<std::pair<DVector3, DVector3>> Lines(const std::function<void()>& fn) {
  // A line takes 7 values, so 4096 hold 585 lines. If the buffer overflows, OpenGL returns -1, the
  // loop below does not run and the list comes back empty.
  static GLfloat buffer[4096];
  // OpenGL needs the buffer before feedback mode is entered. The number of values written is only
  // known on leaving the mode, from the second glRenderMode call.
  glFeedbackBuffer(4096, GL_3D, buffer);
  glRenderMode(GL_FEEDBACK);
  fn();
  const GLint n = glRenderMode(GL_RENDER);
  std::vector<std::pair<DVector3, DVector3>> lines;
  // With GL_3D each line is a token followed by two points of three coordinates. Twelve edges
  // therefore make 84 values.
  for (GLint i = 0; i + 6 < n; i += 7) {
    const GLint token = static_cast<GLint>(buffer[i]);
    if (token != GL_LINE_TOKEN && token != GL_LINE_RESET_TOKEN) ADD_FAILURE() << token;
    lines.emplace_back(DVector3(buffer[i + 1], buffer[i + 2], buffer[i + 3]),
                       DVector3(buffer[i + 4], buffer[i + 5], buffer[i + 6]));
  }
  return lines;
}

TEST_F(ObjectGL, PaintWrapsTheContentInTheTransform) {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  Probe plain;
  plain.Paint();
  EXPECT_EQ(plain.calls, 1);
  for (int i = 0; i < 16; i++)
    EXPECT_FLOAT_EQ(plain.seen.m[i], (i % 5 == 0) ? 1 : 0);

  // Scaled first, then rotated about z, y, x, then moved.
  Probe moved;
  moved.SetPosition(5, 0, 0);
  moved.SetRotation(0, 0, 90);
  moved.SetScale(2, 1, 1);
  moved.Paint();
  // (1, 0, 0) is scaled to (2, 0, 0), turned by 90 degrees about z to (0, 2, 0) and moved to (5,
  // 2, 0). Another order would end elsewhere.
  ExpectVec(Apply(moved.seen, DVector3(1, 0, 0)), 5, 2, 0);
  Probe turned;
  turned.SetRotation(90, 90, 0);
  turned.Paint();
  // About y first: (0, 0, 1) -> (1, 0, 0), which x leaves alone.
  ExpectVec(Apply(turned.seen, DVector3(0, 0, 1)), 1, 0, 0);

  // Paint must put the matrix back, so after three objects the identity is still loaded. Its ones
  // sit at indices 0, 5, 10 and 15.
  DMatrix4 after;
  glGetFloatv(GL_MODELVIEW_MATRIX, after.m);
  for (int i = 0; i < 16; i++)
    EXPECT_FLOAT_EQ(after.m[i], (i % 5 == 0) ? 1 : 0);
}

TEST_F(ObjectGL, ContentOnlyIgnoresTheTransform) {
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  Probe p(DObject::KEEP_CANVAS | DObject::CONTENT_ONLY);
  p.SetPosition(3, 3, 3);
  p.Paint();
  EXPECT_EQ(p.calls, 1);
  ExpectVec(Apply(p.seen, DVector3(0, 0, 0)), 0, 0, 0);
}

TEST_F(ObjectGL, PaintSelectsTheBackCanvasOrTheShell) {
  TempDir dir;  // the application may write its log
  for (bool withBC : {true, false}) {
    SCOPED_TRACE(withBC);
    auto* app = new QApp("paint", "Paint");
    QRect rect(0, 0, 160, 120);
    app->SetWindowRect(&rect);
    // Has to come before Create, which is where the windows are made.
    if (!withBC) app->DisableBC();
    app->Create();
    QWindow* expected = withBC ? static_cast<QWindow*>(app->GetBC()) : app->GetShell();
    ASSERT_NE(expected, nullptr);
    ASSERT_NE(expected->GetCanvas(), nullptr);
    // Start from the other window's context, so that Paint has to switch.
    if (withBC) {
      app->GetShell()->GetCanvas()->Select();
      EXPECT_NE(QCurrentGLContext(), expected->GetCanvas()->GetGLContext());
    }

    // Without KEEP_CANVAS, Paint selects the canvas itself: the back canvas if there is one, else
    // that of the shell.
    Probe p(0);
    p.Paint();
    EXPECT_EQ(p.calls, 1);
    EXPECT_NE(p.current, nullptr);
    EXPECT_EQ(p.current, expected->GetCanvas()->GetGLContext());
    delete app;
  }
}

TEST_F(ObjectGL, BoundingBoxDrawsItsTwelveEdgesInYellow) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The volume encloses the box completely. Edges outside it would be clipped and missing from the
  // feedback buffer.
  glOrtho(-10, 10, -10, 10, -10, 10);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // Enabled so that the check below shows PaintContent turning it off.
  glEnable(GL_BLEND);
  // The empty box has no extent, yet its twelve zero-length edges are still sent.
  for (const DBox& box : {DBox(DVector3(-1, -2, -3), DVector3(4, 5, 6)), DBox()}) {
    DBoundingBox b(box);
    const auto lines = Lines([&] { b.PaintContent(); });
    EXPECT_EQ(lines.size(), 12u);
  }
  GLfloat colour[4] = {};
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_FLOAT_EQ(colour[0], 1);
  EXPECT_FLOAT_EQ(colour[1], 1);
  EXPECT_FLOAT_EQ(colour[2], 0);
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));

  // Every edge of the box appears once: each runs along one axis over the
  // full extent.
  DBoundingBox b(DBox(DVector3(-1, -2, -3), DVector3(4, 5, 6)));
  // Feedback gives window coordinates. At 20 by 20 pixels one unit in x or y stays one unit, while
  // depth is squeezed into 0 to 1: the z extent of 9 becomes 0.45, still far above the threshold
  // of 0.001.
  glViewport(0, 0, 20, 20);
  const auto lines = Lines([&] { b.PaintContent(); });
  int along[3] = {};
  for (const auto& [p, q] : lines) {
    const DVector3 d = q - p;
    const int axes = (std::fabs(d.x) > 1e-3f) + (std::fabs(d.y) > 1e-3f) + (std::fabs(d.z) > 1e-3f);
    ASSERT_EQ(axes, 1);
    along[std::fabs(d.x) > 1e-3f ? 0 : (std::fabs(d.y) > 1e-3f ? 1 : 2)]++;
  }
  EXPECT_EQ(along[0], 4);
  EXPECT_EQ(along[1], 4);
  EXPECT_EQ(along[2], 4);
}

}  // namespace
