// The graphics options rows on the main ini: the resolution row recognised by
// its first key and written whole, Cancel leaving the file's bytes as they
// were, the derived renderer keys, and a changed restart row running the
// program again with its own arguments after the file was written.
#include "apps/tovik/tvoptions.h"

#include <memory>
#include <string>
#include <vector>

#include "apps/tovik/menuprop.h"
#include "apps/tovik/rbutton.h"
#include "apps/tovik/rcheck.h"
#include "apps/tovik/tvmenu.h"
#include "naxo/app/tests/widgetfixture.h"
#include "naxo/core/qinfo.h"
#include "testsupport/warningcapture.h"
#include "platform/os/oswindow.h"
#include "support/demodata.h"
#include "testsupport/tempdir.h"

namespace {

// The hook is a plain function with no access to the fixture, so what it records goes into these
// variables. SetUp empties restarts for each test; fileAtRestart means something only once a
// restart has been recorded.
std::vector<std::vector<std::string>> restarts;
std::string fileAtRestart;
void RecordRestart(const std::vector<std::string>& arguments) {
  restarts.push_back(arguments);
  // Read inside the hook, so the text is what lay on disk at the moment of the restart. Reading it
  // after the test's steps could not show that the write came first.
  fileAtRestart = TempDir::ReadFile("tovik.ini");
}

class OptionsGL : public WidgetFixture {
 protected:
  void SetUp() override {
    CopyDemoData();
    WidgetFixture::SetUp();
    restarts.clear();
    tvSetRestartHook(RecordRestart);
    const char* argv[] = {"tovik", "-f", "my.ini"};
    tvSetProgramArguments(3, argv);
    {
      // The block writes these values and closes the seed before ini reads the same file. Height
      // 600 differs from the 768 of the row's 1024 entry, and bloom starts at 0 so that switching
      // it on is a real change.
      QInfo seed("tovik.ini");
      seed.SetInt("resolution.width", 1024);
      seed.SetInt("resolution.height", 600);
      seed.SetInt("renderer.bloom.enable", 0);
      seed.SetInt("renderer.shadowmapping.enable", 0);
      seed.Write();
    }
    ini = std::make_unique<QInfo>("tovik.ini");
    ASSERT_TRUE(tvMenuOpen(ini.get()));
  }
  void TearDown() override {
    // The menu was opened on the raw pointer that ini owns, so it is closed before ini is freed.
    tvMenuClose();
    ini.reset();
    // The hook and the arguments outlive the fixture, so both are put back for the next test.
    tvSetRestartHook(nullptr);
    tvSetProgramArguments(0, nullptr);
    WidgetFixture::TearDown();
  }
  // Clicks 3 pixels inside the left edge at half height: a widget at (100, 200) that is 20 high is
  // clicked at (103, 210).
  void ClickWindow(QWindow* w) {
    const QRect r = w->GetRect();
    Click(r.x + 3, r.y + r.height / 2);
  }

