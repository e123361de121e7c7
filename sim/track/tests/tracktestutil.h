// Shared pieces of the track tests: a message collector, small file writers and a track folder
// laid out under data/tracks/ of the test's working folder.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cstdint>
#include <string>
#include <vector>

#include "naxo/core/qdebug.h"
#include "naxo/core/qfile.h"
#include "testsupport/quadmodel.h"
#include "testsupport/tempdir.h"
#include "zq/model/daabbtree.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"
#include "zq/model/dmaterial.h"

// Triangles in a collision tree.
inline int CountTreeTriangles(const DAABBTree* tree) {
  int n = 0;
  // The box reaches 1e6 units each way from the origin, so it stands in for the whole tree;
  // geometry wholly beyond it is not meant to be counted.
  const DBox all(DVector3(-1e6f, -1e6f, -1e6f), DVector3(1e6f, 1e6f, 1e6f));
  // The lambda captures nothing, so the running count travels through the user pointer.
  tree->Query(
      all, [](DAABBPoly*, void* user) { return ++*static_cast<int*>(user), true; }, &n);
  return n;
}

// Holds the four message handlers for its lifetime and puts the previous ones back at the end. The
// collected texts are static, so instances share them, and nested collectors must end in reverse
// order for the right handlers to return.
class TrackMessages {
 public:
  TrackMessages() {
    Texts().clear();
    oldDbg = qdbg_set_handler(CollectDebug);
    oldMsg = qmsg_set_handler(Collect);
    oldWarn = qwarn_set_handler(Collect);
    oldErr = qerr_set_handler(Collect);
  }
  ~TrackMessages() {
    qdbg_set_handler(oldDbg);
    qmsg_set_handler(oldMsg);
    qwarn_set_handler(oldWarn);
    qerr_set_handler(oldErr);
  }
  // A copy would restore the saved handlers a second time when it is destroyed.
  TrackMessages(const TrackMessages&) = delete;
  TrackMessages& operator=(const TrackMessages&) = delete;

  // Messages (not debug lines) containing part.
  int Count(const std::string& part) const {
    // Counts messages, not occurrences: a text holding part twice adds one, and an empty part
    // matches every text.
    int n = 0;
    for (const std::string& t : Texts())
      if (t.find(part) != std::string::npos) n++;
    return n;
  }
  int DebugCount(const std::string& part) const {
    int n = 0;
    for (const std::string& t : Debug())
      if (t.find(part) != std::string::npos) n++;
    return n;
  }
  void Clear() {
    Texts().clear();
    Debug().clear();
  }

 private:
  // The handlers are static functions without an object, so what they collect has to live in
  // static storage too.
  static std::vector<std::string>& Texts() {
    static std::vector<std::string> t;
    return t;
  }
  static std::vector<std::string>& Debug() {
    static std::vector<std::string> t;
    return t;
  }
  // A null text is kept as an empty string, since a std::string can't be built from null.
  static void Collect(const char* t) { Texts().push_back(t ? t : ""); }
  static void CollectDebug(const char* t) { Debug().push_back(t ? t : ""); }
  QDbgHandler oldDbg, oldMsg, oldWarn, oldErr;
};

// Turns "a.b.c=value" lines into the ini tree's group form, keeping the order of first use.
inline std::string IniText(const std::string& flat) {
  struct Node {
    std::string name, value;
    bool leaf = false;
    std::vector<Node> children;
  };
  Node root;
  size_t pos = 0;
  while (pos < flat.size()) {
    size_t end = flat.find('\n', pos);
    if (end == std::string::npos) end = flat.size();
    const std::string line = flat.substr(pos, end - pos);
    pos = end + 1;
    // Only the first '=' splits the line, so the value may hold more of them, and dots too. Lines
    // without one, blank lines included, are skipped.
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string path = line.substr(0, eq);
    Node* cur = &root;
    size_t start = 0;
    while (true) {
      const size_t dot = path.find('.', start);
      const std::string part =
          path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
      Node* next = nullptr;
      for (Node& c : cur->children)
        if (c.name == part) next = &c;
      if (!next) {
        // Growing this vector may move the siblings, but cur sits in its parent's vector and stays
        // valid. next is taken only after the push.
        cur->children.push_back(Node{part, "", false, {}});
        next = &cur->children.back();
      }
      cur = next;
      if (dot == std::string::npos) break;
      start = dot + 1;
    }
    // A repeated path overwrites the value but keeps its first place in the order.
    cur->leaf = true;
    cur->value = line.substr(eq + 1);
  }
  std::string out;
  auto write = [&out](auto& self, const Node& n, int depth) -> void {
    const std::string indent(size_t(2 * depth), ' ');
    if (n.leaf) {
      out += indent + n.name + "=" + n.value + "\n";
      return;
    }
    out += indent + n.name + "\n" + indent + "{\n";
    for (const Node& c : n.children)
      self(self, c, depth + 1);
    out += indent + "}\n";
  };
  // The root has no name and is not written itself; "a.b=1" and "a.c=2" give one group a with b=1
  // and c=2 indented by two spaces.
  for (const Node& c : root.children)
    write(write, c, 0);
  return out;
}

inline void MakeDirs(const std::string& path) {
  std::string part;
  for (size_t i = 0; i <= path.size(); i++) {
    // Each slash and the end of the path make the prefix so far: "data/tracks/x" makes data,
    // data/tracks, then data/tracks/x. The result of mkdir is ignored, so existing folders are no
    // obstacle.
    if (i == path.size() || path[i] == '/') {
      if (!part.empty()) mkdir(part.c_str(), 0755);
    }
    if (i < path.size()) part += path[i];
  }
}

// A track folder data/tracks/<name> in the working folder; returns its path.
inline std::string MakeTrackFolder(const std::string& name, const std::string& trackIni) {
  const std::string folder = "data/tracks/" + name;
  MakeDirs(folder);
  // With an empty trackIni nothing is written, and a track.ini already in the folder stays.
  if (!trackIni.empty()) TempDir::WriteFile(folder + "/track.ini", trackIni);
  return folder;
}
