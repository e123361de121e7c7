/*
 * Draws rain or snow by one of two methods: boxes of small quads placed by GPU programs, or
 * textured streak quads scrolled across the whole view. LoadSettings picks the method and falls
 * back to streaks when the renderer uses no GPU programs or CreateParticles returns false.
 * SetWeather supplies the look and the level, Update moves the boxes, and Paint sends each frame
 * to the chosen method. The boxes share one set of vertex buffers and differ only in offset, speed
 * and alpha.
 */
#include "world/worldrainnode.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "naxo/app/qopengl.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "platform/gpuprog/gpuprog.h"
#include "world/worldrenderer.h"
#include "world/worldscene.h"
#include "zq/camera/dcamera.h"
#include "zq/camera/dpipe.h"
#include "zq/shader/dgpushader.h"
#include "zq/shader/dgpushadermanager.h"
#include "zq/shader/dshader.h"
#include "zq/texture/dglobal.h"
#include "zq/texture/dtexture.h"
#include "zq/texture/dtexturemanager.h"
#include "zq/texture/zqdraw.h"

WorldRainNode::WorldRainNode(WorldScene* s, const char* n)
    : WorldSelfPaintNode(s, n, "rain", "rain", 1000) {
  SetFlags(GetFlags() | UPDATE | PAINTS_ITSELF);
}

WorldRainNode::~WorldRainNode() {
  ReleaseParticles();
}

// Every reference is zeroed once it is given up, so a repeated call does nothing. CreateParticles
// relies on this: it calls here both before loading and after a failed load.
void WorldRainNode::ReleaseParticles() {
  for (int* ref : {&vertexProgram, &fragmentProgram}) {
    if (*ref > 0) zqGetGPUShaderManager()->Release(*ref);
    *ref = 0;
  }
  if (snowflakeRef) {
    if (DGlobal* zq = zqGetDGlobal(); zq && zq->textureManager)
      zq->textureManager->Release(snowflakeRef);
    snowflakeRef = 0;
  }
  // Deleting buffers needs a current GL context and the extension entry point; the names are
  // cleared below in either case.
  if (zqIsGLCurrent() && qglDeleteBuffersARB)
    for (unsigned& b : buffers)
      if (b) qglDeleteBuffersARB(1, &b);
  for (unsigned& b : buffers)
    b = 0;
}

