/*
 * Draws the render blocks that a scene collected for one view, going through the same list again
 * for each pass it needs: normal, depth only, one per projected light, and velocity. RenderScene
 * chooses the passes, and each of them ends up in RenderBlocks, which reads the pass member to
 * decide which blocks to skip and how to draw the rest. Sort has to order the list first, because
 * RenderBlocks joins neighbouring blocks of one shader and the depth pass stops early. The pipe
 * keeps a copy of the GL state, so code that calls GL directly must update that copy or put the
 * state back. Bloom, luminance and shadow volumes work on the frame after the normal pass has
 * filled it.
 */
#include "world/worldrenderer.h"

#include "world/worldlightnode.h"
#include "world/worldmotionblur.h"
#include "platform/gpuprog/gpuprog.h"
#include "zq/shader/dgpushader.h"
#include "zq/texture/dfbotexture.h"
#include "world/worldrenderlight.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "naxo/app/qglcontext.h"
#include "naxo/app/qopengl.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qrandom.h"
#include "naxo/core/qsystem.h"
#include "world/worldframetime.h"
#include "world/worldgraphicsnode.h"
#include "world/worldnode.h"
#include "world/worldrenderblock.h"
#include "world/worldscene.h"
#include "zq/camera/dcamera.h"
#include "zq/camera/dpipe.h"
#include "zq/shader/dgpushadermanager.h"
#include "zq/shader/dshader.h"
#include "zq/shader/dshadowvolume.h"
#include "zq/shader/dworld.h"
#include "zq/texture/dcubemap.h"
#include "zq/texture/dtexture.h"

namespace {

// A cube map made without a context has no reference yet.
void Release(DCubeMap*& cube) {
  if (!cube) return;
  if (cube->GetRefCount() > 0) {
    ZQ_DETACH_TEXTURE(cube);
  } else {
    delete cube;
    cube = nullptr;
  }
}

}  // namespace

WorldRenderer::WorldRenderer()
    : fullscreenShaderPath("data/renderer/fullscreen_shaders"),
      motionBlur(std::make_unique<WorldMotionBlur>(this)) {
  // Each slot owns a cube map object from the start, so GetCubeMap returns null only for an index
  // out of range. Whether the object holds an image is recorded separately in cubeMapReady.
  for (int i = 0; i < kCubeMaps; i++) {
    cubeMaps[i] = new DCubeMap();
    char name[16];
    snprintf(name, sizeof(name), "cubeMap%d", i);
    cubeMaps[i]->SetName(name);
  }
}

WorldRenderer::~WorldRenderer() {
  // A reference of 0 stands for a program that was not loaded, as when BloomSetup has never run.
  for (int ref : {bloomVertexProgram, bloomBrightProgram, bloomFilterProgram})
    if (ref > 0) zqGetGPUShaderManager()->Release(ref);
  // Shader layers may still hold the textures; they go with their last
  // reference.
  for (DCubeMap*& cube : cubeMaps)
    Release(cube);
  ZQ_DETACH_TEXTURE(mirrorTexture);
}

void WorldRenderer::SetPipe(DPipe* newPipe) {
  pipe = newPipe;
  // The bit is judged anew for each pipe. When there is no context or no pipe it stays clear, so
  // SetPipe has to be called again once a context exists for the extension checks to count.
  flags &= ~SINGLE_PASS;
  // Without a context there are no extensions to judge yet.
  const QGLContext* context = QCurrentGLContext();
  if (!context || !pipe) return;
  bool single = true;
  if (!context->HasExtension(QGLEXT_ENV_COMBINE))
    qwarn("WorldRenderer: no ARB_texture_env_combine extension");
  else if (!context->HasExtension(QGLEXT_ENV_DOT3))
    qwarn("WorldRenderer: no ARB_texture_env_dot3 extension");
  else if (pipe->GetUnitCount() <= 1)
    qwarn("WorldRenderer: just 1 texture unit");
  else
    single = false;
  if (single) {
    qwarn("WorldRenderer: reverting back to single pass (no multitexture)");
    flags |= SINGLE_PASS;
  }
}

void WorldRenderer::CreateStatistics() {
  if (!statistics) statistics = std::make_unique<Statistics>();
}

void WorldRenderer::SetInitState() {
  if (!pipe) {
    qwarn("WorldRenderer:SetInitState(); no pipe yet");
    return;
  }
  pipe->Disable(DPipe::LIGHTING);
}

int WorldRenderer::GetMode() const {
  return motionBlur ? motionBlur->GetMethod() : MODE_NONE;
}

void WorldRenderer::SetMode(int m) {
  if (motionBlur) motionBlur->SetMethod(m);
}

