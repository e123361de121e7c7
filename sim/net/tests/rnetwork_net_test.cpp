// The race server in this process (a race manager with the network on, its own client
// connected over loopback) against a client built directly on ENet that sends the protocol's
// bytes: the join sequence, grid positions with a two-place track, refused requests, messages
// only a server may send, car states of cars the sender does not own, and chat.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <cmath>
#include <cstring>
#include <vector>
#include <memory>
#include <string>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include "naxo/app/qevent.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "platform/os/osprocess.h"
#include "naxo/script/qscriptsharedvariablestack.h"
#include "naxo/script/qscripttypeid.h"
#include "sim/console/rconsole.h"
#include "sim/console/rscriptmanager.h"
#include "sim/net/rmessage.h"
#include "sim/net/rnetwork.h"
#include "sim/race/rmanager.h"
#include "sim/race/rrace.h"
#include "sim/race/rscene.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "support/netrace.h"
#include "testsupport/tempdir.h"

using nettest::Bytes;
using nettest::RawPeer;

namespace {

std::vector<std::string>* sink = nullptr;

// Warnings while it lives.
struct MessageLines {
  std::vector<std::string> lines;
  QDbgHandler old;
  MessageLines() {
    sink = &lines;
    old = qwarn_set_handler([](const char* t) { sink->push_back(t); });
  }
  ~MessageLines() {
    qwarn_set_handler(old);
    sink = nullptr;
  }
  bool Has(const std::string& text) const {
    for (const std::string& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
};

class RaceServer : public ::testing::Test {
 protected:
  void SetUp() override {
    // The port is chosen after the slow copy, so that the window in which another program could
    // take it is short.
    nettest::WriteRaceFolder(2);
    port = nettest::FreeUdpPort();
    TempDir::WriteFile("tovik.ini",
                       "multiplayer\n{\n  enable=1\n  server=localhost\n  port=" +
                           std::to_string(port) +
                           "\n  timeout_connect=3000\n}\n"
                           "race\n{\n  track=flat\n  car=tovik_r1\n  driver=Ann\n  cid=c1\n}\n");
    m = std::make_unique<RManager>(0);
    ASSERT_TRUE(m->Create());
    ASSERT_TRUE(m->LoadTrack("flat"));
    net = m->GetNetwork();
    ASSERT_TRUE(net && net->IsServer());
    ASSERT_TRUE(net->ConnectToServer());
    ASSERT_EQ(net->GetOwnClientId(), 71);
    ASSERT_EQ(net->GetObjectIdBatch(), 500);
    // The server machine's player takes grid position 0.
    m->GetRace()->RequestAllCarsToEnter();
    ASSERT_TRUE(peer.Run(10000, Pump(), [&] { return m->GetScene()->GetCarCount() == 1; }));
  }
  void TearDown() override { m.reset(); }

  std::function<void()> Pump() {
    return [this] { net->Handle(); };
  }
  // Lets both sides talk for a while.
  void Settle(int ms = 300) {
    peer.Run(ms, Pump(), [] { return false; });
  }
  // Services both sides until done(), for a time a busy machine cannot use up.
  bool RunUntil(RawPeer& p, const std::function<bool()>& done) {
    return p.Run(10000, Pump(), done);
  }
  // Connects and waits for the end of the join: the ids, then a message 1 for every car there.
  bool Join(RawPeer& p) {
    const size_t cars = static_cast<size_t>(m->GetScene()->GetCarCount());
    return p.Connect(port, Pump()) && RunUntil(p, [&] { return p.OfType(1).size() == cars; });
  }
  static Bytes Request(const std::string& car, int grid, int objectId) {
    Bytes b;
    b.u8(0).str(car).i32(0).u8(grid).str("Bob").str("c2").i32(objectId).str("");
    return b;
  }
  static Bytes Accepted(const std::string& car, int owner, int objectId, int grid,
                        const std::string& driver, const std::string& cid) {
    Bytes b;
    b.u8(1).u8(1).str(car).u8(owner).i32(objectId).u8(grid).str(driver).str(cid).str("");
    return b;
  }
  static Bytes Refused(const std::string& reason) {
    Bytes b;
    b.u8(1).u8(0).str(reason);
    return b;
  }
  static Bytes CarState(int objectId, float x, float v, float w = 1) {
    Bytes b;
    b.u8(4).i32(objectId);
    b.f32(x).f32(0.5f).f32(0);
    b.f32(w).f32(0).f32(0).f32(0);
    b.f32(v).f32(0).f32(0);
    b.f32(0).f32(0).f32(0);
    for (int i = 0; i < 4; i++)
      b.f32(0).f32(0).f32(0).f32(0).f32(0);
    b.f32(100).f32(0.5f).f32(0).u8(2).f32(10).i32(0);
    return b;
  }
  int ConsoleCount(const std::string& text) const {
    int n = 0;
    for (const auto& l : m->GetConsole()->GetLines())
      if (l.find(text) != std::string::npos) n++;
    return n;
  }

  TempDir dir;
  int port = 0;
  std::unique_ptr<RManager> m;
  RNetwork* net = nullptr;
  RawPeer peer;
};

TEST_F(RaceServer, AJoiningClientGetsItsIdsThenTheCarsOfTheOthersInThatOrder) {
  ASSERT_TRUE(Join(peer));
  ASSERT_GE(peer.received.size(), 2u);
  // First message 17: ten ids from 510 (the server machine's client has 500..509) and the race
  // state; then message 1 for the server machine's car.
  Bytes batch;
  batch.u8(17).i32(10).i32(510).i32(m->GetRace()->GetState());
  const std::vector<std::uint8_t> first(peer.received[0].begin() + 4, peer.received[0].end());
  EXPECT_EQ(first, batch.Body());
  const std::vector<std::uint8_t> second(peer.received[1].begin() + 4, peer.received[1].end());
  EXPECT_EQ(second, Accepted("tovik_r1", 71, 500, 0, "Ann", "c1").Body());
}

TEST_F(RaceServer, GridRequestsAreCappedRefusedAndRepeated) {
  ASSERT_TRUE(Join(peer));
  peer.received.clear();
  // Wanted 3 on a two-place track: capped to 1, which is free.
  peer.Send(Request("tovik_r1", 3, 510));
  ASSERT_TRUE(RunUntil(peer, [&] { return peer.OfType(1).size() == 1; }));
  EXPECT_EQ(peer.OfType(1)[0], Accepted("tovik_r1", 72, 510, 1, "Bob", "c2").Body());
  ASSERT_EQ(m->GetScene()->GetCarCount(), 2);
  RCar* remote = m->GetScene()->FindCarByID(510);
  ASSERT_NE(remote, nullptr);
  EXPECT_TRUE(remote->GetFlags() & RCar::NETWORK_CAR);
  EXPECT_EQ(remote->clientId, 72);

  struct Case {
    const char* what;
    Bytes request;
    Bytes answer;
  } cases[] = {
      {"capped to 1, taken; the first free place lies beyond the track's",
       Request("tovik_r1", 3, 511),
       Refused("Not enough grid positions defined in track to place car.")},
      {"a repeat of an id is answered with its place", Request("tovik_r1", 0, 510),
       Accepted("tovik_r1", 72, 510, 1, "Bob", "c2")},
      {"a path for a car folder", Request("../x", 0, 512),
       Refused("Car folder or setup is not a plain folder name.")},
      {"a car the server lacks", Request("nosuchcar", 0, 513),
       Refused("Car is not installed on the server.")},
      {"an id of the server machine's car", Request("tovik_r1", 1, 500),
       Refused("Object id is owned by another client.")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    peer.received.clear();
    peer.Send(c.request);
    ASSERT_TRUE(RunUntil(peer, [&] { return !peer.OfType(1).empty(); }));
    EXPECT_EQ(peer.OfType(1)[0], c.answer.Body());
  }
  Settle();
  // Refusals reach only the asker, and none of them ended the race.
  EXPECT_EQ(ConsoleCount("Car rejected"), 0);
  EXPECT_EQ(m->GetExitRace(), 0);
  EXPECT_EQ(m->GetScene()->GetCarCount(), 2);
}

TEST_F(RaceServer, MessagesOnlyAServerSendsAreIgnoredFromAClient) {
  ASSERT_TRUE(Join(peer));
  const int state = m->GetRace()->GetState();
  Bytes command;
  command.u8(13).str("trigger lights");
  Bytes batch;
  batch.u8(17).i32(10).i32(900).i32(3);
  Bytes grid;
  grid.u8(15).i32(1).i32(500);
  Bytes remove;
  remove.u8(6).u8(0);
  for (const Bytes* b : {&command, &batch, &grid, &remove})
    peer.Send(*b);
  peer.Send(Accepted("tovik_r1", 72, 900, 1, "Eve", "c9"));
  Settle(500);
  EXPECT_EQ(m->GetRace()->GetState(), state);
  EXPECT_EQ(net->GetObjectIdBatch(), 500);
  EXPECT_EQ(m->GetScene()->GetCarCount(), 1);
  EXPECT_EQ(m->GetScene()->FindCarByID(900), nullptr);
  EXPECT_FALSE(m->GetRace()->GetFlags() & RRace::FLAG_NEXT_GRID_KNOWN);
}

TEST_F(RaceServer, CarStatesCountOnlyFromTheCarsOwnerAndOnlyWhenWhole) {
  ASSERT_TRUE(peer.Connect(port, Pump()));
  peer.Send(Request("tovik_r1", 1, 510));
  ASSERT_TRUE(RunUntil(peer, [&] { return m->GetScene()->GetCarCount() == 2; }));
  RCar* own = m->GetScene()->FindCarByID(500);
  RCar* remote = m->GetScene()->FindCarByID(510);
  ASSERT_TRUE(own && remote);
  const DVector3 ownBefore = own->GetBody()->position;

  // A second client sees what the server relays.
  RawPeer watcher;
  ASSERT_TRUE(Join(watcher));
  peer.Send(CarState(500, 123, 1), false);
  peer.Send(CarState(510, 42, 3), false);
  ASSERT_TRUE(RunUntil(peer, [&] { return remote->GetNetState().position.x == 42; }));
  EXPECT_FLOAT_EQ(remote->GetNetState().velocity.x, 3);
  EXPECT_EQ(own->GetBody()->position.x, ownBefore.x);
  // Only the owner's state went on, its bytes unchanged but for the time (a state of car 500
  // passed on would have come first).
  ASSERT_TRUE(RunUntil(watcher, [&] { return !watcher.OfType(4).empty(); }));
  ASSERT_EQ(watcher.OfType(4).size(), 1u);
  EXPECT_EQ(watcher.OfType(4)[0], CarState(510, 42, 3).Body());

  Bytes nan = CarState(510, NAN, 3);
  Bytes huge = CarState(510, 7, INFINITY);
  Bytes cut = CarState(510, 8, 3);
  cut.b.pop_back();
  Bytes flipped = CarState(510, 9, 3, 0.0f);
  for (const Bytes* b : {&nan, &huge, &cut, &flipped})
    peer.Send(*b, false);
  Settle(400);
  EXPECT_FLOAT_EQ(remote->GetNetState().position.x, 42);
  EXPECT_FLOAT_EQ(remote->GetNetState().velocity.x, 3);
}

TEST_F(RaceServer, AChatLineIsPrintedOnceUnderTheSendersName) {
  ASSERT_TRUE(peer.Connect(port, Pump()));
  peer.Send(Request("tovik_r1", 1, 510));
  ASSERT_TRUE(RunUntil(peer, [&] { return m->GetScene()->GetCarCount() == 2; }));
  // The line claims to come from the server machine's player.
  Bytes chat;
  chat.u8(12).i32(71).str("hello all");
  peer.Send(chat);
  ASSERT_TRUE(RunUntil(peer, [&] { return ConsoleCount("says: hello all") > 0; }));
  // A while longer for a second print.
  Settle(500);
  EXPECT_EQ(ConsoleCount("Bob says: hello all"), 1);
  EXPECT_EQ(ConsoleCount("Ann says"), 0);
}

TEST_F(RaceServer, AChatLineTypedAtTheConsoleGoesToTheClients) {
  ASSERT_TRUE(Join(peer));
  RConsole* c = m->GetConsole();
  auto key = [&](int code) {
    QEvent e;
    e.type = QEVENT_KEY_PRESS;
    e.code = code;
    c->HandleKey(&e);
  };
  c->StartInput(1);
  for (char ch : std::string("HI ALL"))
    key(ch);
  key(13);
  ASSERT_TRUE(RunUntil(peer, [&] { return !peer.OfType(12).empty(); }));
  Bytes chat;
  chat.u8(12).i32(net->GetOwnClientId()).str("hi all");
  EXPECT_EQ(peer.OfType(12)[0], chat.Body());
  EXPECT_EQ(c->GetLines().back(), "? hi all") << "the line stays on screen";
}

TEST_F(RaceServer, ALeavingClientsCarsGoFromTheRace) {
  {
    RawPeer other;
    ASSERT_TRUE(other.Connect(port, Pump()));
    other.Send(Request("tovik_r1", 1, 510));
    ASSERT_TRUE(RunUntil(other, [&] { return m->GetScene()->GetCarCount() == 2; }));
    enet_peer_disconnect_now(other.peer, 0);
    other.peer = nullptr;
  }
  ASSERT_TRUE(RunUntil(peer, [&] { return m->GetScene()->GetCarCount() == 1; }));
  EXPECT_EQ(ConsoleCount("Client 72 disconnects."), 1);
  EXPECT_EQ(m->GetScene()->FindCarByID(510), nullptr);
  EXPECT_EQ(net->GetClientInfoCount(), 1);
}

}  // namespace

namespace {

// Reads (type, id, int value) records up to the end mark from a message 23 body.
std::vector<std::array<int, 3>> IntRecords(const std::vector<std::uint8_t>& body) {
  std::vector<std::array<int, 3>> out;
  auto at = [&](size_t i) {
    std::int32_t v = 0;
    std::memcpy(&v, body.data() + i, 4);
    return v;
  };
  for (size_t i = 1; i + 4 <= body.size();) {
    const int type = at(i);
    if (type == -1) break;
    out.push_back({type, at(i + 4), at(i + 8)});
    i += 12;
  }
  return out;
}

TEST_F(RaceServer, SharedVariablesTravelOnceAndTheirTrafficStops) {
  ASSERT_TRUE(Join(peer));
  RScriptManager* scripts = m->GetScripts();
  ASSERT_NE(scripts, nullptr);
  RMessage* protocol = net->GetMessageHandler();
  scripts->SetShared(QSCRIPT_TYPE_INT, 5, 42, true);
  // The scene sends every step; only the first step has something to send.
  for (int i = 0; i < 20; i++)
    protocol->OutSharedVariables(true);
  // The first message, then a while for any that should not follow.
  ASSERT_TRUE(RunUntil(peer, [&] { return !peer.OfType(23).empty(); }));
  Settle();
  auto shared = peer.OfType(23);
  ASSERT_EQ(shared.size(), 1u);
  EXPECT_EQ(IntRecords(shared[0]), (std::vector<std::array<int, 3>>{{QSCRIPT_TYPE_INT, 5, 42}}));

  // A client's change reaches the server and goes on from there, once.
  peer.received.clear();
  Bytes in;
  in.u8(23).i32(QSCRIPT_TYPE_INT).i32(6).i32(7).i32(-1);
  peer.Send(in);
  int v = 0;
  ASSERT_TRUE(RunUntil(
      peer, [&] { return scripts->GetSharedVariables()->GetVariable(QSCRIPT_TYPE_INT, 6, &v); }));
  EXPECT_EQ(v, 7);
  for (int i = 0; i < 20; i++)
    protocol->OutSharedVariables(true);
  ASSERT_TRUE(RunUntil(peer, [&] { return !peer.OfType(23).empty(); }));
  Settle();
  shared = peer.OfType(23);
  ASSERT_EQ(shared.size(), 1u);
  EXPECT_EQ(IntRecords(shared[0]), (std::vector<std::array<int, 3>>{{QSCRIPT_TYPE_INT, 6, 7}}));
}

TEST_F(RaceServer, SharedVariablesThatDoNotFitGoInWholeRecordsOverSeveralMessages) {
  ASSERT_TRUE(Join(peer));
  RScriptManager* scripts = m->GetScripts();
  const qstring text(std::string(100, 'x').c_str());
  for (int id = 0; id < 40; id++)
    scripts->SetShared(QSCRIPT_TYPE_STRING, id, text, true);
  net->GetMessageHandler()->OutSharedVariables(true);
  // Until the records of all 40 are in, then a while for any beyond them.
  ASSERT_TRUE(RunUntil(peer, [&] {
    size_t bytes = 0;
    for (const auto& body : peer.OfType(23))
      bytes += body.size() > 5 ? body.size() - 5 : 0;
    return bytes >= 40 * 110;
  }));
  Settle();
  const auto shared = peer.OfType(23);
  ASSERT_GE(shared.size(), 2u);
  int records = 0;
  for (const auto& body : shared) {
    // type char, then records of 4 + 4 + 2 + 100 bytes, then the end mark.
    ASSERT_EQ((body.size() - 1 - 4) % 110, 0u) << body.size();
    std::int32_t end = 0;
    std::memcpy(&end, body.data() + body.size() - 4, 4);
    EXPECT_EQ(end, -1);
    records += static_cast<int>((body.size() - 5) / 110);
  }
  EXPECT_EQ(records, 40);
}

}  // namespace

namespace {

// A TCP listener in Python that keeps the bytes of the one connection it takes.
class PythonListener {
 public:
  PythonListener() {
    TempDir::WriteFile("listen.py",
                       "import socket, sys\n"
                       "s = socket.socket()\n"
                       "s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
                       "s.bind(('127.0.0.1', 0))\n"
                       "s.listen(1)\n"
                       "open('port.txt.part', 'w').write(str(s.getsockname()[1]))\n"
                       "import os; os.rename('port.txt.part', 'port.txt')\n"
                       "s.settimeout(20)\n"
                       "c, _ = s.accept()\n"
                       "c.settimeout(5)\n"
                       "data = b''\n"
                       "while True:\n"
                       "    b = c.recv(4096)\n"
                       "    if not b: break\n"
                       "    data += b\n"
                       "open('got.bin.part', 'wb').write(data)\n"
                       "os.rename('got.bin.part', 'got.bin')\n");
    const char* argv[] = {"/usr/bin/python3", "listen.py", nullptr};
    EXPECT_EQ(osSpawn("/usr/bin/python3", argv, &pid), 0);
    for (int i = 0; i < 500 && !std::filesystem::exists("port.txt"); i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    port = std::atoi(TempDir::ReadFile("port.txt").c_str());
  }
  ~PythonListener() {
    // Only a child not yet waited for: its pid is still ours.
    if (pid <= 0 || reaped) return;
    int code = 0;
    if (!osWaitProcess(pid, 0, &code)) {
      kill(pid, SIGKILL);
      osWaitProcess(pid, 5000, &code);
    }
  }
  // What arrived, once the connection closed.
  std::string Received() {
    int code = 0;
    reaped = osWaitProcess(pid, 20000, &code);
    return TempDir::ReadFile("got.bin");
  }
  int pid = 0;
  int port = 0;
  bool reaped = false;
};

TEST(ListServer, APublicRaceSendsItsRequestLineAloneForEveryNewCar) {
  TempDir dir;
  PythonListener listener;
  ASSERT_GT(listener.port, 0);
  nettest::WriteRaceFolder(2);
  const int port = nettest::FreeUdpPort();
  TempDir::WriteFile("tovik.ini",
                     "multiplayer\n{\n  enable=1\n  server=localhost\n  port=" +
                         std::to_string(port) +
                         "\n  timeout_connect=3000\n  internet\n  {\n    public=1\n"
                         "    listserver=127.0.0.1\n    listserver_port=" +
                         std::to_string(listener.port) +
                         "\n  }\n}\nrace\n{\n  track=flat\n  car=tovik_r1\n}\n");
  auto m = std::make_unique<RManager>(0);
  ASSERT_TRUE(m->Create());
  ASSERT_TRUE(m->LoadTrack("flat"));
  ASSERT_TRUE(m->GetNetwork()->ConnectToServer());
  m->GetRace()->RequestAllCarsToEnter();
  RawPeer idle;
  ASSERT_TRUE(idle.Run(10000, [&] { m->GetNetwork()->Handle(); },
                       [&] { return m->GetScene()->GetCarCount() == 1; }));
  // No version, no line end, no headers; the track's name as the value.
  EXPECT_EQ(listener.Received(), "GET /tovikcs/status.php?cars=1&track=Flat");
}

// A listener whose queue is full drops further connection attempts unanswered: the notice
// gives up at its deadline instead of hanging the race.
TEST(ListServer, AListServerThatDoesNotAnswerIsGivenUpAtTheDeadline) {
  TempDir dir;
  MessageLines lines;
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(listener, 0), 0);
  socklen_t n = sizeof a;
  getsockname(listener, reinterpret_cast<sockaddr*>(&a), &n);
  std::vector<int> fillers;
  for (int i = 0; i < 4; i++) {
    const int f = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    connect(f, reinterpret_cast<sockaddr*>(&a), sizeof a);
    fillers.push_back(f);
  }
  TempDir::WriteFile("tovik.ini", "multiplayer\n{\n  internet\n  {\n    listserver=127.0.0.1\n"
                                  "    listserver_port=" + std::to_string(ntohs(a.sin_port)) +
                                  "\n  }\n}\n");
  QInfo ini("tovik.ini");
  RNetwork network(nullptr, &ini);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(network.NotifyListServer());
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_LT(took, std::chrono::milliseconds(RNetwork::kListServerTimeoutMs + 2000));
  EXPECT_TRUE(lines.Has("Can't reach listserver (127.0.0.1)"));
  for (int f : fillers)
    close(f);
  close(listener);
}

}  // namespace

namespace {

// A race client in this process against a server built directly on ENet on another thread:
// the client takes its ids from message 17, and when the server goes its race ends.
TEST(RaceClient, TakesItsIdsAndEndsTheRaceWhenTheServerGoes) {
  TempDir dir;
  nettest::WriteRaceFolder(2);
  const int port = nettest::FreeUdpPort();
  // "127.1" names the loopback address without making this machine the server.
  TempDir::WriteFile("tovik.ini", "multiplayer\n{\n  enable=1\n  server=127.1\n  port=" +
                                      std::to_string(port) +
                                      "\n  timeout_connect=3000\n}\nrace\n{\n  track=flat\n}\n");
  ENetAddress address{};
  address.host = ENET_HOST_ANY;
  address.port = static_cast<enet_uint16>(port);
  ENetHost* server = enet_host_create(&address, 4, 2, 0, 0);
  ASSERT_NE(server, nullptr);
  std::atomic<bool> drop{false}, done{false};
  std::thread serve([&] {
    ENetPeer* client = nullptr;
    bool dropped = false;
    while (!done) {
      ENetEvent e;
      while (enet_host_service(server, &e, 1) > 0) {
        if (e.type == ENET_EVENT_TYPE_CONNECT) {
          client = e.peer;
          Bytes batch;
          batch.u8(17).i32(10).i32(610).i32(0);
          enet_peer_send(client, 0,
                         enet_packet_create(batch.b.data(), batch.b.size(), ENET_PACKET_FLAG_RELIABLE));
        }
        if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
      }
      if (drop && client && !dropped) {
        dropped = true;
        enet_peer_disconnect(client, 0);
      }
    }
  });
  {
    auto m = std::make_unique<RManager>(0);
    ASSERT_TRUE(m->Create());
    ASSERT_TRUE(m->LoadTrack("flat"));
    RNetwork* net = m->GetNetwork();
    ASSERT_FALSE(net->IsServer());
    ASSERT_TRUE(net->ConnectToServer());
    EXPECT_EQ(net->GetObjectIdBatch(), 610);
    EXPECT_EQ(m->GetObjectIdBatch(), 610);
    drop = true;
    for (int i = 0; i < 3000 && !m->GetExitRace(); i++) {
      net->Handle();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_NE(m->GetExitRace(), 0);
    int lines = 0;
    for (const auto& l : m->GetConsole()->GetLines())
      if (l == "Server dropped connection.") lines++;
    EXPECT_EQ(lines, 1);
  }
  done = true;
  serve.join();
  enet_host_destroy(server);
}

}  // namespace

namespace {

// Whether another program could take the port on a loopback address other than 127.0.0.1:
// it can while the race server listens on 127.0.0.1 alone.
bool PortFreeOnOtherLoopback(int port) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(0x7f000002);
  const bool free = bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return free;
}

TEST(RaceServerAddress, ARaceNobodyElseCanJoinListensOnLoopbackOnly) {
  struct Case {
    const char* keys;
    bool loopbackOnly;
  } cases[] = {
      {"", true},
      {"  allow_remote=1\n", false},
      {"  expected_clients=1\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    TempDir dir;
    nettest::WriteRaceFolder(2);
    const int port = nettest::FreeUdpPort();
    TempDir::WriteFile("tovik.ini", "multiplayer\n{\n  enable=1\n  server=localhost\n  port=" +
                                        std::to_string(port) + "\n" + c.keys + "}\n");
    auto m = std::make_unique<RManager>(0);
    ASSERT_TRUE(m->Create());
    ASSERT_TRUE(m->GetNetwork()->IsServer());
    EXPECT_EQ(PortFreeOnOtherLoopback(port), c.loopbackOnly);
  }
}

}  // namespace

namespace {

std::vector<std::string>* debugSink = nullptr;

TEST(RaceConnect, OnlyTheExactLocalNamesMakeAServerAndEveryAttemptIsMade) {
  struct Case {
    const char* server;
    bool isServer;
  } cases[] = {{"localhost", true}, {"127.0.0.1", true}, {"Localhost", false}, {"127.1", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server);
    TempDir dir;
    nettest::WriteRaceFolder(2);
    const int port = nettest::FreeUdpPort();
    TempDir::WriteFile("tovik.ini", "multiplayer\n{\n  enable=1\n  server=" + std::string(c.server) +
                                        "\n  port=" + std::to_string(port) +
                                        "\n  timeout_connect=200\n  connect_attempts=3\n}\n");
    auto m = std::make_unique<RManager>(0);
    ASSERT_TRUE(m->Create());
    EXPECT_EQ(m->GetNetwork()->IsServer(), c.isServer);
    if (c.isServer) continue;
    // Nobody serves that port: three attempts of 200 ms, the persistence line after the first
    // two, then the failure.
    std::vector<std::string> debug;
    debugSink = &debug;
    const QDbgHandler old = qdbg_set_handler([](const char* t) { debugSink->push_back(t); });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(m->GetNetwork()->ConnectToServer());
    const auto took = std::chrono::steady_clock::now() - start;
    qdbg_set_handler(old);
    debugSink = nullptr;
    // Three attempts of 200 ms each, timed by the network's millisecond clock: allow its
    // rounding against the finer steady clock.
    EXPECT_GE(took, std::chrono::milliseconds(595));
    int persistent = 0;
    for (const std::string& l : debug)
      if (l.find("connect attempt failed; be persistent") != std::string::npos) persistent++;
    EXPECT_EQ(persistent, 2);
  }
}

}  // namespace
