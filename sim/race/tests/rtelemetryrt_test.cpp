// The retired real-time telemetry: never enabled, its record layout kept.
#include <gtest/gtest.h>

#include <vector>

#include "naxo/core/qinfo.h"
#include "naxo/core/qsystem.h"
#include "sim/race/rtelemetryrt.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"

// The dump folder is made first, so a missing file can't be blamed on a missing folder. The
// capture has to exist before the constructor, which raises the error; the total of 1 shows that
// Open adds none.
TEST(RTelemetryRT, TheOldSettingGivesOneErrorAndNoFile) {
  TempDir dir;
  QMakeDir("data");
  QMakeDir("data/dump");
  TempDir::WriteFile(dir.File("main.ini"), "telemetry_rt\n{\n  enable=1\n}\n");
  QInfo ini("main.ini");
  WarningCapture warnings(WarningCapture::MUTE_DEBUG);
  RTelemetryRT t(&ini);
  EXPECT_EQ(warnings.Count("RTelemetryRT: telemetry_rt.enable was 1 but is obsolete."), 1);
  EXPECT_FALSE(t.Open("test.run"));
  EXPECT_FALSE(t.IsOpen());
  EXPECT_FALSE(QFileExists("data/dump/test.run"));
  EXPECT_EQ(warnings.Total(), 1);
}

// A record is its id, the data and one byte of sum over both: 12340 is 0x3034, and 9 + 0x30 + 0x34
// = 0x6D.
TEST(RTelemetryRT, ARecordCarriesItsBytesAndTheirSum) {
  uint8_t data[4];
  RTelemetryRT::PutBigEndian(1234 * 10, data);
  EXPECT_EQ(RTelemetryRT::MakeRecord(9, data, 4),
            (std::vector<uint8_t>{9, 0x00, 0x00, 0x30, 0x34, 0x6D}));
  RTelemetryRT::PutBigEndian(-1, data);
  // 0x12 + 4 * 0xFF = 0x40E: the sum wraps at 256.
  EXPECT_EQ(RTelemetryRT::MakeRecord(18, data, 4).back(), 0x0E);
}
