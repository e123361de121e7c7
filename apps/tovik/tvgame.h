// The simulator's outer loop: one race after another. tvGameStart builds a fresh race manager,
// loads the track behind the loading screen and starts the race; the application's event
// steps (and through them the race frame) run until the race ends; GameClose tears it down.
// Main thread only.
#pragma once

class QRect;
class RGlobalInfo;

// The installed cars and tracks, from the first game start to the program's exit.
RGlobalInfo* tvGetGlobalInfo();
// Returns when the program is to end.
void tvGameLoop();
// What comes before a race: at a first start (app.first_run) the language screen, which
// clears the key; on the program's first call the intro (gadgets.intro); then, with
// gadgets.menu, the main menu or the dedicated server's lobby. False when the user leaves
// the program there.
bool tvMenusBeforeRace(bool first);
// The multiview link, built once for the program's life (before the first menu).
void tvCreateMultiview();
// Prepares and starts one race; false when it could not start (the program then ends).
bool tvGameStart(bool first);
// Closes the race and deletes the manager; gadgets.menu as a bool (true: back to the menus).
bool GameClose();
// The application's exit callback.
void exitFunc();
// Loads the track behind the progress bar and checks it; true when the race may start.
bool tvLoadTrackScreen(const char* name);
// The progress callback of the track loading (remaining of total files); always true.
bool tvLoadProgress(int remaining, int total, const char* file);
// The loading bar in the window rectangle r, filled for done of total.
void tvPaintProgressBar(const QRect& r, int done, int total);
// The loading bar's fill for done of total in an inner width (full when total is 0).
int tvProgressFill(int done, int total, int innerWidth);
// A rectangle on the 800 x 600 screen in window pixels.
void tvScaleRectMain(QRect* out, const QRect* in);
// The frame and step limits kept at race start (timing.frames_max, timing.max_steps).
int tvGetFramesLimit();
int tvGetStepsLimit();
