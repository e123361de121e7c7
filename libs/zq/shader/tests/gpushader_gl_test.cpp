// GPU programs named by shader files, compiled as GLSL by Mesa: loading,
// sharing, binding, parameters, reloading and the configurations without
// programs. Results are drawn and read back.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "naxo/core/qinfo.h"
#include "naxo/core/qpath.h"
#include "platform/gpuprog/gpuprog.h"
#include "shadertesthelpers.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"
#include "zq/shader/dgpushader.h"
#include "zq/shader/dgpushadermanager.h"
#include "zq/shader/dshader.h"
#include "zq/shader/dshaderloader.h"

namespace {

using Pixel = std::array<int, 4>;

// Each test gets a GL context from ShaderGL, the folder of test programs on the shader path, and
// programs.shd opened as the source of shader entries. A test parses entries into DShader objects,
// looks up their program refs in the global manager, and judges the result by the colour of one
// drawn pixel.
class GPUPrograms : public ShaderGL {
 protected:
  // The base set-up stays first because the lines after it already work on global.
  void SetUp() override {
    ShaderGL::SetUp();
    global->shaderPath->Add(DataPath("programs").c_str());
    global->EnableGPUPrograms(true);
    info = new QInfo(DataPath("programs.shd").c_str());
  }
  // The report flag is cleared here because one test sets it on global, and a failed ASSERT there
  // would otherwise carry it into the next test.
  void TearDown() override {
    delete info;
    global->textureDefaults.libFlags &= ~DGlobal::LIB_REPORT_MISSING_PROGRAMS;
    ShaderGL::TearDown();
  }
  // True means the entry was read, not that its programs compiled: shader_broken parses
  // successfully and ends up with fragment ref 0.
  bool Parse(const char* entry, DShader* shader) {
    return loader.Parse(info, entry, shader, DataPrefix().c_str());
  }

  // A quad over the view in red vertex colour; the centre pixel.
  static Pixel DrawAndRead() {
    // With both matrices at identity, corners at -1 and 1 fill the whole 64x64 viewport, so pixel
    // (32, 32) is inside the quad. Texturing, depth, lighting and blending are switched off so
    // that only the vertex colour or a bound program decides the result.
    glViewport(0, 0, 64, 64);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Red is the answer when no fragment program replaces it; the tests use blue or green as
    // program output so the two can't be confused.
    glColor4f(1, 0, 0, 1);
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
    unsigned char px[4] = {};
    glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    return {px[0], px[1], px[2], px[3]};
  }

