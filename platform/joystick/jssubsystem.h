// The joystick and haptic subsystems of SDL, started and stopped by reference count (SDL
// counts them too), so that each user can start them and stop only its own share.
#pragma once

// True when the joystick subsystem runs; the haptic one is started alongside where it can be.
bool JsInit();
void JsQuit();
// SDL's reason for the last failure.
const char* JsError();
