/*
 * Lets the user draw an alpha mask with the mouse and uploads it as a texture, optionally blurred.
 * The sharp bitmap is the master copy: strokes, loading and saving work on it, and BuildTexture
 * derives the uploaded picture from it. LoadSettings prepares an empty bitmap and the file name,
 * and LoadImage then has to run to read the file and create the texture. Any change to the bitmap
 * stays invisible until BuildTexture is called.
 */
#include "zq/screen/dmasker.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "naxo/app/qapp.h"
#include "naxo/app/qbitmap.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qimage.h"
#include "naxo/app/qshell.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qsystem.h"
#include "zq/screen/zqoverlaycanvas.h"
#include "zq/screen/zqshellsize.h"
#include "zq/texture/dbitmaptexture.h"

DMasker::DMasker() {
  // HandleEvent scales mouse positions by this size, so it has to match the window the events come
  // from.
  zqShellSize(&screenWidth, &screenHeight);
}

DMasker::~DMasker() {
  ZQ_DETACH_TEXTURE(texture);
}

void DMasker::NewBitmap() {
  bitmap = std::make_unique<QBitMap>(32, textureWidth, textureHeight);
  memset(bitmap->GetBuffer(), 0, static_cast<size_t>(textureWidth) * textureHeight * 4);
}

void DMasker::LoadSettings(const QInfo* info, const char* prefix) {
  if (!info || !prefix) return;
  char key[256];
  auto path = [&](const char* suffix) {
    snprintf(key, sizeof key, "%s%s", prefix, suffix);
    return key;
  };
  if (info->GetBool(path(".enable"), false)) flags |= ENABLED;
  if (info->GetBool(path(".blur"), false)) flags |= BLUR;
  if (IsEnabled() && info->GetBool(path(".auto_edit"), false)) flags |= EDITING;
  info->GetString(path(".file"), &fileName, "");
  // The extension is replaced whatever it was, as both loading and saving use TGA.
  fileName.CutExtension();
  fileName += ".tga";
  const int size = info->GetInt(path(".texture_size"), 1024);
  if (size != 0) textureWidth = textureHeight = std::clamp(size, 1, 8192);
  NewBitmap();
}

void DMasker::LoadImage() {
  if (IsEnabled() && QFileExists(fileName.cstr()) && strstr(fileName.cstr(), ".tga")) {
    auto image = std::make_unique<QImage>(fileName.cstr());
    // An unreadable image or one of another depth leaves the present bitmap in place, since the
    // code here assumes four bytes per texel. A loaded image may differ in size from textureWidth,
    // so other methods ask the bitmap for its size.
    if (image->GetBuffer() && image->GetDepth() == 32) bitmap = std::move(image);
  }
  if (IsEnabled()) BuildTexture();
}

int DMasker::GetMaskAlpha(int x, int y) const {
  // Reads what the texture shows: the blurred copy if there is one, otherwise the sharp bitmap.
  const QBitMap* b = uploaded ? uploaded.get() : bitmap.get();
  if (!b || !b->GetBuffer() || x < 0 || y < 0 || x >= b->GetWidth() || y >= b->GetHeight())
    return -1;
  return b->GetBuffer()[(static_cast<size_t>(b->GetHeight() - 1 - y) * b->GetWidth() + x) * 4 + 3];
}

void DMasker::BuildTexture() {
  if (!bitmap) return;
  QBitMap* source = bitmap.get();
  std::unique_ptr<QBitMap> blurred;
  if (flags & BLUR) {
    if (!source->GetBuffer()) return;
    const int w = source->GetWidth(), h = source->GetHeight();
    // Blurring into a copy keeps the master sharp, so repeated rebuilds do not add up and saving
    // writes the unblurred mask.
    blurred = std::make_unique<QBitMap>(source->GetDepth(), w, h, source->GetFlags());
    static const double kWeights[8] = {0.2537, 0.2185, 0.0821, 0.0461,
                                       0.0262, 0.0162, 0.0102, 0.0052};
    const uint8_t* in = source->GetBuffer();
    uint8_t* out = blurred->GetBuffer();
    auto alpha = [&](int x, int i) { return in[(static_cast<size_t>(i) * w + x) * 4 + 3]; };
    for (int i = 0; i < h; i++)
      for (int x = 0; x < w; x++) {
        int a = 0;
        // The kernel is a cross reaching 7 texels each way, and neighbours beyond the border add
        // nothing. The sum is cut to an integer after each term: a clear texel beside a wide area
        // of alpha 255 with a straight edge goes 55, 75, 86, 92, 96, 98, 99.
        for (int j = 0; j < 8; j++) {
          const double k = kWeights[j];
          if (x + j < w) a = static_cast<int>(a + alpha(x + j, i) * k);
          if (x - j >= 0) a = static_cast<int>(a + alpha(x - j, i) * k);
          if (i + j < h) a = static_cast<int>(a + alpha(x, i + j) * k);
          if (i - j >= 0) a = static_cast<int>(a + alpha(x, i - j) * k);
        }
        // The texel's own alpha is added in full, so blurring never lowers a value: opaque areas
        // stay opaque and the soft rim grows outwards.
        a += alpha(x, i);
        uint8_t* q = out + (static_cast<size_t>(i) * w + x) * 4;
        q[0] = q[1] = q[2] = 0;
        q[3] = static_cast<uint8_t>(std::clamp(a, 0, 255));
      }
    source = blurred.get();
  }
  if (!texture) {
    texture = new DBitMapTexture();
    texture->Attach();
    texture->DisableCompression();
    texture->SetBitMap(source);
    texture->SetWrap(GL_CLAMP, GL_CLAMP, GL_REPEAT, GL_REPEAT);
    texture->SetMagFilter(GL_LINEAR);
    texture->SetMinFilter(GL_LINEAR);
  } else {
    texture->SetBitMap(source);
  }
  // Moved last, so the previous blurred bitmap is freed only after the texture has been given its
  // new one. Without blur this clears the pointer, which GetMaskAlpha relies on.
  uploaded = std::move(blurred);
}

