/*
 * Connects the lobby to a list server: it sends the player's actions and turns the answers into
 * events. Outgoing packets share one message that Begin clears, so each must be filled and sent
 * before the next is begun, and the senders do nothing while disconnected. Poll handles at most
 * one connection change or packet per call and merges player and game records into two fixed
 * tables, whose entries the events point to. Both directions share hosting and joinedGame: a join
 * is assumed at once and undone by a refusal, while hosting becomes true only through the server's
 * answer.
 */
#include "sim/net/plistclient.h"

#include "naxo/core/qdebug.h"
#include "naxo/net/qnclient.h"
#include "naxo/net/qnmessage.h"

namespace {

constexpr int kMaxText = 1023;

// Bounds text from the network: the buffer holds 1023 characters and the terminator, and its full
// size is the limit given to GetString.
void ReadText(QNMessage* m, qstring* out) {
  char text[kMaxText + 1];
  m->GetString(text, sizeof text);
  *out = text;
}

// Reads the fields in the order SendPlayer writes them. It does not check for a short packet; the
// caller tests IsBad before using the record.
void ReadPlayer(QNMessage* m, PListPlayer* p) {
  p->id = m->GetInt();
  p->online = m->GetBool() ? 1 : 0;
  ReadText(m, &p->nick);
  p->flags = m->GetInt();
  ReadText(m, &p->version);
}

}  // namespace

// Tables.

int PListPlayers::FindPlayer(int id) const {
  // Only online entries count. An offline one is a free slot, even though its old id is still in
  // it.
  for (int i = 0; i < kMax; i++)
    if (entries[i].online && entries[i].id == id) return i;
  return -1;
}

PListPlayer* PListPlayers::Update(const PListPlayer& record) {
  qdbg("PListPlayers:Update(); p.id=%d (%s)\n", record.id, record.nick.cstr());
  const int i = FindPlayer(record.id);
  qdbg("  FindPlayer() ret %d\n", i);
  if (i >= 0) {
    // A record that says offline is stored too, which frees the slot. The entry is still returned,
    // so the event can show who left.
    PListPlayer& e = entries[i];
    e.online = record.online;
    e.id = record.id;
    e.nick = record.nick;
    e.flags = record.flags;
    e.version = record.version;
    return &e;
  }
  if (!record.online) return nullptr;
  // Takes the first free slot and never moves entries, so pointers handed out earlier keep
  // pointing into the table, though a slot may later hold another player.
  for (PListPlayer& e : entries) {
    if (e.online) continue;
    e = record;
    e.spare = 0;
    return &e;
  }
  return nullptr;
}

int PListPlayers::CountActive() const {
  int n = 0;
  for (const PListPlayer& e : entries) n += e.online ? 1 : 0;
  return n;
}

int PListPlayers::CountHumans() const {
  int n = 0;
  for (const PListPlayer& e : entries) n += e.online && !(e.flags & PListPlayer::BOT) ? 1 : 0;
  return n;
}

int PListPlayers::CountBots() const {
  // A human is an active entry without the BOT flag, so the remainder is exactly the bots.
  return CountActive() - CountHumans();
}

int PListGames::Find(int id) const {
  for (int i = 0; i < kMax; i++)
    if (entries[i].active && entries[i].id == id) return i;
  return -1;
}

PListGame* PListGames::Update(const PListGame& record) {
  const int i = Find(record.id);
  qdbg("PListGames:Update(id %d) => n=%d (active %d)\n", record.id, i, record.active ? 1 : 0);
  if (i >= 0) {
    PListGame& e = entries[i];
    // canJoin is not part of the wire record, so copying the whole record would reset it. It is
    // saved here and put back, and a repeated update of a known game keeps the lobby's value.
    const int canJoin = e.canJoin;
    e = record;
    e.local = 0;
    e.canJoin = canJoin;
    return &e;
  }
  // An inactive record for an unknown game has nothing to remove; for a known one the branch above
  // stores it and thereby frees the slot.
  if (!record.active) return nullptr;
  for (PListGame& e : entries) {
    if (e.active) continue;
    e = record;
    e.local = 0;
    e.canJoin = 0;
    return &e;
  }
  qerr("PListGames: out of games (max=%d)", kMax);
  return nullptr;
}

