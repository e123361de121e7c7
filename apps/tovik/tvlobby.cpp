/*
 * Runs the multiplayer lobby, from the connection to a list server up to the settings of a race.
 * tvLobby() builds the screen and loops: Pass() polls the client, HandleEvent() turns events into
 * text lines, sound cues and a changed-list mark, and the loop takes these to play sounds and
 * refill the list. Keys and clicks become actions that call back into TvLobby. A race event leads
 * to StartRace(), which writes the race into the main ini and ends the loop with true. In server
 * mode ServerStep() also hosts the defined race and counts down to its start without a user.
 */
#include "apps/tovik/tvlobby.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "apps/tovik/qmd5.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qsystem.h"

namespace {

// StartRace() clamps the host's own player count to this limit, while a joined game with more
// players is refused.
constexpr int kMaxPlayers = 50;
constexpr int kMaxLaps = 1000;
constexpr int kMaxTime = 24 * 3600;
// Kept outside TvLobby so that it outlives the object: a new lobby in server mode goes on to the
// race after the last one. -1 makes the first increment land on race0.
int raceIndex = -1;

// Splits at white space. Runs of blanks give no empty words, so blank text gives an empty vector,
// which callers test before taking word 0.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream s(text);
  std::string w;
  while (s >> w) out.push_back(w);
  return out;
}

std::string IniText(const QInfo* ini, const char* key, const char* def) {
  if (!ini) return def;
  qstring v;
  ini->GetString(key, &v, def);
  return v.cstr();
}

// The digest of a car's car.ini as it is installed here; empty when it cannot be read.
std::string CarDigest(const std::string& car) {
  // Binary mode hashes the bytes as they lie on disk, so line ends are not translated differently
  // between systems. The name becomes part of a path, so callers pass what Installed() returned
  // and not a name from the network.
  std::ifstream in("data/cars/" + car + "/car.ini", std::ios::binary);
  if (!in) return "";
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  QMD5 md5;
  md5.update(reinterpret_cast<const unsigned char*>(text.data()), text.size());
  md5.finalize();
  qstring hex;
  md5.GetHexDigest(&hex);
  return hex.cstr();
}

// A host name or a dotted IPv4 address, nothing else.
bool PlainAddress(const std::string& a) {
  // 253 characters is the longest a DNS name can be in text form.
  if (a.empty() || a.size() > 253) return false;
  in_addr v4;
  if (inet_pton(AF_INET, a.c_str(), &v4) == 1) return true;
  // What is not IPv4 may hold letters, digits, dots and hyphens. A colon, slash or blank is
  // refused, and with the colon also IPv6 addresses and a "host:port" pair. The cast is needed
  // because isalnum is undefined for negative char values.
  for (char c : a)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-') return false;
  return a.front() != '-' && a.front() != '.';
}

// A steady clock does not jump when the system time is set, so differences between two readings
// stay usable as durations.
long long SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// After this the next lobby in server mode begins at races.race0 again.
void TvLobby::ResetRaceIndex() {
  raceIndex = -1;
}

// Makes text from the network or the user fit to show as one line. Null counts as empty. Control
// bytes go first and leading stars and blanks after that, so a control byte in front cannot shield
// a star: a newline followed by "* Hi" becomes "Hi". Bytes from 0x80 up are kept, which is what
// the unsigned cast is for.
std::string TvLobby::Clean(const char* text) {
  std::string out;
  for (const char* p = text ? text : ""; *p; p++)
    if (static_cast<unsigned char>(*p) >= 0x20 && *p != 0x7f) out += *p;
  // Lines of this program's own warnings begin with '*'; others' text never does.
  size_t start = 0;
  while (start < out.size() && (out[start] == '*' || out[start] == ' ')) start++;
  return out.substr(start);
}

// Compares the name with the directory entries instead of building a path from it, so the result
// is a folder that really exists here, or "" when there is none. The comparison is exact,
// including upper and lower case.
std::string TvLobby::Installed(const char* folder, const std::string& name) {
  if (name.empty() || !QIsPlainName(name.c_str())) return "";
  std::error_code ec;
  // With the error code given, a folder that cannot be opened yields an empty range instead of an
  // exception, and the result is "".
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.is_directory(ec) && entry.path().filename().string() == name)
      return entry.path().filename().string();  // our own folder's name
  return "";
}

TvLobby::TvLobby(QInfo* mainIni, const QInfo* server, int (*nowMs)())
    : ini(mainIni), serverIni(server), clock(nowMs), startedAt(SteadyMs()) {
  // Has to be set before NextRace(), which does nothing outside server mode. Server mode also
  // implies that serverIni is not null; NextRace() and ServerStep() rely on that.
  serverMode = serverIni && serverIni->GetBool("global.enable", false);
  devFlags = ini ? ini->GetInt("multiplayer.listclient.dev_flags", 0) : 0;
  NextRace();
}

TvLobby::~TvLobby() = default;

int TvLobby::Now() const {
  // The fallback counts milliseconds from the construction of this object, so its values mean
  // nothing to another TvLobby.
  return clock ? clock() : static_cast<int>(SteadyMs() - startedAt);
}

void TvLobby::AddLine(const std::string& line) {
  // The oldest line makes room first, so the count does not grow past kMaxLines.
  if (static_cast<int>(lines.size()) >= kMaxLines) lines.erase(lines.begin());
  lines.push_back(line);
}

std::string TvLobby::Nick() const {
  return serverMode ? IniText(serverIni, "global.name", "BotX")
                    : IniText(ini, "multiplayer.listclient.nick", "");
}

