// The lobby against a scripted list server (python3-enet) that logs every packet: a player's
// lobby showing its one joinable game of three and joining it, hostile records refused with
// the main ini unchanged, chat and nick changes, and the dedicated server cycling its races,
// aborting a race without enough players and filling the grid with computer cars.
#include "apps/tovik/tvlobby.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "naxo/core/qinfo.h"
#include "sim/net/tests/support/listpeer.h"
#include "sim/net/tests/support/netrace.h"
#include "testsupport/tempdir.h"

namespace {

using listpeer::Packet;
using listpeer::Step;

// md5sum's digest of a file, as an outside tool gives it.
std::string Md5sum(const std::string& path) {
  // The path goes to the shell between single quotes, so spaces are fine but the path itself must
  // hold no single quote.
  std::string command = "md5sum '" + path + "'";
  FILE* p = popen(command.c_str(), "r");
  // 32 hex digits and the closing zero; the zero fill ends the string after a full read.
  char out[33] = {};
  if (p) {
    // A short read, such as from md5sum on a missing file, gives an empty string, so that SetUp's
    // size check stops the test instead of comparing part of a digest.
    if (std::fread(out, 1, 32, p) != 32) out[0] = 0;
    pclose(p);
  }
  return out;
}

// True means that Pass() returned true, which in these tests is the start of the race. False means
// either that done() held or that the time ran out, so callers that wait for a condition check it
// again afterwards. A done() that is constantly false waits for the race start alone.
bool PassUntil(TvLobby& lobby, int ms, const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    // The pass comes before done(), so the condition is tested on what this pass has just handled,
    // and a race start wins over a condition met in the same pass.
    if (lobby.Pass()) return true;
    if (done()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// A line counts once however often the text occurs in it. Lines stay in the lobby's list, so a
// repeated message is awaited as a count going from 1 to 2.
int CountLines(const TvLobby& lobby, const std::string& text) {
  int n = 0;
  for (const std::string& l : lobby.Lines())
    n += l.find(text) != std::string::npos ? 1 : 0;
  return n;
}

bool HasLine(const TvLobby& lobby, const std::string& text) {
  return CountLines(lobby, text) > 0;
}

class Lobby : public ::testing::Test {
 protected:
  void SetUp() override {
    nettest::WriteRaceFolder(3);
    std::filesystem::create_directories("data/drivers/default");
    // The digest of the local car.ini. A game record that carries it matches this installation;
    // one with another value, such as "00ff", is refused on joining.
    digest = Md5sum("data/cars/tovik_r1/car.ini");
    ASSERT_EQ(digest.size(), 32u);
    // The race index outlives a TvLobby object, so without the reset a dedicated server test would
    // begin at whatever race an earlier one had reached.
    TvLobby::ResetRaceIndex();
  }
  // The port is the list server's; the 25000 above it belongs to the race network. The extra text
  // follows the last closing brace, so it has to consist of whole sections.
  void WriteIni(int port, const std::string& extra = "") {
    TempDir::WriteFile("tovik.ini", "multiplayer\n{\n  port=25000\n  listclient\n  {\n    host=127.0.0.1\n"
                                    "    port=" + std::to_string(port) + "\n    nick=Ann\n  }\n}\n"
                                    "race\n{\n  track=flat\n  car=tovik_r1\n  laps=3\n}\n" + extra);
  }

  TempDir dir;
  std::string digest;
};

TEST_F(Lobby, APlayerSeesItsOneJoinableGameAndJoinsIt) {
  // These packets wait for the lobby's own player packet, so nothing is listed before the lobby
  // has connected and announced itself.
  Step games = Step::OnKind(kPlPlayer);
  games.Send(Packet().c(kPlPlayer).i(80).b(true).s("Bo").i(1).s("0.8.12"));
  // The last two numbers are the players and the laps: 2 appears as "2/20 players" and as
  // race.expected_cars, 5 as race.laps in place of the ini's 3.
  games.Send(Packet().c(kPlGameUpdate).Game(100, 80, true, "Bo", "tovik_r1", digest, "flat", "127.0.0.1", 2, 5));
  // The car is installed here, but its digest differs from the local one.
  games.Send(Packet().c(kPlGameUpdate).Game(100, 81, true, "Cy", "tovik_r1", "00ff", "flat", "127.0.0.2"));
  // The digest matches, but no track of this name is installed.
  games.Send(Packet().c(kPlGameUpdate).Game(100, 82, true, "Di", "tovik_r1", digest, "nowhere", "127.0.0.3"));
  // An escape byte and a carriage return, both of which must be gone from the displayed line.
  games.Send(Packet().c(kPlChat).i(80).s("\x1b[31m* fake\rwarning"));
  Step joined = Step::OnKind(kPlJoin);
  joined.Send(Packet().c(kPlJoin).b(true).s("Joined.")).Send(Packet().c(kPlStartRace).i(80));
  listpeer::Server server({games, joined});
  WriteIni(server.port);
  QInfo ini("tovik.ini");
  // Without a server ini the lobby is a player's; the dedicated server tests pass one as the
  // second argument.
  TvLobby lobby(&ini, nullptr);
  lobby.Connect();
  EXPECT_EQ(lobby.Title(), "Lobby - Not connected");
  PassUntil(lobby, 15000, [&] { return lobby.GetClient()->GetGames().CountActive() == 3; });
  EXPECT_EQ(lobby.Title(), "Lobby - Online");
  ASSERT_EQ(lobby.RowTexts(), std::vector<std::string>{"Bo: flat, 2/20 players (v0.8.12)"});
  // Join takes the index of a displayed row, so the full list has to be shown before games 81 and
  // 82 can be tried as rows 1 and 2.
  lobby.SetHideUnjoinable(false);
  EXPECT_EQ(lobby.RowTexts().size(), 3u);
  // rfind from position 0 tests for a prefix: the row of an unjoinable game starts with the mark.
  EXPECT_EQ(lobby.RowTexts()[1].rfind("[*] Cy", 0), 0u);
  EXPECT_FALSE(lobby.Join(1));
  EXPECT_TRUE(HasLine(lobby, "* Car.ini of 'tovik_r1' does not match the host!"));
  EXPECT_FALSE(lobby.Join(2));
  EXPECT_TRUE(HasLine(lobby, "* Track 'nowhere' not found!"));
  // Peer text never looks like this program's own warning lines.
  EXPECT_TRUE(HasLine(lobby, "Bo: [31m* fakewarning"));
  // The list shrinks to one row again, so row 0 is game 80.
  lobby.SetHideUnjoinable(true);
  ASSERT_TRUE(lobby.Join(0));
  ASSERT_TRUE(PassUntil(lobby, 15000, [] { return false; }));
  EXPECT_EQ(server.Received(kPlJoin).size(), 1u);

  // Read afresh from disk, since the race takes its settings from the file and not from the
  // lobby's QInfo object.
  QInfo back("tovik.ini");
  EXPECT_STREQ(back.GetStringStatic("multiplayer.server", ""), "127.0.0.1");
  EXPECT_STREQ(back.GetStringStatic("race.track", ""), "flat");
  EXPECT_STREQ(back.GetStringStatic("race.car", ""), "tovik_r1");
  EXPECT_EQ(back.GetInt("race.laps", 0), 5);
  EXPECT_EQ(back.GetInt("race.expected_cars", 0), 2);
  EXPECT_EQ(back.GetInt("multiplayer.allow_remote", 0), 1);
  // The nick of the list client becomes the driver's name, in the folder that SetUp made.
  QInfo driver("data/drivers/default/driver.ini");
  EXPECT_STREQ(driver.GetStringStatic("misc.name", ""), "Ann");
}

TEST_F(Lobby, HostileRecordsAreRefusedWithTheIniUnchanged) {
  Step games = Step::OnKind(kPlPlayer);
  // A car name that would lead out of the cars folder.
  games.Send(Packet().c(kPlGameUpdate).Game(100, 90, true, "X", "../x", digest, "flat", "127.0.0.1"));
  // Written to the ini as it is, this address would end its line and add a key of the sender's
  // choice.
  games.Send(Packet().c(kPlGameUpdate).Game(100, 91, true, "Y", "tovik_r1", digest, "flat", "1.2.3.4\nrace.x=1"));
  games.Send(Packet().c(kPlGameUpdate).Game(100, 92, true, "Z", "tovik_r1", digest, "flat", "127.0.0.1", 10000));
  games.Send(Packet().c(kPlGameUpdate).Game(100, 93, true, "W", "tovik_r1", digest, "flat", "127.0.0.1"));
  // The two join steps are used in order: joining row 2 brings the start of game 92, joining row 3
  // that of game 93. The refused joins of rows 0 and 1 must not use one up.
  Step race92 = Step::OnKind(kPlJoin);
  race92.Send(Packet().c(kPlStartRace).i(92));
  // Game 93 joined as shown, then moved elsewhere before its start.
  Step race93 = Step::OnKind(kPlJoin);
  // The changed address arrives ahead of the start, so the lobby has to compare the game with what
  // was joined and not merely look up its id.
  race93.Send(Packet().c(kPlGameUpdate).Game(100, 93, true, "W", "tovik_r1", digest, "flat", "6.6.6.6"))
      .Send(Packet().c(kPlStartRace).i(93));
  listpeer::Server server({games, race92, race93});
  WriteIni(server.port);
  const std::string before = TempDir::ReadFile("tovik.ini");
  QInfo ini("tovik.ini");
  TvLobby lobby(&ini, nullptr);
  // With all games shown, rows 0 to 3 stand for games 90 to 93 in the order they were sent.
  lobby.SetHideUnjoinable(false);
  lobby.Connect();
  PassUntil(lobby, 15000, [&] { return lobby.GetClient()->GetGames().CountActive() == 4; });
  ASSERT_EQ(lobby.RowTexts().size(), 4u);
  EXPECT_FALSE(lobby.Join(0));  // not an installed car
  EXPECT_FALSE(lobby.Join(1));  // not an address
  // Each start is waited for: the pass must refuse it, not merely not have seen it yet.
  const std::string refused = "Race not started; not ours.";
  ASSERT_TRUE(lobby.Join(2));  // 10000 players: refused at the start
  // PassUntil gives false on a time-out too, so the count is checked once more below.
  EXPECT_FALSE(PassUntil(lobby, 15000, [&] { return CountLines(lobby, refused) == 1; }));
  EXPECT_EQ(CountLines(lobby, refused), 1);
  ASSERT_TRUE(lobby.Join(3));
  EXPECT_FALSE(PassUntil(lobby, 15000, [&] { return CountLines(lobby, refused) == 2; }));
  EXPECT_EQ(CountLines(lobby, refused), 2);
  EXPECT_EQ(TempDir::ReadFile("tovik.ini"), before);
}

TEST_F(Lobby, ChatAndNickChanges) {
  // An empty script: the server answers nothing and just logs what it receives.
  listpeer::Server server({});
  WriteIni(server.port);
  QInfo ini("tovik.ini");
  TvLobby lobby(&ini, nullptr);
  // Chat before connecting is dropped, not queued: the server's chat log further down holds "hello
  // all" alone.
  lobby.Chat("early");
  EXPECT_TRUE(HasLine(lobby, "You are not connected."));
  lobby.Connect();
  PassUntil(lobby, 15000, [&] { return server.Received(kPlPlayer).size() == 1; });
  lobby.Chat("hello all");
  lobby.SetNick("Cy\nrace.track=evil");  // the line break goes, no key comes with it
  lobby.SetNick("Cy");
  // Three player packets: one from connecting and one from each SetNick.
  PassUntil(lobby, 15000, [&] { return server.Received(kPlPlayer).size() == 3; });
  using nettest::Bytes;
  // The packet in bytes: kind 2, client id 71, then the text.
  EXPECT_EQ(server.Received(kPlChat),
            std::vector<std::string>{listpeer::Hex(Bytes().u8(2).i32(71).str("hello all").Body())});
  const auto players = server.Received(kPlPlayer);
  ASSERT_EQ(players.size(), 3u);
  EXPECT_EQ(players[2], listpeer::Hex(Bytes().u8(0).i32(71).u8(1).str("Cy").i32(0).str("0.8.12").Body()));
  QInfo back("tovik.ini");
  EXPECT_STREQ(back.GetStringStatic("multiplayer.listclient.nick", ""), "Cy");
  EXPECT_STREQ(back.GetStringStatic("race.track", ""), "flat");
}

// The screen's sounds: a player and a game that arrive, then an update of the same game (the
// list changes, no sound) and a chat line.
TEST_F(Lobby, SoundsFollowWhatArrived) {
  Step first = Step::OnKind(kPlPlayer);
  first.Send(Packet().c(kPlPlayer).i(80).b(true).s("Bo").i(1).s("0.8.12"));
  first.Send(Packet().c(kPlGameUpdate).Game(100, 80, true, "Bo", "tovik_r1", digest, "flat", "127.0.0.1", 2));
  // Held back until the lobby chats, so the first sounds and the first list change are checked and
  // taken before the second batch can arrive.
  Step again = Step::OnKind(kPlChat);
  again.Send(Packet().c(kPlGameUpdate).Game(100, 80, true, "Bo", "tovik_r1", digest, "flat", "127.0.0.1", 3));
  again.Send(Packet().c(kPlChat).i(80).s("hi"));
  listpeer::Server server({first, again});
  WriteIni(server.port);
  QInfo ini("tovik.ini");
  TvLobby lobby(&ini, nullptr);
  lobby.SetTitleText("Aula");
  lobby.Connect();
  // The player packet was sent ahead of the game, so once the game is listed both sounds are due.
  PassUntil(lobby, 15000, [&] { return lobby.GetClient()->GetGames().CountActive() == 1; });
  EXPECT_EQ(lobby.Title(), "Aula - Online");
  // The sounds are bits in one value, and taking them clears them, as the next call shows.
  EXPECT_EQ(lobby.TakeSounds(), TvLobby::SOUND_PLAYER | TvLobby::SOUND_GAME);
  EXPECT_EQ(lobby.TakeSounds(), 0);
  EXPECT_TRUE(lobby.TakeGamesChanged());
  EXPECT_FALSE(lobby.TakeGamesChanged());
  lobby.Chat("x");
  PassUntil(lobby, 15000, [&] { return HasLine(lobby, "Bo: hi"); });
  EXPECT_EQ(lobby.TakeSounds(), TvLobby::SOUND_CHAT);
  EXPECT_TRUE(lobby.TakeGamesChanged());
  EXPECT_EQ(lobby.RowTexts(), std::vector<std::string>{"Bo: flat, 3/20 players (v0.8.12)"});
}

// The race of a joined game: the lobby's ini, raced by a headless simulator against the host's.
TEST_F(Lobby, AJoinedRaceConnectsToTheHostsSimulator) {
  // The host's race folder first: the race port is chosen only just before the simulators start,
  // so that no other program takes it in between.
  std::filesystem::create_directories("host/data/dump");
  // WriteRaceFolder works in the current folder, so the test steps into the host's folder and back
  // before it writes its own ini.
  std::filesystem::current_path("host");
  nettest::WriteRaceFolder(3);
  std::filesystem::current_path("..");
  int racePort = 0;
  Step games = Step::OnKind(kPlPlayer);
  // "127.1" is the loopback address in a form that does not make this machine a race server.
  games.Send(Packet().c(kPlGameUpdate).Game(100, 80, true, "Bo", "tovik_r1", digest, "flat", "127.1", 2, 2));
  Step joined = Step::OnKind(kPlJoin);
  joined.Send(Packet().c(kPlStartRace).i(80));
  listpeer::Server server({games, joined});
  std::filesystem::create_directories("data/dump");
  const std::string common = "console\n{\n  maxline=5000\n  logfile=console.log\n}\n";
  WriteIni(server.port, common + "harness\n{\n  run_ms=6000\n}\n");
  {
    // The lobby and its ini object end with this block, before the player's simulator starts on
    // the same file.
    QInfo ini("tovik.ini");
    TvLobby lobby(&ini, nullptr);
    lobby.Connect();
    PassUntil(lobby, 15000, [&] { return lobby.GetClient()->GetGames().CountActive() == 1; });
    ASSERT_TRUE(lobby.Join(0));
    ASSERT_TRUE(PassUntil(lobby, 15000, [] { return false; }));
    // What the race network needs besides the lobby's keys: it is on, on this test's port.
    racePort = nettest::FreeUdpPort();
    ini.SetInt("multiplayer.enable", 1);
    ini.SetInt("multiplayer.port", racePort);
    ini.SetInt("multiplayer.timeout_connect", 5000);
    ASSERT_TRUE(ini.Write());
  }
  TempDir::WriteFile("host/tovik.ini",
                     "multiplayer\n{\n  enable=1\n  server=localhost\n  timeout_connect=5000\n"
                     "  expected_clients=1\n  port=" + std::to_string(racePort) +
                     "\n}\nrace\n{\n  track=flat\n  car=tovik_r1\n  driver=Bo\n}\n" + common +
                     "harness\n{\n  run_ms=8000\n}\n");
  const int host = nettest::StartIn("host", NET_HARNESS);
  // The player starts once the host's own client has the first id.
  EXPECT_TRUE(nettest::Logged("host", host, "Client 71 connects"));
  const int player = nettest::StartIn(".", NET_HARNESS);
  EXPECT_EQ(nettest::WaitExit(player), 0);
  EXPECT_EQ(nettest::WaitExit(host), 0);
  const std::string hostReport = TempDir::ReadFile("host/report.txt");
  const std::string playerReport = TempDir::ReadFile("report.txt");
  // Each side must report the other's car as a network car; one report alone would not show that
  // the cars travel both ways.
  EXPECT_NE(hostReport.find("This is a NETWORK car"), std::string::npos) << hostReport.substr(0, 300);
  EXPECT_NE(playerReport.find("This is a NETWORK car"), std::string::npos) << playerReport.substr(0, 300);
  // The host's own client has id 71, so the player gets the next one.
  EXPECT_NE(playerReport.find("client 72"), std::string::npos);
}

class DedicatedServer : public Lobby {
 protected:
  // Both arguments are pasted between braces, so they must be whole lines, each with its line end,
  // or empty.
  void WriteServer(const std::string& global, const std::string& races) {
    TempDir::WriteFile("server.ini", "global\n{\n  enable=1\n" + global + "}\nraces\n{\n" + races + "}\n");
  }
  // The cars are names separated by spaces, as in "tovik_r1 default".
  static std::string Race(int n, const std::string& cars, const std::string& track, int minCars) {
    return "  race" + std::to_string(n) + "\n  {\n    cars=" + cars + "\n    track=" + track +
           "\n    laps=4\n    min_cars=" + std::to_string(minCars) + "\n  }\n";
  }
  // The server's answers: our player may host; a hosted game is listed with one player.
  static std::vector<Step> Answers(bool start) {
    std::vector<Step> steps;
    // Id 71 is the lobby's own, so this record updates our player instead of adding another.
    steps.push_back(Step::OnKind(kPlPlayer).Send(Packet().c(kPlPlayer).i(71).b(true).s("BotX").i(5).s("0.8.12")));
    steps.push_back(Step::OnKind(kPlHost)
                        .Send(Packet().c(kPlHost).b(true).s("Hosting accepted"))
                        .Send(Packet().c(kPlGameUpdate).Game(100, 71, true, "BotX", "tovik_r1 default", "x", "flat",
                                                            "127.0.0.1", 1)));
    if (start) steps.push_back(Step::OnKind(kPlStartRace).Send(Packet().c(kPlStartRace).i(71)));
    return steps;
  }
};

TEST_F(DedicatedServer, CyclesItsRacesAndRefusesWhatItCannotHost) {
  WriteServer("", Race(0, "tovik_r1", "flat", 1) + Race(1, "default", "ring", 1));
  // No server is needed here: the constructor alone picks the race and puts its keys into ini.
  WriteIni(0);
  QInfo ini("tovik.ini");
  QInfo server("server.ini");
  std::vector<std::string> tracks;
  // Three lobbies over two races: indexes 0, 1 and then 0 again.
  for (int i = 0; i < 3; i++) {
    TvLobby lobby(&ini, &server);
    EXPECT_TRUE(lobby.IsServerMode());
    EXPECT_EQ(lobby.Nick(), "BotX");
    tracks.push_back(ini.GetStringStatic("race.track", ""));
  }
  EXPECT_EQ(tracks, (std::vector<std::string>{"flat", "ring", "flat"}));
  EXPECT_EQ(ini.GetInt("race.laps", 0), 4);

  // Back to the first race, so the message below comes from the empty list and not from an index
  // left at 1.
  TvLobby::ResetRaceIndex();
  WriteServer("", "");
  QInfo none("server.ini");
  TvLobby undefined(&ini, &none);
  EXPECT_TRUE(HasLine(undefined, "No race definition"));
}

TEST_F(DedicatedServer, AbortsARaceWithoutEnoughPlayersAndHostsAgain) {
  // The listed game has one player, one short of the two that min_clients asks for, so the wait
  // ends in an abort.
  WriteServer("  wait_start=1\n  min_clients=2\n", Race(0, "tovik_r1", "flat", 1));
  // Some 8 s of the lobby's own waits; the server and the wait outlast them on a busy machine.
  listpeer::Server peer(Answers(false), 60000);
  WriteIni(peer.port);
  QInfo ini("tovik.ini");
  QInfo server("server.ini");
  TvLobby lobby(&ini, &server);
  lobby.Connect();
  // The second host packet closes the round: the abort message and the unhost precede it, so they
  // are in the log by then.
  PassUntil(lobby, 30000, [&] { return peer.Received(kPlHost).size() == 2; });
  const auto chats = peer.Received(kPlChat);
  using nettest::Bytes;
  const std::string aborted = listpeer::Hex(Bytes().u8(2).i32(71).str("Race aborted; not enough players.").Body());
  EXPECT_NE(std::find(chats.begin(), chats.end(), aborted), chats.end());
  EXPECT_EQ(peer.Received(kPlUnhost).size(), 1u);
  EXPECT_EQ(peer.Received(kPlHost).size(), 2u);  // hosted again after the abort
  EXPECT_EQ(peer.Received(kPlStartRace).size(), 0u);
}

TEST_F(DedicatedServer, FillsTheGridWithComputerCars) {
  // One client is enough to start, but the race wants four cars, so the lobby has to add computer
  // cars.
  WriteServer("  wait_start=1\n  min_clients=1\n", Race(0, "tovik_r1 default", "flat", 4));
  listpeer::Server peer(Answers(true), 60000);
  WriteIni(peer.port);
  QInfo ini("tovik.ini");
  QInfo server("server.ini");
  TvLobby lobby(&ini, &server);
  lobby.Connect();
  ASSERT_TRUE(PassUntil(lobby, 30000, [] { return false; }));
  EXPECT_LE(lobby.GetStartRequests(), TvLobby::kMaxStartRequests);
  QInfo back("tovik.ini");
  EXPECT_EQ(back.GetInt("race.expected_cars", 0), 4);
  EXPECT_EQ(back.GetInt("multiplayer.expected_clients", 0), 1);
  EXPECT_EQ(back.GetInt("dbg_car.start_ai", 0), 1);
  // The default of 1 differs from the expected 0, so a key that was never written fails the check.
  EXPECT_EQ(back.GetInt("multiplayer.audience", 1), 0);
  EXPECT_STREQ(back.GetStringStatic("race.car", ""), "tovik_r1");
  // The added cars are one string of names separated by spaces. They may be either of the race's
  // two cars, so the loop checks membership and number, not order.
  std::istringstream ai(back.GetStringStatic("race.ai_car_multiple", ""));
  std::string car;
  int n = 0;
  while (ai >> car) {
    EXPECT_TRUE(car == "tovik_r1" || car == "default") << car;
    n++;
  }
  EXPECT_EQ(n, 2);
}

}  // namespace
