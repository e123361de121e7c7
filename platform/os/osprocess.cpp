/*
 * Lists, finds, signals, ends and starts processes, taking their names and states from /proc. A
 * listing turns each numeric folder there into an OsProcessInfo record, and the search by name
 * filters those records. Both start calls go through Spawn: osSpawn leaves the child to be
 * collected by osWaitProcess or osEndProcess, while osSpawnDetached hands it to a background
 * thread. An exit status can be collected only once, so a pid given to that thread is not one for
 * osWaitProcess.
 */
#include "platform/os/osprocess.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/os/ostime.h"

extern char** environ;

namespace {

// The kernel cuts command names to 15 characters.
constexpr size_t kCommandMax = 15;

// Accepts decimal digits only, which separates process folders from entries such as "self" or
// "meminfo". The range is checked after each digit, so a long run of digits is refused early. *pid
// means something only when the result is true, as "0" is stored but refused.
bool ParsePid(const char* text, int* pid) {
  if (!*text) return false;
  long value = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    value = value * 10 + (*p - '0');
    if (value > 0x7fffffff) return false;
  }
  *pid = static_cast<int>(value);
  return value > 0;
}

// Reads a small /proc file whole; the result is terminated. -1 on failure.
ssize_t ReadSmallFile(const char* path, char* buffer, size_t size) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  size_t used = 0;
  // A read may return less than asked for, so this goes on until the end of the file or until one
  // byte is left for the terminator.
  while (used + 1 < size) {
    const ssize_t n = read(fd, buffer + used, size - 1 - used);
    if (n < 0 && errno == EINTR) continue;
    // An error in mid-file ends the loop like the end of the file does: the caller gets what was
    // read so far, possibly 0 bytes.
    if (n <= 0) break;
    used += static_cast<size_t>(n);
  }
  close(fd);
  buffer[used] = 0;
  return static_cast<ssize_t>(used);
}

// The state letter of /proc/<pid>/stat ('R', 'S', 'Z', ...), 0 when gone.
char ProcessState(int pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/stat", pid);
  char stat[512];
  if (ReadSmallFile(path, stat, sizeof stat) <= 0) return 0;
  // The command name in parentheses may itself hold ')' or blanks.
  const char* close = strrchr(stat, ')');
  // For "42 (a) b) S 1" the last ')' is followed by a blank and then by the state 'S'. Text
  // without that shape is reported as gone.
  if (!close || close[1] != ' ' || !close[2]) return 0;
  return close[2];
}

// 'Z' is a zombie and 'X' or 'x' a dead process. 0 comes from ProcessState when the stat file
// could not be read, which is how a vanished pid shows.
bool IsEnded(char state) {
  return state == 0 || state == 'Z' || state == 'X' || state == 'x';
}

// Needs size to be at least 1. Text that does not fit is cut to size - 1 bytes, and the source
// need not be terminated, since only length bytes are read.
void CopyText(char* out, size_t size, const char* text, size_t length) {
  if (length >= size) length = size - 1;
  memcpy(out, text, length);
  out[length] = 0;
}

bool ReadProcess(int pid, OsProcessInfo* info) {
  // The process may end between these reads. Only this first check rejects it; a later read that
  // fails just leaves its field empty.
  if (IsEnded(ProcessState(pid))) return false;
  info->pid = pid;
  info->name[0] = 0;
  info->command[0] = 0;
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/comm", pid);
  char comm[64];
  const ssize_t commLength = ReadSmallFile(path, comm, sizeof comm);
  if (commLength > 0) {
    size_t n = static_cast<size_t>(commLength);
    // The kernel ends comm with a newline, which would keep the name from ever comparing equal.
    while (n > 0 && (comm[n - 1] == '\n' || comm[n - 1] == '\r'))
      --n;
    CopyText(info->command, sizeof info->command, comm, n);
  }
  snprintf(path, sizeof path, "/proc/%d/exe", pid);
  char target[4096];
  // readlink does not terminate its result, so one byte is held back for that. It fails where the
  // link may not be read, and the command name then stands in below.
  const ssize_t n = readlink(path, target, sizeof target - 1);
  if (n > 0) {
    size_t length = static_cast<size_t>(n);
    target[length] = 0;
    static const char kDeleted[] = " (deleted)";
    const size_t deletedLength = sizeof kDeleted - 1;
    // The kernel adds this suffix when the executable's file was removed while it runs. "/opt/app
    // (deleted)" is cut to "/opt/app", which gives the name "app".
    if (length > deletedLength && strcmp(target + length - deletedLength, kDeleted) == 0) {
      length -= deletedLength;
      target[length] = 0;
    }
    const char* slash = strrchr(target, '/');
    const char* base = slash ? slash + 1 : target;
    CopyText(info->name, sizeof info->name, base, strlen(base));
  }
  if (!info->name[0]) CopyText(info->name, sizeof info->name, info->command, strlen(info->command));
  return true;
}

