/*
 * Tests QGLContext against a live Mesa context in the shell window of an app that each test gets
 * afresh. Extension bits and entry points are compared with the driver's strings, then with
 * strings or missing functions that the tests supply. Matrix helpers are compared with GLU, while
 * selection, error draining and the state dump are checked through the current-context record and
 * captured messages. The qgl entry points and the current context are global, so what one context
 * resolves or selects affects the others.
 */
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "testsupport/warningcapture.h"
#include "naxo/app/qapp.h"
#include "naxo/app/qbc.h"
#include "naxo/app/qglcontext.h"
#include "naxo/app/qopengl.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qxwindow.h"
#include "platform/os/osgl.h"

// Lets a test give the version and extension strings itself, so the set-up can be tried with a
// driver description of its choice.
class QGLContextTestAccess {
 public:
  static void Init(QGLContext& c, const char* version, const char* extensions) {
    c.InitExtensionsFrom("Vendor", "Renderer", version, extensions);
  }
};

namespace {

class QGLContextGL : public ::testing::Test {
 protected:
  void SetUp() override {
    app = new QApp("gltest", "GL test");
    QRect rect(0, 0, 320, 240);
    app->SetWindowRect(&rect);
    app->DisableBC();
    app->Create();
    shellContext = app->GetShell()->GetXWindow()->GetGLContext();
    // A fatal failure here skips the test body, but TearDown still runs and deletes the app.
    ASSERT_NE(shellContext, nullptr);
    // Raw gl calls in the tests act on the current context, so one must be selected first.
    shellContext->Select(nullptr, nullptr, 0);
  }
  void TearDown() override { delete app; }

