/*
 * Projects a texture from the light's place onto the scene in an additive pass. Enter registers a
 * render light; in the pass, BeginLightPass sets up the frustum, texture matrix and blending,
 * Lights and SetBlockMatrix serve the single blocks, and EndLightPass takes the projection down.
 * The pattern sits on texture unit 1, either read by two GPU programs or, unless both are loaded,
 * by fixed-function coordinates. lightMatrix must be set before the pass begins, as everything is
 * derived from it.
 */
#include "world/worldlightnode.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include "naxo/core/qstring.h"
#include "platform/gpuprog/gpuprog.h"
#include "world/worldcullinfo.h"
#include "world/worldgraphicsnode.h"
#include "world/worldrenderblock.h"
#include "world/worldrenderer.h"
#include "world/worldrenderlight.h"
#include "world/worldscene.h"
#include "zq/camera/dpipe.h"
#include "zq/shader/dgpushader.h"
#include "zq/shader/dgpushadermanager.h"
#include "zq/shader/dshader.h"
#include "zq/texture/dtexture.h"
#include "zq/texture/zqbuild.h"

namespace {

// Null for a ref of 0 or less and for one the manager does not resolve, which lets callers pass
// refs that were not loaded.
GpProgram* Program(int ref) {
  DGPUShader* s = ref > 0 ? zqGetGPUShaderManager()->GetGPUShader(ref) : nullptr;
  return s ? s->GetProgram() : nullptr;
}

void SetMatrix(int ref, const char* name, const float* m) {
  // A parameter the program does not have is passed over silently.
  if (GpProgram* p = Program(ref))
    if (GpParameter* param = gpGetNamedParameter(p, name)) gpSetMatrixParameterfc(param, m);
}

}  // namespace

WorldLightNode::WorldLightNode(WorldScene* s, const char* n, const char* shaderDirectory)
    : WorldSelfPaintNode(s, n, "light", "lightPrj", 900) {
  SetFlags(GetFlags() | UPDATE | PAINTS_ITSELF);
  // Loading needs the editor build and a current GL context. Otherwise both refs stay 0,
  // HasPrograms is false and the pass uses fixed function.
  if (zqGetBuild() == ZQBuild::Editor && zqIsGLCurrent()) {
    qstring v(shaderDirectory ? shaderDirectory : ""), f(v);
    v += "/projected_texture_v.cg";
    f += "/projected_texture_f.cg";
    DGPUShaderManager* programs = zqGetGPUShaderManager();
    vertexProgram = programs->LoadVertexShader(v.cstr());
    fragmentProgram = programs->LoadFragmentShader(f.cstr());
  }
}

WorldLightNode::~WorldLightNode() {
  // The refs are tested one by one because one program may have loaded without the other.
  if (vertexProgram > 0 || fragmentProgram > 0) {
    DGPUShaderManager* programs = zqGetGPUShaderManager();
    if (vertexProgram > 0) programs->Release(vertexProgram);
    if (fragmentProgram > 0) programs->Release(fragmentProgram);
  }
}

void WorldLightNode::SetProjectedTexture(DTexture* t) {
  projected = t;
  // The wrap mode is texture state in GL, so without a current context only the pointer is kept.
  if (!t || !zqIsGLCurrent()) return;
  t->Select();
  t->SetWrap(GL_CLAMP, GL_CLAMP, GL_REPEAT, GL_REPEAT);
}

// Reserves a render light instead of a block, so the light has no place in the sorted block order
// and Paint has nothing to do.
int WorldLightNode::Enter(WorldCullInfo* info) {
  WorldScene* s = GetScene();
  if (!shader || !projected || !IsVisible() || !s || !s->GetRenderer() ||
      !(s->GetRenderer()->GetFlags() & WorldRenderer::PROJECTED_LIGHTS))
    return 0;
  if (WorldRenderLight* light = s->ReserveRenderLight(this))
    light->matrix = info ? info->current : DMatrix4();
  return 0;
}

