/*
 * Reads a file into memory in one go and cuts it into words by moving one cursor forward. NextInt
 * and NextFloat take their word through Next, so the cursor is past it even when it is no number;
 * Tell before and Seek after let a caller go back.
 */
#include "zq/model/dtextwords.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "naxo/core/qfile.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool DReadWholeFile(const char* path, std::string* out) {
  QFile file(path ? path : "", QFile::READ);
  if (!file.IsOpen()) return false;
  const int size = file.Size();
  if (size < 0) return false;
  out->assign(static_cast<size_t>(size), '\0');
  return size == 0 || file.Read(out->data(), size) == size;
}

bool DTextWords::Open(const char* path) {
  std::string text;
  if (!DReadWholeFile(path, &text)) return false;
  SetText(std::move(text));
  return true;
}

bool DTextWords::AtEnd() {
  while (pos < data.size() && IsBlank(data[pos])) pos++;
  return pos >= data.size();
}

bool DTextWords::Next(std::string* word) {
  word->clear();
  if (AtEnd()) return false;
  const auto room = static_cast<size_t>(kWordSize - 1);
  if (data[pos] == '"') {
    // An unclosed quote runs to the end of the text. A pair of quotes with nothing between gives
    // an empty word and true, so only the result tells the end.
    for (pos++; pos < data.size() && data[pos] != '"'; pos++)
      if (word->size() < room) word->push_back(data[pos]);
    if (pos < data.size()) pos++;  // the closing quote
    return true;
  }
  for (; pos < data.size() && !IsBlank(data[pos]); pos++)
    if (word->size() < room) word->push_back(data[pos]);
  return true;
}

bool DTextWords::NextInt(int* value) {
  std::string w;
  if (!Next(&w)) return false;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(w.c_str(), &end, 10);
  // "12abc" gives 12, because strtol stops at the first character it cannot use.
  if (end == w.c_str() || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  *value = static_cast<int>(v);
  return true;
}

bool DTextWords::NextFloat(float* value) {
  std::string w;
  if (!Next(&w)) return false;
  char* end = nullptr;
  const float v = std::strtof(w.c_str(), &end);
  if (end == w.c_str() || !std::isfinite(v)) return false;
  *value = v;
  return true;
}
