// The options screens built from option rows: graphics and audio, and the
// program restart that a changed restart row asks for. The restart runs the
// program itself again (/proc/self/exe with its own arguments), never an
// outside program found by name.
#pragma once

#include <string>
#include <vector>

class MenuPropList;
class QInfo;

// The arguments the program was started with (for the restart).
void tvSetProgramArguments(int argc, const char* const* argv);
// What the restart does; null: the real re-execution. Tests set a recorder.
using RRestartHook = void (*)(const std::vector<std::string>& arguments);
void tvSetRestartHook(RRestartHook hook);
void tvRestartProgram();

// The graphics rows on the main ini; the caller deletes the list.
MenuPropList* tvBuildGfxOptions(QInfo* ini);
MenuPropList* tvBuildAudioOptions(QInfo* ini);
MenuPropList* tvBuildGameplayOptions(QInfo* ini);
// Paints the screen and answers its clicks until Accept (1) or Cancel (2);
// after Accept of the graphics rows the derived renderer keys are written.
// title null: "Options menu" for the graphics rows, else "Audio menu".
int tvRunOptionsScreen(MenuPropList* list, bool graphics, const char* title = nullptr);
void tvSetupGfx(QInfo* ini);
void tvSetupAudio(QInfo* ini);
void tvSetupGameplay(QInfo* ini);
// Graphics, Audio, Controls, Gameplay and Back; ends only with Back.
void tvSetupMenu(QInfo* ini);