std::string TvLobby::Title() const {
  return titleText + (client && client->IsConnected() ? " - Online" : " - Not connected");
}

// Moves to the next numbered race of the server ini and starts over after the last. With race0 and
// race1 defined, index 1 goes to 2, races.race2 is not found, and the index returns to 0.
void TvLobby::NextRace() {
  if (!serverMode) return;
  raceIndex++;
  char node[32];
  std::snprintf(node, sizeof node, "races.race%d", raceIndex);
  if (!serverIni->IsTree(node)) raceIndex = 0;
  // Built again because the index may just have gone back to 0. If race0 is missing as well,
  // raceDefined stays false, and Pass() then skips ServerStep().
  std::snprintf(node, sizeof node, "races.race%d", raceIndex);
  raceDefined = serverIni->IsTree(node);
  if (!raceDefined) {
    // Nothing to host: the server waits rather than host a race nobody defined.
    AddLine("* No race definition races.race0 in the server ini; not hosting.");
    return;
  }
  const std::string base = node;
  raceCars = IniText(serverIni, (base + ".cars").c_str(), "");
  raceTrack = IniText(serverIni, (base + ".track").c_str(), "");
  raceLaps = serverIni->GetInt((base + ".laps").c_str(), 3);
  raceMinCars = serverIni->GetInt((base + ".min_cars").c_str(), 1);
  raceFlags = serverIni->GetBool((base + ".allow_car_ini_edits").c_str(), false) ? PListGame::CAR_INI_EDITS : 0;
  const std::vector<std::string> cars = Words(raceCars);
  // Host() reads track and laps back from the main ini, so they must be there before it runs. Here
  // they change in memory; StartRace() writes the file.
  if (ini) {
    ini->SetString("race.car", cars.empty() ? "" : cars[0].c_str());
    ini->SetString("race.track", raceTrack.c_str());
    ini->SetInt("race.laps", raceLaps);
  }
}

void TvLobby::Connect() {
  // The new client starts with its own player and game lists, so pointers obtained from the old
  // one are no longer valid after this.
  client = std::make_unique<PListClient>();
  char host[256];
  if (ini)
    ini->GetHost("multiplayer.listclient.host", host, "");
  else
    host[0] = 0;
  const int port = ini ? ini->GetInt("multiplayer.listclient.port", 0) : 0;
  char line[320];
  std::snprintf(line, sizeof line, "Connecting to server %s:%d", host, port);
  AddLine(line);
  client->Connect(host, port);
}

// Adds the message itself, so callers just return when it fails.
bool TvLobby::CheckConnected() {
  if (client && client->IsConnected()) return true;
  AddLine("You are not connected.");
  return false;
}

// Sends the whole player record, both after connecting and after a change of nick. CAN_HOST is not
// set here: Host() and ServerStep() read it from our record in the client's player list.
void TvLobby::SendSelf() {
  if (!client) return;
  PListPlayer self;
  self.id = client->GetOwnId();
  self.online = 1;
  self.nick = Nick().c_str();
  self.flags = serverMode ? PListPlayer::BOT : 0;
  self.version = kVersion;
  client->SendPlayer(self);
}

// Asks the list server to announce our game. It goes on only when we are connected, not hosting
// yet, and our own player record carries CAN_HOST; in server mode a race with cars must be defined
// too.
void TvLobby::Host() {
  if (!CheckConnected()) return;
  if (client->IsHosting()) {
    AddLine("You're already hosting a game.");
    return;
  }
  const PListPlayer* own = client->GetPlayers().Get(client->GetPlayers().FindPlayer(client->GetOwnId()));
  if (!own) {
    AddLine("Your player data was not found.");
    return;
  }
  if (!(own->flags & PListPlayer::CAN_HOST)) {
    char line[128];
    std::snprintf(line, sizeof line, "Cannot host; add a portforward of UDP:%d to your machine.",
                  ini ? ini->GetInt("multiplayer.port", 0) : 0);
    AddLine(line);
    return;
  }
  PListGame g;
  g.active = true;
  g.id = client->GetOwnId();
  g.track = IniText(ini, "race.track", "").c_str();
  g.name = Nick().c_str();
  g.version = kVersion;
  g.address = "127.0.0.1";
  if (serverMode) {
    if (!raceDefined || Words(raceCars).empty()) {
      // A race without cars cannot fill its grid.
      AddLine("* The race definition names no cars; not hosting.");
      return;
    }
    g.maxPlayers = serverIni->GetInt("global.max_clients", 10);
    // A server has no player of its own in the game, while a user who hosts counts as the first
    // one (1 below). StartRace() takes the number of expected clients from this field.
    g.players = 0;
    g.laps = ini ? ini->GetInt("race.laps", 3) : 3;
    g.cars = raceCars.c_str();
    g.flags = raceFlags;
  } else {
    g.maxPlayers = 20;
    g.players = 1;
    g.laps = 3;
    g.cars = IniText(ini, "race.car", "").c_str();
  }
  // Digests pair with cars by position, as CanJoin() compares word i with word i. A car not
  // installed here gets "-" to hold its place: for cars "a b" with b missing the text is a's
  // digest, a blank and "-". No hex digest equals "-".
  std::string digests;
  for (const std::string& car : Words(g.cars.cstr())) {
    const std::string installed = Installed("data/cars", car);
    digests += (digests.empty() ? "" : " ") + (installed.empty() ? std::string("-") : CarDigest(installed));
  }
  g.carDigests = digests.c_str();
  AddLine("Requesting server for game hosting.");
  // This is just the request. Success shows later as a game_update event for our own id, and
  // HandleEvent() then starts the countdown.
  client->Host(g);
}

