// The car and track selection screens and the row of lower buttons (with
// their list box) that the menu screens share. Main thread only.
#pragma once

class RButton;
class RGlobalInfo;
class RListBox;

enum { TV_LOW_PREVIOUS = 0, TV_LOW_NEXT, TV_LOW_SELECT, TV_LOW_CANCEL, TV_LOW_SPARE1, TV_LOW_SPARE2,
       TV_LOW_BUTTONS };

// The first count lower buttons (0..6) along the bottom and the list box.
void tvCreateLowButtons(int count);
// Deletes whatever of them exists.
void tvDestroyLowButtons();
RButton* tvGetLowButton(int i);
RListBox* tvGetLowListBox();

// The installed cars and tracks: the program's list, or the menus' own
// before the first race has made it.
RGlobalInfo* tvMenuGlobalInfo();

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
