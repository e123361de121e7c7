// The movable-body list without models: the group commands, the 500-object limit, the time it
// hands out, replacing, and joints found by body id (bodies in a real physics world); and the
// iterator's walk over single bodies and bone bodies, both ways.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "naxo/core/qstring.h"
#include "physics/pnewtonworld.h"
#include "physics/prigidbody.h"
#include "platform/physkit/pkworld.h"
#include "sim/race/rtime.h"
#include "sim/track/ranimated.h"
#include "sim/track/rmovablebodylist.h"
#include "tracktestutil.h"
#include "zq/anim/dskeleton.h"

namespace {

// Records what the list hands it.
class Probe : public RAnimated {
 public:
  // The journal is borrowed: the tests declare their log before the list, so it is destroyed after
  // the list.
  Probe(int g, std::vector<std::string>* log) : RAnimated(qstring("probe")), journal(log) {
    group = g;
  }
  int GetType() const override { return TYPE_VOID; }
  void Command(const qstring& text) override {
    journal->push_back(std::to_string(group) + ":" + text.cstr());
  }
  void Reset() override { journal->push_back(std::to_string(group) + ":reset"); }
  void Update(int* dtMs) override { lastDt = *dtMs; }
  // Starts at -1 so that a probe that was never updated differs from one that was handed a step of
  // 0 ms.
  int lastDt = -1;

 private:
  std::vector<std::string>* journal;
};

std::string Join(const std::vector<std::string>& v) {
  std::string s;
  // The space goes in only once something is there, so an empty log gives "" and matches the cases
  // that reach nobody.
  for (const std::string& t : v) s += (s.empty() ? "" : " ") + t;
  return s;
}

}  // namespace

TEST(MovableBodyList, CommandsReachTheirGroup) {
  // A leading number and the spaces after it are taken off and pick the group; without a number
  // the text goes to group 0. A reset without a number reaches every probe, leading spaces or not.
  // "12rest" has no space after its number and reaches nobody, while an empty text still arrives
  // at group 0 as an empty command.
  const struct {
    const char* text;
    const char* expected;  // group:what, in list order (a reset runs twice)
  } cases[] = {
      {"12 play 0", "12:play 0"},
      {"12rest", ""},
      {"play 0", "0:play 0"},
      {"resetall", "0:reset 12:reset 3:reset 0:reset 12:reset 3:reset"},
      {"  reset", "0:reset 12:reset 3:reset 0:reset 12:reset 3:reset"},
      {"3 reset", "3:reset 3:reset"},
      {"3   playloop 1", "3:playloop 1"},
      {"rewind", ""},
      {"7 stop", ""},
      {"", "0:"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> log;
    RMovableBodyList list;
    // The groups are deliberately not in numeric order: the expected 0, 12, 3 shows that a reset
    // follows the order of adding.
    for (int g : {0, 12, 3}) ASSERT_TRUE(list.AddMovableBody(new Probe(g, &log)));
    list.Command(c.text);
    EXPECT_EQ(Join(log), c.expected) << "'" << c.text << "'";
  }
}

TEST(MovableBodyList, The501stObjectIsRefused) {
  TrackMessages messages;
  std::vector<std::string> log;
  RMovableBodyList list;
  for (int i = 0; i < RMovableBodyList::kMaxObjects; i++)
    ASSERT_TRUE(list.AddMovableBody(new Probe(0, &log)));
  // A refused object stays with the caller, hence the delete below; the accepted ones are left to
  // the list.
  auto* extra = new Probe(0, &log);
  EXPECT_FALSE(list.AddMovableBody(extra));
  delete extra;
  EXPECT_EQ(list.GetCount(), 500);
  EXPECT_EQ(messages.Count("RScene:AddMovableBody(); limit (500) reached"), 1);
}

TEST(MovableBodyList, FindReplaceRemoveAndTime) {
  std::vector<std::string> log;
  RTime clock(nullptr);
  RMovableBodyList list;
  list.SetClock(&clock);
  auto* a = new Probe(1, &log);
  auto* b = new Probe(2, &log);
  // Overrides the name "probe" given by the constructor, which both objects would otherwise share;
  // the lookup is case-sensitive.
  b->name = "gate";
  list.AddMovableBody(a);
  list.AddMovableBody(b);
  EXPECT_EQ(list.Find(b), 1);
  EXPECT_EQ(list.FindByName("gate"), 1);
  EXPECT_EQ(list.FindByName("Gate"), -1);

  // Each Update hands out the simulation time since the one before: 40 ms the first time, then 0
  // because the clock did not move.
  clock.AddSimTime(40);
  list.Update();
  EXPECT_EQ(a->lastDt, 40);
  list.Update();  // no simulation time passed
  EXPECT_EQ(a->lastDt, 0);
  EXPECT_EQ(list.GetDt(), 0);

  auto* c = new Probe(3, &log);
  // The list holds two objects, so the valid indices are 0 and 1. After the refusal c still
  // belongs to the test, which passes it again below.
  EXPECT_FALSE(list.Replace(2, c));  // one past the end: nothing deleted
  EXPECT_FALSE(list.Replace(0, nullptr));
  EXPECT_EQ(list.Get(0), a);
  EXPECT_TRUE(list.Replace(0, c));
  EXPECT_EQ(list.Get(0), c);
  // Removing index 0 moves b down from 1 to 0, so indices found earlier do not survive a removal.
  list.RemoveObject(c);
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.Get(0), b);
}

