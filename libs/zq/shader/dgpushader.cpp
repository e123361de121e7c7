/*
 * Holds one GPU program: compiles it from a file, loads it into GL and keeps handles to its
 * parameters. LoadAndCreateFromFile makes the program and calls Load, which looks up each name in
 * the table and reads the program's annotations; Bind then makes it current for drawing. The
 * object owns the program and destroys it when it is replaced or when the object goes.
 */
#include "zq/shader/dgpushader.h"

#include <cstring>

#include "naxo/core/qdebug.h"
#include "naxo/core/qstring.h"
#include "platform/gpuprog/gpuprog.h"
#include "zq/shader/dgpushadermanager.h"

// A name's position here is also its index in `parameters`, so the order must match the indices
// passed to GetParameter. The table must hold kParameterCount names: a short one would end in null
// pointers, which FindParameter hands to strcmp.
const char* const DGPUShader::kParameterNames[kParameterCount] = {
    "modelViewProj",
    "modelView",
    "modelViewIT",
    "modelMatrix",
    "modelMatrixInv",
    "prevModelViewProj",
    "textureMatrix",
    "eyePosW",
    "lightDirection",
    "lightColor",
    "lightAmbient",
    "time",
    "tangent",
    "binormal",
    "fogColor",
    "fogDensity",
    "extinctionFactor",
    "boneMatrixArray",
    "exposure",
    "atmosRayleigh",
    "atmosMie",
    "sunIntensity",
    "clouds",
    "cloudHeight",
    "cloudSpeed",
    "night",
    "Ka",
    "Kd",
    "Ke",
    "Ks",
    "Kr",
    "shininess",
    "fresnelBias",
    "fresnelScale",
    "fresnelPower",
    "heat",
    "far",
    "center",
    "size",
    "dt",
    "texelSize",
    "edgeBlendP",
    "edgeBlendGamma",
    "scale",
    "offset",
    "alpha",
    "velocity",
    "forward",
    "smSplits",
    "smIntensity",
    "smDist",
    "smCor",
    "smTexMatArray",
    "smblurAmount",
};

DGPUShader::DGPUShader() {
  SetName("GPUShader");
}

DGPUShader::~DGPUShader() {
  gpDestroyProgram(program);
}

void DGPUShader::Bind() {
  // An object without a program is skipped quietly, leaving the current binding as it is.
  if (!program) return;
  gpGLBindProgram(program);
  DGPUShaderManager::CheckError("DGPUShader::Bind", nullptr, nullptr);
}

GpParameter* DGPUShader::GetParameter(int index) const {
  return index >= 0 && index < kParameterCount ? parameters[index] : nullptr;
}

// Searches the fixed table, not the program, so a parameter whose name is not listed there gives
// null even if the program has it.
GpParameter* DGPUShader::FindParameter(const char* parameterName) const {
  if (!parameterName) return nullptr;
  for (int i = 0; i < kParameterCount; i++) {
    if (std::strcmp(kParameterNames[i], parameterName) == 0) return parameters[i];
  }
  return nullptr;
}

void DGPUShader::Load() {
  if (!program) return;
  gpGLLoadProgram(program);
  qstring label("DGPUShader:Load(");
  label += GetName();
  label += ")";
  DGPUShaderManager::CheckError(label.cstr(), nullptr, nullptr);
  // Handles belong to one program, so they are fetched anew after each load; old ones would refer
  // to a program already destroyed.
  for (int i = 0; i < kParameterCount; i++)
    parameters[i] = gpGetNamedParameter(program, kParameterNames[i]);
  // Defaults are restored before the annotations are read, so a reloaded program without them does
  // not inherit its predecessor's values.
  flags &= ~ADJACENCY;
  vertOut = kDefaultVertOut;
  GpParameter* annotations = gpGetNamedParameter(program, "Annotations");
  if (!annotations) return;
  int n = 0;
  const int* v =
      gpGetIntAnnotationValues(gpGetNamedParameterAnnotation(annotations, "adjacency"), &n);
  if (v && n >= 1 && v[0] != 0) flags |= ADJACENCY;
  v = gpGetIntAnnotationValues(gpGetNamedParameterAnnotation(annotations, "vertOut"), &n);
  // An annotation of 6 gives 6; zero or a negative number falls back to the default.
  if (v && n >= 1) vertOut = v[0] > 0 ? v[0] : kDefaultVertOut;
}

namespace {

const char* KindName(int kind) {
  switch (kind) {
    case DGPUShader::KIND_FRAGMENT:
      return "fragment";
    case DGPUShader::KIND_GEOMETRY:
      return "geometry";
    default:
      return "vertex";
  }
}

}  // namespace

bool DGPUShader::LoadAndCreateFromFile(const char* fileName, const char* path, GpContext* context,
                                       int sourceKind, const int profiles[3], int programKind,
                                       const char* compilerArg) {
  if (!fileName) fileName = "";
  if (!path) path = fileName;
  GpProgram* kept = program;
  kind = programKind;
  // The argument list ends at the first null, so a null or empty compilerArg makes an empty list.
  const char* args[2] = {compilerArg && *compilerArg ? compilerArg : nullptr, nullptr};
  GpProfile profile = GP_PROFILE_UNKNOWN;
  // `profiles` has one entry per kind, so the range check keeps an unknown kind from reading
  // outside the array.
  if (programKind >= KIND_VERTEX && programKind <= KIND_GEOMETRY)
    profile = static_cast<GpProfile>(profiles[programKind]);
  GpProgram* made = gpCreateProgramFromFile(context, sourceKind, path, profile, "main",
                                            programKind == KIND_GEOMETRY ? nullptr : args);
  qstring label("DGPUShader::LoadAndCreateFromFile[");
  label += fileName;
  label += "]";
  if (made) {
    // A bound old program leaves its stage; the caller binds again.
    gpDestroyProgram(kept);
    program = made;
    Load();
    DGPUShaderManager::CheckError(label.cstr(), nullptr, nullptr);
    return true;
  }
  qwarn("DGPUShaderManager:MakeObject(%s): can't create CG %s shader program", fileName,
        KindName(programKind));
  qstring errorText;
  // Collects the error text that the message box or the final error report shows.
  DGPUShaderManager::CheckError(label.cstr(), &errorText, context);
  if (kept) {
    qwarn("Could not load new shader (%s). Tovik will continue with the last working shader.",
          fileName);
    qlog_write(QLOG_WARN | QLOG_MESSAGE_BOX, "%s", errorText.cstr());
    program = kept;
    return true;
  }
  // Programs are named by downloaded content: a program that does not
  // compile is reported and its surfaces are drawn without it.
  qerr("DGPUShaderManager:MakeObject(%s): can't create CG %s shader program\n%s", fileName,
       KindName(programKind), errorText.cstr());
  return false;
}
