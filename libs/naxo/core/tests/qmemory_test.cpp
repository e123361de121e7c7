/*
 * Exercises two layers of allocation functions that share one allocation count. The plain wrappers
 * such as qmalloc and qfree only count calls, while the Mq functions also track bytes, serial
 * numbers, source positions and guard bytes. The fixture gathers the printed text in g_out, so
 * that reports can be compared as strings. Counters, serials and the state of the last report
 * outlive a single test, so tests measure against the count at their start and release what they
 * took.
 */
#include "naxo/core/qmemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "naxo/core/qdebug.h"

namespace {

std::string g_out;
// Handles both channels, so g_out holds their text in the order it was printed, even when a report
// arrives in pieces.
void Record(const char* text) {
  g_out += text;
}

// Collects what the allocator prints through qdbg and qerr.
class MemoryTest : public ::testing::Test {
 protected:
  // g_out is global and still holds the previous test's text, which would upset the exact
  // comparisons.
  void SetUp() override {
    g_out.clear();
    qdbg_set_handler(Record);
    qerr_set_handler(Record);
  }
  void TearDown() override {
    qdbg_set_handler(nullptr);
    qerr_set_handler(nullptr);
  }
  static bool Printed(const std::string& text) { return g_out.find(text) != std::string::npos; }
};

const std::string kClosing = std::string(69, '#') + "\n";

TEST_F(MemoryTest, CountingWrappersCountEveryCall) {
  // Taken as a baseline, since the count belongs to the whole process.
  const int start = QGetAllocationCount();
  void* a = qmalloc(16);
  void* b = qcalloc(32);
  char* c = qstrdup("wheel");
  EXPECT_EQ(QGetAllocationCount(), start + 3);
  ASSERT_NE(b, nullptr);
  for (int i = 0; i < 32; i++)
    EXPECT_EQ(static_cast<unsigned char*>(b)[i], 0);
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c, "wheel");
  qfree(a);
  qfree(b);
  qfree(c);
  EXPECT_EQ(QGetAllocationCount(), start);
  EXPECT_EQ(QGetAllocatedMemory(), 0);  // counting wrappers add no bytes

  // A null text allocates nothing and is not counted; qfree of null still
  // counts down, which is why callers never free null.
  EXPECT_EQ(qstrdup(nullptr), nullptr);
  EXPECT_EQ(QGetAllocationCount(), start);
  qfree(nullptr);
  EXPECT_EQ(QGetAllocationCount(), start - 1);
  // qmalloc counts up while plain free does not count down, which makes up for the one that
  // qfree(nullptr) took off.
  free(qmalloc(1));  // back to where the test began
  EXPECT_EQ(QGetAllocationCount(), start);
}

TEST_F(MemoryTest, ReportWithoutAllocationsIsOneLine) {
  // The one-line report appears only at a count of zero, so a test that ran earlier and left a
  // block behind stops this one here.
  ASSERT_EQ(QGetAllocationCount(), 0);
  EXPECT_EQ(QMemoryReport(1, "idle"), 0);
  EXPECT_EQ(g_out, "### Naxo Memory Report - no allocations (release mode?) ###\n");
}

TEST_F(MemoryTest, ReportShowsAllocationsSinceTheLastReport) {
  // Keeps the count above zero, so the full report is printed instead of the one-line form.
  void* kept = qmalloc(8);
  const int count = QGetAllocationCount();
  // Besides printing, a report sets the mark from which the next one counts new allocations.
  EXPECT_EQ(QMemoryReport(0, "before reload"), count);
  EXPECT_EQ(g_out,
            "### Naxo Memory Report (before reload) ###\n"
            "Number of allocations: " +
                std::to_string(count) + ", total allocated memory: 0\n" + kClosing);

  void* added[3] = {qmalloc(1), qcalloc(2), qstrdup("x")};
  qfree(kept);
  g_out.clear();
  // Three blocks were added and one was freed, so the count rises by 3 - 1 = 2. "New" is this net
  // difference, not the number of calls. A null title is printed as "-".
  EXPECT_EQ(QMemoryReport(1, nullptr), count + 2);
  EXPECT_EQ(g_out,
            "### Naxo Memory Report (-) ###\n"
            "Number of allocations: " +
                std::to_string(count + 2) +
                ", total allocated memory: 0\n"
                "2 new allocations found for 0 bytes (release mode only tracks totals)\n" +
                kClosing);
  for (void* p : added)
    qfree(p);
}

