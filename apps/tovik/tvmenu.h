// The simulator's menu framework and main menu: the menu window with its
// background picture, logo and title line, the three menu fonts, the item
// column, the main-menu loop and DoRace, which writes the race settings and
// hands control back to the game loop. Main thread only.
#pragma once

class DTexFont;
class RConsole;
class RMusicManager;
class QFont;
class QInfo;
class RMenu;
struct QEvent;

enum {
  TV_MENU_FREE_DRIVING = 0,
  TV_MENU_QUICK_RACE,
  TV_MENU_HOST,
  TV_MENU_JOIN,
  TV_MENU_LOBBY,
  TV_MENU_SELECT_CAR,
  TV_MENU_SELECT_TRACK,
  TV_MENU_OPTIONS,
  TV_MENU_VIEW_REPLAY,
  TV_MENU_DOCUMENTATION,
  TV_MENU_CREDITS,
  TV_MENU_EXIT,
  TV_MENU_ITEMS
};

// Opens the menus on the main ini (not owned; kept while they are open).
// False when the background picture or a menu font cannot be had.
bool tvMenuOpen(QInfo* mainIni);
// Runs the main menu; true when a race is to start, false when the user
// chose Exit (the caller ends the program).
bool tvMainMenu();
// Its two halves: the item buttons, and the loop that paints and answers them.
void tvBuildMainMenu();
bool tvMainMenuLoop();
void tvMenuClose();
bool tvMenuIsOpen();

RMenu* tvGetMenu();
// The main ini the menus were opened on.
QInfo* tvGetMenuIni();
// The locale text of the key, or the English default.
const char* tvMenuText(const char* key, const char* def);
// Shows the menus' texts in a language: data/locale/tovik_<name>.txt over the English ones.
void tvMenuLoadLanguage(const char* name);
// Runs proc when the application exits, before it deletes its windows (once per application,
// however often it is asked): the screens free the widgets they keep there, which would
// otherwise be deleted a second time as the program ends.
void tvAtAppExit(void (*proc)());
// The menus' clock in milliseconds (a test may set it).
int tvMenuNow();
QFont* tvGetMenuFont(int index);
DTexFont* tvGetMenuTexFont(int index);
void tvSetMenuTitle(const char* text);
void tvPaintMenuText(int font, const char* text, int x, int y);
// bit 0: the darkened panel; bit 1: no background.
void tvPaintMenuScreen(int flags);
void tvPaintMenuLogo();
void tvPaintMainMenu();
void tvMenuSwap();
void tvHideMenuItems();
void tvShowMenuItems();

// The milliseconds the screen saver counts (null: the menus' own timer).
void tvSetMenuClock(int (*clock)());
// Restarts the screen saver's count (entering the main menu, back from a screen).
void tvRestartScreenSaver();

// A random song of the menu's music section.
void tvPlayMenuMusic();
RMusicManager* tvGetMenuMusic();
// The console that takes the main menu's command lines from the network
// (null while the menus are closed).
RConsole* tvGetMenuConsole();
// One frame of menu housekeeping: the next song, the sound streams, the slideshow.
void tvMenuIdle();

// One step of the slideshow (each menu frame does one): a new slide is read
// on the loader thread and shown, crossfading, once it is there.
void tvStepSlideShow();
// True while the slideshow is on (data/images/menu_overlay.tga exists).
bool tvSlideShowOn();
// True while the loader thread reads a slide.
bool tvSlideLoading();

// One menu screen's loop: paints and swaps every frame, hands every widget
// click to onClick and ends with its first non-zero answer.
int tvMenuLoop(void (*paint)(), int (*onClick)(const QEvent* event, void* user), void* user);

// Runs one main-menu action as a click on its item does; false when the
// action leaves the menu loop (a race starts or the program ends).
bool tvRunMenuAction(int action);
// Host: this simulator serves the race (the main ini written). Join: the
// server from multiplayer.server_remote, or asked for; false when cancelled
// or not a host name.
void tvHostGame();
bool tvJoinGame();
// Writes the race settings (free driving unless keepRace) into the main ini
// and the ini to its file.
void DoRace(bool keepRace, bool writeSettings);
