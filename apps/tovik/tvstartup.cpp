/*
 * Takes the process from its arguments to the running outer loop. The arguments pick the main ini,
 * and that one open ini then feeds each later step: the log, the second-copy check, the
 * crash-report library, the processor affinity and the window. The order matters, since a second
 * copy must leave before it loads a library or opens a window. The ini is released before the loop
 * starts, so nothing here holds it while the game runs.
 */
#include "apps/tovik/tvstartup.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "apps/tovik/tvgame.h"
#include "apps/tovik/tvoptions.h"
#include "naxo/app/qapp.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qrect.h"
#include "naxo/core/qsystem.h"
#include "platform/os/osdynlib.h"
#include "platform/os/osinstance.h"
#include "sim/race/tv.h"
#include "zq/texture/dglobal.h"

namespace {

constexpr const char* kVersion = "0.8.12";
constexpr const char* kEdition = "open demo";
constexpr unsigned kStrictFlag = 0x10;

// The folder of the running program ("" when it cannot be read).
void ProgramFolder(char* out, size_t size) {
  out[0] = 0;
  char exe[1024];
  // readlink writes no terminator, so one byte of the buffer is kept back for the zero added
  // below.
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return;
  exe[n] = 0;
  char* slash = strrchr(exe, '/');
  if (!slash) return;
  *slash = 0;
  snprintf(out, size, "%s", exe);
}

}  // namespace

const char* tvWindowTitle() {
  return "Tovik v0.8.12 (open demo) - no Cg";
}

// Scanning starts at 1 to skip the program's own name. The word after "-f" is consumed whatever it
// is, and a trailing "-f" changes nothing: "-f a.ini -f" gives a.ini. The result points into argv
// and is not a copy.
const char* tvParseCommandLine(int argc, const char* const* argv) {
  const char* name = nullptr;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "-f") != 0) continue;
    if (i + 1 < argc) name = argv[++i];
  }
  return name;
}

bool tvIsAlreadyRunning(const QInfo* ini) {
  // With app.run_twice set the lock is not even tried, so such a copy does not hold it against
  // later ones. A null ini goes on to the lock.
  if (ini && ini->GetBool("app.run_twice", false)) return false;
  // A lock that cannot be made at all does not keep the program from running.
  return osLockInstance(tvWindowTitle()) == 0;
}

bool tvLoadCrashReporter(const QInfo* ini, const char* programFolder) {
  if (!ini || ini->GetInt("debug.use_blackbox", 0) == 0) return false;
  char name[256];
  ini->GetString("debug.blackbox_library", name, "libblackbox.so");
  char path[1024];
  // With the folder /opt/tovik, "libblackbox.so" becomes /opt/tovik/libblackbox.so,
  // "/usr/lib/x.so" is used as it stands, and "lib/x.so" is refused. The path opened thus contains
  // a slash, which keeps the loader from searching for it.
  if (name[0] == '/') {
    snprintf(path, sizeof path, "%s", name);
  } else if (strchr(name, '/') || !programFolder || !*programFolder) {
    // Only the program's own folder: a relative folder would depend on where it was started.
    qwarn("debug.blackbox_library (%s) must be an absolute path or a file name", name);
    return false;
  } else {
    snprintf(path, sizeof path, "%s/%s", programFolder, name);
  }
  void* lib = osDynLibOpen(path);
  if (!lib) {
    qdbg("Crash-report library %s not loaded: %s\n", path, osDynLibError());
    return false;
  }
  // The library installs itself; it stays loaded for the life of the process.
  return true;
}

bool QSetProcessAffinity(uint64_t mask) {
  uint64_t applied = 0;
  int processors = 1;
  const bool ok = osSetProcessAffinity(mask, &applied, &processors);
  qlog("%d processor(s); setting affinity to 0x%llx\n", processors,
       static_cast<unsigned long long>(applied));
  return ok;
}

QApp* tvCreateApp(const QInfo* ini) {
  // Static because the application is handed their addresses, which must stay valid after this
  // function returns.
  static QRect windowRect(0, 0, 800, 600);
  static QRect bcRect(0, 0, 20, 20);
  windowRect = QRect(ini->GetInt("resolution.x", 0), ini->GetInt("resolution.y", 0),
                     ini->GetInt("resolution.width", 640), ini->GetInt("resolution.height", 480));
  const bool fullscreen = ini->GetInt("resolution.fullscreen", 0) != 0;
  // A full-screen window starts at the origin, whatever position the ini gives.
  if (fullscreen) windowRect.x = windowRect.y = 0;
  auto* app = new QApp("tovik", tvWindowTitle());
  qlog("Tovik version: %s (%s/%s) - customer: %s", kVersion, __DATE__, __TIME__, kEdition);
  app->DisableBC();
  app->SetBCRect(&bcRect);
  app->SetWindowRect(&windowRect);
  app->DisableStateManager();
  if (!ini->GetBool("window.maximize", true)) app->NoMaximizeBox();
  if (ini->GetInt("window.manage", 0) != 0) app->PrefWM(true);
  if (fullscreen) app->PrefFullScreen();
  // The mode is filled in before Create, which makes the window and context from these settings.
  QAppMode* mode = app->GetMode();
  mode->width = windowRect.width;
  mode->height = windowRect.height;
  mode->bits = ini->GetInt("resolution.bits", 32);
  mode->alphaBits = ini->GetInt("resolution.alpha_bits", 0);
  mode->stencilBits = ini->GetInt("resolution.stencil_bits", 8);
  mode->depthBits = ini->GetInt("resolution.z_bits", 24);
  mode->frequency = ini->GetInt("resolution.frequency", 60);
  mode->gamma = ini->GetFloat("resolution.gamma", 1.0f);
  mode->flags = 0;
  if (ini->GetBool("resolution.near_fullscreen", false)) mode->flags |= QAppMode::NEAR_FULL_SCREEN;
  if (ini->GetBool("resolution.no_border", false)) mode->flags |= QAppMode::NO_BORDER;
  // No icon: the window keeps the desktop's own.
  app->Create();
  if (ini->GetBool("dev.strict", false)) zqGetDGlobal()->flags |= kStrictFlag;
  return app;
}

int tvMain(int argc, const char* const* argv) {
  tvSetProgramArguments(argc, argv);
  if (const char* name = tvParseCommandLine(argc, argv)) tvSetMainIniName(name);
  std::unique_ptr<QInfo> ini(tvOpenMainIni());
  qdbg_setup(ini.get());
  if (tvIsAlreadyRunning(ini.get())) {
    qlog("Tovik already running (allow by setting app.run_twice to 1); exiting");
    return 0;
  }
  char folder[1024];
  ProgramFolder(folder, sizeof folder);
  tvLoadCrashReporter(ini.get(), folder);
  // Going through unsigned stops sign extension: an ini value of -1 becomes 0xffffffff, not a mask
  // with all 64 bits set.
  QSetProcessAffinity(static_cast<uint64_t>(
      static_cast<unsigned>(ini->GetInt("process.cpu_affinity_mask", 0))));
  QApp* app = tvCreateApp(ini.get());
  ini.reset();
  QPowerSavingWakeUp();
  tvGameLoop();
  app->Exit(0);
  return 0;
}
