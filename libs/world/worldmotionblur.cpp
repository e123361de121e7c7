/*
 * Mixes successive rendered frames into one picture, with the current method number deciding which
 * hook does the work. BeginFrame redirects drawing into an offscreen target for the framebuffer
 * method, Step blends after the scene is drawn, and PresentGate tells the caller whether the
 * picture is ready to show. SetViewRect supplies the sizes from which targets, bitmaps and copy
 * textures are made, so several of them come into being only after it has run. The full-screen
 * passes share one quad helper that saves and restores GL state and matrices around itself. A
 * resource that can't be created turns its method off or drops that effect.
 */
#include "world/worldmotionblur.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>

#include "naxo/app/qbitmap.h"
#include "naxo/app/qopengl.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qsystem.h"
#include "world/worldrenderer.h"
#include "zq/shader/dgpushadermanager.h"
#include "platform/gpuprog/gpuprog.h"
#include "world/worldscene.h"
#include "zq/screen/ddistorter.h"
#include "zq/screen/dedgeblend.h"
#include "zq/screen/dmasker.h"
#include "zq/shader/dgpushader.h"
#include "zq/texture/dbitmaptexture.h"
#include "zq/texture/dfbotexture.h"

namespace {

// Doubles from 1 until v is reached, so 800 gives 1024 and 1024 stays 1024. Zero and negative
// sizes give 0, which Feedback takes as nothing to do. The bound of 1 << 30 ends the loop before
// the shift could overflow an int.
int PowerOfTwoAtLeast(int v) {
  int p = 1;
  while (p < v && p < (1 << 30))
    p <<= 1;
  return v > 0 ? p : 0;
}

// Draws texture tex over the current viewport, tinted, in a state of its own
// that leaves the GL state (and so the renderer's mirror of it) as it was.
void DrawOverViewport(unsigned tex, float r, float g, float b, float a, bool blend, GLenum src,
                      GLenum dst) {
  // Saves the enables, the blend function, the texture bindings, the active unit and the matrix
  // mode in one go. Matrix contents are not part of the attribute stack, which is why the matrices
  // are pushed and popped separately inside this pair.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_LIGHTING);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_FOG);
  if (blend) {
    glEnable(GL_BLEND);
    glBlendFunc(src, dst);
  } else {
    glDisable(GL_BLEND);
  }
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, tex);
  // Modulation multiplies each texel by the colour set below, which is how callers pass a weight
  // or an opacity. A colour of 0.25 in all four components adds a quarter of the frame under
  // GL_ONE, GL_ONE.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  WorldPushFullScreenMatrices();
  glColor4f(r, g, b, a);
  WorldDrawUnitQuad();
  WorldPopFullScreenMatrices();
  glPopAttrib();
}

// The framebuffer binding is not covered by glPushAttrib, so Accumulate asks for it here and binds
// it again by hand.
GLuint CurrentFramebuffer() {
  GLint fb = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &fb);
  return static_cast<GLuint>(fb);
}

}  // namespace

void WorldPushFullScreenMatrices() {
  glMatrixMode(GL_TEXTURE);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, 1, 0, 1, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
}

void WorldPopFullScreenMatrices() {
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_TEXTURE);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

void WorldDrawUnitQuad() {
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(0, 0);
  glTexCoord2f(1, 0);
  glVertex2f(1, 0);
  glTexCoord2f(1, 1);
  glVertex2f(1, 1);
  glTexCoord2f(0, 1);
  glVertex2f(0, 1);
  glEnd();
}

WorldMotionBlur::WorldMotionBlur(WorldRenderer* r) : renderer(r) {}

WorldMotionBlur::~WorldMotionBlur() {
  // Program number 0 stands for no filter loaded, so only positive numbers are handed back to the
  // manager.
  if (filterProgram1 > 0) zqGetGPUShaderManager()->Release(filterProgram1);
  if (filterProgram2 > 0) zqGetGPUShaderManager()->Release(filterProgram2);
  if (copyTexture) glDeleteTextures(1, &copyTexture);
}

