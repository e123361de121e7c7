/*
 * Samples one car at a fixed period of simulation time into a text or telemetry log, and appends
 * readable lap and race-end lines to a separate lap log. Step drives the sampling: when a sample
 * is due it calls the writer for the configured type, which opens its file at the first sample
 * that finds a car. The group bits read at construction decide both what is declared when a file
 * opens and what each sample writes, so those two sides have to agree. Lap and timeline events
 * also put markers into an open telemetry file. The last race's cars are kept in a small ini that
 * can be read back later.
 */
#include "sim/race/rlog.h"

#include <cmath>
#include <cstring>
#include <ctime>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qsystem.h"
#include "sim/console/rconsole.h"
#include "sim/net/rautojoin.h"
#include "sim/race/pifile.h"
#include "sim/race/rmanager.h"
#include "sim/race/rrace.h"
#include "sim/race/rscene.h"
#include "sim/race/rsimthread.h"
#include "sim/race/rtime.h"
#include "sim/race/tv.h"
#include "sim/track/rtrackvrml.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rengine.h"
#include "sim/vehicle/rgearbox.h"
#include "sim/vehicle/rsuspension.h"
#include "sim/vehicle/rwheel.h"

namespace {

// 180 / pi. The text log uses it for the steering angles; the telemetry channels are given the
// angle as it is stored.
constexpr float kRadToDeg = 57.29578f;
constexpr float kTwoPi = 6.2831853f;

struct GroupKey {
  int bit;
  const char* key;
};
// The constructor turns on a group's bit when its key is not 0. A new group needs an entry here as
// well as its heading in ColumnLine, its values in StepASCII and, where wanted, its channels in
// OpenPDS and StepPDS.
constexpr GroupKey kGroupKeys[] = {
    {RLog::GROUP_SUSPENSION, "log.groups.suspension"},
    {RLog::GROUP_SLIP_ANGLE, "log.groups.slip_angle"},
    {RLog::GROUP_SLIP_RATIO, "log.groups.slip_ratio"},
    {RLog::GROUP_TIRE_FORCES, "log.groups.tire_forces"},
    {RLog::GROUP_STEERING, "log.groups.steering"},
    {RLog::GROUP_CONTROLS, "log.groups.controls"},
    {RLog::GROUP_ORIENTATION, "log.groups.orientation"},
    {RLog::GROUP_VELOCITY, "log.groups.velocity"},
    {RLog::GROUP_ANGULAR_VELOCITY, "log.groups.angular_velocity"},
    {RLog::GROUP_ACCELERATION, "log.groups.acceleration"},
    {RLog::GROUP_ENGINE, "log.groups.engine"},
    {RLog::GROUP_POSITION, "log.groups.position"},
    {RLog::GROUP_AI, "log.groups.ai"},
};

// The first two forms go into log text; the last two have no separators and go into file names,
// year first so that names sort by time.
enum StampKind { DATE_DMY, TIME_HMS, DATE_YYMMDD, TIME_HHMMSS };

// The local date or time of now in one of the log's forms.
std::string Stamp(StampKind kind) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // Fills a local struct instead of the shared one that localtime returns, which matters because
  // the simulation may run on a worker thread.
  localtime_r(&now, &local);
  char text[64];
  switch (kind) {
    case DATE_DMY:
      // The C library counts months from 0 and years from 1900, hence the two corrections.
      std::snprintf(text, sizeof text, "%02d-%02d-%04d", local.tm_mday, local.tm_mon + 1,
                    local.tm_year + 1900);
      break;
    case TIME_HMS:
      std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
      break;
    case DATE_YYMMDD:
      // A tm_year of 105 gives 05.
      std::snprintf(text, sizeof text, "%02d%02d%02d", local.tm_year % 100, local.tm_mon + 1,
                    local.tm_mday);
      break;
    case TIME_HHMMSS:
      std::snprintf(text, sizeof text, "%02d%02d%02d", local.tm_hour, local.tm_min, local.tm_sec);
      break;
  }
  return text;
}

// " %f" of the value, after an optional label.
void Add(std::string* s, double v, const char* label = " ") {
  char text[64];
  std::snprintf(text, sizeof text, "%f", v);
  *s += label;
  *s += text;
}