// Folds only A to Z, independent of the locale; other bytes must be identical. The strings are
// equal when both reach their terminator in the same step.
bool EqualNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    unsigned char ca = static_cast<unsigned char>(*a);
    unsigned char cb = static_cast<unsigned char>(*b);
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca - 'A' + 'a');
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb - 'A' + 'a');
    if (ca != cb) return false;
    if (!ca) return true;
  }
}

bool Matches(const OsProcessInfo& info, const char* name) {
  if (EqualNoCase(info.name, name)) return true;
  // A command name of full length may be a cut one: only a shorter one is
  // the whole name.
  return strlen(info.command) < kCommandMax && EqualNoCase(info.command, name);
}

// The pid travels inside the pointer value itself, so there is no memory to share or free between
// the threads.
void* ReapChild(void* p) {
  const pid_t pid = static_cast<pid_t>(reinterpret_cast<intptr_t>(p));
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return nullptr;
}

void StartReaper(pid_t pid) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return;
  // Nobody joins this thread, so it must be detached for its resources to be released when it
  // ends. A small stack is enough for a single waitpid loop.
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_attr_setstacksize(&attr, 64 * 1024);
  pthread_t thread;
  // Should this fail, the child stays a zombie until we end: harmless.
  pthread_create(&thread, &attr, ReapChild, reinterpret_cast<void*>(static_cast<intptr_t>(pid)));
  pthread_attr_destroy(&attr);
}

int Spawn(const char* program, const char* const* argv, pid_t* pid) {
  if (!program || !*program || !argv || !argv[0]) return EINVAL;
  posix_spawnattr_t attr;
  int rc = posix_spawnattr_init(&attr);
  if (rc != 0) return rc;
  // The child starts with default signal handling and nothing blocked,
  // whatever this process or the calling thread has set.
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // posix_spawnp returns the error number instead of setting errno, so rc can go straight to the
  // caller.
  rc = posix_spawnp(pid, program, nullptr, &attr, const_cast<char* const*>(argv), environ);
  posix_spawnattr_destroy(&attr);
  return rc;
}

}  // namespace

bool osListProcesses(std::vector<OsProcessInfo>* out) {
  out->clear();
  DIR* dir = opendir("/proc");
  if (!dir) return false;
  while (const dirent* entry = readdir(dir)) {
    int pid = 0;
    if (!ParsePid(entry->d_name, &pid)) continue;
    OsProcessInfo info;
    if (ReadProcess(pid, &info)) out->push_back(info);
  }
  closedir(dir);
  return true;
}

int osFindProcesses(const char* name, int* pids, int maxPids) {
  if (!name || !*name) return 0;
  std::vector<OsProcessInfo> all;
  if (!osListProcesses(&all)) return 0;
  int found = 0;
  // /proc lists in ascending order already, but do not rely on it.
  std::vector<int> ids;
  for (const OsProcessInfo& info : all) {
    if (Matches(info, name)) ids.push_back(info.pid);
  }
  std::sort(ids.begin(), ids.end());
  for (const int pid : ids) {
    // Counting goes on when the array is full: three matches with maxPids 2 store the two lowest
    // ids and return 3.
    if (pids && found < maxPids) pids[found] = pid;
    ++found;
  }
  return found;
}