  QApp* app = nullptr;
  // Borrowed from the shell's window; it must not be used once app has been deleted.
  QGLContext* shellContext = nullptr;
};

struct ExtensionBit {
  const char* name;
  unsigned bit;
};
// The test walks this table, so a bit without a row here is not compared with the driver's string.
constexpr ExtensionBit kBits[] = {
    {"GL_ARB_multitexture", QGLEXT_MULTITEXTURE},
    {"GL_ARB_texture_compression", QGLEXT_TEXTURE_COMPRESSION},
    {"GL_ARB_texture_env_add", QGLEXT_ENV_ADD},
    {"GL_ARB_texture_env_combine", QGLEXT_ENV_COMBINE},
    {"GL_ARB_texture_env_dot3", QGLEXT_ENV_DOT3},
    {"GL_EXT_blend_color", QGLEXT_BLEND_COLOR},
    {"GL_EXT_separate_specular_color", QGLEXT_SEPARATE_SPECULAR},
    {"GL_EXT_texture_filter_anisotropic", QGLEXT_ANISOTROPIC},
    {"GL_EXT_texture_lod_bias", QGLEXT_LOD_BIAS},
    {"GL_NV_fog_distance", QGLEXT_FOG_DISTANCE},
    {"GL_ARB_vertex_buffer_object", QGLEXT_VBO},
    {"GL_EXT_framebuffer_object", QGLEXT_FBO},
    {"GL_ARB_geometry_shader4", QGLEXT_GEOMETRY_SHADER},
    {"GL_EXT_packed_depth_stencil", QGLEXT_PACKED_DEPTH_STENCIL},
    {"GL_EXT_framebuffer_multisample", QGLEXT_FBO_MULTISAMPLE},
    {"GL_EXT_framebuffer_blit", QGLEXT_FBO_BLIT},
    {"GL_NV_framebuffer_multisample_coverage", QGLEXT_FBO_COVERAGE},
};

TEST_F(QGLContextGL, ExtensionBitsFollowMesasExtensionString) {
  EXPECT_NE(shellContext->GetStateFlags() & QGLContext::STATE_EXTENSIONS_DONE, 0);
  EXPECT_STREQ(shellContext->GetVersion().cstr(),
               reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  EXPECT_STREQ(shellContext->GetRenderer().cstr(),
               reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  int present = 0;
  for (const ExtensionBit& e : kBits) {
    const bool supported = QGLContext::IsExtensionSupported(e.name);
    // Counting the supported ones keeps the test from passing with each comparison false on both
    // sides.
    present += supported ? 1 : 0;
    EXPECT_EQ(shellContext->HasExtension(e.bit), supported) << e.name;
  }
  EXPECT_GT(present, 8);  // Mesa offers most of them
  // Bits that are set come with callable entry points.
  if (shellContext->HasExtension(QGLEXT_FBO)) {
    EXPECT_NE(qglBindFramebufferEXT, nullptr);
    EXPECT_NE(qglGenerateMipmapEXT, nullptr);
  }
  if (shellContext->HasExtension(QGLEXT_VBO)) {
    EXPECT_NE(qglGetBufferPointervARB, nullptr);
  }
  if (shellContext->HasExtension(QGLEXT_MULTITEXTURE)) {
    EXPECT_NE(qglActiveTextureARB, nullptr);
  }
  EXPECT_NE(qglCompressedTexImage2D, nullptr);
  // A bare prefix and two names joined by a space are refused, although both texts may occur in
  // the driver's list.
  EXPECT_FALSE(QGLContext::IsExtensionSupported("GL_ARB"));
  EXPECT_FALSE(QGLContext::IsExtensionSupported("GL_ARB_multitexture GL_ARB_texture_env_add"));
}

TEST_F(QGLContextGL, AnEntryPointThatDoesNotResolveLeavesItsBitClear) {
  const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  // Both extensions must be on offer, or a clear bit would prove nothing about the unresolved
  // function.
  ASSERT_TRUE(QGLContext::ExtensionListHas(list, "GL_EXT_framebuffer_blit"));
  ASSERT_TRUE(QGLContext::ExtensionListHas(list, "GL_ARB_vertex_buffer_object"));
  WarningCapture messages;
  // One function is withheld from each of three extensions, and one gap is enough to keep the
  // whole bit clear.
  osGLSetUnresolvedForTests("glBlitFramebufferEXT glMapBufferARB glActiveTextureARB");
  QGLContext probe(nullptr, nullptr);
  QGLContextTestAccess::Init(probe, "4.5", list);
  osGLSetUnresolvedForTests(nullptr);
  EXPECT_FALSE(probe.HasExtension(QGLEXT_FBO_BLIT));
  EXPECT_FALSE(probe.HasExtension(QGLEXT_VBO));
  EXPECT_FALSE(probe.HasExtension(QGLEXT_MULTITEXTURE));
  EXPECT_EQ(qglBlitFramebufferEXT, nullptr);
  EXPECT_NE(qglBindBufferARB, nullptr);  // the ones that resolved stay filled
  EXPECT_EQ(
      messages.Count("ARB_vertex_buffer_object extension found but not all functions resolved"), 1);
  EXPECT_TRUE(probe.HasExtension(QGLEXT_FBO));
}

TEST_F(QGLContextGL, VersionTwoEntryPointsNeedVersionTwo) {
  // An earlier context may have filled these global pointers already, so they are cleared to show
  // that version 1.5 leaves them alone.
  qglDrawBuffersARB = nullptr;
  qglGetVertexAttribiv = nullptr;
  QGLContext old(nullptr, nullptr);
  QGLContextTestAccess::Init(old, "1.5 Mesa", "");
  EXPECT_EQ(qglDrawBuffersARB, nullptr);
  EXPECT_EQ(qglGetVertexAttribiv, nullptr);
  EXPECT_NE(qglTexImage3D, nullptr);  // resolved whatever the version
  QGLContext recent(nullptr, nullptr);
  QGLContextTestAccess::Init(recent, "2.1 Mesa", "");
  EXPECT_NE(qglDrawBuffersARB, nullptr);
  EXPECT_NE(qglGetVertexAttribiv, nullptr);
}

// Compares all sixteen elements; ours are floats and GLU's are doubles, hence a tolerance and not
// equality.
void ExpectMatrixNear(const float* a, const GLdouble* b) {
  for (int i = 0; i < 16; i++)
    EXPECT_NEAR(a[i], b[i], 1e-5) << i;
}

TEST_F(QGLContextGL, PerspectiveAndLookAtMatchGlu) {
  struct Persp {
    float fov, aspect, zNear, zFar;
  } perspectives[] = {{45, 4.0f / 3.0f, 0.1f, 100}, {60, 1, 1, 1000}, {90, 0.5f, 0.5f, 20}};
  for (const Persp& p : perspectives) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    shellContext->Perspective(p.fov, p.aspect, p.zNear, p.zFar);
    float ours[16];
    glGetFloatv(GL_PROJECTION_MATRIX, ours);
    // gluPerspective multiplies onto the current matrix, so our result has to be cleared first.
    glLoadIdentity();
    gluPerspective(p.fov, p.aspect, p.zNear, p.zFar);
    GLdouble glu[16];
    glGetDoublev(GL_PROJECTION_MATRIX, glu);
    ExpectMatrixNear(ours, glu);
    // The context's stored copy must agree with GLU as well as the matrix that GL holds.
    ExpectMatrixNear(shellContext->GetStoredProjection(), glu);
  }
  // The third up vector is about 0.93 long and not at right angles to the view, so LookAt has to
  // straighten and normalise it as GLU does.
  struct Look {
    float eye[3], centre[3], up[3];
  } looks[] = {{{0, 0, 5}, {0, 0, 0}, {0, 1, 0}},
               {{3, 2, 1}, {-1, 0.5f, 4}, {0, 1, 0}},
               {{10, -4, 2}, {0, 0, 0}, {0.2f, 0.9f, 0.1f}}};
  for (const Look& l : looks) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    shellContext->LookAt(l.eye[0], l.eye[1], l.eye[2], l.centre[0], l.centre[1], l.centre[2],
                         l.up[0], l.up[1], l.up[2]);
    float ours[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, ours);
    glLoadIdentity();
    gluLookAt(l.eye[0], l.eye[1], l.eye[2], l.centre[0], l.centre[1], l.centre[2], l.up[0], l.up[1],
              l.up[2]);
    GLdouble glu[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, glu);
    ExpectMatrixNear(ours, glu);
  }
}

TEST_F(QGLContextGL, ProjectAndUnProjectMatchGlu) {
  // A viewport away from the origin makes the offset count: a point at the centre of the view
  // lands at 10 + 50, 20 + 40.
  shellContext->Viewport(10, 20, 100, 80);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  shellContext->Perspective(50, 1.25f, 0.5f, 50);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  shellContext->LookAt(1, 2, 6, 0, 0, 0, 0, 1, 0);
  GLdouble model[16], proj[16];
  GLint view[4];
  for (int i = 0; i < 16; i++) {
    model[i] = shellContext->GetStoredModelview()[i];
    proj[i] = shellContext->GetStoredProjection()[i];
  }
  glGetIntegerv(GL_VIEWPORT, view);
  const float points[][3] = {{0, 0, 0}, {1, -1, 0.5f}, {-2, 1.5f, -3}};
  for (const auto& p : points) {
    float out[3];
    shellContext->Project(p, out);
    GLdouble wx, wy, wz;
    ASSERT_EQ(gluProject(p[0], p[1], p[2], model, proj, view, &wx, &wy, &wz), GL_TRUE);
    EXPECT_NEAR(out[0], wx, 1e-5);
    EXPECT_NEAR(out[1], wy, 1e-5);
    EXPECT_NEAR(out[2], wz, 1e-5);
  }
  // The centre of the viewport, its lower left corner and its last pixel, 10 + 99 and 20 + 79.
  const int windowPoints[][2] = {{60, 60}, {10, 20}, {109, 99}};
  for (const auto& w : windowPoints) {
    float out[3];
    shellContext->UnProject(w[0], w[1], 0.25f, out);
    GLdouble ox, oy, oz;
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, proj);
    ASSERT_EQ(gluUnProject(w[0], w[1], 0.25, model, proj, view, &ox, &oy, &oz), GL_TRUE);
    EXPECT_NEAR(out[0], ox, 1e-5);
    EXPECT_NEAR(out[1], oy, 1e-5);
    EXPECT_NEAR(out[2], oz, 1e-5);
  }
  // Singular matrices give the origin and a warning.
  WarningCapture messages;
  glMatrixMode(GL_PROJECTION);
  const GLfloat zero[16] = {};
  glLoadMatrixf(zero);
  // Filled with sevens so that the zeros below must have been written by UnProject.
  float out[3] = {7, 7, 7};
  shellContext->UnProject(5, 5, 0.5f, out);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(out[1], 0.0f);
  EXPECT_EQ(out[2], 0.0f);
  EXPECT_EQ(messages.Count("gluUnProject failed"), 1);
}