void WorldRenderer::LoadSettings(const QInfo* info, const char* prefix) {
  if (!info || !prefix) return;
  char key[256];
  // All calls write into the one key buffer, so a returned path is good only until the next call.
  // Never hold two of them at once, for example as two arguments of the same call.
  auto path = [&](const char* suffix) {
    snprintf(key, sizeof(key), "%s.%s", prefix, suffix);
    return key;
  };
  auto setBit = [this](int bit, bool on) {
    if (on)
      flags |= bit;
    else
      flags &= ~bit;
  };
  // Unlike the other settings this one can only switch the bit on. SetPipe may have set it because
  // multitexturing is not available, and a setting of 0 must not undo that.
  if (info->GetInt(path("single_pass"), 0)) flags |= SINGLE_PASS;
  setBit(PAINT_TRIANGLES, info->GetBool(path("paint.triangles"), true));
  setBit(PAINT_NORMALS, info->GetBool(path("paint.normals"), false));
  setBit(PAINT_WIREFRAME, info->GetBool(path("paint.wireframe"), false));
  setBit(ARRAY_ELEMENTS, info->GetBool(path("use_array_elements"), false));
  setBit(USE_ENVMAPS, info->GetInt(path("use_envmaps"), 1) != 0);
  setBit(STENCIL_SIMPLE, info->GetInt(path("stencil_shadows.simple"), 0) != 0);
  const QGLContext* context = QCurrentGLContext();
  bool vbo = info->GetInt(path("use_vbo"), 0) != 0;
  // Without a current context the extension cannot be confirmed, so buffer objects stay off even
  // when the settings ask for them. Load the settings after the context has been made current.
  if (vbo && !(context && context->HasExtension(QGLEXT_VBO))) {
    qwarn("use_vbo=1 but ARB_vertex_buffer_object extension is not present; not using VBO");
    vbo = false;
  }
  setBit(USE_VBO, vbo);
  // The flag is the reverse of the setting: a missing or zero "fog" sets NO_FOG, so fog has to be
  // asked for.
  setBit(NO_FOG, info->GetInt(path("fog"), 0) == 0);
  // The motion-blur group's pass count limits depth of field and the jitter.
  int blurPasses = info->GetInt(path("motion_blur.passes"), 0);
  bool dof = info->GetBool(path("depth_of_field"), false);
  if (dof && blurPasses <= 1) {
    qwarn(
        "Renderer.depth_of_field is on, but %s.motionBlurPasses is only %d; use "
        "motion_blur_passes above 2",
        prefix, blurPasses);
    dof = false;
  }
  setBit(DEPTH_OF_FIELD, dof);
  setBit(ATI, info->GetBool(path("ati"), false));
  // The vendor string can only add the workaround. A setting of false does not keep it off on such
  // a card, while a setting of true turns it on for any card.
  if (context && strstr(context->GetVendor().cstr(), "ATI")) {
    qlog("WorldRenderer: you have an ATI graphics card (%s). Working around some long-term bugs.",
         context->GetVendor().cstr());
    flags |= ATI;
  }
  flags |= GPU_PROGRAMS | AUTO_EXPOSURE;
  setBit(PROJECTED_LIGHTS, info->GetBool(path("projected_lights"), true));
  setBit(BLOOM, info->GetBool(path("bloom.enable"), false));
  bloomWidth = info->GetInt(path("bloom.width"), 512);
  bloomHeight = info->GetInt(path("bloom.height"), 512);
  if (motionBlur) motionBlur->LoadSettings(info, path("motion_blur"));
  if (info->GetInt(path("stencil_shadows"), 0) != 0)
    qerr("%s is 1, but stencil shadows are not supported anymore.", path("stencil_shadows"));
  // The table holds one entry per pass; passes beyond it get no jitter.
  if (blurPasses > kMaxJitter) blurPasses = kMaxJitter;
  QRandom random;
  for (int i = 0; i < blurPasses; i++)
    eyeJitter[i] = static_cast<float>(random.Next() % 1000) * 0.0001f - 0.00005f;
}

// Takes a reference on the new texture before giving up the one on the old texture, which the
// destructor would otherwise drop. Null just lets go of the current mirror. Setting the same
// texture again returns early and leaves its count alone.
void WorldRenderer::SetMirrorTexture(DTexture* texture) {
  if (texture == mirrorTexture) return;
  if (texture) texture->Attach();
  ZQ_DETACH_TEXTURE(mirrorTexture);
  mirrorTexture = texture;
}

DCubeMap* WorldRenderer::GetCubeMap(int index) const {
  return index >= 0 && index < kCubeMaps ? cubeMaps[index] : nullptr;
}

bool WorldRenderer::LoadCubeMap(int index, const char* baseName) {
  DCubeMap* cube = GetCubeMap(index);
  if (!cube) {
    qwarn("WorldRenderer:LoadCubeMap(%d); no such slot (0..%d)", index, kCubeMaps - 1);
    return false;
  }
  // A failed load also clears the flag of a slot that was ready before. GetEnvironmentCubeMap and
  // its siblings then return null, though GetCubeMap still hands out the object.
  cubeMapReady[index] = cube->Load(baseName);
  return cubeMapReady[index];
}

