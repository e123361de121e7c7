/*
 * Cuts a text into pieces held as parallel name and value strings, read back by index or by name.
 * The splitters append through Add; SplitAmpersand then goes over its parts again to separate
 * names from decoded values. Lookups of values that miss share one empty string per thread.
 * QSplitCmdLine builds an argument vector from a whitespace split and keeps it in file-level state
 * until QFreeCmdLine.
 */
#include "naxo/core/qsplit.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "naxo/core/qdebug.h"
#include "naxo/core/qeval.h"
#include "naxo/core/qmemory.h"
#include "naxo/core/qstring.h"

namespace {

constexpr int kGrowBy = 10;
constexpr int kMaxCmdArgs = 20;

// Returned for pieces and names that do not exist; emptied on every use so
// that a caller writing into it cannot leak text into the next lookup.
qstring& SharedEmpty() {
  thread_local qstring empty;
  empty = "";
  return empty;
}

bool IsSeparator(char c, const char* separators) {
  // strchr also finds the terminator of the separator list, so without the test for 0 the skipping
  // loop in SplitLoose would run past the end of the text.
  return c != 0 && strchr(separators, c) != nullptr;
}

// The command line's split and argument vector live until the next call or
// QFreeCmdLine (at exit).
char progName[] = "theprog.exe";
// Room for the program name, up to 20 arguments and the closing null.
char* cmdArgv[kMaxCmdArgs + 2] = {progName, nullptr};
QSplit* cmdSplit = nullptr;

}  // namespace

QSplit::QSplit(const char* text, int type, int flagBits) : flags(flagBits) {
  Grow();
  switch (type) {
    case WHITESPACE:
      Split(text, " \t\n");
      break;
    case AMPERSAND:
      SplitAmpersand(text);
      break;
    case SEMICOLON:
      Split(text, ";");
      break;
    case TABS:
      Split(text, "\t\n");
      break;
    case SLASH:
      Split(text, "/");
      break;
    default:
      qwarn("QSplit: unknown split type %d", type);
      break;
  }
}

QSplit::QSplit(const char* text, const char* separators) {
  Grow();
  Split(text, separators);
}

QSplit::~QSplit() = default;

void QSplit::Grow() {
  // Both vectors grow in step, so one index serves both and Add needs to test only one size.
  const size_t newSize = names.size() + kGrowBy;
  while (names.size() < newSize) {
    names.push_back(std::make_unique<qstring>());
    values.push_back(std::make_unique<qstring>());
  }
}

void QSplit::Add(const char* piece, int len) {
  // Pieces are kept in a buffer of MAX_PIECE bytes; longer ones are cut.
  char work[MAX_PIECE];
  if (len > MAX_PIECE - 1) len = MAX_PIECE - 1;
  memcpy(work, piece, static_cast<size_t>(len));
  work[len] = 0;
  if (count >= static_cast<int>(values.size())) Grow();
  *names[static_cast<size_t>(count)] = "";
  *values[static_cast<size_t>(count)] = work;
  ++count;
}

void QSplit::Split(const char* text, const char* separators) {
  if (text == nullptr) return;
  if (separators == nullptr) separators = "";
  if ((flags & STRICT) != 0) {
    SplitStrict(text, separators);
  } else {
    SplitLoose(text, separators);
  }
}

// A run of separators counts as one and no empty piece arises: with ";" the text ";a;;b" gives "a"
// and "b".
void QSplit::SplitLoose(const char* text, const char* separators) {
  const char* p = text;
  for (;;) {
    while (IsSeparator(*p, separators))
      ++p;
    if (*p == 0) return;
    const char* end = p;
    while (*end != 0 && !IsSeparator(*end, separators))
      ++end;
    Add(p, static_cast<int>(end - p));
    if (*end == 0) return;
    p = end + 1;
  }
}

// Each separator closes a field, even an empty one: with ";" the text "a;;b;" gives "a", "" and
// "b", and nothing after the last separator.
void QSplit::SplitStrict(const char* text, const char* separators) {
  const char* start = text;
  for (const char* p = text;; ++p) {
    if (*p == 0) {
      // A final field without its separator still counts when it holds text.
      if (p > start) Add(start, static_cast<int>(p - start));
      return;
    }
    if (IsSeparator(*p, separators)) {
      Add(start, static_cast<int>(p - start));
      start = p + 1;
    }
  }
}

