/*
 * Builds, sends and applies the messages that a race server and its clients exchange. Outgoing
 * calls run Begin, add their fields in a fixed order and end with one of the Send methods.
 * Incoming data passes through Dispatch, which decodes it into a packet, settles the sender,
 * filters by direction and calls an In method. The message pointer serves both ways: after Begin
 * it no longer gives the received bytes, so a handler that relays or rereads them must do so
 * first, while replies take their values from the decoded packet.
 */
#include "sim/net/rmessage.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/net/qnclient.h"
#include "naxo/net/qnet.h"
#include "naxo/net/qnmessage.h"
#include "naxo/net/qnserver.h"
#include "naxo/script/qscriptsharedvariablestack.h"
#include "naxo/script/qscripttypeid.h"
#include "sim/console/rconsole.h"
#include "sim/console/rscriptmanager.h"
#include "sim/net/rnetpacket.h"
#include "sim/net/rnetwork.h"
#include "sim/race/rmanager.h"
#include "sim/race/rrace.h"
#include "sim/race/rscene.h"
#include "sim/race/rtime.h"
#include "sim/track/rtrackvrml.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rengine.h"
#include "sim/vehicle/rgearbox.h"
#include "sim/vehicle/rwheel.h"


RMessage::RMessage(RNetwork* n) : network(n) {}

// Also demands the server object itself, since the callers use GetServer without testing it again.
bool RMessage::IsServer() const {
  return network && network->IsServer() && network->GetServer();
}

int RMessage::OwnClientId() const {
  return network ? network->GetOwnClientId() : 0;
}

// Accepts a single path component of 1 to 64 bytes. Separators, colons and control characters are
// refused, and dots only when they are the whole name: "a..b" passes, ".." does not. Bytes above
// 127 pass.
bool RMessage::IsSafeName(const char* name) {
  if (!name || !*name || std::strlen(name) > 64) return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  for (const char* p = name; *p; p++) {
    const auto c = static_cast<unsigned char>(*p);
    if (c < 32 || c == 127 || c == '/' || c == '\\' || c == ':') return false;
  }
  return true;
}

// Assumes the reply took half the round trip, so the offset is local time minus server time, and
// moves halfway from the old offset to the new estimate. With t1 1000, t2 5000 and now 1100 the
// estimate is 1100 - 50 - 5000 = -3950; an old offset of -4000 becomes -3975. One slow reply thus
// shifts the clock by only half its error.
int RMessage::ClockOffsetStep(int oldOffset, int t1, int t2, int now) {
  const int estimate = now - (now - t1) / 2 - t2;
  return estimate + (oldOffset - estimate) / 2;
}

bool RMessage::IsCommandAllowed(const char* line) const {
  if (!line) return false;
  while (*line == ' ')
    line++;
  // An entry must match the start of the line and end at a word boundary: "echo" allows "echo" and
  // "echo hi" but not "echoes". Empty entries, as from two separators in a row, are skipped,
  // because a length of 0 would match an empty line or one that starts with a space.
  auto matches = [&](const char* list, char separator) {
    const char* p = list;
    while (*p) {
      const char* end = std::strchr(p, separator);
      const size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
      if (n > 0 && std::strncmp(line, p, n) == 0 && (line[n] == 0 || line[n] == ' ')) return true;
      if (!end) break;
      p = end + 1;
    }
    return false;
  };
  if (matches(kCommandAllowList, '|')) return true;
  RManager* m = network ? network->GetManager() : nullptr;
  const QInfo* ini = m ? m->GetMainIni() : nullptr;
  char trusted[512];
  // The ini can only add to the built-in list. Its entries are split at spaces, so each is a
  // single word, while a built-in entry may hold several.
  if (ini && ini->GetString("multiplayer.trusted_commands", trusted, "") && trusted[0])
    return matches(trusted, ' ');
  return false;
}

// Sending.

void RMessage::Begin(int type, bool reliable) {
  // All outgoing messages share this one object, so a message must be sent before the next Begin.
  // The network must exist here; Begin does not test it.
  message = network->GetOwnMessage();
  message->Clear(true);
  if (reliable) message->SetReliable();
  message->AddChar(static_cast<char>(type));
}

void RMessage::SendToServer() {
  // Without a client the message is silently dropped. The two methods below do the same on a
  // machine that is not the server.
  if (network->GetClient()) network->GetClient()->Send(message);
}
void RMessage::SendToAll() {
  if (IsServer()) network->GetServer()->Send(message, -1);
}
void RMessage::SendTo(int clientId) {
  if (IsServer()) network->GetServer()->Send(message, clientId);
}

