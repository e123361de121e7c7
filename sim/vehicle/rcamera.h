// RCamera: one camera mounted on a car (the groups camera0 .. camera9 of car.ini): a driver's
// view, bumper, chase cameras. It follows the car every simulation millisecond (springs, the
// keypad's rates) and places its zq camera every frame, rigidly by angles about the car or
// through two springs. The car owns its cameras; each owns its zq camera and springs. The
// director camera derives from it.
#pragma once

#include <memory>

#include "naxo/core/qstring.h"
#include "physics/rsmd.h"
#include "sim/vehicle/dcamerarcamera.h"
#include "sim/vehicle/rcamerauser.h"
#include "zq/math/dvector3.h"

class QInfo;
class RCar;

class RCamera {
 public:
  enum Flags {
    FOLLOW_YAW = 0x1,
    FOLLOW_PITCH = 0x2,
    FOLLOW_ROLL = 0x4,
    MODEL_1 = 0x40,  // in-car view: the cockpit model is shown
    MODEL_2 = 0x80,  // the car's models are hidden
    NO_WHEELS = 0x100,
    FOLLOW_VELOCITY = 0x200,
    FIXED_SHOT = 0x400  // director: the springs jump every step
  };
  static constexpr float kDegPerRad = 57.29578f;

  // car may be null: nothing is placed.
  explicit RCamera(RCar* car);
  virtual ~RCamera();
  RCamera(const RCamera&) = delete;
  RCamera& operator=(const RCamera&) = delete;

  // Reads the keys of camera<index> (flags cleared first); true.
  bool Load(const QInfo* ini);
  // One simulation millisecond.
  virtual void Integrate();
  virtual void Switch() {}
  virtual bool IsGoodShot() { return true; }
  // Places the zq camera; once per frame.
  virtual void Update();
  // The user rates with a step of 0.02 s.
  void IntegrateFrame();

  // The scene tells its cameras its camera mode and the render aspect.
  void SetSceneState(int mode, float renderAspect) {
    sceneCamMode = mode;
    aspect = renderAspect;
  }
  void SetIndex(int i) { index = i; }
  int GetIndex() const { return index; }
  void SetCar(RCar* c) { car = c; }
  RCar* GetCar() const { return car; }
  DCamera_RCamera* GetZQCamera() const { return zqCamera.get(); }
  // The offset added to the car body's position (world axes, no rotation).
  DVector3 GetWorldPosition() const;
  // The springs jump to their targets (on a camera switch).
  void ResetSprings();

  int springMode = 0;  // 0 rigid, 1 springs
  DVector3 offset{0, -1, -5};
  DVector3 offsetTo;
  DVector3 angle{20, 0, 0};  // degrees
  float fov = 60;
  float projectLeft = 0, projectRight = 1;
  int flags = 0;
  qstring name{"defaultCam"};
  float time = 0;      // s
  float duration = 0;  // s, the director's shot length
  std::unique_ptr<RSMD> src, dst;
  RCameraUser user;

 protected:
  RCar* car;
  int index = 0;
  int sceneCamMode = 0;
  float aspect = 1;
  std::unique_ptr<DCamera_RCamera> zqCamera;
};