TEST_F(QGLContextGL, SelectionSwitchesOnlyWhenNeeded) {
  // Replaces the fixture's app, so shellContext is no longer valid in this test; TearDown deletes
  // the new app.
  delete app;
  app = new QApp("gltest", "GL test");
  app->Create();  // with the back canvas: a second context sharing the shell's
  QGLContext* shell = app->GetShell()->GetXWindow()->GetGLContext();
  QGLContext* bc = app->GetBC()->GetXWindow()->GetGLContext();
  ASSERT_NE(bc, shell);
  shell->Select(nullptr, nullptr, 0);
  EXPECT_EQ(QCurrentGLContext(), shell);
  bc->Select(nullptr, nullptr, 0);
  EXPECT_EQ(QCurrentGLContext(), bc);
  // A wrapper on the current context makes no OS call.
  const int calls = bc->GetMakeCurrentCount();
  bc->Clear(GL_COLOR_BUFFER_BIT);
  bc->Viewport(0, 0, 10, 10);
  EXPECT_EQ(bc->GetMakeCurrentCount(), calls);
  // A wrapper on another context switches.
  shell->Clear(GL_COLOR_BUFFER_BIT);
  EXPECT_EQ(QCurrentGLContext(), shell);
  // Flag 1 makes it current in the OS but leaves the record alone.
  bc->Select(nullptr, nullptr, QGLContext::SELECT_FORCE);
  EXPECT_EQ(QCurrentGLContext(), shell);
  EXPECT_EQ(osGLCurrentHandle() != nullptr, true);
  // Shared objects: a texture made in one context exists in the other.
  GLuint texture = 0;
  shell->Select(nullptr, nullptr, 0);
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  bc->Select(nullptr, nullptr, 0);
  EXPECT_TRUE(glIsTexture(texture));
}

