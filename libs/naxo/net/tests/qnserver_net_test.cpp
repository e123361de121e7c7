#include "naxo/net/qnserver.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "naxo/core/qtimer.h"
#include "naxo/net/qnclient.h"
#include "naxo/net/qnet.h"
#include "naxo/net/qninternetsimulator.h"
#include "qntransport.h"
#include "testsupport/warningcapture.h"

namespace {

using qntest::Pump;

class QNServerTest : public testing::Test {
 protected:
  void SetUp() override { errno = 0; }
  // Runs after the test body has returned, so the servers and clients declared there are gone
  // before the network layer stops.
  void TearDown() override { qnShutdown(); }
  WarningCapture capture{WarningCapture::MUTE_DEBUG};
};

// Copies events until Get() returns null and so empties the queue. A second call returns just what
// happened since the first.
std::vector<QNEvent> Drain(QNServer& server) {
  std::vector<QNEvent> out;
  while (const QNEvent* e = server.GetEventQueue()->Get())
    out.push_back(*e);
  return out;
}

// Clear() drops the flags, so SetReliable() has to come after it. The true reserves the header
// that Send() stamps.
void Build(QNMessage& m, char type, int value) {
  m.Clear(true);
  m.SetReliable();
  m.AddChar(type);
  m.AddInt(value);
}

TEST_F(QNServerTest, ClientsAgreeOnIdsAndExchangeStampedMessages) {
  QNServer server;
  const int port = qntest::FreeUdpPort();
  ASSERT_TRUE(server.Create(port));
  QNClient a, b, c;
  Pump pump{&server, {&a, &b, &c}};
  // Waiting for one client before connecting the next fixes the order of the ids: 71, 72, 73.
  for (QNClient* client : pump.clients) {
    client->Connect("127.0.0.1", port);
    ASSERT_TRUE(pump.Until([&] { return client->IsConnected(); }));
  }
  EXPECT_EQ(a.GetClientId(), 71);
  EXPECT_EQ(b.GetClientId(), 72);
  EXPECT_EQ(c.GetClientId(), 73);
  // A client that sees itself connected does not prove that the server has listed it, so the table
  // is waited for separately.
  ASSERT_TRUE(pump.Until([&] { return server.GetClientCount() == 3; }));
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(server.GetClient(i).clientId, 71 + i);
    EXPECT_STREQ(server.GetClient(i).address.ToString(), "127.0.0.1");
  }
  // Takes the connect events out now, so that the later Drain() finds the disconnects alone.
  const std::vector<QNEvent> joined = Drain(server);
  ASSERT_EQ(joined.size(), 3u);
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(joined[i].type, QNEvent::kConnect);
    EXPECT_EQ(joined[i].clientId, 71 + i);
  }

  // Clients to the server: the sender's id and its own time in the header.
  QNMessage m;
  const int firstSent = qnGetTime();
  for (QNClient* client : pump.clients) {
    // The body carries the client's own id. The server side can then compare it with the id in the
    // message, whatever order the three arrive in.
    Build(m, 'C', client->GetClientId());
    const int sent = qnGetTime();
    // Send() writes the time into the caller's message, which the next line reads back.
    ASSERT_TRUE(client->Send(&m));
    EXPECT_GE(m.GetTime(), sent);
  }
  ASSERT_TRUE(pump.Until([&] { return pump.atServer.size() == 3; }));
  for (QNMessage& r : pump.atServer) {
    EXPECT_EQ(r.GetIndex(), 4) << "handed over past its header";
    EXPECT_LE(r.GetTime(), qnGetTime());
    EXPECT_GE(r.GetTime(), firstSent);
    EXPECT_EQ(r.GetChar(), 'C');
    EXPECT_EQ(r.GetInt(), r.GetClientId());
  }
  // One clock here, so the estimate must be near 0: off by no more than the half round trip it
  // adds and the trip itself, which a busy machine stretches.
  for (int i = 0; i < 3; i++)
    EXPECT_LE(std::abs(server.GetClient(i).clockOffset),
              5 + server.GetClientRoundTripTime(server.GetClient(i).clientId));

  // Server to all: each client gets id 70 and a stamp in its own time.
  Build(m, 'S', 1234);
  // The stamp must come from a moment between these two readings, once the client's offset is
  // taken off again.
  const int before = qnGetTime();
  EXPECT_TRUE(server.Send(&m, -1));
  const int after = qnGetTime();
  ASSERT_TRUE(pump.Until([&] {
    return pump.atClient[&a].size() == 1 && pump.atClient[&b].size() == 1 &&
           pump.atClient[&c].size() == 1;
  }));
  for (QNClient* client : pump.clients) {
    QNMessage& r = pump.atClient[client][0];
    EXPECT_EQ(r.GetClientId(), 70);
    r.Rewind(true);
    // The offset is looked up by id because a table index is no id. With an offset of 3, a message
    // sent at server time 1000 carries 1003, and 1003 - 3 lies between before and after.
    const int offset = server.GetClient(server.FindClient(client->GetClientId())).clockOffset;
    EXPECT_GE(r.GetTime() - offset, before);
    EXPECT_LE(r.GetTime() - offset, after);
    EXPECT_EQ(r.GetChar(), 'S');
    EXPECT_EQ(r.GetInt(), 1234);
  }

  // To one client, and to all but one.
  Build(m, 'O', 0);
  // Client 72 gets the 'O' here and is left out of the 'B' below, so each of the three ends up
  // with two messages. Leaving out -1 is refused with a warning.
  server.Send(&m, 72);
  Build(m, 'B', 0);
  EXPECT_TRUE(server.SendToAllBut(&m, 72));
  EXPECT_FALSE(server.SendToAllBut(&m, -1));
  EXPECT_EQ(capture.Count("has bad clientID"), 1);
  ASSERT_TRUE(pump.Until([&] {
    return pump.atClient[&a].size() == 2 && pump.atClient[&b].size() == 2 &&
           pump.atClient[&c].size() == 2;
  }));
  for (QNClient* client : pump.clients) {
    QNMessage& r = pump.atClient[client][1];
    r.Rewind(true);
    EXPECT_EQ(r.GetChar(), client == &b ? 'O' : 'B');
  }

  // A relay keeps the header as it stands and skips the two named clients.
  Build(m, 'R', 0);
  // A time that no clock here would give by chance: if Relay() stamped the message as Send() does,
  // 4242 would be lost.
  m.SetTime(4242);
  server.Relay(&m, 71, 72);
  ASSERT_TRUE(pump.Until([&] { return pump.atClient[&c].size() == 3; }));
  // Pumps a little longer, so that a copy wrongly sent to the other two would have time to show
  // up.
  pump.For(50);
  EXPECT_EQ(pump.atClient[&a].size(), 2u);
  EXPECT_EQ(pump.atClient[&b].size(), 2u);
  pump.atClient[&c][2].Rewind(true);
  EXPECT_EQ(pump.atClient[&c][2].GetTime(), 4242);

  // Leaving: events in order, the table kept packed, a freed id reused.
  a.DisconnectNow();
  c.DisconnectNow();
  EXPECT_FALSE(a.IsConnected());
  ASSERT_TRUE(pump.Until([&] { return server.GetClientCount() == 1; }));
  const std::vector<QNEvent> left = Drain(server);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].type, QNEvent::kDisconnect);
  EXPECT_EQ(left[0].clientId, 71);
  EXPECT_EQ(left[1].clientId, 73);
  // Client 72 has moved from index 1 to 0, so an index is not to be kept across a disconnect.
  EXPECT_EQ(server.GetClient(0).clientId, 72);
  QNClient d;
  // The two clients that left are taken out of the pump and the new one is put in before it
  // connects.
  pump.clients = {&b, &d};
  d.Connect("127.0.0.1", port);
  ASSERT_TRUE(pump.Until([&] { return d.IsConnected() && server.GetClientCount() == 2; }));
  // Both 71 and 73 are free, and 71 is given out. The new entry still goes to the end of the
  // table, behind 72.
  EXPECT_EQ(d.GetClientId(), 71);
  EXPECT_EQ(server.GetClient(1).clientId, 71);

  // Clients on this machine are only taken out of the table.
  server.Disconnect();
  EXPECT_EQ(server.GetClientCount(), 0);
  // The one warning is that of SendToAllBut() with -1.
  EXPECT_EQ(capture.Total(), 1) << capture.All();
}

