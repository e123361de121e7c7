#include "world/worldshadowmapper.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "naxo/app/qopengl.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "world/worldrenderer.h"
#include "world/worldscene.h"
#include "zq/texture/dfbotexture.h"
#include "zq/texture/dtexture.h"

namespace {

constexpr float kRadToDeg = 57.29577951f;

}  // namespace

WorldShadowMapper::WorldShadowMapper(WorldScene* s) : scene(s) {}

WorldShadowMapper::~WorldShadowMapper() = default;

void WorldShadowMapper::LoadSettings(const QInfo* info, const char* prefix,
                                     const char* shaderDirectory) {
  (void)shaderDirectory;  // the debug tiles are drawn without programs
  if (!info) return;
  char key[256];
  const char* p = prefix ? prefix : "renderer.shadowmapping";
  auto path = [&](const char* suffix, int index = -1) {
    if (index >= 0)
      snprintf(key, sizeof key, "%s.%s%d", p, suffix, index);
    else
      snprintf(key, sizeof key, "%s.%s", p, suffix);
    return key;
  };
  WorldRenderer* renderer = scene ? scene->GetRenderer() : nullptr;
  const bool editor = renderer && renderer->UsesGPUPrograms();
  if (editor) {
    if (info->GetBool(path("enable"), false)) {
      if (renderer->GetFlags() & WorldRenderer::ATI) {
        qwarn("%s=1, but CSM doesn't work yet on ATI cards; not using shadow mapping", key);
        flags &= ~ENABLED;
      } else {
        flags |= ENABLED;
      }
    } else {
      flags &= ~ENABLED;
    }
  }
  splitCount = info->GetInt(path("splits"), 1);
  if (splitCount < 1 || splitCount > kMaxSplits) splitCount = 1;
  for (int k = 0; k < kMaxSplits; k++) {
    distances[k] = static_cast<float>(info->GetInt(path("splitdist", k), static_cast<int>(distances[k])));
    corrections[k] = info->GetFloat(path("splitcor", k), corrections[k]);
    renderOffsets[k] = static_cast<uint16_t>(std::max(0, info->GetInt(path("splitrenderoffset", k), 0)));
    const int jump = info->GetInt(path("splitrenderjump", k), 1);
    renderJumps[k] = static_cast<uint16_t>(jump < 0 ? 1 : jump + 1);
  }
  mapSize = info->GetInt(path("mapsize"), 1024);
  // A map the driver cannot hold (or no map at all) is brought into its range.
  GLint limit = 0;
  if (zqIsGLCurrent()) glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
  const int most = limit > 0 ? limit / (splitCount > 1 ? 2 : 1) : 4096;
  const int wanted = mapSize;
  mapSize = std::clamp(mapSize, 16, std::max(16, most));
  if (mapSize != wanted) qwarn("%s.mapsize is %d; using %d", p, wanted, mapSize);
  if (info->GetBool(path("debug"), false)) flags |= DEBUG_VIEW;
  debugSize = info->GetInt(path("dbgsize"), 128);
  blurAmount = info->GetFloat(path("blur"), 4.0f) / static_cast<float>(mapSize);
  for (int k = 0; k < kMaxSplits; k++) {
    DCamera& c = cameras[k];
    c.flags |= DCamera::FLAG_NO_UPDATE;
    c.zNear = 9500;
    c.zFar = distances[k] + 10000;
    splitFov[k] = std::atan2(distances[k], 10000.0f) * kRadToDeg;
    c.fov = splitFov[k];
    c.viewportWidth = c.viewportHeight = mapSize;
  }
  if (IsEnabled()) GenerateBufferObjects();
}

void WorldShadowMapper::GenerateBufferObjects() {
  tiles.reset();
  if (!IsEnabled() || !qglBindFramebufferEXT) return;
  const int across = splitCount > 1 ? 2 : 1, down = splitCount > 2 ? 2 : 1;
  tiles = std::make_unique<DFBOTexture>(across * mapSize, down * mapSize, 0, 16);
  WorldRenderer* renderer = scene ? scene->GetRenderer() : nullptr;
  if (renderer && (renderer->GetFlags() & WorldRenderer::ATI)) tiles->SetInternalFormat(GL_RGBA2);
  if (!tiles->Create()) tiles.reset();
  GLenum e;
  while ((e = glGetError()) != GL_NO_ERROR)
    qerr("WorldShadowMapper GenerateBufferObjects(): OpenGL error 0x%x", e);
}

