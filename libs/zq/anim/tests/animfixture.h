// A small animated object for the animation tests: a root bone with an arm bone one metre
// along +x, a skin of three vertices and two sequences.
#pragma once

#include <cstring>
#include <string>

#include "naxo/core/qfile.h"
#include "zq/anim/zqanim.h"

inline DAnimKey* MakeKey(float time, DVector3 t, DQuat r) {
  auto* k = new DAnimKey();
  k->time = time;
  k->translation = t;
  k->rotation = r;
  k->extra[0] = time * 2;
  return k;
}

inline DQuat QuatZ(float degrees) {
  DQuat q;
  q.FromAxisAngle(DVector3(0, 0, 1), degrees / 57.29578f);
  return q;
}

inline DAnimObject MakeArmObject() {
  DAnimObject o;
  o.skeleton = std::make_unique<DSkeleton>();
  auto* root = new DBone("root", nullptr);
  root->SetTrack(0);
  root->SetLength(1);
  DBone* arm = root->AddChild("arm");
  arm->SetTrack(1);
  arm->SetLength(1);
  arm->bind.m[12] = 1;
  arm->local.m[12] = 1;
  arm->world = arm->bind;
  o.skeleton->SetRoot(root);
  o.skeleton->Prepare();

  o.skin = std::make_unique<DSkin>();
  o.skin->Allocate(3);
  const float pos[3][3] = {{0.5f, 0, 0}, {2, 0, 0}, {1, 0.5f, 0}};
  for (int i = 0; i < 3; i++)
    std::memcpy(o.skin->GetVertex(i)->position, pos[i], sizeof(pos[i]));
  o.skin->AddInfluence(0, root, 1);
  o.skin->AddInfluence(1, arm, 1);
  o.skin->AddInfluence(2, root, 0.25f);
  o.skin->AddInfluence(2, arm, 0.75f);
  o.skin->BuildShaderArrays();

  o.animation = std::make_unique<DAnimation>();
  auto* wave = new DAnimSequence("wave");
  wave->SetLength(1);
  auto* t1 = new DAnimTrack();
  t1->AddKey(MakeKey(0, DVector3(0, 0, 0), DQuat()));
  t1->AddKey(MakeKey(1, DVector3(0, 0, 0), QuatZ(90)));
  wave->SetTrack(t1, 1);
  o.animation->AddSequence(wave);
  auto* lift = new DAnimSequence("lift");
  lift->SetLength(2);
  auto* t0 = new DAnimTrack();
  t0->AddKey(MakeKey(0, DVector3(0, 0, 0), DQuat()));
  t0->AddKey(MakeKey(2, DVector3(0, 2, 0), DQuat()));
  lift->SetTrack(t0, 0);
  o.animation->AddSequence(lift);
  return o;
}

// The bytes of an object written out, through a real file.
inline std::string AnimBytes(const DAnimObject& o, const std::string& path) {
  if (!zqSaveAnim(path.c_str(), o)) return "";
  std::string bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0)
      bytes.append(buf, n);
    std::fclose(f);
  }
  return bytes;
}

// A memory file over bytes (kept alive by the caller).
struct MemFile {
  explicit MemFile(std::string b) : bytes(std::move(b)), file("mem.anim", bytes.data(), static_cast<int>(bytes.size())) {}
  std::string bytes;
  QFile file;
};
