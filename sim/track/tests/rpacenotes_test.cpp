// Pace notes: the active notes at a distance, the edit keys, saving and loading back, limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "naxo/app/qevent.h"
#include "naxo/core/qinfo.h"
#include "sim/track/rpacenotes.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"

namespace {

// The code carries its modifiers as bits, as in QKEY_SHIFT | 'S'.
QEvent Key(int code) {
  QEvent e;
  e.type = QEVENT_KEY_PRESS;
  e.code = code;
  return e;
}

struct Editor {
  RPaceNotes notes{nullptr, false};
  std::vector<std::string> printed, commands;
  Editor() {
    // Both callbacks capture this, so an Editor must stay where it was built; a copy would still
    // write into the first one's vectors.
    notes.print = [this](const char* t) { printed.emplace_back(t); };
    notes.runCommand = [this](const char* c) { commands.emplace_back(c); };
    notes.SetEditMode(true);
    // Drops anything printed by switching the mode on, so the tests see only what their own keys
    // cause.
    printed.clear();
  }
  bool Press(int code, float distance) { return notes.HandleKey(Key(code), true, distance); }
  // Searches everything printed so far for a part of the text, so the punctuation matters: "active
  // to modify." does not match the earlier "active to modify; Shift-S to start one."
  bool Printed(const std::string& text) const {
    for (const auto& p : printed)
      if (p.find(text) != std::string::npos) return true;
    return false;
  }
};

}  // namespace

TEST(PaceNotesTest, TheFirstThreeNotesAtTheDistanceAreActive) {
  TempDir dir;
  TempDir::WriteFile("p.ini",
                     "pacenotes\n{\n  count=5\n"
                     "  pacenote0\n  {\n    start=0\n    end=10\n  }\n"
                     "  pacenote1\n  {\n    start=0\n    end=100\n    image=3.7\n  }\n"
                     "  pacenote2\n  {\n    start=40\n    end=60\n  }\n"
                     "  pacenote3\n  {\n    start=45\n    end=90\n  }\n"
                     "  pacenote4\n  {\n    start=50\n    end=55\n  }\n}\n");
  QInfo ini("p.ini");
  RPaceNotes notes(nullptr, false);
  notes.Load(&ini);
  ASSERT_EQ(notes.GetCount(), 5);
  EXPECT_EQ(notes.GetNote(1).image, 3);  // read as a float, truncated
  // At 50 note 0 is over and notes 1 to 4 all apply, but there are three places, filled in file
  // order, so note 4 is left out.
  notes.Update(50);
  EXPECT_EQ(notes.GetActive(0), 1);
  EXPECT_EQ(notes.GetActive(1), 2);
  EXPECT_EQ(notes.GetActive(2), 3);
  // Note 0 runs from 0 to 10 and no longer counts at 10; note 1 moves up to the first place and -1
  // marks an empty one.
  notes.Update(10);  // the end is outside
  EXPECT_EQ(notes.GetActive(0), 1);
  EXPECT_EQ(notes.GetActive(1), -1);
}

