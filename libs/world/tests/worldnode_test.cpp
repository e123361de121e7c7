// The scene tree's nodes: naming, links, the cull walk over groups and
// transformation nodes, the post-frame entries and the deleted-node guard.
#include "world/worldnode.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testsupport/warningcapture.h"
#include "world/worldcullinfo.h"
#include "world/worldgraphicsnode.h"
#include "world/worldgroupnode.h"
#include "world/worldscene.h"
#include "world/worldtransformationnode.h"
#include "world/worldvarnode.h"

namespace {

// Counts how the scene visits it.
struct Probe : WorldGraphicsNode {
  // Registers the class name \"probe\", so the tests can put a node into the tree that only
  // records its visits.
  Probe(WorldScene* s, const char* n) : WorldGraphicsNode(s, n, "probe") {}
  const char* GetClassName() const override { return "probe"; }
  // Returning 0 lets the walk go on as usual. The matrix is copied, because info->current is
  // changed back once the walk leaves the nodes above.
  int Enter(WorldCullInfo* info) override {
    enters++;
    depthSeen = info->depth;
    eyeSpace = info->current;
    return 0;
  }
  int Leave(WorldCullInfo*) override {
    leaves++;
    return 0;
  }
  // A depth of -1 means that the node was never entered, since the root is at depth 0.
  int enters = 0, leaves = 0, depthSeen = -1;
  DMatrix4 eyeSpace;
};

// The links of parent's children are exactly the chain given.
void ExpectChildren(const WorldNode* parent, const std::vector<const WorldNode*>& chain,
                    const std::string& what) {
  // Fatal, because after a wrong first child the link checks would only repeat the failure. For an
  // empty chain this is the whole check.
  ASSERT_EQ(parent->GetFirstChild(), chain.empty() ? nullptr : chain.front()) << what;
  for (size_t i = 0; i < chain.size(); i++) {
    // Parent, previous and next are compared separately, so a link mended in one direction only is
    // caught. The last child must have no next, which rules out extra children.
    EXPECT_EQ(chain[i]->GetParent(), parent) << what << " child " << i;
    EXPECT_EQ(chain[i]->GetPrev(), i == 0 ? nullptr : chain[i - 1]) << what << " child " << i;
    EXPECT_EQ(chain[i]->GetNext(), i + 1 == chain.size() ? nullptr : chain[i + 1])
        << what << " child " << i;
  }
}

TEST(WorldNode, UnnamedNodesTakeTheCounterThatEveryNodeAdvances) {
  WorldScene scene;
  // The counter is read before any node of this test exists. The named node advances it without
  // using it, so the third node gets k + 2 and not k + 1.
  const int k = WorldNode::GetNameCounter();
  WorldGroupNode first(&scene, nullptr);
  WorldGroupNode named(&scene, "named");
  WorldTransformationNode third(&scene, nullptr);
  EXPECT_EQ(std::string(first.GetName().cstr()), "group" + std::to_string(k));
  EXPECT_STREQ(named.GetName().cstr(), "named");
  EXPECT_EQ(std::string(third.GetName().cstr()), "transformation" + std::to_string(k + 2));
  EXPECT_STREQ(third.GetClassName(), "transformation");
  EXPECT_EQ(third.GetFlags(), WorldNode::VISIBLE | WorldNode::POST_FRAME);
}

TEST(WorldNode, ChildLinksStayConsistentWhateverPositionLeaves) {
  enum Insert { ADD_CHILD, ADD_NODE };
  enum Removal { REMOVE_CHILD, DESTROY };
  // Two ways in, two ways out and three positions make twelve runs, each with a new scene. Both
  // ways of inserting must give the same order, and both ways of leaving the same links.
  for (Insert insert : {ADD_CHILD, ADD_NODE}) {
    for (Removal removal : {REMOVE_CHILD, DESTROY}) {
      for (int pos = 0; pos < 3; pos++) {
        const std::string what = std::string(insert == ADD_CHILD ? "AddChild" : "AddNode") +
                                 (removal == REMOVE_CHILD ? "/RemoveChild" : "/destroy") +
                                 " position " + std::to_string(pos);
        WorldScene scene;
        WorldGroupNode parent(&scene, "parent");
        scene.AddNode(&parent, nullptr);
        std::unique_ptr<WorldGroupNode> kids[3];
        // Each insertion goes first: c, then b, then a gives a, b, c.
        for (int i = 2; i >= 0; i--) {
          kids[i] = std::make_unique<WorldGroupNode>(&scene, nullptr);
          if (insert == ADD_CHILD)
            parent.AddChild(kids[i].get());
          else
            scene.AddNode(kids[i].get(), &parent);
        }
        ExpectChildren(&parent, {kids[0].get(), kids[1].get(), kids[2].get()}, what);
        if (removal == REMOVE_CHILD) {
          // Removing only unlinks; the node still belongs to its unique_ptr. All its links must be
          // cleared, or its later destruction would reach for its old neighbours.
          EXPECT_TRUE(parent.RemoveChild(kids[pos].get())) << what;
          EXPECT_EQ(kids[pos]->GetParent(), nullptr) << what;
          EXPECT_EQ(kids[pos]->GetNext(), nullptr) << what;
          EXPECT_EQ(kids[pos]->GetPrev(), nullptr) << what;
        } else {
          // Here the destructor has to do the unlinking itself.
          kids[pos].reset();
        }
        std::vector<const WorldNode*> left;
        for (int i = 0; i < 3; i++)
          if (i != pos) left.push_back(kids[i].get());
        ExpectChildren(&parent, left, what);
        // The survivors go too, leaving nothing behind.
        for (int i = 0; i < 3; i++)
          if (i != pos) kids[i].reset();
        ExpectChildren(&parent, {}, what);
      }
    }
  }
}

TEST(WorldNode, RemoveChildRefusesANodeThatIsNotItsChild) {
  WorldScene scene;
  WorldGroupNode a(&scene, "a"), b(&scene, "b"), c(&scene, "c");
  scene.AddNode(&a, nullptr);
  scene.AddNode(&b, &a);
  // b does have a parent, just not c. The refusal must leave it linked where it is, which the last
  // check confirms.
  EXPECT_FALSE(c.RemoveChild(&b));
  EXPECT_FALSE(a.RemoveChild(nullptr));
  EXPECT_EQ(a.GetFirstChild(), &b);
}

TEST(WorldNode, DestroyingTheRootMakesItsNextSiblingTheRoot) {
  WorldScene scene;
  auto a = std::make_unique<WorldGroupNode>(&scene, "a");
  auto b = std::make_unique<WorldGroupNode>(&scene, "b");
  auto c = std::make_unique<WorldGroupNode>(&scene, "c");
  scene.AddNode(a.get(), nullptr);
  scene.AddNode(b.get(), nullptr);
  scene.AddNode(c.get(), nullptr);  // c, b, a
  EXPECT_EQ(scene.GetRoot(), c.get());
  EXPECT_EQ(b->GetPrev(), c.get());
  // The root has no parent whose first-child link could be mended, so the scene's own root pointer
  // has to move on to b.
  c.reset();
  EXPECT_EQ(scene.GetRoot(), b.get());
  EXPECT_EQ(b->GetPrev(), nullptr);
  // Now the last sibling goes, the opposite end from the case before: b must lose its next link.
  a.reset();  // the last one
  EXPECT_EQ(b->GetNext(), nullptr);
  b.reset();
  EXPECT_EQ(scene.GetRoot(), nullptr);
}

TEST(WorldNode, ChildrenOfADestroyedParentAreCutLoose) {
  WorldScene scene;
  auto parent = std::make_unique<WorldGroupNode>(&scene, "parent");
  auto child = std::make_unique<WorldGroupNode>(&scene, "child");
  scene.AddNode(parent.get(), nullptr);
  scene.AddNode(child.get(), parent.get());
  // The parent goes first, against the usual order. Its destructor has to clear the child's parent
  // link, because the child's own destructor runs later and would follow it.
  parent.reset();
  EXPECT_EQ(child->GetParent(), nullptr);
  child.reset();  // touches no freed parent (the sanitizer build would say)
  EXPECT_EQ(scene.GetRoot(), nullptr);
}

TEST(WorldNode, TypeBitsOfABranchBuiltBeforeLinkingReachTheTop) {
  WorldScene scene;
  WorldGroupNode top(&scene, "top"), branch(&scene, "branch");
  Probe leaf(&scene, "leaf");
  EXPECT_EQ(leaf.GetOwnTypeBits(), WorldNode::TYPE_GRAPHICS);
  scene.AddNode(&leaf, &branch);  // branch is not in the tree yet
  // The branch already holds a graphics leaf when it is linked. Its type bits must be passed up at
  // that moment, as no later insertion of the leaf will do it.
  scene.AddNode(&branch, &top);
  scene.AddNode(&top, nullptr);
  EXPECT_EQ(top.GetSubtreeTypeBits(), WorldNode::TYPE_GRAPHICS);
  WorldCullInfo info;
  scene.Traverse(scene.GetRoot(), &info);
  EXPECT_EQ(leaf.enters, 1);
}

TEST(WorldNode, ClearFlagsInTreeReachesSiblingsAndDescendantsButNotAncestors) {
  WorldScene scene;
  WorldGroupNode top(&scene, "top"), a(&scene, "a"), b(&scene, "b"), leaf(&scene, "leaf");
  scene.AddNode(&top, nullptr);
  scene.AddNode(&b, &top);
  scene.AddNode(&a, &top);  // a, b
  scene.AddNode(&leaf, &b);
  // Starting at a, the first child, the call covers b beside it and the leaf below b, but does not
  // climb to top.
  a.ClearFlagsInTree(WorldNode::VISIBLE);
  EXPECT_TRUE(top.IsVisible());
  EXPECT_FALSE(a.IsVisible());
  EXPECT_FALSE(b.IsVisible());
  EXPECT_FALSE(leaf.IsVisible());
}

TEST(WorldNode, DeleteChildrenDeletesEveryChild) {
  WorldScene scene;
  WorldGroupNode parent(&scene, "parent");
  scene.AddNode(&parent, nullptr);
  // The children are created with new and have no other owner, since DeleteChildren deletes them.
  // The parent lives on the stack and is the one node still counted afterwards.
  for (int i = 0; i < 3; i++)
    scene.AddNode(new WorldGroupNode(&scene, nullptr), &parent);
  parent.DeleteChildren();
  EXPECT_EQ(parent.GetFirstChild(), nullptr);
  EXPECT_EQ(scene.CountNodes(), 1);
}

TEST(WorldNode, AHiddenGroupsChildrenAreNeverEntered) {
  WorldScene scene;
  WorldGroupNode group(&scene, "group");
  Probe child(&scene, "child");
  scene.AddNode(&group, nullptr);
  scene.AddNode(&child, &group);
  // The child itself stays visible; only its parent is hidden, and the walk must still not reach
  // it.
  group.Hide();
  WorldCullInfo info;
  scene.Traverse(scene.GetRoot(), &info);
  EXPECT_EQ(child.enters, 0);
  EXPECT_EQ(child.leaves, 0);
  group.Show();
  scene.Traverse(scene.GetRoot(), &info);
  EXPECT_EQ(child.enters, 1);
  EXPECT_EQ(child.leaves, 1);
  // A group that is entered while hidden keeps its children out itself.
  group.Hide();
  // A result of 1 tells the walk not to go down, where Probe returns 0. This covers a caller that
  // enters the group directly without checking its visibility.
  EXPECT_EQ(group.Enter(&info), 1);
}

TEST(WorldNode, TransformationNodesMultiplyDownThePathAndRestoreOnLeave) {
  WorldScene scene;
  WorldTransformationNode outer(&scene, "outer"), inner(&scene, "inner");
  Probe leaf(&scene, "leaf");
  scene.AddNode(&outer, nullptr);
  scene.AddNode(&inner, &outer);
  scene.AddNode(&leaf, &inner);
  outer.matrix.m[12] = 5;  // translate x by 5
  inner.matrix.MakeRotationZ(1.5707963f);
  // Only the current matrix may count in the walk. This offset on the previous one would shift the
  // result if the two were mixed up.
  inner.previousMatrix.m[13] = 2;
  WorldCullInfo info;
  scene.Traverse(scene.GetRoot(), &info);
  EXPECT_EQ(leaf.depthSeen, 2);
  // (1, 0, 0) turned onto y, then moved 5 along x.
  DVector3 p;
  // The inner matrix acts first and the outer one second: (1, 0, 0) becomes (0, 1, 0) and then (5,
  // 1, 0). In the other order the point would end at (0, 6, 0).
  leaf.eyeSpace.ProjectPoint(DVector3(1, 0, 0), p);
  EXPECT_NEAR(p.x, 5, 1e-5);
  EXPECT_NEAR(p.y, 1, 1e-5);
  // The walk must hand the cull info back as it got it, or the next sibling would inherit this
  // branch's depth and matrix.
  EXPECT_EQ(info.depth, 0);
  EXPECT_FLOAT_EQ(info.current.m[12], 0);  // identity again
  EXPECT_FLOAT_EQ(info.current.m[0], 1);
}

TEST(WorldNode, FollowTheEyePlacesChildrenAtTheEye) {
  WorldScene scene;
  WorldTransformationNode sky(&scene, "sky");
  sky.modeBits = WorldTransformationNode::FOLLOW_EYE;
  sky.matrix.m[12] = 100;  // ignored
  WorldCullInfo info;
  info.eye = DVector3(1, 2, 3);
  // Entered by hand, so the eye can be chosen freely. The node's own offset of 100 must not
  // appear, or the sky would drift away from the viewer.
  sky.Enter(&info);
  EXPECT_FLOAT_EQ(info.current.m[12], 1);
  EXPECT_FLOAT_EQ(info.current.m[13], 2);
  EXPECT_FLOAT_EQ(info.current.m[14], 3);
  sky.Leave(&info);
  EXPECT_FLOAT_EQ(info.current.m[12], 0);
}

// Counts its post-frame visits.
struct CountingTransformation : WorldTransformationNode {
  using WorldTransformationNode::WorldTransformationNode;
  // Notes the visit and then calls the base, which still has to do the real work of the step; the
  // test checks its matrix as well.
  int PostFrameEnter(WorldCullInfo* info) override {
    order->push_back(std::string("enter ") + GetName().cstr());
    return WorldTransformationNode::PostFrameEnter(info);
  }
  void PostFrameLeave(WorldCullInfo* info) override {
    order->push_back(std::string("leave ") + GetName().cstr());
    WorldTransformationNode::PostFrameLeave(info);
  }
  // Belongs to the test and must be set before the first post-frame, as both overrides write
  // through it unchecked.
  std::vector<std::string>* order = nullptr;
};

TEST(WorldNode, PostFrameGivesLeaveEntriesOnlyToNodesWithChildren) {
  WorldScene scene;
  std::vector<std::string> order;
  CountingTransformation lone(&scene, "lone"), car(&scene, "car"), wheel(&scene, "wheel");
  for (auto* n : {&lone, &car, &wheel})
    n->order = &order;
  scene.AddNode(&lone, nullptr);
  scene.AddNode(&car, nullptr);  // car, lone
  scene.AddNode(&wheel, &car);
  car.matrix.m[12] = 7;
  // The car has a child and so gets an enter and a leave around the wheel. The wheel and the lone
  // node have none and are only entered, which makes four entries for three nodes.
  scene.PostFrame();
  EXPECT_EQ(order,
            (std::vector<std::string>{"enter car", "enter wheel", "leave car", "enter lone"}));
  // The drawn frame's matrix becomes the previous one.
  EXPECT_FLOAT_EQ(car.previousMatrix.m[12], 7);
  // The list is kept until the tree changes.
  order.clear();
  // The second run must give the same four entries, not eight: the kept list is used again and not
  // added to.
  scene.PostFrame();
  EXPECT_EQ(order.size(), 4u);
}

TEST(WorldNode, PostFrameListHoldsAThousandEntries) {
  WorldScene scene;
  std::vector<std::unique_ptr<WorldTransformationNode>> nodes;
  // One node more than the list can take, so exactly one is left out.
  for (int i = 0; i < WorldScene::kMaxPostFrameEntries + 1; i++) {
    nodes.push_back(std::make_unique<WorldTransformationNode>(&scene, nullptr));
    // The previous matrix starts with 0 here and takes over this 1 when the node is visited, so it
    // shows afterwards which nodes the list reached.
    nodes.back()->matrix.m[12] = 1;
    scene.AddNode(nodes.back().get(), nullptr);
  }
  WarningCapture messages(WarningCapture::MUTE_DEBUG);
  scene.PostFrame();
  EXPECT_EQ(messages.Count("WorldScene:FindPostFrameNodes(); too many nodes found, max=1000"), 1)
      << messages.All();
  // The newest is the root: the oldest one is the one left out.
  EXPECT_FLOAT_EQ(nodes[0]->previousMatrix.m[12], 0);
  EXPECT_FLOAT_EQ(nodes[1]->previousMatrix.m[12], 1);
  while (!nodes.empty())
    nodes.pop_back();
}

TEST(WorldNode, VarNodeSetsItsVariableWhileEntered) {
  WorldScene scene;
  // The variable must be added before the node is made, because the constructor looks its name up
  // and keeps the index.
  const int heat = scene.AddVar("heat", WorldScene::VAR_FLOAT);
  WorldVarNode node(&scene, "heat");
  EXPECT_STREQ(node.GetClassName(), "var");
  EXPECT_STREQ(node.GetName().cstr(), "heat");
  EXPECT_EQ(node.GetVarIndex(), heat);
  node.value = 0.75f;
  WorldCullInfo info;
  node.Enter(&info);
  EXPECT_FLOAT_EQ(scene.GetVarFloat(heat), 0.75f);

  WarningCapture messages;
  // The warning comes when the node is made. Its index is then -1, and entering it neither writes
  // a variable nor warns again, so the total stays at one.
  WorldVarNode missing(&scene, "Heat");  // names are case-sensitive
  EXPECT_EQ(messages.Count("WorldVarNode: param 'Heat' not found in scene"), 1);
  EXPECT_EQ(missing.GetVarIndex(), -1);
  missing.Enter(&info);  // inert
  EXPECT_EQ(messages.Total(), 1);
}

TEST(WorldNode, PropertyTable) {
  WorldScene scene;
  WorldGroupNode node(&scene, "n");
  WarningCapture messages;
  node.SetNoofProperties(2);
  // The values are passed as 10, 20, 30, but the last one is stored first, so a reader of the
  // table finds 30 in place 0 and 10 in place 1.
  node.DefineProperty(1, 10, 20, 30);
  ASSERT_NE(node.GetProperty(1), nullptr);
  EXPECT_EQ(node.GetProperty(1)[0], 30);  // stored as (c, a, b)
  EXPECT_EQ(node.GetProperty(1)[1], 10);
  // A table of two has the indices 0 and 1, so 2 is the first one refused.
  node.DefineProperty(2, 0, 0, 0);
  EXPECT_EQ(messages.Count("WorldNode:DefineProperty(); n (2) out of range 0..1"), 1);
  node.SetNoofProperties(1);  // smaller: the old table stays
  EXPECT_EQ(messages.Count("WorldNode:SetNoofProperties() already set before"), 1);
  EXPECT_EQ(node.GetNoofProperties(), 2);
  EXPECT_EQ(node.GetProperty(1)[0], 30);
  // Growing does not carry the old values over: property 1 reads 0 afterwards and has to be
  // defined again.
  node.SetNoofProperties(4);  // larger: a new, empty one
  EXPECT_EQ(node.GetNoofProperties(), 4);
  EXPECT_EQ(node.GetProperty(1)[0], 0);
}

TEST(WorldNode, ANodeOutlivingItsDetachedSceneReportsAndTouchesNothing) {
  auto scene = std::make_unique<WorldScene>();
  auto parent = std::make_unique<WorldGroupNode>(scene.get(), "parent");
  auto child = std::make_unique<WorldGroupNode>(scene.get(), "child");
  scene->AddNode(parent.get(), nullptr);
  scene->AddNode(child.get(), parent.get());
  WarningCapture messages(WarningCapture::MUTE_DEBUG);
  // The nodes belong to the unique_ptrs, so the scene must not delete them. It reports them and
  // clears their scene pointers, which is how they later know that it is gone.
  scene.reset();
  EXPECT_EQ(messages.Count("WorldScene:DestroyTree(); nodes still present in the tree!"), 1);
  EXPECT_EQ(parent->GetScene(), nullptr);
  EXPECT_EQ(child->GetScene(), nullptr);
  // Leaves up: the child must not write into anything, the parent must not
  // walk its stale child link.
  child.reset();
  parent.reset();
  // One message for each of the two nodes.
  EXPECT_EQ(messages.Count("WorldNode dtor; scene graph was already deleted - delete node from "
                           "the leaves up!"),
            2);
}

using WorldNodeDeathTest = ::testing::Test;

TEST_F(WorldNodeDeathTest, WritingALinkOfADeletedNodeAborts) {
  // The style is a setting of the whole test program, so the old value is kept and put back at the
  // end.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  WorldScene scene;
  WorldGroupNode node(&scene, "stale");
  WorldGroupNode other(&scene, "other");
  const int flags = node.GetFlags();
  // Marks a living node as deleted, so the guard can be tested without touching freed memory.
  node.SetFlags(flags | WorldNode::DELETED);
  const char* message = "Deleted WorldNode used! We will crash here to get a stacktrace.";
  // Each statement runs in a child process that is expected to die with this message, so the node
  // in this process is not changed and can be used again.
  EXPECT_DEATH(node.SetNext(&other), message);
  EXPECT_DEATH(node.SetPrev(&other), message);
  EXPECT_DEATH(node.SetParent(&other), message);
  EXPECT_DEATH(node.SetFirstChild(&other), message);
  EXPECT_DEATH(node.SetUpdateNext(&other), message);
  // Linking it under a live node writes its links too.
  EXPECT_DEATH(other.AddChild(&node), message);
  // The flags are restored before the node goes out of scope, so that its destructor sees an
  // ordinary node.
  node.SetFlags(flags);
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
