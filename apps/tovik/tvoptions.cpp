#include "apps/tovik/tvoptions.h"

#include <unistd.h>

#include <cstdio>

#include "apps/tovik/menuprop.h"
#include "apps/tovik/rprop.h"
#include "apps/tovik/tvmenu.h"
#include "naxo/app/qapp.h"
#include "naxo/app/qevent.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "platform/os/oswindow.h"

namespace {

std::vector<std::string> programArguments;
RRestartHook restartHook = nullptr;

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
  if (arguments.empty()) arguments.emplace_back("tovik");
  if (restartHook)
    restartHook(arguments);
  else
    ReExecute(arguments);
}

MenuPropList* tvBuildGfxOptions(QInfo* ini) {
  auto* list = new MenuPropList(ini, 30, 100, 750, 480, true);
  int dw = 0;
  int dh = 0;
  osGetWorkArea(&dw, &dh);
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
  row->AddChoice("Very high", "1");
  row->AddChoice("High", "2");
  row->AddChoice("Low", "4");
  row->AddChoice("Very low", "8");
  list->AddProp(MenuProp::KIND_ONOFF, "mirrors.simple.enable", "Mirror", 0);
  list->AddProp(MenuProp::KIND_ONOFF, "minimap.enable", "Minimap", 0);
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
  MenuPropList* list;
  bool graphics;
};

void PaintOptions() {
  tvPaintMenuScreen(0);
  tvPaintMenuLogo();
  tvPaintWidgets();
}

int OptionsClick(const QEvent* e, void* user) {
  const Screen* screen = static_cast<const Screen*>(user);
  const int result = screen->list->HandleClick(e);
  if (result == MenuPropList::RESULT_ACCEPT && screen->graphics) {
    // The renderer's own keys follow the two rows; written with the rest,
    // before any restart.
    const int s = screen->list->GetRow(2)->GetChoice();
    const int b = screen->list->GetRow(3)->GetChoice();
    QInfo* ini = screen->list->GetIni();
    ini->SetInt("shadow.project_shadows", s == 0 ? 1 : 0);
    ini->SetString("renderer.motion_blur.fs_filter1",
                   b == 0 ? "passthrough.cg" : (s ? "bloom_shadows_f.cg" : "bloom_f.cg"));
    if (!ini->Write()) qwarn("tvSetupGfx(); can't write the main ini");
  }
  return result;
}

}  // namespace

int tvRunOptionsScreen(MenuPropList* list, bool graphics) {
  if (!list) return MenuPropList::RESULT_CANCEL;
  tvSetMenuTitle(graphics ? "Options menu" : "Audio menu");
  Screen screen{list, graphics};
  return tvMenuLoop(PaintOptions, OptionsClick, &screen);
}

void tvSetupGfx(QInfo* ini) {
  qdbg("tvSetupGfx\n");
  tvHideMenuItems();
  MenuPropList* list = tvBuildGfxOptions(ini);
  tvRunOptionsScreen(list, true);
  delete list;
  tvShowMenuItems();
}

void tvSetupAudio(QInfo* ini) {
  qdbg("tvSetupAudio\n");
  tvHideMenuItems();
  MenuPropList* list = tvBuildAudioOptions(ini);
  tvRunOptionsScreen(list, false);
  delete list;
  tvShowMenuItems();
}
