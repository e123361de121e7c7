/*
 * Checks how a state manager records state changes on a tape, saves and reloads that tape, and
 * steps along it. The manager is installed in the application first; states then register
 * themselves on construction and leave on destruction, last added first. Setting a state appends a
 * record, and since a record ends with its own start offset, the tape can be walked backwards from
 * its end. Replays are observed through the start callback, which appends the name of the state to
 * a shared string.
 */
#include "naxo/app/qstatemanager.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "naxo/app/qstate.h"
#include "naxo/app/qtextdialog.h"
#include "naxo/app/tests/widgetfixture.h"
#include "naxo/core/qfile.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"

namespace {

// Holds the names of started states in order, so that BC means B and then C. Tests clear it after
// recording, because recording starts the states too.
std::string started;
void Started(QState* s) {
  started += s->GetStateName();
}
void WriteExtra(QFile* tape) {
  tape->Write("xy", 2);
}
// Must consume exactly as many bytes as WriteExtra produced, or the read position would no longer
// match the record layout.
void ReadExtra(QFile* tape) {
  char skip[2];
  tape->Read(skip, 2);
}

// One tape record as the format lays it out: the name in 32 zero-padded
// bytes, the extra data, the record's start as 4 little-endian bytes.
std::string RecordBytes(const char* name, const std::string& extra, int start) {
  std::string r(32, '\0');
  // The name must fit in 32 bytes, as the copy is not bounded here.
  memcpy(r.data(), name, strlen(name));
  r += extra;
  // The shift is done on an unsigned value so that negative offsets get their two's complement
  // bytes: -8 becomes F8 FF FF FF.
  for (int i = 0; i < 4; i++)
    r += static_cast<char>((static_cast<unsigned>(start) >> (8 * i)) & 0xFF);
  return r;
}

class StateGL : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    started.clear();
    const QRect r(45, 500, 150, 40);
    sm = new QStateManager(shell, &r);
    // Has to come before the states are made, since they register with the manager that the
    // application has at that moment.
    app->SetStateManager(sm);
    a = std::make_unique<QState>("A", nullptr, Started);
    b = std::make_unique<QState>("B", nullptr, Started);
    c = std::make_unique<QState>("C", nullptr, Started);
  }
  void TearDown() override {
    // The manager only removes the state added last, so the states go in reverse order of creation
    // and while the manager is still installed.
    c.reset();
    b.reset();
    a.reset();
    app->SetStateManager(nullptr);
    WidgetFixture::TearDown();
  }
  // Leaves three records on the tape and C as the current state.
  void RecordABC() {
    for (QState* s : {a.get(), b.get(), c.get()})
      sm->SetState(s);
  }

  TempDir dir;
  QStateManager* sm = nullptr;
  std::unique_ptr<QState> a, b, c;
};

TEST_F(StateGL, TapeRecordsAreLaidOutByteForByte) {
  struct Case {
    bool extra;
    std::string bytes;
  } cases[] = {
      {false, RecordBytes("A", "", 0) + RecordBytes("B", "", 36) + RecordBytes("C", "", 72)},
      {true, RecordBytes("A", "xy", 0) + RecordBytes("B", "xy", 38) + RecordBytes("C", "xy", 76)},
  };
  for (const Case& k : cases) {
    // Starts from an empty tape, so that the second case does not follow on from the records of
    // the first.
    sm->NewTape();
    sm->SetTapeProcs(k.extra ? ReadExtra : nullptr, k.extra ? WriteExtra : nullptr);
    RecordABC();
    EXPECT_EQ(sm->GetRecordedCount(), 3);
    ASSERT_TRUE(sm->SaveTape("copy.vcr"));
    EXPECT_EQ(TempDir::ReadFile("copy.vcr"), k.bytes) << k.extra;
  }
}

TEST_F(StateGL, StepBackAndForwardReplayTheStates) {
  sm->SetTapeProcs(ReadExtra, WriteExtra);
  RecordABC();
  started.clear();
  ASSERT_TRUE(sm->StepBack());
  EXPECT_EQ(sm->GetCurrentState(), b.get());
  // Stepping back from the end at 114 replays B and leaves the position just behind B's record, at
  // 76. One step forward plays C and is at the end again, where a further step fails without
  // starting a state.
  EXPECT_EQ(sm->GetTapePosition(), 2 * 38);
  ASSERT_TRUE(sm->StepForward());
  EXPECT_EQ(sm->GetCurrentState(), c.get());
  EXPECT_TRUE(sm->IsAtEnd());
  EXPECT_FALSE(sm->StepForward());
  EXPECT_EQ(started, "BC");
}

TEST_F(StateGL, UseFileFindsTheRecordsAndPlaysTheLast) {
  RecordABC();
  ASSERT_TRUE(sm->SaveTape("three.vcr"));
  sm->NewTape();
  // Makes A current, so that ending up in C must come from the loaded tape.
  sm->SetState(a.get(), true);
  started.clear();
  ASSERT_TRUE(VCR_UseFile("three.vcr"));
  EXPECT_EQ(sm->GetRecordedCount(), 3);
  EXPECT_EQ(sm->GetCurrentState(), c.get());
  // All three records are counted but only the last one is played; A and B are not started on the
  // way.
  EXPECT_EQ(started, "C");
  WarningCapture warnings;
  EXPECT_FALSE(VCR_UseFile("missing.vcr"));
  EXPECT_EQ(warnings.Count("VCR file not found"), 1);
}

