/*
 * Exercises the combo box, spinner, label and check box with injected clicks. While a drop-down is
 * open it runs a loop of its own inside the test's click and Drain(), so whatever must happen in
 * that time is queued in steps() beforehand. Results are then read from the widget's state and
 * from the click events it sent.
 */
#include "naxo/app/qcombo.h"

#include <memory>

#include "naxo/app/qbitmap.h"
#include "naxo/app/qbutton.h"
#include "naxo/app/qcheck.h"
#include "naxo/app/qedit.h"
#include "naxo/app/qlabel.h"
#include "naxo/app/qlistbox.h"
#include "naxo/app/qspinner.h"
#include "naxo/app/tests/widgetfixture.h"

namespace {

class ComboGL : public WidgetFixture {
 protected:
  std::unique_ptr<QCombo> MakeCombo() {
    const QRect r(50, 50, 200, 25);
    auto combo = std::make_unique<QCombo>(shell, &r, 64);
    for (const char* s : {"alpha", "beta", "gamma"})
      combo->AddString(s);
    // Events from creating and filling the combo are handled and forgotten here, so that tests
    // count their own input alone.
    Drain();
    seen().clear();
    return combo;
  }
  void ClickButton(QCombo* combo) {
    const QRect b = combo->GetButton()->GetRect();
    Click(b.x + 5, b.y + 5);
  }
  void ClickItem(QCombo* combo, int index) {
    QListBox* list = combo->GetList();
    QRect item;
    list->GetItemRect(index, &item);
    // The item's rectangle is relative to the list, so the list's position is added to get the
    // pointer position.
    Click(list->GetRect().x + item.x + 5, list->GetRect().y + item.y + item.height / 2);
  }
};

TEST_F(ComboGL, DropDownChoosesAnItemAndEnds) {
  auto combo = MakeCombo();
  QCombo* c = combo.get();
  bool openWhileRunning = false;
  // The step captures locals by reference, so it has to run before the test body returns; Drain()
  // below sees to that.
  steps().push_back([&] {
    openWhileRunning = QCombo::IsDropDownOpen() && c->GetList()->IsVisible();
    ClickItem(c, 1);
  });
  ClickButton(c);
  Drain();
  EXPECT_TRUE(openWhileRunning);
  EXPECT_FALSE(QCombo::IsDropDownOpen());
  EXPECT_FALSE(c->GetList()->IsVisible());
  EXPECT_STREQ(c->GetText(), "beta");
  EXPECT_EQ(c->GetSelectedItem(), 1);
  // Opening the list and choosing from it are two mouse clicks, but the combo reports one event.
  EXPECT_EQ(Seen(QEVENT_CLICK, c).size(), 1u);
}

TEST_F(ComboGL, SecondButtonClickClosesWithoutChoosing) {
  auto combo = MakeCombo();
  QCombo* c = combo.get();
  steps().push_back([&] { ClickButton(c); });
  ClickButton(c);
  Drain();
  EXPECT_FALSE(QCombo::IsDropDownOpen());
  EXPECT_STREQ(c->GetText(), "");
}

TEST_F(ComboGL, DeletingTheComboEndsItsLoop) {
  auto combo = MakeCombo();
  steps().push_back([&] { combo.reset(); });
  ClickButton(combo.get());
  Drain();
  EXPECT_FALSE(QCombo::IsDropDownOpen());
  // The pointer is null only if the step ran, which shows that the combo was deleted while its
  // list was in use.
  EXPECT_EQ(combo, nullptr);
}

TEST_F(ComboGL, HiddenComboStillHasItsParts) {
  const QRect r(50, 50, 200, 25);
  QCombo combo(shell, &r, 32);
  combo.Hide();
  EXPECT_NE(combo.GetEdit(), nullptr);
  EXPECT_NE(combo.GetList(), nullptr);
  EXPECT_TRUE(combo.AddString("x"));
  combo.Select(0);
  EXPECT_STREQ(combo.GetText(), "x");
}

TEST_F(ComboGL, SpinnerCarriesThroughEveryPart) {
  const QRect r(50, 100, 120, 25);
  QSpinner spinner(shell, &r);
  spinner.SetSpinFlags(QSpinner::PAD_ZEROS);
  spinner.SetPartCount(3);
  const float maxima[3] = {60, 60, 24};
  for (int i = 0; i < 3; i++)
    spinner.SetMax(i, maxima[i]);
  // Part 0 is the rightmost field and part 2 the leftmost, so these calls build the text from the
  // right.
  spinner.SetValue(2, 23);
  spinner.SetValue(1, 59);
  spinner.SetValue(0, 59);
  EXPECT_STREQ(spinner.GetEdit()->GetText(), "23:59:59");
  // 59 + 1 reaches the maximum 60, so part 0 returns to 0 and carries; part 1 does the same, and
  // part 2 goes from 23 to 24 and so to 0. Nothing is left to carry into.
  spinner.Increment(0, 1);
  EXPECT_STREQ(spinner.GetEdit()->GetText(), "00:00:00");
  // Parts run from 0 to 2 and a maximum is itself out of range, so neither call changes the text.
  spinner.SetValue(3, 5);
  spinner.SetValue(0, 60);
  EXPECT_STREQ(spinner.GetEdit()->GetText(), "00:00:00");

  // The up button steps the part under the cursor (part 0 at the end).
  spinner.GetEdit()->Goto(7);
  const QRect up = spinner.GetUpButton()->GetRect();
  Click(up.x + 5, up.y + 3);
  Drain();
  EXPECT_STREQ(spinner.GetEdit()->GetText(), "00:00:01");
  EXPECT_EQ(Seen(QEVENT_CLICK, &spinner).size(), 1u);
}

TEST_F(ComboGL, SpinnerShowsTheDecimalsOfItsStep) {
  const QRect r(50, 100, 120, 25);
  QSpinner spinner(shell, &r);
  // The step sets the number of decimals, not the value: 0.25 needs two, so 1.5 shows as "1.50",
  // while step 1 shows none.
  struct Case {
    float step, value;
    const char* text;
  } cases[] = {{0.5f, 2.0f, "2.0"}, {0.5f, 2.5f, "2.5"}, {1.0f, 7.0f, "7"}, {0.25f, 1.5f, "1.50"}};
  for (const Case& c : cases) {
    spinner.SetStep(0, c.step);
    spinner.SetValue(0, c.value);
    EXPECT_STREQ(spinner.GetEdit()->GetText(), c.text) << c.step << " " << c.value;
  }
}

TEST_F(ComboGL, LabelWithoutItsImageShowsTenByTen) {
  const QRect r(10, 10, 100, 100);
  QLabel label(shell, &r, "no/such/picture.tga", QLabel::FLAG_IMAGE);
  ASSERT_NE(label.GetBitMap(), nullptr);
  EXPECT_EQ(label.GetBitMap()->GetWidth(), 10);
  EXPECT_EQ(label.GetBitMap()->GetHeight(), 10);
  EXPECT_EQ(label.GetWidth(), 10);
  EXPECT_EQ(label.GetHeight(), 10);
  // The label has shrunk from 100 x 100 to cover 10 to 19 both ways, so this point is still
  // inside.
  Click(15, 15);
  Drain();
  EXPECT_EQ(Seen(QEVENT_CLICK, &label).size(), 1u);
}

TEST_F(ComboGL, CheckBoxTogglesAlsoWhenReleasedOutside) {
  const QRect r(10, 200, 100, 20);
  QCheck check(shell, &r, "Option");
  Move(15, 205);
  Press(15, 205);
  Move(400, 400);
  Release(400, 400);
  Drain();
  // The release at (400, 400) is far outside the box, yet it toggles, unlike a push button.
  EXPECT_TRUE(check.GetState());
  Click(15, 205);
  Drain();
  EXPECT_FALSE(check.GetState());
  EXPECT_EQ(Seen(QEVENT_CLICK, &check).size(), 2u);
}

}  // namespace
