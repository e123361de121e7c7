// The GL state mirror against Mesa. A recording layer
// counts the state calls: this program defines the OpenGL entry points the
// pipe uses, counts each call and forwards it to the real library.
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "naxo/app/qapp.h"
#include "naxo/app/qglcontext.h"
#include "naxo/app/qopengl.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qxwindow.h"
#include "testsupport/appwindow.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"
#include "zq/camera/dcamera.h"
#include "zq/camera/dpipe.h"

namespace {

// (call, argument) -> count.
std::map<std::pair<std::string, unsigned>, int>& Calls() {
  // A function-local static is built on first use, so a counted call made during static
  // initialisation would still find the map ready.
  static std::map<std::pair<std::string, unsigned>, int> calls;
  return calls;
}
int TotalCalls() {
  // Sums only the entry points counted in this program; other OpenGL calls, such as glAlphaFunc,
  // don't show up here.
  int n = 0;
  for (const auto& c : Calls())
    n += c.second;
  return n;
}
int CallCount(const char* name, unsigned argument) {
  // Looks the key up with find, since operator[] would add an entry for a call that was never
  // made.
  auto it = Calls().find({name, argument});
  return it == Calls().end() ? 0 : it->second;
}

template <class Fn>
Fn Real(const char* name) {
  // RTLD_NEXT searches the libraries after this program. An ordinary lookup could find the
  // counting function itself and recurse without end.
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// These two entry points are reached through function pointers, so they are counted by swapping
// the pointers in SetUp rather than by defining the symbol. The originals must be saved before a
// counter runs, as the counter forwards through them.
PFNGLACTIVETEXTUREARBPROC realActiveTexture = nullptr;
PFNGLCLIENTACTIVETEXTUREARBPROC realClientActiveTexture = nullptr;
void APIENTRY CountActiveTexture(GLenum unit) {
  Calls()[{"glActiveTexture", unit}]++;
  realActiveTexture(unit);
}
void APIENTRY CountClientActiveTexture(GLenum unit) {
  Calls()[{"glClientActiveTexture", unit}]++;
  realClientActiveTexture(unit);
}

}  // namespace

// Each counted entry point records (name, argument) and forwards the call.
#define COUNTED_GL_CALL(name, Arg)                    \
  void name(Arg value) {                              \
    Calls()[{#name, static_cast<unsigned>(value)}]++; \
    static auto real = Real<void (*)(Arg)>(#name);    \
    real(value);                                      \
  }

extern "C" {
// C linkage gives these definitions the library's own symbol names, so direct calls in the tests
// are counted along with the pipe's. A test that touches state itself clears Calls() before it
// checks totals.
COUNTED_GL_CALL(glEnable, GLenum)
COUNTED_GL_CALL(glDisable, GLenum)
COUNTED_GL_CALL(glCullFace, GLenum)
COUNTED_GL_CALL(glDepthMask, GLboolean)
COUNTED_GL_CALL(glMatrixMode, GLenum)
COUNTED_GL_CALL(glFrontFace, GLenum)
}

namespace {

class PipeGL : public ::testing::Test {
 protected:
  // Opens a window with a context, saves and replaces the texture unit pointers, then drops old
  // errors and counts. Clearing comes last so that calls made while the context was opened don't
  // reach a test's totals.
  void SetUp() override {
    QGLContext* context = tsOpenShellContext(&app, "pipetest", 64, 64);
    ASSERT_NE(context, nullptr);
    ASSERT_NE(qglActiveTextureARB, nullptr);
    realActiveTexture = qglActiveTextureARB;
    realClientActiveTexture = qglClientActiveTextureARB;
    qglActiveTextureARB = CountActiveTexture;
    qglClientActiveTextureARB = CountClientActiveTexture;
    // Each glGetError call clears one error, so the loop runs until none is left and TearDown
    // reports just those raised after this point.
    while (glGetError() != GL_NO_ERROR) {
    }
    Calls().clear();
  }
  // The error check needs the context, so it comes before the app is deleted; the real pointers go
  // back first so that nothing during shutdown runs through the counters.
  void TearDown() override {
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    qglActiveTextureARB = realActiveTexture;
    qglClientActiveTextureARB = realClientActiveTexture;
    delete app;
  }
  // Filled in by tsOpenShellContext and owned by the fixture until TearDown deletes it.
  QApp* app = nullptr;
};

TEST_F(PipeGL, EachStateChangesOpenGLOnlyWhenTheMirrorDiffers) {
  struct Case {
    int id;
    const char* call;
    // Arguments expected on enable and disable. They differ only for DEPTH_WRITE, where one
    // function takes GL_TRUE or GL_FALSE.
    unsigned on, off;
  };
  const Case cases[] = {
      {DPipe::LIGHTING, "glEnable", GL_LIGHTING, GL_LIGHTING},
      {DPipe::LIGHT0, "glEnable", GL_LIGHT0, GL_LIGHT0},
      {DPipe::DEPTH_TEST, "glEnable", GL_DEPTH_TEST, GL_DEPTH_TEST},
      {DPipe::CULL_FACE, "glEnable", GL_CULL_FACE, GL_CULL_FACE},
      {DPipe::POLYGON_OFFSET_FILL, "glEnable", GL_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_FILL},
      {DPipe::ALPHA_TEST, "glEnable", GL_ALPHA_TEST, GL_ALPHA_TEST},
      {DPipe::DEPTH_WRITE, "glDepthMask", GL_TRUE, GL_FALSE},
      {DPipe::BLEND, "glEnable", GL_BLEND, GL_BLEND},
      {DPipe::FOG, "glEnable", GL_FOG, GL_FOG},
      {DPipe::TEXTURE_2D, "glEnable", GL_TEXTURE_2D, GL_TEXTURE_2D},
      {DPipe::TEXTURE_CUBE_MAP, "glEnable", GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP},
      {DPipe::TEXTURE_GEN_S, "glEnable", GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_S},
      {DPipe::TEXTURE_GEN_T, "glEnable", GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_T},
      {DPipe::TEXTURE_GEN_R, "glEnable", GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_R},
      {DPipe::TEXTURE_GEN_Q, "glEnable", GL_TEXTURE_GEN_Q, GL_TEXTURE_GEN_Q},
      {DPipe::SAMPLE_ALPHA_TO_COVERAGE, "glEnable", GL_SAMPLE_ALPHA_TO_COVERAGE,
       GL_SAMPLE_ALPHA_TO_COVERAGE},
  };
  // One pipe serves all cases. Each first Enable must reach OpenGL, so a new pipe has to mirror
  // every listed state as off, depth writes included, although OpenGL's own default has them on.
  DPipe pipe;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    Calls().clear();
    pipe.Enable(c.id);
    // The repeat must be absorbed by the mirror, which keeps the total at one call.
    pipe.Enable(c.id);
    EXPECT_EQ(CallCount(c.call, c.on), 1);
    EXPECT_EQ(TotalCalls(), 1);
    Calls().clear();
    pipe.Disable(c.id);
    pipe.Disable(c.id);
    std::string offCall = std::string(c.call) == "glEnable" ? "glDisable" : c.call;
    EXPECT_EQ(CallCount(offCall.c_str(), c.off), 1);
    EXPECT_EQ(TotalCalls(), 1);
  }
  // Each case ended disabled, so no flag may remain, neither in the global set nor in unit 0,
  // which holds the texture states.
  EXPECT_EQ(pipe.GetEnables(), 0);
  EXPECT_EQ(pipe.GetUnit(0).flags, 0);

  WarningCapture messages;
  Calls().clear();
  // Ids outside the table must give a warning and leave OpenGL alone.
  pipe.Enable(16);
  pipe.Disable(-1);
  EXPECT_EQ(TotalCalls(), 0);
  EXPECT_EQ(messages.Count("DPipe:Enable(16) unknown"), 1);
  EXPECT_EQ(messages.Count("DPipe:Disable(-1) unknown"), 1);
}

TEST_F(PipeGL, UnitStatesFollowTheActiveUnit) {
  DPipe pipe;
  ASSERT_GE(pipe.GetUnitCount(), 2);
  pipe.SetActiveTexture(0);
  EXPECT_EQ(TotalCalls(), 0);  // unit 0 is active from the start
  pipe.SetActiveTexture(1);
  pipe.SetActiveTexture(1);
  EXPECT_EQ(CallCount("glActiveTexture", GL_TEXTURE1), 1);
  // The client unit, which texture coordinate arrays use, has to move together with the server
  // unit, so one switch costs two calls.
  EXPECT_EQ(CallCount("glClientActiveTexture", GL_TEXTURE1), 1);
  EXPECT_EQ(TotalCalls(), 2);
  pipe.Enable(DPipe::TEXTURE_2D);
  EXPECT_EQ(pipe.GetUnit(1).flags, DPipe::TexUnit::TEXTURE_2D);
  EXPECT_EQ(pipe.GetUnit(0).flags, 0);
  Calls().clear();
  // The unit's own method and pipe.Enable share the same flags: the texture is already on for unit
  // 1, so no call is due.
  pipe.units[1].EnableTexture2D();
  EXPECT_EQ(TotalCalls(), 0);
  pipe.units[1].DisableTexture2D();
  EXPECT_EQ(CallCount("glDisable", GL_TEXTURE_2D), 1);

  WarningCapture messages;
  Calls().clear();
  pipe.SetActiveTexture(DPipe::kMaxUnits);
  pipe.SetActiveTexture(-1);
  EXPECT_EQ(TotalCalls(), 0);
  // The refused indices leave unit 1 active.
  EXPECT_EQ(pipe.GetActiveUnit(), 1);
  EXPECT_EQ(messages.Total(), 2);

  Calls().clear();
  // GL_BACK is the OpenGL default and the pipe's starting value, so only the change to GL_FRONT
  // costs a call.
  pipe.SetCullFace(GL_BACK);
  EXPECT_EQ(TotalCalls(), 0);
  pipe.SetCullFace(GL_FRONT);
  pipe.SetCullFace(GL_FRONT);
  EXPECT_EQ(CallCount("glCullFace", GL_FRONT), 1);
  EXPECT_EQ(TotalCalls(), 1);
}

TEST_F(PipeGL, UnitCountPerBuildIsCappedAtEight) {
  TempDir dir;
  GLint fixedUnits = 0, imageUnits = 0;
  glGetIntegerv(GL_MAX_TEXTURE_UNITS, &fixedUnits);
  glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS_ARB, &imageUnits);
  DPipe editor(ZQBuild::Editor);
  DPipe simulator(ZQBuild::Simulator);
  // The editor build counts fixed-function texture units and the simulator build counts shader
  // image units; either number is cut to eight.
  EXPECT_EQ(editor.GetUnitCount(), std::min(fixedUnits, 8));
  EXPECT_EQ(simulator.GetUnitCount(), std::min(imageUnits, 8));
  // The capping message is expected only where the driver offers more than eight image units, so
  // this part depends on the machine.
  if (imageUnits > 8) {
    std::ifstream in("QLOG.txt");
    std::stringstream text;
    text << in.rdbuf();
    std::string expected = "Your gfxcard supports " + std::to_string(imageUnits) +
                           " units - render pipe only supports 8; capped";
    EXPECT_NE(text.str().find(expected), std::string::npos) << text.str();
  }
}

TEST_F(PipeGL, SyncCheckFindsPlantedMismatches) {
  DPipe pipe;
  // Changed behind the pipe's back so that SyncFromGL has values to pick up that differ from
  // OpenGL's defaults.
  glEnable(GL_DEPTH_TEST);
  glCullFace(GL_FRONT);
  pipe.SyncFromGL();
  EXPECT_EQ(pipe.GetEnables() & DPipe::EN_DEPTH_TEST, DPipe::EN_DEPTH_TEST);
  EXPECT_EQ(pipe.GetCullFace(), GL_FRONT);
  {
    WarningCapture messages;
    // Shows that the mirror agrees before anything is planted; otherwise the later mismatches
    // would prove nothing.
    EXPECT_EQ(pipe.SyncCheck("clean"), 0);
    EXPECT_EQ(messages.Total(), 0);
  }

  // One deliberate disagreement: change alters OpenGL without telling the pipe, undo puts it back,
  // and text is the warning SyncCheck must give.
  struct Plant {
    void (*change)();
    void (*undo)();
    const char* text;
  };
  // The expected texts rest on the state synced above: culling was set to GL_FRONT, which is 1028,
  // so planting GL_BACK, 1029, is reported as the mismatch.
  const Plant plants[] = {
      {[] { glEnable(GL_FOG); }, [] { glDisable(GL_FOG); },
       "DPipe:SyncCheck(): DPipe: GL_FOG was expected to be off (label)"},
      {[] { glDisable(GL_DEPTH_TEST); }, [] { glEnable(GL_DEPTH_TEST); },
       "DPipe: GL_DEPTH_TEST expected to be on (label)"},
      {[] { glDepthMask(GL_FALSE); }, [] { glDepthMask(GL_TRUE); },
       "DPipe: glDepthMask(TRUE) was expected"},
      {[] { glCullFace(GL_BACK); }, [] { glCullFace(GL_FRONT); },
       "DPipe: GL_CULL_FACE_MODE not as expected; OpenGL has 1029, pipe has 1028"},
      {[] { glAlphaFunc(GL_GREATER, 0.5f); }, [] { glAlphaFunc(GL_ALWAYS, 0.0f); },
       "DPipe: GL_ALPHA_TEST_REF not as expected; OpenGL has 0.500, pipe has 0.000"},
      {[] {
         qglActiveTextureARB(GL_TEXTURE1);
         glEnable(GL_TEXTURE_2D);
         // Returning to unit 0 keeps the active unit as the pipe expects, so that the texture flag
         // of unit 1 is the planted difference.
         qglActiveTextureARB(GL_TEXTURE0);
       },
       [] {
         qglActiveTextureARB(GL_TEXTURE1);
         glDisable(GL_TEXTURE_2D);
         qglActiveTextureARB(GL_TEXTURE0);
       },
       "DPipe: GL_TEXTURE_2D expected to be off for unit 1"},
      {[] {
         const float red[4] = {1, 0, 0, 1};
         glMaterialfv(GL_FRONT, GL_AMBIENT, red);
       },
       [] {
         // These are OpenGL's default ambient material values.
         const float grey[4] = {0.2f, 0.2f, 0.2f, 1};
         glMaterialfv(GL_FRONT, GL_AMBIENT, grey);
       },
       "DPipe: ambient color not expected as set"},
      {[] { glEnableClientState(GL_VERTEX_ARRAY); }, [] { glDisableClientState(GL_VERTEX_ARRAY); },
       "DPipe: GL_VERTEX_ARRAY expected to be off"},
  };
  for (const Plant& p : plants) {
    SCOPED_TRACE(p.text);
    p.change();
    {
      WarningCapture messages;
      // One change may lead to more than one warning, so the total is only bounded below, while
      // the named text must appear exactly once.
      EXPECT_GE(pipe.SyncCheck("label"), 1);
      EXPECT_EQ(messages.Count(p.text), 1);
    }
    p.undo();
    WarningCapture messages;
    // A check must report without adopting what it finds. Had SyncCheck copied the planted value
    // into the mirror, undoing the change would now raise a mismatch.
    EXPECT_EQ(pipe.SyncCheck("label"), 0);
    EXPECT_EQ(messages.Total(), 0);
  }
}

TEST_F(PipeGL, MatrixModeAndFrontFaceReachGLOnlyWhenTheyChange) {
  DPipe pipe;
  pipe.SyncFromGL();
  Calls().clear();
  // These three repeat the state just synced, so none may reach OpenGL.
  pipe.SetMatrixMode(GL_MODELVIEW);
  pipe.SetFrontFace(GL_CCW);
  pipe.SetFrontFaceFlip(false);
  EXPECT_EQ(TotalCalls(), 0);
  pipe.SetMatrixMode(GL_PROJECTION);
  pipe.SetMatrixMode(GL_PROJECTION);
  EXPECT_EQ(CallCount("glMatrixMode", GL_PROJECTION), 1);
  // The flip turns the winding OpenGL gets; the face the caller asked for stays.
  pipe.SetFrontFaceFlip(true);
  pipe.SetFrontFaceFlip(true);
  EXPECT_EQ(CallCount("glFrontFace", GL_CW), 1);
  EXPECT_EQ(pipe.GetFrontFace(), GL_CCW);
  pipe.SetFrontFace(GL_CW);  // flipped: counter-clockwise for OpenGL
  EXPECT_EQ(CallCount("glFrontFace", GL_CCW), 1);
  EXPECT_EQ(pipe.GetGLFrontFace(), GL_CCW);
  WarningCapture messages;
  // Checked while the flip is on: the mirror has to compare OpenGL with the flipped winding, not
  // with the GL_CW the caller asked for.
  EXPECT_EQ(pipe.SyncCheck("pipe"), 0) << messages.All();
  pipe.SetFrontFace(GL_CCW);
  pipe.SetFrontFaceFlip(false);
  pipe.SetMatrixMode(GL_MODELVIEW);
}

// A mirrored camera installed through the pipe leaves a mirror that agrees
// with OpenGL, before and after; so does the plain camera that follows.
TEST_F(PipeGL, CamerasKeepTheMirrorInStep) {
  DPipe pipe;
  pipe.SyncFromGL();
  DCamera plain, mirrored;
  mirrored.flags = DCamera::FLAG_MIRROR;
  // The mirrored camera comes twice to show that a repeat sends no winding change, then the plain
  // one to show that the flip is taken back.
  for (DCamera* c : {&mirrored, &mirrored, &plain}) {
    c->Apply(&pipe);
    WarningCapture messages;
    EXPECT_EQ(pipe.SyncCheck("camera"), 0) << messages.All();
    GLint mode = 0, front = 0;
    // Read from OpenGL directly, so the result doesn't rest on the mirror under test.
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glGetIntegerv(GL_FRONT_FACE, &front);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_EQ(pipe.GetMatrixMode(), GL_MODELVIEW);
    EXPECT_EQ(front, c == &mirrored ? GL_CW : GL_CCW);
  }
  // One winding change each way, however often the same camera is applied.
  EXPECT_EQ(CallCount("glFrontFace", GL_CW), 1);
  EXPECT_EQ(CallCount("glFrontFace", GL_CCW), 1);
}

TEST_F(PipeGL, PerspectiveSliceGivesTheRightHalf) {
  DPipe pipe;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The slice from 0.5 to 1 keeps the right half of the width. With near 1, the top is tan(30) =
  // 0.577 and the right edge twice that, 1.155, so m[0] is 1.732 and m[8] is 1.
  pipe.Perspective(60, 2, 1, 1000, 0.5f, 1);
  float m[16];
  glGetFloatv(GL_PROJECTION_MATRIX, m);
  // glFrustum: m[0] = 2n / (r - l), m[8] = (r + l) / (r - l).
  double right = std::tan(M_PI / 6) * 2, left = 0;
  EXPECT_NEAR(m[0], 2 / (right - left), 1e-4);
  EXPECT_NEAR(m[8], (right + left) / (right - left), 1e-4);
  EXPECT_NEAR(m[5], 1 / std::tan(M_PI / 6), 1e-4);
  // Reset first, as glFrustum multiplies the current matrix instead of replacing it.
  glLoadIdentity();
  pipe.Frustum(-1, 3, -2, 2, 1, 10);
  glGetFloatv(GL_PROJECTION_MATRIX, m);
  EXPECT_NEAR(m[0], 0.5, 1e-5);
  EXPECT_NEAR(m[8], 0.5, 1e-5);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
}

}  // namespace