// 83456 ms is printed as 1:23:456, from 83456 / 60000 = 1, 83 % 60 = 23 and a remainder of 456.
void AddLapTime(std::string* s, const char* label, int ms) {
  char text[64];
  std::snprintf(text, sizeof text, "%s%d:%02d:%03d", label, ms / 60000, ms / 1000 % 60, ms % 1000);
  *s += text;
}

// Divides the fuel by its density and scales by 1000: fuel 36 at rof 720 gives 50. A density of 0
// or less gives 0 instead of a division by zero.
float FuelLitres(const RCar* car) {
  const RFuelModel& f = car->GetFuel();
  return f.rof > 0 ? f.fuel * 1000.0f / f.rof : 0.0f;
}

void MakeDumpFolder() {
  tvMakeDataFolder("dump");
}

}  // namespace

// Spaces and both kinds of quote become underscores, so a name stays one word inside the quoted
// fields of a lap line: Red "Fox" becomes Red__Fox_. A null name gives an empty string.
void tvLogSafeName(qstring* out, const char* name) {
  if (!out) return;
  std::string s = name ? name : "";
  for (char& c : s)
    if (c == ' ' || c == '"' || c == '\'') c = '_';
  *out = s.c_str();
}

// Opens, appends and closes for each line, so no handle stays open between laps and earlier lines
// are kept. If the file cannot be opened the line is dropped without a warning.
void tvLapLog(const char* text) {
  MakeDumpFolder();
  FILE* f = std::fopen("data/dump/laplog.txt", "a");
  if (!f) return;
  std::fprintf(f, "%s (%s): %s\n", Stamp(DATE_DMY).c_str(), Stamp(TIME_HMS).c_str(),
               text ? text : "");
  std::fclose(f);
}

RLog::RLog(const QInfo* ini, RManager* m) : manager(m) {
  if (ini) {
    // Only the lowest bit counts: 1 and 3 turn logging on, 2 does not.
    enabled = (ini->GetInt("log.enable", 0) & 1) != 0;
    for (const GroupKey& g : kGroupKeys)
      if (ini->GetInt(g.key, 0) != 0) groups |= g.bit;
    type = ini->GetInt("log.type", TYPE_ASCII);
    period = ini->GetInt("log.period", 10);
    ini->GetString("log.filename", &baseName, "race");
  } else {
    baseName = "race";
  }
  // OpenPDS divides 1000 by the period, so a zero must not get past the constructor.
  if (period == 0) {
    qwarn("RLog: log.period may not be 0. Using 10 (=100Hz).");
    period = 10;
  }
  // A negative period would sample on every step and divide the channel rate by a negative.
  if (period < 0) period = 10;
}

RLog::~RLog() {
  Close();
}

// Gives 0 while there is no manager or no clock.
int RLog::Now() const {
  return manager && manager->GetTime() ? manager->GetTime()->GetSimTime() : 0;
}

// True for a multiview slave and for a machine that joined as a slave. OnLap and RaceEnd return
// early on it, so such a machine adds no lines to the lap log.
bool RLog::Slave() const {
  if (!manager) return false;
  return manager->IsMultiviewSlave() || (manager->GetAutoJoin() && manager->GetAutoJoin()->IsSlave());
}

// The car is looked up once and then kept; the scene is not asked again while the pointer is set.
// False means there is nothing to sample yet.
bool RLog::FindCar() {
  if (!car && manager && manager->GetScene()) car = manager->GetScene()->GetFirstLocalCar();
  return car != nullptr;
}

void RLog::Step() {
  steps++;
  if (!enabled) return;
  const int now = Now();
  if (now < nextSampleTime) return;
  if (type == TYPE_PDS)
    StepPDS(now);
  else
    StepASCII(now);
  // Counted from the actual sample, not from the time it was due. With a period of 10 and steps of
  // 3 ms the samples fall at 0, 12 and 24. It also moves on after a failed open, so the next
  // attempt waits a full period.
  nextSampleTime = now + period;
}

bool RLog::IsOpen() const {
  return type == TYPE_PDS ? pifile != nullptr : ascii != nullptr;
}

