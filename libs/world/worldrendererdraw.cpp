// The renderer's per-block machinery: shader and layer state for the current
// pass, the texture units, the three draw paths and the GPU parameters.
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "naxo/app/qopengl.h"
#include "naxo/core/qdebug.h"
#include "platform/gpuprog/gpuprog.h"
#include "world/worldframetime.h"
#include "world/worldgraphicsnode.h"
#include "world/worldrenderblock.h"
#include "world/worldrenderer.h"
#include "world/worldrenderlight.h"
#include "world/worldscene.h"
#include "world/worldshadowmapper.h"
#include "zq/camera/dcamera.h"
#include "zq/camera/dpipe.h"
#include "zq/shader/dgpushader.h"
#include "zq/shader/dgpushadermanager.h"
#include "zq/shader/dshader.h"
#include "zq/shader/dshaderlayer.h"
#include "zq/texture/dtexture.h"

namespace {

// Exact comparison of four floats, which is enough here because the cached values are copies of
// the ones sent. The smallest difference counts as a change.
bool SameColour(const float* a, const float* b) {
  return std::equal(a, a + 4, b);
}

// Sends a material colour only when it differs from the copy kept in the pipe. The cache stays
// true only if material colours set elsewhere update it as well; a direct glMaterial call would
// make a later layer skip a value it needs.
void SetMaterial(GLenum name, const float* value, float* cached) {
  if (SameColour(value, cached)) return;
  glMaterialfv(GL_FRONT_AND_BACK, name, value);
  std::copy(value, value + 4, cached);
}

// The modes that glTexGeni may be given. SetupLayer tests a layer's value here first, since GL
// answers any other enum with an error and keeps the old mode.
bool KnownTexGen(int mode) {
  switch (mode) {
    case GL_OBJECT_LINEAR:
    case GL_EYE_LINEAR:
    case GL_SPHERE_MAP:
    case GL_NORMAL_MAP:
    case GL_REFLECTION_MAP:
      return true;
    default:
      return false;
  }
}

}  // namespace

// One stage is enough: a shader with only a fragment program counts as programmed. In the
// simulator's build the answer is false whatever the shader names, so callers then take the
// fixed-function path.
bool WorldRenderer::HasPrograms(const DShader* shader) const {
  return UsesGPUPrograms() && shader &&
         (shader->vertexProgram > 0 || shader->fragmentProgram > 0 || shader->geometryProgram > 0);
}

void WorldRenderer::DisableProfiles() {
  if (UsesGPUPrograms()) zqGetGPUShaderManager()->DisableProfiles();
}

// pipe->arrays mirrors which client arrays GL has on, and a call that changes nothing returns
// early. Code that toggles an array directly must update the bit too, or the next call here is
// wrongly skipped.
void WorldRenderer::SetClientState(int arrayBit, unsigned array, bool on) {
  if (((pipe->arrays & arrayBit) != 0) == on) return;
  if (on) {
    glEnableClientState(array);
    pipe->arrays |= arrayBit;
  } else {
    glDisableClientState(array);
    pipe->arrays &= ~arrayBit;
  }
}

// Like SetClientState, but per texture unit. The active unit moves to the given one only when the
// state really changes, so callers must not rely on which unit is active afterwards.
void WorldRenderer::SetTexCoordArray(int unit, bool on) {
  DPipe::TexUnit& u = pipe->units[unit];
  if (((u.flags & DPipe::TexUnit::COORD_ARRAY) != 0) == on) return;
  pipe->SetActiveTexture(unit);
  if (on) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    u.flags |= DPipe::TexUnit::COORD_ARRAY;
  } else {
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    u.flags &= ~DPipe::TexUnit::COORD_ARRAY;
  }
}

void WorldRenderer::DisableArrays() {
  SetClientState(DPipe::AR_VERTEX, GL_VERTEX_ARRAY, false);
  SetClientState(DPipe::AR_NORMAL, GL_NORMAL_ARRAY, false);
  SetClientState(DPipe::AR_COLOR, GL_COLOR_ARRAY, false);
  // Tangents are a generic vertex attribute, not a client state, so they need the extension's own
  // call and cannot go through SetClientState.
  if ((pipe->arrays & DPipe::AR_TANGENT) && qglDisableVertexAttribArrayARB) {
    qglDisableVertexAttribArrayARB(kTangentAttribute);
    pipe->arrays &= ~DPipe::AR_TANGENT;
  }
}

void WorldRenderer::DisableUpperUnits() {
  if (!pipe) return;
  // Counts down to unit 1 and leaves unit 0's state alone; unit 0 is made active at the end
  // because single-texture code expects to work there.
  for (int u = pipe->GetUnitCount() - 1; u >= 1; u--) {
    pipe->SetActiveTexture(u);
    pipe->Disable(DPipe::TEXTURE_2D);
    pipe->Disable(DPipe::TEXTURE_CUBE_MAP);
    SetTexCoordArray(u, false);
  }
  pipe->SetActiveTexture(0);
}