// Expects the camera's projection and view matrices to be loaded: both are read back below, and
// the fixed-function path derives world positions from the view.
void WorldLightNode::BeginLightPass() {
  if (!projected) return;
  WorldScene* s = GetScene();
  DPipe* pipe = s ? s->GetPipe() : nullptr;
  if (pipe) pipe->SetActiveTexture(1);
  glActiveTexture(GL_TEXTURE1);
  projected->Select();
  DMatrix4 inverse = lightMatrix;
  // Holds for rotation and translation only; a scale in lightMatrix would give a wrong inverse and
  // shift the pattern.
  inverse.InvertRigid();
  // The light's clip matrix, for the frustum test of the blocks.
  glMatrixMode(GL_PROJECTION);
  // The projection stack serves as a calculator here; the pop restores the camera's projection
  // before it is read for mvp.
  glPushMatrix();
  glLoadIdentity();
  gluPerspective(fov, aspect, zNear, zFar);
  glMultMatrixf(inverse.m);
  DMatrix4 clip;
  glGetFloatv(GL_PROJECTION_MATRIX, clip.m);
  glPopMatrix();
  frustum.SetFromMatrix(clip);
  // World to the light's texture: clip space mapped to 0..1.
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  // GL multiplies on the right, so a point passes these calls from last to first: into light
  // space, through the perspective, then halved and shifted. After the division by w, -1 becomes 0
  // and 1 becomes 1.
  glTranslatef(0.5f, 0.5f, 0.5f);
  glScalef(0.5f, 0.5f, 0.5f);
  gluPerspective(fov, aspect, zNear, zFar);
  glMultMatrixf(inverse.m);
  DMatrix4 texture, modelview, projection, mvp;
  glGetFloatv(GL_TEXTURE_MATRIX, texture.m);
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview.m);
  glGetFloatv(GL_PROJECTION_MATRIX, projection.m);
  mvp.SetProduct(projection, modelview);
  glMatrixMode(GL_MODELVIEW);
  if (HasPrograms()) {
    SetMatrix(vertexProgram, "textureMatrix", texture.m);
    SetMatrix(vertexProgram, "modelViewProj", mvp.m);
    // Only a starting value: SetBlockMatrix replaces it for each block.
    SetMatrix(vertexProgram, "modelMatrix", lightMatrix.m);
    if (GpProgram* p = Program(vertexProgram)) {
      if (GpParameter* far = gpGetNamedParameter(p, "far")) gpSetParameter1f(far, zFar);
      // Elements 12 to 14 are the translation column, that is the light's position.
      if (GpParameter* centre = gpGetNamedParameter(p, "center"))
        gpSetParameter3fv(centre, &lightMatrix.m[12]);
    }
    SetMatrix(fragmentProgram, "textureMatrix", texture.m);
    if (GpProgram* p = Program(fragmentProgram))
      if (GpParameter* unit = gpGetNamedParameter(p, "lightTexture")) gpSetParameter1i(unit, 1);
    DGPUShaderManager* programs = zqGetGPUShaderManager();
    programs->Bind(vertexProgram);
    programs->Bind(fragmentProgram);
  } else {
    BeginFixedFunction(pipe);
  }
  glActiveTexture(GL_TEXTURE0);
  if (pipe) {
    pipe->SetActiveTexture(0);
    // The light is added to what is already in the picture. Depth writes are off, and the
    // less-or-equal test lets surfaces drawn before pass again at their own depth.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    pipe->Enable(DPipe::BLEND);
    pipe->Enable(DPipe::DEPTH_TEST);
    pipe->Disable(DPipe::DEPTH_WRITE);
  }
  glDepthFunc(GL_LEQUAL);
  // The depth function was set directly in GL, so the pipe's record is brought into line.
  if (pipe) pipe->depthFunc = GL_LEQUAL;
}

// When in doubt the block counts as lit: a null block, a node without a box or an empty box skips
// the frustum test.
bool WorldLightNode::Lights(const WorldRenderBlock* block) const {
  const auto* node = dynamic_cast<const WorldGraphicsNode*>(block ? block->node : nullptr);
  if (!node) return true;
  const DBox& extent = node->GetBox();
  if (extent.min == extent.max) return true;  // no extent known: no test
  return frustum.IsBoxVisible(extent);
}

void WorldLightNode::SetBlockMatrix(const DMatrix4* matrix) {
  static const DMatrix4 kIdentity;
  // A program keeps its parameter between blocks, so a block without a matrix must overwrite the
  // previous block's. Without programs this does nothing.
  if (HasPrograms()) SetMatrix(vertexProgram, "modelMatrix", (matrix ? matrix : &kIdentity)->m);
}