bool RLog::Open(const char* path) {
  // Ends any earlier log first, so its file is closed and no channel pointer outlives the PIFile
  // it came from.
  Close();
  if (type != TYPE_PDS) return OpenASCII(path);
  // The telemetry component may take a while; the simulation clock is held meanwhile. On
  // the simulation's own worker thread the clock cannot advance anyway, and stopping the
  // worker from itself would wait for ever.
  const bool hold = manager && !(manager->GetSimThread() && manager->GetSimThread()->IsAsync());
  if (hold) manager->Pause(true);
  // The result is kept until the clock has been released, so a failed open does not leave the
  // simulation held.
  const bool ok = OpenPDS(path);
  if (hold) manager->Pause(false);
  return ok;
}

// The groups come in the order in which StepASCII adds their values, and the suspension group
// lists all lengths before all anti-roll forces there too. A group moved in one place has to move
// in the other.
std::string RLog::ColumnLine(int wheels) const {
  std::string s = "time ";
  char col[48];
  // " <head><wheel><tail>" for every wheel.
  auto perWheel = [&](const char* head, const char* tail) {
    for (int i = 0; i < wheels; i++) {
      std::snprintf(col, sizeof col, " %s%d%s", head, i, tail);
      s += col;
    }
  };
  if (groups & GROUP_SUSPENSION) {
    perWheel("susp", "_length");
    perWheel("susp", "_f_arb");
  }
  if (groups & GROUP_SLIP_ANGLE) perWheel("sa", "");
  if (groups & GROUP_SLIP_RATIO) perWheel("sr", "");
  if (groups & GROUP_TIRE_FORCES) {
    perWheel("fx", "");
    perWheel("fy", "");
    perWheel("fz", "");
  }
  if (groups & GROUP_STEERING) {
    perWheel("steer", "");
    s += " m_s";
  }
  if (groups & GROUP_CONTROLS) s += " throttle brake clutch";
  if (groups & GROUP_ORIENTATION) s += " yaw pitch roll";
  if (groups & GROUP_VELOCITY) s += " vx vy vz";
  if (groups & GROUP_ANGULAR_VELOCITY) s += " dvx dvy dvz";
  if (groups & GROUP_ACCELERATION) s += " ax ay az";
  if (groups & GROUP_ENGINE) s += " rpm gear torque";
  if (groups & GROUP_POSITION) s += " x y z odo londistlap";
  if (groups & GROUP_AI) s += " ai_line_delta";
  return s;
}

// Truncates an existing file of the same path, then writes a comment line and the heading line. It
// can run before a car is known: the car and driver then show as "-" and the headings assume four
// wheels.
bool RLog::OpenASCII(const char* path) {
  MakeDumpFolder();
  ascii = std::fopen(path ? path : "", "w");
  if (!ascii) {
    qwarn("RLog:OpenASCII(%s); can't open file", path ? path : "");
    return false;
  }
  const char* trackName = manager && manager->GetTrack() ? manager->GetTrack()->GetName().cstr() : "";
  // The first character is tested because a name can be empty; the dash keeps the field filled.
  const char* carDir = car && car->GetFolderName()[0] ? car->GetFolderName() : "-";
  const char* driver = car && car->GetDriverName()[0] ? car->GetDriverName() : "-";
  std::fprintf(ascii, "# Tovik log, date=%s time=%s track=%s car=%s driver=%s\n",
               Stamp(DATE_DMY).c_str(), Stamp(TIME_HMS).c_str(), trackName, carDir, driver);
  std::fprintf(ascii, "%s\n", ColumnLine(car ? car->GetWheelCount() : 4).c_str());
  return true;
}

PIFileChannel* RLog::Channel(const char* name, int t, const char* description, int unit, int flag) {
  return pifile->CreateChannel(name, t, description, unit, flag);
}

