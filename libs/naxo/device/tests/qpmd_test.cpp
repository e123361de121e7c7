// The data-acquisition board against the simulated board library: loading by absolute path
// only, calibration, active-low inputs, error 1 throttled to once per 2 s, the reading thread
// stopped before the library goes; the safety text in English and French.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <string>
#include <thread>

#include "naxo/core/qinfo.h"
#include "naxo/core/qstring.h"
#include "naxo/device/qpmd.h"
#include "naxo/device/qsafetytext.h"
#include "platform/daq/daqlibrary.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"

namespace {

// The simulated board's set-up calls, from the same library the board loads.
struct SimBoard {
  // Opening a path that is already loaded gives the same object with its count raised, so values
  // set here are the ones the board reads. The handle also keeps the library mapped after a board
  // has let go of it.
  void* lib = dlopen(TOVIK_SIMBOARD, RTLD_NOW);
  void SetPort(int port, int v) const { Call<void (*)(int, int)>("simboard_set_port")(port, v); }
  void SetAnalog(int ch, int v) const { Call<void (*)(int, int)>("simboard_set_analog")(ch, v); }
  void SetError(int code) const { Call<void (*)(int)>("simboard_set_error")(code); }
  void FailPortA(int code) const { Call<void (*)(int)>("simboard_fail_port_a")(code); }
  template <typename F>
  F Call(const char* name) const {
    // dlsym returns an untyped pointer, so nothing checks F: each setter above must spell out the
    // exact signature of the symbol it names.
    return reinterpret_cast<F>(dlsym(lib, name));
  }
  ~SimBoard() {
    if (lib) dlclose(lib);
  }
};

std::string Ini(bool thread, const std::string& library = TOVIK_SIMBOARD) {
  // With thread=0 a test calls the Update methods itself, so readings change only when it asks;
  // thread=1 leaves that to the board's own thread.
  return "pmd\n{\n  enable=1\n  thread=" + std::string(thread ? "1" : "0") + "\n  library=" + library +
         "\n  analog2\n  {\n    min=1000\n    max=3000\n  }\n}\n";
}

}  // namespace

TEST(BoardTest, LoadsOnlyByAbsolutePath) {
  TempDir dir;
  WarningCapture warnings;
  TempDir::WriteFile("c.ini", Ini(false, "simboard.so"));
  QInfo relative("c.ini");
  QPMD board(&relative, "pmd");
  EXPECT_FALSE(board.GetFlags() & QPMD::ENABLED);
  EXPECT_EQ(warnings.Count("Can't load 'simboard.so'"), 1);
  // A refused load must leave no use behind, and reads on the disabled board must still answer 0.
  EXPECT_EQ(daqUseCount(), 0);
  EXPECT_EQ(board.GetDigitalState(0), 0);
}

TEST(BoardTest, CalibrationAndActiveLowInputs) {
  TempDir dir;
  SimBoard sim;
  ASSERT_NE(sim.lib, nullptr);
  TempDir::WriteFile("c.ini", Ini(false));
  QInfo ini("c.ini");
  {
    QPMD board(&ini, "pmd");
    ASSERT_TRUE(board.GetFlags() & QPMD::ENABLED);
    EXPECT_EQ(daqUseCount(), 1);
    sim.SetPort(0, 0xfe);  // bit 0 low: input 0 pressed
    // Port B holds inputs 8 to 15, so its bit 7 is input 8 + 7 = 15.
    sim.SetPort(1, 0x7f);  // bit 7 of port B low: input 15
    board.UpdateDigital();
    EXPECT_EQ(board.GetDigitalState(0), 1);
    EXPECT_EQ(board.GetDigitalState(1), 0);
    EXPECT_EQ(board.GetDigitalState(15), 1);
    WarningCapture warnings;
    EXPECT_EQ(board.GetDigitalState(16), 0);
    EXPECT_EQ(warnings.Count("QPMD:GetDigitalState(16) out of range"), 1);

    // Calibrating channel 2 over 1000, 3000, 2000; 2000 is then half way.
    board.StartCalibration(2);
    // The middle value comes last, so the final reading lies inside the range just learnt: (2000 -
    // 1000) * 1000 / (3000 - 1000) = 500.
    for (int v : {1000, 3000, 2000}) {
      sim.SetAnalog(2, v);
      board.UpdateAnalog(2);
    }
    EXPECT_EQ(board.GetAnalogMin(2), 1000);
    EXPECT_EQ(board.GetAnalogMax(2), 3000);
    EXPECT_EQ(board.GetAnalogState(2), 500);
    // Calibration ends first, so that the 500 set next is measured against 1000..3000 and does not
    // widen it: (500 - 1000) * 1000 / 2000 = -250.
    board.SetFlags(board.GetFlags() & ~QPMD::CALIBRATING);
    sim.SetAnalog(2, 500);  // below the limit: negative, not clamped
    board.UpdateAnalog(-1);
    EXPECT_EQ(board.GetAnalogState(2), -250);
    EXPECT_EQ(board.GetAnalogState(4), 0);
    board.SaveCalibration(&ini);
  }
  // The board is gone but sim still has its own handle open, so this count follows the board's use
  // and not every dlopen.
  EXPECT_EQ(daqUseCount(), 0);
  QInfo saved("c.ini");
  // Ini writes no controllers block, so a 3000 found under this key comes from SaveCalibration and
  // not from the starting text.
  EXPECT_EQ(saved.GetInt("controllers.pmd.analog2.max", 0), 3000);
}