void RMessage::OutRequestNewCar(const char* car, int objectId, int grid, const char* driver,
                                const char* playerId, const char* setup) {
  Begin(RMT_REQUEST_NEW_CAR, true);
  message->AddString(car ? car : "");
  message->AddInt(0);
  // The grid position travels as one byte, hence the clamp: -1 goes out as 0 and 300 as 255. The
  // server lowers it further to what the track offers.
  message->AddChar(static_cast<char>(grid < 0 ? 0 : (grid > 255 ? 255 : grid)));
  message->AddString(driver && *driver ? driver : "ADriver");
  message->AddString(playerId && *playerId ? playerId : "CID");
  message->AddInt(objectId);
  message->AddString(setup ? setup : "");
  SendToServer();
}

void RMessage::OutCarState(RCar* car) {
  // A network car is a copy driven by another machine's messages; sending it would echo that state
  // back.
  if (!car || (car->GetFlags() & RCar::NETWORK_CAR)) return;
  // The server machine's own cars need not travel while nobody else is there to see them.
  if (IsServer() && network->GetServer()->GetClientCount() <= 1) return;
  Begin(RMT_CAR_STATE, false);
  const RBody* b = car->GetBody();
  message->AddInt(car->networkId);
  float v[4] = {b->position.x, b->position.y, b->position.z, 0};
  message->AddFloats(v, 3);
  // The quaternion goes out as w, x, y, z, the order in which InCarState hands the four values to
  // DQuat.
  float q[4] = {b->rotation.w, b->rotation.x, b->rotation.y, b->rotation.z};
  message->AddFloats(q, 4);
  float vel[3] = {b->velocity.x, b->velocity.y, b->velocity.z};
  message->AddFloats(vel, 3);
  float acc[3] = {car->GetAcceleration().x, car->GetAcceleration().y, car->GetAcceleration().z};
  message->AddFloats(acc, 3);
  // No wheel count is written. InCarState ignores a state whose wheel count differs from that of
  // its own car.
  for (int i = 0; i < car->GetWheelCount() && i < RNetPacket::kMaxWheels; i++) {
    const RWheel* w = car->GetWheel(i);
    float f[5] = {w->penetration, w->steerAngle, w->slipRatio, w->slipVelocity, w->combinedSlip};
    message->AddFloats(f, 5);
  }
  message->AddFloat(car->GetEngine()->GetRotationalVelocity());
  message->AddFloat(car->GetControls().throttle);
  message->AddFloat(car->GetControls().brakes);
  // One byte holds the gear in the low four bits, then horn 0x20, hidden 0x40 and backward spin of
  // the first wheel 0x80. Third gear with the horn on gives 0x23. InCarState unpacks the same
  // bits.
  int bits = car->GetGearBox()->GetGear() & 0xf;
  if (car->GetControls().horn > 0.5f) bits |= 0x20;
  if (car->GetFlags() & RCar::HIDDEN) bits |= 0x40;
  if (car->GetWheelCount() > 0 && car->GetWheel(0)->GetSpin() < 0) bits |= 0x80;
  message->AddChar(static_cast<char>(bits));
  message->AddFloat(car->GetEngine()->GetTorque());
  message->AddInt(car->GetRaceFlags());
  SendToServer();
}

void RMessage::OutTimeRequest() {
  Begin(RMT_TIME_REQUEST, false);
  RManager* m = network->GetManager();
  message->AddInt(m && m->GetTime() ? m->GetTime()->GetRealTime() : 0);
  SendToServer();
}

// InNewCar calls this after each car it enters, so the server's count for this client follows what
// was really loaded here.
void RMessage::OutClientStatus() {
  Begin(RMT_CLIENT_STATUS, true);
  RManager* m = network->GetManager();
  message->AddInt(m && m->GetScene() ? m->GetScene()->GetCarCount() : 0);
  SendToServer();
}

void RMessage::OutChat(const char* text) {
  Begin(RMT_CHAT, true);
  message->AddInt(OwnClientId());
  char line[RNetPacket::kMaxText + 1];
  std::snprintf(line, sizeof line, "%s", text ? text : "");
  message->AddString(line);
  // The server's own line goes straight to the others, leaving out its own id. A client's line
  // goes to the server, where InChat relays it.
  if (IsServer())
    network->GetServer()->SendToAllBut(message, OwnClientId());
  else
    SendToServer();
}