// Creates one channel for each quantity of the enabled groups and leaves the pointers of the
// others null, which is how StepPDS knows what to write. The channels, names and sample rate are
// all set before CreateFile is called.
bool RLog::OpenPDS(const char* path) {
  MakeDumpFolder();
  pifile = std::make_unique<PIFile>(path);
  if (!pifile->HasCreator()) {
    qwarn("RLog:OpenPDS(); couldn't create PIFile");
    // Dropping the object makes IsOpen report false and lets the next sample try again.
    pifile.reset();
    return false;
  }
  char name[48];
  if (groups & GROUP_VELOCITY) chSpeed = Channel("Speed", PIFile::FLOAT, "Vehicle speed", 3, 0);
  if (groups & GROUP_ENGINE) {
    chRpm = Channel("RPM", PIFile::FLOAT, "Engine RPM", 8, 0);
    chGear = Channel("Gear", PIFile::INTEGER, "Current gear", 0, -1);
    chTorque = Channel("Engine Torque", PIFile::FLOAT, "Engine output torque", 15, 0);
  }
  if (groups & GROUP_ACCELERATION) {
    chAccel[0] = Channel("Accel Lateral", PIFile::FLOAT, "Lateral acceleration", 10, 0);
    chAccel[1] = Channel("Accel Vertical", PIFile::FLOAT, "Heave", 10, 0);
    chAccel[2] = Channel("Accel Longitudinal", PIFile::FLOAT, "Longitudinal acceleration", 10, 0);
  }
  if (groups & GROUP_POSITION) chDistance = Channel("Distance", PIFile::FLOAT, "Track distance", 1, 0);
  if (groups & GROUP_CONTROLS) {
    chPedal[0] = Channel("Throttle", PIFile::FLOAT, "Throttle pedal", 16, 1);
    chPedal[1] = Channel("Brakes", PIFile::FLOAT, "Brake pedal", 16, 1);
    chPedal[2] = Channel("Clutch", PIFile::FLOAT, "Clutch pedal", 16, 1);
  }
  if (groups & GROUP_STEERING) {
    for (int i = 0; i < 4; i++) {
      // Channel names count wheels from 1, while the array index and the text log's headings count
      // from 0.
      std::snprintf(name, sizeof name, "Steer%d", i + 1);
      chSteer[i] = Channel(name, PIFile::FLOAT, nullptr, 7, 0);
    }
    chSteerTorque = Channel("Steer Torque", PIFile::FLOAT, "Force feedback at steering wheel", 15, 0);
  }
  if (groups & GROUP_SUSPENSION)
    for (int i = 0; i < 4; i++) {
      std::snprintf(name, sizeof name, "Susp%d Length", i + 1);
      chSusp[i] = Channel(name, PIFile::FLOAT, nullptr, 1, 0);
    }
  if (groups & GROUP_SLIP_ANGLE)
    for (int i = 0; i < 4; i++) {
      std::snprintf(name, sizeof name, "Wheel%d SlipAngle", i + 1);
      chSlipAngle[i] = Channel(name, PIFile::FLOAT, nullptr, 7, 0);
    }
  if (groups & GROUP_SLIP_RATIO)
    for (int i = 0; i < 4; i++) {
      std::snprintf(name, sizeof name, "Wheel%d SlipRatio", i + 1);
      chSlipRatio[i] = Channel(name, PIFile::FLOAT, nullptr, 0, 0);
    }
  // This group and the three tested below it have no channels here. They cause a warning at
  // opening, and the other groups are still logged.
  if (groups & GROUP_TIRE_FORCES) qwarn("RLog:Open(); 'tire_forces' group unsupported for PDS files");
  if (groups & GROUP_ORIENTATION) qwarn("RLog:Open(); 'orientation' group unsupported for PDS files");
  if (groups & GROUP_ANGULAR_VELOCITY)
    qwarn("RLog:Open(); 'angvelocity' group unsupported for PDS files");
  if (groups & GROUP_AI) qwarn("RLog:Open(); 'ai' group unsupported for PDS files");
  if (manager && manager->GetTrack()) pifile->SetTrack(manager->GetTrack()->GetName().cstr());
  const RCar* first = manager && manager->GetScene() ? manager->GetScene()->GetCar(0) : nullptr;
  if (first) {
    pifile->SetCar(first->GetCarName());
    pifile->SetDriver(first->GetDriverName());
    pifile->SetDetails("Tovik 0.8.11");
  }
  // The period is in milliseconds, so 10 gives 100 samples a second; the float division keeps the
  // fraction for a period such as 3.
  pifile->SetSampleRate(1000.0f / static_cast<float>(period));
  if (!pifile->CreateFile()) {
    qwarn("RLog:OpenPDS(%s); can't open the telemetry file", path ? path : "");
    return false;
  }
  return true;
}

