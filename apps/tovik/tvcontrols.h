// The controls set-up screen: binds the car's functions to wheels, pedals, joysticks, keys and
// the mouse, shapes each binding, shows the inputs live and saves "data/controls/default.ini".
// While it runs it owns a controller engine of its own over that file (the race builds its own
// from the file at its start) and the spare controls that let every function be bound.
// Main thread only.
#pragma once

#include <string>

class RButton;
class RCheck;
class RControl;
class RProp;

enum { TV_CONTROL_ROWS = 24, TV_CONTROL_SIMPLE_ROWS = 10 };

// Runs the screen until OK/Save (true, the controls file and ini.controls written) or Cancel.
bool tvSetupControls();

// What the open screen shows (tests); null, 0 or empty while it is closed.
bool tvControlsScreenOpen();
bool tvControlsDefining();
const char* tvGetControlsStatus();
// The readout's lines as painted: "Controllers found: N", one per joystick, the status text;
// empty past the last.
const char* tvGetControlsReadout(int line);
// A row's control (the engine's, or a spare), its assignment text and widgets.
RControl* tvGetControlsRowControl(int row);
std::string tvGetControlsAssignment(int row);
RButton* tvGetControlsRowButton(int row);
RCheck* tvGetControlsAnalogCheck(int row);
// 0 rise, 1 fall, 2 linearity, 3 check.
RProp* tvGetControlsSlider(int row, int which);

// The preset of a device in the folder: the entry whose name is the device's name in lower
// case with blanks as "_" and ".ini" added (control characters dropped, letters compared
// without case). The device name only takes part in the comparison, so it never becomes a
// path of its own. Empty when no entry matches.
std::string tvFindControlsPreset(const char* deviceName, const char* folder);
// A device's name as it is shown and stored: control characters dropped.
std::string tvCleanDeviceName(const char* name);
