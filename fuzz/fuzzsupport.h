// Shared by the fuzz targets: the library's messages sent nowhere, and the
// offscreen application whose GL context the targets that draw need.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "naxo/app/qapp.h"
#include "naxo/app/qglcontext.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qxwindow.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qrect.h"

namespace fuzzsupport {

inline void Quiet(const char*) {}

// qdbg, qmsg, qwarn and qerr print nothing from here on.
inline void QuietMessages() {
  qdbg_set_handler(Quiet);
  qmsg_set_handler(Quiet);
  qwarn_set_handler(Quiet);
  qerr_set_handler(Quiet);
}

// A size x size application window through SDL's offscreen driver (no display
// needed), its GL context made current; null when it has none.
inline QGLContext* OpenOffscreenApp(const char* name, const char* title, int size) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("TOVIK_NO_MESSAGEBOX", "1", 0);
  auto* app = new QApp(name, title);
  QRect rect(0, 0, size, size);
  app->SetWindowRect(&rect);
  app->DisableBC();
  app->Create();
  QXWindow* window = app->GetShell() ? app->GetShell()->GetXWindow() : nullptr;
  QGLContext* context = window ? window->GetGLContext() : nullptr;
  if (context) context->Select(nullptr, nullptr, 0);
  return context;
}

// <temp>/tovik_fuzz_<pid>: the folder for the files a target writes, made at first use and
// removed when the fuzzer ends, so that runs leave nothing behind in the temporary folder.
inline void RemoveScratchFolder();

inline const std::string& ScratchFolder() {
  static const std::string path = [] {
    const std::string p =
        (std::filesystem::temp_directory_path() / ("tovik_fuzz_" + std::to_string(getpid())))
            .string();
    std::error_code ec;
    std::filesystem::create_directories(p, ec);
    return p;
  }();
  // Registered once the path stands, so that the removal runs before the path goes.
  static const bool registered = (std::atexit(RemoveScratchFolder), true);
  (void)registered;
  return path;
}

inline void RemoveScratchFolder() {
  std::error_code ec;
  std::filesystem::remove_all(ScratchFolder(), ec);
}

// <scratch folder>/<name>.
inline std::string ScratchPath(const std::string& name) {
  return ScratchFolder() + "/" + name;
}

// A working folder for readers that take names relative to the working folder: the scratch
// folder. libFuzzer reads its corpus by names relative to the folder it was started in between
// the runs, so each run enters the folder and leaves it again.

// The folder the fuzzer was started in.
inline std::string& StartFolder() {
  static std::string start;
  return start;
}

// Enters the scratch folder; false when it cannot.
inline bool MakeWorkFolder() {
  StartFolder() = std::filesystem::current_path().string();
  std::error_code ec;
  return std::filesystem::is_directory(ScratchFolder(), ec) && chdir(ScratchFolder().c_str()) == 0;
}

inline bool EnterWorkFolder() {
  return chdir(ScratchFolder().c_str()) == 0;
}

inline void LeaveWorkFolder() {
  if (chdir(StartFolder().c_str()) != 0) std::abort();
}

// One input run inside the working folder, when the set-up made it.
inline int RunInWorkFolder(bool ready, void (*run)(const std::uint8_t*, std::size_t),
                           const std::uint8_t* data, std::size_t size) {
  if (!ready || !EnterWorkFolder()) return 0;
  run(data, size);
  LeaveWorkFolder();
  return 0;
}

inline bool WriteText(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace fuzzsupport