// May be called repeatedly: the null file pointer prevents a second fclose when the destructor
// follows an explicit close.
void RLog::Close() {
  if (ascii) std::fclose(ascii);
  ascii = nullptr;
  pifile.reset();
  // The channels belonged to the PIFile just released. Since StepPDS takes a non-null pointer to
  // mean that the group is in the file, each one has to be cleared.
  chSpeed = chRpm = chGear = chTorque = chDistance = chSteerTorque = nullptr;
  for (int i = 0; i < 4; i++)
    chSteer[i] = chSusp[i] = chSlipAngle[i] = chSlipRatio[i] = nullptr;
  for (int i = 0; i < 3; i++)
    chAccel[i] = chPedal[i] = nullptr;
}

void RLog::StepASCII(int now) {
  // Comes before the opening, so no file is created while the scene has no local car.
  if (!FindCar()) return;
  if (!ascii) {
    MakeDumpFolder();
    char path[512];
    // The time stamp goes down to the second, so a base name of race gives a new file for each
    // session started in a different second.
    std::snprintf(path, sizeof path, "data/dump/%s_%s_%s.log", baseName.cstr(),
                  Stamp(DATE_YYMMDD).c_str(), Stamp(TIME_HHMMSS).c_str());
    fileName = path;
    qlog("Log filename is %s", path);
    // The file pointer is still null after a failure, so the next sample tries again under a fresh
    // name.
    if (!Open(path)) return;
  }
  const int wheels = car->GetWheelCount();
  // The whole line is gathered first and written with one call at the end.
  std::string line;
  char head[32];
  std::snprintf(head, sizeof head, "%d ", now);
  line = head;
  if (groups & GROUP_SUSPENSION) {
    for (int i = 0; i < wheels; i++)
      Add(&line, car->GetSuspension(i)->length);
    for (int i = 0; i < wheels; i++)
      Add(&line, car->GetSuspension(i)->arbForce);
  }
  if (groups & GROUP_SLIP_ANGLE)
    for (int i = 0; i < wheels; i++)
      Add(&line, car->GetWheel(i)->slipAngle);
  if (groups & GROUP_SLIP_RATIO)
    for (int i = 0; i < wheels; i++)
      Add(&line, car->GetWheel(i)->slipRatio);
  // The columns named fx take the tyre's z component, and those named fy the negated x component.
  if (groups & GROUP_TIRE_FORCES) {
    for (int i = 0; i < wheels; i++)
      Add(&line, car->GetWheel(i)->tyreForce.z);
    for (int i = 0; i < wheels; i++)
      Add(&line, -car->GetWheel(i)->tyreForce.x);
    // The tyre's vertical force points down on the road; negated it is the load.
    for (int i = 0; i < wheels; i++)
      Add(&line, car->GetWheel(i)->GetLoad());
  }
  if (groups & GROUP_STEERING) {
    for (int i = 0; i < wheels; i++)
      Add(&line, car->GetWheel(i)->steerAngle * kRadToDeg);
    Add(&line, car->GetSteeringTorque());
  }
  const RCarControls& c = car->GetControls();
  if (groups & GROUP_CONTROLS) {
    Add(&line, c.throttle);
    Add(&line, c.brakes);
    Add(&line, c.clutch);
  }
  const RBody* body = car->GetBody();
  if (groups & GROUP_ORIENTATION) {
    const float* m = body->R.m;
    auto M = [m](int r, int col) { return m[r * 3 + col]; };
    const float yaw = std::atan2(M(2, 0), M(2, 2));
    // Rounding can leave a matrix element slightly above 1, such as 1.0000001, for which asin
    // would return NaN; the clamp prevents that.
    const float pitch = std::asin(std::fmax(-1.0f, std::fmin(1.0f, M(1, 2))));
    // With the nose straight up or down both elements of the usual formula are 0 and hold no
    // angle, so roll is taken from the first matrix row instead.
    const float roll = (M(1, 0) == 0 && M(1, 1) == 0) ? -std::atan2(M(0, 1), M(0, 0))
                                                      : -std::atan2(-M(1, 0), M(1, 1));
    Add(&line, yaw);
    Add(&line, pitch);
    Add(&line, roll);
  }
  if (groups & GROUP_VELOCITY) {
    Add(&line, body->velocity.x);
    Add(&line, body->velocity.y);
    Add(&line, body->velocity.z);
  }
  if (groups & GROUP_ANGULAR_VELOCITY) {
    Add(&line, body->angularVelocity.x);
    Add(&line, body->angularVelocity.y);
    Add(&line, body->angularVelocity.z);
  }
  if (groups & GROUP_ACCELERATION) {
    Add(&line, car->GetAcceleration().x);
    Add(&line, car->GetAcceleration().y);
    Add(&line, car->GetAcceleration().z);
  }
  if (groups & GROUP_ENGINE) {
    // Radians per second become revolutions per minute: 628.3 / 6.2831853 * 60 is about 6000. A
    // car without an engine logs 0.
    const float rpm = car->GetEngine() ? car->GetEngine()->GetRotationalVelocity() / kTwoPi * 60.0f : 0;
    Add(&line, rpm);
    char gear[24];
    // Printed as an integer, since Add would write gear 3 as 3.000000.
    std::snprintf(gear, sizeof gear, " %d", car->GetGearBox() ? car->GetGearBox()->GetGear() : 0);
    line += gear;
    Add(&line, car->GetEngine() ? car->GetEngine()->GetTorque() : 0.0f);
  }
  if (groups & GROUP_POSITION) {
    Add(&line, body->position.x);
    Add(&line, body->position.y);
    Add(&line, body->position.z);
    Add(&line, car->GetOdometer());
    Add(&line, car->GetLapDistance());
  }
  if (groups & GROUP_AI) Add(&line, car->GetRacingLineDelta());
  line += "\n";
  // The C library buffers the text, so the last lines may reach the disk only when Close runs.
  std::fputs(line.c_str(), ascii);
}

