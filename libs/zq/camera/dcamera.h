// DCamera: one view on the screen. It says how the view matrix is built (one
// of seven view methods), holds the projection (field of view or explicit
// frustum, near and far, a horizontal projection window for multi-projector
// walls, optional mirroring) and the viewport, and keeps the matrices that it
// read back from OpenGL so that culling, picking and copies need not ask
// OpenGL again. Directors, rails and the renderer hold plain pointers to it.
#pragma once

#include "zq/math/dmatrix4.h"
#include "zq/math/dvector3.h"

class DPipe;

class DCamera {
 public:
  enum {
    FLAG_MIRROR = 1,    // mirror the image horizontally
    FLAG_FRUSTUM = 2,   // use the explicit frustum instead of the field of view
    FLAG_NO_UPDATE = 4  // the renderer does not call Update each frame
  };
  enum {
    METHOD_LOOKAT = 0,
    METHOD_POLAR = 1,
    METHOD_OBJECT = 2,
    METHOD_ROTATE_BACKOFF = 3,
    METHOD_PIVOT_SHEAR = 4,
    METHOD_FREE = 5,
    METHOD_CLAMPED_PIVOT = 6
  };
  // The far plane of the far projection.
  static constexpr dfloat kFarProjectionFar = 100000;

  DCamera() = default;
  DCamera(const DCamera&) = delete;
  DCamera& operator=(const DCamera&) = delete;
  virtual ~DCamera() {}

  // Called by the renderer once a frame for the selected camera (unless
  // FLAG_NO_UPDATE).
  virtual void Update() {}
  // Called by a director when the camera goes on the air.
  virtual void Activate() {}
  // Whether the camera shows something worth watching now.
  virtual bool IsGoodShot() { return true; }
  // Advances the camera's own motion by dt.
  virtual void Step(dfloat dt) { (void)dt; }

  // Sets FLAG_FRUSTUM and the near-plane extents with near and far.
  void SetFrustum(dfloat left, dfloat right, dfloat bottom, dfloat top, dfloat zNear, dfloat zFar);
  // gluLookAt with the nine components, into the current matrix.
  void LookAt(const DVector3& eye, const DVector3& at, const DVector3& upDir);
  // Builds the view of the current method into the modelview field; leaves
  // the OpenGL matrix stacks and matrix mode as it found them. A current GL
  // context is required.
  void InstallState();
  // Installs projection, viewport and view into OpenGL through the pipe,
  // whose matrix mode and front-face flip it keeps up to date (a mirrored
  // camera flips the winding). Without a pipe it reports and does nothing.
  void Apply(DPipe* pipe);
  // The eye position for the current method.
  void GetFrom(DVector3& out) const;
  // Everything but the virtual table.
  void CopyFrom(const DCamera& other);
  void DbgPrint(const char* name) const;

  // The configuration, set directly by the owner; the matrices are results.
  int method = METHOD_LOOKAT;
  int flags = 0;
  dfloat frustumLeft = 0, frustumRight = 0, frustumBottom = 0, frustumTop = 0;
  DMatrix4 projection;     // as installed: real far plane, mirror included
  DMatrix4 farProjection;  // far plane at kFarProjectionFar, no mirror
  DMatrix4 modelview;      // view matrix built by InstallState
  DMatrix4 spare;          // copied with the others, otherwise unused
  dfloat zNear = 0.1f;
  dfloat zFar = 1000;
  dfloat aspect = 0;                       // width / height; 0 means 1
  dfloat fov = 60;                         // vertical, degrees
  dfloat windowLeft = 0, windowRight = 1;  // slice of the full frustum's width
  dfloat shearX = 0, shearY = 0;           // radians, method 4
  int viewportX = 0, viewportY = 0, viewportWidth = 100, viewportHeight = 100;
  DVector3 from;
  DVector3 target;
  DVector3 up{0, 1, 0};
  DVector3 aux;
  // Degrees (radians after method 0 has set them from its view).
  dfloat yaw = 0, pitch = 0, roll = 0;
  dfloat extraYaw = 0;                           // degrees about y, method 4
  dfloat azimuth = 0, elevation = 0, twist = 0;  // degrees, method 1
  dfloat distance = 1;
  DMatrix4 objectMatrix;  // method 2

 private:
  void PivotSequence() const;
  void SetProjection(DPipe* pipe, dfloat farPlane, dfloat a) const;
};
