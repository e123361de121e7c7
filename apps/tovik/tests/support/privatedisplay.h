// An X server of the test's own (Xvfb), so that no other test's window covers the program's
// while its picture is read from the screen or while input is sent to it. DISPLAY points at it
// while the object lives.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

#include <sys/wait.h>

#include "testsupport/command.h"
#include "testsupport/tempdir.h"

class PrivateDisplay {
 public:
  PrivateDisplay() {
    const char* previous = getenv("DISPLAY");
    if (previous) saved = previous;
    hadDisplay = previous != nullptr;
    pid = std::atoi(tsRunCommand("Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp "
                                 "3>display.txt >/dev/null 2>&1 & echo $!")
                        .c_str());
    for (int i = 0; i < 200 && number.empty(); i++) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
      std::istringstream(TempDir::ReadFile("display.txt")) >> number;
    }
    if (number.empty()) return;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    // The program draws on this server, not offscreen.
    if (const char* driver = getenv("SDL_VIDEODRIVER")) savedDriver = driver;
    hadDriver = getenv("SDL_VIDEODRIVER") != nullptr;
    unsetenv("SDL_VIDEODRIVER");
  }
  ~PrivateDisplay() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    if (hadDisplay)
      setenv("DISPLAY", saved.c_str(), 1);
    else
      unsetenv("DISPLAY");
    if (hadDriver) setenv("SDL_VIDEODRIVER", savedDriver.c_str(), 1);
  }
  bool Ready() const { return !number.empty(); }

 private:
  int pid = 0;
  std::string number, saved, savedDriver;
  bool hadDisplay = false, hadDriver = false;
};
