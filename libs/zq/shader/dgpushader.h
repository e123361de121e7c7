// DGPUShader: one compiled GPU program (vertex, fragment or geometry) named
// after its source file, with the handles of the parameters the renderer may
// feed it (null when the program has no parameter of that name). Made and
// deleted by DGPUShaderManager; rendering thread with the GL context current.
#pragma once

#include "naxo/core/qobject.h"

struct GpContext;
struct GpParameter;
struct GpProgram;

class DGPUShader : public QObject {
 public:
  enum { KIND_VERTEX = 0, KIND_FRAGMENT = 1, KIND_GEOMETRY = 2 };
  enum { ADJACENCY = 0x1 };
  static constexpr int kParameterCount = 54;
  static constexpr int kDefaultVertOut = 3;
  // The parameter names, in handle order.
  static const char* const kParameterNames[kParameterCount];

  DGPUShader();
  ~DGPUShader() override;
  DGPUShader(const DGPUShader&) = delete;
  DGPUShader& operator=(const DGPUShader&) = delete;

  const char* GetClassName() const override { return "gpuShader"; }

  void Bind();
  // Loads the compiled program into OpenGL and looks its parameters up.
  void Load();
  // Compiles the file; on a recompile a failure keeps the program that
  // worked. False when there is no program afterwards.
  bool LoadAndCreateFromFile(const char* fileName, const char* path, GpContext* context,
                             int sourceKind, const int profiles[3], int programKind,
                             const char* compilerArg);

  GpProgram* GetProgram() const { return program; }
  int GetKind() const { return kind; }
  void SetKind(int k) { kind = k; }
  int GetFlags() const { return flags; }
  bool WantsAdjacency() const { return (flags & ADJACENCY) != 0; }
  int GetVertOut() const { return vertOut; }
  // Handle index 0 .. kParameterCount - 1 (handle number - 1); null outside.
  GpParameter* GetParameter(int index) const;
  // The handle of a parameter name of the table, null when absent.
  GpParameter* FindParameter(const char* name) const;

 private:
  GpProgram* program = nullptr;
  GpParameter* parameters[kParameterCount] = {};
  int kind = KIND_VERTEX;
  int flags = 0;
  int vertOut = kDefaultVertOut;
};
