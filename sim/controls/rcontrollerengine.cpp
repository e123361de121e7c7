/*
 * Builds the input devices named in the controls file, merges their bindings into one table of
 * controls and runs them step by step. LoadControllers creates, loads and adds each device;
 * Broadcast then takes the enabled ones through connecting, engaging and the way back. Update
 * polls devices, gathers their safety bits and steps the bound controls, after which
 * GetControlValue and GetCarControls read the results. The devices own the controls, while the
 * table here holds plain pointers to them. Force feedback goes the other way, through three
 * effects in a mixer that joystick controllers are given.
 */
#include "sim/controls/rcontrollerengine.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qinfoiterator.h"
#include "naxo/core/qinfonode.h"
#include "naxo/core/qstring.h"
#include "naxo/core/qsystem.h"
#include "sim/controls/rcontrol.h"
#include "sim/controls/rcontrolhost.h"
#include "sim/controls/rcontroller.h"
#include "sim/controls/rmotionfcscontroller.h"
#include "sim/controls/rchaircontroller.h"
#include "sim/controls/rmotione2mcontroller.h"
#include "sim/controls/rmotionfcscontroller.h"
#include "sim/controls/rdboxcontroller.h"
#include "sim/controls/rdelaycontroller.h"
#include "sim/controls/rforcefeedback.h"
#include "sim/controls/rgearboxc2.h"
#include "sim/controls/rjoystickcontroller.h"
#include "sim/controls/rkeyboardcontroller.h"
#include "sim/controls/rmousecontroller.h"
#include "sim/vehicle/rcarcontrols.h"

namespace {

// The position in this table is the control's index in the engine, in each RController and in the
// CONTROL_ constants, so the order of all of them must agree. The words are also the ini keys for
// loading and saving; renaming one drops the bindings stored under the old word.
const char* const kControlNames[RControllerEngine::kControls] = {
    "steerleft",       "steerright",    "throttle",  "brakes",       "shiftup",
    "shiftdown",       "clutch",        "handbrake", "starter",      "horn",
    "shift_r",         "shift_1",       "shift_2",   "shift_3",      "shift_4",
    "shift_5",         "shift_6",       "shift_7",   "shift_8",      "shift_9",
    "automatic",       "change_camera", "reset_car", "speedlimiter", "pov_yaw",
    "pov_pitch",       "lights",        "sideload",  "generic1",     "generic2",
    "generic3",        "generic4",      "generic5",  "generic6",     "indicator_left",
    "indicator_right", "hazard_lights", "highbeam",  "prev_camera"};

// The services of no race.
RControlHost defaultHost;

constexpr const char* kFolder = "data/controls";
constexpr size_t kPrefixLength = 12;  // "controllers."

// A device name as one line of ini text: control characters would end the value or the line.
std::string CleanName(const char* name) {
  std::string out;
  for (const char* p = name; *p; p++) {
    // Through unsigned char, bytes from 128 up pass the test, so accented or UTF-8 names are kept;
    // as a signed char they would be negative and get dropped.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 32 && c != 127) out += static_cast<char>(c);
  }
  return out;
}

}  // namespace

RControllerEngine::RControllerEngine(RControlHost* h)
    : host(h ? h : &defaultHost), forceFeedback(std::make_unique<RForceFeedback>()) {
  // The engine keeps these pointers after handing the effects to the mixer, since SetForceFeedback
  // changes their gain and frequency on each call. They have to stay valid as long as the engine
  // is in use.
  steeringEffect = new RForceFeedbackEffect(RForceFeedbackEffect::WAVE_CONSTANT);
  kerbEffect = new RForceFeedbackEffect(RForceFeedbackEffect::WAVE_TRIANGLE);
  roadEffect = new RForceFeedbackEffect(RForceFeedbackEffect::WAVE_NOISE);
  // An empty mixer has room for all three.
  forceFeedback->AddEffect(steeringEffect);
  forceFeedback->AddEffect(kerbEffect);
  forceFeedback->AddEffect(roadEffect);
}

