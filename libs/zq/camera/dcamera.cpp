/*
 * Turns a camera's settings into OpenGL matrices and reads the results back into its own fields.
 * Apply has InstallState build the view for the chosen method, loads a projection with the fixed
 * far plane just to record it, then installs the real projection, the viewport and the stored
 * view. GetFrom works from the settings alone and makes no OpenGL calls.
 */
#include "zq/camera/dcamera.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "naxo/core/qdebug.h"
#include "zq/camera/dpipe.h"

void DCamera::SetFrustum(dfloat left, dfloat right, dfloat bottom, dfloat top, dfloat zNearIn,
                         dfloat zFarIn) {
  flags |= FLAG_FRUSTUM;
  frustumLeft = left;
  frustumRight = right;
  frustumBottom = bottom;
  frustumTop = top;
  zNear = zNearIn;
  zFar = zFarIn;
}

void DCamera::LookAt(const DVector3& eye, const DVector3& at, const DVector3& upDir) {
  gluLookAt(eye.x, eye.y, eye.z, at.x, at.y, at.z, upDir.x, upDir.y, upDir.z);
}

// OpenGL multiplies on the right, so the call written last acts first on a point: it is moved by
// -from, turned by yaw, pitch and roll, then moved by target. With zero angles, from (10,0,0) and
// target (0,0,-5), the world point (10,0,0) lands at (0,0,-5) in the view.
void DCamera::PivotSequence() const {
  glTranslatef(target.x, target.y, target.z);
  if (roll != 0) glRotatef(roll, 0, 0, 1);
  if (pitch != 0) glRotatef(pitch, 1, 0, 0);
  if (yaw != 0) glRotatef(yaw, 0, 1, 0);
  glTranslatef(-from.x, -from.y, -from.z);
}

void DCamera::InstallState() {
  GLint oldMode = GL_MODELVIEW;
  glGetIntegerv(GL_MATRIX_MODE, &oldMode);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();

  switch (method) {
    case METHOD_LOOKAT:
      // With both points equal there is no viewing direction and gluLookAt could not form a view.
      // The nudge changes the target field itself, so it stays after the call.
      if (target == from) target.z = from.z + 1;
      LookAt(from, target, up);
      break;
    case METHOD_POLAR:
      glTranslatef(0, 0, -distance);
      glRotatef(-twist, 0, 0, 1);
      glRotatef(-elevation, 1, 0, 0);
      glRotatef(azimuth, 0, 0, 1);
      break;
    case METHOD_OBJECT:
      if (distance != 0) glTranslatef(0, 0, -distance);
      glTranslatef(target.x, target.y, target.z);
      glMultMatrixf(objectMatrix.m);
      glTranslatef(from.x, from.y, from.z);
      break;
    case METHOD_ROTATE_BACKOFF:
      glRotatef(roll, 0, 0, 1);
      glRotatef(pitch, 1, 0, 0);
      glRotatef(yaw, 0, 1, 0);
      glTranslatef(0, 0, -distance);
      break;
    case METHOD_PIVOT_SHEAR:
      if (shearX != 0 || shearY != 0) {
        DMatrix4 shear;
        shear.Set(0, 1, static_cast<dfloat>(std::tan(double(shearX))));
        shear.Set(1, 0, static_cast<dfloat>(std::tan(double(shearY))));
        glMultMatrixf(shear.m);
      }
      if (extraYaw != 0) glRotatef(extraYaw, 0, 1, 0);
      PivotSequence();
      break;
    case METHOD_FREE:
      glTranslatef(-from.x, -from.y, -from.z);
      glTranslatef(0, 0, -distance);
      glRotatef(roll, 0, 0, 1);
      glRotatef(pitch, 1, 0, 0);
      glRotatef(yaw, 0, 1, 0);
      break;
    case METHOD_CLAMPED_PIVOT:
      if (aux.x < -89) aux.x = -89;
      if (aux.x > 89) aux.x = 89;
      PivotSequence();
      break;
    default:
      // The identity loaded above stays as the view in this case.
      qwarn("DCamera:InstallState(); unknown method %d", method);
      break;
  }

  // Must be read before the pop, which brings back the caller's matrix.
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview.m);
  if (method == METHOD_LOOKAT) modelview.ToEuler(yaw, pitch, roll);
  glPopMatrix();
  glMatrixMode(static_cast<GLenum>(oldMode));
}

