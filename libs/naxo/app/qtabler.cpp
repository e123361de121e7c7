/*
 * Keeps named texts apart from the columns that show them. A column stores a field index, and the
 * column getters go through that index to the field's name or value. Columns are laid out from
 * left to right as they are added, so the order of the AddColumn calls decides their positions.
 */
#include "naxo/app/qtabler.h"

#include "naxo/core/qdebug.h"

int QTabler::AddField(const char* name) {
  if (fieldCount >= kMaxFields) {
    qwarn("QTabler:AddField(); out of space");
    return 0;
  }
  fields[static_cast<size_t>(fieldCount)].name = name ? name : "";
  return fieldCount++;
}

void QTabler::SetValue(int field, const char* text) {
  // The bound is the array size, not fieldCount. AddField writes just the name, so a value stored
  // earlier at that index survives it.
  if (field < 0 || field >= kMaxFields) return;
  fields[static_cast<size_t>(field)].value = text ? text : "";
}

const char* QTabler::GetValue(int field) const {
  if (field < 0 || field >= kMaxFields) return "";
  return fields[static_cast<size_t>(field)].value.cstr();
}

void QTabler::AddColumn(int field, int width) {
  if (columnCount >= kMaxColumns) {
    qwarn("QTabler:AddColumn(); out of space");
    return;
  }
  // The index is used to look the field up later: it must name one.
  if (field < 0 || field >= kMaxFields) {
    qwarn("QTabler:AddColumn(); field %d out of range", field);
    return;
  }
  Column& c = columns[static_cast<size_t>(columnCount)];
  // startX is read for the first column alone, so SetX has to come before the first AddColumn.
  // With startX 10 and widths 50 and 30, the columns start at 10 and 60, and a third would start
  // at 90.
  if (columnCount == 0) {
    c.x = startX;
  } else {
    const Column& before = columns[static_cast<size_t>(columnCount - 1)];
    c.x = before.x + before.width;
  }
  c.field = field;
  c.width = width;
  columnCount++;
}

int QTabler::GetColumnX(int column) const {
  if (!ValidColumn(column)) {
    qwarn("QTabler:GetColumnX(%d) out of range", column);
    return 0;
  }
  return columns[static_cast<size_t>(column)].x;
}

const char* QTabler::GetColumnValue(int column) const {
  if (!ValidColumn(column)) {
    qwarn("QTabler:GetColumnValue(%d) out of range", column);
    // A bad column gives null here, while GetValue gives an empty string for a bad field.
    return nullptr;
  }
  // Looked up at each call, so a SetValue made after AddColumn shows up.
  return fields[static_cast<size_t>(columns[static_cast<size_t>(column)].field)].value.cstr();
}

const char* QTabler::GetColumnName(int column) const {
  if (!ValidColumn(column)) {
    qwarn("QTabler:GetColumnName(%d) out of range", column);
    return nullptr;
  }
  return fields[static_cast<size_t>(columns[static_cast<size_t>(column)].field)].name.cstr();
}
