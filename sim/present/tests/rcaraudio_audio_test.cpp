// A car's audio sets: the engine's accelerate and decelerate sets share the load between them,
// a hidden car is silent, the wind follows the speed; measured in the loopback mix.
#include "sim/present/rcaraudio.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "sim/present/qsamplechannel.h"
#include "sim/present/raudio.h"
#include "sim/present/raudioproducer.h"
#include "sim/present/raudioset.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rcarcontrols.h"
#include "soundtestutil.h"
#include "testsupport/warningcapture.h"

class RCarAudioSound : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    mkdir(dir.File("data").c_str(), 0755);
    mkdir(dir.File("data/audio").c_str(), 0755);
    // The two tones lie two octaves apart, so the strongest frequency in the mix tells which
    // engine set is sounding.
    Tone("data/audio/high.wav", 880);
    Tone("data/audio/low.wav", 220);
    // Matches the rate of the test files, so that a producer at its natural value plays at the
    // pitch it was written with.
    ini->SetInt("audio.frequency", 44100);
  }
  // One producer at its own pitch over every value.
  void Set(const char* name, const char* sample) {
    // The window from -1 to 1e6 keeps the volume independent of the engine's speed. The pitch
    // value is always value * 0 + 1000, equal to the natural 1000, so the file sounds unshifted
    // whatever the car does.
    const std::string p = std::string("audio.") + name;
    ini->SetString((p + ".smp0.sample").c_str(), sample);
    ini->SetFloat((p + ".smp0.min").c_str(), -1);
    ini->SetFloat((p + ".smp0.max").c_str(), 1e6f);
    ini->SetFloat((p + ".smp0.natural").c_str(), 1000);
    ini->SetFloat((p + ".pitch_scale").c_str(), 0);
    ini->SetFloat((p + ".pitch_offset").c_str(), 1000);
  }
  void Frames(RCarAudio& a, int n) {
    for (int i = 0; i < n; i++)
      a.Update(false, false);
  }
};

TEST_F(RCarAudioSound, EngineSetsShareTheLoad) {
  Set("accelerate_out", "high.wav");
  Set("decelerate_out", "low.wav");
  RAudio audio(ini.get());
  WarningCapture quiet(WarningCapture::MUTE_DEBUG);
  RCar car("none", 0u);
  RCarAudio sound(&car);
  sound.Load(ini.get(), false);
  ASSERT_EQ(sound.GetSet(RCarAudio::ACCELERATE_OUT)->GetProducerCount(), 1);
  // The brake set starts at full level straight after loading, although no keys were given for it;
  // Silence at the end must bring it down.
  EXPECT_FLOAT_EQ(sound.GetSet(RCarAudio::BRAKE)->GetLevel(), 1);
  struct Case {
    float throttle;
    bool hidden;
    float acc, dec;
    int hz;  // what the mix sounds like, 0 for silence
  } cases[] = {{1, false, 1, 0, 880}, {0, false, 0, 1, 220}, {1, true, 0, 0, 0}};
  for (const Case& c : cases) {
    RCarControls controls;
    controls.throttle = c.throttle;
    car.SetControls(controls);
    if (c.hidden)
      car.Hide();
    else
      car.Show();
    // The levels approach their targets gradually, frame by frame; too few frames would leave the
    // sets of the previous case audible.
    Frames(sound, 200);
    EXPECT_NEAR(sound.GetSet(RCarAudio::ACCELERATE_OUT)->GetLevel(), c.acc, 1e-3) << c.throttle;
    EXPECT_NEAR(sound.GetSet(RCarAudio::DECELERATE_OUT)->GetLevel(), c.dec, 1e-3) << c.throttle;
    // The load goes to the outside pair here; the inside set stays at 0 even at full throttle.
    EXPECT_EQ(sound.GetSet(RCarAudio::ACCELERATE_IN)->GetLevel(), 0);
    Render(0.05);
    const std::vector<float> mix = Render(0.3);
    if (c.hz) {
      // A tolerance of 3 % is 26.4 Hz at 880 and 6.6 Hz at 220, far too narrow to confuse the two
      // sets.
      EXPECT_NEAR(Frequency(mix), c.hz, c.hz * 0.03) << c.throttle;
      EXPECT_GT(Rms(mix, 0), 0.05) << c.throttle;
    } else {
      EXPECT_LT(Rms(mix, 0), 0.001);
    }
  }
  sound.Silence();
  EXPECT_NEAR(sound.GetSet(RCarAudio::BRAKE)->GetLevel(), 0, 1e-6);
}

// The horn sounds while its control is held; a car without an indicator sample has none.
TEST_F(RCarAudioSound, TheHornFollowsItsControl) {
  Tone("data/audio/horn.wav", 440);
  // A single sound has its sample key directly under its name, without the smp0 level that the
  // sets use.
  ini->SetString("audio.horn.sample", "horn.wav");
  RAudio audio(ini.get());
  WarningCapture quiet(WarningCapture::MUTE_DEBUG);
  RCar car("none", 0u);
  RCarAudio sound(&car);
  sound.Load(ini.get(), false);
  ASSERT_NE(sound.GetSingle(RCarAudio::HORN_SOUND), nullptr);
  // A sound without a sample key is not created at all, so code that uses GetSingle must expect
  // null.
  EXPECT_EQ(sound.GetSingle(RCarAudio::INDICATOR_SOUND), nullptr);
  EXPECT_EQ(sound.GetSingle(RCarAudio::SKID_SOUND), nullptr);
  // Held first, then released: the second pass shows that letting go ends a horn that is already
  // sounding.
  for (const float horn : {1.0f, 0.0f}) {
    RCarControls controls;
    controls.horn = horn;
    car.SetControls(controls);
    Frames(sound, 2);
    // Skips the change from one state to the other, so that the measured part holds just the horn
    // or just silence.
    Render(0.05);
    const std::vector<float> mix = Render(0.3);
    if (horn > 0) {
      EXPECT_NEAR(Frequency(mix), 440, 440 * 0.03);
      EXPECT_GT(Rms(mix, 0), 0.05);
    } else {
      EXPECT_LT(Rms(mix, 0), 0.001);
    }
  }
}
