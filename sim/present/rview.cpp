/*
 * Draws a car's dashboard and overlay gauges as described by an ini file. A view set holds views
 * and a view holds elements; Load reads them once, turning 2D layouts into window pixels. Each
 * element names a value source, which is read from the owning car or, without one, from a copied
 * data packet. That raw value passes through an optional sample hold, limits, a factor and
 * flashing before it becomes an angle, an offset or text. Update only feeds the sample holds, so
 * elements without one read their value while painting.
 */
#include "sim/present/rview.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "naxo/app/qapp.h"
#include "naxo/app/qshell.h"
#include "naxo/core/qdebug.h"
#include "naxo/app/qglcontext.h"
#include "naxo/core/qsystem.h"
#include "naxo/core/qinfo.h"
#include "sim/controls/rcontrollerengine.h"
#include "sim/present/rquad.h"
#include "sim/race/rmanager.h"
#include "sim/race/rrace.h"
#include "sim/race/rscene.h"
#include "sim/race/rstopwatch.h"
#include "sim/track/rpacenotes.h"
#include "sim/track/rsun.h"
#include "sim/track/rtrack.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rcarhost.h"
#include "sim/vehicle/rdriveline.h"
#include "sim/vehicle/rengine.h"
#include "sim/vehicle/rgearbox.h"
#include "physics/rfuelmodel.h"
#include "zq/texture/dglobal.h"
#include "zq/texture/dtexfont.h"
#include "zq/texture/dtexture.h"
#include "zq/texture/dtexturemanager.h"
#include "zq/texture/zqdraw.h"