bool TvLobby::CanJoin(const PListGame& game, bool quiet) {
  const std::vector<std::string> cars = Words(game.cars.cstr());
  const std::vector<std::string> digests = Words(game.carDigests.cstr());
  if (cars.empty()) {
    if (!quiet) AddLine("* Can't join: the game names no car.");
    return false;
  }
  for (size_t i = 0; i < cars.size(); i++) {
    // The cleaned name is for the messages. The lookup below uses the name as sent, since cleaning
    // could turn a name that is not installed, such as "*abc", into one that is.
    const std::string car = Clean(cars[i].c_str());
    if (!quiet) AddLine("Verify car '" + car + "'...");
    const std::string installed = Installed("data/cars", cars[i]);
    if (installed.empty()) {
      if (!quiet) AddLine("* Can't join: car '" + car + "' not present on your system.");
      return false;
    }
    // A digest list shorter than the car list counts as a mismatch for the cars beyond its end. An
    // unreadable car.ini fails too, because its digest is empty and a word from the list is not.
    if (!(game.flags & PListGame::CAR_INI_EDITS) &&
        (i >= digests.size() || CarDigest(installed) != digests[i])) {
      if (!quiet) AddLine("* Car.ini of '" + car + "' does not match the host!");
      return false;
    }
  }
  if (Installed("data/tracks", game.track.cstr()).empty()) {
    if (!quiet) AddLine("* Track '" + Clean(game.track.cstr()) + "' not found!");
    return false;
  }
  return true;
}

// Gives the text of each visible game in slot order. The test for skipping a slot must stay the
// same as in RowGame(), or a selected row would stand for another game.
std::vector<std::string> TvLobby::RowTexts() const {
  std::vector<std::string> rows;
  if (!client) return rows;
  const PListGames& games = client->GetGames();
  for (int i = 0; i < PListGames::kMax; i++) {
    const PListGame* g = games.Get(i);
    if (!g->active || (hideUnjoinable && !(g->canJoin & PListGame::CAN_JOIN))) continue;
    char text[512];
    std::snprintf(text, sizeof text, "%s%s: %s, %d/%d players (v%s)",
                  (g->canJoin & PListGame::CAN_JOIN) ? "" : "[*] ", Clean(g->name.cstr()).c_str(),
                  Clean(g->track.cstr()).c_str(), g->players, g->maxPlayers,
                  Clean(g->version.cstr()).c_str());
    std::string row = text;
    if (devFlags & 1) {
      std::snprintf(text, sizeof text, " [ip %s, owner %d]  canJoin %d", Clean(g->address.cstr()).c_str(),
                    g->id, g->canJoin & 1);
      row += text;
    }
    rows.push_back(row);
  }
  // Shown when there are no games at all, not when the filter hides them. RowGame() returns null
  // for this row, so choosing it selects no game.
  if (rows.empty() && games.CountActive() == 0) rows.push_back("<Games will appear here>");
  return rows;
}

// Counts visible slots up to the wanted row. With slots 0, 3 and 7 active and 3 hidden, row 1 is
// slot 7. The record belongs to the client, so do not keep the pointer across ChangeServer().
PListGame* TvLobby::RowGame(int row) {
  if (!client || row < 0) return nullptr;
  PListGames& games = client->GetGames();
  int n = 0;
  for (int i = 0; i < PListGames::kMax; i++) {
    PListGame* g = games.Get(i);
    if (!g->active || (hideUnjoinable && !(g->canJoin & PListGame::CAN_JOIN))) continue;
    if (n++ == row) return g;
  }
  return nullptr;
}

// The first string is the title with the counts, the rest are player rows; PaintLobby() splits
// them that way. Bots are counted in the title but listed only when bit 0 of devFlags is set.
std::vector<std::string> TvLobby::PlayerLines() const {
  std::vector<std::string> out;
  if (!client) return out;
  const PListPlayers& players = client->GetPlayers();
  const int humans = players.CountHumans(), bots = players.CountBots();
  char title[96];
  std::snprintf(title, sizeof title, "%d online player%s (%d bot%s)", humans, humans == 1 ? "" : "s",
                bots, bots == 1 ? "" : "s");
  out.push_back(title);
  for (int i = 0; i < PListPlayers::kMax; i++) {
    const PListPlayer* p = players.Get(i);
    if (!p->online || ((p->flags & PListPlayer::BOT) && !(devFlags & 1))) continue;
    const std::string nick = p->nick.IsEmpty() ? "<nick?>" : Clean(p->nick.cstr());
    out.push_back(nick + " (v" + Clean(p->version.cstr()) + ") " +
                  ((p->flags & PListPlayer::CAN_HOST) ? "can host" : "cannot host"));
  }
  return out;
}

bool TvLobby::Join(int row) {
  if (!CheckConnected()) return false;
  if (client->IsHosting()) {
    AddLine("You can't join when already HOSTING a game.");
    return false;
  }
  PListGame* g = RowGame(row);
  if (!g) {
    AddLine("No game selected.");
    return false;
  }
  // The earlier game is left before the new one is checked, so a join that fails below leaves the
  // user in no game.
  if (client->GetJoinedGame() >= 0) Unjoin();
  if (!CanJoin(*g, false)) return false;
  if (!PlainAddress(g->address.cstr())) {
    AddLine("* Can't join: the game's address is not a host name or an IPv4 address.");
    return false;
  }
  g->canJoin |= PListGame::CAN_JOIN;
  // StartRace() compares this with the game's address at start time. It must be set after the
  // Unjoin() above, which clears it.
  joinedAddress = g->address.cstr();
  client->Join(*g);
  AddLine("Attempting to join game (" + std::to_string(g->id) + ")");
  return true;
}

