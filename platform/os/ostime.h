// Time keeping of the platform layer: a millisecond tick counter that runs
// from an arbitrary start and wraps at 2^32 (callers take differences in
// 32-bit arithmetic), and sleeps in milliseconds and microseconds.
// The counter is monotonic: setting the wall clock does not move it.
#pragma once

#include <cstdint>

// Milliseconds on the monotonic clock, truncated to 32 bits.
uint32_t osTickMs();

// Microseconds on the monotonic clock (64 bits, no wrap in practice).
uint64_t osTickUs();

// Sleeps at least `ms` milliseconds; 0 or less only yields the processor.
// A signal does not cut the sleep short.
void osSleepMs(int ms);

// Sleeps at least `us` microseconds; 0 or less only yields the processor.
void osSleepUs(int us);
