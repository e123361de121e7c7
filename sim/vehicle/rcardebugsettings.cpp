/*
 * Fills a car's tuning record from an ini, one key per field. The fallbacks here repeat the field
 * initializers in the header, so a missing key and a null ini give a fresh record the same values;
 * change both together.
 */
#include "sim/vehicle/rcardebugsettings.h"

#include "naxo/core/qinfo.h"

// A null ini returns before any assignment, so a record that was loaded earlier keeps its earlier
// values.
void RCarDebugSettings::Load(const QInfo* ini) {
  if (!ini) return;
  maxForce = ini->GetFloat("dbg_car.max_force", 0);
  maxTirePenetration = ini->GetFloat("dbg_car.max_tire_penetration", 1);
  // The key is in degrees, the field in radians: the fallback 25 becomes about 0.436.
  maxCamberRad = ini->GetFloat("dbg_car.max_camber", 25) / 57.29578f;
  // Stored as read; wheels report an unknown method through RCar::WarnFrictionCircleOnce.
  frictionCircleMethod = ini->GetInt("dbg_car.friction_circle_method", 0);
  applyFrictionCircle = ini->GetBool("dbg_car.apply_friction_circle", false);
  maxSlipLen = ini->GetFloat("dbg_car.max_slip_len", 999);
  maxTanSA = ini->GetFloat("dbg_car.max_tan_sa", 0.75f);
  damperCorrectMethod = ini->GetInt("dbg_car.damper_correct_method", 2);
  wheelRoad = ini->GetBool("dbg_car.wheel_road", true);
  enableCamber = ini->GetBool("dbg_car.enable_camber", false);
  noSA = ini->GetBool("dbg_car.no_sa", false);
  lateralTireForces = ini->GetBool("dbg_car.lateral_tire_forces", true);
  useSuspAsLoad = ini->GetBool("dbg_car.use_susp_as_load", false);
  useSlip2fc = ini->GetBool("dbg_car.use_slip2fc", false);
  wheelLockAdjust = ini->GetBool("dbg_car.wheel_lock_adjust", false);
  noJackPitch = ini->GetBool("dbg_car.no_jack_pitch", false);
  noJackRoll = ini->GetBool("dbg_car.no_jack_roll", false);
  tustinTire = ini->GetBool("dbg_car.tustin_tire", false);
  suspImplicitIntegration = ini->GetBool("dbg_car.susp_implicit_integration", true);
  dampVerticalVelocityReversal = ini->GetBool("dbg_car.damp_vertical_velocity_reversal", false);
  limitArbForces = ini->GetBool("dbg_car.limit_arb_forces", false);
  autoDamping = ini->GetBool("dbg_car.auto_damping", false);
  // This key and the next lie outside the dbg_car group.
  dampSRReversal = ini->GetFloat("car.damp_sr_reversal", 0);
  roadNoiseFactor = ini->GetFloat("dbg_controls.road_noise_factor", 0.1f);
  wheelRotV = ini->GetFloat("dbg_car.wheel_rvx", 0);
}
