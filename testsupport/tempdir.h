// A fresh, empty working folder for one test. Many tests of one program run
// in parallel processes, and the library writes fixed names (QLOG.txt) into
// the working folder, so each test that touches files changes into its own.
// The folder and everything in it goes when the object does.
#pragma once

#include <string>

class TempDir {
public:
  // chdirInto: make the new folder the process's working folder until the
  // object is destroyed.
  explicit TempDir(bool chdirInto = true);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path; }
  // Path of a file inside the folder.
  std::string File(const std::string& name) const { return path + "/" + name; }

  static std::string ReadFile(const std::string& path);
  static bool WriteFile(const std::string& path, const std::string& content);

private:
  std::string path;
  std::string previous;
};
