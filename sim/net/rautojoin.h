// RAutoJoin: remote race starts. A master (autojoin.slave 0) listens on
// autojoin.port for up to 8 slaves (only the configured addresses are kept)
// and tells them the race settings and when to start or stop; a slave has a
// client to its master at multiplayer.server and joins the master's race.
#pragma once

#include <memory>
#include <vector>

class QInfo;
class QNServer;
class QNClient;
class QNMessage;

enum RAutoJoinCommand { kAjStart = 0, kAjBreak = 1, kAjQuit = 2, kAjSetRace = 10 };

class RAutoJoin {
 public:
  static constexpr int kMaxClients = 8;
  static constexpr int kDefaultPort = 25011;

  explicit RAutoJoin(QInfo* mainIni);
  ~RAutoJoin();
  RAutoJoin(const RAutoJoin&) = delete;
  RAutoJoin& operator=(const RAutoJoin&) = delete;

  // Builds the link; false (a warning) when a master cannot open its port.
  // A second call while a link exists changes nothing.
  bool Create();
  void Destroy();
  // The manager's start: Create.
  void Start() { started = Create(); }
  bool IsSlave() const { return slave; }
  bool IsStarted() const { return started; }
  int GetPort() const { return port; }
  bool HasServer() const { return server != nullptr; }
  int GetClientCount() const;

  // Slave.
  void Connect();
  bool IsClientConnected() const;
  // The next command as its text ("START", "BREAK", "QUIT", "SET_RACE" or
  // empty); SET_RACE writes the race settings first. False without a message.
  bool HandleInput(char* text, int size, const char* carsDir = "data/cars",
                   const char* tracksDir = "data/tracks");
  // Moves to another master while in the menus.
  void SwitchHost(const char* host, bool raceLoaded);

  // Master.
  void SendRaceSettings();
  void SendStart();
  void SendBreak();
  void HandleServer(bool raceLoaded);

 private:
  void SendCommand(int type);

  QInfo* ini;
  std::unique_ptr<QNServer> server;
  std::unique_ptr<QNClient> client;
  std::unique_ptr<QNMessage> message;
  std::vector<unsigned> allowedSlaves;
  bool slave = false;
  bool started = false;
  int port = kDefaultPort;
};