void WorldRenderer::LockArrays() {
  // Locking needs positions in client memory; a block that has only a vertex buffer is drawn
  // unlocked. The locked flag records this for UnlockArrays, as unlocking without a lock is a GL
  // error.
  if (qglLockArraysEXT && current.vertexCount > 0 && current.vertices) {
    qglLockArraysEXT(0, current.vertexCount);
    locked = true;
  }
}

void WorldRenderer::UnlockArrays() {
  if (locked && qglUnlockArraysEXT) qglUnlockArraysEXT();
  locked = false;
}

// Sets the state that holds for the whole shader; SetupLayer then adds what each layer needs.
// Blocks that share one call also share the program parameters sent here.
void WorldRenderer::SetupShader(DShader* shader, const WorldRenderBlock* block) {
  if (!shader || !pipe) return;
  // The depth pass fills depth from both sides of a surface, whatever the shader's cull flags say.
  if (pass == PASS_DEPTH) {
    pipe->Disable(DPipe::CULL_FACE);
  } else if (shader->flags & (DShader::CULL_BACK | DShader::CULL_FRONT)) {
    const bool mirrored = viewCamera && (viewCamera->flags & DCamera::FLAG_MIRROR);
    const bool back = (shader->flags & DShader::CULL_BACK) != 0;
    pipe->Enable(DPipe::CULL_FACE);
    // A mirror camera swaps the culled side. CULL_BACK gives GL_BACK in a normal view and GL_FRONT
    // in a mirrored one; CULL_FRONT gives the reverse. With both flags set, CULL_BACK decides.
    pipe->SetCullFace(back != mirrored ? GL_BACK : GL_FRONT);
  } else {
    pipe->Disable(DPipe::CULL_FACE);
  }
  if (pass == PASS_PROJECTED_LIGHTS) {
    // The light's own program takes the block's placement.
    return;
  }
  const bool programs = HasPrograms(shader);
  // Fixed-function fog is for shaders without programs; programs get fogColor and fogDensity from
  // SetShaderParameters instead.
  if (!programs && pass != PASS_VELOCITY && (shader->flags & DShader::FOG))
    pipe->Enable(DPipe::FOG);
  else
    pipe->Disable(DPipe::FOG);
  if ((shader->flags & 0x4) && pass != PASS_VELOCITY)
    pipe->Enable(DPipe::POLYGON_OFFSET_FILL);
  else
    pipe->Disable(DPipe::POLYGON_OFFSET_FILL);
  // The velocity pass matches neither branch, so whatever programs are bound stay bound.
  if (pass == PASS_NORMAL) {
    if (programs) {
      DGPUShaderManager* manager = zqGetGPUShaderManager();
      const int stages[3] = {shader->vertexProgram, shader->fragmentProgram,
                             shader->geometryProgram};
      // A reference of zero or less means that the shader has no program for that stage. Each
      // program gets its own parameters, so a shader with two stages runs SetShaderParameters
      // twice.
      for (int ref : stages) {
        if (ref <= 0) continue;
        manager->Bind(ref);
        SetShaderParameters(shader, ref, block);
      }
    } else {
      DisableProfiles();
    }
  } else if (pass == PASS_DEPTH) {
    // Depth needs only the vertex program, which may move the vertices; without it the depth
    // values would not match the normal pass.
    if (UsesGPUPrograms() && shader->vertexProgram > 0) {
      zqGetGPUShaderManager()->Bind(shader->vertexProgram);
      SetShaderParameters(shader, shader->vertexProgram, block);
    } else {
      DisableProfiles();
    }
  }
}

