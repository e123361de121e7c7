/*
 * Plays a looping sample on one output at a time, or on all of the mode's speakers, and names the
 * active one on the screen. Start() restarts the sound system, reads the sample as mono and lets
 * Advance() pick the first speaker. A change of speaker or of the all switch goes through Apply(),
 * which builds a new multichannel buffer and starts it from the beginning. tvSpeakerTest() drives
 * this from its own loop until Esc.
 */
#include "sim/present/tvspeakertest.h"

#include <GL/gl.h>
#include <sndfile.h>

#include <cstdio>
#include <string>

#include "naxo/app/qapp.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qxwindow.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qsystem.h"
#include "naxo/core/qtimer.h"
#include "platform/sound/sndbuffer.h"
#include "sim/console/rconsole.h"
#include "sim/present/qsamplesetup.h"
#include "sim/present/rinfopaint.h"
#include "sim/race/rmanager.h"

namespace {

void Console(const char* text) {
  // The text is an argument of "%s", so a percent sign in it is not taken as a format.
  RManager* m = RManager::GetInstance();
  if (m && m->GetConsole()) m->GetConsole()->Printf("%s", text);
}

// The speaker-test mode of a channel count: 1 mono, 2 stereo, 3 quad, 5 5.1, 6 7.1.
int ModeOfChannels(int channels) {
  switch (channels) {
    case 1: return 1;
    case 4: return 3;
    case 6: return 5;
    case 8: return 6;
    default: return 2;
  }
}

// The file's frames mixed down to one channel of 16 bits; empty when it does not read.
std::vector<int16_t> ReadMono(const char* path, int* rate) {
  std::vector<int16_t> out;
  SF_INFO fi{};
  SNDFILE* f = QFileExists(path) ? sf_open(path, SFM_READ, &fi) : nullptr;
  if (!f) return out;
  // The limit of 2^24 frames, about 6 minutes at 44.1 kHz, bounds the memory used; a longer file
  // gives an empty result.
  if (fi.channels > 0 && fi.frames > 0 && fi.frames < (1 << 24)) {
    std::vector<int16_t> all(static_cast<size_t>(fi.frames) * static_cast<size_t>(fi.channels));
    const sf_count_t got = sf_readf_short(f, all.data(), fi.frames);
    // A short read keeps just the frames that arrived.
    out.resize(static_cast<size_t>(got));
    for (sf_count_t i = 0; i < got; i++) {
      int sum = 0;
      for (int c = 0; c < fi.channels; c++)
        sum += all[static_cast<size_t>(i * fi.channels + c)];
      // The average always fits 16 bits where the sum might not: 30000 and 20000 give 25000.
      out[static_cast<size_t>(i)] = static_cast<int16_t>(sum / fi.channels);
    }
    *rate = fi.samplerate;
  }
  sf_close(f);
  return out;
}

}  // namespace

RSpeakerTest::RSpeakerTest() = default;

int RSpeakerTest::SpeakerCount(int m, int outputs) {
  if (outputs < 1) outputs = 1;
  const int n = QSpeakerModeChannels(m);
  // An unknown mode has no count: cycling "mod 0" would divide by zero.
  if (n < 1) return outputs;
  // A mode of 6 channels on 2 outputs cycles over 2, so the test never stops at a speaker without
  // an output.
  return n < outputs ? n : outputs;
}

// The order matters: the channel is stopped and the buffer detached while the device still exists,
// then the buffer is freed, and the sound system restarts last.
RSpeakerTest::~RSpeakerTest() {
  if (SndDevice* d = QSampleDevice()) {
    d->Stop(channel);
    if (buffer) d->DetachBuffer(buffer->GetId());
  }
  buffer.reset();
  QSampleRelease();
  QSampleSetup(nullptr, nullptr);
}

bool RSpeakerTest::Start(const char* sample) {
  QSampleRelease();
  QSampleSetup(nullptr, nullptr);
  SndDevice* d = QSampleDevice();
  if (!d) return false;
  mode = ModeOfChannels(d->GetChannels());
  char text[128];
  std::snprintf(text, sizeof text, "System speakermode: %d (%s)\n", mode, QSpeakerModeName(mode));
  Console(text);
  speakers = SpeakerCount(mode, d->GetChannels());
  mono = ReadMono(sample, &rate);
  Console("Press 'Esc' to quit\n");
  qlog("Press 'Esc' to quit\n");
  speaker = -1;
  all = false;
  elapsed = kPeriodMs + 1;  // the first speaker at once
  Advance(0);
  return true;
}

