/*
 * Tests the sound manager, RAudio, and the producers that play samples through it. RAudio reads
 * its settings when constructed, so the keys are set first, and it must exist before a producer
 * that is to get a sample. Producers of the same path share one counted sample from its cache,
 * while each drives a channel of its own. The tests cover the volume window and pitch of a
 * producer, the limits of both tables, reload, one-shots and the distortion heard in the mix.
 */
#include "sim/present/raudio.h"

#include <gtest/gtest.h>

#include "sim/present/qsample.h"
#include "sim/present/qsamplechannel.h"
#include "sim/present/raudioproducer.h"
#include "sim/present/raudiosample.h"
#include "soundtestutil.h"
#include "testsupport/warningcapture.h"

TEST(RAudioProducer, EnvelopeFollowsTheEngineWindow) {
  TempDir dir;
  TempDir::WriteFile(dir.File("p.ini"), "");
  QInfo ini(dir.File("p.ini").c_str());
  ini.SetFloat("engine.min", 1000);
  ini.SetFloat("engine.max", 5000);
  ini.SetFloat("engine.attack", 500);
  ini.SetFloat("engine.decay", 1000);
  ini.SetFloat("engine.volume", 0.8f);
  RAudioProducer p("engine.wav");
  ASSERT_TRUE(p.Load(&ini, "engine"));
  // No natural value was given, so it defaults to the middle of the window: (1000 + 5000) / 2.
  EXPECT_FLOAT_EQ(p.GetNatural(), 3000);
  // The volume ramps up over the attack below min and down over the decay above max. 750 lies
  // halfway from 500 to 1000 and gives 0.5 * 0.8 = 0.4; 5500 lies halfway from 5000 to 6000 and
  // gives 0.4 too. At exactly 6000 the volume is 0 but the producer still counts as active.
  const struct {
    float rpm, volume, active;
  } kCases[] = {{400, 0, 0},     {750, 0.4f, 1}, {1000, 0.8f, 1}, {3000, 0.8f, 1},
                {5500, 0.4f, 1}, {6000, 0, 1},   {7000, 0, 0}};
  for (const auto& c : kCases) {
    // Starting from -1, which is no expected result, shows that Envelope writes both outputs even
    // when the producer is inactive.
    float v = -1, a = -1;
    p.Envelope(c.rpm, v, a);
    EXPECT_NEAR(v, c.volume, 1e-5) << c.rpm;
    EXPECT_EQ(a, c.active) << c.rpm;
  }
}

TEST(RAudioProducer, HardEdgesWithoutAttackOrDecay) {
  RAudioProducer p("x.wav");  // no audio manager: no sample, defaults
  float v, a;
  p.Envelope(1.5f, v, a);
  EXPECT_EQ(v, 0);
  p.Envelope(-0.1f, v, a);
  EXPECT_EQ(v, 0);
  // Without ramps the volume steps straight between 0 and 1: 0.5 is inside the default window,
  // while -0.1 and 1.5 are outside.
  p.Envelope(0.5f, v, a);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(p.GetSample(), nullptr);
}

class RAudioSound : public SoundTest {};

TEST_F(RAudioSound, KeysFollowTheSettings) {
  ini->SetInt("audio.mastervolume", 128);
  ini->SetInt("audio.frequency", 22050);
  RAudio audio(ini.get());
  EXPECT_TRUE(audio.IsEnabled());
  EXPECT_EQ(audio.GetMasterVolume(), 128);
  EXPECT_EQ(audio.GetFrequency(), 22050);
  EXPECT_NEAR(QSampleDevice()->GetMasterGain(), 128 / 255.0f, 1e-6);
  // This changes the gain of the device alone; the configured volume of 128 is kept, as the last
  // check shows.
  RAudio::ApplyMasterVolume(0);
  EXPECT_EQ(QSampleDevice()->GetMasterGain(), 0);
  EXPECT_EQ(audio.GetMasterVolume(), 128);
}

