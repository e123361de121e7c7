// Settings lookups: typed getters with defaults, the fallback tree, arrays and rectangles,
// setters, deletion and the iterator.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "messagecapture.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qrect.h"
#include "naxo/core/qstring.h"
#include "testsupport/tempdir.h"

namespace {

std::unique_ptr<QInfo> ReadText(const std::string& text, const char* name = "in.ini",
                                int flags = 0) {
  TempDir::WriteFile(name, text);
  return std::make_unique<QInfo>(name, flags);
}

std::string Written(QInfo& info) {
  EXPECT_TRUE(info.Write("out.ini"));
  return TempDir::ReadFile("out.ini");
}

const char kSettings[] =
    "bare\n"
    "text= a b \n"
    "hex=0x10\n"
    "expr=2*3\n"
    "pi=3.25\n"
    "yes=yes\n"
    "group=gv\n"
    "{\n"
    "  k=1\n"
    "}\n"
    "plain\n"
    "{\n"
    "  k=2\n"
    "}\n"
    "child~plain\n"
    "{\n"
    "  own=3\n"
    "}\n";

TEST(QInfoLookupTest, TypedGettersAndDefaults) {
  TempDir dir;
  auto info = ReadText(kSettings);
  struct Case {
    const char* path;
    bool found;
    std::string text;  // through GetString with the default "def"
    int integer;       // through GetInt with the default -1
    float real;        // through GetFloat with the default -1
  };
  const Case cases[] = {
      {"bare", true, "?", 0, 0.0f},  // a key without "="
      {"text", true, " a b ", 0, 0.0f},
      {"hex", true, "0x10", 16, 16.0f},  // atof reads hexadecimal too
      {"expr", true, "2*3", 6, 2.0f},
      {"pi", true, "3.25", 3, 3.25f},
      {"group", true, "gv", 0, 0.0f},  // a group with a value
      {"group.k", true, "1", 1, 1.0f},
      {"plain", false, "def", -1, -1.0f},  // a group without a value is no key
      {"child.own", true, "3", 3, 3.0f},
      {"child.k", true, "2", 2, 2.0f},  // inherited
      {"missing", false, "def", -1, -1.0f},
      {"bare.x", false, "def", -1, -1.0f},  // a leaf in the middle of the path
      {"", false, "def", -1, -1.0f},
      {"..group..k.", true, "1", 1, 1.0f},  // empty parts are skipped
      {"GROUP.k", false, "def", -1, -1.0f},
  };
  for (const Case& c : cases) {
    char buffer[64];
    EXPECT_EQ(info->GetString(c.path, buffer, "def"), c.found) << c.path;
    EXPECT_EQ(std::string(buffer), c.text) << c.path;
    qstring s;
    EXPECT_EQ(info->GetString(c.path, &s, "def"), c.found) << c.path;
    EXPECT_STREQ(s.cstr(), c.text.c_str()) << c.path;
    EXPECT_STREQ(info->GetStringStatic(c.path, "def"), c.text.c_str()) << c.path;
    EXPECT_EQ(info->GetInt(c.path, -1), c.integer) << c.path;
    EXPECT_EQ(info->GetInt(qstring(c.path), -1), c.integer) << c.path;
    EXPECT_FLOAT_EQ(info->GetFloat(c.path, -1.0f), c.real) << c.path;
    EXPECT_FLOAT_EQ(info->GetFloat(qstring(c.path), -1.0f), c.real) << c.path;
  }
  char buffer[8];
  EXPECT_FALSE(info->GetString("missing", buffer, nullptr));
  EXPECT_STREQ(buffer, "");
}

TEST(QInfoLookupTest, BooleansAreEvaluatedIntegers) {
  TempDir dir;
  auto info = ReadText("a=1\nb=0x1\nc=2-1\nd=yes\ne=true\nf=0\n");
  for (const char* key : {"a", "b", "c"}) {
    EXPECT_TRUE(info->GetBool(key, false)) << key;
    EXPECT_TRUE(info->GetBool(qstring(key), false)) << key;
  }
  for (const char* key : {"d", "e", "f"})
    EXPECT_FALSE(info->GetBool(key, true)) << key;
  EXPECT_TRUE(info->GetBool("missing", true));
  EXPECT_FALSE(info->GetBool("missing", false));
}

TEST(QInfoLookupTest, FallbackAnswersMissingKeysAndCanReportIt) {
  TempDir dir;
  TempDir::WriteFile("fallback.ini", "only=fb\nboth=fb\nn=42\ng\n{\n  k=7\n}\n");
  TempDir::WriteFile("fallback2.ini", "deeper=2\n");
  auto info = ReadText("both=main\ngone=1\n", "in.ini", QInfo::REPORT_FALLBACK);
  auto* fallback = new QInfo("fallback.ini");
  fallback->SetFallback(new QInfo("fallback2.ini"));
  info->SetFallback(fallback);

  char buffer[32];
  EXPECT_TRUE(info->GetString("only", buffer, "def"));
  EXPECT_STREQ(buffer, "fb");
  EXPECT_TRUE(info->GetString("both", buffer, "def"));
  EXPECT_STREQ(buffer, "main");
  EXPECT_EQ(info->GetInt("n", 0), 42);
  EXPECT_EQ(info->GetInt("g.k", 0), 7);
  // The chain goes on through the fallback's own fallback.
  EXPECT_EQ(info->GetInt("deeper", 0), 2);
  EXPECT_FALSE(info->GetString("nowhere", buffer, "def"));
  EXPECT_STREQ(buffer, "def");
  // A deleted key falls through to the fallback.
  EXPECT_TRUE(info->Delete("gone"));
  EXPECT_EQ(info->GetInt("gone", 5), 5);

  // Existence looks one tree further, not two.
  EXPECT_TRUE(info->PathExists("only"));
  EXPECT_TRUE(info->PathExists("gone"));
  EXPECT_FALSE(info->PathExists("deeper"));
  EXPECT_FALSE(info->IsLeaf("only"));

  std::string log = TempDir::ReadFile("QLOG.txt");
  EXPECT_NE(log.find("QInfo: 'only' only found in fallback file."), std::string::npos) << log;
  EXPECT_NE(log.find("QInfo: 'g.k' only found in fallback file."), std::string::npos) << log;
  EXPECT_EQ(log.find("'both' only found"), std::string::npos) << log;
  EXPECT_EQ(log.find("'nowhere' only found"), std::string::npos) << log;
  // Found further down the chain still counts as found in the fallback.
  EXPECT_NE(log.find("QInfo: 'deeper' only found in fallback file."), std::string::npos) << log;
}

TEST(QInfoLookupTest, FallbackIsSilentWithoutTheReportFlag) {
  TempDir dir;
  TempDir::WriteFile("fallback.ini", "only=fb\n");
  auto info = ReadText("a=1\n");
  info->SetFallback(new QInfo("fallback.ini"));
  EXPECT_STREQ(info->GetStringStatic("only", "def"), "fb");
  EXPECT_EQ(TempDir::ReadFile("QLOG.txt").find("only found in fallback"), std::string::npos);
}

TEST(QInfoLookupTest, IntegerArrays) {
  TempDir dir;
  auto info = ReadText("two=1, 2\nruns=1,, 2  ,3\nmany=1 2 3 4 5\nexpr=0x10,2*3\nempty=\n");
  struct Case {
    const char* path;
    int missing;
    bool found;
    std::vector<int> values;
  };
  const Case cases[] = {
      {"two", 0, true, {1, 2, 0}},
      {"two", 9, true, {1, 2, 9}},  // the simulator's filler for absent pieces
      {"runs", 0, true, {1, 2, 3}},
      {"many", 0, true, {1, 2, 3}},
      {"expr", 0, true, {16, 6, 0}},
      {"empty", 4, true, {4, 4, 4}},
      {"missing", 9, false, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    int out[3] = {-1, -1, -1};
    EXPECT_EQ(info->GetInts(c.path, 3, out, c.missing), c.found) << c.path;
    EXPECT_EQ(std::vector<int>(out, out + 3), c.values) << c.path;
  }
  int sentinel = 123;
  EXPECT_TRUE(info->GetInts("many", 0, &sentinel));
  EXPECT_EQ(sentinel, 123);
}

TEST(QInfoLookupTest, FloatArrays) {
  TempDir dir;
  auto info = ReadText("one=0.5\nthree=1.5, -2 ,3e1\n");
  const float defaults[3] = {1, 2, 3};
  struct Case {
    const char* path;
    const float* defaults;
    std::vector<float> values;
  };
  const Case cases[] = {
      {"one", defaults, {0.5f, 2, 3}},     {"one", nullptr, {0.5f, 0, 0}},
      {"three", defaults, {1.5f, -2, 30}}, {"missing", defaults, {1, 2, 3}},
      {"missing", nullptr, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    float out[3] = {-1, -1, -1};
    EXPECT_TRUE(info->GetFloats(c.path, 3, out, c.defaults)) << c.path;
    EXPECT_EQ(std::vector<float>(out, out + 3), c.values) << c.path;
  }
  // The destination as its own defaults keeps what was there.
  float prefilled[3] = {7, 8, 9};
  EXPECT_TRUE(info->GetFloats(qstring("one"), 3, prefilled, prefilled));
  EXPECT_EQ(std::vector<float>(prefilled, prefilled + 3), (std::vector<float>{0.5f, 8, 9}));
}

TEST(QInfoLookupTest, RectanglesPairsAndTriples) {
  TempDir dir;
  auto info = ReadText("win=10 20, 640 480\nshort=1 2\n");
  QRect r(9, 9, 9, 9);
  EXPECT_TRUE(info->GetRect("win", &r));
  EXPECT_EQ((std::vector<int>{r.x, r.y, r.width, r.height}), (std::vector<int>{10, 20, 640, 480}));
  EXPECT_TRUE(info->GetRect("short", &r));
  EXPECT_EQ((std::vector<int>{r.x, r.y, r.width, r.height}), (std::vector<int>{1, 2, 0, 0}));
  EXPECT_TRUE(info->GetRect("missing", &r));
  EXPECT_EQ((std::vector<int>{r.x, r.y, r.width, r.height}), (std::vector<int>{0, 0, 0, 0}));
  int pair[2] = {5, 5};
  EXPECT_TRUE(info->GetPair("win", pair));
  EXPECT_EQ(pair[0] * 1000 + pair[1], 10020);
  int triple[3] = {5, 5, 5};
  EXPECT_TRUE(info->GetTriple("missing", triple));
  EXPECT_EQ(triple[0] + triple[1] + triple[2], 0);
}

TEST(QInfoLookupTest, TreeQueries) {
  TempDir dir;
  auto info = ReadText("; c\nleaf=1\ng\n{\n  ; c\n  a\n  b\n}\nchild~g\n");
  EXPECT_TRUE(info->IsTree("g"));
  EXPECT_FALSE(info->IsLeaf("g"));
  EXPECT_TRUE(info->IsLeaf("leaf"));
  EXPECT_FALSE(info->IsTree("leaf"));
  EXPECT_TRUE(info->IsLeaf("child.a"));    // through the reference
  EXPECT_EQ(info->GetChildCount("g"), 3);  // the comment counts
  EXPECT_EQ(info->GetChildCount("child"), 0);
  EXPECT_EQ(info->GetChildCount(""), 4);
  EXPECT_EQ(info->GetChildCount("nothing"), 0);
  EXPECT_TRUE(info->PathExists("g.a"));
  EXPECT_FALSE(info->PathExists("g.z"));
  EXPECT_FALSE(info->PathExists("..."));
  EXPECT_TRUE(info->Delete("g.a"));
  EXPECT_TRUE(info->Delete("g"));
  EXPECT_TRUE(info->PathExists("g"));
  EXPECT_FALSE(info->IsTree("g"));  // deleted nodes are neither
  EXPECT_FALSE(info->IsLeaf("child.a"));
  EXPECT_FALSE(info->PathExists("g.b"));  // a deleted group is no group on the way
  EXPECT_EQ(info->GetChildCount("g"), 3);
}

TEST(QInfoLookupTest, SetStringCreatesThePath) {
  TempDir dir;
  QInfo info("new.ini", QInfo::QUIET);
  EXPECT_FALSE(info.IsModified());
  EXPECT_TRUE(info.SetString("a.b.c", "value"));
  EXPECT_TRUE(info.IsModified());
  EXPECT_TRUE(info.IsTree("a"));
  EXPECT_TRUE(info.IsTree("a.b"));
  EXPECT_TRUE(info.IsLeaf("a.b.c"));
  EXPECT_EQ(Written(info), "a\n{\n  b\n  {\n    c=value\n  }\n}\n");
  EXPECT_TRUE(info.Write());
  EXPECT_FALSE(info.IsModified());

  // The same value again changes nothing.
  EXPECT_TRUE(info.SetString("a.b.c", "value"));
  EXPECT_TRUE(info.SetString("a.b.c", qstring("value")));
  EXPECT_FALSE(info.IsModified());

  // Conflicts: a leaf where a group is needed, a group taking a value, no name at all.
  for (const char* path : {"a.b.c.d", "a.b", "a", "", "...", static_cast<const char*>(nullptr)}) {
    EXPECT_FALSE(info.SetString(path, "x")) << (path ? path : "null");
  }
  EXPECT_FALSE(info.IsModified());

  EXPECT_TRUE(info.SetInt("a.n", -42));
  EXPECT_TRUE(info.SetFloat("a.f", 1.5f));
  EXPECT_TRUE(info.SetFloat(qstring("a.g"), -0.25f));
  EXPECT_TRUE(info.SetString("..a..s.", qstring("q")));
  EXPECT_TRUE(info.SetString("a.empty", nullptr));
  EXPECT_EQ(Written(info),
            "a\n{\n  b\n  {\n    c=value\n  }\n  n=-42\n  f=1.500000\n  g=-0.250000\n  s=q\n"
            "  empty=\n}\n");
}

TEST(QInfoLookupTest, SettingAnInheritedKeyGivesTheGroupItsOwnCopy) {
  TempDir dir;
  auto info = ReadText("base\n{\n  k=1\n}\nderived~base\n{\n}\n");
  EXPECT_EQ(info->GetInt("derived.k", 0), 1);
  EXPECT_TRUE(info->SetInt("derived.k", 2));
  EXPECT_EQ(info->GetInt("derived.k", 0), 2);
  EXPECT_EQ(info->GetInt("base.k", 0), 1);
  EXPECT_EQ(Written(*info), "base\n{\n  k=1\n}\nderived~base\n{\n  k=2\n}\n");
}

TEST(QInfoLookupTest, DeleteHidesTheKeyUntilItIsSetAgain) {
  TempDir dir;
  auto info = ReadText("a=1\nb=2\n");
  TempDir::WriteFile("fb.ini", "a=fallback\n");
  info->SetFallback(new QInfo("fb.ini"));
  EXPECT_TRUE(info->Delete("a"));
  EXPECT_TRUE(info->IsModified());
  EXPECT_STREQ(info->GetStringStatic("a", "def"), "fallback");
  EXPECT_TRUE(info->Delete("b"));
  EXPECT_EQ(info->GetInt("b", 9), 9);
  EXPECT_TRUE(info->PathExists("b"));
  EXPECT_EQ(Written(*info), "");
  // Setting it again brings it back, also with the value it had.
  EXPECT_TRUE(info->Write());
  EXPECT_TRUE(info->SetInt("b", 2));
  EXPECT_TRUE(info->IsModified());
  EXPECT_EQ(info->GetInt("b", 9), 2);
  EXPECT_EQ(Written(*info), "b=2\n");

  EXPECT_FALSE(info->Delete("missing"));
  // The top node is no key: the whole file must not go with an empty path.
  EXPECT_FALSE(info->Delete(""));
  EXPECT_FALSE(info->Delete(nullptr));
  EXPECT_EQ(Written(*info), "b=2\n");
}

TEST(QInfoLookupTest, DeletingAnInheritedMemberRemovesItFromEveryHeir) {
  TempDir dir;
  auto info = ReadText("base\n{\n  k=1\n  m=2\n}\nx~base\ny~base\n");
  EXPECT_TRUE(info->Delete("x.k"));
  EXPECT_EQ(info->GetInt("y.k", 0), 0);
  EXPECT_EQ(info->GetInt("base.k", 0), 0);
  EXPECT_EQ(info->GetInt("y.m", 0), 2);
}

TEST(QInfoLookupTest, IteratorWalksInFileOrder) {
  TempDir dir;
  auto info = ReadText(
      "; c\n"
      "a=1\n"
      "g\n"
      "{\n"
      "  ; inner\n"
      "  x=1\n"
      "  h\n"
      "  {\n"
      "    y=2\n"
      "  }\n"
      "  z=3\n"
      "}\n"
      "d~g\n"
      "b=2\n");
  ASSERT_TRUE(info->Delete("b"));
  auto walk = [&](const char* path, bool descend) {
    QInfoIterator it(info.get(), path);
    std::vector<std::string> names;
    qstring name;
    while (it.GetNext(&name, descend))
      names.push_back(name.cstr());
    return names;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(walk("", false), (Names{"a", "g", "d", "b"}));  // deleted nodes too
  EXPECT_EQ(walk(nullptr, true), (Names{"a", "g", "g.x", "g.h", "g.h.y", "g.z", "d", "b"}));
  EXPECT_EQ(walk("g", false), (Names{"g.x", "g.h", "g.z"}));
  EXPECT_EQ(walk("g", true), (Names{"g.x", "g.h", "g.h.y", "g.z"}));
  EXPECT_EQ(walk("g.x", false), (Names{"g.x", "g.h", "g.z"}));  // a node and its siblings
  EXPECT_EQ(walk("d", true), Names{});                          // "~" is not followed
  EXPECT_EQ(walk("nothing", true), Names{});

  QInfoIterator steps(info.get(), "g.h");
  EXPECT_FALSE(steps.Next(false));  // y has no sibling
  EXPECT_FALSE(steps.GetNext(nullptr, false));
}

TEST(QInfoLookupTest, IteratorRefusesAnEleventhLevel) {
  TempDir dir;
  QInfo info("deep.ini", QInfo::QUIET);
  std::string path;
  for (int i = 1; i <= 12; i++) {
    path += (i > 1 ? ".g" : "g") + std::to_string(i);
    ASSERT_TRUE(info.SetInt((path + ".k").c_str(), i));
  }
  ASSERT_TRUE(info.SetInt("last", 0));
  MessageCapture messages;
  QInfoIterator it(&info, "");
  qstring name;
  int count = 0;
  std::string final;
  while (it.GetNext(&name, true)) {
    count++;
    final = name.cstr();
  }
  EXPECT_EQ(
      messages.All(),
      std::vector<std::string>{"err: ** Error: nestLevel>10 (QINFO_MAX_LEVEL) in QInfoIterator\n"});
  // g1..g11 and the keys of g1..g10; the members of g11 could not be stacked and are passed
  // over, and the walk goes on.
  EXPECT_EQ(count, 11 + 10 + 1);
  EXPECT_EQ(final, "last");
}

}  // namespace

namespace {

// Numbers that do not fit 32 bits, and values that are no finite number, are a warning naming
// the file and key, and the default; what fits is read as before.
TEST(QInfoLookupTest, IntegersThatDoNotFitAndFloatsThatAreNotFiniteGiveTheDefault) {
  TempDir dir;
  auto info = ReadText(
      "big=99999999999\nwrap=4294967297\nhexbig=0x1FFFFFFFF\nmin=-2147483648\nmax=2147483647\n"
      "hexfull=0xFFFFFFFF\nsize=640x480\nnan=nan\ninf=inf\nhuge=1e999\nfloatbig=1e39\n"
      "ok=2.5\nv=1 nan 3\nn=7 99999999999 9\n",
      "car.ini");
  const struct {
    const char* key;
    int integer;  // GetInt with the default -7
    bool warns;
  } ints[] = {{"big", -7, true},         {"wrap", -7, true},        {"hexbig", -7, true},
              {"min", INT32_MIN, false}, {"max", INT32_MAX, false}, {"hexfull", -1, false},
              {"size", 307200, false}};
  for (const auto& c : ints) {
    MessageCapture m;
    EXPECT_EQ(info->GetInt(c.key, -7), c.integer) << c.key;
    const std::string named = std::string("QInfo(car.ini): '") + c.key + "'";
    EXPECT_EQ(m.Count(named), c.warns ? 1 : 0) << c.key;
  }
  const struct {
    const char* key;
    float real;  // GetFloat with the default 4
    bool warns;
  } floats[] = {{"nan", 4, true},
                {"inf", 4, true},
                {"huge", 4, true},
                {"floatbig", 4, true},
                {"ok", 2.5f, false}};
  for (const auto& c : floats) {
    MessageCapture m;
    EXPECT_EQ(info->GetFloat(c.key, 4), c.real) << c.key;
    EXPECT_EQ(m.Count(std::string("QInfo(car.ini): '") + c.key + "'"), c.warns ? 1 : 0) << c.key;
  }
  MessageCapture m;
  const float defaults[3] = {10, 20, 30};
  float v[3];
  info->GetFloats("v", 3, v, defaults);
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[1], 20);  // the bad piece takes its default
  EXPECT_EQ(v[2], 3);
  int n[3];
  info->GetInts("n", 3, n, -1);
  EXPECT_EQ(n[0], 7);
  EXPECT_EQ(n[1], -1);
  EXPECT_EQ(n[2], 9);
  EXPECT_EQ(m.Count("'v' (nan)"), 1);
  EXPECT_EQ(m.Count("'n' (99999999999)"), 1);
}

TEST(QInfoLookupTest, RangedGettersRefuseValuesOutsideTheirRange) {
  TempDir dir;
  auto info = ReadText("torque=1e12\nrpm=7500\ncount=2000000000\nbars=2\n", "car.ini");
  MessageCapture m;
  EXPECT_EQ(info->GetFloatInRange("torque", 340, 0, 1e5f), 340);
  EXPECT_EQ(info->GetFloatInRange("rpm", 30000, 1, 1e6f), 7500);
  EXPECT_EQ(info->GetFloatInRange("missing", 1, 2, 3), 1);  // a missing key is no warning
  EXPECT_EQ(info->GetIntInRange("count", 0, 0, 8), 0);
  EXPECT_EQ(info->GetIntInRange("bars", 0, 0, 8), 2);
  EXPECT_EQ(m.Count("'torque' (1e+12) is outside 0..100000; using 340"), 1);
  EXPECT_EQ(m.Count("'count' (2000000000) is outside 0..8; using 0"), 1);
  EXPECT_EQ(m.Count("warn"), 2);
}

// Large groups answer through an index by name; what a lookup finds must not change: the first
// of equal names, inherited members, keys added, renamed or sorted afterwards.
TEST(QInfoLookupTest, LargeGroupsFindTheSameNodesThroughTheirIndex) {
  TempDir dir;
  std::string text = "base\n{\n  inherited=b\n}\ngroup~base\n{\n";
  for (int i = 0; i < 40; i++)
    text += "  k" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  text += "  k7=second\n}\n";
  auto info = ReadText(text);
  EXPECT_EQ(info->GetInt("group.k0", -1), 0);
  EXPECT_EQ(info->GetInt("group.k39", -1), 39);
  EXPECT_STREQ(info->GetStringStatic("group.k7", ""), "7");  // the first of two
  EXPECT_STREQ(info->GetStringStatic("group.inherited", ""), "b");
  EXPECT_FALSE(info->PathExists("group.k40"));
  // Added through the setters and through a node, after the index was built.
  ASSERT_TRUE(info->SetInt("group.k40", 40));
  ASSERT_TRUE(info->SetInt("group.k3", 33));
  info->FindNode("group")->AddChild(QInfoNode::LEAF, "k41", "41");
  EXPECT_EQ(info->GetInt("group.k40", -1), 40);
  EXPECT_EQ(info->GetInt("group.k41", -1), 41);
  EXPECT_EQ(info->GetInt("group.k3", -1), 33);
  EXPECT_EQ(info->GetChildCount("group"), 43);
  // Renamed: the old name is gone, the new one found.
  info->FindNode("group.k10")->SetName("ten");
  EXPECT_FALSE(info->PathExists("group.k10"));
  EXPECT_EQ(info->GetInt("group.ten", -1), 10);
  // Sorting keeps the first of equal names by file order in the list it makes.
  info->Sort();
  QInfoNode* first = info->FindNode("group")->GetFirstChild();
  while (first && std::string(first->GetName()) != "k7")
    first = first->GetNext();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(info->FindNode("group.k7"), first);
}

}  // namespace
