/*
 * Translates between the car and a physics plug-in that exchanges raw records with it. On the way
 * in, FillInput writes the car's placement, controls and wheel contacts at fixed byte offsets; on
 * the way out, ConvertOutput checks the record, changes its axes and gear numbering and may
 * replace parts of it with a moving test pattern. Put and Take are the matching writer and reader
 * for the byte offsets. The print methods only show a record as it stands, so what they print
 * depends on whether the conversion has already run.
 */
#include "sim/vehicle/rambexinterface.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "sim/controls/rcontrollerengine.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rcarhost.h"
#include "sim/vehicle/rcarphysicsinput.h"
#include "sim/vehicle/rcarphysicsoutput.h"
#include "sim/vehicle/rground.h"
#include "sim/vehicle/rgroundsurface.h"
#include "sim/vehicle/rsteeringwheel.h"
#include "sim/vehicle/rwheel.h"

namespace {

// Moves each component one place down and the first to the end: (1, 2, 3) becomes (2, 3, 1). It is
// not its own inverse, so a record must pass through it once only.
void Reorder(float* v) {
  const float a0 = v[0], a1 = v[1], a2 = v[2];
  v[0] = a1;
  v[1] = a2;
  v[2] = a0;
}

// The type of `v` decides how many bytes are written, so callers must pass exactly the width the
// record has at that offset. Copying bytes avoids any alignment or aliasing demand on the offset.
template <class T>
void Put(RCarPhysicsInput* in, int offset, T v) {
  std::memcpy(reinterpret_cast<unsigned char*>(in) + offset, &v, sizeof v);
}

template <class T>
T Take(const RCarPhysicsInput& in, int offset) {
  T v{};
  std::memcpy(&v, reinterpret_cast<const unsigned char*>(&in) + offset, sizeof v);
  return v;
}

}  // namespace

// Bits are only added here, never cleared; without settings the flags stay as they are.
void RAmbexInterface::LoadFlags(const QInfo* ini) {
  if (!ini) return;
  if (ini->GetBool("ambex.debug_input", false)) flags |= DEBUG_INPUT;
  if (ini->GetBool("ambex.debug_output", false)) flags |= DEBUG_OUTPUT;
  if (ini->GetBool("ambex.debug_output_post", false)) flags |= DEBUG_OUTPUT_POST;
  if (ini->GetBool("ambex.test_output", false)) flags |= TEST_OUTPUT;
}