void WorldLightNode::BeginFixedFunction(DPipe* pipe) {
  // Without programs the pattern comes from unit 1: eye-linear coordinates given
  // while the modelview is the view give world positions, which the texture
  // matrix above takes into the light's picture; unit 0 keeps each block's own
  // texture, so the light brightens what it falls on by its colour.
  static const GLfloat kPlanes[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  static const GLenum kCoords[4] = {GL_S, GL_T, GL_R, GL_Q};
  glMatrixMode(GL_MODELVIEW);
  for (int c = 0; c < 4; c++) {
    glTexGeni(kCoords[c], GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
    glTexGenfv(kCoords[c], GL_EYE_PLANE, kPlanes[c]);
    // Adding c relies on the S, T, R and Q constants being consecutive.
    if (pipe)
      pipe->Enable(DPipe::TEXTURE_GEN_S + c);
    else
      glEnable(GL_TEXTURE_GEN_S + c);
  }
  if (pipe) {
    pipe->Enable(DPipe::TEXTURE_2D);
    pipe->units[1].texEnvMode = GL_MODULATE;
  } else {
    glEnable(GL_TEXTURE_2D);
  }
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  // Outside the picture nothing is added: clamped to the edge the border texels would spread
  // over everything beside the light's frustum.
  static const GLfloat kNone[4] = {0, 0, 0, 0};
  // This replaces the wrap mode from SetProjectedTexture, and it stays with the texture object
  // after the pass.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
  glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, kNone);
  // The projection repeats behind the light (negative q) and runs on past its
  // far plane: both are clipped away.
  glPushMatrix();
  // GL transforms a clip plane by the modelview of the moment it is given, so the light's matrix
  // is needed only around these two calls.
  glMultMatrixf(lightMatrix.m);
  // In light space the planes keep z from -zFar to -zNear. With 0.2 and 1000, z = -10 gives 9.8
  // and 990 and stays, while z = 5 behind the light gives -5.2 and is cut.
  const GLdouble front[4] = {0, 0, -1, -zNear}, back[4] = {0, 0, 1, zFar};
  glClipPlane(GL_CLIP_PLANE0, front);
  glClipPlane(GL_CLIP_PLANE1, back);
  glPopMatrix();
  glEnable(GL_CLIP_PLANE0);
  glEnable(GL_CLIP_PLANE1);
  glColor4f(1, 1, 1, 1);
  // Tells EndLightPass that unit 1 and the clip planes have to be undone.
  fixedFunction = true;
}

// Undoes the programs or the fixed-function setup and the texture matrix. Blending, depth write
// and depth function stay as BeginLightPass set them.
void WorldLightNode::EndLightPass() {
  if (HasPrograms()) {
    DGPUShaderManager* programs = zqGetGPUShaderManager();
    programs->Unbind(vertexProgram);
    programs->Unbind(fragmentProgram);
  }
  if (fixedFunction) {
    fixedFunction = false;
    WorldScene* s = GetScene();
    DPipe* pipe = s ? s->GetPipe() : nullptr;
    // Coordinate generation and texturing are switched per unit, so unit 1 must be active in both
    // the pipe and GL before they are disabled.
    if (pipe) pipe->SetActiveTexture(1);
    glActiveTexture(GL_TEXTURE1);
    for (int c = 0; c < 4; c++)
      if (pipe)
        pipe->Disable(DPipe::TEXTURE_GEN_S + c);
      else
        glDisable(GL_TEXTURE_GEN_S + c);
    if (pipe)
      pipe->Disable(DPipe::TEXTURE_2D);
    else
      glDisable(GL_TEXTURE_2D);
    // The texture matrix belongs to the active unit too, so unit 1's is reset before the switch
    // back to unit 0.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glDisable(GL_CLIP_PLANE0);
    glDisable(GL_CLIP_PLANE1);
    glActiveTexture(GL_TEXTURE0);
    if (pipe) pipe->SetActiveTexture(0);
  }
  glMatrixMode(GL_TEXTURE);
  glLoadIdentity();
  glPolygonOffset(0, 0);
  glMatrixMode(GL_MODELVIEW);
}
