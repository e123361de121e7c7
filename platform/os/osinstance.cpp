/*
 * Holds a flock on a per-user, per-title file to keep out a second run, and reads or narrows the
 * allowed processors through a 64-bit mask. The lock lasts as long as the descriptor in lockFd
 * stays open, so taking it and giving it up come down to opening and closing that descriptor. The
 * affinity setter asks the getter first, so a request can only narrow what is allowed now.
 */
#include "platform/os/osinstance.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int lockFd = -1;

}  // namespace

void osInstanceLockPath(const char* title, char* out, int outSize) {
  const char* dir = getenv("XDG_RUNTIME_DIR");
  if (!dir || !*dir || access(dir, W_OK) != 0) dir = getenv("TMPDIR");
  if (!dir || !*dir) dir = "/tmp";
  char name[128];
  int n = 0;
  // A null title counts as an empty one, and bytes past the 127th are dropped. Bytes are judged
  // one by one: "My App/2" becomes "My_App_2", and a two-byte UTF-8 letter becomes two
  // underscores.
  for (const char* p = title ? title : ""; *p && n < static_cast<int>(sizeof name) - 1; p++) {
    const unsigned char c = static_cast<unsigned char>(*p);
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '.' || c == '-' || c == '_';
    name[n++] = keep ? static_cast<char>(c) : '_';
  }
  name[n] = 0;
  // The user id keeps users of one shared temporary folder apart.
  snprintf(out, static_cast<size_t>(outSize), "%s/%s.%u.lock", dir, name,
           static_cast<unsigned>(getuid()));
}

int osLockInstance(const char* title) {
  // Holding the lock already counts as success. A second open would get its own file description,
  // and flock would then refuse this process its own lock.
  if (lockFd >= 0) return 1;
  char path[512];
  osInstanceLockPath(title, path, sizeof path);
  // O_NOFOLLOW: a link planted in a shared folder does not redirect us.
  const int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return 0;
  }
  lockFd = fd;
  return 1;
}

void osUnlockInstance() {
  if (lockFd < 0) return;
  // Closing the descriptor drops the flock. The file itself stays on disk, where the next run
  // opens and locks it again.
  close(lockFd);
  lockFd = -1;
}

uint64_t osGetProcessAffinity() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  uint64_t mask = 0;
  for (int i = 0; i < 64; i++)
    if (CPU_ISSET(i, &set)) mask |= uint64_t{1} << i;
  return mask;
}

bool osSetProcessAffinity(uint64_t mask, uint64_t* applied, int* processors) {
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  if (processors) *processors = online > 0 ? static_cast<int>(online) : 1;
  if (mask == 0) mask = ~uint64_t{0};
  const uint64_t use = mask & osGetProcessAffinity();
  // Written before the system is asked, so it is set on failure too. Mask 0b1100 with 0b0111
  // allowed gives 0b0100.
  if (applied) *applied = use;
  if (use == 0) return false;
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int i = 0; i < 64; i++)
    if (use & (uint64_t{1} << i)) CPU_SET(i, &set);
  return sched_setaffinity(0, sizeof set, &set) == 0;
}
