/*
 * Reads a data-acquisition board through entry points of a library loaded at run time, and turns
 * port bits and converter counts into 0/1 and 0..1000 values. The constructor reads the settings,
 * loads the library, sets both ports to input and may start a thread, which then alternates
 * digital reads with a few analog channels in rotation. Readings reach the getters through atomic
 * arrays, so a getter does not wait on the board. A failed read is logged and leaves the previous
 * value in place.
 */
#include "naxo/device/qpmd.h"

#include <chrono>
#include <cstdio>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "platform/daq/daqlibrary.h"

namespace {

// Codes handed to the library as they are; they are not volts and not consecutive.
constexpr int kRange5V = 0, kRange10V = 1, kRange20V = 15;

// A steady clock does not jump when the wall time is set, so the error throttle keeps its
// interval.
int64_t SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

QPMD::QPMD(const QInfo* info, const char* prefix, std::function<int64_t()> clockMs)
    : clock(clockMs ? std::move(clockMs) : std::function<int64_t()>(SteadyMs)) {
  char key[160];
  // All calls share one buffer, so a returned key holds only until the next call. Prefix
  // "controllers.pmd" with "range" gives "controllers.pmd.range".
  auto k = [&](const char* name) {
    std::snprintf(key, sizeof key, "%s.%s", prefix, name);
    return key;
  };
  char library[512] = "";
  if (info) {
    if (info->GetBool(k("enable"), false)) flags |= ENABLED;
    if (info->GetBool(k("thread"), true)) flags |= THREAD;
    if (info->GetBool(k("debug_timing"), false)) flags |= DEBUG_TIMING;
    updatePeriodMs = info->GetInt(k("time_per_update"), 20);
    analogChannels = info->GetInt(k("analog_channels"), 4);
    // ReadLoop takes the next channel modulo this count, so 0 would divide by zero.
    if (analogChannels < 1) {
      qwarn("QPMD: need at least 1 analog channel");
      analogChannels = 1;
    }
    if (analogChannels > kAnalog) analogChannels = kAnalog;
    digitalPorts = info->GetInt(k("digital_ports"), 2);
    channelsPerUpdate = info->GetInt(k("analog_channels_per_update"), 4);
    // Limits are read for all four channels whatever analog_channels says, because GetAnalogState
    // accepts each of them.
    for (int i = 0; i < kAnalog; i++) {
      char name[32];
      std::snprintf(name, sizeof name, "analog%d.min", i);
      analogMin[i] = info->GetInt(k(name), 0);
      std::snprintf(name, sizeof name, "analog%d.max", i);
      analogMax[i] = info->GetInt(k(name), 4095);
    }
    const int range = info->GetInt(k("range"), 5);
    if (range == 5) {
      rangeCode = kRange5V;
    } else if (range == 20) {
      rangeCode = kRange20V;
    } else {
      // 10 lands here too, without the warning.
      if (range != 10) qwarn("%s value (%d) is not supported; defaulting to +/-10V", k("range"), range);
      rangeCode = kRange10V;
    }
    info->GetString(k("library"), library, "");
  } else {
    flags |= ENABLED;
  }
  if (!(flags & ENABLED)) return;

  // The vendor library, by its configured absolute path only. Without it the board stays off.
  if (!daqLoad(library)) {
    qwarn("Can't load '%s'", library);
    qwarn("QPMD: DLL loading (%s) failed; the board is disabled", library);
    flags &= ~ENABLED;
    return;
  }
  // Kept apart from ENABLED: a port failure below switches the board off, yet the destructor still
  // has a library to unload.
  libraryLoaded = true;
  const DaqEntryPoints* cb = daqEntries();
  board = info ? info->GetInt(k("boardnumber"), 0) : 1;
  float revision = 5.54f;
  Check(cb->cbDeclareRevision(&revision), "RPMD_FS ctor; cbDeclareRevision");
  cb->cbErrHandling(0, 0);
  if (!Check(cb->cbDConfigPort(board, DAQ_FIRSTPORTA, DAQ_DIGITALIN), "QPMD ctor; set PORTA to input")) {
    qwarn("Perhaps no cb.cfg file exists in the installation directory (C:\\MCC?).");
    qwarn("Run INSCAL32.exe, detect the board and set to 8 single ended.");
    flags &= ~ENABLED;
    return;
  }
  // Unlike port A, a failure here is only logged and the board stays on.
  Check(cb->cbDConfigPort(board, DAQ_FIRSTPORTB, DAQ_DIGITALIN), "QPMD ctor; set PORTB to input");
  // Started last, since the thread uses the members set above. Without THREAD the readings change
  // only when a caller runs UpdateDigital and UpdateAnalog.
  if (flags & THREAD) reader = std::thread(&QPMD::ReadLoop, this);
}

QPMD::~QPMD() {
  // The reading thread calls into the library: it ends before the library goes.
  if (reader.joinable()) {
    stop = true;
    reader.join();
  }
  if ((flags & ENABLED) && libraryLoaded) StopScan();
  if (libraryLoaded) daqUnload();
}

// True only for code 0. A throttled error 1 is silent but still returns false, so callers see the
// failure.
bool QPMD::Check(int code, const char* step) {
  if (code == 0) return true;
  if (code == 1) {
    const int64_t now = clock();
    // With error 1 logged at 5000 ms, one at 6999 is silent and one at 7000 is logged. The far
    // negative start value lets the first one through even if the clock begins at 0.
    if (now - lastError1Ms < 2000) return false;
    lastError1Ms = now;
  }
  char message[kDaqErrMsgLength + 1] = "";
  if (const DaqEntryPoints* cb = daqEntries()) cb->cbGetErrMsg(code, message);
  message[kDaqErrMsgLength] = 0;
  qwarn("%s: error code 0x%x (%s)", step, code, message);
  return false;
}

// Indexes 0..7 are port A and 8..15 port B. A disabled board reads 0, the same as an inactive
// input.
int QPMD::GetDigitalState(int i) const {
  if (!(flags & ENABLED)) return 0;
  if (i < 0 || i >= kDigital) {
    qwarn("QPMD:GetDigitalState(%d) out of range\n", i);
    return 0;
  }
  return digital[i];
}

int QPMD::GetAnalogState(int i) const {
  if (!(flags & ENABLED)) return 0;
  if (i < 0 || i >= kAnalog) {
    qwarn("QPMD:GetAnalogState(%d) out of range\n", i);
    return 0;
  }
  // Equal limits would divide by zero below.
  if (analogMin[i] == analogMax[i]) return 0;
  // Loaded once, so the log line and the result agree even if the thread stores a new reading
  // meanwhile.
  const int raw = rawAnalog[i];
  qdbg("QPMD: chn%d: min=%d, max=%d, state=%d\n", i, analogMin[i], analogMax[i], raw);
  // With limits 0..4095, raw 2048 gives 2048000 / 4095 = 500. The result is not clamped: limits
  // 1000..3000 and raw 3200 give 1100.
  return (raw - analogMin[i]) * 1000 / (analogMax[i] - analogMin[i]);
}

int QPMD::GetRawAnalogState(int i) const {
  if (i < 0 || i >= kAnalog) {
    qwarn("QPMD:GetRawAnalogState(%d) out of range\n", i);
    return 0;
  }
  return rawAnalog[i];
}

void QPMD::UpdateDigital() {
  const DaqEntryPoints* cb = daqEntries();
  if (!(flags & ENABLED) || !cb || digitalPorts < 1) return;
  uint16_t value = 0;
  // A value of 0xFE has only bit 0 clear, so digital[0] becomes 1 and the other seven 0.
  if (Check(cb->cbDIn(board, DAQ_FIRSTPORTA, &value), "QPMD:UpdateDigital-A"))
    for (int i = 0; i < 8; i++) digital[i] = (value & (1 << i)) ? 0 : 1;  // active low
  if (digitalPorts < 2) return;
  if (Check(cb->cbDIn(board, DAQ_FIRSTPORTB, &value), "QPMD:UpdateDigital-B"))
    for (int i = 0; i < 8; i++) digital[8 + i] = (value & (1 << i)) ? 0 : 1;
}

// A negative channel reads all kAnalog channels, not just the configured analogChannels.
void QPMD::UpdateAnalog(int channel) {
  const DaqEntryPoints* cb = daqEntries();
  if (!(flags & ENABLED) || !cb) return;
  const int first = channel < 0 ? 0 : channel, last = channel < 0 ? kAnalog - 1 : channel;
  if (first >= kAnalog) return;
  for (int c = first; c <= last; c++) {
    uint16_t value = 0;
    if (!Check(cb->cbAIn(board, c, rangeCode, &value), "QPMD:UpdateAnalog")) continue;
    rawAnalog[c] = value;
    // Each reading can only widen the limits: after StartCalibration, readings 1200, 3000 and 800
    // end as 800..3000.
    if ((flags & CALIBRATING) && c == calibrationChannel) {
      if (value < analogMin[c]) analogMin[c] = value;
      if (value > analogMax[c]) analogMax[c] = value;
    }
  }
  if (channel >= 0 && (flags & DEBUG_TIMING)) qdbg("UpdateAnalog chn=%d\n", channel);
}

// The limits start inverted so that the first reading replaces them. CALIBRATING stays set until
// SetFlags clears it.
void QPMD::StartCalibration(int channel) {
  if (channel < 0 || channel >= kAnalog) return;
  calibrationChannel = channel;
  analogMin[channel] = 4096;
  analogMax[channel] = 0;
  flags |= CALIBRATING;
}

void QPMD::SaveCalibration(QInfo* controls) const {
  char key[96];
  for (int i = 0; i < kAnalog; i++) {
    std::snprintf(key, sizeof key, "controllers.pmd.analog%d.min", i);
    controls->SetInt(key, analogMin[i]);
    std::snprintf(key, sizeof key, "controllers.pmd.analog%d.max", i);
    controls->SetInt(key, analogMax[i]);
  }
  controls->Write();
}

void QPMD::SetAnalogOut(int channel, int value) {
  if (channel < 0 || channel > 1) {
    qwarn("QPMD:SetAnalogOut(); chn=%d out of range 0..1. Using channel0", channel);
    channel = 0;
  }
  if (const DaqEntryPoints* cb = daqEntries())
    Check(cb->cbAOut(board, channel, 0, static_cast<uint16_t>(value)), "QPMD:SetAnalogOut");
}

void QPMD::FlashLED() {
  if (const DaqEntryPoints* cb = daqEntries(); cb && (flags & ENABLED)) Check(cb->cbFlashLED(board), "QPMD:FlashLED");
}

void QPMD::StartScan() {
  const DaqEntryPoints* cb = daqEntries();
  if (!cb) return;
  // Passed by address and logged afterwards, so the log shows what the library left in it; 300
  // over 4 channels is 75 each.
  long rate = 300;
  Check(cb->cbAInScan(board, 0, kAnalog - 1, 1000, &rate, rangeCode, nullptr, 0), "QPMD:StartScan()");
  qlog("QPMD:StartScan(); actual rate=%ld (%d chns so %ld effective)", rate, kAnalog, rate / kAnalog);
}

void QPMD::StopScan() {
  if (const DaqEntryPoints* cb = daqEntries()) Check(cb->cbStopIOBackground(board, DAQ_AIFUNCTION), "QPMD:StopScan()");
}

const char* QPMD::ScanStatusName(int status) {
  switch (status) {
    case 0:
      return "AI_SCAN_STOPPED";
    case 1:
      return "AI_SCAN_RUNNING";
    case 2:
      return "AI_SCAN_ERROR";
    case 3:
      return "AI_DATA_OVERRANGE";
    default:
      return "AI_SCAN_?";
  }
}

// nextChannel carries over between passes: with 4 channels and 3 per update, the passes read 0, 1,
// 2 and then 3, 0, 1.
void QPMD::ReadLoop() {
  int64_t last = clock();
  while (!stop) {
    UpdateDigital();
    for (int i = 0; i < channelsPerUpdate && !stop; i++) {
      UpdateAnalog(nextChannel);
      nextChannel = (nextChannel + 1) % analogChannels;
    }
    if (flags & DEBUG_TIMING) {
      const int64_t now = clock();
      qdbg("QPMD: contIn read interval=%d ms\n", static_cast<int>(now - last));
      last = now;
    }
    // A real board answers in its own time; this pause keeps a quick one from spinning a core.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}