RControllerEngine::~RControllerEngine() = default;

const char* RControllerEngine::GetControlName(int index) {
  // An index out of range gives a printable word instead of null, so the result can go straight
  // into a format string.
  return (index >= 0 && index < kControls) ? kControlNames[index] : "T_???";
}

void RControllerEngine::Print(const char* fmt, ...) const {
  // Longer text is cut to 511 characters.
  char text[512];
  va_list args;
  va_start(args, fmt);
  // NOLINTNEXTLINE(clang-analyzer-valist.Uninitialized): started on the line above
  vsnprintf(text, sizeof(text), fmt, args);
  va_end(args);
  host->Print(text);
}

// Loading and saving both choose their file here: the name asked for, else ini.controls from the
// main ini, else default.ini.
std::unique_ptr<QInfo> RControllerEngine::OpenControlsFile(const char* wanted) const {
  const QInfo* ini = host->GetMainIni();
  char fileName[256] = "default.ini";
  if (wanted)
    snprintf(fileName, sizeof(fileName), "%s", wanted);
  else if (ini)
    ini->GetString("ini.controls", fileName, "default.ini");
  auto info = std::make_unique<QInfo>(host->FindFile(fileName, kFolder), QInfo::QUIET);
  char fallback[256] = "";
  if (ini) ini->GetString("ini.controls_fallback", fallback, "");
  if (fallback[0]) {
    // The expansion's buffer is shared: keep a copy.
    const std::string path = QExpandFilename(host->FindFile(fallback, kFolder));
    // The fallback is attached just when its file exists; without one, missing keys take the
    // defaults their readers pass.
    if (QFileExists(path.c_str())) {
      info->SetFallback(new QInfo(path.c_str()));
      qlog("Controls: fall back to '%s'", path.c_str());
    }
  }
  return info;
}

// The key is the whole dotted path, such as "controllers.joystick0". The prefix contains none of
// the type words, so it cannot cause a match.
std::unique_ptr<RController> RControllerEngine::Create(const char* key) const {
  // The first word the key contains decides, so "mouse_and_keyboard" is a mouse.
  static const char* const kWords[] = {"mouse", "keyboard", "delay", "joystick", "chair", "dbox", "motionfcs", "motione2m"};
  int type = -1;
  // The 8 is the length of kWords, and a word's position is its case number in the switch: a new
  // type needs all three changed together.
  for (int i = 0; i < 8 && type < 0; i++)
    if (strstr(key, kWords[i])) type = i;
  switch (type) {
    case 0:
      return std::make_unique<RMouseController>(host);
    case 1:
      return std::make_unique<RKeyboardController>(host);
    case 2:
      return std::make_unique<RDelayController>(host);
    case 3:
      return std::make_unique<RJoystickController>(host, forceFeedback.get());
    case 4:
      return std::make_unique<RChairController>(host);
    case 5:
      return std::make_unique<RDBoxController>(host);
    case 6:
      return std::make_unique<RMotionFCSController>(host);
    case 7:
      return std::make_unique<RMotionE2MController>(host);
    default:
      qwarn("RControllerEngine: unknown controller type '%s'", key);
      return nullptr;
  }
}

// Takes ownership even though the caller may have set the controller up first; a null or surplus
// controller gives false, and a surplus one is destroyed on return. Where two controllers bind the
// same control, the one added last takes the table entry. The earlier control still exists in its
// controller, but Update no longer steps it.
bool RControllerEngine::AddController(std::unique_ptr<RController> controller) {
  if (!controller) return false;
  if (controllerCount >= kMaxControllers) {
    qwarn("RControllerEngine: too many controllers defined (max=%d)", kMaxControllers);
    return false;
  }
  // Taken before the move, which leaves the parameter empty. The object itself stays where it is,
  // so pointers to its controls remain valid.
  RController* c = controller.get();
  controllers[controllerCount++] = std::move(controller);
  for (int i = 0; i < kControls; i++)
    if (RControl* control = c->GetControl(i)) controls[i] = control;
  return true;
}

