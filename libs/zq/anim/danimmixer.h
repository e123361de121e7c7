// The animation mixer: several sequences playing at once, each an entry with its own clock,
// a weight in a shared table and a chain of layers that runs its clock and ends it; and the
// per-bone blend the skeleton asks for when it is posed.
#pragma once

#include <map>
#include <vector>

#include "zq/math/dmatrix4.h"

class DAnimSequence;
class DAnimWeights;
class DAnimMixerEntry;

// The mixer's weight table: weights by id that always share 1 between them.
class DAnimWeights {
 public:
  int Add(dfloat w);
  void SetWeight(int id, dfloat w);
  dfloat GetWeight(int id) const;
  void Remove(int id);
  void Normalize();
  int GetCount() const { return static_cast<int>(weights.size()); }
  bool Has(int id) const { return weights.count(id) != 0; }

 private:
  std::map<int, dfloat> weights;
  int lastId = 0;
};

class DAnimLayer {
 public:
  virtual ~DAnimLayer();
  virtual void Step(dfloat dt) = 0;
  DAnimLayer* GetNext() const { return next; }
  DAnimLayer* GetParent() const { return parent; }
  DAnimMixerEntry* GetOwner() const { return owner; }
  void SetOwner(DAnimMixerEntry* e) { owner = e; }

 protected:
  explicit DAnimLayer(DAnimLayer* nextLayer);
  // The owner's current layer becomes the next one (or none).
  void Advance();

 private:
  DAnimLayer* parent = nullptr;
  DAnimLayer* next = nullptr;
  DAnimMixerEntry* owner = nullptr;
};

class DAnimLayerPlay : public DAnimLayer {
 public:
  DAnimLayerPlay(int loopCount, dfloat playSpeed, DAnimLayer* nextLayer = nullptr)
      : DAnimLayer(nextLayer), loops(loopCount), speed(playSpeed) {}
  void Step(dfloat dt) override;

 private:
  int loops;
  dfloat speed;
};

class DAnimLayerPlayReversed : public DAnimLayer {
 public:
  DAnimLayerPlayReversed(int loopCount, dfloat playSpeed, DAnimLayer* nextLayer = nullptr)
      : DAnimLayer(nextLayer), loops(loopCount), speed(playSpeed) {}
  void Step(dfloat dt) override;

 private:
  int loops;
  dfloat speed;
};

// Holds the clock at its time plus the value it is stepped with.
class DAnimLayerTimeConstraint : public DAnimLayer {
 public:
  explicit DAnimLayerTimeConstraint(dfloat heldTime, DAnimLayer* nextLayer = nullptr)
      : DAnimLayer(nextLayer), time(heldTime) {}
  void Step(dfloat dt) override;
  dfloat GetTime() const { return time; }

 private:
  dfloat time;
};

class DAnimLayerGotoWeight : public DAnimLayer {
 public:
  DAnimLayerGotoWeight(dfloat targetWeight, dfloat fadeSpeed, DAnimLayer* nextLayer = nullptr)
      : DAnimLayer(nextLayer), speed(fadeSpeed), target(targetWeight) {}
  void Step(dfloat dt) override;

 private:
  dfloat speed;
  dfloat target;
};

class DAnimMixerEntry {
 public:
  DAnimMixerEntry(DAnimSequence* s, DAnimWeights* w, int id, DAnimLayer* layer);
  ~DAnimMixerEntry();
  DAnimMixerEntry(const DAnimMixerEntry&) = delete;
  DAnimMixerEntry& operator=(const DAnimMixerEntry&) = delete;

  DAnimSequence* GetSequence() const { return sequence; }
  int GetWeightId() const { return weightId; }
  DAnimWeights* GetWeights() const { return weights; }
  dfloat GetWeight() const { return weights->GetWeight(weightId); }
  dfloat clock = 0;
  DAnimLayer* current;

 private:
  DAnimSequence* sequence;
  DAnimWeights* weights;
  int weightId;
  // Kept so that a chain that ran to its end is still deleted with the entry.
  DAnimLayer* first;
};

class DAnimMixer {
 public:
  DAnimMixer() = default;
  ~DAnimMixer();
  DAnimMixer(const DAnimMixer&) = delete;
  DAnimMixer& operator=(const DAnimMixer&) = delete;

  // A new entry for the sequence with the layer chain (owned from here on) and a weight (below
  // 0: an equal share); the entry, or null for a null sequence.
  DAnimMixerEntry* Add(DAnimSequence* sequence, DAnimLayer* layer, dfloat weight);
  void Clear();
  DAnimMixerEntry* Play(DAnimSequence* sequence, DAnimLayer* layer, dfloat weight);
  void Step(dfloat dt);
  // The blended pose of bone track `track` into out; out is left alone when no entry's
  // sequence has that track.
  void EvaluateTrack(int track, DMatrix4& out) const;

  DAnimWeights& GetWeights() { return weights; }
  int GetEntryCount() const { return static_cast<int>(entries.size()); }
  DAnimMixerEntry* GetEntry(int i) const {
    return i >= 0 && i < GetEntryCount() ? entries[static_cast<size_t>(i)] : nullptr;
  }

 private:
  DAnimWeights weights;
  std::vector<DAnimMixerEntry*> entries;
};
