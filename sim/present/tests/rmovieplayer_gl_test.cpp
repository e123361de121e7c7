// Movie playback with a real GL context: movies made by ffmpeg are read through QMovie with
// every frame of the range shown, stepped at 25 frames a second and drawn over the window.
#include "sim/present/rmovieplayer.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "naxo/app/qapp.h"
#include "naxo/app/qbitmap.h"
#include "sim/present/qmovie.h"
#include "testsupport/appwindow.h"
#include "testsupport/command.h"
#include "testsupport/tempdir.h"

namespace {

int fakeMs = 0;
int FakeClock() {
  return fakeMs;
}

class MoviePlayback : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(tsOpenShellContext(&app, "movietest", 64, 64), nullptr);
    std::filesystem::create_directories("data/movies");
    // Ten frames: five red, five blue, at 25 a second.
    tsRunCommand("ffmpeg -v error -f lavfi -i \"color=c=red:s=32x16:r=25:d=0.2[a];"
                 "color=c=blue:s=32x16:r=25:d=0.2[b];[a][b]concat=n=2\" -c:v rawvideo "
                 "-pix_fmt bgr24 -y data/movies/clip.avi 2>&1");
  }
  void TearDown() override { delete app; }

  TempDir dir;
  QApp* app = nullptr;
};

TEST_F(MoviePlayback, EveryFrameOfTheRangeIsShown) {
  QMovie movie("data/movies/clip.avi");
  ASSERT_TRUE(movie.IsOpen());
  EXPECT_EQ(movie.GetFrameCount(), 10);
  EXPECT_FLOAT_EQ(movie.GetFrameRate(), 25.0f);
  movie.SetRange(-1, -1);
  EXPECT_EQ(movie.GetLastFrame(), 9);  // the last frame stays in the range
  EXPECT_TRUE(movie.SetFrame(9));
  QBitMap bm(32, 32, 16);
  ASSERT_TRUE(movie.GetFrame(&bm));
  EXPECT_GT(bm.GetBuffer()[2], 200);  // blue
  EXPECT_LT(bm.GetBuffer()[0], 50);
  EXPECT_FALSE(movie.SetFrame(10));
  EXPECT_EQ(movie.GetCurrentFrame(), 9);
  EXPECT_FALSE(movie.SetFrame(-3));
  EXPECT_EQ(movie.GetCurrentFrame(), 0);
  movie.SetRange(2, 4);
  EXPECT_EQ(movie.GetFirstFrame(), 2);
  EXPECT_EQ(movie.GetLastFrame(), 4);
  // Not a movie by its name, or missing: failures.
  TempDir::WriteFile("data/movies/notes.txt", "text");
  EXPECT_FALSE(QMovie("data/movies/notes.txt").IsOpen());
  EXPECT_FALSE(QMovie("data/movies/missing.avi").IsOpen());
}

TEST_F(MoviePlayback, FramesFollowTheTimeAt25AndAreDrawn) {
  struct Case {
    int ms, frame;
  } cases[] = {{0, 0}, {39, 0}, {40, 1}, {399, 9}, {400, 10}, {1000, 25}, {-5, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(RMoviePlayer::FrameAt(c.ms, 25.0f, 0), c.frame) << c.ms;
  EXPECT_EQ(RMoviePlayer::FrameAt(80, 25.0f, 3), 5);

  RMoviePlayer player;
  EXPECT_FALSE(player.Open("missing.avi", nullptr, nullptr));
  EXPECT_FALSE(player.Open("clip.avi", nullptr, "no_such_image.tga"));
  ASSERT_TRUE(player.Open("clip.avi", nullptr, nullptr));
  player.SetClock(FakeClock);
  std::uint8_t px[4];
  for (const Case& c : {Case{0, 0}, Case{190, 4}, Case{210, 5}, Case{399, 9}}) {
    fakeMs = c.ms;
    ASSERT_TRUE(player.Update()) << c.ms;
    EXPECT_EQ(player.GetMovie()->GetCurrentFrame(), c.frame) << c.ms;
    player.Paint();
    glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    const bool red = c.frame < 5;
    EXPECT_EQ(px[0] > 200, red) << c.ms;
    EXPECT_EQ(px[2] > 200, !red) << c.ms;
  }
  fakeMs = 400;
  EXPECT_FALSE(player.Update());  // past the last frame
  // Play runs to the end on its own clock.
  fakeMs = 0;
  player.SetClock(nullptr);
  ASSERT_TRUE(player.Open("clip.avi", nullptr, nullptr));
  player.Play();
  EXPECT_EQ(player.GetMovie()->GetCurrentFrame(), 9);
}

}  // namespace