// Loads the projection for the given far plane into the current matrix.
void DCamera::SetProjection(DPipe* pipe, dfloat farPlane, dfloat a) const {
  // The aspect a plays no part with an explicit frustum, and farPlane replaces zFar in both
  // branches.
  if (flags & FLAG_FRUSTUM)
    pipe->Frustum(frustumLeft, frustumRight, frustumBottom, frustumTop, zNear, farPlane);
  else
    pipe->Perspective(fov, a, zNear, farPlane, windowLeft, windowRight);
}

void DCamera::Apply(DPipe* pipe) {
  if (!pipe) {
    qerr("DCamera:Apply(); no pipe");
    return;
  }
  // Runs before the pipe changes the matrix mode. It switches the mode behind the pipe's back but
  // restores it, so the pipe's record still holds.
  InstallState();
  const dfloat a = aspect == 0 ? 1.0f : aspect;

  // Matrix mode and winding go through the pipe, so that its mirror of them
  // stays what OpenGL has.
  pipe->SetMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  SetProjection(pipe, kFarProjectionFar, a);
  glGetFloatv(GL_PROJECTION_MATRIX, farProjection.m);

  glLoadIdentity();
  SetProjection(pipe, zFar, a);
  const bool mirrored = (flags & FLAG_MIRROR) != 0;
  // Multiplied after the projection, so x is negated in eye space before projecting. farProjection
  // has already been read and stays unmirrored.
  if (mirrored) glScalef(-1, 1, 1);
  // Passed on every call, false included, so that the flip set by a mirrored camera does not carry
  // over to the next one.
  pipe->SetFrontFaceFlip(mirrored);
  glGetFloatv(GL_PROJECTION_MATRIX, projection.m);

  pipe->SetMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glViewport(viewportX, viewportY, viewportWidth, viewportHeight);
  glLoadMatrixf(modelview.m);
}

void DCamera::GetFrom(DVector3& out) const {
  switch (method) {
    case METHOD_LOOKAT:
      out = from;
      return;
    case METHOD_OBJECT:
      out = DVector3(objectMatrix.m[12], objectMatrix.m[13], objectMatrix.m[14]);
      return;
    case METHOD_PIVOT_SHEAR: {
      // The eye is the point that the view maps to the origin, so the pivot sequence is undone:
      // -target is turned back by the negated angles, in radians, and from is added. With zero
      // angles, from (10,0,0) and target (0,0,-5), the eye is (10,0,5). Shear and extraYaw can be
      // left out because they keep the origin in place.
      DMatrix4 m, rx, rz;
      m.MakeRotationY(yaw / -ZQ_DEG_PER_RAD);
      rx.MakeRotationX(pitch / -ZQ_DEG_PER_RAD);
      rz.MakeRotationZ(roll / -ZQ_DEG_PER_RAD);
      m.Multiply(rx);
      m.Multiply(rz);
      DVector3 offset;
      m.TransformVector(-target, offset);
      out = from + offset;
      return;
    }
    case METHOD_FREE:
      out = DVector3(0, 0, 0);
      return;
    default:
      qwarn("DCamera:GetFrom(); unsupported method %d", method);
      out = DVector3(0, 0, 0);
      return;
  }
}

// Fields are copied one by one, so a field added to the class must be added here too. State of
// derived classes is not copied.
void DCamera::CopyFrom(const DCamera& o) {
  if (&o == this) return;
  method = o.method;
  flags = o.flags;
  frustumLeft = o.frustumLeft;
  frustumRight = o.frustumRight;
  frustumBottom = o.frustumBottom;
  frustumTop = o.frustumTop;
  zNear = o.zNear;
  zFar = o.zFar;
  aspect = o.aspect;
  fov = o.fov;
  windowLeft = o.windowLeft;
  windowRight = o.windowRight;
  shearX = o.shearX;
  shearY = o.shearY;
  projection = o.projection;
  farProjection = o.farProjection;
  modelview = o.modelview;
  spare = o.spare;
  viewportX = o.viewportX;
  viewportY = o.viewportY;
  viewportWidth = o.viewportWidth;
  viewportHeight = o.viewportHeight;
  from = o.from;
  target = o.target;
  up = o.up;
  aux = o.aux;
  yaw = o.yaw;
  pitch = o.pitch;
  roll = o.roll;
  extraYaw = o.extraYaw;
  azimuth = o.azimuth;
  elevation = o.elevation;
  twist = o.twist;
  distance = o.distance;
  objectMatrix = o.objectMatrix;
}

void DCamera::DbgPrint(const char* name) const {
  qdbg("DCamera [%p/%s]: fov %.2f aspect %.2f prj %.2f-%.2f\n", static_cast<const void*>(this),
       name ? name : "", fov, aspect, windowLeft, windowRight);
  modelview.DbgPrint("modelView");
}