  QInfo* info = nullptr;
  DShaderLoader loader;
};

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
constexpr float kBlue[4] = {0, 0, 1, 1};

// Follows two shaders that use the same files through the whole life of a program: shared on load,
// bound and drawn, unbound, then freed with its last reference.
TEST_F(GPUPrograms, ProgramsCompileBindAndReceiveTheirParameters) {
  WarningCapture messages;
  DShader lit, lit2;
  ASSERT_TRUE(Parse("shader_lit", &lit));
  ASSERT_TRUE(Parse("shader_lit2", &lit2));
  EXPECT_EQ(messages.Total(), 0);
  ASSERT_NE(lit.vertexProgram, 0);
  ASSERT_NE(lit.fragmentProgram, 0);
  EXPECT_EQ(lit.geometryProgram, 0);
  // One program per file, shared with a count.
  DGPUShaderManager* manager = zqGetGPUShaderManager();
  EXPECT_EQ(lit2.vertexProgram, lit.vertexProgram);
  EXPECT_EQ(lit2.fragmentProgram, lit.fragmentProgram);
  EXPECT_EQ(manager->GetGeode(lit.fragmentProgram), 2);
  // With programs, a later layer without blendfunc copies the one before.
  EXPECT_EQ(lit2.layers[1].flags & DShaderLayer::BLEND, 0);
  // GL_ONE is the source factor taken over from layer 0, while the BLEND flag stays off.
  EXPECT_EQ(lit2.layers[1].blendSrc, GL_ONE);

  DGPUShader* vertex = manager->GetGPUShader(lit.vertexProgram);
  DGPUShader* fragment = manager->GetGPUShader(lit.fragmentProgram);
  ASSERT_NE(vertex, nullptr);
  ASSERT_NE(fragment, nullptr);
  EXPECT_EQ(vertex->GetKind(), DGPUShader::KIND_VERTEX);
  EXPECT_EQ(fragment->GetKind(), DGPUShader::KIND_FRAGMENT);
  EXPECT_STREQ(fragment->GetName(), DataPath("programs/tint.frag").c_str());
  EXPECT_STREQ(fragment->GetClassName(), "gpuShader");
  ASSERT_NE(vertex->FindParameter("modelViewProj"), nullptr);
  // Lookup by index and by name must give the same handle.
  EXPECT_EQ(vertex->GetParameter(0), vertex->FindParameter("modelViewProj"));
  ASSERT_NE(fragment->FindParameter("Kd"), nullptr);
  // A name the program doesn't have gives null rather than an error, so callers can probe for
  // optional parameters.
  EXPECT_EQ(fragment->FindParameter("modelViewProj"), nullptr);
  EXPECT_EQ(fragment->FindParameter("fresnelBias"), nullptr);

  // The vertex program takes its transform from this parameter, so it needs the identity matrix
  // for the quad to cover the centre pixel.
  gpSetMatrixParameterfc(vertex->FindParameter("modelViewProj"), kIdentity);
  gpSetParameter4fv(fragment->FindParameter("Kd"), kBlue);
  manager->Bind(lit.vertexProgram);
  manager->Bind(lit.fragmentProgram);
  EXPECT_EQ(DrawAndRead(), (Pixel{0, 0, 255, 255}));
  // Only the fragment stage is released here. The vertex program stays bound and has to pass the
  // red vertex colour on to fixed-function fragments.
  manager->Unbind(lit.fragmentProgram);
  EXPECT_EQ(DrawAndRead(), (Pixel{255, 0, 0, 255}));  // fixed-function fragments
  manager->DisableProfiles();
  EXPECT_EQ(DrawAndRead(), (Pixel{255, 0, 0, 255}));

  // Reset lets the references go; the last one deletes the program.
  int ref = lit.fragmentProgram;
  // The ref is saved beforehand because Reset zeroes the field. The count goes from 2 to 1 with
  // this call, and the second Reset removes the program.
  lit.Reset();
  EXPECT_EQ(lit.fragmentProgram, 0);
  EXPECT_EQ(manager->GetGeode(ref), 1);
  lit2.Reset();
  EXPECT_EQ(manager->GetGPUShader(ref), nullptr);
  EXPECT_EQ(messages.Count("DGPUShaderManager:GetGPUShader(ref=" + std::to_string(ref) +
                           ") out of range"),
            1);
  manager->Bind(ref);  // a freed slot is refused, not followed
  EXPECT_EQ(manager->GetGPUShader(0), nullptr);
}

TEST_F(GPUPrograms, AFailedReloadKeepsTheLastWorkingProgram) {
  TempDir dir;
  global->shaderPath->Add(dir.Path().c_str());
  std::filesystem::copy_file(DataPath("programs/tint.frag"), "mine.frag");
  DGPUShaderManager* manager = zqGetGPUShaderManager();
  int ref = manager->LoadFragmentShader("mine.frag");
  ASSERT_NE(ref, 0);
  DGPUShader* program = manager->GetGPUShader(ref);
  // Set once, before any reload. The blue pixel after the failed reload shows that the parameter
  // value survived along with the program.
  gpSetParameter4fv(program->FindParameter("Kd"), kBlue);

  // Without overwrite_existing, copy_file reports an error when the target is already there.
  std::filesystem::copy_file(DataPath("programs/broken.frag"), "mine.frag",
                             std::filesystem::copy_options::overwrite_existing);
  {
    WarningCapture messages;
    manager->ReloadAll();
    EXPECT_EQ(messages.Count("can't create CG fragment shader program"), 1);
    EXPECT_EQ(messages.Count("Tovik will continue with the last working shader."), 1);
    EXPECT_EQ(messages.Count("notDeclared"), 1);  // the compiler listing
  }
  EXPECT_EQ(manager->GetGPUShader(ref), program);
  manager->Bind(ref);
  EXPECT_EQ(DrawAndRead(), (Pixel{0, 0, 255, 255}));

  // A reload that compiles replaces the code in place: same ref, new colour.
  std::filesystem::copy_file(DataPath("programs/green.frag"), "mine.frag",
                             std::filesystem::copy_options::overwrite_existing);
  manager->ReloadAll();
  EXPECT_EQ(manager->GetGPUShader(ref), program);
  manager->Bind(ref);
  EXPECT_EQ(DrawAndRead(), (Pixel{0, 255, 0, 255}));
  manager->Unbind(ref);
  // This ref was loaded straight from the manager and belongs to no DShader, so the test has to
  // give it back itself.
  manager->Release(ref);
}

// A compile failure costs the surface its program only: parsing succeeds, and the layer and its
// texture are still set up.
TEST_F(GPUPrograms, AProgramThatDoesNotCompileLeavesTheSurfaceWithoutIt) {
  WarningCapture messages;
  DShader shader;
  ASSERT_TRUE(Parse("shader_broken", &shader));
  EXPECT_EQ(shader.fragmentProgram, 0);
  // A warning, then the error with the compiler's listing.
  EXPECT_EQ(messages.Count("can't create CG fragment shader program"), 2);
  EXPECT_EQ(messages.Count("notDeclared"), 2);
  EXPECT_EQ(shader.layerCount, 1);
  EXPECT_NE(shader.layers[0].GetTexture(), nullptr);
  // The manager keeps working for the next program.
  DShader lit;
  ASSERT_TRUE(Parse("shader_lit", &lit));
  EXPECT_NE(lit.fragmentProgram, 0);
}

// Adjacency and the output vertex count are read back from the compiled program, and the shader's
// own ADJACENCY flag has to agree with the program's answer.
TEST_F(GPUPrograms, GeometryProgramAnnotations) {
  DShader shadow, extrude, plain;
  ASSERT_TRUE(Parse("shader_shadow", &shadow));
  ASSERT_TRUE(Parse("shader_extrude", &extrude));
  ASSERT_TRUE(Parse("shader_plain", &plain));
  DGPUShaderManager* manager = zqGetGPUShaderManager();
  struct Case {
    const DShader* shader;
    bool adjacency;
    int vertOut;
  };
  // Shadow is the one case that wants adjacency, and extrude the one whose vertex count differs
  // from 3, so neither value can pass as a constant.
  const Case cases[] = {{&shadow, true, 3}, {&extrude, false, 6}, {&plain, false, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shader->GetName());
    ASSERT_NE(c.shader->geometryProgram, 0);
    DGPUShader* g = manager->GetGPUShader(c.shader->geometryProgram);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetKind(), DGPUShader::KIND_GEOMETRY);
    EXPECT_EQ(g->WantsAdjacency(), c.adjacency);
    EXPECT_EQ(g->GetVertOut(), c.vertOut);
    EXPECT_EQ((c.shader->flags & DShader::ADJACENCY) != 0, c.adjacency);
  }
  manager->Bind(plain.geometryProgram);
  manager->Unbind(plain.geometryProgram);
}

