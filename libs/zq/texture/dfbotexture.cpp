/*
 * Builds, resolves and draws off-screen render targets. The setters only record wishes; Create
 * turns them into GL objects, lowering what the driver cannot do, and from then on a nonzero
 * frameBuffer marks the target as created. Without multisampling, drawing goes straight into the
 * textures of frameBuffer. With it, frameBuffer holds render buffers, the textures hang on
 * resolveFrameBuffer, and Resolve has to run before Paint can show new drawing. DestroyObjects
 * serves both the destructor and a failed Create, and returns the object to its state before
 * creation.
 */
#include "zq/texture/dfbotexture.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "naxo/app/qglcontext.h"
#include "naxo/app/qopengl.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qrect.h"
#include "zq/texture/zqbuild.h"

namespace {

// The context's record of bound targets must not keep a deleted one, and
// the GL bindings of other targets must survive.
void UnbindFromContext(QGLContext* context, QGLFramebuffer* target) {
  // The names are read before the record is touched, because the bind calls below may change them.
  // Putting a record back with 0 may also bind a different name than a multisampled target had, so
  // the exact one is bound again afterwards.
  GLint readName = 0;
  GLint drawName = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING_EXT, &readName);
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING_EXT, &drawName);
  // Binding null hands back the previous record. If that was the target, null simply stays in
  // place.
  QGLFramebuffer* read = context->BindReadFramebuffer(nullptr, 0);
  if (read != target) {
    context->BindReadFramebuffer(read, 0);
    if (qglBindFramebufferEXT) qglBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, readName);
  }
  QGLFramebuffer* draw = context->BindDrawFramebuffer(nullptr, 0);
  if (draw != target) {
    context->BindDrawFramebuffer(draw, 0);
    if (qglBindFramebufferEXT) qglBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, drawName);
  }
}

// Sets the outputs of the frame buffer now bound. GL keeps this choice per frame buffer object, so
// Create calls it once for each one it makes. Count 3 selects attachments 0, 1 and 2; without
// qglDrawBuffersARB only attachment 0 receives drawing.
void SetDrawBuffers(int count) {
  if (count <= 0) {
    // With no colour attachment, a draw or read buffer still naming one would make the frame
    // buffer incomplete under the EXT rules.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    return;
  }
  GLenum buffers[DFBOTexture::kMaxColorBuffers];
  for (int i = 0; i < count; i++)
    buffers[i] = GL_COLOR_ATTACHMENT0_EXT + i;
  if (qglDrawBuffersARB)
    qglDrawBuffersARB(count, buffers);
  else
    glDrawBuffer(buffers[0]);
}

bool CheckStatus(const char* label) {
  const GLenum status = qglCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
  if (status == GL_FRAMEBUFFER_COMPLETE_EXT) return true;
  qerr("%s; frameBuffer status not complete (%s)", label,
       QGLContext::GetFramebufferStatusText(status));
  return false;
}

}  // namespace

// Makes no GL calls, so a target can be constructed and configured before a context is current;
// Create is the first to need one.
DFBOTexture::DFBOTexture(int w, int h, int sampleCount, int coverageSampleCount)
    : samples(sampleCount),
      coverageSamples(coverageSampleCount),
      width(w),
      height(h),
      internalFormat(GL_RGBA8),
      format(GL_RGBA),
      filter(GL_LINEAR) {
  qdbg("DFBOTexture ctor (%dx%d, %d samples)\n", width, height, samples);
}

DFBOTexture::~DFBOTexture() {
  DestroyObjects();
}

// Safe to repeat: names that are 0 are skipped, and clearing them makes IsCreated false, so the
// setters work again and Create may be retried.
void DFBOTexture::DestroyObjects() {
  QGLContext* context = QCurrentGLContext();
  // Without a current context the names cannot be deleted; they went with it.
  if (context && qglDeleteFramebuffersEXT) {
    // Done first, while the names still exist and the context's record can be compared with this
    // object.
    UnbindFromContext(context, this);
    for (unsigned& t : colorTextures) {
      if (t) glDeleteTextures(1, &t);
    }
    for (unsigned& r : colorRenderBuffers) {
      if (r) qglDeleteRenderbuffersEXT(1, &r);
    }
    if (depthRenderBuffer) qglDeleteRenderbuffersEXT(1, &depthRenderBuffer);
    if (depthTexture) glDeleteTextures(1, &depthTexture);
    if (frameBuffer) qglDeleteFramebuffersEXT(1, &frameBuffer);
    if (resolveFrameBuffer) qglDeleteFramebuffersEXT(1, &resolveFrameBuffer);
  }
  for (unsigned& t : colorTextures)
    t = 0;
  for (unsigned& r : colorRenderBuffers)
    r = 0;
  depthRenderBuffer = 0;
  depthTexture = 0;
  frameBuffer = 0;
  resolveFrameBuffer = 0;
}

