/*
 * Checks the menu widgets by painting them in a GL window and reading pixels and events back. The
 * ramps run on a fake clock that moves only when a test sets fakeNow, so each stage of an
 * animation can be tested at an exact millisecond. The fixture installs that clock and loads the
 * font before a test builds its widgets, and undoes both afterwards.
 */
#include "apps/tovik/rbutton.h"

#include <memory>
#include <string>

#include "apps/tovik/rcheck.h"
#include "apps/tovik/rlistbox.h"
#include "apps/tovik/rprop.h"
#include "apps/tovik/rramp.h"
#include "naxo/app/tests/widgetfixture.h"
#include "testsupport/warningcapture.h"
#include "zq/texture/dtexfont.h"

namespace {

int fakeNow = 0;
int FakeClock() {
  return fakeNow;
}

class MenuWidgetsGL : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    // The variable outlives a test, so it is set back for the next one.
    fakeNow = 0;
    RRamp::SetClock(FakeClock);
    font = std::make_unique<DTexFont>((std::string(TOVIK_SOURCE_DIR) + "/data/fonts/din14").c_str());
    ASSERT_TRUE(font->IsLoaded());
  }
  void TearDown() override {
    // The clock is shared by all ramps; left in place, it would stay in force for later tests in
    // the same process.
    RRamp::SetClock(nullptr);
    font.reset();
    WidgetFixture::TearDown();
  }
  std::unique_ptr<DTexFont> font;
};

TEST_F(MenuWidgetsGL, RampTable) {
  RRamp ramp(100);
  EXPECT_EQ(ramp.GetValue(), 100);  // a new ramp is finished
  ramp.Start(100, 400, 100);
  struct Case {
    int now, value;
    bool finished;
  } cases[] = {{0, 0, false},   {100, 0, false},  {300, 50, false},
               {500, 100, false}, {501, 100, true}, {2000, 100, true}};
  // Delay 100 and duration 400 put the end at 500. There the value is already 100, but the ramp
  // counts as finished only when read past that moment, at 501.
  for (const Case& c : cases) {
    fakeNow = c.now;
    EXPECT_EQ(ramp.GetValue(), c.value) << c.now;
    EXPECT_EQ(ramp.IsFinished(), c.finished) << c.now;
  }
}

TEST_F(MenuWidgetsGL, ButtonGrowsInOverItsAnimation) {
  const QRect r(100, 100, 200, 30);
  RButton button(shell, &r, "Go", font.get());
  EXPECT_EQ(button.GetDrawnWidth(), 200);  // no animation started: full width
  button.StartAnimation(400, 0);
  struct Case {
    int now, width;
  } cases[] = {{0, 0}, {200, 100}, {400, 200}};
  for (const Case& c : cases) {
    fakeNow = c.now;
    EXPECT_EQ(button.GetDrawnWidth(), c.width) << c.now;
  }
  // Half-way the fill covers the left half only; the frame is there at once.
  fakeNow = 200;
  PaintAll();
  // The button spans x 100 to 299. Half of its 200 pixels are filled, up to about 200, so 110 is
  // coloured, 250 is still black and 299 is the white frame.
  EXPECT_NE(Pixel(110, 105), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(Pixel(250, 105), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(Pixel(299, 105), (std::array<int, 3>{255, 255, 255}));
}

TEST_F(MenuWidgetsGL, WideCaptionShrinksAndTheFontScaleComesBack) {
  const QRect r(100, 100, 60, 30);
  RButton button(shell, &r, "A caption far too wide", font.get());
  const float before = font->GetScaleX();
  PaintAll();
  const float used = button.GetLastTextScale();
  EXPECT_LT(used, before);
  EXPECT_FLOAT_EQ(font->GetScaleX(), before);
  font->SetScale(used, font->GetScaleY());
  // The caption either fits 55 of the button's 60 pixels or the scale has gone down to its floor
  // of 0.1.
  EXPECT_TRUE(font->GetWidth("A caption far too wide") <= 55.0f || used <= 0.1f);
  font->SetScale(before, font->GetScaleY());
}

TEST_F(MenuWidgetsGL, EnterOnTheFocusedButtonClicksOnce) {
  const QRect r(100, 100, 200, 30), r2(100, 150, 200, 30);
  RButton focused(shell, &r, "One", font.get());
  RButton other(shell, &r2, "Two", font.get());
  wm->SetFocus(&focused);
  Drain();
  // Drops the events from building and focusing the buttons, so that only those of the key press
  // are counted.
  seen().clear();
  Key(SDL_SCANCODE_RETURN);
  Drain();
  EXPECT_EQ(Seen(QEVENT_CLICK, &focused).size(), 1u);
  EXPECT_TRUE(Seen(QEVENT_CLICK, &other).empty());
}

TEST_F(MenuWidgetsGL, ListWithoutRoomShowsNoRowsAndAMissingFontIsReported) {
  const int row = static_cast<int>(font->GetHeight(" "));
  // The list needs 8 pixels besides its rows: the small one is one pixel short of a single row,
  // the tall one holds exactly three.
  const QRect small(10, 10, 200, 8 + row - 1), tall(10, 10, 200, 8 + 3 * row);
  RListBox none(shell, &small, 0, font.get());
  RListBox three(shell, &tall, 0, font.get());
  EXPECT_EQ(none.GetVisibleRows(), 0);
  EXPECT_EQ(three.GetVisibleRows(), 3);
  WarningCapture warnings(WarningCapture::MUTE_DEBUG);
  RListBox fontless(shell, &tall, 0, nullptr);
  RCheck check(shell, &tall, "x", nullptr);
  EXPECT_EQ(warnings.Count("RListBox: can't pass empty font"), 1);
  // RCheck reports a missing font under RButton's name. The count is taken before the next
  // fontless button is built.
  EXPECT_EQ(warnings.Count("RButton: can't pass empty font"), 1);
  RButton bare(shell, &tall, "x", nullptr);
  bare.Paint(0);
  EXPECT_EQ(warnings.Count("no texture & no font"), 1);
}

}  // namespace