void WorldRenderer::CreateNormalizationMap() {
  DCubeMap* cube = cubeMaps[NORMALIZE_CUBEMAP];
  cube->CreateNormalizationMap();
  // Success is read from the map itself: it needs a GL name and the width of a generated
  // normalization map before ReadySlot will give it out.
  cubeMapReady[NORMALIZE_CUBEMAP] =
      cube->GetGLName() != 0 && cube->GetWidth() == DCubeMap::kNormalizationSize;
}

void WorldRenderer::SetDistorterSize(int width, int height) {
  distorterWidth = width;
  distorterHeight = height;
}

// The index is not checked here, so callers must pass one of the slot constants. A null result
// means the slot has no usable image yet.
DTexture* WorldRenderer::ReadySlot(int index) const {
  return cubeMapReady[index] ? cubeMaps[index] : nullptr;
}

DTexture* WorldRenderer::GetEnvironmentCubeMap() const {
  return ReadySlot(TRACK_CUBEMAP);
}

DTexture* WorldRenderer::GetSunCubeMap() const {
  return ReadySlot(SUN_CUBEMAP);
}

DTexture* WorldRenderer::GetNormalizeCubeMap() const {
  return ReadySlot(NORMALIZE_CUBEMAP);
}

void WorldRenderer::BeginView() {
  // Other drawing (overlays, the editor's tools) changes GL state behind the
  // mirror between views.
  if (pipe && QCurrentGLContext()) pipe->SyncFromGL();
  if (!statistics) return;
  // Only the counters that add up while drawing are cleared here. The two block counts are
  // rewritten by each Sort.
  statistics->drawCalls = 0;
  statistics->indices = 0;
}

void WorldRenderer::SetupView(DCamera* camera) {
  // RenderBlocks uses this camera's far projection for sky blocks, so the camera must stay alive
  // until the view has been drawn. With a null camera, sky blocks keep the projection that is
  // already loaded.
  viewCamera = camera;
  if (!camera) return;
  // The jitter moves the eye for this view only, so that it never adds up
  // over frames.
  const DVector3 eye = camera->from;
  if (flags & DEPTH_OF_FIELD) {
    const float j = GetEyeJitter(0);
    camera->from = DVector3(eye.x + j, eye.y + j, eye.z + j);
  }
  camera->Apply(pipe);
  camera->from = eye;
}

namespace {

// Blocks without a node, or with a node that is not a graphics node, count as distance 0. The type
// bit is tested before the cast because the cast itself checks nothing.
float DistanceOf(const WorldRenderBlock& b) {
  const WorldNode* n = b.node;
  if (!n || !(n->GetOwnTypeBits() & WorldNode::TYPE_GRAPHICS)) return 0.0f;
  // Nodes with the graphics type bit are graphics nodes.
  return static_cast<const WorldGraphicsNode*>(n)->GetDistance();
}

bool SourceOne(const DShader* s) {
  return s && s->layerCount > 0 && s->layers[0].blendSrc == GL_ONE;
}

// Blocks without a shader (nodes that paint themselves) draw first. Equal
// distances compare equal here; the stable sort then keeps the collection
// order, which places the earlier block first as the order intends.
bool InRenderOrder(const WorldRenderBlock& a, const WorldRenderBlock& b) {
  // Two different shaders that DrawsBefore ranks equal fall through to the distance test, just
  // like two blocks that share a shader.
  if (a.shader != b.shader) {
    if (!a.shader || !b.shader) return !a.shader;
    if (DShader::DrawsBefore(*a.shader, *b.shader)) return true;
    if (DShader::DrawsBefore(*b.shader, *a.shader)) return false;
  }
  const float da = DistanceOf(a), db = DistanceOf(b);
  return SourceOne(a.shader) ? da > db : da < db;
}

// Tells whether RenderBlocks may draw b with the setup already made for a. Blocks with a model
// matrix never join a run, since each needs its own matrix pushed and popped around it.
bool SameShaderRun(const WorldRenderBlock& a, const WorldRenderBlock& b) {
  // The programs' parameters are set once per run: a block with its own variable value starts
  // a new one.
  return a.shader == b.shader && !a.modelMatrix && !b.modelMatrix && a.varIndex == b.varIndex &&
         a.varValue == b.varValue;
}

}  // namespace

void WorldRenderer::Sort(WorldRenderBlock* blocks, int count) {
  // A null list or a negative count is treated as empty instead of returning at once, so that the
  // statistics are still reset to 0 for this view.
  if (!blocks || count <= 0) count = 0;
  if (count > 1) std::stable_sort(blocks, blocks + count, InRenderOrder);
  if (!statistics) return;
  statistics->blocksSourceOne = 0;
  statistics->blocksOther = 0;
  for (int i = 0; i < count; i++) {
    if (SourceOne(blocks[i].shader))
      statistics->blocksSourceOne++;
    else
      statistics->blocksOther++;
  }
}

