/*
 * Keeps animation keys in fixed-size pointer tables and moves them to and from a stream of tagged
 * chunks. Each container deletes what it holds, so a pointer it has accepted must not be deleted
 * by the caller. Import builds one open sequence with one open track and hands each to its
 * container when the closing tag arrives; Export writes the same nesting in slot order.
 */
#include "zq/anim/danimation.h"

#include "naxo/core/qdebug.h"
#include "naxo/core/qfile.h"
#include "zq/anim/danimfile.h"

DAnimTrack::~DAnimTrack() {
  for (int i = 0; i < count; i++)
    delete keys[i];
}

void DAnimTrack::AddKey(DAnimKey* key) {
  if (count >= MAX_KEYS) {
    delete key;
    return;
  }
  keys[count++] = key;
}

void DAnimTrack::RemoveKey(int i) {
  if (i < 0 || i >= count) return;
  delete keys[i];
  // Closes the gap so that the keys stay in order; every index above i drops by one.
  for (int j = i; j < count - 1; j++)
    keys[j] = keys[j + 1];
  keys[--count] = nullptr;
}

// Scans forward from start to the first key later than t and pairs it with the key before it, so
// the times must rise. Keys at 0, 1 and 2 with t = 1.5 and start 0 stop at index 2 and give keys 1
// and 2. Past the end only first is set, to the last key.
void DAnimTrack::FindKeys(dfloat t, int start, DAnimKey** first, DAnimKey** second) const {
  *first = nullptr;
  *second = nullptr;
  if (count == 0) return;
  if (start < 0) start = 0;
  int a = start;
  while (a < count && !(keys[a]->time > t))
    a++;
  if (a >= count) {
    *first = keys[count - 1];
    return;
  }
  if (a == 0) {
    *first = keys[0];
    *second = count > 1 ? keys[1] : nullptr;
    return;
  }
  *first = keys[a - 1];
  *second = keys[a];
}

DAnimSequence::DAnimSequence(const char* n) : name(n ? n : "") {}

DAnimSequence::~DAnimSequence() {
  for (DAnimTrack* t : tracks)
    delete t;
}

int DAnimSequence::SetTrack(DAnimTrack* track, int slot) {
  if (trackCount >= MAX_TRACKS - 1) return -1;
  if (slot > MAX_TRACKS - 1) slot = trackCount;
  if (slot < 0) return -1;
  // Putting the same pointer back must not free it; a different track in the slot is replaced and
  // deleted.
  if (tracks[slot] != track) delete tracks[slot];
  tracks[slot] = track;
  // One past the highest slot used, not the number of tracks: filling slot 5 of an empty sequence
  // makes it 6, with slots 0 to 4 null.
  if (slot >= trackCount) trackCount = slot + 1;
  return slot;
}

// Leaves trackCount as it is, so the slot reads as null and the other tracks keep their numbers.
void DAnimSequence::DeleteTrack(int slot) {
  if (slot < 0 || slot >= MAX_TRACKS) return;
  delete tracks[slot];
  tracks[slot] = nullptr;
}

DAnimTrack* DAnimSequence::GetLongestTrack() const {
  DAnimTrack* best = nullptr;
  for (int i = 0; i < trackCount; i++) {
    DAnimTrack* t = tracks[i];
    // Empty slots and tracks without keys have no last time to compare.
    if (!t || !t->GetLastKey()) continue;
    if (!best || t->GetLastKey()->time > best->GetLastKey()->time) best = t;
  }
  return best;
}

DAnimation::~DAnimation() {
  for (int i = 0; i < count; i++)
    delete sequences[i];
}

bool DAnimation::AddSequence(DAnimSequence* s) {
  if (count >= MAX_SEQUENCES) return false;
  sequences[count++] = s;
  return true;
}

void DAnimation::RemoveSequence(int i) {
  if (i < 0 || i >= count) return;
  delete sequences[i];
  for (int j = i; j < count - 1; j++)
    sequences[j] = sequences[j + 1];
  sequences[--count] = nullptr;
}

