/*
 * Paints a text overlay for the focus car: a replay or pause notice, the FPS, the gear and one of
 * nine pages of live values. The state sits in one static Stats object, which the key handler and
 * setters change and the painter reads. tvStatsPaint() runs the set-up when needed, puts the pen
 * near the top left corner and prints downwards. Rows end up in tvStatsLine(), which hands the
 * text to the sink, draws it when a font and a GL context exist, and lowers the pen. The order of
 * the print calls is therefore the order on the screen.
 */
#include "sim/present/tvstats.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "naxo/app/qapp.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qglcontext.h"
#include "naxo/app/qshell.h"
#include "naxo/core/qinfo.h"
#include "physics/rfuelmodel.h"
#include "sim/controls/rcontrol.h"
#include "sim/controls/rcontroller.h"
#include "sim/controls/rcontrollerengine.h"
#include "sim/net/rnetwork.h"
#include "sim/race/rmanager.h"
#include "sim/race/rmanagerscenehost.h"
#include "sim/race/rprofile.h"
#include "sim/race/rrace.h"
#include "sim/race/rreplay.h"
#include "sim/race/rrobot.h"
#include "sim/race/rscene.h"
#include "sim/race/rsimthread.h"
#include "sim/race/rtime.h"
#include "sim/race/tv.h"
#include "sim/track/rsun.h"
#include "sim/track/rtrack.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcamera.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rdifferential.h"
#include "sim/vehicle/rdriveline.h"
#include "sim/vehicle/rengine.h"
#include "sim/vehicle/rgearbox.h"
#include "sim/vehicle/rground.h"
#include "sim/vehicle/rgroundsurface.h"
#include "sim/vehicle/rsteeringwheel.h"
#include "sim/vehicle/rsuspension.h"
#include "sim/vehicle/rwheel.h"
#include "sim/vehicle/rwing.h"
#include "world/worldrenderer.h"
#include "world/worldscene.h"
#include "zq/camera/dcamera.h"
#include "zq/camera/ddirector.h"
#include "zq/shader/dfps.h"
#include "zq/texture/dtexfont.h"

