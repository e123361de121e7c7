// The stacks and the value types: limits of the operand stack, scopes and removal order of
// the variable stack, the shared stack's type checks, and every operator and conversion of
// the int, float and string types against the table the assembler computes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "naxo/script/qscriptstack.h"
#include "naxo/script/qscriptstacktypefile.h"
#include "naxo/script/qscripttypemanager.h"
#include "naxo/script/qscriptvariablestack.h"
#include "naxo/script/qscriptvirtualmachine.h"
#include "scriptfixtures.h"
#include "testsupport/messagelog.h"
#include "testsupport/warningcapture.h"

namespace {

// An int takes 4 bytes, so 16000 of them fill the 64000 bytes of a section exactly.
TEST(ScriptStackTest, SixteenThousandIntsFitAndTheNextPushFails) {
  WarningCapture warnings;
  QScriptStack stack;
  for (int i = 0; i < 16000; i++)
    ASSERT_TRUE(stack.Push(QSCRIPT_TYPE_INT, i)) << i;
  EXPECT_FALSE(stack.Push(QSCRIPT_TYPE_INT, 1));
  EXPECT_EQ(warnings.Count("Maximum stack size reached (64000 bytes)."), 1);
  // The refused push must leave the count and the values as they were.
  EXPECT_EQ(stack.GetCount(), 16000);
  // Every section has its own region: the next one is empty and takes values.
  ASSERT_TRUE(stack.SetSection(1));
  EXPECT_TRUE(stack.Push(QSCRIPT_TYPE_INT, 77));
  int v = 0;
  EXPECT_TRUE(stack.Pop(QSCRIPT_TYPE_INT, &v));
  EXPECT_EQ(v, 77);
  ASSERT_TRUE(stack.SetSection(0));
  // Section 0 kept its values while section 1 was in use, so its top is still the last int pushed,
  // 15999.
  EXPECT_TRUE(stack.Pop(QSCRIPT_TYPE_INT, &v));
  EXPECT_EQ(v, 15999);
  // Section numbers run from 0 to kMaxSections - 1.
  EXPECT_FALSE(stack.SetSection(QScriptStack::kMaxSections));
  EXPECT_FALSE(stack.SetSection(-1));
}

// A pop with the wrong type fails without taking the value, which is why the string can still be
// popped afterwards. Popping an empty stack fails too.
TEST(ScriptStackTest, PopsOnlyTheTypeOnTop) {
  QScriptStack stack;
  ASSERT_TRUE(stack.Push(QSCRIPT_TYPE_STRING, qstring("text")));
  int i = 0;
  EXPECT_FALSE(stack.Pop(QSCRIPT_TYPE_INT, &i));
  qstring s;
  EXPECT_TRUE(stack.Pop(QSCRIPT_TYPE_STRING, &s));
  EXPECT_STREQ(s.cstr(), "text");
  EXPECT_FALSE(stack.Pop(QSCRIPT_TYPE_STRING, &s));
}

// Gives the values as text from bottom to top and empties the stack doing so. It is meant for
// stacks of strings and ints only, since the loop ends when the pops have brought the count to 0.
std::string Contents(QScriptStack* stack) {
  std::string out;
  QScriptStack copy;
  while (stack->GetCount() > 0) {
    qstring s;
    if (stack->GetTop() == QSCRIPT_TYPE_STRING) {
      stack->Pop(QSCRIPT_TYPE_STRING, &s);
    } else {
      int i = 0;
      stack->Pop(QSCRIPT_TYPE_INT, &i);
      s = "";
      s += i;
    }
    // The top comes off first, so each value goes in front of those already read.
    out = std::string(s.cstr()) + out;
  }
  return out;
}

// Depth counts down from the top, which is 0. In "a5cd" depth 2 is the int 5, and lifting it gives
// "acd5"; depth 3 is the bottom value. Depth 4 lies below the four values, so the call is refused
// and the order stays.
TEST(ScriptStackTest, MoveToTopKeepsTheOrderOfTheOthers) {
  struct Case {
    int depth;
    bool ok;
    const char* after;
  } cases[] = {{0, true, "a5cd"}, {2, true, "acd5"}, {3, true, "5cda"}, {4, false, "a5cd"}};
  for (const Case& c : cases) {
    QScriptStack stack;
    // Strings and an int of different sizes, so that moved bytes must land exactly.
    stack.Push(QSCRIPT_TYPE_STRING, qstring("a"));
    stack.Push(QSCRIPT_TYPE_INT, 5);
    stack.Push(QSCRIPT_TYPE_STRING, qstring("c"));
    stack.Push(QSCRIPT_TYPE_STRING, qstring("d"));
    EXPECT_EQ(stack.MoveToTop(c.depth), c.ok) << c.depth;
    EXPECT_EQ(Contents(&stack), c.after) << c.depth;
  }
}

// The last argument of AddVariable tells where a variable lives: 0 is hidden by a lock, 1 stays
// visible through it, 2 ties it to the shared stack. Other numbers, such as the 3 at the end, are
// refused.
TEST(ScriptVariableStackTest, ALockHidesOuterVariablesUntilItIsUndone) {
  QScriptVariableStack vars;
  ASSERT_TRUE(vars.AddVariable(1, QSCRIPT_TYPE_INT, 10, 0));
  ASSERT_TRUE(vars.AddVariable(2, QSCRIPT_TYPE_INT, 30, 1));
  vars.Lock();
  // The same id may be used again behind a lock; lookups then find the newer variable.
  ASSERT_TRUE(vars.AddVariable(1, QSCRIPT_TYPE_INT, 20, 0));
  int v = 0;
  ASSERT_TRUE(vars.GetVariable(1, QSCRIPT_TYPE_INT, &v));
  EXPECT_EQ(v, 20);
  ASSERT_TRUE(vars.GetVariable(2, QSCRIPT_TYPE_INT, &v));  // globals stay visible
  EXPECT_EQ(v, 30);
  // The inner variable goes before the lock is undone, so that id 1 means the outer one again
  // afterwards.
  ASSERT_TRUE(vars.RemoveStackSection(1));
  vars.Unlock();
  ASSERT_TRUE(vars.GetVariable(1, QSCRIPT_TYPE_INT, &v));
  EXPECT_EQ(v, 10);
  float f = 0;
  WarningCapture warnings;
  // A variable is read only as the type it was stored with; nothing is converted here.
  EXPECT_FALSE(vars.GetVariable(1, QSCRIPT_TYPE_FLOAT, &f));  // stored as an int
  EXPECT_FALSE(vars.AddVariable(3, QSCRIPT_TYPE_INT, 1, 3));
}

// Storage is given back only from the top. Taking out the int below the string leaves the byte
// count unchanged, and taking out the string then frees the string's bytes alone, so the int's 4
// remain counted.
TEST(ScriptVariableStackTest, RemovingAnOlderVariableKeepsItsBytesUntilTheTopGoes) {
  WarningCapture warnings;
  QScriptVariableStack vars;
  ASSERT_TRUE(vars.AddVariable(1, QSCRIPT_TYPE_INT, 1, 0));
  ASSERT_TRUE(vars.AddVariable(2, QSCRIPT_TYPE_STRING, qstring("two"), 0));
  const int both = vars.GetUsedBytes();
  ASSERT_TRUE(vars.RemoveStackSection(1));
  EXPECT_EQ(warnings.Count("removed variable that is not in top of stack"), 1);
  EXPECT_EQ(vars.GetUsedBytes(), both);
  ASSERT_TRUE(vars.RemoveStackSection(2));
  EXPECT_EQ(vars.GetUsedBytes(), 4);
  // The record is gone after the first removal, so a second one finds nothing.
  EXPECT_FALSE(vars.RemoveStackSection(2));
}

TEST(ScriptVariableStackTest, TheBlockRefusesWhatDoesNotFit) {
  WarningCapture warnings;
  QScriptVariableStack vars;
  int id = 0;
  // Ids 0 to 15999 fit, as 16000 times 4 bytes is 64000. The next would need 64004, the size named
  // in the warning.
  while (vars.AddVariable(id, QSCRIPT_TYPE_INT, id, 1))
    id++;
  EXPECT_EQ(id, 16000);
  EXPECT_EQ(warnings.Count("Maximum stack size reached (size: 64004 MAX: 64000 bytes)."), 1);
}

TEST(ScriptSharedVariableStackTest, TypesMustMatchAndTheLastRemovalEmptiesTheBlock) {
  WarningCapture warnings;
  QScriptSharedVariableStack shared;
  QScriptVariableStack vars;
  // Variables added with 2 use this shared stack, so it has to be attached first.
  vars.SetShared(&shared);
  // Adding the variable does not yet put it on the shared stack; the first SetVariable does.
  ASSERT_TRUE(vars.AddVariable(4, QSCRIPT_TYPE_INT, 0, 2));
  int v = -1;
  ASSERT_TRUE(vars.GetVariable(4, QSCRIPT_TYPE_INT, &v));  // not shared yet: the local value
  EXPECT_EQ(v, 0);
  ASSERT_TRUE(vars.SetVariable(4, QSCRIPT_TYPE_INT, 12));
  // The changes are counted: this set is the first and the string stored below is the second. The
  // float set refused in between adds nothing, so ClearChanged reports 2 before it starts again
  // from 0.
  EXPECT_EQ(shared.IsChanged(), 1);
  ASSERT_TRUE(shared.GetVariable(QSCRIPT_TYPE_INT, 4, &v));
  EXPECT_EQ(v, 12);
  float f = 0;
  EXPECT_FALSE(shared.GetVariable(QSCRIPT_TYPE_FLOAT, 4, &f));
  EXPECT_EQ(warnings.Count("Value type mismatch in shared variable stack. Aborting stackpush."), 1);
  EXPECT_FALSE(shared.SetVariable(QSCRIPT_TYPE_FLOAT, 4, 1.0f, true));
  EXPECT_EQ(warnings.Count("Aborting set."), 1);
  EXPECT_FALSE(shared.RemoveVariable(QSCRIPT_TYPE_FLOAT, 4));
  EXPECT_EQ(warnings.Count("Aborting remove."), 1);
  ASSERT_TRUE(shared.SetVariable(QSCRIPT_TYPE_STRING, 5, qstring("s"), false));
  EXPECT_EQ(shared.ClearChanged(), 2);
  EXPECT_EQ(shared.IsChanged(), 0);
  ASSERT_TRUE(vars.RemoveStackSection(4));  // goes from the shared stack too
  // The string with id 5 still takes space, so the block empties only when that is removed as
  // well.
  EXPECT_GT(shared.GetUsedBytes(), 0);
  ASSERT_TRUE(shared.RemoveVariable(QSCRIPT_TYPE_STRING, 5));
  EXPECT_EQ(shared.GetUsedBytes(), 0);
}

// One value of the table: "i:7", "f:<bits>", "s:<hex bytes>".
struct Value {
  // Tells which of the other three fields holds the value; the rest keep their defaults.
  int type = 0;
  int i = 0;
  float f = 0;
  std::string s;
};

// Expects a letter and a colon in front. A letter other than i or f is read as a string, and "s:"
// alone gives the empty string.
Value Parse(const std::string& text) {
  Value v;
  const std::string body = text.substr(2);
  if (text[0] == 'i') {
    v.type = QSCRIPT_TYPE_INT;
    // Read as a wider number first, because std::stoi would throw on text beyond the range of int.
    v.i = static_cast<int>(std::stoll(body));
  } else if (text[0] == 'f') {
    v.type = QSCRIPT_TYPE_FLOAT;
    // The table gives a float as its bits, 3f800000 for 1.0, so that negative zero and NaN arrive
    // exactly. The bits are read unsigned because a set sign bit exceeds a signed 32-bit int.
    const auto bits = static_cast<std::uint32_t>(std::stoul(body, nullptr, 16));
    std::memcpy(&v.f, &bits, 4);
  } else {
    v.type = QSCRIPT_TYPE_STRING;
    // Two hex digits make one byte, so "2d32" becomes "-2". A single digit left at the end is
    // ignored.
    for (size_t k = 0; k + 1 < body.size(); k += 2)
      v.s += static_cast<char>(std::stoi(body.substr(k, 2), nullptr, 16));
  }
  return v;
}

bool PushValue(QScriptStack* stack, const Value& v) {
  if (v.type == QSCRIPT_TYPE_INT) return stack->Push(v.type, v.i);
  if (v.type == QSCRIPT_TYPE_FLOAT) return stack->Push(v.type, v.f);
  // The text passes through a C string and therefore ends at its first zero byte.
  return stack->Push(v.type, qstring(v.s.c_str()));
}

// The top as the table writes it.
std::string TopText(QScriptStack* stack) {
  char buf[32];
  // Takes the value off the stack as well, so a second call sees the one below. A top of another
  // type gives "none" and is not popped.
  switch (stack->GetTop()) {
    case QSCRIPT_TYPE_INT: {
      int i = 0;
      stack->Pop(QSCRIPT_TYPE_INT, &i);
      return "i:" + std::to_string(i);
    }
    case QSCRIPT_TYPE_FLOAT: {
      float f = 0;
      stack->Pop(QSCRIPT_TYPE_FLOAT, &f);
      // Compared by bits, not by a rounded decimal: 1.5 becomes "f:3fc00000".
      std::uint32_t bits;
      std::memcpy(&bits, &f, 4);
      std::snprintf(buf, sizeof(buf), "f:%08x", bits);
      return buf;
    }
    case QSCRIPT_TYPE_STRING: {
      qstring s;
      stack->Pop(QSCRIPT_TYPE_STRING, &s);
      std::string out = "s:";
      for (const char* p = s.cstr(); *p; p++) {
        // Without the cast a byte from 80 up could be negative as a char and print as ffffff80
        // instead of 80.
        std::snprintf(buf, sizeof(buf), "%02x", static_cast<unsigned char>(*p));
        out += buf;
      }
      return out;
    }
    default:
      return "none";
  }
}

// An operator that is not listed ends in OpAnd, so a new one in the table needs its own line here.
bool Operate(QScriptStackTypeBase* t, const std::string& op) {
  if (op == "+") return t->OpAdd();
  if (op == "-") return t->OpSub();
  if (op == "*") return t->OpMul();
  if (op == "/") return t->OpDiv();
  if (op == "%") return t->OpMod();
  if (op == "==") return t->OpEqual();
  if (op == "!=") return t->OpNotEqual();
  if (op == "<") return t->OpLess();
  if (op == ">") return t->OpGreater();
  if (op == "<=") return t->OpLessEqual();
  if (op == ">=") return t->OpGreaterEqual();
  if (op == "||") return t->OpOr();
  return t->OpAnd();
}

// Runs the rows written by the assembler, each an operator, two operands and the expected result.
// The left operand's type object does the work.
TEST(ScriptValueTypesTest, EveryOperatorAndConversionMatchesTheLanguagesRules) {
  std::istringstream table(ScriptAssembler("cases"));
  QScriptTypeManager types;
  QScriptStack stack;
  QScriptVariableStack vars;
  // The type objects take their operands from these stacks, so they are bound before the first
  // operator.
  types.BindStacks(&stack, &vars);
  std::string line;
  int checked = 0;
  int wrong = 0;
  while (std::getline(table, line)) {
    std::istringstream in(line);
    std::string op, a, b, expected;
    in >> op >> a >> b >> expected;
    std::string got;
    // In these rows the second word is the target type, not an operand, and the third is the
    // value.
    if (op == "convert") {
      const int to = a == "int"     ? QSCRIPT_TYPE_INT
                     : a == "float" ? QSCRIPT_TYPE_FLOAT
                                    : QSCRIPT_TYPE_STRING;
      ASSERT_TRUE(PushValue(&stack, Parse(b)));
      got = types.Find(to)->ConvertTop() ? TopText(&stack) : "refused";
    } else {
      const Value left = Parse(a);
      ASSERT_TRUE(PushValue(&stack, Parse(b)));  // the right operand lies below
      ASSERT_TRUE(PushValue(&stack, left));
      if (Operate(types.Find(left.type), op)) {
        got = TopText(&stack);
      } else {
        got = "refused";
        EXPECT_EQ(stack.GetCount(), 2) << line;  // a refusal leaves the operands
      }
    }
    // Refused rows leave operands behind, which would otherwise become the operands of the next
    // row.
    stack.Reset();
    ASSERT_EQ(stack.GetCount(), 0);
    // The counter rises only on a mismatch. The first 19 are printed, the later ones only counted.
    if (got != expected && ++wrong < 20) ADD_FAILURE() << line << " gave " << got;
    checked++;
  }
  // Without this an empty table from the assembler would pass with nothing checked.
  EXPECT_GT(checked, 10000);
  EXPECT_EQ(wrong, 0);
}

TEST(ScriptValueTypesTest, StringsAreNoConditionsAndAssignmentsConvertOrRefuse) {
  QScriptTypeManager types;
  QScriptStack stack;
  QScriptVariableStack vars;
  types.BindStacks(&stack, &vars);
  bool flag = true;
  stack.Push(QSCRIPT_TYPE_STRING, qstring("1"));
  // The refusal leaves the string on the stack and does not consume it.
  EXPECT_FALSE(types.Find(QSCRIPT_TYPE_STRING)->PopCondition(&flag));
  EXPECT_EQ(stack.GetCount(), 1);
  stack.Reset();

  ASSERT_TRUE(types.Find(QSCRIPT_TYPE_INT)->AddVar(1, 0));
  ASSERT_TRUE(types.Find(QSCRIPT_TYPE_STRING)->AddVar(2, 0));
  // The int variable cuts -2.75 toward zero to -2. Assign leaves the converted value on the stack,
  // so the next one turns that int into the text "-2", bytes 2d 32.
  stack.Push(QSCRIPT_TYPE_FLOAT, -2.75f);
  ASSERT_TRUE(types.Find(QSCRIPT_TYPE_INT)->Assign(1));
  ASSERT_TRUE(types.Find(QSCRIPT_TYPE_STRING)->Assign(2));  // the int -2 stayed on the stack
  EXPECT_EQ(TopText(&stack), "s:2d32");
  stack.Push(QSCRIPT_TYPE_STRING, qstring("x"));
  EXPECT_FALSE(types.Find(QSCRIPT_TYPE_INT)->Assign(1));
  EXPECT_EQ(stack.GetCount(), 1);
  EXPECT_FALSE(types.Find(QSCRIPT_TYPE_FLOAT)->PushVar(2));  // a string variable
  EXPECT_FALSE(types.Find(QSCRIPT_TYPE_INT)->PushVar(99));   // no such variable
}

TEST(ScriptTypeManagerTest, KeepsTheFirstObjectOfAnId) {
  QScriptTypeManager types;
  QScriptStackTypeBase* builtIn = types.Find(QSCRIPT_TYPE_INT);
  ASSERT_NE(builtIn, nullptr);
  // The built-in types are there from construction, so the id is already taken and the new object
  // must not replace the old one.
  EXPECT_FALSE(types.AddType(QSCRIPT_TYPE_INT, new QScriptStackTypeFile));
  EXPECT_EQ(types.Find(QSCRIPT_TYPE_INT), builtIn);
  EXPECT_STREQ(types.Find(QSCRIPT_TYPE_FILE)->GetName().cstr(), "file");
  EXPECT_FALSE(types.Find(QSCRIPT_TYPE_FILE)->IsShareable());
  EXPECT_TRUE(types.Find(QSCRIPT_TYPE_STRING)->IsShareable());
  // Void has an id but no type object, so callers of Find must expect null for it.
  EXPECT_EQ(types.Find(QSCRIPT_TYPE_VOID), nullptr);
}

TEST(ScriptStackTest, DumpsListValuesByType) {
  MessageLog log;
  QScriptStack stack;
  stack.Push(QSCRIPT_TYPE_INT, 3);
  stack.Push(QSCRIPT_TYPE_FLOAT, 1.5f);
  stack.Push(QSCRIPT_TYPE_STRING, qstring("s"));
  stack.Dump();
  QScriptVariableStack vars;
  vars.AddVariable(1, QSCRIPT_TYPE_INT, 7, 1);
  vars.AddVariable(2, QSCRIPT_TYPE_STRING, qstring("x"), 0);
  // Gives the lock list an entry. The dump still shows x, which lookups no longer find behind the
  // lock.
  vars.Lock();
  vars.Dump();
  EXPECT_EQ(log.DebugText(),
            "--- STACKS ---\nstackList 0\n3\n1.500000\ns\n--- STACKS END ---\n"
            "-- Vars --\ng 7\ns x\nshared\n-- Vars end --\n-- VarLocks --\n0 1\n"
            "-- VarLocksEnd --\n\n");
  EXPECT_STREQ(QScriptOpcodeName(8), "goto");
  EXPECT_STREQ(QScriptOpcodeName(29), "||");
  // Numbers beyond the last opcode and negative ones get a name too, never a null pointer.
  EXPECT_STREQ(QScriptOpcodeName(31), "undefined");
  EXPECT_STREQ(QScriptOpcodeName(-1), "undefined");
}

}  // namespace
