// What the key codes type, with and without modifiers.
#include "naxo/app/qkeychar.h"

#include <gtest/gtest.h>

namespace {

// Checks QKeyToChar and QKeyToDigit against fixed key codes. The modifier bits lie above the low
// 16, so a code and its modifiers share one number: kShift | '2' is 0x10032.
constexpr uint32_t kShift = 0x10000, kCtrl = 0x40000, kAlt = 0x80000;

TEST(QKeyToChar, Table) {
  struct Case {
    uint32_t code;
    int want;
  } cases[] = {
      {32, ' '},
      {'2', '2'},
      {kShift | '2', '@'},
      {kShift | '0', ')'},
      {kShift | '9', '('},
      {101, '5'},
      {kShift | 97, '!'},  // keypad 1
      {'A', 'a'},
      {kShift | 'Z', 'Z'},
      {kCtrl | 'A', 0},
      {kCtrl | kShift | 'A', 0},
      {13, 0},
      {46, 0},
      {37, 0},
      {112, 0},
      {107, '+'},
      {kShift | 107, '+'},
      {186, ';'},
      {kShift | 186, ':'},
      {220, '\\'},
      {kShift | 222, '"'},
      {kShift | 192, '~'},
      {256, 0xE0},
      {kShift | 256, 0xC0},
      {262, 0},
      {275, 0xF6},
      {276, 0xF5},
      {kShift | 276, 0xD5},
      {282, 0xFD},
      {kAlt | '3', 0xA3},
      {kAlt | 'E', 0x80},
      {kAlt | 191, 0xBF},
      {kAlt | 'A', 0},
      {kShift | kAlt | 'E', 0},
  };
  // The cast matters for codes such as 256: where char is signed, 0xE0 would come back as -32 and
  // never equal the table's 224.
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<unsigned char>(QKeyToChar(c.code)), c.want) << std::hex << c.code;
}

TEST(QKeyToDigit, KeypadOnlyWithTheFlag) {
  EXPECT_EQ(QKeyToDigit('7', 0), 7);
  // The same key gives 7 or -1 depending on the second argument alone.
  EXPECT_EQ(QKeyToDigit(103, 0), -1);
  EXPECT_EQ(QKeyToDigit(103, 1), 7);
  EXPECT_EQ(QKeyToDigit('A', 1), -1);
}

}  // namespace