void WorldMotionBlur::LoadSettings(const QInfo* ini, const char* prefix) {
  char key[256];
  const char* p = prefix ? prefix : "renderer.motion_blur";
  // Every call writes into the same key buffer and returns it, so a returned path must be used
  // before the next call overwrites it.
  auto path = [&](const char* suffix) {
    snprintf(key, sizeof key, "%s.%s", p, suffix);
    return key;
  };
  int m = ini ? ini->GetInt(path("method"), 0) : 0;
  const bool gpu = renderer && renderer->UsesGPUPrograms();
  // Step composites the offscreen target only when GPU programs are in use. Without them the
  // frames drawn into the target would not reach the window, so the method falls back to none.
  if (m == METHOD_FBO && !gpu) {
    qlog("%s is set to %d, but this Tovik executable doesn't support Cg - not using FBO's.",
         path("method"), m);
    m = METHOD_NONE;
  }
  // Without settings the members keep their defaults, and neither a distorter nor a masker is
  // made, so their getters return null.
  if (!ini) {
    SetMethod(m);
    return;
  }
  passes = ini->GetInt(path("passes"), 0);
  blurAlpha = configuredBlurAlpha = ini->GetFloat(path("blur_alpha"), 0.5f);
  ini->GetString(path("fs_filter1"), &filter1, "");
  ini->GetString(path("fs_filter2"), &filter2, "");
  samples = ini->GetInt(path("samples"), 0);
  coverageSamples = ini->GetInt(path("coverage_samples"), 16);
  fboWidth = ini->GetInt(path("fbo_width"), 0);
  fboHeight = ini->GetInt(path("fbo_height"), 0);
  wantVelocityMap = ini->GetBool(path("velocity_map"), false);
  viewWidthScale = ini->GetFloat(path("view_width_scale"), 1.0f);
  accumFactor = ini->GetFloat(path("accum_factor"), 1.0f);
  distorter = std::make_unique<DDistorter>();
  distorter->LoadSettings(ini, path("distorter"));
  if (distorter->IsEnabled()) distorter->Generate();
  masker = std::make_unique<DMasker>();
  masker->LoadSettings(ini, path("masker"));
  masker->LoadImage();
  // The velocity target needs an explicit size from the settings, as it is not derived from the
  // view. If creation fails the pointer is cleared, and Composite then leaves texture unit 1
  // alone.
  if (wantVelocityMap && m == METHOD_FBO && fboWidth > 0 && fboHeight > 0) {
    velocityTarget = std::make_unique<DFBOTexture>(fboWidth, fboHeight, 0, 16);
    velocityTarget->SetInternalFormat(GL_RGBA8);
    if (!velocityTarget->Create()) velocityTarget.reset();
  }
  // Comes last because SetMethod may build the render targets at once, and it reads the sizes,
  // sample counts and filter names loaded above.
  SetMethod(m);
}

void WorldMotionBlur::SetMethod(int m) {
  if (m < 0 || m > kMaxMethod) {
    qwarn("WorldMotionBlur:SetMethod(%d) out of range 0..%d", m, kMaxMethod);
    return;
  }
  method = m;
  // Restarts the gathering, so that the next accumulated frame clears the float target first
  // instead of adding to a half-finished sum.
  passCounter = 0;
  // An existing target is kept, even while another method is selected, so switching back to the
  // framebuffer method reuses it.
  if (method != METHOD_FBO || mainTarget) return;
  if (!qglBindFramebufferEXT) {
    qwarn("WorldMotionBlur: method FBO (%d) not supported; no OpenGL EXT_framebuffer_object "
          "extension",
          METHOD_FBO);
    method = METHOD_NONE;
    return;
  }
  // A configured size wins over the view's, separately for width and height. With neither known
  // the method stays selected without a target, and SetViewRect calls in again once it has stored
  // a size.
  const int w = fboWidth > 0 ? fboWidth : view[2];
  const int h = fboHeight > 0 ? fboHeight : view[3];
  if (w <= 0 || h <= 0) return;  // made once the view's size is known
  mainTarget = std::make_unique<DFBOTexture>(w, h, samples, coverageSamples);
  // Auto exposure gets a 16-bit float colour format, which can hold values above 1 that an 8-bit
  // target would cut off.
  if (renderer && (renderer->GetFlags() & WorldRenderer::AUTO_EXPOSURE))
    mainTarget->SetInternalFormat(GL_RGBA16F_ARB);
  mainTarget->EnableStencilBuffer(true);
  if (!mainTarget->Create()) {
    mainTarget.reset();
    method = METHOD_NONE;
    return;
  }
  // Joins the shader folder and the name with a slash and stores the loaded program's number. An
  // empty name or a missing file leaves the number at 0, which the users of the program take as no
  // filter.
  auto load = [&](const qstring& name, int* program) {
    if (name.IsEmpty()) return;
    qstring file(renderer ? renderer->GetFullscreenShaderPath() : "");
    file += "/";
    file += name;
    if (QFileExists(file.cstr()))
      *program = zqGetGPUShaderManager()->LoadFragmentShader(file.cstr());
    else
      qwarn("WorldMotionBlur: requested full-screen dev filter (%s) but not found", file.cstr());
  };
  load(filter1, &filterProgram1);
  if (!filter2.IsEmpty()) {
    secondTarget = std::make_unique<DFBOTexture>(w, h, samples, coverageSamples);
    if (!secondTarget->Create()) secondTarget.reset();
    load(filter2, &filterProgram2);
  }
}

