/*
 * Draws scene nodes that issue their own OpenGL calls instead of handing geometry to the renderer.
 * While the scene is walked, Enter reserves a render block that points at the node's own shader
 * and paint descriptor; Paint later sets the pipe state, draws and puts back part of that state.
 * Paint acts only in the normal pass and returns 0 whether or not it drew. State changes go mostly
 * through DPipe, which mirrors GL state, so a direct GL call has to keep that mirror in step or be
 * undone before Paint returns.
 */
#include "world/worldbillboardnode.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "world/worldcullinfo.h"
#include "world/worldrenderer.h"
#include "world/worldscene.h"
#include "zq/camera/dcamera.h"
#include "zq/math/dplane3.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"
#include "zq/camera/dpipe.h"
#include "zq/shader/dshader.h"
#include "zq/texture/dtexture.h"

namespace {

// The renderer's view camera wins over the scene's own, so a quad faces the view being drawn. The
// result is null when neither exists, and callers check for that.
DCamera* ViewCamera(WorldRenderer* renderer, WorldScene* scene) {
  if (renderer && renderer->GetViewCamera()) return renderer->GetViewCamera();
  return scene ? scene->GetCamera() : nullptr;
}

// The camera's right, up and viewing axes in world space.
void CameraAxes(const DCamera* cam, DVector3* right, DVector3* up, DVector3* forward) {
  // The matrix is column-major, so elements 0, 4 and 8 form the first row of its rotation, which
  // is the camera's right axis in world space. The view looks down its negative z axis, hence the
  // negated third row for forward.
  const float* m = cam->modelview.m;
  *right = DVector3(m[0], m[4], m[8]);
  *up = DVector3(m[1], m[5], m[9]);
  *forward = DVector3(-m[2], -m[6], -m[10]);
}

// The GL call is skipped when the mirror already holds the value. Changing the depth function
// without updating pipe->depthFunc would make a later call here skip a change that is needed.
void SetDepthFunc(DPipe* pipe, int func) {
  if (pipe->depthFunc == func) return;
  glDepthFunc(static_cast<GLenum>(func));
  pipe->depthFunc = func;
}

void SetTexEnv(DPipe* pipe, int mode) {
  // The environment mode belongs to a texture unit, so the comparison uses the mirror of the
  // active unit only.
  DPipe::TexUnit& unit = pipe->units[pipe->GetActiveUnit()];
  if (unit.texEnvMode == mode) return;
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, mode);
  unit.texEnvMode = mode;
}

// Lighting off and blending on, as every self-painting quad wants it.
void QuadState(DPipe* pipe, bool cull, GLenum blendDst) {
  pipe->Enable(DPipe::DEPTH_TEST);
  SetDepthFunc(pipe, GL_LEQUAL);
  if (cull)
    pipe->Enable(DPipe::CULL_FACE);
  else
    pipe->Disable(DPipe::CULL_FACE);
  pipe->Disable(DPipe::LIGHTING);
  glBlendFunc(GL_SRC_ALPHA, blendDst);
  pipe->Enable(DPipe::BLEND);
}

void BindTexture(DPipe* pipe, DTexture* texture) {
  if (texture) {
    pipe->Enable(DPipe::TEXTURE_2D);
    texture->Select();
  } else {
    pipe->Disable(DPipe::TEXTURE_2D);
  }
}

}  // namespace

WorldSelfPaintNode::WorldSelfPaintNode(WorldScene* s, const char* n, const char* className,
                                       const char* shaderName, int sortBase)
    : WorldGraphicsNode(s, n, className) {
  SetFlags(GetFlags() | PAINTS_ITSELF);
  shader = new DShader();
  // Without a shader name the shader takes the node's name, as the projected shadow does. A
  // sortBase of 0 leaves the shader's sort offset as constructed.
  shader->SetName(shaderName ? shaderName : GetName().cstr());
  if (sortBase > 0) shader->SetSortOffset(sortBase);
  shader->layerCount = 1;
  DShaderLayer& l0 = shader->layers[0];
  l0.flags &= ~(DShaderLayer::DEPTH_WRITE | DShaderLayer::NO_DEPTH_TEST);
  l0.texEnvMode = GL_MODULATE;
  paint.primitive = WorldPaintDescriptor::TRIANGLES;
}

