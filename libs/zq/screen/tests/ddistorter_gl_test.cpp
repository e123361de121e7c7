// The projection distorter: the lookup texture generated from the control
// points (the regular lattice stores no displacement), the grid from no
// settings, the editing keys and the control points saved and read back.
#include "zq/screen/ddistorter.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "naxo/app/qapp.h"
#include "naxo/app/qevent.h"
#include "naxo/core/qinfo.h"
#include "screenfixture.h"
#include "testsupport/tempdir.h"
#include "zq/screen/dedgeblend.h"

namespace {

using DistorterGL = ScreenGL;

TEST_F(DistorterGL, TheRegularLatticeStoresNoDisplacement) {
  TempDir dir;
  TempDir::WriteFile("d.ini", "d\n{\nenable=1\ntexture_size=32\n}\n");
  QInfo ini("d.ini");
  DDistorter d;
  d.LoadSettings(&ini, "d");
  ASSERT_TRUE(d.IsEnabled());
  for (int i = 0; i < DDistorter::kPoints; i++) {
    EXPECT_EQ(d.GetPoint(i).x, 0.0f);  // no control point keys: all at the corner
    EXPECT_EQ(d.GetPoint(i).y, 0.0f);
  }
  d.Generate();
  int u, v;
  d.GetLookup(0, 0, &u, &v);
  EXPECT_GT(u, 0);  // every sample lands on texel (0, 0)
  d.GetLookup(5, 3, &u, &v);
  EXPECT_EQ(u, 0xffff);  // untouched: the initial fill
  d.GetLookup(3, 5, &u, &v);
  EXPECT_EQ(u, 0);
  // "R" restores the lattice and generates again.
  QEvent r = Key('R');
  d.HandleEvent(&r);
  EXPECT_FLOAT_EQ(d.GetPoint(7).x, 0.5f);  // row 1, column 2
  EXPECT_FLOAT_EQ(d.GetPoint(7).y, 0.25f);
  ASSERT_NE(d.GetTexture(), nullptr);
  int worst = 0;
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) {
      d.GetLookup(x, y, &u, &v);
      worst = std::max({worst, std::abs(u - 32768), std::abs(v - 32768)});
    }
  EXPECT_LT(worst, 65535 / 32);  // within a texel's displacement everywhere
}

TEST_F(DistorterGL, EditingKeysSelectMoveAndSaturate) {
  TempDir dir;
  DDistorter d;
  d.ResetGrid();
  d.StartEditing();
  EXPECT_TRUE(d.IsEditing());
  EXPECT_TRUE(d.IsEnabled());
  QEvent e = Key(0xDB);  // "[" with nothing selected
  d.HandleEvent(&e);
  EXPECT_EQ(d.GetSelected(), 24);
  e = Key(0xDD);
  d.HandleEvent(&e);
  EXPECT_EQ(d.GetSelected(), 0);
  e = Key(0x27);  // right
  d.HandleEvent(&e);
  EXPECT_FLOAT_EQ(d.GetPoint(0).x, 1.0f / 1024);
  e = Key(0x21);  // Page Up at alpha 1: no change
  d.HandleEvent(&e);
  EXPECT_FLOAT_EQ(d.GetPointsAlpha(), 1.0f);
  for (int i = 0; i < 30; i++) {
    e = Key(0x22);
    d.HandleEvent(&e);
  }
  EXPECT_LE(d.GetPointsAlpha(), 0.0f + 1e-5f);
  EXPECT_GT(d.GetPointsAlpha(), -0.05f);  // stops at 0
  for (int i = 0; i < 10; i++) {
    e = Key(0x26 | QKEY_CTRL);
    EXPECT_TRUE(d.HandleEvent(&e));
  }
  EXPECT_EQ(d.GetTestAlpha(), 255);
  for (int i = 0; i < 10; i++) {
    e = Key(0x28 | QKEY_CTRL);
    d.HandleEvent(&e);
  }
  EXPECT_EQ(d.GetTestAlpha(), 0);
  const int modes[] = {1, 2, 0};
  for (int m : modes) {
    e = Key(0x20);
    EXPECT_TRUE(d.HandleEvent(&e));
    EXPECT_EQ(d.GetTestMode(), m);
  }
  e = Key(0x1B);
  EXPECT_TRUE(d.HandleEvent(&e));
  EXPECT_FALSE(d.IsEditing());
}

