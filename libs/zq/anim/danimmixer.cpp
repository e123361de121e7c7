/*
 * Advances the clocks of several sequences and blends their tracks into one matrix per bone. On
 * each mixer Step an entry's current layer moves its clock or weight; a finished layer hands over
 * to the next, and an entry with none left is deleted at its turn in a later Step. EvaluateTrack
 * only reads clocks and weights, so a pose shows the state after the latest Step. Entries own
 * their layer chains and share the mixer's weight table, but the sequences are not deleted here
 * and must outlive their entries.
 */
#include "zq/anim/danimmixer.h"

#include <cmath>

#include "zq/anim/danimation.h"

// Weights

int DAnimWeights::Add(dfloat w) {
  // A negative w asks for an equal share: with three weights present it becomes 0.25.
  if (w < 0) w = 1.0f / static_cast<dfloat>(weights.size() + 1);
  int id = lastId + 1;
  while (weights.count(id))
    id++;
  lastId = id;
  // Entered first because SetWeight ignores an id that is not in the table.
  weights[id] = w;
  SetWeight(id, w);
  return id;
}

void DAnimWeights::SetWeight(int id, dfloat w) {
  auto it = weights.find(id);
  if (it == weights.end()) return;
  if (!(w > 0)) w = 0;  // NaN too
  // Handled apart because 1 - w is the divisor below.
  if (w >= 1) {
    for (auto& [k, v] : weights)
      v = k == id ? 1.0f : 0.0f;
    return;
  }
  // Alone in the table, the weight is the whole share: there are no others to give the rest.
  if (weights.size() == 1) {
    it->second = 1;
    return;
  }
  dfloat b = 0;
  for (const auto& [k, v] : weights)
    if (k != id) b += v;
  // Others that are all 0 have no proportions to keep. Without the 0.1 each, w * b would be 0 and
  // Normalize would hand out equal shares whatever w was.
  if (b == 0) {
    for (auto& [k, v] : weights)
      if (k != id) v = 0.1f;
    b = 0;
    for (const auto& [k, v] : weights)
      if (k != id) b += v;
  }
  it->second = w * b / (1 - w);
  Normalize();
}

dfloat DAnimWeights::GetWeight(int id) const {
  auto it = weights.find(id);
  return it == weights.end() ? 0 : it->second;
}

void DAnimWeights::Remove(int id) {
  weights.erase(id);
  Normalize();
}

void DAnimWeights::Normalize() {
  if (weights.empty()) return;
  dfloat sum = 0;
  for (const auto& [k, v] : weights)
    sum += v;
  for (auto& [k, v] : weights)
    v = sum != 0 ? v / sum : 1.0f / static_cast<dfloat>(weights.size());
}

// Layers

DAnimLayer::DAnimLayer(DAnimLayer* nextLayer) : next(nextLayer) {
  if (next) next->parent = this;
}

// Works back through the parent links, so a chain has to be deleted from its last layer; deleting
// the first one frees that layer alone.
DAnimLayer::~DAnimLayer() {
  // Deleting a layer deletes the chain above it.
  if (parent) {
    parent->next = nullptr;
    delete parent;
  }
}

void DAnimLayer::Advance() {
  if (owner) owner->current = next;
}

// An overrun of the length uses up one loop: a count of 2 restarts once and ends on the second
// overrun. A count of 0 or less starts below the 1 tested here and goes on repeating.
void DAnimLayerPlay::Step(dfloat dt) {
  DAnimMixerEntry* e = GetOwner();
  const dfloat length = e->GetSequence()->GetLength();
  e->clock += speed * dt;
  if (e->clock > length) {
    const int was = loops--;
    if (was == 1) {
      e->clock = length;
      Advance();
    } else {
      e->clock = 0;
    }
  }
}

// From a clock of 0 the first step down already uses up a loop, so a count of 2 runs backwards
// through the sequence once.
void DAnimLayerPlayReversed::Step(dfloat dt) {
  DAnimMixerEntry* e = GetOwner();
  e->clock -= speed * dt;
  if (e->clock < 0) {
    const int was = loops--;
    if (was == 1) {
      e->clock = 0;
      Advance();
    } else {
      e->clock = e->GetSequence()->GetLength();
    }
  }
}

// Sets the clock afresh instead of adding to it, so equal steps give equal clocks. It does not
// advance, so the entry stays until the mixer is cleared.
void DAnimLayerTimeConstraint::Step(dfloat dt) {
  DAnimMixerEntry* e = GetOwner();
  const dfloat length = e->GetSequence()->GetLength();
  dfloat c = time + dt;
  if (c > length) c = length;
  if (c < 0) c = 0;
  e->clock = c;
}

