// An opaque one-layer shader whose texture is one pixel of a grey level, for
// the GL tests that read back what a surface drew.
#pragma once

#include <algorithm>
#include <cstdint>

#include "naxo/app/qbitmap.h"
#include "zq/shader/dshader.h"
#include "zq/texture/dbitmaptexture.h"

inline void tsFlatShader(DShader* shader, std::uint8_t grey) {
  shader->SetSortOffset(DShader::SORT_OPAQUE);
  shader->layerCount = 1;
  QBitMap pixel(32, 1, 1);
  std::fill(pixel.GetBuffer(), pixel.GetBuffer() + 4, grey);
  shader->layers[0].SetTexture(new DBitMapTexture(&pixel));
}
