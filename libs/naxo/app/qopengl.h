// The process-wide OpenGL entry points that the extension set-up of the
// first selected QGLContext resolves (null when a function does not
// resolve; callers test the context's extension bit, or the pointer), and the
// small OpenGL checks every subsystem shares. Main thread only.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

// Multitexture.
extern PFNGLACTIVETEXTUREARBPROC qglActiveTextureARB;
extern PFNGLCLIENTACTIVETEXTUREARBPROC qglClientActiveTextureARB;
// Blend colour.
extern PFNGLBLENDCOLORPROC qglBlendColor;
// Compiled vertex arrays.
extern PFNGLLOCKARRAYSEXTPROC qglLockArraysEXT;
extern PFNGLUNLOCKARRAYSEXTPROC qglUnlockArraysEXT;
// Vertex buffer objects.
extern PFNGLBINDBUFFERARBPROC qglBindBufferARB;
extern PFNGLDELETEBUFFERSARBPROC qglDeleteBuffersARB;
extern PFNGLGENBUFFERSARBPROC qglGenBuffersARB;
extern PFNGLISBUFFERARBPROC qglIsBufferARB;
extern PFNGLBUFFERDATAARBPROC qglBufferDataARB;
extern PFNGLBUFFERSUBDATAARBPROC qglBufferSubDataARB;
extern PFNGLGETBUFFERSUBDATAARBPROC qglGetBufferSubDataARB;
extern PFNGLMAPBUFFERARBPROC qglMapBufferARB;
extern PFNGLUNMAPBUFFERARBPROC qglUnmapBufferARB;
extern PFNGLGETBUFFERPARAMETERIVARBPROC qglGetBufferParameterivARB;
extern PFNGLGETBUFFERPOINTERVARBPROC qglGetBufferPointervARB;
// Framebuffer objects.
extern PFNGLGENFRAMEBUFFERSEXTPROC qglGenFramebuffersEXT;
extern PFNGLBINDFRAMEBUFFEREXTPROC qglBindFramebufferEXT;
extern PFNGLGENRENDERBUFFERSEXTPROC qglGenRenderbuffersEXT;
extern PFNGLBINDRENDERBUFFEREXTPROC qglBindRenderbufferEXT;
extern PFNGLRENDERBUFFERSTORAGEEXTPROC qglRenderbufferStorageEXT;
extern PFNGLFRAMEBUFFERTEXTURE2DEXTPROC qglFramebufferTexture2DEXT;
extern PFNGLFRAMEBUFFERRENDERBUFFEREXTPROC qglFramebufferRenderbufferEXT;
extern PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC qglCheckFramebufferStatusEXT;
extern PFNGLDELETEFRAMEBUFFERSEXTPROC qglDeleteFramebuffersEXT;
extern PFNGLDELETERENDERBUFFERSEXTPROC qglDeleteRenderbuffersEXT;
extern PFNGLGENERATEMIPMAPEXTPROC qglGenerateMipmapEXT;
extern PFNGLPROGRAMPARAMETERIARBPROC qglProgramParameteriARB;
extern PFNGLRENDERBUFFERSTORAGEMULTISAMPLEEXTPROC qglRenderbufferStorageMultisampleEXT;
extern PFNGLBLITFRAMEBUFFEREXTPROC qglBlitFramebufferEXT;
extern PFNGLRENDERBUFFERSTORAGEMULTISAMPLECOVERAGENVPROC
    qglRenderbufferStorageMultisampleCoverageNV;
// Resolved whatever the extensions.
extern PFNGLPROGRAMVERTEXLIMITNVPROC qglProgramVertexLimitNV;
extern PFNGLFRAMEBUFFERTEXTUREEXTPROC qglFramebufferTextureEXT;
extern PFNGLFRAMEBUFFERTEXTURELAYEREXTPROC qglFramebufferTextureLayerEXT;
extern PFNGLFRAMEBUFFERTEXTUREFACEEXTPROC qglFramebufferTextureFaceEXT;
extern PFNGLTEXIMAGE3DPROC qglTexImage3D;
extern PFNGLCOMPRESSEDTEXIMAGE2DPROC qglCompressedTexImage2D;
// gl.h declares OpenGL 1.3 without this pointer type.
using QPFNGLMULTITEXCOORD3FPROC = void(APIENTRY*)(GLenum target, GLfloat s, GLfloat t, GLfloat r);
extern QPFNGLMULTITEXCOORD3FPROC qglMultiTexCoord3f;
extern PFNGLMULTITEXCOORDPOINTEREXTPROC qglMultiTexCoordPointerEXT;
// Resolved only with OpenGL 2 or later.
extern PFNGLENABLEVERTEXATTRIBARRAYARBPROC qglEnableVertexAttribArrayARB;
extern PFNGLDISABLEVERTEXATTRIBARRAYARBPROC qglDisableVertexAttribArrayARB;
extern PFNGLVERTEXATTRIBPOINTERARBPROC qglVertexAttribPointerARB;
extern PFNGLGETVERTEXATTRIBIVPROC qglGetVertexAttribiv;
extern PFNGLDRAWBUFFERSARBPROC qglDrawBuffersARB;

// Drains the OpenGL error queue, reporting each error; true when there was one.
bool QCheckGLErrors(const char* caller);
void QGLClear(GLbitfield mask);
void QGLDepthMask(GLboolean flag);
// Prints the state record of the current context (caller text may be null).
void QGLDumpState(const char* caller);