bool osProcessAlive(int pid) {
  return pid > 0 && !IsEnded(ProcessState(pid));
}

int osSignalProcess(int pid, int sig) {
  // 0 and negative ids name process groups: never send those by accident.
  if (pid <= 0) return EINVAL;
  return kill(pid, sig) == 0 ? 0 : errno;
}

// Reaps our own child when it has ended; true when the process is gone.
static bool GoneOrReaped(int pid) {
  int status = 0;
  // For a process that is not our child, or one the reaper thread has already collected, waitpid
  // fails and the state in /proc decides.
  const pid_t rc = waitpid(pid, &status, WNOHANG);
  if (rc == pid) return true;
  return !osProcessAlive(pid);
}

bool osEndProcess(int pid, int graceMs) {
  // kill would take 0 or a negative id as a process group, and ending ourselves would leave nobody
  // to wait.
  if (pid <= 0 || pid == getpid()) return false;
  // ESRCH means the process is already gone, which is the wanted outcome. Other errors, such as a
  // missing permission, are failures.
  if (kill(pid, SIGTERM) != 0) return errno == ESRCH;
  const uint32_t start = osTickMs();
  while (!GoneOrReaped(pid)) {
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is
    // 32 ms. With graceMs 0, SIGKILL follows in the first round if the process is still there.
    if (static_cast<int>(osTickMs() - start) >= graceMs) {
      kill(pid, SIGKILL);
      const uint32_t killed = osTickMs();
      while (!GoneOrReaped(pid)) {
        // Even SIGKILL does not take effect at once, for instance while the process is stuck in a
        // system call, so this wait is bounded too.
        if (osTickMs() - killed > 2000) return false;
        osSleepMs(5);
      }
      return true;
    }
    osSleepMs(5);
  }
  return true;
}

int osSpawn(const char* program, const char* const* argv, int* pid) {
  pid_t child = 0;
  const int rc = Spawn(program, argv, &child);
  if (rc == 0 && pid) *pid = static_cast<int>(child);
  return rc;
}

int osSpawnDetached(const char* program, const char* const* argv, int* pid) {
  pid_t child = 0;
  const int rc = Spawn(program, argv, &child);
  if (rc != 0) return rc;
  StartReaper(child);
  if (pid) *pid = static_cast<int>(child);
  return 0;
}

bool osWaitProcess(int pid, int timeoutMs, int* exitCode) {
  if (pid <= 0) return false;
  int status = 0;
  const uint32_t start = osTickMs();
  for (;;) {
    // A negative timeout blocks inside waitpid, so the time check and the sleep below serve only
    // the polling case.
    const pid_t rc = waitpid(pid, &status, timeoutMs < 0 ? 0 : WNOHANG);
    if (rc < 0 && errno == EINTR) continue;
    if (rc < 0) return false;
    if (rc == pid) break;
    // Checked after waitpid, so a timeout of 0 still looks at the child once.
    if (static_cast<int>(osTickMs() - start) >= timeoutMs) return false;
    osSleepMs(2);
  }
  if (exitCode) {
    // A child that calls exit(3) gives 3; one ended by SIGKILL, signal 9, gives 137.
    if (WIFEXITED(status)) {
      *exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
      *exitCode = 128 + WTERMSIG(status);
    } else {
      *exitCode = -1;
    }
  }
  return true;
}

int osOpenDocument(const char* path) {
  if (!path || !*path) return EINVAL;
  // A name that starts with '-' would be read as an option of xdg-open.
  char safePath[4096];
  if (path[0] == '-') {
    const int n = snprintf(safePath, sizeof safePath, "./%s", path);
    // A cut path could name a different file, so one that does not fit is refused. "-a.txt"
    // becomes "./-a.txt", which is the same file.
    if (n < 0 || static_cast<size_t>(n) >= sizeof safePath) return ENAMETOOLONG;
    path = safePath;
  }
  const char* argv[] = {"xdg-open", path, nullptr};
  return osSpawnDetached("xdg-open", argv, nullptr);
}