namespace {

class MovableJoints : public ::testing::Test {
 protected:
  // Builds a 10 kg box whose rest position equals its current one. The ids are only stored here;
  // no joint exists until RelinkJoints looks the parent up.
  PRigidBody* Body(int id, int parentId, float x) {
    auto* b = new PRigidBody(&world);
    b->CreateBox(DVector3(1, 1, 1), nullptr);
    b->SetMass(10, 1, 1, 1);
    b->uniqueId = id;
    b->jointParentId = parentId;
    b->restPosition = DVector3(x, 5, 0);
    b->SetPosition(b->restPosition);
    return b;
  }
  RAnimatedPhy* Single(int id, int parentId, float x) {
    auto* o = new RAnimatedPhy(qstring("box"));
    o->SetBody(Body(id, parentId, x));
    list.AddMovableBody(o);
    return o;
  }
  PNewtonWorld world;
  // Declared after the world and so destroyed before it: the objects in the list go while the
  // physics world still exists.
  RMovableBodyList list;
};

}  // namespace

TEST_F(MovableJoints, JointsAreFoundByBodyId) {
  // The four parent cases: the world itself, an id that no body has (77), the id of another body
  // in the list, and -1 for no parent.
  RAnimatedPhy* world1000 = Single(1, PRigidBody::JOINT_PARENT_WORLD, 0);
  RAnimatedPhy* orphan = Single(2, 77, 2);
  RAnimatedPhy* child = Single(3, 1, 4);
  RAnimatedPhy* loose = Single(4, -1, 6);
  list.RelinkJoints();
  EXPECT_NE(world1000->body->joint, nullptr);
  // A joint to the world has no parent body, so a null jointParent does not mean that the joint is
  // missing.
  EXPECT_EQ(world1000->body->jointParent, nullptr);
  EXPECT_EQ(orphan->body->joint, nullptr);
  EXPECT_NE(child->body->joint, nullptr);
  EXPECT_EQ(child->body->jointParent, world1000->body);
  EXPECT_EQ(loose->body->joint, nullptr);
  EXPECT_EQ(list.FindBodyById(3), child->body);
  EXPECT_EQ(list.FindBodyById(99), nullptr);
  // One joint holds body 1 to the world and one holds body 3 to body 1; the orphan and the loose
  // body add none.
  EXPECT_EQ(world.GetKitWorld()->GetJointCount(), 2);

  // Replacing the parent takes the child's joint with it; the world joint stays.
  auto* fresh = new RAnimatedPhy(qstring("box"));
  // The new body takes over id 1 and also names the world as parent, but RelinkJoints is not run
  // again after the replacement, so the joint count below is 0.
  fresh->SetBody(Body(1, PRigidBody::JOINT_PARENT_WORLD, 0));
  ASSERT_TRUE(list.Replace(0, fresh));
  EXPECT_EQ(child->body->joint, nullptr);
  EXPECT_EQ(child->body->jointParent, nullptr);
  EXPECT_EQ(world.GetKitWorld()->GetJointCount(), 0);
  list.Clear();
  EXPECT_EQ(list.GetCount(), 0);
}

