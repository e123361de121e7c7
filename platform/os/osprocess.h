// Processes: the process table read from /proc, ending a process by signal,
// and starting programs. Programs are always started with an argument
// vector through posix_spawnp, never through a shell, so no text given here
// is ever interpreted as a command line.
#pragma once

#include <vector>

// One running process. `name` is the executable's file name without folder
// (from /proc/<pid>/exe, or the kernel's command name when the executable
// cannot be read); `command` is the kernel's command name, the file name the
// program was started by (a link's name, cut to 15 characters).
struct OsProcessInfo {
  int pid = 0;
  char name[256] = {};
  char command[32] = {};
};

// Every running process (zombies, which have ended, are left out). False
// when /proc cannot be read.
bool osListProcesses(std::vector<OsProcessInfo>* out);

// Ids of the running processes whose name (or uncut command name) equals
// `name` case-insensitively (ASCII folding), in ascending order. Up to maxPids ids are stored in
// `pids` (may be null with maxPids 0); the result is the number of matches, which may be larger.
int osFindProcesses(const char* name, int* pids, int maxPids);

// The process exists and has not ended (a zombie counts as ended).
bool osProcessAlive(int pid);

// Sends a signal; 0 on success, else the errno value.
int osSignalProcess(int pid, int sig);

// Ends a process: SIGTERM, then waits up to graceMs for it to go, then
// SIGKILL. True when it has ended. A child of ours is reaped.
bool osEndProcess(int pid, int graceMs);

// Starts `program` (searched in PATH when it has no '/') with the argument
// vector `argv` (argv[0] first, null-terminated). The child is reaped in the
// background when it ends, so nobody has to wait for it. 0 on success, with
// *pid set when given; else the errno value (e.g. ENOENT for a program that
// does not exist).
int osSpawnDetached(const char* program, const char* const* argv, int* pid = nullptr);

// The same, but the caller waits for the child with osWaitProcess.
int osSpawn(const char* program, const char* const* argv, int* pid);

// Waits for a child started with osSpawn: -1 waits forever, 0 polls, else
// milliseconds. True when it has ended; *exitCode gets its exit status, or
// 128 + the signal that ended it.
bool osWaitProcess(int pid, int timeoutMs, int* exitCode);

// Opens a document or folder in the user's default application (xdg-open,
// started detached). 0 when xdg-open was started, else the errno value.
int osOpenDocument(const char* path);
