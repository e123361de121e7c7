/*
 * Turns script text into tokens, one at a time. The current token is held in kind and text, while
 * position, line and lineStart mark where reading goes on. Loading adds a closing zero and reads
 * the first token at once, so there is a current token before the first outside call to Next. Next
 * skips space and comments, handles operators itself and leaves strings, numbers and words to
 * their readers. SaveState and RestoreState copy this small state, which allows looking ahead and
 * coming back. Warning and Error report the line, then skip to a semicolon or the end.
 */
#include "naxo/script/qscriptlexer.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "naxo/core/qdebug.h"
#include "naxo/core/qsystem.h"

// The match is exact and minds case, so "If" is QSCRIPT_WORD_OTHER, as is null. This table is
// separate from the words given to AddKeyword, which match in either case.
int QScriptClassifyWord(const char* w) {
  static const struct {
    const char* word;
    int cls;
  } kWords[] = {{"if", 3},     {"while", 4}, {"for", 4},     {"else", 5},       {"and", 1},
                {"or", 2},     {"true", 6},  {"false", 7},   {"void", 8},       {"func", 9},
                {"return", 10}, {"interrupt", 11}, {"import", 12}, {"shared", 13}};
  if (!w) return QSCRIPT_WORD_OTHER;
  for (const auto& k : kWords)
    if (std::strcmp(w, k.word) == 0) return k.cls;
  return QSCRIPT_WORD_OTHER;
}

// When the file cannot be opened, fileName has already changed but the earlier text and current
// token remain.
bool QScriptLexer::Load(const char* name) {
  fileName = name ? name : "";
  std::FILE* f = std::fopen(QExpandFilename(fileName.cstr()), "rb");
  if (!f) return false;
  std::string content;
  char chunk[65536];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
    content.append(chunk, n);
  std::fclose(f);
  LoadText(fileName.cstr(), content);
  return true;
}

void QScriptLexer::LoadText(const char* name, const std::string& content) {
  fileName = name ? name : "";
  buffer = content;
  // A zero byte inside the file ends its text, as the closing one does.
  buffer.push_back('\0');
  Rewind();
}

void QScriptLexer::Rewind() {
  position = 0;
  // Lines count from zero here; Warning and Error add one when they print.
  line = 0;
  lineStart = 0;
  Next();
}

// The current token's kind and text are kept, but further reading needs a new LoadText.
void QScriptLexer::FreeBuffer() {
  buffer.clear();
  position = 0;
}

// position already lies behind the current token, so kind and text must be saved with it. The
// buffer is not saved: a state may only be restored while the same text is loaded.
void QScriptLexer::SaveState(QScriptToken* out) const {
  out->position = position;
  out->line = line;
  out->lineStart = lineStart;
  out->kind = kind;
  std::memcpy(out->text, text, sizeof text);
}

void QScriptLexer::RestoreState(const QScriptToken& in) {
  position = in.position;
  line = in.line;
  lineStart = in.lineStart;
  kind = in.kind;
  std::memcpy(text, in.text, sizeof text);
}

