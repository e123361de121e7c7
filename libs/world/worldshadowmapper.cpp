/*
 * Draws the scene's depth along the sun's direction into one map per split, and keeps for each the
 * matrix that looks it up. LoadSettings fixes sizes, cameras and draw intervals, then has
 * GenerateBufferObjects create the storage. RenderPass places the cameras, redraws the splits that
 * are due and advances the frame counter; BindMaps then offers the maps to the normal pass.
 * UsesLayers picks between the two kinds of storage wherever they differ, so its answer has to
 * stay the same from creation to drawing.
 */
#include "world/worldshadowmapper.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "naxo/app/qopengl.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "platform/gpuprog/gpuprog.h"
#include "world/worldmotionblur.h"
#include "world/worldrenderer.h"
#include "world/worldscene.h"
#include "zq/shader/dgpushader.h"
#include "zq/shader/dgpushadermanager.h"
#include "zq/texture/dfbotexture.h"
#include "zq/texture/dtexture.h"

namespace {

constexpr float kRadToDeg = 57.29577951f;

}  // namespace

WorldShadowMapper::WorldShadowMapper(WorldScene* s) : scene(s) {}

WorldShadowMapper::~WorldShadowMapper() {
  ReleasePrograms();
  DeleteBufferObjects();
}

bool WorldShadowMapper::UsesLayers() const {
  const WorldRenderer* renderer = scene ? scene->GetRenderer() : nullptr;
  return renderer && renderer->UsesGPUPrograms();
}

unsigned WorldShadowMapper::GetDepthTarget() const {
  return UsesLayers() ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
}

// Zeroing the ids makes a second call harmless and lets LoadSettings, which loads only while the
// vertex id is 0 or less, fetch the pair again.
void WorldShadowMapper::ReleasePrograms() {
  for (int* ref : {&debugVertexProgram, &debugFragmentProgram}) {
    if (*ref > 0) zqGetGPUShaderManager()->Release(*ref);
    *ref = 0;
  }
}

// With the names zeroed, RenderPass, BindMaps and DrawDebug return early until
// GenerateBufferObjects has run again.
void WorldShadowMapper::DeleteBufferObjects() {
  tiles.reset();
  // The names went with their context when none is current.
  if (zqIsGLCurrent()) {
    if (framebuffer && qglDeleteFramebuffersEXT) qglDeleteFramebuffersEXT(1, &framebuffer);
    if (depthArray) glDeleteTextures(1, &depthArray);
  }
  framebuffer = depthArray = 0;
}

void WorldShadowMapper::LoadSettings(const QInfo* info, const char* prefix,
                                     const char* shaderDirectory) {
  if (!info) return;
  // One buffer serves every lookup, so a key lasts only until the next call of path. The warning
  // below can print it because no other key has been built since "enable".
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
  // Only a renderer with GPU programs obeys the enable key. Otherwise the flag stays as Enable or
  // Disable left it.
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
  // A count out of range falls back to 1, so 5 gives 1 here, while SetSplitCount clamps it to 4.
  // It is settled before the map size, whose limit depends on it.
  if (splitCount < 1 || splitCount > kMaxSplits) splitCount = 1;
  for (int k = 0; k < kMaxSplits; k++) {
    distances[k] = static_cast<float>(info->GetInt(path("splitdist", k), static_cast<int>(distances[k])));
    corrections[k] = info->GetFloat(path("splitcor", k), corrections[k]);
    renderOffsets[k] = static_cast<uint16_t>(std::max(0, info->GetInt(path("splitrenderoffset", k), 0)));
    const int jump = info->GetInt(path("splitrenderjump", k), 1);
    // The setting is the number of passes skipped between two draws, the field is the interval:
    // the default 1 is stored as 2 and draws every second pass, 0 is stored as 1 and draws every
    // pass.
    renderJumps[k] = static_cast<uint16_t>(jump < 0 ? 1 : jump + 1);
  }
  mapSize = info->GetInt(path("mapsize"), 1024);
  // A map the driver cannot hold (or no map at all) is brought into its range.
  GLint limit = 0;
  if (zqIsGLCurrent()) glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
  // Two tiles may lie side by side, so each gets half of the largest texture side: a limit of 8192
  // leaves 4096. The lower bound of 16 below also keeps the divisions by mapSize away from zero.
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
    // PlaceSplitCameras puts each camera 10000 units from its centre, against the light. The depth
    // range thus starts 500 units before the centre and ends distances[k] behind it: 9500 to 10040
    // for a split of 40. The angle's tangent spans the split distance at 10000 units, about 0.23
    // degrees for 40. All these numbers must change together.
    c.zNear = 9500;
    c.zFar = distances[k] + 10000;
    splitFov[k] = std::atan2(distances[k], 10000.0f) * kRadToDeg;
    c.fov = splitFov[k];
    c.viewportWidth = c.viewportHeight = mapSize;
  }
  if (IsEnabled() && editor && debugVertexProgram <= 0) {
    const std::string folder = shaderDirectory ? shaderDirectory : "";
    DGPUShaderManager* programs = zqGetGPUShaderManager();
    debugFragmentProgram = programs->LoadFragmentShader((folder + "/shadowmap_debug_f.cg").c_str());
    debugVertexProgram = programs->LoadVertexShader((folder + "/shadowmap_debug_v.cg").c_str());
  }
  if (IsEnabled()) GenerateBufferObjects();
}