void TvLobby::Unjoin() {
  if (!CheckConnected()) return;
  if (client->GetJoinedGame() < 0) {
    AddLine("No game was joined yet.");
    return;
  }
  AddLine("Unjoining game.");
  client->Unjoin();
  joinedAddress.clear();
}

void TvLobby::RequestStart() {
  if (!client) return;
  if (client->IsHosting()) {
    // A server that never answers is not asked for ever.
    if (startRequests >= kMaxStartRequests) return;
    // ServerStep() leaves startTime set after asking, so it comes here again on later passes until
    // the race event arrives. This count ends that, and HandleEvent() resets it when a new hosted
    // game appears.
    startRequests++;
    client->SendStartRace();
    AddLine("Requested start of race.");
  } else if (client->GetJoinedGame() >= 0) {
    AddLine("Wait for owner of your joined race to start.");
  } else {
    AddLine("Nothing joined or hosted.");
  }
}

void TvLobby::Chat(const char* text) {
  if (!CheckConnected()) return;
  // Adds nothing to the lines itself; chat is shown when a chat event comes in.
  client->SendChat(text);
}

void TvLobby::SetNick(const char* nick) {
  const std::string clean = Clean(nick);
  if (!ini || !ini->SetString("multiplayer.listclient.nick", clean.c_str())) return;
  // A failed write costs only the saved copy: the new nick is already in the settings in memory,
  // and SendSelf() sends from there.
  if (!ini->Write()) qwarn("Lobby: can't write the main ini");
  SendSelf();
  AddLine("New nickname set.");
}

void TvLobby::ChangeServer(const char* host) {
  if (!ini || !ini->SetString("multiplayer.listclient.host", host)) return;
  if (!ini->Write()) qwarn("Lobby: can't write the main ini");
  AddLine("Disconnecting from server.");
  // Frees the old client before Connect() makes the next. Assignment alone would build the new one
  // while the old still existed.
  client.reset();
  // The rows on the screen came from the client just freed, so the list must be filled again even
  // if the new server sends no games.
  gamesChanged = true;
  Connect();
}

void TvLobby::ShowDetails(int row) {
  const PListGame* g = RowGame(row);
  if (!g) return;
  AddLine("* Server '" + Clean(g->name.cstr()) + "' details:");
  AddLine("Track: " + Clean(g->track.cstr()));
  const std::vector<std::string> cars = Words(g->cars.cstr());
  std::string line = "Cars: ";
  for (size_t i = 0; i < cars.size(); i++) {
    // Breaks the list after three cars. Five cars a to e give "Cars: a, b, c" and then "  d, e".
    if (i > 0 && i % 3 == 0) {
      AddLine(line);
      line = "  ";
    } else if (i > 0) {
      line += ", ";
    }
    line += Clean(cars[i].c_str());
  }
  AddLine(line);
}

// Turns the hosted or joined game into race settings in the main ini. False means there is no race
// for us and the lobby stays open; true makes Pass() end the lobby.
bool TvLobby::StartRace() {
  if (!client || !ini) return false;
  const std::string nick = Clean(Nick().c_str());
  // The driver's name goes through the settings tree, never through a command line.
  {
    QInfo driver("data/drivers/default/driver.ini");
    driver.SetString("misc.name", nick.c_str());
    if (!driver.Write()) qwarn("Lobby: can't write data/drivers/default/driver.ini");
  }
  ini->SetString("race.driver", nick.c_str());
  PListGames& games = client->GetGames();
  if (client->IsHosting()) {
    PListGame* g = games.Get(games.Find(client->GetOwnId()));
    if (!g) {
      qerr("Lobby:StartRace: no game found!");
      return false;
    }
    const int n = std::clamp(g->players, 0, kMaxPlayers);
    int d = n;
    std::string ai;
    const std::vector<std::string> cars = Words(raceCars);
    if (serverMode) {
      // d is the grid size wanted, n the players present. With raceMinCars 4 and 2 players, one
      // random car name (4 - 2 - 1) goes into ai and race.expected_cars becomes 4. When just one
      // car is short the list stays empty, but dbg_car.start_ai is still 1.
      d = std::clamp(raceMinCars, 0, kMaxPlayers);
      if (n < d && !cars.empty()) {
        for (int i = 0; i < d - n - 1; i++)
          ai += (ai.empty() ? "" : " ") + cars[static_cast<size_t>(std::rand()) % cars.size()];
        ini->SetInt("multiplayer.audience", 0);
        ini->SetInt("dbg_car.start_ai", 1);
      } else {
        ini->SetInt("multiplayer.audience", 1);
        ini->SetInt("dbg_car.start_ai", 0);
        // Enough players, or no cars to fill up with: the grid is the players alone. With
        // raceMinCars 4 and 5 players, 5 cars are expected.
        d = n;
      }
      if (!cars.empty()) ini->SetString("race.car", cars[0].c_str());
    } else {
      ini->SetInt("multiplayer.audience", 0);
      ini->SetInt("dbg_car.start_ai", 0);
    }
    ini->SetInt("multiplayer.allow_remote", 1);
    ini->SetInt("race.expected_cars", d);
    ini->SetInt("multiplayer.expected_clients", n);
    ini->SetString("multiplayer.server", "127.0.0.1");
    ini->SetString("race.ai_car_multiple", ai.c_str());
    ini->SetInt("race.quickstart", 0);
  } else {
    PListGame* g = games.Get(games.Find(client->GetJoinedGame()));
    if (!g) {
      AddLine("Nothing to start");
      return false;
    }
    // The record may have changed since the join: it is tested again, and the race connects
    // only to the address the user joined.
    if (!CanJoin(*g, true) || g->address.cstr() != joinedAddress || !PlainAddress(joinedAddress) ||
        g->players < 1 || g->players > kMaxPlayers) {
      AddLine("* The joined game changed or cannot be raced here; not started.");
      return false;
    }
    const std::string track = Installed("data/tracks", g->track.cstr());
    // Word 0 exists because CanJoin() has just refused a game without cars. Track and car are
    // stored under the names of our own folders.
    const std::string car = Installed("data/cars", Words(g->cars.cstr())[0]);
    ini->SetInt("multiplayer.allow_remote", 1);
    ini->SetInt("race.expected_cars", g->players);
    ini->SetInt("multiplayer.expected_clients", g->players);
    ini->SetString("multiplayer.server", joinedAddress.c_str());
    ini->SetString("race.track", track.c_str());
    // These numbers come from the host's record and are forced into range: 5000 laps become 1000,
    // a negative value becomes 0, and times end at 86400.
    ini->SetInt("race.qualify_laps", std::clamp(g->qualifyLaps, 0, kMaxLaps));
    ini->SetInt("race.qualify_time", std::clamp(g->qualifyTime, 0, kMaxTime));
    ini->SetInt("race.laps", std::clamp(g->laps, 0, kMaxLaps));
    ini->SetInt("race.max_time_race", std::clamp(g->maxTimeRace, 0, kMaxTime));
    ini->SetInt("race.quickstart", 0);
    // Clears names that an earlier hosted race may have left in the ini.
    ini->SetString("race.ai_car_multiple", "");
    ini->SetString("race.car", car.c_str());
  }
  if (!ini->Write()) qwarn("Lobby: can't write the main ini");
  return true;
}

