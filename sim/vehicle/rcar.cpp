/*
 * Builds a simulated car from the ini files of its folder, steps its forces each simulation
 * millisecond and derives the values that displays, AI and timing read. Setup creates the parts
 * and Load fills them, so a new car does nothing useful until Load has returned true. In a running
 * session SetControls hands the inputs to the parts, Step computes forces through a plug-in or the
 * built-in chain, the world update moves the body, and PostStep reads the result back. The parts
 * are linked by raw pointers while the car owns them, which is why creation, linking and
 * destruction keep a fixed order. wheelCount, wingCount and differentialCount bound the loops over
 * the part arrays.
 */
#include "sim/vehicle/rcar.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "naxo/core/qdebug.h"
#include "naxo/core/qsystem.h"
#include "sim/vehicle/rambexinterface.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcamera.h"
#include "sim/vehicle/rcarhost.h"
#include "sim/vehicle/rcarpartfactory.h"
#include "sim/vehicle/rdifferential.h"
#include "sim/vehicle/rdriveline.h"
#include "sim/vehicle/rengine.h"
#include "sim/vehicle/rgearbox.h"
#include "sim/vehicle/rpartialphysics.h"
#include "sim/vehicle/rphysicsplugin.h"
#include "sim/vehicle/rsteeringwheel.h"
#include "sim/vehicle/rsuspension.h"
#include "sim/vehicle/rwheel.h"
#include "sim/vehicle/rwing.h"
#include "sim/vehicle/rwipers.h"
#include "zq/camera/ddirector.h"
#include "zq/camera/drail.h"

namespace {

constexpr float kTwoPi = 6.28318530718f;

}  // namespace

// A host or factory passed in stays the caller's and must outlive the car; for null the car makes
// and owns a default one. The constructor runs Setup but not Load, so the caller has to call Load
// and look at its result.
RCar::RCar(const char* folder, unsigned flags, RCarHost* carHost,
           const RCarPartFactory* partFactory)
    : host(carHost), factory(partFactory) {
  if (!host) {
    ownHost = std::make_unique<RCarHost>();
    host = ownHost.get();
  }
  if (!factory) {
    ownFactory = std::make_unique<RCarPartFactory>();
    factory = ownFactory.get();
  }
  index = host->GetCarCount();
  qdbg("RCar ctor (%s)\n", folder ? folder : "");
  folderName = folder;
  Setup(flags);
}

RCar::~RCar() {
  Destroy();
}

// The gate for names that come from outside before they are put into a path: the car folder,
// reference.car, the setup name and the plug-in name.
bool RCar::IsSafeFolderName(const char* name) {
  return QIsPlainName(name);
}