// The time step is set even without a car; everything else needs one. Bytes that no Put touches
// keep their earlier content, so the caller decides what they start as.
void RAmbexInterface::FillInput(RCarPhysicsInput* in) const {
  in->dt = 0.001f;
  if (!car) return;
  RCarHost* host = car->GetHost();
  in->time = host->GetSimTime();
  const DVector3& p = car->GetWarpPosition();
  const DQuat& q = car->GetWarpOrientation();
  // Position x, y, z, then the quaternion with w first, as seven floats in bytes 8 to 35.
  const float placement[7] = {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z),
                              static_cast<float>(q.w), static_cast<float>(q.x), static_cast<float>(q.y),
                              static_cast<float>(q.z)};
  for (int i = 0; i < 7; i++)
    Put(in, IN_PLACEMENT + 4 * i, placement[i]);
  // The controls as the controller engine has them; a host without one gives the car's own.
  const RCarControls& c = car->GetControls();
  // The fallback is returned whenever the host reports no value, even if the host has written to
  // `v`.
  auto control = [&](int index, float fallback) {
    float v = fallback;
    return host->GetControlValue(index, &v) ? v : fallback;
  };
  // The car's single signed steer is split into two values that are not negative, positive meaning
  // left. A steer of -0.25 gives left 0 and right 0.25, so the record gets lock * 0.5 * -0.25:
  // half the lock to either side at full steer.
  const float left = control(RControllerEngine::CONTROL_STEER_LEFT, c.steer > 0 ? c.steer : 0);
  const float right = control(RControllerEngine::CONTROL_STEER_RIGHT, c.steer < 0 ? -c.steer : 0);
  const float lock = car->GetSteeringWheel() ? car->GetSteeringWheel()->GetLock() : 0.0f;
  Put(in, IN_STEER, lock * 0.5f * (left - right));
  Put(in, IN_THROTTLE, control(RControllerEngine::CONTROL_THROTTLE, c.throttle));
  Put(in, IN_BRAKES, control(RControllerEngine::CONTROL_BRAKES, c.brakes));
  Put(in, IN_CLUTCH, control(RControllerEngine::CONTROL_CLUTCH, c.clutch));
  Put(in, IN_HANDBRAKE, control(RControllerEngine::CONTROL_HANDBRAKE, c.handbrake));
  // The explicit byte type matters: the two shift flags are neighbours at 88 and 89, and a wider
  // write to the first would run over the second.
  Put<unsigned char>(in, IN_SHIFT_DOWN, control(RControllerEngine::CONTROL_SHIFT_DOWN, 0) > 0.5f ? 1 : 0);
  Put<unsigned char>(in, IN_SHIFT_UP, control(RControllerEngine::CONTROL_SHIFT_UP, 0) > 0.5f ? 1 : 0);
  std::memset(reinterpret_cast<unsigned char*>(in) + IN_ZERO, 0, 28);
  // Maps 0..1 to -1..1; the fallback of 0.5 becomes 0, which is no side load.
  Put(in, IN_SIDELOAD, 2.0f * control(RControllerEngine::CONTROL_SIDELOAD, 0.5f) - 1.0f);
  // Wheel blocks run to the record's end: at most 10 fit.
  const int wheels = car->GetWheelCount() < 10 ? car->GetWheelCount() : 10;
  for (int w = 0; w < wheels; w++) {
    const RWheel* wheel = car->GetWheel(w);
    if (!wheel) continue;
    // Blocks are 20 bytes apart, so wheel 2 starts at 172 + 40 = 212. A null wheel is skipped and
    // its block keeps its old bytes.
    const int at = IN_WHEELS + IN_WHEEL_SIZE * w;
    const RGroundSurface* s = wheel->surfaceHit.surface;
    const int kind = s ? (s->type & 0xff) : 0;
    // The surface record's first byte: its kind; the other bytes of the word stay.
    Put<unsigned char>(in, at, static_cast<unsigned char>(kind));
    Put(in, at + 4, static_cast<float>(wheel->contactCar.x));
    Put(in, at + 8, static_cast<float>(wheel->contactCar.y));
    Put(in, at + 12, static_cast<float>(wheel->contactCar.z));
    Put(in, at + 16, wheel->GetPenetration());
  }
}

bool RAmbexInterface::CheckOutput(const RCarPhysicsOutput& out) const {
  if (!out.HasNaN()) return true;
  qerr("Ambex: DLL produces NaN output");
  if (car) car->GetHost()->Print("Ambex: DLL produces NaN output\n");
  return false;
}

// Runs once per plug-in step on a fresh record: a second pass would turn the axes and shift the
// gear again. The check comes first so that a rejected record is left untouched.
bool RAmbexInterface::ConvertOutput(RCarPhysicsOutput* out) {
  if (!CheckOutput(*out)) return false;
  Reorder(out->pos);
  Reorder(out->vel);
  Reorder(out->acc);
  Reorder(out->rotAcc);
  if (car) {
    // The velocity must already be in the car's axes here, so this follows the reordering. The
    // other vectors are not turned to the world.
    const DVector3 v = car->WarpDirToWorld(DVector3(out->vel[0], out->vel[1], out->vel[2]));
    out->vel[0] = static_cast<float>(v.x);
    out->vel[1] = static_cast<float>(v.y);
    out->vel[2] = static_cast<float>(v.z);
  }
  // Plug-in gears: -1 reverse, 0 neutral, 1.. forward, at most 9; the car's gear indices put
  // reverse at 1.
  if (out->gear > 9) out->gear = 9;
  // Gear -1 becomes 1, 0 stays 0, 1 becomes 2 and 9 becomes 10. The else keeps the 1 just set for
  // reverse from being raised to 2.
  if (out->gear == -1) {
    out->gear = 1;
  } else if (out->gear > 0) {
    out->gear = out->gear + 1;
  }
  // Called before the test pattern goes in, and the pattern's clock below advances whether or not
  // the test flag is set.
  if (car) car->GetHost()->SetMotionCues(out->motion);
  testTime += 0.001f;
  if (flags & TEST_OUTPUT) TestOutput(out);
  return true;
}

