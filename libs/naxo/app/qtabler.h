// QTabler: the layout of a text table: up to 20 named fields with value
// texts and up to 20 columns, each showing a field at an x position. It owns
// its texts.
#pragma once

#include <array>

#include "naxo/core/qstring.h"

class QTabler {
 public:
  static constexpr int kMaxFields = 20;
  static constexpr int kMaxColumns = 20;

  QTabler() = default;

  // The new field's index; 0 with a warning when 20 exist.
  int AddField(const char* name);
  void SetValue(int field, const char* text);
  const char* GetValue(int field) const;
  void SetX(int x) { startX = x; }
  // field must name an existing field; refused with a warning otherwise.
  void AddColumn(int field, int width);
  int GetColumnX(int column) const;
  const char* GetColumnValue(int column) const;
  const char* GetColumnName(int column) const;
  int GetFieldCount() const { return fieldCount; }
  int GetColumnCount() const { return columnCount; }

 private:
  struct Field {
    qstring name;
    qstring value;
  };
  struct Column {
    int field = 0;
    int x = 0;
    int width = 0;
  };
  bool ValidColumn(int column) const { return column >= 0 && column < columnCount; }

  std::array<Field, kMaxFields> fields;
  int fieldCount = 0;
  std::array<Column, kMaxColumns> columns{};
  int columnCount = 0;
  int startX = 0;
};
