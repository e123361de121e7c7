// QMotionPlatform: the base of the motion-platform drivers (E2M and FCS), with what both share:
// the clock their blocking sequences wait on (injectable, so a test runs a 50 s sequence in
// milliseconds), the command block the owner fills, the sockets to the platform and the check
// that a datagram comes from the configured platform.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "naxo/core/qdebug.h"
#include "naxo/core/qstring.h"
#include "naxo/net/qnaddress.h"

class QComm;
class QInfo;
class QNSocket;

// Time for the blocking sequences. The default is the real tick counter and sleep.
class QMotionClock {
 public:
  virtual ~QMotionClock() = default;
  virtual int NowMs();
  virtual void SleepMs(int ms);
  // The process-wide real clock.
  static QMotionClock* Real();
};

// What the owner computes each step and what goes to the platform (both drivers use the same
// fields; each driver sends the ones of its own format).
struct QMotionCommand {
  int controlCommand = -1;
  float a[3] = {};
  float angleA[3] = {};
  float buffetA[3] = {};
  float groundFlightSwitch = 1.0f;
  float vel = 0, roll = 0, pitch = 0;
  float vehiclePQRb[3] = {};
  float terrSlopeRoll = 0;
  int channelCmd = 1;
  int clMode = 1;
  float forceInput = 0, forceOff = 0, forceGrad = 0;
  float fwdDamping = 0.01f;
  float friction = 0;
  float jamPos = 0, jamOvrd = 0;
  int seatingMode = 2;
  int doorsOpen = 1;
  float rpm = 0, clutch = 0;
  int systemModelSw = 1;
  int maxGear = 6;
  // PX VX AX PY VY AY PZ VZ AZ PXA VXA AXA PYA VYA AYA PZA VZA AZA
  float pva[18] = {};

  // Copies what the owner computes (not the commands, wheel mode, seating or doors).
  void CopyInputs(const QMotionCommand& from);
  // Scales the motion cues and wheel force by f; f = 0 zeroes them, leaving the vertical at
  // zeroVertical. The vertical grows only for f > 1.
  void ScaleCues(float f, float zeroVertical);
  // The field lines of the motion dump.
  void Dump(FILE* f) const;
  void ZeroForces() {
    forceInput = forceOff = forceGrad = 0;
    vel = 0;
  }
};

// "data/dump/motiondump.txt", opened once for the process (null when it cannot be).
FILE* QMotionDumpFile();

class QMotionPlatform {
 public:
  QMotionPlatform();
  virtual ~QMotionPlatform();
  QMotionPlatform(const QMotionPlatform&) = delete;
  QMotionPlatform& operator=(const QMotionPlatform&) = delete;

  // Null restores the real clock. Not owned.
  void SetClock(QMotionClock* c) { clock = c ? c : QMotionClock::Real(); }
  QMotionClock* GetClock() const { return clock; }
  // Replaces the log channel (the platform deletes one it made itself).
  void SetComm(QComm* channel);
  QComm* GetComm() const { return comm; }

  using ProgressCallback = void (*)(int arg);
  void SetProgressCallback(ProgressCallback cb) { progress = cb; }
  ProgressCallback GetProgressCallback() const { return progress; }

  // Where commands go and where replies must come from.
  const QNAddress& GetDestination() const { return destination; }
  // The local port replies are read on (0 when nothing is open).
  int GetReplyPort() const;

 protected:
  // Opens the send socket to host:port (joining a multicast group) and the optional read
  // socket; the names are the driver's log prefix ("MotionE2M", "RMotionE2M"). False after the
  // warning when a socket cannot be opened (nothing stays open).
  bool OpenSockets(const char* name, const char* errName, const char* hostName, int port, int portRead);
  void CloseSockets();
  bool HasSocket() const { return sendSocket != nullptr; }
  bool IsMulticast() const { return multicast; }
  int Send(const uint8_t* data, int length);
  // The next datagram from the platform into buffer (size bytes): its length, 0 when none waits.
  // Datagrams from any other sender are dropped with a warning.
  int ReadFromPlatform(uint8_t* buffer, int size);
  // A line on the platform's log channel.
  void Log(const char* fmt, ...) const QDBG_PRINTF(2, 3);
  void Progress() {
    if (progress) progress(progressArg);
  }

  QMotionClock* clock;
  QComm* comm = nullptr;
  bool ownComm = false;
  ProgressCallback progress = nullptr;
  int progressArg = 0;

 private:
  std::unique_ptr<QNSocket> sendSocket;
  std::unique_ptr<QNSocket> readSocket;
  QNAddress destination;
  bool multicast = false;
};

// The keys "<prefix>.<name>" of a platform's section (defaults without an ini).
struct QMotionKeys {
  const QInfo* ini;
  const char* prefix;
  char buf[200];
  const char* Key(const char* name);
  int Int(const char* name, int def);
  float Float(const char* name, float def);
  void String(const char* name, qstring* out);
};

// Field writers and readers of the wire formats.
class QMotionWriter {
 public:
  QMotionWriter(uint8_t* p, int capacity, bool bigEndian) : out(p), cap(capacity), big(bigEndian) {}
  void U32(uint32_t v);
  void U16(uint16_t v);
  void U8(uint8_t v) {
    if (n < cap) out[n] = v;
    n++;
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void F32(float f);
  void Floats(const float* f, int count) {
    for (int i = 0; i < count; i++) F32(f[i]);
  }
  void Zeros(int floats) {
    for (int i = 0; i < floats; i++) F32(0);
  }
  int Length() const { return n; }

 private:
  uint8_t* out;
  int cap;
  bool big;
  int n = 0;
};

// Reads fields in order; reading past the end gives 0 (callers check the length first).
class QMotionReader {
 public:
  QMotionReader(const uint8_t* p, int length, bool bigEndian) : in(p), len(length), big(bigEndian) {}
  uint32_t U32();
  uint16_t U16();
  uint8_t U8() { return pos < len ? in[pos++] : (pos++, 0); }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  float F32();
  void Skip(int bytes) { pos += bytes; }
  int Position() const { return pos; }

 private:
  const uint8_t* in;
  int len;
  bool big;
  int pos = 0;
};
