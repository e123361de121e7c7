/*
 * Plays a generated 440 Hz tone through sources placed on the track and checks what the mixer
 * gives out. Update() takes the listener's position, starts the sound once it is within the radius
 * and sets the channel's volume to 1 - (distance / radius)^2 on a scale of 255. The fixture builds
 * the audio object on the base class's ini and drops it before the base is taken down.
 */
#include "sim/track/rtrackaudio.h"

#include <gtest/gtest.h>

#include "sim/present/qsamplechannel.h"
#include "sim/present/raudio.h"
#include "sim/present/raudioproducer.h"
#include "sim/present/tests/soundtestutil.h"
#include "sim/track/rtrack.h"
#include "testsupport/warningcapture.h"

class RTrackAudioSound : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    audio = std::make_unique<RAudio>(ini.get());
    file = Tone("birds.wav", 440);
  }
  void TearDown() override {
    audio.reset();
    SoundTest::TearDown();
  }
  std::unique_ptr<RAudio> audio;
  std::string file;
};

TEST_F(RTrackAudioSound, PlaysAtItsPositionWithinItsRange) {
  RTrack track;
  auto* source = new RTrackAudio(file.c_str());
  EXPECT_STREQ(source->GetSample().cstr(), "birds.wav");
  source->position = DVector3(-4, 0, 0);
  source->radius = 10;
  ASSERT_TRUE(track.AddTrackAudio(source));
  track.UpdateTrackAudio(DVector3(0, 0, 0));
  QSampleChannel* ch = source->GetProducer()->GetChannel();
  EXPECT_TRUE(ch->IsPlaying());
  // 4 m away with a radius of 10 gives 1 - 16/100 = 0.84, and 0.84 * 255 is cut to 214.
  EXPECT_EQ(ch->GetVolume(), static_cast<int>((1 - 16.0f / 100) * 255));
  // The first 50 ms are thrown away, so the start of the sound isn't measured.
  Render(0.05);
  const std::vector<float> mix = Render(0.3);
  // The source lies at negative x, so channel 0 has to be the louder one.
  EXPECT_GT(Rms(mix, 0), 2 * Rms(mix, 1));
  EXPECT_NEAR(Frequency(mix), 440, 8);
}

TEST_F(RTrackAudioSound, LeavingTheRangeSilencesWithoutStopping) {
  RTrackAudio source(file.c_str());
  source.radius = 10;
  source.Update(DVector3(5, 0, 0));  // half the radius
  EXPECT_FLOAT_EQ(source.VolumeAt(DVector3(5, 0, 0)), 0.75f);
  QSampleChannel* ch = source.GetProducer()->GetChannel();
  const SndChannel started = ch->GetHandle();
  EXPECT_EQ(ch->GetVolume(), static_cast<int>(0.75f * 255));
  source.Update(DVector3(20, 0, 0));
  EXPECT_EQ(ch->GetVolume(), 0);
  EXPECT_TRUE(ch->IsPlaying());
  EXPECT_TRUE(source.flags & RTrackAudio::STARTED);
  source.Update(DVector3(0, 0, 5));
  EXPECT_EQ(ch->GetVolume(), static_cast<int>(0.75f * 255));
  // An unchanged generation and index mean that the sound went on playing silently and wasn't
  // started again.
  EXPECT_EQ(ch->GetHandle().generation, started.generation);
  EXPECT_EQ(ch->GetHandle().index, started.index);
}

TEST_F(RTrackAudioSound, RadiusZeroStaysSilentAwayFromTheSource) {
  RTrackAudio source(file.c_str());
  source.radius = 0;
  source.position = DVector3(1, 2, 3);
  source.Update(DVector3(1, 2, 3.01));
  EXPECT_FALSE(source.flags & RTrackAudio::STARTED);
  EXPECT_FALSE(source.GetProducer()->GetChannel()->IsPlaying());
  // Distance and radius are both 0 here; the result has to be 1, not 0/0.
  EXPECT_EQ(source.VolumeAt(DVector3(1, 2, 3)), 1.0f);
  WarningCapture warnings;
  EXPECT_FALSE(source.Load(nullptr));
  EXPECT_EQ(warnings.Count("RTrackAudio:Load() nyi"), 1);
}

TEST_F(RTrackAudioSound, TheTableRefusesThe101stSource) {
  RTrack track;
  for (int i = 0; i < RTrack::kMaxTrackAudio; i++)
    ASSERT_TRUE(track.AddTrackAudio(new RTrackAudio(file.c_str())));
  WarningCapture warnings;
  // A refused source stays with the caller, so this one may live on the stack.
  RTrackAudio extra(file.c_str());
  EXPECT_FALSE(track.AddTrackAudio(&extra));
  EXPECT_EQ(warnings.Count("RTrack:AddTrackAudio(); max (100) exceeded"), 1);
}
