#include "naxo/core/qsystem.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "naxo/core/qdebug.h"
#include "naxo/core/qsafefile.h"
#include "naxo/core/qsplit.h"
#include "naxo/core/qstring.h"
#include "naxo/net/qnet.h"
#include "platform/os/osprocess.h"
#include "platform/os/ostime.h"

namespace {

constexpr int kExpandSize = 1024;
constexpr int kKillWaitMs = 5000;
constexpr const char* kDumpFolder = "data/dump/";

// Process names are compared without a trailing ".exe", so that the names
// the system was written with ("tovik.exe") find our executables.
std::string ProcessBaseName(const char* name) {
  std::string s = name != nullptr ? name : "";
  if (s.size() > 4 && strcasecmp(s.c_str() + s.size() - 4, ".exe") == 0) s.resize(s.size() - 4);
  return s;
}

std::vector<int> FindProcesses(const char* exeName) {
  std::vector<int> pids;
  const std::string want = ProcessBaseName(exeName);
  if (want.empty()) return pids;
  std::vector<OsProcessInfo> table;
  if (!osListProcesses(&table)) return pids;
  for (const OsProcessInfo& p : table) {
    if (strcasecmp(ProcessBaseName(p.name).c_str(), want.c_str()) == 0) pids.push_back(p.pid);
  }
  return pids;
}

bool PathExists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// The entry of `dir` whose name equals `name` case-insensitively; the
// smallest such name when several differ only in case, so that the choice
// does not depend on the directory order.
bool FindCaseInsensitive(const std::string& dir, const std::string& name, std::string* found) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return false;
  bool any = false;
  while (const dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, name.c_str()) != 0) continue;
    if (!any || strcmp(e->d_name, found->c_str()) < 0) *found = e->d_name;
    any = true;
  }
  closedir(d);
  return any;
}

// Resolves each component of a '/'-separated path: the exact name when it
// exists, else a case-insensitive match; components after the first missing
// one stay as written (a file about to be created).
std::string ResolveCase(const std::string& path) {
  std::string out;
  size_t pos = 0;
  if (!path.empty() && path[0] == '/') {
    out = "/";
    pos = 1;
  }
  bool resolving = true;
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    if (slash == std::string::npos) slash = path.size();
    const std::string comp = path.substr(pos, slash - pos);
    const std::string dir = out;
    std::string use = comp;
    if (resolving && !comp.empty() && comp != "." && comp != "..") {
      std::string candidate = dir + comp;
      if (!PathExists(candidate)) {
        std::string match;
        if (FindCaseInsensitive(dir.empty() ? std::string() : dir, comp, &match)) {
          use = match;
        } else {
          resolving = false;
        }
      }
    }
    out += use;
    if (slash < path.size()) out += '/';
    pos = slash + 1;
  }
  return out;
}

// Opens a regular file (a folder does not count as a file, as on the system
// the data was authored on).
FILE* OpenFile(const char* name, const char* mode) {
  FILE* f = fopen(QExpandFilename(name), mode);
  if (f == nullptr) return nullptr;
  struct stat st {};
  if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
    fclose(f);
    return nullptr;
  }
  return f;
}

}  // namespace

void QSleep(int ms) {
  osSleepMs(ms);
}

void QSleepMicro(int us) {
  osSleepMs(us / 1000);
}

void QExit(int code) {
  QFreeCmdLine();
  qnShutdown();
  qdbg_udp_close();
  exit(code);
}

bool QRun(const char* program, const char* parameters, int flags) {
  (void)flags;  // no minimised start for a program without a window system handle
  if (program == nullptr || *program == 0) {
    qerr("QRun: can't execute process (%s)", program != nullptr ? program : "(null)");
    return false;
  }
  // The shell's "open" on a document opens it in its viewer.
  struct stat st {};
  if (stat(program, &st) == 0 && S_ISREG(st.st_mode) && access(program, X_OK) != 0) {
    if (osOpenDocument(program) != 0) {
      qerr("QRun: can't execute process (%s)", program);
      return false;
    }
    return true;
  }
  QSplit args(parameters, QSplit::WHITESPACE, 0);
  std::vector<const char*> argv;
  argv.reserve(static_cast<size_t>(args.GetCount()) + 2);
  argv.push_back(program);
  for (int i = 0; i < args.GetCount(); i++)
    argv.push_back(args.GetArg(i).cstr());
  argv.push_back(nullptr);
  if (osSpawnDetached(program, argv.data()) != 0) {
    qerr("QRun: can't execute process (%s)", program);
    return false;
  }
  return true;
}

void QNotePad(const char* path) {
  const char* name = path != nullptr ? QExpandFilename(path) : nullptr;
  if (name == nullptr || !PathExists(name) || osOpenDocument(name) != 0) {
    qwarn("QNotePad: can't open %s", path != nullptr ? path : "(null)");
  }
}

bool QFindProcess(const char* exeName) {
  return !FindProcesses(exeName).empty();
}

int QCountProcesses(const char* exeName) {
  return static_cast<int>(FindProcesses(exeName).size());
}

