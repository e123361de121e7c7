// QMotionPlatformE2M: an E2M motion platform with a control-loading wheel over UDP
// (little-endian datagrams): motion and force commands out, the platform's status in, and the
// blocking sequences that connect, engage, disengage, recover and park it. Sequences run on the
// caller's thread against the platform's clock (QMotionPlatform::SetClock).
#pragma once

#include "naxo/device/qmotionplatform.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qtimer.h"

class QMotionPlatformE2M : public QMotionPlatform {
 public:
  // FORCE works against the enable bits: while it is set, Active() and WheelActive() return false
  // even with ENABLED and the matching MOTION_ENABLED or WHEEL_ENABLED on. Connection state and
  // options share this one word, so code that changes an option has to leave the other bits as
  // they are.
  enum : uint32_t {
    FORCE = 0x1,
    MOTION_ENABLED = 0x4,
    WHEEL_ENABLED = 0x8,
    MOTION_PASSES = 0x10,
    FORCE_PASSES = 0x20,
    WHEEL_SAFE_MODE = 0x40,
    OWN_COMM = 0x80,
    MULTICAST = 0x100,
    FAKE = 0x800000,
    ENABLED = 0x1000000,
    DEBUG = 0x4000000,
    CONNECTED = 0x8000000,
    HACK_INTERLOCK = 0x10000000,
    ALLOWED_TO_MOVE = 0x20000000,
    HEAVE_TEST = 0x40000000,
  };
  enum { CMD_NONE = -1, CMD_STOP = 0, CMD_OFF = 1, CMD_READY = 2, CMD_RUN = 3, CMD_RESET = 4 };
  enum { CL_OFF = 0, CL_RUN = 1, CL_RESET = 2 };
  // The values have gaps, such as 2 to 6 and 6 to 10, and start at -1, so a state must not index a
  // table without a check first.
  enum {
    ST_UNKNOWN = -1, ST_POWEROFF = 0, ST_STOPPED = 1, ST_OFF = 2, ST_ENGAGED = 6, ST_FAIL = 10, ST_PARKED = 12
  };
  enum { WS_UNKNOWN = -1, WS_OFF = 0, WS_RUNNING = 2, WS_FAIL = 4 };
  static constexpr int kCommandSize = 264;
  static constexpr int kStatusSize = 232;
  static constexpr int kMaxDatagram = 2000;

  // Holds 58 four-byte values, 232 bytes in all, which equals kStatusSize; a field added or
  // removed here ends that match. The states start at -1, the same number as ST_UNKNOWN and
  // WS_UNKNOWN, so a fresh object does not pass for powered off or stopped.
  struct Status {
    int noAck = -1;
    int motionState = -1;
    int ints1[6] = {};
    int settled = 0;
    int ints2[3] = {};
    float position[6] = {}, velocity[6] = {}, acceleration[6] = {};
    float floats[18] = {};
    int interlock = 0;
    int emergency = 0;
    int wheelState = -1;
    int wheelInt = 0;
    float wheelPosition = 0;  // degrees
    float wheelReading[3] = {};
    float wheelFloat = 0;
    int buttons = 0;
  };

  QMotionPlatformE2M();
  ~QMotionPlatformE2M() override;

  void Enable(const QInfo* ini, const char* prefix);
  bool Update();
  bool Receive();
  void SetInput(const QMotionCommand* block);
  bool Connect();
  bool Disconnect();
  bool Engage();
  bool Disengage();
  bool EngageWheel();
  bool DisengageWheel();
  bool DisengageMotion();
  bool GotoEngage(bool toStopped);
  bool RecoverMotion();
  bool Park();
  bool GotoSafeMode();
  bool SendDisengage();
  void RequestErrorReport();
  // Scales the motion cues by f (0 zeroes them).
  void ScaleCues(float f);

  int GetMotionState() const { return status.motionState; }
  float GetWheelInput(int n) const;
  // n has to lie in 0..31, the width of the word. With buttons at 5 (binary 101), n = 0 and n = 2
  // give 1 and n = 1 gives 0.
  int GetButton(int n) const { return (status.buttons >> n) & 1; }
  int32_t GetSafetyBits() const;
  void Dump();
  void Print(QComm* channel, const char* title) const;

  // The kind-1001 command packet into out (kCommandSize bytes); its length (8 for an
  // unsupported protocol_out).
  int BuildCommand(uint8_t* out) const;