// Lit has both programs and stays silent although it has no geometry program. Shadow lacks a
// fragment program. Broken lacks both, because a fragment program that failed to compile counts as
// missing. That makes two reports from three shaders.
TEST_F(GPUPrograms, MissingProgramsAreReportedWhenAsked) {
  global->textureDefaults.libFlags |= DGlobal::LIB_REPORT_MISSING_PROGRAMS;
  WarningCapture messages;
  DShader lit, shadow, broken;
  ASSERT_TRUE(Parse("shader_lit", &lit));
  ASSERT_TRUE(Parse("shader_shadow", &shadow));
  ASSERT_TRUE(Parse("shader_broken", &broken));
  EXPECT_EQ(messages.Count("doesn't have a"), 2);
  EXPECT_EQ(messages.Count("Shader '" + std::string(shadow.GetName()) +
                           "' doesn't have a fragment shader"),
            1);
  EXPECT_EQ(messages.Count("Shader '" + std::string(broken.GetName()) +
                           "' doesn't have a vertex and fragment shader"),
            1);
}

// Covers two separate ways to have no programs: switched off on global, which is silent, and a
// simulator build, which warns for each program asked for.
TEST_F(GPUPrograms, WithoutProgramsEveryRefIsZero) {
  {
    // The scene switched programs off: the keys are not read at all.
    global->EnableGPUPrograms(false);
    WarningCapture messages;
    DShader shader;
    ASSERT_TRUE(Parse("shader_lit", &shader));
    EXPECT_EQ(shader.vertexProgram, 0);
    EXPECT_EQ(shader.fragmentProgram, 0);
    EXPECT_EQ(messages.Total(), 0);
    global->EnableGPUPrograms(true);
  }
  // The simulator's manager makes none; the global swaps its empty editor
  // manager for one of the simulator's build.
  struct SimulatorBuild {
    // The destructor puts the editor build back even when an ASSERT leaves the test early, and it
    // does so before TearDown runs.
    SimulatorBuild() { zqSetBuild(ZQBuild::Simulator); }
    ~SimulatorBuild() { zqSetBuild(ZQBuild::Editor); }
  } build;
  // Has to be fetched after the build is switched, since this call is what replaces the manager
  // held by global.
  DGPUShaderManager* simulator = zqGetGPUShaderManager();
  EXPECT_EQ(global->gpuShaderManager, simulator);
  EXPECT_EQ(simulator->GetBuild(), ZQBuild::Simulator);
  EXPECT_STREQ(simulator->GetCompileArgs().cstr(), "");
  WarningCapture messages;
  DShader shader;
  ASSERT_TRUE(Parse("shader_lit", &shader));
  EXPECT_EQ(shader.vertexProgram, 0);
  EXPECT_EQ(shader.fragmentProgram, 0);
  // One warning for the vertex program and one for the fragment program.
  EXPECT_EQ(messages.Count("called in non-Cg version - will not work"), 2);
  EXPECT_EQ(shader.layerCount, 1);
  EXPECT_NE(shader.layers[0].GetTexture(), nullptr);
  EXPECT_EQ(simulator->GetInitFlags(), DGPUShaderManager::INIT_DONE);
  // Neither call has a result to check; they only have to get through with no programs loaded.
  simulator->ReloadAll();
  simulator->DisableProfiles();
}

}  // namespace