// Applies one layer's state on the active unit. The caller must set unitCounter to the number of
// layers already placed in the group. LAYER_NEW_GROUP is returned only when that number is above
// zero, so a first layer is never refused for its state.
int WorldRenderer::SetupLayer(const DShaderLayer* layer, const DShader* shader) {
  if (!layer || !pipe) return LAYER_SKIP;
  // Layers on the lower units are drawn by the same call as this one. Blend function, alpha test,
  // depth function and shininess exist once per draw, so a layer that needs other values must
  // start a new group.
  const bool combining = unitCounter > 0;
  // A layer with this bit must be the first of its group.
  if (combining && (layer->flags & 0x40000)) return LAYER_NEW_GROUP;
  const bool fragmentProgram = UsesGPUPrograms() && shader && shader->fragmentProgram > 0;
  if (pass == PASS_NORMAL && (layer->flags & DShaderLayer::BLEND)) {
    // Without a fragment program, blending against the framebuffer needs a draw of its own. A
    // fragment program combines the textures itself, so there a blended layer may join the group.
    if (combining && !fragmentProgram) return LAYER_NEW_GROUP;
    glBlendFunc(static_cast<GLenum>(layer->blendSrc), static_cast<GLenum>(layer->blendDst));
    pipe->Enable(DPipe::BLEND);
  } else if (pass == PASS_PROJECTED_LIGHTS) {
    // Only the enable is set here: the layer's own blend factors are not used in this pass, and
    // the current blend function stays in force.
    pipe->Enable(DPipe::BLEND);
  } else {
    pipe->Disable(DPipe::BLEND);
  }
  // One vendor's drivers fail with alpha to coverage in the depth pass.
  if ((layer->flags & DShaderLayer::ALPHA_TO_COVERAGE) && !(pass == PASS_DEPTH && (flags & ATI)))
    pipe->Enable(DPipe::SAMPLE_ALPHA_TO_COVERAGE);
  else
    pipe->Disable(DPipe::SAMPLE_ALPHA_TO_COVERAGE);
  if (pass == PASS_PROJECTED_LIGHTS || pass == PASS_VELOCITY || layer->alphaFunc == GL_ALWAYS) {
    pipe->Disable(DPipe::ALPHA_TEST);
  } else {
    // The function and reference are cached together, so a layer that changes just the reference,
    // say from 0.5 to 0.25, also counts as different and cannot join a group.
    const bool differs = layer->alphaFunc != pipe->alphaFunc || layer->alphaRef != pipe->alphaRef;
    if (combining && differs) return LAYER_NEW_GROUP;
    if (differs) {
      glAlphaFunc(static_cast<GLenum>(layer->alphaFunc), layer->alphaRef);
      pipe->alphaFunc = layer->alphaFunc;
      pipe->alphaRef = layer->alphaRef;
    }
    pipe->Enable(DPipe::ALPHA_TEST);
  }
  if (pass != PASS_VELOCITY) {
    // The depth pass uses GL_LEQUAL for each layer, whatever the layer asks for. The velocity pass
    // skips this whole block and keeps the depth state it finds.
    const int func = pass == PASS_DEPTH ? GL_LEQUAL : layer->depthFunc;
    if (func != pipe->depthFunc) {
      if (combining) return LAYER_NEW_GROUP;
      glDepthFunc(static_cast<GLenum>(func));
      pipe->depthFunc = func;
    }
    if (layer->flags & DShaderLayer::NO_DEPTH_TEST) {
      if (combining) return LAYER_NEW_GROUP;
      pipe->Disable(DPipe::DEPTH_TEST);
    } else if (!combining) {
      pipe->Enable(DPipe::DEPTH_TEST);
    }
    if (layer->flags & DShaderLayer::DEPTH_WRITE)
      pipe->Enable(DPipe::DEPTH_WRITE);
    else
      pipe->Disable(DPipe::DEPTH_WRITE);
  }
  // A vertex program replaces fixed-function lighting, the texture matrix and coordinate
  // generation, so none of it is set then. The pipe's caches are left alone too and still match GL
  // when the next plain shader comes.
  if (!(UsesGPUPrograms() && shader && shader->vertexProgram > 0)) {
    if (layer->shininess != pipe->shininess) {
      if (combining) return LAYER_NEW_GROUP;
      // GL accepts 0 to 128. The cache keeps the unclamped value: a layer with 200 sends 128 and
      // stores 200, so the next layer with 200 sees no change.
      glMateriali(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(layer->shininess, 0, 128));
      pipe->shininess = layer->shininess;
    }
    SetMaterial(GL_AMBIENT, layer->ambient, pipe->ambient);
    SetMaterial(GL_DIFFUSE, layer->diffuse, pipe->diffuse);
    SetMaterial(GL_SPECULAR, layer->specular, pipe->specular);
    SetMaterial(GL_EMISSION, layer->emission, pipe->emission);
    // Works on the current matrix, so the texture matrix mode must be active; in modelview mode
    // this would wipe the view. The reset comes before the scale because glScalef multiplies: two
    // layers scaled by 2 would otherwise end up at 4.
    glLoadIdentity();
    const float* s = layer->texScale;
    if (s[0] != 1.0f || s[1] != 1.0f || s[2] != 1.0f || s[3] != 1.0f) glScalef(s[0], s[1], s[2]);
    static const GLenum kCoords[4] = {GL_S, GL_T, GL_R, GL_Q};
    // texGen, kCoords and the pipe's four TEXTURE_GEN states must keep the same order S, T, R, Q,
    // since one counter indexes all three.
    for (int c = 0; c < 4; c++) {
      const int gen = layer->texGen[c];
      if (gen == 0) {
        pipe->Disable(DPipe::TEXTURE_GEN_S + c);
      } else if (KnownTexGen(gen)) {
        pipe->Enable(DPipe::TEXTURE_GEN_S + c);
        glTexGeni(kCoords[c], GL_TEXTURE_GEN_MODE, gen);
      } else {
        // An unknown mode only warns; the unit keeps the generation state it had.
        qwarn("WorldRenderer:SetupLayer(); texGen[%d]=%d unknown", c, gen);
      }
    }
  }
  // Texturing is switched on before it is known whether the layer has a texture. DrawMultiTexture
  // switches it off again when BindLayerTexture then finds none.
  pipe->Enable(DPipe::TEXTURE_2D);
  DPipe::TexUnit& unit = pipe->units[pipe->GetActiveUnit()];
  if (unit.texEnvMode != layer->texEnvMode) {
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, layer->texEnvMode);
    unit.texEnvMode = layer->texEnvMode;
  }
  return LAYER_OK;
}

