// QTablePositions: divides a width into up to 20 proportional columns and
// steps through the cells of a table row by row.
#pragma once

#include <array>
#include <cstddef>

class QRect;

class QTablePositions {
 public:
  static constexpr int kMaxColumns = 20;

  QTablePositions(int x0, int y0, int width, const int* ratios, int count, int rowHeight);

  void Reset() {
    rowOffset = 0;
    column = 0;
  }
  void NewRow() {
    rowOffset += rowHeight;
    column = 0;
  }
  // The next cell; true when it completed the row.
  bool Next(QRect* out);
  int GetX(int i) const { return i >= 0 && i < count ? x[static_cast<std::size_t>(i)] : 0; }
  int GetWidth(int i) const { return i >= 0 && i < count ? width[static_cast<std::size_t>(i)] : 0; }
  int GetCount() const { return count; }

 private:
  std::array<int, kMaxColumns> x{};
  std::array<int, kMaxColumns> width{};
  int count;
  int x0;
  int y0;
  int rowHeight;
  int rowOffset = 0;
  int column = 0;
};
