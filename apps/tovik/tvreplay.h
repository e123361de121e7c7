// The replay player: shows the race recorded in the live replay with a VCR-like clock (play,
// slow motion, rewind and fast forward up to ten times, stop, jump to the start, in and out
// marks, saving) as a modal loop over the loaded race, with its row of eleven buttons. F2
// enters it, Esc or Eject leaves it. Main thread only.
#pragma once

struct QEvent;

// Enters the player when the live replay is enabled; nothing while it already runs.
void tvStartReplay();
void tvReplayLoop();
bool tvIsReplayRunning();

// The clock: time = clock timer ms x speed + offset.
int tvReplayGetTime();
void tvReplaySetTime(int t);
void tvReplaySetSpeed(float speed);
float tvReplayGetSpeed();
// Moves the clock timer on as if that much real time had passed (tests).
void tvReplayAdvanceClock(int ms);
// Starts the clock at the replay's start, speed 1 (the player does this on entry).
void tvReplayStartClock();

// Transport and the other commands.
void tvReplayPlay();
void tvReplayStop();
void tvReplayRewind();
void tvReplayFastForward();
void tvReplayMark();
int tvReplayGetMarkCount();
int tvReplayGetMark(int i);
// Asks for a name (typed into the player; Enter saves, Esc cancels).
void tvSaveReplay();
// Saves the whole live replay as data/replays/<name>.rpl; the name is one plain file name
// (letters, digits, '_' and '-', at most 128). False when the name or the write fails.
bool tvSaveReplayAs(const char* name);
void tvReplayEject();
// The export: asks for the frame frequency (typed into the player), then exports.
void tvExportReplay(bool video);
// Exports the marked range (else the whole replay) at frequency frames a second: as
// "replay.avi" (codec from replay.export_codec: rawvideo or mjpeg) with the sound of
// "replay.wav", or as numbered images data/dump/replayNNNNN.tga with the sound. The sound is
// recorded when the mix can be tapped (audio.record_mix). Returns the frames written.
int tvExportReplayAt(bool video, double frequency);
bool tvIsExportRunning();
void tvReplayCommand(int index);
// The player's event handler; never consumes an event.
bool tvReplayHandleEvent(const QEvent* event);

// Moves the scene from the last stepped time to the clock time: every millisecond up to
// 1000 ms, one jump beyond.
void tvReplayStep();
void tvReplaySetSceneTime(int t);
// Forgets the last stepped time (the next step starts at the clock).
void tvReplayResetStep();
// Seeks made by the steps since the player started (tests).
int tvReplayGetSeekCount();
void tvPrintBenchmark();