void WorldMotionBlur::AdaptToFrameRate(float fps) {
  if (method != METHOD_FBO) return;
  // With 0.5 configured, 60 fps gives 0.5 x 60 x 0.01 = 0.3, and from 100 fps up the configured
  // 0.5 applies. Composite keeps this share of the old picture, so slower frame rates keep less of
  // it. The cap of 0.99 leaves at least a hundredth for the new frame.
  blurAlpha = std::min({configuredBlurAlpha, configuredBlurAlpha * fps * 0.01f, 0.99f});
}

void WorldMotionBlur::SetViewRect(int x, int y, int w, int h) {
  view[0] = x;
  view[1] = y;
  view[2] = w;
  view[3] = h;
  // Feedback has the renderer draw into a power-of-two rectangle at the origin, matching its copy
  // texture: a view of 800x600 gives 1024x1024. The other methods draw straight into the view
  // rectangle.
  if (method == METHOD_FEEDBACK) {
    render[0] = render[1] = 0;
    render[2] = PowerOfTwoAtLeast(w);
    render[3] = PowerOfTwoAtLeast(h);
  } else {
    std::copy(view, view + 4, render);
  }
  // Must follow the assignments to view, because SetMethod sizes the target from them when the
  // settings give no size.
  if (method == METHOD_FBO && !mainTarget) SetMethod(METHOD_FBO);
  if (method == METHOD_SOFTWARE && !first && w == kSoftwareWidth && h > 0) {
    first = std::make_unique<QBitMap>(32, w, h);
    second = std::make_unique<QBitMap>(32, w, h);
  }
}

void WorldMotionBlur::BeginFrame() {
  if (method == METHOD_FBO && mainTarget && qglBindFramebufferEXT)
    qglBindFramebufferEXT(GL_FRAMEBUFFER_EXT, mainTarget->GetFrameBuffer());
}

void WorldMotionBlur::Step() {
  if (method == METHOD_FEEDBACK) Feedback();
  if (method == METHOD_FBO) {
    // Framebuffer 0 is the window's own. It has to be bound before Composite, which would
    // otherwise draw the target's texture into the target itself.
    if (qglBindFramebufferEXT) qglBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    if (renderer && renderer->UsesGPUPrograms()) Composite();
  }
}

bool WorldMotionBlur::PresentGate() {
  if (method == METHOD_ACCUMULATE) {
    if (passes <= 1) return true;
    // With 4 passes and a factor of 1, four calls each add their frame at weight 0.25 and return
    // false. The fifth call draws the sum over the view, resets the counter and returns true. If
    // accumulating fails, the frame is shown unblurred rather than held back.
    if (passCounter < passes) {
      if (!Accumulate(passCounter == 0, accumFactor / static_cast<float>(passes))) return true;
      passCounter++;
      return false;
    }
    ReturnAccumulation(1.0f);
    passCounter = 0;
    return true;
  }
  if (method == METHOD_SOFTWARE) return SoftwareBlend();
  return true;
}