// Moves the weight by |speed * dt| without passing the target: from 0.2 towards 0.5 in steps of
// 0.2 it goes to 0.4, then lands on 0.5 and advances.
void DAnimLayerGotoWeight::Step(dfloat dt) {
  DAnimMixerEntry* e = GetOwner();
  DAnimWeights* w = e->GetWeights();
  // An only entry holds the whole share, so there is nothing to fade against.
  if (w->GetCount() <= 1) {
    Advance();
    return;
  }
  const dfloat step = std::fabs(speed * dt);
  const dfloat c = e->GetWeight();
  if (c > target) {
    const dfloat n = c - step;
    if (n <= target) {
      w->SetWeight(e->GetWeightId(), target);
      Advance();
    } else {
      w->SetWeight(e->GetWeightId(), n);
    }
  } else if (c == target) {
    Advance();
  } else {
    const dfloat n = c + step;
    if (n >= target) {
      w->SetWeight(e->GetWeightId(), target);
      Advance();
    } else {
      w->SetWeight(e->GetWeightId(), n);
    }
  }
}

// Entries

DAnimMixerEntry::DAnimMixerEntry(DAnimSequence* s, DAnimWeights* w, int id, DAnimLayer* layer)
    : current(layer), sequence(s), weights(w), weightId(id), first(layer) {
  for (DAnimLayer* l = layer; l; l = l->GetNext())
    l->SetOwner(this);
}

DAnimMixerEntry::~DAnimMixerEntry() {
  DAnimLayer* last = first;
  while (last && last->GetNext())
    last = last->GetNext();
  delete last;
}

// Mixer

DAnimMixer::~DAnimMixer() {
  for (DAnimMixerEntry* e : entries)
    delete e;
}

DAnimMixerEntry* DAnimMixer::Add(DAnimSequence* sequence, DAnimLayer* layer, dfloat weight) {
  // Nothing has been taken yet, so the layer chain still belongs to the caller.
  if (!sequence) return nullptr;
  const int id = weights.Add(weight);
  auto* e = new DAnimMixerEntry(sequence, &weights, id, layer);
  entries.push_back(e);
  return e;
}

void DAnimMixer::Clear() {
  for (DAnimMixerEntry* e : entries) {
    weights.Remove(e->GetWeightId());
    delete e;
  }
  entries.clear();
}

DAnimMixerEntry* DAnimMixer::Play(DAnimSequence* sequence, DAnimLayer* layer, dfloat weight) {
  Clear();
  return Add(sequence, layer, weight);
}

void DAnimMixer::Step(dfloat dt) {
  for (size_t i = 0; i < entries.size();) {
    DAnimMixerEntry* e = entries[i];
    if (e->current) {
      e->current->Step(dt);
      i++;
    } else {
      weights.Remove(e->GetWeightId());
      delete e;
      // The next entry moves into place i, so i must not be raised here.
      entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

void DAnimMixer::EvaluateTrack(int track, DMatrix4& out) const {
  DVector3 T(0, 0, 0);
  DQuat R;
  bool any = false;
  for (size_t i = 0; i < entries.size(); i++) {
    const DAnimMixerEntry* e = entries[i];
    const DAnimSequence* s = e->GetSequence();
    const DAnimTrack* t = s->GetTrack(track);
    if (!t) continue;
    any = true;
    DVector3 et(0, 0, 0);
    DQuat er;
    const dfloat w = e->GetWeight();
    // The search starts where evenly spaced keys would put the clock; a clock or length from
    // a file that gives no usable estimate starts at the first key.
    int start = 0;
    const dfloat length = s->GetLength();
    if (length > 0) {
      // Ten keys, a length of 2 and a clock of 1 start the search at key 5.
      const double est = std::floor(static_cast<double>(t->GetCount()) * e->clock / length);
      if (est > 0 && est < t->GetCount()) start = static_cast<int>(est);
    }
    DAnimKey* k1 = nullptr;
    DAnimKey* k2 = nullptr;
    t->FindKeys(e->clock, start, &k1, &k2);
    // An exact hit needs no second key, so a clock stopped on the last key still has a pose.
    if (k1 && e->clock == k1->time) {
      et = k1->translation;
      er = k1->rotation;
    } else if (k1 && k2) {
      // The clock's place between the two keys: times 1 and 3 with a clock of 1.5 give 0.25.
      const dfloat f = (e->clock - k1->time) / (k2->time - k1->time);
      if (k1->rotation == k2->rotation)
        er = k1->rotation;
      else
        k1->rotation.Slerp(k2->rotation, f, er);
      et = DVector3(k1->translation.x + w * f * (k2->translation.x - k1->translation.x),
                    k1->translation.y + w * f * (k2->translation.y - k1->translation.y),
                    k1->translation.z + w * f * (k2->translation.z - k1->translation.z));
    }
    if (i == 0) {
      R = er;
    } else if (!(R == er)) {
      DQuat r;
      R.Slerp(er, w, r);
      R = r;
    }
    T = DVector3(T.x + et.x, T.y + et.y, T.z + et.z);
  }
  if (!any) return;
  out.FromQuat(R);
  out.m[12] += T.x;
  out.m[13] += T.y;
  out.m[14] += T.z;
}