void RAmbexInterface::TestOutput(RCarPhysicsOutput* out) const {
  const float x = std::sin(testTime);
  out->pos[0] = 0;
  out->pos[1] = 0.2f;
  out->pos[2] = 0;
  std::memset(reinterpret_cast<unsigned char*>(out) + 8, 0, 40);
  out->ffValue = 4 * x;
  out->steerPos = 20 * x;
  out->engineRotVel = 500 * x + 550;
  out->gear = static_cast<int>(3 * x + 2);
  // A rotation about x by sin(s / 2) * 0.5.
  const float angle = std::sin(testTime / 2) * 0.5f;
  const float c = std::cos(angle), s = std::sin(angle);
  const float m[9] = {1, 0, 0, 0, c, -s, 0, s, c};
  std::memcpy(out->m, m, sizeof m);
}

void RAmbexInterface::PrintInput(const RCarPhysicsInput& in) const {
  if (!car) return;
  char text[512];
  std::snprintf(text, sizeof text,
                "IPhy in: t=%d, thr=%.2f, brk=%.2f, hbrk=%.2f, cltch=%.2f, str=%.2f\n", in.time,
                static_cast<double>(Take<float>(in, IN_THROTTLE)),
                static_cast<double>(Take<float>(in, IN_BRAKES)),
                static_cast<double>(Take<float>(in, IN_HANDBRAKE)),
                static_cast<double>(Take<float>(in, IN_CLUTCH)),
                static_cast<double>(Take<float>(in, IN_STEER)));
  car->GetHost()->Print(text);
  // Always reads four wheel blocks, whatever the car's wheel count; offset 16 in a block is the
  // penetration that FillInput put there.
  float pen[4];
  for (int w = 0; w < 4; w++)
    pen[w] = Take<float>(in, IN_WHEELS + IN_WHEEL_SIZE * w + 16);
  std::snprintf(text, sizeof text, " tirePen: %.3f %.3f %.3f %.3f\n", static_cast<double>(pen[0]),
                static_cast<double>(pen[1]), static_cast<double>(pen[2]), static_cast<double>(pen[3]));
  car->GetHost()->Print(text);
  std::snprintf(text, sizeof text, " sideLoad=%.2f, shiftDown=%d, shiftUp=%d\n",
                static_cast<double>(Take<float>(in, IN_SIDELOAD)), Take<unsigned char>(in, IN_SHIFT_DOWN),
                Take<unsigned char>(in, IN_SHIFT_UP));
  car->GetHost()->Print(text);
}

void RAmbexInterface::PrintOutput(const RCarPhysicsOutput& o) const {
  if (!car) return;
  auto d = [](float v) { return static_cast<double>(v); };
  char text[512];
  std::snprintf(text, sizeof text, "IPhy out: acc=%.2f %.2f %.2f, rotAcc=%.2f %.2f %.2f\n", d(o.acc[0]),
                d(o.acc[1]), d(o.acc[2]), d(o.rotAcc[0]), d(o.rotAcc[1]), d(o.rotAcc[2]));
  car->GetHost()->Print(text);
  std::snprintf(text, sizeof text, "  out posX=%.2f %.2f %.2f, engineRotVel=%.2f\n", d(o.pos[0]),
                d(o.pos[1]), d(o.pos[2]), d(o.engineRotVel));
  car->GetHost()->Print(text);
  std::snprintf(text, sizeof text, "  vel=%.2f %.2f %.2f, steerPos=%.2f, gear=%d\n", d(o.vel[0]),
                d(o.vel[1]), d(o.vel[2]), d(o.steerPos), o.gear);
  car->GetHost()->Print(text);
  std::snprintf(text, sizeof text, "  m: x=%.2f %.2f %.2f, y=%.2f %.2f %.2f, z=%.2f %.2f %.2f\n",
                d(o.m[0]), d(o.m[1]), d(o.m[2]), d(o.m[3]), d(o.m[4]), d(o.m[5]), d(o.m[6]),
                d(o.m[7]), d(o.m[8]));
  car->GetHost()->Print(text);
  std::snprintf(text, sizeof text, "  susp: [ %.4f %.4f %.4f %.4f ]\n", d(o.wheel[0][0]),
                d(o.wheel[1][0]), d(o.wheel[2][0]), d(o.wheel[3][0]));
  car->GetHost()->Print(text);
}