bool RControllerEngine::LoadControllers(const char* fileName) {
  // A multiview slave runs without devices, and that counts as success.
  if (host->IsMultiviewSlave()) return true;
  std::unique_ptr<QInfo> info = OpenControlsFile(fileName);
  if (info->GetInt("global.free_shifting", 0) != 0)
    flags |= FREE_SHIFTING;
  else
    flags &= ~FREE_SHIFTING;
  if (info->GetBool("global.gearbox_c2", false)) {
    gearSelector = std::make_unique<RGearboxC2>();
    gearSelector->SetComm(host->GetComm());
    flags |= GEARBOX_C2;
  }
  QInfoIterator it(info.get(), "controllers");
  qstring key;
  while (it.GetNext(&key, false)) {
    std::unique_ptr<RController> c = Create(key.cstr());
    if (!c) continue;
    // The name is the key without its prefix: "controllers.joystick0" becomes "joystick0".
    // SaveControllers rebuilds the group path from it, so names have to be unique.
    const char* own = strlen(key.cstr()) > kPrefixLength ? key.cstr() + kPrefixLength : "";
    if (FindController(own)) qfatal("RControllerEngine: name '%s' is seen more than once", own);
    // Tested before Load so that a surplus device is not set up at all; the loop goes on to warn
    // about each further one.
    if (controllerCount >= kMaxControllers) {
      qwarn("RControllerEngine: too many controllers defined (max=%d)", kMaxControllers);
      continue;
    }
    c->SetName(own);
    c->Load(info.get(), key.cstr());
    // Has to follow Load, which creates the controls that AddController enters in the table.
    AddController(std::move(c));
  }
  return true;
}

bool RControllerEngine::SaveControllers(const char* fileName) {
  std::unique_ptr<QInfo> info = OpenControlsFile(fileName);
  // The old groups are deleted and set aside under a name no dotted path reaches, so the new
  // ones are built beside them and the file is written once.
  for (const char* group : {"global", "controllers"}) {
    while (QInfoNode* old = info->FindNode(group)) {
      // If the delete fails, FindNode would find the same group again and the loop would not end.
      if (!info->Delete(group)) break;
      old->SetName("replaced.group");
    }
  }
  info->SetInt("global.free_shifting", (flags & FREE_SHIFTING) ? 1 : 0);
  // Written just when on, as LoadControllers reads a missing key as off.
  if (flags & GEARBOX_C2) info->SetInt("global.gearbox_c2", 1);
  info->SetInt("controllers.mouse.enable", 1);
  info->SetInt("controllers.keyboard.enable", 1);
  char k[256];
  for (int i = 0; i < controllerCount; i++) {
    const RController* c = controllers[i].get();
    // Each controller keeps its own group, so its device keys stay beside the bindings that
    // are written under its name below, whatever order the file gave.
    const char* keyName = c->GetName().cstr();
    snprintf(k, sizeof(k), "controllers.%s.enable", keyName);
    info->SetInt(k, 1);
    // The other types get no device keys, only enable and the bindings written further down.
    if (strcmp(c->GetTypeName(), "joystick") != 0) continue;
    auto set = [&](const char* what, int v) {
      snprintf(k, sizeof(k), "controllers.%s.%s", keyName, what);
      info->SetInt(k, v);
    };
    set("index", c->GetDeviceIndex() >= 0 ? c->GetDeviceIndex() : i - 2);
    snprintf(k, sizeof(k), "controllers.%s.name", keyName);
    info->SetString(k, CleanName(c->GetDeviceName()).c_str());
    set("extensions", c->GetDeviceExtensions());
    // The old group is gone by now along with its tuning keys, so the new one receives these fixed
    // values.
    if (c->DeviceCanForceFeedback()) {
      set("force_feedback", 1);
      set("kerb_magnitude_factor", 1);
      set("kerb_period_factor", 1);
      set("max_torque", 20);
      set("max_force", 10000);
      set("deadzone", 0);
      set("latency", 0);
      set("friction", 3000);
      set("stick_friction", 6000);
      set("inertia", 0);
    } else {
      set("force_feedback", 0);
    }
  }
  // Goes by the engine's table, not by device, so a control bound twice is saved once, under the
  // controller that holds the entry.
  for (int i = 0; i < kControls; i++) {
    const RControl* control = controls[i];
    // A control bound to nothing has no controller group to go under.
    const RController* owner = control ? control->GetController() : nullptr;
    if (!owner) continue;
    snprintf(k, sizeof(k), "controllers.%s.%s", owner->GetName().cstr(), kControlNames[i]);
    if (!control->Save(info.get(), k)) return false;
  }
  return info->Write();
}

