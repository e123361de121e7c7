// GPU programs compiled by Mesa: every result is drawn and read back.
#include "platform/gpuprog/gpuprog.h"
#include "platform/os/osgl.h"

#include <GL/gl.h>
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

namespace {

// The data directory is a macro that the build has to define.
std::string Data(const char* name) {
  return std::string(TOVIK_TEST_DATA) + "/" + name;
}

// Gives each test its own hidden window, GL context and GpContext, so stages, programs and
// listings do not carry over from one test to the next.
class GpuProgGL : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must precede SDL_Init, which picks the video driver. Without a display the offscreen driver
    // lets the tests run on a headless machine.
    if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // The tests draw with glBegin and rely on fixed-function stages, which a core profile does not
    // have. The attribute must be set before the window is created.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    window = SDL_CreateWindow("gpuprog", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    gl = SDL_GL_CreateContext(window);
    ASSERT_NE(gl, nullptr) << SDL_GetError();
    glViewport(0, 0, 16, 16);
    context = gpCreateContext();
    ASSERT_NE(context, nullptr);
    // The pending error is per thread and outlives a GpContext, so one left by an earlier test is
    // dropped here.
    gpGetError();
  }
  void TearDown() override {
    // Goes first, while the GL context is still current, so that the GL objects are really
    // deleted. The check after it catches GL errors from the test body as well as from the
    // cleanup.
    gpDestroyContext(context);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    SDL_GL_DeleteContext(gl);
    SDL_DestroyWindow(window);
    SDL_Quit();
  }

  // Also marks the program as loaded, so a non-null result can be bound at once. Null is passed on
  // for the failure tests.
  GpProgram* Make(const char* file, GpProfile profile, const char** args = nullptr) {
    GpProgram* p =
        gpCreateProgramFromFile(context, GP_SOURCE, Data(file).c_str(), profile, "main", args);
    if (p) gpGLLoadProgram(p);
    return p;
  }

  // Draws a quad over the whole view in red vertex colour; the centre pixel.
  static std::array<int, 4> DrawAndRead() {
    // The results tell the cases apart: black means the quad did not cover the centre, red means
    // fixed function coloured it, and another colour must come from a program.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor4f(1, 0, 0, 1);
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
    unsigned char px[4] = {};
    glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return {px[0], px[1], px[2], px[3]};
  }

  SDL_Window* window = nullptr;
  SDL_GLContext gl = nullptr;
  GpContext* context = nullptr;
};

TEST_F(GpuProgGL, ProfilesOfMesa) {
  EXPECT_EQ(gpGLGetLatestProfile(GP_GL_VERTEX), GP_PROFILE_GLSLV);
  EXPECT_EQ(gpGLGetLatestProfile(GP_GL_FRAGMENT), GP_PROFILE_GLSLF);
  EXPECT_EQ(gpGLGetLatestProfile(GP_GL_GEOMETRY), GP_PROFILE_GLSLG);
}

TEST_F(GpuProgGL, FragmentProgramReceivesItsParameterAndStageSwitchesBack) {
  GpProgram* p = Make("color.frag", GP_PROFILE_GLSLF);
  ASSERT_NE(p, nullptr);
  GpParameter* kd = gpGetNamedParameter(p, "Kd");
  ASSERT_NE(kd, nullptr);
  EXPECT_STREQ(gpGetParameterName(kd), "Kd");
  // An unknown name is no error; the GP_NO_ERROR check at the end of the test confirms it.
  EXPECT_EQ(gpGetNamedParameter(p, "modelViewProj"), nullptr);
  const float blue[4] = {0, 0, 1, 1};
  // Set before the program is bound, and still in place when the blue pixel is read later.
  gpSetParameter4fv(kd, blue);

  EXPECT_EQ(DrawAndRead(), (std::array<int, 4>{255, 0, 0, 255}));  // nothing bound yet
  gpGLBindProgram(p);
  EXPECT_EQ(DrawAndRead(), (std::array<int, 4>{255, 0, 0, 255}));  // profile still off
  gpGLEnableProfile(context, GP_PROFILE_GLSLF);
  EXPECT_EQ(gpGLGetActiveProgram(context, GP_PROFILE_GLSLF), p);
  EXPECT_EQ(DrawAndRead(), (std::array<int, 4>{0, 0, 255, 255}));  // vertex stage fixed
  gpGLDisableProfile(context, GP_PROFILE_GLSLF);
  EXPECT_EQ(DrawAndRead(), (std::array<int, 4>{255, 0, 0, 255}));
  EXPECT_EQ(gpGetError(), GP_NO_ERROR);
}

