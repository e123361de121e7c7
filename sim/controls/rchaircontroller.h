// RChairController: the controller type "chair": no inputs; every output period it sends one
// UDP datagram describing the first local car to a motion seat, a telemetry tool or an outside
// dashboard, in one of six little-endian packet formats. The engine owns it.
#pragma once

#include <cstdint>
#include <memory>

#include "naxo/net/qnaddress.h"
#include "sim/controls/rcontroller.h"

class QNSocket;
struct RChairState;

class RChairController : public RController {
 public:
  enum { TYPE_MOTION = 0, TYPE_TORQUE = 1, TYPE_AVL = 2, TYPE_FD = 3, TYPE_DL = 4, TYPE_MOVED = 5 };
  static constexpr int kMaxType = 5;
  static constexpr int kMaxPacket = 92;
  static constexpr int kDLSize = 88;

  explicit RChairController(RControlHost* host = nullptr);
  ~RChairController() override;
  const char* GetTypeName() const override { return "chair"; }
  void Load(const QInfo* info, const char* prefix) override;
  void Output() override;

  // The packet of the type for the car, into out (kMaxPacket bytes); its length. Type 5 is
  // not built here (it depends on the remembered position).
  static int BuildPacket(int type, const RChairState& car, uint8_t* out);
  int GetOutputType() const { return outputType; }
  const QNAddress& GetDestination() const { return destination; }

 private:
  std::unique_ptr<QNSocket> socket;
  QNAddress destination;
  qstring host;
  int port = 0;
  int outputType = 0;
  bool debugPrint = false;
  // Type 5: where the car was when the last marker went (0,0,0: not yet placed).
  float moved[3] = {};
};