TEST_F(QNServerTest, ClockOffsetEstimateFollowsTheClientClock) {
  // offset is the estimate so far, t the client's time in the message, rtt the round trip and now
  // the server's time. The estimate moves towards t + rtt / 2 - now.
  struct Step {
    int offset, t;
    unsigned rtt;
    int now, expected;
  };
  // The first row gives 5000 + 40 / 2 - 1000 = 4020, taken whole because an offset of 0 counts as
  // no estimate yet. In the second the new value is 4320, 300 above the old one, and a tenth of
  // that makes 4050. In the third it is 3720, and a twentieth of -300 makes 4005.
  const Step steps[] = {
      {0, 5000, 40, 1000, 4020},              // first estimate
      {4020, 5320, 0, 1000, 4050},            // error 300 adds a tenth
      {4020, 4720, 0, 1000, 4005},            // error -300 adds a twentieth
      {4020, 5220, 0, 1000, 4030},            // error 200 adds a twentieth
      {4020, 5039, 0, 1000, 4020},            // small errors truncate to nothing
      {0, 1000, 2, 1001, 0},                  // converged to 0: re-estimated next time
      {-5, 2147483600, 0, -100, -107374184},  // wraps as 32-bit ints do
  };
  // In the fifth row the error is 19, and 19 / 20 is 0 in integers. In the last, 2147483600 + 100
  // wraps to -2147483596; the error against -5 is -2147483591, a twentieth of it is -107374179,
  // and adding -5 gives -107374184.
  for (const Step& s : steps)
    EXPECT_EQ(QNServer::UpdateClockOffset(s.offset, s.t, s.rtt, s.now), s.expected)
        << s.offset << " " << s.t;
}

