// QDXInput: the one game-controller input system of the process, shared by reference count
// between the open joysticks (QDXJoy creates it when there is none and deletes it when the
// last user closes). Open starts the joystick layer; GetErrorName names the layer's results
// in the messages.
#pragma once

#include "naxo/core/qobject.h"

class QDXInput : public QObject {
 public:
  // Replaces (and deletes) an existing one, with a warning.
  QDXInput();
  ~QDXInput() override;
  QDXInput(const QDXInput&) = delete;
  QDXInput& operator=(const QDXInput&) = delete;

  const char* GetClassName() const override { return "QDXInput"; }
  // The count goes up even when the start fails ("Can't open DirectInput").
  bool Open();
  bool IsOpen() const { return started; }
  void Close();
  int GetOpenCount() const { return openCount; }

  // "DI_OK" .. "DIERR_ALREADYINITIALIZED"; other codes "DIERR_%x" (one buffer per thread).
  static const char* GetErrorName(int result);
  // The present one, or null.
  static QDXInput* GetGlobal();

 private:
  int openCount = 0;
  bool started = false;
};
