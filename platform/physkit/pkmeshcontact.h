// Contacts of boxes and spheres with a tree collision. The kit's own convex-versus-mesh
// algorithm runs its full distance query on every tree triangle whose bounds meet the convex's
// bounds, and a car body gliding over a sloped road meets many triangles it never touches. This
// one first drops the triangles that a separating plane keeps beyond contact reach; the others go
// through the kit's own per-triangle query. Contact points against the tree are kept to 2 cm.
// Each pair keeps the tree's triangles in a box a little larger than the convex's bounds, so that
// a moving body walks the tree only when it leaves that box.
#pragma once

#include <memory>

class btCollisionDispatcher;
struct btCollisionAlgorithmCreateFunc;

// Registers the algorithm for box and sphere shapes against triangle meshes, and the one for a
// body's compound against them, on the dispatcher, which must not outlive this.
class PkMeshContacts {
 public:
  explicit PkMeshContacts(btCollisionDispatcher& dispatcher);
  ~PkMeshContacts();
  PkMeshContacts(const PkMeshContacts&) = delete;
  PkMeshContacts& operator=(const PkMeshContacts&) = delete;

 private:
  std::unique_ptr<btCollisionAlgorithmCreateFunc> create, createSwapped, createCompound,
      createCompoundSwapped;
};