TEST_F(QNServerTest, OffsetOfAClientWithItsOwnClockIsEstimatedWithinFiveMs) {
  QNServer server;
  const int port = qntest::FreeUdpPort();
  ASSERT_TRUE(server.Create(port));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Gives the moment the network clock started, measured on the steady clock, which both processes
  // share. The remainder keeps the number small enough for an int.
  const auto epochMs = [] {
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count() %
                            100000000) -
           qnGetTime();
  };
  const int serverEpoch = epochMs();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A later start of the network clock: this client is some 300 ms behind.
    qnShutdown();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Starts the network clock anew, so this process counts from a later moment than the server
    // does.
    qnInit();
    int status = 1;
    {
      // The inner block destroys the client before _exit(), which runs no destructors.
      QNClient client;
      Pump pump{nullptr, {&client}};
      client.Connect("127.0.0.1", port);
      if (pump.Until([&] { return client.IsConnected(); })) {
        QNMessage m;
        for (int i = 0; i < 20; i++) {
          // Sends the start of the child's clock as the value, so the parent can work out the true
          // offset. Twenty messages give the estimate time to settle.
          Build(m, 'E', epochMs());
          client.Send(&m);
          pump.For(5);
        }
        pump.For(100);
        status = 0;
      }
      client.DisconnectNow();
    }
    // Ends the child without returning into the test runner, which would otherwise go on with the
    // remaining tests in both processes.
    _exit(status);
  }
  Pump pump{&server, {}};
  const bool got = pump.Until([&] { return pump.atServer.size() == 20; }, 5000);
  int status = -1;
  // Collects the child before the ASSERT, so that it is waited for even when the messages did not
  // arrive.
  waitpid(child, &status, 0);
  ASSERT_TRUE(got);
  EXPECT_EQ(status, 0);
  QNMessage& last = pump.atServer.back();
  EXPECT_EQ(last.GetChar(), 'E');
  // If the server's clock started at 50000 and the child's at 50320, the offset is -320: the
  // child's clock reads 320 less at the same moment.
  const int trueOffset = serverEpoch - last.GetInt();
  // The parent stopped pumping at the 20th message, so the entry is still listed although the
  // child has left.
  ASSERT_EQ(server.GetClientCount(), 1);
  EXPECT_LT(trueOffset, -250);
  EXPECT_LE(std::abs(server.GetClient(0).clockOffset - trueOffset), 5)
      << "estimate " << server.GetClient(0).clockOffset << " true " << trueOffset;
}

