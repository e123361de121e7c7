// The operand stack of one script machine. Values of expressions are pushed and popped in
// the current section; component k of a multi-component value lives in section k. Every
// section has its own region of 64000 bytes, and there is a fixed number of sections: an
// instruction that selects a section beyond them fails instead of writing past the block.
#pragma once

#include <array>
#include <vector>

#include "naxo/script/qscriptstackbase.h"
#include "naxo/script/qscripttypeid.h"
#include "naxo/script/qscriptvaluebytes.h"

class QScriptTypeManager;

struct QScriptStackEntry {
  int size = 0;
  int offset = 0;  // from the start of the section's region
  int typeId = QSCRIPT_TYPE_NONE;
  QScriptDestroyFn destroy = nullptr;
};

class QScriptStack : public QScriptStackBase {
 public:
  static constexpr int kSectionBytes = 64000;
  static constexpr int kMaxSections = 8;

  QScriptStack();
  ~QScriptStack() override;

  template <class T>
  bool Push(int typeId, const T& v);
  // Pops the top into out; false (nothing changes) when the section is empty or the top
  // is not of typeId.
  template <class T>
  bool Pop(int typeId, T* out);
  // Drops the top whatever its type; false when the section is empty.
  bool Discard();

  // Type ids of the top entry and the one below it; QSCRIPT_TYPE_NONE when missing.
  int GetTop() const {
    const Section& s = sections[current];
    return s.entries.empty() ? QSCRIPT_TYPE_NONE : s.entries.back().typeId;
  }
  int GetSecondType() const {
    const Section& s = sections[current];
    return s.entries.size() < 2 ? QSCRIPT_TYPE_NONE : s.entries[s.entries.size() - 2].typeId;
  }
  int GetCount() const { return GetCount(current); }
  int GetCount(int section) const;

  // False for a section outside the stack.
  bool SetSection(int k);
  int GetSection() const { return current; }
  int GetSectionCount() const { return sectionCount; }
  void SetSectionCount(int n) { sectionCount = n; }
  // Makes k current without touching the count; false outside the stack.
  bool SelectSection(int k);

  bool MoveToTop(int depth);
  void MoveSection(int from, int to);
  void Compress();
  // Empties every section and returns to one section, section 0 current.
  void Reset();
  void Dump() const;

  // The type manager whose types run on this stack (set when they are bound).
  void SetTypeManager(QScriptTypeManager* t) { types = t; }
  QScriptTypeManager* GetTypeManager() const { return types; }

 private:
  struct Section {
    int bytes = 0;
    std::vector<QScriptStackEntry> entries;
  };
  unsigned char* Region(int k) { return data.get() + static_cast<long>(k) * kSectionBytes; }
  const unsigned char* Region(int k) const {
    return data.get() + static_cast<long>(k) * kSectionBytes;
  }
  bool HasRoom(int size) const;

  std::array<Section, kMaxSections> sections;
  int sectionCount = 1;
  int current = 0;
  QScriptTypeManager* types = nullptr;
};

template <class T>
bool QScriptStack::Push(int typeId, const T& v) {
  using Bytes = QScriptValueBytes<T>;
  if (!HasRoom(Bytes::kSize)) return false;
  Section& s = sections[current];
  QScriptStackEntry e;
  e.size = Bytes::kSize;
  e.offset = s.bytes;
  e.typeId = typeId;
  e.destroy = Bytes::kDestroy;
  Bytes::Store(Region(current) + s.bytes, v);
  s.entries.push_back(e);
  s.bytes += e.size;
  usedBytes += e.size;
  return true;
}

template <class T>
bool QScriptStack::Pop(int typeId, T* out) {
  using Bytes = QScriptValueBytes<T>;
  Section& s = sections[current];
  if (s.entries.empty()) return false;
  const QScriptStackEntry& e = s.entries.back();
  if (e.typeId != typeId || e.size != Bytes::kSize || e.destroy != Bytes::kDestroy) return false;
  unsigned char* at = Region(current) + e.offset;
  Bytes::Load(at, out);
  if (e.destroy) e.destroy(at);
  s.bytes -= e.size;
  usedBytes -= e.size;
  s.entries.pop_back();
  return true;
}