void RMessage::OutCommand(const char* text, bool reliable) {
  Begin(RMT_COMMAND, reliable);
  char line[RNetPacket::kMaxText + 1];
  std::snprintf(line, sizeof line, "%s", text ? text : "");
  message->AddString(line);
  // SendToAll does nothing off the server, so a client that calls this sends no command.
  SendToAll();
}

// The array must hold at least count entries. A negative count becomes an empty grid and one above
// kMaxGrid is cut; only the first six ids are logged.
void RMessage::OutNextGrid(const int* objectIds, int count) {
  if (count < 0) count = 0;
  if (count > RNetPacket::kMaxGrid) count = RNetPacket::kMaxGrid;
  network->Print("OutNextGrid()\n");
  Begin(RMT_NEXT_GRID, true);
  message->AddInt(count);
  for (int i = 0; i < count; i++) {
    if (i < 6) network->Print("  ong: %d=obj %d\n", i, objectIds[i]);
    message->AddInt(objectIds[i]);
  }
  SendToAll();
}

void RMessage::OutRemoveCar(RCar* car) {
  RManager* m = network->GetManager();
  // Receivers find the car by its grid position, so this has to run while the car still stands on
  // the grid. Without a race or a position nothing is sent.
  const int grid = m && m->GetRace() ? m->GetRace()->GetGridPosition(car) : -1;
  network->Print("OutRemoveCar car at gridPos %d\n", grid);
  if (grid < 0) return;
  Begin(RMT_REMOVE_CAR, true);
  message->AddChar(static_cast<char>(grid));
  SendToAll();
}

void RMessage::OutBatchID(int clientId) {
  if (!IsServer()) return;
  // The first number is kept and the loop draws nine more, which makes the ten announced below.
  // Only the first and the count travel.
  const int first = network->GetServer()->NextObjectIDBatch();
  for (int i = 1; i < 10; i++)
    network->GetServer()->NextObjectIDBatch();
  network->Print("OutBatchID for client %d [%d objID's from %d]\n", clientId, 10, first);
  Begin(RMT_OBJECT_ID_BATCH, true);
  message->AddInt(10);
  message->AddInt(first);
  RManager* m = network->GetManager();
  // The race state rides along, so a client gets its ids and the current state together; InBatchID
  // applies both.
  message->AddInt(m && m->GetRace() ? m->GetRace()->GetState() : 0);
  SendTo(clientId);
}

void RMessage::OutClockRequest() {
  Begin(RMT_CLOCK_REQUEST, false);
  // The server echoes this value beside its own clock, so nothing about the request needs
  // remembering here. A lost request or reply just leaves the offset as it was.
  message->AddInt(qnGetTime());
  SendToServer();
}

void RMessage::SendShared() {
  // Closes the list: -1 stands where the type id of another record would begin.
  message->AddInt(-1);
  if (IsServer())
    SendToAll();
  else
    SendToServer();
}

// With changedOnly false every record of a known type is sent, changed or not. Nothing goes out
// and no change mark is cleared unless the client is connected.
void RMessage::OutSharedVariables(bool changedOnly) {
  RManager* m = network ? network->GetManager() : nullptr;
  RScriptManager* scripts = m ? m->GetScripts() : nullptr;
  if (!scripts || !network->GetClient() || !network->GetClient()->IsConnected()) return;
  QScriptSharedVariableStack* shared = scripts->GetSharedVariables();
  if (!shared || (changedOnly && !shared->IsChanged())) return;
  Begin(RMT_SHARED_VARIABLES, true);
  // Each record is built apart, so its length is known before it joins the message. A record
  // abandoned halfway by a continue is wiped by the next Clear and leaves no trace in the message.
  QNMessage record;
  for (const QScriptSharedVariable& r : shared->GetRecords()) {
    if (changedOnly && !r.changed) continue;
    record.Clear(false);
    record.AddInt(r.typeId);
    record.AddInt(r.id);
    if (r.typeId == QSCRIPT_TYPE_INT) {
      int v = 0;
      if (!shared->GetVariable(r.typeId, r.id, &v)) continue;
      record.AddInt(v);
    } else if (r.typeId == QSCRIPT_TYPE_FLOAT) {
      float v = 0;
      if (!shared->GetVariable(r.typeId, r.id, &v)) continue;
      record.AddFloat(v);
    } else if (r.typeId == QSCRIPT_TYPE_STRING) {
      // The limit below leaves room for the type byte and three ints: the type id, the id and the
      // closing -1.
      qstring v;
      if (!shared->GetVariable(r.typeId, r.id, &v)) continue;
      // A string too long for a message of its own is not sent cut.
      if (v.GetLength() > QNMessage::kMaxBuild - 1 - 3 * 4 - 2 - QNMessage::kHeaderSize) {
        qwarn("RMessage: shared string %d is too long to send (%d bytes)", r.id, v.GetLength());
        continue;
      }
      record.AddString(v);
    } else {
      continue;
    }
    // Whole records only: a record that does not fit goes in the next message.
    if (message->GetLength() + record.GetLength() + 4 > QNMessage::kMaxBuild) {
      // The 4 in the test is the closing -1 that SendShared adds. The pending record sits in its
      // own buffer, so it survives Begin and opens the next message.
      SendShared();
      Begin(RMT_SHARED_VARIABLES, true);
    }
    message->AddChars(record.GetPayload(), record.GetLength());
  }
  SendShared();
  shared->ClearChanged();
}