// Runs one life-cycle step on each enabled controller, through the virtual method that op points
// to. A failure is logged and makes the result false, but the remaining controllers still get
// their turn.
bool RControllerEngine::Broadcast(Operation op, const char* verb, const char* failure) {
  bool ok = true;
  for (int i = 0; i < controllerCount; i++) {
    RController* c = controllers[i].get();
    if (!c->IsEnabled()) continue;
    Print("RCE: %s controller %d: %s\n", verb, i, c->GetName().cstr());
    if (!(c->*op)()) {
      qwarn("RControllerEngine: controller %d (%s) %s", i, c->GetName().cstr(), failure);
      ok = false;
    } else if (op == &RController::Connect) {
      // Follows directly on this controller's own successful Connect, before the next controller
      // is connected.
      c->AfterConnect();
    }
  }
  return ok;
}

bool RControllerEngine::Connect() {
  return Broadcast(&RController::Connect, "Connecting", "didn't connect");
}

bool RControllerEngine::Engage() {
  return Broadcast(&RController::Engage, "Engaging", "didn't engage");
}

bool RControllerEngine::Disengage() {
  return Broadcast(&RController::Disengage, "Disengaging", "didn't disengage");
}

bool RControllerEngine::Disconnect() {
  return Broadcast(&RController::Disconnect, "Disconnecting", "didn't disconnect");
}

bool RControllerEngine::Rest() {
  return Broadcast(&RController::Rest, "Resting", "didn't go to Rest");
}

void RControllerEngine::Update(bool pollNow) {
  host->EnterProfile(kProfileSlot);
  const int32_t oldSafety = safety;
  // Collected afresh on each update, so a bit that no device reports any more disappears.
  safety = 0;
  for (int i = 0; i < controllerCount; i++) {
    RController* c = controllers[i].get();
    if (!c->IsEnabled()) continue;
    if (pollNow)
      c->Poll();
    else
      c->PollIfDue();
    safety |= c->GetSafety();
  }
  if (host->IgnoreSafety()) safety = 0;
  // One simulation step is 1 ms whatever the wall clock did, so ramps and rates keep the same
  // feel at any frame rate and in a paused or slowed race.
  for (RControl* control : controls)
    if (control) control->Step(kStepSeconds);
  // Has to come after the controls are stepped: Step would overwrite the values forced here, which
  // last until the next update.
  if ((flags & GEARBOX_C2) && gearSelector) {
    int mask = 0;
    for (int b = 0; b < 4; b++)
      if (GetControlValue(CONTROL_GENERIC1 + b) != 0.0f) mask |= 1 << b;
    // The four generic controls form bits 0 to 3: generic1 and generic3 pressed give 1 + 4 = 5.
    gearSelector->Update(mask);
    if (gearSelector->GetState() == RGearboxC2::STATE_UP && controls[CONTROL_SHIFT_UP])
      controls[CONTROL_SHIFT_UP]->SetValue(1.0f);
    if (gearSelector->GetState() == RGearboxC2::STATE_DOWN && controls[CONTROL_SHIFT_DOWN])
      controls[CONTROL_SHIFT_DOWN]->SetValue(1.0f);
  }
  // Reports the first update even when safety is 0, and after that only changes.
  if (safety != oldSafety || firstReport) {
    Print("#safety %d\n", safety);
    firstReport = false;
  }
  host->LeaveProfile(kProfileSlot);
}

