// The speaker test ("test audio"): the sound system restarts in the sound card's own speaker
// layout and a looping sample moves through the speakers one at a time, every 5 s (A: all at
// once), until Esc ends the program.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sound/snddevice.h"

class SndBuffer;

class RSpeakerTest {
 public:
  static constexpr int kPeriodMs = 5000;

  RSpeakerTest();
  // Stops the sample and leaves the program's sound system set up again (with defaults).
  ~RSpeakerTest();
  RSpeakerTest(const RSpeakerTest&) = delete;
  RSpeakerTest& operator=(const RSpeakerTest&) = delete;

  // Restarts the sound system and starts the sample (a missing file gives a silent test);
  // false without a sound device.
  bool Start(const char* sample = "data/audio/heli_inside.wav");
  // Time passes; past a period the next speaker takes over (the first at once).
  void Advance(int ms);
  void NextSpeaker();
  void ToggleAll();
  // The speakers a mode cycles over on a mix of `outputs`: the mode's own count, at most the
  // outputs; a mode without a count of its own takes the outputs (never 0).
  static int SpeakerCount(int mode, int outputs);
  int GetMode() const { return mode; }
  int GetSpeaker() const { return speaker; }
  int GetSpeakerCount() const { return speakers; }
  bool IsAll() const { return all; }
  const char* GetInfoText() const { return info; }

 private:
  void Apply();

  int mode = 0;
  int speakers = 1;
  int speaker = -1;
  bool all = false;
  int elapsed = 0;
  int rate = 44100;
  std::vector<int16_t> mono;
  std::unique_ptr<SndBuffer> buffer;
  SndChannel channel;
  char info[160] = "";
};

// Runs the test in its own loop (events, painting) until Esc; then exits the application.
void tvSpeakerTest();