bool DAnimation::Import(QFile* file) {
  using namespace danimfile;
  DAnimSequence* seq = nullptr;
  DAnimTrack* track = nullptr;
  int slot = 0;
  char tag[5];
  // Tags that match no branch, such as ANIN and ANKE, are passed over.
  while (ReadTag(file, tag)) {
    if (IsTag(tag, "ANIE")) break;
    if (IsTag(tag, "ANSQ")) {
      // A sequence that never closed is dropped with its open track.
      delete track;
      track = nullptr;
      delete seq;
      qstring name;
      file->Read(&name);
      float length = 0;
      file->ReadFloat(&length);
      seq = new DAnimSequence(name.cstr());
      seq->SetLength(length);
    } else if (seq && IsTag(tag, "ANSE")) {
      // A track still open here never reached its sequence, so nobody else would free it.
      delete track;
      track = nullptr;
      if (!AddSequence(seq)) delete seq;
      seq = nullptr;
    } else if (seq && IsTag(tag, "ANTR")) {
      delete track;
      track = new DAnimTrack();
      std::int32_t s = 0;
      file->ReadInt(&s);
      slot = s;
    } else if (seq && track && IsTag(tag, "ANTE")) {
      // Slots come from the file: one outside the sequence's table is not taken.
      if (slot < 0 || slot >= DAnimSequence::MAX_TRACKS || seq->SetTrack(track, slot) < 0) {
        qwarn("DAnimation:Import(); track slot %d of '%s' refused", slot, seq->GetName().cstr());
        delete track;
      }
      // Cleared in both cases: the track now belongs to the sequence or is already deleted.
      track = nullptr;
    } else if (track && IsTag(tag, "ANKY")) {
      float v[11] = {};
      for (float& x : v)
        file->ReadFloat(&x);
      auto* key = new DAnimKey();
      key->time = v[0];
      key->translation = DVector3(v[1], v[2], v[3]);
      // The file stores x, y, z, w while the constructor takes w first, so v[7] leads.
      key->rotation = DQuat(v[7], v[4], v[5], v[6]);
      key->extra[0] = v[8];
      key->extra[1] = v[9];
      key->extra[2] = v[10];
      track->AddKey(key);
    }
  }
  delete track;
  delete seq;
  return true;
}

bool DAnimation::Export(QFile* file) const {
  using namespace danimfile;
  // Once a write fails, ok stays false and the && chains skip every later write.
  bool ok = WriteTag(file, "ANIN");
  for (int i = 0; i < count; i++) {
    const DAnimSequence* s = sequences[i];
    ok = ok && WriteTag(file, "ANSQ") && file->WriteString(s->GetName(), true) >= 2 &&
         file->WriteFloat(s->GetLength()) == 4;
    for (int slot = 0; slot < s->GetTrackCount(); slot++) {
      const DAnimTrack* t = s->GetTrack(slot);
      // Empty slots are not written; the number after ANTR lets Import restore the gaps.
      if (!t) continue;
      ok = ok && WriteTag(file, "ANTR") && file->WriteInt(slot) == 4;
      for (int k = 0; k < t->GetCount(); k++) {
        const DAnimKey* key = t->GetKey(k);
        const float v[11] = {key->time,          key->translation.x, key->translation.y,
                             key->translation.z, key->rotation.x,    key->rotation.y,
                             key->rotation.z,    key->rotation.w,    key->extra[0],
                             key->extra[1],      key->extra[2]};
        ok = ok && WriteTag(file, "ANKY");
        for (float x : v)
          ok = ok && file->WriteFloat(x) == 4;
        ok = ok && WriteTag(file, "ANKE");
      }
      ok = ok && WriteTag(file, "ANTE");
    }
    ok = ok && WriteTag(file, "ANSE");
  }
  return ok && WriteTag(file, "ANIE");
}

// The source keys are copied, not shared, so both sequences can be deleted on their own. Keys at
// 0.5, 0.6 and 0.7 taken over [1, 3) become 0 and 0.1.
bool DAnimation::ExtractSubSequence(int index, const char* name, int from, int to) {
  const DAnimSequence* src = GetSequence(index);
  if (!src || src->GetTrackCount() == 0) return false;
  auto* seq = new DAnimSequence(name);
  for (int slot = 0; slot < src->GetTrackCount(); slot++) {
    const DAnimTrack* t = src->GetTrack(slot);
    if (!t) continue;
    auto* copy = new DAnimTrack();
    // Null when from lies outside the track, which the subtraction below allows for.
    const DAnimKey* base = t->GetKey(from);
    for (int k = from < 0 ? 0 : from; k < to && k < t->GetCount(); k++) {
      auto* key = new DAnimKey(*t->GetKey(k));
      key->time -= base ? base->time : 0;
      copy->AddKey(key);
    }
    seq->SetTrack(copy, slot);
  }
  const DAnimTrack* longest = seq->GetLongestTrack();
  seq->SetLength(longest ? longest->GetLastKey()->time : 0);
  if (!AddSequence(seq)) {
    delete seq;
    return false;
  }
  return true;
}