// Receiving.

void RMessage::Dispatch() {
  // Messages that come in before a track is loaded are dropped. Decoding comes before all
  // handling, because replies to the sender reuse the message pointer.
  RManager* m = network ? network->GetManager() : nullptr;
  if (!message || !m || !m->GetTrack()) return;
  RNetPacket p;
  if (!RNetDecode(message, &p)) return;
  if (IsServer()) {
    // On the server the sender is taken from the connection, not from a field the client filled
    // in. The ownership and chat checks further down rest on this.
    sender = message->GetClientId();
    if (sender == -1) {
      network->Print("Message %d ignored; client %s is not connected\n", p.type,
            message->GetAddress().ToString());
      return;
    }
  } else {
    sender = RNetwork::kServerId;
  }
  // A server takes from its clients only what clients send; a pure client only what the server
  // sends.
  const bool fromClient = sender != RNetwork::kServerId;
  if (fromClient && !RNetIsClientToServer(p.type)) {
    qdbg("RMessage: type %d from client %d is not a client's message; ignored\n", p.type, sender);
    return;
  }
  if (IsServer() && fromClient) {
    // Requests that only a server answers end here with a return. Car state and chat break out to
    // the second switch, which clients use too; any other type stops at the default.
    switch (p.type) {
      case RMT_REQUEST_NEW_CAR:
        InRequestNewCar(p);
        return;
      case RMT_CLOSE_CONNECTION:
        network->Print("RMessage:InCloseConnection() NYI\n");
        qwarn("RMessage:InCloseConnection() NYI");
        return;
      case RMT_REQUEST_CARS:
        InRequestCars(sender);
        return;
      case RMT_TIME_REQUEST:
        Begin(RMT_TIME_REPLY, false);
        // The client's own time goes back unchanged, so it can measure against its own clock.
        message->AddInt(p.ints[0]);
        SendTo(sender);
        return;
      case RMT_CLIENT_STATUS:
        network->Print("RMsg:InClientStatus (cars=%d)\n", p.ints[0]);
        // The reported count is kept within 0 and kMaxCars, so -5 is stored as 0.
        if (RNetworkClientInfo* info = network->FindClientInfo(sender))
          info->cars = p.ints[0] < 0 ? 0 : (p.ints[0] > RRace::kMaxCars ? RRace::kMaxCars : p.ints[0]);
        return;
      case RMT_CLOCK_REQUEST:
        Begin(RMT_CLOCK_REPLY, false);
        // The order matters: InClockReply takes the echoed client time as t1 and the server time
        // after it as t2.
        message->AddInt(p.ints[0]);
        message->AddInt(qnGetTime());
        SendTo(sender);
        return;
      case RMT_ROUND_TRIP_REPLY:
        // The first value is the time echoed by the client; the difference to the present
        // simulation time is the round trip.
        qdbg("InRoundTripReply: client %d, roundtrip %d ms\n", sender,
             (m->GetTime() ? m->GetTime()->GetSimTime() : 0) - p.ints[0]);
        return;
      case RMT_SHARED_VARIABLES:
        InSharedVariables(p);
        return;
      case RMT_CAR_STATE:
      case RMT_CHAT:
        break;
      default:
        return;
    }
  }
  // Reached on a client for whatever the server sent, and on the server for car state and chat
  // from clients or for messages whose sender is kServerId.
  switch (p.type) {
    case RMT_NEW_CAR:
      InNewCar(p);
      break;
    case RMT_CAR_STATE:
      InCarState(p);
      break;
    case RMT_REMOVE_CAR:
      InRemoveCar(p);
      break;
    case RMT_CAR_POSE:
      InCarPose(p);
      break;
    case RMT_CAR_VELOCITY:
      InCarVelocity(p);
      break;
    case RMT_CHAT:
      InChat(p);
      break;
    case RMT_COMMAND:
      InCommand(p);
      break;
    case RMT_NEXT_GRID:
      InNextGrid(p);
      break;
    case RMT_OBJECT_ID_BATCH:
      InBatchID(p);
      break;
    case RMT_CLOCK_REPLY:
      InClockReply(p);
      break;
    case RMT_ROUND_TRIP_REQUEST:
      // Both values are returned untouched, since the server works out the round trip from the
      // first.
      Begin(RMT_ROUND_TRIP_REPLY, false);
      message->AddInt(p.ints[0]);
      message->AddInt(p.ints[1]);
      SendToServer();
      break;
    case RMT_SHARED_VARIABLES:
      InSharedVariables(p);
      break;
    default:
      break;
  }
}