// False makes LoadSettings switch to streaks. particlesPerBox must already be clamped, because it
// sizes the arrays here and a negative count would turn into a huge size_t.
bool WorldRainNode::CreateParticles(const char* shaderFolder) {
  ReleaseParticles();
  if (!zqIsGLCurrent() || !qglGenBuffersARB) return false;
  snowflakeRef = zqAttachTexture("data/images/snowflake.tga");
  if (DTexture* flake = snowflakeRef ? zqGetTexture(snowflakeRef) : nullptr)
    flake->SetWrap(GL_CLAMP, GL_CLAMP, GL_REPEAT, GL_REPEAT);
  const std::string folder = shaderFolder ? shaderFolder : "";
  DGPUShaderManager* programs = zqGetGPUShaderManager();
  vertexProgram = programs->LoadVertexShader((folder + "/rain_v.cg").c_str());
  fragmentProgram = programs->LoadFragmentShader((folder + "/rain_f.cg").c_str());
  // Both programs are needed, so if one fails the other is released too, along with the snowflake
  // texture attached above.
  if (vertexProgram <= 0 || fragmentProgram <= 0) {
    qwarn("WorldRainNode::CreateParticles(); no rain programs in '%s'; using the streaks",
          folder.c_str());
    ReleaseParticles();
    return false;
  }
  static const char* const kNames[3] = {"vertex", "texcoord", "index"};
  for (int i = 0; i < 3; i++) {
    qglGenBuffersARB(1, &buffers[i]);
    if (!buffers[i]) {
      qwarn("WorldRainNode::CreateParticles(); can't generate VBO %s buffer (%s)", kNames[i],
            "no buffer name");
      return true;  // the method stays; Paint draws nothing without its buffers
    }
  }
  const size_t n = static_cast<size_t>(particlesPerBox);
  // Each particle is a quad of four vertices: 12 position floats, 8 corner floats and 6 indices
  // for two triangles.
  std::vector<float> positions(n * 12), coords(n * 8);
  std::vector<uint16_t> indices(n * 6);
  static const float kCorners[8] = {0, 1, 0, 0, 1, 0, 1, 1};
  for (size_t i = 0; i < n; i++) {
    float p[3];
    // Each coordinate falls in 20 up to just under 40, in 16384 steps; a masked random value of
    // 8192 gives 30.
    for (float& c : p)
      c = 20.0f + 20.0f * static_cast<float>(rand() & 0x3fff) / 16384.0f;
    // All four vertices get the same position; only the corner coordinates tell them apart, so the
    // quad has no area until the vertex program spreads it.
    for (int v = 0; v < 4; v++)
      std::copy(p, p + 3, positions.begin() + static_cast<long>(i * 12 + v * 3));
    std::copy(kCorners, kCorners + 8, coords.begin() + static_cast<long>(i * 8));
    // Indices are 16 bits wide, so the four vertices of a quad fit only while i is at most 16383.
    // Particle 2 has base 8 and indices 8, 9, 10, 10, 11, 8.
    const auto base = static_cast<uint16_t>(4 * i);
    const uint16_t quad[6] = {base,
                              static_cast<uint16_t>(base + 1),
                              static_cast<uint16_t>(base + 2),
                              static_cast<uint16_t>(base + 2),
                              static_cast<uint16_t>(base + 3),
                              base};
    std::copy(quad, quad + 6, indices.begin() + static_cast<long>(i * 6));
  }
  auto upload = [](GLenum target, unsigned buffer, const void* data, size_t bytes) {
    qglBindBufferARB(target, buffer);
    qglBufferDataARB(target, static_cast<GLsizeiptrARB>(bytes), data, GL_STATIC_DRAW_ARB);
    qglBindBufferARB(target, 0);
  };
  upload(GL_ARRAY_BUFFER_ARB, buffers[0], positions.data(), positions.size() * sizeof(float));
  upload(GL_ARRAY_BUFFER_ARB, buffers[1], coords.data(), coords.size() * sizeof(float));
  upload(GL_ELEMENT_ARRAY_BUFFER_ARB, buffers[2], indices.data(),
         indices.size() * sizeof(uint16_t));
  return true;
}

// The order matters: the count is clamped before CreateParticles uses it, and the renderer is
// checked before any GPU program is loaded. Without settings the method is particle boxes with
// 10000 particles.
void WorldRainNode::LoadSettings(const QInfo* ini, const char* prefix, const char* shaderFolder) {
  char key[256];
  const char* p = prefix ? prefix : "renderer.rain";
  snprintf(key, sizeof key, "%s.method", p);
  method = ini ? ini->GetInt(key, METHOD_PARTICLE_BOXES) : METHOD_PARTICLE_BOXES;
  snprintf(key, sizeof key, "%s.particles_per_box", p);
  particlesPerBox = ini ? ini->GetInt(key, 10000) : 10000;
  // key still holds the particles_per_box name from the lookup above, which is what both warnings
  // print.
  if (particlesPerBox > kMaxParticlesPerBox) {
    qwarn("WorldRainNode: %s is %d, max is %d; clamping", key, particlesPerBox, kMaxParticlesPerBox);
    particlesPerBox = kMaxParticlesPerBox;
  } else if (particlesPerBox < 0) {
    qwarn("WorldRainNode: %s is %d, min is 0; clamping", key, particlesPerBox);
    particlesPerBox = 0;
  }
  const WorldScene* s = GetScene();
  const bool gpu = s && s->GetRenderer() && s->GetRenderer()->UsesGPUPrograms();
  if (method == METHOD_PARTICLE_BOXES && !gpu) {
    // The boxes are animated by GPU programs, which this build does not run.
    qlog("WorldRainNode:LoadSettings; method=PARTICLES_BOXES but Cg support is off - reverting");
    method = METHOD_STREAKS;
  }
  if (method == METHOD_PARTICLE_BOXES && !CreateParticles(shaderFolder)) method = METHOD_STREAKS;
  // Random offsets from 0 to under 20 and speeds from 0.75 to under 1.25 keep the boxes, which
  // share the same particles, from lining up and moving as one.
  for (Box& b : boxes) {
    for (float& o : b.offset)
      o = 20.0f * static_cast<float>(rand() & 0x3fff) / 16384.0f;
    b.speed = 0.75f + 0.5f * static_cast<float>(rand() & 0xff) / 256.0f;
  }
}

