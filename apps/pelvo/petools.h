// The editor's conversion tools: importing DOF files into the loaded track, converting VRML and
// ASE exports to DOF, relighting and optimising the track folder's DOF files, exporting the
// track's models to VRML, the ASE cutters, the shader template and the collision cache. They
// run on the main thread behind progress dialogs. A model is rewritten through a temporary file
// that replaces it only when complete, after a backup of the old one.
#pragma once

#include <string>

// Tool button i (3..12) of the editor's lower rows; false when it is none of them.
bool RunToolButton(int i);

// One model file.
bool ProcessModel(const char* folder, const char* textureFolder, const char* file);
bool ModelOptimize(const char* folder, const char* textureFolder, const char* file);
enum { CONVERT_VRML = 0, CONVERT_ASE = 1 };
bool ConvertModel(const char* file, const char* outputFolder, const char* sourceFolder, int kind,
                  bool optimize);
bool AddModel(const char* folder, const char* textureFolder, const char* file);

// Batches over a folder.
bool ImportDOFs(const char* folder, bool useGivenFilter, const char* filter);
bool ConvertSCGTWRL();
bool ConvertASEBatch(const char* outputFolder, bool interactive, bool optimize,
                     const char* sourceFolder);
bool AddLighting();
bool OptimizeDOFs();
bool ExportWRL();

// The cutters and the rest.
bool CutASE();
bool CutASEMultiSub(const char* input, const char* outputFolder, bool announce);
bool AutoASEToDOF();
bool WriteShaderTemplates();
bool DeleteCollisionCache();
// The track splitter's tool: asks for the cell size and splits into output/.
bool SplitTrack();

// Whether a folder entry is a model of the kind: its name ends in the extension, in any case
// (road.dof.bak is no model).
bool IsModelFile(const char* name, const char* extension);
// The loaded track's folder ("" without a track).
std::string TrackFolder();

// Confirmations and file dialogs go through these hooks, so that tests can answer them.
// Confirm returns true for OK; the file hook fills path (size bytes) and returns true for a file.
using PToolConfirmHook = bool (*)(const char* title, const char* text);
using PFileDialogHook = bool (*)(const char* title, const char* settingsName, char* path, int size);
void SetEditorToolHooks(PToolConfirmHook confirm, PFileDialogHook file);