void RMessage::Refuse(const char* reason) {
  qdbg("RMessage:InRequestNewCar(); deny car (%s)\n", reason);
  const int to = sender;
  Begin(RMT_NEW_CAR, true);
  // The leading byte tells the two forms of this message apart: 0 is followed by a reason, 1 by
  // the car's data. A refusal goes to the asking client alone, an acceptance to all.
  message->AddChar(0);
  message->AddString(reason);
  network->Print("OutNewCar: msg only to client %d [%s]\n", to, reason);
  SendTo(to);
}

void RMessage::InRequestNewCar(const RNetPacket& p) {
  RManager* m = network->GetManager();
  RRace* race = m->GetRace();
  if (!race) return;
  network->Print("InReqNW: %s [%d] on gridPos %d\n", p.car.cstr(), p.objectId, p.grid);
  // A client asks only for ids of its own batch: the one given to it by OutBatchID.
  if (!IsSafeName(p.car.cstr()) || (p.setup.cstr()[0] && !IsSafeName(p.setup.cstr()))) {
    Refuse("Car folder or setup is not a plain folder name.");
    return;
  }
  char carIni[400];
  std::snprintf(carIni, sizeof carIni, "data/cars/%s/car.ini", p.car.cstr());
  if (FILE* f = std::fopen(carIni, "rb")) {
    std::fclose(f);
  } else {
    Refuse("Car is not installed on the server.");
    return;
  }
  race->DumpGrid("InRequestNewCar");
  // A repeated request keeps the position it got the first time and is announced again. InNewCar
  // at the end then finds the position taken and adds no second car.
  int grid = race->GetGridPositionOfObject(p.objectId);
  if (grid >= 0) {
    // The same id from another client is not a repeat.
    const RCar* holder = race->GetCarAtGridPosition(grid);
    if (holder && holder->clientId != sender) {
      Refuse("Object id is owned by another client.");
      return;
    }
    network->Print("This car request was already seen.\n");
  } else {
    const int count = m->GetTrack()->GetGridPosCount();
    int wanted = p.grid;
    // With 20 grid positions on the track, a request for 25 is tried as 19.
    if (wanted >= count) {
      qwarn("Gridpos %d larger than track gridpos count (%d); capping", wanted, count);
      wanted = count - 1;
    }
    grid = race->FindEmptyGridPosition(wanted);
    network->Print("Gridpos: %d requested, %d assigned.\n", p.grid, grid);
    if (grid < 0) {
      Refuse("No more space on the grid.");
      return;
    }
    // The search may answer with a position the race grid has but the track does not, so the
    // result is checked once more.
    if (grid >= count) {
      Refuse("Not enough grid positions defined in track to place car.");
      return;
    }
    // Reserved under the object id, which is how a repeat of the request finds its position again.
    race->SetGridPosition(grid, RRace::GRID_RESERVED, p.objectId);
    race->DumpGrid("InRequestNewCar reserve");
  }
  Begin(RMT_NEW_CAR, true);
  message->AddChar(1);
  message->AddString(p.car);
  message->AddChar(static_cast<char>(sender));
  message->AddInt(p.objectId);
  message->AddChar(static_cast<char>(grid));
  message->AddString(p.driver);
  message->AddString(p.player);
  message->AddString(p.setup);
  SendToAll();
  // The server machine has the car at once.
  RNetPacket accepted = p;
  // The copy carries the assigned position, not the requested one, and the sender as owner, so
  // this machine enters the same car that was just announced.
  accepted.accepted = true;
  accepted.owner = sender;
  accepted.grid = grid;
  InNewCar(accepted);
}