  TempDir dir;
  std::unique_ptr<QInfo> ini;
};

TEST_F(OptionsGL, ResolutionRowChoosesByTheFirstKeyAndWritesBoth) {
  std::unique_ptr<MenuPropList> list(tvBuildGfxOptions(ini.get()));
  MenuProp* resolution = list->GetRow(0);
  // "1024x768" (only the width is compared), or the desktop entry before it
  // when the desktop is 1024 wide itself.
  int dw = 0;
  int dh = 0;
  osGetWorkArea(&dw, &dh);
  EXPECT_EQ(resolution->GetChoice(), dw == 1024 ? 0 : 2) << dw;
  // The click is made before the screen runs; the run then handles it and returns.
  ClickWindow(list->GetAccept());
  EXPECT_EQ(tvRunOptionsScreen(list.get(), true), MenuPropList::RESULT_ACCEPT);
  QInfo written("tovik.ini");
  EXPECT_EQ(written.GetInt("resolution.width", 0), 1024);
  // The seeded 600 has become 768 though no choice was clicked: accepting writes the whole value
  // of the choice shown.
  EXPECT_EQ(written.GetInt("resolution.height", 0), 768);
  // A pending restart happens when the list is destroyed, so the check for none counts only after
  // this.
  list.reset();
  EXPECT_TRUE(restarts.empty());  // nothing was clicked on a restart row
}

TEST_F(OptionsGL, CancelLeavesTheFileAsItWas) {
  const std::string before = TempDir::ReadFile("tovik.ini");
  std::unique_ptr<MenuPropList> list(tvBuildGfxOptions(ini.get()));
  ClickWindow(list->GetRow(3)->GetChoiceWidget(1));  // Bloom on
  ClickWindow(list->GetRow(3)->GetChoiceWidget(0));  // and off again
  ClickWindow(list->GetCancel());
  EXPECT_EQ(tvRunOptionsScreen(list.get(), true), MenuPropList::RESULT_CANCEL);
  list.reset();
  // Compares the text, not the values, so a rewrite with equal settings but another layout would
  // fail too.
  EXPECT_EQ(TempDir::ReadFile("tovik.ini"), before);
  EXPECT_TRUE(restarts.empty());
}

TEST_F(OptionsGL, AcceptedRestartRowWritesDerivedKeysThenRunsTheProgramAgain) {
  std::unique_ptr<MenuPropList> list(tvBuildGfxOptions(ini.get()));
  ClickWindow(list->GetRow(0)->GetChoiceWidget(3));  // 800x600
  ClickWindow(list->GetRow(3)->GetChoiceWidget(1));  // Bloom on
  ClickWindow(list->GetAccept());
  EXPECT_EQ(tvRunOptionsScreen(list.get(), true), MenuPropList::RESULT_ACCEPT);
  // Accepting alone restarts nothing; the hook runs during the reset below.
  EXPECT_TRUE(restarts.empty());
  list.reset();
  ASSERT_EQ(restarts.size(), 1u);
  EXPECT_EQ(restarts[0], (std::vector<std::string>{"tovik", "-f", "my.ini"}));
  // QInfo reads from a file, so the captured text gets one of its own.
  TempDir::WriteFile("atrestart.ini", fileAtRestart);
  QInfo written("atrestart.ini");
  EXPECT_EQ(written.GetInt("resolution.width", 0), 800);
  EXPECT_EQ(written.GetInt("resolution.height", 0), 600);
  EXPECT_EQ(written.GetInt("shadow.project_shadows", -1), 1);
  char filter[64];
  written.GetString("renderer.motion_blur.fs_filter1", filter, "");
  EXPECT_STREQ(filter, "bloom_f.cg");
}

TEST_F(OptionsGL, GameplayRowsShowAndWriteTheAssists) {
  // Opposite start values, both flipped below, cover each direction. They are set on the ini
  // object that the list is built from.
  ini->SetInt("assist.auto_clutch", 1);
  ini->SetInt("assist.auto_shift", 0);
  std::unique_ptr<MenuPropList> list(tvBuildGameplayOptions(ini.get()));
  EXPECT_EQ(list->GetRow(0)->GetChoice(), 1);
  EXPECT_EQ(list->GetRow(1)->GetChoice(), 0);
  ClickWindow(list->GetRow(0)->GetChoiceWidget(0));  // clutch off
  ClickWindow(list->GetRow(1)->GetChoiceWidget(1));  // shifting on
  ClickWindow(list->GetAccept());
  EXPECT_EQ(tvRunOptionsScreen(list.get(), false, "Gameplay menu"), MenuPropList::RESULT_ACCEPT);
  list.reset();
  QInfo written("tovik.ini");
  EXPECT_EQ(written.GetInt("assist.auto_clutch", -1), 0);
  EXPECT_EQ(written.GetInt("assist.auto_shift", -1), 1);
  EXPECT_TRUE(restarts.empty());  // neither row needs a restart
}

TEST_F(OptionsGL, RowsAndListsStopAtTheirLimits) {
  WarningCapture warnings(WarningCapture::MUTE_DEBUG);
  MenuPropList list(ini.get(), 30, 100, 750, 480, false);
  MenuProp* row = list.AddProp(MenuProp::KIND_CHOICE, "a.b", "Many", 0);
  for (int i = 0; i < MenuProp::kMaxChoices; i++)
    ASSERT_TRUE(row->AddChoice("c", "1"));
  EXPECT_FALSE(row->AddChoice("eleventh", "11"));
  EXPECT_EQ(row->GetChoiceCount(), MenuProp::kMaxChoices);
  // Starts at 1 because the "Many" row already takes one of the places.
  for (int i = 1; i < MenuPropList::kMaxRows; i++)
    ASSERT_NE(list.AddProp(MenuProp::KIND_ONOFF, "x.y", "r", 0), nullptr);
  EXPECT_EQ(list.AddProp(MenuProp::KIND_ONOFF, "x.y", "one too many", 0), nullptr);
  // A value with fewer parts than the row's keys writes nothing for that row.
  MenuPropList pairs(ini.get(), 30, 100, 750, 480, false);
  MenuProp* size = pairs.AddProp(MenuProp::KIND_CHOICE, "w.x;w.y", "Size", 0);
  size->AddChoice("one part", "5");
  // The choice is switched on, so a missing selection cannot be why nothing is written: "5" has
  // one part for the two keys w.x and w.y.
  size->GetChoiceWidget(0)->SetState(true);
  pairs.SaveAll();
  EXPECT_EQ(ini->GetInt("w.x", -1), -1);
  EXPECT_EQ(warnings.Count("at most 10 choices"), 1);
  EXPECT_EQ(warnings.Count("values count don't match"), 1);
}

}  // namespace
