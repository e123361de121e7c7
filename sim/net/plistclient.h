// PListClient: the lobby's connection to a list server, which keeps the players present and
// the games they host, relays chat and tells a game's members when it starts. The client
// mirrors the server's two lists in tables of 50 entries and turns every received packet into
// one event for the lobby. The list server is someone else's: every record from it is read
// with its lengths bounded and is only data to show or to check. Main thread only.
#pragma once

#include <memory>

#include "naxo/core/qstring.h"

class QNClient;
class QNMessage;

struct PListPlayer {
  enum { CAN_HOST = 1, BOT = 4 };
  int id = -1;
  int online = 0;
  qstring nick;
  int flags = 0;
  qstring version;
  int spare = 0;
};

struct PListGame {
  enum { CAR_INI_EDITS = 4 };
  enum { CAN_JOIN = 1 };
  static constexpr int kMarker = 100;
  bool active = false;
  int id = 0;
  qstring name, cars, carDigests, track;
  qstring extraText = "default";
  int maxPlayers = 10;
  int qualifyTime = 0, qualifyLaps = 0, maxTimeRace = 0, laps = 2;
  qstring address;
  int flags = 0;
  qstring version = "0";
  qstring extraText2;
  int players = 0;
  int local = 0;
  int canJoin = 0;
  int extraValue = 0;
};

class PListPlayers {
 public:
  static constexpr int kMax = 50;
  // The entry that took the record, or null (not online and unknown, or the table full).
  PListPlayer* Update(const PListPlayer& record);
  int FindPlayer(int id) const;
  PListPlayer* Get(int i) { return i >= 0 && i < kMax ? &entries[i] : nullptr; }
  const PListPlayer* Get(int i) const { return i >= 0 && i < kMax ? &entries[i] : nullptr; }
  int CountActive() const;
  int CountHumans() const;
  int CountBots() const;

 private:
  PListPlayer entries[kMax];
};

class PListGames {
 public:
  static constexpr int kMax = 50;
  PListGame* Update(const PListGame& record);
  int Find(int id) const;
  PListGame* Get(int i) { return i >= 0 && i < kMax ? &entries[i] : nullptr; }
  const PListGame* Get(int i) const { return i >= 0 && i < kMax ? &entries[i] : nullptr; }
  int CountActive() const;
  void Clear();

 private:
  PListGame entries[kMax];
};

struct PListEvent {
  qstring kind, text;
  PListPlayer* player = nullptr;
  PListGame* game = nullptr;
};

enum PListPacket {
  kPlPlayer = 0,
  kPlChat = 2,
  kPlHost = 3,
  kPlUnhost = 4,  // client to server; from the server: a game update
  kPlGameUpdate = 4,
  kPlJoin = 5,
  kPlUnjoin = 6,
  kPlStartRace = 7,  // from the server: the race of a game
  kPlMessage = 8,
};

// Writes and reads the game record of the wire (after the packet kind).
void PListWriteGame(const PListGame& game, QNMessage* message);
// False for a record whose marker is below 100 or that ends early.
bool PListReadGame(QNMessage* message, PListGame* out);

class PListClient {
 public:
  PListClient();
  ~PListClient();
  PListClient(const PListClient&) = delete;
  PListClient& operator=(const PListClient&) = delete;

  bool Connect(const char* host, int port);
  bool IsConnected() const;
  // The id the transport gave this client (0 before the connection).
  int GetOwnId() const;

  void SendPlayer(const PListPlayer& player);
  void SendChat(const char* text);
  void Host(const PListGame& game);
  void Unhost(PListGame* game);
  void Join(const PListGame& game);
  void Unjoin();
  void SendStartRace();

  // At most one event; false when there is none.
  bool Poll(PListEvent* event);

  PListPlayer* GetPlayer(int i) { return players.Get(i); }
  PListPlayers& GetPlayers() { return players; }
  PListGames& GetGames() { return games; }
  bool IsHosting() const { return hosting; }
  int GetJoinedGame() const { return joinedGame; }
  void ClearJoinedGame() { joinedGame = -1; }

 private:
  // A reliable packet of that kind in the send buffer.
  QNMessage* Begin(int kind);
  void Send();

  std::unique_ptr<QNClient> client;
  std::unique_ptr<QNMessage> out;
  qstring host;
  int port = 0;
  bool connected = false;
  bool hosting = false;
  PListPlayers players;
  PListGames games;
  int joinedGame = -1;
};
