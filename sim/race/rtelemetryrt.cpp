#include "sim/race/rtelemetryrt.h"

void RTelemetryRT::Open(const char* name) {
  runName = name;
  open = true;
}

void RTelemetryRT::Close() {
  open = false;
}