TEST(PaceNotesTest, EditKeysMakeANoteThatSavesAndLoadsBack) {
  TempDir dir;
  Editor ed;
  EXPECT_FALSE(ed.notes.HandleKey(Key('R'), false, 0));  // no local car: not used
  EXPECT_TRUE(ed.Press(QKEY_SHIFT | 'S', 120));
  EXPECT_TRUE(ed.Printed("Pacenote started. Use Shift-E to define end."));
  // The side and the number are pressed further on, at 125 and 126, yet the start stays at the 120
  // of Shift+S.
  EXPECT_TRUE(ed.Press('R', 125));
  EXPECT_TRUE(ed.Press('3', 126));
  EXPECT_EQ(ed.notes.GetNote(0).image, 7);  // r3
  EXPECT_TRUE(ed.Press(QKEY_SHIFT | 'E', 300));
  EXPECT_TRUE(ed.Printed("Pacenote end defined and unlocked."));
  EXPECT_EQ(ed.notes.GetEdited(), -1);
  EXPECT_FLOAT_EQ(ed.notes.GetNote(0).start, 120);
  EXPECT_FLOAT_EQ(ed.notes.GetNote(0).end, 300);

  // A second note: F gives the finish sign whatever the side was.
  ed.Press(QKEY_SHIFT | 'S', 500);
  ed.Press('R', 500);
  ed.Press('F', 501);
  EXPECT_EQ(ed.notes.GetNote(1).image, RPaceNotes::IMAGE_FINISH);
  EXPECT_FLOAT_EQ(ed.notes.GetNote(1).end, 1500);  // 1000 m until Shift+E

  // The key only issues a command through the callback and writes no file; the test calls Save
  // itself below.
  EXPECT_TRUE(ed.Press(QKEY_CTRL | 'S', 0));
  ASSERT_EQ(ed.commands.size(), 1u);
  EXPECT_EQ(ed.commands[0], "pacenotes save");
  {
    // The inner scope destroys the writer before the same file is opened for reading.
    QInfo out("pacenotes.ini", QInfo::QUIET);
    ed.notes.Save(&out);
  }
  QInfo in("pacenotes.ini");
  RPaceNotes loaded(nullptr, false);
  loaded.Load(&in);
  ASSERT_EQ(loaded.GetCount(), 2);
  EXPECT_FLOAT_EQ(loaded.GetNote(0).start, 120);
  EXPECT_FLOAT_EQ(loaded.GetNote(0).end, 300);
  EXPECT_EQ(loaded.GetNote(0).image, 7);
  EXPECT_EQ(loaded.GetNote(1).image, 11);

  EXPECT_TRUE(ed.Press(0x1B, 0));
  EXPECT_EQ(ed.commands.back(), "pacenotes exit");
}

TEST(PaceNotesTest, DeleteModifyAndTheMessagesWithoutANote) {
  Editor ed;
  ed.Press(QKEY_SHIFT | 0x2E, 0);
  EXPECT_TRUE(ed.Printed("No pacenote currently active to delete."));
  ed.Press('L', 0);
  EXPECT_TRUE(ed.Printed("No pacenote currently active to modify; Shift-S to start one."));
  ed.Press(QKEY_SHIFT | 'E', 0);
  EXPECT_TRUE(ed.Printed("No pacenote was being edited."));
  ed.Press(QKEY_SHIFT | 'M', 0);
  EXPECT_TRUE(ed.Printed("No pacenote currently active to modify."));

  // Note 0 now runs from 10 to 50 and is no longer being edited.
  ed.Press(QKEY_SHIFT | 'S', 10);
  ed.Press('R', 10);
  ed.Press('5', 10);
  ed.Press(QKEY_SHIFT | 'E', 50);
  // Shift+M takes the active note, and notes become active only in Update, so this has to come
  // first.
  ed.notes.Update(20);
  ed.Press(QKEY_SHIFT | 'M', 30);
  EXPECT_TRUE(ed.Printed("Modifying/locking to pacenote 0."));
  EXPECT_EQ(ed.notes.GetSide(), 1);
  // The number counts from zero: key 5 is stored as 4.
  EXPECT_EQ(ed.notes.GetImageNumber(), 4);
  ed.Press(QKEY_SHIFT | 0x2E, 30);
  EXPECT_TRUE(ed.Printed("Pacenote deleted."));
  EXPECT_EQ(ed.notes.GetCount(), 0);
  // Outside the edit mode the keys are not taken.
  ed.notes.SetEditMode(false);
  EXPECT_TRUE(ed.Printed("Pacenotes edit mode OFF."));
  EXPECT_FALSE(ed.Press(QKEY_SHIFT | 'S', 0));
}

TEST(PaceNotesTest, LimitsOfTheTable) {
  TempDir dir;
  // The file has a count but no note sections: the count alone, cut from 250 to 200, fills the
  // table.
  TempDir::WriteFile("p.ini", "pacenotes\n{\n  count=250\n}\n");
  QInfo ini("p.ini");
  WarningCapture warnings;
  Editor ed;
  ed.notes.Load(&ini);
  EXPECT_EQ(warnings.Count("Pacenotes: file indicates 250 notes, max=200"), 1);
  EXPECT_EQ(ed.notes.GetCount(), RPaceNotes::kMaxNotes);
  // With all 200 places taken, starting a note prints the message and leaves the count as it was.
  ed.Press(QKEY_SHIFT | 'S', 0);
  EXPECT_TRUE(ed.Printed("Out of pacenotes. Max=200"));
  EXPECT_EQ(ed.notes.GetCount(), RPaceNotes::kMaxNotes);
}
