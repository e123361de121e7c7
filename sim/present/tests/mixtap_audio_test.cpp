// The tap on the whole mix that the replay export records: a tone played on a tapped device,
// ten seconds of its mix written as WAV, read back by soxi and measured by sox.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/sound/sndbuffer.h"
#include "platform/sound/snddevice.h"
#include "sim/present/qsamplewriter.h"
#include "testsupport/command.h"
#include "testsupport/tempdir.h"

namespace {

void ToWriter(const float* mix, int frames, void* user) {
  static_cast<QSampleWriter*>(user)->WriteFloats(mix, frames * 2);
}

TEST(MixTap, TenSecondsOfTheMixBecomeAWavFile) {
  TempDir dir;
  const std::string tone = dir.File("tone.wav"), out = dir.File("replay.wav");
  tsRunCommand("sox -q -n -r 44100 -b 16 -c 1 '" + tone + "' synth 1 sine 440 vol 0.5 2>&1");
  std::string error;
  auto device = SndDevice::Open(SndOutput::Tapped, 8, &error);
  ASSERT_NE(device, nullptr) << error;
  EXPECT_TRUE(device->IsTapped());
  SndBuffer buffer;
  ASSERT_TRUE(buffer.Load(tone.c_str(), false, &error)) << error;
  const SndChannel ch = device->Play(buffer, true);
  device->SetLooping(ch, true);
  device->Set2D(ch, true);
  device->SetPaused(ch, false);
  {
    QSampleWriter writer(out.c_str(), 0, 44100, 16, 2);
    device->SetMixTap(ToWriter, &writer);
    ASSERT_TRUE(device->PumpMix(441000));
    device->SetMixTap(nullptr, nullptr);
    ASSERT_TRUE(device->PumpMix(1000));  // nothing more reaches the file
    ASSERT_TRUE(writer.Close());
  }
  device->Stop(ch);
  device->DetachBuffer(buffer.GetId());
  EXPECT_EQ(tsRunCommand("soxi -r '" + out + "'"), "44100\n");
  EXPECT_EQ(tsRunCommand("soxi -c '" + out + "'"), "2\n");
  EXPECT_EQ(tsRunCommand("soxi -s '" + out + "'"), "441000\n");
  // The tone is in it, on both sides.
  const std::string stat = tsRunCommand("sox '" + out + "' -n stat 2>&1");
  const size_t at = stat.find("RMS     amplitude:");
  ASSERT_NE(at, std::string::npos) << stat;
  EXPECT_GT(std::stod(stat.substr(at + 18)), 0.1) << stat;
}

}  // namespace
