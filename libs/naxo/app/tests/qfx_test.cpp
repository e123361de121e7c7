/*
 * Checks the effects parts without a window: controls that step through key frames, gels that
 * repaint when changed, and filters that alter pixels. A QFXManager is stepped by hand with
 * NO_SWAP, and the results are read from a callback's list or from the gels' paint log. Both
 * records are static state, so they are cleared before the part to be measured. Filters get their
 * value through their controls and are applied directly to small bitmaps.
 */
#include "naxo/app/qcontrol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "naxo/app/qbitmap.h"
#include "naxo/app/qfilterbrightness.h"
#include "naxo/app/qfiltercolorize.h"
#include "naxo/app/qfilterfade.h"
#include "naxo/app/qfiltergray.h"
#include "naxo/app/qfxmanager.h"
#include "naxo/app/qgel.h"
#include "naxo/app/qgellist.h"
#include "naxo/core/qcolor.h"
#include "testsupport/warningcapture.h"

namespace {

std::vector<int> reported;
void Report(QControl*, void*, int value) {
  reported.push_back(value);
}

TEST(FxTest, ControlStepsToItsKeyAndFinishes) {
  reported.clear();
  QControl c;
  EXPECT_TRUE(c.IsDone());
  c.SetCallback(Report, nullptr);
  c.Key(10, 100);
  EXPECT_FALSE(c.IsDone());
  QFXManager fx;
  fx.Add(&c);
  for (int i = 0; i < 10; i++)
    fx.Step(QFXManager::NO_SWAP);
  // The values match i * 100 / 9 with the fraction dropped: i = 4 gives 44, and the target is
  // reached on the tenth step, at i = 9.
  EXPECT_EQ(reported, (std::vector<int>{0, 11, 22, 33, 44, 55, 66, 77, 88, 100}));
  fx.Step(QFXManager::NO_SWAP);  // past the last key: the finish is set, nothing reported
  EXPECT_EQ(reported.size(), 10u);
  // One more step is needed before the manager counts the control as done, twelve in all for a key
  // at frame 10.
  EXPECT_FALSE(fx.AllDone());
  fx.Step(QFXManager::NO_SWAP);
  EXPECT_EQ(reported.back(), 100);
  EXPECT_TRUE(fx.AllDone());

  reported.clear();
  c.Jump(7);
  fx.Run();
  EXPECT_EQ(reported, (std::vector<int>{7}));
  fx.Remove(&c);
  WarningCapture warnings;
  fx.Remove(&c);
  EXPECT_EQ(warnings.Count("couldn't find FX"), 1);
}

TEST(FxTest, KeysReplaceAtTheSameFrameAndStopAtSix) {
  QControl c;
  c.Key(10, 1);
  c.Key(20, 2);
  c.Key(30, 3);
  c.Key(20, 5);  // replaces the key at 20 and drops the one at 30
  // Index 0 holds a starting key the control has from the outset, so the keys at 10 and 20 make
  // three and the one at 20 is index 2.
  EXPECT_EQ(c.GetKeyCount(), 3);
  EXPECT_EQ(c.GetKeyValue(2), 5);
  c.Key(30, 3);
  c.Key(40, 4);
  c.Key(50, 5);
  WarningCapture warnings;
  // Six places are taken, the starting key included, so this key is refused. The negative frame
  // below gets its own warning even with the table full.
  c.Key(60, 6);
  c.Key(-1, 0);
  EXPECT_EQ(c.GetKeyCount(), 6);
  EXPECT_EQ(warnings.Count("Max control keys reached (6)"), 1);
  EXPECT_EQ(warnings.Count("keyframe<0"), 1);
}

// A gel that records what it was asked to paint.
class Probe : public QGel {
 public:
  Probe(const char* pname, int px, int py, int pdepth) : name(pname) {
    SetPosition(px, py, 0);
    SetSize(10, 10);
    SetDepth(pdepth);
  }
  void Paint() override { log += name + "+"; }
  void PaintPart(const QRect& r) override {
    log += name + "(" + std::to_string(r.x) + "," + std::to_string(r.y) + "," +
           std::to_string(r.width) + "," + std::to_string(r.height) + ")";
  }
  std::string name;
  // Shared by all probes, so the log also shows the paint order across gels.
  static std::string log;
};
std::string Probe::log;

TEST(FxTest, GelChangesRepaintTwiceAndMarkTheirNeighbours) {
  WarningCapture warnings;  // no back canvas: the gels are listed by hand
  QGelList list;
  Probe back("A", 0, 0, 0), front("B", 5, 0, 1);
  list.Add(&back);
  list.Add(&front);
  QFXManager fx;
  fx.SetGelList(&list);
  // A change keeps a gel painting for two updates; four steps outlast that, and the log is emptied
  // for the next change.
  const auto settle = [&] {
    for (int i = 0; i < 4; i++)
      fx.Step(QFXManager::NO_SWAP);
    Probe::log.clear();
  };
  settle();
  EXPECT_FALSE(list.AnyDirty());
  // The front gel moves away: the back one repaints the part it uncovered.
  front.SetCoord(0, 50);
  fx.Step(QFXManager::NO_SWAP);
  // B's old place covered x 5 to 14 and A ends at x 9, which leaves five columns. A is logged
  // first because the lower depth paints first.
  EXPECT_EQ(Probe::log, "A(5,0,5,10)B+");
  settle();
  // The back gel moves: the front one over it is repainted whole.
  front.SetCoord(0, 5);
  settle();
  // The part is given in A's own coordinates: A now starts at y 3 and B ends at y 9, so they share
  // seven rows, beginning at A's row 0.
  back.SetCoord(1, 3);
  fx.Step(QFXManager::NO_SWAP);
  // B is painted whole; its own old place asks A for the part below it.
  EXPECT_EQ(Probe::log, "A+A(5,0,5,7)B+");
  settle();
  // A gel shown again paints in the next two updates, then rests.
  back.Hide();
  settle();
  back.Show();
  std::string paints;
  for (int i = 0; i < 3; i++) {
    Probe::log.clear();
    fx.Step(QFXManager::NO_SWAP);
    paints += std::to_string(Probe::log.find("A+") != std::string::npos);
  }
  EXPECT_EQ(paints, "110");
  EXPECT_EQ(list.GelAt(7, 5), &front);
  EXPECT_EQ(list.GetMaxDepth(), 1);
  EXPECT_FALSE(list.Add(&front));
}

QBitMap Pixel(int r, int g, int b, int a) {
  QBitMap bm(32, 1, 1);
  std::uint8_t* p = bm.GetBuffer();
  p[0] = static_cast<std::uint8_t>(r);
  p[1] = static_cast<std::uint8_t>(g);
  p[2] = static_cast<std::uint8_t>(b);
  p[3] = static_cast<std::uint8_t>(a);
  return bm;
}

std::array<int, 4> Bytes(const QBitMap& bm) {
  const std::uint8_t* p = bm.GetBuffer();
  return {p[0], p[1], p[2], p[3]};
}

TEST(FxTest, FilterTables) {
  struct Case {
    const char* name;
    QFilter* filter;
    int value;
    std::array<int, 4> in, out;
  };
  QFilterBrightness bright;
  QFilterFade fade;
  QFilterGray gray;
  QFilterColorize red(QColor(255, 0, 0, 7));
  // Brightness counts in percent of 255: 50 adds 127.5 to black and -50 takes it from white, and
  // both end at 127 as the fraction is dropped. Results are held within 0 to 255. Colorize keeps
  // the pixel's alpha 40 and ignores the colour's own 7.
  const Case cases[] = {
      {"bright 50 black", &bright, 50, {0, 0, 0, 9}, {127, 127, 127, 9}},
      {"bright 50 white", &bright, 50, {255, 255, 255, 9}, {255, 255, 255, 9}},
      {"bright -50", &bright, -50, {255, 255, 255, 9}, {127, 127, 127, 9}},
      {"bright 300", &bright, 300, {0, 10, 200, 9}, {255, 255, 255, 9}},
      {"fade 100", &fade, 100, {1, 2, 3, 200}, {1, 2, 3, 0}},
      {"fade -100", &fade, -100, {1, 2, 3, 20}, {1, 2, 3, 255}},
      {"gray 128", &gray, 128, {255, 0, 0, 255}, {73, 73, 73, 255}},
      {"gray 0", &gray, 0, {255, 0, 0, 255}, {255, 0, 0, 255}},
      {"colorize white", &red, 1, {255, 255, 255, 40}, {255, 0, 0, 40}},
      {"colorize black", &red, 5, {0, 0, 0, 40}, {0, 0, 0, 40}},
  };
  for (const Case& c : cases) {
    QBitMap bm = Pixel(c.in[0], c.in[1], c.in[2], c.in[3]);
    // Jump sets the value at once, so no manager has to step the control.
    c.filter->GetControl()->Jump(c.value);
    c.filter->Do(&bm);
    EXPECT_EQ(Bytes(bm), c.out) << c.name;
  }
  QBitMap grey(8, 2, 2);
  WarningCapture warnings;
  bright.Do(&grey);
  EXPECT_EQ(warnings.Count("only 32-bit"), 1);
}

TEST(FxTest, ShadowRefusesOffsetsOutsideAndOutlineKeepsInk) {
  QBitMap bm(32, 4, 4);
  bm.GetPixelAddress(0, 2)[0] = 255;
  WarningCapture warnings;
  const QColor shadow(10, 20, 30, 255);
  EXPECT_FALSE(QDrawShadow(&bm, -1, 0, shadow));
  EXPECT_FALSE(QDrawShadow(&bm, 0, 9, shadow));
  EXPECT_EQ(warnings.Total(), 2);
  ASSERT_TRUE(QDrawShadow(&bm, 1, 1, shadow));
  EXPECT_EQ(bm.GetPixelAddress(1, 1)[0], 10);  // one right, one stored row down

  QBitMap ink(32, 3, 3);
  std::uint8_t* centre = ink.GetPixelAddress(1, 1);
  centre[0] = 200;
  centre[3] = 255;
  ASSERT_TRUE(QDrawOutline(&ink, QColor(1, 2, 3, 4)));
  EXPECT_EQ(centre[0], 200);
  EXPECT_EQ(ink.GetPixelAddress(0, 1)[2], 3);
  EXPECT_EQ(ink.GetPixelAddress(0, 0)[2], 0);  // corners are no neighbours
}

}  // namespace
