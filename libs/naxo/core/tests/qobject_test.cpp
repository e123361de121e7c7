/*
 * Checks the names and debug output of QObject, the texts of the object reports, and how QColor
 * packs, assigns and parses colours. The fixture stores each debug message as its own element, so
 * tests can check how many were printed as well as their order and wording. Ownership of names is
 * checked through the allocation count, which must return to its starting value.
 */
#include "naxo/core/qobject.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "naxo/core/qcolor.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qmemory.h"

namespace {

std::vector<std::string> g_debug;
void KeepDebug(const char* text) {
  g_debug.emplace_back(text);
}

class QObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_debug.clear();
    previous = qdbg_set_handler(KeepDebug);
  }
  // Puts back the handler that SetUp replaced, so the tests leave the debug channel as they found
  // it.
  void TearDown() override { qdbg_set_handler(previous); }
  QDbgHandler previous = nullptr;
};

// DbgPrint prints the name returned here, which shows that the base class asks the derived one.
class Thing : public QObject {
 public:
  const char* GetClassName() const override { return "Thing"; }
};

// Formats the address with the same %p as the expected output needs, since its spelling differs
// between platforms.
std::string Address(const void* p) {
  char buf[32];
  snprintf(buf, sizeof(buf), "@%p ", p);
  return buf;
}

TEST_F(QObjectTest, NamesAndDebugPrint) {
  Thing t;
  EXPECT_STREQ(t.GetName(), "<unnamed_QObject>");
  t.DbgPrint();
  t.SetName("wheel");
  EXPECT_STREQ(t.GetName(), "wheel");
  // The argument is the object's own buffer, so SetName must copy it before freeing the old name.
  t.SetName(t.GetName());
  EXPECT_STREQ(t.GetName(), "wheel");
  t.DbgPrint();
  t.SetName(nullptr);
  // A null name gets its own text, different from that of an object never named.
  EXPECT_STREQ(t.GetName(), "<null-named>");
  ASSERT_EQ(g_debug.size(), 2u);
  EXPECT_EQ(g_debug[0], Address(&t) + "<unnamed_QObject> (class Thing)\n");
  EXPECT_EQ(g_debug[1], Address(&t) + "wheel (class Thing)\n");
}

TEST_F(QObjectTest, NameIsOwnedAndFreed) {
  int before = QGetAllocationCount();
  {
    Thing t;
    t.SetName("a");
    t.SetName("b");
    // Two names were set but only one allocation remains, because the second SetName freed the
    // first name.
    EXPECT_EQ(QGetAllocationCount(), before + 1);
    // Neither copying nor assigning takes the name over. If both objects held the same pointer, it
    // would be freed twice at the end of the scope.
    Thing copy(t);
    EXPECT_STREQ(copy.GetName(), "<unnamed_QObject>");
    copy = t;
    EXPECT_STREQ(copy.GetName(), "<unnamed_QObject>");
  }
  EXPECT_EQ(QGetAllocationCount(), before);
}

TEST_F(QObjectTest, Reports) {
  QObjectReport("start");
  QObjectReport(nullptr);
  QObjectReportNew(nullptr);
  // The two QObjectReport calls print one message each, QObjectReportNew prints two.
  ASSERT_EQ(g_debug.size(), 4u);
  EXPECT_EQ(g_debug[0],
            "### QObject report (start) - QDBG_KEEP_OBJECT_LIST is not on in qobject ###\n");
  EXPECT_EQ(g_debug[1],
            "### QObject report (-) - QDBG_KEEP_OBJECT_LIST is not on in qobject ###\n");
  EXPECT_EQ(g_debug[2], "### New QObjects (-) ###\n");
  EXPECT_EQ(g_debug[3],
            "QDBG_KEEP_OBJECT_LIST is not on in qobject, so new QObjects can be listed.\n");
}

TEST_F(QObjectTest, ColourPacking) {
  QColor c(255, 128, 0, 255);
  EXPECT_EQ(c.GetRGBA(), 4286578943u);
  EXPECT_EQ(c.GetRGB(), 16744448u);
  c.SetAlpha(0);
  EXPECT_EQ(c.GetRGBA(), 0xFF800000u);
  // Only the low eight bits are kept: 0x1AB becomes 0xAB and does not spill into blue.
  c.SetAlpha(0x1AB);
  EXPECT_EQ(c.GetRGBA(), 0xFF8000ABu);
  c.SetRGBA(1, 2, 3, 4);
  EXPECT_EQ(c.GetRGBA(), 0x01020304u);
  EXPECT_EQ(QColor(256 + 17, 0, 0, 0).GetRGBA(), 0x11000000u);  // red modulo 256
  EXPECT_EQ(QColor(0x11223344u).GetRGBA(), 0x11223344u);
  EXPECT_EQ(QColor().GetRGBA(), 0u);
  EXPECT_STREQ(c.GetClassName(), "QColor");
}

TEST_F(QObjectTest, ColourAssignmentKeepsTheName) {
  QColor a(1, 2, 3, 4);
  QColor b(9, 9, 9, 9);
  b.SetName("sky");
  b = a;
  EXPECT_EQ(b.GetRGBA(), 0x01020304u);
  EXPECT_STREQ(b.GetName(), "sky");
  QColor c(0u);
  c.Set(b);
  EXPECT_EQ(c.GetRGBA(), 0x01020304u);
  EXPECT_STREQ(c.GetName(), "<unnamed_QObject>");
  QColor copy(b);
  EXPECT_EQ(copy.GetRGBA(), 0x01020304u);

  b.DbgPrint();
  ASSERT_EQ(g_debug.size(), 1u);
  EXPECT_EQ(g_debug[0], Address(&b) + "sky (class QColor), RGBA=0x01020304\n");
}

TEST_F(QObjectTest, ColourFromHex) {
  struct Case {
    const char* text;
    unsigned rgba;
  };
  // Digits are read in pairs from the left as red, green, blue and alpha. Missing colours become 0
  // and a missing alpha 255, so "ff" gives 0xFF0000FF. A fifth pair is ignored, and a pair without
  // hex digits counts as 0.
  const Case cases[] = {
      {"FF8000", 0xFF8000FFu},
      {"11223344", 0x11223344u},
      {"ff", 0xFF0000FFu},
      {"", 0x000000FFu},
      {nullptr, 0x000000FFu},
      {"abc", 0xAB0C00FFu},  // an odd last character is a pair by itself
      {"1122334455", 0x11223344u},
      {"zz1122", 0x001122FFu},
      {"00-100", 0x00FF00FFu},  // whatever a pair holds, it stays inside its byte
  };
  for (const Case& c : cases) {
    QColor colour(0u);
    colour.SetFromHex(c.text);
    // Streaming a null char pointer is undefined, so the failure text replaces it.
    EXPECT_EQ(colour.GetRGBA(), c.rgba) << (c.text ? c.text : "(null)");
  }
}

}  // namespace
