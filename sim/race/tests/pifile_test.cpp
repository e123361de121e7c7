// The telemetry channel file over the recording stand-in of the outside component: the calls
// and arguments it is given, blocks of ten samples, and the paths without a component.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/telemetry/telemetryrecorder.h"
#include "sim/race/pifile.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"

// Runs a whole session, then compares the recorder's call list entry by entry, so the order of
// calls is checked as well as their arguments.
TEST(PIFile, ChannelsFileAndBlocksReachTheComponentAsStated) {
  TempDir dir;
  TelemetryRecorder recorder;
  // Gives the constructor an existing file of the same name to remove.
  TempDir::WriteFile(dir.File("old.pds"), "stale");
  PIFile f(dir.File("old.pds").c_str());
  EXPECT_FALSE(TempDir::WriteFile(dir.File("old.pds/x"), ""));  // the old file is gone, not a folder
  ASSERT_TRUE(f.HasCreator());
  PIFileChannel* speed = f.CreateChannel("Speed", PIFile::FLOAT, "Vehicle speed", 3, 0);
  PIFileChannel* gear = f.CreateChannel("Gear", PIFile::INTEGER, "Current gear", 0, -1);
  // With a null description the channel's name is sent in its place, as the repeated Steer1 in
  // calls[3] shows.
  PIFileChannel* steer = f.CreateChannel("Steer1", PIFile::FLOAT, nullptr, 7, 0);
  ASSERT_TRUE(speed && gear && steer);
  f.SetSampleRate(100.0f);
  f.SetTrack("tovik_ring");
  ASSERT_TRUE(f.CreateFile());
  // Two more than a block holds: samples 0 to 9 go out together and the last two stay in the
  // buffer.
  for (int i = 0; i < 12; i++)
    EXPECT_TRUE(f.WriteBuffered(speed, static_cast<float>(i), i * 10));
  // The cast selects the integer overload, which a channel of type INTEGER requires.
  for (int i = 0; i < 10; i++)
    EXPECT_TRUE(f.WriteBuffered(gear, static_cast<int32_t>(3), i * 10));
  EXPECT_TRUE(f.AddLapMarker(1500, 1));
  EXPECT_TRUE(f.AddSectionMarker(1600));

  const std::vector<std::string>& calls = TelemetryRecorder::Calls();
  ASSERT_GE(calls.size(), 9u);
  EXPECT_EQ(calls[0], "create {4CAE4AE1-584D-4CB1-A483-B34814F07F1A} "
                      "{35C08769-95D3-4911-B162-F0CCB50E35E2} 23");
  EXPECT_EQ(calls[1], "channel Speed 6 3 0 Vehicle speed 2000 -2000 1000 -1000 2 255 1");
  EXPECT_EQ(calls[2], "channel Gear 4 0 -1 Current gear 2000 -2000 1000 -1000 2 255 1");
  EXPECT_EQ(calls[3], "channel Steer1 6 7 0 Steer1 2000 -2000 1000 -1000 2 255 1");
  EXPECT_EQ(calls[4], "file " + dir.File("old.pds"));
  EXPECT_EQ(calls[5], "outing 0 tovik_ring|The Driver|Created by Tovik|Created by Tovik Log "
                      "feature|The details|YourCar 1 1 0");
  // No lap marker has been added by the test at this point: CreateFile itself opens the first lap
  // at time 0.
  EXPECT_EQ(calls[6], "lap 0 0");
  // Ten samples in one block stamped with the last one's time; the interval is 1e7 / rate.
  EXPECT_EQ(calls[7], "floats Speed 900000 100000 10 0 0 1 2 3 4 5 6 7 8 9");
  EXPECT_EQ(calls[8], "ints Gear 900000 100000 10 0 3 3 3 3 3 3 3 3 3 3");
  // The same factor applies to markers: 1500 ms becomes 15000000.
  EXPECT_EQ(calls[9], "lap 15000000 1");
  EXPECT_EQ(calls[10], "section 16000000");
  EXPECT_EQ(calls.size(), 11u);  // the two buffered speeds are not written
}