// Must run after SetupLayer on the same unit: for a cube map it replaces the texture matrix, which
// SetupLayer's glLoadIdentity would otherwise reset.
int WorldRenderer::BindLayerTexture(const DShaderLayer* layer) {
  DTexture* texture = layer ? layer->GetTexture() : nullptr;
  if (!texture || !pipe) return LAYER_SKIP;
  // The kind of texture is told by the first letter of its type name, so a new type whose name
  // begins with 'c' would be handled as a cube map.
  if (texture->GetTypeName()[0] == 'c') {
    pipe->Enable(DPipe::TEXTURE_CUBE_MAP);
    // glTexParameter writes to the texture bound on the active unit, so Select has to come first.
    texture->Select();
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    // The view's rotation undone: reflections stay fixed to the world.
    DMatrix4 m = cameraMatrix;
    // The transpose equals the inverse only for a pure rotation. Left in place, the translation
    // would land in the bottom row and distort the coordinates. The load also replaces the layer's
    // texScale, which therefore has no effect on cube maps.
    m.m[12] = m.m[13] = m.m[14] = 0.0f;
    m.Transpose();
    glLoadMatrixf(m.m);
  } else {
    pipe->Disable(DPipe::TEXTURE_CUBE_MAP);
    texture->Select();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, layer->wrap[0]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, layer->wrap[1]);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_R, layer->wrap[2]);
    if (!(flags & ATI)) {
      glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, layer->minLod);
      glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_LOD, layer->maxLod);
      glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_LOD_BIAS, layer->lodBias);
    }
  }
  return LAYER_OK;
}

void WorldRenderer::ResetShader(const DShader* shader) {
  if (!pipe) return;
  if (shader && shader->layerCount > 0) {
    // An empty group keeps SetupLayer from refusing the layer because of a count left by an
    // earlier draw.
    unitCounter = 0;
    SetupLayer(&shader->layers[0], shader);
    BindLayerTexture(&shader->layers[0]);
  }
  pipe->Disable(DPipe::LIGHTING);
  // Includes unit 0, unlike DisableUpperUnits, so a node that paints itself starts with no texture
  // or coordinate array on.
  for (int u = pipe->GetUnitCount() - 1; u >= 0; u--) {
    pipe->SetActiveTexture(u);
    pipe->Disable(DPipe::TEXTURE_2D);
    pipe->Disable(DPipe::TEXTURE_CUBE_MAP);
    SetTexCoordArray(u, false);
  }
  pipe->SetActiveTexture(0);
  DisableArrays();
  DisableProfiles();
}

void WorldRenderer::DrawSingleLayer(const DShader* shader) {
  if (!shader || shader->layerCount <= 0) return;
  for (int u = 1; u < pipe->GetUnitCount(); u++)
    SetTexCoordArray(u, false);
  pipe->SetActiveTexture(0);
  // Off before the lock; SetColorTexArrays turns it on again when the block has colours.
  SetClientState(DPipe::AR_COLOR, GL_COLOR_ARRAY, false);
  LockArrays();
  unitCounter = 0;
  if (SetupLayer(&shader->layers[0], shader) == LAYER_OK &&
      BindLayerTexture(&shader->layers[0]) == LAYER_OK) {
    SetColorTexArrays(shader);
    DrawElements();
  }
  UnlockArrays();
}