bool WorldMotionBlur::Accumulate(bool load, float weight) {
  const int w = view[2], h = view[3];
  if (w <= 0 || h <= 0 || !qglBindFramebufferEXT) return false;
  if (!accumTarget || accumTarget->GetWidth() != w || accumTarget->GetHeight() != h) {
    accumTarget = std::make_unique<DFBOTexture>(w, h, 0, 16);
    // 32-bit float components keep the small weighted additions from being rounded to 8-bit steps,
    // and no depth buffer is needed for drawing a flat quad.
    accumTarget->SetInternalFormat(GL_RGBA32F_ARB);
    accumTarget->NoDepthBuffer();
    accumTarget->SetFiltering(GL_NEAREST);
    if (!accumTarget->Create()) {
      qwarn("WorldMotionBlur: no float render target for accumulating frames; method 1 off");
      accumTarget.reset();
      method = METHOD_NONE;
      return false;
    }
  }
  MakeCopyTexture(w, h, GL_NEAREST);
  glPushAttrib(GL_TEXTURE_BIT | GL_VIEWPORT_BIT | GL_COLOR_BUFFER_BIT);
  glBindTexture(GL_TEXTURE_2D, copyTexture);
  // Reads from the framebuffer bound at this moment, so it must run before the accumulation target
  // is bound.
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, view[0], view[1], w, h);
  const GLuint previous = CurrentFramebuffer();
  qglBindFramebufferEXT(GL_FRAMEBUFFER_EXT, accumTarget->GetFrameBuffer());
  glViewport(0, 0, w, h);
  if (load) {
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // The weight is already in the colour, and GL_ONE, GL_ONE adds the result to what the target
  // holds. Weights of 0.25 over four frames thus sum to their average.
  DrawOverViewport(copyTexture, weight, weight, weight, weight, true, GL_ONE, GL_ONE);
  qglBindFramebufferEXT(GL_FRAMEBUFFER_EXT, previous);
  glPopAttrib();
  return true;
}

