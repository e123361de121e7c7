/*
 * Keeps two parallel vectors, values and their starting positions, and swaps both together so that
 * GetIndex can map a rank back to its origin.
 */
#include "psorter.h"

#include <utility>

#include "naxo/core/qdebug.h"

PSorter::PSorter(int count) : indices(static_cast<size_t>(count > 0 ? count : 0)), values(indices.size()) {
  for (size_t i = 0; i < indices.size(); i++)
    indices[i] = static_cast<int>(i);
}

void PSorter::SetValue(int i, float v) {
  if (i < 0 || i >= GetCount()) {
    qwarn("PSorter:SetValue(%d,%.2f) out of range 0..%d", i, static_cast<double>(v), GetCount());
    return;
  }
  values[static_cast<size_t>(i)] = v;
}

int PSorter::GetIndex(int i) const {
  return i >= 0 && i < GetCount() ? indices[static_cast<size_t>(i)] : 0;
}

// Values 3, 1, 2 sorted ascending leave indices 1, 2, 0, so GetIndex(0) is 1.
void PSorter::Sort(bool ascending) {
  const size_t n = values.size();
  for (size_t i = 0; i + 1 < n; i++) {
    for (size_t j = i + 1; j < n; j++) {
      if (ascending ? values[j] < values[i] : values[j] > values[i]) {
        std::swap(values[i], values[j]);
        std::swap(indices[i], indices[j]);
      }
    }
  }
}