// Puts the blocks with the largest projected size first. Blocks without a graphics node count as
// size 0 and so sink to the end, and blocks of equal size keep their order. This replaces the
// order Sort made, which the depth pass and the joining of shader runs depend on.
void WorldRenderer::SortBySize(WorldRenderBlock* blocks, int count) {
  if (!blocks || count <= 1) return;
  auto size = [](const WorldRenderBlock& b) {
    const WorldNode* n = b.node;
    if (!n || !(n->GetOwnTypeBits() & WorldNode::TYPE_GRAPHICS)) return 0.0f;
    return static_cast<const WorldGraphicsNode*>(n)->GetProjectedSize();
  };
  std::stable_sort(
      blocks, blocks + count,
      [&](const WorldRenderBlock& a, const WorldRenderBlock& b) { return size(a) > size(b); });
}

void WorldRenderer::SortQuake3(WorldRenderBlock* blocks, int count) {
  (void)blocks;
  (void)count;
  qerr("WorldRenderer:SortQuake3() still has buggy camFrom");
}

void WorldRenderer::RenderObjects(const void* objects, int count) {
  (void)objects;
  (void)count;
  qfatal("WorldRenderer:RenderObjects(DRenderObjectInfo,count) is obsolete");
}

void WorldRenderer::RenderScene() {
  if (!scene) return;
  time = WorldFrameTime::Get().timeMs;
  WorldRenderBlock* blocks = scene->GetRenderBlock(0);
  const int count = scene->GetRenderBlockCount();
  pass = PASS_NORMAL;
  RenderBlocks(blocks, count);
  // The simulator's build has none of these but the projected lights, which
  // it draws with fixed-function texturing: the rest need GPU programs.
  if (UsesGPUPrograms()) {
    // The order of the passes matters. Shadows go on before the bloom map is taken from the frame,
    // so shadowed areas are already dark in it, while projected lights are added only afterwards.
    if (stencilShadowMode != 0) RenderShadowVolumes();
    if (flags & BLOOM) RenderBloomMap();
  }
  if (flags & PROJECTED_LIGHTS) RenderProjectedLights();
  if (UsesGPUPrograms() && (flags & VELOCITY)) RenderVelocity();
  pass = PASS_NORMAL;
}

void WorldRenderer::SetStencilShadowMode(int mode) {
  if (mode < 0 || mode >= kStencilShadowModes) {
    qwarn("WorldRenderer:SetStencilShadowMode(%d) out of range 0..%d", mode,
          kStencilShadowModes - 1);
    return;
  }
  stencilShadowMode = mode;
}

// Darkens the shadowed parts of the finished scene with a stencil count. Mode 1 counts each volume
// with its caps and mode 2 without them. From mode 3 on the volumes are only drawn for debugging,
// as faces in mode 3 and as lines above it, and the stencil is not touched.
void WorldRenderer::RenderShadowVolumes() {
  DWorld* world = scene ? scene->GetWorld() : nullptr;
  if (!UsesGPUPrograms() || !pipe || !world || stencilShadowMode == 0) return;
  const int count = world->GetShadowVolumeCount();
  if (count == 0) return;
  pipe->SetActiveTexture(0);
  pipe->Disable(DPipe::TEXTURE_2D);
  pipe->Disable(DPipe::LIGHTING);
  pipe->Disable(DPipe::FOG);
  DisableProfiles();
  glMatrixMode(GL_MODELVIEW);
  if (stencilShadowMode >= 3) {
    for (int i = 0; i < count; i++) {
      DShadowVolume* volume = world->GetShadowVolume(i);
      if (!volume) continue;
      if (stencilShadowMode == 3)
        volume->PaintDebug(pipe);
      else
        volume->PaintDebugLines(pipe);
    }
    pipe->Disable(DPipe::BLEND);
    return;
  }
  GLint stencilBits = 0;
  glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
  if (stencilBits == 0) return;  // nothing to count in
  // The faces of each volume in front of the scene flip the stencil: an odd
  // count lies inside a volume, in its shadow. Both sides count, so the
  // winding of the quads does not matter.
  glClearStencil(0);
  glClear(GL_STENCIL_BUFFER_BIT);
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  // The volumes must not write depth. The near face of a volume would otherwise hide its own far
  // face from the GL_LESS test, and that face's flip would be lost.
  pipe->Disable(DPipe::DEPTH_WRITE);
  pipe->Enable(DPipe::DEPTH_TEST);
  if (pipe->depthFunc != GL_LESS) {
    glDepthFunc(GL_LESS);
    pipe->depthFunc = GL_LESS;
  }
  pipe->Disable(DPipe::CULL_FACE);
  pipe->Disable(DPipe::BLEND);
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_ALWAYS, 0, 1);
  // Only faces that pass the depth test flip the stencil. For a surface inside a volume the near
  // face passes and the far face fails, so 0 is flipped once and the low bit is 1: shadow. For a
  // surface behind the whole volume both faces pass, two flips give 0 again, and it stays lit.
  glStencilOp(GL_KEEP, GL_KEEP, GL_INVERT);
  for (int i = 0; i < count; i++) {
    DShadowVolume* volume = world->GetShadowVolume(i);
    if (!volume) continue;
    volume->Paint();
    if (stencilShadowMode == 1) volume->PaintCaps();
  }
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // GL_INVERT flips all stencil bits at once, so the mask of 1 is enough to tell odd from even.
  // The operations go back to GL_KEEP so that the full-screen rectangle does not change the count.
  glStencilFunc(GL_NOTEQUAL, 0, 1);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  pipe->Disable(DPipe::DEPTH_TEST);
  pipe->Enable(DPipe::BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Black blended at this alpha leaves the scene colour times one minus kShadowDarkness. With an
  // alpha of 0.25, for example, a shadowed pixel would keep 75% of its brightness.
  glColor4f(0, 0, 0, kShadowDarkness);
  WorldPushFullScreenMatrices();
  glRectf(0, 0, 1, 1);
  WorldPopFullScreenMatrices();
  glDisable(GL_STENCIL_TEST);
  glStencilFunc(GL_ALWAYS, 0, ~0u);
  pipe->Disable(DPipe::BLEND);
  pipe->Enable(DPipe::DEPTH_TEST);
  pipe->Enable(DPipe::DEPTH_WRITE);
  glColor4f(1, 1, 1, 1);
}