TEST_F(GpuProgGL, DefineArgumentReachesTheSource) {
  const char* args[] = {"-DCSM", nullptr};
  GpProgram* p = Make("color.frag", GP_PROFILE_GLSLF, args);
  ASSERT_NE(p, nullptr);
  gpGLBindProgram(p);
  gpGLEnableProfile(context, GP_PROFILE_GLSLF);
  // Green can come neither from the red vertex colour nor from the black background, so the define
  // "CSM 1" must have reached the compiler.
  EXPECT_EQ(DrawAndRead(), (std::array<int, 4>{0, 255, 0, 255}));
}

TEST_F(GpuProgGL, VertexProgramWithUniformAndAttribute) {
  GpProgram* v = Make("offset.vert", GP_PROFILE_GLSLV);
  ASSERT_NE(v, nullptr);
  // Found through the attribute lookup, which is made for vertex programs; the refused setter
  // below shows that it is not a uniform.
  EXPECT_NE(gpGetNamedParameter(v, "tangent"), nullptr);
  GpParameter* offset = gpGetNamedParameter(v, "offset");
  ASSERT_NE(offset, nullptr);
  // Attributes take no uniform values.
  gpSetParameter1f(gpGetNamedParameter(v, "tangent"), 1.0f);
  EXPECT_EQ(gpGetError(), GP_INVALID_PARAMETER);
  const float away[4] = {5, 0, 0, 0};
  gpSetParameter4fv(offset, away);
  gpGLBindProgram(v);
  gpGLEnableProfile(context, GP_PROFILE_GLSLV);
  EXPECT_EQ(DrawAndRead(), (std::array<int, 4>{0, 0, 0, 255}));  // moved out of view
  const float none[4] = {0, 0, 0, 0};
  // The program stays bound while its uniform changes, and the next draw already uses the new
  // value.
  gpSetParameter4fv(offset, none);
  EXPECT_EQ(DrawAndRead(), (std::array<int, 4>{255, 0, 0, 255}));
}

TEST_F(GpuProgGL, MatrixArraysTakeOnlyTheElementsTheProgramHas) {
  GpProgram* p = Make("matrices.frag", GP_PROFILE_GLSLF);
  ASSERT_NE(p, nullptr);
  float m[4][16] = {};
  const float x[4] = {0.25f, 0.5f, 0.75f, 1.0f};
  for (int i = 0; i < 4; i++) {
    // An identity matrix with x in element 12, the first entry of the fourth column in
    // column-major order. A transposed upload would move it elsewhere and change the colours read
    // below.
    m[i][0] = m[i][5] = m[i][10] = m[i][15] = 1;
    m[i][12] = x[i];
  }
  // Four matrices into an array of two and into a plain matrix.
  gpSetMatrixParameterArrayfc(gpGetNamedParameter(p, "pair"), 4, m[0]);
  gpSetMatrixParameterArrayfc(gpGetNamedParameter(p, "single"), 4, m[2]);
  // Sending 4 matrices to a plain uniform is a GL error, so a clean state here shows that the
  // count was reduced first.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(gpGetError(), GP_NO_ERROR);
  gpGLBindProgram(p);
  gpGLEnableProfile(context, GP_PROFILE_GLSLF);
  const std::array<int, 4> got = DrawAndRead();
  // The array got the first two matrices and the plain one the third: 0.25 * 255 is about 64, 0.5
  // * 255 about 128 and 0.75 * 255 about 191. The tolerance of 1 allows for rounding.
  EXPECT_NEAR(got[0], 64, 1);
  EXPECT_NEAR(got[1], 128, 1);
  EXPECT_NEAR(got[2], 191, 1);
  gpSetMatrixParameterArrayfc(gpGetNamedParameter(p, "pair"), 0, m[0]);
  EXPECT_EQ(gpGetError(), GP_INVALID_PARAMETER);
}

