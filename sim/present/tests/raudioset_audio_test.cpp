/*
 * Tests a set of producers that share one value and one level, such as the sounds of an engine.
 * Load creates the producers from numbered keys; SetValue and SetLevel then feed the set, and
 * Update passes the resulting volume and pitch on to the channels. A set may belong to a car,
 * whose position places the sound, or to none. The last test plays a single producer at a car
 * without any set.
 */
#include "sim/present/raudioset.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "sim/present/qsamplechannel.h"
#include "sim/present/raudio.h"
#include "sim/present/raudioproducer.h"
#include "sim/present/tvaudio.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "soundtestutil.h"
#include "testsupport/warningcapture.h"

class RAudiosetSound : public SoundTest {
 protected:
  // The directories are made one at a time because mkdir does not create missing parents. The base
  // set-up has to run first, and the tone can be written only once its directory exists.
  void SetUp() override {
    SoundTest::SetUp();
    mkdir(dir.File("data").c_str(), 0755);
    mkdir(dir.File("data/audio").c_str(), 0755);
    Tone("data/audio/road.wav", 440);
  }
};

TEST_F(RAudiosetSound, LoadsItsProducersFromTheSetKeys) {
  ini->SetFloat("audio.road.volume", 0.5f);
  ini->SetFloat("audio.road.pitch_scale", 2);
  ini->SetFloat("audio.road.pitch_offset", 100);
  ini->SetString("audio.road.smp0.sample", "ROAD.wav");
  ini->SetFloat("audio.road.smp0.max", 50);
  ini->SetString("audio.road.smp1.sample", "road.wav");
  ini->SetString("audio.road.smp3.sample", "road.wav");  // after a gap: not read
  RAudio audio(ini.get());
  RAudioset set(nullptr, "road");
  ASSERT_TRUE(set.Load(ini.get()));
  EXPECT_EQ(set.GetProducerCount(), 2);
  EXPECT_FLOAT_EQ(set.GetVolume(), 0.5f);
  EXPECT_FLOAT_EQ(set.GetSmoothing(), 0.1f);
  EXPECT_FLOAT_EQ(set.GetProducer(0)->GetMax(), 50);
  // The file name is lower-cased and found in data/audio; the loop runs silent
  // at 1000 Hz until the first update.
  ASSERT_TRUE(set.GetProducer(0)->IsSampleLoaded());
  EXPECT_TRUE(set.GetProducer(0)->GetChannel()->IsPlaying());
  EXPECT_EQ(set.GetProducer(0)->GetChannel()->GetVolume(), 0);
  EXPECT_EQ(set.GetProducer(0)->GetChannel()->GetFrequency(), 1000);
  // The default mode scales and shifts the value: 1000 * 2 + 100 = 2100.
  set.SetValue(1000);
  EXPECT_FLOAT_EQ(set.PitchValue(*set.GetProducer(0)), 2100);
  // This mode gives the producer's natural value instead, 25 here, which is half its max of 50.
  set.SetMode(RAudioset::PITCH_NATURAL);
  EXPECT_FLOAT_EQ(set.PitchValue(*set.GetProducer(0)), 25);
  // A mode that is not known yields pitch 0.
  set.SetMode(5);
  EXPECT_FLOAT_EQ(set.PitchValue(*set.GetProducer(0)), 0);
}

TEST_F(RAudiosetSound, AnEleventhProducerIsRefused) {
  RAudio audio(ini.get());
  RAudioset set(nullptr, "road");
  for (int i = 0; i < RAudioset::kMaxProducers; i++)
    EXPECT_TRUE(set.AddProducer(new RAudioProducer("data/audio/road.wav")));
  WarningCapture warnings;
  // The set takes over the producers it accepts, which is why they are passed in as bare pointers
  // above. A refused one stays with its caller; if the set kept it, it would be deleted twice.
  auto extra = std::make_unique<RAudioProducer>("data/audio/road.wav");
  EXPECT_FALSE(set.AddProducer(extra.get()));
  EXPECT_EQ(warnings.Count("RAudioset:AddProducer(); already full"), 1);
}

