// Process-wide settings of a program run: the lock that keeps a second copy of a program from
// starting, and the set of processors the process may run on.
#pragma once

#include <cstdint>

// Takes an exclusive lock on a file named after `title` in the user's runtime folder
// ($XDG_RUNTIME_DIR, else the temporary folder), held until the process ends or
// osUnlockInstance. 1: taken; 0: another process holds it; -1: the file cannot be made (the
// caller decides; nothing is locked).
int osLockInstance(const char* title);
// Gives the lock up (tests; the process's end does it too).
void osUnlockInstance();
// The lock file's path for a title (letters, digits, '.', '-' and '_' kept, the rest '_').
void osInstanceLockPath(const char* title, char* out, int outSize);

// Restricts the process to `mask` AND the processors it is allowed now (mask 0: all of
// those). *applied gets the mask set, *processors the number of processors online. False when
// the system refuses or nothing of the mask is left.
bool osSetProcessAffinity(uint64_t mask, uint64_t* applied, int* processors);
// The processors the process may run on now (the first 64).
uint64_t osGetProcessAffinity();
