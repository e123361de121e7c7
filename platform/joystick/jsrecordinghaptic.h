// JsRecordingHaptic: a haptic back end that keeps what it was told (effects with their present
// parameters, which run, the auto-centre switch, every call in order) for the tests of the
// force-feedback code, since SDL has no virtual haptic device. Features and refusals are set
// by the test.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/joystick/jshaptic.h"

class JsRecordingHaptic : public JsHaptic {
 public:
  uint32_t features = CAN_CONSTANT | CAN_FRICTION | CAN_INERTIA | CAN_TRIANGLE | CAN_AUTOCENTER;
  // Effect types whose creation fails (bit 1 << JsEffect::Type).
  uint32_t refuseTypes = 0;
  bool autoCenter = true;
  std::map<int, JsEffect> effects;
  std::map<int, bool> running;
  std::vector<std::string> calls;

  uint32_t GetFeatures() const override { return features; }
  int SetAutoCenter(bool on) override;
  int Create(const JsEffect& effect, int* id) override;
  int Update(int id, const JsEffect& effect) override;
  int Run(int id) override;
  int Stop(int id) override;
  void Destroy(int id) override;

  // How many calls start with prefix ("update 1", "create" ...).
  int Count(const std::string& prefix) const;
  // The first effect of that type, or null.
  const JsEffect* Find(JsEffect::Type type) const;

 private:
  int nextId = 1;
};
