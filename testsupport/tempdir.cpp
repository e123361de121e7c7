/*
 * Makes a uniquely named folder under the system's temporary directory, enters it on request, and
 * on destruction steps back out before deleting the tree.
 */
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

TempDir::TempDir(bool chdirInto) {
  std::string tmpl = (std::filesystem::temp_directory_path() / "tovik-test-XXXXXX").string();
  // mkdtemp overwrites the six X's in place, so tmpl must be a writable string.
  char* made = mkdtemp(tmpl.data());
  if (!made) {
    ADD_FAILURE() << "mkdtemp failed";
    return;
  }
  path = made;
  if (chdirInto) {
    previous = std::filesystem::current_path().string();
    std::filesystem::current_path(path);
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // An empty string marks a step the constructor never reached; passing ec keeps filesystem errors
  // from throwing here.
  if (!previous.empty()) std::filesystem::current_path(previous, ec);
  if (!path.empty()) std::filesystem::remove_all(path, ec);
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string TempDir::ReadFile(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool TempDir::WriteFile(const std::string& file, const std::string& content) {
  std::ofstream out(file, std::ios::binary);
  out << content;
  return static_cast<bool>(out);
}