TEST(BoardTest, ErrorOneIsReportedAtMostEveryTwoSeconds) {
  TempDir dir;
  SimBoard sim;
  TempDir::WriteFile("c.ini", Ini(false));
  QInfo ini("c.ini");
  int64_t now = 10000;
  // The clock is a lambda over now, so the test moves time by assignment and never sleeps.
  QPMD board(&ini, "pmd", [&now] { return now; });
  WarningCapture warnings;
  // The report at 0 silences 500 and 1500; 2100 is past the two seconds and reports again; 2200 is
  // only 100 ms after that. Two warnings in all.
  for (int step : {0, 500, 1500, 2100, 2200}) {
    now = 10000 + step;
    sim.SetError(1);
    board.UpdateAnalog(0);
  }
  EXPECT_EQ(warnings.Count("QPMD:UpdateAnalog: error code 0x1 (simulated error 1)"), 2);
  // The clock stands still between these two updates, yet both are reported: the throttle covers
  // error 1 alone.
  sim.SetError(7);
  board.UpdateAnalog(0);
  sim.SetError(7);
  board.UpdateAnalog(0);
  EXPECT_EQ(warnings.Count("error code 0x7"), 2);
}

TEST(BoardTest, MissingBoardSetUpDisablesWithHints) {
  TempDir dir;
  SimBoard sim;
  // Port set-up runs in the board's constructor, so the failure must be armed before the board
  // exists.
  sim.FailPortA(6);
  TempDir::WriteFile("c.ini", Ini(true));
  QInfo ini("c.ini");
  WarningCapture warnings;
  {
    QPMD board(&ini, "pmd");
    EXPECT_FALSE(board.GetFlags() & QPMD::ENABLED);
    EXPECT_FALSE(board.IsThreadRunning());
    EXPECT_EQ(warnings.Count("QPMD ctor; set PORTA to input: error code 0x6"), 1);
    EXPECT_EQ(warnings.Count("Run INSCAL32.exe"), 1);
  }
  // The failure setting lives in the library, not in sim, so it is cleared here lest it reach a
  // later test.
  sim.FailPortA(0);
}

TEST(BoardTest, ReadingThreadKeepsValuesCurrentAndStopsBeforeUnload) {
  TempDir dir;
  SimBoard sim;
  // All inputs start released, so a pressed input 2 further down can only come from the 0xfb
  // written while the thread runs.
  sim.SetPort(0, 0xff);
  TempDir::WriteFile("c.ini", Ini(true));
  QInfo ini("c.ini");
  {
    QPMD board(&ini, "pmd");
    ASSERT_TRUE(board.IsThreadRunning());
    sim.SetAnalog(1, 1234);
    sim.SetPort(0, 0xfb);  // input 2
    // Waits for both values, since the thread may pick them up in different rounds. The 500 sleeps
    // of 2 ms allow about a second; after that the checks below fail instead of the test hanging.
    for (int i = 0; i < 500 && (board.GetRawAnalogState(1) != 1234 || !board.GetDigitalState(2)); i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(board.GetRawAnalogState(1), 1234);
    EXPECT_EQ(board.GetDigitalState(2), 1);
  }
  // The thread was joined and the library let go.
  EXPECT_EQ(daqUseCount(), 0);
  sim.SetPort(0, 0xff);
}

TEST(SafetyTextTest, EnglishAndFrench) {
  qstring out;
  // 0x5 is bits 0 and 2, giving two lines, lowest bit first. -1 has all bits set but stands for an
  // unknown state, not a list of every name. The French text is Latin-1: \xea is one byte, and the
  // escape ends there because t is no hex digit.
  const struct {
    int32_t bits;
    bool french;
    const char* text;
  } table[] = {
      {0, false, "SAFE"},
      {0, true, "OK"},
      {-1, false, "Unknown"},
      {-1, true, "Inconnue"},
      {0x5, false, "Emergency button\nSafety belt"},
      {0x5, true, "Arr\xeat d'urgence\nCeinture"},
      {0x800, true, "FEU"},
      // Bits without a name show their number, never nothing.
      {1 << 15, true, "Bit 15"},
      {(1 << 17) | (1 << 20), false, "Bridge\nBit 20"},
  };
  for (const auto& row : table) {
    // The same out serves every row, so each call has to replace the earlier text, not add to it.
    QSafetyText(row.bits, out, row.french);
    EXPECT_STREQ(out.cstr(), row.text) << row.bits;
  }
}