// Draws the whole block once per textured layer, so three layers cost three draw calls. Each layer
// starts with an empty group and may thus set its own blending and depth state. A layer without a
// texture is skipped and the later ones still draw.
void WorldRenderer::DrawMultiPass(const DShader* shader) {
  if (!shader) return;
  for (int u = 1; u < pipe->GetUnitCount(); u++)
    SetTexCoordArray(u, false);
  pipe->SetActiveTexture(0);
  SetClientState(DPipe::AR_COLOR, GL_COLOR_ARRAY, false);
  LockArrays();
  for (int l = 0; l < shader->layerCount && l < DShader::kMaxLayers; l++) {
    unitCounter = 0;
    if (SetupLayer(&shader->layers[l], shader) == LAYER_OK &&
        BindLayerTexture(&shader->layers[l]) == LAYER_OK) {
      SetColorTexArrays(shader);
      DrawElements();
    }
  }
  UnlockArrays();
}

// Packs as many layers as possible into one draw, one per texture unit. Five compatible layers on
// four units give two draws, of four layers and one. If the third of them blends and there is no
// fragment program, the groups are the first two layers and the last three.
void WorldRenderer::DrawMultiTexture(const DShader* shader) {
  if (!shader) return;
  // The simulator's build fills depth with the first layer alone.
  const int layers = pass == PASS_DEPTH && !UsesGPUPrograms()
                         ? std::min(shader->layerCount, 1)
                         : std::min(shader->layerCount, static_cast<int>(DShader::kMaxLayers));
  // With maxLayersPerPass at 0 the inner loop never runs; the step at the end of the outer loop
  // still moves on, so the loop ends with nothing drawn.
  const int units = std::min(pipe->GetUnitCount(), maxLayersPerPass);
  LockArrays();
  int l = 0;
  while (l < layers) {
    unitCounter = 0;
    while (l < layers && unitCounter < units) {
      pipe->SetActiveTexture(unitCounter);
      const int r = SetupLayer(&shader->layers[l], shader);
      // A refused layer is not consumed: l stays on it, the layers so far are drawn, and it opens
      // the next group.
      if (r == LAYER_NEW_GROUP) break;
      // Only a textured layer takes a unit; the next layer reuses the unit of a skipped one. If no
      // layer has a texture, nothing is drawn.
      if (r == LAYER_OK && BindLayerTexture(&shader->layers[l]) == LAYER_OK) {
        SetColorTexArrays(shader);
        unitCounter++;
      } else if (r == LAYER_OK) {
        pipe->Disable(DPipe::TEXTURE_2D);
      }
      l++;
    }
    if (unitCounter > 0) {
      // Clears the units this group does not use, including one that a refused layer may have
      // touched, so textures of an earlier group or block do not leak into the draw.
      for (int u = unitCounter; u < pipe->GetUnitCount(); u++) {
        pipe->SetActiveTexture(u);
        pipe->Disable(DPipe::TEXTURE_2D);
        pipe->Disable(DPipe::TEXTURE_CUBE_MAP);
        SetTexCoordArray(u, false);
      }
      // The shadow maps and the tangent arrays use upper units, so both must be set after the loop
      // above, which would switch them off again.
      if (pass == PASS_NORMAL && scene)
        if (WorldShadowMapper* maps = scene->GetShadowMapper()) maps->BindMaps();
      if (HasPrograms(shader)) SetTangentArrays();
      pipe->SetActiveTexture(0);
      DrawElements();
    } else if (l < layers && unitCounter == 0) {
      // A layer that refuses even an empty group can never be drawn here.
      l++;
    }
  }
  UnlockArrays();
  unitCounter = 0;
}

void WorldRenderer::SetTangentArrays() {
  const WorldTangentArrays* t = currentBlock ? currentBlock->tangents : nullptr;
  // Both arrays are needed, and units 6 and 7 exist only when the pipe has at least eight.
  if (!t || !t->tangents || !t->binormals || pipe->GetUnitCount() < 8) return;
  const float* arrays[2] = {t->tangents, t->binormals};
  for (int i = 0; i < 2; i++) {
    SetTexCoordArray(6 + i, true);
    pipe->SetActiveTexture(6 + i);
    // Four floats per vertex, tightly packed: 16 bytes from one vertex to the next.
    glTexCoordPointer(4, GL_FLOAT, 0, arrays[i]);
  }
}

