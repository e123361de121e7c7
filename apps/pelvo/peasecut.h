// The ASE cutters: text tools that cut an ASE scene into small ASE files, one per object
// (ASECut) or one per object and sub-material (ASECutMS), each with exactly one material, for
// the editor's ASE-to-DOF conversion. They work line by line and copy what they do not rewrite.
// The scene comes from elsewhere: names become one plain file-name component, files are created
// only inside the output folder and never replace one that exists, and every number read is
// checked before it is used.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// What a cut reports through: progress (false when the user cancelled) and a message box.
struct PASECutHooks {
  bool (*progress)(int done, int total, const char* text) = nullptr;
  void (*message)(const char* title, const char* text) = nullptr;
  // When given, receives the name of every file the cut created.
  std::vector<std::string>* written = nullptr;
};

// One file per *GEOMOBJECT into folder (created when missing) as <object name>.ase.
bool ASECut(const char* path, const char* folder, const PASECutHooks& hooks = {});
// One file per object and sub-material into folder (created when missing) as
// <sub-material name>_<index>_<object name>.ase (lower case), with only that sub-material's faces.
bool ASECutMS(const char* path, const char* folder, const PASECutHooks& hooks = {});

// A name from a file as one file-name component: [A-Za-z0-9._-] kept, other bytes '_', no
// leading '.', at most kASEMaxName bytes, "unknown" when nothing is left.
constexpr int kASEMaxName = 100;
std::string ASESafeName(std::string_view name);
