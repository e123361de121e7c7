/*
 * Builds the option screens from rows bound to ini keys and runs them, alone or from the setup
 * menu. A screen is a MenuPropList held in shownList while tvMenuLoop paints it and passes its
 * clicks to OptionsClick; a non-zero answer ends the loop and the list is freed. The setup menu
 * works the same way with five buttons and runs each screen's loop inside its own click handler.
 * The program restart at the top uses the arguments stored at the start.
 */
#include "apps/tovik/tvoptions.h"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <memory>

#include "apps/tovik/menuprop.h"
#include "apps/tovik/rbutton.h"
#include "apps/tovik/rprop.h"
#include "apps/tovik/tvcontrols.h"
#include "apps/tovik/tvmenu.h"
#include "naxo/app/qapp.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qshell.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "platform/os/oswindow.h"
#include "sim/race/tv.h"

namespace {

std::vector<std::string> programArguments;
RRestartHook restartHook = nullptr;

// The pointers lead into the caller's strings, which must outlive the call. execv wants a null
// pointer at the end of the array and returns only when it failed, so the error line is reached in
// that case alone.
void ReExecute(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& a : arguments)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv("/proc/self/exe", argv.data());
  qerr("tvRestartProgram(); the program could not be started again");
}

}  // namespace

void tvSetProgramArguments(int argc, const char* const* argv) {
  // The strings are copied, so argv need not live on. Reading stops at argc or at the first null
  // entry, and a null argv leaves the list empty.
  programArguments.clear();
  for (int i = 0; i < argc && argv && argv[i]; i++)
    programArguments.emplace_back(argv[i]);
}

void tvSetRestartHook(RRestartHook hook) {
  restartHook = hook;
}

void tvRestartProgram() {
  qlog("Restarting the program");
  std::vector<std::string> arguments = programArguments;
  // Without stored arguments the new program still gets a name as its argv[0].
  if (arguments.empty()) arguments.emplace_back("tovik");
  if (restartHook)
    restartHook(arguments);
  else
    ReExecute(arguments);
}

// The order of the first four rows matters: OptionsClick reads shadowmapping as row 2 and bloom as
// row 3, so a row put in above them must change those indexes too.
MenuPropList* tvBuildGfxOptions(QInfo* ini) {
  auto* list = new MenuPropList(ini, 30, 100, 750, 480, true);
  int dw = 0;
  int dh = 0;
  osGetWorkArea(&dw, &dh);
  // One row sets two keys: the keys and the values of each choice are separated by semicolons in
  // the same order. A work area of 1920 by 1040 gives the label "1920x1040" and the value
  // "1920;1040".
  MenuProp* row = list->AddProp(MenuProp::KIND_CHOICE, "resolution.width;resolution.height",
                                "Resolution", MenuProp::NEEDS_RESTART);
  char label[32];
  char value[32];
  snprintf(label, sizeof label, "%dx%d", dw, dh);
  snprintf(value, sizeof value, "%d;%d", dw, dh);
  row->AddChoice(label, value);
  row->AddChoice("1280x1024", "1280;1024");
  row->AddChoice("1024x768", "1024;768");
  row->AddChoice("800x600", "800;600");
  list->AddProp(MenuProp::KIND_ONOFF, "resolution.fullscreen", "Fullscreen (requires restart)",
                MenuProp::NEEDS_RESTART);
  list->AddProp(MenuProp::KIND_ONOFF, "renderer.shadowmapping.enable", "Shadowmapping",
                MenuProp::NEEDS_RESTART);
  list->AddProp(MenuProp::KIND_ONOFF, "renderer.bloom.enable", "Bloom", MenuProp::NEEDS_RESTART);
  row = list->AddProp(MenuProp::KIND_CHOICE, "fx.visibility", "View distance", 0);
  row->AddChoice("Low", "500");
  row->AddChoice("Medium", "750");
  row->AddChoice("High", "1000");
  row->AddChoice("Very high", "1500");
  row = list->AddProp(MenuProp::KIND_CHOICE, "textures.quality", "Texture quality",
                      MenuProp::NEEDS_RESTART);
  // The values run against the labels: the higher the number, the lower the quality.
  row->AddChoice("Very high", "1");
  row->AddChoice("High", "2");
  row->AddChoice("Low", "4");
  row->AddChoice("Very low", "8");
  list->AddProp(MenuProp::KIND_ONOFF, "mirrors.simple.enable", "Mirror", 0);
  list->AddProp(MenuProp::KIND_ONOFF, "minimap.enable", "Minimap", 0);
  // Values are loaded last, when all rows and their choices exist.
  list->LoadValues();
  return list;
}

