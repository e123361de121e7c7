/*
 * Keeps the wanted state of one OpenGL texture in plain fields and passes it on to GL when a
 * context is current, so that textures can also be handled where none exists. The usual order is
 * construction, SetSize, EnableMipmap and the filters, then CreateTexture, which makes the GL name
 * and the first reference. Later setters store their values first or bind first, and skip the GL
 * calls without a context. Life ends through Detach, which takes the texture out of the pool at
 * the last reference and leaves the delete to the caller.
 */
#include "zq/texture/dtexture.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "naxo/app/qglcontext.h"
#include "naxo/app/qwindow.h"
#include "naxo/core/qdebug.h"
#include "platform/os/osgl.h"
#include "zq/texture/dglobal.h"
#include "zq/texture/dtexturepool.h"

// Either test is enough. A true result therefore does not promise that QCurrentGLContext() is
// non-null, which is why CreateTexture still checks its context before asking for an extension.
bool zqIsGLCurrent() {
  return QCurrentGLContext() != nullptr || osGLCurrentHandle() != nullptr;
}

DTexture::DTexture()
    : target(GL_TEXTURE_2D),
      internalFormat(GL_RGBA),
      minFilter(GL_LINEAR_MIPMAP_LINEAR),
      magFilter(GL_LINEAR),
      wrap{GL_REPEAT, GL_REPEAT, GL_REPEAT, GL_REPEAT} {
  const DGlobal* global = zqGetDGlobal();
  const QGLContext* current = QCurrentGLContext();
  if ((global->textureDefaults.libFlags & DGlobal::LIB_COMPRESSION) && current &&
      current->HasExtension(QGLEXT_TEXTURE_COMPRESSION)) {
    // The flag has to be in place before SetInternalFormat runs below, since that call turns
    // GL_RGBA into GL_COMPRESSED_RGBA by looking at it.
    flags |= COMPRESSED;
  }
  SetInternalFormat(GL_RGBA);
}

DTexture::~DTexture() {
  // A count of 1 passes quietly: that is the reference CreateTexture made, so a texture held by
  // its maker alone may be destroyed directly.
  if (refCount > 1) {
    qerr(
        "DTexture dtor (%s); reference count was still %d! Use ZQ_DETACH_TEXTURE (Detach()), not "
        "delete!",
        GetName(), refCount);
    qlog("DTexture dtor: Expecting crash, dangling texture pointer.");
  }
  // Without a current context there is nothing the name could be deleted in.
  if (glName && zqIsGLCurrent()) {
    const GLuint old = glName;
    glDeleteTextures(1, &old);
  }
  glName = 0;
}

bool DTexture::Detach() {
  refCount--;
  // From 2 the count drops to 1 and the texture lives on; from 1 it drops to 0 and the caller must
  // delete. A texture that was never created or attached goes from 0 to -1 and is reported, with
  // no delete asked for.
  if (refCount >= 1) return false;
  if (refCount < 0) {
    qerr("DTexture:Detach(); refCount<0 (refCount=%d); too many Detach() calls", refCount);
    return false;
  }
  if (DTexturePool* pool = zqGetDGlobal()->texturePool) pool->Remove(this);
  return true;
}

void DTexture::SetSize(int w, int h) {
  if (width != 0 || height != 0) {
    qerr("DTexture::SetSize() called twice for the same object (%s)", GetName());
    return;
  }
  width = w;
  height = h;
}

void DTexture::CreateTexture() {
  const bool first = refCount == 0;
  if (!first) qwarn("DTexture::CreateTexture(); texture was already created (%s)", GetName());
  // A name made here is replaced without being lost to GL; an adopted one
  // stays with the object that made it.
  if (glName && ownsGLName && zqIsGLCurrent()) {
    const GLuint old = glName;
    glDeleteTextures(1, &old);
  }
  // A re-creation keeps the holders it had; only the first makes a reference.
  if (first) refCount++;
  if (!zqIsGLCurrent()) {
    context = nullptr;
    glName = 0;
    ownsGLName = false;
    return;
  }
  context = QCurrentGLContext();
  GLuint newName = 0;
  glGenTextures(1, &newName);
  glName = newName;
  ownsGLName = true;
  glBindTexture(target, glName);
  // Row length and skips belong to the context, so values left by an earlier upload would carry
  // over into later ones. The null pixel pointer below reserves level 0 without filling it.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // With the default mipmapping filter GL treats a texture larger than 1 x 1 as incomplete until
  // its lower levels are uploaded too.
  glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minFilter);
  glTexParameteri(target, GL_TEXTURE_MAG_FILTER, magFilter);
  glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap[0]);
  glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap[1]);
  glTexParameteri(target, GL_TEXTURE_WRAP_R, wrap[2]);
  // Only where the context has the extension, so that no GL error is left
  // behind for the next error check.
  if (context && context->HasExtension(QGLEXT_ANISOTROPIC)) {
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                    zqGetDGlobal()->textureDefaults.maxAnisotropy);
  }
}