// Deletes first, so it can run again after a change of size or split count, and a disabled mapper
// ends up without storage.
void WorldShadowMapper::GenerateBufferObjects() {
  DeleteBufferObjects();
  if (!IsEnabled() || !qglBindFramebufferEXT) return;
  if (UsesLayers()) {
    if (!qglTexImage3D || !qglFramebufferTextureLayerEXT) {
      qwarn("WorldShadowMapper: no layered depth textures; not using shadow mapping");
      Disable();
      return;
    }
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &previous);
    qglGenFramebuffersEXT(1, &framebuffer);
    qglBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    // There is no colour attachment, and naming one as draw or read buffer can make the
    // framebuffer incomplete. Both settings belong to the framebuffer object, so once is enough.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    glGenTextures(1, &depthArray);
    glBindTexture(GL_TEXTURE_2D_ARRAY, depthArray);
    // All four layers are allocated whatever the split count; RenderPass attaches layer k just
    // before it draws split k.
    qglTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_DEPTH_COMPONENT24, mapSize, mapSize, kMaxSplits, 0,
                  GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Only level 0 exists, and the default minifying filter, which wants mipmaps, would leave the
    // texture incomplete.
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_DEPTH_TEXTURE_MODE, GL_INTENSITY);
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    qglBindFramebufferEXT(GL_FRAMEBUFFER_EXT, static_cast<GLuint>(previous));
  } else {
    // The grid is 1x1 for one split, 2x1 for two and 2x2 for three or four. It must agree with
    // RenderPass, which puts tile k in column k % 2 and row k / 2.
    const int across = splitCount > 1 ? 2 : 1, down = splitCount > 2 ? 2 : 1;
    tiles = std::make_unique<DFBOTexture>(across * mapSize, down * mapSize, 0, 16);
    WorldRenderer* renderer = scene ? scene->GetRenderer() : nullptr;
    if (renderer && (renderer->GetFlags() & WorldRenderer::ATI)) {
      tiles->SetInternalFormat(GL_RGBA2);
      tiles->SetColorBufferCount(0);
    }
    if (!tiles->Create()) tiles.reset();
  }
  GLenum e;
  // Each call returns one error flag, so the loop empties them all, including flags raised by
  // earlier GL calls.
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
  // The first pass draws every split; afterwards the offsets stagger them. With an interval of 2,
  // offset 0 is due at counter 2, 4, 6 and offset 1 at 1, 3, 5.
  return frameCounter == 0 || (frameCounter + renderOffsets[k]) % jump == 0;
}

unsigned WorldShadowMapper::GetDepthTexture() const {
  if (UsesLayers()) return depthArray;
  return tiles ? tiles->GetDepthTexture() : 0;
}

void WorldShadowMapper::PlaceSplitCameras() {
  const float* sun = scene ? scene->GetAtmosphere().sunDirection : nullptr;
  // The vector points the way the light travels. A missing or zero sun shines straight down, as a
  // zero vector has no direction to normalize.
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
    // The floor of 0.001 keeps this factor above zero when the sun is level, where fmod by zero
    // would give NaN.
    const float sx = s * std::max(0.001f, std::fabs(std::sin(pitch)));
    // fmod keeps the sign, so coordinates move toward zero: with a step of 0.25, 10.3 becomes
    // 10.25 and -10.3 becomes -10.25.
    centre.x -= std::fmod(centre.x, sx);
    centre.y -= std::fmod(centre.y, s);
    centre.z -= std::fmod(centre.z, s);
    DCamera& c = cameras[k];
    c.target = centre;
    c.from = centre - light * 10000.0f;
    // An up vector parallel to the line of sight fixes no orientation, so a nearly vertical sun
    // switches to the z axis.
    c.up = std::fabs(light.y) > 0.99f ? DVector3(0, 0, 1) : DVector3(0, 1, 0);
    c.aspect = 1;
  }
}