bool WorldRainNode::AddTexture(DTexture* t) {
  if (textureCount >= kMaxTextures) {
    qwarn("WorldRainNode:AddTexture(); out of textures");
    return false;
  }
  textures[textureCount++] = t;
  return true;
}

// Only the vertical part of fallVelocity changes here. Both paint methods read the level on each
// paint, so a change of weather needs no reload.
void WorldRainNode::SetWeather(bool isSnow, float l) {
  // alpha, fall speed, particle width, streak length
  static const float kSets[2][4] = {{0.1f, 6.5f, 0.01f, 0.25f}, {0.2f, 1.2f, 0.05f, 0.07f}};
  const float* set = kSets[isSnow ? 1 : 0];
  snow = isSnow;
  alpha = set[0];
  fallVelocity[1] = set[1];
  particleWidth = set[2];
  streakLength = set[3];
  level = l;
}

int WorldRainNode::DrawnBoxes() const {
  const float boxes20 = level * kBoxes;
  const float whole = std::floor(boxes20);
  const int n = static_cast<int>(whole) + (boxes20 - whole > 0.01f ? 1 : 0);
  return std::clamp(n, 0, kBoxes);
}

// Alpha fades linearly with camera speed: full up to 10, half at 30, zero from 50. The last box is
// also scaled by the fraction, so at 6.5 boxes the seventh has half alpha and a changing level
// blends boxes in and out instead of popping them.
float WorldRainNode::BoxAlpha(int i, float cameraSpeed) const {
  const float fade = std::clamp((cameraSpeed - 10.0f) / 40.0f, 0.0f, 1.0f);
  float a = alpha * (1.0f - fade);
  const float boxes20 = level * kBoxes;
  const float fraction = boxes20 - std::floor(boxes20);
  if (i == DrawnBoxes() - 1 && fraction > 0.01f && boxes20 < kBoxes) a *= fraction;
  return a;
}

// Only the drawn boxes advance; the others keep their offset until the level brings them in. The
// wrap at 20 matches the one in PaintBoxes, so it causes no jump there. Streaks take their motion
// from a timer instead.
int WorldRainNode::Update(float dt) {
  if (method != METHOD_PARTICLE_BOXES) return 0;
  const int n = DrawnBoxes();
  for (int i = 0; i < n; i++)
    for (int c = 0; c < 3; c++)
      boxes[i].offset[c] =
          std::fmod(boxes[i].offset[c] + dt * boxes[i].speed * fallVelocity[c], 20.0f);
  return 0;
}

int WorldRainNode::Enter(WorldCullInfo* info) {
  (void)info;
  if (shader && level != 0 && IsVisible()) ReserveSelfBlock();
  return 0;
}

int WorldRainNode::Paint(WorldRenderer* renderer) {
  if (!renderer || renderer->GetPass() != WorldRenderer::PASS_NORMAL || level == 0) return 0;
  if (method == METHOD_STREAKS)
    PaintStreaks(renderer);
  else
    PaintBoxes(renderer);
  return 0;
}

