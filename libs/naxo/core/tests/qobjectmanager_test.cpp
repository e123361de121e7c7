/*
 * Checks a manager that shares objects by name and counts their references. Attach makes an object
 * or adds a reference to the present one, and Release destroys it when the last reference goes. A
 * ref is a slot number starting at 1, and 0 means failure. RecordingManager overrides the hooks
 * for resolving, making and destroying, so the tests can see when and how often the base class
 * calls them.
 */
#include "naxo/core/qobjectmanager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "messagecapture.h"
#include "naxo/core/qstring.h"

namespace {

// Makes numbered objects, remembers what it made and destroyed; "fail"
// cannot be made; names are folded to lower case before the lookup.
class RecordingManager : public QObjectManager {
 public:
  // Changes the name in place before Attach looks it up, so the folded form is also the one
  // stored.
  void ResolveName(qstring* name) override {
    if (foldCase) name->ToLower();
  }
  void* MakeObject(const char* name) override {
    if (std::string(name) == "fail") return nullptr;
    made[name]++;
    // The "objects" are just the numbers 1, 2, 3 cast to pointers and are not dereferenced.
    // Counting up before use avoids 0, which would be null and mean a failed make.
    return reinterpret_cast<void*>(static_cast<uintptr_t>(++serial));
  }
  // Counts per object, so a second destruction of the same one would show as 2.
  void DestroyObject(void* object) override { destroyed[reinterpret_cast<uintptr_t>(object)]++; }
  void* ObjectOf(int ref) const { return GetObject(ref); }