void WorldShadowMapper::RenderPass() {
  const bool layers = UsesLayers();
  if (!IsEnabled() || !scene || !qglBindFramebufferEXT) return;
  if (layers ? !depthArray : !tiles) return;
  WorldRenderer* renderer = scene->GetRenderer();
  GLint previousRead = 0;
  GLint previousDraw = 0;
  // The read and draw bindings can differ, so each is saved and put back on its own.
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING_EXT, &previousRead);
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING_EXT, &previousDraw);
  qglBindFramebufferEXT(GL_FRAMEBUFFER_EXT, layers ? framebuffer : tiles->GetFrameBuffer());
  PlaceSplitCameras();
  glPushAttrib(GL_VIEWPORT_BIT | GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT | GL_SCISSOR_BIT);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_LIGHTING);
  glDepthMask(GL_TRUE);
  scene->ResetRenderBlocks();
  scene->ResetRenderLights();
  for (int k = 0; k < splitCount; k++) {
    if (!IsSplitDue(k)) continue;
    const int x = layers ? 0 : mapSize * (k % 2);
    const int y = layers ? 0 : mapSize * (k / 2);
    if (layers) {
      qglFramebufferTextureLayerEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, depthArray, 0, k);
      glClear(GL_DEPTH_BUFFER_BIT);
    } else {
      // Only this split's tile: a split that is not due keeps its map.
      glEnable(GL_SCISSOR_TEST);
      glScissor(x, y, mapSize, mapSize);
      glClear(GL_DEPTH_BUFFER_BIT);
      glDisable(GL_SCISSOR_TEST);
    }
    glViewport(x, y, mapSize, mapSize);
    scene->CullAndCollect(&cameras[k]);
    // Re-installed: the cull set the viewport from the camera.
    glViewport(x, y, mapSize, mapSize);
    // The bias takes clip coordinates from -1..1 to the texture's 0..1: -1 gives 0 and 0 gives
    // 0.5. The matrix changes only together with its map; a split that is not due keeps the one
    // its map was drawn with, although its camera has already moved.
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
  qglBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, static_cast<GLuint>(previousRead));
  qglBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, static_cast<GLuint>(previousDraw));
}

void WorldShadowMapper::BindMaps() {
  const unsigned texture = GetDepthTexture();
  if (!IsEnabled() || !texture) return;
  glActiveTexture(GL_TEXTURE7);
  glBindTexture(GetDepthTarget(), texture);
  glActiveTexture(GL_TEXTURE0);
}

void WorldShadowMapper::DrawDebug() {
  if (!IsEnabled() || !(flags & DEBUG_VIEW) || !UsesLayers() || !depthArray || !scene) return;
  glPushAttrib(GL_LIGHTING_BIT | GL_TEXTURE_BIT | GL_DEPTH_BUFFER_BIT | GL_ENABLE_BIT |
               GL_VIEWPORT_BIT | GL_POINT_BIT | GL_CURRENT_BIT);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_CULL_FACE);
  glPointSize(5);
  glColor3f(1, 1, 1);
  glBegin(GL_POINTS);
  for (int k = 0; k < splitCount; k++) {
    DVector3 from;
    cameras[k].GetFrom(from);
    glVertex3f(from.x, from.y, from.z);
  }
  glEnd();
  // The frusta's corners in the view, each split a shade darker.
  for (int k = 0; k < splitCount; k++) {
    double modelview[16], projection[16];
    for (int i = 0; i < 16; i++) {
      modelview[i] = cameras[k].modelview.m[i];
      projection[i] = cameras[k].projection.m[i];
    }
    // In a one by one viewport the window coordinates 0 and 1 are the faces of the view volume,
    // and the bits of c choose the corner: 5 is x 1, y 0, z 1, on the far plane.
    const GLint unit[4] = {0, 0, 1, 1};
    // With four splits the greys are 0, 0.25, 0.5 and 0.75, so split 0 is black.
    const float grey = static_cast<float>(k) / static_cast<float>(splitCount);
    glColor3f(grey, grey, grey);
    glBegin(GL_POINTS);
    for (int c = 0; c < 8; c++) {
      double x, y, z;
      if (gluUnProject(c & 1, (c >> 1) & 1, (c >> 2) & 1, modelview, projection, unit, &x, &y, &z))
        glVertex3d(x, y, z);
    }
    glEnd();
  }
  glDisable(GL_DEPTH_TEST);
  WorldPushFullScreenMatrices();
  DGPUShaderManager* programs = zqGetGPUShaderManager();
  DGPUShader* fragment = programs->GetGPUShader(debugFragmentProgram);
  glActiveTexture(GL_TEXTURE7);
  glBindTexture(GL_TEXTURE_2D_ARRAY, depthArray);
  glActiveTexture(GL_TEXTURE0);
  if (fragment && fragment->GetProgram()) {
    if (GpParameter* unit = gpGetNamedParameter(fragment->GetProgram(), "shadowMaps"))
      gpSetParameter1i(unit, 7);
    programs->Bind(debugVertexProgram);
    programs->Bind(debugFragmentProgram);
  }
  for (int k = 0; k < splitCount; k++) {
    glViewport(DebugTileX(k), 5, debugSize, debugSize);
    // The layer number travels as a float; k + 0.1 comes to k whether it is truncated or rounded.
    if (fragment && fragment->GetProgram())
      if (GpParameter* index = gpGetNamedParameter(fragment->GetProgram(), "tindex"))
        gpSetParameter1f(index, static_cast<float>(k) + 0.1f);
    WorldDrawUnitQuad();
  }
  if (fragment) {
    programs->Unbind(debugFragmentProgram);
    programs->Unbind(debugVertexProgram);
  }
  glActiveTexture(GL_TEXTURE7);
  glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
  glActiveTexture(GL_TEXTURE0);
  WorldPopFullScreenMatrices();
  glPopAttrib();
  // The pop has restored the caller's state. Both tests are then switched on whatever they were,
  // and the cleared depth lets later drawing cover the overlay.
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glClear(GL_DEPTH_BUFFER_BIT);
}
