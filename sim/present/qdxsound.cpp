/*
 * Gives the older sound path one registered object holding a device pointer. Open borrows the
 * device of the running sample system when there is one and otherwise creates its own, so
 * ownDevice is set only in the second case. Close drops the pointer either way, and the destructor
 * calls it before unregistering the object.
 */
#include "sim/present/qdxsound.h"

#include <cstdio>
#include <string>

#include "naxo/core/qdebug.h"
#include "platform/sound/snddevice.h"
#include "sim/present/qsamplesetup.h"

namespace {
QDXSound* instance = nullptr;
}

QDXSound* QDXSound::Instance() {
  return instance;
}

QDXSound::QDXSound() {
  if (instance) {
    qerr("QDXSound: multiple objects created");
    delete instance;
  }
  // Must follow the delete, because the old object's destructor sets instance back to null.
  instance = this;
}

QDXSound::~QDXSound() {
  Close();
  if (instance == this) instance = nullptr;
}

bool QDXSound::Open() {
  if (device) return true;
  device = QSampleDevice();
  if (device) return true;
  std::string error;
  ownDevice = SndDevice::Open(SndOutput::Default, 32, &error);
  if (!ownDevice) {
    qerr("QDXSound:Open(); Can't create DirectSound (%s)", GetErrorName(DSERR_NODRIVER));
    return false;
  }
  device = ownDevice.get();
  return true;
}

void QDXSound::Close() {
  if (!device) return;
  qdbg("QDXSound:Close(); closing DirectSound/COM\n");
  // For a borrowed device ownDevice is empty, so this destroys nothing and the sample system keeps
  // its device.
  ownDevice.reset();
  device = nullptr;
}

const char* QDXSound::GetErrorName(unsigned hr) {
  static const struct {
    unsigned code;
    const char* name;
  } kNames[] = {{DSERR_GENERIC, "DSERR_GENERIC"},
                {DSERR_NOINTERFACE, "DSERR_NOINTERFACE"},
                {DSERR_UNSUPPORTED, "DSERR_UNSUPPORTED"},
                {DSERR_NOAGGREGATION, "DSERR_NOAGGREGATION"},
                {DSERR_INVALIDPARAM, "DSERR_INVALIDPARAM"},
                {DSERR_OUTOFMEMORY, "DSERR_OUTOFMEMORY"},
                {DSERR_ACCESSDENIED, "DSERR_ACCESSDENIED"},
                {DSERR_ALLOCATED, "DSERR_ALLOCATED"},
                {DSERR_ALREADYINITIALIZED, "DSERR_ALREADYINITIALIZED"},
                {DSERR_BADFORMAT, "DSERR_BADFORMAT"},
                {DSERR_BUFFERLOST, "DSERR_BUFFERLOST"},
                {DSERR_CONTROLUNAVAIL, "DSERR_CONTROLUNAVAIL"},
                {DSERR_INVALIDCALL, "DSERR_INVALIDCALL"},
                {DSERR_NODRIVER, "DSERR_NODRIVER"},
                {DSERR_OTHERAPPHASPRIO, "DSERR_OTHERAPPHASPRIO"},
                {DSERR_PRIOLEVELNEEDED, "DSERR_PRIOLEVELNEEDED"},
                {DSERR_UNINITIALIZED, "DSERR_UNINITIALIZED"}};
  for (const auto& n : kNames)
    if (n.code == hr) return n.name;
  // Codes outside the table are formatted here, so 0 gives "DSERR 0x0". The text lasts until the
  // next unlisted code on the same thread; table names stay valid for good.
  thread_local char text[32];
  snprintf(text, sizeof text, "DSERR 0x%x", hr);
  return text;
}