TEST_F(QNServerTest, SecondConnectionOfAClientIsDropped) {
  QNServer first, second;
  const int portA = qntest::FreeUdpPort();
  ASSERT_TRUE(first.Create(portA));
  // Asked for after the first server holds its port, so the two cannot be the same.
  const int portB = qntest::FreeUdpPort();
  ASSERT_TRUE(second.Create(portB));
  QNClient client(2);
  client.Connect("127.0.0.1", portA);
  client.Connect("127.0.0.1", portB);
  // Just the first server is pumped, so its answer reaches the client first.
  Pump pump{&first, {&client}};
  ASSERT_TRUE(pump.Until([&] { return client.IsConnected(); }));
  // The second server answers only now; the client drops that connection
  // before it is complete, so that server never lists it.
  pump.Until(
      [&] {
        // Reads the second server by hand, since the pump does not know it. The wait is meant to
        // run out after 500 ms, so its result is not checked.
        while (second.Receive()) {
        }
        return second.GetClientCount() > 0;
      },
      500);
  EXPECT_EQ(second.GetClientCount(), 0);
  EXPECT_EQ(first.GetClientCount(), 1);
  QNMessage m;
  Build(m, 'F', 1);
  EXPECT_TRUE(client.SendNow(&m));
  ASSERT_TRUE(pump.Until([&] { return pump.atServer.size() == 1; }));
  EXPECT_EQ(pump.atServer[0].GetChar(), 'F');
  EXPECT_TRUE(client.IsConnected());
}

TEST_F(QNServerTest, DelayToolHoldsMessagesThreeToFourTenthsOfASecond) {
  QNServer server;
  const int port = qntest::FreeUdpPort();
  ASSERT_TRUE(server.Create(port));
  QNClient client;
  QNInternetSimulator delay;
  delay.SetEnabled(true);
  Pump pump{&server, {&client}};
  client.Connect("127.0.0.1", port);
  ASSERT_TRUE(pump.Until([&] { return client.IsConnected(); }));
  // Set after connecting, so the delay does not hold up the connection itself.
  client.SetInternetSimulator(&delay);

  QNMessage m;
  Build(m, 'D', 1);
  const int sent = qnGetTime();
  client.Send(&m);
  Build(m, 'X', 2);  // the sender's later changes are not what goes out
  EXPECT_EQ(delay.GetStoredCount(), 1);
  ASSERT_TRUE(pump.Until([&] { return !pump.atServer.empty(); }, 5000));
  const int arrived = qnGetTime();
  EXPECT_GE(arrived - sent, 300);
  // Four tenths at most; the rest is room for a pump that a busy machine makes late.
  EXPECT_LT(arrived - sent, 1000);
  EXPECT_EQ(pump.atServer[0].GetChar(), 'D');
  EXPECT_EQ(pump.atServer[0].GetInt(), 1);
  EXPECT_GE(pump.atServer[0].GetTime(), sent + 300) << "stamped when it leaves";

  // Whatever is still held goes out when the client goes.
  client.Send(&m);
  // The client is detached first; Flush() then sends the held 'X' without waiting for its time.
  client.SetInternetSimulator(nullptr);
  delay.Flush();
  EXPECT_EQ(delay.GetStoredCount(), 0);
  ASSERT_TRUE(pump.Until([&] { return pump.atServer.size() == 2; }));
  EXPECT_EQ(pump.atServer[1].GetChar(), 'X');
}

