/*
 * Runs the network side of the race from one thread of control: Handle pumps messages from the
 * server and the client into the shared RMessage handler, then works off the server's connect and
 * disconnect events. Create must come before ConnectToServer, which calls Handle in a loop itself
 * until the connection stands. On the server machine both ends live in the same object, so that
 * loop also serves the local client's own request. The client table and objectIDbatch are the
 * state that ties these steps together.
 */
#include "sim/net/rnetwork.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qlanguage.h"
#include "naxo/core/qsystem.h"
#include "naxo/core/qtimer.h"
#include "naxo/net/qnclient.h"
#include "naxo/net/qninternetsimulator.h"
#include "naxo/net/qnmessage.h"
#include "naxo/net/qnserver.h"
#include "naxo/net/qnsocket.h"
#include "sim/console/rconsole.h"
#include "sim/net/rmessage.h"
#include "sim/race/rmanager.h"
#include "sim/race/rprofile.h"
#include "sim/race/rrace.h"
#include "sim/race/rscene.h"
#include "sim/race/tv.h"
#include "sim/track/rtrackvrml.h"
#include "sim/vehicle/rcar.h"

namespace {


// A locale text that names the server: its "%s" becomes the host, its "%d" the port (the text
// is data, never a format).
void HostPortText(RManager* m, const char* key, const char* def, const qstring& host, int port,
                  char* out, int size) {
  // A missing manager, language or key, or an empty translation, falls back to `def`.
  const QLanguage* language = m ? m->GetLanguage() : nullptr;
  const char* text = language ? language->GetStr(key, nullptr) : nullptr;
  if (!text || !*text) text = def;
  int n = 0;
  for (const char* p = text; *p && n < size - 1; p++) {
    char piece[300];
    piece[0] = 0;
    // Each placeholder is expanded into `piece` and copied from there, so a percent sign inside
    // the host is not expanded again. "Connecting to %s:%d..." with localhost and 25000 becomes
    // "Connecting to localhost:25000...". Other percent sequences are copied as they stand.
    if (p[0] == '%' && p[1] == 's') {
      std::snprintf(piece, sizeof piece, "%s", host.cstr());
      p++;
    } else if (p[0] == '%' && p[1] == 'd') {
      std::snprintf(piece, sizeof piece, "%d", port);
      p++;
    } else if (p[0] == '%' && p[1] == '%') {
      std::snprintf(piece, sizeof piece, "%%");
      p++;
    } else {
      piece[0] = *p;
      piece[1] = 0;
    }
    for (const char* q = piece; *q && n < size - 1; q++)
      out[n++] = *q;
  }
  out[n] = 0;
}

// Percent-encodes everything but unreserved characters.
void Encode(const char* in, char* out, int size) {
  static const char* hex = "0123456789ABCDEF";
  int n = 0;
  // Stopping at size - 4 leaves room for a whole three-character escape and the final zero, so a
  // long name is never cut in the middle of an escape.
  for (const char* p = in ? in : ""; *p && n < size - 4; p++) {
    const auto c = static_cast<unsigned char>(*p);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out[n++] = static_cast<char>(c);
    } else {
      // High half of the byte first: a space is 0x20 and becomes "%20".
      out[n++] = '%';
      out[n++] = hex[c >> 4];
      out[n++] = hex[c & 15];
    }
  }
  out[n] = 0;
}

}  // namespace

// Members are initialised in the order of their declaration, so the handler is built while flags,
// serverName and the client table are not yet set. Its constructor may keep the pointer to this
// network but must not read those fields.
RNetwork::RNetwork(RManager* m, const QInfo* ini)
    : manager(m),
      internetSimulator(std::make_unique<QNInternetSimulator>()),
      ownMessage(std::make_unique<QNMessage>()),
      messageHandler(std::make_unique<RMessage>(this)) {
  ResetClientInfo();
  internetSimulator->LoadSettings(ini, "dev.internet_simulator");
  LoadSettings(ini);
  messageHandler->SetMessage(ownMessage.get());
}

RNetwork::~RNetwork() {
  // The client may hold a plain pointer to the simulator (see Create), so it has to go first. Left
  // to the members' own order, the simulator would be destroyed before the client.
  client.reset();
  server.reset();
  internetSimulator.reset();
}