TEST_F(RAudiosetSound, TheLevelIsSmoothed) {
  RAudioset set(nullptr, "road");
  // Loading without an ini leaves the default smoothing of 0.1.
  set.Load(nullptr);
  set.SetLevel(1.0f);
  EXPECT_FLOAT_EQ(set.GetLevel(), 0.1f);
  // Each call covers a tenth of the remaining way to the target: 0 + 0.1 * 1 = 0.1, then 0.1 + 0.1
  // * 0.9 = 0.19. The level therefore depends on how often it is set, not on the target alone.
  set.SetLevel(1.0f);
  EXPECT_FLOAT_EQ(set.GetLevel(), 0.19f);
}

TEST_F(RAudiosetSound, AnOwnedSetFollowsItsCarAndValue) {
  ini->SetInt("audio.frequency", 44100);
  ini->SetString("audio.engine.smp0.sample", "road.wav");
  ini->SetFloat("audio.engine.smp0.min", 1000);
  ini->SetFloat("audio.engine.smp0.max", 5000);
  ini->SetFloat("audio.engine.smp0.natural", 3000);
  ini->SetFloat("audio.engine.pitch_scale", 1);
  RAudio audio(ini.get());
  WarningCapture quiet(WarningCapture::MUTE_DEBUG);
  RCar car("none", 0u);
  ASSERT_NE(car.GetBody(), nullptr);
  // Placed to the left of the listener, so that a louder left side proves the sound follows the
  // car.
  car.GetBody()->position = DVector3(-3, 0, 0);
  RAudioset set(&car, "engine");
  set.Load(ini.get());
  ASSERT_EQ(set.GetProducerCount(), 1);
  QSampleChannel* ch = set.GetProducer(0)->GetChannel();
  // Level 0: silent whatever the value.
  set.SetValue(3000);
  set.Update();
  EXPECT_EQ(ch->GetVolume(), 0);
  EXPECT_EQ(ch->GetFrequency(), 1000);
  // After 200 steps the smoothed level is within 1e-9 or so of 1, as 0.9 to the power 200 is left
  // over; a single call would give a tenth of the volume.
  for (int i = 0; i < 200; i++)
    set.SetLevel(1.0f);
  set.SetValue(1500);
  set.Update();
  EXPECT_NEAR(ch->GetVolume(), 255, 1);
  // The pitch value is 1500 * 1, and 1500 / 3000 * 44100 = 22050, so the 440 Hz file sounds at 220
  // Hz.
  EXPECT_EQ(ch->GetFrequency(), 22050);
  Render(0.05);
  const std::vector<float> mix = Render(0.3);
  EXPECT_NEAR(Frequency(mix), 220, 6);
  EXPECT_GT(Rms(mix, 0), 2 * Rms(mix, 1));
  // Outside the window the producer falls silent and keeps its pitch.
  set.SetValue(9000);
  set.Update();
  EXPECT_EQ(ch->GetVolume(), 0);
  EXPECT_EQ(ch->GetFrequency(), 22050);
}

TEST_F(RAudiosetSound, AOneShotAtACarPlaysThereAtFullVolume) {
  RAudio audio(ini.get());
  WarningCapture quiet(WarningCapture::MUTE_DEBUG);
  RCar car("none", 0u);
  car.GetBody()->position = DVector3(-3, 0, 0);
  RAudioProducer starter("data/audio/road.wav");
  // Looping is switched off before the sound is started, making it a one-shot.
  starter.SetLoop(false);
  // No producer is a valid argument: the call does nothing, so a caller need not check for a
  // missing sound.
  tvPlayProducerAtCar(nullptr, &car);
  tvPlayProducerAtCar(&starter, &car);
  // The volume was not set by the test; the call itself brings it to full.
  EXPECT_EQ(starter.GetChannel()->GetVolume(), 255);
  Render(0.05);
  const std::vector<float> mix = Render(0.2);
  EXPECT_GT(Rms(mix, 0), 2 * Rms(mix, 1));
}
