// The canvas font without the graphics library and without a window: this
// program links no texture fonts, so a size-0 font cannot load and the
// texture-only calls say so; a system font has no context to make its glyph
// lists in.
#include "naxo/app/qfont.h"

#include <gtest/gtest.h>

#include "naxo/core/qmemory.h"
#include "naxo/core/qstring.h"
#include "testsupport/warningcapture.h"

namespace {

TEST(QFont, ConstructorsStoreTheAttributes) {
  QFont system("courier", 8, 1, 2, 7);
  EXPECT_STREQ(system.GetFamily(), "courier");
  EXPECT_EQ(system.GetSize(), 8);
  EXPECT_EQ(system.GetStyle(), 1);
  EXPECT_EQ(system.GetWeightIndex(), 2);
  EXPECT_EQ(system.GetResX(), 100);
  EXPECT_EQ(system.GetResY(), 100);
  EXPECT_EQ(system.GetListBase(), 0);
  EXPECT_EQ(system.GetListType(), 0);
  // The constructor that takes only a path leaves the size at 0, which marks a texture font.
  QFont tex("data/fonts/din14");
  EXPECT_EQ(tex.GetSize(), 0);
  EXPECT_EQ(tex.GetStyle(), 1);
  EXPECT_EQ(tex.GetWeightIndex(), 0);
  EXPECT_EQ(tex.GetTexFont(), nullptr);

  struct Case {
    // The setters are held as member pointers so that one loop can try them all. They share a
    // single list type, so switching one off returns it to 0, the standard type.
    void (QFont::*set)(bool);
    int on;
  } cases[] = {{&QFont::SetArabic, 1}, {&QFont::SetComplete, 2}, {&QFont::SetCurrency, 3}};
  for (const Case& c : cases) {
    (tex.*c.set)(true);
    EXPECT_EQ(tex.GetListType(), c.on);
    (tex.*c.set)(false);
    EXPECT_EQ(tex.GetListType(), 0);
  }
  tex.SetResX(72);
  tex.SetResY(96);
  EXPECT_EQ(tex.GetResX(), 72);
  EXPECT_EQ(tex.GetResY(), 96);
}

TEST(QFont, WithoutATextureFontTheMetricsAreZero) {
  // The capture has to exist before Create() is called, or its warning would be missed.
  WarningCapture w;
  QFont font("data/fonts/din14");
  EXPECT_FALSE(font.Create());
  EXPECT_EQ(w.Count("this program has no texture fonts"), 1) << w.All();
  EXPECT_EQ(font.GetHeight(), 0.0f);
  EXPECT_EQ(font.GetAscent(), 0.0f);
  EXPECT_EQ(font.GetDescent(), 0.0f);
  EXPECT_EQ(font.GetTextWidth("abc"), 0.0f);
  // Null and empty texts take the same path to zero, even though there is no font to measure with.
  EXPECT_EQ(font.GetTextWidth(static_cast<const char*>(nullptr)), 0.0f);
  EXPECT_EQ(font.GetTextWidth(u""), 0.0f);
  EXPECT_EQ(font.GetTextWidth(qstring("abc"), -1), 0.0f);

  w.Clear();
  // Nothing is stored for a font without a texture, so both scales stay at 1. The getters warn as
  // well; each is called once, hence the counts of 1.
  font.SetScale(2.0f, 2.0f);
  EXPECT_EQ(font.GetScaleX(), 1.0f);
  EXPECT_EQ(font.GetScaleY(), 1.0f);
  EXPECT_EQ(w.Count("QFont:SetScale(); only useful for texture fonts"), 1) << w.All();
  EXPECT_EQ(w.Count("QFont:GetScaleX(); only useful for texture fonts"), 1) << w.All();
  EXPECT_EQ(w.Count("QFont:GetScaleY(); only useful for texture fonts"), 1) << w.All();
}

TEST(QFont, ASystemFontWithoutAContextFailsAndSaysSo) {
  WarningCapture w;
  QFont font("Arial", 12);
  EXPECT_FALSE(font.Create());
  // The reason in brackets separates this case from a font that fails although a context exists.
  EXPECT_EQ(w.Count("QFUC_GenDefaultList; can't create font Arial/12 (no OpenGL context)"), 1)
      << w.All();
  EXPECT_EQ(font.GetListBase(), 0);
  EXPECT_EQ(font.GetSystemFont(), nullptr);
  EXPECT_EQ(font.GetHeight(), 0.0f);
  EXPECT_EQ(font.GetTextWidth("abc"), 0.0f);
}

TEST(QFont, AFontGivesBackItsAllocations) {
  WarningCapture w;
  // The baseline is taken before either font exists, and the inner block destroys both before the
  // second count. Both Create() calls fail in this program, so the comparison also covers what the
  // failure paths allocate.
  const int before = QGetAllocationCount();
  {
    QFont system("ms sans serif", 10);
    QFont texture("data/fonts/din14");
    texture.Create();
    system.Create();
  }
  EXPECT_EQ(QGetAllocationCount(), before);
}

}  // namespace
