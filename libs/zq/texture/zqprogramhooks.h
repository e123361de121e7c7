// The shader library's members of the graphics global: the GPU-program
// manager and the geometry batch. The global owns both but cannot name their
// classes, so the shader library registers how they are made and deleted.
// Without the registration the global holds neither.
#pragma once

class DBatch;
class DGPUShaderManager;

struct DProgramHooks {
  DGPUShaderManager* (*createGPUShaderManager)() = nullptr;
  void (*destroyGPUShaderManager)(DGPUShaderManager* manager) = nullptr;
  DBatch* (*createBatch)() = nullptr;
  void (*destroyBatch)(DBatch* batch) = nullptr;
};

void zqSetProgramHooks(const DProgramHooks& hooks);
const DProgramHooks& zqGetProgramHooks();
