/*
 * Plays songs through the music manager on a loopback sound device and judges them by the rendered
 * mix: its pitch tells which song is playing, its level tells the volume. The fixture writes two
 * 0.3 second tones, 440 Hz and 660 Hz, and names them in the ini; each test builds a manager on
 * that ini and calls Load() before playing. Sound moves on only through Render(), so a test
 * decides when a song runs out.
 */
#include "sim/present/rmusicmanager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/sound/snddevice.h"
#include "sim/present/qsamplechannel.h"
#include "soundtestutil.h"
#include "testsupport/warningcapture.h"

class RMusicManagerSound : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    mkdir(dir.File("data").c_str(), 0755);
    mkdir(dir.File("data/music").c_str(), 0755);
    Tone("data/music/low.wav", 440, 0.3);
    Tone("data/music/high.wav", 660, 0.3);
    ini->SetString("music.race.song1", "low.wav");
    ini->SetString("music.race.song2", "high.wav");
    ini->SetString("music.race.song3", "");
    ini->SetInt("music.menu.volume1", 50);
    ini->SetString("music.menu.song1", "low.wav");
    ASSERT_TRUE(QSampleSetup(ini.get(), "audio"));
  }
};

TEST_F(RMusicManagerSound, TwoSongsAlternateAndTheEndedFlagRises) {
  RMusicManager music(ini.get());
  EXPECT_EQ(music.Load(), 3);
  EXPECT_EQ(music.GetSongCount(RMusicManager::RACE), 2);
  music.Play(RMusicManager::RACE, 0);
  EXPECT_FALSE(music.IsSongEnded());
  EXPECT_NEAR(Frequency(Render(0.2)), 440, 8);
  // 0.2 s and another 0.2 s pass the 0.3 s of the tone, so the song ends within this second piece.
  Render(0.2);
  EXPECT_TRUE(music.IsSongEnded());
  const double want[] = {660, 440, 660};
  // From song 0, PlayNext() goes to 1, wraps to 0 and goes to 1 again.
  for (double hz : want) {
    music.PlayNext();
    EXPECT_FALSE(music.IsSongEnded());
    EXPECT_NEAR(Frequency(Render(0.2)), hz, 8);
    Render(0.2);
    EXPECT_TRUE(music.IsSongEnded());
  }
}

TEST_F(RMusicManagerSound, ASongOutOfRangeWarnsAndThePlayingOneGoesOn) {
  RMusicManager music(ini.get());
  music.Load();
  music.Play(RMusicManager::RACE, 1);
  WarningCapture warnings;
  music.Play(RMusicManager::RACE, 2);
  EXPECT_EQ(warnings.Count("RMM:Play(); Song 2 out of range"), 1) << warnings.All();
  EXPECT_NEAR(Frequency(Render(0.2)), 660, 8);
  music.PlayRandom(7);
  EXPECT_EQ(warnings.Count("RMM:PlayRandom(); section 7 out of range"), 1);
}

TEST_F(RMusicManagerSound, VolumeFiftyPlaysAt127Of255) {
  RMusicManager music(ini.get());
  music.Load();
  music.Play(RMusicManager::RACE, 0);
  const double full = Rms(Render(0.2), 0);
  music.Play(RMusicManager::MENU, 0);
  // Volume 50 of 100 is 127.5 of 255, cut to 127; in the mix that is about 6 dB below the race
  // song.
  EXPECT_NEAR(QSampleDevice()->GetGain(music.GetChannel()->GetHandle()), 127.0f / 255, 1e-6);
  EXPECT_NEAR(Db(Rms(Render(0.2), 0) / full), Db(127.0 / 255), 0.3);
}

TEST_F(RMusicManagerSound, AMissingSongFileWarnsAndStaysSilent) {
  ini->SetString("music.lobby.song1", "gone.ogg");
  RMusicManager music(ini.get());
  music.Load();
  // Capturing starts after Load(), so the warning counted below comes from the attempt to play.
  WarningCapture warnings;
  music.PlayRandom(RMusicManager::LOBBY);
  EXPECT_EQ(warnings.Count("Can't open music (data/music/gone.ogg) for section 'lobby'"), 1)
      << warnings.All();
  EXPECT_FALSE(music.IsPlaying());
}