TEST_F(GpuProgGL, FailuresSetThePendingError) {
  EXPECT_EQ(Make("broken.frag", GP_PROFILE_GLSLF), nullptr);
  EXPECT_EQ(gpGetError(), GP_COMPILER_ERROR);
  EXPECT_EQ(gpGetError(), GP_NO_ERROR);  // reading clears it
  // Copied into a string because the next creation overwrites the context's text.
  std::string listing = gpGetLastListing(context);
  EXPECT_NE(listing.find("broken.frag"), std::string::npos);
  EXPECT_NE(listing.find("undefinedThing"), std::string::npos) << listing;

  EXPECT_EQ(Make("missing.frag", GP_PROFILE_GLSLF), nullptr);
  EXPECT_EQ(gpGetError(), GP_FILE_READ_ERROR);

  // One case per check: an argument other than -D, a name with a newline that would add a source
  // line, and a name starting with a digit. They fail before a shader is created, with the same
  // error as a failed compile.
  const char* bad[][2] = {{"-O3", nullptr}, {"-DX\n#error", nullptr}, {"-D1X", nullptr}};
  for (const char** args : bad) {
    EXPECT_EQ(Make("color.frag", GP_PROFILE_GLSLF, args), nullptr) << args[0];
    EXPECT_EQ(gpGetError(), GP_COMPILER_ERROR);
  }
  // Called directly because Make fixes the entry point to "main", which the second call has to
  // vary.
  EXPECT_EQ(gpCreateProgramFromFile(context, GP_SOURCE, Data("color.frag").c_str(),
                                    GP_PROFILE_UNKNOWN, "main", nullptr),
            nullptr);
  EXPECT_EQ(gpGetError(), GP_INVALID_PROFILE);
  EXPECT_EQ(gpCreateProgramFromFile(context, GP_SOURCE, Data("color.frag").c_str(),
                                    GP_PROFILE_GLSLF, "other", nullptr),
            nullptr);
  EXPECT_EQ(gpGetError(), GP_INVALID_PARAMETER);
  gpGLBindProgram(nullptr);
  EXPECT_EQ(gpGetError(), GP_INVALID_PROGRAM);
  EXPECT_STRNE(gpGetErrorString(GP_COMPILER_ERROR), "");
}

TEST_F(GpuProgGL, AnnotationsOfAGeometryProgram) {
  GpProgram* g = Make("adjacency.geom", GP_PROFILE_GLSLG);
  ASSERT_NE(g, nullptr) << gpGetLastListing(context);
  GpParameter* ann = gpGetNamedParameter(g, "Annotations");
  ASSERT_NE(ann, nullptr);
  int n = 0;
  const int* v = gpGetIntAnnotationValues(gpGetNamedParameterAnnotation(ann, "adjacency"), &n);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(v[0], 1);
  v = gpGetIntAnnotationValues(gpGetNamedParameterAnnotation(ann, "vertOut"), &n);
  // The count tells an annotation with the value 0 from a missing one, which would give 0 here.
  ASSERT_EQ(n, 1);
  EXPECT_EQ(v[0], 0);
  EXPECT_EQ(gpGetNamedParameterAnnotation(ann, "other"), nullptr);
  // A program without annotation lines has no such parameter.
  GpProgram* f = Make("color.frag", GP_PROFILE_GLSLF);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(gpGetNamedParameter(f, "Annotations"), nullptr);
}

TEST_F(GpuProgGL, DestroyingABoundProgramLeavesFixedFunction) {
  GpProgram* p = Make("color.frag", GP_PROFILE_GLSLF);
  ASSERT_NE(p, nullptr);
  const float blue[4] = {0, 0, 1, 1};
  gpSetParameter4fv(gpGetNamedParameter(p, "Kd"), blue);
  gpGLBindProgram(p);
  gpGLEnableProfile(context, GP_PROFILE_GLSLF);
  // The profile is still enabled at this point, so the program is in use by the pipeline when it
  // is destroyed.
  gpDestroyProgram(p);
  EXPECT_EQ(gpGLGetActiveProgram(context, GP_PROFILE_GLSLF), nullptr);
  // Red shows that the emptied stage caused the pipeline to be unbound, although the profile was
  // never disabled.
  EXPECT_EQ(DrawAndRead(), (std::array<int, 4>{255, 0, 0, 255}));
}

// The graphics global may be destroyed after the window's context went (the
// programs' GL objects went with it): only the memory is freed then.
TEST_F(GpuProgGL, ContextDestroyedWithoutACurrentGLContext) {
  GpProgram* p = Make("color.frag", GP_PROFILE_GLSLF);
  ASSERT_NE(p, nullptr);
  gpGLBindProgram(p);
  gpGLEnableProfile(context, GP_PROFILE_GLSLF);
  // Detaches the GL context without deleting it, so that osGLCurrentHandle returns null and the GL
  // calls are skipped.
  ASSERT_EQ(SDL_GL_MakeCurrent(window, nullptr), 0);
  ASSERT_EQ(osGLCurrentHandle(), nullptr);
  gpDestroyContext(context);
  // TearDown destroys the context again; with null that call does nothing.
  context = nullptr;
  // TearDown calls glGetError, which needs a current context.
  ASSERT_EQ(SDL_GL_MakeCurrent(window, gl), 0);
}

}  // namespace
