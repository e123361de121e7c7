#include "naxo/app/qopengl.h"

#include <GL/glu.h>

#include "naxo/core/qdebug.h"
#include "platform/os/osgl.h"

PFNGLACTIVETEXTUREARBPROC qglActiveTextureARB = nullptr;
PFNGLCLIENTACTIVETEXTUREARBPROC qglClientActiveTextureARB = nullptr;
PFNGLBLENDCOLORPROC qglBlendColor = nullptr;
PFNGLLOCKARRAYSEXTPROC qglLockArraysEXT = nullptr;
PFNGLUNLOCKARRAYSEXTPROC qglUnlockArraysEXT = nullptr;
PFNGLBINDBUFFERARBPROC qglBindBufferARB = nullptr;
PFNGLDELETEBUFFERSARBPROC qglDeleteBuffersARB = nullptr;
PFNGLGENBUFFERSARBPROC qglGenBuffersARB = nullptr;
PFNGLISBUFFERARBPROC qglIsBufferARB = nullptr;
PFNGLBUFFERDATAARBPROC qglBufferDataARB = nullptr;
PFNGLBUFFERSUBDATAARBPROC qglBufferSubDataARB = nullptr;
PFNGLGETBUFFERSUBDATAARBPROC qglGetBufferSubDataARB = nullptr;
PFNGLMAPBUFFERARBPROC qglMapBufferARB = nullptr;
PFNGLUNMAPBUFFERARBPROC qglUnmapBufferARB = nullptr;
PFNGLGETBUFFERPARAMETERIVARBPROC qglGetBufferParameterivARB = nullptr;
PFNGLGETBUFFERPOINTERVARBPROC qglGetBufferPointervARB = nullptr;
PFNGLGENFRAMEBUFFERSEXTPROC qglGenFramebuffersEXT = nullptr;
PFNGLBINDFRAMEBUFFEREXTPROC qglBindFramebufferEXT = nullptr;
PFNGLGENRENDERBUFFERSEXTPROC qglGenRenderbuffersEXT = nullptr;
PFNGLBINDRENDERBUFFEREXTPROC qglBindRenderbufferEXT = nullptr;
PFNGLRENDERBUFFERSTORAGEEXTPROC qglRenderbufferStorageEXT = nullptr;
PFNGLFRAMEBUFFERTEXTURE2DEXTPROC qglFramebufferTexture2DEXT = nullptr;
PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC qglFramebufferRenderbufferEXT = nullptr;
PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC qglCheckFramebufferStatusEXT = nullptr;
PFNGLDELETEFRAMEBUFFERSEXTPROC qglDeleteFramebuffersEXT = nullptr;
PFNGLDELETERENDERBUFFERSEXTPROC qglDeleteRenderbuffersEXT = nullptr;
PFNGLGENERATEMIPMAPEXTPROC qglGenerateMipmapEXT = nullptr;
PFNGLPROGRAMPARAMETERIARBPROC qglProgramParameteriARB = nullptr;
PFNGLRENDERBUFFERSTORAGEMULTISAMPLEEXTPROC qglRenderbufferStorageMultisampleEXT = nullptr;
PFNGLBLITFRAMEBUFFEREXTPROC qglBlitFramebufferEXT = nullptr;
PFNGLRENDERBUFFERSTORAGEMULTISAMPLECOVERAGENVPROC qglRenderbufferStorageMultisampleCoverageNV =
    nullptr;
PFNGLPROGRAMVERTEXLIMITNVPROC qglProgramVertexLimitNV = nullptr;
PFNGLFRAMEBUFFERTEXTUREEXTPROC qglFramebufferTextureEXT = nullptr;
PFNGLFRAMEBUFFERTEXTURELAYEREXTPROC qglFramebufferTextureLayerEXT = nullptr;
PFNGLFRAMEBUFFERTEXTUREFACEEXTPROC qglFramebufferTextureFaceEXT = nullptr;
PFNGLTEXIMAGE3DPROC qglTexImage3D = nullptr;
PFNGLCOMPRESSEDTEXIMAGE2DPROC qglCompressedTexImage2D = nullptr;
QPFNGLMULTITEXCOORD3FPROC qglMultiTexCoord3f = nullptr;
PFNGLMULTITEXCOORDPOINTEREXTPROC qglMultiTexCoordPointerEXT = nullptr;
PFNGLENABLEVERTEXATTRIBARRAYARBPROC qglEnableVertexAttribArrayARB = nullptr;
PFNGLDISABLEVERTEXATTRIBARRAYARBPROC qglDisableVertexAttribArrayARB = nullptr;
PFNGLVERTEXATTRIBPOINTERARBPROC qglVertexAttribPointerARB = nullptr;
PFNGLGETVERTEXATTRIBIVPROC qglGetVertexAttribiv = nullptr;
PFNGLDRAWBUFFERSARBPROC qglDrawBuffersARB = nullptr;

