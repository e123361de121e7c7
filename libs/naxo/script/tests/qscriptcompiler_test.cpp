// The script compiler from source text to running code: the report format, the words it
// writes, jumps, type inference, statements and functions, the language's own operator
// grouping, rewrites, swizzles, external calls, and a corpus checked against Python.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "compilerfixture.h"
#include "naxo/script/qscript.h"
#include "naxo/script/qscriptcodegenerator.h"
#include "naxo/script/qscriptcompblocks.h"
#include "naxo/script/qscriptstacktypefile.h"
#include "naxo/script/qscripttypecontext.h"

namespace {

using namespace QScriptCompBlocks;

TEST_F(CompilerTest, ReportLinesGiveLevelTextLineAndFile) {
  std::string report;
  ASSERT_FALSE(Compile("int $a = 1\n\nfunc int f() $x\n", &report));
  EXPECT_EQ(report, "ERROR : Missing '{'.\tline 3\tin " + dir.File("t.rsx") + "\n");
  // Messages of abandoned alternatives are withdrawn; the statement's own message stays.
  EXPECT_EQ(FirstError("int $a\n$a = $b + 1"),
            "ERROR : '$b' is not a valid constant value.\tline 2\tin " + dir.File("t.rsx"));
}

// The leading numbers are byte offsets in the file. The header takes 13 bytes and each word 4, so
// addvar with three operands spans 13 to 29 and pushconst with two spans 29 to 41. The right
// operand 2 is pushed before 1, leaving the left one on top for the addition. The assignment
// leaves a value behind, hence the pop after it.
TEST_F(CompilerTest, AssignmentWordsAndForwardAndBackwardJumps) {
  ASSERT_TRUE(Compile("int $x\n$x = 1 + 2\n"));
  const std::vector<std::string> expected = {
      "header RScript 910",   "13 addvar 10003 0 1", "29 pushconst 10003 2",
      "41 pushconst 10003 1", "53 +",                "57 assign 10003 0",
      "69 pop",               "73 killvar 10003 0",  "85 end"};
  EXPECT_EQ(Disassembled(), expected);

  ASSERT_TRUE(Compile("int $i = 0\nwhile $i < 3 {\n$i = $i + 1\n}\n"));
  const std::vector<std::string> loop = Disassembled();
  // Entry 0 is the header and entry 19 the end. Entries 5 to 9 push the exit address, evaluate the
  // test and jump if it is false; 10 to 14 are the body; 15 to 17 jump back. The goto opcode is
  // always conditional, so the way back needs a false condition pushed at entry 16.
  ASSERT_EQ(loop.size(), 20u);
  // The first word of an entry is its own offset and the last word its final operand, so comparing
  // the two checks a jump target without fixed numbers.
  auto offset = [&](size_t k) { return loop[k].substr(0, loop[k].find(' ')); };
  auto last = [&](size_t k) { return loop[k].substr(loop[k].rfind(' ') + 1); };
  // [addvar][pushconst 0][assign][pop], then the loop's label: its exit jump is patched
  // forward to the end label (the globals' removal), the jump back holds the label.
  EXPECT_EQ(loop[5].find(offset(5) + " pushconst 10003 "), 0u);
  EXPECT_EQ(last(5), offset(18));
  EXPECT_EQ(loop[18].find(offset(18) + " killvar"), 0u);
  EXPECT_EQ(loop[15], offset(15) + " pushconst 10003 " + offset(5));
  EXPECT_EQ(loop[17], offset(17) + " goto");
}

TEST_F(CompilerTest, GeneratorRefusesOtherExtensionsAndLeavesNoPartialFile) {
  Write("t.rsx", "int $x = 1\n");
  // The first call names the source as its own output, which would overwrite it; the second shows
  // that the extension is case-sensitive, as it is when the machine loads a file.
  EXPECT_FALSE(compiler.Compile(dir.File("t.rsx").c_str(), dir.File("t.rsx").c_str()));
  EXPECT_FALSE(compiler.Compile(dir.File("t.rsx").c_str(), dir.File("t.RCX").c_str()));
  EXPECT_EQ(access(dir.File("t.RCX").c_str(), F_OK), -1);
  // A block that cannot be written (a constant of the file type): nothing lands.
  Scope root("root", nullptr, 0, nullptr);
  root.blocks.push_back(new Constant(QSCRIPT_TYPE_FILE, "1"));
  QScriptCodeGenerator generator(signature);
  EXPECT_FALSE(generator.Generate(dir.File("bad.rcx").c_str(), &root));
  EXPECT_EQ(access(dir.File("bad.rcx").c_str(), F_OK), -1);
  EXPECT_EQ(warnings.Count("Code generation failed"), 1);
  // An empty tree: the header and the end word.
  Scope empty("root", nullptr, 0, nullptr);
  ASSERT_TRUE(generator.Generate(dir.File("t.rcx").c_str(), &empty));
  EXPECT_EQ(Disassembled(), (std::vector<std::string>{"header RScript 910", "13 end"}));
  // A folder that cannot be written: false, not a success.
  EXPECT_FALSE(generator.Generate(dir.File("no/such/folder.rcx").c_str(), &empty));
}

// The left operand's type normally decides: int + float is int, float + int is float. Adding a
// string to an int is the exception and gives a string. NONE marks a combination the language
// refuses, such as a string on the left of a subtraction.
TEST_F(CompilerTest, TypeInferenceTable) {
  QScriptTypeContext context(signature, &functions, &types);
  struct Case {
    int left;
    int kind;
    int right;
    int result;
  } cases[] = {
      {QSCRIPT_TYPE_INT, kOpAdd, QSCRIPT_TYPE_FLOAT, QSCRIPT_TYPE_INT},
      {QSCRIPT_TYPE_FLOAT, kOpAdd, QSCRIPT_TYPE_INT, QSCRIPT_TYPE_FLOAT},
      {QSCRIPT_TYPE_INT, kOpLess, QSCRIPT_TYPE_FLOAT, QSCRIPT_TYPE_INT},
      {QSCRIPT_TYPE_INT, kOpAdd, QSCRIPT_TYPE_STRING, QSCRIPT_TYPE_STRING},
      {QSCRIPT_TYPE_STRING, kOpSub, QSCRIPT_TYPE_INT, QSCRIPT_TYPE_NONE},
      {QSCRIPT_TYPE_STRING, kOpMul, QSCRIPT_TYPE_STRING, QSCRIPT_TYPE_NONE},
      {QSCRIPT_TYPE_FILE, kOpAdd, QSCRIPT_TYPE_INT, QSCRIPT_TYPE_NONE},
      {QSCRIPT_TYPE_INT, kOpAssign, QSCRIPT_TYPE_FLOAT, QSCRIPT_TYPE_INT},
      {QSCRIPT_TYPE_INT, kOpAssign, QSCRIPT_TYPE_STRING, QSCRIPT_TYPE_NONE},
      {QSCRIPT_TYPE_STRING, kOpAssign, QSCRIPT_TYPE_INT, QSCRIPT_TYPE_STRING},
  };
  // One definition serves all cases, with its type changed for each. An assignment needs a
  // variable on its left, so only that case goes through a VariableCall; the others use constants.
  VariableDef a(QSCRIPT_TYPE_INT, "$a", 0);
  for (const Case& c : cases) {
    Operator op(c.kind);
    a.typeId = c.left;
    op.left = c.kind == kOpAssign ? static_cast<BaseBlock*>(new VariableCall(&a))
                                  : new Constant(c.left, "");
    op.right = new Constant(c.right, "");
    EXPECT_EQ(context.GetBlockType(&op), c.result)
        << c.left << " " << QScriptOperatorName(c.kind) << " " << c.right;
  }
  // Conversion has a direction and a type on both ends; file converts neither to nor from int.
  // Type names are case-sensitive, so "Int" is unknown, and an unknown type id counts as not
  // shareable.
  EXPECT_TRUE(context.CanConvert(QSCRIPT_TYPE_INT, QSCRIPT_TYPE_STRING));
  EXPECT_TRUE(context.CanConvert(QSCRIPT_TYPE_STRING, QSCRIPT_TYPE_FLOAT));
  EXPECT_FALSE(context.CanConvert(QSCRIPT_TYPE_INT, QSCRIPT_TYPE_FILE));
  EXPECT_FALSE(context.CanConvert(QSCRIPT_TYPE_FILE, QSCRIPT_TYPE_INT));
  EXPECT_EQ(context.GetTypeID("void"), QSCRIPT_TYPE_VOID);
  EXPECT_EQ(context.GetTypeID("int"), QSCRIPT_TYPE_INT);
  EXPECT_EQ(context.GetTypeID("Int"), QSCRIPT_TYPE_NONE);
  EXPECT_STREQ(context.GetTypeName(QSCRIPT_TYPE_STRING).cstr(), "string");
  EXPECT_TRUE(context.IsShareable(QSCRIPT_TYPE_FLOAT));
  EXPECT_FALSE(context.IsShareable(QSCRIPT_TYPE_FILE));
  EXPECT_FALSE(context.IsShareable(12345));
}

// The context answers a conversion question by writing a small program under a temporary name.
// With names 0 and 1 taken, it must move on to name 2 and still find the answer.
TEST_F(CompilerTest, TemporaryProgramsAreCreatedAfreshAndNeverThroughALink) {
  QScriptTypeContext context(signature, &functions, &types);
  // Name 0 is a folder, name 1 a link to a file of someone else's: both are passed over.
  ASSERT_EQ(mkdir(context.TempName(0).c_str(), 0700), 0);
  Write("victim.txt", "keep");
  ASSERT_EQ(symlink(dir.File("victim.txt").c_str(), context.TempName(1).c_str()), 0);
  EXPECT_TRUE(context.CanConvert(QSCRIPT_TYPE_FLOAT, QSCRIPT_TYPE_INT));
  // Had the program been written through the link, this file would no longer begin with "keep".
  std::ifstream victim(dir.File("victim.txt"));
  std::string kept;
  victim >> kept;
  EXPECT_EQ(kept, "keep");
  EXPECT_EQ(access(context.TempName(2).c_str(), F_OK), -1) << "name 2 was used and deleted";
  rmdir(context.TempName(0).c_str());
  unlink(context.TempName(1).c_str());
}

// With $v at 2 the chain prints "two" and then "small". The do part runs after each pass, giving
// the squares 0, 1 and 4. The later block declares $sq again, which works only because the loop's
// own $sq has gone out of scope. A function of type int that ends without a return yields 0.
TEST_F(CompilerTest, ControlFlowFunctionsAndMain) {
  EXPECT_EQ(Run("int $v = 2\n"
                "if $v == 1 {\nprint \"one\"\n} else if $v == 2 {\nprint \"two\"\n}"
                " else {\nprint \"other\"\n}\n"
                "if $v > 5 {\nprint \"big\"\n} else {\nprint \"small\"\n}\n"
                "int $i = 0\nwhile $i < 3 do $i = $i + 1 {\nint $sq = $i * $i\nprint $sq\n}\n"
                "{\nint $sq = 7\nprint $sq\n}\n"
                "func string twice(string $s) {\nreturn $s + $s\n}\n"
                "func int noreturn() {\n}\n"
                "print twice(\"ab\")\nprint noreturn()\n"),
            (std::vector<std::string>{"two", "small", "0", "1", "4", "7", "abab", "0"}));
  // The printed lines are static and Run returns all collected so far, so a second Run in the same
  // test needs them cleared.
  Printed().clear();
  // When a script defines Main, that function runs and the statements outside it don't.
  EXPECT_EQ(Run("print \"skipped\"\nfunc void Main() {\nprint \"main\"\n}\n"),
            (std::vector<std::string>{"main"}));
}

// The return leaves from inside the while, the if and the function at once, so the variables of
// all three must go. f(4) gives 1 + 2 + 3 + 4 = 10 and f(5) gives 11; the later calls would run
// into leftovers of the first if a scope kept its variable. f(0 - 1) skips the if and returns 0.
TEST_F(CompilerTest, ReturnInsideNestedScopesRemovesTheirVariables) {
  EXPECT_EQ(Run("func int f(int $n) {\nint $a = 1\nif $n > 0 {\nint $b = 2\nwhile 1 {\n"
                "int $c = 3\nreturn $a + $b + $c + $n\n}\n}\nreturn 0\n}\n"
                "print f(4)\nprint f(0 - 1)\nprint f(5)\n"),
            (std::vector<std::string>{"10", "0", "11"}));
}

// Some messages name a token that looks odd at first: in "int $x, $y)" the $y stands where a type
// belongs, so the parser takes ")" for the variable's name.
TEST_F(CompilerTest, StatementErrors) {
  struct Case {
    const char* source;
    const char* message;
  } cases[] = {
      {"func void f() {\nshared int $s\n}", "Shared variable '$s' can not be scoped."},
      {"int a", "Variable 'a' must start with '$' sign."},
      {"int $a[3]", "Type has no array-support."},
      {"func int f(int $x, $y) {\n}", "Variable ')' must start with '$' sign."},
      {"int $a\nelse {\n}", "Failed to create else."},
      {"true", "Invalid operation 'true'."},
      {"shared file $f", "'file' type can not be shared."},
      {"int $a\nint $a", "'$a' already exists as keyword, variable or function."},
      {"func nothing f() {\n}", "Function must have a return type."},
      {"func int f {", "Missing '('."},
      {"func int f(int $a int $b) {", "Expected ',' or ')'."},
      {"if {", "Missing operation."},
      {"if 1 ;", "Expected '{' after if."},
      {"while 1 < 2 ;", "Expected '{' after while."},
      {"return 1", "Can only return inside a function."},
      {"func int f() {\nreturn\n}", "Missing operation."},
      {"func int f() {\nreturn \"x\"\n}", "Can't convert types."},
      {"import 5", "Expected filename for 'import'"},
      {"1 = 2", "Assignments can only be made on l-values."},
      {"int $a = ($a + 1", "Missing one or more ')'"},
      {"-1 + 2", "Invalid operation."},
  };
  for (const Case& c : cases) {
    // The " : " in front and the tab behind pin the whole message while leaving its level open.
    const std::string first = FirstError(c.source);
    EXPECT_NE(first.find(std::string(" : ") + c.message + "\t"), std::string::npos)
        << c.source << " gave " << first;
  }
  // The zero shows that none of the cases above raised this warning, so the single count further
  // down belongs to t.txt.
  EXPECT_EQ(warnings.Count("QScript::LoadScript: Extension not supported"), 0);
  Write("t.txt", "");
  EXPECT_FALSE(compiler.Compile(dir.File("t.txt").c_str(), dir.File("t.rcx").c_str()));
  EXPECT_EQ(warnings.Count("QScript::LoadScript: Extension not supported"), 1);
  EXPECT_FALSE(compiler.Compile(dir.File("none.rsx").c_str(), dir.File("t.rcx").c_str()));
  EXPECT_EQ(warnings.Count("does not exist."), 1);
}

TEST_F(CompilerTest, FaultsTheLanguageLeftSilentAreReported) {
  EXPECT_EQ(FirstError("if 1 {\nint $a = 1\n"),
            "FATAL : Not all scopes are closed (missing '}').\tline 3\tin " + dir.File("t.rsx"));
  EXPECT_NE(FirstError("func void Main() {\n}\nMain()\n").find("'Main' is the script's entry"),
            std::string::npos);
  EXPECT_NE(FirstError("func void f() {\nfunc void g() {\n}\n}\n")
                .find("Function 'g' can not be defined inside another function."),
            std::string::npos);
}

// The id operand is the hash of the name instead of a running number, and the last operand is 2
// where an ordinary variable has 1.
TEST_F(CompilerTest, SharedVariablesTakeTheHashOfTheirName) {
  ASSERT_TRUE(Compile("shared int $lap = 3\n"));
  const std::string id = std::to_string(QScriptSharedHash("$lap"));
  EXPECT_EQ(Disassembled()[1], "13 addvar 10003 " + id + " 2");
  // Two names whose hashes meet.
  EXPECT_EQ(QScriptSharedHash("$Ab"), QScriptSharedHash("$BA"));
  // With the hash as the id, both names would mean the same variable, so the second declaration is
  // refused.
  EXPECT_NE(FirstError("shared int $Ab\nshared int $BA")
                .find("Index-hash of $BA already exists. Change variable name."),
            std::string::npos);
}

TEST_F(CompilerTest, ImportsStayInTheFolderAndLoopsEnd) {
  mkdir(dir.File("lib").c_str(), 0755);
  Write("lib/add.rsx", "func int add(int $a, int $b) {\nreturn $a + $b\n}\n");
  Write("lib/uses.rsx", "import \"../lib/add.rsx\"\n");
  Write("outside.rsx", "print \"outside\"\n");
  mkdir(dir.File("main").c_str(), 0755);
  Write("main/sub.rsx", "print \"sub\"\n");
  // An import is resolved from the folder of the file that contains it: "../lib/add.rsx" inside
  // lib leads back to lib/add.rsx. That is still within the main script's folder, so the ".." is
  // accepted.
  EXPECT_EQ(Run("import \"lib/uses.rsx\"\nprint add(2, 3)\n"), (std::vector<std::string>{"5"}));
  Printed().clear();
  // From main/t.rsx, "../outside.rsx" leaves the script's folder.
  std::string report;
  // The main script now lies in main, which makes that the permitted folder: sub.rsx is inside it,
  // while one step up is not.
  Write("main/t.rsx", "import \"sub.rsx\"\nimport \"../outside.rsx\"\n");
  EXPECT_FALSE(compiler.Compile(dir.File("main/t.rsx").c_str(), dir.File("t.rcx").c_str()));
  qstring r;
  compiler.GetErrorText(&r);
  EXPECT_NE(std::string(r.cstr()).find("Import '../outside.rsx' is outside the script's folder."),
            std::string::npos)
      << r.cstr();
  Write("main/t.rsx", "import \"/etc/passwd.rsx\"\n");
  EXPECT_FALSE(compiler.Compile(dir.File("main/t.rsx").c_str(), dir.File("t.rcx").c_str()));
  EXPECT_NE(FirstError("import \"missing.rsx\"").find("does not exist for import."),
            std::string::npos);
  Write("self.rsx", "import \"self.rsx\"\n");
  EXPECT_NE(FirstError("import \"self.rsx\"").find("FATAL : Import loop detected."),
            std::string::npos);
  // A ".." cancels the folder before it, and backslashes count as separators. A leading ".." has
  // nothing to cancel and stays.
  EXPECT_EQ(QScriptNormalizePath("a/b/../c"), "a/c");
  EXPECT_EQ(QScriptNormalizePath("b/../c"), "c");
  EXPECT_EQ(QScriptNormalizePath("a\\b\\..\\c"), "a/c");
  EXPECT_EQ(QScriptNormalizePath("../x"), "../x");
}

// Equal operators group from the right: 10 - 4 + 1 is 10 - (4 + 1) = 5, 8 / 4 / 2 is 8 / (4 / 2) =
// 4, and 12 / 2 * 3 is 12 / (2 * 3) = 2. The % binds tighter than *, so 7 % 4 * 2 is 3 * 2 = 6.
// The or binds tighter than and: 1 or 0 and 0 is (1 or 0) and 0 = 0. In 1 < 2 == 1 the equality
// goes first, leaving 1 < 0.
TEST_F(CompilerTest, OperatorGroupingIsTheLanguagesOwn) {
  struct Case {
    const char* expression;
    const char* value;
  } cases[] = {
      {"2 + 3 * 4", "14"},       {"10 - 4 + 1", "5"},    {"8 / 4 / 2", "4"},
      {"10 - 3 - 2", "9"},       {"12 / 2 * 3", "2"},    {"(10 - 4) + 1", "7"},
      {"7 % 4 * 2", "6"},        {"3 * -2", "-6"},       {"2 - -3", "5"},
      {"1 or 0 and 0", "0"},     {"0 and 0 or 1", "0"},  {"!0", "1"},
      {"!5", "0"},               {"1 < 2 == 1", "0"},    {"true + true", "2"},
  };
  std::string source = "int $r\n";
  for (const Case& c : cases)
    source += std::string("$r = ") + c.expression + "\nprint $r\n";
  const std::vector<std::string> out = Run(source);
  // Values are matched to cases by position, so a missing or extra line must stop the test before
  // the loop indexes the table.
  ASSERT_EQ(out.size(), std::size(cases));
  for (size_t i = 0; i < out.size(); i++)
    EXPECT_EQ(out[i], cases[i].value) << cases[i].expression;
  // A leading "-" is not unary; a "+" on the next line is a statement of its own.
  EXPECT_NE(FirstError("int $y\n-$y + 1").find("Invalid operation."), std::string::npos);
  EXPECT_FALSE(Compile("int $x = 1\n+ 2\n"));
}

// A compound assignment is expanded as it stands, without brackets: with $x at 10, "$x * = 2 + 3"
// becomes 10 * 2 + 3 = 23, not 50. The postfix form yields the new value, so $y = $x++ leaves 24
// in both variables. The chained assignment gives 9 + 9 = 18.
TEST_F(CompilerTest, IncrementAndCompoundRewrites) {
  EXPECT_EQ(Run("int $x = 5\n$x++\nprint $x\n++$x\nprint $x\n$x--\n--$x\nprint $x\n"
                "$x += 5\nprint $x\n$x * = 2 + 3\nprint $x\nfloat $f = 0.5\n$f++\nprint $f\n"
                "int $y = 0\n$y = $x++\nprint $y\nprint $x\n"
                "int $a = 1\nint $b = 2\n$a = $b = 9\nprint $a + $b\n"),
            (std::vector<std::string>{"6", "7", "5", "10", "23", "1.500000", "24", "24", "18"}));
}

// Only parsing is needed here, since the test looks at the block tree. Letters map to positions,
// so xz gives 0 and 2. In the m form the first digit counts fours: m12 is 1 * 4 + 2 = 6 and m33 is
// 3 * 4 + 3 = 15. A bracket index may also be a variable, which can't become a constant.
TEST_F(CompilerTest, Swizzles) {
  QScript parse(signature, &interpreter, &functions, &types);
  ASSERT_TRUE(parse.LoadText("s.rsx", "int $v\n$v.xz\n$v.m12\n$v[1][$v]\n"));
  std::vector<Swizzle*> found;
  for (BaseBlock* b : parse.GetBuilder()->GetRoot()->blocks)
    if (b->type == kSwizzle) found.push_back(static_cast<Swizzle*>(b));
  ASSERT_EQ(found.size(), 3u);
  auto texts = [](Swizzle* s) {
    std::string t;
    for (BaseBlock* e : s->elements)
      t += (e->type == kConstant ? static_cast<Constant*>(e)->text : std::string("var")) + ",";
    return t;
  };
  EXPECT_EQ(texts(found[0]), "0,2,");
  EXPECT_EQ(parse.GetWidth(found[0]), 2);
  EXPECT_EQ(texts(found[1]), "6,");
  EXPECT_EQ(texts(found[2]), "1,var,");
  ASSERT_NE(found[0]->child, nullptr);
  EXPECT_EQ(found[0]->child->type, kVariableCall);
  EXPECT_NE(FirstError("int $v\n$v.q").find("Swizzle element 'q' does not exist."),
            std::string::npos);
  EXPECT_NE(FirstError("int $v\n$v.xy + $v.xyz").find("Array size mismatch, left 2, right 3."),
            std::string::npos);
  // SwizzleComponent hands over a new block that the caller must delete, or null for a malformed
  // name such as "m4".
  std::unique_ptr<Constant> m33(QScript::SwizzleComponent("m33"));
  EXPECT_EQ(m33->text, "15");
  EXPECT_EQ(QScript::SwizzleComponent("m4"), nullptr);
}

class ExternalCallTest : public CompilerTest {
 protected:
  ExternalCallTest() {
    Add(10, "pick.$", {QSCRIPT_TYPE_INT});
    Add(11, "pick.$", {QSCRIPT_TYPE_FLOAT});
    Add(12, "both.$", {QSCRIPT_TYPE_FLOAT});
    Add(13, "both.$", {QSCRIPT_TYPE_INT});
    Add(20, "move.$.to.$", {QSCRIPT_TYPE_INT, QSCRIPT_TYPE_INT});
    Add(21, "move.$", {QSCRIPT_TYPE_INT});
    Add(30, "vec.$", {QSCRIPT_TYPE_INT}, 3);
  }
  // Each function is registered twice under one id: its pattern and parameters with the
  // interpreter, for compiling, and its callback with the function table, for running.
  void Add(int id, const char* pattern, std::vector<int> params, int width = 1) {
    interpreter.AddExtFunc(id, nullptr, pattern);
    for (int t : params)
      interpreter.AddParam(id, t, width);
    functions.Add(id, [](QScriptStack* stack, void*) {
      // Records which function ran: the id is not passed, so each pops its argument and
      // prints its type.
      const int type = stack->GetTop();
      Printed().push_back(std::to_string(type));
      return stack->Discard();
    });
  }
  // The external ids of the calls in the compiled code.
  std::vector<int> Called() {
    // The id is cut out with the blank before it, which stoi skips.
    std::vector<int> ids;
    for (const std::string& l : Disassembled())
      if (l.find(" extfunc ") != std::string::npos) ids.push_back(std::stoi(l.substr(l.rfind(' '))));
    return ids;
  }
};

// An exact type wins, so pick 1 calls 10 and pick 1.5 calls 11. The string "7" is exact for
// neither form of both, and the one registered first, 12, is taken. For move 1 to 2 the longer
// pattern 20 wins over 21, which remains for move 3.
TEST_F(ExternalCallTest, LongestPatternAndScoring) {
  ASSERT_TRUE(Compile("pick 1\npick 1.5\nboth \"7\"\nmove 1 to 2\nmove 3\n"));
  EXPECT_EQ(Called(), (std::vector<int>{10, 11, 12, 20, 21}));
  std::string report;
  EXPECT_FALSE(Compile("move 1 sideways\n", &report));
  EXPECT_FALSE(Compile("vec 1\n", &report));
  EXPECT_NE(report.find("Array size mismatch, given 1, function needs 3."), std::string::npos)
      << report;
  // This pattern shares its beginning with the built-in open $ at $, so the error after the file
  // argument must list the word that each of them expects next.
  interpreter.AddExtFunc(40, nullptr, "open.$.with.$");
  interpreter.AddParam(40, QSCRIPT_TYPE_STRING, 1);
  interpreter.AddParam(40, QSCRIPT_TYPE_STRING, 1);
  EXPECT_FALSE(Compile("file $f\nopen $f\n", &report));
  EXPECT_NE(report.find("Expected: 'with' for open $ with $, 'at' for open $ at $"),
            std::string::npos)
      << report;
  EXPECT_FALSE(Compile("both $nope\n", &report));
}

TEST_F(CompilerTest, FileFunctionsCompileThroughTheirExpansions) {
  auto* files = dynamic_cast<QScriptStackTypeFile*>(types.Find(QSCRIPT_TYPE_FILE));
  ASSERT_NE(files, nullptr);
  files->SetBaseFolder(dir.Path());
  // Run expects the script to reach its end, so writing to the unopened $never must not fail it,
  // and neither may opening a file a hundred times into the same variable. Both writes go to one
  // open file, hence "ab".
  Run("file $f\nopen $f at \"out.txt\"\nwrite \"a\" in $f\nwrite \"b\" in $f\nfile $never\n"
      "write \"x\" in $never\nint $i = 0\nwhile $i < 100 do $i++ {\nopen $f at \"out2.txt\"\n}\n");
  std::ifstream in(dir.File("out.txt"));
  std::string text;
  in >> text;
  EXPECT_EQ(text, "ab");
  EXPECT_FALSE(Compile("open 5 at \"x.txt\"\n"));
}

// Each script's printed lines are joined and compared as one text with what the helper works out
// for the same name. The fixture's step limit applies here as well, so a script that runs past it
// ends as failed instead of hanging the test.
TEST_F(CompilerTest, CorpusAgreesWithPython) {
  for (const char* name : {"sums", "fibonacci", "primes", "strings", "recursion"}) {
    std::ifstream in(std::string(TOVIK_SOURCE_DIR) + "/libs/naxo/script/tests/scripts/" + name +
                     ".rsx");
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Printed().clear();
    std::string got;
    for (const std::string& l : Run(source))
      got += l + "\n";
    EXPECT_EQ(got, ScriptAssembler(std::string("corpus ") + name)) << name;
  }
}

// The compiler object is shared by both calls, so neither the first one's error text nor its
// failed declaration of $a may carry over.
TEST_F(CompilerTest, TwoCompilesInARowStartAfresh) {
  EXPECT_FALSE(Compile("int $a = $zz\n"));
  std::string report;
  EXPECT_TRUE(Compile("int $a = 1\n", &report));
  EXPECT_EQ(report, "");
}

// Extreme sources must end with a result instead of exhausting the call stack. Plain brackets have
// no such limit, so 5000 pairs still compile, whereas a hundred calls nested as arguments are
// already refused.
TEST_F(CompilerTest, HostileSourceEndsWithAMessage) {
  std::string chain = "int $a = 1";
  for (int i = 0; i < 3000; i++)
    chain += " + 1";
  EXPECT_NE(FirstError(chain).find("Expression is too long"), std::string::npos);
  std::string parens = "int $a = " + std::string(5000, '(') + "1" + std::string(5000, ')');
  EXPECT_TRUE(Compile(parens));
  std::string nested = "func int f(int $x) {\nreturn $x\n}\nint $a = ";
  for (int i = 0; i < 100; i++)
    nested += "f(";
  nested += "1" + std::string(100, ')');
  std::string report;
  EXPECT_FALSE(Compile(nested, &report));
  EXPECT_NE(report.find("Expression is nested too deeply."), std::string::npos) << report;
  std::string blocks;
  for (int i = 0; i < 2000; i++)
    blocks += "if 1 {\n";
  EXPECT_NE(FirstError(blocks).find("Blocks are nested too deeply"), std::string::npos);
  // Only the failure is required here; which message it brings is left open.
  std::string braces(100000, '{');
  EXPECT_FALSE(Compile(braces));
}

}  // namespace