// Fills only the depth buffer: colour writes are masked off while RenderBlocks runs its depth
// pass. The blocks must already be sorted with their GL_ONE shaders first, because that pass ends
// at the first shader that starts with another blend source.
void WorldRenderer::RenderDepth(WorldRenderBlock* blocks, int count) {
  if (!pipe) {
    qwarn("WorldRenderer:RenderBlocks(); no pipe yet");
    return;
  }
  const int oldPass = pass;
  pass = PASS_DEPTH;
  glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
  pipe->Enable(DPipe::DEPTH_WRITE);
  RenderBlocks(blocks, count);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  pass = oldPass;
}

void WorldRenderer::RenderProjectedLights() {
  if (!scene) return;
  if (scene->GetRenderLightCount() == 0 || !pipe) return;
  const int oldPass = pass;
  pass = PASS_PROJECTED_LIGHTS;
  pipe->Disable(DPipe::LIGHTING);
  pipe->Disable(DPipe::FOG);
  // The light pass draws geometry whose depth the normal pass has already written. GL_LESS would
  // reject those equal depths and no light would show.
  glDepthFunc(GL_LEQUAL);
  pipe->depthFunc = GL_LEQUAL;
  glBlendFunc(GL_ONE, GL_ZERO);
  pipe->Enable(DPipe::BLEND);
  for (int i = 0; i < scene->GetRenderLightCount(); i++) {
    // RenderBlocks reads currentLight to ask the light which blocks it reaches, so it must be set
    // before each replay of the list.
    currentLight = scene->GetRenderLight(i);
    auto* light = dynamic_cast<WorldLightNode*>(currentLight->node);
    if (!light) continue;
    light->BeginLightPass();
    RenderBlocks(scene->GetRenderBlock(0), scene->GetRenderBlockCount());
    light->EndLightPass();
  }
  currentLight = nullptr;
  DisableProfiles();
  pass = oldPass;
}

void WorldRenderer::BloomSetup() {
  if (!(flags & BLOOM) || bloomReady) return;
  // Set before the work is done, so that a failed attempt is not repeated each frame. The target
  // sizes are therefore fixed at the first use, and a bloom width or height loaded later does not
  // change them.
  bloomReady = true;
  DGPUShaderManager* programs = zqGetGPUShaderManager();
  auto file = [&](const char* name) {
    qstring f(fullscreenShaderPath);
    f += name;
    return f;
  };
  bloomVertexProgram = programs->LoadVertexShader(file("/blurh_v.cg").cstr());
  bloomBrightProgram = programs->LoadFragmentShader(file("/bloom_bright_f.cg").cstr());
  bloomFilterProgram = programs->LoadFragmentShader(file("/bloom_filter_f.cg").cstr());
  auto target = [](int w, int h) {
    auto t = std::make_unique<DFBOTexture>(std::max(1, w), std::max(1, h), 0, 16);
    t->SetInternalFormat(GL_RGB8);
    t->NoDepthBuffer();
    return t;
  };
  bloomBright = target(bloomWidth, bloomHeight);
  if (!bloomBright->Create()) {
    qwarn("BloomSetup; FBO can't be created; turning off bloom");
    bloomBright.reset();
    flags &= ~BLOOM;
    return;
  }
  for (int i = 0; i < 3; i++) {
    // Each level halves the size: 512 by 512 gives targets of 512, 256 and 128. The helper keeps
    // both sides at 1 or more when a small size is shifted down to 0.
    bloomChain[i] = target(bloomWidth >> i, bloomHeight >> i);
    if (!bloomChain[i]->Create()) bloomChain[i].reset();
  }
}

