// WorldNode: the base of every node of the scene tree: its links, name, type
// bits and flags, and the operations through which the scene updates, culls,
// paints and post-processes it. The scene links nodes but never owns them:
// whoever made a node deletes it, from the leaves up, before the scene goes.
#pragma once

#include <memory>

#include "naxo/core/qstring.h"

class WorldRenderer;
class WorldScene;
struct WorldCullInfo;

class WorldNode {
 public:
  // Own and subtree type bits.
  enum { TYPE_GRAPHICS = 0x1 };
  // flags
  enum {
    BOUNDING_BOX = 0x1,   // the cull walk tests the node's box against the view
    PAINTS_ITSELF = 0x2,  // the renderer calls Paint for the node's blocks
    VISIBLE = 0x4,
    UPDATE = 0x8,  // on the scene's update list
    DELETED = 0x10,
    POST_FRAME = 0x20  // visited by the scene's post-frame pass
  };

  // A null name gives the class name followed by the node counter.
  WorldNode(WorldScene* scene, const char* name, const char* className);
  // Unlinks this node only; the children are cut loose, not deleted.
  virtual ~WorldNode();
  WorldNode(const WorldNode&) = delete;
  WorldNode& operator=(const WorldNode&) = delete;

  virtual const char* GetClassName() const = 0;
  // 1 = do not visit my children. Drawable nodes reserve their blocks here.
  virtual int Enter(WorldCullInfo* info);
  // After the children; also for a box node that failed its view test.
  virtual int Leave(WorldCullInfo* info);
  // For the blocks of a node with PAINTS_ITSELF.
  virtual int Paint(WorldRenderer* renderer);
  virtual int SpareHook5();
  // Once per simulation step for nodes on the update list.
  virtual int Update(float dt);
  // Once per painted frame for nodes on the update list.
  virtual int StepParticles(float dt);
  virtual int SpareHook8();
  virtual int PostFrameEnter(WorldCullInfo* info);
  virtual void PostFrameLeave(WorldCullInfo* info);

  // Link setters: writing a link of a node flagged DELETED reports it and
  // aborts the program, so that the stale pointer shows in a stack trace.
  void SetParent(WorldNode* node);
  void SetFirstChild(WorldNode* node);
  void SetNext(WorldNode* node);
  void SetPrev(WorldNode* node);
  void SetUpdateNext(WorldNode* node);

  // child becomes the first child. The scene's AddNode is the full insertion
  // (type bits, list rebuilds).
  void AddChild(WorldNode* child);
  // Unlinks a child of this node (with its subtree); false when it is not one.
  bool RemoveChild(WorldNode* child);
  // ORs the own type bits into the subtree bits of this node, and those into
  // the subtree bits of its ancestors.
  void PropagateFlags();
  // Clears mask in this node, its following siblings and all their descendants.
  void ClearFlagsInTree(int mask);
  // Deletes every child (each reads its next link first).
  void DeleteChildren();

  void Show() { flags |= VISIBLE; }
  void Hide() { flags &= ~VISIBLE; }
  bool IsVisible() const { return (flags & VISIBLE) != 0; }
  int GetFlags() const { return flags; }
  void SetFlags(int f) { flags = f; }
  int GetOwnTypeBits() const { return ownTypeBits; }
  int GetSubtreeTypeBits() const { return subtreeTypeBits; }
  // ORs bits into this node's subtree bits only (PropagateFlags passes them up).
  void AddSubtreeTypeBits(int bits) { subtreeTypeBits = static_cast<uint16_t>(subtreeTypeBits | bits); }
  const qstring& GetName() const { return name; }
  WorldScene* GetScene() const { return scene; }
  void DetachFromScene() { scene = nullptr; }
  WorldNode* GetParent() const { return parent; }
  WorldNode* GetNext() const { return next; }
  WorldNode* GetPrev() const { return prev; }
  WorldNode* GetFirstChild() const { return firstChild; }
  WorldNode* GetUpdateNext() const { return updateNext; }

  // A table of 3-word entries. Warns when set twice; keeps the old table when
  // it is at least as large.
  void SetNoofProperties(int count);
  // Entry n becomes (c, a, b).
  void DefineProperty(int n, int a, int b, int c);
  int GetNoofProperties() const { return propertyCount; }
  // Entry n as stored, or null outside the table.
  const int* GetProperty(int n) const;

  // The value the next unnamed node is numbered with.
  static int GetNameCounter();

 protected:
  uint16_t ownTypeBits = 0;

 private:
  // Takes this node out of its sibling chain and its parent's or the scene's
  // first-child link.
  void Unlink();

  uint16_t subtreeTypeBits = 0;
  int flags = VISIBLE;
  WorldScene* scene;  // not owned
  WorldNode* parent = nullptr;
  WorldNode* next = nullptr;
  WorldNode* prev = nullptr;
  WorldNode* firstChild = nullptr;
  qstring name;
  WorldNode* updateNext = nullptr;
  std::unique_ptr<int[]> properties;
  int propertyCount = 0;
};
