// Merging the ASE scenes of a folder into one scene: the first file's header, one material list
// holding every file's materials in turn (renumbered from 0), and every file's mesh objects with
// their material references moved past the materials of the files before. The files come from
// elsewhere: a file whose material numbers or references do not fit its own list is left out
// with a message, and the result replaces the output file only when it is complete.
#pragma once

#include <string_view>

// Merges the ".ase" files (any case, in name order) of folder into outPath; false (with a
// message) when none could be merged or the output could not be written. `merged` receives the
// number of files taken.
bool ASEMergeFolder(const char* folder, const char* outPath, int* merged = nullptr);

// Braces opened minus braces closed on one line of ASE text, outside quoted names.
int ASEBraceBalance(std::string_view line);
