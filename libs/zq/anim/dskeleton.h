// Bone hierarchies: DBone (a tree node with its bind, local, animated and world matrices) and
// DSkeleton (the tree and its matrix palette for skinning), read from and written to the bone
// section of a .anim file.
#pragma once

#include <cstdint>

#include "naxo/core/qstring.h"
#include "zq/math/dmatrix4.h"

class DAnimMixer;
class QColor;
class QFile;

class DBone {
 public:
  enum { MAX_CHILDREN = 9 };
  DBone();
  DBone(const char* name, DBone* parent);
  // Deletes the children first.
  ~DBone();
  DBone(const DBone&) = delete;
  DBone& operator=(const DBone&) = delete;

  // A new child, or null when the bone has 9.
  DBone* AddChild(const char* name);
  DBone* FindBone(const char* name);
  bool HasDescendant(const DBone* bone) const;
  void AddTranslation(const DVector3& v);
  bool Export(QFile* file) const;
  void Paint(const DMatrix4& model, const QColor* colour) const;

  const qstring& GetName() const { return name; }
  DBone* GetParent() const { return parent; }
  int GetIndex() const { return index; }
  void SetIndex(int i) { index = static_cast<std::int16_t>(i); }
  int GetTrack() const { return track; }
  void SetTrack(int t) { track = t; }
  dfloat GetLength() const { return length; }
  void SetLength(dfloat l) { length = l; }
  int GetChildCount() const { return childCount; }
  DBone* GetChild(int i) const { return i >= 0 && i < childCount ? children[i] : nullptr; }
  // Hands the children over (for a tree deleted without deep recursion).
  void ReleaseChildren() { childCount = 0; }

  DMatrix4 bind;
  DMatrix4 local;
  DMatrix4 animated;
  DMatrix4 world;
  DMatrix4 centre;

 private:
  dfloat length = 0;
  int childCount = 0;
  DBone* parent = nullptr;
  qstring name;
  std::int16_t index = 0;
  int track = -1;
  DBone* children[MAX_CHILDREN] = {};
};

class DSkeleton {
 public:
  // The palette index is 16 bits wide; a file with more bones is cut there.
  enum { MAX_BONES = 32767 };
  DSkeleton() = default;
  ~DSkeleton();
  DSkeleton(const DSkeleton&) = delete;
  DSkeleton& operator=(const DSkeleton&) = delete;

  void SetRoot(DBone* bone);
  DBone* GetRoot() const { return root; }
  DBone* FindBone(const char* name) const;
  void Translate(const DVector3& v);
  void Transform(const DMatrix4& m);
  void Prepare();
  void UpdatePalette();
  void ComputeBoneCentres();
  void Animate(const DAnimMixer* mixer);
  void Paint(const DMatrix4* model, const QColor* colour) const;
  bool ImportBones(QFile* file);
  bool ExportBones(QFile* file) const;
  void Clear();

  int GetBoneCount() const { return boneCount; }
  // 12 values per bone: the first three rows of its skinning matrix, row-major.
  const dfloat* GetPalette() const { return palette; }
  // Every bone from the root down, parents before children (pre-order).
  template <typename F>
  void Walk(F f) const;

 private:
  bool ImportBone(QFile* file, int* count);
  static void ReadBoneRecord(QFile* file, DBone* bone);

  DBone* root = nullptr;
  dfloat* palette = nullptr;
  int boneCount = 0;
};

#include <vector>

template <typename F>
void DSkeleton::Walk(F f) const {
  if (!root) return;
  std::vector<DBone*> stack{root};
  while (!stack.empty()) {
    DBone* b = stack.back();
    stack.pop_back();
    f(b);
    for (int i = b->GetChildCount() - 1; i >= 0; i--)
      stack.push_back(b->GetChild(i));
  }
}
