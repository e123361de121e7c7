/*
 * Runs one controller from opening to closing and keeps its last good reading. The constructor
 * takes a share of the input system, Open finds the device and notes which forces it offers, and
 * Poll refreshes the state that the axis, button and hat getters read. When the device has been
 * lost, Poll also tries to take it again. Close gives back the device and then the share. Repeated
 * warnings are held down by flags in the object and by a poll failure count common to all
 * joysticks.
 */
#include "sim/controls/qdxjoy.h"

#include <cstring>

#include "naxo/core/qdebug.h"
#include "platform/joystick/jshaptic.h"
#include "platform/joystick/jsresult.h"
#include "sim/controls/qdxinput.h"

namespace {

// Shared by every joystick: the whole run reports at most kPollReports failures.
int pollReports = 0;

// Writes the lowest byte first whatever the machine's own order, so 20 becomes 14 00 00 00 in hex.
void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++)
    p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutFloat(uint8_t* p, float f) {
  uint32_t v;
  static_assert(sizeof(v) == sizeof(f));
  memcpy(&v, &f, sizeof(v));
  PutU32(p, v);
}

// One result gets a name and the rest share a placeholder, which is why Taken prints the hex code
// beside it.
const char* AcquireName(int result) {
  return result == JS_HANDLEEXISTS ? "DIERR_OTHERAPPHASPRIO" : "DIERR_???";
}

}  // namespace

QDXJoy::QDXJoy(int i) : index(i) {
  SetName("QDXJoy");
  // The constructor makes it the global one; the last user to close deletes it.
  // NOLINTBEGIN(clang-analyzer-cplusplus.NewDeleteLeaks)
  if (!QDXInput::GetGlobal()) new QDXInput();
  // The result can be ignored: the count goes up even when the start fails, so the share is real
  // and Close must give it back.
  QDXInput::GetGlobal()->Open();
  // NOLINTEND(clang-analyzer-cplusplus.NewDeleteLeaks)
  inputShare = true;
}

QDXJoy::~QDXJoy() {
  Close();
}

bool QDXJoy::Open() {
  const int r = device.Open(index);
  if (r != JS_OK) {
    qwarn("QDXJoy: can't create/find joystick #%d", index);
    return false;
  }
  SetName(device.GetName());
  // Cleared first, so a reopened joystick does not keep the forces of the device it had before.
  effectBits = 0;
  if (const JsHaptic* h = device.GetHaptic()) {
    const uint32_t f = h->GetFeatures();
    if (f & JsHaptic::CAN_CONSTANT) effectBits |= EFFECT_CONSTANT;
    if (f & JsHaptic::CAN_FRICTION) {
      qdbg("QDXJoy: condition force '%s' supported by device\n", "Friction");
      effectBits |= EFFECT_FRICTION;
    }
    if (f & JsHaptic::CAN_INERTIA) {
      qdbg("QDXJoy: condition force '%s' supported by device\n", "Inertia");
      effectBits |= EFFECT_INERTIA;
    }
  }
  return true;
}

bool QDXJoy::Acquire() {
  return device.IsOpen() && Taken(device.Acquire(), "Acquire");
}

bool QDXJoy::Unacquire() {
  return device.IsOpen() && Taken(device.Unacquire(), "Unacquire");
}

// Tests JsFailed and not JS_OK, so a success code other than JS_OK still counts as taken.
bool QDXJoy::Taken(int result, const char* what) {
  if (!JsFailed(result)) return true;
  qwarn("QDXJoy:%s(); failed (%s/0x%x)", what, AcquireName(result), static_cast<unsigned>(result));
  return false;
}

// A device without haptics is treated as one that lacks the switch. The warn-once flag is common
// to enabling and disabling, while other failures are reported each time.
bool QDXJoy::SetAutoCenter(bool on, const char* what) {
  JsHaptic* h = device.GetHaptic();
  const int r = h ? h->SetAutoCenter(on) : JS_UNSUPPORTED;
  if (!JsFailed(r)) return true;
  // A device without the switch says so once, not on every re-acquire.
  if (r != JS_UNSUPPORTED || !warnedAutoCenter)
    qwarn("QDXJoy:%s() failed (%s)", what, QDXInput::GetErrorName(r));
  if (r == JS_UNSUPPORTED) warnedAutoCenter = true;
  return false;
}

