#include "sim/vehicle/rambexinterface.h"

#include <cstring>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rcarhost.h"
#include "sim/vehicle/rcarphysicsinput.h"
#include "sim/vehicle/rcarphysicsoutput.h"

namespace {

void Reorder(float* v) {
  const float a0 = v[0], a1 = v[1], a2 = v[2];
  v[0] = a1;
  v[1] = a2;
  v[2] = a0;
}

}  // namespace

void RAmbexInterface::LoadFlags(const QInfo* ini) {
  if (!ini) return;
  if (ini->GetBool("ambex.debug_input", false)) flags |= DEBUG_INPUT;
  if (ini->GetBool("ambex.debug_output", false)) flags |= DEBUG_OUTPUT;
  if (ini->GetBool("ambex.debug_output_post", false)) flags |= DEBUG_OUTPUT_POST;
  if (ini->GetBool("ambex.test_output", false)) flags |= TEST_OUTPUT;
}

void RAmbexInterface::FillInput(RCarPhysicsInput* in) const {
  std::memset(in, 0, sizeof *in);
  in->dt = 0.001f;
  in->time = car ? car->GetHost()->GetSimTime() : 0;
}

bool RAmbexInterface::CheckOutput(const RCarPhysicsOutput& out) const {
  if (!out.HasNaN()) return true;
  qlog("Ambex: DLL produces NaN output");
  qwarn("Ambex: DLL produces NaN output; output ignored");
  return false;
}

bool RAmbexInterface::ConvertOutput(RCarPhysicsOutput* out) const {
  if (!CheckOutput(*out)) return false;
  Reorder(out->pos);
  Reorder(out->vel);
  Reorder(out->acc);
  Reorder(out->rotAcc);
  if (car) {
    const DVector3 v = car->WarpDirToWorld(DVector3(out->vel[0], out->vel[1], out->vel[2]));
    out->vel[0] = v.x;
    out->vel[1] = v.y;
    out->vel[2] = v.z;
  }
  // Plug-in gears: -1 reverse, 0 neutral, 1.. forward; gear indices end at 9.
  if (out->gear == -1)
    out->gear = 1;
  else if (out->gear > 0)
    out->gear = out->gear >= 9 ? 9 : out->gear + 1;
  return true;
}
