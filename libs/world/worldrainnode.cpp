#include "world/worldrainnode.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "world/worldrenderer.h"
#include "world/worldscene.h"
#include "zq/camera/dpipe.h"
#include "zq/shader/dshader.h"
#include "zq/texture/dtexture.h"

WorldRainNode::WorldRainNode(WorldScene* s, const char* n)
    : WorldSelfPaintNode(s, n, "rain", "rain", 1000) {
  SetFlags(GetFlags() | UPDATE | PAINTS_ITSELF);
}

WorldRainNode::~WorldRainNode() = default;

void WorldRainNode::LoadSettings(const QInfo* ini, const char* prefix, const char* shaderFolder) {
  (void)shaderFolder;
  char key[256];
  const char* p = prefix ? prefix : "renderer.rain";
  snprintf(key, sizeof key, "%s.method", p);
  method = ini ? ini->GetInt(key, METHOD_PARTICLE_BOXES) : METHOD_PARTICLE_BOXES;
  snprintf(key, sizeof key, "%s.particles_per_box", p);
  particlesPerBox = ini ? ini->GetInt(key, 10000) : 10000;
  if (particlesPerBox > kMaxParticlesPerBox) {
    qwarn("WorldRainNode: %s is %d, max is %d; clamping", key, particlesPerBox, kMaxParticlesPerBox);
    particlesPerBox = kMaxParticlesPerBox;
  } else if (particlesPerBox < 0) {
    qwarn("WorldRainNode: %s is %d, min is 0; clamping", key, particlesPerBox);
    particlesPerBox = 0;
  }
  if (method == METHOD_PARTICLE_BOXES) {
    // The boxes are animated by GPU programs, which this build does not run.
    qlog("WorldRainNode:LoadSettings; method=PARTICLES_BOXES but Cg support is off - reverting");
    method = METHOD_STREAKS;
  }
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

float WorldRainNode::BoxAlpha(int i, float cameraSpeed) const {
  const float fade = std::clamp((cameraSpeed - 10.0f) / 40.0f, 0.0f, 1.0f);
  float a = alpha * (1.0f - fade);
  const float boxes20 = level * kBoxes;
  const float fraction = boxes20 - std::floor(boxes20);
  if (i == DrawnBoxes() - 1 && fraction > 0.01f && boxes20 < kBoxes) a *= fraction;
  return a;
}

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
  if (method == METHOD_STREAKS) PaintStreaks(renderer);
  return 0;
}

void WorldRainNode::PaintStreaks(WorldRenderer* renderer) {
  DPipe* pipe = renderer->GetPipe();
  if (!pipe || textureCount == 0 || !textures[0]) return;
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
  const bool flip = (mirrored & MIRRORED) != 0;
  // Mirrored swaps top with bottom and left with right.
  const int order[4] = {flip ? 2 : 0, flip ? 3 : 1, flip ? 0 : 2, flip ? 1 : 3};

  GLint matrixMode;
  glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
  glMatrixMode(GL_TEXTURE);
  glPushMatrix();
  for (int layer = 0; layer < 3; layer++) {
    glTranslatef(0, flip ? t : -t, 0);
    glColor4f(1, 1, 1, level);
    const float s1 = 1.0f + 0.2f * static_cast<float>(layer);
    const float t1 = 1.0f / (4.0f + 0.8f * static_cast<float>(layer));
    const float st[4][2] = {{0, 0}, {s1, 0}, {s1, t1}, {0, t1}};
    glBegin(GL_QUADS);
    for (int i = 0; i < 4; i++) {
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