// Words are stored in upper case because ReadWord compares in upper case. Add them before loading:
// the first token is classified during the load, and a later keyword does not change it.
bool QScriptLexer::AddKeyword(const char* word, int code) {
  if (!word || static_cast<int>(keywords.size()) >= kMaxKeywords) return false;
  std::string upper = word;
  for (char& c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  keywords.push_back(upper);
  // The two lists run in step: a word and its code share one index.
  keywordCodes.push_back(code);
  return true;
}

const char* QScriptLexer::GetKeyword(int index) const {
  return index >= 0 && index < static_cast<int>(keywords.size()) ? keywords[index].c_str()
                                                                  : nullptr;
}

void QScriptLexer::SkipSpace() {
  for (;;) {
    const int c = Peek();
    if (c == 9 || c == 13 || c == 32) {
      position++;
    } else if (c == 10) {
      position++;
      line++;
      lineStart = position;
    } else if (c == '#' || (c == '/' && Peek(1) == '/')) {
      // Stops on the newline without taking it, so the next round counts the line.
      while (Peek() != 0 && Peek() != 10)
        position++;
    } else if (c == '/' && Peek(1) == '*') {
      position += 2;
      while (Peek() != 0 && !(Peek() == '*' && Peek(1) == '/')) {
        if (Peek() == 10) {
          line++;
          // This loop takes newlines itself, so it must count them too. position is still on the
          // newline, hence the + 1.
          lineStart = position + 1;
        }
        position++;
      }
      // An unclosed comment stops on the closing zero and must not step over it; Next then reports
      // the end.
      if (Peek() != 0) position += 2;
    } else {
      return;
    }
  }
}

int QScriptLexer::Next() {
  text[0] = 0;
  SkipSpace();
  const int c = Peek();
  // position does not move here, so further calls keep returning the end token.
  if (c == 0) return kind = QSCRIPT_TOKEN_END;
  const int next = Peek(1);
  auto single = [&](int k) {
    text[0] = static_cast<char>(c);
    text[1] = 0;
    position++;
    return kind = k;
  };
  auto pair = [&](int k) {
    text[0] = static_cast<char>(c);
    text[1] = '=';
    text[2] = 0;
    position += 2;
    return kind = k;
  };
  switch (c) {
    case '{': return single(QSCRIPT_TOKEN_LBRACE);
    case '}': return single(QSCRIPT_TOKEN_RBRACE);
    case '[': return single(QSCRIPT_TOKEN_LBRACKET);
    case ']': return single(QSCRIPT_TOKEN_RBRACKET);
    case ';': return single(QSCRIPT_TOKEN_SEMICOLON);
    case '(': return single(QSCRIPT_TOKEN_LPAREN);
    case ')': return single(QSCRIPT_TOKEN_RPAREN);
    case ',': return single(QSCRIPT_TOKEN_COMMA);
    case '|': return single(QSCRIPT_TOKEN_BAR);
    case '&': return single(QSCRIPT_TOKEN_AMPERSAND);
    case '+': return single(QSCRIPT_TOKEN_PLUS);
    case '-': return single(QSCRIPT_TOKEN_MINUS);
    case '^': return single(QSCRIPT_TOKEN_CARET);
    case '~': return single(QSCRIPT_TOKEN_TILDE);
    case '*': return single(QSCRIPT_TOKEN_STAR);
    case '/': return single(QSCRIPT_TOKEN_SLASH);
    case '%': return single(QSCRIPT_TOKEN_PERCENT);
    case '.': return single(QSCRIPT_TOKEN_DOT);
    case '!': return next == '=' ? pair(QSCRIPT_TOKEN_NOT_EQUAL) : single(QSCRIPT_TOKEN_NOT);
    case '<': return next == '=' ? pair(QSCRIPT_TOKEN_LESS_EQUAL) : single(QSCRIPT_TOKEN_LESS);
    case '=': return next == '=' ? pair(QSCRIPT_TOKEN_EQUAL) : single(QSCRIPT_TOKEN_ASSIGN);
    case '>':
      return next == '=' ? pair(QSCRIPT_TOKEN_GREATER_EQUAL) : single(QSCRIPT_TOKEN_GREATER);
    case '"': ReadString(); return kind;
    default: break;
  }
  // Signs and leading points are not part of a number: "-5" is a minus and the integer 5, and ".5"
  // is a dot and the integer 5.
  if (c >= '0' && c <= '9') {
    ReadNumber();
  } else {
    ReadWord();
  }
  return kind;
}

void QScriptLexer::ReadString() {
  kind = QSCRIPT_TOKEN_STRING;
  position++;
  int n = 0;
  // n can reach kMaxText and the zero is written at text[n], so text needs room for kMaxText + 1
  // characters.
  while (n < kMaxText) {
    const int c = Peek();
    if (c == '"') {
      position++;
      break;
    }
    // An unclosed string ends before the newline, which is left for SkipSpace to count.
    if (c == 10 || c == 0) break;
    if (c == '\\') {
      const int e = Peek(1);
      // A backslash right before the closing zero is dropped; taking two characters would step
      // past the end.
      if (e == 0) {
        position++;
        break;
      }
      // Apart from n and t, an escaped character stands for itself, so \" puts a quote into the
      // text without ending the string.
      text[n++] = static_cast<char>(e == 'n' ? '\n' : e == 't' ? '\t' : e);
      position += 2;
      continue;
    }
    text[n++] = static_cast<char>(c);
    position++;
  }
  text[n] = 0;
}

// Words and numbers longer than the token text are split: the rest is read as the next
// token, as a long string literal is.
void QScriptLexer::ReadNumber() {
  int n = 0;
  bool point = false;
  while (n < kMaxText) {
    const int c = Peek();
    if (c >= '0' && c <= '9') {
      text[n++] = static_cast<char>(c);
      position++;
    } else if (c == '.' && !point && Peek(1) >= '0' && Peek(1) <= '9' && n + 1 < kMaxText) {
      point = true;
      text[n++] = '.';
      position++;
    } else {
      break;
    }
  }
  text[n] = 0;
  kind = point ? QSCRIPT_TOKEN_FLOAT : QSCRIPT_TOKEN_INT;
}

void QScriptLexer::ReadWord() {
  int n = 0;
  // The first character is taken untested, as Next sends everything it does not know here. This
  // ensures that an unknown character still moves position on and cannot stall the reader.
  text[n++] = static_cast<char>(Peek());
  position++;
  while (n < kMaxText) {
    const int c = Peek();
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
          c == '_' || c == '$'))
      break;
    text[n++] = static_cast<char>(c);
    position++;
  }
  text[n] = 0;
  kind = QSCRIPT_TOKEN_WORD;
  if (keywords.empty()) return;
  std::string upper = text;
  for (char& ch : upper)
    ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // The first match wins, so a word added twice keeps its earlier code. Only kind changes; text
  // keeps the spelling of the script.
  for (size_t i = 0; i < keywords.size(); i++) {
    if (keywords[i] == upper) {
      kind = keywordCodes[i];
      return;
    }
  }
}