namespace {

// The value sources by id; gaps (20, 21) have no name.
const char* const kVarNames[] = {
    "rpm", "laptime", "besttime", "gear", "velocity", "lap", "velocity_wc", "gforce_lat",
    "gforce_lon", "throttle", "braking", "clutch", "gearbox_vel", "brake_help_active",
    "odometer", "abs_active", "tc_active", "mz", "raceposition", "intermediate", nullptr,
    nullptr, "pacenote", "timediff_front", "timediff_rear", "indicator_left",
    "indicator_right", "lights", "highbeam", "handbrakes", "preview", "steering",
    "brake_balance", "user1", "user2", "user3", "user4", "user5", "user6", "user7", "user8",
    "fuel", "fuel_normalized", "fuel_avg_lap", "fuel_avg_consumption",
    "fuel_inst_consumption", "time_of_day", "rpm_warning", "ai_line_delta"};
// Counts the unnamed gaps too, so a position in the table equals the source's id.
constexpr int kVarCount = static_cast<int>(sizeof kVarNames / sizeof kVarNames[0]);

// The values are positions in kVarNames and must move together with it. The explicit 22 steps over
// the two gaps, and the explicit 41 steps over user2 to user8, which have no constant here.
enum Var {
  V_RPM = 0, V_LAPTIME, V_BESTTIME, V_GEAR, V_VELOCITY, V_LAP, V_VELOCITY_WC, V_GLAT, V_GLON,
  V_THROTTLE, V_BRAKING, V_CLUTCH, V_GEARBOX_VEL, V_BRAKE_HELP, V_ODOMETER, V_ABS, V_TC, V_MZ,
  V_RACEPOS, V_INTERMEDIATE, V_PACENOTE = 22, V_TD_FRONT, V_TD_REAR, V_IND_LEFT, V_IND_RIGHT,
  V_LIGHTS, V_HIGHBEAM, V_HANDBRAKE, V_PREVIEW, V_STEERING, V_BRAKE_BALANCE, V_USER1,
  V_FUEL = 41, V_FUEL_NORM, V_FUEL_AVG_LAP, V_FUEL_AVG, V_FUEL_INST, V_TIME_OF_DAY,
  V_RPM_WARNING, V_AI_LINE_DELTA
};

constexpr int kControlHighbeam = 37;

// Copying the bytes avoids a misaligned or wrongly typed read; the value is taken in the machine's
// own byte order.
float PacketF32(const uint8_t* p, int offset) {
  float v;
  std::memcpy(&v, p + offset, 4);
  return v;
}
int32_t PacketI32(const uint8_t* p, int offset) {
  int32_t v;
  std::memcpy(&v, p + offset, 4);
  return v;
}

// The packet carries fewer values than a car: sources without a field, such as throttle or fuel,
// read 0, and three speed sources share the field at offset 12. The flags word holds the left
// indicator, right indicator, lights and high beam in its lowest four bits.
float PacketValue(const uint8_t* p, int var) {
  const uint32_t flags = static_cast<uint32_t>(PacketI32(p, 56));
  switch (var) {
    case V_RPM: return PacketF32(p, 8);
    case V_LAPTIME: return static_cast<float>(PacketI32(p, 48));
    case V_BESTTIME: return static_cast<float>(PacketI32(p, 52));
    case V_GEAR: return static_cast<float>(PacketI32(p, 4));
    case V_VELOCITY:
    case V_VELOCITY_WC:
    case V_GEARBOX_VEL: return PacketF32(p, 12);
    case V_GLAT: return PacketF32(p, 20);
    case V_GLON: return PacketF32(p, 24);
    case V_RACEPOS: return static_cast<float>(PacketI32(p, 28));
    case V_INTERMEDIATE: return static_cast<float>(PacketI32(p, 32));
    case V_PACENOTE: return static_cast<float>(PacketI32(p, 36));
    case V_TD_FRONT: return static_cast<float>(PacketI32(p, 40));
    case V_TD_REAR: return static_cast<float>(PacketI32(p, 44));
    case V_IND_LEFT: return (flags & 1) ? 1.0f : 0.0f;
    case V_IND_RIGHT: return (flags & 2) ? 1.0f : 0.0f;
    case V_LIGHTS: return (flags & 4) ? 1.0f : 0.0f;
    case V_HIGHBEAM: return (flags & 8) ? 1.0f : 0.0f;
    case V_HANDBRAKE: return PacketF32(p, 76);
    case V_PREVIEW: return static_cast<float>(PacketI32(p, 84));
    default: return 0;
  }
}

// A control of the race's controller engine; the packet flag when there is no engine.
float ControlValue(int control, const uint8_t* packet, int var) {
  RManager* m = RManager::GetInstance();
  if (m && m->GetControllerEngine()) return m->GetControllerEngine()->GetControlValue(control);
  return packet ? PacketValue(packet, var) : 0.0f;
}

RScene* Scene() {
  RManager* m = RManager::GetInstance();
  return m ? m->GetScene() : nullptr;
}

// Parts a car may lack (engine, gearbox, driveline) and a missing scene, track or race give 0
// instead of failing; only the lap number uses -1 for that. The packet is needed just for the
// indicators and the high beam, when no controller engine exists.
float CarValue(const RCar* car, int var, const uint8_t* packet) {
  RScene* scene = Scene();
  const REngine* engine = car->GetEngine();
  const RGearBox* box = car->GetGearBox();
  const RFuelModel& fuel = car->GetFuel();
  const float g = car->GetHost() ? car->GetHost()->GetGravity() : 9.80665f;
  // Used to turn the fuel amount into litres: at a density of 750, an amount of 30 gives 30 x 1000
  // / 750 = 40 litres. The fallback also avoids a division by zero.
  const float density = fuel.rof > 0 ? fuel.rof : 1000.0f;
  switch (var) {
    case V_RPM: return engine ? engine->GetRPM() : 0;
    case V_LAPTIME: return scene ? static_cast<float>(scene->GetCurLapTime(car)) : 0;
    case V_BESTTIME: return scene ? static_cast<float>(scene->GetBestLapTime(car)) : 0;
    case V_GEAR: return box ? static_cast<float>(box->GetGear()) : 0;
    case V_VELOCITY:
      // A network car or one a plug-in drives keeps its speed in its state.
      if ((car->GetFlags() & RCar::NETWORK_CAR) || car->GetPhysicsPlugin())
        return std::fabs(car->GetSpeed());
      return std::fabs(car->GetDrivelineSpeed());
    case V_LAP: return scene ? static_cast<float>(scene->GetCurLap(car)) : -1;
    case V_VELOCITY_WC: return std::fabs(car->GetSpeed());
    case V_GLAT: return car->GetAcceleration().x / g;
    case V_GLON: return car->GetAcceleration().z / g;
    case V_THROTTLE: return car->GetControls().throttle;
    case V_BRAKING: return car->GetBrakes();
    case V_CLUTCH: return car->GetDriveLine() ? car->GetDriveLine()->GetClutchApplication() : 0;
    case V_GEARBOX_VEL: return box ? box->GetRotationalVelocity() : 0;
    case V_ODOMETER: return car->GetOdometer();
    case V_ABS: return car->IsAbsActive() ? 1.0f : 0.0f;
    case V_TC: return engine && engine->IsTractionControlActive() ? 1.0f : 0.0f;
    case V_RACEPOS: {
      RManager* m = RManager::GetInstance();
      const RRace* race = m ? m->GetRace() : nullptr;
      // Positions count from 0 inside the race but are shown from 1, which leaves 0 to mean no
      // race.
      return race ? static_cast<float>(race->GetRunningPosition(car) + 1) : 0;
    }
    case V_INTERMEDIATE: return scene ? static_cast<float>(scene->GetLastSplitTime(car)) : 0;
    case V_PACENOTE: {
      const RTrack* t = scene ? scene->GetTrack() : nullptr;
      const RPaceNotes* notes = t ? t->GetPaceNotes() : nullptr;
      // Shifted by one in the same way, so 0 means that no pace note is active.
      return notes && notes->GetActive(0) >= 0 ? static_cast<float>(notes->GetActive(0) + 1) : 0;
    }
    case V_TD_FRONT:
    case V_TD_REAR: return 1234;  // no time difference is computed
    case V_IND_LEFT: return ControlValue(RControllerEngine::CONTROL_INDICATOR_LEFT, packet, var);
    case V_IND_RIGHT: return ControlValue(RControllerEngine::CONTROL_INDICATOR_RIGHT, packet, var);
    case V_LIGHTS: return car->GetLights() ? 1.0f : 0.0f;
    case V_HIGHBEAM: return ControlValue(kControlHighbeam, packet, var);
    case V_HANDBRAKE: return car->GetControls().handbrake;
    case V_STEERING: return car->GetControls().steer;
    case V_FUEL: return fuel.fuel * 1000.0f / density;
    case V_FUEL_NORM: return fuel.capacity > 0 ? fuel.fuel / fuel.capacity : 0;
    case V_FUEL_AVG_LAP: {
      const float km = car->GetLapDistance() * 0.001f;
      // The first few centimetres of a lap would give a huge or infinite figure, so nothing is
      // reported until 0.1 m has been covered.
      if (!scene || car->GetLapDistance() < 0.1f) return 0;
      const float litres = fuel.fuel * 1000.0f / density;
      // Litres per 100 km since the start of the lap: 2 litres used over 4 km gives 50. Taking on
      // fuel during the lap can make it negative, which is shown as 0.
      const float v = (scene->GetLapStartFuel(car) - litres) * 100.0f / km;
      return v < 0 ? 0 : v;
    }
    case V_FUEL_AVG: return fuel.averageConsumption;
    case V_FUEL_INST: return fuel.consumption;
    case V_TIME_OF_DAY: {
      const RTrack* t = scene ? scene->GetTrack() : nullptr;
      const RSun* sun = t ? t->GetSun() : nullptr;
      // Divides by 60, which gives the minutes that the time_of_day format expects: 43200 becomes
      // 720 and is printed as 12:00.
      return sun ? static_cast<float>(sun->GetTimeOfDay()) * 0.01666667f : 0;
    }
    case V_RPM_WARNING: return engine ? engine->GetNormalizedRPMWarning() : 0;
    case V_AI_LINE_DELTA: return car->GetRacingLineDelta();
    default: return 0;  // brake help, mz, preview, brake balance and the user values
  }
}

float Clamp(float v, float lo, float hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}

// Linear map of v from [a, b] onto [c, d]; 0 when either range is (nearly) empty.
float MapRange(float v, float a, float b, float c, float d) {
  // Maps 50 from 0..200 onto 0..270 as 67.5. Values outside [a, b] are extrapolated, so the
  // callers clamp first; c may be larger than d for a needle that runs backwards.
  if (std::fabs(d - c) < 0.001f || std::fabs(b - a) < 0.001f) return 0;
  return c + (v - a) * (d - c) / (b - a);
}

// Rotations do not commute: this y, x, z order is part of what the angles in the ini mean. The
// angles are in degrees.
void Rotate(const float angles[3]) {
  if (angles[1] != 0) glRotatef(angles[1], 0, 1, 0);
  if (angles[0] != 0) glRotatef(angles[0], 1, 0, 0);
  if (angles[2] != 0) glRotatef(angles[2], 0, 0, 1);
}

}  // namespace