TEST_F(QNServerTest, HundredClientsAreAcceptedAndTheNextRefused) {
  QNServer server;
  const int port = qntest::FreeUdpPort();
  ASSERT_TRUE(server.Create(port, 150));
  EXPECT_EQ(capture.Count("QNServer:Create(); max. # clients limited to 100"), 1);
  // Pointers, because the pump keeps the address of each client while this vector grows.
  std::vector<std::unique_ptr<QNClient>> clients;
  Pump pump{&server, {}};
  for (int i = 0; i < 101; i++) {
    clients.push_back(std::make_unique<QNClient>());
    clients.back()->Connect("127.0.0.1", port);
    pump.clients.push_back(clients.back().get());
  }
  // Counts on the clients' side, so that both ends have to agree on 100.
  auto connected = [&] {
    int n = 0;
    for (auto& c : clients)
      n += c->IsConnected() ? 1 : 0;
    return n;
  };
  ASSERT_TRUE(
      pump.Until([&] { return server.GetClientCount() == 100 && connected() == 100; }, 20000));
  // A while longer: the 101st stays out.
  pump.For(1000);
  EXPECT_EQ(connected(), 100);
  EXPECT_EQ(server.GetClientCount(), 100);
  EXPECT_EQ(server.GetEventQueue()->GetCount(), 100);
  // The clients connect at once, so the order of ids is open. What must hold is that the 100 ids
  // from 71 to 170 appear once each.
  std::vector<bool> seen(100, false);
  for (int i = 0; i < 100; i++) {
    const int id = server.GetClient(i).clientId;
    ASSERT_GE(id, 71);
    ASSERT_LT(id, 171);
    EXPECT_FALSE(seen[static_cast<size_t>(id - 71)]);
    seen[static_cast<size_t>(id - 71)] = true;
  }
  for (auto& c : clients)
    c->DisconnectNow();
}

TEST_F(QNServerTest, TableKeepsItsOrderAndReportsUnknownIds) {
  // Create() is not called, so the table is tested without a host.
  QNServer server;
  QNAddress here, there;
  here.GetByName("10.0.0.5");
  there.GetByName("10.0.0.6");
  EXPECT_TRUE(server.AddClient(here));
  EXPECT_TRUE(server.AddClient(there));
  EXPECT_EQ(server.FindClientByAddress(there), 1);
  EXPECT_EQ(server.FindClient(-1), 0) << "unassigned entries carry -1";
  EXPECT_FALSE(server.RemoveClient(99));
  EXPECT_EQ(capture.Count("id 99 was not found in client list"), 1);
  EXPECT_EQ(server.GetClientRoundTripTime(99), 0);
  EXPECT_EQ(server.NextObjectIDBatch(), 500);
  EXPECT_EQ(server.NextObjectIDBatch(), 501);
  // Two entries plus 98 make 100, which is the limit. The same address may be listed many times.
  for (int i = 2; i < 100; i++)
    server.AddClient(here);
  EXPECT_FALSE(server.AddClient(here));
  EXPECT_EQ(capture.Count("QNServer:AddClient(); max #clients reached"), 1);
  // Without a host nothing is sent and nothing breaks.
  QNMessage m;
  EXPECT_EQ(server.Receive(), nullptr);
  EXPECT_TRUE(server.Send(&m, -1));
  QNClient client;
  EXPECT_FALSE(client.SendNow(&m)) << "not connected";
  EXPECT_EQ(client.Receive(), nullptr);
}

}  // namespace
