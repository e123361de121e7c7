// The car and track selection screens and the row of lower buttons (with
// their list box) that the menu screens share. Main thread only.
#pragma once

class RButton;
class RCar;
class RCarProjShadow;
class RGlobalInfo;
class RListBox;

enum { TV_LOW_PREVIOUS = 0, TV_LOW_NEXT, TV_LOW_SELECT, TV_LOW_CANCEL, TV_LOW_SPARE1, TV_LOW_SPARE2,
       TV_LOW_BUTTONS };

// The first count lower buttons (0..6) along the bottom and the list box.
void tvCreateLowButtons(int count);
// Deletes whatever of them exists.
void tvDestroyLowButtons();
// Deletes one of them, or the list box, for a screen that needs fewer.
void tvDestroyLowButton(int i);
void tvDestroyLowListBox();
RButton* tvGetLowButton(int i);
RListBox* tvGetLowListBox();

// The installed cars and tracks: the program's list, or the menus' own
// before the first race has made it.
RGlobalInfo* tvMenuGlobalInfo();
// Lets the menus' own list go (the menus close): the next menus scan what is installed then.
void tvDropMenuGlobalInfo();

// The track screen: true when a track was chosen (race.track written).
bool tvSelectTrack();
// The highlighted track (its index in the sorted list), and the preview's
// grow-in scale 0..1.
int tvGetCurrentTrack();
float tvGetTrackPreviewGrow();

// The car screen: true when a car was chosen (race.car written). The car is
// loaded for its preview once the highlight has rested on it for a second.
bool tvSelectCar();
int tvGetCurrentCar();
// How many preview loads were tried since the program started, and whether
// a preview car is shown now.
int tvGetCarLoadCount();
bool tvCarPreviewShown();
// The car shown now, or null.
const RCar* tvGetPreviewCar();
// Rests a car on its springs: every suspension shorter and every wheel higher by the
// compression that the car's weight per wheel gives on the first spring; the compression, 0
// (nothing changed) for a car without wheels or without a carrying spring.
float tvSettleCar(RCar* car);
// The shown car's projected shadow on the floor, null when there is none.
const RCarProjShadow* tvCarPreviewShadow();

class RLabel;
struct QEvent;

// One labelled integer chooser: "<" and ">" step the value within
// [min, max - 1]; the value label shows what the owner writes there.
class ValueEditor {
 public:
  ValueEditor(const char* caption, int x, int y);
  ~ValueEditor();
  ValueEditor(const ValueEditor&) = delete;
  ValueEditor& operator=(const ValueEditor&) = delete;
  // True when the event was a click (or double click) on one of the two buttons.
  bool HandleEvent(const QEvent* event);

  int value = 0;
  int min = 0;
  int max = 99999;  // exclusive
  RLabel* label = nullptr;
  RButton* decButton = nullptr;
  RButton* incButton = nullptr;
  RLabel* valueLabel = nullptr;
};

enum { TV_QUICK_AI_CARS = 0, TV_QUICK_TRACK, TV_QUICK_PLAYER_CAR, TV_QUICK_AI_CAR, TV_QUICK_LAPS,
       TV_QUICK_EDITORS };

// A screen's loop where the next lower button stands for Enter and the
// select button for Esc: each pass paints (paint swaps), then every event
// goes to onEvent with its key (-1 for none) until it answers non-zero.
int tvOkCancelLoop(void (*paint)(), int (*onEvent)(const QEvent* event, int key));

// The quick race screen: true when Race was chosen (the five race settings
// written to the main ini).
bool tvQuickRace();
// The open quick race screen's editors (tests), else null.
ValueEditor* tvGetQuickEditor(int i);

// The replay screen: lists data/replays with each file's track, rate, car
// count and version; true when one was chosen (race.track and replay.file
// written and the replay request set). A replay whose track is not
// installed is listed but cannot be chosen.
bool tvSelectReplay();
int tvGetReplayCount();
int tvGetCurrentReplay();
// Set when a replay was chosen; the program core plays replay.file on the
// race that follows and clears it.
bool tvGetReplayRequest();
void tvClearReplayRequest();
