// QSplit cuts a text into numbered pieces at separator characters, or a
// query '&name=value&...' into named, decoded values. QSplitCmdLine turns a
// command line into the argument vector handed to a program's main; the
// vector and its copies live until the next call or QFreeCmdLine (at exit).
#pragma once

#include <memory>
#include <vector>

class qstring;

class QSplit {
 public:
  enum Type {
    WHITESPACE = 0,  // " \t\n"
    AMPERSAND = 1,   // '&name=value&name2=value2'
    SEMICOLON = 2,   // ";"
    TABS = 3,        // "\t\n"
    SLASH = 4        // "/"
  };
  enum Flags {
    STRICT = 1  // every separator ends a field; empty fields count
  };
  // Longest piece or decoded value kept; longer ones are cut.
  static constexpr int MAX_PIECE = 10240;

  QSplit(const char* text, int type = WHITESPACE, int flags = 0);
  QSplit(const char* text, const char* separators);
  virtual ~QSplit();
  QSplit(const QSplit&) = delete;
  QSplit& operator=(const QSplit&) = delete;

  // Adds the pieces of another text (strict when the STRICT flag is set).
  void Split(const char* text, const char* separators);
  // Enlarges both arrays by 10 slots, each holding a new empty string.
  void Grow();

  int GetCount() const { return count; }
  // Piece i; outside the range a shared empty string.
  qstring& GetArg(int i);
  int GetInt(int i);
  float GetFloat(int i);
  // Name of piece i (ampersand splits); null outside the range.
  const char* GetName(int i) const;
  // Value of the first piece named exactly `name`; a shared empty string
  // when there is none.
  qstring& GetValue(const char* name);
  int GetInt(const char* name);
  bool GetBool(const char* name);

 private:
  void SplitLoose(const char* text, const char* separators);
  void SplitStrict(const char* text, const char* separators);
  void SplitAmpersand(const char* text);
  void Add(const char* piece, int len);

  int count = 0;
  int flags = 0;
  // Both arrays always have the same size, the capacity; every slot holds a
  // string, so pieces are assigned into existing strings.
  std::vector<std::unique_ptr<qstring>> names;
  std::vector<std::unique_ptr<qstring>> values;
};

// Splits the command line at blanks, tabs and LF (no quoting) into at most 20
// arguments after the fixed program name "theprog.exe"; sets *argc and
// returns a null-terminated vector.
char** QSplitCmdLine(const char* commandLine, int* argc);
// Frees the argument copies and the command line's split.
void QFreeCmdLine();
