// Shared by the editor's in-process tests: the demo content copied into the test's own working
// folder, and the editor started there from a pelvo.ini text in an offscreen window.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/pelvo/peditor.h"
#include "naxo/app/qapp.h"
#include "naxo/app/qglcontext.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qxwindow.h"
#include "naxo/core/qinfo.h"
#include "testsupport/tempdir.h"

// The editor's dialogs answered by the test: answers to give, prompts seen, messages shown.
inline std::vector<std::string>& Answers() {
  static std::vector<std::string> answers;
  return answers;
}
inline std::vector<std::string>& Prompts() {
  static std::vector<std::string> prompts;
  return prompts;
}
inline std::vector<std::string>& Messages() {
  static std::vector<std::string> messages;
  return messages;
}

// Answers the next dialog from the list; "<cancel>" cancels, an empty list cancels too.
inline int Answer(const char* title, const char* prompt, char* buffer, int size) {
  Prompts().push_back(std::string(title) + "|" + prompt + "|" + buffer);
  if (Answers().empty()) return 0;
  const std::string a = Answers().front();
  Answers().erase(Answers().begin());
  if (a == "<cancel>") return 0;
  std::snprintf(buffer, static_cast<size_t>(size), "%s", a.c_str());
  return 1;
}
inline void Message(const char* title, const char* text) {
  Messages().push_back(std::string(title) + "/" + text);
}

inline void CopyEditorDemoData() {
  namespace fs = std::filesystem;
  for (const char* d : {"cars/default", "cars/tovik_r1", "tracks/tovik_ring", "fonts", "images"}) {
    fs::create_directories(fs::path("data") / d);
    fs::copy(fs::path(TOVIK_SOURCE_DIR) / "data" / d, fs::path("data") / d,
             fs::copy_options::recursive);
  }
}

// The editor's application with its GL context current and the editor built in it; null when
// no window could be made.
inline QApp* StartTestEditor(const std::string& pelvoIni) {
  TempDir::WriteFile("pelvo.ini", pelvoIni);
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  QApp* app = CreateEditorApp(new QInfo("pelvo.ini", QInfo::QUIET));
  if (!app || !app->GetShell()) return nullptr;
  app->GetShell()->GetXWindow()->GetGLContext()->Select(nullptr, nullptr, 0);
  InitEditor();
  return app;
}