  bool foldCase = false;
  uintptr_t serial = 0;
  std::map<std::string, int> made;
  std::map<uintptr_t, int> destroyed;
};

TEST(QObjectManagerTest, SameNameSharesOneObject) {
  RecordingManager m;
  int a = m.Attach("a");
  EXPECT_EQ(a, 1);
  EXPECT_EQ(m.Attach("a"), a);
  EXPECT_EQ(m.GetGeode(a), 2);
  EXPECT_EQ(m.made["a"], 1);
  EXPECT_EQ(m.Find("a"), a);
  void* object = m.ObjectOf(a);
  m.Release(a);
  EXPECT_TRUE(m.destroyed.empty());
  EXPECT_EQ(m.GetGeode(a), 1) << "the sole reference";
  m.Release(a);
  // Read through operator[], which would add a missing key; the value of 1 proves it was there, so
  // the size check below stays meaningful.
  EXPECT_EQ(m.destroyed[reinterpret_cast<uintptr_t>(object)], 1);
  EXPECT_EQ(m.destroyed.size(), 1u);
  EXPECT_EQ(m.Find("a"), 0);
}

TEST(QObjectManagerTest, FreedSlotsAreReusedLowestFirst) {
  RecordingManager m;
  int a = m.Attach("a");
  int b = m.Attach("b");
  int c = m.Attach("c");
  EXPECT_EQ(c, 3);
  // Slot 3 is freed before slot 1, yet 1 is handed out first: the lowest free slot wins, not the
  // one freed first.
  m.Release(c);
  m.Release(a);
  EXPECT_EQ(m.Attach("d"), a) << "ref 1 comes back first";
  EXPECT_EQ(m.Attach("e"), c);
  EXPECT_EQ(m.Attach("f"), 4);
  EXPECT_EQ(m.GetCount(), 4);
  // Attaching by ref instead of by name adds a reference to the object already in that slot.
  EXPECT_EQ(m.Attach(b), b);
  EXPECT_EQ(m.GetGeode(b), 2);
  // Ref 2 appears twice because b holds two references by now.
  for (int ref : {1, 2, 2, 3, 4})
    m.Release(ref);
}

TEST(QObjectManagerTest, NamesAreCaseSensitiveUnlessResolved) {
  RecordingManager m;
  int lower = m.Attach("a");
  int upper = m.Attach("A");
  EXPECT_NE(lower, upper);
  EXPECT_EQ(m.made.size(), 2u);

  RecordingManager folding;
  folding.foldCase = true;
  int x = folding.Attach("Tex.TGA");
  EXPECT_EQ(folding.Attach("tex.tga"), x);
  EXPECT_EQ(folding.Find("tex.tga"), x);
  EXPECT_EQ(folding.Find("Tex.TGA"), 0) << "Find takes the name as it is";
  for (int ref : {lower, upper})
    m.Release(ref);
  folding.Release(x);
  folding.Release(x);
}

TEST(QObjectManagerTest, NoCachingMakesEveryTime) {
  RecordingManager m;
  m.DisableCaching();
  int first = m.Attach("a");
  int second = m.Attach("a");
  EXPECT_NE(first, second);
  EXPECT_EQ(m.made["a"], 2);
  // Without caching each Attach takes a slot of its own with one reference, so both releases below
  // destroy an object.
  EXPECT_EQ(m.GetGeode(first), 1);
  m.Release(first);
  m.Release(second);
  EXPECT_EQ(m.destroyed.size(), 2u);
}

TEST(QObjectManagerTest, FailedMakeLeavesTheSlotFree) {
  RecordingManager m;
  EXPECT_EQ(m.Attach("fail"), 0);
  // A failed make leaves no name behind that a later lookup could find.
  EXPECT_EQ(m.Find("fail"), 0);
  EXPECT_EQ(m.Attach("ok"), 1) << "the slot of the failure is reused";
}

TEST(QObjectManagerTest, The5001stNameIsRefused) {
  MessageCapture messages;
  RecordingManager m;
  // Fills the slots in order, so the name "n" + i gets ref i + 1.
  for (int i = 0; i < QObjectManager::kCapacity; i++) {
    ASSERT_EQ(m.Attach(("n" + std::to_string(i)).c_str()), i + 1);
  }
  EXPECT_TRUE(messages.Empty());
  EXPECT_EQ(m.Attach("one too many"), 0);
  EXPECT_EQ(messages.Count("warn: QObjectManager:FindOrMake() out of space"), 1);
  // Space is checked before MakeObject is called. count() is used because operator[] would insert
  // the name.
  EXPECT_EQ(m.made.count("one too many"), 0u) << "nothing is made";
  // n17 sits at ref 18 and now has two references, so Release(18) only takes it back to one.
  // Release(4999) drops a sole reference, which makes 4999 the only free slot.
  EXPECT_EQ(m.Attach("n17"), 18) << "a present name is still found";
  m.Release(18);
  m.Release(4999);
  EXPECT_EQ(m.Attach("now it fits"), 4999);
  for (int ref = 1; ref <= QObjectManager::kCapacity; ref++)
    m.Release(ref);
}

TEST(QObjectManagerTest, BadRefsAreReported) {
  MessageCapture messages;
  RecordingManager m;
  int a = m.Attach("a");
  // A literal 0 selects the overload for refs, since int is an exact match and a null name would
  // need a conversion.
  EXPECT_EQ(m.Attach(0), 0);
  m.Release(-1);
  EXPECT_EQ(m.GetGeode(0), 0);
  EXPECT_EQ(messages.Count("QObjectManager:Attach(ref 0) out of range"), 1);
  EXPECT_EQ(messages.Count("QObjectManager:Release(ref -1) out of range"), 1);
  EXPECT_EQ(messages.Count("QObjectManager:GetGeode(ref 0) out of range"), 1);
  // Past the slots in use, and a slot already freed: refused the same way.
  EXPECT_EQ(m.GetGeode(7), 0);
  m.Release(a);
  m.Release(a);
  EXPECT_EQ(m.Attach(a), 0);
  // Three bad refs at the start, the unused slot 7, the second Release and the Attach to the freed
  // slot make six.
  EXPECT_EQ(messages.Count("out of range"), 6);
  EXPECT_EQ(m.destroyed.size(), 1u) << "destroyed once only";
}

TEST(QObjectManagerTest, LeftoversAreReportedNotDestroyed) {
  MessageCapture messages;
  // Allocated with new so that the manager can be deleted inside the test, while the capture still
  // collects the destructor's warning.
  auto* m = new RecordingManager;
  m->Attach("kept");
  m->Attach("kept");
  m->DbgPrint("models");
  // The number counts slots in use, not references: one object is listed, with a refCount of 2.
  EXPECT_EQ(messages.Count("dbg: QObjectManager (models); 1 potential references\n"), 1);
  EXPECT_EQ(messages.Count("'kept' (refCount 2)"), 1);
  std::map<uintptr_t, int>* destroyed = &m->destroyed;
  // Checked before the delete, as the map is a member and goes with the manager.
  EXPECT_TRUE(destroyed->empty());
  delete m;
  EXPECT_EQ(messages.Count("warn: QObjMgr: object 'kept' still around with 2 reference(s)"), 1);
}

TEST(QObjectManagerTest, BaseMakesDummyObjects) {
  // Without overridden hooks the base class still yields a valid ref and shares it by name.
  QObjectManager m;
  int a = m.Attach("x");
  EXPECT_EQ(a, 1);
  EXPECT_EQ(m.Attach("x"), 1);
  m.Release(a);
  m.Release(a);
  EXPECT_EQ(m.Find("x"), 0);
}

}  // namespace