// One pass of the unattended server: host when possible, announce the time left, then start or
// give up. Pass() calls it only with a race defined.
void TvLobby::ServerStep() {
  const int now = Now();
  // At most one attempt a second. An aborted race sets autoHostTime 5 seconds ahead, so hosting
  // then waits a little over 6 seconds: aborted at 100000, the next attempt comes after 106000.
  if (now - autoHostTime > 1000 && client && client->IsConnected() && !client->IsHosting()) {
    const PListPlayer* own = client->GetPlayers().Get(client->GetPlayers().FindPlayer(client->GetOwnId()));
    if (own && (own->flags & PListPlayer::CAN_HOST)) {
      Host();
      autoHostTime = now;
    }
  }
  // Zero means no countdown is running. HandleEvent() sets the time once our game is listed.
  if (startTime == 0) return;
  if (now - countdownTime >= 10000) {
    // Whole seconds, not below 0: 75000 ms left gives 75 and the text "1:15".
    const int left = std::max(startTime - now, 0) / 1000;
    char text[64];
    std::snprintf(text, sizeof text, "will start race in %d:%02d", left / 60, left % 60);
    client->SendChat(text);
    countdownTime = now;
  }
  if (now <= startTime) return;
  PListGames& games = client->GetGames();
  const PListGame* g = games.Get(games.Find(client->GetOwnId()));
  // A game that has vanished from the list is treated like one with too few players.
  if (g && g->players >= serverIni->GetInt("global.min_clients", 2)) {
    RequestStart();
  } else {
    client->SendChat("Race aborted; not enough players.");
    client->Unhost(games.Get(games.Find(client->GetOwnId())));
    autoHostTime = now + 5000;
    startTime = 0;
  }
}

// The two counts were taken before the event was polled. A higher count now means that the event
// added a record, which sets a new player or game apart from an update of a known one.
void TvLobby::HandleEvent(const PListEvent& e, int gamesBefore, int playersBefore) {
  PListGames& games = client->GetGames();
  if (e.kind == "connect") {
    AddLine("Connected!");
    SendSelf();
  } else if (e.kind == "disconnect") {
    AddLine("Disconnected!");
  } else if (e.kind == "chat") {
    AddLine(Clean(e.text.cstr()));
    sounds |= SOUND_CHAT;
  } else if (e.kind == "player_update") {
    if (client->GetPlayers().CountActive() > playersBefore && e.player) {
      AddLine(std::string((e.player->flags & PListPlayer::BOT) ? "Bot '" : "Player '") +
              Clean(e.text.cstr()) + "' entered the lobby.");
      sounds |= SOUND_PLAYER;
    }
  } else if (e.kind == "game_update") {
    gamesChanged = true;
    if (games.CountActive() > gamesBefore) {
      sounds |= SOUND_GAME;
      if (client->IsHosting() && e.game && e.game->id == client->GetOwnId()) {
        AddLine("Hosting of game succeeded.");
        // Without a wait_start entry the race is due 60000 ms from now. A user who hosts gets this
        // time as well, but only ServerStep() acts on it, and that runs in server mode.
        startTime = Now() + (serverIni ? serverIni->GetInt("global.wait_start", 60) : 60) * 1000;
        countdownTime = 0;
        startRequests = 0;
      } else if (e.game && CanJoin(*e.game, true)) {
        // The test runs when a game first appears. RowTexts() and RowGame() read the flag to mark
        // the game or hide it.
        e.game->canJoin |= PListGame::CAN_JOIN;
      }
    }
  } else if (e.kind == "message" || e.kind == "host" || e.kind == "join") {
    AddLine(Clean(e.text.cstr()));
  } else if (e.kind == "race") {
    // Handled by the pass.
  } else {
    // A kind not known here is still shown, as its name with the text in brackets.
    AddLine(Clean((std::string(e.kind.cstr()) + " (" + e.text.cstr() + ")").c_str()));
  }
}