void QSplit::SplitAmpersand(const char* text) {
  if (text == nullptr) return;
  // Only one leading '&' is dropped. Inner empty parts stay, so "a=1&&b=2" makes three entries,
  // the middle one with empty name and value.
  if (*text == '&') ++text;
  const int first = count;
  for (const char* p = text;;) {
    const char* end = strchr(p, '&');
    if (end == nullptr) {
      if (*p != 0) Add(p, static_cast<int>(strlen(p)));
      break;
    }
    Add(p, static_cast<int>(end - p));
    p = end + 1;
  }
  // Add put each part into the value slot; move it to the name and decode.
  char decoded[MAX_PIECE];
  for (int i = first; i < count; i++) {
    qstring& name = *names[static_cast<size_t>(i)];
    qstring& value = *values[static_cast<size_t>(i)];
    name = value;
    const char* part = name.cstr();
    const char* eq = strchr(part, '=');
    if (eq == nullptr) {
      qwarn("QSplit:SplitAmpersand; no '=' in arg '%s'\n", part);
      value = "";
      continue;
    }
    int n = 0;
    for (const char* s = eq + 1; *s != 0 && n < MAX_PIECE - 1; ++s) {
      if (*s == '+') {
        decoded[n++] = ' ';
      } else if (*s == '%' && s[1] != 0 && s[2] != 0) {
        // For "%41" Eval gets the text "0x41". Adding 2 here and 1 in the loop header steps over
        // all three characters.
        char hex[5] = {'0', 'x', s[1], s[2], 0};
        decoded[n++] = static_cast<char>(Eval(hex));
        s += 2;
      } else {
        // An unfinished escape at the end is kept as written.
        decoded[n++] = *s;
      }
    }
    decoded[n] = 0;
    value = decoded;
    // part points into name's own buffer, so the text before '=' is copied out before name is
    // overwritten: "a=1" leaves "a".
    const std::string cut(part, static_cast<size_t>(eq - part));
    name = cut.c_str();
  }
}

qstring& QSplit::GetArg(int i) {
  if (i < 0 || i >= count) return SharedEmpty();
  return *values[static_cast<size_t>(i)];
}

int QSplit::GetInt(int i) {
  return Eval(GetArg(i).cstr());
}

float QSplit::GetFloat(int i) {
  return static_cast<float>(atof(GetArg(i).cstr()));
}

const char* QSplit::GetName(int i) const {
  if (i < 0 || i >= count) return nullptr;
  return names[static_cast<size_t>(i)]->cstr();
}

// Names must match exactly and the first match wins; later duplicates can be reached by index
// only.
qstring& QSplit::GetValue(const char* name) {
  if (name != nullptr) {
    for (int i = 0; i < count; i++) {
      if (strcmp(names[static_cast<size_t>(i)]->cstr(), name) == 0)
        return *values[static_cast<size_t>(i)];
    }
  }
  return SharedEmpty();
}

int QSplit::GetInt(const char* name) {
  return Eval(GetValue(name).cstr());
}

bool QSplit::GetBool(const char* name) {
  return Eval(GetValue(name).cstr()) == 1;
}

char** QSplitCmdLine(const char* commandLine, int* argc) {
  // Frees the earlier vector first, so commandLine must not point into strings of a previous
  // result.
  QFreeCmdLine();
  cmdSplit = new QSplit(commandLine, QSplit::WHITESPACE, 0);
  int n = cmdSplit->GetCount();
  if (n > kMaxCmdArgs) {
    qwarn("QSplitCmdLine: more args than space (%d found, max=%d)", n, kMaxCmdArgs);
    n = kMaxCmdArgs;
  }
  cmdArgv[0] = progName;
  for (int i = 0; i < n; i++)
    cmdArgv[i + 1] = qstrdup(cmdSplit->GetArg(i).cstr());
  cmdArgv[n + 1] = nullptr;
  if (argc != nullptr) *argc = n + 1;
  return cmdArgv;
}

void QFreeCmdLine() {
  // Starts at 1 because progName is not heap memory. Clearing each pointer keeps a repeated call
  // from freeing it twice.
  for (int i = 1; i < kMaxCmdArgs + 2; i++) {
    if (cmdArgv[i] != nullptr) qfree(cmdArgv[i]);
    cmdArgv[i] = nullptr;
  }
  delete cmdSplit;
  cmdSplit = nullptr;
}
