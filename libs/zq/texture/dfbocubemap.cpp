/*
 * Renders into a cube map one face at a time, through a single frame buffer and one depth buffer
 * shared by the six faces. Create allocates the cube, hands its GL name to the wrapping DTexture
 * and clears the faces; after that the target is bound, a face picked with SetFace, and the scene
 * drawn. The GL name lives in colorTextures[0], so the base class deletes it, and the wrapper's id
 * is set to 0 before that happens.
 */
#include "zq/texture/dfbocubemap.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "naxo/app/qglcontext.h"
#include "naxo/app/qopengl.h"
#include "naxo/core/qdebug.h"
#include "zq/texture/dtexture.h"

// Zero samples means that Resolve does nothing here and GetFramebufferName returns the very buffer
// that is drawn into.
DFBOCubeMap::DFBOCubeMap(int w, int h) : DFBOTexture(w, h, 0, 16), cubeTexture(new DTexture()) {
  internalFormat = GL_RGB8;
  format = GL_RGB;
  filter = GL_LINEAR;
  flags |= DEPTH;
  cubeTexture->SetTarget(GL_TEXTURE_CUBE_MAP);
}

DFBOCubeMap::~DFBOCubeMap() {
  // The cube itself is deleted with the target's colour textures; holders
  // that still keep the wrapper see an empty texture.
  cubeTexture->SetTextureId(0);
  // Create takes a reference when there was none, and it is given back here; a wrapper without
  // references is deleted directly.
  if (cubeTexture->GetRefCount() > 0)
    ZQ_DETACH_TEXTURE(cubeTexture);
  else
    delete cubeTexture;
}

void DFBOCubeMap::SetFace(int face) {
  if (face < 0 || face > 5) {
    qwarn("DFBOCubeMap:SetFace(%d) out of range 0..5", face);
    return;
  }
  if (!qglFramebufferTexture2DEXT) return;
  // The six face targets are consecutive enum values, so face 3 gives
  // GL_TEXTURE_CUBE_MAP_NEGATIVE_Y.
  qglFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                             GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, colorTextures[0], 0);
}

bool DFBOCubeMap::Create() {
  if (IsCreated()) {
    qwarn("DFBOCubeMap:Create(); FBO already created");
    return true;
  }
  QGLContext* context = QCurrentGLContext();
  if (!context || !context->HasExtension(QGLEXT_FBO)) {
    qerr("DFBOTexture:Create(); OpenGL driver does not support GL_EXT_framebuffer_object");
    return false;
  }
  if (!CheckSize("DFBOCubeMap:Create()")) return false;
  QCheckGLErrors("pre DFBOCubeMap ctor");
  GLint oldRead = 0;
  GLint oldDraw = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING_EXT, &oldRead);
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING_EXT, &oldDraw);

  glGenTextures(1, &colorTextures[0]);
  glBindTexture(GL_TEXTURE_CUBE_MAP, colorTextures[0]);
  cubeTexture->SetTextureId(colorTextures[0]);
  if (cubeTexture->GetWidth() == 0 && cubeTexture->GetHeight() == 0)
    cubeTexture->SetSize(width, height);
  // A failed Create keeps this reference, so a second attempt does not take another.
  if (cubeTexture->GetRefCount() == 0) cubeTexture->Attach();
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // Only level 0 exists, while GL's default minifying filter expects mipmaps and would leave the
  // cube incomplete for sampling.
  glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  for (int face = 0; face < 6; face++)
    glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, internalFormat, width, height, 0,
                 static_cast<GLenum>(format), GL_UNSIGNED_BYTE, nullptr);

  qglGenFramebuffersEXT(1, &frameBuffer);
  qglBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frameBuffer);
  SetFace(0);
  if (flags & DEPTH) {
    qglGenRenderbuffersEXT(1, &depthRenderBuffer);
    qglBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depthRenderBuffer);
    qglRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, width, height);
    qglFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                  depthRenderBuffer);
    qglBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
  }

  // An incomplete target fails, so that nothing renders the environment into
  // a frame buffer that cannot hold it.
  const GLenum status = qglCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
  const bool complete = status == GL_FRAMEBUFFER_COMPLETE_EXT;
  if (!complete) {
    qerr("DFBOCubeMap; frameBuffer status not complete (%s)",
         QGLContext::GetFramebufferStatusText(status));
  } else {
    // Attaching each face in turn gives all six a defined colour before the first drawing: the -Y
    // face dark, the others light blue.
    for (int face = 0; face < 6; face++) {
      SetFace(face);
      if (face == 3)
        glClearColor(0.2f, 0.2f, 0.3f, 1.0f);
      else
        glClearColor(0.68f, 0.757f, 0.875f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    SetFace(0);
  }
  qglBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, oldRead);
  qglBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, oldDraw);
  glBindTexture(GL_TEXTURE_2D, 0);
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  QCheckGLErrors("DFBOCubeMap ctor");
  // The wrapper loses its id before the GL name is deleted, so that its holders do not bind a dead
  // texture.
  if (!complete) {
    cubeTexture->SetTextureId(0);
    DestroyObjects();
  }
  return complete;
}