void RSpeakerTest::Advance(int ms) {
  elapsed += ms;
  if (elapsed <= kPeriodMs) return;
  // A long gap still moves on by one speaker, since the rest of the time is dropped.
  elapsed = 0;
  NextSpeaker();
}

void RSpeakerTest::NextSpeaker() {
  // From -1 the first step gives 0; with 6 speakers, 5 is followed by 0.
  speaker = (speaker + 1) % speakers;
  Apply();
}

void RSpeakerTest::ToggleAll() {
  all = !all;
  Apply();
}

void RSpeakerTest::Apply() {
  SndDevice* d = QSampleDevice();
  if (!d) return;
  const int outputs = d->GetChannels();
  float levels[8] = {};
  for (int i = 0; i < 8 && i < outputs; i++)
    levels[i] = all ? (i < speakers ? 1.0f : 0.0f) : (i == speaker ? 1.0f : 0.0f);
  if (all)
    std::snprintf(info, sizeof info, "All speakers active; A=toggle all, ESC=quit");
  else
    std::snprintf(info, sizeof info, "Speaker active: %s (mode %s); A=all, ESC=quit", QSpeakerName(speaker),
                  QSpeakerModeName(mode));
  RInfoPaintSet(info);
  // The sample in the active outputs' channels of a multichannel sound, played straight to the
  // speakers.
  d->Stop(channel);
  // Detached before the assignment below frees the old buffer.
  if (buffer) d->DetachBuffer(buffer->GetId());
  buffer = std::make_unique<SndBuffer>();
  if (mono.empty()) return;
  // Samples are interleaved: with 6 outputs, sample 2 of output 3 sits at 2 * 6 + 3 = 15.
  std::vector<int16_t> frames(mono.size() * static_cast<size_t>(outputs));
  for (size_t i = 0; i < mono.size(); i++)
    for (int c = 0; c < outputs; c++)
      frames[i * static_cast<size_t>(outputs) + static_cast<size_t>(c)] =
          static_cast<int16_t>(static_cast<float>(mono[i]) * levels[c]);
  std::string error;
  if (!buffer->SetData(frames, outputs, rate, &error)) {
    qwarn("RSpeakerTest: %s", error.c_str());
    return;
  }
  channel = d->Play(*buffer, true);
  d->SetLooping(channel, true);
  d->Set2D(channel, true);
  d->SetDirectChannels(channel, true);
  // Comes last, once looping, 2D and direct routing are set.
  d->SetPaused(channel, false);
}

void tvSpeakerTest() {
  auto test = std::make_unique<RSpeakerTest>();
  if (!test->Start()) return;
  std::printf("\n");
  QTimer timer;
  timer.Restart();
  int last = 0;
  QApp* app = QCurrentApp();
  for (bool done = false; !done;) {
    while (QEventPending()) {
      QEvent e;
      QEventNext(&e);
      if (e.type == QEVENT_KEY_PRESS && e.code == 27) done = true;
      if (e.type == QEVENT_KEY_PRESS && (e.code == 'A' || e.code == 'a')) test->ToggleAll();
    }
    const int now = timer.GetMilliSeconds();
    test->Advance(now - last);
    last = now;
    QSampleUpdate();
    QShell* shell = app ? app->GetShell() : nullptr;
    if (shell && shell->GetCanvas()) {
      shell->GetCanvas()->Select();
      glClearColor(100.0f / 255, 205.0f / 255, 235.0f / 255, 0);
      shell->GetCanvas()->Clear();
    }
    RInfoPaintPaint(-1);
    if (shell && shell->GetXWindow()) shell->GetXWindow()->Swap();
    QSleep(10);
  }
  // Destroyed ahead of Exit(), so that the sample stops and the sound system is set up again
  // first.
  test.reset();
  if (app) app->Exit(0);
  RInfoPaintClear();
}
