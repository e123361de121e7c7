// The allocation count of the memory report is honest: every cycle of
// making and dropping a library object gives back exactly what it took,
// strings included, so that a report after the cycle shows no change.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "naxo/core/qarchive.h"
#include "naxo/core/qdirectory.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qgrowbuffer.h"
#include "naxo/core/qmemory.h"
#include "naxo/core/qobjectmanager.h"
#include "naxo/core/qstring.h"
#include "testsupport/tempdir.h"

namespace {

class NamedManager : public QObjectManager {
 public:
  // Returns the manager itself as a non-null object, so no separate object has to be made and
  // freed. The name "fail" plays an object that cannot be made.
  void* MakeObject(const char* name) override {
    return std::string(name) == "fail" ? nullptr : this;
  }
};

TEST(AllocationCount, EveryCycleGivesBackWhatItTook) {
  TempDir dir;
  ASSERT_TRUE(TempDir::WriteFile(dir.File("a.txt"), "track data"));
  {
    // The inner block destroys the writing archive before a cycle opens the same file for reading.
    QArchive made("test.ar", QArchive::CREATE);
    ASSERT_TRUE(made.AddFile("a.txt"));
  }
  // The lambdas capture nothing and keep their objects local, so each run starts afresh and has
  // destroyed them all when it returns.
  struct Cycle {
    const char* name;
    std::function<void()> run;
  } cycles[] = {
      {"strings",
       [] {
         qstring s("gear");
         s += "box";
         qstring copy(s);
         copy = u"wide";
         copy = "narrow again";
         qstring empty;
         empty.Free();
       }},
      {"archive look-ups",
       [] {
         QArchive archive("test.ar", QArchive::READ);
         archive.FindFile("a.txt", false);
         // A look-up that finds nothing has to balance as well.
         archive.FindFile("missing.txt", true);
         char* data = nullptr;
         int size = 0;
         // The extracted data belongs to the caller, who frees it with qfree; the opened member
         // below is deleted by the caller too.
         if (archive.ExtractToMemory("a.txt", &data, &size)) qfree(data);
         delete archive.OpenMember("a.txt");
         qstring name;
         archive.Rewind();
         while (archive.GetNextEntry(&name)) {
         }
       }},
      {"archive that is missing", [] { QArchive archive("missing.ar", QArchive::READ); }},
      {"object manager",
       [] {
         NamedManager manager;
         const int a = manager.Attach("a");
         manager.Attach("a");
         manager.Attach("fail");
         // Two releases answer the two attachments of "a".
         manager.Release(a);
         manager.Release(a);
         manager.Release(manager.Attach("b"));
       }},
      {"object manager unused", [] { NamedManager manager; }},
      {"directory",
       [] {
         QDirectory listing(".");
         char name[256];
         while (listing.ReadEntry(name)) {
         }
         // Opens again on an object already in use, then with a folder that is not expected to
         // exist; both must leave the count unchanged.
         listing.Open(".");
         listing.Open("no-such-folder");
       }},
      {"directory that is missing", [] { QDirectory listing("no-such-folder"); }},
      {"grow buffer",
       [] {
         QGrowBuffer buffer;
         buffer.Append("abc", 3);
         buffer.Reserve(4096);
         buffer.Free();
         // The second Free meets a buffer already given up and must not change the count.
         buffer.Free();
       }},
      {"grow buffer unused", [] { QGrowBuffer buffer; }},
  };
  for (const Cycle& c : cycles) {
    c.run();  // first use may set up what lives for the whole program
    // Taken between the two runs, so lasting blocks from the first are in both numbers: if it
    // leaves 3, the second must end at 3 too.
    const int before = QGetAllocationCount();
    c.run();
    // EXPECT lets the remaining cycles run after a mismatch, and the name tells which one failed.
    EXPECT_EQ(QGetAllocationCount(), before) << c.name;
  }
}

}  // namespace
