// RNetwork: the multiplayer side of a running race. It reads the multiplayer.* settings,
// decides whether this machine runs the race server (multiplayer.server names "localhost" or
// "127.0.0.1"), connects the race client (the server machine's own client over loopback),
// pumps received messages into the race protocol once per frame, keeps the table of connected
// clients and tells the list server how many cars race. The manager owns one; it owns the
// race protocol (RMessage).
#pragma once

#include <memory>

#include "naxo/core/qstring.h"
#include "naxo/net/qnaddress.h"

class QInfo;
class QNClient;
class QNInternetSimulator;
class QNMessage;
class QNServer;
class RManager;
class RMessage;

struct RNetworkClientInfo {
  int clientId = -1;
  int cars = 0;
};

class RNetwork {
 public:
  static constexpr int kMaxClients = 50;
  // The last record stays free.
  static constexpr int kUsedClients = 49;
  static constexpr int kServerId = 70;
  // Messages taken per frame at most, so that a flood cannot hold the frame.
  static constexpr int kMaxMessagesPerFrame = 2000;
  static constexpr int kListServerPort = 80;
  static constexpr int kListServerTimeoutMs = 3000;
  enum { SERVER = 1, CLIENT = 2, ALLOW_REMOTE = 4, PUBLIC = 8, LINEAR = 16 };

  // `manager` (not owned) is the race around the network; null for a network without race.
  RNetwork(RManager* manager, const QInfo* mainIni);
  ~RNetwork();
  RNetwork(const RNetwork&) = delete;
  RNetwork& operator=(const RNetwork&) = delete;

  // Re-reads the multiplayer.* settings (null: leaves them as they are).
  void LoadSettings(const QInfo* mainIni);
  // The server (on the server machine) and the client. A server port that cannot be opened
  // ends the program.
  bool Create();
  // Connects the client to the server with the configured attempts and time-out.
  bool ConnectToServer();
  // The per-frame message pump and the server's connection events.
  void Handle();

  RNetworkClientInfo* AddClientInfo(int clientId);
  bool RemoveClientInfo(int clientId);
  RNetworkClientInfo* FindClientInfo(int clientId);
  void ResetClientInfo();
  void ResetClients() { ResetClientInfo(); }
  int GetClientInfoCount() const { return clientCount; }

  // Tells the list server the race's car count and track.
  bool NotifyListServer();
  // The request line of that notice.
  static void FormatListServerRequest(char* out, int size, int cars, const char* track);
  void DevWaitForRemoteClient();

  RMessage* GetMessageHandler() const;
  // A line on the race's console (none without a manager or console).
  void Print(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  QNServer* GetServer() const { return server.get(); }
  QNClient* GetClient() const { return client.get(); }
  RManager* GetManager() const { return manager; }
  QNMessage* GetOwnMessage() const { return ownMessage.get(); }
  bool IsEnabled() const { return enabled; }
  bool IsServer() const { return (flags & SERVER) != 0; }
  int GetFlags() const { return flags; }
  int GetPort() const { return port; }
  const qstring& GetServerName() const { return serverName; }
  int GetObjectIdBatch() const { return objectIDbatch; }
  void SetObjectIdBatch(int id) { objectIDbatch = id; }
  int GetClockOffset() const { return clockOffset; }
  void SetClockOffset(int ms) { clockOffset = ms; }
  int GetExpectedClients() const { return expectedClients; }
  int GetExpectedClientsTimeout() const { return expectedClientsTimeout; }
  int GetConnectTimeout() const { return connectTimeout; }
  int GetConnectAttempts() const { return connectAttempts; }
  // This machine's own client id (0 before the connection).
  int GetOwnClientId() const;

 private:
  void HandleServerEvents();
  void PumpMessages();

  RManager* manager;
  std::unique_ptr<QNServer> server;
  std::unique_ptr<QNClient> client;
  QNAddress serverAddress;
  std::unique_ptr<QNInternetSimulator> internetSimulator;
  std::unique_ptr<QNMessage> ownMessage;
  std::unique_ptr<RMessage> messageHandler;
  int objectIDbatch = 0;
  qstring listServer;
  int listServerPort = kListServerPort;
  bool enabled = false;
  bool audience = false;
  bool waitForRemote = false;
  bool loopbackOnly = false;
  int port = 25000;
  qstring serverName;
  int flags = 0;
  int connectTimeout = 0;
  int connectAttempts = 0;
  int expectedClients = 0;
  int expectedClientsTimeout = 120;
  RNetworkClientInfo clients[kMaxClients];
  int clientCount = 0;
  int clockOffset = 0;
  int lastTimeRequest = 0;
};
