// QGLContext: the OpenGL rendering context of a QXWindow. It records which
// context is current process-wide (QCurrentGLContext), detects the OpenGL
// extensions on its first selection, and offers wrappers that select it
// before the OpenGL call, plus matrix and framebuffer helpers. Owned by its
// window. Main thread only: the OS binds contexts to the calling thread.
#pragma once

#include "naxo/app/qglframebuffer.h"
#include "naxo/core/qobject.h"
#include "naxo/core/qstring.h"

class QXWindow;
struct OsGLContext;

// Extension bits of a context.
enum : unsigned {
  QGLEXT_MULTITEXTURE = 0x1,
  QGLEXT_ENV_ADD = 0x2,
  QGLEXT_ENV_COMBINE = 0x4,
  QGLEXT_BLEND_COLOR = 0x8,
  QGLEXT_SEPARATE_SPECULAR = 0x10,
  QGLEXT_ANISOTROPIC = 0x20,
  QGLEXT_FOG_DISTANCE = 0x40,
  QGLEXT_ENV_DOT3 = 0x80,
  QGLEXT_VBO = 0x100,
  QGLEXT_TEXTURE_COMPRESSION = 0x200,
  QGLEXT_LOD_BIAS = 0x400,
  QGLEXT_FBO = 0x800,
  QGLEXT_FBO_MULTISAMPLE = 0x1000,
  QGLEXT_FBO_BLIT = 0x2000,
  QGLEXT_PACKED_DEPTH_STENCIL = 0x4000,
  QGLEXT_FBO_COVERAGE = 0x8000,
  QGLEXT_GEOMETRY_SHADER = 0x10000,
};

class QGLContext : public QObject {
 public:
  enum { SELECT_FORCE = 1, SELECT_NO_EXTENSIONS = 2 };
  enum { STATE_EXTENSIONS_DONE = 2 };

  QGLContext(QXWindow* drawable, QGLContext* share);
  QGLContext(const QGLContext&) = delete;
  QGLContext& operator=(const QGLContext&) = delete;
  ~QGLContext() override;

  const char* GetClassName() const override { return "QGLContext"; }

  void Select(QXWindow* drawable, void* value, int flags);
  bool IsCurrent() const;

  void DrawBuffer(unsigned buffer);
  void ReadBuffer(unsigned buffer);
  void Clear(unsigned mask);
  void MatrixMode(unsigned mode);
  void LoadIdentity();
  void Ortho(double left, double right, double bottom, double top, double zNear, double zFar);
  void Enable(unsigned cap);
  void Disable(unsigned cap);
  void BlendFunc(unsigned source, unsigned destination);
  void Viewport(int x, int y, int width, int height);
  void Swap();

  void Setup2D();
  void SetPixelPerspective(float distance);
  void Perspective(float fovDegrees, float aspect, float zNear, float zFar);
  void LookAt(float eyeX, float eyeY, float eyeZ, float centreX, float centreY, float centreZ,
              float upX, float upY, float upZ);
  void GetProjectionMatrix();
  void GetModelviewMatrix();
  void Project(const float in[3], float out[3]) const;
  void UnProject(int windowX, int windowY, float depth, float out[3]);

  QGLFramebuffer* BindFramebuffer(QGLFramebuffer* framebuffer, int flags);
  QGLFramebuffer* BindReadFramebuffer(QGLFramebuffer* framebuffer, int flags);
  QGLFramebuffer* BindDrawFramebuffer(QGLFramebuffer* framebuffer, int flags);

  // Extensions.
  void InitExtensions();
  bool HasExtension(unsigned mask) const { return (extensions & mask) != 0; }
  static bool IsExtensionSupported(const char* name);
  // Whole-word search of name in an extension list (the rule of IsExtensionSupported).
  static bool ExtensionListHas(const char* list, const char* name);
  static const char* GetFramebufferStatusText(unsigned status);
  void SetSeparateSpecular(bool on);
  void SetMaxAnisotropy(float value);

  unsigned GetExtensions() const { return extensions; }
  int GetStateFlags() const { return stateFlags; }
  const qstring& GetVendor() const { return vendor; }
  const qstring& GetRenderer() const { return renderer; }
  const qstring& GetVersion() const { return version; }
  QXWindow* GetDrawable() const { return drawable; }
  void* GetSecondDrawable() const { return secondDrawable; }
  OsGLContext* GetHandle() const { return renderingContext; }
  const float* GetStoredProjection() const { return projection; }
  const float* GetStoredModelview() const { return modelview; }
  const int* GetViewport() const { return viewport; }

  // Test hook: how often the OS was asked to make this context current.
  int GetMakeCurrentCount() const { return makeCurrentCount; }

 private:
  void SelectImplicit();
  bool MakeCurrentOnDrawable();
  // Extension set-up from given strings (the OpenGL ones, or a test's).
  void InitExtensionsFrom(const char* vendorText, const char* rendererText, const char* versionText,
                          const char* extensionText);
  friend class QGLContextTestAccess;

  QXWindow* drawable;
  void* secondDrawable = nullptr;
  int stateFlags = 0;
  unsigned extensions = 0;
  qstring vendor;
  qstring renderer;
  qstring version;
  OsGLContext* renderingContext = nullptr;
  float projection[16];
  float modelview[16];
  int viewport[4] = {0, 0, 0, 0};
  QGLFramebuffer* readFramebuffer = nullptr;
  QGLFramebuffer* drawFramebuffer = nullptr;
  int makeCurrentCount = 0;
};

QGLContext* QCurrentGLContext();