void DMasker::FillColumn(int column, int row) {
  if (!bitmap || column < 0 || column >= bitmap->GetWidth()) return;
  const int h = bitmap->GetHeight();
  uint8_t* px = bitmap->GetBuffer();
  // Fills from the bottom up to just below row, leaving the row itself and all above unchanged. A
  // negative row fills the whole column. With a draw alpha of 0 the same stroke erases.
  for (int y = h - 1; y > row && y >= 0; y--) {
    // Rows counted from the top; the bitmap is stored bottom-up.
    uint8_t* q = px + (static_cast<size_t>(h - 1 - y) * bitmap->GetWidth() + column) * 4;
    q[0] = q[1] = q[2] = 0;
    q[3] = static_cast<uint8_t>(drawAlpha);
  }
}

void DMasker::DrawTo(int x, int y) {
  // Also keeps the slope below from dividing by zero.
  if (x == lastX) return;
  const double slope = y == lastY ? 0.0 : static_cast<double>(lastY - y) / (lastX - x);
  const int d = x < lastX ? 1 : -1;
  // Walks from the new position back to the last one and stops short of it, as the previous step
  // of a stroke painted that column. From (100, 50) to (104, 58) the slope is 2, and columns 104
  // to 101 get rows 58, 56, 54 and 52.
  for (int k = 0; x + k * d != lastX; k++)
    FillColumn(x + k * d, static_cast<int>(y + k * d * slope));
}

bool DMasker::HandleEvent(const QEvent* e) {
  // The result is true for any event, so the caller sees them all as used.
  if (!e) return true;
  // On a 1920-wide screen with a 1024-wide bitmap, x = 960 becomes 512. Without a bitmap or a
  // screen size the position stays as it is.
  auto toBitmap = [&](int* x, int* y) {
    if (!bitmap || screenWidth <= 0 || screenHeight <= 0) return;
    *x = static_cast<int>(static_cast<double>(*x) * bitmap->GetWidth() / screenWidth);
    *y = static_cast<int>(static_cast<double>(*y) * bitmap->GetHeight() / screenHeight);
  };
  if (e->type == QEVENT_KEY_PRESS) {
    switch (e->code) {
      case 0x1B:
        flags &= ~EDITING;
        break;
      case 'S':
        if (bitmap) bitmap->WriteTGA(fileName.cstr(), 32);
        break;
      case 'L':
        LoadImage();
        break;
      case 0xDB:
        if (drawAlpha != 0) drawAlpha--;
        break;
      case 0xDD:
        if (drawAlpha != 255) drawAlpha++;
        break;
      case 'B':
        flags ^= BLUR;
        BuildTexture();
        break;
      case 'C':
        // Clears the mask in memory; the file keeps its content until 'S' is pressed.
        NewBitmap();
        BuildTexture();
        break;
      default:
        break;
    }
  } else if (e->type == QEVENT_BUTTON_PRESS) {
    int x = e->x, y = e->y;
    toBitmap(&x, &y);
    // Starting the stroke here keeps it from being joined to the end of the previous one.
    lastX = x;
    lastY = y;
    DrawTo(x, y);
  } else if (e->type == QEVENT_BUTTON_RELEASE) {
    BuildTexture();
  } else if (e->type == QEVENT_MOTION && QCurrentApp() && (QCurrentApp()->GetButtonState() & 1)) {
    int x = e->x, y = e->y;
    toBitmap(&x, &y);
    // Has to run before lastX and lastY are updated, since it draws the span between them and the
    // new position.
    DrawTo(x, y);
    lastX = x;
    lastY = y;
    BuildTexture();
  }
  return true;
}

void DMasker::PaintHelp() {
  if (!IsEditing()) return;
  QCanvas* canvas = zqOverlayCanvas();
  if (!canvas) return;
  canvas->Set3D();
  canvas->Set2D();
  if (QApp* app = QCurrentApp(); app && app->GetUIFont()) canvas->SetFont(app->GetUIFont());
  canvas->SetColor(255, 255, 255, 255);
  canvas->Text("- Mask Editing:", 100, 120);
  canvas->Text("- Click to draw.", 100, 140);
  canvas->Text("- 'S' save image to file.", 100, 160);
  canvas->Text("- 'L' load image from file.", 100, 180);
  canvas->Text("- 'C' clear image.", 100, 200);
  char line[80];
  snprintf(line, sizeof line, "- [] to adjust draw alpha (now %f ).",
           static_cast<double>(drawAlpha) / 255.0);
  canvas->Text(line, 100, 220);
}
