// WorldNode: the base of every node of the renderer's scene: a name, flags
// (1 = has a bounding box, 4 = visible), the scene it belongs to and its place
// in the node tree. Whoever made a node deletes it; a node unlinks itself from
// its scene on deletion, so the scene must outlive its nodes.
#pragma once

#include "naxo/core/qstring.h"

class WorldScene;

class WorldNode {
 public:
  enum { HAS_BOUNDS = 0x1, VISIBLE = 0x4 };

  WorldNode(WorldScene* scene, const char* name);
  virtual ~WorldNode();
  WorldNode(const WorldNode&) = delete;
  WorldNode& operator=(const WorldNode&) = delete;

  void Show() { flags |= VISIBLE; }
  void Hide() { flags &= ~VISIBLE; }
  bool IsVisible() const { return (flags & VISIBLE) != 0; }
  int GetFlags() const { return flags; }
  void SetFlags(int f) { flags = f; }
  const qstring& GetName() const { return nodeName; }
  WorldScene* GetScene() const { return nodeScene; }

  WorldNode* GetParent() const { return parent; }
  WorldNode* GetFirstChild() const { return firstChild; }
  WorldNode* GetNext() const { return next; }

 private:
  friend class WorldScene;

  WorldScene* nodeScene;  // not owned
  qstring nodeName;
  int flags = VISIBLE;
  WorldNode* parent = nullptr;
  WorldNode* firstChild = nullptr;
  WorldNode* next = nullptr;
};