void QKillProcess(const char* exeName) {
  const std::vector<int> pids = FindProcesses(exeName);
  if (pids.empty()) return;
  // A polite request first (the close message of a windowed program), then
  // the hard end once the grace period is over.
  osEndProcess(pids[0], kKillWaitMs);
}

void QPowerSavingWakeUp() {
  // The video layer under our windows keeps the screen saver and display
  // power-down off while it runs; there is no further call to make here.
}

void QGetHostName(qstring* out) {
  if (out == nullptr) return;
  char name[1024] = {};
  if (gethostname(name, sizeof(name) - 1) != 0) name[0] = 0;
  *out = name;
}

const char* QExpandFilename(const char* name) {
  if (name == nullptr) return nullptr;
  const size_t len = strlen(name);
  if (len > kExpandSize) {
    qerr("QExpandFilename: name too long (%d characters, at most %d): '%.64s...'",
         static_cast<int>(len), kExpandSize, name);
    return name;
  }
  std::string path(name);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  const size_t colon = path.find(':');
  if (colon == 1) {
    // A fixed Windows path: the same name under the dump folder. The system's
    // scratch folder "c:/t/" is the dump folder itself.
    size_t rest = 2;
    while (rest < path.size() && path[rest] == '/')
      ++rest;
    if ((path[rest] == 't' || path[rest] == 'T') && rest + 1 < path.size() && path[rest + 1] == '/')
      rest += 2;
    path = kDumpFolder + path.substr(rest);
  }
  // Names with a longer prefix before ':' (no location is defined for any)
  // and a leading ':' stay as they are, apart from the separators.
  if (!PathExists(path)) path = ResolveCase(path);
  if (path == name) return name;
  if (path.size() >= kExpandSize) {
    qerr("QExpandFilename: expanded name too long (%d characters, at most %d): '%.64s...'",
         static_cast<int>(path.size()), kExpandSize - 1, name);
    return name;
  }
  thread_local char result[kExpandSize];
  memcpy(result, path.c_str(), path.size() + 1);
  return result;
}

const char* QGetFileName(const char* path) {
  if (path == nullptr || *path == 0) return path;
  const char* last = path;
  for (const char* p = path; *p != 0; ++p) {
    if (*p == '/' || *p == '\\') last = p + 1;
  }
  return last;
}

const char* QGetExtension(const char* name) {
  if (name == nullptr || *name == 0) return name;
  return strrchr(name, '.');
}

void QJoinPath(const char* dir, const char* name, char* out, int outSize) {
  if (out == nullptr || outSize <= 0) return;
  if (dir == nullptr) dir = "";
  if (name == nullptr) name = "";
  if (strcmp(name, "..") == 0) {
    snprintf(out, static_cast<size_t>(outSize), "%s", dir);
    char* last = strrchr(out, '/');
    if (last != nullptr && last > out) {
      *last = 0;
    } else if (out[0] == '/') {
      out[1] = 0;  // out holds at least "/" and its terminator here
    } else {
      out[0] = 0;
    }
    return;
  }
  if (strcmp(dir, "/") == 0) {
    snprintf(out, static_cast<size_t>(outSize), "/%s", name);
  } else {
    snprintf(out, static_cast<size_t>(outSize), "%s/%s", dir, name);
  }
}

void QGetCurrentDir(qstring* out) {
  if (out == nullptr) return;
  char dir[1024];
  if (getcwd(dir, sizeof(dir)) == nullptr) dir[0] = 0;
  *out = dir;
}

bool QChangeDir(const qstring& dir) {
  return chdir(dir.cstr()) == 0;
}

bool QMakeDir(const char* path) {
  return path != nullptr && mkdir(path, 0777) == 0;
}

bool QIsDir(const char* path) {
  (void)path;
  qerr("QIsDir(); nyi/win32");
  return false;
}

bool QFileExists(const char* name) {
  if (name == nullptr || *name == 0) return false;
  FILE* f = OpenFile(name, "rb");
  if (f == nullptr) return false;
  fclose(f);
  return true;
}

bool QIsPathInside(const char* name) {
  if (name == nullptr || *name == 0 || *name == '/' || *name == '\\') return false;
  if (std::strchr(name, ':') != nullptr) return false;
  const char* part = name;
  for (;;) {
    const char* end = part;
    while (*end != 0 && *end != '/' && *end != '\\')
      end++;
    if (end - part == 2 && part[0] == '.' && part[1] == '.') return false;
    if (*end == 0) return true;
    part = end + 1;
  }
}

bool QIsPlainName(const char* name) {
  if (name == nullptr || *name == 0) return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  return std::strpbrk(name, "/\\:") == nullptr;
}

int QFileSize(const char* name) {
  if (name == nullptr || *name == 0) return -1;
  FILE* f = OpenFile(name, "rb");
  if (f == nullptr) return -1;
  long size = -1;
  if (fseek(f, 0, SEEK_END) == 0) size = ftell(f);
  fclose(f);
  if (size > INT_MAX) size = INT_MAX;
  return static_cast<int>(size);
}

