// The speaker test on OpenAL Soft's 5.1 loopback device: in each speaker's period only that
// output carries the sample; "all" drives every speaker; the info line names the speaker.
#include "sim/present/tvspeakertest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sound/snddevice.h"
#include "sim/present/qsamplesetup.h"
#include "testsupport/command.h"
#include "testsupport/tempdir.h"

namespace {

constexpr int kRate = 44100, kOutputs = 6;

// Root mean square of each output over a tenth of a second of the mix.
std::vector<double> Levels() {
  std::vector<float> mix(static_cast<size_t>(kRate / 10) * kOutputs);
  EXPECT_TRUE(QSampleDevice()->Render(mix.data(), kRate / 10));
  std::vector<double> rms(kOutputs, 0.0);
  for (size_t i = 0; i < mix.size(); i++)
    rms[i % kOutputs] += static_cast<double>(mix[i]) * mix[i];
  for (double& r : rms)
    r = std::sqrt(r / (kRate / 10));
  return rms;
}

TEST(SpeakerTest, OnlyTheActiveSpeakerCarriesTheSample) {
  TempDir dir;
  std::filesystem::create_directories("data/audio");
  tsRunCommand("sox -q -n -r 44100 -b 16 -c 1 data/audio/heli_inside.wav synth 1 sine 440 vol 0.5 2>&1");
  SndDevice::SetLoopbackOverride(true, kRate, kOutputs);
  {
    RSpeakerTest test;
    ASSERT_TRUE(test.Start());
    EXPECT_EQ(test.GetMode(), 5);  // 5.1
    ASSERT_EQ(test.GetSpeakerCount(), 6);
    for (int d = 0; d < 6; d++) {
      EXPECT_EQ(test.GetSpeaker(), d);
      const std::vector<double> rms = Levels();
      for (int c = 0; c < kOutputs; c++) {
        if (c == d)
          EXPECT_GT(rms[c], 0.05) << "speaker " << d << " output " << c;
        else
          EXPECT_LT(rms[c], 0.001) << "speaker " << d << " output " << c;
      }
      test.Advance(RSpeakerTest::kPeriodMs + 1);
    }
    EXPECT_EQ(test.GetSpeaker(), 0);  // round again
    EXPECT_STREQ(test.GetInfoText(), "Speaker active: left (mode 5.1 surround); A=all, ESC=quit");
    test.ToggleAll();
    EXPECT_STREQ(test.GetInfoText(), "All speakers active; A=toggle all, ESC=quit");
    const std::vector<double> rms = Levels();
    for (int c = 0; c < kOutputs; c++)
      EXPECT_GT(rms[c], 0.05) << c;
  }
  // The program's sound system is set up again afterwards.
  EXPECT_NE(QSampleDevice(), nullptr);
  QSampleRelease();
  SndDevice::SetLoopbackOverride(false);
}

TEST(SpeakerTest, SpeakerCountsOfTheModes) {
  struct Case {
    int mode, outputs, speakers;
  } cases[] = {{1, 1, 1}, {2, 2, 2}, {3, 4, 4}, {5, 6, 6}, {6, 8, 7}, {5, 2, 2},
               {0, 6, 6}, {42, 2, 2}, {-1, 0, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(RSpeakerTest::SpeakerCount(c.mode, c.outputs), c.speakers) << c.mode << " " << c.outputs;
}

}  // namespace
