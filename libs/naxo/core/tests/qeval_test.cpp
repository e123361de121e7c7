#include "naxo/core/qeval.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "naxo/core/qdebug.h"

namespace {

std::vector<std::string> g_warnings;
void KeepWarning(const char* text) { g_warnings.emplace_back(text); }

class EvalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_warnings.clear();
    previous = qwarn_set_handler(KeepWarning);
  }
  void TearDown() override { qwarn_set_handler(previous); }
  QDbgHandler previous = nullptr;
};

struct Case {
  const char* text;
  int value;
};

TEST_F(EvalTest, TableOfCases) {
  const Case cases[] = {
      // Numbers in every base.
      {"", 0},
      {"0", 0},
      {"42", 42},
      {"0x10", 16},
      {"0X1f", 31},
      {"0x", 0},
      {"0 x 1F", 31},
      {"$ff", 255},
      {"$ A", 10},
      {"$", 0},
      {"#101", 5},
      {"# 11", 3},
      {"#", 0},
      {"#12", 1},
      {"010", 8},  // a leading zero is octal: stored files rely on it
      {"08", 0},
      {"0 7", 7},
      {"4294967297", 1},  // digits wrap in 32 bits
      // Operators and precedence.
      {"2+3*4", 14},
      {"(2+3)*4", 20},
      {"640x480", 307200},
      {"2X3", 2},
      {"7/2", 3},
      {"-7/2", -3},
      {"7%3", 1},
      {"-7%3", -1},
      {"7/0", 0},
      {"7%0", 0},
      {"6&3|8", 10},
      {"6^3", 5},
      {"1|2&3", 3},
      {"10-2-3", 5},
      {"~0", -1},
      {"~5&7", 2},
      {"2147483647+1", INT_MIN},
      {"65536*65536", 0},
      // A unary operator binds to the next primary.
      {"-2+3", 1},
      {"2*-3+4", -2},
      {"(-2)+3", 1},
      {"- 5", -5},
      {"--5", 5},
      {"-(2+3)*2", -10},
      {"+7", 7},
      {"-0x10+1", -15},
      // The longest beginning that fits; the rest is ignored.
      {"12abc", 12},
      {"1 2", 1},
      {"2(3)", 2},
      {"2*(3+4", 14},
      {"(1+2]+5", 3},
      {" 5", 5},
      {"\t5", 0},
      {"5 + 3", 8},
      {"5 +3", 8},
      {"5\t+3", 5},
      // A missing right operand takes the value below it again.
      {"1+", 2},
      {"3*", 9},
      {"*5", 0},
      {"-", 0},
      {"()", 0},
      // The smallest integer divided by -1 does not trap.
      {"(0-2147483647-1)/-1", INT_MIN},
      {"(0-2147483647-1)%-1", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Eval(c.text), c.value) << "Eval(\"" << c.text << "\")";
  }
  EXPECT_TRUE(g_warnings.empty());
}

TEST_F(EvalTest, NullTextWarns) {
  EXPECT_EQ(Eval(nullptr), 0);
  ASSERT_EQ(g_warnings.size(), 1u);
  EXPECT_EQ(g_warnings[0].rfind("Eval() is passed 0-pointer", 0), 0u);
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; i++) out += s;
  return out;
}

TEST_F(EvalTest, ExpressionThatFitsTheTablesIsEvaluated) {
  // 20 numbers and 19 operators: 39 postfix entries.
  EXPECT_EQ(Eval(("1" + Repeat("+1", 19)).c_str()), 20);
  // 40 nested levels.
  EXPECT_EQ(Eval((Repeat("(", 39) + "7").c_str()), 7);
  EXPECT_EQ(Eval((Repeat("-", 39) + "7").c_str()), -7);
  EXPECT_TRUE(g_warnings.empty());
}

TEST_F(EvalTest, ExpressionBeyondTheTablesIsRefusedWithAWarning) {
  const std::string tooBig[] = {
      "1" + Repeat("+1", 20),          // 41 postfix entries
      Repeat("(", 40) + "1",           // 41 nested levels
      Repeat("~", 100000) + "1",       // deep enough to overflow a recursive reader
      Repeat("(", 100000),
      Repeat("1*", 5000) + "1",
  };
  for (const std::string& text : tooBig) {
    g_warnings.clear();
    EXPECT_EQ(Eval(text.c_str()), 0) << text.substr(0, 40);
    ASSERT_EQ(g_warnings.size(), 1u) << text.substr(0, 40);
    EXPECT_NE(g_warnings[0].find("too complex"), std::string::npos);
  }
}

}  // namespace