void RNetwork::Print(const char* fmt, ...) {
  if (!manager || !manager->GetConsole()) return;
  char text[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  // The finished text goes through "%s", so percent signs in names or hosts are not taken as a
  // format again. Lines beyond 511 characters are cut.
  manager->GetConsole()->Printf("%s", text);
}

RMessage* RNetwork::GetMessageHandler() const {
  return messageHandler.get();
}

void RNetwork::LoadSettings(const QInfo* ini) {
  if (!ini) return;
  enabled = ini->GetBool("multiplayer.enable", false);
  audience = ini->GetBool("multiplayer.audience", false);
  port = ini->GetInt("multiplayer.port", 25000);
  char host[256];
  ini->GetHost("multiplayer.server", host, "");
  serverName = host;
  // Keeps the roles that Create has set and clears the option bits, so that re-reading the
  // settings can also switch an option off.
  flags &= SERVER | CLIENT;
  if (ini->GetBool("multiplayer.allow_remote", false)) flags |= ALLOW_REMOTE;
  if (ini->GetBool("multiplayer.internet.public", false)) flags |= PUBLIC;
  if (ini->GetBool("multiplayer.linear_interpolation", false)) flags |= LINEAR;
  expectedClients = ini->GetInt("multiplayer.expected_clients", 0);
  expectedClientsTimeout = ini->GetInt("multiplayer.expected_clients_timeout", 120);
  ini->GetHost("multiplayer.internet.listserver", host, "0.0.0.0");
  listServer = host;
  listServerPort = ini->GetInt("multiplayer.internet.listserver_port", kListServerPort);
  connectTimeout = ini->GetInt("multiplayer.timeout_connect", 0);
  connectAttempts = ini->GetInt("multiplayer.connect_attempts", 0);
  waitForRemote = ini->GetBool("dev.wait_for_remote_client", false);
  // Nobody else is expected to a race that allows no remote players: its server listens on
  // the loopback address only.
  loopbackOnly = !(flags & ALLOW_REMOTE) && expectedClients <= 0 && !(flags & PUBLIC);
}

bool RNetwork::Create() {
  // The comparison is by text: another name or address of this same machine makes it a plain
  // client. The loopbackOnly value used here is the one from the last LoadSettings, so a later
  // change of settings does not affect a running server.
  if (serverName == "localhost" || serverName == "127.0.0.1") {
    server = std::make_unique<QNServer>(0);
    if (!server->Create(port, kMaxClients, loopbackOnly))
      qfatal(
          "RNetwork:Create(); can't create server on UDP port %d. Check firewall settings, or are "
          "you running Tovik twice?",
          port);
    flags |= SERVER;
  }
  flags |= CLIENT;
  client = std::make_unique<QNClient>(1);
  if (internetSimulator->IsEnabled()) client->SetInternetSimulator(internetSimulator.get());
  serverAddress.Set(AF_INET, 0, port);
  serverAddress.GetByName(serverName.cstr());
  return true;
}

int RNetwork::GetOwnClientId() const {
  return client && client->IsConnected() ? client->GetClientId() : 0;
}

// Blocks for up to `attempts` times connectTimeout milliseconds; 3 attempts of 5000 take about 15
// seconds at worst. The time-out has to be above 0 for the waiting loop to run at all.
bool RNetwork::ConnectToServer() {
  qdbg("RNetwork:ConnectToServer()\n");
  if (!client) return false;
  // Has to happen before the local client connects, because the wait takes any client the server
  // counts for a remote one.
  if (IsServer() && waitForRemote) DevWaitForRemoteClient();
  const int attempts = connectAttempts < 1 ? 1 : connectAttempts;
  for (int attempt = 1; attempt <= attempts; attempt++) {
    char line[300];
    HostPortText(manager, "multiplayer.connecting", "Connecting to %s:%d...", serverName, port,
                 line, sizeof line);
    if (manager) manager->SetInfoText(line);
    client->Connect(serverName.cstr(), port, 1);
    QTimer timer;
    timer.Restart();
    qdbg("RNetwork: waiting for connecting id response...\n");
    bool connected = false;
    while (timer.GetMilliSeconds() < connectTimeout) {
      // Does the work of the connection while waiting: on the server machine this call also lets
      // the server receive the request and answer it.
      Handle();
      // A connection alone is not enough. The server sends the id batch in a message of its own
      // after the connect event, and 0 means that it has not arrived yet.
      if (client->IsConnected() && objectIDbatch != 0) {
        Print("Connected (objectIDbatch=%d)\n", objectIDbatch);
        connected = true;
        break;
      }
      QSleep(1);
    }
    qdbg("RNetwork: out of loop, client connected: %d, id %d (objectIDbatch=%d)\n",
         client->IsConnected() ? 1 : 0, client->GetClientId(), objectIDbatch);
    if (connected) {
      qdbg("RNetwork: succesfully connected to server.\n");
      if (manager) manager->SetInfoText("");
      return true;
    }
    if (attempt < attempts) qdbg("RNetwork: connect attempt failed; be persistent (try %d)\n", attempt);
  }
  char line[300];
  HostPortText(manager, "multiplayer.could_not_connect", "Could not connect to server %s:%d",
               serverName, port, line, sizeof line);
  Print("%s\n", line);
  tvWarning("%s", line);
  if (manager) manager->SetInfoText("");
  return false;
}

// The server's messages are taken first; the client is polled when the server has none waiting.
// The pump ends when both are empty or at the limit, and what is left waits for the next call.
void RNetwork::PumpMessages() {
  for (int taken = 0; taken < kMaxMessagesPerFrame; taken++) {
    QNMessage* m = server ? server->Receive() : nullptr;
    if (!m && client) {
      // Receive can itself end the connection, so the state is compared before and after. On a
      // drop the game is stopped and a message returned by that same call is not dispatched.
      const bool wasConnected = client->IsConnected();
      m = client->Receive();
      if (wasConnected && !client->IsConnected()) {
        Print("Server dropped connection.\n");
        qwarn("Server dropped connection; stopping game.\n");
        if (manager) manager->BreakGame();
        return;
      }
      // Marks the sender as the server, so that handlers can tell it from a client's message.
      if (m) m->SetClientId(kServerId);
    }
    if (!m) return;
    messageHandler->SetMessage(m);
    messageHandler->Dispatch();
  }
}

void RNetwork::Handle() {
  RProfile* profile = manager ? manager->GetProfile() : nullptr;
  if (profile) profile->Push(RProfile::SLOT_NETWORK);
  // A machine with its own server needs no clock request. The others ask on the manager's 128
  // step, not in each frame.
  if (!server && client && client->IsConnected() && manager &&
      (manager->GetStepFlags() & RManager::STEP_128))
    GetMessageHandler()->OutClockRequest();
  PumpMessages();
  if (!server && audience && client && client->IsConnected()) {
    // Both statics outlive the call and are shared by all RNetwork objects. `started` lets the
    // first request go out at once; after that more than 10 ms must pass between two.
    static QTimer timer;
    static bool started = false;
    if (!started || timer.GetMilliSeconds() > 10) {
      started = true;
      timer.Restart();
      GetMessageHandler()->OutTimeRequest();
    }
  }
  // Comes after the pump so that events raised while receiving are handled in the same frame.
  HandleServerEvents();
  if (profile) profile->Pop();
}

void RNetwork::HandleServerEvents() {
  if (!server) return;
  RMessage* handler = messageHandler.get();
  while (const QNEvent* e = server->GetEventQueue()->Get()) {
    // A copy, so that the event stays readable whatever the calls below do to the queue.
    const QNEvent event = *e;
    if (event.type == QNEvent::kDisconnect) {
      Print("Client %d disconnects.\n", event.clientId);
      RScene* scene = manager ? manager->GetScene() : nullptr;
      // Counts down because removing a car moves the later ones; the indexes still to be visited
      // stay valid. Without a scene the loop starts at -1 and does nothing.
      for (int i = scene ? scene->GetCarCount() - 1 : -1; i >= 0; i--) {
        RCar* car = scene->GetCar(i);
        if (car->clientId != event.clientId) continue;
        Print("Remove car %s [index=%d]\n", car->GetFolderName(), i);
        // The message is made from the car, so it must go out before the scene removes it.
        handler->OutRemoveCar(car);
        scene->RemoveCar(car);
      }
      if (!RemoveClientInfo(event.clientId))
        qwarn("RNetwork:Handle(); couldn't find clientInfo for id %d\n", event.clientId);
    } else if (event.type == QNEvent::kConnect) {
      const int index = server->FindClient(event.clientId);
      const char* ip = index >= 0 ? server->GetClient(index).address.ToString() : "<no_ip>";
      Print("Client %d connects [%s].\n", event.clientId, ip);
      if (!AddClientInfo(event.clientId))
        qwarn("RNetwork:Handle(); couldn't add clientInfo for id %d\n", event.clientId);
      // ConnectToServer on the other side waits for this batch. The next call then acts as if the
      // new client had asked for the cars already in the race.
      handler->OutBatchID(event.clientId);
      handler->InRequestCars(event.clientId);
    }
  }
}

RNetworkClientInfo* RNetwork::AddClientInfo(int id) {
  // Adding an id twice returns the existing record, with its car count kept. The pointer goes into
  // the table, and a later RemoveClientInfo can put another client behind it.
  if (RNetworkClientInfo* found = FindClientInfo(id)) return found;
  if (clientCount >= kUsedClients) {
    qwarn("RNetwork:AddClientInfo(); out of clients");
    return nullptr;
  }
  clients[clientCount] = RNetworkClientInfo{id, 0};
  return &clients[clientCount++];
}

bool RNetwork::RemoveClientInfo(int id) {
  for (int i = 0; i < clientCount; i++) {
    if (clients[i].clientId != id) continue;
    // Closes the gap and keeps the order: removing 5 from 3, 5, 8 leaves 3, 8, and the freed third
    // record goes back to id -1.
    for (int j = i; j + 1 < clientCount; j++)
      clients[j] = clients[j + 1];
    clients[--clientCount] = RNetworkClientInfo{};
    return true;
  }
  return false;
}

RNetworkClientInfo* RNetwork::FindClientInfo(int id) {
  for (int i = 0; i < clientCount; i++)
    if (clients[i].clientId == id) return &clients[i];
  return nullptr;
}

void RNetwork::ResetClientInfo() {
  for (RNetworkClientInfo& c : clients)
    c = RNetworkClientInfo{};
  clientCount = 0;
  // Without this, ConnectToServer would take the batch of an earlier connection for a new one.
  objectIDbatch = 0;
}

// Three cars on a track named "spa 2" give "GET /tovikcs/status.php?cars=3&track=spa%202". The
// encoded name is limited to its buffer, which keeps the line within the 600 bytes of
// NotifyListServer.
void RNetwork::FormatListServerRequest(char* out, int size, int cars, const char* track) {
  char encoded[400];
  Encode(track, encoded, sizeof encoded);
  std::snprintf(out, static_cast<size_t>(size), "GET /tovikcs/status.php?cars=%d&track=%s", cars,
                encoded);
}

bool RNetwork::NotifyListServer() {
  const int cars = manager && manager->GetScene() ? manager->GetScene()->GetCarCount() : 0;
  const char* track =
      manager && manager->GetTrack() ? manager->GetTrack()->GetName().cstr() : "";
  QNSocket socket;
  // The call runs in the caller's thread, so this bounds how long an unreachable list server can
  // hold up the race. That case is reported and still returns true; the answer to a sent notice is
  // not read.
  socket.SetConnectTimeout(kListServerTimeoutMs);
  if (!socket.Open(listServerPort, QNSocket::kTypeTCP, 0, listServer.cstr())) {
    Print("Can't reach listserver (%s)\n", listServer.cstr());
    qwarn("Can't reach listserver (%s)", listServer.cstr());
    return true;
  }
  char request[600];
  FormatListServerRequest(request, sizeof request, cars, track);
  socket.Write(request, static_cast<int>(std::strlen(request)));
  socket.Close();
  return true;
}

void RNetwork::DevWaitForRemoteClient() {
  if (manager)
    manager->SetInfoText("Dev: Waiting for remote client to connect BEFORE localhost does! (5 seconds)");
  QTimer timer;
  timer.Restart();
  auto cars = [&] { return manager && manager->GetScene() ? manager->GetScene()->GetCarCount() : 0; };
  while (timer.GetMilliSeconds() < 10000) {
    Handle();
    // A connected client is not enough; the wait goes on until a car is in the scene as well.
    if (server && server->GetClientCount() > 0 && cars() > 0) {
      Print("Found remote client that connected!\n");
      break;
    }
    QSleep(10);
  }
  char line[128];
  std::snprintf(line, sizeof line, "DevWaitForRemoteClient DONE; clients=%d, cars=%d",
                server ? server->GetClientCount() : 0, cars());
  if (manager) manager->SetInfoText(line);
  QSleep(500);
  if (!server || server->GetClientCount() == 0)
    Print("DevWaitForRemote didn't see any clients; giving up\n");
}
