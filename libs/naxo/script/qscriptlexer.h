// Reads one script source file (plain 8-bit text) into memory and hands out its tokens one at
// a time. The parser keeps copies of lexer states (QScriptToken) to go back to earlier tokens.
#pragma once

#include <string>
#include <vector>

#include "naxo/core/qstring.h"

enum QScriptTokenKind {
  QSCRIPT_TOKEN_END = 1000,
  QSCRIPT_TOKEN_LBRACE = 1001,
  QSCRIPT_TOKEN_RBRACE = 1002,
  QSCRIPT_TOKEN_LBRACKET = 1003,
  QSCRIPT_TOKEN_RBRACKET = 1004,
  QSCRIPT_TOKEN_SEMICOLON = 1005,
  QSCRIPT_TOKEN_LPAREN = 1006,
  QSCRIPT_TOKEN_RPAREN = 1007,
  QSCRIPT_TOKEN_COMMA = 1008,
  QSCRIPT_TOKEN_NOT = 1009,
  QSCRIPT_TOKEN_ASSIGN = 1010,
  QSCRIPT_TOKEN_STRING = 1012,
  QSCRIPT_TOKEN_WORD = 1013,
  QSCRIPT_TOKEN_BAR = 1014,
  QSCRIPT_TOKEN_AMPERSAND = 1015,
  QSCRIPT_TOKEN_LOGICAL_OR = 1016,
  QSCRIPT_TOKEN_LOGICAL_AND = 1017,
  QSCRIPT_TOKEN_PLUS = 1018,
  QSCRIPT_TOKEN_MINUS = 1019,
  QSCRIPT_TOKEN_CARET = 1020,
  QSCRIPT_TOKEN_INT = 1021,
  QSCRIPT_TOKEN_FLOAT = 1022,
  QSCRIPT_TOKEN_TILDE = 1023,
  QSCRIPT_TOKEN_STAR = 1024,
  QSCRIPT_TOKEN_SLASH = 1025,
  QSCRIPT_TOKEN_PERCENT = 1026,
  QSCRIPT_TOKEN_DOT = 1027,
  QSCRIPT_TOKEN_EQUAL = 1028,
  QSCRIPT_TOKEN_NOT_EQUAL = 1029,
  QSCRIPT_TOKEN_LESS = 1030,
  QSCRIPT_TOKEN_GREATER = 1031,
  QSCRIPT_TOKEN_LESS_EQUAL = 1032,
  QSCRIPT_TOKEN_GREATER_EQUAL = 1033
};

enum QScriptKeywordClass {
  QSCRIPT_WORD_TYPE = 0,  // given by the parser to a word that names a value type
  QSCRIPT_WORD_AND = 1,
  QSCRIPT_WORD_OR = 2,
  QSCRIPT_WORD_IF = 3,
  QSCRIPT_WORD_WHILE = 4,
  QSCRIPT_WORD_ELSE = 5,
  QSCRIPT_WORD_TRUE = 6,
  QSCRIPT_WORD_FALSE = 7,
  QSCRIPT_WORD_VOID = 8,
  QSCRIPT_WORD_FUNC = 9,
  QSCRIPT_WORD_RETURN = 10,
  QSCRIPT_WORD_INTERRUPT = 11,
  QSCRIPT_WORD_IMPORT = 12,
  QSCRIPT_WORD_SHARED = 13,
  QSCRIPT_WORD_OTHER = 14
};

int QScriptClassifyWord(const char* word);

struct QScriptToken {
  int position = 0;  // offset into the lexer's buffer
  int line = 0;
  int lineStart = 0;
  int kind = QSCRIPT_TOKEN_END;
  char text[256] = {};
};

class QScriptLexer {
 public:
  static constexpr int kMaxText = 255;
  static constexpr int kMaxKeywords = 128;

  QScriptLexer() = default;

  bool Load(const char* fileName);
  // Takes the text itself instead of a file (the name is what diagnostics show).
  void LoadText(const char* name, const std::string& text);
  int Next();
  void SaveState(QScriptToken* out) const;
  void RestoreState(const QScriptToken& in);
  const qstring& GetFileName() const { return fileName; }
  int GetKind() const { return kind; }
  const char* GetText() const { return text; }
  int GetLine() const { return line; }

  bool AddKeyword(const char* word, int code);
  const char* GetKeyword(int index) const;
  void Rewind();
  void SkipToSemicolon();
  void SkipStatement();
  void PrintLine() const;
  void Warning(const char* message);
  void Error(const char* message);
  void FreeBuffer();

 private:
  int Peek(int ahead = 0) const {
    const size_t at = static_cast<size_t>(position + ahead);
    return at < buffer.size() ? static_cast<unsigned char>(buffer[at]) : 0;
  }
  void SkipSpace();
  void ReadString();
  void ReadNumber();
  void ReadWord();

  int kind = QSCRIPT_TOKEN_END;
  char text[256] = {};
  std::vector<std::string> keywords;
  std::vector<int> keywordCodes;
  std::string buffer;  // the file and a closing zero byte
  int position = 0;
  int line = 0;
  int lineStart = 0;
  qstring fileName;
};
