/*
 * Paints meshes, a single polygon and a quad batch into a 128 x 96 window and compares pixels of
 * the back buffer with values worked out from the blend equation. A test clears with Background,
 * paints, then reads through Pixel; Solid supplies the texture where one is needed. The tests
 * share the global zqPolyTwoPassAlpha, so the fixture puts it back to 1 before and after each of
 * them.
 */
#include "zq/screen/dmesh.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>

#include "naxo/app/qapp.h"
#include "naxo/app/qbitmap.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qshell.h"
#include "testsupport/appwindow.h"
#include "testsupport/readback.h"
#include "zq/screen/dquadbatch.h"
#include "zq/texture/dbitmaptexture.h"

namespace {

constexpr int kW = 128;
constexpr int kH = 96;

using Rgba = tsRgba;

// Meshes are painted through DObject::Paint on the shell's canvas, whose 3D
// projection puts one unit on one pixel with (0, 0) at the centre.
class MeshGL : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(tsOpenShellContext(&app, "meshtest", kW, kH), nullptr);
    zqPolyTwoPassAlpha = 1;
  }
  // The texture is released before the application is deleted, while there is still a context to
  // free it in.
  void TearDown() override {
    zqPolyTwoPassAlpha = 1;
    if (texture) ZQ_DETACH_TEXTURE(texture);
    delete app;
  }
  void Background(int r, int g, int b, int a) {
    app->GetShell()->GetCanvas()->Select();
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    // glClear obeys the colour mask, so a channel left masked by an earlier paint would keep its
    // old value without this line.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
                 static_cast<float>(b) / 255.0f, static_cast<float>(a) / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  // Rows count from the top, the opposite of GL's window rows; the window height is passed for
  // that turn.
  static Rgba Pixel(int x, int y) { return tsBackPixel(x, y, kH); }
  // A 4 x 4 texture of one colour.
  DTexture* Solid(int r, int g, int b, int a) {
    QBitMap bm(32, 4, 4);
    for (int y = 0; y < 4; y++)
      for (int x = 0; x < 4; x++)
        bm.SetColorAt(x, y, QColor(r, g, b, a));
    auto* t = new DBitMapTexture();
    // Compression is lossy and would shift the colours the tests calculate with, so it is turned
    // off before the pixels are handed over.
    t->DisableCompression();
    t->SetBitMap(&bm);
    // TearDown detaches the one texture remembered here, so a test calls Solid once.
    texture = t;
    return t;
  }
  static void ExpectNear(const Rgba& got, const Rgba& want, const char* what) {
    for (int i = 0; i < 4; i++)
      EXPECT_NEAR(got[static_cast<size_t>(i)], want[static_cast<size_t>(i)], 2)
          << what << " channel " << i;
  }

  QApp* app = nullptr;
  DTexture* texture = nullptr;
};

TEST_F(MeshGL, AHalfTransparentQuadBlendsAndWritesAlphaInTwoPasses) {
  struct Case {
    int twoPass;
    int alpha;  // destination alpha after the quad over alpha 255
  } cases[] = {{1, 255}, {0, 191}};
  // White at alpha 0.5 over black gives 128 in both modes. Blending alpha like a colour gives 0.5
  // x 0.5 + 1 x 0.5 = 0.75, or 191; the two-pass mode leaves the destination at 255.
  for (const Case& c : cases) {
    Background(0, 0, 0, 255);
    zqPolyTwoPassAlpha = c.twoPass;
    DMesh mesh;
    ASSERT_TRUE(mesh.AddRectangle(40, 20, 0, 0));
    mesh.GetPoly(0)->SetBlendMode(1);
    mesh.GetPoly(0)->SetAlpha(0.5f);
    mesh.Paint();
    ExpectNear(Pixel(kW / 2, kH / 2), {128, 128, 128, c.alpha}, "inside");
    // 40 x 20 around the centre: columns 44..83, rows 38..57.
    EXPECT_EQ(Pixel(44, 38)[0], 128);
    EXPECT_EQ(Pixel(83, 57)[0], 128);
    // One column left of the quad and one row below it, so a quad that is a pixel too large or
    // shifted is caught.
    EXPECT_EQ(Pixel(43, 48)[0], 0);
    EXPECT_EQ(Pixel(64, 58)[0], 0);
  }
}

TEST_F(MeshGL, FullAlphaReplacesAndAnyOtherModulates) {
  DTexture* t = Solid(200, 100, 50, 128);
  const double a = 128.0 / 255.0;
  struct Case {
    float alpha;
    double coverage;  // the fragment's alpha that blends it over black
  } cases[] = {
      {1.0f, a},            // the texture's own alpha
      {0.999f, a * 0.999},  // modulated, with lighting off
      {0.5f, a * 0.5},
  };
  // The texture's alpha is 128 / 255 = 0.502, so red comes out near 200 x 0.502 = 100 at full
  // alpha and near 50 at alpha 0.5. At 0.999 the numbers hardly change, but the quad takes the
  // modulated path.
  for (const Case& c : cases) {
    Background(0, 0, 0, 0);
    glEnable(GL_LIGHTING);  // a modulated quad must not take its colour from the lights
    DMesh mesh;
    mesh.AddRectangle(40, 20, 0, 0);
    DPoly* p = mesh.GetPoly(0);
    p->SetTexture(t);
    p->SetBlendMode(1);
    p->SetAlpha(c.alpha);
    mesh.Paint();
    const Rgba px = Pixel(kW / 2, kH / 2);
    EXPECT_NEAR(px[0], 200 * c.coverage, 2) << c.alpha;
    EXPECT_NEAR(px[1], 100 * c.coverage, 2) << c.alpha;
    EXPECT_NEAR(px[2], 50 * c.coverage, 2) << c.alpha;
  }
}

TEST_F(MeshGL, OnlyQuadsAreDrawn) {
  for (int n : {3, 5}) {
    Background(0, 0, 0, 255);
    DPoly p;
    p.Define(n);
    // With five vertices the last repeats the fourth at (-20, 20), so the outline is a square over
    // the centre pixel: drawn, it would be seen there.
    for (int i = 0; i < n; i++) {
      DPolyVertex v;
      v.x = i == 1 || i == 2 ? 20.0f : -20.0f;
      v.y = i >= 2 ? 20.0f : -20.0f;
      p.SetVertex(i, v);
    }
    // The polygon is painted by itself, not through a mesh, so the test selects the 3D projection
    // first.
    app->GetShell()->GetCanvas()->Set3D();
    p.Paint();
    EXPECT_EQ(Pixel(kW / 2, kH / 2), (Rgba{0, 0, 0, 255})) << n;
  }
}

TEST_F(MeshGL, AQuadBatchDrawsItsColouredTriangles) {
  Background(0, 0, 0, 255);
  app->GetShell()->GetCanvas()->Set2D();  // pixels, y up
  glDisable(GL_TEXTURE_2D);
  DQuadBatch batch(8, 4);
  ASSERT_TRUE(batch.AddQuad(10, 10, 20, 20, QColor(255, 0, 0, 255), 0, 0, 1, 1));
  batch.Paint();
  // The batch is drawn with y up and Pixel counts down, so y 20 is row 96 - 1 - 20 = 75. The quad
  // spans 10 to 30 both ways; x 40 on the next line lies outside it.
  EXPECT_EQ(Pixel(20, kH - 1 - 20), (Rgba{255, 0, 0, 255}));
  EXPECT_EQ(Pixel(40, kH - 1 - 20), (Rgba{0, 0, 0, 255}));
}

}  // namespace
