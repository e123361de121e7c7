/*
 * Checks that sound buffers with a DirectSound-style interface play through the same device as the
 * rest of the sound system. QSampleSetup has to run first, since an opened QDXSound reports the
 * very device that QSampleDevice returns. The buffers are then built from a QSample holding raw
 * PCM and judged by captured warnings, by their flags and by the level and pitch of the rendered
 * mix.
 */
#include "sim/present/qdxsound.h"

#include <gtest/gtest.h>

#include <vector>

#include "sim/present/qdxsoundbuffer.h"
#include "sim/present/qsample.h"
#include "soundtestutil.h"
#include "testsupport/warningcapture.h"

class QDXSoundTest : public SoundTest {
 protected:
  // 0.5 s of a 440 Hz tone as raw data of a sample that loads nothing itself.
  void MakePcm(QSample& s) {
    std::vector<int16_t> pcm(kRate / 2);
    for (size_t i = 0; i < pcm.size(); i++)
      pcm[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * i / kRate));
    s.SetPcm(pcm.data(), static_cast<int>(pcm.size()), 1, kRate);
  }
};

TEST_F(QDXSoundTest, OpensOnTheRunningSoundSystemAndNamesItsErrors) {
  ASSERT_TRUE(QSampleSetup(ini.get(), "audio"));
  QDXSound ds;
  EXPECT_EQ(QDXSound::Instance(), &ds);
  ASSERT_TRUE(ds.Open());
  EXPECT_EQ(ds.GetDevice(), QSampleDevice());
  EXPECT_STREQ(QDXSound::GetErrorName(QDXSound::DSERR_BUFFERLOST), "DSERR_BUFFERLOST");
  // A code without a name of its own comes back as text with its hex value.
  EXPECT_STREQ(QDXSound::GetErrorName(0x1234), "DSERR 0x1234");
}

TEST_F(QDXSoundTest, AFlatBufferWarnsOnceAndIsBuiltIn3D) {
  ASSERT_TRUE(QSampleSetup(ini.get(), "audio"));
  QDXSound ds;
  ds.Open();
  QSample s("", QSample::SOUND_3D);
  MakePcm(s);
  WarningCapture warnings;
  // Flags of 0 ask for a flat buffer; the constructor turns SOUND_3D on itself, so creation still
  // succeeds.
  QDXSoundBuffer b(&s, 0, QDXSoundBuffer::ALGORITHM_NONE);
  EXPECT_EQ(warnings.Count("QDXSoundBuffer; only 3D buffers are supported"), 1) << warnings.All();
  EXPECT_EQ(warnings.Total(), 1) << warnings.All();
  EXPECT_TRUE(b.GetFlags() & QDXSoundBuffer::SOUND_3D);
  EXPECT_TRUE(b.IsCreated());
}

TEST_F(QDXSoundTest, PlayOnAPlayingBufferStartsItOverOnTheSameVoice) {
  ASSERT_TRUE(QSampleSetup(ini.get(), "audio"));
  QDXSound ds;
  ds.Open();
  QSample s("", QSample::SOUND_3D);
  MakePcm(s);
  QDXSoundBuffer b(&s, QDXSoundBuffer::SOUND_3D, QDXSoundBuffer::ALGORITHM_NONE);
  ASSERT_TRUE(b.Play());
  const double one = Rms(Render(0.2), 0);
  Render(0.2);
  ASSERT_TRUE(b.IsPlaying());
  // 0.4 s of the 0.5 s sound have been rendered here, so without a restart only 0.1 s would be
  // left. A second voice on top would overlap for that 0.1 s, in phase because 0.4 s is 176 whole
  // cycles, and lift the level ratio below to about 1.41.
  ASSERT_TRUE(b.Play());
  // Started over: 0.3 s later it still plays (a 0.5 s sound), at one voice's level.
  const std::vector<float> mix = Render(0.3);
  EXPECT_TRUE(b.IsPlaying());
  EXPECT_NEAR(Frequency(mix), 440, 8);
  EXPECT_NEAR(Rms(mix, 0) / one, 1.0, 0.1);
  Render(0.3);
  EXPECT_FALSE(b.IsPlaying());
}

TEST_F(QDXSoundTest, WithoutPcmDataTheBufferIsNotMade) {
  ASSERT_TRUE(QSampleSetup(ini.get(), "audio"));
  QDXSound ds;
  ds.Open();
  QSample empty("", QSample::SOUND_3D);
  WarningCapture warnings;
  // The two warnings are independent: one for the algorithm asked for, one for the sample that has
  // no data to copy. Play then has to fail by its return value.
  QDXSoundBuffer b(&empty, QDXSoundBuffer::SOUND_3D, QDXSoundBuffer::ALGORITHM_HRTF_FULL);
  EXPECT_EQ(warnings.Count("3D algorithm requested is not supported"), 1) << warnings.All();
  EXPECT_EQ(warnings.Count("can't lock buffer to copy sample"), 1);
  EXPECT_FALSE(b.Play());
}
