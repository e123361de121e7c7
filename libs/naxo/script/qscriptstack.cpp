/*
 * Stores operands back to back in fixed regions, region k starting at byte k * 64000 of the block,
 * and keeps for each section a list of entries in the same order. Pushes, pops and discards act on
 * the current section, so a caller selects one first; usedBytes runs over all sections together.
 */
#include "naxo/script/qscriptstack.h"

#include <cstring>

#include "naxo/core/qdebug.h"

QScriptStack::QScriptStack() : QScriptStackBase(kSectionBytes * kMaxSections) {
  sections[0].entries.reserve(100);
}

QScriptStack::~QScriptStack() {
  Reset();
}

bool QScriptStack::HasRoom(int size) const {
  // A section may be filled exactly: at 63996 bytes a 4-byte value still fits, a 5-byte one does
  // not.
  if (sections[current].bytes + size > kSectionBytes) {
    qwarn("Maximum stack size reached (%d bytes).", kSectionBytes);
    return false;
  }
  return true;
}

bool QScriptStack::Discard() {
  Section& s = sections[current];
  if (s.entries.empty()) return false;
  const QScriptStackEntry& e = s.entries.back();
  // e refers into the vector, so the value is destroyed and its size subtracted before pop_back
  // ends the reference.
  if (e.destroy) e.destroy(Region(current) + e.offset);
  s.bytes -= e.size;
  usedBytes -= e.size;
  s.entries.pop_back();
  return true;
}

int QScriptStack::GetCount(int section) const {
  if (section < 0 || section >= kMaxSections) return 0;
  return static_cast<int>(sections[section].entries.size());
}

bool QScriptStack::SetSection(int k) {
  if (!SelectSection(k)) return false;
  if (k >= sectionCount) sectionCount = k + 1;
  return true;
}

bool QScriptStack::SelectSection(int k) {
  if (k < 0 || k >= kMaxSections) {
    qwarn("QScriptStack: section %d outside the stack (0 to %d).", k, kMaxSections - 1);
    return false;
  }
  current = k;
  return true;
}

bool QScriptStack::MoveToTop(int depth) {
  Section& s = sections[current];
  const int n = static_cast<int>(s.entries.size());
  if (depth < 0 || depth >= n) return false;
  if (depth == 0) return true;
  const int index = n - 1 - depth;
  const QScriptStackEntry moved = s.entries[index];
  unsigned char* region = Region(current);
  unsigned char keep[sizeof(double) * 2];
  unsigned char* scratch = keep;
  std::unique_ptr<unsigned char[]> big;
  if (moved.size > static_cast<int>(sizeof(keep))) {
    big.reset(new unsigned char[moved.size]);
    scratch = big.get();
  }
  std::memcpy(scratch, region + moved.offset, moved.size);
  // With three 4-byte values and depth 2, the entry at offset 0 is kept aside, the 8 bytes above
  // it slide down to 0, and it returns at offset 8; the other offsets drop by 4.
  const int above = s.bytes - (moved.offset + moved.size);
  std::memmove(region + moved.offset, region + moved.offset + moved.size, above);
  std::memcpy(region + s.bytes - moved.size, scratch, moved.size);
  for (int i = index + 1; i < n; i++)
    s.entries[i].offset -= moved.size;
  s.entries.erase(s.entries.begin() + index);
  QScriptStackEntry top = moved;
  top.offset = s.bytes - moved.size;
  s.entries.push_back(top);
  return true;
}

void QScriptStack::MoveSection(int from, int to) {
  if (from == to || from < 0 || to < 0 || from >= kMaxSections || to >= kMaxSections) return;
  Section& a = sections[from];
  Section& b = sections[to];
  // The target is empty in every use (packing); its old contents would be lost otherwise.
  while (!b.entries.empty()) {
    const int keep = current;
    current = to;
    Discard();
    current = keep;
  }
  std::memcpy(Region(to), Region(from), a.bytes);
  b.bytes = a.bytes;
  // Offsets count from the region's start, so the entries stay valid in the new region, and
  // usedBytes is unchanged because the total is the same.
  b.entries = std::move(a.entries);
  a.entries.clear();
  a.bytes = 0;
}

void QScriptStack::Compress() {
  const int c = sectionCount;
  for (int i = 1; i < c && i < kMaxSections; i++) {
    if (sections[i].entries.empty()) {
      sectionCount--;
      continue;
    }
    // j becomes the first empty section from 1 on; section 0 is never moved. With 1 empty and 2
    // and 3 filled, 2 moves to 1, then 3 to 2, and the count falls from 4 to 3.
    int j = 1;
    if (!sections[1].entries.empty()) {
      j = 2;
      while (j < c && !sections[j].entries.empty())
        j++;
    }
    if (j < i) MoveSection(i, j);
  }
  if (sectionCount < 1) sectionCount = 1;
}

void QScriptStack::Reset() {
  for (int k = 0; k < kMaxSections; k++) {
    current = k;
    while (Discard()) {
    }
    sections[k].bytes = 0;
  }
  current = 0;
  sectionCount = 1;
  usedBytes = 0;
}

void QScriptStack::Dump() const {
  qdbg("--- STACKS ---\n");
  const Section& s = sections[0];
  if (!s.entries.empty()) {
    qdbg("stackList %d\n", 0);
    for (const QScriptStackEntry& e : s.entries) {
      const unsigned char* at = Region(0) + e.offset;
      // The destroy pointer is tested too, since the type id alone does not tell which C++ type
      // the bytes hold.
      if (e.typeId == QSCRIPT_TYPE_INT && e.destroy == nullptr) {
        int v;
        QScriptValueBytes<int>::Load(at, &v);
        qdbg("%d\n", v);
      } else if (e.typeId == QSCRIPT_TYPE_FLOAT && e.destroy == nullptr) {
        float v;
        QScriptValueBytes<float>::Load(at, &v);
        qdbg("%f\n", static_cast<double>(v));
      } else if (e.typeId == QSCRIPT_TYPE_STRING && e.destroy != nullptr) {
        qdbg("%s\n", QScriptValueBytes<qstring>::Held(at)->cstr());
      } else {
        qdbg("%p\n", static_cast<const void*>(at));
      }
    }
  }
  qdbg("--- STACKS END ---\n");
}