WorldSelfPaintNode::~WorldSelfPaintNode() {
  delete shader;
}

void WorldSelfPaintNode::BlendOverDepth(DPipe* pipe) {
  pipe->Enable(DPipe::DEPTH_TEST);
  SetDepthFunc(pipe, GL_LEQUAL);
  pipe->Disable(DPipe::DEPTH_WRITE);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  pipe->Enable(DPipe::BLEND);
}

void WorldSelfPaintNode::ModulateTexture(DPipe* pipe, DTexture* texture) {
  pipe->Enable(DPipe::TEXTURE_2D);
  texture->Select();
  SetTexEnv(pipe, GL_MODULATE);
}

void WorldSelfPaintNode::EndSelfPaint(DPipe* pipe) {
  pipe->Enable(DPipe::DEPTH_TEST);
  pipe->Enable(DPipe::TEXTURE_2D);
  glPolygonOffset(0, 0);
  pipe->Disable(DPipe::POLYGON_OFFSET_FILL);
  pipe->Enable(DPipe::DEPTH_WRITE);
}

WorldRenderBlock* WorldSelfPaintNode::ReserveSelfBlock() {
  WorldRenderBlock* block = ReserveRenderBlock();
  if (!block) return nullptr;
  // The block holds pointers into this node, not copies, so the node must outlive any use of the
  // block.
  block->shader = shader;
  block->paint = &paint;
  return block;
}

int WorldSelfPaintNode::Enter(WorldCullInfo* info) {
  (void)info;
  // A hidden node reserves no block and so adds nothing to draw here.
  if (shader && IsVisible()) ReserveSelfBlock();
  return 0;
}

WorldBillBoardNode::WorldBillBoardNode(WorldScene* s, const char* n)
    : WorldSelfPaintNode(s, n, "billboard", "billboard", 1500) {}

int WorldBillBoardNode::Paint(WorldRenderer* renderer) {
  if (!renderer || renderer->GetPass() != WorldRenderer::PASS_NORMAL || !texture) return 0;
  DPipe* pipe = renderer->GetPipe();
  DCamera* cam = ViewCamera(renderer, GetScene());
  if (!pipe || !cam) return 0;
  renderer->ResetShader(shader);
  QuadState(pipe, true, GL_ONE_MINUS_SRC_ALPHA);
  pipe->Enable(DPipe::TEXTURE_2D);
  glColor4f(1, 1, 1, alpha);
  texture->Select();
  // Depth writes are off so that the transparent parts of the quad don't hide what is drawn behind
  // it afterwards.
  pipe->Disable(DPipe::DEPTH_WRITE);
  SetTexEnv(pipe, GL_MODULATE);
  DVector3 r, u, forward;
  CameraAxes(cam, &r, &u, &forward);
  float sx = sizeX, sy = sizeY, sz = sizeZ;
  DVector3 p = position;
  if (mode & DISTANCE_SCALING) {
    DVector3 eye;
    cam->GetFrom(eye);
    // Growth with distance keeps a far billboard readable. With fov 50, a distance of 30 gives k =
    // 3, anything nearer than 10 keeps the set size, and beyond 50 the factor stays at 5.
    const float k = std::clamp((eye - p).Length() * (cam->fov / 50.0f) * 0.1f, 1.0f, 5.0f);
    const float oldY = sy;
    sx *= k;
    sy *= k;
    sz *= k;
    // The centre rises by a quarter of the growth in sy: from 1 to 3 it moves up 0.5.
    p.y += (sy - oldY) * 0.25f;
  }
  const float u0 = (mode & MIRROR) ? 1.0f : 0.0f, u1 = 1.0f - u0;
  // The corners run lower left, lower right, upper right, upper left as the camera sees them. That
  // is counter-clockwise, which matters because face culling is on. The sizes then scale each
  // offset along the world axes, not along the camera's.
  const DVector3 dirs[4] = {r * -1.0f - u, r - u, r + u, u - r};
  const float uv[4][2] = {{u0, 0}, {u1, 0}, {u1, 1}, {u0, 1}};
  glBegin(GL_QUADS);
  for (int i = 0; i < 4; i++) {
    corners[i] = DVector3(p.x + sx * dirs[i].x, p.y + sy * dirs[i].y, p.z + sz * dirs[i].z);
    glTexCoord2f(uv[i][0], uv[i][1]);
    glVertex3f(corners[i].x, corners[i].y, corners[i].z);
  }
  glEnd();
  pipe->Enable(DPipe::DEPTH_TEST);
  pipe->Enable(DPipe::DEPTH_WRITE);
  return 0;
}