void WorldRainNode::PaintBoxes(WorldRenderer* renderer) {
  DPipe* pipe = renderer->GetPipe();
  WorldScene* s = GetScene();
  DCamera* cam = s ? s->GetCamera() : nullptr;
  if (!cam) qwarn("scene->GetCamera() returned 0, rain particle painting can fail!\n");
  if (!pipe || !cam || !buffers[0] || !buffers[1] || !buffers[2] || particlesPerBox <= 0) return;
  renderer->ResetShader(shader);
  // Additive blending gives the same sum in any order, so the particles need no sorting. Depth
  // writes are turned off below so that they do not hide one another, while the depth test still
  // hides them behind nearer geometry.
  glBlendFunc(GL_ONE, GL_ONE);
  pipe->Enable(DPipe::BLEND);
  pipe->Disable(DPipe::CULL_FACE);
  pipe->Enable(DPipe::DEPTH_TEST);
  // pipe->depthFunc mirrors the GL state, so the two must change together or later comparisons
  // would skip a needed call.
  if (pipe->depthFunc != GL_LEQUAL) {
    glDepthFunc(GL_LEQUAL);
    pipe->depthFunc = GL_LEQUAL;
  }
  pipe->Disable(DPipe::DEPTH_WRITE);
  pipe->Disable(DPipe::ALPHA_TEST);
  pipe->Disable(DPipe::LIGHTING);
  if (DTexture* flake = snowflakeRef ? zqGetTexture(snowflakeRef) : nullptr) {
    pipe->SetActiveTexture(0);
    pipe->Enable(DPipe::TEXTURE_2D);
    flake->Select();
  }
  DVector3 eye;
  cam->GetFrom(eye);
  DVector3 forward = cam->target - cam->from;
  // When the camera's target equals its position the vector stays zero, which avoids dividing by a
  // zero length; the boxes are then centred on the eye instead of ten units ahead.
  if (!forward.IsZero()) forward.Normalize();
  forward = forward * 10.0f;
  // The distance moved since the last paint is scaled as if there were 60 paints a second: 0.5
  // units gives 30. The first paint has no previous eye and counts as standing still.
  const float speed = eyeKnown ? (eye - previousEye).Length() * 60.0f : 0.0f;
  previousEye = eye;
  eyeKnown = true;
  DMatrix4 projection, modelview, current;
  glGetFloatv(GL_PROJECTION_MATRIX, projection.m);
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview.m);
  current.SetProduct(projection, modelview);

  DGPUShaderManager* programs = zqGetGPUShaderManager();
  GpProgram* stages[2] = {nullptr, nullptr};
  for (int i = 0; i < 2; i++)
    if (DGPUShader* g = programs->GetGPUShader(i == 0 ? vertexProgram : fragmentProgram))
      stages[i] = g->GetProgram();
  // Sets a parameter in whichever of the two programs declares it; a missing program or parameter
  // is skipped.
  auto each = [&](const char* parameter, auto set) {
    for (GpProgram* p : stages)
      if (GpParameter* param = p ? gpGetNamedParameter(p, parameter) : nullptr) set(param);
  };
  each("modelViewProj", [&](GpParameter* p) { gpSetMatrixParameterfc(p, current.m); });
  each("prevModelViewProj",
       [&](GpParameter* p) { gpSetMatrixParameterfc(p, previousModelViewProj.m); });
  // Must come after prevModelViewProj is set, or the programs would get the same matrix twice and
  // see no camera motion.
  previousModelViewProj = current;
  const float e[3] = {eye.x, eye.y, eye.z};
  const float f[3] = {forward.x, forward.y, forward.z};
  each("eyePosW", [&](GpParameter* p) { gpSetParameter3fv(p, e); });
  // The width follows the projection's vertical scale, so zooming in widens the particles. The
  // second value is half the time taken to fall one streak length: for rain 0.25 / 6.5 * 0.5,
  // about 0.019. A zero fall speed gives 0 rather than a division by zero.
  const float size[4] = {projection.m[5] / 1.778341f * particleWidth,
                         fallVelocity[1] != 0 ? streakLength / fallVelocity[1] * 0.5f : 0.0f, 0, 0};
  each("size", [&](GpParameter* p) { gpSetParameter4fv(p, size); });
  each("velocity", [&](GpParameter* p) { gpSetParameter3fv(p, fallVelocity); });
  each("forward", [&](GpParameter* p) { gpSetParameter3fv(p, f); });
  each("lightColor", [&](GpParameter* p) { gpSetParameter1f(p, snow ? 1.0f : 0.4f); });
  programs->Bind(vertexProgram);
  programs->Bind(fragmentProgram);

  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  glEnableClientState(GL_VERTEX_ARRAY);
  // With a buffer bound, the null pointer below means its first byte. Each pointer call captures
  // the buffer bound at that moment, so each bind must come just before its own pointer call.
  qglBindBufferARB(GL_ARRAY_BUFFER_ARB, buffers[0]);
  glVertexPointer(3, GL_FLOAT, 0, nullptr);
  glClientActiveTexture(GL_TEXTURE0);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  qglBindBufferARB(GL_ARRAY_BUFFER_ARB, buffers[1]);
  glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
  qglBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, buffers[2]);
  const int n = DrawnBoxes();
  // Every box draws the same buffers with its own offset and alpha. The offset is taken modulo 20:
  // a base of 103 plus a box offset of 5 gives 8.
  for (int i = 0; i < n; i++) {
    float offset[3];
    const float base[3] = {e[0] + f[0], e[1] + f[1], e[2] + f[2]};
    for (int c = 0; c < 3; c++)
      offset[c] = std::fmod(base[c] + boxes[i].offset[c], 20.0f);
    const float a = BoxAlpha(i, speed);
    each("alpha", [&](GpParameter* p) { gpSetParameter1f(p, a); });
    each("offset", [&](GpParameter* p) { gpSetParameter3fv(p, offset); });
    glDrawElements(GL_TRIANGLES, particlesPerBox * 6, GL_UNSIGNED_SHORT, nullptr);
  }
  qglBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  qglBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
  glPopClientAttrib();
  programs->DisableProfiles();
  glMatrixMode(GL_TEXTURE);
  pipe->Enable(DPipe::DEPTH_WRITE);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  pipe->Disable(DPipe::BLEND);
}

