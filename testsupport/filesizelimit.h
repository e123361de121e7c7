// Runs one step in a child process whose files may not grow past a size limit (`ulimit -f`):
// the stand-in for a full disk or a crash in the middle of a write. With the SIGXFSZ signal
// ignored a write past the limit fails with EFBIG; otherwise the signal ends the child right
// there, as a crash would.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>

#include "naxo/core/qdebug.h"

enum class FileSizeCut { SIGNAL_ENDS_PROCESS, WRITE_FAILS };

// How the child ended: 0 the step returned true, 1 it returned false, -SIGXFSZ killed by the
// signal, -1 the child could not be run.
inline int RunWithFileSizeLimit(long limitBytes, FileSizeCut cut,
                                const std::function<bool()>& step) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // Lines appended to the log file, or to an output redirected to a file, would meet the
    // limit before the writer under test does.
    qlog_set_flags(0);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, 1);
      dup2(null, 2);
    }
    std::signal(SIGXFSZ, cut == FileSizeCut::WRITE_FAILS ? SIG_IGN : SIG_DFL);
    struct rlimit limit {};
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(limitBytes);
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    _exit(step() ? 0 : 1);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  if (WIFSIGNALED(status)) return -WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