// Draws what the current descriptor holds, with the arrays and state already set by the caller.
// Indices are 16 bits wide, so a block can address at most 65536 vertices.
void WorldRenderer::DrawElements() {
  if (!current.indices && !current.indexBuffer) return;
  if (current.indexCount <= 0) return;
  const GLenum prim = current.primitive == WorldPaintDescriptor::TRIANGLES_ADJACENCY
                          ? GL_TRIANGLES_ADJACENCY
                          : static_cast<GLenum>(current.primitive);
  // This slow path takes precedence even when the block has an index buffer, but it needs the
  // indices in client memory.
  if ((flags & ARRAY_ELEMENTS) && current.indices) {
    glBegin(prim);
    for (int i = 0; i < current.indexCount; i++)
      glArrayElement(current.indices[i]);
    glEnd();
  } else if (current.indexBuffer && qglBindBufferARB) {
    qglBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, current.indexBuffer);
    // indexCount counts three indices per triangle, while the buffer holds six with adjacency: 12
    // becomes 24. The statistics add the undoubled 12.
    const int n = current.primitive == WorldPaintDescriptor::TRIANGLES_ADJACENCY
                      ? current.indexCount * 2
                      : current.indexCount;
    glDrawElements(prim, n, GL_UNSIGNED_SHORT, nullptr);
    // While an element buffer is bound, GL reads the index pointer as an offset, so a later draw
    // from client memory would fail without this.
    qglBindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
  } else {
    glDrawElements(prim, current.indexCount, GL_UNSIGNED_SHORT, current.indices);
  }
  if (statistics) {
    statistics->drawCalls++;
    statistics->indices += current.indexCount;
  }
}

namespace {

// A client array from its buffer object or its memory.
template <class Fn>
void PointArray(unsigned buffer, const float* data, Fn set) {
  if (buffer && qglBindBufferARB) {
    qglBindBufferARB(GL_ARRAY_BUFFER_ARB, buffer);
    set(nullptr);
    // The array keeps its buffer after the unbind, as the pointer call has recorded it. Left
    // bound, the buffer would turn the next client-memory pointer into an offset.
    qglBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
  } else {
    set(data);
  }
}

}  // namespace

void WorldRenderer::SetVertexArrays(const DShader* shader) {
  if (!pipe || (!current.vertices && !current.vertexBuffer)) return;
  SetClientState(DPipe::AR_VERTEX, GL_VERTEX_ARRAY, true);
  PointArray(current.vertexBuffer, current.vertices,
             [](const float* p) { glVertexPointer(3, GL_FLOAT, 0, p); });
  // Normals are for lighting, which the light and velocity passes do not take from here. They also
  // need FULL_SHADERS, which the default flags contain.
  const bool normals = pass != PASS_PROJECTED_LIGHTS && pass != PASS_VELOCITY &&
                       (flags & FULL_SHADERS) && (current.normals || current.normalBuffer);
  SetClientState(DPipe::AR_NORMAL, GL_NORMAL_ARRAY, normals);
  if (normals)
    PointArray(current.normalBuffer, current.normals,
               [](const float* p) { glNormalPointer(GL_FLOAT, 0, p); });
  // Tangents go only with normals, so a pass that drops the normals drops them too.
  const bool tangents = normals && shader && (shader->flags & DShader::TANGENTS) &&
                        current.tangents && qglVertexAttribPointerARB;
  if (tangents) {
    // The pointer is set for each block, since each has its own array; only the enable is skipped
    // when it is already on.
    qglVertexAttribPointerARB(kTangentAttribute, 3, GL_FLOAT, GL_FALSE, 0, current.tangents);
    if (!(pipe->arrays & DPipe::AR_TANGENT)) {
      qglEnableVertexAttribArrayARB(kTangentAttribute);
      pipe->arrays |= DPipe::AR_TANGENT;
    }
  } else if ((pipe->arrays & DPipe::AR_TANGENT) && qglDisableVertexAttribArrayARB) {
    // An earlier block left the array on. Kept on, GL would read that block's tangents with this
    // block's indices, perhaps past their end.
    qglDisableVertexAttribArrayARB(kTangentAttribute);
    pipe->arrays &= ~DPipe::AR_TANGENT;
  }
}

// Acts on the active unit, so the caller must select the layer's unit first.
void WorldRenderer::SetColorTexArrays(const DShader* shader) {
  const bool colours = current.colours || current.colourBuffer;
  SetClientState(DPipe::AR_COLOR, GL_COLOR_ARRAY, colours);
  if (colours) {
    PointArray(current.colourBuffer, current.colours,
               [](const float* p) { glColorPointer(3, GL_FLOAT, 0, p); });
  } else if (!HasPrograms(shader)) {
    // After a draw with a colour array GL's current colour is undefined, so it is set to white to
    // leave the texture untinted.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
  }
  const int unit = pipe->GetActiveUnit();
  const bool coords = current.texCoords || current.texCoordBuffer;
  SetTexCoordArray(unit, coords);
  pipe->SetActiveTexture(unit);
  if (coords)
    PointArray(current.texCoordBuffer, current.texCoords,
               [](const float* p) { glTexCoordPointer(2, GL_FLOAT, 0, p); });
}