TEST_F(RAudioSound, ProducersOfOnePathShareASampleUntilTheLastGoes) {
  RAudio audio(ini.get());
  const std::string file = Tone("engine.wav", 440);
  auto a = std::make_unique<RAudioProducer>(file.c_str());
  auto b = std::make_unique<RAudioProducer>(file.c_str());
  ASSERT_NE(a->GetSample(), nullptr);
  EXPECT_EQ(a->GetSample(), b->GetSample());
  EXPECT_EQ(a->GetSample()->GetReferenceCount(), 2);
  EXPECT_TRUE(a->IsSample3D());
  // The sample is counted by its users: the first producer to go just lowers the count, and the
  // last one removes the entry from the cache.
  a.reset();
  EXPECT_EQ(audio.GetSampleCount(), 1);
  EXPECT_EQ(b->GetSample()->GetReferenceCount(), 1);
  b.reset();
  EXPECT_EQ(audio.GetSampleCount(), 0);
  EXPECT_EQ(audio.GetProducerCount(), 0);
}

TEST_F(RAudioSound, NaturalRatePitchPlaysAtTheStatedRate) {
  ini->SetInt("audio.frequency", 44100);
  ini->SetFloat("engine.natural", 3000);
  RAudio audio(ini.get());
  RAudioProducer p(Tone("engine.wav", 440).c_str());
  p.Load(ini.get(), "engine");
  p.Play();
  p.SetVolume(1.0f);
  // The rate is value / natural * audio.frequency: 1500 / 3000 * 44100 = 22050. A value of 0 would
  // stop the sound from advancing, so the rate is held at 1000 Hz or more.
  const struct {
    float value;
    int hz;
  } kCases[] = {{1500, 22050}, {3000, 44100}, {0, 1000}};
  for (const auto& c : kCases) {
    p.SetPitch(c.value);
    EXPECT_EQ(p.GetChannel()->GetFrequency(), c.hz) << c.value;
  }
  // The table ended at the lowest rate, so the pitch is set again before listening.
  p.SetPitch(1500);
  EXPECT_NEAR(Frequency(Render(0.5)), 220, 6);
}

TEST_F(RAudioSound, FlatSoundsByNameIgnoreTheListener) {
  RAudio audio(ini.get());
  // The two files hold the same tone; the name alone makes the rain a flat sound and the engine a
  // placed one.
  RAudioProducer rain(Tone("rain_loop.wav", 440).c_str());
  RAudioProducer engine(Tone("engine.wav", 440).c_str());
  EXPECT_FALSE(rain.IsSample3D());
  EXPECT_TRUE(engine.IsSample3D());
  rain.Play();
  rain.SetVolume(1.0f);
  rain.Set3DAttributes(DVector3(-3, 0, 0), DVector3(0, 0, 0));
  Render(0.05);
  const std::vector<float> mix = Render(0.2);
  EXPECT_NEAR(Rms(mix, 0) / Rms(mix, 1), 1.0, 0.05);
}

TEST_F(RAudioSound, The501stProducerIsRefused) {
  RAudio audio(ini.get());
  const std::string file = Tone("tick.wav", 440, 0.05);
  std::vector<std::unique_ptr<RAudioProducer>> producers;
  for (int i = 0; i < RAudio::kMaxProducers; i++)
    producers.push_back(std::make_unique<RAudioProducer>(file.c_str()));
  // Capturing starts after the table is full, so the warning counted belongs to the extra
  // producer.
  WarningCapture warnings;
  RAudioProducer extra(file.c_str());
  EXPECT_EQ(warnings.Count("RAudio:AddProducer(); max (500) reached"), 1) << warnings.All();
  EXPECT_EQ(audio.GetProducerCount(), 500);
  producers.clear();
}