// Writes one value to each channel that OpenPDS created, all stamped with the same time. A channel
// pointer serves as the test for its group, so the group bits are not looked at again.
void RLog::StepPDS(int now) {
  if (!FindCar()) return;
  if (!pifile) {
    char path[512];
    std::snprintf(path, sizeof path, "data/dump/%s_%s_%s.pds", baseName.cstr(),
                  Stamp(DATE_YYMMDD).c_str(), Stamp(TIME_HHMMSS).c_str());
    fileName = path;
    if (!Open(path)) {
      // Tried again at the next sample.
      pifile.reset();
      return;
    }
  }
  PIFile* f = pifile.get();
  const RBody* body = car->GetBody();
  if (chSpeed) f->WriteBuffered(chSpeed, body->velocity.Length(), now);
  // The three engine channels are created together, so testing one covers all of them. The
  // acceleration, pedal and steering groups below work in the same way.
  if (chRpm) {
    const float rotV = car->GetEngine() ? car->GetEngine()->GetRotationalVelocity() : 0;
    f->WriteBuffered(chRpm, rotV, now);
    f->WriteBuffered(chTorque, car->GetEngine() ? car->GetEngine()->GetTorque() : 0.0f, now);
    // The cast gives the value the integer type with which this channel was created.
    f->WriteBuffered(chGear, static_cast<int32_t>(car->GetGearBox() ? car->GetGearBox()->GetGear() : 0), now);
  }
  if (chAccel[0]) {
    f->WriteBuffered(chAccel[0], car->GetAcceleration().x, now);
    f->WriteBuffered(chAccel[1], car->GetAcceleration().y, now);
    f->WriteBuffered(chAccel[2], car->GetAcceleration().z, now);
  }
  if (chDistance) {
    // The analysis product wants a strictly rising distance within each block of samples.
    float d = car->GetRaceDistance();
    // If the block's last sample was 120.00 and the car still stands at 120.00, 120.01 is written.
    // The first sample of a block is at least 0.01.
    const float floor = chDistance->count > 0 ? chDistance->floats[chDistance->count - 1] + 0.01f : 0.01f;
    if (d < floor) d = floor;
    f->WriteBuffered(chDistance, d, now);
  }
  const RCarControls& c = car->GetControls();
  if (chPedal[0]) {
    f->WriteBuffered(chPedal[0], c.throttle, now);
    f->WriteBuffered(chPedal[1], c.brakes, now);
    f->WriteBuffered(chPedal[2], c.clutch, now);
  }
  // The channel arrays have four entries, so further wheels are left out of this format, unlike in
  // the text log.
  const int wheels = car->GetWheelCount() < 4 ? car->GetWheelCount() : 4;
  if (chSteerTorque) {
    for (int i = 0; i < wheels; i++)
      f->WriteBuffered(chSteer[i], car->GetWheel(i)->steerAngle, now);
    f->WriteBuffered(chSteerTorque, car->GetSteeringTorque(), now);
  }
  for (int i = 0; i < wheels; i++) {
    if (chSusp[i]) f->WriteBuffered(chSusp[i], car->GetSuspension(i)->length, now);
    if (chSlipAngle[i]) f->WriteBuffered(chSlipAngle[i], car->GetWheel(i)->slipAngle, now);
    if (chSlipRatio[i]) f->WriteBuffered(chSlipRatio[i], car->GetWheel(i)->slipRatio, now);
  }
}

