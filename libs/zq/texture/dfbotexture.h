// DFBOTexture: an off-screen render target over OpenGL framebuffer objects:
// one to four colour textures, an optional depth (or packed depth-stencil)
// attachment and optional multisampling with a resolve step. It is set up
// between construction and Create; afterwards the setters refuse changes.
// Create fails cleanly (false, no GL objects left) so that callers can fall
// back to plain textures. Rendering thread with its GL context current.
#pragma once

#include "naxo/app/qglframebuffer.h"

class QRect;

class DFBOTexture : public QGLFramebuffer {
 public:
  enum { DEPTH = 0x1, STENCIL = 0x2 };
  static constexpr int kMaxColorBuffers = 4;

  DFBOTexture(int width, int height, int samples, int coverageSamples);
  ~DFBOTexture() override;
  DFBOTexture(const DFBOTexture&) = delete;
  DFBOTexture& operator=(const DFBOTexture&) = delete;

  // Makes the GL objects. False, with its message and nothing created, when
  // the driver has no framebuffer objects, the size is unusable or the frame
  // buffer is incomplete.
  virtual bool Create();
  bool IsCreated() const { return frameBuffer != 0; }

  // Configuration; each reports and changes nothing once created.
  void SetInternalFormat(int glFormat);
  void SetType(int glFormat);
  void SetFiltering(int glFilter);
  void NoDepthBuffer();
  void EnableStencilBuffer(bool on);
  // 1..4, and 0 (a target without colour buffers) in the simulator's build;
  // other counts are ignored.
  void SetColorBufferCount(int count);

  // Copies the multisampled buffers into the textures; nothing without
  // multisampling.
  void Resolve();
  // Draws colour texture `colorBuffer` over the rectangle (current matrices),
  // with the second target's first colour texture on unit 1 when given.
  void Paint(const QRect& rect, float opacity, DFBOTexture* second, bool resolveFirst,
             int colorBuffer);

  int GetWidth() const { return width; }
  int GetHeight() const { return height; }
  int GetSamples() const override { return samples; }
  int GetCoverageSamples() const { return coverageSamples; }
  int GetFlags() const { return flags; }
  int GetColorBufferCount() const { return colorBufferCount; }
  int GetInternalFormat() const { return internalFormat; }
  int GetFormat() const { return format; }
  int GetFilter() const { return filter; }
  // 0 when out of range or not created.
  unsigned GetColorTexture(int index) const {
    return index >= 0 && index < kMaxColorBuffers ? colorTextures[index] : 0;
  }
  unsigned GetDepthTexture() const { return depthTexture; }
  unsigned GetFrameBuffer() const { return frameBuffer; }
  unsigned GetResolveFrameBuffer() const { return resolveFrameBuffer; }

  // QGLFramebuffer: the frame buffer holding the textures, and the
  // multisampled one drawn into.
  unsigned GetFramebufferName() const override {
    return samples > 0 ? resolveFrameBuffer : frameBuffer;
  }
  unsigned GetMultisampleFramebufferName() const override { return frameBuffer; }

 protected:
  // A size the driver can allocate; reports otherwise.
  bool CheckSize(const char* caller) const;
  // Unbinds this target from the current context and deletes every GL name.
  void DestroyObjects();

  int flags = DEPTH;
  int samples;
  int coverageSamples;
  int width;
  int height;
  short colorBufferCount = 1;
  int internalFormat;
  int format;
  int filter;
  unsigned frameBuffer = 0;
  unsigned resolveFrameBuffer = 0;
  unsigned depthRenderBuffer = 0;
  unsigned colorRenderBuffers[kMaxColorBuffers] = {};
  unsigned colorTextures[kMaxColorBuffers] = {};
  unsigned depthTexture = 0;
};