void WorldRenderer::RenderBloomMap() {
  BloomSetup();
  if (!(flags & BLOOM) || !bloomBright) return;
  DFBOTexture* frame = motionBlur ? motionBlur->GetFrameTarget() : nullptr;
  if (!frame) {
    qerr("WorldRenderer:RenderBloomMap(); no motionblur FBO! Set renderer.bloom.enable to 0.");
    return;
  }
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &previous);
  frame->Resolve();
  DGPUShaderManager* programs = zqGetGPUShaderManager();
  // Sets a matrix if the program is loaded and has a parameter of that name, and otherwise does
  // nothing, so a shader may leave out parameters it does not use.
  auto set = [&](int ref, const char* name, const float* m) {
    DGPUShader* s = ref > 0 ? programs->GetGPUShader(ref) : nullptr;
    if (GpParameter* p = s && s->GetProgram() ? gpGetNamedParameter(s->GetProgram(), name) : nullptr)
      gpSetMatrixParameterfc(p, m);
  };
  // The drawing below calls GL directly, past the pipe's copy of the state. Restoring the
  // attributes at the end keeps that copy true. The framebuffer binding is not part of the
  // attribute stack, which is why it is saved and bound again by hand.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  WorldPushFullScreenMatrices();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  DMatrix4 identity, mvp;
  glGetFloatv(GL_PROJECTION_MATRIX, mvp.m);
  auto draw = [&](unsigned texture, DFBOTexture* into, int w, int h) {
    qglBindFramebufferEXT(GL_FRAMEBUFFER_EXT, into->GetFrameBuffer());
    glViewport(0, 0, w, h);
    glBindTexture(GL_TEXTURE_2D, texture);
    WorldDrawUnitQuad();
  };
  set(bloomVertexProgram, "textureMatrix", identity.m);
  set(bloomVertexProgram, "modelViewProj", mvp.m);
  set(bloomBrightProgram, "textureMatrix", identity.m);
  if (bloomVertexProgram > 0) programs->Bind(bloomVertexProgram);
  if (bloomBrightProgram > 0) programs->Bind(bloomBrightProgram);
  draw(frame->GetColorTexture(0), bloomBright.get(), bloomWidth, bloomHeight);
  if (bloomBrightProgram > 0) programs->Unbind(bloomBrightProgram);
  if (bloomFilterProgram > 0) programs->Bind(bloomFilterProgram);
  int w = bloomWidth, h = bloomHeight;
  DFBOTexture* source = bloomBright.get();
  // Each level filters the result of the one before, and the first level reads the bright pass.
  // For a bloom width of 512 the texelSize is 1/512, then 1/256, then 1/128, following the width
  // being drawn into. The chain stops at the first target that could not be created.
  for (int i = 0; i < 3 && bloomChain[i]; i++) {
    if (DGPUShader* f = bloomFilterProgram > 0 ? programs->GetGPUShader(bloomFilterProgram) : nullptr)
      if (GpParameter* p = f->GetProgram() ? gpGetNamedParameter(f->GetProgram(), "texelSize") : nullptr)
        gpSetParameter1f(p, 1.0f / static_cast<float>(std::max(1, w)));
    draw(source->GetColorTexture(0), bloomChain[i].get(), std::max(1, w), std::max(1, h));
    source = bloomChain[i].get();
    w /= 2;
    h /= 2;
  }
  if (bloomFilterProgram > 0) programs->Unbind(bloomFilterProgram);
  if (bloomVertexProgram > 0) programs->Unbind(bloomVertexProgram);
  motionBlur->SetBloomInputs(bloomChain[0].get(), bloomChain[1].get(), bloomChain[2].get());
  qglBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(previous));
  WorldPopFullScreenMatrices();
  glPopAttrib();
}