MenuPropList* tvBuildGameplayOptions(QInfo* ini) {
  auto* list = new MenuPropList(ini, 30, 100, 750, 480, true);
  list->AddProp(MenuProp::KIND_ONOFF, "assist.auto_clutch", "Automatic clutch", 0);
  list->AddProp(MenuProp::KIND_ONOFF, "assist.auto_shift", "Automatic gear shifting", 0);
  list->LoadValues();
  return list;
}

MenuPropList* tvBuildAudioOptions(QInfo* ini) {
  auto* list = new MenuPropList(ini, 30, 100, 750, 480, true);
  list->AddProp(MenuProp::KIND_ONOFF, "audio.enable", "Audio enabled", MenuProp::NEEDS_RESTART);
  list->LoadValues();
  return list;
}

namespace {

struct Screen {
  // Borrowed from the caller of tvRunOptionsScreen, which keeps the list alive during the loop.
  MenuPropList* list;
  bool graphics;
};

void PaintOptions() {
  tvPaintMenuScreen(0);
  tvPaintMenuLogo();
  tvPaintWidgets();
}

// Whatever HandleClick answers is passed on, so Accept and Cancel end the menu loop and 0 keeps it
// running. Only an accepted graphics screen writes the extra keys.
int OptionsClick(const QEvent* e, void* user) {
  const Screen* screen = static_cast<const Screen*>(user);
  const int result = screen->list->HandleClick(e);
  if (result == MenuPropList::RESULT_ACCEPT && screen->graphics) {
    // The renderer's own keys follow the two rows; written with the rest,
    // before any restart.
    const int s = screen->list->GetRow(2)->GetChoice();
    const int b = screen->list->GetRow(3)->GetChoice();
    QInfo* ini = screen->list->GetIni();
    // With shadowmapping at choice 0 the projected shadows are switched on in its place, otherwise
    // off. Bloom at choice 0 selects the pass-through filter whatever the shadows are; with both
    // rows at 1 the keys become 0 and bloom_shadows_f.cg.
    ini->SetInt("shadow.project_shadows", s == 0 ? 1 : 0);
    ini->SetString("renderer.motion_blur.fs_filter1",
                   b == 0 ? "passthrough.cg" : (s ? "bloom_shadows_f.cg" : "bloom_f.cg"));
    if (!ini->Write()) qwarn("tvSetupGfx(); can't write the main ini");
  }
  return result;
}

// The options screen shown now; freed before the window when the program ends in it. Ending
// the program is no acceptance: a changed row then restarts nothing.
std::unique_ptr<MenuPropList> shownList;

void FreeShownList() {
  if (shownList) shownList->ClearChanged();
  shownList.reset();
}

void RunSetupScreen(MenuPropList* (*build)(QInfo* ini), QInfo* ini, bool graphics,
                    const char* title) {
  // Registered before the list exists, so the program can end at any moment of the screen;
  // FreeShownList does nothing when there is no list.
  tvAtAppExit(FreeShownList);
  tvHideMenuItems();
  shownList.reset(build(ini));
  tvRunOptionsScreen(shownList.get(), graphics, title);
  // The list is deleted before the main menu's items come back.
  shownList.reset();
  tvShowMenuItems();
}

}  // namespace