// Records are counted from the end of the tape by following the stored offsets, and each must
// point before the place reached so far. In the first case the tape is 72 bytes long and its last
// offset is 72, which would lead back to the same place for ever. In the last case B's offset 36
// is good, then A's 99 points forward, so counting stops at one record.
TEST_F(StateGL, DamagedTapesFailInsteadOfLooping) {
  struct Case {
    const char* name;
    std::string bytes;
    int records;
  } cases[] = {
      {"offset to itself", RecordBytes("A", "", 0) + RecordBytes("B", "", 36 + 36), 0},
      {"offset forward", RecordBytes("A", "", 500), 0},
      {"negative offset", RecordBytes("A", "", -8), 0},
      {"short tape", std::string("AB"), 0},
      {"good then bad", RecordBytes("A", "", 99) + RecordBytes("B", "", 36), 1},
  };
  for (const Case& k : cases) {
    TempDir::WriteFile("bad.vcr", k.bytes);
    sm->SetState(a.get(), true);
    WarningCapture warnings(WarningCapture::MUTE_DEBUG);
    // Loading succeeds even for a damaged tape; only the number of records found tells the
    // difference.
    ASSERT_TRUE(sm->UseFile("bad.vcr")) << k.name;
    EXPECT_EQ(sm->GetRecordedCount(), k.records) << k.name;
    EXPECT_LT(sm->GetTapePosition(), 1000) << k.name;
  }
  // A name that fills its 32 bytes is cut within them; no such state exists.
  std::string unterminated = RecordBytes("A", "", 0);
  // Overwrites the padding as well, so no zero byte ends the name inside its field.
  memset(unterminated.data(), 'A', 32);
  TempDir::WriteFile("long.vcr", unterminated);
  sm->SetState(b.get(), true);
  WarningCapture warnings;
  ASSERT_TRUE(sm->UseFile("long.vcr"));
  // One of the 32 bytes is given up for the terminator, which leaves 31 letters. The unknown name
  // only warns: loading succeeds and B stays current.
  EXPECT_EQ(warnings.Count("State '" + std::string(31, 'A') + "' was not found"), 1);
  EXPECT_EQ(sm->GetCurrentState(), b.get());
}

TEST_F(StateGL, StateTableRefusesTheHundredAndFirstAndOutOfOrderRemoval) {
  std::vector<std::string> names;
  for (int i = 0; i < QStateManager::kMaxStates; i++)
    names.push_back("s" + std::to_string(i));
  // Declared after names and so destroyed before it, which keeps the character pointers given to
  // the states valid for as long as the states live.
  std::vector<std::unique_ptr<QState>> more;
  WarningCapture warnings;
  for (const std::string& n : names)
    more.push_back(std::make_unique<QState>(n.c_str(), nullptr, nullptr));
  EXPECT_EQ(sm->GetStateCount(), QStateManager::kMaxStates);
  EXPECT_EQ(more.back()->GetManager(), nullptr);  // 3 + 97 fit; the rest are refused
  EXPECT_EQ(warnings.Count("no room for state"), 3);
  // A has later states above it, so the removal is refused and A can still be found.
  EXPECT_FALSE(sm->Remove(a.get()));
  EXPECT_EQ(warnings.Count("state must be the last added"), 1);
  EXPECT_EQ(sm->FindState("A"), a.get());
  // Popped from the back because states must leave last first, an order that clearing a vector
  // does not guarantee.
  while (!more.empty())
    more.pop_back();
  EXPECT_EQ(sm->GetStateCount(), 3);
}

TEST_F(StateGL, DuplicateStateEndsWithAFailureCode) {
  // The statement runs in a child process, so the exit does not end the test program.
  EXPECT_EXIT({ QState twin("B", nullptr, nullptr); }, ::testing::ExitedWithCode(1),
              "Multiply defined state named 'B'");
}

TEST_F(StateGL, EventsReachTheCurrentStateAndCtrlSSavesTheTape) {
  // Static, so that the lambda can count without a capture. It is reset on the next line because
  // the initialiser runs only once per process.
  static int offered = 0;
  offered = 0;
  QState events("E", [](QEvent* e) { return e->type == QEVENT_KEY_PRESS && ++offered > 0; },
                nullptr);
  RecordABC();
  sm->SetState(&events);
  Key(SDL_SCANCODE_X);
  Drain();
  EXPECT_EQ(offered, 1);
  ModKey(SDL_SCANCODE_LCTRL, KMOD_LCTRL, SDL_SCANCODE_S);
  Drain();
  // Four records, for A, B, C and E, of 36 bytes each.
  EXPECT_EQ(TempDir::ReadFile("bc.vcr").size(), 4u * 36u);
  // The state is a local object, so it must stop being current before it is destroyed at the end
  // of the test.
  sm->SetState(nullptr, true);
}

TEST_F(StateGL, TextDialogRunsAsAStateOfItsOwn) {
  RecordABC();
  std::string during;
  // This step runs while the dialog is open, since QRunTextDialog does not return until a key such
  // as Return closes it.
  steps().push_back([&] {
    during = sm->GetCurrentState() ? sm->GetCurrentState()->GetStateName() : "";
    Key(SDL_SCANCODE_RETURN);
  });
  EXPECT_EQ(QRunTextDialog("Question", "Go on?"), 1);
  EXPECT_EQ(during, "textDlg");
  // The earlier state is current again, and the dialog's own state has left the table.
  EXPECT_EQ(sm->GetCurrentState(), c.get());
  EXPECT_EQ(sm->GetStateCount(), 3);
}

}  // namespace
