/*
 * Collects messages, stamping each with the place its owner reports at that moment, and joins them
 * into a text.
 */
#include "naxo/script/qscripterrors.h"

#include <cstdarg>
#include <cstdio>

#include "naxo/core/qdebug.h"

const char* QScriptErrorLevelName(int level) {
  switch (level) {
    case 1: return "WARN";
    case 2: return "ERROR";
    case 3: return "FATAL";
    default: return "NONE";
  }
}

void QScriptErrorList::Add(int level, const char* fmt, ...) {
  char buf[10240];
  va_list ap;
  va_start(ap, fmt);
  // Longer messages are cut to fit the buffer, with the terminating zero kept.
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  std::string file;
  int line = 0;
  // A message without a place is only logged, so Count and MaxLevel do not see it.
  if (!owner || !owner->GetErrorPlace(&file, &line)) {
    qwarn("No lexer present, skipping error '%s'", buf);
    return;
  }
  if (level <= 0) {
    qwarn("Can't add non-error. '%s'\n", buf);
    return;
  }
  auto e = std::make_unique<QScriptError>();
  e->level = level;
  e->line = line + 1;
  e->file = file;
  e->text = buf;
  entries.push_back(std::move(e));
}

// Drops the newest entries: with 5 entries and a count of 3, the last two go. A Count taken before
// an attempt thus undoes its messages.
void QScriptErrorList::Trim(int count) {
  if (count < 0) count = 0;
  while (static_cast<int>(entries.size()) > count)
    entries.pop_back();
}

int QScriptErrorList::MaxLevel() const {
  int m = 0;
  for (const auto& e : entries)
    if (e->level > m) m = e->level;
  return m;
}

void QScriptErrorList::Report(qstring* out) const {
  std::string text;
  for (const auto& e : entries) {
    text += QScriptErrorLevelName(e->level);
    text += " : " + e->text + "\tline " + std::to_string(e->line) + "\tin " + e->file + "\n";
  }
  *out = text.c_str();
}
