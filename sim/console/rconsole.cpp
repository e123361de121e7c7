/*
 * Keeps a list of text lines that printing fills, the keyboard edits and Paint draws, and copies
 * the text to a log and the network. Printf and PrintfEnable both end in AddLine. Commands arrive
 * through Execute or ProcessNetwork and go to RScript, whose output comes back through Printf. The
 * flags word ties it together: INPUT makes the last line editable and shuts out new ones, while
 * HIDDEN, RETRACTING and DROPPING drive the slide with slideTimer. A second thread serves the info
 * socket and works from just its descriptor, the stop flag and the allow-list.
 */
#include "sim/console/rconsole.h"

#include <GL/gl.h>
#include <arpa/inet.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <ctime>

#include "zq/texture/dtexfont.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qkeychar.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/net/qnaddress.h"
#include "naxo/net/qnmessage.h"
#include "naxo/net/qnserver.h"
#include "platform/os/ossocket.h"
#include "sim/console/rscript.h"
#include "sim/net/rmessage.h"
#include "sim/net/rnetwork.h"
#include "sim/race/rmanager.h"
#include "sim/race/tv.h"

namespace {

// A non-blocking UDP socket bound to the address and port; -1 (with a log line) when the
// port is taken or the address is not this machine's.
int OpenBound(const std::string& address, int port) {
  uint32_t ip = 0;
  // A dotted address is tried first, so the resolver is asked only for names. The result goes into
  // s_addr unchanged, which means it is already in network byte order.
  if (!osParseIPv4(address.c_str(), &ip) && !osResolveIPv4(address.c_str(), &ip, nullptr, 0))
    return -1;
  const int fd = osSocketOpen(kOsSocketDatagram);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = ip;
  a.sin_port = htons(static_cast<uint16_t>(port));
  // A socket that can't be bound or made non-blocking is closed here, so a failed call leaks no
  // descriptor. Without the non-blocking mode the polling in ProcessUDP would stall its caller.
  if (osSocketBind(fd, a) < 0 || osSocketSetNonBlocking(fd, true) < 0) {
    osSocketClose(fd);
    return -1;
  }
  return fd;
}

// The date ("%d-%m-%Y") or the time of day ("%H:%M:%S").
std::string Stamp(bool date) {
  char text[64];
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  if (date) {
    std::strftime(text, sizeof text, "%d-%m-%Y", &tm);
  } else {
    std::strftime(text, sizeof text, "%H:%M:%S", &tm);
  }
  return text;
}

}  // namespace

// The request must match exactly: "ping" is answered, "ping" with a line feed is not. On false the
// reply is left as it was. It touches no console state, which lets InfoThread call it without a
// lock.
bool RConsoleAnswer(const char* request, qstring* reply) {
  if (!request) return false;
  if (std::strcmp(request, "ping") == 0) {
    *reply = "ping ok";
    return true;
  }
  if (std::strcmp(request, "info") == 0) {
    // __DATE__ is "Mmm dd yyyy" with the day padded by a blank, as the answer wants.
    std::string text = std::string("info tovik version ") + kTovikVersion + " " + __DATE__ + " " + __TIME__;
    *reply = text.c_str();
    return true;
  }
  return false;
}

