// The blend mask: painting below a dragged line, the draw alpha, the soft
// blur of the uploaded mask, and the file name and loading rules.
#include "zq/screen/dmasker.h"

#include <gtest/gtest.h>

#include "naxo/app/qapp.h"
#include "naxo/app/qbitmap.h"
#include "naxo/app/qevent.h"
#include "naxo/core/qinfo.h"
#include "screenfixture.h"
#include "testsupport/tempdir.h"

namespace {

using MaskerGL = ScreenGL;

TEST_F(MaskerGL, DraggingFillsTheColumnsBelowTheLine) {
  TempDir dir;
  TempDir::WriteFile("m.ini", "m\n{\nenable=1\ntexture_size=16\nfile=mask.png\n}\n");
  QInfo ini("m.ini");
  DMasker m;
  m.LoadSettings(&ini, "m");
  EXPECT_STREQ(m.GetFileName().cstr(), "mask.tga");
  m.SetLast(10, 4);
  m.DrawTo(2, 8);  // columns 2..9, down from a line rising from row 8 to row 4
  m.BuildTexture();
  ASSERT_NE(m.GetTexture(), nullptr);
  EXPECT_EQ(m.GetMaskAlpha(2, 15), 255);  // the bottom row
  EXPECT_EQ(m.GetMaskAlpha(2, 9), 255);
  EXPECT_EQ(m.GetMaskAlpha(2, 8), 0);  // the line's row itself stays
  EXPECT_EQ(m.GetMaskAlpha(9, 5), 255);
  EXPECT_EQ(m.GetMaskAlpha(9, 3), 0);
  EXPECT_EQ(m.GetMaskAlpha(10, 15), 0);  // the last column is not filled
  EXPECT_EQ(m.GetMaskAlpha(1, 15), 0);
  // The draw alpha steps by one and stops at its ends.
  QEvent open = Key(0xDB), close = Key(0xDD);
  EXPECT_TRUE(m.HandleEvent(&close));
  EXPECT_EQ(m.GetDrawAlpha(), 255);
  for (int i = 0; i < 300; i++)
    m.HandleEvent(&open);
  EXPECT_EQ(m.GetDrawAlpha(), 0);
}

TEST_F(MaskerGL, BlurSpreadsAndBrightensTheMask) {
  TempDir dir;
  TempDir::WriteFile("m.ini", "m\n{\nenable=1\nblur=1\ntexture_size=32\n}\n");
  QInfo ini("m.ini");
  DMasker m;
  m.LoadSettings(&ini, "m");
  // One column filled to alpha 100.
  for (int i = 0; i < 155; i++) {
    QEvent open = Key(0xDB);
    m.HandleEvent(&open);
  }
  m.FillColumn(16, -1);
  m.BuildTexture();
  EXPECT_EQ(m.GetMaskAlpha(16, 16), 255);  // 100 x (4 x 0.2537 + 1) and more, clamped
  EXPECT_GT(m.GetMaskAlpha(17, 16), 0);     // spread to the neighbours
  EXPECT_GT(m.GetMaskAlpha(20, 16), 0);
  EXPECT_EQ(m.GetMaskAlpha(23, 16), 0);     // 100 x 0.0052 truncates to nothing
  EXPECT_EQ(m.GetMaskAlpha(25, 16), 0);     // beyond the filter's reach
  QEvent b = Key('B');  // blur off: the painted column only
  m.HandleEvent(&b);
  EXPECT_EQ(m.GetMaskAlpha(16, 16), 100);
  EXPECT_EQ(m.GetMaskAlpha(17, 16), 0);
}

TEST_F(MaskerGL, AMissingMaskFileKeepsTheImageAndEscEndsEditing) {
  TempDir dir;
  TempDir::WriteFile("m.ini", "m\n{\nenable=1\nauto_edit=1\ntexture_size=8\nfile=none\n}\n");
  QInfo ini("m.ini");
  DMasker m;
  m.LoadSettings(&ini, "m");
  EXPECT_TRUE(m.IsEditing());
  QBitMap* before = m.GetBitmap();
  m.LoadImage();
  EXPECT_EQ(m.GetBitmap(), before);
  EXPECT_NE(m.GetTexture(), nullptr);
  QEvent esc = Key(0x1B);
  EXPECT_TRUE(m.HandleEvent(&esc));
  EXPECT_FALSE(m.IsEditing());
}

}  // namespace