void DFBOTexture::SetInternalFormat(int glFormat) {
  if (IsCreated()) {
    qerr("DFBOTexture:SetInternalFormat(); FBO already created");
    return;
  }
  // Used for the colour textures and for the multisampled colour buffers alike, so that the two
  // match when resolved.
  internalFormat = glFormat;
}

void DFBOTexture::SetType(int glFormat) {
  if (IsCreated()) {
    qerr("DFBOTexture:SetType(); FBO already created");
    return;
  }
  // The layout of the source pixels. Create uploads none, but GL still checks that it can be
  // combined with the internal format.
  format = glFormat;
}

void DFBOTexture::SetFiltering(int glFilter) {
  if (IsCreated()) {
    qerr("DFBOTexture:SetFiltering(); FBO already created");
    return;
  }
  // Serves both magnifying and minifying. The textures have level 0 only, so a mipmap filter would
  // leave them incomplete.
  filter = glFilter;
}

void DFBOTexture::NoDepthBuffer() {
  if (IsCreated()) {
    qerr("DFBOTexture:NoDepthBuffer(); FBO already created");
    return;
  }
  // This also rules out a stencil buffer, since Create attaches stencil only together with depth.
  flags &= ~DEPTH;
}

void DFBOTexture::EnableStencilBuffer(bool on) {
  if (IsCreated()) {
    qerr("DFBOTexture:EnableStencilBuffer(); FBO already created");
    return;
  }
  if (on)
    flags |= STENCIL;
  else
    flags &= ~STENCIL;
}

void DFBOTexture::SetColorBufferCount(int count) {
  if (IsCreated()) {
    qerr("DFBOTexture:SetColorBufferCount(); FBO already created");
    return;
  }
  // A target without colour buffers is the simulator's alone.
  const int fewest = zqGetBuild() == ZQBuild::Simulator ? 0 : 1;
  if (count < fewest || count > kMaxColorBuffers) return;
  colorBufferCount = static_cast<short>(count);
}

bool DFBOTexture::CheckSize(const char* caller) const {
  GLint maxTexture = 0;
  GLint maxRender = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE_EXT, &maxRender);
  // The smaller limit counts, as a target may need both textures and render buffers: with 8192 for
  // textures and 4096 for render buffers, a width of 5000 is refused. A render buffer limit of 0
  // is ignored.
  const int limit = maxRender > 0 && maxRender < maxTexture ? maxRender : maxTexture;
  if (width <= 0 || height <= 0 || width > limit || height > limit) {
    qerr("%s; size %dx%d not supported (1..%d)", caller, width, height, limit);
    return false;
  }
  return true;
}

