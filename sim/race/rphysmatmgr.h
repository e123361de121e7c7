// RPhysMatMgr: the physical materials of a race (data/physics/materials.ini). Every material is
// a material group of the physics kit; every pair of materials gets its contact values in the
// kit and, through the contact processing, per-contact friction and elasticity and the impact
// and scratch sounds, which fade out once per frame after their contacts end. The race manager
// owns the one manager; bodies and track faces take their material ids by name from it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "naxo/core/qstring.h"
#include "sim/race/rphysmatpair.h"

class PkContactJoint;
class PkWorld;
class QInfo;
class RPhysMatServices;

class RPhysMatMgr {
 public:
  // kit (not owned) may be null: no group beyond "default" can then be made. services (not
  // owned) may be null: no sounds or particles.
  RPhysMatMgr(PkWorld* kit, RPhysMatServices* services);
  ~RPhysMatMgr();
  RPhysMatMgr(const RPhysMatMgr&) = delete;
  RPhysMatMgr& operator=(const RPhysMatMgr&) = delete;

  // Starts from "default" alone, then reads the file when it exists.
  void LoadMaterials(const char* fileName = "data/physics/materials.ini");
  // The new material's id; -1 when the name exists or the kit has no group left.
  int AddMaterial(const char* name);
  // Stores the pair under its key (replacing and freeing any other) and sets it in the kit.
  void SetPair(std::unique_ptr<RPhysMatPair> pair);
  // 0 for an unknown name (with a warning unless the name is empty).
  int GetMaterialID(const char* name) const;
  RPhysMatPair* GetPair(int id0, int id1) const;
  // A looping-off sample of the file (as given, else under data/audio/), 0 when missing.
  int LoadSound(const char* fileName);

  void ProcessContacts(PkContactJoint& joint);
  // Once per frame after the steps: ended scratches fade out by 0.1 a frame.
  void UpdateSounds();

  int GetMaterialCount() const { return int(materials.size()); }
  int GetPairCount() const { return int(pairs.size()); }
  int GetScratchChannelCount() const { return int(current.size()); }
  int GetFadingCount() const { return int(fading.size()); }
  static int PairKey(int id0, int id1);

 private:
  static int AlwaysOverlap(void* user, class PkBody* b0, class PkBody* b1);
  static void ContactCallback(PkContactJoint& joint, float dt, void* user);
  void FreeSounds(RPhysMatPair* pair);
  bool ReadPairBlock(QInfo* ini, const char* group);

  PkWorld* kit;
  RPhysMatServices* services;
  std::map<qstring, int> materials;
  std::map<int, std::unique_ptr<RPhysMatPair>> pairs;
  // Scratch channels by contact id: this frame's and the frame before.
  std::map<uint64_t, int> current, previous;
  std::vector<int> fading;
};
