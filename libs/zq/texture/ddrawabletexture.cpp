#include "zq/texture/ddrawabletexture.h"

#include <GL/gl.h>

#include "naxo/app/qbitmap.h"
#include "naxo/app/qopengl.h"
#include "naxo/core/qsystem.h"

DDrawableTexture::DDrawableTexture(QBitMap* sourceBitmap) : source(sourceBitmap) {
  SetSize(QNearestPowerOf2(source ? source->GetWidth() : 0),
          QNearestPowerOf2(source ? source->GetHeight() : 0));
  CreateTexture();
}

void DDrawableTexture::CopyFromBuffer(bool front) {
  if (!context) {
    Select();  // reports the missing context
    return;
  }
  Select();
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
  // The pack row length stays 0: a copy does not use it, and a wider value
  // left behind would make later pixel reads overrun their buffers.
  glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_PACK_SKIP_ROWS, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glDisable(GL_BLEND);
  glReadBuffer(front ? GL_FRONT : GL_BACK);
  QCheckGLErrors("pre glCopyTexSubImage2D");
  int w = source ? source->GetWidth() : 0;
  int h = source ? source->GetHeight() : 0;
  if (w > width) w = width;
  if (h > height) h = height;
  // The picture goes to the texture's origin, the one place where a copy of
  // the source's size always fits.
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, w, h);
  QCheckGLErrors("post glCopyTexSubImage2D");
  glReadBuffer(GL_BACK);
}