bool DFBOTexture::Create() {
  if (IsCreated()) {
    qwarn("DFBOTexture:Create(); FBO already created");
    return true;
  }
  QGLContext* context = QCurrentGLContext();
  if (!context || !context->HasExtension(QGLEXT_FBO)) {
    qerr("DFBOTexture:Create(); OpenGL driver does not support GL_EXT_framebuffer_object");
    return false;
  }
  // The sizes come from the settings; an empty or oversized target would
  // be incomplete and never show anything.
  if (!CheckSize("DFBOTexture:Create()")) return false;
  QCheckGLErrors("pre DFBOTexture ctor");
  const bool coverage = context->HasExtension(QGLEXT_FBO_COVERAGE);
  GLint oldRead = 0;
  GLint oldDraw = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING_EXT, &oldRead);
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING_EXT, &oldDraw);

  qglGenFramebuffersEXT(1, &frameBuffer);
  qglBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frameBuffer);

  // Stencil shares one packed image with depth, so without that format it is dropped and the
  // target is made with depth alone. GetFlags then shows what was really made.
  if ((flags & STENCIL) && !context->HasExtension(QGLEXT_PACKED_DEPTH_STENCIL)) {
    qerr("DFBOTexture: no EXT_packet_depth_stencil extension - won't create stencil buffer");
    flags &= ~STENCIL;
  }
  const bool depth = (flags & DEPTH) != 0;
  const bool stencil = (flags & STENCIL) != 0;
  if (samples > 0) {
    if (!context->HasExtension(QGLEXT_FBO_MULTISAMPLE) || !context->HasExtension(QGLEXT_FBO_BLIT)) {
      qerr(
          "DFBOTexture: multisampled FBO's not supported on your card; setting samples to 0 "
          "(renderer.motion_blur.samples)");
      samples = 0;
    } else {
      GLint maxSamples = 0;
      glGetIntegerv(GL_MAX_SAMPLES_EXT, &maxSamples);
      // A request for 8 samples on a driver that offers 4 continues with 4. Should the driver
      // report 0, the target takes the single-sampled path below.
      if (maxSamples < samples) {
        qwarn("DFBOTexture: your hardware only supports %d samples; reducing requested %d",
              maxSamples, samples);
        samples = maxSamples;
      }
    }
  }
  // Decided after samples has its final value. With 4 samples and 16 coverage samples the coverage
  // storage is used; with 4 and 0 the plain multisampled one.
  const bool useCoverage = coverage && coverageSamples >= samples;
  auto storage = [&](GLenum fmt) {
    if (useCoverage)
      qglRenderbufferStorageMultisampleCoverageNV(GL_RENDERBUFFER_EXT, coverageSamples, samples,
                                                  fmt, width, height);
    else
      qglRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER_EXT, samples, fmt, width, height);
  };

  if (samples > 0) {
    // Drawing goes to multisampled render buffers; the textures live in the
    // resolve frame buffer.
    if (depth) {
      qglGenRenderbuffersEXT(1, &depthRenderBuffer);
      qglBindRenderbufferEXT(GL_RENDERBUFFER_EXT, depthRenderBuffer);
      // The same format as the depth texture made further down; a depth blit in Resolve requires
      // the two to match.
      storage(stencil ? GL_DEPTH24_STENCIL8_EXT : GL_DEPTH_COMPONENT24);
      qglFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT,
                                    GL_RENDERBUFFER_EXT, depthRenderBuffer);
      if (stencil)
        qglFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT,
                                      GL_RENDERBUFFER_EXT, depthRenderBuffer);
    }
    for (int i = 0; i < colorBufferCount; i++) {
      qglGenRenderbuffersEXT(1, &colorRenderBuffers[i]);
      qglBindRenderbufferEXT(GL_RENDERBUFFER_EXT, colorRenderBuffers[i]);
      storage(static_cast<GLenum>(internalFormat));
      qglFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT + i,
                                    GL_RENDERBUFFER_EXT, colorRenderBuffers[i]);
    }
    SetDrawBuffers(colorBufferCount);
    qglBindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    qglGenFramebuffersEXT(1, &resolveFrameBuffer);
    // From here on the resolve frame buffer is the bound one, so the textures below attach to it.
    // Without multisampling, frameBuffer is still bound and receives them itself.
    qglBindFramebufferEXT(GL_FRAMEBUFFER_EXT, resolveFrameBuffer);
  }

  for (int i = 0; i < colorBufferCount; i++) {
    glGenTextures(1, &colorTextures[i]);
    glBindTexture(GL_TEXTURE_2D, colorTextures[i]);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, static_cast<GLenum>(format),
                 GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    qglFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT + i, GL_TEXTURE_2D,
                               colorTextures[i], 0);
  }
  SetDrawBuffers(colorBufferCount);

  if (depth) {
    glGenTextures(1, &depthTexture);
    glBindTexture(GL_TEXTURE_2D, depthTexture);
    // A packed depth-stencil texture takes its own source format.
    if (stencil)
      glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH24_STENCIL8_EXT, width, height, 0,
                   GL_DEPTH_STENCIL_EXT, GL_UNSIGNED_INT_24_8_EXT, nullptr);
    else
      glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width, height, 0, GL_DEPTH_COMPONENT,
                   GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    // Sampling the depth texture gives the depth value in all four channels.
    glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_TEXTURE_MODE, GL_INTENSITY);
    qglFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D,
                               depthTexture, 0);
    if (stencil)
      qglFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_TEXTURE_2D,
                                 depthTexture, 0);
  }

  // An incomplete target cannot be drawn into: it fails, so that the caller
  // takes its fall-back rather than rendering into nothing.
  bool complete = CheckStatus("DFBOTexture");
  // The check above covered the resolve frame buffer; the multisampled one must be complete as
  // well. It stays bound, so the clear below reaches the buffers that are drawn into, not the
  // textures.
  if (complete && samples > 0) {
    qglBindFramebufferEXT(GL_FRAMEBUFFER_EXT, frameBuffer);
    complete = CheckStatus("DFBOTexture");
  }
  if (complete) {
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }
  qglBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, oldRead);
  qglBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, oldDraw);
  glBindTexture(GL_TEXTURE_2D, 0);
  QCheckGLErrors("DFBOTexture ctor");
  // Runs after the old bindings are back, so the names being deleted are no longer bound by this
  // method.
  if (!complete) DestroyObjects();
  return complete;
}