WorldSinglePolyNode::WorldSinglePolyNode(WorldScene* s, const char* n)
    : WorldSelfPaintNode(s, n, "singlepoly", "WorldSinglePoly", 0) {}

void WorldSinglePolyNode::SetCorners(const float* xyz12) {
  // Twelve floats are read, x, y, z for each of four corners in drawing order; a null pointer
  // leaves the corners as they were.
  if (xyz12) std::copy(xyz12, xyz12 + 12, corners);
}

namespace {

void OffsetQuad(const DVector3* c) {
  static const float kUV[4][2] = {{1, 0}, {0, 0}, {0, 1}, {1, 1}};
  glBegin(GL_QUADS);
  for (int i = 0; i < 4; i++) {
    glTexCoord2f(kUV[i][0], kUV[i][1]);
    glVertex3f(c[i].x, c[i].y, c[i].z);
  }
  glEnd();
}

void EndOffsetQuad(DPipe* pipe) {
  pipe->Enable(DPipe::TEXTURE_2D);
  glPolygonOffset(0, 0);
  pipe->Disable(DPipe::POLYGON_OFFSET_FILL);
  // Depth writes must come back on, since GL's depth mask also blocks clearing of the depth
  // buffer.
  pipe->Enable(DPipe::DEPTH_WRITE);
}

}  // namespace

int WorldSinglePolyNode::Paint(WorldRenderer* renderer) {
  if (!renderer || renderer->GetPass() != WorldRenderer::PASS_NORMAL) return 0;
  DPipe* pipe = renderer->GetPipe();
  if (!pipe) return 0;
  renderer->ResetShader(shader);
  QuadState(pipe, true, GL_ONE_MINUS_SRC_ALPHA);
  BindTexture(pipe, texture);
  // The negative offset pulls the quad towards the viewer in depth, so it wins over a surface
  // lying in the same plane instead of flickering against it.
  glPolygonOffset(-50, -15);
  pipe->Enable(DPipe::POLYGON_OFFSET_FILL);
  pipe->Disable(DPipe::DEPTH_WRITE);
  glColor4f(0, 0, 0, alpha);
  DVector3 c[4];
  for (int i = 0; i < 4; i++)
    c[i] = DVector3(corners[3 * i], corners[3 * i + 1], corners[3 * i + 2]);
  OffsetQuad(c);
  EndOffsetQuad(pipe);
  return 0;
}

WorldFlareNode::WorldFlareNode(WorldScene* s, const char* n, const QInfo* info, const char* section)
    : WorldSelfPaintNode(s, n, "flare", "WorldFlarePoly", 900) {
  orientation.SetIdentity();
  matrix.SetIdentity();
  if (info && section) {
    char key[512];
    // Every call overwrites the same buffer, so a returned key is valid only until the next call.
    auto path = [&](const char* suffix) {
      snprintf(key, sizeof(key), "%s%s", section, suffix);
      return key;
    };
    float v[3] = {0, 0, 0};
    info->GetFloats(path(".pos"), 3, v, nullptr);
    position = DVector3(v[0], v[1], v[2]);
    if (info->PathExists(path(".normal"))) {
      info->GetFloats(path(".normal"), 3, v, nullptr);
      SetNormal(DVector3(v[0], v[1], v[2]));
    } else {
      // Even the default normal goes through SetNormal, because that is what builds the
      // orientation used for the corners.
      SetNormal(normal);
    }
    if (info->PathExists(path(".color"))) info->GetFloats(path(".color"), 3, colour, colour);
    sizeFactor = info->GetFloat(path(".size_factor"), 1.0f);
    horizontalScale = info->GetFloat(path(".hor_scale"), 1.0f);
    intensity = info->GetFloat(path(".intensity"), 1.0f);
    float z[2] = {0, 0};
    info->GetFloats(path(".z_offset"), 2, z, nullptr);
    offsetFactor = z[0];
    offsetUnits = z[1];
  } else {
    SetNormal(normal);
  }
}