// The record must not keep a pointer to the deleted context. After the delete none is recorded as
// current, so a context has to be selected before further GL calls.
TEST_F(QGLContextGL, DestroyingTheCurrentContextClearsTheRecord) {
  QXWindow* window = app->GetShell()->GetXWindow();
  auto* second = new QGLContext(window, shellContext);
  second->Select(nullptr, nullptr, 0);
  EXPECT_EQ(QCurrentGLContext(), second);
  delete second;
  EXPECT_EQ(QCurrentGLContext(), nullptr);
}

// Mesa keeps one error flag until it is read, so one error is what a real
// context can hold; the drain reports it with the GLU text and empties the queue.
TEST_F(QGLContextGL, ErrorChecksReportTheQueuedError) {
  WarningCapture messages;
  // The test has to start from an empty queue, or an older error would be taken for the one
  // provoked below.
  EXPECT_FALSE(QCheckGLErrors("clean"));
  EXPECT_EQ(messages.Total(), 0);
  glEnable(0xFFFF);  // invalid enum
  EXPECT_TRUE(QCheckGLErrors("probe"));
  EXPECT_EQ(messages.Count("probe: OpenGL error (1280): invalid enumerant"), 1);
  // False here shows that the check before it took the error off the queue.
  EXPECT_FALSE(QCheckGLErrors("after"));
  glLineWidth(-1.0f);  // invalid value
  EXPECT_TRUE(QCheckGLErrors("again"));
  EXPECT_EQ(messages.Count("again: OpenGL error (1281): invalid value"), 1);
  EXPECT_EQ(messages.Total(), 2);
}