void DFBOTexture::Resolve() {
  if (samples <= 0 || !IsCreated() || !qglBlitFramebufferEXT) return;
  QGLContext* context = QCurrentGLContext();
  if (!context) return;
  GLint oldRead = 0;
  GLint oldDraw = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING_EXT, &oldRead);
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING_EXT, &oldDraw);
  // The source is the multisampled frame buffer, the destination the one holding the textures. The
  // previous records are kept for the end.
  QGLFramebuffer* read = context->BindReadFramebuffer(this, 1);
  QGLFramebuffer* draw = context->BindDrawFramebuffer(this, 0);
  for (int i = 0; i < colorBufferCount; i++) {
    GLbitfield mask = GL_COLOR_BUFFER_BIT;
    // Depth is copied once, with the first colour buffer; repeating it for the others would gain
    // nothing. Stencil is not copied.
    if (i == 0 && depthTexture) mask |= GL_DEPTH_BUFFER_BIT;
    // A blit reads one colour buffer, so each attachment is paired with its own number in a
    // separate pass. Both calls change state of the frame buffer bound for that use, so the draw
    // buffer list that Create gave the multisampled one is untouched.
    glReadBuffer(GL_COLOR_ATTACHMENT0_EXT + i);
    glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT + i);
    // Both rectangles are equal because a multisampled source cannot be scaled in a blit, and a
    // depth copy allows only GL_NEAREST.
    qglBlitFramebufferEXT(0, 0, width, height, 0, 0, width, height, mask, GL_NEAREST);
  }
  // The records go back to the previous targets, the bindings to the exact
  // names they had (a multisampled target may have been bound either way).
  context->BindReadFramebuffer(read, 0);
  context->BindDrawFramebuffer(draw, 0);
  qglBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, oldRead);
  qglBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, oldDraw);
}

// Draws with the fixed-function pipeline and leaves blending, culling, the depth test and the
// texture environment as set here, so later drawing must choose its own. A colour buffer without a
// texture gives an untextured rectangle.
void DFBOTexture::Paint(const QRect& rect, float opacity, DFBOTexture* second, bool resolveFirst,
                        int colorBuffer) {
  if (resolveFirst) Resolve();
  const unsigned texture = GetColorTexture(colorBuffer);
  // resolveFirst concerns this target only; a multisampled second one must have been resolved by
  // the caller.
  const unsigned secondTexture = second ? second->GetColorTexture(0) : 0;
  if (qglActiveTextureARB) qglActiveTextureARB(GL_TEXTURE0);
  if (texture) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_TEXTURE_2D);
  } else {
    glDisable(GL_TEXTURE_2D);
  }
  if (qglActiveTextureARB) {
    qglActiveTextureARB(GL_TEXTURE1);
    if (secondTexture) {
      glBindTexture(GL_TEXTURE_2D, secondTexture);
      glEnable(GL_TEXTURE_2D);
    } else {
      glDisable(GL_TEXTURE_2D);
    }
    qglActiveTextureARB(GL_TEXTURE0);
  }
  glDisable(GL_BLEND);
  // At full opacity the texture replaces the current colour, so neither that colour nor lighting
  // matters. Otherwise the texture is multiplied by white with the given alpha: 0.25 blends a
  // quarter of an opaque picture over what is there.
  if (opacity == 1.0f) {
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  } else {
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glColor4f(1.0f, 1.0f, 1.0f, opacity);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  }
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  const float cx = static_cast<float>(rect.x + rect.width / 2);
  const float cy = static_cast<float>(rect.y + rect.height / 2);
  const float hw = 0.5f * static_cast<float>(rect.width);
  const float hh = 0.5f * static_cast<float>(rect.height);
  // Each row holds the x and y side of the centre, then the texture coordinates. With x 100 and
  // width 200, cx is 200 and hw 100, so the corners lie at 300 and 100. Texture row 0 lands on the
  // smaller y.
  static constexpr float kCorners[4][4] = {
      {1, -1, 1, 0}, {-1, -1, 0, 0}, {-1, 1, 0, 1}, {1, 1, 1, 1}};
  glBegin(GL_QUADS);
  for (const auto& c : kCorners) {
    glTexCoord2f(c[2], c[3]);
    glVertex3f(cx + hw * c[0], cy + hh * c[1], 0.0f);
  }
  glEnd();
  // Unit 1 is switched off again, or the second picture would also cover whatever is drawn next;
  // unit 0 ends up active.
  if (secondTexture && qglActiveTextureARB) {
    qglActiveTextureARB(GL_TEXTURE1);
    glDisable(GL_TEXTURE_2D);
    qglActiveTextureARB(GL_TEXTURE0);
  }
}