// The order of the body matters: the allow-list and the reply address are settled before the
// sockets open, and the info thread starts only when what it reads is in place. A socket or log
// that fails to open is reported and the console goes on without it.
RConsole::RConsole(const QRect& r, int lineCount, int hideMs, const char* hostName, int p, int pMT,
                   const char* logFileName, int consoleFlags, const RConsoleAccess& acc)
    : rect(r),
      flags(consoleFlags),
      history(kHistory),
      maxLines(std::clamp(lineCount, 1, kMaxLines)),
      autoHideMs(hideMs),
      host(hostName ? hostName : ""),
      port(p),
      portMT(pMT),
      logName(logFileName ? logFileName : ""),
      access(acc) {
  if (autoHideMs != 0) flags |= AUTOHIDE;
  x = static_cast<int>(tvScalePosX(static_cast<float>(rect.x)));
  width = static_cast<int>(tvScaleSizeX(static_cast<float>(rect.width)));
  y = rect.y;
  // The height comes from the line count, not from the caller's rectangle: 10 lines give 10 * 16 +
  // 8 = 168 units before scaling. Both height and rect.height take this value.
  height = static_cast<int>(tvScaleY(static_cast<float>(maxLines * 16 + 8)));
  rect.height = height;
  currentY = y;
  // The allow-list, parsed once.
  std::string list = access.allowedHosts;
  std::replace(list.begin(), list.end(), ',', ' ');
  size_t at = 0;
  // Walks the blank-separated names. "simA, simB" becomes two names with two blanks between them,
  // and the empty name in the middle is skipped. Names are resolved once, so one that fails to
  // resolve now stays refused for the life of this console.
  while (at < list.size()) {
    const size_t end = std::min(list.find(' ', at), list.size());
    const std::string name = list.substr(at, end - at);
    at = end + 1;
    if (name.empty()) continue;
    if (name == "*") allowAny = true;
    uint32_t ip = 0;
    if (osParseIPv4(name.c_str(), &ip) || osResolveIPv4(name.c_str(), &ip, nullptr, 0))
      allowedIps.push_back(ip);
  }
  // A configured host fixes the destination of the UDP output, at the same port number as the
  // command socket. If it does not resolve, haveReply stays false, and ProcessUDP does not fill it
  // in either because host is not empty.
  if (host.IsNotEmpty()) {
    QNAddress a;
    if (a.GetByName(host.cstr())) {
      haveReply = true;
      replyIp = a.GetIP();
      replyPort = port;
    }
  }
  // The sockets depend on ENABLED at construction. Setting the flag later through PrintfEnable or
  // StartInput opens none.
  if (flags & ENABLED) {
    const int fd = OpenBound(access.bindAddress, port);
    if (fd < 0) {
      qlog("RConsole: can't open UDP network socket at port %d", port);
    } else {
      commandFd = fd;
    }
    const int info = OpenBound(access.bindAddress, portMT);
    if (info < 0) {
      // Another program (or test) has the port: the console goes on without its info socket.
      qlog("RConsole: can't open UDP network socket (MT) at port %d", portMT);
    } else {
      infoFd = info;
      // From here on the allow-list is read by two threads. That needs no lock because nothing
      // changes it after this point.
      infoThread = std::thread(&RConsole::InfoThread, this);
    }
  }
  if (logName.IsNotEmpty()) {
    QInfo* ini = RManager::GetInstance() ? RManager::GetInstance()->GetMainIni() : nullptr;
    const bool append = ini && ini->GetInt("console.log_append", 0) != 0;
    const std::string path = std::string("data/dump/") + logName.cstr();
    qlog("RConsole: opening log file (%s)%s", path.c_str(), append ? " (appending)" : "");
    logFile = std::fopen(path.c_str(), append ? "ab" : "wb");
    if (logFile) {
      std::fprintf(logFile, "-- Console log started at %s (%s) --\n", Stamp(true).c_str(),
                   Stamp(false).c_str());
    } else {
      qwarn("RConsole: failed to open log file");
    }
  }
  slideTimer.Restart();
}

RConsole::~RConsole() {
  if (logFile) {
    std::fprintf(logFile, "-- Closing log normally at %s (%s) --\n", Stamp(true).c_str(),
                 Stamp(false).c_str());
    std::fclose(logFile);
  }
  // The thread must be joined before infoFd is closed, or it could wait on a closed descriptor. It
  // looks at the stop flag at least about every 100 ms when idle, so the join is short.
  stopInfo.store(true);
  if (infoThread.joinable()) infoThread.join();
  server.reset();
  if (commandFd >= 0) osSocketClose(commandFd);
  if (infoFd >= 0) osSocketClose(infoFd);
}

// Asks the socket rather than returning the configured port: with port 0 the system picks a free
// one, and only the socket knows which.
int RConsole::GetBoundPort() const {
  sockaddr_in a{};
  return commandFd >= 0 && osSocketGetName(commandFd, &a) == 0 ? ntohs(a.sin_port) : 0;
}

int RConsole::GetBoundPortMT() const {
  sockaddr_in a{};
  return infoFd >= 0 && osSocketGetName(infoFd, &a) == 0 ? ntohs(a.sin_port) : 0;
}

// The address is in network byte order, as in sin_addr.s_addr and in the parsed list. With "*" in
// the list the search is skipped.
bool RConsole::IsAllowed(unsigned ip) const {
  return allowAny || std::find(allowedIps.begin(), allowedIps.end(), ip) != allowedIps.end();
}