TEST(PIFile, WrongKindsLimitsAndAFileOpenedTwiceAreRefused) {
  TempDir dir;
  TelemetryRecorder recorder;
  WarningCapture warnings(WarningCapture::MUTE_DEBUG);
  PIFile f(dir.File("a.pds").c_str());
  // A type that is neither FLOAT nor INTEGER gives a warning but still a usable channel.
  PIFileChannel* c = f.CreateChannel("X", 5, nullptr, 0, 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(warnings.Count("PIFile:CreateChannel(); bad type (5); using floats"), 1);
  // The refused integer write confirms that the channel really fell back to floats.
  EXPECT_FALSE(f.WriteBuffered(c, static_cast<int32_t>(1), 0));
  EXPECT_EQ(warnings.Count("PIFile:WriteBuffered(int) called on non-int channel"), 1);
  // The cast picks the float overload; the call is turned away because CreateFile has not run yet.
  EXPECT_FALSE(f.Write(c, static_cast<const float*>(nullptr), 0, 0));
  EXPECT_EQ(warnings.Count("PIFile:Write(); file not yet opened"), 1);
  // Starts at 1 because channel X already takes one place, so the loop fills the table exactly and
  // the next request fails.
  for (int i = 1; i < PIFile::kMaxChannels; i++)
    EXPECT_NE(f.CreateChannel("C", PIFile::FLOAT, nullptr, 0, 0), nullptr);
  EXPECT_EQ(f.CreateChannel("D", PIFile::FLOAT, nullptr, 0, 0), nullptr);
  EXPECT_EQ(warnings.Count("PIFile:CreateChannel(); out of channels"), 1);
  EXPECT_TRUE(f.CreateFile());
  EXPECT_FALSE(f.CreateFile());
  EXPECT_EQ(warnings.Count("PIFile:CreateFile(); file already opened"), 1);
}

// The recorder is declared only after the inner block, so the first object finds no component
// while the later ones do.
TEST(PIFile, FailuresOfTheComponentAreReported) {
  TempDir dir;
  WarningCapture warnings(WarningCapture::MUTE_DEBUG);
  {
    PIFile none(dir.File("n.pds").c_str());  // no component installed
    EXPECT_FALSE(none.HasCreator());
    EXPECT_EQ(none.CreateChannel("Speed", PIFile::FLOAT, nullptr, 3, 0), nullptr);
    EXPECT_FALSE(none.CreateFile());
    EXPECT_FALSE(none.AddLapMarker(0, 0));
    // 0x80040154 is the COM code for a class that is not registered. It is reported once, although
    // several calls fail afterwards.
    EXPECT_EQ(warnings.Count("error 0x80040154"), 1);
  }
  TelemetryRecorder recorder;
  TelemetryRecorder::CreateFileResult() = kTelemetryFail;
  PIFile refused(dir.File("r.pds").c_str());
  EXPECT_FALSE(refused.CreateFile());
  EXPECT_EQ(warnings.Count("PIFile::CreateFile(); failed to create file (error 0x80004005)"), 1);
  // File creation is set back to success so that the next failure can come only from the outing
  // step.
  TelemetryRecorder::CreateFileResult() = kTelemetryOK;
  TelemetryRecorder::OutingResult() = kTelemetryFail;
  PIFile noOuting(dir.File("o.pds").c_str());
  EXPECT_FALSE(noOuting.CreateFile());
  EXPECT_EQ(warnings.Count("PIFile::CreateFile(); failed to set outing information"), 1);
  TelemetryRecorder::ChannelResult() = kTelemetryFail;
  // A component that refuses a channel leaves a non-null channel and a warning, whereas having no
  // component at all gives null.
  EXPECT_NE(noOuting.CreateChannel("S", PIFile::FLOAT, nullptr, 0, 0), nullptr);
  EXPECT_EQ(warnings.Count("PIFile: can't create basic channel"), 1);
}
