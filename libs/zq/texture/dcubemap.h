// DCubeMap: a cube-map texture whose six faces come from six image files
// ("<base>_lt.tga" ... "<base>_bw.tga"), or the generated 32 x 32 normalisation
// cube map of per-pixel lighting. Reference-counted like every DTexture: the
// holder that makes it keeps the first reference. Rendering thread only.
#pragma once

#include "zq/texture/dtexture.h"

class DCubeMap : public DTexture {
 public:
  static constexpr int kFaces = 6;
  static constexpr int kNormalizationSize = 32;

  DCubeMap();
  ~DCubeMap() override = default;

  const char* GetClassName() const override { return "DCubeMap"; }
  const char* GetTypeName() const override { return "cubemap"; }

  // Makes the GL name (and the first reference) once a context is current.
  void GenerateName();
  // File-name suffix of a face (0 +X "lt", 1 -X "rt", 2 +Y "up", 3 -Y "dn",
  // 4 +Z "fw", 5 -Z "bw"); "xx" with a warning outside 0..5.
  static const char* GetPostFix(int face);
  // One face from an image file, with its mipmaps.
  bool LoadImage(const char* fileName, int face);
  // The six faces "%s_%s.tga" in face order, stopping at the first failure;
  // true when all six loaded.
  bool Load(const char* baseName);
  void CreateNormalizationMap();
};