// Accepts 1 to 32 ASCII letters, digits and underscores; null and empty are refused. "gt_40"
// passes, "gt-40" stops at the dash. The length is checked after the loop, from the characters
// counted there.
bool RCar::IsValidID(const char* id) {
  if (!id || !*id) return false;
  int n = 0;
  for (const char* p = id; *p; p++, n++) {
    const char c = *p;
    const bool ok =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return n <= 32;
}

// Zeroes what a run accumulates. The part counts go to zero as well, so loops over wheels, wings
// and differentials do nothing until Load sets them again. A next send time of 0 lets the first
// full step send the car's state at once.
void RCar::ClearState() {
  acceleration = rotAcceleration = prevAcceleration = DVector3();
  loadFront = loadRear = rideHeight = slipFront = slipRear = loadLeft = loadRight = 0;
  speed = ffValue = prevSpeed = prevFFValue = 0;
  odometer = lastX = lastY = lastZ = 0;
  penalty = raceFlags = 0;
  raceLevel = 0;
  lapDistance = raceDistance = prevRaceDistance = trackLength = 0;
  trackNode = 0;
  noWheelTimer.Clear();
  offRoadTimer.Clear();
  noVelocityTimer.Clear();
  carAhead = carBehind = nullptr;
  wheelCount = wingCount = differentialCount = 0;
  tyreLanes.Clear();
  netState.nextSendTime = 0;
}

// Brings the car to its unloaded state: defaults, the resolved car directory, and a fresh set of
// parts. folderName must be set before the call, and old parts must have gone through Destroy, as
// Reload does.
void RCar::Setup(unsigned flags) {
  carFlags = flags;
  skin = 1;
  headlights = 0;
  ClearState();
  clientId = networkId = -1;
  carControls.Clear();
  absActive = aslActive = 0;
  const QInfo* mainIni = host->GetMainIni();
  ffFilter = RFilter();
  ffFilter.SetDamping(mainIni ? mainIni->GetFloat("ini.ff_damping", 0) : 0.0f);
  carId = "unknown_id";
  flashLights = RBlinker();
  for (RPID& p : pid)
    p.Set(1, 0, 0.05f);
  fuel = std::make_unique<RFuelModel>(50.0f);
  // A refused name leaves carDir at the bare cars folder, and Load returns false on this flag
  // before it opens a file there.
  badFolderName = !IsSafeFolderName(folderName.cstr());
  if (badFolderName) qwarn("RCar: bad car folder name '%s'", folderName.cstr());
  char path[512];
  std::snprintf(path, sizeof path, "data/cars/%s", badFolderName ? "" : folderName.cstr());
  carDir = path;
  // A reference.ini lets a folder borrow another car's files under its own skin. Folder "a" with
  // reference.car=b and reference.skin=3 gives carDir "data/cars/b" and skin 3, while folderName
  // stays "a". The reference is followed one step: a reference.ini in "b" is not read.
  std::snprintf(path, sizeof path, "%s/reference.ini", carDir.cstr());
  if (!badFolderName && QFileExists(path)) {
    QInfo ref(path, QInfo::QUIET);
    qstring refCar;
    ref.GetString("reference.car", &refCar, "");
    if (IsSafeFolderName(refCar.cstr())) {
      std::snprintf(path, sizeof path, "data/cars/%s", refCar.cstr());
      carDir = path;
      skin = ref.GetInt("reference.skin", 0);
      qlog("Reference.ini found; skinned car in '%s' (skin=%d)\n", carDir.cstr(), skin);
    } else {
      qwarn("RCar: reference.car '%s' is not a car folder name; ignored", refCar.cstr());
    }
  }
  debugSettings = RCarDebugSettings();
  debugSettings.Load(host->GetMainIni());
  frictionCircleWarned = false;

  physicsInterface = std::make_unique<RAmbexInterface>(this);

  driveLine = factory->CreateDriveLine(this);
  engine = factory->CreateEngine(this);
  gearbox = factory->CreateGearBox(this);
  body = factory->CreateBody(this);
  steer = factory->CreateSteeringWheel(this);
  // Every slot up to kMaxWheels gets its parts here, before the ini tells how many wheels the car
  // has. The suspension comes first because the wheel is given a pointer to it.
  for (int i = 0; i < kMaxWheels; i++) {
    suspension[i] = factory->CreateSuspension(this, i);
    wheel[i] = factory->CreateWheel(this);
    wheel[i]->SetSuspension(suspension[i].get());
    wheel[i]->SetIndex(i);
  }
  // The rail takes plain pointers to the zq cameras, which the RCameras own. They are added in
  // index order, so a camera's index in the director is also its index in cameras;
  // GetCurrentCamera relies on that.
  cameraRail = std::make_unique<DRail>();
  for (int i = 0; i < kMaxCameras; i++) {
    cameras[i] = std::make_unique<RCamera>(this);
    cameras[i]->SetIndex(i);
    cameraRail->AddCamera(cameras[i]->GetZQCamera());
  }
  director = std::make_unique<DDirector>();
  director->AddRail(cameraRail.get());
  director->SetCamera(cameraRail.get(), 0);
}

// Releases users before what they point to: the director before its rail, the rail before the
// cameras, differentials before wheels, wheels before suspensions. Changing the order leaves raw
// pointers to freed parts during the teardown.
void RCar::Destroy() {
  director.reset();
  cameraRail.reset();
  for (auto& c : cameras)
    c.reset();
  physicsPlugin.reset();
  for (auto& d : differential)
    d.reset();
  for (int i = 0; i < kMaxWheels; i++) {
    wheel[i].reset();
    suspension[i].reset();
  }
  steer.reset();
  for (auto& w : wing)
    w.reset();
  wingCount = 0;
  wipers.reset();
  body.reset();
  gearbox.reset();
  engine.reset();
  driveLine.reset();
  // infoSecondary points to the car.ini that hangs below the setup file in info, so it is cleared
  // before info frees both.
  infoSecondary = nullptr;
  info.reset();
  differentialCount = 0;
}

// Rebuilds the car in place; a null folder reloads the same one. The network ids and flags are
// saved first because Setup overwrites them. The result of Load is not passed on.
void RCar::Reload(const char* folder) {
  qmsg("Reloading car.\n");
  const int keepClient = clientId, keepNetwork = networkId;
  const unsigned keepFlags = carFlags;
  Destroy();
  if (folder) folderName = folder;
  Setup(keepFlags);
  Load();
  clientId = keepClient;
  networkId = keepNetwork;
}

// Returns false for a refused folder name, a missing car.ini, a bad id or a version that is too
// old; the car is then only partly filled. The order matters further down: suspensions before
// wheels, wheels before the tyre lanes, and the driveline tree before its inertias and the static
// loads. Reload runs Setup first, which is what sets differentialCount back to zero.
bool RCar::Load() {
  qlog("Loading car '%s'", folderName.cstr());
  tyreLanes.Clear();  // the wheels' tyres may change below; built again once they are loaded
  loadSerial = host->NextCarLoadSerial();
  if (badFolderName) return false;
  char path[512];
  std::snprintf(path, sizeof path, "%s/%s", carDir.cstr(), "car.ini");
  if (!QFileExists(path)) {
    qwarn("Can't find car.ini for '%s' (file '%s' not found)", folderName.cstr(), path);
    return false;
  }
  const QInfo* mainIni = host->GetMainIni();
  int openFlags = 0;
  if (mainIni && mainIni->GetBool("dev.note_ini_fallback", false))
    openFlags |= QInfo::REPORT_FALLBACK;
  auto carIni = std::make_unique<QInfo>(path, openFlags);
  // The default car lies beside the car's own directory and supplies the keys that car.ini leaves
  // out.
  std::snprintf(path, sizeof path, "%s/../default/%s", carDir.cstr(), "car.ini");
  if (!QFileExists(path)) qfatal("No data/cars/default.ini found (for default car parameters)");
  carIni->SetFallback(new QInfo(path));
  info.reset();
  infoSecondary = nullptr;
  // With a setup the lookup chain has three levels: setup file, car.ini, default car. A setupName
  // of "wet.ini" loses its extension and becomes setup/wet.ini. If that file does not exist,
  // car.ini stays on top and infoSecondary stays null.
  if (setupName.IsNotEmpty() && IsSafeFolderName(setupName.cstr())) {
    qstring setupBase(setupName);
    setupBase.CutExtension();
    std::snprintf(path, sizeof path, "%s/setup/%s.ini", carDir.cstr(), setupBase.cstr());
    if (QFileExists(path)) {
      auto setupIni = std::make_unique<QInfo>(path, openFlags);
      // Taken before release() gives the car.ini away to the setup file as its fallback;
      // afterwards carIni is empty.
      infoSecondary = carIni.get();
      setupIni->SetFallback(carIni.release());
      info = std::move(setupIni);
    }
  }
  if (!info) info = std::move(carIni);
  const QInfo* in = info.get();

  in->GetString("car.name", &carName, "");
  cg = DVector3(in->GetFloat("car.cg.x", 0), in->GetFloat("car.cg.y", 0.5f),
                in->GetFloat("car.cg.z", 0));
  body->SetCentreOfMass(cg);
  ffFactor = in->GetFloat("car.ff_factor", 1.0f);
  accFactor = in->GetFloat("car.acc_factor", 1.0f);
  gripFactor = in->GetFloat("car.grip_factor", 1.0f);
  effectiveGrip = gripFactor;

  // Read with an empty default, so a car without car.id fails the check below instead of keeping
  // the "unknown_id" from Setup.
  in->GetString("car.id", &carId, "");
  if (!IsValidID(carId.cstr())) {
    qwarn("Car '%s' has bad ID (%s)", carName.cstr(), carId.cstr());
    return false;
  }
  // The comparison runs from the left, character by character, so numbers inside a version sort by
  // size only when they have the same number of digits: "050b10" comes before "050b6".
  in->GetString("car.version", &version, "");
  // Byte order, not the string type's case-folding order: "050B6" is older than "050b6".
  if (std::strcmp(version.cstr(), kMinVersion) < 0) {
    qwarn("Car '%s' is incompatible with this Tovik version (car=%s, need %s)", carName.cstr(),
          version.cstr(), kMinVersion);
    return false;
  }
  qstring physics;
  in->GetString("car.physics", &physics, "");
  // A car that names a plug-in still uses the built-in physics unless the main ini sets
  // ambex.enable; having no main ini counts as disabled.
  if (physics.IsNotEmpty()) {
    if (mainIni && mainIni->GetBool("ambex.enable", false)) {
      qmsg("Loading physics '%s'\n", physics.cstr());
      qlog("Ambex: loading physics '%s'", physics.cstr());
      if (host->IsTrackEditor())
        qerr(
            "Ambex version 25-3-2010; halfway between v1.0 and v2.0! Wheels working, steer "
            "reversed/radians etc.");
      LoadPhysicsPlugin(physics.cstr());
      // The link's debug keys are the car's plug-in settings.
      physicsInterface->LoadFlags(in);
    } else {
      qlog("Ambex: skipping physics plugin loading (%s) because ambex.enable=0", physics.cstr());
    }
  }

  partialPhysics = std::make_unique<RPartialPhysics>(this);
  partialPhysics->Load(in);
  // The pointer itself is the switch: PreStep, Step and PostStep test it for null, so an object
  // that loaded nothing must not stay.
  if (!partialPhysics->IsLoaded()) partialPhysics.reset();

  gearbox->Load(in);
  engine->Load(in, "engine");
  body->Load(in, "body");

  understeerCorrect = in->GetFloat("ai.understeer_correct", 99999.0f);
  oversteerCorrect = in->GetFloat("ai.oversteer_correct", 99999.0f);
  aiGripFactor = in->GetFloat("ai.grip_factor", 1.0f);
  aiMaxVelocity = in->GetFloat("ai.max_velocity", 50.0f);

  // Settled before the suspensions and wheels load, since this count bounds their arrays from here
  // on. A value of 0 or -2 becomes 4, and one above kMaxWheels is cut to it.
  wheelCount = in->GetInt("car.wheels", 4);
  if (wheelCount > kMaxWheels) {
    qwarn("RCar: wheels=%d, but max=%d", wheelCount, kMaxWheels);
    wheelCount = kMaxWheels;
  }
  if (wheelCount < 1) {
    // A car without wheels falls through the world.
    qwarn("RCar: car.wheels (%d) in '%s' must be at least 1; using 4", wheelCount, in->GetPath());
    wheelCount = 4;
  }
  char group[64];
  for (int i = 0; i < wheelCount; i++) {
    std::snprintf(group, sizeof group, "susp%d", i);
    suspension[i]->Load(in, group);
  }
  // Each suspension has one anti-roll partner, so more bars than wheels cannot be meant.
  const int arbCount = in->GetIntInRange("antirollbar.count", 0, 0, kMaxWheels);
  // A bar links two suspensions both ways with the same stiffness k, so each end can see the
  // other's travel. An index outside 0 to wheelCount - 1 drops that bar and the loop goes on with
  // the next.
  for (int a = 0; a < arbCount; a++) {
    std::snprintf(path, sizeof path, "antirollbar.arb%d.susp_left", a);
    const int left = in->GetInt(path, 0);
    std::snprintf(path, sizeof path, "antirollbar.arb%d.susp_right", a);
    const int right = in->GetInt(path, 0);
    std::snprintf(path, sizeof path, "antirollbar.arb%d.k", a);
    const float k = in->GetFloat(path, 0);
    if (left < 0 || left >= wheelCount) {
      qwarn("Out of range left suspension (%d) in antirollbar %d; arb ignored", left, a);
    } else if (right < 0 || right >= wheelCount) {
      qwarn("Out of range right suspension (%d) in antirollbar %d; arb ignored", right, a);
    } else {
      suspension[left]->SetAntiRollPartner(suspension[right].get(), k);
      suspension[right]->SetAntiRollPartner(suspension[left].get(), k);
    }
  }
  const int flash = in->GetInt("animation.flash_lights", 0);
  // Lit and dark times are equal. Step advances the blinker by 1 per millisecond, so the ini value
  // is in milliseconds: 250 means 250 on and 250 off.
  flashLights.onTime = flashLights.offTime = flash;
  wingCount = in->GetInt("aero.wings", 0);
  if (wingCount > kMaxWings) {
    qwarn("RCar: too many wings defined (%d, max=%d)", wingCount, kMaxWings);
    wingCount = kMaxWings;
  }
  if (wingCount < 0) wingCount = 0;
  for (int w = 0; w < wingCount; w++) {
    wing[w] = std::make_unique<RWing>(this);
    std::snprintf(group, sizeof group, "aero.wing%d", w);
    wing[w]->Load(in, group, host->GetAirDensity());
  }
  wipers = std::make_unique<RWipers>();
  wipers->Load(in, "wipers");
  shadowWidth = in->GetFloat("car.shadow.width", 0);
  shadowLength = in->GetFloat("car.shadow.length", 0);
  shadowOffsetZ = in->GetFloat("car.shadow.offset_z", 0);

  absMaxRatio = in->GetFloat("abs.max_velocity_ratio", 1.1f);
  absMinRatio = in->GetFloat("abs.min_velocity_ratio", 1.0f);
  absMinVelocity = in->GetFloat("abs.min_velocity", 0.0f);
  // Either side can switch ABS on: the car through its own ini or the driver through the main ini.
  // The flag is only set here, not cleared.
  if (in->GetInt("abs.enable", 0) != 0 || (mainIni && mainIni->GetBool("assist.abs", false)))
    carFlags |= ABS_ON;
  absBrakingFactor = in->GetFloat("abs.braking_factor", 0.5f);
  if (mainIni && mainIni->GetBool("assist.asl", false)) carFlags |= ASL_ON;

  for (int i = 0; i < wheelCount; i++) {
    wheel[i]->SetSuspension(suspension[i].get());
    wheel[i]->SetIndex(i);
    std::snprintf(group, sizeof group, "wheel%d", i);
    wheel[i]->Load(in, group);
    suspension[i]->SetWheel(wheel[i].get());
  }
  // A separate pass, so that it starts once every wheel is loaded and linked to its suspension in
  // both directions.
  for (int i = 0; i < wheelCount; i++)
    wheel[i]->DetermineDamping();
  // The lanes work on a full group of tyres. With fewer wheels they stay unbuilt, PreStep sees
  // that through IsBuilt, and no tyre is deferred to them.
  if (wheelCount >= RPacejkaLanes::kLanes) {
    RPacejka* tyres[RPacejkaLanes::kLanes];
    for (int i = 0; i < RPacejkaLanes::kLanes; i++)
      tyres[i] = wheel[i]->GetPacejka();
    tyreLanes.Build(tyres);
  }
  steer->Load(in, "steer");

  blipThrottle = in->GetFloat("engine.shifting.blip_throttle", 0.0f);
  if (blipThrottle > 0) carFlags |= BLIP_THROTTLE;
  // Throttle cut on shifting is on unless the ini says 0, whereas the automatic clutch below must
  // be asked for.
  if (in->GetInt("engine.shifting.cut_throttle", 1) != 0) carFlags |= CUT_THROTTLE;
  if (in->GetInt("engine.autoclutch", 0) == 1 ||
      (mainIni && mainIni->GetBool("assist.auto_clutch", false)))
    carFlags |= AUTO_CLUTCH;

  driveLine->Load(in);
  fuel = std::make_unique<RFuelModel>(50.0f);
  fuel->Load(info.get(), "fuel");
  // A debug brake setting in thousandths: 500 presses the brakes by half until SetControls
  // overwrites it.
  if (mainIni)
    carControls.brakes = static_cast<float>(mainIni->GetInt("dbg_controls.brakes", 0)) * 0.001f;

  // Extent: without a body model the box spans the wheels.
  float lowest = 0;
  float radiusMax = 0;
  // Finds the wheels' lowest point and widest reach. A suspension at x 0.8, y -0.1, z 1.5 with
  // rest length 0.3 and wheel radius 0.3 has its bottom at -0.7 and reaches 1.7 + 0.3 = 2.0, so
  // all three extents become sqrt(4 + 0.49), about 2.12.
  for (int i = 0; i < wheelCount; i++) {
    const RSuspension* s = suspension[i].get();
    const float bottom = s->position.y - s->restLength - wheel[i]->GetRadius();
    if (bottom < lowest) lowest = bottom;
    const float r = std::sqrt(s->position.x * s->position.x + s->position.z * s->position.z) +
                    wheel[i]->GetRadius();
    if (r > radiusMax) radiusMax = r;
  }
  const float boxRadius = std::sqrt(radiusMax * radiusMax + lowest * lowest);
  extent[0] = extent[1] = extent[2] = boxRadius;

  // Builds the tree along which torque and inertia pass: engine, gearbox, differential 0, wheels.
  // The differentials must have been added by now. A side whose wheel index was refused in
  // AddDifferential has a null wheel and gets no child.
  driveLine->SetRoot(engine.get());
  engine->SetDriveLine(driveLine.get());
  engine->AddChild(gearbox.get());
  driveLine->SetGearBox(gearbox.get());
  driveLine->SetDifferentialCount(differentialCount);
  if (differentialCount > 0) {
    gearbox->AddChild(differential[0].get());
    for (int d = 0; d < differentialCount; d++) {
      if (differential[d]->GetWheel(0)) differential[d]->AddChild(differential[d]->GetWheel(0));
      if (differential[d]->GetWheel(1)) differential[d]->AddChild(differential[d]->GetWheel(1));
    }
  }
  // Needs the finished tree. The part before the clutch is computed here once;
  // UpdateDriveLineInertias covers the ratios and the part behind it.
  driveLine->CalcPreClutchInertia();
  UpdateDriveLineInertias();
  CalcStaticProperties();
  ApplyRaceLevel();
  for (auto& c : cameras)
    c->Load(in);
  return true;
}

RCamera* RCar::GetCamera(int i) const {
  return i >= 0 && i < kMaxCameras ? cameras[i].get() : nullptr;
}

// Null after Destroy, and while the director has no current camera.
RCamera* RCar::GetCurrentCamera() const {
  if (!director) return nullptr;
  const int i = director->GetCurrentCameraIndex();
  return director->GetCurrentCamera() ? GetCamera(i) : nullptr;
}

// Hands the new differential to the caller without registering it; it becomes part of the car
// through AddDifferential.
std::unique_ptr<RDifferential> RCar::CreateDifferential() {
  return factory->CreateDifferential(this);
}

// Takes ownership; when the array is full, the differential is destroyed on return. The outputs
// are checked against wheelCount, so the wheels must be counted first. With 4 wheels, output index
// 4 is refused and that side stays unlinked, but the differential is still kept.
void RCar::AddDifferential(std::unique_ptr<RDifferential> diff) {
  if (differentialCount >= kMaxDifferentials) {
    qwarn("RCar::AddDifferential(); maximum (%d) exceeded", kMaxDifferentials);
    return;
  }
  RDifferential* d = diff.get();
  differential[differentialCount] = std::move(diff);
  for (int side = 0; side < 2; side++) {
    const int w = d->GetOutputWheelIndex(side);
    if (w < 0 || w >= wheelCount) {
      qwarn("Differential bad wheel index (%d, max %d)", w, wheelCount);
      continue;
    }
    d->SetWheel(side, wheel[w].get());
    wheel[w]->SetDifferential(d, side);
  }
  d->SetEngine(engine.get());
  differentialCount++;
}

// Does nothing until Load has given the driveline its root, so an early call is harmless. The
// ratios are computed first, as the inertias seen through the gears depend on them.
void RCar::UpdateDriveLineInertias() {
  if (!driveLine || !driveLine->GetRoot()) return;
  driveLine->CalcCumulativeRatios();
  driveLine->CalcEffectiveInertias();
  driveLine->CalcPostClutchInertia();
}

float RCar::GetMassWithoutWheels() const {
  return body->GetMass() + engine->GetMass();
}

float RCar::GetMass() const {
  float m = GetMassWithoutWheels();
  for (int i = 0; i < wheelCount; i++)
    m += wheel[i]->GetMass();
  return m;
}

// Gives the body the mass of the whole car, then splits the weight without wheels over the axles
// by the lever rule. With g 10, 1300 kg, the front axle 1.2 m and the rear 1.4 m from the centre
// of gravity, the front carries 13000 * 1.4 / 2.6 = 7000 N and the rear 6000 N.
void RCar::CalcStaticProperties() {
  const float total = GetMass();
  body->totalMass = total;
  body->SetMass(total, body->inertia.x, body->inertia.y, body->inertia.z);
  staticLoadFront = staticLoadRear = 0;
  if (wheelCount == 6)
    qlog("6-wheel cars are a special case; make sure wheel2/3 are at the full rear");
  // Other wheel counts leave with both static loads at zero and with wheel base, track width and
  // grip limits as they were before the call.
  if (wheelCount != 4 && wheelCount != 6) {
    qwarn(
        "Static properties of car (front/rear weight distr.) not supported for cars with less/more "
        "than 4 wheels");
    return;
  }
  distFront = std::fabs(suspension[0]->position.z - cg.z);
  distRear = std::fabs(suspension[2]->position.z - cg.z);
  wheelBase = distFront + distRear;
  // Keeps the divisions below finite when both axles lie at the centre of gravity.
  if (wheelBase < 0.00001f) wheelBase = 0.00001f;
  trackWidth = std::fabs(suspension[0]->position.x - suspension[1]->position.x);
  const float g = GetGravity();
  const float m = GetMassWithoutWheels();
  staticLoadFront = g * m * distRear / wheelBase;
  staticLoadRear = g * m * distFront / wheelBase;
  float lat = 0, lon = 0;
  for (int i = 0; i < wheelCount; i++) {
    const float w = g * wheel[i]->GetMass();
    // A wheel's own weight rests on its own axle, so it skips the lever rule. Positive z is the
    // front throughout this code; exactly 0 counts as rear.
    if (suspension[i]->position.z > 0)
      staticLoadFront += w;
    else
      staticLoadRear += w;
    lat += wheel[i]->GetPacejka()->GetLatFriction();
    lon += wheel[i]->GetPacejka()->GetLongFriction();
  }
  // An acceleration limit from the mean friction coefficient: with g 10 and a mean of 1.5 it is 10
  // * 1.5 * 0.8 = 12 m/s2.
  maxLatGrip = g * (lat / static_cast<float>(wheelCount)) * 0.8f;
  maxLongGrip = g * (lon / static_cast<float>(wheelCount)) * 0.8f;
}

void RCar::SetCG(const DVector3& v) {
  cg = v;
  CalcStaticProperties();
}

// ABS counts as braking because SetControls sets the brakes to 0 while ABS releases them; without
// it the brake lights would go out at those moments.
bool RCar::IsBraking() const {
  return GetBrakes() > 0.1f || IsAbsActive();
}

// The flashing lights show only while the headlights are on, and a hidden car shows neither them
// nor brake lights. Gear 1 is reverse here, not the first forward gear.
RCar::LightState RCar::GetLightState() const {
  LightState l;
  const bool hidden = (carFlags & HIDDEN) != 0;
  const bool flash = flashLights.IsLit();
  if (!hidden && headlights) {
    l.headlights = true;
    l.flashLights = flash;
    l.projectedLight = true;
  }
  l.brakeLights = IsBraking() && !hidden;
  l.reverseLights = gearbox && gearbox->GetGear() == 1;
  return l;
}

RCar::SimpleShadow RCar::ComputeSimpleShadow() const {
  SimpleShadow sh;
  DVector3 ground[4];
  int n = 0;
  for (int i = 0; i < wheelCount && i < 4; i++) {
    const RWheel* w = wheel[i].get();
    // Stops at the first wheel off the ground, so the points found belong to wheels 0 to n - 1
    // without a gap. With wheel 3 in the air there are three points and a shadow; with wheel 1 in
    // the air there is one point and none.
    if (w->GetPenetration() >= 0.999f) break;
    ground[n++] = w->contactWorld;
  }
  // The plane and the axes need wheels 0, 1 and 2 on the ground; a car on three wheels gets
  // its shadow centred between them (the centre is the mean of the points found).
  if (n < 3) return sh;
  DVector3 c;
  for (int i = 0; i < n; i++)
    c += ground[i];
  c *= 1.0f / static_cast<float>(n);
  // f points from wheel 2 forward to wheel 0, s across from wheel 1 to wheel 0. The length tests
  // keep coinciding contact points from being normalized as zero vectors.
  DVector3 f = ground[0] - ground[2];
  DVector3 s = ground[0] - ground[1];
  if (f.SquaredLength() > 0) f.Normalize();
  if (s.SquaredLength() > 0) s.Normalize();
  const DVector3 e1 = ground[2] - ground[0], e2 = ground[1] - ground[0];
  // The cross product of two edges of the contact triangle. Its sign depends on the wheel layout,
  // so it is turned below to point upwards.
  sh.planeNormal =
      DVector3(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x);
  if (sh.planeNormal.SquaredLength() > 0) sh.planeNormal.Normalize();
  if (sh.planeNormal.y < 0) sh.planeNormal = sh.planeNormal * -1.0f;
  sh.planePoint = ground[0];
  sh.hasPlane = true;
  const float hl = shadowLength / 2, hw = shadowWidth / 2;
  // The corners run round the rectangle: front at +s, front at -s, rear at -s, rear at +s. A
  // length of 4 with offset 0.5 puts the front edge 2.5 ahead of the centre and the rear edge 1.5
  // behind it.
  sh.corner[0] = c + f * (shadowOffsetZ + hl) + s * hw;
  sh.corner[1] = c + f * (shadowOffsetZ + hl) - s * hw;
  sh.corner[2] = c + f * (shadowOffsetZ - hl) - s * hw;
  sh.corner[3] = c + f * (shadowOffsetZ - hl) + s * hw;
  return sh;
}

// Road speed as the gearbox sees it, which differs from the car's speed when the wheels slip. 300
// rad/s at a cumulative ratio of 10 with a wheel radius of 0.3 gives 9 m/s. It uses wheel 2, a
// rear wheel, when there is one; a ratio of 0 returns 0 instead of dividing.
float RCar::GetDrivelineSpeed() const {
  const RWheel* w = wheelCount >= 3 ? wheel[2].get() : wheel[0].get();
  const RDriveLineComp* first = gearbox->GetChild(0);
  const float cum = first ? first->GetCumulativeRatio() : 1.0f;
  if (cum == 0) return 0;
  return gearbox->GetRotationalVelocity() / cum * w->GetRadius();
}

// Sums the steered wheels, whether or not they touch the ground; aligningMoment in
// CalcDerivedState instead sums all wheels in contact.
float RCar::GetSteeringTorque() const {
  float t = 0;
  for (int i = 0; i < wheelCount; i++)
    if (wheel[i]->IsSteering()) t += wheel[i]->aligningTorque;
  return t;
}

void RCar::SetPosition(const DVector3& p) {
  body->SetPosition(p);
}
// Sets the stored field as well as calling the body's setter, so readers of body->velocity such as
// CalcDerivedState see the new value.
void RCar::SetVelocity(const DVector3& v) {
  body->velocity = v;
  body->SetVelocity(v);
}
void RCar::SetAngularVelocity(const DVector3& v) {
  body->angularVelocity = v;
  body->SetRotVelocity(v);
}
void RCar::SetRotation(const DQuat& q) {
  DMatrix3 m;
  m.FromQuat(q);
  body->SetOrientation(m);
}
void RCar::SetOrientation(const DMatrix3& m) {
  body->SetOrientation(m);
}
DVector3 RCar::BodyToWorld(const DVector3& p) const {
  return body->BodyToWorld(p);
}
DVector3 RCar::BodyDirToWorld(const DVector3& d) const {
  return body->BodyDirToWorld(d);
}
DVector3 RCar::WorldDirToBody(const DVector3& d) const {
  return body->WorldDirToBody(d);
}

void RCar::ResetWheels() {
  for (int i = 0; i < wheelCount; i++)
    wheel[i]->PreStep();
}

void RCar::Scale(float f) {
  body->Scale(f);
  for (int i = 0; i < wheelCount; i++) {
    wheel[i]->Scale(f);
    suspension[i]->Scale(f);
  }
}

// True on the first call after Setup and false from then on, so the caller can print its warning
// once.
bool RCar::WarnFrictionCircleOnce() {
  if (frictionCircleWarned) return false;
  frictionCircleWarned = true;
  return true;
}

// Copies the inputs, then overrides them by race state: before the start the clutch and brakes are
// held at 1 and the throttle is capped, and without an active race or after the finish the
// throttle is 0. These overrides must precede the calls that pass the values to the parts.
void RCar::SetControls(const RCarControls& c) {
  carControls = c;
  if (!host->IsRaceRunning()) {
    carControls.clutch = 1;
    const float limit = host->GetPreStartThrottleLimit();
    if (carControls.throttle > limit) carControls.throttle = limit;
    carControls.brakes = 1;
  }
  if (!host->IsRaceActive() || (carFlags & FINISHED)) carControls.throttle = 0;
  // The parts take whole thousandths: a steer input of -0.25 is passed as -250.
  steer->SetInput(static_cast<int>(carControls.steer * 1000.0f));
  driveLine->SetControls(static_cast<int>(carControls.clutch * 1000.0f),
                         static_cast<int>(carControls.handbrake * 1000.0f));
  gearbox->ProcessShifting();
  engine->SetThrottle(static_cast<int>(carControls.throttle * 1000.0f));
  // The speed limiter needs the track's AI line; without one it does not act.
  aslActive = 0;
  if ((carFlags & AI_DRIVEN) || (carFlags & ABS_ON)) {
    // ABS switches with hysteresis so that it does not chatter around one limit. With the default
    // ratios 1.1 and 1.0, a rear to front ratio of 1.15 turns it on and the brakes go to 0; at
    // 1.05 it stays on; at 1.0 it turns off. Releasing the pedal or slowing to absMinVelocity
    // resets it.
    if (speed * speed > absMinVelocity * absMinVelocity && carControls.brakes > 0) {
      const float r = GetRearFrontSpeedRatio(absMaxRatio);
      if (absActive) {
        if (r <= absMinRatio) absActive = 0;
      } else if (r > absMaxRatio) {
        absActive = 1;
      }
      if (absActive) carControls.brakes = 0;
    } else {
      absActive = 0;
    }
  }
}

float RCar::GetRearFrontSpeedRatio(float fallback) const {
  float f = 0, r = 0;
  for (int i = 0; i < wheelCount; i++) {
    if (suspension[i]->position.z > 0)
      f += wheel[i]->GetSpin();
    else
      r += wheel[i]->GetSpin();
  }
  return std::fabs(f) > 0.00001f ? r / f : fallback + 1;
}

// Scales the steering wheel's angle to each wheel's own lock: half of the steering lock turns a
// wheel with lock 0.5 by 0.25. A steering lock near zero returns early, as it is the divisor.
void RCar::ApplySteering() {
  const float steerLock = steer->GetLock();
  if (steerLock < 0.00001f) return;
  for (int i = 0; i < wheelCount; i++) {
    if (!wheel[i]->IsSteering()) continue;
    wheel[i]->SetSteering(steer->GetAngle() * wheel[i]->GetLock() / steerLock);
  }
}

// One simulation millisecond, with three paths: a multiview slave runs just PreStep, a network car
// takes the received state and turns its wheels, and other cars compute their forces. The body's
// new pose from the world update is read later, in PostStep.
void RCar::Step() {
  if (host->IsMultiviewSlave()) {
    PreStep();
    return;
  }
  flashLights.Update(1);
  if (carFlags & NETWORK_CAR) {
    netState.Apply(this);
    for (int i = 0; i < wheelCount; i++)
      wheel[i]->Integrate();
    if (host->IsNetworkServer()) body->ProfileMarks();
    return;
  }
  // Values that hold for the whole step are read once, so the parts work from the same figures.
  // inStep is set after they are filled and cleared when the forces are done.
  stepFrame.up = ReadUp();
  stepFrame.ground = host->GetGround();
  stepFrame.gravity = host->GetGravity();
  stepFrame.weatherGrip = host->GetWeatherGrip();
  stepFrame.ambientTemperature = host->GetAmbientTemperature();
  inStep = true;
  // Must come before PreStep, which evaluates the tyres and so needs this step's steering angles.
  ApplySteering();
  PreStep();
  if (physicsPlugin) {
    physicsInterface->FillInput(&physicsInput);
    const int linkFlags = physicsInterface->GetFlags();
    if (linkFlags & RAmbexInterface::DEBUG_INPUT) physicsInterface->PrintInput(physicsInput);
    physicsPlugin->Step(&physicsInput, &physicsOutput);
    char text[RPhysicsPlugin::kErrorSize];
    int shown = 0;
    while (physicsPlugin->GetError(text)) {
      // A plug-in that reports an error on each call would hold the step here for good. Ten
      // messages are printed; the eleventh is fetched and dropped.
      if (++shown > 10) break;
      qwarn("Embex/DLL plugin says: %s\n", text);
      qmsg("Phyplugin says: %s\n", text);
    }
    if (linkFlags & RAmbexInterface::DEBUG_OUTPUT) physicsInterface->PrintOutput(physicsOutput);
    // Output with a NaN would poison the car's state; it is refused for this step.
    if (!host->IsTrackEditor()) {
      // May refuse the output, in which case the car keeps its state for this step. The track
      // editor's branch checks the output but applies it unconverted.
      if (physicsInterface->ConvertOutput(&physicsOutput)) {
        if (linkFlags & RAmbexInterface::DEBUG_OUTPUT_POST)
          physicsInterface->PrintOutput(physicsOutput);
        ApplyPhysicsOutput(physicsOutput);
      }
    } else if (physicsInterface->CheckOutput(physicsOutput)) {
      ApplyPhysicsOutput(physicsOutput);
    }
  } else {
    // The built-in physics goes in passes: forces of the parts, then accelerations, then
    // integration. Integrating one part earlier would let the next compute its forces from a mix
    // of old and new velocities.
    engine->CalcForces();
    for (int i = 0; i < wheelCount; i++)
      suspension[i]->CalcForces();
    for (int i = 0; i < wheelCount; i++)
      wheel[i]->CalcForces();
    driveLine->CalcForces();
    body->CalcForces();
    // A partial physics plug-in takes the aerodynamic forces over from the wings.
    if (partialPhysics) {
      partialPhysics->AeroStep();
    } else {
      for (int w = 0; w < wingCount; w++)
        wing[w]->CalcForces();
    }
    driveLine->CalcAccelerations();
    // Radians per second to revolutions per minute: 628.3 rad/s is about 6000 rpm.
    const float rpm = engine->GetRotationalVelocity() / kTwoPi * 60;
    // Gives the fuel model the present torque beside the highest the engine could deliver at this
    // speed, its own braking torque taken off.
    fuel->Calc(engine->GetTorque(),
               engine->GetMaxTorque() * engine->GetTorqueFactor() - engine->GetBrakingTorque(rpm),
               rpm, engine->GetMaxRPM(), speed);
    for (int i = 0; i < wheelCount; i++)
      wheel[i]->CalcAccelerations();
    body->ApplyForces();
    for (int w = 0; w < wingCount; w++)
      wing[w]->ApplyForces();
    // The step length in seconds, one millisecond.
    fuel->Consume(0.001f);
    body->ProfileMarks();
    for (int i = 0; i < wheelCount; i++)
      wheel[i]->Integrate();
    driveLine->Integrate();
    driveLine->SyncGearboxVelocity();
  }
  inStep = false;
  body->UpdateGenericModels();
  const int now = host->GetSimTime();
  // Network cars returned earlier, so a received state is not sent back. The next send time moves
  // on even when this machine is audience and sends nothing. At time 5000 with an interval of 100
  // the next send is due at 5100.
  if (now >= netState.nextSendTime) {
    if (!host->IsNetworkAudience()) host->SendCarState(this);
    const QInfo* mainIni = host->GetMainIni();
    netState.nextSendTime =
        now + (mainIni ? mainIni->GetInt("multiplayer.time_per_update", 1000) : 1000);
  }
}

DVector3 RCar::ReadUp() const {
  return body->BodyDirToWorld(DVector3(0, 1, 0));
}

void RCar::PreStep() {
  body->PreStep();
  // Set before the loop because the wheels' PreStep decides by it whether to leave the tyre to the
  // car. The deferred tyres are then evaluated before anything below reads their forces.
  deferringTyres = tyreLanes.IsBuilt();
  for (int i = 0; i < wheelCount; i++) {
    wheel[i]->PreStep();
    suspension[i]->ClearForces();
  }
  EvaluateDeferredTyres();
  UpdateRoadState();
  if (partialPhysics && !physicsPlugin) partialPhysics->SetStates();
}

// The tyres the wheels left to the car in PreStep: all four in lanes, or each on its own when a
// wheel evaluated its own tyre (a spring tyre's results are needed at once).
void RCar::EvaluateDeferredTyres() {
  deferringTyres = false;
  if (deferredTyres == 0) return;
  // One bit per lane. With four lanes the full mask is 15; a value of 11 means wheel 2 did its own
  // tyre, so wheels 0, 1 and 3 are calculated singly.
  const unsigned all = (1u << RPacejkaLanes::kLanes) - 1;
  if (deferredTyres == all) {
    tyreLanes.Calculate();
  } else {
    for (int i = 0; i < RPacejkaLanes::kLanes; i++)
      if (deferredTyres & (1u << i)) wheel[i]->GetPacejka()->Calculate();
  }
  // Runs after either way of calculating, since the wheels still have to turn the tyre results
  // into their forces.
  for (int i = 0; i < RPacejkaLanes::kLanes; i++)
    if (deferredTyres & (1u << i)) wheel[i]->FinishTyreForces();
  deferredTyres = 0;
}

void RCar::PostStep() {
  // The kit moved the body during the world update (from the plug-in's pose when one drives
  // the car); without a world nothing moved.
  if (body->GetKitBody()) body->Sync(0.001f);
  const DVector3& p = body->position;
  // The odometer counts horizontal distance: 0.03 in x and 0.04 in z add 0.05, and height adds
  // nothing.
  const float dx = p.x - lastX, dz = p.z - lastZ;
  odometer += std::sqrt(dx * dx + dz * dz);
  lastX = p.x;
  lastY = p.y;
  lastZ = p.z;
  CalcDerivedState();
  UpdateTiming();
  if (partialPhysics) partialPhysics->PollDebug();
}

// Runs once per step after the body has moved. The previous values are saved first, since the
// lines below overwrite them.
void RCar::CalcDerivedState() {
  prevAcceleration = acceleration;
  prevSpeed = speed;
  prevFFValue = ffValue;
  ffValue = ffFilter.value * ffFactor;
  if (physicsPlugin) {
    acceleration = DVector3(physicsOutput.acc[0], physicsOutput.acc[1], physicsOutput.acc[2]);
    rotAcceleration =
        DVector3(physicsOutput.rotAcc[0], physicsOutput.rotAcc[1], physicsOutput.rotAcc[2]);
    body->angularAcceleration = rotAcceleration;
  } else {
    // The body's total force, turned into the car's axes and divided by the mass including wheels.
    // With a plug-in that force is not the source, so its own accelerations are used above.
    acceleration = body->WorldDirToBody(body->force) / GetMass();
  }
  // The sums in locals: the compiler cannot tell the car's members from the wheels' and would
  // store and reload every one of them each wheel.
  float front = 0, rear = 0, left = 0, right = 0, slipF = 0, slipR = 0;
  float ride = 0, moment = 0;
  const float cgY = cg.y;
  for (int i = 0; i < wheelCount; i++) {
    const RWheel* w = wheel[i].get();
    const RSuspension* s = suspension[i].get();
    const float load = w->GetLoad();
    if (w->IsInContact()) moment += w->aligningTorque;
    if (s->position.z > 0) {
      front += load;
      slipF += std::fabs(w->slipAngle);
    } else {
      rear += load;
      slipR += std::fabs(w->slipAngle);
    }
    if (s->position.x > 0)
      left += load;
    else
      right += load;
    // One wheel's share of the ride height: radius 0.3, suspension length 0.35, penetration 0,
    // mounting height 0.1 and cg.y 0.5 give 0.3 + 0.35 + 0 - 0.1 + 0.5 = 1.05. The mean over the
    // wheels is stored below.
    ride += w->GetRadius() + s->length + w->GetPenetration() - s->position.y + cgY;
  }
  loadFront = front;
  loadRear = rear;
  loadLeft = left;
  loadRight = right;
  slipFront = slipF;
  slipRear = slipR;
  rideHeight = wheelCount > 0 ? ride / static_cast<float>(wheelCount) : 0.0f;
  aligningMoment = moment;
  CalcRaceDistance();
  // A magnitude, so it stays positive in reverse.
  speed = body->velocity.Length();
}

// Compares the mean slip angles of front and rear; negative means understeer. With both divisors
// at 2, front 0.10 and rear 0.06 give -0.16 / 2 = -0.08, front 0.04 and rear 0.10 give 0.06 / 2 =
// 0.03, and the opposed angles -0.05 and 0.09 give 0.04 / 2 = 0.02. The default divisors of 99999
// make the result practically zero.
float RCar::CalcUndersteer() const {
  float f = 0, r = 0;
  int nf = 0, nr = 0;
  for (int i = 0; i < wheelCount; i++) {
    if (suspension[i]->position.z > 0) {
      f += wheel[i]->slipAngle;
      nf++;
    } else {
      r += wheel[i]->slipAngle;
      nr++;
    }
  }
  if (nf) f /= static_cast<float>(nf);
  if (nr) r /= static_cast<float>(nr);
  if ((f >= 0) == (r >= 0)) {
    if (std::fabs(r) < std::fabs(f)) return -std::fabs(f + r) / understeerCorrect;
    return std::fabs(f - r) / oversteerCorrect;
  }
  return (std::fabs(r) - std::fabs(f)) / oversteerCorrect;
}

// Each refusal returns with physicsPlugin unchanged, which after Setup is null, so Step then runs
// the built-in physics.
void RCar::LoadPhysicsPlugin(const char* pluginName) {
  char path[512];
  // Plug-ins are code: only a plain name, only from the program's own plug-in folder. A car
  // that came with a download may not bring code of its own.
  if (!IsSafeFolderName(pluginName) || std::strstr(pluginName, "..")) {
    qwarn("Car '%s' attempted to load bad physics dll (%s); disabled", carName.cstr(),
          pluginName ? pluginName : "");
    return;
  }
  // The car's own folder is searched just to tell the user why the plug-in does not load; the path
  // is then replaced by the program's folder.
  std::snprintf(path, sizeof path, "%s/plugins/%s.so", carDir.cstr(), pluginName);
  const bool inCarFolder = QFileExists(path);
  std::snprintf(path, sizeof path, "data/plugins/physics/%s.so", pluginName);
  if (!QFileExists(path) && inCarFolder) {
    qwarn(
        "Car '%s': physics plug-in '%s' lies in the car's own folder; plug-ins load only from "
        "data/plugins/physics; the car uses its built-in physics",
        carName.cstr(), pluginName);
    return;
  }
  auto plugin = QFileExists(path) ? std::make_unique<RPhysicsPlugin>(path) : nullptr;
  if (!plugin || !plugin->IsValid()) {
    qwarn("Car '%s' attempted to load bad physics dll (%s); disabled", carName.cstr(), path);
    return;
  }
  physicsPlugin = std::move(plugin);
}

// Replaces the running plug-in, which is destroyed; null returns the car to the built-in physics
// at the next step.
void RCar::SetPhysicsPlugin(std::unique_ptr<RPhysicsPlugin> plugin) {
  physicsPlugin = std::move(plugin);
}

// The plug-in's pose is relative to the warp frame, so its position is rotated and shifted by the
// warp and its rotation is multiplied by the warp's. A gear outside the gearbox's range is
// ignored.
void RCar::ApplyPhysicsOutput(const RCarPhysicsOutput& out) {
  const DVector3 p(out.pos[0], out.pos[1], out.pos[2]);
  // Pose and velocity go to the kit body as well, so that collisions happen where the plug-in
  // put the car.
  body->SetPosition(warpPosition + WarpDirToWorld(p));
  engine->SetRotationalVelocity(out.engineRotVel);
  if (out.gear >= 0 && out.gear < RGearBox::kMaxGears) gearbox->SetGear(out.gear);
  acceleration = DVector3(out.acc[0], out.acc[1], out.acc[2]);
  // The filter gets the value too, because PostStep computes ffValue afresh from it, multiplied by
  // ffFactor.
  ffFilter.value = out.ffValue;
  ffValue = out.ffValue;
  SetVelocity(DVector3(out.vel[0], out.vel[1], out.vel[2]));
  DMatrix3 m;
  // The plug-in stores its matrix by columns, so row 1, column 2 comes from out.m[7].
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++)
      m.Set(r, c, out.m[c * 3 + r]);
  DQuat q;
  q.FromMatrix3(m);
  DQuat result;
  // The warp stands on the left: the plug-in's rotation is applied first, then the warp's.
  result.SetProduct(warpOrientation, q);
  DMatrix3 o;
  o.FromQuat(result);
  SetOrientation(o);
  // The plug-in's output is read for at most four wheels; further ones keep their suspension
  // length.
  const int n = wheelCount < 4 ? wheelCount : 4;
  for (int i = 0; i < n; i++)
    suspension[i]->length = out.wheel[i][13];
}

// Rotation only, with the matrix stored by rows; the caller adds warpPosition for a point.
DVector3 RCar::WarpDirToWorld(const DVector3& d) const {
  const float* w = warpMatrix3.m;
  return DVector3(w[0] * d.x + w[1] * d.y + w[2] * d.z, w[3] * d.x + w[4] * d.y + w[5] * d.z,
                  w[6] * d.x + w[7] * d.y + w[8] * d.z);
}