TEST_F(MovableJoints, IteratorWalksSingleAndBoneBodies) {
  Single(1, -1, 0);
  // A bone object without a skeleton refuses bodies; its entries are filled by hand here
  // through a subclass that only exists to reach them.
  struct Bones : RAnimatedPhyBone {
    explicit Bones(PRigidBody* a, PRigidBody* b) : RAnimatedPhyBone(qstring("arm")) {
      // The skeleton has to be set, given its root and prepared before the bodies are added,
      // because AddRigidBody refuses a body whose bone name it cannot find.
      skeleton = &own;
      auto* root = new DBone("upper", nullptr);
      root->AddChild("lower");
      own.SetRoot(root);
      own.Prepare();
      AddRigidBody(a, qstring("upper"));
      AddRigidBody(b, qstring("lower"));
    }
    ~Bones() override = default;
    DSkeleton own;
  };
  auto* bones = new Bones(Body(2, -1, 2), Body(3, -1, 3));
  list.AddMovableBody(bones);
  // Has no rigid body, so the walk passes over it from body 3 straight to body 4.
  list.AddMovableBody(new RAnimatedVoid(qstring("marker")));
  Single(4, -1, 6);

  std::vector<int> ids;
  RMovableIterator it(&list);
  while (PRigidBody* b = it.Next(1)) ids.push_back(b->uniqueId);
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4}));
  // Back from the end: the bone object is entered at its last bone.
  ids.clear();
  while (PRigidBody* b = it.Next(-1)) ids.push_back(b->uniqueId);
  // The forward walk ended on null after body 4; the first step back gives 3, so 4 is not visited
  // a second time.
  EXPECT_EQ(ids, (std::vector<int>{3, 2, 1}));
  // Built on one object instead of the list, the iterator stays within that object's own bones.
  RMovableIterator one(bones);
  ids.clear();
  while (PRigidBody* b = one.Next(1)) ids.push_back(b->uniqueId);
  EXPECT_EQ(ids, (std::vector<int>{2, 3}));
  EXPECT_EQ(bones->FindBoneBody("lower")->uniqueId, 3);
  EXPECT_TRUE(bones->RemoveBoneByName("upper"));
  EXPECT_EQ(bones->GetCount(), 1);
  EXPECT_STREQ(bones->GetBoneName(0), "lower");
}

TEST_F(MovableJoints, ABoneObjectHoldsAtMost49Bodies) {
  TrackMessages messages;
  DSkeleton skeleton;
  DBone* bone = new DBone("b0", nullptr);
  skeleton.SetRoot(bone);
  // Makes a chain of 50 bones, b0 to b49, each the child of the one before: one bone more than the
  // object can take bodies for.
  for (int i = 1; i < 50; i++) bone = bone->AddChild(("b" + std::to_string(i)).c_str());
  skeleton.Prepare();
  RAnimatedPhyBone object{qstring("chain")};
  object.skeleton = &skeleton;
  for (int i = 0; i < 49; i++)
    ASSERT_TRUE(object.AddRigidBody(Body(i, -1, 0), qstring(("b" + std::to_string(i)).c_str())));
  // Bone b49 does exist in the skeleton, so only the full table can be the reason for this
  // refusal.
  PRigidBody* extra = Body(49, -1, 0);
  EXPECT_FALSE(object.AddRigidBody(extra, qstring("b49")));
  delete extra;
  PRigidBody* unnamed = Body(50, -1, 0);
  // Frees a place first, so that the next refusal comes from the unknown bone name and not from
  // the limit; it also leaves 49 - 1 = 48 bodies.
  object.RemoveBone(0);
  EXPECT_FALSE(object.AddRigidBody(unnamed, qstring("nobody")));
  delete unnamed;
  EXPECT_EQ(object.GetCount(), 48);
  EXPECT_EQ(messages.Count("RAnimatedPhyBone::AddRigidBody failed to add physicsbody to list. "
                           "body of bone b49."),
            1);
  EXPECT_EQ(messages.Count("body of bone nobody."), 1);
  // Both are locals of this test; the object lets go of the skeleton before either is destroyed.
  object.skeleton = nullptr;
}