// Elements.

RViewElt::RViewElt(RView* v) : view(v), flashTimer(std::make_unique<RStopwatch>()) {}

// The reference is 0 when no texture was attached, for instance when the element was loaded
// without a GL context.
RViewElt::~RViewElt() {
  if (textureRef)
    if (DTextureManager* tm = zqGetDGlobal()->textureManager) tm->Release(textureRef);
}

// A null timer is ignored because GetValue uses flashTimer without testing it.
void RViewElt::SetFlashTimer(std::unique_ptr<RStopwatch> timer) {
  if (timer) flashTimer = std::move(timer);
}

// Exact, case-sensitive match. The null test is needed because strcmp must not be given the gaps
// in the table.
int RViewElt::FindVar(const char* name) {
  for (int i = 0; i < kVarCount; i++)
    if (kVarNames[i] && std::strcmp(kVarNames[i], name) == 0) return i;
  return VAR_UNKNOWN;
}

// The order matters. The type decides which keys are read, the sizes must be read before they are
// scaled to the window, and the ini's own scale and offset come last. Every key has a default, so
// an incomplete section still loads.
void RViewElt::Load(const QInfo* ini, const char* section, const RViewScreen& screen) {
  char key[256], text[256];
  // Returns the shared key buffer, which the next call overwrites, so a result must be used before
  // k or f is called again.
  auto k = [&](const char* name) {
    std::snprintf(key, sizeof key, "%s.%s", section, name);
    return key;
  };
  auto f = [&](const char* name, float def) { return ini->GetFloat(k(name), def); };
  aspect = screen.aspect;
  ini->GetString(k("type"), text, "static");
  static const char* const kTypes[] = {"static", "angular", "time", "linear", "digital"};
  // Types are numbered from 1 in the order of kTypes, which leaves 0 for a word that was not
  // recognised; such an element becomes static after a warning. The table and the type constants
  // must keep the same order.
  type = 0;
  for (int i = 0; i < 5; i++)
    if (std::strcmp(text, kTypes[i]) == 0) type = i + 1;
  if (type == 0) {
    qwarn("RViewElt; unkown type '%s' [%s]", text, k("type"));
    type = STATIC;
  }
  if (ini->GetInt(k("is3d"), 0)) flags |= IS3D;
  ini->GetString(k("orientation"), text, "");
  if (std::strcmp(text, "0") == 0 || std::strcmp(text, "h") == 0) flags |= HORIZONTAL;
  x = f("x", 0), y = f("y", 0), z = f("z", 0);
  width = f("width", 0), height = f("height", 0);
  angles[0] = f("xa", 0), angles[1] = f("ya", 0), angles[2] = f("za", 0);
  flashDuration = ini->GetInt(k("flash_duration"), 0);
  const int hold = ini->GetInt(k("sample_hold"), 0);
  if (hold > 0) {
    sampleHold = std::make_unique<RSampleHold>();
    sampleHold->interval = static_cast<float>(hold) * 0.001f;
  }
  min = f("min", -86400000.0f);
  max = f("max", 86400000.0f);
  // Relies on static being the lowest type: all the others show a value and need a source.
  if (type >= ANGULAR) {
    ini->GetString(k("var"), text, "");
    var = FindVar(text);
    if (var == VAR_UNKNOWN) qwarn("RViewElt: unknown variable '%s'", text);
    const float inv = f("factor_inv", 0);
    // factor_inv wins over factor when it is given: a factor_inv of 60 divides the value by 60.
    factor = inv != 0 ? 1.0f / inv : f("factor", 1);
    if (ini->GetBool(k("invert"), false)) flags |= INVERT;
    // These limit the raw value before the factor is applied, while min and max above limit the
    // result after it.
    minValue = f("min_value", -86400000.0f);
    maxValue = f("max_value", 86400000.0f);
    minAngle = f("min_angle", 0), maxAngle = f("max_angle", 0);
    minOffset = f("min_offset", 0), maxOffset = f("max_offset", 0);
    pivotX = f("pivot_x", 0), pivotY = f("pivot_y", 0);
  }
  if (type == DIGITAL) {
    ini->GetString(k("format"), text, "");
    static const char* const kFormats[] = {"simple", "time", "relative_time", "float_1", "time_of_day"};
    // -1 marks a format that was not recognised. An empty one is quietly taken as simple, an
    // unknown one with a warning.
    format = -1;
    for (int i = 0; i < 5; i++)
      if (std::strcmp(text, kFormats[i]) == 0) format = i;
    if (text[0] == 0) format = SIMPLE;
    if (format < 0) {
      qwarn("RViewElt: format '%s' not recognized; using 'simple'", text);
      format = SIMPLE;
    }
    srcCharWid = ini->GetInt(k("src_char_wid"), 10);
    srcCharHgt = ini->GetInt(k("src_char_hgt"), 10);
    srcCharX = ini->GetInt(k("src_char_x"), 0);
    srcCharY = ini->GetInt(k("src_char_y"), 0);
    charWid = f("char_wid", 0);
    charHgt = f("char_hgt", 0);
    // The step between characters defaults to their width, so charWid has to be read first.
    charDx = f("char_dx", charWid);
    // The field width goes into a printf width: kept to what a dashboard can show.
    digits = ini->GetInt(k("digits"), 1);
    if (digits < 0) digits = 0;
    if (digits > kMaxDigits) digits = kMaxDigits;
  }
  if (type != TIME) {
    ini->GetString(k("image"), text, "");
    imageName = text;
    char path[512];
    if (text[0] == 0) {
      qwarn("%s is empty; need an image (in %s)", k("image"), view && view->GetSet() ? view->GetSet()->GetIniName() : "");
      std::snprintf(path, sizeof path, "data/images/view_image_does_not_exist.dds");
    } else {
      // The car's own directory is used whenever it exists, without looking for the image in it;
      // data/images serves views that have no such car. The error_code form of is_directory
      // reports failure without throwing.
      const RCar* car = view && view->GetSet() ? view->GetSet()->GetOwner() : nullptr;
      std::error_code ec;
      if (car && std::filesystem::is_directory(car->GetCarDir(), ec))
        std::snprintf(path, sizeof path, "%s/%s", car->GetCarDir(), text);
      else
        std::snprintf(path, sizeof path, "data/images/%s", text);
    }
    // Without a GL context the layout is still loaded and the texture stays null, which Paint can
    // deal with.
    if (QCurrentGLContext()) {
      textureRef = zqAttachTexture(path);
      texture = textureRef ? zqGetTexture(textureRef) : nullptr;
      if (texture) texture->SetWrap(GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
    }
  }
  // The 2D layout from the 800 x 600 virtual screen.
  if (!(flags & IS3D)) {
    const float W = static_cast<float>(screen.width), H = static_cast<float>(screen.height);
    const int M = screen.monitors < 1 ? 1 : screen.monitors;
    // One monitor stands for the 800 units across. A window of 2400 x 600 on three monitors gives
    // sx = 2400 / 800 / 3 = 1 and sy = 1.
    const float sx = W / 800.0f / static_cast<float>(M), sy = H / 600.0f;
    if (type == DIGITAL) {
      charWid *= sx;
      charDx *= sx;
      charHgt *= sy;
    }
    x *= sx;
    width *= sx;
    y *= sy;
    height *= sy;
    pivotX *= W / 800.0f;
    pivotY *= sy;
    // Offsets are scaled along the axis on which the element slides.
    const float so = (flags & HORIZONTAL) ? sx : sy;
    minOffset *= so;
    maxOffset *= so;
    // Moves the layout to the middle of three monitors, by 800 pixels in a window 2400 wide.
    if (M == 3) x += static_cast<float>(screen.width / 3);
  }
  // Applied after the window scaling and to 3D elements as well, so for a 2D element the offset is
  // in window pixels and does not grow with the window.
  const float scale[3] = {f("scale.x", 1), f("scale.y", 1), f("scale.z", 1)};
  const float offset[3] = {f("offset.x", 0), f("offset.y", 0), f("offset.z", 0)};
  charWid *= scale[0];
  charDx *= scale[0];
  width *= scale[0];
  charHgt *= scale[1];
  height *= scale[1];
  x = x * scale[0] + offset[0];
  y = y * scale[1] + offset[1];
  z = z * scale[2] + offset[2];
}

// The car takes precedence over the packet, and an element without either reads 0.
float RViewElt::GetRawValue() const {
  const RViewSet* set = view ? view->GetSet() : nullptr;
  if (!set) return 0;
  if (set->GetOwner()) return CarValue(set->GetOwner(), var, set->GetPacket());
  if (set->GetPacket()) return PacketValue(set->GetPacket(), var);
  return 0;
}

void RViewElt::Update(float dt) {
  // The hold is fed the raw value; limits, factor and flashing are applied later, on reading it in
  // GetValue.
  if (sampleHold) sampleHold->Update(GetRawValue(), dt);
}

// Hold, raw limits, factor, inversion, result limits and flashing are applied in this order. The
// call is not a plain read: it starts and stops the flash timer.
float RViewElt::GetValue() {
  float v = sampleHold ? sampleHold->value : GetRawValue();
  v = Clamp(v, minValue, maxValue);
  float d = factor * v;
  // The reciprocal, so 0.25 becomes 4. Zero, negative and tiny values give 99999 in place of a
  // division by nearly zero.
  if (flags & INVERT) d = d > 0.000001f ? 1.0f / d : 99999.0f;
  d = Clamp(d, min, max);
  // A non-zero value is shown for the first half of each period and reads 0 for the second: with
  // 500 ms it shows up to 250 ms, then 0 until the timer restarts after 500 ms. A value of 0 stops
  // the timer, so the next non-zero one begins with a visible half.
  if (flashDuration > 0) {
    if (flashTimer->IsRunning()) {
      if (d == 0) {
        flashTimer->Stop();
        return 0;
      }
      const int t = flashTimer->GetMilliSeconds();
      if (t > flashDuration) {
        flashTimer->Reset();
        flashTimer->Start();
      }
      if (t > flashDuration / 2) return 0;
    } else if (d != 0) {
      flashTimer->Reset();
      flashTimer->Start();
    }
  }
  return d;
}

// The sources listed here skip the hold, limits, factor and flashing of GetValue, and velocity_wc
// keeps its sign. The others go through GetValue, which needs the const_cast because it drives the
// flash timer. Without an owning car the result is 0, even when a packet is present.
int RViewElt::GetIntValue() const {
  const RViewSet* set = view ? view->GetSet() : nullptr;
  const RCar* car = set ? set->GetOwner() : nullptr;
  if (!car) return 0;
  switch (var) {
    case V_VELOCITY_WC: return static_cast<int>(car->GetSpeed());
    case V_RPM: case V_LAPTIME: case V_BESTTIME: case V_GEAR: case V_LAP: case V_GEARBOX_VEL:
    case V_ODOMETER: case V_MZ:
      return static_cast<int>(GetRawValue());
    default: return static_cast<int>(const_cast<RViewElt*>(this)->GetValue());
  }
}

float RViewElt::GetAngle() {
  // GetValue has already applied the factor, so this second clamp keeps the result inside the
  // range being mapped and the needle between its end stops. With 0..8000 mapped onto -120..120, a
  // value of 6000 gives 60 degrees.
  const float v = Clamp(GetValue(), minValue, maxValue);
  return MapRange(v, minValue, maxValue, minAngle, maxAngle);
}

float RViewElt::GetOffset() {
  const float v = Clamp(GetValue(), minValue, maxValue);
  return MapRange(v, minValue, maxValue, minOffset, maxOffset);
}

void RViewElt::FormatText(char* out, int size) {
  // 83456 ms is printed as 01:23:456. Zero means that there is no time yet and prints dashes; the
  // minutes wrap after 59.
  if (type == TIME) {
    const int ms = GetIntValue();
    if (ms == 0)
      std::snprintf(out, size, "--:--:--");
    else
      std::snprintf(out, size, "%02d:%02d:%03d", ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
    return;
  }
  const float v = GetValue();
  const int n = static_cast<int>(v);
  switch (format) {
    case FMT_TIME: std::snprintf(out, size, "%02d:%02d.%03d", n / 60000, n / 1000 % 60, n % 1000); break;
    case RELATIVE_TIME: {
      // The sign is taken off first, as dividing a negative number would put a minus into each
      // field: -1500 prints as "- 0:01.500".
      const int a = std::abs(n);
      std::snprintf(out, size, "%c%2d:%02d.%03d", n < 0 ? '-' : '+', a / 60000, a / 1000 % 60, a % 1000);
      break;
    }
    case FLOAT_1: std::snprintf(out, size, "%*.1f", digits, static_cast<double>(v)); break;
    case TIME_OF_DAY: std::snprintf(out, size, "%02d:%02d", n / 60, n % 60); break;
    default: std::snprintf(out, size, "%*d", digits, n); break;
  }
}

// The result is the character's cell in the image strip: the digits, then point, colon, plus and
// minus. A space gives -2, which moves on without drawing, and anything else gives -1, which is
// skipped without taking up room.
int RViewElt::GlyphOf(char c) {
  switch (c) {
    case '.': return 10;
    case ':': return 11;
    case '+': return 12;
    case '-': return 13;
    case ' ': return -2;
    default: return c >= '0' && c <= '9' ? c - '0' : -1;
  }
}

// All movement happens between the matrix push and pop, so one element's position cannot shift the
// next. A missing texture is tolerated; the quads are then drawn untextured.
void RViewElt::Paint() {
  const bool is3d = (flags & IS3D) != 0;
  glPushMatrix();
  glTranslatef(x, y, z);
  Rotate(angles);
  if (type == STATIC || type == ANGULAR || type == LINEAR) {
    if (texture) {
      texture->Select();
      glEnable(GL_TEXTURE_2D);
    } else {
      glDisable(GL_TEXTURE_2D);
    }
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    float w = width, h = height;
    const float p = aspect;
    if (type == ANGULAR) {
      const float a = GetAngle();
      // OpenGL applies the last transform given first: the quad is moved so that its pivot is at
      // the origin, turned there and moved back.
      glTranslatef(pivotX, pivotY, 0);
      glRotatef(is3d ? -a : a, 0, 0, 1);
      if (p > 1) glScalef(1, 1.0f / p, 1);
      if (p < 1 && p > 0) glScalef(p, 1, 1);
      glTranslatef(-pivotX, -pivotY, 0);
    } else if (type == LINEAR) {
      const float o = GetOffset();
      if (flags & HORIZONTAL)
        glTranslatef(o, 0, 0);
      else
        glTranslatef(0, o, 0);
    }
    if (p > 1) w = width / p;
    if (p < 1) h = height * p;
    // A 3D element faces along -z and is seen from that side, where left and right are swapped.
    // The mirrored u puts the image right again, and the angle above is negated for the same
    // reason.
    const float u0 = is3d ? 1.0f : 0.0f, u1 = is3d ? 0.0f : 1.0f;
    if (is3d) glNormal3f(0, 0, -1);
    // The quad is centred on the element's position, whereas digital characters start at it.
    rTexturedQuad(-w / 2, -h / 2, w / 2, h / 2, u0, 0, u1, 1);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
  } else if (type == TIME) {
    char text[64];
    FormatText(text, sizeof text);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    RManager* m = RManager::GetInstance();
    DTexFont* font = m ? m->GetTexFont() : nullptr;
    if (font && font->IsLoaded()) font->Paint(text, 0, 0);
  } else if (type == DIGITAL) {
    char text[80];
    FormatText(text, sizeof text);
    // The fallback of 1 keeps the divisions below from dividing by zero when there is no texture.
    const float iw = texture && texture->GetWidth() > 0 ? static_cast<float>(texture->GetWidth()) : 1.0f;
    const float ih = texture && texture->GetHeight() > 0 ? static_cast<float>(texture->GetHeight()) : 1.0f;
    if (texture) texture->Select();
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    // The characters take the image's own colours whatever the current colour is; modulation is
    // put back after the loop.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (texture) glEnable(GL_TEXTURE_2D);
    float cx = 0;
    // src_char_y counts down from the top of the image while v runs up from the bottom: in an
    // image 64 high, a row at 0 with height 16 covers v 0.75 to 1.
    const float vb = 1.0f - static_cast<float>(srcCharY + srcCharHgt) / ih;
    const float vt = 1.0f - static_cast<float>(srcCharY) / ih;
    for (const char* c = text; *c; c++) {
      const int g = GlyphOf(*c);
      if (g == -1) continue;
      if (g >= 0) {
        // Cell g starts g widths into the strip: digit 3 with cells 10 wide in an image 128 wide
        // covers u 30/128 to 40/128.
        float ua = static_cast<float>(srcCharX + g * srcCharWid) / iw;
        float ub = static_cast<float>(srcCharX + (g + 1) * srcCharWid) / iw;
        if (is3d) std::swap(ua, ub);
        rTexturedQuad(cx, 0, cx + charWid, charHgt, ua, vb, ub, vt);
      }
      // In 3D the text advances towards -x, which reads left to right from the side it faces.
      cx += is3d ? -charDx : charDx;
    }
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  }
  glPopMatrix();
}

// Views.

RView::~RView() = default;

// Elements must be numbered from elt0 without a gap, as the first missing one ends the search.
// Those beyond kMaxElements are counted but never stored, so the array cannot overflow.
void RView::Load(const QInfo* ini, const char* prefix, const RViewScreen& screen) {
  char key[256];
  std::snprintf(key, sizeof key, "%s.name", prefix);
  ini->GetString(key, &name, "");
  int total = 0;
  for (;; total++) {
    std::snprintf(key, sizeof key, "%s.elt%d", prefix, total);
    if (!ini->IsTree(key)) break;
    if (count >= kMaxElements) continue;  // counted for the warning, not loaded
    elements[count] = std::make_unique<RViewElt>(this);
    elements[count]->Load(ini, key, screen);
    count++;
  }
  if (total > kMaxElements) {
    const RCar* car = set ? set->GetOwner() : nullptr;
    qwarn("RView:Load(); too many elements defined in views.ini (%d); maxed out at %d elements [%s]",
          total, kMaxElements, car ? car->GetCarName() : "");
  }
}

void RView::Update(float dt) {
  for (int i = 0; i < count; i++)
    if (elements[i]->GetSampleHold()) elements[i]->Update(dt);
}

void RView::Paint2D() {
  for (int i = 0; i < count; i++)
    if (!(elements[i]->flags & RViewElt::IS3D)) elements[i]->Paint();
}

// The fade acts as a switch: up to 0.5 the elements are drawn in full, above it not at all. The
// colour is set to white because modulation would otherwise tint the images.
void RView::Paint3D(float foregroundFade) {
  if (foregroundFade > 0.5f) return;
  glColor4f(1, 1, 1, 1);
  glEnable(GL_DEPTH_TEST);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  for (int i = 0; i < count; i++)
    if (elements[i]->flags & RViewElt::IS3D) elements[i]->Paint();
}

// View sets.

RViewSet::RViewSet(RCar* c) : owner(c) {}
RViewSet::~RViewSet() = default;

// The manager's settings come first, then the shell's window size; with neither, the defaults of
// RViewScreen stand. Monitors is kept at 1 or more because the layout divides by it.
RViewScreen RViewSet::CurrentScreen() {
  RViewScreen s;
  RManager* m = RManager::GetInstance();
  if (m && m->GetMainIni()) {
    s.width = m->GetWidth();
    s.height = m->GetHeight();
    s.monitors = m->GetMonitors();
    s.aspect = m->GetPixelAspect();
  } else if (QCurrentApp() && QCurrentApp()->GetShell()) {
    s.width = QCurrentApp()->GetShell()->GetWidth();
    s.height = QCurrentApp()->GetShell()->GetHeight();
  }
  if (s.monitors < 1) s.monitors = 1;
  return s;
}

void RViewSet::Load(const QInfo* ini) {
  Load(ini, CurrentScreen());
}

void RViewSet::Load(const QInfo* ini, const RViewScreen& screen) {
  if (!ini) return;
  iniName = ini->GetPath() ? ini->GetPath() : "";
  for (int n = 0; n < kMaxViews; n++) {
    char section[32];
    std::snprintf(section, sizeof section, "views.view%d", n);
    // Unlike elements, views may have gaps in their numbers, and the gaps are closed up: view0 and
    // view3 end up in slots 0 and 1.
    if (!ini->IsTree(section)) continue;
    views[count] = std::make_unique<RView>(this);
    views[count]->Load(ini, section, screen);
    count++;
  }
}

// Returns true once the file exists, even if it defines no views.
bool RViewSet::LoadDefaultFile() {
  char path[512];
  if (owner)
    std::snprintf(path, sizeof path, "%s/views.ini", owner->GetCarDir());
  else
    std::snprintf(path, sizeof path, "data/gui/globalviews.ini");
  if (!QFileExists(path)) return false;
  // The ini lives only for this call, which works because the views and elements keep no pointer
  // to it.
  QInfo ini(path);
  Load(&ini);
  return true;
}

void RViewSet::Update(float dt) {
  for (int i = 0; i < count; i++)
    views[i]->Update(dt);
}

// Copies kPacketSize bytes, so the caller must supply at least that many and may reuse its buffer
// afterwards. Null withdraws the packet.
void RViewSet::SetPacket(const uint8_t* p) {
  hasPacket = p != nullptr;
  if (p) std::memcpy(packet, p, kPacketSize);
}

// Modes 1 and 3 take slot 3 when more than three views exist and slot 0 otherwise, mode 2 shows
// none, and the remaining modes take slot 2 or 0 by the car camera model. The last test turns a
// slot that does not exist into -1: with two views, slot 2 gives -1.
int rViewSlotForCamera(int camMode, bool carCameraModel, int viewCount) {
  int slot = 0;
  if (camMode == 1 || camMode == 3)
    slot = viewCount > 3 ? 3 : 0;
  else if (camMode == 2)
    return -1;
  else
    slot = carCameraModel ? 2 : 0;
  return slot < viewCount ? slot : -1;
}
