// HTTP GET requests against Python's http.server on loopback, which records every request
// line: a whole answer, an error status with a body, a closed port, a server slower than the
// time-out, an answer longer than the cap, a redirect, other protocols, and one object used
// for two requests in turn.
#include "naxo/net/qnhttprequest.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/os/osprocess.h"
#include "qntransport.h"
#include "testsupport/tempdir.h"

namespace {

const char* kServer =
    "import http.server, os, time\n"
    "class H(http.server.BaseHTTPRequestHandler):\n"
    "    def log_message(self, *a): pass\n"
    "    def answer(self, code, body, extra=None):\n"
    "        self.send_response(code)\n"
    "        for k, v in (extra or {}).items(): self.send_header(k, v)\n"
    "        self.send_header('Content-Length', str(len(body)))\n"
    "        self.end_headers()\n"
    "        self.wfile.write(body)\n"
    "    def do_GET(self):\n"
    "        open('requests.txt', 'a').write(self.path + '\\n')\n"
    "        if self.path.startswith('/ok'): self.answer(200, b'hello ' + self.path.encode())\n"
    "        elif self.path == '/missing': self.answer(404, b'not here')\n"
    "        elif self.path == '/slow':\n"
    "            time.sleep(10)\n"
    "            self.answer(200, b'late')\n"
    "        elif self.path == '/big': self.answer(200, b'x' * (10 * 1024 * 1024))\n"
    "        elif self.path == '/moved': self.answer(302, b'', {'Location': '/ok/there'})\n"
    "        else: self.answer(500, b'?')\n"
    "s = http.server.ThreadingHTTPServer(('127.0.0.1', 0), H)\n"
    "open('port.part', 'w').write(str(s.server_address[1]))\n"
    "os.rename('port.part', 'port.txt')\n"
    "s.serve_forever()\n";

// A loopback TCP port bound but not listening: a connection is refused, and no other program
// can serve it while this lives.
class ClosedPort {
 public:
  ClosedPort() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), n) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) == 0)
      port = ntohs(a.sin_port);
  }
  ~ClosedPort() { close(fd); }
  ClosedPort(const ClosedPort&) = delete;
  ClosedPort& operator=(const ClosedPort&) = delete;
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  int port = 0;
};

class HTTPRequest : public ::testing::Test {
 protected:
  void SetUp() override {
    server = std::make_unique<qntest::PythonServer>(kServer);
    port = server->port;
    ASSERT_GT(port, 0);
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }
  std::string Requests() const { return TempDir::ReadFile("requests.txt"); }

  TempDir dir;
  std::unique_ptr<qntest::PythonServer> server;
  int port = 0;
};

TEST_F(HTTPRequest, AnswersAndFailures) {
  struct Case {
    std::string path;
    bool ok;
    int code;
    std::string text;
  } cases[] = {
      {"/ok?a=1", true, 200, "hello /ok?a=1"},
      // The error status's body is not handed out.
      {"/missing", false, 404, ""},
      // Redirects are not followed: the redirect's own status.
      {"/moved", false, 302, ""},
      // Longer than the 1 MB cap: no whole answer.
      {"/big", false, 0, ""},
  };
  QNHTTPRequest r;
  EXPECT_EQ(r.GetResponseCode(), 200);
  EXPECT_TRUE(r.IsDone());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(r.Request(Url(c.path).c_str()), c.ok);
    EXPECT_EQ(r.GetResponseCode(), c.code);
    EXPECT_STREQ(r.GetResponseText(), c.text.c_str());
    EXPECT_TRUE(r.IsDone());
  }
  // The redirect's target was never asked for.
  EXPECT_EQ(Requests(), "/ok?a=1\n/missing\n/moved\n/big\n");
  // A second request on the same object replaces the first one's answer.
  ASSERT_TRUE(r.Request(Url("/ok/two").c_str()));
  EXPECT_STREQ(r.GetResponseText(), "hello /ok/two");
}

TEST_F(HTTPRequest, ASlowServerIsGivenUpAtTheTimeOut) {
  QNHTTPRequest r;
  r.SetTimeouts(1000, 1000);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(r.Request(Url("/slow").c_str()));
  // Not before the time-out, and long before the answer. The transfer library counts the
  // time-out in whole milliseconds of its own clock: on ours it can end up to one early.
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(999));
  EXPECT_LT(took, std::chrono::milliseconds(5000));
  EXPECT_EQ(r.GetResponseCode(), 0);
  EXPECT_STREQ(r.GetResponseText(), "");
}

TEST_F(HTTPRequest, AClosedPortAndOtherProtocolsGiveNoAnswer) {
  QNHTTPRequest r;
  const ClosedPort nobody;
  ASSERT_GT(nobody.port, 0);
  const std::string closed = "http://127.0.0.1:" + std::to_string(nobody.port) + "/x";
  for (const std::string& url : {closed, std::string("file:///etc/passwd"),
                                 std::string("ftp://127.0.0.1:") + std::to_string(port) + "/ok"}) {
    SCOPED_TRACE(url);
    EXPECT_FALSE(r.Request(url.c_str()));
    EXPECT_EQ(r.GetResponseCode(), 0);
    EXPECT_STREQ(r.GetResponseText(), "");
  }
  EXPECT_EQ(Requests(), "");
}

}  // namespace
