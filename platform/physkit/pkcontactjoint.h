// The touching of two bodies in one step: their contact points, handed to a
// material pair's contact-process callback. Valid only inside the callback.
#pragma once

#include "platform/physkit/pkcontact.h"

class PkBody;
class btPersistentManifold;

class PkContactJoint {
 public:
  PkContactJoint(btPersistentManifold* m, PkBody* b0, PkBody* b1, float dtSeconds);
  PkBody* GetBody0() const { return body0; }
  PkBody* GetBody1() const { return body1; }
  float GetTimeStep() const { return dt; }
  int GetContactCount() const;
  PkContact GetContact(int i) const;

 private:
  btPersistentManifold* manifold;
  PkBody* body0;
  PkBody* body1;
  float dt;
};
