/*
 * Opens a script's output file by walking its path one folder at a time with openat, so each step
 * below the base starts from a descriptor already held. Open closes any earlier file, checks the
 * path text, makes and opens the base, descends, and sets fd only once the target has proved to be
 * a regular file. Write and Close work from fd alone, where -1 means nothing is open.
 */
#include "naxo/script/qscriptfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "naxo/core/qdebug.h"

namespace {

// Empty parts are dropped, so "a//b\c/" gives a, b, c. A "." part is kept.
std::vector<std::string> Split(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (c == '/' || c == '\\') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

// Opens (making what is missing) the base folder; -1 when it cannot be.
int OpenBase(const std::string& base) {
  // Split drops the leading slash, so it is put back here: "/srv/x" makes "/srv", then "/srv/x".
  std::string sofar = base.empty() || base[0] != '/' ? "" : "/";
  for (const std::string& part : Split(base)) {
    sofar += part;
    // EEXIST is the normal case for a folder made earlier. If the last name is a plain file
    // instead, O_DIRECTORY makes the open below fail.
    if (mkdir(sofar.c_str(), 0755) != 0 && errno != EEXIST) return -1;
    sofar += '/';
  }
  return open(base.empty() ? "." : base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

QScriptFile::~QScriptFile() {
  Close();
}

bool QScriptFile::IsAcceptedPath(const std::string& path) {
  if (path.empty() || path[0] == '/' || path[0] == '\\') return false;
  if (path.find(':') != std::string::npos) return false;
  const std::vector<std::string> parts = Split(path);
  if (parts.empty()) return false;
  // Only a whole part equal to ".." is refused, so "a..b" passes.
  for (const std::string& part : parts)
    if (part == "..") return false;
  return true;
}

bool QScriptFile::Open(const std::string& base, const std::string& path) {
  Close();
  if (!IsAcceptedPath(path)) {
    qwarn("QScriptFile::Open: path \"%s\" leaves the script folder; refused.", path.c_str());
    return false;
  }
  int dir = OpenBase(base);
  if (dir < 0) {
    qwarn("QScriptFile::Open: can't open the script folder \"%s\".", base.c_str());
    return false;
  }
  // An accepted path has at least one part, which back() relies on. For "a/b/c.txt" the loop
  // enters a and b and leaves c.txt for the final open.
  const std::vector<std::string> parts = Split(path);
  for (size_t i = 0; i + 1 < parts.size(); i++) {
    const int next = openat(dir, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // The parent is closed before the result is tested, so no failure leaves a descriptor open.
    close(dir);
    if (next < 0) {
      qwarn("QScriptFile::Open: folder \"%s\" of \"%s\" is missing or a link; refused.",
            parts[i].c_str(), path.c_str());
      return false;
    }
    dir = next;
  }
  // Non-blocking so that a named pipe does not hang the open; only regular files are kept.
  const int f = openat(dir, parts.back().c_str(),
                       O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  close(dir);
  struct stat st {};
  if (f < 0 || fstat(f, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (f >= 0) close(f);
    qwarn("QScriptFile::Open: can't open \"%s\" for writing.", path.c_str());
    return false;
  }
  // Back to blocking mode, because Write treats EAGAIN as a failure.
  fcntl(f, F_SETFL, fcntl(f, F_GETFL) & ~O_NONBLOCK);
  fd = f;
  return true;
}

bool QScriptFile::Write(const char* bytes, int n) {
  if (fd < 0) return false;
  // write may take fewer bytes than asked, so the loop goes on with the rest. With n at zero or
  // below, an open file gives true and nothing is written.
  while (n > 0) {
    const ssize_t w = write(fd, bytes, static_cast<size_t>(n));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    bytes += w;
    n -= static_cast<int>(w);
  }
  return true;
}

void QScriptFile::Close() {
  if (fd >= 0) close(fd);
  // Resetting fd makes a second Close harmless, such as the destructor's after an explicit one.
  fd = -1;
}
