// A simulated data-acquisition board with the vendor library's entry points, for the tests:
// two digital ports and four analog inputs whose values the tests set through simboard_*.
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {
uint16_t ports[2] = {0xff, 0xff};  // active low: all released
uint16_t analog[4] = {};
int nextError = 0;    // the code the next call returns, then 0
int portAError = 0;   // cbDConfigPort of port A fails with this
int calls = 0;

int TakeError() {
  calls++;
  const int e = nextError;
  nextError = 0;
  return e;
}
}  // namespace

extern "C" {

__attribute__((visibility("default"))) void simboard_set_port(int port, int value) {
  if (port >= 0 && port < 2) ports[port] = static_cast<uint16_t>(value);
}
__attribute__((visibility("default"))) void simboard_set_analog(int channel, int value) {
  if (channel >= 0 && channel < 4) analog[channel] = static_cast<uint16_t>(value);
}
__attribute__((visibility("default"))) void simboard_set_error(int code) { nextError = code; }
__attribute__((visibility("default"))) void simboard_fail_port_a(int code) { portAError = code; }
__attribute__((visibility("default"))) int simboard_calls() { return calls; }

__attribute__((visibility("default"))) int cbDConfigPort(int, int port, int) {
  if (port == 10 && portAError) return portAError;
  return TakeError();
}
__attribute__((visibility("default"))) int cbDeclareRevision(float*) { return 0; }
__attribute__((visibility("default"))) int cbErrHandling(int, int) { return 0; }
__attribute__((visibility("default"))) int cbAIn(int, int channel, int, uint16_t* value) {
  if (channel < 0 || channel > 3) return 15;
  *value = analog[channel];
  return TakeError();
}
__attribute__((visibility("default"))) int cbAInScan(int, int, int, long, long* rate, int, void*, int) {
  if (rate) *rate = 300;
  return 0;
}
__attribute__((visibility("default"))) int cbDIn(int, int port, uint16_t* value) {
  *value = ports[port == 11 ? 1 : 0];
  return TakeError();
}
__attribute__((visibility("default"))) int cbStopIOBackground(int, int) { return 0; }
__attribute__((visibility("default"))) int cbGetErrMsg(int code, char* message) {
  std::snprintf(message, 80, "simulated error %d", code);
  return 0;
}
__attribute__((visibility("default"))) int cbFlashLED(int) { return 0; }
__attribute__((visibility("default"))) int cbAOut(int, int, int, uint16_t) { return TakeError(); }
}