int PListGames::CountActive() const {
  int n = 0;
  for (const PListGame& e : entries) n += e.active ? 1 : 0;
  return n;
}

void PListGames::Clear() {
  for (PListGame& e : entries) e = PListGame();
}

// The game record.

void PListWriteGame(const PListGame& g, QNMessage* m) {
  // The marker comes first and the order after it must match PListReadGame field by field, as
  // nothing on the wire names the fields. local and canJoin stay out because they concern this
  // client only.
  m->AddInt(PListGame::kMarker);
  m->AddInt(g.id);
  m->AddBool(g.active);
  for (const qstring* s : {&g.name, &g.cars, &g.carDigests, &g.track, &g.extraText})
    m->AddString(*s);
  for (int v : {g.maxPlayers, g.qualifyTime, g.qualifyLaps, g.maxTimeRace, g.laps}) m->AddInt(v);
  m->AddString(g.address);
  m->AddInt(g.flags);
  m->AddString(g.version);
  m->AddString(g.extraText2);
  m->AddInt(g.players);
  m->AddInt(g.extraValue);
}

bool PListReadGame(QNMessage* m, PListGame* g) {
  // Accepts 100 and anything above, read with the same layout; 99 is refused before the output is
  // touched. After that point the output may be partly filled, so it is usable only when the
  // result is true.
  if (m->GetInt() < PListGame::kMarker) return false;
  g->id = m->GetInt();
  g->active = m->GetBool();
  for (qstring* s : {&g->name, &g->cars, &g->carDigests, &g->track, &g->extraText}) ReadText(m, s);
  for (int* v : {&g->maxPlayers, &g->qualifyTime, &g->qualifyLaps, &g->maxTimeRace, &g->laps})
    *v = m->GetInt();
  ReadText(m, &g->address);
  g->flags = m->GetInt();
  ReadText(m, &g->version);
  ReadText(m, &g->extraText2);
  g->players = m->GetInt();
  g->extraValue = m->GetInt();
  // A record cut short is not a record.
  return !m->IsBad();
}

// The client.

PListClient::PListClient() : out(std::make_unique<QNMessage>()) {}

PListClient::~PListClient() = default;

bool PListClient::Connect(const char* hostName, int portNumber) {
  // The transport is created on the first call and reused for later connections.
  if (!client) client = std::make_unique<QNClient>(1);
  host = hostName ? hostName : "";
  port = portNumber;
  client->Connect(host.cstr(), port, 1);
  // Says only that the attempt was started; IsConnected or the "connect" event from Poll tells
  // when the connection is there.
  return true;
}

bool PListClient::IsConnected() const {
  return client && client->IsConnected();
}

int PListClient::GetOwnId() const {
  return IsConnected() ? client->GetClientId() : 0;
}

// The returned message belongs to this client and is valid for one packet: the next Begin wipes
// it.
QNMessage* PListClient::Begin(int kind) {
  out->Clear(true);
  out->SetReliable();
  out->AddChar(static_cast<char>(kind));
  return out.get();
}

void PListClient::Send() {
  if (IsConnected()) client->Send(out.get());
}

void PListClient::SendPlayer(const PListPlayer& p) {
  if (!IsConnected()) return;
  QNMessage* m = Begin(kPlPlayer);
  m->AddInt(p.id);
  m->AddBool(p.online != 0);
  m->AddString(p.nick);
  m->AddInt(p.flags);
  m->AddString(p.version);
  Send();
}

void PListClient::SendChat(const char* text) {
  if (!IsConnected()) return;
  QNMessage* m = Begin(kPlChat);
  m->AddInt(GetOwnId());
  m->AddString(text ? text : "");
  Send();
}

void PListClient::Host(const PListGame& game) {
  // hosting is not set here but in Poll, when the server's kPlHost answer arrives.
  if (!IsConnected() || hosting) return;
  // A copy, so the record can be sent as active without changing the caller's game.
  PListGame record = game;
  record.active = true;
  PListWriteGame(record, Begin(kPlHost));
  Send();
}

