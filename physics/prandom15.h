// The process-wide random number generator of the simulation: 15-bit values
// (0 ... 32767) from a seeded generator of our own, so that results do not
// depend on the C library. The race manager seeds it once per race.
#pragma once

void PRandomSeed(unsigned seed);
// The generator's position; PRandomSeed with it continues from there.
unsigned PRandomState();
// The next value, 0 ... 32767.
int PRandom15();