// Appends the car, driver and track fields shared by the lap and race-end lines, each cleaned by
// tvLogSafeName. A car without a driver name gets '<unknown>' in single quotes, which sets it
// apart from real names, as those stand in double quotes. Without a track that field is empty.
void RLog::AddCarPieces(RCar* c, std::string* text) const {
  qstring safe;
  tvLogSafeName(&safe, c->GetFolderName());
  *text += " car \"";
  *text += safe.cstr();
  *text += "\"";
  if (c->GetDriverName()[0]) {
    tvLogSafeName(&safe, c->GetDriverName());
    *text += " driver \"";
    *text += safe.cstr();
    *text += "\"";
  } else {
    *text += " driver '<unknown>'";
  }
  tvLogSafeName(&safe, manager && manager->GetTrack() ? manager->GetTrack()->GetName().cstr() : "");
  *text += " track \"";
  *text += safe.cstr();
  *text += "\"";
}

void RLog::OnLapPDS(RCar* c) {
  if (!enabled || type != TYPE_PDS || !pifile || !manager || !manager->GetScene()) return;
  // Laps of cars other than the focus car put no marker into the file.
  if (c != manager->GetScene()->GetFocusCar()) return;
  RRace* race = manager->GetRace();
  pifile->AddLapMarker(Now(), race ? race->GetCarLaps(c) : 0);
}

// Writes the lap line for any car that completes a lap, whether or not sampling is enabled, since
// the lap log does not depend on the log file.
void RLog::OnLap(RCar* c) {
  if (Slave() || !c || !manager) return;
  // Comes before the lap count is tested, so the telemetry gets its marker even when no lap line
  // follows.
  OnLapPDS(c);
  RRace* race = manager->GetRace();
  RScene* scene = manager->GetScene();
  if (!race || !scene) return;
  const int laps = race->GetCarLaps(c);
  // Without a completed lap there is no lap time to report.
  if (laps <= 0) return;
  const int last = race->GetLastLapTime(c);
  const int best = scene->GetBestLapTime(c);
  char text[128];
  std::snprintf(text, sizeof text, "laps %d laptime %d:%02d:%03d bestlap %d:%02d:%03d", laps,
                last / 60000, last / 1000 % 60, last % 1000, best / 60000, best / 1000 % 60,
                best % 1000);
  std::string line = text;
  char odometer[48];
  std::snprintf(odometer, sizeof odometer, " odometer %.1f", static_cast<double>(c->GetOdometer()));
  line += odometer;
  AddCarPieces(c, &line);
  // Fuel at the start of the lap minus fuel now, so the stored start value has to be in litres as
  // well. Fuel added during the lap lowers the figure and can make it negative.
  Add(&line, scene->GetLapStartFuel(c) - FuelLitres(c), " fuel_use_l ");
  Add(&line, c->GetTrackLength(), " lapdistance ");
  tvLapLog(line.c_str());
  // Network cars and cars without a driver name get no console line, though their lap line has
  // been written above. The times here are plain milliseconds, unlike the minutes and seconds of
  // the lap log.
  if (!(c->GetFlags() & RCar::NETWORK_CAR) && c->GetDriverName()[0] && manager->GetConsole())
    manager->GetConsole()->Printf("#driver '%s' laps %d laptime %d bestlap %d session %d",
                                  c->GetDriverName(), laps, last, best, race->GetSessionType());
}

