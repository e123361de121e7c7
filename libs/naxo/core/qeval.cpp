// Two stages: a recursive-descent reader translates the text into a postfix program, which a
// small stack machine then runs. The state lives on the caller's stack, so Eval is re-entrant.

#include "naxo/core/qeval.h"

#include <climits>
#include <cstdint>

#include "naxo/core/qdebug.h"

namespace {

constexpr int kMaxProgram = 40;  // postfix entries
constexpr int kMaxStack = 40;    // evaluation stack slots
constexpr int kMaxNesting = 40;  // parentheses and unary operators inside one another
constexpr int kEnd = 256;        // token after the last character

enum Code : int16_t { kPush = 257, kNegate = 258, kNot = 259 };

struct Step {
  int16_t code;
  int32_t value;
};

class Evaluator {
 public:
  explicit Evaluator(const char* s) : text(s) {}

  // Returns false when the expression does not fit the tables.
  bool Translate() {
    Next();
    Expression();
    return !overflow;
  }

  int32_t Run() const;

 private:
  // Current character without skipping; kEnd past the text.
  int Here() const { return text[pos] ? static_cast<unsigned char>(text[pos]) : kEnd; }
  void SkipBlanks() {
    while (text[pos] == ' ')
      pos++;
  }
  // Makes the next non-blank character the token (without consuming it).
  void Next() {
    SkipBlanks();
    token = Here();
  }
  void Advance() {
    if (text[pos]) pos++;
  }
  void Emit(int code, int32_t value = 0) {
    if (count >= kMaxProgram) {
      overflow = true;
      return;
    }
    program[count].code = static_cast<int16_t>(code);
    program[count].value = value;
    count++;
  }
  bool Enter() {
    if (++nesting > kMaxNesting) {
      overflow = true;
      return false;
    }
    return true;
  }

  void Expression();
  void AndTerm();
  void Sum();
  void Product();
  void Primary();
  // Accumulates digits of the base from the current position, wrapping in 32 bits.
  void Number(unsigned base);

  const char* text;
  int pos = 0;
  int token = kEnd;
  Step program[kMaxProgram] = {};
  int count = 0;
  int nesting = 0;
  bool overflow = false;
};

int DigitValue(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

void Evaluator::Expression() {
  AndTerm();
  while (token == '|' && !overflow) {
    Advance();
    Next();
    AndTerm();
    Emit('|');
  }
}

void Evaluator::AndTerm() {
  Sum();
  while ((token == '&' || token == '^') && !overflow) {
    int op = token;
    Advance();
    Next();
    Sum();
    Emit(op);
  }
}

void Evaluator::Sum() {
  Product();
  while ((token == '+' || token == '-') && !overflow) {
    int op = token;
    Advance();
    Next();
    Product();
    Emit(op);
  }
}

void Evaluator::Product() {
  Primary();
  while ((token == '*' || token == 'x' || token == '/' || token == '%') && !overflow) {
    int op = token == 'x' ? '*' : token;
    Advance();
    Next();
    Primary();
    Emit(op);
  }
}

void Evaluator::Number(unsigned base) {
  uint32_t value = 0;
  for (;;) {
    int d = DigitValue(Here());
    if (d >= static_cast<int>(base)) break;
    value = value * base + static_cast<uint32_t>(d);
    pos++;
  }
  Emit(kPush, static_cast<int32_t>(value));
  Next();
}

void Evaluator::Primary() {
  if (!Enter()) return;
  switch (token) {
    case '(':
      Advance();
      Next();
      Expression();
      if (token == ')') {
        Advance();
        Next();
      } else {
        // An unclosed parenthesis ends the whole text after the inner expression.
        token = kEnd;
      }
      break;
    case '#':
      Advance();
      SkipBlanks();
      Number(2);
      break;
    case '$':
      Advance();
      SkipBlanks();
      Number(16);
      break;
    case '0':
      Advance();
      SkipBlanks();
      if (text[pos] == 'x' || text[pos] == 'X') {
        Advance();
        SkipBlanks();
        Number(16);
      } else {
        Number(8);
      }
      break;
    case '+':
    case '-':
    case '~': {
      // A unary operator binds to the next primary only, so "-2+3" is 1.
      int op = token;
      Advance();
      Next();
      Primary();
      if (op == '-') Emit(kNegate);
      if (op == '~') Emit(kNot);
      break;
    }
    default:
      if (token >= '1' && token <= '9') {
        Number(10);
      } else {
        // Anything else produces nothing and ends the expression.
        token = kEnd;
      }
      break;
  }
  nesting--;
}

int32_t Evaluator::Run() const {
  int32_t stack[kMaxStack] = {};
  int depth = 0;
  // Taking from an empty stack reads slot 0 again, so "1+" is 1+1.
  auto pop = [&]() {
    if (depth > 0) depth--;
    return stack[depth];
  };
  auto push = [&](int32_t v) {
    stack[depth] = v;
    if (depth < kMaxStack - 1) depth++;
  };
  for (int i = 0; i < count; i++) {
    const Step& step = program[i];
    switch (step.code) {
      case kPush:
        push(step.value);
        break;
      case kNegate:
        if (depth > 0)
          stack[depth - 1] = static_cast<int32_t>(0u - static_cast<uint32_t>(stack[depth - 1]));
        break;
      case kNot:
        if (depth > 0) stack[depth - 1] = ~stack[depth - 1];
        break;
      default: {
        int32_t right = pop();
        int32_t left = pop();
        uint32_t l = static_cast<uint32_t>(left);
        uint32_t r = static_cast<uint32_t>(right);
        int32_t result = 0;
        switch (step.code) {
          case '+':
            result = static_cast<int32_t>(l + r);
            break;
          case '-':
            result = static_cast<int32_t>(l - r);
            break;
          case '*':
            result = static_cast<int32_t>(l * r);
            break;
          case '&':
            result = left & right;
            break;
          case '^':
            result = left ^ right;
            break;
          case '|':
            result = left | right;
            break;
          case '/':
            if (right == 0)
              result = 0;
            else if (left == INT32_MIN && right == -1)
              result = INT32_MIN;
            else
              result = left / right;
            break;
          case '%':
            if (right == 0 || right == -1)
              result = 0;
            else
              result = left % right;
            break;
          default:
            break;
        }
        push(result);
        break;
      }
    }
  }
  return depth >= 1 ? stack[depth - 1] : 0;
}

}  // namespace

int Eval(const char* text) {
  if (!text) {
    qwarn("Eval() is passed 0-pointer");
    return 0;
  }
  if (!*text) return 0;
  Evaluator e(text);
  if (!e.Translate()) {
    qwarn("Eval(%.60s): expression too complex (more than %d steps)", text, kMaxProgram);
    return 0;
  }
  return e.Run();
}
