/*
 * Takes the delay queue through its life: switched on by a setting, filled, overfilled, polled,
 * flushed, and destroyed while it still holds a packet.
 */
#include "naxo/net/qninternetsimulator.h"

#include <gtest/gtest.h>

#include "naxo/core/qinfo.h"
#include "naxo/net/qnclient.h"
#include "naxo/net/qnet.h"
#include "naxo/net/qnmessage.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"

namespace {

TEST(QNInternetSimulatorTest, EnabledBySettingAndSendsAtOnceWhenFull) {
  WarningCapture capture(WarningCapture::MUTE_DEBUG);
  {
    // The inner scope destroys the simulator before the last check, while the capture is still
    // alive to count the destructor's warning.
    TempDir dir;
    QNInternetSimulator delay;
    QInfo ini(dir.File("settings.ini").c_str(), QInfo::QUIET);
    delay.LoadSettings(&ini, "dev.internet_simulator");
    EXPECT_FALSE(delay.IsEnabled());
    ini.SetInt("dev.internet_simulator.enable", 1);
    // A changed setting takes effect only once it is loaded again.
    delay.LoadSettings(&ini, "dev.internet_simulator");
    EXPECT_TRUE(delay.IsEnabled());

    QNClient client;  // not connected: whatever goes out is lost quietly
    QNMessage m;
    m.Clear(true);
    for (int i = 0; i < QNInternetSimulator::kSlots; i++)
      delay.Store(m, &client);
    EXPECT_EQ(delay.GetStoredCount(), QNInternetSimulator::kSlots);
    // One more than kSlots: this message goes out immediately, so the count does not grow.
    delay.Store(m, &client);
    EXPECT_EQ(capture.Count("QNInternetSimulator:Store(); no room, sending now"), 1);
    EXPECT_EQ(delay.GetStoredCount(), QNInternetSimulator::kSlots);
    delay.Poll();  // none due yet
    EXPECT_EQ(delay.GetStoredCount(), QNInternetSimulator::kSlots);
    // Flush empties the slots without waiting for the packets to fall due, unlike Poll.
    delay.Flush();
    EXPECT_EQ(delay.GetStoredCount(), 0);
    // Left in on purpose for the destructor to report.
    delay.Store(m, &client);
  }
  EXPECT_EQ(capture.Count("QNInternetSimulator; still 1 packets stored in cache"), 1);
  qnShutdown();
}

}  // namespace
