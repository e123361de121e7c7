/*
 * Covers the view with one blended quad whose opacity follows a smoothed level. Update moves the
 * level towards its target, Enter reserves a block once the level matters, and Paint turns the
 * level into alpha through DrawAlpha.
 */
#include "world/worldforegroundnode.h"

#include <GL/gl.h>

#include <algorithm>

#include "world/worldrenderer.h"
#include "zq/camera/dpipe.h"
#include "zq/texture/dtexture.h"

WorldForegroundNode::WorldForegroundNode(WorldScene* s, const char* n)
    : WorldSelfPaintNode(s, n, "fgr", "fgr", 1000) {
  SetFlags(GetFlags() | UPDATE | PAINTS_ITSELF);
}

int WorldForegroundNode::Update(float dt) {
  (void)dt;  // a proportional-only smoother: the gain is per step
  // From 0 towards 1 the first step gives 0.002 and the second 0.003996; about 346 steps reach
  // 0.5, where DrawAlpha leaves zero.
  current += kGain * (target - current);
  return 0;
}

float WorldForegroundNode::DrawAlpha() const {
  // Level 0.75 gives 0.5 times alphaScale; levels up to 0.5 give 0.
  return std::max(0.0f, 2.0f * current - 1.0f) * alphaScale;
}

int WorldForegroundNode::Enter(WorldCullInfo* info) {
  (void)info;
  if (shader && current >= 0.05f && IsVisible()) ReserveSelfBlock();
  return 0;
}

int WorldForegroundNode::Paint(WorldRenderer* renderer) {
  if (!renderer) return 0;
  DPipe* pipe = renderer->GetPipe();
  if (!pipe) return 0;
  renderer->ResetShader(shader);
  pipe->Disable(DPipe::DEPTH_TEST);
  pipe->Enable(DPipe::CULL_FACE);
  pipe->Disable(DPipe::LIGHTING);
  pipe->Enable(DPipe::BLEND);
  if (!texture) {
    pipe->Disable(DPipe::TEXTURE_2D);
    glColor4f(0, 0, 0, DrawAlpha());
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    pipe->Enable(DPipe::TEXTURE_2D);
    glColor4f(0, 0, 0, 0.7f);
    glBlendFunc(GL_SRC_COLOR, GL_ONE);
    texture->Select();
  }
  // The caller's matrix mode and both matrices are put back after the quad, since later blocks
  // still need the camera's.
  GLint mode;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(-1, 1, -1, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glBegin(GL_QUADS);
  glVertex2f(-1, -1);
  glVertex2f(1, -1);
  glVertex2f(1, 1);
  glVertex2f(-1, 1);
  glEnd();
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(static_cast<GLenum>(mode));
  return 0;
}
