// DTexture: one OpenGL texture object with the state the library wants it to
// have (size, filters, wraps, LOD range, internal format) and a reference
// count. Holders Attach when they keep a pointer and drop it with
// ZQ_DETACH_TEXTURE; the holder that releases the last reference deletes the
// texture. Rendering thread and its OpenGL context only.
#pragma once

#include "naxo/core/qobject.h"

class QGLContext;

class DTexture : public QObject {
 public:
  enum { HAS_ALPHA = 0x1, MIPMAP = 0x2, COMPRESSED = 0x8 };

  DTexture();
  ~DTexture() override;
  DTexture(const DTexture&) = delete;
  DTexture& operator=(const DTexture&) = delete;

  const char* GetClassName() const override { return "DTexture"; }
  virtual const char* GetTypeName() const { return "texture2D"; }

  void Attach() { refCount++; }
  // One reference less. True when it was the last one: the texture has left
  // the texture pool and the caller must delete it.
  bool Detach();
  int GetRefCount() const { return refCount; }

  // Only once, while the size is still 0 x 0.
  void SetSize(int width, int height);
  int GetWidth() const { return width; }
  int GetHeight() const { return height; }

  // Makes the GL texture (empty level 0 of the size) with the stored filters
  // and wraps, and the first reference. Without a current GL context only
  // the reference is made: the texture stays without a GL object.
  void CreateTexture();
  // Adopts an existing GL texture name; its maker keeps deleting it.
  void SetTextureId(unsigned glTexture);
  void SetTarget(int glTarget) { target = glTarget; }
  // Binds the texture to its target.
  void Select();

  void SetMinFilter(int filter);
  void SetMagFilter(int filter);
  // Before creation only.
  void EnableMipmap(bool on);
  void SetWrap(int s, int t, int r, int q);
  void SetLod(float minLod, float maxLod, float bias);
  void SetLevels(int baseLevel, int maxLevel);
  void SetTexEnv(int mode);
  void SetInternalFormat(int format);
  void EnableCompression();
  void DisableCompression();
  void SetHasAlpha(bool on);

  QGLContext* GetContext() const { return context; }
  unsigned GetGLName() const { return glName; }
  int GetFlags() const { return flags; }
  bool HasAlpha() const { return (flags & HAS_ALPHA) != 0; }
  bool IsMipmapped() const { return (flags & MIPMAP) != 0; }
  int GetTarget() const { return target; }
  int GetInternalFormat() const { return internalFormat; }
  int GetMinFilter() const { return minFilter; }
  int GetMagFilter() const { return magFilter; }
  // index 0..3 = s, t, r, q.
  int GetWrap(int index) const { return index >= 0 && index < 4 ? wrap[index] : 0; }
  float GetMinLod() const { return minLod; }
  float GetMaxLod() const { return maxLod; }
  float GetLodBias() const { return lodBias; }

 protected:
  int refCount = 0;
  QGLContext* context = nullptr;
  unsigned glName = 0;
  int flags = MIPMAP;
  int width = 0;
  int height = 0;
  int target;
  int internalFormat;
  int minFilter;
  int magFilter;
  int wrap[4];
  float minLod = 0.0f;
  float maxLod = 1000.0f;
  float lodBias = 0.0f;

 private:
  // The GL name was generated here (not adopted), so a re-creation may
  // delete it.
  bool ownsGLName = false;
};

// True when an OpenGL context is current on this thread: one of ours, or one
// the caller made itself. Headless tools load models without one, and no GL
// call may be made then.
bool zqIsGLCurrent();

// The holders' way to drop a texture pointer: detach, delete when that was
// the last reference, and clear the variable.
#define ZQ_DETACH_TEXTURE(t)         \
  do {                               \
    if ((t) != nullptr) {            \
      if ((t)->Detach()) delete (t); \
      (t) = nullptr;                 \
    }                                \
  } while (0)
