// The statistics client against Python's http.server, which records every request and
// answers with canned replies: the URL of every command under each extension and path
// setting, values that must travel encoded coming back whole through parse_qsl, the parsing
// of replies, a failed request and a used-up time limit. Then the network form over ENet,
// with its 3 s waits.
#include "sim/net/rstatsclient.h"

#include <enet/enet.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "naxo/core/qinfo.h"
#include "platform/os/osprocess.h"
#include "naxo/net/tests/qntransport.h"
#include "support/netrace.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"

using nettest::Bytes;

namespace {

// Each request adds two lines to requests.txt: the raw path, then its query decoded by parse_qsl
// and written as JSON. The reply is looked up by the file name up to its first dot, less its first
// four characters, so ext_getbestlap.jsp and ext_getbestlap both find getbestlap; a command not in
// the table gets OK. The port file is renamed into place so that a reader never finds it half
// written.
const char* kServer =
    "import http.server, os, json, urllib.parse\n"
    "replies = {\n"
    "  'getlastrace': 'tovik_r1 ring 5000 60000 cup 2 31000 3 1 4',\n"
    "  'getbestdistances': ' '.join(['c1 Ann _ 900 50 a b 7 d', 'c2 Bo%20b Lee 800 40 e f 8 g', 'x']),\n"
    "  'getbestlaps': 'c1 Ann Smith 31000 a b 7 d c2 _ _ 32000 e f 8 g',\n"
    "  'getbestlap': '31000 c1',\n"
    "  'getcustomer': '<customer><firstname>Anna_Maria </firstname><lastname>Lee</lastname></customer>',\n"
    "}\n"
    "class H(http.server.BaseHTTPRequestHandler):\n"
    "    def log_message(self, *a): pass\n"
    "    def do_GET(self):\n"
    "        u = urllib.parse.urlsplit(self.path)\n"
    "        name = os.path.basename(u.path).split('.')[0][4:]\n"
    "        with open('requests.txt', 'a') as f:\n"
    "            f.write(self.path + '\\n')\n"
    "            f.write(json.dumps(urllib.parse.parse_qsl(u.query, keep_blank_values=True)) + '\\n')\n"
    "        if name == 'fail':\n"
    "            self.send_response(500); self.end_headers(); return\n"
    "        body = replies.get(name, 'OK').encode()\n"
    "        self.send_response(200)\n"
    "        self.send_header('Content-Length', str(len(body)))\n"
    "        self.end_headers()\n"
    "        self.wfile.write(body)\n"
    "s = http.server.ThreadingHTTPServer(('127.0.0.1', 0), H)\n"
    "open('port.part', 'w').write(str(s.server_address[1]))\n"
    "os.rename('port.part', 'port.txt')\n"
    "s.serve_forever()\n";

class StatsHTTP : public ::testing::Test {
 protected:
  void SetUp() override {
    server = std::make_unique<qntest::PythonServer>(kServer);
    port = server->port;
    ASSERT_GT(port, 0);
  }
  // The extra text goes in just before the closing brace, so it has to be whole lines that each
  // end in a line break, or be empty.
  void Load(RStatsClient* c, const std::string& extra) {
    TempDir::WriteFile("tovik.ini", "statsclient\n{\n  enable=1\n  host=127.0.0.1\n  port_http=" +
                                        std::to_string(port) + "\n" + extra + "}\n");
    QInfo ini("tovik.ini");
    c->Load(&ini, "statsclient");
  }
  // The request lines and their decoded queries, and forgets them.
  std::string Take() {
    std::string r = TempDir::ReadFile("requests.txt");
    // Without the removal the next Take would return these requests again. Removing a file that is
    // not there is no error, so Take also works when nothing was asked.
    std::filesystem::remove("requests.txt");
    return r;
  }