// Uses the field order of the acceptance in InRequestNewCar, with an empty setup, but for one
// client. The race must exist; InRequestCars checks that before calling.
void RMessage::AnnounceCar(RCar* car, int clientId) {
  RManager* m = network->GetManager();
  Begin(RMT_NEW_CAR, true);
  message->AddChar(1);
  message->AddString(car->GetFolderName());
  message->AddChar(static_cast<char>(car->clientId));
  message->AddInt(car->networkId);
  message->AddChar(static_cast<char>(m->GetRace()->GetGridPosition(car)));
  message->AddString(car->GetDriverName());
  message->AddString(car->GetCustomerId()[0] ? car->GetCustomerId() : "<playerID>");
  message->AddString("");
  network->Print("OutNewCar: msg only to client %d [%s]\n", clientId, car->GetFolderName());
  SendTo(clientId);
}

void RMessage::InRequestCars(int clientId) {
  RManager* m = network->GetManager();
  RScene* scene = m ? m->GetScene() : nullptr;
  if (!scene || !m->GetRace()) return;
  network->Print("RMsg:InRequestCars(); clientID %d will be notified of %d cars\n", clientId,
        scene->GetCarCount());
  for (int i = 0; i < scene->GetCarCount(); i++) {
    RCar* car = scene->GetCar(i);
    // A car without an owner cannot be announced, as receivers decide by the owner whether they
    // drive it themselves.
    if (car->clientId == -1) {
      qwarn("RMessage:InRequestCars() BUG; car %d has no client", i);
      continue;
    }
    // The client already has its own cars.
    if (car->clientId == clientId) {
      network->Print("- car %d [%s] is of client %d itself; don't send\n", i, car->GetFolderName(),
            clientId);
      continue;
    }
    AnnounceCar(car, clientId);
    network->Print("- InReqCars: car %d [%s], clientID %d\n", i, car->GetFolderName(), clientId);
  }
}

void RMessage::InNewCar(const RNetPacket& p) {
  RManager* m = network->GetManager();
  if (!p.accepted) {
    network->Print("Car rejected: %s\n", p.text.cstr());
    return;
  }
  RRace* race = m->GetRace();
  RScene* scene = m->GetScene();
  if (!race || !scene || !m->GetTrack()) return;
  // These three tests make repeats harmless: a position beyond the track, one already taken or an
  // object id already present ends the call quietly.
  if (p.grid >= m->GetTrack()->GetGridPosCount()) return;
  if (race->GetCarAtGridPosition(p.grid)) return;
  if (scene->FindCarByID(p.objectId)) return;
  if (!IsSafeName(p.car.cstr()) || (p.setup.cstr()[0] && !IsSafeName(p.setup.cstr()))) {
    network->Print("Car rejected: %s\n", "not a plain folder name");
    return;
  }
  // A car is driven locally only if this machine owns it and is not an audience; otherwise it
  // follows the states that arrive.
  const bool networkCar = m->IsFlagSet(RManager::AUDIENCE) || p.owner != OwnClientId();
  RCar* car = m->EnterCar(p.car.cstr(), p.owner, p.objectId, p.grid, p.driver.cstr(),
                          p.player.cstr(), p.setup.cstr(), networkCar);
  if (!car) {
    // A car this machine lacks ends nobody's race: it is left out here only.
    network->Print("Can't load car '%s'; see QLOG\n", p.car.cstr());
    qwarn("Can't load car '%s'", p.car.cstr());
    return;
  }
  // From here on message holds the status report; only p still describes the new car.
  OutClientStatus();
  if (network->GetFlags() & RNetwork::PUBLIC) {
    network->Print("Notifying list server (%s) of car.\n", p.car.cstr());
    network->Print("Notification result: %d\n", network->NotifyListServer() ? 1 : 0);
  }
}