bool QDXJoy::DisableAutoCenter() {
  qdbg("DisableAutoCenter()\n");
  return SetAutoCenter(false, "DisableAutoCenter");
}

bool QDXJoy::EnableAutoCenter() {
  return SetAutoCenter(true, "EnableAutoCenter");
}

void QDXJoy::SetLEDs(float x) {
  if (!(extensions & EXT_RPM_LIGHTS) || !device.IsOpen()) return;
  uint8_t block[20];
  // The block is 20 bytes: its own size, the number 1, then three floats. With x = 0.5 the floats
  // are 0.5, 0 and 1; with x below 0.001 they are 0, 10 and 20.
  PutU32(block, 20);
  PutU32(block + 4, 1);
  const bool lit = x >= 0.001f;
  PutFloat(block + 8, lit ? x : 0.0f);
  PutFloat(block + 12, lit ? 0.0f : 10.0f);
  PutFloat(block + 16, lit ? 1.0f : 20.0f);
  const int r = device.SendEffect(block, sizeof(block));
  if (r == JS_UNSUPPORTED) {
    // Sent every output period: a device without the command says so once.
    if (!warnedLights) qwarn("QDXJoy:SetLEDs() failed (not available)");
    warnedLights = true;
  } else if (JsFailed(r)) {
    qwarn("QDXJoy:SetLEDs() failed (%s)", QDXInput::GetErrorName(r));
  }
}

void QDXJoy::ReportPollFailure(int result) {
  if (pollReports >= kPollReports) return;
  qwarn("QDXJoy:Poll(); can't poll controller (%s)", QDXInput::GetErrorName(result));
  // The fifth report is followed by this closing line. After that poll failures go unreported here
  // for every joystick until ResetPollReports.
  if (++pollReports == kPollReports) qwarn("QDXJoy: too many poll failures; no more reporting");
}

void QDXJoy::Poll() {
  // Reads into a local, so a failed poll can't leave a half-filled reading in state.
  JsState read;
  int r = device.IsOpen() ? device.Poll(&read) : JS_NOTINITIALIZED;
  if (r == JS_INPUTLOST || r == JS_NOTACQUIRED) {
    // Bounded: a device that stays away must not hold the step.
    int a = JS_INPUTLOST;
    // Starts as lost so that the loop runs at least once. It goes on only while the answer is
    // still lost, at most three times; success or another error ends it early.
    for (int i = 0; i < kReacquireTries && a == JS_INPUTLOST; i++)
      a = device.Acquire();
    if (a == JS_OK) {
      // Drivers switch auto-centre back on when they are taken again.
      if (HasForceFeedback()) DisableAutoCenter();
      // Taking the device back gives no data, so it is read again at once and this poll can still
      // deliver a fresh state.
      r = device.Poll(&read);
      if (r == JS_OK) {
        state = read;
        return;
      }
      ReportPollFailure(r);
    } else if (a == JS_INPUTLOST) {
      ReportPollFailure(a);
    } else if (r == JS_INPUTLOST) {
      // Another acquire error is reported only when the poll itself said lost, and this warning
      // does not count toward kPollReports.
      qwarn("QDXJoy:Poll(); input lost and can't reacquire (%s)", QDXInput::GetErrorName(a));
    }
  } else if (r == JS_OK) {
    state = read;
    return;
  } else if (device.IsOpen()) {
    ReportPollFailure(r);
  }
  // Reached by each path without a good reading, also quietly by a closed device. The default
  // state replaces the old one, so the last steering or pedal values don't stay in force.
  state = JsState{};
}

// The device is given up and closed before the share, because giving up the last share stops the
// joystick layer.
void QDXJoy::Close() {
  if (device.IsOpen()) Unacquire();
  device.Close();
  if (!inputShare) return;
  // Cleared so that the destructor, running after an explicit Close, does not give the share back
  // twice.
  inputShare = false;
  if (QDXInput* in = QDXInput::GetGlobal()) {
    in->Close();
    // With two joysticks the first Close brings the count from 2 to 1 and the object stays; the
    // second brings it to 0 and deletes it.
    if (in->GetOpenCount() == 0) delete in;
  }
}

int QDXJoy::GetPollReports() {
  return pollReports;
}

void QDXJoy::ResetPollReports() {
  pollReports = 0;
}