void PListClient::Unhost(PListGame* game) {
  if (!IsConnected() || !hosting || !game) return;
  // Changes the caller's own game, so it is inactive there as well as in the record sent.
  game->active = false;
  PListWriteGame(*game, Begin(kPlUnhost));
  Send();
  hosting = false;
}

void PListClient::Join(const PListGame& game) {
  if (!IsConnected()) return;
  Begin(kPlJoin)->AddInt(game.id);
  Send();
  // Set before the server has answered; Poll resets it to -1 if the join is refused.
  joinedGame = game.id;
}

void PListClient::Unjoin() {
  if (!IsConnected() || joinedGame < 0) return;
  Begin(kPlUnjoin)->AddInt(joinedGame);
  Send();
  joinedGame = -1;
}

void PListClient::SendStartRace() {
  if (!IsConnected()) return;
  Begin(kPlStartRace)->AddInt(GetOwnId());
  Send();
}

bool PListClient::Poll(PListEvent* e) {
  *e = PListEvent();
  if (!client) return false;
  {
    // Connection changes first.
    if (connected && !client->IsConnected()) {
      // connected holds the last state reported to the caller, so each change gives one event.
      // Hosting ends with the connection.
      e->kind = "disconnect";
      connected = false;
      hosting = false;
      return true;
    }
    if (!connected && client->IsConnected()) {
      e->kind = "connect";
      connected = true;
      return true;
    }
    // One packet per call. A packet that is malformed or not meant for this client also ends in
    // false, so false does not prove that the queue is empty.
    QNMessage* m = client->Receive();
    if (!m) return false;
    m->Rewind(true);
    if (m->GetRemaining() < 1) return false;
    // Through unsigned char, so that a byte of 128 or more does not become negative where char is
    // signed.
    const int kind = static_cast<unsigned char>(m->GetChar());
    switch (kind) {
      case kPlPlayer: {
        PListPlayer p;
        ReadPlayer(m, &p);
        // Tested before Update, so a record cut short never reaches the table.
        if (m->IsBad()) return false;
        e->kind = "player_update";
        e->text = p.nick;
        e->player = players.Update(p);
        return true;
      }
      case kPlChat: {
        const int sender = m->GetInt();
        qstring text;
        ReadText(m, &text);
        if (m->IsBad()) return false;
        e->kind = "chat";
        // The packet carries just the sender's id; the nick comes from the player table, giving
        // for example "Ace: hello".
        const int i = players.FindPlayer(sender);
        if (i >= 0) e->text = players.Get(i)->nick + ": " + text;
        return true;
      }
      case kPlHost: {
        hosting = m->GetBool();
        e->kind = "host";
        ReadText(m, &e->text);
        return true;
      }
      case kPlGameUpdate: {
        PListGame g;
        if (!PListReadGame(m, &g)) return false;
        e->game = games.Update(g);
        // Null when an unknown game is reported inactive or the table is full; then there is
        // nothing to show.
        if (!e->game) return false;
        e->kind = "game_update";
        return true;
      }
      case kPlJoin: {
        const bool accepted = m->GetBool();
        e->kind = "join";
        ReadText(m, &e->text);
        if (!accepted) joinedGame = -1;
        return true;
      }
      case kPlStartRace: {
        const int id = m->GetInt();
        if (m->IsBad()) return false;
        // A host is addressed by its client id and a member by the id of the joined game. With id
        // 3, the hosting client numbered 3 reacts, and so does a client that joined game 3 and
        // hosts nothing.
        const bool ours = hosting ? id == GetOwnId() : (joinedGame >= 0 && id == joinedGame);
        if (!ours) return false;
        e->kind = "race";
        e->text = "";
        e->text += id;
        return true;
      }
      case kPlMessage:
        e->kind = "message";
        ReadText(m, &e->text);
        return true;
      // An unknown kind still yields an event, so a caller that polls until false goes on to the
      // packets behind it.
      default:
        e->kind = "<unknown_packet>";
        return true;
    }
  }
  return false;
}