void RConsole::AddNetworkServer(int serverPortNumber) {
  if (server) {
    qerr("RConsole:AddNetworkServer(%d); server already exists", serverPortNumber);
    return;
  }
  // The server is built in a local pointer and stored only once Create has succeeded, so after a
  // failure the member stays empty and a later call can try again.
  auto s = std::make_unique<QNServer>(10);
  if (!s->Create(serverPortNumber, 10)) {
    qwarn("RConsole:AddNetworkServer(); can't create server");
    return;
  }
  server = std::move(s);
  serverPort = serverPortNumber;
}

int RConsole::AddFormatted(size_t size, const char* fmt, va_list ap) {
  std::vector<char> buf(size);
  // Returns the length the whole text would have had, which exceeds the length of the stored line
  // when the buffer cut it.
  const int n = std::vsnprintf(buf.data(), size, fmt, ap);
  AddLine(buf.data());
  return n;
}

int RConsole::Printf(const char* fmt, ...) {
  if (!(flags & ENABLED)) return 0;
  va_list ap;
  va_start(ap, fmt);
  const int n = AddFormatted(10240, fmt, ap);
  va_end(ap);
  return n;
}

// Turns the console and its painting on first, so the text gets through where Printf would drop
// it.
int RConsole::PrintfEnable(const char* fmt, ...) {
  flags |= ENABLED | PAINT;
  va_list ap;
  va_start(ap, fmt);
  const int n = AddFormatted(1024, fmt, ap);
  va_end(ap);
  return n;
}

// The single entry for text: log first, then network, then the display list. Log and network get
// the text even when PAINT is off, and in full, while display lines are clipped.
void RConsole::AddLine(const char* text) {
  // While the input line is open new text is dropped altogether, log included. Adding a line would
  // make lines.back() something other than the line being typed.
  if (!text || (flags & INPUT)) return;
  if (logFile) {
    std::fprintf(logFile, "[%s] %s", Stamp(false).c_str(), text);
    std::fflush(logFile);
  }
  SendToNetwork(text);
  if (flags & PAINT) {
    // One display line per line of the text (a closing line feed makes none).
    const char* p = text;
    // "a\nb\n" gives two lines, "a" and "b". The test at the end lets an empty text still make one
    // blank line. Lines over 79 characters are clipped, not wrapped, and the oldest line goes once
    // there are more than maxLines.
    do {
      const char* end = std::strchr(p, '\n');
      const size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
      lines.emplace_back(p, std::min<size_t>(n, kLineChars));
      if (static_cast<int>(lines.size()) > maxLines) lines.erase(lines.begin());
      p = end ? end + 1 : p + n;
    } while (*p);
  }
  // New text brings a hidden console back and renews the waiting time of a visible one. A console
  // that is dropping is left alone, since restarting the timer would restart its slide.
  if (flags & AUTOHIDE) {
    if ((flags & HIDDEN) && !(flags & DROPPING)) {
      Show();
    } else if (!(flags & HIDDEN) && !(flags & DROPPING)) {
      slideTimer.Restart();
    }
  }
}

void RConsole::SendToNetwork(const char* text) {
  if (!text) return;
  if (commandFd >= 0 && haveReply) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = replyIp;
    to.sin_port = htons(static_cast<uint16_t>(replyPort));
    // Sent from the command socket, so the receiver sees the command port as the source and can
    // answer to it.
    osSocketSendTo(commandFd, text, std::strlen(text), to);
  }
  if (server) {
    QNMessage m;
    m.Clear(true);
    m.SetReliable();
    m.AddString(text);
    server->Send(&m, -1);
  }
}

void RConsole::Show() {
  if (!(flags & (HIDDEN | RETRACTING))) return;
  flags &= ~(HIDDEN | RETRACTING);
  flags |= DROPPING;
  slideTimer.Restart();
}

// HIDDEN is set as soon as the retreat starts, so the two flags together mean "still sliding away"
// and HIDDEN alone means "gone". Paint relies on this.
void RConsole::Hide() {
  flags &= ~DROPPING;
  flags |= HIDDEN | RETRACTING;
  slideTimer.Restart();
  currentY = y;
}

