/*
 * Prepares the data folder a race test runs in: ini files from dotted keys, copied images and
 * cars, and a small point-to-point track. It also captures warnings and errors, and puts a loaded
 * car on the grid. Paths are relative, so the working folder has to be the test's own before these
 * are called.
 */
#include "racefixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "naxo/core/qdebug.h"
#include "sim/race/rmanager.h"
#include "sim/race/rscene.h"
#include "sim/track/rgridpos.h"
#include "sim/track/rtrackvrml.h"
#include "sim/vehicle/rcar.h"
#include "testsupport/quadmodel.h"
#include "testsupport/tempdir.h"

namespace {

// One name in the ini tree. It may have both a value and children, and hasValue tells an empty
// value from none.
struct Node {
  std::string value;
  bool hasValue = false;
  std::map<std::string, Node> children;
};

void Emit(std::ofstream& out, const Node& n, int depth) {
  std::string indent(static_cast<size_t>(depth) * 2, ' ');
  for (const auto& [name, child] : n.children) {
    // A leaf becomes name=value. A name with children becomes a block, and a value of its own goes
    // inside as "value=". The key fx.interval with 50 gives a block fx holding interval=50.
    if (child.children.empty()) {
      out << indent << name << "=" << child.value << "\n";
    } else {
      out << indent << name << "\n" << indent << "{\n";
      if (child.hasValue) out << indent << "  value=" << child.value << "\n";
      Emit(out, child, depth + 1);
      out << indent << "}\n";
    }
  }
}

// Handlers are plain functions without a context, so the lines and the old handlers live here.
// Captures must not overlap: a second one would clear the lines and overwrite the saved handlers.
std::vector<std::string> captured;
QDbgHandler oldWarn = nullptr;
QDbgHandler oldErr = nullptr;

void Capture(const char* text) {
  captured.emplace_back(text ? text : "");
}

}  // namespace

void InstallRaceImages() {
  namespace fs = std::filesystem;
  const fs::path from = fs::path(TOVIK_SOURCE_DIR) / "data" / "images";
  // Errors land here and are ignored, so a missing image does not stop a test. CopySourceData
  // passes none and throws instead.
  std::error_code ec;
  fs::create_directories("data/images", ec);
  for (const char* name : {"race.tga", "flag_carproblem.tga", "flag_disqualify.tga",
                           "flag_wrongdir.tga", "standings.tga"})
    fs::copy_file(from / name, fs::path("data/images") / name,
                  fs::copy_options::overwrite_existing, ec);
}

void CopySourceData(std::initializer_list<const char*> folders) {
  namespace fs = std::filesystem;
  for (const char* f : folders) {
    fs::create_directories(fs::path("data") / f);
    fs::copy(fs::path(TOVIK_SOURCE_DIR) / "data" / f, fs::path("data") / f,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
}

void WriteIni(const std::string& path, const IniKeys& keys) {
  IniKeys all = keys;
  if (path == "tovik.ini") {
    InstallRaceImages();
    // As the demo's main ini: without them gravity and air density would be 0.
    all.insert({"environment.gravity", "9.80665"});
    all.insert({"environment.air_density", "1.225"});
  }
  Node root;
  for (const auto& [key, value] : all) {
    Node* n = &root;
    size_t start = 0;
    // Walks down one name per dot, creating nodes on the way: "a.b" visits a, then b, and the
    // value is stored at b.
    while (true) {
      size_t dot = key.find('.', start);
      n = &n->children[key.substr(start,
                                  dot == std::string::npos ? std::string::npos : dot - start)];
      if (dot == std::string::npos) break;
      start = dot + 1;
    }
    n->value = value;
    n->hasValue = true;
  }
  std::ofstream out(path);
  Emit(out, root, 0);
}

MessageCapture::MessageCapture() {
  captured.clear();
  oldWarn = qwarn_set_handler(&Capture);
  oldErr = qerr_set_handler(&Capture);
}

MessageCapture::~MessageCapture() {
  // Only the handlers are put back; the captured lines stay until the next capture or Clear.
  qwarn_set_handler(oldWarn);
  qerr_set_handler(oldErr);
}

bool MessageCapture::Contains(const std::string& text) const {
  for (const std::string& l : captured)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

const std::vector<std::string>& MessageCapture::Lines() const {
  return captured;
}

void MessageCapture::Clear() {
  captured.clear();
}

// A point-to-point track without geometry: one grid place, a start and a finish line.
void WritePointToPointTrack() {
  // The grid place at z = 0 has its "to" at z = -1, so a car there faces +z, towards the start
  // line at z = 5 and the finish at z = 500.
  std::filesystem::create_directories("data/tracks/p2p");
  TempDir::WriteFile("data/tracks/p2p/track.ini",
                     "track\n{\n  name=Hill\n  id=p2p\n  version=050\n  type=vrml\n}\n");
  TempDir::WriteFile("data/tracks/p2p/geometry.ini",
                     "objects\n{\n  ground\n  {\n    file=ground.dof\n    flags=6\n  }\n}\n");
  WriteQuadModel("data/tracks/p2p/ground.dof", "asphalt", -50, -50, 50, 600, 0);
  TempDir::WriteFile(
      "data/tracks/p2p/special.ini",
      "grid\n{\n  count=1\n  pos0\n  {\n    from\n    {\n      x=0\n      y=0\n      z=0\n    }\n"
      "    to\n    {\n      x=0\n      y=0\n      z=-1\n    }\n  }\n}\n"
      "timeline\n{\n  count=2\n  point_to_point=1\n"
      "  line0\n  {\n    from\n    {\n      x=-5\n      y=0\n      z=5\n    }\n"
      "    to\n    {\n      x=5\n      y=0\n      z=5\n    }\n  }\n"
      "  line1\n  {\n    from\n    {\n      x=-5\n      y=0\n      z=500\n    }\n"
      "    to\n    {\n      x=5\n      y=0\n      z=500\n    }\n  }\n}\n");
}

void AppendText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::app) << text;
}

// Returns null if the car or the track isn't there, or if the scene refuses the car. Until AddCar
// accepts it the car belongs to this function, which deletes it on those paths; after that the
// caller gets only a pointer to use.
RCar* AddFocusCarOnGrid(RManager* m, const char* folder, int slot) {
  auto* car = new RCar(folder, 0u, m->GetCarHost());
  if (!car->Load() || !m->GetTrack()) {
    delete car;
    return nullptr;
  }
  const RGridPos& g = m->GetTrack()->GetGridPos(slot);
  car->Warp(g.from, g.to);
  if (!m->GetScene()->AddCar(car)) {
    delete car;
    return nullptr;
  }
  // Focus comes after AddCar, so that the scene already knows the car.
  m->GetScene()->SetFocusCar(car);
  m->GetScene()->SetCamMode(0);
  return car;
}
