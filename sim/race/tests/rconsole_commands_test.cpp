// The console and the command interpreter inside a manager: the interpreter's stages, the
// "ini " forms, command files, race commands on a running race, the console's network
// commands (allowed and other senders), and the script host running a script from
// data/scripts over the bindings on the demo car.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "naxo/core/qinfo.h"
#include "naxo/script/qscriptblockbuilder.h"
#include "naxo/script/qscriptsharedvariablestack.h"
#include "naxo/script/qscripttypeid.h"
#include "sim/console/rconsole.h"
#include "sim/console/rscript.h"
#include "sim/console/rscriptmanager.h"
#include "sim/race/rmanager.h"
#include "sim/race/rrace.h"
#include "sim/race/rscene.h"
#include "sim/race/rtime.h"
#include "sim/track/rtrackvrml.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "support/commandrace.h"
#include "support/racefixture.h"
#include "testsupport/tempdir.h"
#include "world/worldmotionblur.h"
#include "world/worldrenderer.h"
#include "world/worldscene.h"
#include "world/worldshadowmapper.h"
#include "zq/screen/ddistorter.h"
#include "zq/screen/dedgeblend.h"
#include "zq/screen/dmasker.h"

namespace {

namespace fs = std::filesystem;

// A test here feeds text lines to RScript and then reads the newest console line or the state of
// the object the line should have changed. A command that prints nothing leaves the previous line
// as Last(), so a silent success shows as an unchanged last line. Lines marked RSCRIPT_REMOTE take
// the rules for network senders without needing a socket, while the network test sends real
// datagrams over loopback and pumps the console by hand. Scripts need a compile, a run and then
// RunGroup calls, one per tick. File names are relative, so they resolve in the current directory.
TEST(RConsoleCommands, StagesWordsAndTheNotUnderstoodMessage) {
  CommandRace r;
  const size_t before = r.m->GetConsole()->GetLines().size();
  for (const char* quiet : {"", "* a comment", "; another"})
    RScript(quiet);
  EXPECT_EQ(r.m->GetConsole()->GetLines().size(), before);
  RScript("echo hello there");
  EXPECT_EQ(r.Last(), "hello there");
  // A word that needs text is not matched without it: a bare echo prints no empty line but is
  // reported as unknown.
  RScript("echo");
  EXPECT_EQ(r.Last(), "** Did not understand 'echo'");
  RScript("show car ");
  EXPECT_EQ(r.Last(), "** Did not understand 'show car '");
  // The quoted text is cut at 40 characters, so this line of 300 comes back as 40.
  RScript(std::string(300, 'z').c_str());
  EXPECT_EQ(r.Last(), "** Did not understand '" + std::string(40, 'z') + "'");
  RScript("penalty 5");
  EXPECT_EQ(r.Last(), "Penalty increased with 5 to 5.");
  RScript("control race");
  EXPECT_EQ(r.Last(), "Penalty increased with 5 to 5.") << "handled without a line";
}

TEST(RConsoleCommands, ProjectorToolsAndShadowSplits) {
  CommandRace r;
  WorldScene* ws = r.m->GetWorldScene();
  WorldMotionBlur* blur = ws->GetRenderer()->GetMotionBlur();
  DDistorter* distorter = blur->GetDistorter();
  DMasker* masker = blur->GetMasker();
  ASSERT_NE(distorter, nullptr);
  ASSERT_NE(masker, nullptr);
  // One editor at a time.
  RScript("mask edit");
  EXPECT_TRUE(masker->IsEditing());
  // The mask editor is still open, so this request must leave the distorter out of edit mode.
  RScript("distort edit");
  EXPECT_FALSE(distorter->IsEditing());
  // Point index 7 is saved under the key control_point_12, so the digits in the key are not the
  // index. The value is two numbers with six decimals and a space between them.
  distorter->SetPoint(7, 0.25f, 0.75f);
  RScript("distort save");
  EXPECT_TRUE(r.Printed("Saving distortion settings."));
  QInfo saved("tovik.ini");
  qstring point;
  saved.GetString("renderer.motion_blur.distorter.control_point_12", &point, "");
  EXPECT_STREQ(point.cstr(), "0.250000 0.750000");
  RScript("edgetest on");
  EXPECT_TRUE(ws->GetEdgeBlend()->GetFlags() & DEdgeBlend::TEST_PATTERN);
  RScript("edgetest off");
  EXPECT_FALSE(ws->GetEdgeBlend()->GetFlags() & DEdgeBlend::TEST_PATTERN);

  WorldShadowMapper* maps = ws->GetShadowMapper();
  struct {
    const char* line;
    int splits;
  } const counts[] = {{"splitcount 9", 4}, {"splitcount 0", 1}, {"splitcount 2", 2}};
  // Counts are held within 1 to 4: 9 becomes 4 and 0 becomes 1. The last case leaves two splits,
  // which the splitcor lines below depend on.
  for (const auto& c : counts) {
    RScript(c.line);
    EXPECT_EQ(maps->GetSplitCount(), c.splits) << c.line;
  }
  // With two splits the valid indexes are 0 and 1. The old value at 3 is kept here to show that a
  // correction for it is dropped, whatever its default is.
  const float before = maps->GetSplitCorrection(3);
  RScript("splitcor 1 0.5");
  RScript("splitcor 3 0.7");  // beyond the two splits
  EXPECT_FLOAT_EQ(maps->GetSplitCorrection(1), 0.5f);
  EXPECT_FLOAT_EQ(maps->GetSplitCorrection(3), before);
  EXPECT_FALSE(r.Printed("Did not understand"));
}

TEST(RConsoleCommands, IniFormsAndTheirMessage) {
  CommandRace r;
  RScript("ini race.laps 70");
  EXPECT_EQ(r.m->GetMainIni()->GetInt("race.laps", 0), 70);
  EXPECT_EQ(r.Last(), "ini: set race.laps=70 in <tovik.ini>");
  std::ofstream("other.ini") << "";
  // Three words after ini mean file, key and value. Words are split at spaces, so a $ in the value
  // stands for a space.
  RScript("ini other.ini driver.name Ann$Lee");
  {
    QInfo other("other.ini");
    char name[64];
    other.GetString("driver.name", name, "");
    EXPECT_STREQ(name, "Ann Lee");
  }
  RScript("ini other.txt driver.name Bob");
  EXPECT_EQ(r.Last(), "ini: <inifile> arg must contain .ini");
  // From the network, another file may not be written.
  RScript("ini other.ini driver.name Eve", RSCRIPT_REMOTE);
  QInfo again("other.ini");
  char name[64];
  again.GetString("driver.name", name, "");
  EXPECT_STREQ(name, "Ann Lee");
  EXPECT_NE(r.Last().find("Refused from the network"), std::string::npos);
}

TEST(RConsoleCommands, CommandFilesRunEveryLineWithoutLineEnds) {
  CommandRace r;
  fs::create_directories("data/scripts");
  // The temporary stream closes at the end of this statement, so the file is complete before run
  // opens it. Binary mode keeps the carriage returns as written.
  std::ofstream("data/scripts/steps.rex", std::ios::binary)
      << "echo one\r\n* skipped\r\necho two\r\n" + std::string(1500, 'x') + "\r\n";
  RScript("run steps");
  const auto& lines = r.m->GetConsole()->GetLines();
  // The size is asserted first because size() - 3 is unsigned and would wrap on a shorter list.
  ASSERT_GE(lines.size(), 3u);
  // Equality fails if a carriage return is left on the text. The long line must also arrive whole:
  // split into pieces it would print several messages and push "one" further back than third from
  // last.
  EXPECT_EQ(lines[lines.size() - 3], "one");
  EXPECT_EQ(lines[lines.size() - 2], "two");
  EXPECT_EQ(lines.back(), "** Did not understand '" + std::string(40, 'x') + "'");
  RScript("run missing");
  EXPECT_EQ(r.Last(), "Can't find script 'missing'");
  RScriptFile("missing", true);
  EXPECT_EQ(r.Last(), "Can't find script 'missing'") << "silent";
  RScript("run steps", RSCRIPT_REMOTE);
  EXPECT_NE(r.Last().find("Refused from the network"), std::string::npos);
}

TEST(RConsoleCommands, RaceCommandsDriveTheRace) {
  CommandRace r;
  RCar* car = r.m->GetScene()->GetFocusCar();
  RScript("pause on");
  EXPECT_TRUE(r.m->IsPaused());
  RScript("pause");
  EXPECT_FALSE(r.m->IsPaused());
  RScript("abs off");
  EXPECT_FALSE(car->GetFlags() & RCar::ABS_ON);
  RScript("abs on");
  EXPECT_TRUE(car->GetFlags() & RCar::ABS_ON);
  RScript("ai on");
  EXPECT_TRUE(car->GetFlags() & RCar::AI_DRIVEN);
  RScript("ai off");
  EXPECT_FALSE(car->GetFlags() & RCar::AI_DRIVEN);
  RScript("car hide");
  EXPECT_TRUE(car->GetFlags() & RCar::HIDDEN);
  RScript("car show");
  EXPECT_FALSE(car->GetFlags() & RCar::HIDDEN);
  RScript("hover on");
  EXPECT_TRUE(car->GetFlags() & RCar::HOVER);
  RScript("hover off");
  EXPECT_FALSE(car->GetFlags() & RCar::HOVER);
  RScript("automatic");
  EXPECT_TRUE(r.m->IsFlagSet(RManager::AUTO_SHIFT));
  RScript("manual");
  EXPECT_FALSE(r.m->IsFlagSet(RManager::AUTO_SHIFT));
  RScript("racestats 2");
  EXPECT_EQ(r.m->GetRace()->GetRaceView(), 2);
  RScript("realtime 0.5");
  EXPECT_EQ(r.Last(), "Real time scaling set to 0.50");
  RScript("reset");
  EXPECT_FALSE(r.m->IsPaused());
}

// A UDP socket on loopback address `from`, port chosen by the system.
int Sender(const char* from) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = inet_addr(from);
  // The port stays 0 from the zeroed struct, so the system picks one. The address matters more: it
  // becomes the source of the datagrams, by which the console tells an allowed sender from
  // another.
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  timeval tv{0, 200000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return fd;
}

void SendTo(int fd, int port, const std::string& text) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = inet_addr("127.0.0.1");
  to.sin_port = htons(static_cast<uint16_t>(port));
  sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

// The datagram that comes within timeoutMs, or "". Answers are waited for as long as a busy
// machine may take; silence is checked for the default 200 ms.
std::string Receive(int fd, int timeoutMs = 200) {
  pollfd ready{fd, POLLIN, 0};
  // Zero means the time ran out and a negative value an error; both give an empty string, as does
  // an empty datagram.
  if (poll(&ready, 1, timeoutMs) <= 0) return std::string();
  char buf[512];
  const ssize_t n = recv(fd, buf, sizeof buf, 0);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

TEST(RConsoleCommands, NetworkCommandsOnlyFromAllowedHosts) {
  CommandRace r;
  RConsole* c = r.m->GetConsole();
  ASSERT_NE(c->GetBoundPort(), 0);
  const int allowed = Sender("127.0.0.1");
  SendTo(allowed, c->GetBoundPort(), "echo over the wire");
  qstring got;
  // ProcessNetwork returns false while no command has been handled, so it is polled: 2500 tries 2
  // ms apart wait about 5 seconds before the checks fail.
  for (int i = 0; i < 2500 && !c->ProcessNetwork(&got); i++)
    usleep(2000);
  EXPECT_STREQ(got.cstr(), "echo over the wire");
  EXPECT_EQ(r.Last(), "over the wire");
  EXPECT_EQ(Receive(allowed, 5000), "over the wire\n") << "the reply goes back to the sender";

  const int stranger = Sender("127.0.0.2");
  SendTo(stranger, c->GetBoundPort(), "echo intruder");
  // The pause lets the datagram arrive, so the false result below means it was turned down rather
  // than not there yet.
  usleep(20000);
  EXPECT_FALSE(c->ProcessNetwork(nullptr));
  EXPECT_FALSE(r.Printed("intruder"));

  // The info socket answers "ping" and "info" to an allowed sender, and nothing else.
  SendTo(allowed, c->GetBoundPortMT(), "ping");
  // Nothing in the test pumps this socket, so the answer comes without a ProcessNetwork call. It
  // also has no line end, unlike the reply on the command socket.
  EXPECT_EQ(Receive(allowed, 5000), "ping ok");
  SendTo(allowed, c->GetBoundPortMT(), "info");
  EXPECT_EQ(Receive(allowed, 5000).rfind("info tovik version 0.8.12 ", 0), 0u);
  // The words are case-sensitive: PING gets silence even from the allowed sender.
  SendTo(allowed, c->GetBoundPortMT(), "PING");
  EXPECT_EQ(Receive(allowed), "");
  SendTo(stranger, c->GetBoundPortMT(), "ping");
  EXPECT_EQ(Receive(stranger), "");
  close(allowed);
  close(stranger);
}

TEST(RConsoleCommands, ScriptHostRunsAScriptOverTheBindings) {
  CommandRace r;
  fs::create_directories("data/scripts");
  fs::copy_file(fs::path(TOVIK_SOURCE_DIR) / "data/scripts/bindings_demo.rsx",
                "data/scripts/bindings_demo.rsx");
  RScript("compile data/scripts/bindings_demo.rsx");
  ASSERT_EQ(r.Last(), "Compile succeeded data/scripts/bindings_demo.rsx.");
  RScriptManager* host = r.m->GetScripts();
  // Running only enters the compiled script in group 0; its lines execute when RunGroup is called.
  RScript("run data/scripts/bindings_demo.rcx");
  ASSERT_EQ(host->GetEntryCount(0), 1);
  host->RunGroup(0);
  QScriptSharedVariableStack* shared = host->GetSharedVariables();
  auto intOf = [&](const char* name) {
    // The start value -1 differs from the 0 and 1 expected below, so a variable that was not found
    // cannot pass as one of them.
    int v = -1;
    EXPECT_TRUE(shared->GetVariable(QSCRIPT_TYPE_INT, QScriptSharedHash(name), &v)) << name;
    return v;
  };
  RCar* car = r.m->GetScene()->GetFocusCar();
  EXPECT_EQ(intOf("$cars"), 1);
  EXPECT_EQ(intOf("$alive"), 1);
  EXPECT_EQ(intOf("$nonealive"), 0);
  EXPECT_EQ(intOf("$same"), 1);
  EXPECT_EQ(intOf("$isai"), 0);
  EXPECT_EQ(intOf("$paused"), 0);
  EXPECT_EQ(intOf("$pausedafter"), 1);
  EXPECT_FALSE(r.m->IsPaused()) << "unpaused again";
  float x = -1;
  ASSERT_TRUE(shared->GetVariable(QSCRIPT_TYPE_FLOAT, QScriptSharedHash("$carx"), &x));
  EXPECT_FLOAT_EQ(x, static_cast<float>(car->GetBody()->position.x));
  qstring trackDir;
  ASSERT_TRUE(shared->GetVariable(QSCRIPT_TYPE_STRING, QScriptSharedHash("$dir"), &trackDir));
  EXPECT_STREQ(trackDir.cstr(), r.m->GetTrack()->GetFolder().cstr());
  EXPECT_TRUE(r.Printed("from a script"));
  // The next tick runs it to its end, which removes its variables; a one-shot script then
  // goes at the tick after.
  host->RunGroup(0);
  EXPECT_FALSE(shared->FindVariable(QScriptSharedHash("$cars")));
  EXPECT_EQ(host->GetEntryCount(0), 1);
  host->RunGroup(0);
  EXPECT_EQ(host->GetEntryCount(0), 0);

  RScript("doc scriptfuncs");
  EXPECT_EQ(r.Last(), "Generated scriptfuncs.txt.");
  std::ifstream doc("scriptfuncs.txt");
  const std::string text((std::istreambuf_iterator<char>(doc)), std::istreambuf_iterator<char>());
  size_t entries = 0;
  // Each documented entry is counted by its "Comment:" line; the search resumes one character past
  // the last match.
  for (size_t at = text.find("Comment:\n"); at != std::string::npos; at = text.find("Comment:\n", at + 1))
    entries++;
  // The total is exact, so adding or removing a documented script function means changing it.
  EXPECT_EQ(entries, 69u);
  EXPECT_NE(text.find("get local car\nReturns:\nrcar\n"), std::string::npos);
  EXPECT_NE(text.find("get (rcar) wheel (int) load\nReturns:\nfloat\n"), std::string::npos);
  EXPECT_NE(text.find("wait (int)\nComment:\n"), std::string::npos);
}

}  // namespace