TEST_F(MemoryTest, DebugBlocksAreFilledCountedAndAligned) {
  const int count = QGetAllocationCount();
  auto* zeroed = static_cast<unsigned char*>(Mqcalloc(24, "a.cpp", 1));
  auto* marked = static_cast<unsigned char*>(Mqalloc(10, "a.cpp", 2, MQ_NEW));
  char* copy = Mqstrdup("gearbox", "a.cpp", 3);
  ASSERT_TRUE(zeroed && marked && copy);
  EXPECT_EQ(QGetAllocationCount(), count + 3);
  // The copied text counts 8 bytes: seven letters and the terminator.
  EXPECT_EQ(QGetAllocatedMemory(), 24 + 10 + 8);
  // Guard bytes lie directly in front of the data, so the data is aligned only if whatever
  // precedes it has a suitable size. Callers may store any ordinary type there.
  for (void* p : {static_cast<void*>(zeroed), static_cast<void*>(marked), static_cast<void*>(copy)})
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u);
  for (int i = 0; i < 24; i++)
    EXPECT_EQ(zeroed[i], 0);
  // Mqalloc fills new memory with 0xCC, so code that reads it too early does not find zeros by
  // luck.
  for (int i = 0; i < 10; i++)
    EXPECT_EQ(marked[i], 0xCC);
  EXPECT_STREQ(copy, "gearbox");
  // The check functions return true when they find damage, so false is the good result.
  EXPECT_FALSE(MqCheckAll());
  Mqfree(zeroed, "a.cpp", 4);
  Mqfree(marked, "a.cpp", 5);
  Mqfree(copy, "a.cpp", 6);
  EXPECT_EQ(QGetAllocationCount(), count);
  EXPECT_EQ(QGetAllocatedMemory(), 0);
  EXPECT_EQ(g_out, "");
}

TEST_F(MemoryTest, BadLengthsAreRefused) {
  const int count = QGetAllocationCount();
  EXPECT_EQ(Mqalloc(0, "b.cpp", 7, 0), nullptr);
  EXPECT_EQ(Mqcalloc(-5, "b.cpp", 8), nullptr);
  EXPECT_EQ(QGetAllocationCount(), count);
  // The file and line are the ones passed in by the caller, and a refused length leaves the count
  // alone.
  EXPECT_EQ(g_out,
            "# Bad allocation length (0) in 'b.cpp', line 7\n"
            "# Bad allocation length (-5) in 'b.cpp', line 8\n");
}

TEST_F(MemoryTest, DamagedGuardsAreReported) {
  // For a block of 10 bytes, offset 10 is the first byte behind the data and offset -1 the last
  // one in front of it, so one stray byte on either side must be noticed.
  const struct {
    int offset;  // byte written, relative to the data
    const char* report;
  } cases[] = {{10, "  ^^^ Bytes trashed behind end of allocation!\n"},
               {-1, "  ^^^ Bytes trashed in front of allocation!\n"}};
  for (const auto& c : cases) {
    g_out.clear();
    auto* data = static_cast<char*>(Mqalloc(10, "guard.cpp", 12, 0));
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(MqCheckBlock(data));
    EXPECT_EQ(g_out, "");
    // The guard byte is put back after the checks, so that Mqfree gets an intact block.
    const char saved = data[c.offset];
    data[c.offset] = 'X';
    EXPECT_TRUE(MqCheckBlock(data));
    EXPECT_TRUE(MqCheckAll());
    // The last argument of Mqalloc decides the name shown: 0 prints as "qcalloc", MQ_NEW as "new".
    EXPECT_TRUE(Printed("guard.cpp(12): qcalloc(10) [serial ")) << g_out;
    EXPECT_TRUE(Printed(c.report)) << g_out;
    EXPECT_TRUE(Printed("Hex ")) << g_out;
    data[c.offset] = saved;
    EXPECT_FALSE(MqCheckBlock(data));
    Mqfree(data, "guard.cpp", 20);
  }
}