  uint32_t GetFlags() const { return flags; }
  // Replaces the whole word, ENABLED and CONNECTED included. To change one bit, start from
  // GetFlags(), or use SetAllowedToMove(), which touches only its own bit.
  void SetFlags(uint32_t f) { flags = f; }
  void SetAllowedToMove(bool on) { flags = on ? flags | ALLOWED_TO_MOVE : flags & ~ALLOWED_TO_MOVE; }
  bool IsEnabled() const { return (flags & ENABLED) != 0; }
  bool IsConnected() const { return (flags & CONNECTED) != 0; }
  const Status& GetStatus() const { return status; }
  // Returns the object's own block, not a copy: a write through the reference takes effect at
  // once, and the reference must not outlive the platform.
  QMotionCommand& GetCommand() { return command; }
  int GetPacketCounter() const { return packetCounter; }
  int GetSeatingMode() const { return seatingMode; }
  void SetSeatingMode(int m) { seatingMode = m; }
  int GetDoorsOpen() const { return doorsOpen; }
  void SetDoorsOpen(int d) { doorsOpen = d; }
  void SetHeaveTest(bool on, float amplitude, float frequency);
  float GetHeaveAmplitude() const { return heaveAmplitude; }
  float GetHeaveFrequency() const { return heaveFrequency; }
  int GetMode() const { return mode; }
  void SetMode(int m) { mode = m; }

  static const char* CommandName(int c);
  static const char* WheelCommandName(int c);
  static const char* MotionStateName(int s, int language = 0);
  static const char* WheelStateName(int s);
  static int StateClass(int s);
  static const char* FaultText(int word);

 private:
  void HandleDatagram(const uint8_t* data, int length);
  void ParseStatus(const uint8_t* data);
  void StateChange();
  // One waiting loop: up to limitMs, { progress; receive; state step; done?; send; sleep 50 }.
  // True when done() held.
  template <class Done>
  bool Wait(int limitMs, Done done);
  bool MayMove(const char* what) const;
  // Both bits must be set and FORCE clear: 0x1000004 passes, while 0x1000005 fails because of
  // FORCE and 0x4 fails for lack of ENABLED.
  bool Active() const {
    return (flags & (MOTION_ENABLED | ENABLED)) == (MOTION_ENABLED | ENABLED) && !(flags & FORCE);
  }
  bool WheelActive() const {
    return (flags & (WHEEL_ENABLED | ENABLED)) == (WHEEL_ENABLED | ENABLED) && !(flags & FORCE);
  }

  // 0x30 is MOTION_PASSES | FORCE_PASSES. ENABLED is not among the starting bits, so Active() and
  // WheelActive() are false on a new object.
  uint32_t flags = 0x30 | OWN_COMM;
  qstring host;
  int port = 0;
  int portRead = 0;
  // Sole owner of the socket, which also makes the class non-copyable.
  std::unique_ptr<QNSocket> viewer;
  QNAddress viewerAddress;
  QTimer wheelTimer;
  bool wheelTimerStarted = false;
  int protocolIn = 0, protocolOut = 0;
  int packetCounter = 0;
  float scale = 1.0f, maxAcc = 1000.0f;
  int buildupTime = 0;
  float lockFactor = 0, maxTorque = 0, mzFactor = 1.0f, mzPredictionTime = 0, jamOverride = 40.0f;
  int clMode = 1;
  float dampingOffset = 0.01f, dampingGradient = 0;
  float frictionSlow = 1.0f, frictionFast = 2.0f, frictionCutoff = 5.0f;
  int pvaUsage = 0;
  float pvaGain[4] = {};
  QMotionCommand command;
  Status status;
  // Both start equal to the matching fields of Status, so a new object shows no change of state
  // until one of those fields moves away from -1.
  int lastMotionState = -1, lastWheelState = -1;
  bool failReportRequested = false;
  int mode = 2;
  int seatingMode = 1;
  int doorsOpen = 1;
  int throttlerDuration = 0;
  int lastSendMs = 0;
  // Tells "nothing sent yet" apart from a send at clock time 0, which lastSendMs alone cannot do.
  bool everSent = false;
  int keepResetTime = 0;
  float heaveAmplitude = 0, heaveFrequency = 0;
  // Whether a datagram arrived during the last Receive.
  bool gotDatagram = false;
  int lastDatagramMs = 0;
};
