/*
 * Counts the users of the joystick layer and runs that layer while there are any: the first Open
 * starts it and the Close that brings the count back to 0 stops it. A file-level pointer holds the
 * present object; the constructor sets it and the destructor clears it. Each Open needs its own
 * Close, including one that returned false, because the count has gone up either way. Result codes
 * are turned into names by a table lookup that needs no object.
 */
#include "sim/controls/qdxinput.h"

#include <cstdio>

#include "naxo/core/qdebug.h"
#include "platform/joystick/jsresult.h"
#include "platform/joystick/jssubsystem.h"

namespace {

// Main thread only, as every user of the controllers.
QDXInput* global = nullptr;

// Indexed directly by result code, so the order must follow the JS_ result values. A name left out
// would shift the later ones and leave a null pointer at the end.
const char* const kNames[JS_RESULT_COUNT] = {"DI_OK",
                                             "DI_PROPNOEFFECT",
                                             "DI_DOWNLOADSKIPPED",
                                             "DI_EFFECTRESTARTED",
                                             "DI_TRUNCATED",
                                             "DI_TRUNCATEDANDRESTARTED",
                                             "E_PENDING",
                                             "DIERR_UNSUPPORTED",
                                             "DIERR_NOINTERFACE",
                                             "E_POINTER",
                                             "DIERR_GENERIC",
                                             "DIERR_NOAGGREGATION",
                                             "DIERR_DEVICENOTREG",
                                             "DIERR_DEVICEFULL",
                                             "DIERR_MOREDATA",
                                             "DIERR_NOTDOWNLOADED",
                                             "DIERR_HASEFFECTS",
                                             "DIERR_NOTEXCLUSIVEACQUIRED",
                                             "DIERR_INCOMPLETEEFFECT",
                                             "DIERR_NOTBUFFERED",
                                             "DIERR_EFFECTPLAYING",
                                             "DIERR_UNPLUGGED",
                                             "DIERR_REPORTFULL",
                                             "DIERR_MAPFILEFAIL",
                                             "DIERR_NOTFOUND",
                                             "DIERR_HANDLEEXISTS",
                                             "E_HANDLE",
                                             "DIERR_NOTACQUIRED",
                                             "DIERR_OUTOFMEMORY",
                                             "DIERR_NOTINITIALIZED",
                                             "DIERR_INPUTLOST",
                                             "DIERR_INVALIDPARAM",
                                             "DIERR_BADDRIVERVER",
                                             "DIERR_ACQUIRED",
                                             "DIERR_OLDDIRECTINPUTVERSION",
                                             "DIERR_BETADIRECTINPUTVERSION",
                                             "DIERR_ALREADYINITIALIZED"};

}  // namespace

QDXInput::QDXInput() {
  SetName("QDXInput");
  if (global) {
    qwarn("QDXInput: multiple objects created");
    // The old object goes before the pointer is set, so its destructor closes what was left open
    // and clears the pointer while it still refers to itself.
    delete global;
  }
  global = this;
}

QDXInput::~QDXInput() {
  if (openCount > 0) {
    // Close is repeated until the count is 0, so the layer is stopped even if users forgot to
    // close.
    qwarn("QDXInput dtor: not all using devices have Close()-d");
    while (openCount > 0)
      Close();
  }
  // The check keeps an object that is not the present one from clearing a pointer that belongs to
  // another.
  if (global == this) global = nullptr;
}

bool QDXInput::Open() {
  openCount++;
  // The start is tried only when the count goes from 0 to 1. If it fails, a second Open makes the
  // count 2 and returns false without a new try; the next try comes after the count has been back
  // at 0.
  if (openCount == 1) {
    started = JsInit();
    if (!started) {
      qerr("Can't open DirectInput");
      return false;
    }
  }
  return started;
}

void QDXInput::Close() {
  if (openCount == 0) {
    qwarn("QDXInput:Close(); refCount already at 0");
    return;
  }
  openCount--;
  // A start that failed is not paired with JsQuit, since started is still false.
  if (openCount == 0 && started) {
    JsQuit();
    started = false;
  }
}

// Codes outside the table are printed in hex, so -1 gives "DIERR_ffffffff". That text stays valid
// until the same thread asks for another unknown code; copy it to keep it longer.
const char* QDXInput::GetErrorName(int result) {
  if (result >= 0 && result < JS_RESULT_COUNT) return kNames[result];
  static thread_local char unknown[32];
  snprintf(unknown, sizeof(unknown), "DIERR_%x", static_cast<unsigned>(result));
  return unknown;
}

// The pointer is null before the first object and after the last is deleted, so fetch it anew
// rather than keeping it.
QDXInput* QDXInput::GetGlobal() {
  return global;
}
