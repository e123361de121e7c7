/*
 * Shows a movie by turning elapsed play time into a frame number, so a slow machine skips frames
 * instead of playing slower. Open loads the movie with its bitmap and texture; Update decodes the
 * frame that is due into that texture, and Paint draws it over the cleared window. Play repeats
 * the two with a buffer swap until Update reports the end. Close drops the timer and the movie,
 * after which Update, Paint and Play return at once.
 */
#include "sim/present/rmovieplayer.h"

#include <GL/gl.h>

#include <string>

#include "naxo/app/qapp.h"
#include "naxo/app/qbc.h"
#include "naxo/app/qbitmap.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qimage.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qxwindow.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qsystem.h"
#include "naxo/core/qtimer.h"
#include "sim/present/qmovie.h"
#include "sim/present/qsample.h"
#include "sim/race/tv.h"
#include "zq/texture/dbitmaptexture.h"
#include "zq/texture/zqdraw.h"

namespace {

QCanvas* Canvas() {
  QApp* app = QCurrentApp();
  if (!app) return nullptr;
  if (app->GetBC() && app->GetBC()->GetCanvas()) return app->GetBC()->GetCanvas();
  return app->GetShell() ? app->GetShell()->GetCanvas() : nullptr;
}

}  // namespace

RMoviePlayer::RMoviePlayer() = default;

RMoviePlayer::~RMoviePlayer() {
  Close();
}

// Runs at the start of Open and on destruction, so it has to cope with members that were never
// set.
void RMoviePlayer::Close() {
  timer.reset();
  if (texture) ZQ_DETACH_TEXTURE(texture);
  if (overlayTexture) ZQ_DETACH_TEXTURE(overlayTexture);
  texture = overlayTexture = nullptr;
  frame.reset();
  movie.reset();
  sound.reset();
  shownFrame = -1;
}

// Rounds down: at 25 frames a second 39 ms still gives first, 40 ms gives first + 1 and 1000 ms
// gives first + 25.
int RMoviePlayer::FrameAt(int elapsedMs, float r, int first) {
  if (elapsedMs < 0) elapsedMs = 0;
  return first + static_cast<int>(static_cast<double>(elapsedMs) * r / 1000.0);
}

bool RMoviePlayer::Open(const char* name, const char* soundName, const char* overlay) {
  Close();
  if (!name) return false;
  const std::string path = std::string("data/movies/") + name;
  movie = std::make_unique<QMovie>(path.c_str());
  if (!movie->IsOpen()) {
    qwarn("RMoviePlayer: can't play the movie (%s)", path.c_str());
    Close();
    return false;
  }
  timer = std::make_unique<QTimer>();
  frame = std::make_unique<QBitMap>(32, movie->GetWidth(), movie->GetHeight());
  frame->SetAlpha(255);
  movie->GetFrame(frame.get());
  texture = new DBitMapTexture(frame.get());
  texture->Attach();
  movie->SetRange(-1, -1);
  timer->Restart();
  // A sound that fails to load does not fail Open; Play tests IsOK and runs the movie silently.
  if (soundName) {
    const std::string s = std::string("data/movies/") + soundName;
    sound = std::make_unique<QSample>(s.c_str(), QSample::SOUND_2D);
  }
  if (overlay) {
    QImage image((std::string("data/images/") + overlay).c_str());
    // An unreadable overlay also closes the movie opened above, so a false return leaves nothing
    // half open.
    if (!image.IsRead()) {
      Close();
      return false;
    }
    overlayTexture = new DBitMapTexture(&image);
    overlayTexture->Attach();
  }
  return true;
}

bool RMoviePlayer::Update() {
  if (!timer || !movie) return false;
  const int ms = testClock ? testClock() : timer->GetMilliSeconds();
  const int n = FrameAt(ms, rate, movie->GetFirstFrame());
  if (n > movie->GetLastFrame()) return false;
  // Decodes only when the number changes, since Play can come round several times within one 40 ms
  // frame. A failed decode leaves the previous picture up and is not retried for that number.
  if (n != shownFrame) {
    movie->SetFrame(n);
    if (movie->GetFrame(frame.get())) texture->SetBitMap(frame.get());
    shownFrame = n;
  }
  return true;
}

void RMoviePlayer::Paint() {
  QCanvas* canvas = Canvas();
  if (!timer || !canvas) return;
  canvas->Set2D();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const int w = static_cast<int>(tvScaleSizeX(800) * scaleX);
  const int h = static_cast<int>(tvScaleY(600) * scaleY);
  glColor4f(1, 1, 1, 1);
  zqPaintTexture(texture, 0, 0, w, h, 0);
  if (overlayTexture) zqPaintTexture(overlayTexture, 0, 0, static_cast<int>(tvScaleSizeX(800)),
                                     static_cast<int>(tvScaleY(600)), 1);
  glDisable(GL_TEXTURE_2D);
}

void RMoviePlayer::Play() {
  if (!movie) return;
  if (sound && sound->IsOK()) sound->Play(nullptr, 1.0f);
  timer->Restart();
  QApp* app = QCurrentApp();
  QXWindow* window = app && app->GetShell() ? app->GetShell()->GetXWindow() : nullptr;
  while (Update()) {
    Paint();
    if (window) window->Swap();
    if (app)
      while (app->ProcessEvent() != 2) {
      }
    QSleep(5);
  }
  if (sound) sound->Stop();
}
