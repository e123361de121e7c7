// The lobby: players meet through a list server, chat, host a game or join one, and a race
// starts for everyone when its host asks. With global.enable in the server ini it runs
// unattended as a dedicated lobby server: it hosts the next race definition, counts down in
// the chat and starts the race when enough players joined, filling the grid with computer
// cars. TvLobby is the screen's logic (no drawing); tvLobby runs the screen. Main thread only.
//
// The list server and the other players are someone else's: what they send is data. Texts
// shown have their control characters taken out and never begin with the "*" of this
// program's own warnings; a join writes only installed car and track folder names, the
// address shown when the user joined, and bounded numbers into the main ini.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sim/net/plistclient.h"

class QInfo;

class TvLobby {
 public:
  static constexpr int kMaxLines = 12;
  static constexpr int kMaxEventsPerPass = 1000;
  static constexpr int kMaxStartRequests = 10;
  static constexpr const char* kVersion = "0.8.12";
  // The sounds the screen plays for what a pass brought.
  enum { SOUND_CHAT = 1, SOUND_PLAYER = 2, SOUND_GAME = 4 };

  // mainIni: written by a join or a start; serverIni: the dedicated server's settings (may be
  // null). nowMs: the lobby's clock (null: a steady clock from construction). Entering the
  // lobby takes the server's next race definition.
  TvLobby(QInfo* mainIni, const QInfo* serverIni, int (*nowMs)() = nullptr);
  ~TvLobby();
  TvLobby(const TvLobby&) = delete;
  TvLobby& operator=(const TvLobby&) = delete;

  void Connect();
  // One pass: the dedicated server's step, then every pending list-server event. True when a
  // race is to start (the main ini holds its settings).
  bool Pass();

  // The user's actions.
  void Host();
  bool Join(int row);
  void Unjoin();
  void RequestStart();
  void Chat(const char* text);
  void SetNick(const char* nick);
  void ChangeServer(const char* host);
  void ShowDetails(int row);
  void SetHideUnjoinable(bool hide) { hideUnjoinable = hide; }
  // The title's first part (the locale's text; "Lobby" until set).
  void SetTitleText(const char* text) { titleText = text ? text : ""; }
  // The sounds due since the last call (SOUND_* bits), cleared.
  int TakeSounds() {
    const int s = sounds;
    sounds = 0;
    return s;
  }
  // True when the last pass changed the games table (the list box is refilled).
  bool TakeGamesChanged() {
    const bool c = gamesChanged;
    gamesChanged = false;
    return c;
  }

  // The join test of a game: installed cars with the host's car.ini digests (unless edits are
  // allowed) and an installed track.
  bool CanJoin(const PListGame& game, bool quiet);
  // The race packet for this machine's game: the settings into the main ini.
  bool StartRace();

  bool IsServerMode() const { return serverMode; }
  std::string Nick() const;
  std::string Title() const;
  const std::vector<std::string>& Lines() const { return lines; }
  // The rows of the games list and the game each shows.
  std::vector<std::string> RowTexts() const;
  PListGame* RowGame(int row);
  std::vector<std::string> PlayerLines() const;
  PListClient* GetClient() { return client.get(); }
  int GetStartRequests() const { return startRequests; }
  void AddLine(const std::string& line);
  // Text from others, fit to be shown.
  static std::string Clean(const char* text);

  // The race index of the server's definitions (kept for the program run; -1 before the first).
  static void ResetRaceIndex();

 private:
  bool CheckConnected();
  void SendSelf();
  void NextRace();
  void ServerStep();
  void HandleEvent(const PListEvent& e, int gamesBefore, int playersBefore);
  int Now() const;
  // The installed folder of that name under a data folder, or empty.
  static std::string Installed(const char* folder, const std::string& name);

  QInfo* ini;
  const QInfo* serverIni;
  int (*clock)();
  long long startedAt;
  std::unique_ptr<PListClient> client;
  std::vector<std::string> lines;
  bool serverMode = false;
  bool hideUnjoinable = true;
  int devFlags = 0;
  // The dedicated server's race.
  std::string raceCars, raceTrack;
  int raceLaps = 3, raceMinCars = 1, raceFlags = 0;
  bool raceDefined = false;
  int autoHostTime = 0, startTime = 0, countdownTime = 0;
  int startRequests = 0;
  std::string titleText = "Lobby";
  int sounds = 0;
  bool gamesChanged = false;
  // What the user saw when joining: the address is the one the race may connect to.
  std::string joinedAddress;
};

// Runs the lobby screen; true when a race is to start.
bool tvLobby();
