/*
 * Keeps one process-wide factory pointer, null until one is set and swapped atomically, and makes
 * creators through it.
 */
#include "platform/telemetry/telemetry.h"

#include <atomic>

namespace {
std::atomic<TelemetryFactory> registered{nullptr};
}  // namespace

long telemetryCreateCreator(const char* classId, const char* interfaceId, int classContext,
                            std::unique_ptr<TelemetryCreator>* out) {
  if (!out) return kTelemetryFail;
  // Cleared first, so the caller holds null when no factory is set.
  out->reset();
  TelemetryFactory factory = registered.load();
  if (!factory) return kTelemetryClassNotRegistered;
  *out = factory(classId, interfaceId, classContext);
  return *out ? kTelemetryOK : kTelemetryClassNotRegistered;
}

TelemetryFactory telemetrySetFactory(TelemetryFactory factory) {
  return registered.exchange(factory);
}

void telemetryInitThread() {}
