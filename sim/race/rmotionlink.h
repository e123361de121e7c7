// RMotionLink: the external motion link. Nothing sets its active bit, so its
// hooks never run; it keeps its name and addresses for the console.
#pragma once

#include "naxo/core/qstring.h"
#include "naxo/net/qnaddress.h"

class DVector3;

class RMotionLink {
 public:
  enum { ACTIVE = 1 };

  RMotionLink() = default;
  ~RMotionLink() = default;
  RMotionLink(const RMotionLink&) = delete;
  RMotionLink& operator=(const RMotionLink&) = delete;

  void Start() {}
  void Reset() {}
  void PreStep() {}
  void PostStep() {}
  bool IsActive() const { return (flags & ACTIVE) != 0; }
  const DVector3* GetPosition() const { return nullptr; }
  const DVector3* GetVelocity() const { return nullptr; }
  const DVector3* GetAcceleration() const { return nullptr; }
  void SetValue(int index, int value) {
    (void)index;
    (void)value;
  }

 private:
  int flags = 0;
  qstring name;
  QNAddress addresses[3];
};
