/*
 * Logs each request as text before checking it, so refused calls appear in calls too. Create hands
 * out the ids under which effects and running are kept, and the other calls look them up there. A
 * test sets features and refuseTypes first, then inspects the maps or uses Count and Find.
 */
#include "platform/joystick/jsrecordinghaptic.h"

#include "platform/joystick/jsresult.h"

namespace {

// Indexed by JsEffect::Type, so the order must follow that enum, as must needs in Create.
const char* const kTypeNames[] = {"constant", "friction", "inertia", "triangle"};

}  // namespace

int JsRecordingHaptic::SetAutoCenter(bool on) {
  calls.push_back(on ? "autocenter on" : "autocenter off");
  if (!(features & CAN_AUTOCENTER)) return JS_UNSUPPORTED;
  autoCenter = on;
  return JS_OK;
}

int JsRecordingHaptic::Create(const JsEffect& effect, int* id) {
  calls.push_back(std::string("create ") + kTypeNames[effect.type]);
  const uint32_t needs[] = {CAN_CONSTANT, CAN_FRICTION, CAN_INERTIA, CAN_TRIANGLE};
  // A type can be refused although its feature is advertised: refuseTypes 8 (1 << 3) refuses
  // triangles. *id then stays unchanged.
  if ((refuseTypes & (1u << effect.type)) || !(features & needs[effect.type]))
    return JS_UNSUPPORTED;
  *id = nextId++;
  effects[*id] = effect;
  running[*id] = false;
  return JS_OK;
}

int JsRecordingHaptic::Update(int id, const JsEffect& effect) {
  calls.push_back("update " + std::to_string(id));
  if (!effects.count(id)) return JS_INVALIDPARAM;
  // running is left alone, so an update does not restart or stop the effect.
  effects[id] = effect;
  return JS_OK;
}

int JsRecordingHaptic::Run(int id) {
  calls.push_back("run " + std::to_string(id));
  if (!effects.count(id)) return JS_INVALIDPARAM;
  running[id] = true;
  return JS_OK;
}

int JsRecordingHaptic::Stop(int id) {
  calls.push_back("stop " + std::to_string(id));
  if (!effects.count(id)) return JS_INVALIDPARAM;
  running[id] = false;
  return JS_OK;
}

void JsRecordingHaptic::Destroy(int id) {
  calls.push_back("destroy " + std::to_string(id));
  effects.erase(id);
  running.erase(id);
}

// Matches by prefix, so "run 1" also counts "run 12".
int JsRecordingHaptic::Count(const std::string& prefix) const {
  int n = 0;
  for (const std::string& c : calls)
    if (c.compare(0, prefix.size(), prefix) == 0) n++;
  return n;
}

const JsEffect* JsRecordingHaptic::Find(JsEffect::Type type) const {
  for (const auto& [id, e] : effects)
    if (e.type == type) return &e;
  return nullptr;
}
