// QMotionPlatformFCS: an FCS motion platform and its control-loading wheel over UDP: big-endian
// datagrams behind a 24-byte header (none to a multicast group), ten send and ten receive
// variants chosen by protocol_out and protocol_in, and the blocking sequences that connect,
// engage, recover and disengage it on the platform's clock.
#pragma once

#include "naxo/core/qdebug.h"
#include "naxo/device/qmotionplatform.h"

class QMotionPlatformFCS : public QMotionPlatform {
 public:
  enum : uint32_t {
    FORCE = 0x1,
    MOTION_ENABLED = 0x4,
    WHEEL_ENABLED = 0x8,
    MOTION_PASSES = 0x10,
    FORCE_PASSES = 0x20,
    WHEEL_SAFE_MODE = 0x40,
    OWN_COMM = 0x80,
    MULTICAST = 0x100,
    DEBUG = 0x4000000,
    CONNECTED = 0x8000000,
    ENABLED = 0x10000000,
  };
  enum {
    CMD_ENDOFTRAINING = 0, CMD_DISENGAGE = 1, CMD_ENGAGE = 3, CMD_HOLD = 4, CMD_RESET = 5, CMD_RELEASE_HOLD = 6
  };
  enum {
    ST_ENDOFTRAINING = 0, ST_FAIL = 1, ST_NONFAIL = 2, ST_FORCED_DISENGAGING = 3, ST_ENGAGED = 7,
    ST_DISENGAGED = 10, ST_HOLD = 11
  };
  static constexpr int kHeaderSize = 24;
  static constexpr int kMaxDatagram = 2000;
  static constexpr int kMaxPacket = kHeaderSize + 184;

  struct Header {
    uint16_t dstProcess = 0, dstObject = 0, srcProcess = 0, srcObject = 0, msgType = 0, objectType = 0;
    uint32_t dataLength = 0;
    uint8_t info = 0, waitForACK = 0;
    uint16_t version = 2;
    uint32_t msgCount = 0;
  };
  struct Status {
    Header header;
    int replyWord = -1;
    int state = -1;
    int interlock = 0;
    int emergency = 0;
    int channelStatus = -1;
    int safetyStatus = 0;
    float wheelPosition = 0, wheelForce = 0;
    float wheelReading[3] = {};
    int buttons = 0;
    int buttonNumber = 0;
    float position[6] = {}, velocity[6] = {}, acceleration[6] = {};
  };

  QMotionPlatformFCS();
  ~QMotionPlatformFCS() override;

  void Enable(const QInfo* ini, const char* prefix);
  bool SendPacket();
  bool RecvPacket();
  void SetInput(const QMotionCommand* block);
  bool Connect();
  bool Disconnect();
  bool Engage();
  bool Disengage();
  bool EngageWheel();
  bool DisengageWheel();
  bool DisengageMotion();
  bool GotoEngage(bool toDisengaged);
  bool RecoverMotion();
  bool GotoSafeMode();
  void ScaleCues(float f);
  // What the motion cues are multiplied by before they are sent (motion.scale, a script's
  // "scale motion").
  void SetScale(float s) { scale = s; }
  float GetScale() const { return scale; }
  // Sets the command header for the next sends (command packet, current counter).
  void PrepareHeader();

  int GetMotionState() const { return status.state; }
  float GetWheelInput(int n) const;
  int GetButton(int n) const { return (status.buttons >> n) & 1; }
  // Appends the command block to the motion dump.
  void Dump();
  int32_t GetSafetyBits() const { return SafetyBits(protocolIn, status); }
  // The safety bits (names in QSafetyText) a status reports under a receive protocol.
  static int32_t SafetyBits(int protocolIn, const Status& status);

  // The packet SendPacket would send, into out (kMaxPacket bytes); its length.
  int BuildPacket(uint8_t* out);
  // True for exactly the acknowledge header.
  static bool IsAcknowledge(const Header& h);

  uint32_t GetFlags() const { return flags; }
  bool IsEnabled() const { return (flags & ENABLED) != 0; }
  bool IsConnected() const { return (flags & CONNECTED) != 0; }
  int GetProtocolIn() const { return protocolIn; }
  int GetProtocolOut() const { return protocolOut; }
  int GetPacketCounter() const { return packetCounter; }
  const Status& GetStatus() const { return status; }
  QMotionCommand& GetCommand() { return command; }
  int GetMode() const { return mode; }
  int RunningChannelCommand() const;

  static const char* CommandName(int c);
  static const char* StateName(int s, int language = 0);
  static int StateClass(int s);

 private:
  void HandleDatagram(const uint8_t* data, int length);
  bool ReadBody(const uint8_t* body, int length);
  void StateChange();
  void SendHeaderOnly(uint16_t msgType, uint16_t objectType);
  template <class Done>
  bool Wait(int limitMs, Done done);
  bool Active() const {
    return (flags & (MOTION_ENABLED | ENABLED)) == (MOTION_ENABLED | ENABLED) && !(flags & FORCE);
  }
  bool WheelActive() const {
    return (flags & (WHEEL_ENABLED | ENABLED)) == (WHEEL_ENABLED | ENABLED) && !(flags & FORCE);
  }
  int PassMs() const { return (flags & MULTICAST) ? 10 : 1000; }

  uint32_t flags = 0x30 | OWN_COMM;
  qstring host;
  int port = 0, portRead = 0;
  int protocolIn = 4, protocolOut = 4;
  int unusedTen = 10;
  int packetCounter = 0;
  int sequenceCounter = 0;
  uint32_t headerCount = 0;
  float scale = 1.0f, maxAcc = 1000.0f;
  int buildupTime = 0;
  float lockFactor = 0, maxTorque = 0, mzFactor = 1.0f, mzPredictionTime = 0, jamOverride = 40.0f;
  int ecolMode = 0;
  int pvaUsage = 0;
  float pvaGain[4] = {};
  float dampingOffset = 0.01f, dampingGradient = 0;
  int keepResetTime = 0;
  int mode = 2;
  QMotionCommand command;
  Status status;
  int lastState = -1;
  int lastDatagramMs = 0;
};