namespace {

// State for the debug lines: plain white, and no depth test, so they show through the surfaces in
// front of them. The depth function is changed together with the pipe's copy so that SetupLayer
// still sees the truth.
void OverlayState(DPipe* pipe) {
  pipe->Disable(DPipe::LIGHTING);
  pipe->Disable(DPipe::ALPHA_TEST);
  pipe->Disable(DPipe::BLEND);
  pipe->Disable(DPipe::DEPTH_TEST);
  pipe->Disable(DPipe::FOG);
  pipe->SetActiveTexture(0);
  pipe->Disable(DPipe::TEXTURE_2D);
  if (pipe->depthFunc != GL_LEQUAL) {
    glDepthFunc(GL_LEQUAL);
    pipe->depthFunc = GL_LEQUAL;
  }
  glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
}

}  // namespace

void WorldRenderer::DrawWireframe() {
  if (!pipe || !current.vertices) return;
  OverlayState(pipe);
  SetClientState(DPipe::AR_COLOR, GL_COLOR_ARRAY, false);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  DrawElements();
  // The polygon mode applies to each later draw, so without this the following blocks would appear
  // as outlines.
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

// Reads vertices and normals on the CPU, so a block that has them only in buffers shows nothing.
// Each line is as long as its normal: from (2,0,0) with normal (0,0,1) it ends at (2,0,1).
void WorldRenderer::DrawNormals() {
  if (!pipe || !current.vertices || !current.normals) return;
  OverlayState(pipe);
  SetClientState(DPipe::AR_COLOR, GL_COLOR_ARRAY, false);
  glBegin(GL_LINES);
  for (int i = 0; i < current.vertexCount; i++) {
    const float* v = current.vertices + 3 * i;
    const float* n = current.normals + 3 * i;
    glVertex3fv(v);
    glVertex3f(v[0] + n[0], v[1] + n[1], v[2] + n[2]);
  }
  glEnd();
}

void WorldRenderer::SetShaderParameters(const DShader* shader, int program,
                                        const WorldRenderBlock* block) {
  if (!UsesGPUPrograms() || program <= 0 || !shader) return;
  DGPUShader* gpu = zqGetGPUShaderManager()->GetGPUShader(program);
  if (!gpu) return;
  // Parameters are looked up by name, and one the program lacks is silently skipped, so a program
  // declares just what it uses. A misspelt name therefore gives no message.
  auto param = [gpu](const char* name) { return gpu->FindParameter(name); };
  auto matrix = [&](const char* name, const DMatrix4& m) {
    if (GpParameter* p = param(name)) gpSetMatrixParameterfc(p, m.m);
  };
  auto scalar = [&](const char* name, float v) {
    if (GpParameter* p = param(name)) gpSetParameter1f(p, v);
  };
  auto vec3 = [&](const char* name, const float* v) {
    if (GpParameter* p = param(name)) gpSetParameter3fv(p, v);
  };
  DMatrix4 identity;
  identity.SetIdentity();
  const DMatrix4* model = block ? block->modelMatrix : nullptr;
  if (scene) {
    // GetBlockMatrix takes no block, so the scene must already hold the matrix of this one. Blocks
    // without a model matrix have their vertices in world space and use the view projection alone.
    if (model)
      matrix("modelViewProj", scene->GetBlockMatrix());
    else if (shader->flags & DShader::SKY)
      matrix("modelViewProj", scene->GetSkyViewProjection());
    else
      matrix("modelViewProj", scene->GetViewProjection());
  }
  // Reading a matrix back from GL is slow, so it is done only for programs that ask for one of the
  // two.
  if (param("modelView") || param("modelViewIT")) {
    DMatrix4 mv;
    glGetFloatv(GL_MODELVIEW_MATRIX, mv.m);
    matrix("modelView", mv);
    if (param("modelViewIT")) {
      // A rigid view: the inverse transpose is the matrix with its
      // translation carried into the last row.
      DMatrix4 it = mv;
      // For a pure move by 5 along x the inverse holds -5 in m[12], and the transpose carries it
      // to m[3]. A scaled modelview would give wrong normals here.
      it.InvertRigid();
      it.Transpose();
      matrix("modelViewIT", it);
    }
  }
  if (block && block->previousModelMatrix) matrix("prevModelViewProj", *block->previousModelMatrix);
  matrix("modelMatrix", model ? *model : identity);
  if (model && param("modelMatrixInv")) {
    // Assumes that the model matrix has only rotation and translation, no scale.
    DMatrix4 inv = *model;
    inv.InvertRigid();
    matrix("modelMatrixInv", inv);
  }
  scalar("dt", WorldFrameTime::Get().dt);
  // Milliseconds to seconds: 2500 becomes 2.5.
  scalar("time", static_cast<float>(time) * 0.001f);
  // A program gets the material of the first layer only, whatever the other layers hold.
  const DShaderLayer& l0 = shader->layers[0];
  vec3("Ka", l0.ambient);
  vec3("Kd", l0.diffuse);
  vec3("Ks", l0.specular);
  vec3("Ke", l0.emission);
  scalar("Kr", l0.reflect);
  // At least 1, because an exponent of 0 would make the highlight full strength everywhere. Unlike
  // the fixed-function path there is no upper limit.
  scalar("shininess", std::max(1.0f, static_cast<float>(l0.shininess)));
  scalar("scale", shader->scale);
  scalar("fresnelBias", shader->fresnelBias);
  scalar("fresnelScale", shader->fresnelScale);
  scalar("fresnelPower", shader->fresnelPower);
  if (viewCamera) {
    DVector3 eye;
    viewCamera->GetFrom(eye);
    const float e[3] = {eye.x, eye.y, eye.z};
    vec3("eyePosW", e);
  }
  // The type bits are checked before the cast, as only a graphics node has the box.
  if (block && block->node && (block->node->GetOwnTypeBits() & WorldNode::TYPE_GRAPHICS)) {
    const DBox& box = static_cast<const WorldGraphicsNode*>(block->node)->GetBox();
    // A box from (0,0,0) to (4,2,6) gives centre (2,1,3) and size (4,2,6).
    const DVector3 c = (box.min + box.max) * 0.5f, size = box.max - box.min;
    const float cv[3] = {c.x, c.y, c.z}, sv[3] = {size.x, size.y, size.z};
    vec3("center", cv);
    vec3("size", sv);
  }
  if (!scene) return;
  WorldSceneLight& light = scene->GetSceneLight();
  // Normalises a copy, so the scene's light keeps its own length: (0,3,4) is sent as (0,0.6,0.8).
  // A zero direction is sent as zero instead of being divided by zero.
  float dir[3] = {light.direction[0], light.direction[1], light.direction[2]};
  const float len = std::sqrt(dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2]);
  if (len > 0)
    for (float& d : dir)
      d /= len;
  vec3("lightDirection", dir);
  vec3("lightColor", light.diffuse);
  vec3("lightAmbient", light.ambient);
  WorldFog& fog = scene->GetFog();
  vec3("fogColor", fog.colour);
  scalar("fogDensity", fog.density);
  WorldAtmosphere& a = scene->GetAtmosphere();
  scalar("extinctionFactor", a.extinction * 0.5f);
  scalar("exposure", a.exposure);
  scalar("atmosRayleigh", a.rayleigh);
  scalar("atmosMie", a.mie);
  scalar("sunIntensity", a.sunIntensity);
  scalar("clouds", a.clouds);
  scalar("cloudHeight", a.cloudHeight);
  scalar("night", a.night);
  if (const WorldShadowMapper* maps = scene->GetShadowMapper()) {
    // Sent as four-component vectors, so kMaxSplits must be 4: fewer would leave elements unset
    // and more would overrun the arrays.
    float distances[4], corrections[4];
    DMatrix4 textureMatrices[WorldShadowMapper::kMaxSplits];
    for (int k = 0; k < WorldShadowMapper::kMaxSplits; k++) {
      distances[k] = maps->GetSplitDistance(k);
      corrections[k] = maps->GetSplitCorrection(k);
      textureMatrices[k] = maps->GetTextureMatrix(k);
    }
    if (GpParameter* p = param("smDist")) gpSetParameter4fv(p, distances);
    if (GpParameter* p = param("smCor")) gpSetParameter4fv(p, corrections);
    // The half keeps the count clear of rounding: three splits go out as 3.5, which truncates to 3
    // and never equals a whole split index.
    scalar("smSplits", static_cast<float>(maps->GetSplitCount()) + 0.5f);
    // Passes the matrices as one run of floats, which holds only while DMatrix4 contains nothing
    // but its 16 values.
    if (GpParameter* p = param("smTexMatArray"))
      gpSetMatrixParameterArrayfc(p, WorldShadowMapper::kMaxSplits, textureMatrices[0].m);
    // GLSL samplers name their unit; the maps are bound on unit 7.
    if (GpProgram* compiled = gpu->GetProgram())
      if (GpParameter* unit = gpGetNamedParameter(compiled, "shadowMaps"))
        gpSetParameter1i(unit, 7);
  }
  // A negative index means that the scene has no such variable; one of another type than float is
  // not sent either.
  const int heat = scene->FindVar("heat");
  if (heat >= 0 && scene->GetVarType(heat) == WorldScene::VAR_FLOAT)
    scalar("heat", scene->GetVarFloat(heat));
  // The block's own value of its bound variable comes last and wins.
  if (block && block->varIndex >= 0 && scene->GetVarType(block->varIndex) == WorldScene::VAR_FLOAT)
    scalar(scene->GetVarName(block->varIndex), block->varValue);
}