TEST_F(QGLContextGL, SetupsGivePixelProjections) {
  shellContext->Setup2D();
  GLint view[4];
  glGetIntegerv(GL_VIEWPORT, view);
  EXPECT_EQ(view[2], 320);
  EXPECT_EQ(view[3], 240);
  GLdouble proj[16], model[16];
  glGetDoublev(GL_PROJECTION_MATRIX, proj);
  glGetDoublev(GL_MODELVIEW_MATRIX, model);
  GLdouble wx, wy, wz;
  // Under Setup2D one unit is one pixel from the lower left, so 100, 50 comes back unchanged.
  gluProject(100, 50, 0, model, proj, view, &wx, &wy, &wz);
  EXPECT_NEAR(wx, 100, 1e-4);  // float matrices
  EXPECT_NEAR(wy, 50, 1e-4);
  // This projection has its origin in the middle of the 320 by 240 window, hence the 160 and 120
  // added below.
  shellContext->SetPixelPerspective(500);
  glGetDoublev(GL_PROJECTION_MATRIX, proj);
  glGetDoublev(GL_MODELVIEW_MATRIX, model);
  gluProject(10, 20, 0, model, proj, view, &wx, &wy, &wz);  // one unit is one pixel at depth 0
  EXPECT_NEAR(wx, 160 + 10, 1e-3);
  EXPECT_NEAR(wy, 120 + 20, 1e-3);
}

}  // namespace

namespace {

// The debug handler is a plain function without a user pointer, so the lines need static storage;
// a local static is built on first use.
std::vector<std::string>& DumpLines() {
  static std::vector<std::string> lines;
  return lines;
}
void CollectDump(const char* text) {
  DumpLines().push_back(text);
}

TEST_F(QGLContextGL, StateDumpPrintsItsLinesInOrder) {
  // The handler is global and is put back before the checks, because a failing ASSERT leaves the
  // function at once.
  QDbgHandler previous = qdbg_set_handler(CollectDump);
  glEnable(GL_BLEND);
  // Alignment 2 and enabled blending differ from GL's defaults of 4 and off, so the dump is seen
  // to read live state.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
  QGLDumpState("dumper");
  qdbg_set_handler(previous);
  const std::vector<std::string>& lines = DumpLines();
  ASSERT_EQ(lines.size(), 13u);
  // A find result of 0 means the line starts with the text; what follows can vary with the run or
  // the driver.
  EXPECT_EQ(lines[0].find("OpenGL state: (context 0x"), 0u);
  EXPECT_NE(lines[0].find(") (dumper)\n"), std::string::npos);
  EXPECT_EQ(lines[1].find("Raster position      : "), 0u);
  EXPECT_EQ(lines[2].find("Raster color         : "), 0u);
  EXPECT_EQ(lines[3], "Raster position valid: 1\n");
  EXPECT_EQ(lines[5], "Enabled: lighting=0, cullface=0, blend=1, dither=1\n");
  EXPECT_EQ(lines[8].find("Unpack : rowlength=0, skip rows=0, skip pixels=0, alignment=2\n"), 0u);
  EXPECT_EQ(lines[10], "Zoom   : X: 1.000000, Y: 1.000000\n");
  EXPECT_EQ(lines[11], "RGBA mode: 1, double buffer: 1\n");
  EXPECT_EQ(lines[12], "----------------\n");
}

}  // namespace
