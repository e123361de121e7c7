// DEnvironmentSource: what the graphics library asks of the application's world
// renderer (and of any other registered environment source): the four textures
// that shader files may name by "$" keywords. The world library implements it;
// the graphics library only reads the pointers. Each may be null.
#pragma once

class DTexture;

class DEnvironmentSource {
 public:
  virtual ~DEnvironmentSource() = default;

  // "$cubemap0" / "$trackenvmap" when DGlobal has no explicit cube map.
  virtual DTexture* GetEnvironmentCubeMap() const = 0;
  // "$cubemap1" / "$tracksunmap".
  virtual DTexture* GetSunCubeMap() const = 0;
  // "$cubemap2" / "$normalizemap".
  virtual DTexture* GetNormalizeCubeMap() const = 0;
  // "$mirror".
  virtual DTexture* GetMirrorTexture() const = 0;
};
