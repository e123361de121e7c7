// The system's open and save dialogs: zenity's file selection, started
// through posix_spawnp with an argument vector (never a shell). The chosen
// path comes back on zenity's standard output.
#pragma once

#include <string>
#include <vector>

enum OsFileChooserResult : int {
  kOsFileChosen = 0,
  kOsFileCancelled = 1,
  kOsFileChooserMissing = 2,  // zenity is not installed or could not run
};

struct OsFileFilter {
  std::string name;     // "DOF files (*.dof)"
  std::string pattern;  // "*.dof"
};

struct OsFileChooserRequest {
  std::string title;
  bool save = false;  // with an overwrite question
  std::string folder;
  std::string file;
  std::vector<OsFileFilter> filters;
};

// The argument vector zenity is started with (argv[0] is "zenity").
std::vector<std::string> osFileChooserArguments(const OsFileChooserRequest& request);

// Runs the dialog and waits for it; *path receives the choice.
OsFileChooserResult osChooseFile(const OsFileChooserRequest& request, std::string* path);
