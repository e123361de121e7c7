/*
 * Shows a file dialog by running zenity as a child process and reading its standard output through
 * a pipe. osFileChooserArguments turns the request into the argument vector; osChooseFile spawns
 * the child, reads until the pipe closes, collects the exit status and maps it to a result. The
 * calling thread is blocked until the dialog ends.
 */
#include "platform/os/osfilechooser.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern char** environ;

std::vector<std::string> osFileChooserArguments(const OsFileChooserRequest& request) {
  std::vector<std::string> args = {"zenity", "--file-selection", "--title=" + request.title};
  if (request.save) {
    args.emplace_back("--save");
    args.emplace_back("--confirm-overwrite");
  }
  // Folder "/home/data" and file "a.dof" give "--filename=/home/data/a.dof". Without a file the
  // closing slash stays, which marks the start as a folder.
  std::string start = request.folder;
  if (!start.empty() && start.back() != '/') start += '/';
  start += request.file;
  if (!start.empty()) args.push_back("--filename=" + start);
  for (const OsFileFilter& f : request.filters)
    args.push_back("--file-filter=" + f.name + " | " + f.pattern);
  return args;
}

OsFileChooserResult osChooseFile(const OsFileChooserRequest& request, std::string* path) {
  const std::vector<std::string> args = osFileChooserArguments(request);
  std::vector<char*> argv;
  // These pointers lead into the strings of args, so args must stay alive and unchanged until the
  // spawn is done.
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  int out[2];
  if (pipe(out) != 0) return kOsFileChooserMissing;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "zenity", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to give up its write end, or the read loop below would never see the end of the
  // output.
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    return kOsFileChooserMissing;
  }
  std::string answer;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n > 0) {
      answer.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status)) return kOsFileCancelled;
  const int code = WEXITSTATUS(status);
  // A shell reports a program it could not start with 126 or 127.
  if (code == 126 || code == 127) return kOsFileChooserMissing;
  // zenity ends the path with a newline that is not part of the name.
  while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r'))
    answer.pop_back();
  if (code != 0 || answer.empty()) return kOsFileCancelled;
  if (path) *path = answer;
  return kOsFileChosen;
}
