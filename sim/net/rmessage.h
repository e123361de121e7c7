// RMessage: the race protocol, the builders of every race message and the handlers that apply
// received ones to the local race. Clients talk only to the server; the server machine runs a
// client too. One per process, reached through RNetwork::GetMessageHandler. Every received
// message is decoded and checked whole (RNetPacket) before a handler acts on it; the server
// takes only the client-to-server types from its clients.
#pragma once

#include "naxo/core/qstring.h"

class QNMessage;
class RCar;
class RNetwork;
struct RNetPacket;

class RMessage {
 public:
  // The words message 13 may run (the start lights and the race commands the "mp" relay
  // sends); multiplayer.trusted_commands adds more, space separated, for a trusted network.
  static constexpr const char* kCommandAllowList = "trigger lights|race end|racestats|echo|pause";

  explicit RMessage(RNetwork* network);

  void SetMessage(QNMessage* m) { message = m; }
  QNMessage* GetMessage() const { return message; }
  int GetSender() const { return sender; }

  // Builders.
  void OutRequestNewCar(const char* car, int objectId, int grid, const char* driver,
                        const char* playerId, const char* setup);
  void OutCarState(RCar* car);
  void OutTimeRequest();
  void OutClientStatus();
  void OutChat(const char* text);
  void OutCommand(const char* text, bool reliable);
  void OutNextGrid(const int* objectIds, int count);
  void OutRemoveCar(RCar* car);
  void OutBatchID(int clientId);
  void OutClockRequest();
  // The shared script variables (only the changed ones with changedOnly), whole records in as
  // many messages as they need; their change marks are cleared once they are sent.
  void OutSharedVariables(bool changedOnly);

  // Takes the current message; see the type table in rnetpacket.h.
  void Dispatch();
  // Announces every car not owned by the client to it.
  void InRequestCars(int clientId);

  // Whether message 13 may run this command line.
  bool IsCommandAllowed(const char* line) const;

  // A car folder, setup or track named by a peer: one plain folder name.
  static bool IsSafeName(const char* name);
  // The clock step of a reply: the new offset from the old one.
  static int ClockOffsetStep(int oldOffset, int t1, int t2, int now);

 private:
  void Begin(int type, bool reliable);
  void SendToServer();
  void SendToAll();
  void SendTo(int clientId);
  bool IsServer() const;
  int OwnClientId() const;

  void InRequestNewCar(const RNetPacket& p);
  void InNewCar(const RNetPacket& p);
  void InCarState(const RNetPacket& p);
  void InRemoveCar(const RNetPacket& p);
  void InCarPose(const RNetPacket& p);
  void InCarVelocity(const RNetPacket& p);
  void InChat(const RNetPacket& p);
  void InCommand(const RNetPacket& p);
  void InNextGrid(const RNetPacket& p);
  void InBatchID(const RNetPacket& p);
  void InClockReply(const RNetPacket& p);
  void InSharedVariables(const RNetPacket& p);
  void Refuse(const char* reason);
  void AnnounceCar(RCar* car, int clientId);
  void SendShared();

  RNetwork* network;
  QNMessage* message = nullptr;
  int sender = -1;
};
