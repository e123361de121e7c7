/*
 * Tests samples and their channels from set-up to the audible result. The sound system is global
 * state, so the plain tests pair QSampleSetup with QSampleRelease on an ini file of their own,
 * while the fixture tests use the ini and directory of SoundTest. Keys must be in the ini before
 * QSampleSetup is called. A sample's Play hands the voice it started to a QSampleChannel, through
 * which volume, pitch, place and fades are changed; the tests then measure what Render returns.
 */
#include "sim/present/qsample.h"

#include <gtest/gtest.h>

#include "platform/os/ostime.h"
#include "sim/present/qsamplechannel.h"
#include "sim/present/qsamplesetup.h"
#include "soundtestutil.h"
#include "testsupport/warningcapture.h"
#include "zq/math/dvector3.h"

TEST(QSampleSetup, WithoutTheEnableKeySoundIsOffAndSamplesLoadSilently) {
  TempDir dir;
  QInfo ini(dir.File("tovik.ini").c_str());
  WarningCapture warnings;
  // Sound being off is no error: set-up still returns true, but there is no device and a missing
  // file raises no warning.
  ASSERT_TRUE(QSampleSetup(&ini, "audio"));
  EXPECT_FALSE(QSamplesEnabled());
  EXPECT_EQ(QSampleDevice(), nullptr);
  QSample missing("no_such_file.wav", QSample::SOUND_3D);
  EXPECT_FALSE(missing.IsOK());
  // This channel was never given a sound; calls on it must do nothing, and do so quietly.
  QSampleChannel ch;
  ch.SetVolume(100);
  ch.Stop();
  EXPECT_EQ(warnings.Total(), 0) << warnings.All();
  QSampleRelease();
}

TEST(QSampleSetup, OutputTypesMapToTheirNumbers) {
  // The empty text and the unknown name both give type 0; just the warning count tells the default
  // from a misspelt setting.
  const struct {
    const char* text;
    int type;
    int warnings;
  } kCases[] = {{"", 0, 0},       {"nosound", 2, 0}, {"dsound", 6, 0},
                {"winmm", 7, 0},  {"asio", 10, 0},   {"wasapi", 9, 0},
                {"openal", 8, 0}, {"wav", -1, 0},    {"speakers", 0, 1}};
  for (const auto& c : kCases) {
    WarningCapture warnings;
    EXPECT_EQ(QSampleOutputType(c.text), c.type) << c.text;
    EXPECT_EQ(warnings.Count("Audio output '" + std::string(c.text) + "' not recognized"),
              c.warnings);
  }
}

TEST(QSampleSetup, NoSoundOutputLoadsAndPlaysWithoutADevice) {
  TempDir dir;
  QInfo ini(dir.File("tovik.ini").c_str());
  ini.SetInt("audio.enable", 1);
  ini.SetString("audio.type", "nosound");
  ASSERT_TRUE(QSampleSetup(&ini, "audio"));
  // "nosound" is an output type, not the same as leaving sound off: samples count as enabled.
  EXPECT_TRUE(QSamplesEnabled());
  QSampleRelease();
}

class QSampleSound : public SoundTest {};

TEST_F(QSampleSound, HalfTheFileRateMeasuresHalfThePitch) {
  ASSERT_TRUE(QSampleSetup(ini.get(), "audio"));
  QSample tone(Tone("a440.wav", 440).c_str(), QSample::SOUND_2D | QSample::LOOP);
  ASSERT_TRUE(tone.IsOK());
  QSampleChannel ch;
  tone.Play(&ch, 1.0f);
  EXPECT_NEAR(Frequency(Render(0.5)), 440, 6);
  // The rate set here is the playback rate of the sample data: 22050 instead of the file's 44100
  // gives 440 * 22050 / 44100 = 220 Hz. The channel is changed while it plays, with no new Play.
  ch.SetFrequency(22050);
  EXPECT_NEAR(Frequency(Render(0.5)), 220, 6);
}

TEST_F(QSampleSound, Volume128IsSixDecibelsBelowFull) {
  ASSERT_TRUE(QSampleSetup(ini.get(), "audio"));
  QSample tone(Tone("a440.wav", 440).c_str(), QSample::SOUND_2D | QSample::LOOP);
  QSampleChannel ch;
  tone.Play(&ch, 1.0f);
  ch.SetVolume(256);
  const double full = Rms(Render(0.3), 0);
  ch.SetVolume(128);
  Render(0.05);  // the mixer ramps gain changes
  const double half = Rms(Render(0.3), 0);
  // 20 * log10(128 / 256) = -6.02 dB. The tolerance also admits a full volume of 255, which would
  // give -5.99 dB.
  EXPECT_NEAR(Db(half / full), -6.02, 0.3);
}

TEST_F(QSampleSound, PlacedSoundOnTheLeftIsLouderLeftAndAFlatOneIgnoresPlace) {
  ASSERT_TRUE(QSampleSetup(ini.get(), "audio"));
  // A stereo file: a placed sound is mixed down to mono first.
  const std::string file = Tone("stereo.wav", 440, 1.0, 2);
  const struct {
    uint32_t mode;
    bool placed;
  } kCases[] = {{QSample::SOUND_3D | QSample::LOOP, true},
                {QSample::SOUND_2D | QSample::LOOP, false}};
  for (const auto& c : kCases) {
    QSample tone(file.c_str(), c.mode);
    ASSERT_TRUE(tone.IsOK());
    QSampleChannel ch;
    tone.Play(&ch, 1.0f);
    // Both cases get the same place, 3 units to the left on the x axis, so that the sample's mode
    // alone decides whether the left side comes out louder.
    ch.Set3DAttributes(DVector3(-3, 0, 0), DVector3(0, 0, 0));
    Render(0.05);
    const std::vector<float> mix = Render(0.3);
    const double ratio = Rms(mix, 0) / Rms(mix, 1);
    if (c.placed)
      EXPECT_GT(ratio, 2.0);
    else
      EXPECT_NEAR(ratio, 1.0, 0.05);
    // Stopping the loop and rendering a little more keeps the tail of this case out of the next
    // one's measurement.
    ch.Stop();
    Render(0.05);
  }
}

