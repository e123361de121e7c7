// The model services that the graphics global needs from the model library
// above it: the global owns the one model manager but cannot name its class,
// so the model library registers how a manager is made and deleted. Without
// the registration the global holds no model manager.
#pragma once

class DGeodeManager;

struct DModelHooks {
  DGeodeManager* (*createGeodeManager)() = nullptr;
  void (*destroyGeodeManager)(DGeodeManager* manager) = nullptr;
};

void zqSetModelHooks(const DModelHooks& hooks);
// A new model manager; null without hooks.
DGeodeManager* zqCreateGeodeManager();
// Deletes the manager (nothing for null or without hooks).
void zqDestroyGeodeManager(DGeodeManager* manager);