void WorldShadowMapper::SetSplitCount(int count) {
  splitCount = std::clamp(count, 1, kMaxSplits);
  GenerateBufferObjects();
}

bool WorldShadowMapper::IsSplitDue(int k) const {
  if (k < 0 || k >= splitCount) return false;
  const unsigned jump = std::max<unsigned>(1, renderJumps[k]);
  return frameCounter == 0 || (frameCounter + renderOffsets[k]) % jump == 0;
}

unsigned WorldShadowMapper::GetDepthTexture() const {
  return tiles ? tiles->GetDepthTexture() : 0;
}

void WorldShadowMapper::PlaceSplitCameras() {
  const float* sun = scene ? scene->GetAtmosphere().sunDirection : nullptr;
  DVector3 light = sun ? DVector3(sun[0], sun[1], sun[2]) : DVector3(0, -1, 0);
  if (light.IsZero()) light = DVector3(0, -1, 0);
  light.Normalize();
  const float pitch = std::atan2(light.y, std::sqrt(light.x * light.x + light.z * light.z));
  DCamera* view = scene ? scene->GetCamera() : nullptr;
  DVector3 ahead(0, 0, -1);
  if (view) {
    ahead = view->target - view->from;
    if (ahead.IsZero()) ahead = DVector3(0, 0, -1);
    ahead.Normalize();
  }
  for (int k = 0; k < kMaxSplits; k++) {
    DVector3 centre = eyePosition + ahead * (distances[k] * 0.5f);
    // Snapped to the split's texel grid, so the map does not shimmer as the
    // viewer moves.
    const float s = distances[k] / static_cast<float>(mapSize);
    const float sx = s * std::max(0.001f, std::fabs(std::sin(pitch)));
    centre.x -= std::fmod(centre.x, sx);
    centre.y -= std::fmod(centre.y, s);
    centre.z -= std::fmod(centre.z, s);
    DCamera& c = cameras[k];
    c.target = centre;
    c.from = centre - light * 10000.0f;
    c.up = std::fabs(light.y) > 0.99f ? DVector3(0, 0, 1) : DVector3(0, 1, 0);
    c.aspect = 1;
  }
}

void WorldShadowMapper::RenderPass() {
  if (!IsEnabled() || !tiles || !scene || !qglBindFramebufferEXT) return;
  WorldRenderer* renderer = scene->GetRenderer();
  GLint previous = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &previous);
  qglBindFramebufferEXT(GL_FRAMEBUFFER_EXT, tiles->GetFrameBuffer());
  PlaceSplitCameras();
  glPushAttrib(GL_VIEWPORT_BIT | GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  scene->ResetRenderBlocks();
  scene->ResetRenderLights();
  for (int k = 0; k < splitCount; k++) {
    if (!IsSplitDue(k)) continue;
    glViewport(mapSize * (k % 2), mapSize * (k / 2), mapSize, mapSize);
    scene->CullAndCollect(&cameras[k]);
    // Re-installed: the cull set the viewport from the camera.
    glViewport(mapSize * (k % 2), mapSize * (k / 2), mapSize, mapSize);
    DMatrix4 bias, pv;
    bias.m[0] = bias.m[5] = bias.m[10] = 0.5f;
    bias.m[12] = bias.m[13] = bias.m[14] = 0.5f;
    pv.SetProduct(cameras[k].projection, cameras[k].modelview);
    textureMatrices[k].SetProduct(bias, pv);
    renderer->RenderDepth(scene->GetRenderBlock(0), scene->GetRenderBlockCount());
    scene->ResetRenderBlocks();
    scene->ResetRenderLights();
  }
  frameCounter++;
  glPopAttrib();
  qglBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(previous));
}

void WorldShadowMapper::BindMaps() {
  if (!IsEnabled() || !tiles) return;
  glActiveTexture(GL_TEXTURE7);
  glBindTexture(GL_TEXTURE_2D, tiles->GetDepthTexture());
  glActiveTexture(GL_TEXTURE0);
}