void RLog::OnTimeline(RCar* c) {
  (void)c;
  if (!enabled || type != TYPE_PDS || !pifile) return;
  pifile->AddSectionMarker(Now());
}

// Of all the cars passed in, only the first local one gets a line, and not when it is the pace
// car. Without a race the lap count is written as 0.
void RLog::RaceEnd(RCar* c) {
  if (Slave() || !c || !manager || !manager->GetScene()) return;
  if (c->GetFlags() & RCar::PACE_CAR) return;
  if (c != manager->GetScene()->GetFirstLocalCar()) return;
  RRace* race = manager->GetRace();
  const int laps = race ? race->GetCarLaps(c) : 0;
  const int best = manager->GetScene()->GetBestLapTime(c);
  char text[160];
  // The cast cuts the distance to a whole number, so 1234.9 is written as 1234.
  std::snprintf(text, sizeof text, "[RACE_END] laps %d londist \"%d\"", laps,
                static_cast<int>(c->GetRaceDistance()));
  std::string line = text;
  AddLapTime(&line, " bestlap ", best);
  AddCarPieces(c, &line);
  tvLapLog(line.c_str());
}

void RLog::WriteLastRace() {
  RScene* scene = manager ? manager->GetScene() : nullptr;
  // With no cars the ini is not opened, so the entries of the previous race stay readable.
  if (!scene || scene->GetCarCount() == 0) return;
  QInfo ini("short_term.ini", QInfo::QUIET);
  ini.SetInt("lastrace.cars", scene->GetCarCount());
  char key[64];
  for (int i = 0; i < scene->GetCarCount(); i++) {
    const RCar* c = scene->GetCar(i);
    const bool driven = c->GetDriverName()[0] != 0;
    std::snprintf(key, sizeof key, "lastrace.car%d.cid", i);
    // A car without a driver name still takes its number, with "-" as its id, so the entries keep
    // the scene's car order.
    ini.SetString(key, driven ? c->GetCustomerId() : "-");
    if (driven) {
      std::snprintf(key, sizeof key, "lastrace.car%d.name", i);
      ini.SetString(key, c->GetDriverName());
    }
  }
  // Releasing the tree writes the file.
}

// Fills the caller's table, which must have room for kMaxLastRace entries because unused ones are
// set to "-". Returns how many came from the ini, or 0 for a null table.
int RLog::ReadLastRace(LastRaceEntry* table, const LastRaceLookup& lookup) const {
  if (!table) return 0;
  QInfo ini("short_term.ini", QInfo::QUIET);
  int cars = ini.GetInt("lastrace.cars", 0);
  // The count comes from a file, so it is limited at both ends before it serves as an index.
  if (cars > kMaxLastRace) cars = kMaxLastRace;
  if (cars < 0) cars = 0;
  char key[64];
  for (int i = 0; i < cars; i++) {
    std::snprintf(key, sizeof key, "lastrace.car%d.cid", i);
    ini.GetString(key, &table[i].cid, "");
    // Runs when the id is known but before the name is read, so the callback cannot rely on the
    // name in this entry. An empty callback is skipped.
    if (lookup) lookup(table[i].cid.cstr(), i);
    std::snprintf(key, sizeof key, "lastrace.car%d.name", i);
    ini.GetString(key, &table[i].name, "");
  }
  for (int i = cars; i < kMaxLastRace; i++) {
    table[i].name = "-";
    table[i].cid = "-";
  }
  return cars;
}
