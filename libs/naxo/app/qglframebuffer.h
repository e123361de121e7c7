// QGLFramebuffer: what a framebuffer object offers QGLContext's binding
// calls. The graphics library's frame-buffer textures implement it; the
// application library cannot see them (it lies below).
#pragma once

class QGLFramebuffer {
 public:
  virtual ~QGLFramebuffer() = default;
  // The plain framebuffer name (the one holding the textures).
  virtual unsigned GetFramebufferName() const = 0;
  // The multisampled framebuffer name; used only when GetSamples() > 0.
  virtual unsigned GetMultisampleFramebufferName() const = 0;
  virtual int GetSamples() const = 0;
};
