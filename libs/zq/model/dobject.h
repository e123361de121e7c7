// DObject: the base of everything the library places and paints directly in
// a 3D view (models, overlay meshes, bounding boxes). It holds a transform
// (position, rotation in degrees about X, Y and Z, scale) and a few flags;
// Paint wraps the subclass's PaintContent, drawn in object coordinates, in
// that transform.
#pragma once

#include "zq/math/dvector3.h"

class DObject {
 public:
  enum {
    HIDDEN = 1,        // Paint draws nothing
    CONTENT_ONLY = 2,  // no transform and no 3D set-up
    KEEP_CANVAS = 4    // leave the window canvas alone (the caller's GL state holds)
  };
  // The nine floats of a transform, copied as a whole.
  struct Transform {
    DVector3 position;
    DVector3 rotation;  // degrees about X, Y and Z
    DVector3 scale{1, 1, 1};
  };

  DObject() = default;
  virtual ~DObject() {}
  // Draws in object coordinates.
  virtual void PaintContent() = 0;

  void SetPosition(dfloat x, dfloat y, dfloat z) { transform.position = DVector3(x, y, z); }
  void SetRotation(dfloat x, dfloat y, dfloat z) { transform.rotation = DVector3(x, y, z); }
  void SetScale(dfloat x, dfloat y, dfloat z) { transform.scale = DVector3(x, y, z); }
  void SetTransform(const Transform& t) { transform = t; }
  const Transform& GetTransform() const { return transform; }
  dfloat GetX() const { return transform.position.x; }
  dfloat GetY() const { return transform.position.y; }
  dfloat GetZ() const { return transform.position.z; }

  void Hide() { objectFlags |= HIDDEN; }
  void Show() { objectFlags &= ~HIDDEN; }
  bool IsHidden() const { return (objectFlags & HIDDEN) != 0; }
  void SetContentOnly() { objectFlags |= CONTENT_ONLY; }
  bool IsContentOnly() const { return (objectFlags & CONTENT_ONLY) != 0; }
  int GetObjectFlags() const { return objectFlags; }

  // Selects the application's back canvas (or shell) unless KEEP_CANVAS,
  // switches it to 3D and paints the content under the transform. No caller
  // reads the result; it is 0.
  int Paint();

 protected:
  Transform transform;
  int objectFlags = 0;
};