TEST_F(MemoryTest, ReportListsDebugBlocksWithTheirSourceLine) {
  // clang-format off
  auto* block = static_cast<char*>(Mqalloc(12, __FILE__, __LINE__, 0)); int line = __LINE__;
  // clang-format on
  memcpy(block, "Tyre\x01pressure", 12);
  QMemoryReport(2, "all");
  char label[512];
  int serial = -1;
  // The serial depends on how many debug blocks earlier tests made, so it is read from the report.
  // The later expectations are built from it.
  const char* found = strstr(g_out.c_str(), "(12) [serial ");
  ASSERT_NE(found, nullptr) << g_out;
  ASSERT_EQ(sscanf(found, "(12) [serial %d]", &serial), 1);
  snprintf(label, sizeof label, "%s(%d): qcalloc(12) [serial %d]:\n", __FILE__, line, serial);
  EXPECT_TRUE(Printed(std::string("All allocations:\n") + label)) << g_out;
  // The report quotes the allocating line from this source file, so the file must be readable
  // under __FILE__ at run time. Changing the start of that line means changing this text as well.
  EXPECT_TRUE(Printed(">   auto* block = static_cast<char*>(Mqalloc(12, __FILE__")) << g_out;
  char dump[64];
  // The twelve bytes are "Tyre", the control byte 0x01, shown as a dot, and "pressur"; the copy
  // stops before the final "e".
  snprintf(dump, sizeof dump, "%p  : Tyre.pressur\n", static_cast<void*>(block));
  EXPECT_TRUE(Printed(dump)) << g_out;

  // The new-allocations listing names each block once, without the colon.
  g_out.clear();
  auto* added = static_cast<char*>(Mqalloc(3, "new.cpp", 40, MQ_NEW));
  QMemoryReport(1, "after");
  // Serials rise by one with each debug allocation, and this is the next one after block.
  snprintf(label, sizeof label, "new.cpp(40): new(3) [serial %d]\n", serial + 1);
  EXPECT_TRUE(Printed("1 new allocations found for 3 bytes")) << g_out;
  EXPECT_TRUE(Printed(label)) << g_out;
  // The first block was already there at the level 2 report, so it no longer counts as new. In the
  // same way new.cpp(40) drops out of the report after this one.
  EXPECT_FALSE(Printed("qcalloc(12)")) << g_out;
  g_out.clear();
  QMemoryReport(1, "again");
  EXPECT_FALSE(Printed("new.cpp(40)")) << g_out;

  // A break on the next serial reports when that block is allocated.
  MqbreakAlloc(serial + 2);
  g_out.clear();
  // The block called added took serial + 1, so this allocation gets serial + 2 and sets off the
  // message. It still returns a block, which is freed below.
  void* stop = Mqalloc(1, "c.cpp", 1, 0);
  char expected[96];
  snprintf(expected, sizeof expected, "** Error: Malloc break set with MqbreakAlloc(%d)\n",
           serial + 2);
  EXPECT_EQ(g_out, expected);
  MqbreakAlloc(0);
  Mqfree(stop, "c.cpp", 2);
  Mqfree(added, "new.cpp", 41);
  Mqfree(block, __FILE__, __LINE__);
}

TEST_F(MemoryTest, WrongFreesAreReportedNotPerformed) {
  const int count = QGetAllocationCount();
  void* block = Mqalloc(4, "d.cpp", 1, 0);
  Mqfree(block, "d.cpp", 2);
  Mqfree(block, "d.cpp", 3);  // second free
  Mqfree(nullptr, "d.cpp", 4);
  // The pointer passed below is aligned like real data and has 48 zero bytes of this array in
  // front of it, so a look at the bytes just before it stays inside the array.
  alignas(16) char fake[64] = {};
  Mqfree(fake + 48, "d.cpp", 5);  // never allocated here
  // One allocation and one valid free cancel out. The three refused frees do not count down,
  // unlike qfree(nullptr).
  EXPECT_EQ(QGetAllocationCount(), count);
  char expected[256];
  // The pointers are formatted with %p here too, so the platform's spelling of null matches.
  snprintf(expected, sizeof expected,
           "** Error: Mqfree(%p) in d.cpp:3\n** Error: Mqfree(%p) in d.cpp:4\n"
           "** Error: Mqfree(%p) in d.cpp:5\n",
           block, static_cast<void*>(nullptr), static_cast<void*>(fake + 48));
  EXPECT_EQ(g_out, expected);
}

// Kept blocks stay for the rest of the process, so this runs last.
TEST_F(MemoryTest, KeptFreedBlocksShowWritesAfterFree) {
  // Set before the Mqfree below, which decides by this option whether the block is kept.
  MqSetOptions(MQ_KEEP_FREED);
  auto* data = static_cast<unsigned char*>(Mqalloc(8, "e.cpp", 9, 0));
  ASSERT_NE(data, nullptr);
  Mqfree(data, "e.cpp", 10);
  EXPECT_EQ(g_out, "> qfree: keep freed (8)\n");
  // A kept block is filled with 0xFA when freed; a byte that differs later shows a write after the
  // free.
  for (int i = 0; i < 8; i++)
    EXPECT_EQ(data[i], 0xFA);
  EXPECT_FALSE(MqCheckAll());

  data[3] = 0;  // the kept block is still ours to inspect
  g_out.clear();
  EXPECT_TRUE(MqCheckAll());
  EXPECT_TRUE(Printed("e.cpp(9): qcalloc(8) [serial ")) << g_out;
  EXPECT_TRUE(Printed("  ^^^ Memory modified after having been freed!\n")) << g_out;
  data[3] = 0xFA;

  g_out.clear();
  QMemoryReport(1, "kept");
  // The totals of 1 and 8 hold only while no earlier test has kept a freed block.
  EXPECT_TRUE(Printed("Number of freed allocations: 1, total memory involved: 8\n")) << g_out;
  EXPECT_TRUE(Printed("Freed allocations:\ne.cpp(9): qcalloc(8) [serial ")) << g_out;
  // The option is global and would otherwise stay on after this test.
  MqSetOptions(0);
}

}  // namespace