void WorldFlareNode::SetNormal(const DVector3& n) {
  DVector3 unit = n;
  // A zero vector can't be normalized, so it becomes +z.
  if (unit.Length() <= 0) unit = DVector3(0, 0, 1);
  unit.Normalize();
  DVector3 up(0, 1, 0);
  // A normal pointing almost straight up or down is parallel to the usual up vector and gives no
  // basis, so z serves as up instead.
  if (std::fabs(unit.Dot(up)) > 0.99999f) {
    qwarn("WorldFlareNode:SetNormal(); can't use 'up' (0,1,0); using 0,0,1");
    up = DVector3(0, 0, 1);
  }
  orientation.MakeBasis(unit, up);
  normal = unit;
  // Corners built for the former orientation are stale; this makes the next SetSize rebuild them.
  cachedSize = -1;
}

void WorldFlareNode::SetSize(float a, float b) {
  if (a == cachedSize) return;
  // The first argument is half the height and the second the ratio of width to height: 2 and 0.5
  // give corners at x = ±1, y = ±2 before turning.
  const DVector3 local[4] = {DVector3(a * b, a, 0), DVector3(-a * b, a, 0), DVector3(-a * b, -a, 0),
                             DVector3(a * b, -a, 0)};
  for (int i = 0; i < 4; i++) {
    DVector3 turned;
    orientation.TransformVector(local[i], turned);
    sized[i] = turned + position;
  }
  cachedSize = a;
}

int WorldFlareNode::Enter(WorldCullInfo* info) {
  if (!shader || !IsVisible()) return 0;
  WorldRenderBlock* block = ReserveSelfBlock();
  if (!block) return 0;
  if (info && info->depth > 0) {
    // The matrix is copied into the node because the block stores only a pointer, and Paint needs
    // the same matrix to place the normal and the position.
    matrix = info->current;
    block->modelMatrix = &matrix;
  } else {
    matrix.SetIdentity();
  }
  return 0;
}

