#include "world/worldrenderer.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "naxo/app/qglcontext.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qrandom.h"
#include "world/worldgraphicsnode.h"
#include "world/worldnode.h"
#include "world/worldrenderblock.h"
#include "world/worldscene.h"
#include "zq/camera/dcamera.h"
#include "zq/camera/dpipe.h"
#include "zq/shader/dshader.h"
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

WorldRenderer::WorldRenderer() : fullscreenShaderPath("data/renderer/fullscreen_shaders") {
  for (int i = 0; i < kCubeMaps; i++) {
    cubeMaps[i] = new DCubeMap();
    char name[16];
    snprintf(name, sizeof(name), "cubeMap%d", i);
    cubeMaps[i]->SetName(name);
  }
}

WorldRenderer::~WorldRenderer() {
  // Shader layers may still hold the textures; they go with their last
  // reference.
  for (DCubeMap*& cube : cubeMaps)
    Release(cube);
  ZQ_DETACH_TEXTURE(mirrorTexture);
}

void WorldRenderer::SetPipe(DPipe* newPipe) {
  pipe = newPipe;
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

void WorldRenderer::LoadSettings(const QInfo* info, const char* prefix) {
  if (!info || !prefix) return;
  char key[256];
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
  if (info->GetInt(path("single_pass"), 0)) flags |= SINGLE_PASS;
  setBit(PAINT_TRIANGLES, info->GetBool(path("paint.triangles"), true));
  setBit(PAINT_NORMALS, info->GetBool(path("paint.normals"), false));
  setBit(PAINT_WIREFRAME, info->GetBool(path("paint.wireframe"), false));
  setBit(ARRAY_ELEMENTS, info->GetBool(path("use_array_elements"), false));
  setBit(USE_ENVMAPS, info->GetInt(path("use_envmaps"), 1) != 0);
  setBit(STENCIL_SIMPLE, info->GetInt(path("stencil_shadows.simple"), 0) != 0);
  const QGLContext* context = QCurrentGLContext();
  bool vbo = info->GetInt(path("use_vbo"), 0) != 0;
  if (vbo && !(context && context->HasExtension(QGLEXT_VBO))) {
    qwarn("use_vbo=1 but ARB_vertex_buffer_object extension is not present; not using VBO");
    vbo = false;
  }
  setBit(USE_VBO, vbo);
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
  if (info->GetInt(path("stencil_shadows"), 0) != 0)
    qerr("%s is 1, but stencil shadows are not supported anymore.", path("stencil_shadows"));
  // The table holds one entry per pass; passes beyond it get no jitter.
  if (blurPasses > kMaxJitter) blurPasses = kMaxJitter;
  QRandom random;
  for (int i = 0; i < blurPasses; i++)
    eyeJitter[i] = static_cast<float>(random.Next() % 1000) * 0.0001f - 0.00005f;
}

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
  cubeMapReady[index] = cube->Load(baseName);
  return cubeMapReady[index];
}

void WorldRenderer::CreateNormalizationMap() {
  DCubeMap* cube = cubeMaps[NORMALIZE_CUBEMAP];
  cube->CreateNormalizationMap();
  cubeMapReady[NORMALIZE_CUBEMAP] =
      cube->GetGLName() != 0 && cube->GetWidth() == DCubeMap::kNormalizationSize;
}

void WorldRenderer::SetDistorterSize(int width, int height) {
  distorterWidth = width;
  distorterHeight = height;
}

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
  if (!statistics) return;
  statistics->drawCalls = 0;
  statistics->indices = 0;
}

void WorldRenderer::SetupView(DCamera* camera) {
  viewCamera = camera;
  if (camera) camera->Apply(pipe);
}

namespace {

float DistanceOf(const WorldRenderBlock& b) {
  const WorldNode* n = b.node;
  if (!n || !(n->GetOwnTypeBits() & WorldNode::TYPE_GRAPHICS)) return 0.0f;
  // Nodes with the graphics type bit are graphics nodes.
  return static_cast<const WorldGraphicsNode*>(n)->GetDistance();
}

bool SourceOne(const DShader* s) {
  return s && s->layerCount > 0 && s->layers[0].IsOpaque();
}

// Blocks without a shader (nodes that paint themselves) draw first.
bool InRenderOrder(const WorldRenderBlock& a, const WorldRenderBlock& b) {
  if (a.shader != b.shader) {
    if (!a.shader || !b.shader) return !a.shader;
    if (DShader::DrawsBefore(*a.shader, *b.shader)) return true;
    if (DShader::DrawsBefore(*b.shader, *a.shader)) return false;
  }
  const float da = DistanceOf(a), db = DistanceOf(b);
  return SourceOne(a.shader) ? da > db : da < db;
}

}  // namespace

void WorldRenderer::Sort(WorldRenderBlock* blocks, int count) {
  if (!blocks || count <= 0) count = 0;
  if (count > 1) std::sort(blocks, blocks + count, InRenderOrder);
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

void WorldRenderer::SortBySize(WorldRenderBlock* blocks, int count) {
  if (!blocks || count <= 1) return;
  auto size = [](const WorldRenderBlock& b) {
    const WorldNode* n = b.node;
    if (!n || !(n->GetOwnTypeBits() & WorldNode::TYPE_GRAPHICS)) return 0.0f;
    return static_cast<const WorldGraphicsNode*>(n)->GetProjectedSize();
  };
  std::sort(blocks, blocks + count, [&](const WorldRenderBlock& a, const WorldRenderBlock& b) {
    return size(a) > size(b);
  });
}

void WorldRenderer::RenderScene() {
  if (!scene) return;
  pass = 0;
  RenderBlocks(scene->GetRenderBlock(0), scene->GetRenderBlockCount());
}

void WorldRenderer::RenderBlocks(WorldRenderBlock* blocks, int count) {
  if (!pipe) {
    qwarn("WorldRenderer:RenderBlocks(); no pipe yet");
    return;
  }
  glMatrixMode(GL_MODELVIEW);
  for (int i = 0; i < count; i++) {
    WorldRenderBlock& b = blocks[i];
    if (b.modelMatrix) {
      glPushMatrix();
      glMultMatrixf(b.modelMatrix->m);
      if (scene) {
        DMatrix4 m;
        m.SetProduct(scene->GetViewProjection(), *b.modelMatrix);
        scene->SetBlockMatrix(m);
      }
    }
    if (b.node && (b.node->GetFlags() & WorldNode::PAINTS_ITSELF)) {
      b.node->Paint(this);
      if (statistics) statistics->drawCalls++;
    }
    if (b.modelMatrix) glPopMatrix();
  }
  glDepthMask(GL_TRUE);
}

void WorldRenderer::EndScene() {
  glDepthMask(GL_TRUE);
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  glDisable(GL_FOG);
  glDisable(GL_LIGHTING);
  glDisable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_DEPTH_TEST);
  if (flags & VELOCITY) {
    glGetFloatv(GL_MODELVIEW_MATRIX, lastModelview.m);
    glGetFloatv(GL_PROJECTION_MATRIX, lastProjection.m);
  }
}
