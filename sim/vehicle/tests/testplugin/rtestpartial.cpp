// A partial physics plug-in for the tests: the engine gives 123 Nm, the aerodynamics one
// upward force of 1000 N at the body's centre, and each step leaves one debug text. It keeps
// the opponents of the last car state for the test to read.
#include <cstring>

namespace {
int steps = 0;
int pendingDebug = 0;
int opponents = -1;
int firstOpponent = -1;
}  // namespace

extern "C" {

__attribute__((visibility("default"))) void GetPluginInfo(void* info) {
  int version = 1;
  std::memcpy(info, &version, 4);
}

__attribute__((visibility("default"))) void GlobalSetState(void*) {}

__attribute__((visibility("default"))) void StepSetState(void*) {}

__attribute__((visibility("default"))) void CarSetState(void* state) {
  steps++;
  pendingDebug = 1;
  std::memcpy(&opponents, static_cast<char*>(state) + 148, 4);
  if (opponents > 0) std::memcpy(&firstOpponent, static_cast<char*>(state) + 152, 4);
}

__attribute__((visibility("default"))) int TestLastOpponents(int* first) {
  *first = firstOpponent;
  return opponents;
}

__attribute__((visibility("default"))) int EngineStep(void*, void* out) {
  float t = 123.0f;
  std::memcpy(out, &t, 4);
  return 1;
}

__attribute__((visibility("default"))) int AeroStep(void*, void* aero) {
  const int count = 1;
  std::memcpy(aero, &count, 4);
  const float force[6] = {0, 0, 0, 0, 0, 1000.0f};
  std::memcpy(static_cast<char*>(aero) + 4, force, sizeof force);
  return 1;
}

__attribute__((visibility("default"))) int DebugGetString(char* buffer, int size) {
  if (!pendingDebug || size < 16) return 0;
  pendingDebug = 0;
  std::strcpy(buffer, "partial step");
  return 1;
}
}