TEST_F(RAudioSound, AFullSampleCacheRefusesInsteadOfHandingOutAnotherSound) {
  RAudio audio(ini.get());
  WarningCapture warnings(WarningCapture::MUTE_DEBUG);
  // None of these files exists, yet each name gets a sample object and uses up a slot. That fills
  // the cache without writing 250 files.
  for (int i = 0; i < RAudio::kMaxSamples; i++)
    ASSERT_NE(audio.GetSample(dir.File("s" + std::to_string(i) + ".wav").c_str()), nullptr);
  // Drops what the failed loads reported, leaving just the warning of the refused request.
  warnings.Clear();
  EXPECT_EQ(audio.GetSample(dir.File("one_more.wav").c_str()), nullptr);
  EXPECT_EQ(warnings.Count("out of sample space (max=250)"), 1) << warnings.All();
  RAudioProducer p(dir.File("one_more.wav").c_str());
  EXPECT_EQ(p.GetSample(), nullptr);
  p.Play();  // silent, and no other file's sound
  EXPECT_FALSE(p.GetChannel()->IsPlaying());
}

TEST_F(RAudioSound, DistortionAddsAThirdHarmonic) {
  const std::string file = Tone("pure.wav", 440);
  double clean = 0, distorted = 0;
  // The clean pass has to come first, because the distortion keys stay in the ini once they are
  // set.
  for (int on = 0; on < 2; on++) {
    if (on) {
      ini->SetFloat("audio.distortion", 1);
      ini->SetFloat("audio.distortion.level", 1.0f);
    }
    RAudio audio(ini.get());
    QSample tone(file.c_str(), QSample::SOUND_2D | QSample::LOOP);
    QSampleChannel ch;
    tone.Play(&ch, 1.0f);
    Render(0.1);
    const std::vector<float> mix = Render(0.5);
    // 1320 Hz is three times 440. Dividing by the strength of the tone itself makes the two passes
    // comparable even if distortion changes the overall level.
    const double ratio = Magnitude(mix, 1320) / Magnitude(mix, 440);
    (on ? distorted : clean) = ratio;
    ch.Stop();
    QSampleRelease();
  }
  EXPECT_LT(clean, 0.01);
  EXPECT_GT(distorted, 5 * clean);
  EXPECT_GT(distorted, 0.01);
}

TEST_F(RAudioSound, ReloadRestartsTheSoundSystemAndItsProducers) {
  RAudio audio(ini.get());
  RAudioProducer p(Tone("engine.wav", 440).c_str());
  p.Play();
  p.SetVolume(1.0f);
  // The producer object outlives the restart: afterwards it must have its sample loaded and be
  // playing again without another call to Play.
  audio.Reload();
  ASSERT_NE(QSampleDevice(), nullptr);
  EXPECT_TRUE(p.IsSampleLoaded());
  EXPECT_TRUE(p.GetChannel()->IsPlaying());
  p.SetVolume(1.0f);
  p.GetChannel()->Make2D();
  EXPECT_NEAR(Frequency(Render(0.3)), 440, 6);
}

// A one-shot sound is heard once; the next replaces it; the sound system lets its own one-shot
// go when it shuts down (no producer left behind), and a missing file plays nothing.
TEST_F(RAudioSound, OneShotIsHeardOnceAndOwnedByTheSoundSystem) {
  const std::string file = Tone("bell.wav", 440, 0.2);
  // Declared outside the block so that it still captures what the RAudio destructor reports when
  // the block ends.
  WarningCapture warnings;
  {
    RAudio audio(ini.get());
    EXPECT_FALSE(audio.PlayOnce(dir.File("missing.wav").c_str()));
    // A failed one-shot must not leave its producer registered.
    EXPECT_EQ(audio.GetProducerCount(), 0);
    ASSERT_TRUE(audio.PlayOnce(file.c_str()));
    ASSERT_TRUE(audio.PlayOnce(file.c_str()));
    EXPECT_EQ(audio.GetProducerCount(), 1);
    const std::vector<float> first = Render(0.15);
    // The sound lasts 0.2 s, and the part of this render that is measured begins no earlier than
    // 0.25 s, so a looped sound would still be heard there.
    const std::vector<float> after = Render(0.3);
    EXPECT_GT(Rms(first, 0), 0.05);
    EXPECT_LT(Rms(std::vector<float>(after.end() - 2 * kRate / 10, after.end()), 0), 1e-4)
        << "not looped";
  }
  EXPECT_EQ(warnings.Count("RAudio:dtor(); not all producers were removed yet"), 0);
}
