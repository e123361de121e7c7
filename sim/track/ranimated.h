// RAnimated: a track object that something other than the track moves. Four kinds: a placeholder
// that only carries a model and a pose (RAnimatedVoid), one rigid body (RAnimatedPhy), one rigid
// body per bone of the model's skeleton (RAnimatedPhyBone) and the model's own skeletal clips
// started by commands (RAnimatedAniBone). The track's movable-body list owns them, updates them
// once per painted frame, resets them and hands them their group's commands.
#pragma once

#include <memory>

#include "naxo/core/qstring.h"
#include "zq/math/dmatrix4.h"
#include "zq/math/dquat.h"
#include "zq/math/dvector3.h"

class DAnimMixer;
class DAnimation;
class DBone;
class DSkeleton;
class DSkin;
class PRigidBody;
class QColor;
class QInfo;
class RModel;
class WorldScene;

class RAnimated {
 public:
  enum Type { TYPE_VOID = 0, TYPE_PHY = 1, TYPE_PHYBONE = 2, TYPE_ANIBONE = 4 };
  enum Flags { FLAG_CENTRED = 1, FLAG_MODEL_NOT_OWNED = 2 };

  explicit RAnimated(const qstring& objectName);
  virtual ~RAnimated();
  RAnimated(const RAnimated&) = delete;
  RAnimated& operator=(const RAnimated&) = delete;

  virtual int GetType() const = 0;
  virtual void Update(int* dtMs) { (void)dtMs; }
  virtual void PaintDebug(const QColor* colour) { (void)colour; }
  virtual void Command(const qstring& text) { (void)text; }
  // The model's node takes the object's matrix.
  virtual void Reset();
  // Takes the model (deleting the one held); the position becomes offset, or the origin.
  virtual bool SetModel(RModel* model, const DVector3* offset);
  // The pose and the model of "<group>.<name>.*", shown in scene; model files are looked up in
  // folder. False (and no model) when the model does not load.
  virtual bool Load(QInfo* ini, const char* section, const char* objectName, WorldScene* scene,
                    const char* folder);

  void UpdateMatrix();
  // The node of the model takes the matrix.
  void ApplyMatrix();
  // Copies name, group, model (the source stops owning it), position, centre, flags and matrix
  // from an object of another kind that this one replaces.
  void TakeOver(RAnimated* from);

  int group = -1;
  int flags = 0;
  qstring name;
  RModel* model = nullptr;
  DVector3 centre;
  DVector3 position;
  DQuat rotation;
  DMatrix4 matrix;
  // Pulls the physics kinds down, m/s^2; the list sets it from the environment.
  float gravity = 9.81f;
};

class RAnimatedVoid : public RAnimated {
 public:
  explicit RAnimatedVoid(const qstring& objectName) : RAnimated(objectName) {}
  int GetType() const override { return TYPE_VOID; }
};

class RAnimatedPhy : public RAnimated {
 public:
  explicit RAnimatedPhy(const qstring& objectName) : RAnimated(objectName) {}
  ~RAnimatedPhy() override;
  int GetType() const override { return TYPE_PHY; }
  // Gravity into the body; the model follows the body.
  void Update(int* dtMs) override;
  void PaintDebug(const QColor* colour) override;
  // The body back at the object's pose, at rest, in its configured freeze state.
  void Reset() override;
  // Takes the body (deleting the one held).
  void SetBody(PRigidBody* b);

  PRigidBody* body = nullptr;
};

class RAnimatedPhyBone : public RAnimated {
 public:
  static constexpr int kMaxEntries = 50;
  static constexpr int kMaxBodies = 49;
  struct Entry {
    DBone* bone;
    PRigidBody* body;
  };

  explicit RAnimatedPhyBone(const qstring& objectName) : RAnimated(objectName) {}
  ~RAnimatedPhyBone() override;
  int GetType() const override { return TYPE_PHYBONE; }
  void Update(int* dtMs) override;
  void PaintDebug(const QColor* colour) override;
  void Reset() override;

  // Takes the body on success; on a refusal the caller keeps it.
  bool AddRigidBody(PRigidBody* body, const qstring& boneName);
  PRigidBody* FindBoneBody(const char* boneName) const;
  PRigidBody* FindBodyById(int id) const;
  int IndexOfBody(const PRigidBody* b) const;
  const char* GetBoneName(int i) const;
  bool RemoveBone(int i);
  bool RemoveBoneByName(const char* boneName);
  void PaintBoneBody(int i, const QColor* colour);
  int GetCount() const { return count; }
  const Entry& GetEntry(int i) const { return entries[i]; }

  DSkeleton* skeleton = nullptr;
  DSkin* skin = nullptr;

 private:
  int count = 0;
  Entry entries[kMaxEntries] = {};
};

class RAnimatedAniBone : public RAnimated {
 public:
  explicit RAnimatedAniBone(const qstring& objectName);
  ~RAnimatedAniBone() override;
  int GetType() const override { return TYPE_ANIBONE; }
  // Advances the clips by the frame's time and poses the skin.
  void Update(int* dtMs) override;
  void PaintDebug(const QColor* colour) override;
  // "stop", "playloop <n>", "play <n>".
  void Command(const qstring& text) override;
  // Plays the first clip once from its start.
  void Reset() override;
  bool SetModel(RModel* model, const DVector3* offset) override;
  // Only a model of at most one geob can be skinned.
  bool Load(QInfo* ini, const char* section, const char* objectName, WorldScene* scene,
            const char* folder) override;
  DAnimMixer* GetMixer() const { return mixer.get(); }
  bool IsPlaying() const { return playing; }

  DSkeleton* skeleton = nullptr;
  DSkin* skin = nullptr;
  DAnimation* animation = nullptr;

 private:
  void Stop();
  // A clip index from the digits of text from position at; -1 when they are not all digits.
  static int ClipIndex(const qstring& text, int at);
  std::unique_ptr<DAnimMixer> mixer;
  bool playing = false;
};

// The outline of a body's collision shape as lines (white without a colour) and, for a jointed
// body, its pivot as a blue point.
void RPaintBodyOutline(PRigidBody* body, const QColor* colour);