bool QReadFile(const char* name, void* buffer, int n) {
  if (name == nullptr || *name == 0) return false;
  FILE* f = OpenFile(name, "rb");
  if (f == nullptr) return false;
  if (n > 0 && buffer != nullptr) (void)fread(buffer, 1, static_cast<size_t>(n), f);
  fclose(f);
  return true;
}

bool QWriteFile(const char* name, const void* data, int n) {
  if (name == nullptr || *name == 0) return false;
  if (n > 0 && data == nullptr) return false;
  // The old file stays whole until the new one is on the disk.
  QSafeFile out(name);
  if (!out.IsOpen()) return false;
  if (n > 0 && !out.Write(data, static_cast<size_t>(n))) return false;
  return out.Commit();
}

bool QCopyFile(const char* from, const char* to) {
  if (from == nullptr || to == nullptr || *from == 0 || *to == 0) return false;
  FILE* in = OpenFile(from, "rb");
  if (in == nullptr) return false;
  // Copying a file onto itself would empty it when the target is created.
  struct stat src {};
  struct stat dst {};
  if (fstat(fileno(in), &src) == 0 && stat(QExpandFilename(to), &dst) == 0 &&
      src.st_dev == dst.st_dev && src.st_ino == dst.st_ino) {
    fclose(in);
    return false;
  }
  QSafeFile out(to);
  if (!out.IsOpen()) {
    fclose(in);
    return false;
  }
  bool ok = true;
  char block[16384];
  for (;;) {
    const size_t n = fread(block, 1, sizeof(block), in);
    if (n > 0 && !out.Write(block, n)) {
      ok = false;
      break;
    }
    if (n < sizeof(block)) {
      if (ferror(in)) ok = false;
      break;
    }
  }
  fclose(in);
  return ok && out.Commit();
}

bool QRemoveFile(const char* name) {
  return name != nullptr && *name != 0 && unlink(QExpandFilename(name)) == 0;
}

bool QRemoveDir(const char* name) {
  return name != nullptr && *name != 0 && rmdir(QExpandFilename(name)) == 0;
}

int QLowestBit(int v) {
  const unsigned u = static_cast<unsigned>(v);
  return u == 0 ? 0 : __builtin_ctz(u);
}

int QCountBits(int v) {
  return __builtin_popcount(static_cast<unsigned>(v));
}

int QNearestPowerOf2(int n, bool roundUp) {
  if (roundUp) qerr("QNearestPowerOf2(); rounding not yet implemented");
  // The largest power of two an int holds; above it the search would never end.
  constexpr int kLargest = 1 << 30;
  if (n > kLargest) return kLargest;
  int p = 1;
  while (p < n)
    p <<= 1;
  return p;
}

int QLowerPowerOf2(int n) {
  if (n <= 0) return 0;
  int p = 1;
  while (p <= n / 2)
    p <<= 1;
  return p;
}

unsigned char QFloatToByte(float v, float min, float max) {
  const float x = (v - min) / (max - min) * 255.0f;
  // Out-of-range values wrap to their low 8 bits; values no integer holds
  // (and NaN) give 0 instead of an undefined conversion.
  if (!std::isfinite(x) || std::fabs(x) >= 9.2e18f) return 0;
  return static_cast<unsigned char>(static_cast<long long>(x) & 0xFF);
}

float QByteToFloat(unsigned char b, float min, float max) {
  return min + (max - min) * static_cast<float>(b) / 255.0f;
}

std::uint16_t QSwap16(std::uint16_t v) {
  return static_cast<std::uint16_t>((v >> 8) | (v << 8));
}

std::uint32_t QSwap32(std::uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

float QSwapFloat(std::uint32_t v) {
  const std::uint32_t s = QSwap32(v);
  float f;
  memcpy(&f, &s, sizeof(f));
  return f;
}

void QSwap16Array(std::uint16_t* p, int count) {
  if (p == nullptr) return;
  for (int i = 0; i < count; i++)
    p[i] = QSwap16(p[i]);
}

void QSwap32Array(std::uint32_t* p, int count) {
  if (p == nullptr) return;
  for (int i = 0; i < count; i++)
    p[i] = QSwap32(p[i]);
}

void QSwapFloats(float* p, int count) {
  if (p == nullptr) return;
  for (int i = 0; i < count; i++) {
    std::uint32_t u;
    memcpy(&u, &p[i], sizeof(u));
    u = QSwap32(u);
    memcpy(&p[i], &u, sizeof(u));
  }
}

void QHexDump(const void* p, int n) {
  const unsigned char* b = static_cast<const unsigned char*>(p);
  qdbg("Hex %p:", p);
  int i = 0;
  if (b != nullptr) {
    for (; i + 8 <= n; i += 8) {
      qdbg(" %02x %02x %02x %02x %02x %02x %02x %02x", b[i], b[i + 1], b[i + 2], b[i + 3], b[i + 4],
           b[i + 5], b[i + 6], b[i + 7]);
    }
    for (; i < n; i++)
      qdbg(" %02x", b[i]);
  }
  qdbg("\n");
}