void RConsole::StartInput(int mode) {
  flags |= ENABLED | PAINT;
  inputMode = mode;
  if (flags & (HIDDEN | RETRACTING)) {
    flags &= ~(HIDDEN | RETRACTING);
    flags |= DROPPING;
    slideTimer.Restart();
  }
  // INPUT has to be off while AddLine adds the prompt, as AddLine ignores text when it is set.
  // PAINT was set above for the same call: without it no display line would be made for InputLine
  // to edit.
  flags &= ~INPUT;
  AddLine(mode == 0 ? "> " : "? ");
  flags |= INPUT;
  historyIndex = -1;
  cursor = 2;
}

void RConsole::OnInputChanged() {
  // The whole input line is sent again after an edit, prompt included, so the remote side can show
  // the typing.
  if (commandFd >= 0 && haveReply && !lines.empty()) SendToNetwork(InputLine().c_str());
}

bool RConsole::HandleKey(const QEvent* e) {
  if (!e || e->type != 2 || !(flags & INPUT) || lines.empty()) return false;
  std::string& line = InputLine();
  const int len = static_cast<int>(line.size());
  const int key = e->code & 0xffff;
  auto used = [&]() {
    OnInputChanged();
    return true;
  };
  // Replaces what follows the two prompt characters. An empty history slot changes nothing, which
  // stops the walk at the oldest command held.
  auto recall = [&](int index) {
    if (!history[static_cast<size_t>(index)].empty()) {
      historyIndex = index;
      line = line.substr(0, 2) + history[static_cast<size_t>(index)];
      if (static_cast<int>(line.size()) > kInputChars) line.resize(kInputChars);
      cursor = static_cast<int>(line.size());
    }
  };
  switch (key) {
    case 8:
      // Position 2 is the first one behind the prompt, so the prompt itself can't be erased.
      if (cursor > 2) {
        line.erase(static_cast<size_t>(cursor - 1), 1);
        cursor--;
      }
      return used();
    case 13:
      // Returns without touching line again: the command's output may have added or erased display
      // lines, which leaves the reference dangling.
      Execute();
      return true;
    case 37:
      if (cursor > 2) {
        cursor--;
        return used();
      }
      break;
    case 39:
      if (cursor < len) {
        cursor++;
        return used();
      }
      break;
    case 38:
      if (historyIndex < kHistory - 1) recall(historyIndex + 1);
      break;
    case 40:
      if (historyIndex > 0) {
        recall(historyIndex - 1);
      } else {
        line.resize(2);
        cursor = 2;
        historyIndex = -1;
      }
      break;
    case 46:
      if (cursor >= 2 && cursor < len) line.erase(static_cast<size_t>(cursor), 1);
      break;
    default:
      break;
  }
  const int c = static_cast<unsigned char>(QKeyToChar(static_cast<uint32_t>(e->code)));
  if (c < 32 || c > 126) return false;
  // The limit of 78 counts the two prompt characters, leaving 76 to type. A character for a full
  // line is used up without effect.
  if (static_cast<int>(line.size()) < kInputChars) {
    line.insert(static_cast<size_t>(std::min<int>(cursor, static_cast<int>(line.size()))), 1,
                static_cast<char>(c));
    cursor++;
  }
  return used();
}

void RConsole::Execute() {
  // Input ends before the command runs, otherwise AddLine would drop everything the command
  // prints.
  flags &= ~INPUT;
  cursor = 0;
  if (lines.empty()) return;
  // A copy, because running the command can shift the lines this text came from.
  const std::string text = InputLine().size() > 2 ? InputLine().substr(2) : std::string();
  if (text.empty()) return;
  if (inputMode != 0) {
    // A chat line goes to the network race as its chat message; it stays on screen here.
    RManager* m = RManager::GetInstance();
    RNetwork* network = m ? m->GetNetwork() : nullptr;
    RMessage* message = network && network->IsEnabled() ? network->GetMessageHandler() : nullptr;
    if (message) {
      message->OutChat(text.c_str());
    } else {
      Printf("Not in a network race: the line is not sent.\n");
    }
    return;
  }
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
  RScript(buffer);
  // Moves the entries up from the far end so that none is overwritten before it is copied; slot 0
  // is the newest command and the oldest falls out. Chat lines and empty lines return earlier and
  // are not kept.
  for (int i = kHistory - 1; i > 0; i--)
    history[static_cast<size_t>(i)] = history[static_cast<size_t>(i - 1)];
  history[0] = buffer;
}

