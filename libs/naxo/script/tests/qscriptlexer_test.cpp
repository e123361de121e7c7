// The lexer's token kinds and texts, its comments, literals and line counting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "naxo/script/qscriptlexer.h"

namespace {

// "kind:text" of every token up to the end of text.
std::string Tokens(const std::string& source) {
  QScriptLexer lexer;
  lexer.LoadText("t.rsx", source);
  std::string out;
  // LoadText already makes the first token current, so it is read before Next is called. The bound
  // keeps a lexer that never reaches the end token from hanging the test; its overlong text then
  // fails the comparison.
  for (int guard = 0; guard < 1000; guard++) {
    if (!out.empty()) out += " ";
    out += std::to_string(lexer.GetKind()) + ":" + lexer.GetText();
    if (lexer.GetKind() == QSCRIPT_TOKEN_END) break;
    lexer.Next();
  }
  return out;
}

// The longest operator wins: "a!=b" holds a single 1029, while the space in "a! =b" splits it into
// 1009 and 1010. A float takes one point with digits on both sides, so "1.2.3" gives 1.2, a point
// and the int 3, and "7." gives an int and a point. A minus is a token of its own even before a
// digit.
TEST(QScriptLexer, TokenTable) {
  struct Case {
    const char* source;
    const char* tokens;
  } cases[] = {
      {"{}[];(),!=", "1001:{ 1002:} 1003:[ 1004:] 1005:; 1006:( 1007:) 1008:, 1029:!= 1000:"},
      {"| & + - ^ ~ * / % .", "1014:| 1015:& 1018:+ 1019:- 1020:^ 1023:~ 1024:* 1025:/ 1026:% "
                              "1027:. 1000:"},
      {"== < > <= >= = !", "1028:== 1030:< 1031:> 1032:<= 1033:>= 1010:= 1009:! 1000:"},
      {"a!=b", "1013:a 1029:!= 1013:b 1000:"},
      {"a! =b", "1013:a 1009:! 1010:= 1013:b 1000:"},
      {"a&&b", "1013:a 1015:& 1015:& 1013:b 1000:"},
      {"a/b", "1013:a 1025:/ 1013:b 1000:"},
      {"a//b c\nd", "1013:a 1013:d 1000:"},
      {"x # to the end\ny", "1013:x 1013:y 1000:"},
      {"p /* a\nb */ q", "1013:p 1013:q 1000:"},
      {"", "1000:"},
      {"a /* open", "1013:a 1000:"},
      {"-5 1.2.3 7. .5 12ab", "1019:- 1021:5 1022:1.2 1027:. 1021:3 1021:7 1027:. 1027:. 1021:5 "
                              "1021:12 1013:ab 1000:"},
      {"$speed_2 2$", "1013:$speed_2 1021:2 1013:$ 1000:"},
      {"\"a\\qb\\\"c\\\\\"", "1012:aqb\"c\\ 1000:"},
      {"\f", "1013:\f 1000:"},
      {"If WHILE while", "1013:If 1013:WHILE 1013:while 1000:"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Tokens(c.source), c.tokens) << c.source;
}

TEST(QScriptLexer, LiteralsEndAtALineFeedAndLinesCountLineFeedsOnly) {
  QScriptLexer lexer;
  lexer.LoadText("t.rsx", "\"open\r\nx \"\\n\"\r\n/* a\n\n */ y");
  EXPECT_EQ(lexer.GetKind(), QSCRIPT_TOKEN_STRING);
  EXPECT_STREQ(lexer.GetText(), "open\r");
  EXPECT_EQ(lexer.GetLine(), 0);
  lexer.Next();
  EXPECT_STREQ(lexer.GetText(), "x");
  EXPECT_EQ(lexer.GetLine(), 1);
  lexer.Next();
  EXPECT_STREQ(lexer.GetText(), "\n");
  lexer.Next();
  EXPECT_STREQ(lexer.GetText(), "y");
  EXPECT_EQ(lexer.GetLine(), 4);
}

// A token's text holds 255 characters and the rest is lexed afresh, outside the literal: 300 s
// give 255 as a string and 45 as a word.
TEST(QScriptLexer, LongTokensAreSplitAtTheTextLimit) {
  QScriptLexer lexer;
  lexer.LoadText("t.rsx", "\"" + std::string(300, 's') + "\" " + std::string(300, 'w'));
  EXPECT_EQ(lexer.GetKind(), QSCRIPT_TOKEN_STRING);
  EXPECT_EQ(std::string(lexer.GetText()), std::string(255, 's'));
  lexer.Next();
  EXPECT_EQ(lexer.GetKind(), QSCRIPT_TOKEN_WORD);
  EXPECT_EQ(std::string(lexer.GetText()), std::string(45, 's'));
  lexer.Next();  // the closing quote opens a literal that runs to the end
  EXPECT_EQ(lexer.GetKind(), QSCRIPT_TOKEN_STRING);
  EXPECT_EQ(std::string(lexer.GetText()), " " + std::string(254, 'w'));
  lexer.Next();
  EXPECT_EQ(std::string(lexer.GetText()), std::string(46, 'w'));
  lexer.Next();
  EXPECT_EQ(lexer.GetKind(), QSCRIPT_TOKEN_END);
  // Next at the end is harmless and stays on the end token.
  lexer.Next();
  EXPECT_EQ(lexer.GetKind(), QSCRIPT_TOKEN_END);
}

TEST(QScriptLexer, StatesRestoreAndWordClasses) {
  QScriptLexer lexer;
  lexer.LoadText("t.rsx", "a b c");
  // The state is saved on b, so restoring must bring back both that token and the place from which
  // c is read next.
  lexer.Next();
  QScriptToken saved;
  lexer.SaveState(&saved);
  lexer.Next();
  EXPECT_STREQ(lexer.GetText(), "c");
  lexer.RestoreState(saved);
  EXPECT_STREQ(lexer.GetText(), "b");
  lexer.Next();
  EXPECT_STREQ(lexer.GetText(), "c");

  // Class 14 is what ordinary words get. Case counts, so "If" falls into it, and so does the type
  // name "int".
  const std::vector<std::pair<const char*, int>> words = {
      {"and", 1},    {"or", 2},         {"if", 3},      {"while", 4},  {"for", 4},
      {"else", 5},   {"true", 6},       {"false", 7},   {"void", 8},   {"func", 9},
      {"return", 10}, {"interrupt", 11}, {"import", 12}, {"shared", 13}, {"If", 14},
      {"int", 14}};
  for (const auto& [word, cls] : words)
    EXPECT_EQ(QScriptClassifyWord(word), cls) << word;

  QScriptLexer keywords;
  // Added before LoadText, because the first token is current once that returns. Keywords are kept
  // in upper case and matched in any case.
  EXPECT_TRUE(keywords.AddKeyword("Begin", 2001));
  keywords.LoadText("k.rsx", "bEGIN other");
  EXPECT_EQ(keywords.GetKind(), 2001);
  EXPECT_STREQ(keywords.GetKeyword(0), "BEGIN");
  EXPECT_EQ(keywords.GetKeyword(1), nullptr);
}

}  // namespace
