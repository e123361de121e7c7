// DDDS: a DirectDraw Surface file (".dds") holding DXT1, DXT3 or DXT5 blocks
// or 32-bit pixels with their mipmap levels. The levels are turned bottom row
// first on loading, like every other picture of the system, and uploaded as
// stored (compressed data stays compressed). Made, loaded, asked for one
// texture and deleted.
#pragma once

#include <cstdint>

class DTexture;

class DDDS {
 public:
  static constexpr int kMaxLevels = 16;
  // Counts above this cannot describe a real mipmap chain.
  static constexpr int kMaxDeclaredLevels = 32;
  enum { FORMAT_NONE = 0, FORMAT_RGBA = 2, FORMAT_COMPRESSED = 14 };
  enum { BLOCK_DXT1 = 1, BLOCK_DXT3 = 2, BLOCK_DXT5 = 3 };

  DDDS() = default;
  ~DDDS();
  DDDS(const DDDS&) = delete;
  DDDS& operator=(const DDDS&) = delete;

  // True when the file was read whole.
  bool Load(const char* name);
  // A new texture holding the loaded levels, refCount 1, unnamed.
  DTexture* CreateTexture() const;

  int GetWidth() const { return width; }
  int GetHeight() const { return height; }
  int GetMipmapCount() const { return mipmapCount; }
  int GetFormat() const { return format; }
  int GetGLFormat() const { return glFormat; }
  int GetBlockFormat() const { return blockFormat; }
  int GetBlockSize() const { return blockSize; }
  // Data and byte size of a level; null / 0 when not loaded.
  const std::uint8_t* GetLevel(int level) const;
  int GetLevelSize(int level) const;

 private:
  void FreeLevels();

  std::uint8_t* levels[kMaxLevels] = {};
  int levelSize[kMaxLevels] = {};
  int width = 0;
  int height = 0;
  int mipmapCount = 0;
  int format = FORMAT_NONE;
  int glFormat = 0;
  int blockFormat = 0;
  int blockSize = 0;
};