int WorldFlareNode::Paint(WorldRenderer* renderer) {
  // Cleared first, so that every early return reports the flare as not drawn.
  lastAlpha = 0;
  if (!renderer || renderer->GetPass() != WorldRenderer::PASS_NORMAL) return 0;
  DPipe* pipe = renderer->GetPipe();
  DCamera* cam = ViewCamera(renderer, GetScene());
  if (!pipe || !cam) return 0;
  DVector3 r, u, forward, n;
  CameraAxes(cam, &r, &u, &forward);
  matrix.TransformVector(normal, n);
  // With unit vectors this is the cosine between the flare's normal and the direction back to the
  // viewer: 1 when face on, 0 when edge on, negative from behind.
  const float f = -forward.Dot(n);
  if (f <= 0) return 0;
  DVector3 eye, placed;
  cam->GetFrom(eye);
  matrix.ProjectPoint(position, placed);
  // A tenth of the viewing distance, held within limits that scale with intensity: at intensity 1,
  // a distance of 30 gives 3, and the range is 0.75 to 5.
  const float e = std::clamp((eye - placed).Length() * 0.1f, 0.75f * intensity, 5.0f * intensity);
  // The fifth power makes the flare collapse quickly as it turns away: f = 0.5 leaves g = 0.03125.
  // The width carries g twice, through the size and the ratio, so it narrows faster than the
  // height.
  const float g = f * f * f * f * f;
  SetSize(sizeFactor * g * 0.5f * e, horizontalScale * g);
  std::copy(sized, sized + 4, drawn);
  renderer->ResetShader(shader);
  // A textured flare adds its light to the picture; an untextured one blends by alpha. Culling is
  // off, as the facing test above has already decided visibility.
  QuadState(pipe, false, texture ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
  BindTexture(pipe, texture);
  glPolygonOffset(offsetFactor, offsetUnits);
  pipe->Enable(DPipe::POLYGON_OFFSET_FILL);
  pipe->Disable(DPipe::DEPTH_WRITE);
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  // The shifts by 0.5 turn the texture about its centre, not its corner. The image turns by 90
  // degrees at f = 0.5 and 180 at f = 1, while the quad stays put.
  glTranslatef(0.5f, 0.5f, 0);
  glRotatef(-f * 180.0f, 0, 0, 1);
  glTranslatef(-0.5f, -0.5f, 0);
  glColor4f(colour[0], colour[1], colour[2], f);
  OffsetQuad(drawn);
  // The texture matrix is still current here; left turned, it would affect later textured drawing.
  glLoadIdentity();
  EndOffsetQuad(pipe);
  lastAlpha = f;
  return 0;
}

WorldProjectedShadowNode::WorldProjectedShadowNode(WorldScene* s, const char* n)
    : WorldSelfPaintNode(s, n, "singlepoly", nullptr, 0) {
  matrix.SetIdentity();
}

int WorldProjectedShadowNode::Paint(WorldRenderer* renderer) {
  if (!renderer || renderer->GetPass() != WorldRenderer::PASS_NORMAL || !source) return 0;
  DPipe* pipe = renderer->GetPipe();
  if (!pipe) return 0;
  renderer->ResetShader(shader);
  pipe->SetActiveTexture(0);
  DMatrix4 flatten;
  flatten.MakeShadowPoint(DPlane3(DVector3(plane[0], plane[1], plane[2]), plane[3]), lightPosition);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // Vertices meet these matrices in reverse order: the model's own matrix, the translation, the
  // flattening onto the plane from the light, then the view already on the stack.
  glMultMatrixf(flatten.m);
  glTranslatef(translation.x, translation.y, translation.z);
  glMultMatrixf(matrix.m);
  pipe->Disable(DPipe::TEXTURE_2D);
  // Each pixel is darkened once even where the flattened model overlaps
  // itself: the first fragment marks the stencil.
  glEnable(GL_STENCIL_TEST);
  // The test passes where 1 is greater than the stored value, so a pixel at 0 is drawn and set to
  // 1, and the next fragment there fails. It relies on the stencil being 0 beforehand.
  glStencilFunc(GL_GREATER, 1, ~0u);
  glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
  pipe->Disable(DPipe::LIGHTING);
  // The application's lighting set-up may have turned lighting on behind the pipe's mirror;
  // lit, the shadow would take the material's colour instead of black.
  const bool lit = glIsEnabled(GL_LIGHTING);
  glDisable(GL_LIGHTING);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // The mode was set directly, so the mirror is updated by hand to keep SetTexEnv's comparison
  // right.
  pipe->units[pipe->GetActiveUnit()].texEnvMode = GL_MODULATE;
  pipe->Disable(DPipe::FOG);
  glColor4f(0, 0, 0, alpha);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  pipe->Enable(DPipe::BLEND);
  glPolygonOffset(-30, -10);
  pipe->Enable(DPipe::POLYGON_OFFSET_FILL);
  pipe->Enable(DPipe::DEPTH_TEST);
  SetDepthFunc(pipe, GL_LESS);
  pipe->Disable(DPipe::DEPTH_WRITE);
  pipe->Enable(DPipe::CULL_FACE);
  glEnableClientState(GL_VERTEX_ARRAY);
  for (int i = 0; i < source->GetGeobCount(); i++) {
    const DGeob* geob = source->GetGeob(i);
    // Parts without vertices or indices have nothing to flatten and are passed over.
    if (!geob || !geob->GetVertices() || !geob->GetIndices()) continue;
    glVertexPointer(3, GL_FLOAT, 0, geob->GetVertices());
    glDrawElements(GL_TRIANGLES, geob->GetIndexCount(), GL_UNSIGNED_SHORT, geob->GetIndices());
  }
  glDisableClientState(GL_VERTEX_ARRAY);
  pipe->Disable(DPipe::POLYGON_OFFSET_FILL);
  glPolygonOffset(0, 0);
  glDisable(GL_STENCIL_TEST);
  pipe->Enable(DPipe::DEPTH_WRITE);
  glStencilFunc(GL_ALWAYS, 0, ~0u);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  // Lighting returns only if GL really had it on, whatever the pipe's mirror says.
  if (lit) glEnable(GL_LIGHTING);
  // The pop has to come before the switch to the texture matrix, or it would act on the wrong
  // stack.
  glPopMatrix();
  glMatrixMode(GL_TEXTURE);
  return 0;
}
