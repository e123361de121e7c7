// Animation clips: keys of one bone (DAnimTrack), the tracks of one motion (DAnimSequence, a
// track slot per bone track number) and the set of an object's motions (DAnimation), read from
// and written to the animation section of a .anim file.
#pragma once

#include "naxo/core/qstring.h"
#include "zq/math/dquat.h"
#include "zq/math/dvector3.h"

class QFile;

struct DAnimKey {
  DVector3 translation{0, 0, 0};
  DQuat rotation;
  // Stored, copied and written unchanged; their meaning belongs to the file's producer.
  dfloat extra[3] = {0, 0, 0};
  dfloat time = 0;
  int reserved = 0;
};

class DAnimTrack {
 public:
  enum { MAX_KEYS = 500 };
  DAnimTrack() = default;
  ~DAnimTrack();
  DAnimTrack(const DAnimTrack&) = delete;
  DAnimTrack& operator=(const DAnimTrack&) = delete;

  // Appends (taking ownership); a key beyond the 500th is deleted and ignored.
  void AddKey(DAnimKey* key);
  DAnimKey* GetKey(int i) const { return i >= 0 && i < count ? keys[i] : nullptr; }
  int GetCount() const { return count; }
  DAnimKey* GetLastKey() const { return count > 0 ? keys[count - 1] : nullptr; }
  void RemoveKey(int i);
  // The pair of keys around t, searching from key `start` (see the mixer); either may be null.
  void FindKeys(dfloat t, int start, DAnimKey** first, DAnimKey** second) const;

 private:
  int count = 0;
  DAnimKey* keys[MAX_KEYS] = {};
};

class DAnimSequence {
 public:
  enum { MAX_TRACKS = 100 };
  explicit DAnimSequence(const char* name = "");
  ~DAnimSequence();
  DAnimSequence(const DAnimSequence&) = delete;
  DAnimSequence& operator=(const DAnimSequence&) = delete;

  // Puts the track into `slot` (above 99: the next free slot); the slot, or -1 when 99 or
  // more slots are in use or the slot is negative (the track is then not taken).
  int SetTrack(DAnimTrack* track, int slot);
  void DeleteTrack(int slot);
  DAnimTrack* GetTrack(int slot) const {
    return slot >= 0 && slot < MAX_TRACKS ? tracks[slot] : nullptr;
  }
  int GetTrackCount() const { return trackCount; }
  DAnimTrack* GetLongestTrack() const;
  void SetLength(dfloat l) { length = l; }
  dfloat GetLength() const { return length; }
  const qstring& GetName() const { return name; }

 private:
  qstring name;
  dfloat length = 0;
  int trackCount = 0;
  DAnimTrack* tracks[MAX_TRACKS] = {};
};

class DAnimation {
 public:
  enum { MAX_SEQUENCES = 19 };
  DAnimation() = default;
  ~DAnimation();
  DAnimation(const DAnimation&) = delete;
  DAnimation& operator=(const DAnimation&) = delete;

  // Takes ownership; false (the caller keeps it) when 19 are present.
  bool AddSequence(DAnimSequence* s);
  void RemoveSequence(int i);
  DAnimSequence* GetSequence(int i) const {
    return i >= 0 && i < count ? sequences[i] : nullptr;
  }
  int GetSequenceCount() const { return count; }
  dfloat GetFrameTime() const { return frameTime; }
  void SetFrameTime(dfloat seconds) { frameTime = seconds; }

  // The animation section, from the current position of the file.
  bool Import(QFile* file);
  bool Export(QFile* file) const;
  // A new sequence from keys [from, to) of every track of sequence `index`, its times
  // starting at 0.
  bool ExtractSubSequence(int index, const char* name, int from, int to);

 private:
  int count = 0;
  DAnimSequence* sequences[MAX_SEQUENCES] = {};
  dfloat frameTime = 0.033f;
};