namespace {

// Divisors smaller than this count as zero, and the row prints a fallback value instead of
// infinity or NaN.
constexpr float kEps = 0.00001f;
// Degrees in a radian (180 / pi).
constexpr float kDeg = 57.29578f;
// The bit that marks Ctrl in a key code; tvStatsKey() compares with this bit or'ed to the
// character.
constexpr int kKeyCtrl = 0x40000;

// The title and the number of sub-pages; from two sub-pages on, the painted title also carries a
// count such as 1/2.
struct PageInfo {
  const char* title;
  int subPages;
};
// Page n is entry n - 1, because page 0 stands for no page. The order has to match the switch in
// tvStatsPaintPage(), or a page appears under another one's title.
const PageInfo kPages[kStatsPages] = {{"Tires", 2},   {"Timing/aero", 1}, {"Surface", 1},
                                      {"Controls", 1}, {"Network", 1},     {"Profile", 1},
                                      {"Suspension", 1}, {"Driveline", 2}, {"Telemetry", 1}};

// The page runs from 0 (none) to kStatsPages and subPage counts from 0. In flags, 1 is the FPS row
// and 2 the gear row. x and y are the pen position that the print functions share; y falls with
// each row.
struct Stats {
  int page = 0;
  int subPage = 0;
  int flags = 0;
  std::unique_ptr<DTexFont> font;
  float scale = 0.0f;
  bool initialised = false;
  int x = 0, y = 0;
  std::function<void(const char*)> sink;
  bool (*replayRunning)() = nullptr;
};

Stats& S() {
  // Built on the first call, so the object is ready however early a setter is called.
  static Stats s;
  return s;
}

int Clamp(int v, int lo, int hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

RManager* M() {
  return RManager::GetInstance();
}

// The shell's size is preferred, then the manager's, then a fixed 600; WindowWidth() follows the
// same order and ends at 800.
int WindowHeight() {
  RManager* m = M();
  if (QCurrentApp() && QCurrentApp()->GetShell()) return QCurrentApp()->GetShell()->GetHeight();
  return m ? m->GetHeight() : 600;
}
int WindowWidth() {
  RManager* m = M();
  if (QCurrentApp() && QCurrentApp()->GetShell()) return QCurrentApp()->GetShell()->GetWidth();
  return m ? m->GetWidth() : 800;
}

// The value is formatted on its own, cut at 1023 characters, and then printed behind its label.
// The attribute lets the compiler check the arguments against the format.
void Row(const char* label, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void Row(const char* label, const char* fmt, ...) {
  char value[1024];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(value, sizeof value, fmt, ap);
  va_end(ap);
  tvStatsPrintString(label, value);
}

// A label made from a format with one index.
const char* L(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
const char* L(const char* fmt, ...) {
  // One buffer serves all calls, so a label is valid until the next L(). Use it at once, and never
  // pass two labels to the same call.
  static char label[128];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(label, sizeof label, fmt, ap);
  va_end(ap);
  return label;
}

// The horizontal tyre force divided by the load: 3000 sideways and 4000 lengthways make 5000,
// which on a load of 5000 is a grip of 1. A wheel that carries nothing gives 0 instead of a
// division by zero.
float GripOf(const RWheel* w) {
  const float lat = w->tyreForce.x, lon = w->tyreForce.z;
  return w->GetLoad() > 0 ? std::sqrt(lat * lat + lon * lon) / w->GetLoad() : 0;
}

// A wheel is mounted at its suspension's point plus its own offset; forward is +z.
bool IsFront(const RCar* car, int i) {
  const RSuspension* s = car->GetSuspension(i);
  // Without a suspension the wheel's offset alone decides. A sum of exactly 0 counts as rear.
  return (s ? s->position.z : 0) + car->GetWheel(i)->offset.z > 0;
}

// At most four wheels for the rows that name wheels 0..3: a car with fewer reads no missing one.
int Wheels4(const RCar* car) {
  return car->GetWheelCount() < 4 ? car->GetWheelCount() : 4;
}

// Sub-page 0 holds grip, loads, force feedback, slip and skid. Any other value gives camber, the
// share of the grip limit in use, brake torque, wheel axes and rolling resistance.
void PageTires(const RCar* car, int sub) {
  const int n = car->GetWheelCount();
  const int n4 = Wheels4(car);
  if (sub == 0) {
    float front = 0, rear = 0;
    for (int i = 0; i < n; i++) {
      const RWheel* w = car->GetWheel(i);
      const float g = GripOf(w);
      tvStatsPrintFloat(L("Grip%d", i), g);
      if (IsFront(car, i))
        front += g;
      else
        rear += g;
    }
    // Halving the sums assumes two wheels on an axle: front grips of 1.0 and 1.2 average 1.1.
    front *= 0.5f;
    rear *= 0.5f;
    tvStatsPrintFloat("Front average grip", front);
    tvStatsPrintFloat("Rear average grip", rear);
    // The front's lead as a fraction: 1.1 at the front and 1.0 at the rear give 0.1, a negative
    // value means that the rear grips more. A rear without grip gives 0.
    tvStatsPrintFloat("Front grip vs. rear grip", rear > kEps ? front / rear - 1 : 0);
    for (int i = 0; i < n4; i++)
      tvStatsPrintFloat(L("Load%d", i), car->GetWheel(i)->GetLoad());
    // Scales the road torque of the front rows below; without a steering wheel the factor 1 leaves
    // the torque as it is.
    const float ratio = car->GetSteeringWheel() ? car->GetSteeringWheel()->GetRatio() : 1;
    for (int i = 0; i < 2 && i < n; i++)
      Row(L("Wheel%d", i), "Mz=%5.2f (pacejka %5.2f, caster %5.2f, kingpin %5.2f)",
          static_cast<double>(car->GetWheel(i)->roadTorque * ratio), 0.0, 0.0, 0.0);
    Row("Force feedback", "%.3f Nm (car FF factor %.2f)",
        static_cast<double>(car->GetSteeringTorque() * car->GetFFFactor()),
        static_cast<double>(car->GetFFFactor()));
    for (int i = 0; i < 2 && i < n; i++)
      tvStatsPrintFloat(L("wheel%d pneumatic trail", i), 0);
    for (int i = 0; i < n; i++) {
      const RWheel* w = car->GetWheel(i);
      Row(L("SR%d", i), "%.2f (optSR=%.2f)", static_cast<double>(w->slipRatio),
          static_cast<double>(w->optimalSlipRatio));
    }
    for (int i = 0; i < n; i++)
      Row(L("DampPredictLat %d", i), "%.3f", static_cast<double>(car->GetWheel(i)->dampingPredictLat));
    for (int i = 0; i < n4; i++)
      tvStatsPrintFloat(L("F-lon-%d", i), car->GetWheel(i)->tyreForce.z);
    for (int i = 0; i < n4; i++)
      tvStatsPrintFloat(L("F-lat-%d", i), car->GetWheel(i)->tyreForce.x);
    // Both slip angles are held in radians and turned into degrees here, while combinedSlip is
    // printed as it is.
    for (int i = 0; i < n; i++) {
      const RWheel* w = car->GetWheel(i);
      Row(L("SA%d", i), "%.2f deg (optSA=%.2f), csSlipLen %.2f",
          static_cast<double>(w->slipAngle * kDeg), static_cast<double>(w->optimalSlipAngle * kDeg),
          static_cast<double>(w->combinedSlip));
    }
    for (int i = 0; i < n; i++)
      Row(L("Skid %d", i), "%.3f lat / %.3f lon", static_cast<double>(car->GetWheel(i)->skidIntensityLat),
          static_cast<double>(car->GetWheel(i)->skidIntensityLong));
    for (int i = 0; i < n; i++) {
      Row(L("Cornering stiffness%d", i), "%.2f", 0.0);
      Row(L("Longitudinal stiffness%d", i), "%.2f", 0.0);
    }
    return;
  }
  for (int i = 0; i < n; i++)
    Row(L("Camber%d", i), "%.2f deg", static_cast<double>(car->GetWheel(i)->camber * kDeg));
  // The two maxima are grip factors: times a wheel's load they give the force that counts as 100%
  // in the rows below.
  const float maxLon = car->GetMaxLongGrip(), maxLat = car->GetMaxLatGrip();
  for (int i = 0; i < n; i++) {
    const RWheel* w = car->GetWheel(i);
    const float lim = maxLon * w->GetLoad();
    // With a factor of 1.2 and a load of 4000 the limit is 4800, so a force of -2400 prints -50;
    // the sign shows the direction. The doubled percent sign becomes a single one in L(), and the
    // finished label is later printed through "%s", so it is not read as a format again.
    tvStatsPrintFloat(L("F-long %%max %d", i), std::fabs(lim) > kEps ? w->tyreForce.z * 100 / lim : 0);
  }
  for (int i = 0; i < n; i++) {
    const RWheel* w = car->GetWheel(i);
    const float lim = maxLat * w->GetLoad();
    tvStatsPrintFloat(L("F-lat %%max %d", i), std::fabs(lim) > kEps ? w->tyreForce.x * 100 / lim : 0);
  }
  for (int i = 0; i < n; i++)
    Row(L("Brake torque %d", i), "%.2f Nm", static_cast<double>(car->GetWheel(i)->brakeTorque));
  for (int i = 0; i < 2 && i < n; i++) {
    const RWheel* w = car->GetWheel(i);
    tvStatsPrintVector(L("sideCC w%d", i), w->lateralAxis);
    // The axis is stored in the car's own frame; the body turns it into world directions for this
    // row and the ones below.
    tvStatsPrintVector(L("sideWC w%d", i), car->GetBody()->BodyDirToWorld(w->lateralAxis));
    tvStatsPrintVector(L("sidePrjWC w%d", i), car->GetBody()->BodyDirToWorld(w->lateralAxis));
    tvStatsPrintVector(L("forwardWC w%d", i), car->GetBody()->BodyDirToWorld(w->forwardAxis));
  }
  // A car without wheels has no wheel 0 to read.
  if (n > 0) {
    const RWheel* w = car->GetWheel(0);
    tvStatsPrintFloat("fLat w0", w->tyreForceCar.x * w->lateralAxis.x);
    tvStatsPrintVector("forceBodyCC w0", w->tyreForceCar);
    tvStatsPrintVector("vSide w0", car->GetBody()->BodyDirToWorld(w->lateralAxis));
  }
  for (int i = 0; i < n; i++) {
    const RWheel* w = car->GetWheel(i);
    // Torque over radius is a force, shown as a percentage of the load: 18 Nm at 0.3 m is 60 N, or
    // 1.5% of 4000 N. A wheel without load or radius prints 0.
    const float v = std::fabs(w->GetLoad()) > kEps && w->GetRadius() > 0
                        ? w->rollingTorque / w->GetRadius() * 100 / w->GetLoad()
                        : 0;
    Row(L("Rolling resistance %d", i), "%.2f%%", static_cast<double>(v));
  }
}

// The manager and the scene are used without a test, because tvStatsPaintPage() found the car
// through both of them. The track, sun, race and replay may be missing and are tested here.
void PageTiming(const RCar* car) {
  RManager* m = M();
  RScene* scene = m->GetScene();
  RTime* t = m->GetTime();
  // The clock counts in milliseconds; the integer division drops the part below a second.
  tvStatsPrintInt("Real time (s)", t ? t->GetRealTime() / 1000 : 0);
  tvStatsPrintInt("Simulated time (s)", t ? t->GetSimTime() / 1000 : 0);
  const RTrack* track = scene->GetTrack();
  const RSun* sun = track ? track->GetSun() : nullptr;
  if (sun) {
    const int tod = sun->GetTimeOfDay();
    // The time of day is in seconds since midnight: 49530 prints as 13:45:30.
    Row("Daytime", "%02d:%02d:%02d", tod / 3600, tod / 60 % 60, tod % 60);
    const DVector3& d = sun->GetDirection();
    Row("Sun position", "%.02f %.02f %.02f", static_cast<double>(d.x), static_cast<double>(d.y),
        static_cast<double>(d.z));
    // Pairs a label with a pointer to the sun's own colour, of which the loop reads the first
    // three components.
    const std::pair<const char*, const float*> colours[] = {{"Sun ambient", sun->GetAmbient()},
                                                           {"Sun diffuse", sun->GetDiffuse()},
                                                           {"Sun specular", sun->GetSpecular()},
                                                           {"Sun emission", sun->GetFourthColor()}};
    for (const auto& [label, c] : colours)
      Row(label, "%.02f %.02f %.02f", static_cast<double>(c[0]), static_cast<double>(c[1]),
          static_cast<double>(c[2]));
  }
  if (WorldScene* ws = m->GetWorldScene()) {
    tvStatsPrintFloat("Sun intensity", ws->GetAtmosphere().sunIntensity);
    tvStatsPrintFloat("Exposure", ws->GetExposure().value);
  }
  if (sun) tvStatsPrintFloat("Night amount", sun->GetNightFactor());
  // From m/s to km/h: 50 prints as 180.
  tvStatsPrintFloat("Vel (km/h)", car->GetBody()->velocity.Length() * 3.6f);
  const RCar* car0 = scene->GetCar(0);
  // Stays at -1 when the scene has no car 0, and a negative lap leaves out the section rows below,
  // as there is no lap to look up.
  const int lap0 = car0 ? scene->GetCurLap(car0) : -1;
  tvStatsPrintInt("Lap (car0)", lap0);
  tvStatsPrintInt("Timeline index", car0 ? scene->GetNextTimeLineOf(0) : 0);
  if (lap0 >= 0) {
    tvStatsPrintInt("1st section time", scene->GetSplitOf(0, lap0, 0));
    tvStatsPrintInt("2nd section time", scene->GetSplitOf(0, lap0, 1));
  }
  static const char* const kModes[] = {"Car", "Track", "Heli", "Disco"};
  const int mode = scene->GetCamMode();
  tvStatsPrintString("Cam mode", mode >= 0 && mode < 4 ? kModes[mode] : "??");
  tvStatsPrintInt("Current tcam", scene->GetCamera());
  const DDirector* disco = scene->GetModeDirector(RScene::CAM_MODE_DIRECTOR);
  tvStatsPrintInt("Current discocam", disco ? disco->GetCurrentCameraIndex() : 0);
  RRace* race = m->GetRace();
  // These rows exist only while the manager has a replay, so the rows below them move up without
  // one.
  if (RReplay* replay = m->GetReplay()) {
    tvStatsPrintInt("Replay first offset", replay->GetFirstOffset());
    tvStatsPrintInt("Replay current offset", replay->GetCurrentOffset());
    tvStatsPrintInt("Replay memory usage (Kb)", replay->GetReplaySize() / 1024);
    const int firstTime = replay->GetStartTime(), lastTime = replay->GetEndTime();
    tvStatsPrintInt("Replay first frame time", firstTime);
    // Milliseconds to seconds: a first frame at 2000 and a last one at 65500 make 63.5.
    tvStatsPrintFloat("Replay total time (s)", static_cast<float>(lastTime - firstTime) / 1000);
  }
  if (race) {
    tvStatsPrintInt("Event type", race->GetEventType());
    tvStatsPrintString("Session type", RRace::GetSessionName(race->GetSessionType()));
    tvStatsPrintString("Session state", RRace::GetStateName(race->GetState()));
    Row("Session elapsed time", "%d out of %d", race->GetRaceTime(), race->GetTimeLimit());
    // Laps count from 0 inside and from 1 on the screen: index 4 is shown as lap 5.
    tvStatsPrintInt(L("Lap (of %d)", race->GetLaps()), scene->GetCurLap(car) + 1);
    for (int i = 0; i < scene->GetCarCount(); i++) {
      // The running order maps a position to a car's index, so the loop goes through positions,
      // not through cars. With car 3 in the lead, "Pos 0, car" prints 3.
      const int b = race->GetRunningOrder(i);
      const RCar* c = scene->GetCar(b);
      tvStatsPrintInt(L("Pos %d, car", i), b);
      tvStatsPrintFloat(L("Distance %d", i), c ? c->GetRaceDistance() : 0);
    }
  }
  for (int i = 0; i < scene->GetCarCount(); i++) {
    const RCar* c = scene->GetCar(i);
    Row(L("Car%d info", i), "%s, raceFlags '%d'", c->GetCarName(), c->GetRaceFlags());
  }
  for (int i = 0; i < car->GetWingCount(); i++) {
    const RWing* w = car->GetWing(i);
    // Both signs are turned, since downforce points along -y and drag along -z: a y force of -1500
    // prints as 1500.
    tvStatsPrintFloat(L("Wing%d downforce", i), -w->GetForce().y);
    tvStatsPrintFloat(L("Wing%d drag", i), -w->GetForce().z);
  }
  const RCar* ahead = race ? race->GetCarAhead(car) : nullptr;
  const RCar* behind = race ? race->GetCarBehind(car) : nullptr;
  const DVector3& p = car->GetBody()->position;
  // The first pass is the car ahead and the second the one behind. Without a neighbour the pass
  // prints "-" and 0, which keeps the number of rows the same.
  for (int k = 0; k < 2; k++) {
    const RCar* other = k == 0 ? ahead : behind;
    const char* label = k == 0 ? "Car in front" : "Car in rear";
    if (other)
      Row(label, "%s, %.2f m", other->GetCarName(),
          static_cast<double>((other->GetBody()->position - p).Length()));
    else
      tvStatsPrintString(label, "-");
    // Asks the other car's body for its draft at this car's position, not at its own.
    tvStatsPrintFloat("Draft influence at center", other ? other->GetBody()->GetDraftAheadAt(p) : 0);
  }
  const int timelines = track ? track->GetTimeLineCount() : 0;
  tvStatsPrintInt("Timelines", timelines);
  const int lap = scene->GetCurLap(car);
  // A negative lap has no splits, so the rows for the single timelines are left out.
  if (lap >= 0)
    for (int i = 0; i < timelines; i++)
      tvStatsPrintInt(L("time at timeline%d", i), scene->GetSplitOf(car->GetIndex(), lap, i));
}

void PageSurface(const RCar* car) {
  const int n4 = Wheels4(car);
  for (int i = 0; i < n4; i++) {
    const RGroundSurface* s = car->GetWheel(i)->GetSurface().surface;
    // Tells only whether a surface was found under the wheel, not what kind it is.
    tvStatsPrintString(L("surf%d", i), s ? "road" : "---");
  }
  // Null for a car without wheels as well as for a wheel 0 without a surface; the two rows below
  // then print 0.
  const RGroundSurface* s0 = car->GetWheelCount() > 0 ? car->GetWheel(0)->GetSurface().surface : nullptr;
  tvStatsPrintFloat("frictionFactor0", s0 ? s0->frictionFactor : 0);
  tvStatsPrintFloat("rollingRestFactor0", s0 ? s0->rollingResistanceFactor : 0);
  // The BC rows take their angle from the track's banking and slope, the WC rows from the car's
  // own roll and nose direction.
  tvStatsPrintFloat("Car roll BC (deg)", car->GetTrackBanking() * kDeg);
  tvStatsPrintFloat("Car roll WC (deg)", car->GetRoll() * kDeg);
  tvStatsPrintFloat("Car Pitch BC (deg)", car->GetTrackSlope() * kDeg);
  const DVector3 fwd = car->GetBody()->BodyDirToWorld(DVector3(0, 0, 1));
  // The height of a unit forward vector is the sine of the pitch: a y of 0.5 is 30 degrees.
  // Rounding can push y slightly past 1, where asin would return NaN, so it is clamped first.
  tvStatsPrintFloat("Car Pitch WC (deg)", std::asin(std::fmax(-1.0f, std::fmin(1.0f, fwd.y))) * kDeg);
  for (int i = 0; i < n4; i++)
    tvStatsPrintFloat(L("surfY%d", i), car->GetWheel(i)->GetSurface().point.y);
  for (int i = 0; i < n4; i++) {
    const RGroundSurface* s = car->GetWheel(i)->GetSurface().surface;
    // Needs a surface whose roadNode is not negative; a wheel on another surface, or on none,
    // prints 0.
    tvStatsPrintInt(L("On spline %d", i), s && s->roadNode >= 0 ? 1 : 0);
  }
  if (car->GetWheelCount() > 0) {
    const DVector3& nrm = car->GetWheel(0)->GetSurface().normal;
    tvStatsPrintFloat("w0 nrm.x", nrm.x);
    tvStatsPrintFloat("w0 nrm.y", nrm.y);
    tvStatsPrintFloat("w0 nrm.z", nrm.z);
  }
  tvStatsPrintVector("Nullpoint", car->GetBody()->position);
  for (int i = 0; i < car->GetWheelCount(); i++) {
    const RWheel* w = car->GetWheel(i);
    tvStatsPrintFloat(L("camber%d (deg)", i), w->camber * kDeg);
    tvStatsPrintFloat(L("surfDistance%d (m)", i), w->GetPenetration());
    // Like camber, toe is held in radians and shown in degrees.
    tvStatsPrintFloat(L("toe%d (deg)", i), w->toe * kDeg);
  }
}

void PageControls(const RCar* car) {
  RManager* m = M();
  tvStatsPrintString("Car name", car->GetCarName());
  RControllerEngine* e = m->GetControllerEngine();
  if (e) {
    tvStatsPrintInt("Safety", e->GetSafety());
    for (int i = 0; i < RControllerEngine::kControls; i++) {
      const RControl* c = e->GetControl(i);
      // Skips a control the engine does not have; the others keep their names, which come from the
      // index.
      if (!c) continue;
      char row[256];
      // A control may have no controller; its name is then left empty while the value and raw
      // value are still shown.
      std::snprintf(row, sizeof row, "Ctl %s (%s): %.2f (raw %.2f)", RControllerEngine::GetControlName(i),
                    c->GetController() ? c->GetController()->GetName().cstr() : "",
                    static_cast<double>(c->GetValue()), static_cast<double>(c->GetRaw()));
      // This row has no label of its own, so it bypasses tvStatsPrintString() and passes the
      // shared pen's y directly, with a copy of x.
      int x = S().x;
      tvStatsLine(row, &S().y, &x, 15);
    }
  }
  const REngine* engine = car->GetEngine();
  // The engine's throttle and the car's throttle control are read from different places, so this
  // row and the next can differ.
  tvStatsPrintFloat("Actual throttle at valve%", engine ? engine->GetThrottle() * 100 : 0);
  tvStatsPrintFloat("Actual throttle%", car->GetControls().throttle * 100);
  tvStatsPrintFloat("Actual brake%", car->GetBrakes() * 100);
  tvStatsPrintFloat("Actual horn", car->GetControls().horn);
  tvStatsPrintFloat("Actual clutch%", car->GetDriveLine() ? car->GetDriveLine()->GetClutchApplication() * 100 : 0);
  // Enabled comes from a flag and active from a separate query, so a system that is switched on
  // but not acting shows 1 and then 0. The ABS rows below work in the same way.
  tvStatsPrintInt("TC enabled", engine && (engine->GetEngineFlags() & REngine::TRACTION_CONTROL) ? 1 : 0);
  tvStatsPrintInt("TC active", engine && engine->IsTractionControlActive() ? 1 : 0);
  tvStatsPrintInt("ABS enabled", (car->GetFlags() & RCar::ABS_ON) ? 1 : 0);
  tvStatsPrintInt("ABS active", car->IsAbsActive() ? 1 : 0);
  tvStatsPrintInt("ASL enabled", (car->GetFlags() & RCar::ASL_ON) ? 1 : 0);
  tvStatsPrintInt("ASL active", 0);
  // The offset belongs to a car's camera, so the row appears only in car camera mode, and only
  // when the car has a current camera.
  if (M()->GetScene()->GetCamMode() == RScene::CAM_MODE_CAR)
    if (const RCamera* cam = car->GetCurrentCamera())
      Row("Camera offset", "%.2f %.2f %.2f\n", static_cast<double>(cam->offset.x),
          static_cast<double>(cam->offset.y), static_cast<double>(cam->offset.z));
  tvStatsPrintFloat("Steering ratio", car->GetSteeringWheel() ? car->GetSteeringWheel()->GetRatio() : 0);
  tvStatsPrintString("PMD_LS enabled", "0");
}

// Needs no car: its rows come from the network, the race and the scene's list of cars. Without a
// network the first rows print 0 or an empty name, and the cars are still listed.
void PageNetwork() {
  RManager* m = M();
  RNetwork* net = m->GetNetwork();
  tvStatsPrintInt("Enabled", net && net->IsEnabled() ? 1 : 0);
  tvStatsPrintString("Server", net ? net->GetServerName().cstr() : "");
  tvStatsPrintInt("IsServer", net && net->IsServer() ? 1 : 0);
  // Tests for a client object, while the row above asks the network itself.
  tvStatsPrintInt("IsClient", net && net->GetClient() ? 1 : 0);
  tvStatsPrintInt("This machine's ID", net ? net->GetOwnClientId() : 0);
  tvStatsPrintInt("Port", net ? net->GetPort() : 0);
  RScene* scene = m->GetScene();
  tvStatsPrintInt("Cars", scene->GetCarCount());
  for (int i = 0; i < scene->GetCarCount(); i++) {
    const RCar* c = scene->GetCar(i);
    const unsigned f = c->GetFlags();
    // The grid position is -1 without a race. The AI, network and pace flags are reduced to 0 or
    // 1, and an empty driver name or cid is replaced by a marker so that the gap shows in the row.
    Row(L("Car%d", i), "client %d, objID %d, car %s, gridpos %d, isAI %d, isNetwork %d, isPace %d, driver %s, cid %s, level %d",
        0, 0, c->GetCarName(), m->GetRace() ? m->GetRace()->GetGridPosition(c) : -1, (f & RCar::AI_DRIVEN) ? 1 : 0,
        (f & RCar::NETWORK_CAR) ? 1 : 0, (f & RCar::PACE_CAR) ? 1 : 0,
        c->GetDriverName()[0] ? c->GetDriverName() : "<no driver>",
        c->GetCustomerId()[0] ? c->GetCustomerId() : "<no_cid>", c->GetRaceLevel());
  }
}

void PageProfile() {
  RManager* m = M();
  RProfile* p = m->GetProfile();
  // Called before the rows below read the percentages.
  if (p) p->Charge();
  // The number is the index handed to GetPercentage(). The rows stand in display order, not in
  // index order, so a new row needs its own index and not its place in the list.
  static const std::pair<const char*, int> kRows[] = {
      {"CPU% physics", 0},       {"CPU% AI", 12},          {"CPU% CD:wheels-splines", 1},
      {"CPU% CD:wheels-track", 2}, {"CPU% CD:car-track", 3}, {"CPU% CD:car-car", 4},
      {"CPU% CD:car-objects", 5}, {"CPU% graphics", 6},     {"CPU% swap", 7},
      {"CPU% controls", 9},      {"CPU% external hardware", 11}, {"CPU% events", 8},
      {"CPU% network", 13},      {"CPU% other", 10}};
  for (const auto& r : kRows)
    tvStatsPrintFloat(r.first, p ? p->GetPercentage(r.second) : 0);
  WorldScene* ws = m->GetWorldScene();
  // Null without a world scene, a renderer or its statistics. That leaves out the whole block
  // below, the FPS limits and the camera included, while the track rows at the end still appear.
  const WorldRenderer::Statistics* rs = ws && ws->GetRenderer() ? ws->GetRenderer()->GetStatistics() : nullptr;
  if (rs) {
    // Three indices make one triangle, so 30000 indices are 10000 triangles.
    tvStatsPrintInt("Renderer: triangles drawn", rs->indices / 3);
    tvStatsPrintInt("Renderer OpenGL draw calls", rs->drawCalls);
    // The sum of the two rows that follow.
    tvStatsPrintInt("Renderer blocks drawn", rs->blocksSourceOne + rs->blocksOther);
    tvStatsPrintInt("Renderer blocks: opaque", rs->blocksSourceOne);
    tvStatsPrintInt("Renderer blocks: transparent", rs->blocksOther);
    tvStatsPrintInt("Renderer desired FPS", ws->GetDetailController().GetDesiredFPS());
    tvStatsPrintFloat("Renderer throttler detail", ws->GetDetailFactor());
    tvStatsPrintFloat("Min FPS", m->GetMinFPS());
    tvStatsPrintFloat("Max FPS", m->GetMaxFPS());
    if (const DCamera* cam = ws->GetCamera()) {
      DVector3 from;
      cam->GetFrom(from);
      Row("Camera pos", "%.3f %.3f %.3f", static_cast<double>(from.x), static_cast<double>(from.y),
          static_cast<double>(from.z));
    }
  }
  RTrack* track = m->GetScene()->GetTrack();
  tvStatsPrintString("Track", track ? track->GetName().cstr() : "");
  tvStatsPrintFloat("Track length", track ? track->GetTrackLength() : 0);
}

void PageSuspension(const RCar* car) {
  for (int i = 0; i < car->GetWheelCount(); i++) {
    const RSuspension* s = car->GetSuspension(i);
    // A wheel without a suspension is skipped, and the labels keep the wheel's index: if 1 is
    // missing, S0 is followed by S2.
    if (!s) continue;
    tvStatsPrintFloat(L("S%d Length", i), s->length);
    tvStatsPrintFloat(L("S%d spring force", i), s->springForce);
    tvStatsPrintFloat(L("S%d bumpstop force", i), s->bumpStopForce);
    tvStatsPrintFloat(L("S%d reboundstop force", i), s->reboundStopForce);
    tvStatsPrintFloat(L("S%d ARB force", i), s->arbForce);
    tvStatsPrintFloat(L("S%d pitch-jacking force", i), s->pitchForce);
    tvStatsPrintFloat(L("S%d roll-jacking force", i), s->rollForce);
    Row(L("S%d damper", i), "vel %.3f force %.3f", static_cast<double>(s->velocity),
        static_cast<double>(s->damperForce));
    tvStatsPrintString(L("S%d bump func", i), RSuspension::GetDampingFunctionName(s->bumpFunction));
    tvStatsPrintString(L("S%d rebound func", i), RSuspension::GetDampingFunctionName(s->reboundFunction));
  }
}

// Sub-page 0 covers the clutch, engine, gearbox, fuel and differentials; any other value shows the
// AI driver and its opponents. The engine, driveline and gearbox may each be null, and their rows
// then print 0 instead of disappearing.
void PageDriveline(const RCar* car, int sub) {
  const REngine* e = car->GetEngine();
  const RDriveLine* dl = car->GetDriveLine();
  const RGearBox* box = car->GetGearBox();
  if (sub == 0) {
    tvStatsPrintInt("Car index", car->GetIndex());
    tvStatsPrintFloat("Clutch%", dl ? dl->GetClutchApplication() * 100 : 0);
    tvStatsPrintInt("Engine stalled", e && (e->GetEngineFlags() & REngine::STALLED) ? 1 : 0);
    tvStatsPrintFloat("Clutch torque", dl ? dl->GetClutchTorque() : 0);
    const float rotV = e ? e->GetRotationalVelocity() : 0;
    // Radians per second to turns per minute: 628.3 is 100 turns a second, or 6000 RPM.
    tvStatsPrintFloat("Engine RPM", rotV / 6.283185307179586f * 60);
    tvStatsPrintFloat("Engine autoClutch RPM", e ? e->GetAutoClutchRPM() : 0);
    tvStatsPrintFloat("Engine rotV", rotV);
    tvStatsPrintFloat("Engine reaction torque (buggy)", e ? e->GetTorqueReaction() : 0);
    tvStatsPrintFloat("Engine maxTorque", e ? e->GetMaxTorque() * e->GetTorqueFactor() : 0);
    tvStatsPrintFloat("Engine maxTorqueFactor", e ? e->GetTorqueFactor() : 0);
    const float rpm = e ? e->GetRPM() : 0;
    // Drive and braking torque are both asked at the present RPM, so they frame what the engine
    // can give at this moment.
    tvStatsPrintFloat("Engine rpm maxT", e ? e->GetDriveTorque(rpm) : 0);
    tvStatsPrintFloat("Engine rpm minT", e ? e->GetBrakingTorque(rpm) : 0);
    const float boxV = box ? box->GetRotationalVelocity() : 0;
    // The gearbox speed times the gear ratio, for comparison with "Engine rotV": 100 at a ratio of
    // 3 gives 300.
    tvStatsPrintFloat("Matching gearbox rotV", box ? boxV * box->GetGearRatio() : 0);
    tvStatsPrintFloat("Pure gearbox rotV", boxV);
    tvStatsPrintFloat("Velocity tach", car->GetDrivelineSpeed());
    tvStatsPrintFloat("Velocity WC", car->GetBody()->velocity.Length());
    const RFuelModel& f = car->GetFuel();
    // rof serves as the fuel's density in kg per cubic metre and turns mass into litres: 37.5 kg
    // at 750 is 50 L. A value of zero or less is replaced by 1000, at which a kilogram is a litre.
    const float rho = f.rof > 0 ? f.rof : 1000;
    Row("Fueltank", "%.3f L (max %.1f L)", static_cast<double>(f.fuel * 1000 / rho),
        static_cast<double>(f.capacity * 1000 / rho));
    Row("Fuel consumption", "%.1f (avg %.1f)", static_cast<double>(f.consumption),
        static_cast<double>(f.averageConsumption));
    for (int d = 0; d < car->GetDifferentialCount(); d++) {
      const RDifferential* diff = car->GetDifferential(d);
      // An empty slot prints nothing. The labels carry no index, so a car with several
      // differentials repeats the same block of rows.
      if (!diff) continue;
      tvStatsPrintString("Diff type", diff->GetTypeName());
      tvStatsPrintFloat("Diff power ratio", diff->GetPowerRatio());
      tvStatsPrintFloat("Diff coast ratio", diff->GetCoastRatio());
      tvStatsPrintFloat("Diff preload (Nm)", diff->GetPreload());
      tvStatsPrintFloat("Diff lockTorque", diff->GetLockingTorque());
      tvStatsPrintFloat("Diff driveshaft friction", diff->GetFriction());
      tvStatsPrintFloat("Diff torque bias ratio", diff->GetTorqueRatio());
      tvStatsPrintFloat("Diff torque in", diff->GetTorqueIn());
      // Both outputs are turned in sign for display, which leaves their ratio as it was.
      const float out0 = -diff->GetTorqueOut(0), out1 = -diff->GetTorqueOut(1);
      tvStatsPrintFloat("Diff torque out0", out0);
      tvStatsPrintFloat("Diff torque out1", out1);
      float ratio = 0;
      if (std::fabs(out0) > kEps) {
        ratio = out1 / out0;
        // For outputs of the same sign this gives the larger over the smaller: 200 and 100 make
        // 0.5, which becomes 2. A ratio near zero is not inverted, and with out0 near zero the row
        // keeps its 0.
        if (ratio < 1 && std::fabs(ratio) > kEps) ratio = 1 / ratio;
      }
      tvStatsPrintFloat("Diff torque out ratio", ratio);
      tvStatsPrintFloat("Diff locking torque", diff->GetLockingTorque());
      tvStatsPrintInt("Diff locked", diff->GetBrakeLocked());
      const RWheel* w0 = diff->GetWheel(0);
      const RWheel* w1 = diff->GetWheel(1);
      // An output without a wheel counts as standing still.
      const float v0 = w0 ? w0->GetRotationalVelocity() : 0, v1 = w1 ? w1->GetRotationalVelocity() : 0;
      const float shaft = diff->GetRotationalVelocity(), mean = diff->GetMeanOutputVelocity();
      tvStatsPrintFloat("Diff wheel vel difference", v1 - v0);
      tvStatsPrintFloat("Diff shaft rotVel", shaft);
      tvStatsPrintFloat("Diff wheel0 rotVel", v0);
      tvStatsPrintFloat("Diff wheel1 rotVel", v1);
      tvStatsPrintFloat("Diff output avg rotVel", mean);
      // A differential's case turns at the mean of its two outputs, so wheels at 48 and 52 with a
      // shaft at 50 give 0.
      tvStatsPrintFloat("Diff velDiff (should be ~0)", mean - shaft);
    }
    // The row reads wheels 0 to 3 in one go, so it needs at least four.
    if (car->GetWheelCount() > 3)
      Row("Wheel rotV", "%.3f %.3f %.3f %.3f", static_cast<double>(car->GetWheel(0)->GetRotationalVelocity()),
          static_cast<double>(car->GetWheel(1)->GetRotationalVelocity()),
          static_cast<double>(car->GetWheel(2)->GetRotationalVelocity()),
          static_cast<double>(car->GetWheel(3)->GetRotationalVelocity()));
    tvStatsPrintFloat("Car gripFactor", car->GetGripFactor());
    return;
  }
  const bool ai = (car->GetFlags() & RCar::AI_DRIVEN) != 0;
  tvStatsPrintInt("AI enabled", ai ? 1 : 0);
  // The cast gives null for any other kind of scene host; there is then no robot, and the AI rows
  // are left out.
  auto* host = dynamic_cast<RManagerSceneHost*>(M()->GetSceneHost());
  const RRobot* robot = host ? host->GetRobot(car) : nullptr;
  // Depends on the robot alone, not on the AI flag, so a car that has a robot shows these rows
  // even while "AI enabled" is 0.
  if (robot) {
    tvStatsPrintString("AI state", RRobot::GetStateName(robot->GetState()));
    tvStatsPrintString("AI substate", RRobot::GetSubstateName(robot->GetSubstate()));
    tvStatsPrintFloat("AI performance", car->GetAIPerformance());
    tvStatsPrintFloat("Last U", robot->GetLastU());
    tvStatsPrintFloat("Last Vel", robot->GetLastSpeed());
    tvStatsPrintFloat("Current U", robot->GetUActual());
    // The current speed is the car's own; the last, future and desired speeds around it are the
    // robot's.
    tvStatsPrintFloat("Current Vel", car->GetSpeed());
    tvStatsPrintFloat("Future U", robot->GetNextU());
    tvStatsPrintFloat("Future Vel", robot->GetNextSpeed());
    tvStatsPrintFloat("Desired vel", robot->GetTargetSpeed());
    tvStatsPrintFloat("Desired steer", robot->GetSteerTarget());
  }
  tvStatsPrintFloat("This car long. distance", car->GetRaceDistance());
  tvStatsPrintInt("Is Pace car", (car->GetFlags() & RCar::PACE_CAR) ? 1 : 0);
  const RScene* scene = M()->GetScene();
  // A scene without a pace car leaves out both rows.
  if (const RCar* pace = scene->GetPaceCar()) {
    tvStatsPrintFloat("Pace car long. distance", pace->GetRaceDistance());
    tvStatsPrintInt("Is Pacing", (pace->GetFlags() & RCar::PACE_CAR_ACTIVE) ? 1 : 0);
  }
  // The opponent rows need the robot as well as the AI flag.
  if (!ai || !robot) return;
  // Low lateral position is the left edge of the road.
  const RRobotOpponent* front = robot->GetThreat();
  const RRobotOpponent* sides[] = {front, robot->GetLowSideCar(), robot->GetHighSideCar()};
  const char* const labels[] = {"OppFront#", "OppLeft#", "OppRight#"};
  // Prints the opponent's car index, or -1 when that side has no opponent or its entry has no car.
  for (int i = 0; i < 3; i++)
    tvStatsPrintInt(labels[i], sides[i] && sides[i]->car ? sides[i]->car->GetIndex() : -1);
  // What follows describes the car in front alone, so the page ends here without one.
  if (!front || !front->car) return;
  tvStatsPrintFloat("OppFront dlat", front->lateralGap);
  tvStatsPrintFloat("Opp. dlon", front->trackGap);
  tvStatsPrintFloat("Opp. distance", front->distance);
  tvStatsPrintFloat("Opp. relative vel", front->closingSpeed);
  tvStatsPrintFloat("Opp. velocity", front->car->GetBody()->velocity.Length());
  tvStatsPrintFloat("Opp. time to impact", front->timeToReach);
}

void PageTelemetry(RCar* car) {
  RManager* m = M();
  // Comes before any of the car's values are read below, so that the rows use the recalculated
  // state.
  car->CalcDerivedState();
  RSimThread* st = m->GetSimThread();
  tvStatsPrintInt("Physics async", 0);
  tvStatsPrintInt("Physics external", car->GetPhysicsPlugin() ? 1 : 0);
  tvStatsPrintInt("Physics iteration", st ? st->GetStepCount() : 0);
  const float mass = car->GetMass();
  const float g = car->GetGravity();
  const float aLat = car->GetAcceleration().x, aLon = car->GetAcceleration().z;
  // The distance of the centre of gravity from the origin as a positive number, whichever side of
  // it the centre lies on.
  const float h = car->GetCG().y < 0 ? -car->GetCG().y : car->GetCG().y;
  // A wheelbase or track width near zero is replaced by 1, which keeps the divisions below
  // defined. This L hides the label function L() for the rest of the page, so the rows here use
  // fixed labels.
  const float L = car->GetWheelBase() > kEps ? car->GetWheelBase() : 1;
  const float T = car->GetTrackWidth() > kEps ? car->GetTrackWidth() : 1;
  const float Sf = car->GetStaticLoadFront(), Sr = car->GetStaticLoadRear();
  const float Wf = car->GetLoadFront(), Wr = car->GetLoadRear();
  const float Wl = car->GetLoadLeft(), Wrr = car->GetLoadRight();
  // Load that moves between the axles, mass * acceleration * height / wheelbase: 1000 kg at 5 m/s2
  // with a height of 0.5 m and a wheelbase of 2.5 m gives 1000 N. Forward acceleration takes it
  // from the front and adds it to the rear; under braking the value is negative and the load moves
  // forward.
  const float transfer = mass * aLon * h / L;
  const float mg = mass * g;
  // Acceleration in multiples of the car's gravity; without gravity both rows print 0.
  tvStatsPrintFloat("Lateral G-forces at CG", g > 0 ? aLat / g : 0);
  tvStatsPrintFloat("Longitudinal G-forces at CG", g > 0 ? aLon / g : 0);
  tvStatsPrintFloat("Avg'd actual CG height", h);
  // Entry 0 is the front axle and 1 the rear. Sums and counts are kept for each axle, so a wheel
  // without a suspension does not pull the average down.
  float rc[2] = {0, 0};
  int rcCount[2] = {0, 0};
  for (int i = 0; i < car->GetWheelCount(); i++) {
    const RWheel* w = car->GetWheel(i);
    const RSuspension* s = car->GetSuspension(i);
    if (!s) continue;
    const int axle = IsFront(car, i) ? 0 : 1;
    rc[axle] += s->length + w->offset.y - s->position.y + s->rollCenter.y;
    rcCount[axle]++;
  }
  // An axle without any suspension has no average, so its row is left out.
  if (rcCount[0]) tvStatsPrintFloat("Avg'd actual RC height front", rc[0] / static_cast<float>(rcCount[0]));
  if (rcCount[1]) tvStatsPrintFloat("Avg'd actual RC height rear", rc[1] / static_cast<float>(rcCount[1]));
  float wheelMass = 0;
  // Each mass is multiplied by g, so the sum is a weight in spite of its name: four wheels of 20
  // kg at 9.81 make 784.8 N. That allows it to be taken from the static loads below.
  for (int i = 0; i < car->GetWheelCount(); i++)
    wheelMass += car->GetWheel(i)->GetMass() * g;
  tvStatsPrintFloat("Sprung weight", Sf + Sr - wheelMass);
  tvStatsPrintFloat("Theor. static weight at front", Sf);
  tvStatsPrintFloat("Theor. static weight at rear", Sr);
  tvStatsPrintFloat("Theor. weight at front", Sf - transfer);
  tvStatsPrintFloat("Theor. weight at rear", Sr + transfer);
  tvStatsPrintFloat("Actual weight at front", Wf);
  tvStatsPrintFloat("Actual weight at rear", Wr);
  tvStatsPrintFloat("Theor. weight transfer at front", -transfer);
  tvStatsPrintFloat("Theor. weight transfer at rear", transfer);
  // The present load less the static one, to set against the theoretical rows above.
  tvStatsPrintFloat("Actual weight transfer at front", Wf - Sf);
  tvStatsPrintFloat("Actual weight transfer at rear", Wr - Sr);
  float springFront = 0, springRear = 0;
  // Front and rear go by index here, wheels 0 and 1 against 2 and 3, and not by position as in
  // IsFront(). Wheels past the fourth are left out.
  for (int i = 0; i < car->GetWheelCount() && i < 4; i++)
    if (const RSuspension* s = car->GetSuspension(i)) (i < 2 ? springFront : springRear) += s->springForce;
  tvStatsPrintFloat("Spring vertical force at front", springFront);
  tvStatsPrintFloat("Spring vertical force at rear", springRear);
  tvStatsPrintFloat("Theor. weight% at front", mg > kEps ? (Sf - transfer) * 100 / mg : 0);
  // With no load on either axle, as when the car is in the air, 100 stands in for a division by
  // zero.
  tvStatsPrintFloat("Actual weight% at front", Wf + Wr < kEps ? 100 : Wf * 100 / (Wf + Wr));
  // The same formula as for the axles, but over the track width. With a weight of 10000 N and a
  // transfer of 1000 N the left side should carry 4000 N, or 40%, and the right side 6000 N.
  const float latTransfer = mass * aLat * h / T;
  tvStatsPrintFloat("Theor. lateral weight% (left)", mg > kEps ? (mg / 2 - latTransfer) * 100 / mg : 0);
  tvStatsPrintFloat("Actual lateral weight% at left", Wl + Wrr < kEps ? 100 : Wl * 100 / (Wl + Wrr));
  tvStatsPrintFloat("Theor. lateral weight (left)", mg / 2 - latTransfer);
  // The measured load of the left side less the theoretical one; near 0 the two agree.
  tvStatsPrintFloat("Actual lateral weight diff (left)", Wl - (mg / 2 - latTransfer));
  tvStatsPrintFloat("Theor. lateral weight (right)", latTransfer + mg / 2);
  tvStatsPrintFloat("Actual lateral weight diff (right)", Wrr - (latTransfer + mg / 2));
  tvStatsPrintFloat("Theoretical weight of car", mg);
  // Rises above 0 when the tyres carry more than the car weighs, and falls below it when they
  // carry less.
  tvStatsPrintFloat("Actual weight difference (load)", Wf + Wr - mg);
  float brakeFront = 0, brakeRear = 0, forceFront = 0, forceRear = 0;
  for (int i = 0; i < car->GetWheelCount(); i++) {
    const RWheel* w = car->GetWheel(i);
    // The torque the wheel can brake with after its factor; this gives the configured balance,
    // while brakeForce gives the balance at this moment.
    const float t = w->maxBraking * w->brakingFactor;
    const bool front = IsFront(car, i);
    (front ? brakeFront : brakeRear) += t;
    (front ? forceFront : forceRear) += std::fabs(w->brakeForce);
  }
  tvStatsPrintFloat("Max braking torque at front", brakeFront);
  tvStatsPrintFloat("Max braking torque at rear", brakeRear);
  const float sum = brakeFront + brakeRear;
  // Front torque of 3000 and rear torque of 2000 give 60. A car without any braking torque prints
  // 100.
  tvStatsPrintFloat("Ini-dictacted braking bias% (front)", std::fabs(sum) <= kEps ? 100 : brakeFront * 100 / sum);
  float actual = 0;
  // Compares squares to avoid a root: 0.01 is a speed of 0.1 m/s. A slower car prints 0, and a
  // faster one without any brake force prints 100.
  if (car->GetBody()->velocity.SquaredLength() >= 0.01f)
    actual = forceFront + forceRear < kEps ? 100 : forceFront * 100 / (forceFront + forceRear);
  tvStatsPrintFloat("Actual braking bias% at front", actual);
  const DVector3 fwd = car->GetBody()->BodyDirToWorld(DVector3(0, 0, 1));
  tvStatsPrintFloat("Pitch (deg)", std::asin(std::fmax(-1.0f, std::fmin(1.0f, fwd.y))) * kDeg);
  tvStatsPrintFloat("Under/oversteer", car->CalcUndersteer());
  tvStatsPrintFloat("Odometer", car->GetOdometer());
}

}  // namespace

void tvStatsSetPage(int page, int subPage) {
  Stats& s = S();
  // Both ends are allowed, and 0 shows no page. The page is settled first because the limit for
  // the sub-page depends on it.
  s.page = Clamp(page, 0, kStatsPages);
  // The highest index allowed: page 1 has two sub-pages, so a request for 5 ends at 1. Page 0 has
  // none, which makes this -1.
  const int most = tvStatsSubPageCount(s.page) - 1;
  // A page without sub-pages, and a request at or below zero, gives sub-page 0.
  s.subPage = Clamp(subPage < most ? subPage : most, 0, kStatsPages);
}

int tvStatsSelectPage(int page) {
  Stats& s = S();
  page = Clamp(page, 0, kStatsPages);
  // Choosing the page already shown flips between sub-pages 0 and 1, and another page starts at 0:
  // Ctrl+1 pressed twice from page 0 shows "Tires 1/2" and then "Tires 2/2".
  s.subPage = page == s.page ? s.subPage ^ 1 : 0;
  s.page = page;
  return page;
}

// Returns true when the key belongs to the overlay, so that the caller can stop passing it on.
bool tvStatsKey(int key) {
  Stats& s = S();
  if (key == (kKeyCtrl | 'I')) {
    // The nine pages and the empty page 0 make ten steps: after 9 comes 0.
    s.page = (s.page + 1) % (kStatsPages + 1);
    return true;
  }
  // The digits have consecutive codes and the Ctrl bit lies clear of them, so one range test
  // covers all ten, and the difference to Ctrl+0 is the page.
  if (key >= (kKeyCtrl | '0') && key <= (kKeyCtrl | '9')) {
    tvStatsSelectPage(key - (kKeyCtrl | '0'));
    return true;
  }
  if (key == (kKeyCtrl | 'F')) {
    s.flags ^= 1;
    // Called when the FPS row is switched on, not when it is switched off.
    if ((s.flags & 1) && M()) M()->ResetFPS();
    return true;
  }
  if (key == (kKeyCtrl | 'G')) {
    s.flags ^= 2;
    return true;
  }
  return false;
}

int tvStatsGetPage() { return S().page; }
int tvStatsGetSubPage() { return S().subPage; }
int tvStatsGetFlags() { return S().flags; }

// Null for page 0 and for numbers past the last page, so test the result before printing it.
const char* tvStatsPageTitle(int page) {
  return page >= 1 && page <= kStatsPages ? kPages[page - 1].title : nullptr;
}
int tvStatsSubPageCount(int page) {
  // A page outside the table has 0 sub-pages, which tvStatsSetPage() turns into sub-page 0.
  return page >= 1 && page <= kStatsPages ? kPages[page - 1].subPages : 0;
}

void tvStatsSetup() {
  Stats& s = S();
  // tvStatsPaint() calls this on each pass, so the work must end here once it has been done.
  if (s.initialised) return;
  RManager* m = M();
  const QInfo* ini = m ? m->GetMainIni() : nullptr;
  // An existing font is kept, and its scale is not read again.
  if (!s.font) {
    if (QCurrentApp() && QCurrentApp()->GetShell() && QCurrentApp()->GetShell()->GetCanvas())
      QCurrentApp()->GetShell()->GetCanvas()->Select();
    s.font = std::make_unique<DTexFont>("data/fonts/din14");
    // The scale also enters the row step in tvStatsLine(), so letter size and row height change
    // together.
    s.scale = ini ? ini->GetFloat("stats.scale", 0.0f) : 0.0f;
    s.font->SetScale(tvScaleSizeX(1.0f) * s.scale, tvScaleY(1.0f) * s.scale);
  }
  s.flags = 0;
  // Without the setting, or without a main ini, the FPS row is off and the gear row below is on.
  // Flags changed by keys before this point are overwritten.
  if (ini && ini->GetInt("stats.fps", 0) != 0) s.flags |= 1;
  if (!ini || ini->GetInt("stats.show_gear", 1) != 0) s.flags |= 2;
  s.initialised = true;
}

// The page, sink and replay hook survive. With the mark cleared, the next paint loads the font
// again and takes the flags from the ini anew.
void tvStatsShutdown() {
  Stats& s = S();
  s.font.reset();
  s.initialised = false;
}

// Returns the step by which it has lowered *y; *x is read but not changed.
int tvStatsLine(const char* text, int* y, int* x, float lineHeight) {
  Stats& s = S();
  // Comes before the font test, so the sink receives the text even when nothing can be drawn.
  if (s.sink) s.sink(text);
  if (s.font && s.font->IsLoaded() && QCurrentGLContext()) {
    // The dark copy goes first, one pixel to the right and one down, so that the light text lies
    // over it as if it cast a shadow.
    s.font->SetColor(QColor(64, 64, 64, 255));
    s.font->Paint(text, static_cast<float>(*x + 1), static_cast<float>(*y - 1));
    s.font->SetColor(QColor(255, 255, 180, 255));
    s.font->Paint(text, static_cast<float>(*x), static_cast<float>(*y));
  }
  // Worked out even when nothing was drawn, which keeps the pen the same with and without a font.
  // The cast drops the fraction: 18.75 moves the pen by 18.
  const int step = static_cast<int>(tvScaleY(lineHeight) * s.scale);
  *y -= step;
  return step;
}

// Leaves a gap without sending an empty line to the sink.
void tvStatsSkip(int* y, float lineHeight) {
  *y -= static_cast<int>(tvScaleY(lineHeight) * S().scale);
}

void tvStatsPrintString(const char* label, const char* text) {
  char buf[1024];
  // A longer row is cut at the buffer.
  if (std::snprintf(buf, sizeof buf, "%s: %s", label, text) < 0) return;
  tvStatsLine(buf, &S().y, &S().x, 15);
}
void tvStatsPrintInt(const char* label, int value) {
  char buf[1024];
  std::snprintf(buf, sizeof buf, "%s: %d", label, value);
  tvStatsLine(buf, &S().y, &S().x, 15);
}
void tvStatsPrintFloat(const char* label, float value) {
  char buf[1024];
  std::snprintf(buf, sizeof buf, "%s: %.3f", label, static_cast<double>(value));
  tvStatsLine(buf, &S().y, &S().x, 15);
}
void tvStatsPrintVector(const char* label, const DVector3& v) {
  char buf[1024];
  std::snprintf(buf, sizeof buf, "%s: (%.3f, %.3f, %.3f)", label, static_cast<double>(v.x),
                static_cast<double>(v.y), static_cast<double>(v.z));
  tvStatsLine(buf, &S().y, &S().x, 15);
}
void tvStatsPrintFloat2(const char* label, float a, float b) {
  char buf[1024];
  std::snprintf(buf, sizeof buf, "%s: %.3f %.3f", label, static_cast<double>(a), static_cast<double>(b));
  tvStatsLine(buf, &S().y, &S().x, 15);
}

void tvStatsPaintPage(int page, int subPage) {
  RManager* m = M();
  RScene* scene = m ? m->GetScene() : nullptr;
  RCar* car = scene ? scene->GetFocusCar() : nullptr;
  // The page functions use the car and its body without testing them, so both must be settled
  // here.
  if (!car || !car->GetBody()) return;
  // The cases are the page numbers, one above the index in kPages. Page 0 and unknown numbers
  // print nothing.
  switch (page) {
    case 1: PageTires(car, subPage); break;
    case 2: PageTiming(car); break;
    case 3: PageSurface(car); break;
    case 4: PageControls(car); break;
    case 5: PageNetwork(); break;
    case 6: PageProfile(); break;
    case 7: PageSuspension(car); break;
    case 8: PageDriveline(car, subPage); break;
    case 9: PageTelemetry(car); break;
    default: break;
  }
}

void tvStatsPaint() {
  tvStatsSetup();
  Stats& s = S();
  RManager* m = M();
  RScene* scene = m ? m->GetScene() : nullptr;
  RCar* car = scene ? scene->GetFocusCar() : nullptr;
  // Without a focus car nothing is painted, not even the notice or the FPS row.
  if (!car) return;
  s.x = static_cast<int>(tvScaleSizeX(8));
  // y counts upwards from the bottom edge, so the first row lies 18 scaled units below the top.
  s.y = static_cast<int>(static_cast<float>(WindowHeight()) - tvScaleY(18));
  // These states are not put back, so anything drawn after the overlay has to set its own culling,
  // blending and texture mode.
  glDisable(GL_CULL_FACE);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  glDisable(GL_BLEND);
  // A running replay wins over a pause. The hook may be null and is tested before the call.
  const char* notice = s.replayRunning && s.replayRunning() ? "REPLAY" : (m->IsPaused() ? "PAUSED" : nullptr);
  if (notice) {
    // The notice is painted at the first row's height without moving the pen, so the rows below it
    // stay where they are.
    if (s.sink) s.sink(notice);
    if (s.font && s.font->IsLoaded() && QCurrentGLContext())
      s.font->Paint(notice, static_cast<float>(WindowWidth() / 2 - 50), static_cast<float>(s.y));
  }
  if (s.flags & 1) {
    char buf[64];
    const WorldScene* ws = m->GetWorldScene();
    DFPS* fps = ws ? ws->GetFPSCounter() : nullptr;
    // Prints 0 when there is no world scene or no counter.
    std::snprintf(buf, sizeof buf, "%s: %.3f", "FPS", fps ? static_cast<double>(fps->GetFPS()) : 0.0);
    tvStatsLine(buf, &s.y, &s.x, 15);
  }
  if (s.flags & 2) {
    const RGearBox* box = car->GetGearBox();
    tvStatsPrintString("Gear", box ? RGearBox::GetGearName(box->GetGear()) : "");
  }
  // A fixed gap of 10 pixels above the page, independent of the window and the text scale.
  s.y -= 10;
  if (s.page != 0) {
    char title[128];
    const int subs = tvStatsSubPageCount(s.page);
    if (subs > 1)
      std::snprintf(title, sizeof title, "%s %d/%d", tvStatsPageTitle(s.page), s.subPage + 1, subs);
    else
      std::snprintf(title, sizeof title, "%s", tvStatsPageTitle(s.page));
    const int x = s.x;
    // A row height of 0 leaves the pen in place, so that the second strike lands on the same line.
    tvStatsLine(title, &s.y, &s.x, 0);
    // Struck twice, one pixel apart; only the first goes to the line sink.
    auto sink = std::move(s.sink);
    // A moved-from std::function may still hold something, so it is emptied explicitly; otherwise
    // the title could reach the sink twice.
    s.sink = nullptr;
    s.x = x + 1;
    tvStatsLine(title, &s.y, &s.x, 25);
    // The sink and x go back before the page is printed, or its rows would miss the sink and start
    // one pixel too far to the right.
    s.sink = std::move(sink);
    s.x = x;
    tvStatsPaintPage(s.page, s.subPage);
  }
}

// Takes the place of any earlier sink; an empty function turns the forwarding off.
void tvStatsSetLineSink(std::function<void(const char* text)> sink) {
  S().sink = std::move(sink);
}

// A null hook is allowed and means that no replay is reported.
void tvStatsSetReplayHook(bool (*running)()) {
  S().replayRunning = running;
}