int tvRunOptionsScreen(MenuPropList* list, bool graphics, const char* title) {
  if (!list) return MenuPropList::RESULT_CANCEL;
  tvSetMenuTitle(title ? title : graphics ? "Options menu" : "Audio menu");
  // The record may live on the stack because tvMenuLoop returns only when the screen is done.
  Screen screen{list, graphics};
  return tvMenuLoop(PaintOptions, OptionsClick, &screen);
}

void tvSetupGfx(QInfo* ini) {
  qdbg("tvSetupGfx\n");
  RunSetupScreen(tvBuildGfxOptions, ini, true, nullptr);
}

void tvSetupGameplay(QInfo* ini) {
  qdbg("tvSetupGameplay\n");
  RunSetupScreen(tvBuildGameplayOptions, ini, false, "Gameplay menu");
}

namespace {

// The order is fixed by SetupClick, which picks the action by the button's index and takes index 4
// as Back.
constexpr const char* kSetupCaptions[5] = {"Graphics", "Audio", "Controls", "Gameplay", "Back"};
std::array<std::unique_ptr<RButton>, 5> setupButtons;

// The buttons go before the window when the program ends in this menu or a screen behind it.
void FreeSetupButtons() {
  for (auto& b : setupButtons)
    b.reset();
}

// Needs all five buttons to exist: it is called only from SetupClick, between their creation in
// tvSetupMenu and FreeSetupButtons.
void ShowSetupButtons(bool show) {
  for (auto& b : setupButtons) {
    if (show)
      b->Show();
    else
      b->Hide();
  }
}

int SetupClick(const QEvent* e, void* user) {
  QInfo* ini = static_cast<QInfo*>(user);
  // Stays -1 when the click came from another widget; such a click is answered with 0 and the menu
  // goes on.
  int which = -1;
  for (int i = 0; i < 5; i++)
    if (e->target == setupButtons[static_cast<size_t>(i)].get()) which = i;
  if (which == 4) return 1;
  if (which < 0) return 0;
  // The buttons are hidden, not deleted, while the chosen screen runs its own loop here; the call
  // returns when that screen is left.
  ShowSetupButtons(false);
  if (which == 0) tvSetupGfx(ini);
  if (which == 1) tvSetupAudio(ini);
  if (which == 2) tvSetupControls();
  if (which == 3) tvSetupGameplay(ini);
  // The screens show the main menu's items again when they end; this menu stays over them.
  tvHideMenuItems();
  ShowSetupButtons(true);
  // The screen has put its own title up, so the menu's title is set again.
  tvSetMenuTitle("Setup menu");
  return 0;
}

}  // namespace

void tvSetupMenu(QInfo* ini) {
  QApp* app = QCurrentApp();
  // The buttons need the shell as their parent; without one the menu is not shown at all.
  if (!app || !app->GetShell()) return;
  tvAtAppExit(FreeSetupButtons);
  for (size_t i = 0; i < setupButtons.size(); i++) {
    // Rows are 35 units apart and 30 high before scaling, which leaves gaps of 5: the first starts
    // at y 210, the last at 350.
    const QRect r(static_cast<int>(tvScalePosX(390)),
                  static_cast<int>(tvScaleY(210.0f + 35.0f * static_cast<float>(i))),
                  static_cast<int>(tvScaleSizeX(250)), static_cast<int>(tvScaleY(30)));
    setupButtons[i] = std::make_unique<RButton>(app->GetShell(), &r, kSetupCaptions[i],
                                                tvGetMenuTexFont(0));
  }
  tvSetMenuTitle("Setup menu");
  // Keys do nothing here: only Back leaves.
  tvMenuLoop(PaintOptions, SetupClick, ini);
  FreeSetupButtons();
}

void tvSetupAudio(QInfo* ini) {
  qdbg("tvSetupAudio\n");
  RunSetupScreen(tvBuildAudioOptions, ini, false, nullptr);
}
