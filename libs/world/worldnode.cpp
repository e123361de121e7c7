/*
 * Maintains the scene tree as intrusive links: a parent points at its first child, and siblings
 * form a doubly linked chain. Adding, removing and destroying nodes patch the neighbours through
 * setters that abort on a node flagged as deleted. Removal and destruction also ask the scene to
 * rebuild its lists, whereas AddChild changes links only. The traversal and paint hooks do nothing
 * and return 0 by default, for derived nodes to override.
 */
#include "world/worldnode.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "naxo/core/qdebug.h"
#include "world/worldscene.h"

namespace {

// Numbers unnamed nodes; every construction advances it.
std::atomic<int> g_nodeCounter{0};

void Guard(const WorldNode* node) {
  if (node->GetFlags() & WorldNode::DELETED) {
    qerr("Deleted WorldNode used! We will crash here to get a stacktrace.");
    std::abort();
  }
}

}  // namespace

WorldNode::WorldNode(WorldScene* s, const char* n, const char* className) : scene(s) {
  // The number is taken even when a name is given. After two named nodes, an unnamed one of class
  // "particle" is called "particle2".
  const int number = g_nodeCounter.fetch_add(1);
  if (n) {
    name = n;
  } else {
    char text[80];
    snprintf(text, sizeof(text), "%s%d", className ? className : "", number);
    name = text;
  }
}

WorldNode::~WorldNode() {
  // A detached node touches neither its neighbours nor its children, since they may already be
  // gone.
  if (!scene) {
    qerr("WorldNode dtor; scene graph was already deleted - delete node from the leaves up!");
    return;
  }
  Unlink();
  // Children left behind must not point back at freed memory.
  for (WorldNode* c = firstChild; c; c = c->next)
    c->parent = nullptr;
  flags |= DELETED;
  scene->MarkListsForRebuild();
}

// Moves the parent's or the scene's first link on if it points here, then joins the two
// neighbours. This node's own links stay as they were, so RemoveChild clears them afterwards.
void WorldNode::Unlink() {
  if (parent) {
    if (parent->firstChild == this) parent->SetFirstChild(next);
  } else if (scene && scene->root == this) {
    scene->root = next;
  }
  if (next) next->SetPrev(prev);
  if (prev) prev->SetNext(next);
}

int WorldNode::Enter(WorldCullInfo* info) {
  (void)info;
  return 0;
}

int WorldNode::Leave(WorldCullInfo* info) {
  (void)info;
  return 0;
}

int WorldNode::Paint(WorldRenderer* renderer) {
  (void)renderer;
  return 0;
}

int WorldNode::SpareHook5() {
  return 0;
}

int WorldNode::Update(float dt) {
  (void)dt;
  return 0;
}

int WorldNode::StepParticles(float dt) {
  (void)dt;
  return 0;
}

int WorldNode::SpareHook8() {
  return 0;
}

int WorldNode::PostFrameEnter(WorldCullInfo* info) {
  (void)info;
  return 0;
}

void WorldNode::PostFrameLeave(WorldCullInfo* info) {
  (void)info;
}

void WorldNode::SetParent(WorldNode* node) {
  Guard(this);
  parent = node;
}

void WorldNode::SetFirstChild(WorldNode* node) {
  Guard(this);
  firstChild = node;
}

void WorldNode::SetNext(WorldNode* node) {
  Guard(this);
  next = node;
}

void WorldNode::SetPrev(WorldNode* node) {
  Guard(this);
  prev = node;
}

void WorldNode::SetUpdateNext(WorldNode* node) {
  Guard(this);
  updateNext = node;
}

void WorldNode::AddChild(WorldNode* child) {
  child->SetNext(firstChild);
  child->SetPrev(nullptr);
  // Without this back link, removing the old first child later would leave
  // the new one pointing at it.
  if (firstChild) firstChild->SetPrev(child);
  SetFirstChild(child);
  child->SetParent(this);
}

bool WorldNode::RemoveChild(WorldNode* child) {
  if (!child || child->parent != this) return false;
  // Must run while the parent link is still set, because Unlink uses it to find the first-child
  // link to correct.
  child->Unlink();
  child->SetParent(nullptr);
  child->SetNext(nullptr);
  child->SetPrev(nullptr);
  if (scene) scene->MarkListsForRebuild();
  return true;
}

void WorldNode::PropagateFlags() {
  // The whole subtree's bits go up, so that a branch built before it was
  // linked is still entered by the cull walk.
  subtreeTypeBits |= ownTypeBits;
  const uint16_t bits = subtreeTypeBits;
  for (WorldNode* n = parent; n; n = n->parent)
    n->subtreeTypeBits |= bits;
}

// Siblings are handled by the loop and children by recursion, so the call depth follows the depth
// of the tree and not its width.
void WorldNode::ClearFlagsInTree(int mask) {
  for (WorldNode* n = this; n; n = n->next) {
    n->flags &= ~mask;
    if (n->firstChild) n->firstChild->ClearFlagsInTree(mask);
  }
}

void WorldNode::DeleteChildren() {
  WorldNode* c = firstChild;
  while (c) {
    WorldNode* following = c->next;
    // The child's destructor moves firstChild on by itself. Grandchildren are cut loose, not
    // deleted, so their owners must still free them.
    delete c;
    c = following;
  }
  // A child whose scene was already detached did not unlink itself.
  if (firstChild) SetFirstChild(nullptr);
}

void WorldNode::SetNoofProperties(int count) {
  if (count < 0) count = 0;
  if (properties) {
    qwarn("WorldNode:SetNoofProperties() already set before");
    if (propertyCount >= count) return;
  }
  // The new table starts zeroed, and entries of a smaller table it replaces are lost.
  properties = std::make_unique<int[]>(static_cast<size_t>(count) * 3);
  propertyCount = count;
}

void WorldNode::DefineProperty(int n, int a, int b, int c) {
  if (n < 0 || n >= propertyCount) {
    qwarn("WorldNode:DefineProperty(); n (%d) out of range 0..%d", n, propertyCount - 1);
    return;
  }
  // Entries lie end to end, three words each, so entry 2 starts at word 6.
  int* entry = &properties[static_cast<size_t>(n) * 3];
  entry[0] = c;
  entry[1] = a;
  entry[2] = b;
}

const int* WorldNode::GetProperty(int n) const {
  if (n < 0 || n >= propertyCount) return nullptr;
  return &properties[static_cast<size_t>(n) * 3];
}

int WorldNode::GetNameCounter() {
  return g_nodeCounter.load();
}