// Handles the events waiting now, up to kMaxEventsPerPass, and returns true once a race has been
// set up. Events behind that one are not polled.
bool TvLobby::Pass() {
  if (!client) return false;
  if (serverMode && raceDefined) ServerStep();
  // Every waiting event in one pass: a burst is not spread over seconds.
  for (int i = 0; i < kMaxEventsPerPass; i++) {
    // Taken anew for each event and before Poll(), since HandleEvent() compares them with the
    // counts afterwards.
    const int gamesBefore = client->GetGames().CountActive();
    const int playersBefore = client->GetPlayers().CountActive();
    PListEvent e;
    if (!client->Poll(&e)) {
      // A receive that took a connect or disconnect event has more to say at once.
      if (!client->Poll(&e)) break;
    }
    if (e.kind == "race") {
      if (StartRace()) return true;
      AddLine("Race not started; not ours.");
      continue;
    }
    HandleEvent(e, gamesBefore, playersBefore);
  }
  return false;
}

// The screen.

#include "apps/tovik/rbutton.h"
#include "apps/tovik/rcheck.h"
#include "apps/tovik/rlabel.h"
#include "apps/tovik/rlistbox.h"
#include "apps/tovik/rprop.h"
#include "apps/tovik/tvmenu.h"
#include "apps/tovik/tvselect.h"
#include "naxo/app/qapp.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qstringdialog.h"
#include "sim/net/rnetwork.h"
#include "sim/present/qsample.h"
#include "sim/present/rmusicmanager.h"
#include "sim/race/rmanager.h"
#include "sim/race/tv.h"
#include "zq/texture/dtexfont.h"

#include <GL/gl.h>

