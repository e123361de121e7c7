// The simulator's event callback and what hangs on it: the key-down table that the keyboard
// controller and the scripts read, the last key that the menu loops poll, the hot keys of a
// race, and screenshots. Main thread only; the table is read from any thread a byte at a time.
#pragma once

class QApp;
struct QEvent;

// The application's event callback while the simulator runs; never consumes an event.
bool eventFunc(QEvent* event);
// Makes eventFunc the application's event callback and its key-down table the one the race's
// keyboard controller reads.
void tvInstallEventFunc(QApp* app);
// Once a race frame: the held keypad keys move the car camera on the air (camera mode 0).
void tvEditCameraKeys();
// True while the key (its low 8 bits; modifiers do not count) is held.
bool tvIsKeyDown(int code);
// Handles one application event and returns the key pressed during it, or -1.
int tvPollKey();
// Ends the race: the outer loop leaves it once the current frame is done.
void tvBreakGame();
// The first free "data/dump/<prefix>NNN.tga" (from 1), written into buffer (256 bytes).
const char* tvFindDumpName(const char* prefix, char* buffer);
// The main window's back buffer as a 32-bit TGA under the first free "screenshot" name.
bool tvScreenshot();
// While on (a race frame runs), F12 only asks for a screenshot and the frame takes it from the
// back buffer before its swap; off, F12 writes it at once.
void tvSetScreenshotOnSwap(bool on);
// Writes the screenshot F12 asked for; false when none was asked for or it failed.
bool tvTakeRequestedScreenshot();