// Sends at once, whatever the output periods say; null for the exception means no enabled
// controller is left out.
void RControllerEngine::Output(RController* except) {
  host->EnterProfile(kProfileSlot);
  for (int i = 0; i < controllerCount; i++) {
    RController* c = controllers[i].get();
    if (c != except && c->IsEnabled()) c->Output();
  }
  host->LeaveProfile(kProfileSlot);
}

void RControllerEngine::OutputIfDue() {
  for (int i = 0; i < controllerCount; i++)
    if (controllers[i]->IsEnabled()) controllers[i]->OutputIfDue();
}

RControl* RControllerEngine::GetControl(int index) const {
  return (index >= 0 && index < kControls) ? controls[index] : nullptr;
}

void RControllerEngine::SetControl(int index, RControl* control) {
  // The table does not own the control: whoever sets it must keep it alive or set null before it
  // goes. A bad index is ignored.
  if (index >= 0 && index < kControls) controls[index] = control;
}

float RControllerEngine::GetControlValue(int index) const {
  const RControl* c = GetControl(index);
  // An unbound control reads as 0, the same as one at rest, so callers need no test for null.
  return c ? c->GetValue() : 0.0f;
}

void RControllerEngine::WaitForRelease(int index) {
  if (RControl* c = GetControl(index)) c->WaitForRelease();
}

void RControllerEngine::GetCarControls(RCarControls& out) const {
  // Fields not assigned below keep their cleared value; steering and gear shifts are not filled in
  // here.
  out.Clear();
  out.throttle = GetControlValue(CONTROL_THROTTLE);
  out.brakes = GetControlValue(CONTROL_BRAKES);
  out.clutch = GetControlValue(CONTROL_CLUTCH);
  out.handbrake = GetControlValue(CONTROL_HANDBRAKE);
  out.horn = GetControlValue(CONTROL_HORN);
  out.indicatorLeft = GetControlValue(CONTROL_INDICATOR_LEFT);
  out.indicatorRight = GetControlValue(CONTROL_INDICATOR_RIGHT);
  out.hazardLights = GetControlValue(CONTROL_HAZARD_LIGHTS);
}

void RControllerEngine::SetForceFeedback(float torque, float rumble, float speed, float road) {
  steeringEffect->gain = torque;
  roadEffect->gain = road;
  // The rumble is scaled to thousandths and held to 0..10, and the frequency is half the speed, at
  // most 20. A rumble of 2500 at speed 30 gives gain 2.5 at 15; speed 50 would give 25 and is held
  // at 20.
  float amplitude = rumble * 0.001f;
  amplitude = amplitude < 0.0f ? 0.0f : amplitude > 10.0f ? 10.0f : amplitude;
  float frequency = speed * 0.5f;
  // Near standstill, or with a negative speed, the kerb effect is silenced.
  if (frequency < 0.01f)
    amplitude = 0.0f;
  else if (frequency > 20.0f)
    frequency = 20.0f;
  kerbEffect->gain = amplitude;
  kerbEffect->frequency = frequency;
  // Comes last so that the mixer works with this call's gains and frequency.
  forceFeedback->Update(host->GetSimTimeMs());
}

RController* RControllerEngine::GetController(int i) const {
  return (i >= 0 && i < controllerCount) ? controllers[i].get() : nullptr;
}

void RControllerEngine::SetMotionCues(const float* cues) {
  // Null leaves the tables the controllers already have.
  if (!cues) return;
  // The type name is what makes the cast below valid: a class that returns "motionfcs" has to be
  // an RMotionFCSController.
  for (int i = 0; i < controllerCount; i++)
    if (std::strcmp(controllers[i]->GetTypeName(), "motionfcs") == 0)
      static_cast<RMotionFCSController*>(controllers[i].get())->SetCueTable(cues);
}

RController* RControllerEngine::FindController(const char* wanted) const {
  for (int i = 0; i < controllerCount; i++)
    if (strcmp(controllers[i]->GetName().cstr(), wanted) == 0) return controllers[i].get();
  return nullptr;
}