void RMessage::InCarState(const RNetPacket& p) {
  RManager* m = network->GetManager();
  // The time arrives on the sender's clock and is moved to this machine's. A client adds its
  // offset: server time 5000 with offset -3950 becomes 1050.
  int t = p.time;
  if (IsServer()) {
    QNServer* server = network->GetServer();
    const int index = server->FindClient(sender);
    if (index < 0) return;
    t = t + server->GetClientRoundTripTime(sender) / 2 - server->GetClient(index).clockOffset;
  } else {
    t = t + network->GetClockOffset();
  }
  // Written into the message before the relay, so that clients receive server time and need only
  // their own offset.
  message->SetTime(t);
  if (IsServer() && sender != RNetwork::kServerId) {
    // Only the owner speaks for a car.
    RCar* owned = m->GetScene() ? m->GetScene()->FindCarByID(p.objectId) : nullptr;
    if (owned && owned->clientId != sender) {
      qdbg("RMessage: client %d sent the state of car %d it does not own; ignored\n", sender,
           p.objectId);
      return;
    }
    // Happens before the local checks below, so the others get the state even when this machine
    // does not apply it, and before any Begin, while message still holds the received bytes.
    network->GetServer()->Relay(message, sender, OwnClientId());
  }
  RScene* scene = m->GetScene();
  RCar* car = scene ? scene->FindCarByID(p.objectId) : nullptr;
  // Only copies of other machines' cars are overwritten; a car driven here ignores states that
  // come back to it.
  if (!car || car->clientId == OwnClientId() || !(car->GetFlags() & RCar::NETWORK_CAR)) return;
  // The loop below indexes the car's wheels by the packet's count, so the two must agree.
  if (p.wheels != car->GetWheelCount()) return;
  const DVector3 velocity(p.velocity[0], p.velocity[1], p.velocity[2]);
  const float speed = velocity.Length();
  for (int i = 0; i < p.wheels; i++) {
    RWheel* w = car->GetWheel(i);
    w->penetration = p.wheel[i][0];
    w->SetSteering(p.wheel[i][1]);
    w->slipRatio = p.wheel[i][2];
    w->slipVelocity = p.wheel[i][3];
    w->combinedSlip = p.wheel[i][4];
    (void)speed;
  }
  car->GetEngine()->SetRotationalVelocity(p.rpm);
  RCarControls controls = car->GetControls();
  controls.throttle = p.throttle;
  controls.brakes = p.brake;
  controls.horn = (p.bits & 0x20) ? 1.0f : 0.0f;
  car->SetControls(controls);
  const int gear = p.bits & 0xf;
  // Four bits can name gears up to 15, more than the gearbox may have; a gear out of range leaves
  // the present one.
  if (gear < RGearBox::kMaxGears) car->GetGearBox()->SetGear(gear);
  // Only the direction was sent, so the spin is set to 1 or -1 and not to a real speed.
  if (car->GetWheelCount() > 0) car->GetWheel(0)->SetSpin((p.bits & 0x80) ? -1.0f : 1.0f);
  RRace* race = m->GetRace();
  const bool qualify = race && race->GetSessionType() == RRace::SESSION_QUALIFY;
  const bool single = race && race->GetRacingClass() == 1;
  // The sender's wish to hide wins. Otherwise an audience in qualifying or in racing class 1 shows
  // just the car with index 0, while a driver in class 1 sees no network cars at all.
  bool hide = (p.bits & 0x40) != 0;
  if (!hide) {
    if (m->IsFlagSet(RManager::AUDIENCE))
      hide = (qualify || single) && car->GetIndex() > 0;
    else
      hide = single;
  }
  if (hide)
    car->Hide();
  else
    car->Show();
  // The low two bits are never taken over: 5 adds 4, and 3 adds nothing. Flags above them only
  // accumulate here, except 4, which is cleared once a state arrives with none of the higher bits
  // set.
  if (p.raceFlags & ~3)
    car->AddRaceFlags(p.raceFlags & ~3);
  else if (car->GetRaceFlags() & 4)
    car->ClearRaceFlags(4);
  // Position and rotation are not put on the car here but handed to its net state with the
  // converted time.
  car->GetNetState().Store(
      car, t, DVector3(p.position[0], p.position[1], p.position[2]), velocity,
      DQuat(p.orientation[0], p.orientation[1], p.orientation[2], p.orientation[3]));
}

void RMessage::InRemoveCar(const RNetPacket& p) {
  RManager* m = network->GetManager();
  RCar* car = m->GetRace() ? m->GetRace()->GetCarAtGridPosition(p.grid) : nullptr;
  // An empty position is ignored, so a removal that arrives twice does no harm.
  if (!car) return;
  network->Print("Car %s removed from server\n", car->GetFolderName());
  m->GetScene()->RemoveCar(car);
}

void RMessage::InCarPose(const RNetPacket& p) {
  RManager* m = network->GetManager();
  RCar* car = m->GetRace() ? m->GetRace()->GetCarAtGridPosition(p.grid) : nullptr;
  if (!car) return;
  // Unlike a car state, this moves the car at once, and it applies to any car on the grid, one's
  // own included.
  car->SetPosition(DVector3(p.position[0], p.position[1], p.position[2]));
  car->SetVelocity(DVector3(p.velocity[0], p.velocity[1], p.velocity[2]));
  car->SetAngularVelocity(DVector3(p.spin[0], p.spin[1], p.spin[2]));
  car->SetRotation(DQuat(p.orientation[0], p.orientation[1], p.orientation[2], p.orientation[3]));
}

