/*
 * Drives a vertical knob control, a list box and its scroll bar through a real shell window,
 * checking both direct calls and simulated mouse input. Input tests move, press or click, then
 * call Drain so that queued events take effect before values are read. Clicks that a widget
 * reports are looked up per widget through Seen. Widget positions are derived from the rectangles
 * passed in or from the widgets themselves, so changing a size shifts the worked numbers in a
 * test.
 */
#include "naxo/app/qlistbox.h"

#include <sys/stat.h>

#include <memory>

#include "naxo/app/qbutton.h"
#include "naxo/app/qprop.h"
#include "naxo/app/qscrollbar.h"
#include "naxo/app/tests/widgetfixture.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"

namespace {

class ListGL : public WidgetFixture {};

// The knob size is a percentage held within 10..100, and the page step is half of it: 1 of 1000
// would be 0.1 percent, so it becomes 10 with a page of 5. A total of 0 or a visible part larger
// than the total gives the full 100.
TEST_F(ListGL, ProportionSetsKnobAndPage) {
  const QRect r(10, 10, 20, 200);
  QProp prop(shell, &r, QProp::VERTICAL);
  struct Case {
    int visible, total, knob, page;
  } cases[] = {{20, 100, 20, 10}, {1, 1000, 10, 5}, {5, 0, 100, 50}, {300, 100, 100, 50}};
  for (const Case& c : cases) {
    prop.SetProportion(c.visible, c.total);
    EXPECT_EQ(prop.GetKnobSize(), c.knob) << c.visible << "/" << c.total;
    EXPECT_EQ(prop.GetPageStep(), c.page) << c.visible << "/" << c.total;
  }
  // Values are placed relative to the range, not to zero: 15 in 10..20 is half-way, so the
  // 40-pixel knob has 80 of its 160 free pixels above it.
  prop.SetRange(10, 20);
  prop.SetProportion(20, 100);
  prop.SetValue(15);
  QRect k;
  prop.GetKnobRect(&k);
  EXPECT_EQ(k.y, (200 - 40) / 2);  // half-way along the track
}

TEST_F(ListGL, DragClampsAndPageClickReportsAtOnce) {
  const QRect r(50, 50, 20, 200);
  QProp prop(shell, &r, QProp::VERTICAL);
  prop.SetProportion(20, 100);  // a 40-pixel knob over 160 pixels of travel
  // Grab the knob at its middle and drag far past the end.
  Move(60, 70);
  // The knob covers y 50..89, so the press grips it 20 pixels below its top. At value 100 the knob
  // top is at 210 and the grip point at 230, which is why y 300 changes nothing and y 150 gives
  // (160 - 80) / 160, or 50.
  Press(60, 70);
  Move(60, 500);
  Drain();
  EXPECT_EQ(prop.GetValue(), 100);
  // Coming back part of the way: the grip point has not been reached yet.
  Move(60, 300);
  Drain();
  EXPECT_EQ(prop.GetValue(), 100);
  Move(60, 150);  // 80 pixels above the grip: half the travel
  Release(60, 150);
  Drain();
  EXPECT_EQ(prop.GetValue(), 50);
  ASSERT_FALSE(Seen(QEVENT_CLICK, &prop).empty());
  EXPECT_EQ(Seen(QEVENT_CLICK, &prop).back().code, 50);

  seen().clear();
  prop.SetValue(0);
  Move(60, 240);
  Press(60, 240);  // below the knob: one page down, reported before the release
  Drain();
  ASSERT_EQ(Seen(QEVENT_CLICK, &prop).size(), 1u);
  EXPECT_EQ(prop.GetValue(), 10);
  Release(60, 240);
  Drain();
  // The release adds no second report after a page click.
  EXPECT_EQ(Seen(QEVENT_CLICK, &prop).size(), 1u);

  // An empty range keeps the knob at the start.
  prop.SetRange(5, 5);
  // With minimum and maximum both 5 the value is held at 5, and placing the knob must cope with a
  // span of zero.
  prop.SetValue(9);
  EXPECT_EQ(prop.GetValue(), 5);
}

// The two ways of adding have different limits: AddString stops at 499 items, while InsertItem can
// still fill one more slot, for 500 in all.
TEST_F(ListGL, HoldsAtMost499AddedItemsAndSortsByteWise) {
  const QRect r(10, 10, 200, 200);
  QListBox list(shell, &r);
  for (int i = 0; i < 499; i++)
    ASSERT_TRUE(list.AddString("x"));
  EXPECT_FALSE(list.AddString("one too many"));
  EXPECT_TRUE(list.InsertItem(new QListItem, 0));  // the 500th slot by insertion
  EXPECT_FALSE(list.InsertItem(new QListItem, 0));
  EXPECT_EQ(list.GetCount(), 500);

  list.Clear();
  for (const char* s : {"b", "B", "a"})
    list.AddString(s);
  // Byte order puts capitals first: B is 0x42, a is 0x61 and b is 0x62.
  list.Sort();
  EXPECT_STREQ(list.GetItemText(0).cstr(), "B");
  EXPECT_STREQ(list.GetItemText(2).cstr(), "b");
}

TEST_F(ListGL, SelectionWarnsOutOfRangeAndClickingReselects) {
  const QRect r(10, 10, 200, 120);
  QListBox list(shell, &r);
  for (const char* s : {"one", "two", "three"})
    list.AddString(s);
  Drain();
  seen().clear();
  {
    WarningCapture warnings;
    // Three items make 0..2 the valid range, so 3 warns. The -1 is accepted silently, which the
    // total of one warning proves.
    list.Select(3);
    list.Select(-1);
    EXPECT_EQ(warnings.Count("out of range 0..2"), 1);
    EXPECT_EQ(warnings.Total(), 1);
  }
  QRect item;
  list.GetItemRect(1, &item);
  // Item rectangles are relative to the list, so the list's own position is added to get a point
  // to click.
  const int x = list.GetRect().x + item.x + 5;
  const int y = list.GetRect().y + item.y + item.height / 2;
  Click(x, y);
  Drain();
  Click(x, y);
  Drain();
  // Clicking the item that is already selected keeps it selected and still reports a click, hence
  // two events.
  EXPECT_EQ(list.GetSelectedItem(), 1);
  EXPECT_EQ(Seen(QEVENT_CLICK, &list).size(), 2u);
}

TEST_F(ListGL, ListedFolderKeepsDotDotAndDropsDot) {
  TempDir dir(false);
  TempDir::WriteFile(dir.File("b.txt"), "b");
  mkdir((dir.Path() + "/sub").c_str(), 0755);
  const QRect r(10, 10, 200, 200);
  QListBox list(shell, &r);
  ASSERT_TRUE(list.ListDirectory(dir.Path().c_str()));
  std::vector<std::string> names;
  for (int i = 0; i < list.GetCount(); i++)
    names.push_back(list.GetItemText(i).cstr());
  // Files and folders are listed together in sorted order, without a mark to tell them apart.
  EXPECT_EQ(names, (std::vector<std::string>{"..", "b.txt", "sub"}));
}

TEST_F(ListGL, ArrowsScrollTheListAndStopAtTheRange) {
  QRect r(10, 10, 200, 100);
  QListBox list(shell, &r);
  for (int i = 0; i < 10; i++)
    list.AddString("item");
  const int rows = list.GetRows();
  // If all ten items fitted there would be nothing to scroll and the clicks below would prove
  // nothing.
  ASSERT_LT(rows, 10);
  QScrollBar* bar = list.GetScrollBar();
  ASSERT_TRUE(bar->IsVisible());
  const QRect down = bar->GetSecondButton()->GetRect();
  // Twelve clicks are more than the 10 - rows steps available, so the surplus ones must leave the
  // list where the last item fills the bottom row. The knob value has to stay equal to the first
  // shown item.
  for (int i = 0; i < 12; i++)
    Click(down.x + 5, down.y + 5);
  Drain();
  EXPECT_EQ(list.GetFirst(), 10 - rows);
  EXPECT_EQ(bar->GetProp()->GetValue(), 10 - rows);
  const QRect up = bar->GetFirstButton()->GetRect();
  for (int i = 0; i < 12; i++)
    Click(up.x + 5, up.y + 5);
  Drain();
  EXPECT_EQ(list.GetFirst(), 0);
}

// With SHOW_ALL the row count follows the item count but does not fall below 1 for an empty list.
TEST_F(ListGL, HoverColourStaysInRangeAndShowAllKeepsOneRow) {
  const QRect r(10, 10, 200, 100);
  QListBox list(shell, &r, QListBox::SHOW_ALL);
  EXPECT_EQ(list.GetRows(), 1);
  list.AddString("a");
  list.SetItemColor(0, QColor(200, 100, 50, 255));
  QListItem* hovered = new QListItem;
  hovered->flags = QListItem::HOVER;
  hovered->colour.SetRGBA(200, 100, 50, 255);
  list.InsertItem(hovered, 1);
  // Hovering doubles each colour channel and caps it at 255: 200 becomes 255, 100 becomes 200 and
  // 50 becomes 100. Alpha stays at 255.
  EXPECT_EQ(list.ItemBackground(1).GetRGBA(), QColor(255, 200, 100, 255).GetRGBA());
  EXPECT_EQ(list.ItemBackground(0).GetRGBA(), QColor(200, 100, 50, 255).GetRGBA());
  list.Select(0);
  // Selection halves the channels instead, so 200, 100, 50 turns into 100, 50, 25.
  EXPECT_EQ(list.ItemBackground(0).GetRGBA(), QColor(100, 50, 25, 255).GetRGBA());
  EXPECT_EQ(list.GetRows(), 2);
}

}  // namespace
