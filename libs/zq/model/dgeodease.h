// Import of ASE text scenes (materials and mesh objects) into a model. The
// file is outside input: every count and number is checked against its table
// and a file that names something outside them is refused with a message.
// Meshes come out as unindexed triangle lists with the file's Z-up axes
// turned to Y-up; the model tools compact them afterwards.
#pragma once

#include <string>
#include <vector>

class DGeob;
class DGeode;
class DTextWords;

// Reads materials and mesh objects into an empty model. `corners` receives,
// for the last mesh read, the file's three vertex numbers of every face.
bool DGeodeImportASE(DGeode* model, std::vector<int>* corners, const char* path);
// One *GEOMOBJECT block, from its opening brace; `fileName` is for messages.
bool DGeobImportASE(DGeob* geob, DTextWords* words, std::vector<int>* corners,
                    const char* fileName);
// Skips words up to the "}" that closes the block opened at `depth` (0: the
// next "{" opens it). False when the text ends first.
bool ASESkipBlock(DTextWords* words, int depth);
// The file-name part of a texture path from a model file (split at '\' and
// '/'); empty for a name that is no file name ("", ".", "..").
std::string DModelTextureFileName(const std::string& path);
