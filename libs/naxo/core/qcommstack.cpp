/*
 * Keeps copies of lines in order of arrival: OutLine appends, GetLine takes slot 0 and shifts the
 * rest down, so slot 0 holds the oldest.
 */
#include "naxo/core/qcommstack.h"

#include <cstdio>

#include "naxo/core/qdebug.h"
#include "naxo/core/qmemory.h"

QCommStack::QCommStack() : QComm(SILENT, ENABLED) {}

QCommStack::~QCommStack() {
  for (int i = 0; i < count; i++)
    if (lines[i]) qfree(lines[i]);
}

int QCommStack::OutLine(const char* text) {
  if (!text) text = "";
  if (count >= kMaxLines) {
    qwarn("QCommStack:OutLine(%s) failed; too many messsages (max=%d)", text, kMaxLines);
    return 0;
  }
  lines[count++] = qstrdup(text);
  return 1;
}

bool QCommStack::GetLine(char* buffer, int size) {
  if (count == 0) return false;
  // With a null buffer or no size the oldest line is still removed, just not delivered.
  if (buffer && size > 0) std::snprintf(buffer, static_cast<size_t>(size), "%s", lines[0]);
  if (lines[0]) qfree(lines[0]);
  for (int i = 1; i < count; i++)
    lines[i - 1] = lines[i];
  lines[--count] = nullptr;
  return true;
}
