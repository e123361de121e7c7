/*
 * Carries a file through Open, writes and Commit, with Discard as the way out at any point. While
 * a file is being written, stream and temp are both set; Commit and Discard clear both, so the
 * destructor's Discard does nothing after a commit. Failures during writing are remembered in
 * failed and error, and Commit acts on them.
 */
#include "naxo/core/qsafefile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "naxo/core/qsystem.h"

namespace {

// Keeps names apart within the process, across threads too; the process id in the name separates
// processes.
std::atomic<unsigned> tempCounter{0};

// The folder part of a path ("." for a bare name).
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// So that the rename itself survives a crash.
void SyncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)fsync(fd);
  close(fd);
}

}  // namespace

QSafeFile::QSafeFile(const char* path) {
  Open(path);
}

QSafeFile::~QSafeFile() {
  Discard();
}

bool QSafeFile::Open(const char* path) {
  // Reopening drops an uncommitted file first, so its stream and temporary file are not left
  // behind.
  Discard();
  failed = false;
  error = 0;
  if (path == nullptr || *path == 0) {
    error = EINVAL;
    return false;
  }
  target = QExpandFilename(path);
  const size_t slash = target.find_last_of('/');
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  const std::string folder =
      slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  mode_t mode = 0666;
  struct stat old {};
  // lstat looks at a link itself, so a link at the target is not a regular file here and passes on
  // no mode.
  const bool hadOld = lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  for (int attempt = 0; attempt < 100; attempt++) {
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".tmp%ld.%u", static_cast<long>(getpid()),
                  tempCounter.fetch_add(1));
    temp = folder + "." + base + suffix;
    // O_EXCL with O_CREAT never follows a link: a planted name makes the open fail.
    const int fd = open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      error = errno;
      temp.clear();
      return false;
    }
    // open reduces its mode by the umask, so the old bits are set explicitly.
    if (hadOld) (void)fchmod(fd, old.st_mode & 07777);
    stream = fdopen(fd, "w+b");
    if (stream == nullptr) {
      error = errno;
      // A failed fdopen leaves the descriptor with the caller.
      close(fd);
      unlink(temp.c_str());
      temp.clear();
      return false;
    }
    return true;
  }
  error = EEXIST;
  temp.clear();
  return false;
}

bool QSafeFile::Write(const void* data, std::size_t n) {
  if (stream == nullptr) return false;
  if (n == 0) return !failed;
  if (data == nullptr || std::fwrite(data, 1, n, stream) != n) {
    if (error == 0) error = errno != 0 ? errno : EIO;
    failed = true;
    return false;
  }
  return !failed;
}

bool QSafeFile::Commit() {
  if (stream == nullptr) {
    if (error == 0) error = EBADF;
    return false;
  }
  bool ok = !failed && std::ferror(stream) == 0;
  if (ok && std::fflush(stream) != 0) ok = false;
  if (ok && fsync(fileno(stream)) != 0) ok = false;
  // Closes even after an earlier failure, since the stream must be released either way; a close
  // error still prevents the rename.
  const int closeResult = std::fclose(stream);
  stream = nullptr;
  if (ok && closeResult != 0) ok = false;
  // Both names are in one folder, so the rename replaces the target in a single step.
  if (ok && std::rename(temp.c_str(), target.c_str()) != 0) ok = false;
  if (!ok) {
    if (error == 0) error = errno != 0 ? errno : EIO;
    unlink(temp.c_str());
    temp.clear();
    return false;
  }
  temp.clear();
  // The target is already replaced at this point, so a failed folder sync does not change the
  // result.
  SyncFolder(FolderOf(target));
  return true;
}

void QSafeFile::Discard() {
  if (stream != nullptr) {
    std::fclose(stream);
    stream = nullptr;
  }
  if (!temp.empty()) {
    unlink(temp.c_str());
    temp.clear();
  }
}