void WorldMotionBlur::MakeCopyTexture(int w, int h, int filter) {
  // Storage is reallocated only when the size changes, so calling this for every frame is cheap
  // and keeps the contents, on which Feedback relies for its history.
  if (copyTexture && copyWidth == w && copyHeight == h) return;
  if (!copyTexture) glGenTextures(1, &copyTexture);
  glPushAttrib(GL_TEXTURE_BIT);
  glBindTexture(GL_TEXTURE_2D, copyTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glPopAttrib();
  copyWidth = w;
  copyHeight = h;
}

void WorldMotionBlur::ReturnAccumulation(float factor) {
  if (!accumTarget) return;
  glPushAttrib(GL_VIEWPORT_BIT);
  glViewport(view[0], view[1], view[2], view[3]);
  // Blending is off, so the sum replaces the picture in the view. The weights were applied while
  // adding, hence a factor of 1 shows the average as it is.
  DrawOverViewport(accumTarget->GetColorTexture(0), factor, factor, factor, factor, false, GL_ONE,
                   GL_ZERO);
  glPopAttrib();
}

void WorldMotionBlur::Feedback() {
  const int w = render[2], h = render[3];
  if (w <= 0 || h <= 0) return;
  MakeCopyTexture(w, h, GL_LINEAR);
  glPushAttrib(GL_VIEWPORT_BIT | GL_TEXTURE_BIT);
  glViewport(0, 0, w, h);
  // Lays the earlier result over the new frame with opacity blurAlpha. At 0.5 the new frame counts
  // for 0.5, the one before for 0.25 and the next older for 0.125.
  DrawOverViewport(copyTexture, 1, 1, 1, blurAlpha, true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glBindTexture(GL_TEXTURE_2D, copyTexture);
  // Stores the blended picture as the history for the next call. This has to happen before the
  // final draw, which overwrites the same framebuffer with a version scaled to the view.
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, w, h);
  glViewport(view[0], view[1], view[2], view[3]);
  DrawOverViewport(copyTexture, 1, 1, 1, 1, false, GL_ONE, GL_ZERO);
  glPopAttrib();
}

bool WorldMotionBlur::SoftwareBlend() {
  if (!first || view[2] != kSoftwareWidth) return true;
  static int counter = 0;  // shared by every instance, as the frames are
  qdbg("AFBM: viewRect %dx%d\n", view[2], view[3]);
  const int w = first->GetWidth(), h = first->GetHeight();
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // The first frame of a group goes straight into the first bitmap, and the next two go through
  // the second and are merged into the first. The third call draws the result and returns true,
  // while the first two return false.
  QBitMap* target = counter == 0 ? first.get() : second.get();
  glReadPixels(view[0], view[1], w, h, GL_RGBA, GL_UNSIGNED_BYTE, target->GetBuffer());
  if (counter > 0) first->Accumulate(second.get(), 4);
  bool complete = false;
  if (++counter == 3) {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    // The inner push covers the viewport alone, so popping it keeps the raster position set in
    // between. The outer push puts the raster position back after the pixels are drawn.
    glPushAttrib(GL_VIEWPORT_BIT);
    glViewport(view[0], view[1], w, h);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // With identity matrices, (-1, -1) is the lower left corner of the viewport, where
    // glDrawPixels starts its image.
    glRasterPos2f(-1, -1);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
    glDrawPixels(w, h, GL_RGBA, GL_UNSIGNED_BYTE, first->GetBuffer());
    glPopAttrib();
    counter = 0;
    complete = true;
  }
  glPopClientAttrib();
  return complete;
}

void WorldMotionBlur::Composite() {
  if (!mainTarget) return;
  // Only the width is scaled: a view of 800 and a scale of 0.5 cover 400 pixels of the window.
  const int w = static_cast<int>(static_cast<float>(view[2]) * viewWidthScale);
  glPushAttrib(GL_VIEWPORT_BIT);
  glViewport(0, 0, w, view[3]);
  DGPUShaderManager* programs = zqGetGPUShaderManager();
  if (filterProgram1 > 0) {
    DGPUShader* filter = programs->GetGPUShader(filterProgram1);
    GpProgram* program = filter ? filter->GetProgram() : nullptr;
    const WorldScene* scene = renderer ? renderer->GetScene() : nullptr;
    auto set = [&](const char* name, float v) {
      // A missing program or a parameter the filter doesn't declare is skipped, so a filter may
      // use any subset of these inputs.
      if (GpParameter* param = program ? gpGetNamedParameter(program, name) : nullptr)
        gpSetParameter1f(param, v);
    };
    // GLSL samplers name their units: the frame, the velocity map, the
    // warp's lookup and the mask.
    auto unit = [&](const char* name, int u) {
      if (GpParameter* param = program ? gpGetNamedParameter(program, name) : nullptr)
        gpSetParameter1i(param, u);
    };
    unit("sceneTexture", 0);
    unit("velocityMap", 1);
    unit("distortMap", 2);
    unit("maskMap", 3);
    set("distortEnable",
        distorter && distorter->IsEnabled() && distorter->GetTexture() ? 1.0f : 0.0f);
    set("maskEnable", masker && masker->IsEnabled() && masker->GetTexture() ? 1.0f : 0.0f);
    if (scene) {
      set("exposure", scene->GetExposure().value);
      if (const DEdgeBlend* blend = scene->GetEdgeBlend()) {
        set("edgeBlendP", blend->p);
        set("edgeBlendGamma", blend->gamma);
      }
    }
    programs->Bind(filterProgram1);
  }
  // The filter reads the velocity map from unit 1 and the warp's lookup after it.
  glPushAttrib(GL_TEXTURE_BIT);
  if (velocityTarget) {
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, velocityTarget->GetColorTexture(0));
  }
  if (distorter && distorter->IsEnabled() && distorter->GetTexture()) {
    glActiveTexture(GL_TEXTURE2);
    distorter->GetTexture()->Select();
  }
  if (masker && masker->IsEnabled() && masker->GetTexture()) {
    glActiveTexture(GL_TEXTURE3);
    masker->GetTexture()->Select();
  }
  // Back to unit 0 after the lookups are bound on the higher units. The enclosing push restores
  // the bindings and the active unit afterwards.
  glActiveTexture(GL_TEXTURE0);
  // The new frame goes over the window's content with opacity 1 - blurAlpha, so a blurAlpha of 0.3
  // mixes 70% new with 30% old. The filter must still be bound here and is unbound only after the
  // draw.
  DrawOverViewport(mainTarget->GetColorTexture(0), 1, 1, 1, 1 - blurAlpha, true, GL_SRC_ALPHA,
                   GL_ONE_MINUS_SRC_ALPHA);
  glPopAttrib();
  if (filterProgram1 > 0) programs->Unbind(filterProgram1);
  glPopAttrib();
}