// Gets the average colour of the frame by letting GL build mipmaps down to a single texel and
// reading that texel back. Returns 1 when there is no frame target or mipmaps cannot be generated.
// The read waits for the GPU to finish, so each call has a cost.
float WorldRenderer::MeasureLuminance() {
  DFBOTexture* target = motionBlur ? motionBlur->GetFrameTarget() : nullptr;
  if (!target || !target->GetColorTexture(0) || !qglGenerateMipmapEXT) return 1.0f;
  target->Resolve();
  glPushAttrib(GL_TEXTURE_BIT);
  glBindTexture(GL_TEXTURE_2D, target->GetColorTexture(0));
  qglGenerateMipmapEXT(GL_TEXTURE_2D);
  // The search for the 1 by 1 level runs once and its result is kept, with 0 meaning not found
  // yet. A 1024 by 768 target ends at level 10, as level 9 is still 2 wide. The kept level fits
  // only while the target keeps its size.
  if (luminanceLevel == 0) {
    for (int level = 0; level < 32; level++) {
      GLint w = 0, h = 0;
      glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
      glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
      if (w <= 1 && h < 2) {
        luminanceLevel = level;
        break;
      }
    }
  }
  float rgba[4] = {1, 1, 1, 1};
  // The array has room for one RGBA texel, so the level read here must be the 1 by 1 one.
  glGetTexImage(GL_TEXTURE_2D, luminanceLevel, GL_RGBA, GL_FLOAT, rgba);
  glPopAttrib();
  // The weights add up to 1, so a pure white frame gives a luminance of 1.
  return 0.28f * rgba[0] + 0.59f * rgba[1] + 0.13f * rgba[2];
}

bool WorldRenderer::LoadVelocityPrograms() {
  // The files are looked for only once. If either is missing both references stay 0, and
  // RenderVelocity returns without drawing on that and later frames.
  if (!velocityTried) {
    velocityTried = true;
    DGPUShaderManager* manager = zqGetGPUShaderManager();
    qstring v(fullscreenShaderPath), f(fullscreenShaderPath);
    v += "/motion_blur_v.cg";
    f += "/motion_blur_f.cg";
    if (QFileExists(v.cstr()) && QFileExists(f.cstr())) {
      velocityVertexProgram = manager->LoadVertexShader(v.cstr());
      velocityFragmentProgram = manager->LoadFragmentShader(f.cstr());
    }
  }
  return velocityVertexProgram > 0 && velocityFragmentProgram > 0;
}

void WorldRenderer::RenderVelocity() {
  if (!scene || !LoadVelocityPrograms()) return;
  const int oldPass = pass;
  pass = PASS_VELOCITY;
  RenderBlocks(scene->GetRenderBlock(0), scene->GetRenderBlockCount());
  DisableProfiles();
  pass = oldPass;
}