namespace {

// The screen's widgets, in the menus' 800 x 600 layout.
struct LobbyWidgets {
  std::unique_ptr<RLabel> header, serverLabel, nickLabel;
  std::unique_ptr<RCheck> hide;
  std::unique_ptr<RListBox> list;
  std::unique_ptr<RButton> server, nick;
  // Only the sounds whose files are installed.
  std::unique_ptr<QSample> chat, player, game;
};

QRect Scaled(int x, int y, int w, int h) {
  const QRect in(x, y, w, h);
  QRect out;
  tvScaleRect(&in, &out);
  return out;
}

// Null for a missing or unusable file; PlaySounds() skips such a cue, so the lobby works without
// these files.
std::unique_ptr<QSample> LoadSound(const char* path) {
  if (!QFileExists(path)) return nullptr;
  auto s = std::make_unique<QSample>(path, QSample::SOUND_2D);
  if (!s->IsOK()) return nullptr;
  return s;
}

void CreateWidgets(LobbyWidgets& w, bool serverMode, const std::string& host, const std::string& nick) {
  QShell* shell = QCurrentApp()->GetShell();
  DTexFont* font = tvGetMenuTexFont(0);
  tvCreateLowButtons(5);
  // The shared list box of the selection screens is not this screen's.
  if (RListBox* shared = tvGetLowListBox()) shared->Hide();
  QRect r = Scaled(50, 112, 570, 20);
  w.header = std::make_unique<RLabel>(shell, &r,
      "Races (select one, then Join and wait for the Hoster to start the race); double-click for server details",
      font);
  r = Scaled(630, 114, 120, 20);
  w.hide = std::make_unique<RCheck>(shell, &r, "Hide unjoinable games", font);
  // Later clicks reach the lobby through the HIDE action, but this call does not. The tick set
  // here must therefore agree with the value TvLobby starts with.
  w.hide->SetState(true);
  r = Scaled(50, 134, 700, 220);
  w.list = std::make_unique<RListBox>(shell, &r, 0, font);
  // The order is that of kLow in WidgetAction(), which maps a button to its action by index.
  // Change both together.
  static constexpr const char* kTexts[5][2] = {{"lobby.host", "Host"}, {"lobby.join", "Join"},
                                               {"lobby.unjoin", "Unjoin"}, {"lobby.view", "Start"},
                                               {"lobby.back", "Back"}};
  for (int i = 0; i < 5; i++) {
    RButton* b = tvGetLowButton(i);
    if (!b) continue;
    // A server needs no one to press these, so only the last button stays, with the text Exit. It
    // still maps to LEAVE.
    if (serverMode && i < 4) {
      b->Hide();
      b->Disable();
    } else {
      b->SetText(serverMode ? tvMenuText("lobby.exit", "Exit") : tvMenuText(kTexts[i][0], kTexts[i][1]));
    }
  }
  r = Scaled(50, 70, 250, 20);
  w.server = std::make_unique<RButton>(shell, &r, host.c_str(), font);
  r = Scaled(305, 70, 100, 20);
  w.serverLabel = std::make_unique<RLabel>(shell, &r, "<= Server", font);
  r = Scaled(500, 70, 250, 20);
  w.nick = std::make_unique<RButton>(shell, &r, nick.c_str(), font);
  r = Scaled(470, 70, 30, 20);
  w.nickLabel = std::make_unique<RLabel>(shell, &r, "Nick", font);
  w.chat = LoadSound("data/audio/lobby_chat.wav");
  w.player = LoadSound("data/audio/lobby_player.wav");
  w.game = LoadSound("data/audio/lobby_game.wav");
}

void DestroyWidgets(LobbyWidgets& w) {
  // Assigning an empty struct frees all widgets and sounds through their pointers. The low buttons
  // belong to the menus and are freed separately.
  w = LobbyWidgets();
  tvDestroyLowButtons();
}

// The widgets of the open lobby, freed before the window when the program ends in it.
LobbyWidgets* shownWidgets = nullptr;

// Registered with tvAtAppExit(). The pointer refers to a local of tvLobby(), which sets it to null
// before it frees the widgets itself, so they are not destroyed twice.
void FreeShownWidgets() {
  if (shownWidgets) DestroyWidgets(*shownWidgets);
  shownWidgets = nullptr;
}

// The selection stays on the game it showed, wherever its row moves to.
void FillList(TvLobby& lobby, LobbyWidgets& w, int selectedId) {
  w.list->Clear();
  for (const std::string& row : lobby.RowTexts()) w.list->AddString(row.c_str());
  // Looks for the game by its owner's id. If it is gone or hidden no row is selected, but the
  // caller keeps the id, so the selection returns with the game.
  for (int row = 0; row < w.list->GetCount(); row++)
    if (const PListGame* g = lobby.RowGame(row); g && g->id == selectedId) w.list->Select(row);
}

void PlaySounds(int cues, LobbyWidgets& w) {
  if ((cues & TvLobby::SOUND_CHAT) && w.chat) w.chat->Play(nullptr, 1.0f);
  if ((cues & TvLobby::SOUND_PLAYER) && w.player) w.player->Play(nullptr, 1.0f);
  if ((cues & TvLobby::SOUND_GAME) && w.game) w.game->Play(nullptr, 1.0f);
}

// Text in a colour at a place of the 800 x 600 layout.
void PaintText(const char* text, int x, int y, const QColor& colour) {
  DTexFont* f = tvGetMenuTexFont(0);
  QShell* shell = QCurrentApp()->GetShell();
  if (!f || !shell) return;
  QCanvas* cv = shell->GetCanvas();
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  f->SetColor(colour);
  // The layout counts y downwards from the top and the canvas upwards from the bottom. Taking off
  // the font height as well makes y the top edge of the text.
  f->Paint(text, tvScalePosX(static_cast<float>(x)),
           static_cast<float>(cv->GetHeight()) - tvScaleY(static_cast<float>(y)) - f->GetHeight());
  glDisable(GL_BLEND);
}

// A translucent black panel with a white title strip 14 units high.
void PaintPanel(int x, int y, int w, int h, const char* title) {
  QShell* shell = QCurrentApp()->GetShell();
  QCanvas* cv = shell->GetCanvas();
  cv->Select();
  cv->Set2D();
  const float top = static_cast<float>(cv->GetHeight());
  auto quad = [&](int qy, int qh, GLubyte c) {
    const float x0 = tvScalePosX(static_cast<float>(x)), x1 = x0 + tvScaleSizeX(static_cast<float>(w));
    const float y0 = top - tvScaleY(static_cast<float>(qy)), y1 = top - tvScaleY(static_cast<float>(qy + qh));
    glColor4ub(c, c, c, 128);
    glBegin(GL_QUADS);
    glVertex2f(x0, y0);
    glVertex2f(x1, y0);
    glVertex2f(x1, y1);
    glVertex2f(x0, y1);
    glEnd();
  };
  // With texturing on, the last bound texture would colour the quads.
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Order matters: the panel first, the strip over its top, the title over the strip.
  quad(y, h, 0);
  quad(y, 14, 255);
  glDisable(GL_BLEND);
  PaintText(title, x + 2, y, QColor(0, 0, 0, 255));
}

void PaintLobby(TvLobby& lobby) {
  tvSetMenuTitle(lobby.Title().c_str());
  tvPaintMenuScreen(1);
  const bool online = lobby.GetClient() && lobby.GetClient()->IsConnected();
  PaintPanel(50, 250, 480, 168, "Lobby chat - press C to chat");
  // Rows go down in steps of 13: the first at 263, the second at 276, which leaves 250 to the
  // title. A leading star means red; Clean() strips it from other people's text, so red marks the
  // program's own warnings.
  int y = 250;
  for (const std::string& l : lobby.Lines())
    PaintText(l.c_str(), 52, y += 13,
              !l.empty() && l[0] == '*' ? QColor(255, 50, 50, 255)
                                        : online ? QColor(255, 255, 255, 255) : QColor(128, 128, 128, 255));
  const std::vector<std::string> players = lobby.PlayerLines();
  PaintPanel(550, 250, 200, 168, players.empty() ? "" : players[0].c_str());
  y = 250;
  for (size_t i = 1; i < players.size(); i++) PaintText(players[i].c_str(), 552, y += 13, QColor(255, 255, 255, 255));
  // Widgets come last so that they lie over the background and panels.
  tvPaintWidgets();
}

// Cancelling and entering nothing both give "", which callers take as no change. The buffer holds
// 250 characters and the end mark; a longer current text is cut.
std::string Ask(const char* title, const char* prompt, const std::string& current) {
  char buffer[251];
  std::snprintf(buffer, sizeof buffer, "%s", current.c_str());
  const QRect rect(200, 200, 400, 150);
  if (!QRunStringDialog(title, prompt, buffer, sizeof buffer, 1, &rect)) return "";
  return buffer;
}

// The lobby's actions, from a key or from the widget standing for it.
enum Action { NONE, LEAVE, CHAT, HOST, JOIN, NICK, START, UNJOIN, DETAILS, SERVER, HIDE, SELECT };

Action KeyAction(int key) {
  switch (key & 0xffff) {
    case 27: return LEAVE;
    case 'C': return CHAT;
    case 'H': return HOST;
    case 'J': return JOIN;
    case 'N': return NICK;
    case 'R': return START;
    case 'U': return UNJOIN;
    default: return NONE;
  }
}

Action WidgetAction(const QEvent* e, const LobbyWidgets& w) {
  const void* t = e->target;
  if (!t) return NONE;
  // A double click counts only on the list; on a button it does nothing.
  if (e->type == QEVENT_DOUBLE_CLICK) return t == w.list.get() ? DETAILS : NONE;
  if (e->type != QEVENT_CLICK) return NONE;
  // Same order as kTexts in CreateWidgets(). A button that does not exist cannot match, because t
  // is not null here.
  static constexpr Action kLow[5] = {HOST, JOIN, UNJOIN, START, LEAVE};
  for (int i = 0; i < 5; i++)
    if (t == tvGetLowButton(i)) return kLow[i];
  if (t == w.server.get()) return SERVER;
  if (t == w.nick.get()) return NICK;
  if (t == w.hide.get()) return HIDE;
  if (t == w.list.get()) return SELECT;
  return NONE;
}

std::string IniText(QInfo* ini, const char* key) {
  char buffer[256];
  ini->GetString(key, buffer, "");
  return buffer;
}

}  // namespace

