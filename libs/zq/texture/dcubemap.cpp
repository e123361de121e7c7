/*
 * Fills the six faces of a GL cube-map texture, either from square 32-bit pictures or from
 * computed unit vectors packed as colours. Both routes call GenerateName first, because the GL
 * name can only be made once a context is current. They then select the texture and reset the
 * unpack state before uploading face by face. One face index, 0 to 5, picks the file suffix, the
 * GL target and the direction formula, so these three must keep the same order.
 */
#include "zq/texture/dcubemap.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <cstdint>
#include <cstdio>

#include "naxo/app/qglcontext.h"
#include "naxo/app/qimage.h"
#include "naxo/app/qopengl.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qmemory.h"
#include "zq/math/dvector3.h"

namespace {

constexpr const char* kPostFix[DCubeMap::kFaces] = {"lt", "rt", "up", "dn", "fw", "bw"};

// Unpack settings are context-wide state, so values left by other uploads would skew these. An
// alignment of 4 suits both sources: RGBA rows are multiples of 4 bytes, and a generated RGB row
// is 32 * 3 = 96.
void ResetUnpack() {
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

// The direction that texel (s, t) of a face stands for; s and t run from -16
// to 16 across the face.
DVector3 FaceVector(int face, float s, float t) {
  const float h = DCubeMap::kNormalizationSize / 2;
  switch (face) {
    case 0:
      return DVector3(h, -t, -s);
    case 1:
      return DVector3(-h, -t, s);
    case 2:
      return DVector3(s, h, t);
    case 3:
      return DVector3(s, -h, -t);
    case 4:
      return DVector3(s, -t, h);
    default:
      return DVector3(-s, -t, -h);
  }
}

}  // namespace

DCubeMap::DCubeMap() {
  SetTarget(GL_TEXTURE_CUBE_MAP);
  SetInternalFormat(GL_RGB);
  SetMinFilter(GL_LINEAR);
  GenerateName();
}

void DCubeMap::GenerateName() {
  // The loaders call this again before each upload; the early return keeps the name, and the
  // reference taken through Attach, to one.
  if (glName) return;
  // Without a context there is nothing to make the name in; the first load
  // with one makes it.
  QGLContext* current = QCurrentGLContext();
  if (!current) return;
  context = current;
  GLuint newName = 0;
  glGenTextures(1, &newName);
  glName = newName;
  Attach();
}

const char* DCubeMap::GetPostFix(int face) {
  if (face < 0 || face >= kFaces) {
    qwarn("DCubeMap:GetPostFix(%d) out of range 0..5", face);
    return "xx";
  }
  return kPostFix[face];
}

bool DCubeMap::LoadImage(const char* fileName, int face) {
  if (face < 0 || face >= kFaces) {
    qwarn("DCubeMap:LoadImage(%s); face %d out of range 0..5", fileName ? fileName : "", face);
    return false;
  }
  QImage image(fileName ? fileName : "");
  // Every reader gives 32-bit pictures; anything else would be read past its
  // end by the upload.
  if (!image.IsRead() || !image.GetBuffer() || image.GetDepth() != 32 || image.GetWidth() <= 0 ||
      image.GetHeight() <= 0 || image.GetBufferSize() < 4 * image.GetWidth() * image.GetHeight()) {
    qwarn("DCubeMap:LoadImage(%s) failed to load image", fileName ? fileName : "");
    return false;
  }
  // GL refuses a face that is not square, and its error would end the
  // program as if the driver were at fault.
  if (image.GetWidth() != image.GetHeight()) {
    qwarn("DCubeMap:LoadImage(%s); face is %dx%d, cube-map faces must be square", fileName,
          image.GetWidth(), image.GetHeight());
    return false;
  }
  GenerateName();
  if (!glName) {
    qwarn("DCubeMap:LoadImage(%s); no OpenGL context", fileName);
    return false;
  }
  width = image.GetWidth();
  height = image.GetHeight();
  SetName(fileName);
  Select();
  SetMinFilter(GL_LINEAR);
  SetMagFilter(GL_LINEAR);
  // Errors left by earlier drawing must not count as this upload's.
  QCheckGLErrors("pre DCubeMap:LoadImage");
  ResetUnpack();
  // GL numbers the face targets consecutively as +X, -X, +Y, -Y, +Z, -Z, so face 4 lands on +Z.
  gluBuild2DMipmaps(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, GL_RGB8, width, height, GL_RGBA,
                    GL_UNSIGNED_BYTE, image.GetBuffer());
  if (QCheckGLErrors("DCubeMap:LoadImage"))
    qfatal("Cubemap couldn't be loaded; your graphics card is insufficient.");
  return true;
}

bool DCubeMap::Load(const char* baseName) {
  const char* base = baseName ? baseName : "";
  SetName(base);
  for (int face = 0; face < kFaces; face++) {
    char fileName[1024];
    const int n = snprintf(fileName, sizeof(fileName), "%s_%s.tga", base, GetPostFix(face));
    // snprintf returns the length it needed, so 1024 or more means the name was cut off.
    if (n < 0 || n >= static_cast<int>(sizeof(fileName))) {
      qwarn("DCubeMap:Load(%s); name too long", base);
      return false;
    }
    // Faces uploaded before a failure stay in the texture.
    if (!LoadImage(fileName, face)) return false;
  }
  return true;
}

void DCubeMap::CreateNormalizationMap() {
  constexpr int size = kNormalizationSize;
  // Holds one face, 32 * 32 * 3 = 3072 bytes, and is refilled for each of the six, since GL copies
  // the pixels during the upload.
  auto* data = static_cast<std::uint8_t*>(qcalloc(size * size * 3));
  if (!data) {
    qwarn("Unable to allocate memory for texture data for cube map");
    return;
  }
  GenerateName();
  if (!glName) {
    qwarn("DCubeMap:CreateNormalizationMap(); no OpenGL context");
    if (data) qfree(data);
    return;
  }
  width = size;
  height = size;
  SetName("normalizeMap");
  Select();
  ResetUnpack();
  const float half = size / 2;
  for (int face = 0; face < kFaces; face++) {
    std::uint8_t* out = data;
    for (int j = 0; j < size; j++) {
      for (int i = 0; i < size; i++) {
        // The added 0.5 samples texel centres, so s and t run from -15.5 to 15.5. The first texel
        // of face 0 gives (16, 15.5, 15.5), about (0.590, 0.571, 0.571) at unit length. Mapping
        // -1..1 to 0..255 and cutting the fraction stores the bytes 202, 200, 200.
        DVector3 v = FaceVector(face, i + 0.5f - half, j + 0.5f - half);
        v.Normalize();
        *out++ = static_cast<std::uint8_t>(255.0f * (0.5f * v.x + 0.5f));
        *out++ = static_cast<std::uint8_t>(255.0f * (0.5f * v.y + 0.5f));
        *out++ = static_cast<std::uint8_t>(255.0f * (0.5f * v.z + 0.5f));
      }
    }
    gluBuild2DMipmaps(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, GL_RGB8, size, size, GL_RGB,
                      GL_UNSIGNED_BYTE, data);
  }
  if (data) qfree(data);
}