void WorldRenderer::RenderBlocks(WorldRenderBlock* blocks, int count) {
  if (!pipe) {
    qwarn("WorldRenderer:RenderBlocks(); no pipe yet");
    return;
  }
  glMatrixMode(GL_MODELVIEW);
  // Read before any block multiplies its model matrix in, so this is the matrix of the camera
  // alone.
  glGetFloatv(GL_MODELVIEW_MATRIX, cameraMatrix.m);
  const bool full = (flags & FULL_SHADERS) != 0;
  int i = 0;
  while (blocks && i < count) {
    WorldRenderBlock* b = &blocks[i];
    DShader* shader = b->shader;
    const bool sky = shader && (shader->flags & DShader::SKY);
    const DShaderLayer* first = shader && shader->layerCount > 0 ? &shader->layers[0] : nullptr;
    if (pass == PASS_PROJECTED_LIGHTS) {
      auto* light = currentLight ? dynamic_cast<WorldLightNode*>(currentLight->node) : nullptr;
      // Without programs a light pass draws textured blocks only: a node that
      // paints itself would be drawn over again.
      const bool selfPaint = b->node && (b->node->GetFlags() & WorldNode::PAINTS_ITSELF);
      // A light pass leaves out the sky, blocks under a transformation node and blocks the light
      // does not reach. It also leaves out nodes that paint themselves when the light has no
      // programs.
      if (sky || b->modelMatrix || (light && !light->Lights(b)) ||
          (light && selfPaint && !light->HasPrograms())) {
        i++;
        continue;
      }
      if (light) light->SetBlockMatrix(nullptr);
    }
    if (pass == PASS_DEPTH) {
      if (sky || !first || !(first->flags & DShaderLayer::DEPTH_WRITE)) {
        i++;
        continue;
      }
      // This ends the whole pass and not just this block, so a GL_ONE block sorted after it would
      // be missed. Leaving the loop here is possible because no matrix has been pushed yet for
      // this block.
      if (first->blendSrc != GL_ONE) break;
    }
    if (b->modelMatrix) {
      glPushMatrix();
      glMultMatrixf(b->modelMatrix->m);
      if (scene) {
        DMatrix4 m;
        m.SetProduct(scene->GetViewProjection(), *b->modelMatrix);
        scene->SetBlockMatrix(m);
      }
    }
    const bool skyProjection = sky && viewCamera;
    if (skyProjection) {
      glMatrixMode(GL_PROJECTION);
      glPushMatrix();
      glLoadMatrixf(viewCamera->farProjection.m);
    }
    glMatrixMode(GL_TEXTURE);
    unitCounter = 0;
    if (shader && (pass == PASS_VELOCITY || full)) SetupShader(shader, b);
    if (pass == PASS_VELOCITY && shader) {
      DGPUShaderManager* manager = zqGetGPUShaderManager();
      manager->Bind(velocityVertexProgram);
      SetShaderParameters(shader, velocityVertexProgram, b);
      manager->Bind(velocityFragmentProgram);
      SetShaderParameters(shader, velocityFragmentProgram, b);
    }
    WorldRenderBlock* last = b;
    // Draws a run of blocks with a single shader setup. If blocks 0 to 2 share a shader and have
    // no model matrix, SetupShader runs for block 0 only and the loop leaves i at 3. Outside the
    // normal pass a run is one block long, because the skip tests above must look at each block.
    for (;;) {
      last = &blocks[i];
      currentBlock = last;
      // A block without a descriptor gets an empty one, with no arrays and no indices, so that
      // nothing is left over from the block before.
      current = last->paint ? *last->paint : WorldPaintDescriptor();
      SetVertexArrays(shader);
      WorldNode* node = last->node;
      // A node that paints itself takes precedence over the shader. A block with neither draws
      // nothing.
      if (node && (node->GetFlags() & WorldNode::PAINTS_ITSELF)) {
        node->Paint(this);
      } else if (shader) {
        if (pass != PASS_NORMAL || !full)
          DrawSingleLayer(shader);
        else if (flags & PAINT_TRIANGLES) {
          if (flags & SINGLE_PASS)
            DrawMultiPass(shader);
          else
            DrawMultiTexture(shader);
        }
      }
      i++;
      if (pass != PASS_NORMAL || i >= count || !SameShaderRun(*last, blocks[i])) break;
    }
    if (pass == PASS_NORMAL) {
      if (full) DisableProfiles();
      if (flags & (PAINT_WIREFRAME | PAINT_NORMALS)) glMatrixMode(GL_MODELVIEW);
      if (flags & PAINT_WIREFRAME) DrawWireframe();
      if (flags & PAINT_NORMALS) DrawNormals();
    }
    if (skyProjection) {
      glMatrixMode(GL_PROJECTION);
      glPopMatrix();
    }
    // The texture matrix was selected for drawing, so the mode has to be set before each pop, or
    // the pop would take from the wrong stack. Testing last works because a block with a model
    // matrix is always a run of its own, which makes last the block that pushed.
    glMatrixMode(GL_MODELVIEW);
    if (last->modelMatrix) glPopMatrix();
  }
  currentBlock = nullptr;
  DisableUpperUnits();
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  // Shader layers may have left depth writes off, and glClear would then not clear the depth
  // buffer either. The alpha function below is sent to GL only when the pipe's copy says it
  // differs.
  pipe->Enable(DPipe::DEPTH_WRITE);
  pipe->Disable(DPipe::ALPHA_TEST);
  pipe->Disable(DPipe::SAMPLE_ALPHA_TO_COVERAGE);
  if (pipe->alphaFunc != GL_ALWAYS || pipe->alphaRef != 0.0f) {
    glAlphaFunc(GL_ALWAYS, 0.0f);
    pipe->alphaFunc = GL_ALWAYS;
    pipe->alphaRef = 0.0f;
  }
}

// Leaves GL in a plain, known state for whatever draws next: one texture unit, no arrays, no
// lighting, fog, blending or depth test, and white as the colour. It also works without a pipe, by
// setting the main switches in GL directly.
void WorldRenderer::EndScene() {
  if (pipe) {
    DisableUpperUnits();
    pipe->SetActiveTexture(0);
    if (pipe->units[0].texEnvMode != GL_REPLACE) {
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
      pipe->units[0].texEnvMode = GL_REPLACE;
    }
    DisableArrays();
    pipe->Enable(DPipe::DEPTH_WRITE);
    pipe->Disable(DPipe::LIGHTING);
    pipe->Disable(DPipe::FOG);
    pipe->Disable(DPipe::BLEND);
    pipe->Disable(DPipe::DEPTH_TEST);
  } else {
    glDepthMask(GL_TRUE);
    glDisable(GL_FOG);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
  }
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, kWhite);
  // The material was set through GL directly, so the pipe's copy is updated by hand. Otherwise a
  // later comparison with that copy would go by an old colour.
  if (pipe) std::copy(kWhite, kWhite + 4, pipe->diffuse);
  glBlendFunc(GL_ONE, GL_ONE);
  glDepthFunc(GL_LEQUAL);
  if (pipe) pipe->depthFunc = GL_LEQUAL;
  // Keeps the matrices of the view just drawn, so EndScene must be called while they are still
  // loaded, before an overlay or another view loads its own.
  if (flags & VELOCITY) {
    glGetFloatv(GL_MODELVIEW_MATRIX, lastModelview.m);
    glGetFloatv(GL_PROJECTION_MATRIX, lastProjection.m);
  }
}
