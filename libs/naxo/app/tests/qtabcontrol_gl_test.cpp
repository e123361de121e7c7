/*
 * Checks tab controls with their pages, and radio buttons, progress bars and title bars, in a live
 * shell window. Mouse tests click at shell coordinates and drain the queue before looking at
 * state. Tab changes are seen in two ways: as click events from the control and as from/to pairs
 * collected by a change callback. Painted results are compared as pixel counts or colours after
 * PaintAll.
 */
#include "naxo/app/qtabcontrol.h"

#include <memory>
#include <vector>

#include "naxo/app/qbutton.h"
#include "naxo/app/qgroup.h"
#include "naxo/app/qprogress.h"
#include "naxo/app/qradio.h"
#include "naxo/app/qtitlebar.h"
#include "naxo/app/tests/widgetfixture.h"

namespace {

class TabsGL : public WidgetFixture {};

// Shared by the whole file because the callback has no place for test data; tests clear it before
// the step they check.
std::vector<std::pair<int, int>> changes;
void RecordChange(int from, int to, QTabControl*) {
  changes.emplace_back(from, to);
}

TEST_F(TabsGL, ShrunkTabsShareTheWidth) {
  const QRect r(10, 10, 300, 200);
  QTabControl tabs(shell, &r);
  tabs.SetTabFlags(QTabControl::SHRINK);
  for (int i = 0; i < 10; i++)
    ASSERT_TRUE(tabs.AddTab("t"));
  for (int i = 0; i < 10; i++) {
    // Ten tabs in 300 pixels get 30 each and sit side by side without gaps, so tab i starts at 30
    // * i.
    EXPECT_EQ(tabs.GetTabButton(i)->GetWidth(), 30) << i;
    EXPECT_EQ(tabs.GetTabButton(i)->GetRelativeRect().x, 30 * i) << i;
  }
  // The current tab stands 3 pixels higher.
  EXPECT_EQ(tabs.GetTabButton(0)->GetHeight(), 33);
  // An index past the end returns the last valid one, 9, but does not switch: tab 0 stays current.
  EXPECT_EQ(tabs.SetCurrentTab(10), 9);
  EXPECT_EQ(tabs.GetCurrentTab(), 0);
  // Without a rectangle there is no area to put tabs in, so adding one fails.
  QTabControl noArea(shell, nullptr);
  EXPECT_FALSE(noArea.AddTab("x"));
}

TEST_F(TabsGL, PagesFollowTheCurrentTabAndRemovalMovesIt) {
  const QRect r(10, 10, 300, 200);
  QTabControl tabs(shell, &r);
  changes.clear();
  tabs.SetChangeProc(RecordChange);
  tabs.AddTab("one");
  tabs.AddTab("two");
  tabs.AddTab("three");
  const QRect pr(20, 60, 50, 50);
  QGroup first(shell, &pr), second(shell, &pr), third(shell, &pr);
  // Adding a page also sets its visibility: the page of the current tab 0 is shown and the others
  // are hidden.
  tabs.AddPage(0, &first);
  tabs.AddPage(1, &second);
  tabs.AddPage(2, &third);
  EXPECT_TRUE(first.IsVisible());
  EXPECT_FALSE(second.IsVisible());

  // A click on a tab button makes it current and reports the control.
  const QRect b = tabs.GetTabButton(2)->GetRect();
  Click(b.x + 5, b.y + 5);
  Drain();
  EXPECT_EQ(tabs.GetCurrentTab(), 2);
  EXPECT_TRUE(third.IsVisible());
  EXPECT_FALSE(first.IsVisible());
  EXPECT_EQ(Seen(QEVENT_CLICK, &tabs).size(), 1u);

  changes.clear();
  ASSERT_TRUE(tabs.RemoveTab(2));  // the current one: tab 0 takes over
  EXPECT_EQ(tabs.GetCurrentTab(), 0);
  EXPECT_FALSE(third.IsVisible());
  EXPECT_TRUE(first.IsVisible());
  EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{2, 0}}));

  tabs.SetCurrentTab(1);
  changes.clear();
  ASSERT_TRUE(tabs.RemoveTab(0));  // below the current one: the index follows
  EXPECT_EQ(tabs.GetCurrentTab(), 0);
  EXPECT_TRUE(second.IsVisible());
  // The page shown stays the same, but its index drops from 1 to 0, and that shift is reported
  // like any other change.
  EXPECT_EQ(changes, (std::vector<std::pair<int, int>>{{1, 0}}));
  ASSERT_TRUE(tabs.RemoveTab(0));
  // Removing the last tab hides the control, and with nothing left a further removal fails.
  EXPECT_FALSE(tabs.IsVisible());
  EXPECT_FALSE(tabs.RemoveTab(0));
}

TEST_F(TabsGL, RadiosAreExclusiveWithinTheirGroupOnly) {
  const QRect a(10, 10, 100, 20), b(10, 40, 100, 20), c(10, 70, 100, 20);
  QRadio one(shell, &a, "one", 1), two(shell, &b, "two", 1), other(shell, &c, "other", 2);
  // The third radio is on in group 2, so it would go off if a click in group 1 reached beyond its
  // own group.
  other.SetOn(true);
  Click(15, 15);
  Drain();
  EXPECT_TRUE(one.IsOn());
  Click(15, 45);
  Drain();
  EXPECT_FALSE(one.IsOn());
  EXPECT_TRUE(two.IsOn());
  EXPECT_TRUE(other.IsOn());
  // The radio that is switched off by its neighbour is not the one reporting; the clicked one
  // does, once.
  EXPECT_EQ(Seen(QEVENT_CLICK, &two).size(), 1u);
}

TEST_F(TabsGL, ProgressScalesLargeValuesAndFillsItsShare) {
  const QRect r(20, 300, 208, 24);
  QProgress bar(shell, &r);
  bar.SetValue(5000, 20000);
  // Divided by ten while either exceeds 1000: the share stays a quarter.
  EXPECT_EQ(bar.GetValue(), 50);
  EXPECT_EQ(bar.GetMaximum(), 200);
  PaintAll();
  // The fill area lies 4 pixels inside the bar on each side: 208 - 8 = 200 wide and 24 - 8 = 16
  // high.
  const QRect inner(24, 304, 200, 16);
  EXPECT_EQ(CountColour(inner, {255, 255, 255}), 50 * 16);  // a quarter of 200 pixels
  // A maximum of 0 leaves no share to work out, and the bar shows as full.
  bar.SetValue(3, 0);
  EXPECT_EQ(bar.GetFilledWidth(), 200);
}

TEST_F(TabsGL, TitleBarRunsFromDarkToLightBlue) {
  const QRect r(100, 100, 200, 100);
  QGroup panel(shell, &r);
  // With no rectangle the title bar sizes itself from its parent, 4 pixels narrower: 200 - 4 =
  // 196.
  QTitleBar title(&panel, nullptr);
  PaintAll();
  const QRect t = title.GetRect();
  const auto top = Pixel(t.x, t.y);
  const auto bottom = Pixel(t.x + t.width - 1, t.y + t.height - 1);
  // The tolerance of 8 allows for the corner pixels being blended slightly away from the end
  // colours.
  EXPECT_NEAR(top[0], 10, 8);
  EXPECT_NEAR(top[2], 106, 8);
  EXPECT_NEAR(bottom[0], 126, 8);
  EXPECT_NEAR(bottom[2], 220, 8);
  EXPECT_EQ(t.width, 196);
}

}  // namespace