// One timer serves both the slide and the auto-hide wait. It is not restarted when a drop ends, so
// the wait counts from the start of the drop or from the last text added. An open input line holds
// off the hiding.
void RConsole::Update() {
  const int t = slideTimer.GetMilliSeconds();
  if (flags & RETRACTING) {
    currentY = y + t / 2;
    if (currentY > kRetractedY) flags &= ~RETRACTING;
  } else if (flags & DROPPING) {
    // With y at 400 the drop arrives after 72 ms (760 - 5 * 72 = 400). The retreat at half a unit
    // per ms takes 722 ms to pass 760.
    currentY = kRetractedY - 5 * t;
    if (currentY <= y) {
      flags &= ~(DROPPING | HIDDEN);
      currentY = y;
    }
  } else if ((flags & AUTOHIDE) && !(flags & HIDDEN) && t > autoHideMs && !(flags & INPUT)) {
    Hide();
  }
}

void RConsole::Paint() {
  if ((flags & (ENABLED | PAINT)) != (ENABLED | PAINT)) return;
  if ((flags & HIDDEN) && !(flags & RETRACTING)) return;
  if (!font) {
    qwarn("RConsole:Paint(); no font defined");
    return;
  }
  Update();
  // Tested again because Update may just have finished the retreat.
  if ((flags & HIDDEN) && !(flags & RETRACTING)) return;
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  RManager* m = RManager::GetInstance();
  const int screenH = m && m->GetHeight() > 0 ? m->GetHeight() : viewport[3];
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glOrtho(0, viewport[2], 0, screenH, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // The box in bottom-up GL pixels: its top edge is currentY units above the screen's
  // bottom.
  const float top = tvScaleY(static_cast<float>(currentY));
  const float bottom = top - static_cast<float>(height);
  const float left = static_cast<float>(x);
  const float right = static_cast<float>(x + width);
  glColor4ub(50, 50, 50, 180);
  glRectf(left, bottom, right, top);
  glColor4ub(255, 255, 255, 100);
  glBegin(GL_LINE_LOOP);
  // The half-pixel shift puts the lines on pixel centres, so the outline falls on whole pixels.
  glVertex2f(left + 0.5f, bottom + 0.5f);
  glVertex2f(right - 0.5f, bottom + 0.5f);
  glVertex2f(right - 0.5f, top - 0.5f);
  glVertex2f(left + 0.5f, top - 0.5f);
  glEnd();
  const float textX = left + tvScaleSizeX(4);
  const float b0 = top - tvScaleY(2) - font->GetHeight();
  const float step = tvScaleY(16);
  // The lines fill the slots from the bottom up.
  const int first = maxLines - static_cast<int>(lines.size());
  for (int i = 0; i < static_cast<int>(lines.size()); i++)
    font->Paint(lines[static_cast<size_t>(i)].c_str(), textX, b0 - static_cast<float>(first + i) * step);
  if ((flags & INPUT) && !lines.empty()) {
    glDisable(GL_TEXTURE_2D);
    const std::string& line = lines.back();
    const float baseline = b0 - static_cast<float>(maxLines - 1) * step;
    const float cx = textX + font->GetWidth(line.c_str(), cursor);
    const char under[2] = {cursor < static_cast<int>(line.size()) ? line[static_cast<size_t>(cursor)] : ' ', 0};
    // At the end of the line the cursor measures a blank; the minimum of 10 keeps it visible over
    // narrow characters.
    const float cw = std::max(font->GetWidth(under), 10.0f);
    glColor4ub(255, 255, 255, 255);
    glBegin(GL_LINE_LOOP);
    glVertex2f(cx, baseline);
    glVertex2f(cx + cw, baseline);
    glVertex2f(cx + cw, baseline + tvScaleY(2));
    glVertex2f(cx, baseline + tvScaleY(2));
    glEnd();
  }
  glDisable(GL_BLEND);
  glColor4f(1, 1, 1, 1);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

// Runs at most one command per call, so a queue of them is worked off over several calls. The
// server waits while the UDP socket still delivers.
bool RConsole::ProcessNetwork(qstring* received) {
  if (ProcessUDP(received)) return true;
  return ProcessServer();
}

bool RConsole::ProcessUDP(qstring* received) {
  if (commandFd < 0) return false;
  char text[kDatagram + 1];
  for (;;) {
    sockaddr_in from{};
    const long n = osSocketRecvFrom(commandFd, text, kDatagram, &from);
    // An empty datagram ends the poll just as an empty queue does.
    if (n <= 0) return false;
    // Only the hosts the settings allow may give commands; others are dropped unread.
    if (!IsAllowed(from.sin_addr.s_addr)) continue;
    // The buffer has one byte more than is read, so the terminator fits even after a full 256-byte
    // datagram.
    text[n] = 0;
    // Replies go to the sender that gave the command (host and port), unless console.host
    // names the one host that gets every line.
    if (host.IsEmpty()) {
      haveReply = true;
      replyIp = from.sin_addr.s_addr;
      replyPort = ntohs(from.sin_port);
    }
    if (received) *received = text;
    RScript(text, RSCRIPT_REMOTE);
    return true;
  }
}

bool RConsole::ProcessServer() {
  if (!server) return false;
  for (;;) {
    QNMessage* msg = server->Receive();
    if (!msg) {
      // Events are looked at only when no message waits, and one per call. A message can therefore
      // be seen before its client's connect event, which is why the address is checked again for
      // messages below.
      if (const QNEvent* e = server->GetEventQueue()->Get()) {
        if (e->type == QNEvent::kConnect) {
          qdbg("RConsole: client connected (%d)\n", e->clientId);
          // A client from a host the settings do not allow is sent away at once.
          const int at = server->FindClient(e->clientId);
          if (at >= 0 && !IsAllowed(server->GetClient(at).address.GetIP()))
            server->RemoveClient(e->clientId);
        }
        if (e->type == QNEvent::kDisconnect) qdbg("RConsole: client %d disconnected\n", e->clientId);
      }
      return false;
    }
    const int at = server->FindClient(msg->GetClientId());
    if (at < 0 || !IsAllowed(server->GetClient(at).address.GetIP())) continue;
    msg->Rewind(true);
    qstring text;
    msg->GetString(text);
    qdbg("RConsole incoming msg '%s'\n", text.cstr());
    RScript(text.cstr(), RSCRIPT_REMOTE);
    return true;
  }
}

void RConsole::InfoThread() {
  char text[kDatagram + 1];
  while (!stopInfo.load()) {
    // The limited wait lets the loop notice stopInfo; a wait without end would hang the
    // destructor's join.
    if (osSocketWaitReadable(infoFd, 100) <= 0) continue;
    sockaddr_in from{};
    const long n = osSocketRecvFrom(infoFd, text, kDatagram, &from);
    if (n <= 0 || !IsAllowed(from.sin_addr.s_addr)) continue;
    text[n] = 0;
    qdbg("RConsole:ProcSocketMT(): in %ld bytes (%s)\n", n, text);
    qstring reply;
    // The answer goes back to the asking host and port.
    if (RConsoleAnswer(text, &reply)) osSocketSendTo(infoFd, reply.cstr(), static_cast<size_t>(reply.GetLength()), from);
  }
}

// The ini must not be null. An auto-hide of 0 leaves the console on screen, and "console.hgt" has
// no effect on the box, whose height the constructor works out from "console.maxline".
std::unique_ptr<RConsole> RConsoleFromIni(const QInfo* ini) {
  QRect crect(ini->GetInt("console.x", 0), ini->GetInt("console.y", 0),
              ini->GetInt("console.wid", 480), ini->GetInt("console.hgt", 200));
  char host[128], logFile[256];
  ini->GetString("console.host", host, "");
  ini->GetString("console.logfile", logFile, "");
  int cflags = 0;
  if (ini->GetBool("console.paint", true)) cflags |= RConsole::PAINT;
  if (ini->GetBool("console.enable", true)) cflags |= RConsole::ENABLED;
  int portMT = ini->GetInt("console.port_mt", 26002);
  int port = ini->GetInt("console.port", 26000);
  int autoHide = ini->GetInt("console.autohide", 0);
  int maxLine = ini->GetInt("console.maxline", 10);
  // Who may reach the console from the network: loopback unless the settings say more.
  RConsoleAccess access;
  char text[256];
  ini->GetString("console.bind", text, "127.0.0.1");
  access.bindAddress = text;
  ini->GetString("console.allow", text, "127.0.0.1");
  access.allowedHosts = text;
  access.remoteFiles = ini->GetBool("console.remote_files", false);
  return std::make_unique<RConsole>(crect, maxLine, autoHide, host, port, portMT, logFile, cflags,
                                    access);
}