bool QCheckGLErrors(const char* caller) {
  bool any = false;
  // A context that keeps reporting errors would hold us here; OpenGL has a
  // handful of error flags, so a bound on the drain loses nothing.
  for (int i = 0; i < 64; i++) {
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR) break;
    const GLubyte* text = gluErrorString(error);
    qerr("%s: OpenGL error (%d): %s", caller ? caller : "", static_cast<int>(error),
         text ? reinterpret_cast<const char*>(text) : "");
    any = true;
  }
  return any;
}

void QGLClear(GLbitfield mask) {
  glClear(mask);
}
void QGLDepthMask(GLboolean flag) {
  glDepthMask(flag);
}

void QGLDumpState(const char* caller) {
  GLfloat rasterPos[4] = {0, 0, 0, 0}, rasterColor[4] = {0, 0, 0, 0};
  GLint valid = 0, shade = 0, drawBuffer = 0, readBuffer = 0;
  GLint unpack[4] = {0, 0, 0, 0}, pack[4] = {0, 0, 0, 0};
  GLfloat zoomX = 0, zoomY = 0;
  GLboolean rgba = GL_FALSE, doubleBuffer = GL_FALSE;
  glGetFloatv(GL_CURRENT_RASTER_POSITION, rasterPos);
  glGetIntegerv(GL_CURRENT_RASTER_POSITION_VALID, &valid);
  glGetFloatv(GL_CURRENT_RASTER_COLOR, rasterColor);
  glGetIntegerv(GL_SHADE_MODEL, &shade);
  const int lighting = glIsEnabled(GL_LIGHTING) ? 1 : 0;
  const int cull = glIsEnabled(GL_CULL_FACE) ? 1 : 0;
  const int blend = glIsEnabled(GL_BLEND) ? 1 : 0;
  const int dither = glIsEnabled(GL_DITHER) ? 1 : 0;
  const int scissor = glIsEnabled(GL_SCISSOR_TEST) ? 1 : 0;
  const int alpha = glIsEnabled(GL_ALPHA_TEST) ? 1 : 0;
  const int depth = glIsEnabled(GL_DEPTH_TEST) ? 1 : 0;
  const int stencil = glIsEnabled(GL_STENCIL_TEST) ? 1 : 0;
  glGetIntegerv(GL_DRAW_BUFFER, &drawBuffer);
  glGetIntegerv(GL_READ_BUFFER, &readBuffer);
  glGetIntegerv(GL_UNPACK_ROW_LENGTH, &unpack[0]);
  glGetIntegerv(GL_UNPACK_SKIP_ROWS, &unpack[1]);
  glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &unpack[2]);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack[3]);
  glGetIntegerv(GL_PACK_ROW_LENGTH, &pack[0]);
  glGetIntegerv(GL_PACK_SKIP_ROWS, &pack[1]);
  glGetIntegerv(GL_PACK_SKIP_PIXELS, &pack[2]);
  glGetIntegerv(GL_PACK_ALIGNMENT, &pack[3]);
  glGetFloatv(GL_ZOOM_X, &zoomX);
  glGetFloatv(GL_ZOOM_Y, &zoomY);
  glGetBooleanv(GL_RGBA_MODE, &rgba);
  glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffer);

  qdbg("OpenGL state: (context %p) (%s)\n", osGLCurrentHandle(), caller ? caller : "");
  qdbg("Raster position      : %f,%f,%f,%f\n", rasterPos[0], rasterPos[1], rasterPos[2],
       rasterPos[3]);
  qdbg("Raster color         : %f,%f,%f,%f\n", rasterColor[0], rasterColor[1], rasterColor[2],
       rasterColor[3]);
  qdbg("Raster position valid: %d\n", valid ? 1 : 0);
  qdbg("Shade model: %d\n", shade);
  qdbg("Enabled: lighting=%d, cullface=%d, blend=%d, dither=%d\n", lighting, cull, blend, dither);
  qdbg("Tests  : scissor =%d, stencil =%d, alpha=%d, depth =%d\n", scissor, stencil, alpha, depth);
  qdbg("Buffers: draw=%d, read=%d\n", drawBuffer, readBuffer);
  qdbg("Unpack : rowlength=%d, skip rows=%d, skip pixels=%d, alignment=%d\n", unpack[0], unpack[1],
       unpack[2], unpack[3]);
  qdbg("Pack   : rowlength=%d, skip rows=%d, skip pixels=%d, alignment=%d\n", pack[0], pack[1],
       pack[2], pack[3]);
  qdbg("Zoom   : X: %f, Y: %f\n", zoomX, zoomY);
  qdbg("RGBA mode: %d, double buffer: %d\n", rgba ? 1 : 0, doubleBuffer ? 1 : 0);
  QCheckGLErrors(caller ? caller : "");
  qdbg("----------------\n");
}
