/*
 * Drives a button with injected pointer and key input and checks the events it sends and the
 * pixels it paints. The event tests clear seen(), inject input, call Drain() so that it is
 * handled, and then ask Seen() for the events of one type. The painting tests call PaintAll()
 * before they read pixels back.
 */
#include "naxo/app/qbutton.h"

#include <memory>

#include "naxo/app/tests/widgetfixture.h"

namespace {

class ButtonGL : public WidgetFixture {};

TEST_F(ButtonGL, ClickCountsOnlyWhenReleasedInside) {
  const QRect r(100, 100, 80, 30);
  QButton button(shell, &r, "Go");
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> path;  // pointer positions between press and release
    size_t events;
  } cases[] = {
      {"out", {{300, 300}}, 0},
      {"out and back", {{300, 300}, {120, 110}}, 1},
      {"stays in", {{130, 115}}, 1},
  };
  for (const Case& c : cases) {
    seen().clear();
    Move(120, 110);
    Press(120, 110);
    for (auto [x, y] : c.path)
      Move(x, y);
    // The release lands on the last path entry, so a case needs at least one; back() on an empty
    // vector is undefined.
    const auto [lx, ly] = c.path.back();
    Release(lx, ly);
    Drain();
    const auto clicks = Seen(QEVENT_CLICK, &button);
    EXPECT_EQ(clicks.size(), c.events) << c.name;
    // One button serves all the cases, so a press left over after a release outside would leak
    // into the next one.
    EXPECT_EQ(button.GetPressState(), 0) << c.name;
  }
}

TEST_F(ButtonGL, ShortcutClicksOnceAndButtonKeysClickNothing) {
  const QRect r(10, 10, 80, 30), r2(10, 50, 80, 30);
  QButton ok(shell, &r, "OK");
  ok.SetShortcut(13);
  QButton other(shell, &r2, "Other");
  other.SetShortcut(13);
  other.SetEventType(QEVENT_KEY_PRESS);
  wm->SetFocus(&ok);
  Drain();
  seen().clear();
  Key(SDL_SCANCODE_RETURN);
  Drain();
  // Enter clicks the first button that takes it; the key sent by a button of
  // type 2 carries the marker and clicks no other.
  const auto clicks = Seen(QEVENT_CLICK, &ok);
  const auto keysFromOther = Seen(QEVENT_KEY_PRESS, &other);
  EXPECT_EQ(clicks.size() + keysFromOther.size(), 1u);

  seen().clear();
  QEvent marked;
  marked.type = QEVENT_KEY_PRESS;
  marked.code = 13;
  // Code 13 is also the shortcut of both buttons, so the marker is what keeps this key from
  // clicking.
  marked.extra = QButton::kKeyMarker;
  marked.target = &ok;
  QEventPush(&marked);
  Drain();
  EXPECT_TRUE(Seen(QEVENT_CLICK).empty());
}

TEST_F(ButtonGL, PlaySymbolFillsItsTriangle) {
  const QRect r(40, 40, 20, 20);
  QButton button(shell, &r, "$PLAY");
  PaintAll();
  // (5, 5), (15, 10), (5, 15) inside the button, in the caption's black.
  EXPECT_EQ(Pixel(40 + 7, 40 + 10), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(Pixel(40 + 12, 40 + 10), (std::array<int, 3>{0, 0, 0}));
  // At x = 13 the upper edge has come down to y = 5 + (13 - 5) / 2 = 9, so y = 6 lies above the
  // triangle; (6, 3) is above its top corner.
  EXPECT_NE(Pixel(40 + 13, 40 + 6), (std::array<int, 3>{0, 0, 0}));
  EXPECT_NE(Pixel(40 + 6, 40 + 3), (std::array<int, 3>{0, 0, 0}));
}

TEST_F(ButtonGL, FitKeepsFiveLinesAndCutsWideOnes) {
  const QRect r(10, 10, 60, 120);
  QButton button(shell, &r, "a\nb\nc\nd\ne\nf\ng");
  button.SetFit();
  EXPECT_STREQ(button.FitCaption().cstr(), "a\nb\nc\nd\ne");
  button.SetText("a very long caption that cannot fit");
  const qstring cut = button.FitCaption();
  EXPECT_TRUE(cut.EndsAt("...")) << cut.cstr();
  // The dots count too, so at most 16 of the caption's 35 characters remain.
  EXPECT_LT(cut.GetLength(), 20);
}

TEST_F(ButtonGL, InactiveCaptionIsGreyAndIgnoresTheMouse) {
  const QRect r(100, 100, 120, 40);
  QButton button(shell, &r, "WWWW");
  // Inset by at least 4 pixels, so that the button's edge is not counted.
  const QRect inside(104, 104, 112, 30);
  PaintAll();
  EXPECT_GT(CountColour(inside, {0, 0, 0}), 0);
  EXPECT_EQ(CountColour(inside, {128, 128, 128}), 0);
  button.SetInactive();
  PaintAll();
  EXPECT_GT(CountColour(inside, {128, 128, 128}), 0);
  EXPECT_EQ(CountColour(inside, {0, 0, 0}), 0);
  Click(150, 120);
  Drain();
  EXPECT_TRUE(Seen(QEVENT_CLICK, &button).empty());
}

}  // namespace
