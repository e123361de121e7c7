/*
 * Sets a texture layer to known defaults and holds one reference on its texture, given up on
 * replacement, reset and destruction.
 */
#include "zq/shader/dshaderlayer.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "zq/texture/dglobal.h"
#include "zq/texture/dtexture.h"

DShaderLayer::DShaderLayer() {
  // Reset lets go of the texture, which relies on the pointer starting out null.
  Reset();
}

DShaderLayer::~DShaderLayer() {
  ZQ_DETACH_TEXTURE(texture);
}

void DShaderLayer::Reset() {
  flags = kResetFlags;
  blendSrc = GL_ONE;
  blendDst = GL_ZERO;
  depthFunc = GL_LEQUAL;
  alphaFunc = GL_ALWAYS;
  alphaRef = 0.0f;
  texEnvMode = GL_REPLACE;
  combineFunc = GL_MODULATE;
  for (int i = 0; i < 3; i++) {
    combineArg[i] = GL_TEXTURE0;
    combineOperand[i] = GL_SRC_COLOR;
  }
  layerScale = 1.0f;
  shininess = 0;
  // Read from the global at reset time, so layers reset earlier keep the old bias.
  const float* bias = zqGetDGlobal()->textureDefaults.emissionBias;
  for (int i = 0; i < 4; i++) {
    texGen[i] = 0;
    ambient[i] = 1.0f;
    diffuse[i] = 1.0f;
    specular[i] = i == 3 ? 1.0f : 0.0f;
    emission[i] = bias[i];
    texScale[i] = 1.0f;
    wrap[i] = GL_REPEAT;
  }
  reflect = 1.0f;
  spare = 0;
  magFilter = GL_NEAREST;
  minFilter = GL_NEAREST;
  minLod = 0.0f;
  maxLod = 1000.0f;
  lodBias = 0.0f;
  ZQ_DETACH_TEXTURE(texture);
}

void DShaderLayer::SetTexture(DTexture* t) {
  if (t == texture) {
    // The caller's reference is one too many.
    if (t) t->Detach();
    return;
  }
  ZQ_DETACH_TEXTURE(texture);
  texture = t;
}

bool DShaderLayer::IsOpaque() const {
  // The source factor alone decides: GL_ONE with GL_ONE counts as opaque too, whatever the BLEND
  // flag says.
  return blendSrc == GL_ONE;
}
