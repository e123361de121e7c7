// A full car-physics plug-in for the tests: it places the car 1 m further along x each step,
// puts it in gear index 2, and reports two error texts per step, the first of them long.
// Built also as an old one (TEST_PHYSICS_VERSION 100) and as one without Step.
#include <cstring>

namespace {
int pendingErrors = 0;
float x = 0;
}  // namespace

#ifndef TEST_PHYSICS_VERSION
#define TEST_PHYSICS_VERSION 200
#endif

extern "C" {

__attribute__((visibility("default"))) int Version() {
  return TEST_PHYSICS_VERSION;
}

__attribute__((visibility("default"))) void Init() {}

#ifndef TEST_PHYSICS_NO_STEP
__attribute__((visibility("default"))) void Step(void* input, void* output) {
  (void)input;
  float* out = static_cast<float*>(output);
  std::memset(out, 0, 556);
  x += 1.0f;
  out[0] = x;
  out[12] = out[16] = out[20] = 1.0f;  // identity orientation
  out[21] = 300.0f;                    // engine speed
  int gear = 2;
  std::memcpy(static_cast<char*>(output) + 104, &gear, 4);
  pendingErrors = 2;
}
#endif

__attribute__((visibility("default"))) bool GetError(char* buffer) {
  if (pendingErrors == 0) return false;
  if (pendingErrors == 2) {
    std::memset(buffer, 'e', 3000);
    buffer[3000] = 0;
  } else {
    std::strcpy(buffer, "short message");
  }
  pendingErrors--;
  return true;
}
}