TEST_F(QSampleSound, PlayingAOneShotTwiceGivesTwoChannels) {
  ASSERT_TRUE(QSampleSetup(ini.get(), "audio"));
  QSample shot(Tone("shot.wav", 440).c_str(), QSample::SOUND_2D);
  QSampleChannel ch;
  shot.Play(&ch, 1.0f);
  // The handle has to be copied before the second Play, which makes the same channel object refer
  // to the new voice. The first voice plays on without a holder, so it can be asked about only
  // through this copy.
  const SndChannel first = ch.GetHandle();
  shot.Play(&ch, 1.0f);
  const SndChannel second = ch.GetHandle();
  EXPECT_NE(first.index, second.index);
  EXPECT_TRUE(QSampleDevice()->IsPlaying(first));
  EXPECT_TRUE(QSampleDevice()->IsPlaying(second));
}

TEST_F(QSampleSound, AChannelReusedForAnotherSoundNoLongerAnswersItsOldHolder) {
  // With a single voice, the second Play has no choice but to take over the one that the first
  // channel holds. The key must be set before QSampleSetup.
  ini->SetInt("audio.voices", 1);
  ASSERT_TRUE(QSampleSetup(ini.get(), "audio"));
  QSample a(Tone("a.wav", 440).c_str(), QSample::SOUND_2D | QSample::LOOP);
  QSample b(Tone("b.wav", 660).c_str(), QSample::SOUND_2D | QSample::LOOP);
  QSampleChannel first, second;
  a.Play(&first, 1.0f);
  b.Play(&second, 1.0f);
  EXPECT_FALSE(first.IsHeld());
  first.SetVolume(0);  // must not silence the other sound
  first.Stop();
  EXPECT_TRUE(second.IsPlaying());
  // 660 Hz at the end proves that the calls through the stale channel touched neither the volume
  // nor the playback of the new sound.
  EXPECT_NEAR(Frequency(Render(0.3)), 660, 8);
}

TEST_F(QSampleSound, AFadeReachesItsTarget) {
  ASSERT_TRUE(QSampleSetup(ini.get(), "audio"));
  QSample tone(Tone("a440.wav", 440).c_str(), QSample::SOUND_2D | QSample::LOOP);
  QSampleChannel ch;
  tone.Play(&ch, 1.0f);
  // The fade takes 40 ms of real time, not of rendered sound: the 60 ms sleep outlasts it, and
  // QSampleUpdate then brings the volume to its target and ends the fade.
  ch.FadeTo(0, 40);
  EXPECT_TRUE(ch.IsFading());
  Render(0.01);
  EXPECT_GT(ch.GetVolume(), 0);
  osSleepMs(60);
  QSampleUpdate();
  EXPECT_FALSE(ch.IsFading());
  EXPECT_EQ(ch.GetVolume(), 0);
  // Discards the stretch in which the mixer still ramps down to the new gain; the next render must
  // be silent.
  Render(0.05);
  EXPECT_LT(Rms(Render(0.2), 0), 1e-4);
}

TEST_F(QSampleSound, MissingFileWarnsWithSoundOn) {
  ASSERT_TRUE(QSampleSetup(ini.get(), "audio"));
  WarningCapture warnings;
  QSample missing(dir.File("gone.wav").c_str(), QSample::SOUND_3D);
  EXPECT_FALSE(missing.IsOK());
  EXPECT_EQ(warnings.Count("QSample:Load(); can't load"), 1) << warnings.All();
  QSampleChannel ch;
  // Playing a sample that failed to load is allowed; it adds a warning of its own.
  missing.Play(&ch, 1.0f);
  EXPECT_EQ(warnings.Count("is not ok"), 1);
}

TEST(QSample, VolumizeScalesThePcmDataWithinSixteenBits) {
  TempDir dir;
  QInfo ini(dir.File("tovik.ini").c_str());
  QSampleSetup(&ini, "audio");  // sound off
  QSample s("", QSample::SOUND_2D);
  WarningCapture warnings;
  // No PCM data has been set yet, so there is nothing to scale and the call just warns.
  s.Volumize(50);
  EXPECT_EQ(warnings.Count("QSample::Volumize() called on streaming sample"), 1);
  const int16_t pcm[] = {20000, -20000, 101};
  s.SetPcm(pcm, 3, 1, 22050);
  // The argument is a percentage. At 200, 20000 becomes 40000 and is held at 32767, -20000 is held
  // at -32768, and 101 becomes 202. Without the limit the loud samples would wrap around to the
  // opposite sign.
  s.Volumize(200);
  EXPECT_EQ(s.GetPcm()[0], 32767);
  EXPECT_EQ(s.GetPcm()[1], -32768);
  EXPECT_EQ(s.GetPcm()[2], 202);
  QSampleRelease();
}
