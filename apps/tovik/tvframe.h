// The race frame: the application's idle callback while a race is loaded, and the small frame
// operations around it (painting, swapping, the pointer, pausing, camera controls). Main
// thread only.
#pragma once

class QCanvas;

void idleFunc();
// Renders one frame without swapping; flag bit 0 leaves out the statistics overlays.
void tvPaint(int flags);
// Ends a frame: a screenshot asked for is taken from the back buffer, then the swap.
void tvSwapBuffers();
QCanvas* tvGetCanvas();
void tvShowButtons(bool show);
void tvParkCursor();
void tvPause();
void tvUnpause();
void tvCheckCameraControls();
// The stability test's count-down (stability.test_inout): the race ends once
// stability.time_to_race seconds have gone.
void tvCheckStability();
// Resets the per-race frame state (frame count, re-request time, paint time, the stability
// timer).
void tvResetRaceFrame();
// Frames counted while a focus car exists.
int tvGetFramesRendered();
// Swaps done by tvSwapBuffers since the program started.
int tvGetSwapCount();