void WorldRainNode::PaintStreaks(WorldRenderer* renderer) {
  DPipe* pipe = renderer->GetPipe();
  if (!pipe || textureCount == 0 || !textures[0]) return;
  // Created on the first paint, so the scroll starts near zero.
  if (!timer) {
    timer = std::make_unique<QTimer>();
    timer->Start();
  }
  renderer->ResetShader(shader);
  pipe->Disable(DPipe::DEPTH_TEST);
  pipe->Enable(DPipe::CULL_FACE);
  pipe->Disable(DPipe::LIGHTING);
  BlendOverDepth(pipe);
  ModulateTexture(pipe, textures[0]);
  const float t = static_cast<float>(timer->GetMilliSeconds()) * 0.001f;

  GLdouble mv[16], pr[16];
  GLint vp[4];
  glGetDoublev(GL_MODELVIEW_MATRIX, mv);
  glGetDoublev(GL_PROJECTION_MATRIX, pr);
  glGetIntegerv(GL_VIEWPORT, vp);
  // The four view corners at window depth 0.1: bottom left, bottom right,
  // top right, top left.
  const double wx[4] = {static_cast<double>(vp[0]), static_cast<double>(vp[0] + vp[2]),
                        static_cast<double>(vp[0] + vp[2]), static_cast<double>(vp[0])};
  const double wy[4] = {static_cast<double>(vp[1]), static_cast<double>(vp[1]),
                        static_cast<double>(vp[1] + vp[3]), static_cast<double>(vp[1] + vp[3])};
  double corner[4][3];
  for (int i = 0; i < 4; i++)
    gluUnProject(wx[i], wy[i], 0.1, mv, pr, vp, &corner[i][0], &corner[i][1], &corner[i][2]);
  // The flipped order starts two corners further on but runs round the quad in the same direction,
  // so its winding is unchanged for face culling.
  const bool flip = (mirrored & MIRRORED) != 0;
  // Mirrored swaps top with bottom and left with right.
  const int order[4] = {flip ? 2 : 0, flip ? 3 : 1, flip ? 0 : 2, flip ? 1 : 3};

  GLint matrixMode;
  glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
  glMatrixMode(GL_TEXTURE);
  glPushMatrix();
  for (int layer = 0; layer < 3; layer++) {
    // The translations add up because the matrix is not reset between layers: at t = 2 the
    // unflipped layers are shifted by -2, -4 and -6, so later layers scroll faster.
    glTranslatef(0, flip ? t : -t, 0);
    glColor4f(1, 1, 1, level);
    const float s1 = 1.0f + 0.2f * static_cast<float>(layer);
    const float t1 = 1.0f / (4.0f + 0.8f * static_cast<float>(layer));
    const float st[4][2] = {{0, 0}, {s1, 0}, {s1, t1}, {0, t1}};
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; i++) {
      // Scaling s and t by q leaves the coordinates at the corners unchanged after the divide by
      // q, but unequal top and bottom factors make the texture spacing vary between them.
      const float q = i >= 2 ? topFactor : bottomFactor;
      glTexCoord4f(st[i][0] * q, st[i][1] * q, 0, q);
      const double* c = corner[order[i]];
      glVertex3d(c[0], c[1], c[2]);
    }
    glEnd();
  }
  glPopMatrix();
  glMatrixMode(static_cast<GLenum>(matrixMode));
  EndSelfPaint(pipe);
}