// Returns true when a race was set up and should now run, false when the user left or there is no
// shell to show the lobby in.
bool tvLobby() {
  QApp* app = QCurrentApp();
  if (!app || !app->GetShell()) return false;
  std::unique_ptr<QInfo> ini(tvOpenMainIni());
  QInfo serverIni("server.ini", QInfo::QUIET);
  // The lobby keeps plain pointers to both inis. Declared after them, it is destroyed before them.
  TvLobby lobby(ini.get(), &serverIni);
  lobby.SetTitleText(tvMenuText("lobby.title", "Lobby"));
  const QApp::IdleProc oldIdle = app->GetIdleProc();
  // The loop below does its own painting and swapping, so the previous idle procedure is put aside
  // and restored before the return.
  app->SetIdleProc([] {});
  LobbyWidgets w;
  CreateWidgets(w, lobby.IsServerMode(), IniText(ini.get(), "multiplayer.listclient.host"), lobby.Nick());
  shownWidgets = &w;
  tvAtAppExit(FreeShownWidgets);
  lobby.Connect();
  RManager* m = RManager::GetInstance();
  if (m && m->GetMusic()) m->GetMusic()->PlayRandom(RMusicManager::LOBBY);
  // The game of the selected row, by its owner's id (-1: none).
  int selectedId = -1;
  FillList(lobby, w, selectedId);
  bool race = false, leave = false;
  while (!race && !leave) {
    // Limits the loop to about ten passes a second.
    QSleep(100);
    race = lobby.Pass();
    // A race network of the settings keeps being serviced while the lobby is open.
    if (m && m->GetNetwork()) m->GetNetwork()->Handle();
    PlaySounds(lobby.TakeSounds(), w);
    if (lobby.TakeGamesChanged()) FillList(lobby, w, selectedId);
    if (race) break;
    if (m) m->UpdateMusic();
    PaintLobby(lobby);
    tvMenuSwap();
    // Takes all waiting input in one go, so several keys or clicks do not each wait for another
    // sleep.
    while (!leave && QEventPending()) {
      app->ProcessEvent();
      const QEvent* e = app->GetCurrentEvent();
      const Action a = e->type == QEVENT_KEY_PRESS ? KeyAction(e->code) : WidgetAction(e, w);
      // Read after ProcessEvent(), when a click on the list has already moved the selection.
      const int row = w.list->GetSelectedItem();
      switch (a) {
        case LEAVE: leave = true; break;
        case CHAT:
          if (std::string t = Ask("Chat", "What do you want to say?", ""); !t.empty()) lobby.Chat(t.c_str());
          break;
        case HOST: lobby.Host(); break;
        case JOIN: lobby.Join(row); break;
        case NICK:
          if (std::string t = Ask("Edit nick", "Enter your nickname", lobby.Nick()); !t.empty()) {
            lobby.SetNick(t.c_str());
            // Shows the nick as stored, which may differ from what was typed because SetNick()
            // cleans it.
            w.nick->SetText(lobby.Nick().c_str());
          }
          break;
        case SERVER:
          if (std::string t = Ask("Listserver", "Enter the ip or name of the listserver",
                                  IniText(ini.get(), "multiplayer.listclient.host"));
              !t.empty()) {
            lobby.ChangeServer(t.c_str());
            w.server->SetText(IniText(ini.get(), "multiplayer.listclient.host").c_str());
          }
          break;
        case START: lobby.RequestStart(); break;
        case UNJOIN: lobby.Unjoin(); break;
        case DETAILS: lobby.ShowDetails(row); break;
        case HIDE:
          lobby.SetHideUnjoinable(w.hide->GetState());
          // Switching the filter changes which game a row number stands for, so the list is
          // rebuilt before the next event uses one.
          FillList(lobby, w, selectedId);
          break;
        case SELECT:
          // Keeps the owner's id and not the row, as rows move when games come and go. The
          // placeholder row has no game and leaves the earlier choice in place.
          if (const PListGame* g = lobby.RowGame(row)) selectedId = g->id;
          break;
        case NONE: break;
      }
      // A change of server during this event has replaced the games, so the rows are refilled
      // before another event reads them.
      if (lobby.TakeGamesChanged()) FillList(lobby, w, selectedId);
    }
  }
  // Cleared first, so that the exit handler finds nothing to free once the widgets are gone.
  shownWidgets = nullptr;
  DestroyWidgets(w);
  app->SetIdleProc(oldIdle);
  // The race network is made anew from the settings the lobby wrote.
  if (race && m) m->ReloadSettings();
  return race;
}