  // Declared before the server so that it is destroyed after it: the server's process still has
  // its folder while it is being stopped.
  TempDir dir;
  std::unique_ptr<qntest::PythonServer> server;
  int port = 0;
};

TEST_F(StatsHTTP, EveryCommandHasItsURLUnderEachSetting) {
  struct Case {
    const char* settings;
    const char* path;
  } cases[] = {
      {"", "/tovikstats/ext_getcustomer.jsp?cid=7"},
      {"  extension=0\n", "/tovikstats/ext_getcustomer?cid=7"},
      {"  extension=php\n  http_path=stats\n", "/stats/ext_getcustomer.php?cid=7"},
  };
  for (const Case& c : cases) {
    // A fresh client for each case, so no setting carries over from the one before.
    RStatsClient s;
    Load(&s, c.settings);
    RStatsCustomer customer;
    s.GetCustomer("7", &customer);
    // The compared piece is one character longer than the path and must end in the line break, so
    // a URL with anything after cid=7 fails too.
    EXPECT_EQ(Take().substr(0, std::strlen(c.path) + 1), std::string(c.path) + "\n") << c.settings;
  }
  RStatsClient s;
  Load(&s, "");
  RStatsResult r;
  r.cid = "c1";
  r.car = "tovik_r1";
  r.track = "ring";
  r.competitionId = "cup";
  r.distance = 5000;
  r.bestLap = 31000;
  r.time = 60000;
  r.laps = 12;
  s.AddResult(r);
  RStatsResult last;
  s.GetLastRace("c1", &last);
  EXPECT_EQ(s.GetBestLap("cup", "c1", "tovik_r1", "ring"), 31000);
  RStatsBestLaps laps;
  // Asks for 80 rows, but the request below carries n=50: the count is capped. The empty car and
  // start date are left out of the URL rather than sent without a value.
  s.GetBestLaps(80, "cup", "", "ring", "", &laps);
  RStatsBestDistances distances;
  // One call makes three requests: the list itself, then a getbestlap for each of its two rows, c1
  // and c2. Those are the last two lines expected below.
  s.GetBestDistances(50, "cup", "tovik_r1", "ring", "2026-01-01", &distances);
  std::string lines;
  std::istringstream in(Take());
  std::string line;
  // Even lines hold the raw paths, odd ones the decoded queries, which this test does not need.
  for (int i = 0; std::getline(in, line); i++)
    if (i % 2 == 0) lines += line + "\n";
  const std::string b = "/tovikstats/ext_";
  // The order is that of the calls above. The result's penalty, heat and level were never set and
  // still travel, as 0.
  EXPECT_EQ(lines,
            b + "addraceresult.jsp?cid=c1&car=tovik_r1&track=ring&competition_id=cup&distance=5000"
                "&bestlap=31000&time_driven=60000&penalty=0&laps=12&heat=0&level=0\n" +
                b + "getlastrace.jsp?cid=c1\n" + b +
                "getbestlap.jsp?car=tovik_r1&track=ring&competition_id=cup&cid=c1\n" + b +
                "getbestlaps.jsp?&n=50&track=ring&competition_id=cup\n" + b +
                "getbestdistances.jsp?n=50&track=ring&competition_id=cup&car=tovik_r1"
                "&start_date=2026-01-01\n" +
                b + "getbestlap.jsp?car=tovik_r1&track=ring&competition_id=cup&cid=c1\n" + b +
                "getbestlap.jsp?car=tovik_r1&track=ring&competition_id=cup&cid=c2\n");
}

TEST_F(StatsHTTP, ValuesTravelEncodedAndArriveWhole) {
  RStatsClient s;
  Load(&s, "");
  RStatsResult r;
  // Sent as it is, the & would end the value early and give parse_qsl a further pair; the # in the
  // track would cut off the rest of the query.
  r.cid = "a&b=c d%";
  r.car = "x/y";
  r.track = "\xc3\xbc#?";
  r.competitionId = "cup";
  s.AddResult(r);
  const std::string got = Take();
  EXPECT_NE(got.find("[[\"cid\", \"a&b=c d%\"], [\"car\", \"x/y\"], [\"track\", \"\\u00fc#?\"], "
                     "[\"competition_id\", \"cup\"]"),
            std::string::npos)
      << got;
}

TEST_F(StatsHTTP, RepliesAreTakenApart) {
  RStatsClient s;
  Load(&s, "");
  RStatsResult last;
  // The reply's words are, in order, car, track, distance, time, competition, penalty, best lap,
  // laps, level and heat. Level comes before heat here, while addraceresult sends heat first.
  s.GetLastRace("c1", &last);
  EXPECT_STREQ(last.car.cstr(), "tovik_r1");
  EXPECT_STREQ(last.track.cstr(), "ring");
  EXPECT_EQ(last.distance, 5000);
  EXPECT_EQ(last.time, 60000);
  EXPECT_STREQ(last.competitionId.cstr(), "cup");
  EXPECT_EQ(last.penalty, 2);
  EXPECT_EQ(last.bestLap, 31000);
  EXPECT_EQ(last.laps, 3);
  EXPECT_EQ(last.level, 1);
  EXPECT_EQ(last.heat, 4);

  // 19 words: two rows of 9, the last word left over; "_" is no name, names URL-decoded.
  RStatsBestDistances d;
  s.GetBestDistances(50, "cup", "", "ring", "", &d);
  ASSERT_EQ(d.count, 2);
  EXPECT_STREQ(d.rows[0].name.cstr(), "Ann");
  EXPECT_STREQ(d.rows[1].name.cstr(), "Bo b Lee");
  EXPECT_EQ(d.rows[1].distance, 800);
  // Counted from 0, word 7 of the second row: c2, Bo%20b, Lee, 800, 40, e, f, 8.
  EXPECT_EQ(d.rows[1].word7, 8);
  // The list's reply has no lap time; this one comes from the getbestlap request made for the row,
  // answered with "31000 c1".
  EXPECT_EQ(d.rows[0].bestLap, 31000);

  RStatsBestLaps l;
  // Rows here have 8 words, with the lap time as the fourth, so the 16 words make two rows. With
  // both name words "_", the name is empty.
  s.GetBestLaps(50, "cup", "", "ring", "", &l);
  ASSERT_EQ(l.count, 2);
  EXPECT_STREQ(l.rows[0].name.cstr(), "Ann Smith");
  EXPECT_STREQ(l.rows[1].name.cstr(), "");
  EXPECT_EQ(l.rows[1].bestLap, 32000);

  RStatsCustomer c;
  s.GetCustomer("c1", &c);
  // The underscore becomes a space and the space at the end of the element is dropped.
  EXPECT_STREQ(c.firstName.cstr(), "Anna Maria");
  EXPECT_STREQ(c.lastName.cstr(), "Lee");

  // A failed request (a status of 500) leaves an empty reply and nothing filled.
  RStatsClient failing;
  Load(&failing, "  extension=0\n");
  failing.SendHTTP("fail", "x=1");
  EXPECT_STREQ(failing.GetReply().cstr(), "");
}

TEST_F(StatsHTTP, ATimeLimitEndsTheRequestsAfterItWithoutAsking) {
  RStatsClient s;
  Load(&s, "");
  s.SetTimeLimit(1);
  // Sleeps past the limit so that it is used up before the first request.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  WarningCapture warnings;
  RStatsResult last;
  s.GetLastRace("c1", &last);
  EXPECT_EQ(s.GetBestLap("cup", "c1", "tovik_r1", "ring"), 0);
  EXPECT_EQ(Take(), "");
  // Two requests were held back, but the warning comes once.
  EXPECT_EQ(warnings.Count("RStatsClient:SendHTTP(); time limit reached"), 1) << warnings.All();
  // Lifted, the client asks again.
  s.SetTimeLimit(0);
  EXPECT_EQ(s.GetBestLap("cup", "c1", "tovik_r1", "ring"), 31000);
}

// A statistics server on the network transport, built on ENet on another thread: it answers
// every command line with one string.
TEST(StatsNetwork, ACommandLineGetsItsOneStringReplyAndSilenceIsAWarning) {
  TempDir dir;
  const int port = nettest::FreeUdpPort();
  TempDir::WriteFile("tovik.ini", "statsclient\n{\n  enable=1\n  use_http=0\n  host=127.0.0.1\n"
                                  "  port=" + std::to_string(port) + "\n}\n");
  QInfo ini("tovik.ini");
  RStatsClient s;
  s.Load(&ini, "statsclient");
  ENetAddress address{};
  address.host = ENET_HOST_ANY;
  address.port = static_cast<enet_uint16>(port);
  ENetHost* server = enet_host_create(&address, 4, 2, 0, 0);
  ASSERT_NE(server, nullptr);
  std::atomic<bool> done{false};
  // Written only by the server thread and read only after the join, so it needs no lock.
  std::vector<std::string> lines;
  std::thread serve([&] {
    while (!done) {
      ENetEvent e;
      // Waits at most 1 ms for an event, so the outer loop soon notices done.
      while (enet_host_service(server, &e, 1) > 0) {
        if (e.type != ENET_EVENT_TYPE_RECEIVE) continue;
        // The text begins after the message's 4 leading bytes and the string's 2-byte length. It
        // is copied, so the packet can be destroyed before the answer is chosen.
        const std::string payload(reinterpret_cast<char*>(e.packet->data) + 6,
                                  e.packet->dataLength - 6);
        lines.push_back(payload);
        enet_packet_destroy(e.packet);
        Bytes answer;
        answer.str(payload.rfind("getcustomer", 0) == 0 ? "Anna_Maria" : "31000 c9");
        // ENet copies the bytes into the packet, so the answer may go out of scope at once.
        enet_peer_send(e.peer, 0, enet_packet_create(answer.b.data(), answer.b.size(),
                                                     ENET_PACKET_FLAG_RELIABLE));
      }
    }
  });
  RStatsCustomer c;
  s.GetCustomer("c7", &c);
  EXPECT_STREQ(c.firstName.cstr(), "Anna Maria");
  RStatsBestLaps laps;
  s.GetBestLaps(5, "cup", "", "ring", "", &laps);
  done = true;
  // The thread uses the host until it ends, so the join has to come before the host is destroyed.
  serve.join();
  // Destroying the host sends its peers no disconnect, so the client can learn that the server is
  // gone only from silence.
  enet_host_destroy(server);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "getcustomer c7");
  // Five values always: the empty car leaves two spaces.
  EXPECT_EQ(lines[1], "getbestlaps 5 cup  ring ");
  // Nobody there: given up after the 3 s wait, and not after a second one.
  const auto start = std::chrono::steady_clock::now();
  s.GetCustomer("c7", &c);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(RStatsClient::kWaitMs));
  EXPECT_LT(took, std::chrono::milliseconds(2 * RStatsClient::kWaitMs));
  // The reply to getbestlaps must not remain here as if it answered this command.
  EXPECT_STREQ(s.GetReply().cstr(), "");
}

}  // namespace