void DTexture::SetTextureId(unsigned glTexture) {
  glName = glTexture;
  ownsGLName = false;
  context = QCurrentGLContext();
}

void DTexture::Select() {
  if (!context) {
    qerr("DTexture:Select(); no OpenGL context yet");
    return;
  }
  if (zqIsGLCurrent()) glBindTexture(target, glName);
}

void DTexture::SetMinFilter(int filter) {
  minFilter = filter;
  // This does not bind, and glTexParameteri acts on whatever is bound to the target, so the
  // texture must be selected beforehand.
  if (glName && zqIsGLCurrent()) glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minFilter);
}

void DTexture::SetMagFilter(int filter) {
  magFilter = filter;
  if (glName && zqIsGLCurrent()) glTexParameteri(target, GL_TEXTURE_MAG_FILTER, magFilter);
}

void DTexture::EnableMipmap(bool on) {
  if (glName) {
    qwarn("DTexture:EnableMipmap() called after creation (%s)", GetName());
    return;
  }
  if (on) {
    flags |= MIPMAP;
  } else {
    flags &= ~MIPMAP;
    // Without lower levels a mipmapping filter would make the texture incomplete. Passing true
    // sets the flag alone and leaves the filters as they are.
    minFilter = GL_NEAREST;
    magFilter = GL_LINEAR;
  }
}

void DTexture::SetWrap(int s, int t, int r, int q) {
  if (s == wrap[0] && t == wrap[1] && r == wrap[2] && q == wrap[3]) return;
  // Binding comes first because the parameter calls below reach the bound texture. The values are
  // stored even without a context, and CreateTexture sends s, t and r later.
  Select();
  wrap[0] = s;
  wrap[1] = t;
  wrap[2] = r;
  wrap[3] = q;
  if (!context || !zqIsGLCurrent()) return;
  glTexParameteri(target, GL_TEXTURE_WRAP_S, s);
  glTexParameteri(target, GL_TEXTURE_WRAP_T, t);
  glTexParameteri(target, GL_TEXTURE_WRAP_R, r);
}

void DTexture::SetLod(float newMin, float newMax, float bias) {
  if (newMin == minLod && newMax == maxLod && bias == lodBias) return;
  Select();
  minLod = newMin;
  maxLod = newMax;
  lodBias = bias;
  if (!context || !zqIsGLCurrent()) return;
  glTexParameterf(target, GL_TEXTURE_MIN_LOD, minLod);
  glTexParameterf(target, GL_TEXTURE_MAX_LOD, maxLod);
  glTexParameterf(target, GL_TEXTURE_LOD_BIAS, lodBias);
}

void DTexture::SetLevels(int baseLevel, int maxLevel) {
  // The levels are not stored in the object, so a re-created texture starts again with GL's
  // defaults.
  Select();
  if (!context || !zqIsGLCurrent()) return;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, baseLevel);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, maxLevel);
}

void DTexture::SetTexEnv(int mode) {
  // The environment mode belongs to the active texture unit, not to the texture, so it also
  // affects textures bound there afterwards.
  Select();
  if (!context || !zqIsGLCurrent()) return;
  glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, static_cast<GLfloat>(mode));
}

// Keeps the format in step with the COMPRESSED flag: with it GL_RGB becomes GL_COMPRESSED_RGB,
// without it the reverse. Other formats pass unchanged, so running the stored format through again
// after a flag change is enough.
void DTexture::SetInternalFormat(int format) {
  if (flags & COMPRESSED) {
    if (format == GL_RGBA)
      format = GL_COMPRESSED_RGBA;
    else if (format == GL_RGB)
      format = GL_COMPRESSED_RGB;
  } else {
    if (format == GL_COMPRESSED_RGBA)
      format = GL_RGBA;
    else if (format == GL_COMPRESSED_RGB)
      format = GL_RGB;
  }
  internalFormat = format;
}

void DTexture::EnableCompression() {
  if (!(zqGetDGlobal()->textureDefaults.libFlags & DGlobal::LIB_COMPRESSION)) return;
  flags |= COMPRESSED;
  SetInternalFormat(internalFormat);
}

void DTexture::DisableCompression() {
  flags &= ~COMPRESSED;
  SetInternalFormat(internalFormat);
}

void DTexture::SetHasAlpha(bool on) {
  if (on)
    flags |= HAS_ALPHA;
  else
    flags &= ~HAS_ALPHA;
}

// Windows of the application library draw textures through these hooks,
// because that library sits below this one. Every program that makes a
// texture links this file, so they are in place before main.
namespace {

[[maybe_unused]] const bool windowHooksRegistered = [] {
  QWindowTextureHooks h;
  h.select = [](DTexture* t) { t->Select(); };
  h.width = [](const DTexture* t) { return t->GetWidth(); };
  h.height = [](const DTexture* t) { return t->GetHeight(); };
  QSetWindowTextureHooks(h);
  return true;
}();

}  // namespace
