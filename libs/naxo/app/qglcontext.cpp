/*
 * Wraps an OpenGL rendering context and remembers which one was selected, so that GL calls reach
 * the intended context. The simple GL wrappers go through SelectImplicit, which returns at once
 * when this context is the recorded one. Selecting a context normally also reads its extension
 * string once and resolves the qgl entry points used by framebuffer binding and by callers
 * elsewhere. Perspective, LookAt and the two matrix getters fill the stored matrices that Project
 * uses with the stored viewport. Methods that do not select, such as these, act on whichever
 * context is current.
 */
#include "naxo/app/qglcontext.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstring>

#include "naxo/app/qopengl.h"
#include "naxo/app/qxwindow.h"
#include "naxo/core/qdebug.h"
#include "platform/os/osgl.h"

namespace {

// Records the last unforced selection. It does not follow a forced Select or a direct platform
// call, although both change what GL itself has current.
QGLContext* currentContext = nullptr;

void Identity(float m[16]) {
  for (int i = 0; i < 16; i++)
    m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

// The pointers written are not members, so a context initialised later overwrites what an earlier
// one resolved.
template <typename T>
void Resolve(T& pointer, const char* name) {
  pointer = reinterpret_cast<T>(osGLGetProcAddress(name));
}

// Column-major 4x4 product out = a * b.
void Multiply(const float a[16], const float b[16], float out[16]) {
  // Row r of column c is at c * 4 + r, which puts a translation in elements 12 to 14. out must not
  // be a or b, since both are still read while out is being filled.
  for (int c = 0; c < 4; c++)
    for (int r = 0; r < 4; r++) {
      float sum = 0;
      for (int k = 0; k < 4; k++)
        sum += a[k * 4 + r] * b[c * 4 + k];
      out[c * 4 + r] = sum;
    }
}

void Transform(const float m[16], const float in[4], float out[4]) {
  for (int r = 0; r < 4; r++)
    out[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + m[12 + r] * in[3];
}

// A zero vector is left as it is instead of being divided by zero. The vector (3, 0, 4) has length
// 5 and becomes (0.6, 0, 0.8).
void Normalise(float v[3]) {
  const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length == 0.0f) return;
  for (int i = 0; i < 3; i++)
    v[i] /= length;
}

void Cross(const float a[3], const float b[3], float out[3]) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

}  // namespace

QGLContext* QCurrentGLContext() {
  return currentContext;
}

// Without a drawable or its window the rendering context stays null and only a warning tells of
// it. Construction neither makes the context current nor loads extensions; the first selection
// does both.
QGLContext::QGLContext(QXWindow* pdrawable, QGLContext* share) : drawable(pdrawable) {
  Identity(projection);
  Identity(modelview);
  OsWindow* window = drawable ? drawable->GetDeviceContext() : nullptr;
  if (window)
    renderingContext = osGLCreateContext(window, share ? share->renderingContext : nullptr);
  if (!renderingContext)
    qwarn("QGLContext(); wglCreateContext() failed to create OpenGL context; does not look good!");
}

QGLContext::~QGLContext() {
  osGLClearCurrent();
  // A stale record would make a new context that lands at the same address look selected already,
  // and its first Select would be skipped.
  if (currentContext == this) currentContext = nullptr;
  osGLDeleteContext(renderingContext);
}

bool QGLContext::IsCurrent() const {
  return currentContext == this;
}

bool QGLContext::MakeCurrentOnDrawable() {
  if (!drawable) {
    qerr("QGLContext:Select(); drawable doesn't seem to be a QXWindow");
    return false;
  }
  // Counts attempts, including those the platform call refuses; a missing drawable returns before
  // this.
  makeCurrentCount++;
  return osGLMakeCurrent(drawable->GetDeviceContext(), renderingContext);
}

void QGLContext::Select(QXWindow* pdrawable, void* value, int flags) {
  // The shortcut skips the drawable too: while this context is the recorded one, a different
  // window takes effect only with SELECT_FORCE.
  if (!(flags & SELECT_FORCE) && currentContext == this) return;
  if (pdrawable) {
    drawable = pdrawable;
    secondDrawable = value;
  }
  MakeCurrentOnDrawable();
  // Has to follow the switch, because glGetString answers for the context that is current.
  if (!(flags & SELECT_NO_EXTENSIONS)) InitExtensions();
  if (!(flags & SELECT_FORCE)) currentContext = this;
}

// Keeps the drawable of the last Select but drops the second value that came with it.
void QGLContext::SelectImplicit() {
  if (currentContext == this) return;
  secondDrawable = nullptr;
  MakeCurrentOnDrawable();
  InitExtensions();
  currentContext = this;
}

void QGLContext::DrawBuffer(unsigned buffer) {
  SelectImplicit();
  glDrawBuffer(buffer);
}
void QGLContext::ReadBuffer(unsigned buffer) {
  SelectImplicit();
  glReadBuffer(buffer);
}
void QGLContext::Clear(unsigned mask) {
  SelectImplicit();
  glClear(mask);
}
void QGLContext::MatrixMode(unsigned mode) {
  SelectImplicit();
  glMatrixMode(mode);
}
void QGLContext::LoadIdentity() {
  SelectImplicit();
  glLoadIdentity();
}
void QGLContext::Ortho(double left, double right, double bottom, double top, double zNear,
                       double zFar) {
  SelectImplicit();
  glOrtho(left, right, bottom, top, zNear, zFar);
}
void QGLContext::Enable(unsigned cap) {
  SelectImplicit();
  glEnable(cap);
}
void QGLContext::Disable(unsigned cap) {
  SelectImplicit();
  glDisable(cap);
}
void QGLContext::BlendFunc(unsigned source, unsigned destination) {
  SelectImplicit();
  glBlendFunc(source, destination);
}
void QGLContext::Viewport(int x, int y, int width, int height) {
  SelectImplicit();
  glViewport(x, y, width, height);
  // This copy is what Project reads. A direct glViewport call would leave it behind, which is why
  // Setup2D goes through this method.
  viewport[0] = x;
  viewport[1] = y;
  viewport[2] = width;
  viewport[3] = height;
}
void QGLContext::Swap() {
  SelectImplicit();
  if (drawable) osGLSwap(drawable->GetDeviceContext());
}

// One unit is one pixel, with the origin at the bottom left: an 800 by 600 window spans 0 to 800
// and 0 to 600, y upwards. Modelview is left as the matrix mode, and both GL matrices are
// replaced.
void QGLContext::Setup2D() {
  SelectImplicit();
  const int width = drawable ? drawable->GetWidth() : 0;
  const int height = drawable ? drawable->GetHeight() : 0;
  Viewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, width, 0, height, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

void QGLContext::SetPixelPerspective(float distance) {
  SelectImplicit();
  const double w = drawable ? drawable->GetWidth() : 0;
  const double h = drawable ? drawable->GetHeight() : 0;
  const double d = distance;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // The near plane at 1 is w / d wide, so the view is w units wide at the given distance. With w =
  // 800 and distance 400 it spans -1 to 1 at the near plane and -400 to 400 at z = 0, one unit per
  // pixel around the window's centre. The distance must lie between 1 and 100000 for that plane to
  // be in view.
  glFrustum(-(w / d) / 2, (w / d) / 2, -(h / d) / 2, (h / d) / 2, 1, 100000);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(0, 0, -distance);
}

// Multiplies onto whatever matrix GL has current, so the caller selects the projection mode and
// loads the identity first. The stored copy holds this matrix alone, not the product.
void QGLContext::Perspective(float fovDegrees, float aspect, float zNear, float zFar) {
  // 57.29578 is the number of degrees in a radian, and f is the cotangent of half the vertical
  // angle: 90 degrees gives f = 1, and with aspect 2 the horizontal factor is 0.5.
  const float f = 1.0f / std::tan(fovDegrees / 57.29578f / 2.0f);
  for (float& v : projection)
    v = 0.0f;
  projection[0] = f / aspect;
  projection[5] = f;
  // Depth runs from -1 at the near plane to 1 at the far one. For 1 and 3 this is -2 and element
  // 14 is -3: an eye z of -1 gives (2 - 3) / 1 = -1, and -3 gives (6 - 3) / 3 = 1. Element 11
  // supplies the divisor by copying -z into w.
  projection[10] = (zNear + zFar) / (zNear - zFar);
  projection[11] = -1.0f;
  projection[14] = 2.0f * zNear * zFar / (zNear - zFar);
  glMultMatrixf(projection);
}

// Like Perspective, it multiplies onto GL's current matrix and stores only its own. An eye at (0,
// 0, 5) looking at the origin with y up gives forward (0, 0, -1), side (1, 0, 0) and up (0, 1, 0),
// and the origin lands at z = -5.
void QGLContext::LookAt(float eyeX, float eyeY, float eyeZ, float centreX, float centreY,
                        float centreZ, float upX, float upY, float upZ) {
  float forward[3] = {centreX - eyeX, centreY - eyeY, centreZ - eyeZ};
  const float up[3] = {upX, upY, upZ};
  Normalise(forward);
  float side[3];
  Cross(forward, up, side);
  Normalise(side);
  float upNew[3];
  // The given up vector need not be perpendicular to the view, since it is rebuilt from the other
  // two axes. It must not be parallel to the view, though, because side would then be zero.
  Cross(side, forward, upNew);
  Normalise(upNew);
  float rotation[16];
  Identity(rotation);
  for (int i = 0; i < 3; i++) {
    rotation[i * 4 + 0] = side[i];
    rotation[i * 4 + 1] = upNew[i];
    // Negated because a GL eye looks along its negative z axis.
    rotation[i * 4 + 2] = -forward[i];
  }
  float translation[16];
  Identity(translation);
  translation[12] = -eyeX;
  translation[13] = -eyeY;
  translation[14] = -eyeZ;
  // The translation stands on the right so that it applies first: the eye moves to the origin,
  // then the axes turn about it.
  Multiply(rotation, translation, modelview);
  glMultMatrixf(modelview);
}

// Reads from the context that is current. Project needs this and its modelview twin after the GL
// matrices were changed by Setup2D, SetPixelPerspective or direct calls, which do not touch the
// stored copies.
void QGLContext::GetProjectionMatrix() {
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
}
void QGLContext::GetModelviewMatrix() {
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
}

void QGLContext::Project(const float in[3], float out[3]) const {
  const float point[4] = {in[0], in[1], in[2], 1.0f};
  float eye[4], clip[4];
  Transform(modelview, point, eye);
  Transform(projection, eye, clip);
  // A point on the eye plane has no projection; keep the result finite.
  const float w = clip[3] != 0.0f ? clip[3] : 1.0f;
  const float x = clip[0] / w, y = clip[1] / w, z = clip[2] / w;
  // Maps -1 to 1 onto the viewport: x = 0.5 in a viewport 800 wide that starts at 10 gives 1.5 / 2
  // * 800 + 10 = 610. Depth is mapped to 0 to 1, GL's default depth range.
  out[0] = (x + 1.0f) / 2.0f * static_cast<float>(viewport[2]) + static_cast<float>(viewport[0]);
  out[1] = (y + 1.0f) / 2.0f * static_cast<float>(viewport[3]) + static_cast<float>(viewport[1]);
  out[2] = (z + 1.0f) / 2.0f;
}

// Unlike Project it asks GL for the matrices and viewport, so the right context must be current
// but the stored copies do not matter. windowY counts from the bottom, as GL does. When the
// matrices cannot be inverted the result is the origin, so out is written in either case.
void QGLContext::UnProject(int windowX, int windowY, float depth, float out[3]) {
  GLdouble model[16], proj[16];
  GLint view[4];
  glGetDoublev(GL_MODELVIEW_MATRIX, model);
  glGetDoublev(GL_PROJECTION_MATRIX, proj);
  glGetIntegerv(GL_VIEWPORT, view);
  GLdouble x = 0, y = 0, z = 0;
  if (gluUnProject(windowX, windowY, depth, model, proj, view, &x, &y, &z) != GL_TRUE) {
    qwarn("gluUnProject failed");
    out[0] = out[1] = out[2] = 0.0f;
    return;
  }
  out[0] = static_cast<float>(x);
  out[1] = static_cast<float>(y);
  out[2] = static_cast<float>(z);
}

namespace {

// Null means the window's own framebuffer, name 0. The low flag bit asks for the multisample name
// and is ignored for a framebuffer without samples.
unsigned FramebufferName(QGLFramebuffer* framebuffer, int flags) {
  if (!framebuffer) return 0;
  if ((flags & 1) && framebuffer->GetSamples() > 0)
    return framebuffer->GetMultisampleFramebufferName();
  return framebuffer->GetFramebufferName();
}

void BindTarget(GLenum target, unsigned name) {
  if (qglBindFramebufferEXT) qglBindFramebufferEXT(target, name);
}

}  // namespace

// This target binds for both reading and drawing, so both records change, but only the previous
// draw framebuffer is returned; a different read framebuffer has to be saved separately. The flags
// are not recorded, so restoring a multisample binding means passing them again.
QGLFramebuffer* QGLContext::BindFramebuffer(QGLFramebuffer* framebuffer, int flags) {
  QGLFramebuffer* previous = drawFramebuffer;
  BindTarget(GL_FRAMEBUFFER_EXT, FramebufferName(framebuffer, flags));
  readFramebuffer = framebuffer;
  drawFramebuffer = framebuffer;
  return previous;
}

QGLFramebuffer* QGLContext::BindReadFramebuffer(QGLFramebuffer* framebuffer, int flags) {
  QGLFramebuffer* previous = readFramebuffer;
  BindTarget(GL_READ_FRAMEBUFFER_EXT, FramebufferName(framebuffer, flags));
  readFramebuffer = framebuffer;
  return previous;
}

QGLFramebuffer* QGLContext::BindDrawFramebuffer(QGLFramebuffer* framebuffer, int flags) {
  QGLFramebuffer* previous = drawFramebuffer;
  BindTarget(GL_DRAW_FRAMEBUFFER_EXT, FramebufferName(framebuffer, flags));
  drawFramebuffer = framebuffer;
  return previous;
}

bool QGLContext::ExtensionListHas(const char* list, const char* name) {
  // An empty name would match without moving the search on, and one with a space could span two
  // entries.
  if (!list || !name || !*name || strchr(name, ' ')) return false;
  const size_t length = strlen(name);
  const char* start = list;
  for (;;) {
    const char* hit = strstr(start, name);
    if (!hit) return false;
    const char* end = hit + length;
    // Only a whole word counts: in "GL_EXT_texture3D GL_EXT_texture" the name GL_EXT_texture is
    // refused at the first hit, where a 3 follows, and accepted at the second.
    if ((hit == list || hit[-1] == ' ') && (*end == ' ' || *end == '\0')) return true;
    // Skipping the whole hit misses nothing, because a valid entry starts after a space and the
    // name contains none.
    start = end;
  }
}

bool QGLContext::IsExtensionSupported(const char* name) {
  const GLubyte* list = glGetString(GL_EXTENSIONS);
  return ExtensionListHas(reinterpret_cast<const char*>(list), name);
}

void QGLContext::InitExtensions() {
  // The flag is set after the first pass even if GL returned no strings, so that pass needs this
  // context to be current.
  if (stateFlags & STATE_EXTENSIONS_DONE) return;
  auto text = [](GLenum which) {
    const GLubyte* s = glGetString(which);
    // GL returns null without a current context; an empty text then simply matches no extension
    // and counts as below version 2.
    return s ? reinterpret_cast<const char*>(s) : "";
  };
  InitExtensionsFrom(text(GL_VENDOR), text(GL_RENDERER), text(GL_VERSION), text(GL_EXTENSIONS));
}

void QGLContext::InitExtensionsFrom(const char* vendorText, const char* rendererText,
                                    const char* versionText, const char* extensionText) {
  vendor = vendorText;
  renderer = rendererText;
  version = versionText;
  // The bits are rebuilt from the given text on each call, while the entry points come from the
  // platform.
  extensions = 0;
  auto has = [extensionText](const char* extension) {
    return ExtensionListHas(extensionText, extension);
  };

  if (has("GL_ARB_multitexture")) {
    extensions |= QGLEXT_MULTITEXTURE;
    Resolve(qglActiveTextureARB, "glActiveTextureARB");
    Resolve(qglClientActiveTextureARB, "glClientActiveTextureARB");
  }
  if (has("GL_ARB_texture_compression")) extensions |= QGLEXT_TEXTURE_COMPRESSION;
  if (has("GL_ARB_texture_env_add")) extensions |= QGLEXT_ENV_ADD;
  if (has("GL_ARB_texture_env_combine")) extensions |= QGLEXT_ENV_COMBINE;
  if (has("GL_ARB_texture_env_dot3")) extensions |= QGLEXT_ENV_DOT3;
  if (has("GL_EXT_blend_color")) {
    extensions |= QGLEXT_BLEND_COLOR;
    Resolve(qglBlendColor, "glBlendColor");
  }
  if (has("GL_EXT_separate_specular_color")) extensions |= QGLEXT_SEPARATE_SPECULAR;
  if (has("GL_EXT_texture_filter_anisotropic")) extensions |= QGLEXT_ANISOTROPIC;
  if (has("GL_EXT_texture_lod_bias")) extensions |= QGLEXT_LOD_BIAS;
  if (has("GL_NV_fog_distance")) extensions |= QGLEXT_FOG_DISTANCE;
  // This extension gets no bit, so the two pointers are the only trace of it left here.
  if (has("GL_EXT_compiled_vertex_array")) {
    Resolve(qglLockArraysEXT, "glLockArraysEXT");
    Resolve(qglUnlockArraysEXT, "glUnlockArraysEXT");
  }
  if (has("GL_ARB_vertex_buffer_object")) {
    Resolve(qglBindBufferARB, "glBindBufferARB");
    Resolve(qglDeleteBuffersARB, "glDeleteBuffersARB");
    Resolve(qglGenBuffersARB, "glGenBuffersARB");
    Resolve(qglIsBufferARB, "glIsBufferARB");
    Resolve(qglBufferDataARB, "glBufferDataARB");
    Resolve(qglBufferSubDataARB, "glBufferSubDataARB");
    Resolve(qglGetBufferSubDataARB, "glGetBufferSubDataARB");
    Resolve(qglMapBufferARB, "glMapBufferARB");
    Resolve(qglUnmapBufferARB, "glUnmapBufferARB");
    Resolve(qglGetBufferParameterivARB, "glGetBufferParameterivARB");
    Resolve(qglGetBufferPointervARB, "glGetBufferPointervARB");
    // All eleven entry points or no bit: those that did resolve stay set, so callers should test
    // the bit and not a single pointer.
    if (qglBindBufferARB && qglDeleteBuffersARB && qglGenBuffersARB && qglIsBufferARB &&
        qglBufferDataARB && qglBufferSubDataARB && qglGetBufferSubDataARB && qglMapBufferARB &&
        qglUnmapBufferARB && qglGetBufferParameterivARB && qglGetBufferPointervARB)
      extensions |= QGLEXT_VBO;
    else
      qwarn("QOpenGL: ARB_vertex_buffer_object extension found but not all functions resolved");
  }
  // The other extensions with entry points count only when those resolve, so
  // that a caller testing the bit never calls through a null pointer.
  if (has("GL_EXT_framebuffer_object")) {
    Resolve(qglGenFramebuffersEXT, "glGenFramebuffersEXT");
    Resolve(qglBindFramebufferEXT, "glBindFramebufferEXT");
    Resolve(qglGenRenderbuffersEXT, "glGenRenderbuffersEXT");
    Resolve(qglBindRenderbufferEXT, "glBindRenderbufferEXT");
    Resolve(qglRenderbufferStorageEXT, "glRenderbufferStorageEXT");
    Resolve(qglFramebufferTexture2DEXT, "glFramebufferTexture2DEXT");
    Resolve(qglFramebufferRenderbufferEXT, "glFramebufferRenderbufferEXT");
    Resolve(qglCheckFramebufferStatusEXT, "glCheckFramebufferStatusEXT");
    Resolve(qglDeleteFramebuffersEXT, "glDeleteFramebuffersEXT");
    Resolve(qglDeleteRenderbuffersEXT, "glDeleteRenderbuffersEXT");
    Resolve(qglGenerateMipmapEXT, "glGenerateMipmapEXT");
    if (qglGenFramebuffersEXT && qglBindFramebufferEXT && qglGenRenderbuffersEXT &&
        qglBindRenderbufferEXT && qglRenderbufferStorageEXT && qglFramebufferTexture2DEXT &&
        qglFramebufferRenderbufferEXT && qglCheckFramebufferStatusEXT && qglDeleteFramebuffersEXT &&
        qglDeleteRenderbuffersEXT && qglGenerateMipmapEXT)
      extensions |= QGLEXT_FBO;
  }
  if (has("GL_ARB_geometry_shader4")) {
    Resolve(qglProgramParameteriARB, "glProgramParameteriARB");
    if (qglProgramParameteriARB) extensions |= QGLEXT_GEOMETRY_SHADER;
  }
  if (has("GL_EXT_packed_depth_stencil")) extensions |= QGLEXT_PACKED_DEPTH_STENCIL;
  if (has("GL_EXT_framebuffer_multisample")) {
    Resolve(qglRenderbufferStorageMultisampleEXT, "glRenderbufferStorageMultisampleEXT");
    if (qglRenderbufferStorageMultisampleEXT) extensions |= QGLEXT_FBO_MULTISAMPLE;
  }
  if (has("GL_EXT_framebuffer_blit")) {
    Resolve(qglBlitFramebufferEXT, "glBlitFramebufferEXT");
    if (qglBlitFramebufferEXT) extensions |= QGLEXT_FBO_BLIT;
  }
  if (has("GL_NV_framebuffer_multisample_coverage")) {
    Resolve(qglRenderbufferStorageMultisampleCoverageNV,
            "glRenderbufferStorageMultisampleCoverageNV");
    if (qglRenderbufferStorageMultisampleCoverageNV) extensions |= QGLEXT_FBO_COVERAGE;
  }
  // This bit and the blend colour one were set on the extension's name alone; they are taken back
  // here when an entry point is missing.
  if (extensions & QGLEXT_MULTITEXTURE) {
    if (!qglActiveTextureARB || !qglClientActiveTextureARB)
      extensions &= ~static_cast<unsigned>(QGLEXT_MULTITEXTURE);
  }
  if ((extensions & QGLEXT_BLEND_COLOR) && !qglBlendColor)
    extensions &= ~static_cast<unsigned>(QGLEXT_BLEND_COLOR);

  // These are looked up whatever the extension list says and set no bit, so a caller has to test
  // each pointer before use.
  Resolve(qglProgramVertexLimitNV, "glProgramVertexLimitNV");
  Resolve(qglFramebufferTextureEXT, "glFramebufferTextureEXT");
  Resolve(qglFramebufferTextureLayerEXT, "glFramebufferTextureLayerEXT");
  Resolve(qglFramebufferTextureFaceEXT, "glFramebufferTextureFaceEXT");
  stateFlags |= STATE_EXTENSIONS_DONE;
  Resolve(qglTexImage3D, "glTexImage3D");
  Resolve(qglCompressedTexImage2D, "glCompressedTexImage2D");
  Resolve(qglMultiTexCoord3f, "glMultiTexCoord3f");
  Resolve(qglMultiTexCoordPointerEXT, "glMultiTexCoordPointerEXT");

  // Only the first character is compared: "1.5" and an empty text stop here, "2.1" goes on to the
  // shader-era entry points.
  if (!versionText || versionText[0] < '2') return;
  Resolve(qglEnableVertexAttribArrayARB, "glEnableVertexAttribArrayARB");
  Resolve(qglDisableVertexAttribArrayARB, "glDisableVertexAttribArrayARB");
  Resolve(qglVertexAttribPointerARB, "glVertexAttribPointerARB");
  Resolve(qglGetVertexAttribiv, "glGetVertexAttribiv");
  Resolve(qglDrawBuffersARB, "glDrawBuffersARB");
}

// Returns string literals, which the caller must not free. Two of them end in a newline and the
// others do not.
const char* QGLContext::GetFramebufferStatusText(unsigned status) {
  switch (status) {
    case 0x8CD5:
      return "Framebuffer complete";
    case 0x8CD6:
      return "Framebuffer incomplete, duplicate attachment";
    case 0x8CD7:
      return "Framebuffer incomplete, missing attachment";
    case 0x8CD9:
      return "Framebuffer incomplete, attached images must have same dimensions\n";
    case 0x8CDA:
      return "Framebuffer incomplete, attached images must have same format\n";
    case 0x8CDB:
      return "Framebuffer incomplete, missing draw buffer";
    case 0x8CDC:
      return "Framebuffer incomplete, missing read buffer";
    case 0x8CDD:
      return "Unsupported framebuffer format";
    default:
      return "<qopengl:err_unknown>";
  }
}

// Leaves the light model alone when the extension is absent. Separate specular adds the highlight
// after texturing, so that a dark texture does not swallow it; the setting goes to the current
// context.
void QGLContext::SetSeparateSpecular(bool on) {
  if (!HasExtension(QGLEXT_SEPARATE_SPECULAR)) return;
  glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, on ? GL_SEPARATE_SPECULAR_COLOR : GL_SINGLE_COLOR);
}

void QGLContext::SetMaxAnisotropy(float value) {
  (void)value;
}
