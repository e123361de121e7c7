/*
 * Delays a client's messages by copying each into a free slot with a randomised due time; Poll
 * hands those past due to the client's SendNow, and Flush hands over whatever is held. The stored
 * count mirrors the occupied slots, which lets an idle Poll skip scanning the table. A slot keeps
 * a bare client pointer, so the client must outlive its held messages.
 */
#include "naxo/net/qninternetsimulator.h"

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/net/qnclient.h"
#include "naxo/net/qnmessage.h"

QNInternetSimulator::QNInternetSimulator() : slots(kSlots) {
  timer.Restart();
}

// Messages still held are freed unsent; Flush beforehand delivers them.
QNInternetSimulator::~QNInternetSimulator() {
  if (stored > 0) qwarn("QNInternetSimulator; still %d packets stored in cache", stored);
}

void QNInternetSimulator::LoadSettings(const QInfo* ini, const char* prefix) {
  if (!ini || !prefix) return;
  const qstring key = qstring(prefix) + ".enable";
  SetEnabled(ini->GetBool(key, false));
}

void QNInternetSimulator::SetEnabled(bool on) {
  if (on)
    flags |= kFlagEnabled;
  else
    flags &= ~kFlagEnabled;
}

void QNInternetSimulator::Store(const QNMessage& message, QNClient* client) {
  if (!client) return;
  for (Slot& slot : slots) {
    if (slot.message) continue;
    slot.message = std::make_unique<QNMessage>(message);
    slot.client = client;
    slot.storeTime = GetTime();
    slot.dueTime = slot.storeTime + kBaseDelayMs + random.Next(kDelaySpreadMs);
    stored++;
    return;
  }
  qwarn("QNInternetSimulator:Store(); no room, sending now");
  QNMessage copy(message);
  client->SendNow(&copy);
}

void QNInternetSimulator::SendSlot(Slot& slot) {
  slot.client->SendNow(slot.message.get());
  slot.message.reset();
  slot.client = nullptr;
  stored--;
}

void QNInternetSimulator::Poll() {
  if (stored == 0) return;
  const int now = GetTime();
  for (Slot& slot : slots) {
    // Strictly past due: a message due at 1300 leaves at 1301 or later.
    if (!slot.message || slot.dueTime >= now) continue;
    qdbg("Send packet from t %d\n", slot.storeTime);
    SendSlot(slot);
  }
}

void QNInternetSimulator::Flush() {
  qdbg("QNIS:Flush()\n");
  for (Slot& slot : slots)
    if (slot.message) SendSlot(slot);
}
