// The list-server client against a scripted list server (python3-enet) that logs every packet:
// the connect order, the player and host records byte by byte, the game table with removed
// games keeping their slot, a wrong marker dropped, the 51st game refused, chat names,
// race packets for other games ignored, and "disconnect" when the server closes.
#include "sim/net/plistclient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/listpeer.h"
#include "support/netrace.h"
#include "testsupport/tempdir.h"

namespace {

using listpeer::Packet;
using listpeer::Step;

// Polls until done() or ms, adding every event to `events`.
void PollInto(PListClient& c, std::vector<PListEvent>& events, int ms,
              const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end && !done()) {
    PListEvent e;
    while (c.Poll(&e)) events.push_back(e);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Polls until done() or ms; every event is kept.
std::vector<PListEvent> PollUntil(PListClient& c, int ms, const std::function<bool()>& done) {
  std::vector<PListEvent> events;
  PollInto(c, events, ms, done);
  return events;
}

int Count(const std::vector<PListEvent>& events, const char* kind) {
  int n = 0;
  for (const PListEvent& e : events)
    n += e.kind == kind ? 1 : 0;
  return n;
}

bool Has(const std::vector<PListEvent>& events, const char* kind) {
  for (const PListEvent& e : events)
    if (e.kind == kind) return true;
  return false;
}

PListGame HostedGame(int id) {
  PListGame g;
  g.active = true;
  g.id = id;
  g.name = "Ann";
  g.cars = "tovik_r1 other";
  g.carDigests = "0123abcd 4567ef89";
  g.track = "flat";
  g.maxPlayers = 20;
  g.laps = 3;
  g.address = "127.0.0.1";
  g.version = "0.8.12";
  g.players = 1;
  return g;
}

TEST(ListClient, ConnectOrderAndTheRecordsByteForByte) {
  TempDir dir;
  listpeer::Server server({Step::OnKind(kPlHost).Send(Packet().c(kPlHost).b(true).s("Hosting ok"))});
  PListClient client;
  ASSERT_TRUE(client.Connect("127.0.0.1", server.port));
  PListEvent none;
  EXPECT_FALSE(client.Poll(&none));  // the connection comes with the transport's event
  auto events = PollUntil(client, 10000, [&] { return client.IsConnected(); });
  events = PollUntil(client, 200, [] { return false; });
  ASSERT_TRUE(client.IsConnected());
  const int own = client.GetOwnId();
  EXPECT_EQ(own, 71);

  PListPlayer self;
  self.id = own;
  self.online = 1;
  self.nick = "Ann";
  self.flags = 4;
  self.version = "0.8.12";
  client.SendPlayer(self);
  client.Host(HostedGame(own));
  events = PollUntil(client, 10000, [&] { return client.IsHosting(); });
  ASSERT_TRUE(client.IsHosting());
  ASSERT_TRUE(Has(events, "host"));
  client.Host(HostedGame(own));  // already hosting: nothing
  PListGame mine = HostedGame(own);
  client.Unhost(&mine);
  EXPECT_FALSE(client.IsHosting());
  client.SendChat("hi");
  client.Join(HostedGame(5));
  client.Unjoin();
  client.SendStartRace();
  PollUntil(client, 10000, [&] { return server.Received(kPlStartRace).size() == 1; });

  // Connect first, then the packets in the order sent.
  std::vector<std::string> order;
  for (const std::string& l : server.Lines())
    if (l.rfind("connect", 0) == 0 || l.rfind("recv", 0) == 0) order.push_back(l.substr(0, 6));
  EXPECT_EQ(order, (std::vector<std::string>{"connec", "recv 0", "recv 3", "recv 4", "recv 2",
                                             "recv 5", "recv 6", "recv 7"}));
  using nettest::Bytes;
  EXPECT_EQ(server.Received(kPlPlayer),
            std::vector<std::string>{listpeer::Hex(
                Bytes().u8(0).i32(71).u8(1).str("Ann").i32(4).str("0.8.12").Body())});
  auto record = [&](bool active) {
    return Bytes()
        .i32(100).i32(71).u8(active ? 1 : 0).str("Ann").str("tovik_r1 other")
        .str("0123abcd 4567ef89").str("flat").str("default")
        .i32(20).i32(0).i32(0).i32(0).i32(3)
        .str("127.0.0.1").i32(0).str("0.8.12").str("").i32(1).i32(0);
  };
  EXPECT_EQ(server.Received(kPlHost),
            std::vector<std::string>{listpeer::Hex(Bytes().u8(3).Body()) +
                                     listpeer::Hex(record(true).Body())});
  EXPECT_EQ(server.Received(kPlUnhost),
            std::vector<std::string>{listpeer::Hex(Bytes().u8(4).Body()) +
                                     listpeer::Hex(record(false).Body())});
  EXPECT_EQ(server.Received(kPlChat),
            std::vector<std::string>{listpeer::Hex(Bytes().u8(2).i32(71).str("hi").Body())});
  EXPECT_EQ(server.Received(kPlJoin), std::vector<std::string>{listpeer::Hex(Bytes().u8(5).i32(5).Body())});
  EXPECT_EQ(server.Received(kPlUnjoin), std::vector<std::string>{listpeer::Hex(Bytes().u8(6).i32(5).Body())});
  EXPECT_EQ(server.Received(kPlStartRace), std::vector<std::string>{listpeer::Hex(Bytes().u8(7).i32(71).Body())});
}

TEST(ListClient, TablesEventsAndHostileRecords) {
  TempDir dir;
  Step burst = Step::OnConnect();
  burst.Send(Packet().c(kPlPlayer).i(80).b(true).s("Bo").i(1).s("0.8.12"));
  for (int id = 1; id <= 3; id++)
    burst.Send(Packet().c(kPlGameUpdate).Game(100, id, true, "g", "tovik_r1", "d", "flat", "10.0.0.1"));
  // Game 2 withdrawn, then a new one: it takes the freed slot.
  burst.Send(Packet().c(kPlGameUpdate).Game(100, 2, false, "g", "tovik_r1", "d", "flat", "10.0.0.1"));
  burst.Send(Packet().c(kPlGameUpdate).Game(100, 9, false, "g", "tovik_r1", "d", "flat", "10.0.0.1"));
  burst.Send(Packet().c(kPlGameUpdate).Game(100, 4, true, "g", "tovik_r1", "d", "flat", "10.0.0.1"));
  burst.Send(Packet().c(kPlGameUpdate).Game(99, 5, true, "bad marker", "x", "d", "flat", "1.2.3.4"));
  burst.Send(Packet().c(kPlGameUpdate).i(100).i(6));  // cut short
  for (int id = 10; id < 10 + 48; id++)
    burst.Send(Packet().c(kPlGameUpdate).Game(100, id, true, "g", "tovik_r1", "d", "flat", "10.0.0.1"));
  burst.Send(Packet().c(kPlChat).i(80).s("hello"));
  burst.Send(Packet().c(kPlChat).i(12345).s("who am I"));
  burst.Send(Packet().c(kPlStartRace).i(3));  // not joined: not ours
  burst.Send(Packet().c(kPlMessage).s("welcome"));
  burst.Send(Packet().c(42));
  burst.Send(Packet().c(kPlPlayer).i(80).b(false).s("Bo").i(1).s("0.8.12"));
  // The server closes once told that the burst is in: a close that came with packets not yet
  // handed over would drop them.
  listpeer::Server server({burst, Step::OnKind(kPlChat).Close()});
  PListClient client;
  client.Connect("127.0.0.1", server.port);
  std::vector<PListEvent> events;
  PollInto(client, events, 10000, [&] { return Count(events, "player_update") == 2; });
  ASSERT_EQ(Count(events, "player_update"), 2);  // Bo came and left: the last of the burst
  client.SendChat("bye");
  PollInto(client, events, 10000, [&] { return Count(events, "disconnect") > 0; });

  PListGames& games = client.GetGames();
  EXPECT_EQ(games.CountActive(), 50);  // 3 - 1 + 1 + 48 = 51 offered: the last one refused
  EXPECT_EQ(games.Find(4), 1);         // the withdrawn game's slot
  EXPECT_EQ(games.Find(2), -1);
  EXPECT_EQ(games.Find(5), -1);  // wrong marker
  EXPECT_EQ(games.Find(6), -1);
  EXPECT_EQ(games.Find(9), -1);
  EXPECT_EQ(games.Find(57), -1);  // the 51st
  EXPECT_EQ(games.Find(56), 49);
  int updates = 0;
  std::vector<std::string> chatTexts;
  for (const PListEvent& e : events) {
    if (e.kind == "game_update") updates++;
    if (e.kind == "chat") chatTexts.push_back(e.text.cstr());
    if (e.kind == "race") ADD_FAILURE() << "a race packet for another game";
  }
  EXPECT_EQ(updates, 3 + 1 + 1 + 47);
  EXPECT_EQ(chatTexts, (std::vector<std::string>{"Bo: hello", ""}));
  EXPECT_TRUE(Has(events, "message"));
  EXPECT_TRUE(Has(events, "<unknown_packet>"));
  EXPECT_EQ(client.GetPlayers().CountActive(), 0);  // Bo left
  EXPECT_EQ(client.GetPlayer(-1), nullptr);
  EXPECT_EQ(client.GetPlayer(50), nullptr);
  EXPECT_EQ(Count(events, "disconnect"), 1);
  EXPECT_FALSE(client.IsConnected());
}

}  // namespace
