// The simulator library's small helpers: finding settings and data files,
// opening the main ini, the input response curve, scaling the 800 x 600 race
// layout to the window, time formats, messages and the loading image.
#pragma once

#include <cstddef>

class DMatrix4;
class DTexFont;
class QInfo;
class QRect;
class RMultiview;
class RAutoJoin;

// Empty start-up hook.
void tvInit();

// The first of name, folder/name, folder2/name, $TOVIK/folder/name and
// $TOVIK/folder2/name that exists as a file; folder/name when none does.
// The result lives in a per-thread buffer until the next call (255 characters).
const char* tvFindFile(const char* name, const char* folder, const char* folder2 = nullptr);
// Copies the text into a per-thread buffer (cut to 255 characters).
const char* tvTempString(const char* text);

// The main ini's file name ("tovik.ini" until the program sets another).
void tvSetMainIniName(const char* name);
const char* tvGetMainIniName();
// A new QInfo of the main ini; when that is not "tovik.ini", "tovik.ini" is
// its fallback.
QInfo* tvOpenMainIni();

// Response curve of an input in -1..1: 0 = cube, 1 = linear, 2 = mirrored cube.
float tvApplyLinearity(float x, float linearity);

// Race-time formats (flags 0x1 clock, 0x2 h/m/s, 0x4 without hours, 0x8
// negative difference); the number of characters written, cut to size.
int tvTimeToString(int ms, char* buffer, int size, int flags);
template <size_t N>
int tvTimeToString(int ms, char (&buffer)[N], int flags) {
  return tvTimeToString(ms, buffer, static_cast<int>(N), flags);
}
// "%d.%03d" of ms / 1000 and ms % 1000.
void tvFormatSeconds(float ms, char* buffer, int size);
// "12 345" above 1000, else "%d".
void tvFormatGrouped(int n, char* buffer, int size);

// Messages to the warning/error output, and to the console when one exists.
void tvWarning(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void tvError(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// A fatal message on the console and the log and over the loading screen
// (shown at once); waits 3 seconds, then returns.
void tvFatal(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void tvPrintFloats(const float* values, int count, const char* label);
void tvPrintMatrix(const DMatrix4& m, const char* label);
// Makes the folder data/<name> (and the folders on the way inside it) when the program runs
// beside a data folder; never a data folder of its own. True when the folder exists after.
bool tvMakeDataFolder(const char* name);
// Appends the text and a line end to the file; nothing when it cannot be opened.
void tvLogToFile(const char* fileName, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
// Runs the restart helper and, when it started, exits the application.
void tvRestart();
void tvSwapShell();
// lod.factor, textures.max_wid/max_hgt, textures.quality into the 3D library.
void tvApplyTextureSettings();

// The loading-screen image for the manager's machine role and load state.
const char* tvGetLoadingImage();
// A picture the loading screen shows instead (the motion platform's safety picture); null or ""
// goes back to the normal one. Any thread.
void tvSetLoadingImageOverride(const char* path);

// Where tvPaintText puts a text of the given size in a rectangle (GL
// coordinates, y up): the bottom-left corner, centred, and the factor on the
// font's horizontal scale that makes a too-wide text fit the width.
struct TvTextPlacement {
  float x = 0.0f;
  float y = 0.0f;
  float scaleFactor = 1.0f;
};
TvTextPlacement tvPlaceText(float textWidth, float textHeight, const QRect& rect);
// Outlined text: the text centred in the rectangle (GL coordinates, y up),
// white over a grey outline and drop shadow, squeezed to the rectangle's
// width when wider. The font's scale is kept.
void tvPaintText(const char* text, DTexFont* font, const QRect* rect);

// Screen scaling from the 800 x 600 layout. tvInitScreenScale takes the shell
// window's size; tvSetScreenSize sets the scale from a given window size.
void tvInitScreenScale();
void tvSetScreenSize(int width, int height);
// Forgets the scale (the next use computes it again).
void tvResetScreenScale();
float tvScaleX(float x);
float tvScaleY(float y);
float tvUnscaleY(float y);
void tvScaleXY(float x, float y, int* outX, int* outY);
void tvScaleRect(const QRect* in, QRect* out);
float tvScalePosX(float x);
float tvUnscalePosX(float x);
float tvScaleSizeX(float w);

// Host hook: the program's multiview object (null in the editor and by default).
using RMultiviewHook = RMultiview* (*)();
void tvSetMultiviewHook(RMultiviewHook hook);
RMultiview* tvGetMultiview();
// Host hook: the auto-join link of the program's menus (null while no menu is open).
using RAutoJoinHook = RAutoJoin* (*)();
void tvSetMenuAutoJoinHook(RAutoJoinHook hook);
RAutoJoin* tvGetMenuAutoJoin();
// Host hook: the program's key-down table, by the low 8 bits of a key code (no key is down by
// default and in the editor).
using RKeyDownHook = bool (*)(int code);
void tvSetKeyDownHook(RKeyDownHook hook);
bool tvHookIsKeyDown(int code);

// The renderer's lighting callback: the race scene's lights (RScene::SetupLighting).
void tvLightingCallback();