void RMessage::InCarVelocity(const RNetPacket& p) {
  RManager* m = network->GetManager();
  RCar* car = m->GetRace() ? m->GetRace()->GetCarAtGridPosition(p.grid) : nullptr;
  if (car) car->SetVelocity(DVector3(p.velocity[0], p.velocity[1], p.velocity[2]));
}

void RMessage::InChat(const RNetPacket& p) {
  RManager* m = network->GetManager();
  // The speaker is whoever sent it; a server's line speaks for the id it names.
  const int speaker = sender == RNetwork::kServerId ? p.owner : sender;
  const char* name = "<unknown_driver>";
  if (RScene* scene = m->GetScene())
    for (int i = 0; i < scene->GetCarCount(); i++)
      if (scene->GetCar(i)->clientId == speaker && scene->GetCar(i)->GetDriverName()[0]) {
        name = scene->GetCar(i)->GetDriverName();
        break;
      }
  if (!IsServer()) {
    network->Print("%s says: %s\n", name, p.text.cstr());
    return;
  }
  // The server's own lines were already sent to the others by OutChat.
  if (sender == OwnClientId() || sender == RNetwork::kServerId) return;
  network->Print("%s says: %s\n", name, p.text.cstr());
  // Relayed with the speaker put right, so that nobody can speak for another.
  Begin(RMT_CHAT, true);
  message->AddInt(speaker);
  // The text comes from p, because Begin has just cleared the message.
  message->AddString(p.text);
  network->GetServer()->SendToAllBut(message, sender);
}

void RMessage::InCommand(const RNetPacket& p) {
  if (sender != RNetwork::kServerId) return;
  if (!IsCommandAllowed(p.text.cstr())) {
    qwarn("RMessage: command '%s' from the server is not a race command; not run",
          p.text.cstr());
    return;
  }
  RManager* m = network->GetManager();
  const char* line = p.text.cstr();
  // Skips the same leading spaces as IsCommandAllowed, so the text that runs is the text that was
  // matched.
  while (*line == ' ')
    line++;
  if (std::strncmp(line, "echo", 4) == 0 && (line[4] == 0 || line[4] == ' ')) {
    // "echo hi" prints "hi". A bare "echo" ends at index 4, so line + 5 would lie past its
    // terminator.
    network->Print("%s\n", line[4] ? line + 5 : "");
    return;
  }
  m->RunRaceCommand(line);
}

void RMessage::InNextGrid(const RNetPacket& p) {
  RManager* m = network->GetManager();
  network->Print("InNextGrid()\n");
  if (!m->GetRace()) return;
  // The server made this grid itself and needs only the mark that it is known. A client stores the
  // ids first, so the mark is not set before the grid is there.
  if (!IsServer()) {
    network->Print("clt, so store grid\n");
    if (p.count < 6)
      for (int i = 0; i < p.count; i++)
        network->Print("InNextGrid: %d=obj %d\n", i, p.objectIds[i]);
    m->GetRace()->SetNextGrid(p.objectIds, p.count);
  }
  m->GetRace()->SetNextGridKnown();
}

void RMessage::InBatchID(const RNetPacket& p) {
  RManager* m = network->GetManager();
  // The values lie as OutBatchID wrote them: count, first id, race state. Without a race the state
  // is lost but the ids are still taken.
  if (m->GetRace()) m->GetRace()->SetState(p.ints[2]);
  network->Print("InBatchID(); base ID=%d\n", p.ints[1]);
  network->SetObjectIdBatch(p.ints[1]);
}

void RMessage::InClockReply(const RNetPacket& p) {
  // The server's clock is the reference, so it keeps no offset to itself. On a client the offset
  // closes in step by step: from 0 with steady estimates of -400 it goes to -200, -300 and -350.
  if (IsServer()) return;
  network->SetClockOffset(ClockOffsetStep(network->GetClockOffset(), p.ints[0], p.ints[1],
                                          qnGetTime()));
}

void RMessage::InSharedVariables(const RNetPacket& p) {
  (void)p;
  if (IsServer() && sender == RNetwork::kServerId) return;
  RManager* m = network->GetManager();
  if (!m->GetScripts()) return;
  // Decoding has moved the read position, so reading restarts and skips the type byte to reach the
  // first record. This works only while message is still the received one.
  message->Rewind(true);
  message->GetChar();
  // On the server what a client changed is marked, so that it goes on to the others.
  m->GetScripts()->UnpackSharedVariables(message, IsServer());
}