// Stops on the semicolon, not behind it, and does not move if already there. The caller still has
// to step over it.
void QScriptLexer::SkipToSemicolon() {
  while (kind != QSCRIPT_TOKEN_SEMICOLON && kind != QSCRIPT_TOKEN_END)
    Next();
}

// Unlike SkipToSemicolon, this moves past the end of the statement. Semicolons inside braces do
// not count: from "if (a) { b; } else c;" it skips to else, which becomes the current token.
void QScriptLexer::SkipStatement() {
  int depth = 0;
  while (kind != QSCRIPT_TOKEN_END) {
    if (kind == QSCRIPT_TOKEN_LBRACE) {
      depth++;
    } else if (kind == QSCRIPT_TOKEN_RBRACE) {
      // Depth 1 is the brace that closes the skipped block; depth 0 is a closing brace with no
      // opening one, which also ends the skip.
      if (depth <= 1) {
        Next();
        return;
      }
      depth--;
    } else if (kind == QSCRIPT_TOKEN_SEMICOLON && depth == 0) {
      Next();
      return;
    }
    Next();
  }
}

void QScriptLexer::PrintLine() const {
  for (int i = 0; i < 180; i++) {
    const size_t at = static_cast<size_t>(lineStart + i);
    if (at >= buffer.size() || buffer[at] == 0) return;
    if (buffer[at] == '\n') {
      // i is the number of characters before the newline, so it serves as the length of the line.
      qmsg("=> %s\n", buffer.substr(static_cast<size_t>(lineStart), static_cast<size_t>(i)).c_str());
      return;
    }
  }
}

void QScriptLexer::Warning(const char* message) {
  qdbg("** Warning in line %d: %s\n", line + 1, message ? message : "");
  PrintLine();
  SkipToSemicolon();
}

// Does not stop the reading: it returns with the semicolon or the end as current token, and the
// caller decides how to go on.
void QScriptLexer::Error(const char* message) {
  std::printf("** Error in line %d: %s\n", line + 1, message ? message : "");
  PrintLine();
  SkipToSemicolon();
}