TEST_F(DistorterGL, ControlPointsAreSavedAndReadBack) {
  TempDir dir;
  TempDir::WriteFile("d.ini", "d\n{\nenable=0\n}\n");
  {
    QInfo ini("d.ini");
    DDistorter d;
    d.ResetGrid();
    d.SetPoint(12, 0.4f, 0.6f);
    d.SaveSettings(&ini, "d");
  }
  QInfo again("d.ini");
  DDistorter d;
  d.LoadSettings(&again, "d");
  EXPECT_FLOAT_EQ(d.GetPoint(12).x, 0.4f);
  EXPECT_FLOAT_EQ(d.GetPoint(12).y, 0.6f);
  EXPECT_FLOAT_EQ(d.GetPoint(24).x, 1.0f);
  EXPECT_FALSE(d.IsEnabled());
}

TEST_F(DistorterGL, MarkersSitOnTheControlPointsWithTheSelectedOneWhite) {
  DDistorter d;
  d.SetScreenSize(128, 128);  // markers 32 pixels apart; the window shows the lower left
  d.ResetGrid();
  const QEvent select = Key(0xDD);
  for (int i = 0; i <= 16; i++)
    d.HandleEvent(&select);  // point 16: row 3, column 1, at (32, 32)
  ASSERT_EQ(d.GetSelected(), 16);
  glClearColor(0, 0, 1, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  d.PaintControlPoints();
  glFinish();
  auto pixel = [](int x, int y) {
    uint8_t p[4] = {};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return std::array<int, 3>{p[0], p[1], p[2]};
  };
  EXPECT_EQ(pixel(32, 32), (std::array<int, 3>{0, 0, 0}));        // the black centre
  EXPECT_EQ(pixel(39, 32), (std::array<int, 3>{255, 255, 255}));  // the selected ring
  const std::array<int, 3> ring = pixel(7, 32);                   // point 15 at (0, 32)
  EXPECT_NEAR(ring[0], 128, 2);
  EXPECT_NEAR(ring[1], 204, 2);
  EXPECT_NEAR(ring[2], 77, 2);
  EXPECT_EQ(pixel(16, 16), (std::array<int, 3>{0, 0, 255}));  // between the markers
}

TEST_F(DistorterGL, TheAttachedEdgeBlendTakesTheTestModeAlphaAndWheel) {
  TempDir dir;
  TempDir::WriteFile("e.ini", "e\n{\nenable=1\nwidth=100\ntest_pattern_alpha=96\n}\n");
  QInfo ini("e.ini");
  DEdgeBlend blend;
  blend.LoadSettings(&ini, "e");
  DDistorter d;
  d.SetEdgeBlend(&blend);
  const QEvent space = Key(0x20);
  d.HandleEvent(&space);  // mode 1: the edge blend's pattern
  EXPECT_EQ(d.GetTestMode(), 1);
  EXPECT_TRUE(blend.GetFlags() & DEdgeBlend::TEST_PATTERN);
  EXPECT_EQ(d.GetTestAlpha(), 96);
  const QEvent up = Key(QKEY_CTRL | 0x26);
  d.HandleEvent(&up);
  EXPECT_EQ(blend.testAlpha, 128);
  QEvent wheel;
  wheel.type = QEVENT_WHEEL;
  wheel.x = 240;  // two notches
  const float gamma = blend.gamma;
  EXPECT_FALSE(d.HandleEvent(&wheel));
  EXPECT_NEAR(blend.gamma, gamma + 0.02f, 1e-5f);
  d.HandleEvent(&space);  // mode 2: the grid, sized by the edge blend
  EXPECT_FALSE(blend.GetFlags() & DEdgeBlend::TEST_PATTERN);
  ASSERT_NE(d.GetTestTexture(), nullptr);
  d.HandleEvent(&space);
  EXPECT_EQ(d.GetTestTexture(), nullptr);
}

}  // namespace
