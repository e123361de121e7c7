// Shared helpers of the car tests: a host with a flat ground and a main ini, message capture,
// and a writer for car folders under data/cars of the test's own folder.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "sim/vehicle/rcarhost.h"
#include "sim/vehicle/rflatground.h"
#include "testsupport/tempdir.h"

namespace cartest {

class TestHost : public RCarHost {
 public:
  std::unique_ptr<QInfo> mainIni;
  RFlatGround ground;
  bool slave = false, running = true, active = true, server = false;
  float preStartLimit = 0.5f;
  int time = 0;
  int sent = 0;

  // The main ini's text; written to tovik.ini in the working folder.
  void SetMainIni(const std::string& text) {
    mainIni.reset();
    TempDir::WriteFile("tovik.ini", text);
    mainIni = std::make_unique<QInfo>("tovik.ini");
  }
  const QInfo* GetMainIni() const override { return mainIni.get(); }
  const RGround* GetGround() const override { return &ground; }
  bool IsRaceRunning() const override { return running; }
  bool IsRaceActive() const override { return active; }
  float GetPreStartThrottleLimit() const override { return preStartLimit; }
  bool IsMultiviewSlave() const override { return slave; }
  bool IsNetworkServer() const override { return server; }
  int GetSimTime() const override { return time; }
  void SendCarState(RCar*) override { sent++; }
};

inline std::vector<std::string>*& Sink() {
  static std::vector<std::string>* sink = nullptr;
  return sink;
}

// Collects warnings, errors and debug lines while it lives.
struct Messages {
  std::vector<std::string> lines;
  QDbgHandler w, e, d;
  Messages() {
    Sink() = &lines;
    w = qwarn_set_handler([](const char* t) { Sink()->push_back(t); });
    e = qerr_set_handler([](const char* t) { Sink()->push_back(t); });
    d = qdbg_set_handler([](const char* t) { Sink()->push_back(t); });
  }
  ~Messages() {
    qwarn_set_handler(w);
    qerr_set_handler(e);
    qdbg_set_handler(d);
    Sink() = nullptr;
  }
  int Count(const std::string& part) const {
    int n = 0;
    for (const auto& l : lines)
      if (l.find(part) != std::string::npos) n++;
    return n;
  }
};

// A minimal default car: what every car falls back to.
inline const char* kDefaultCar =
    "car\n{\n  name=Default\n  id=default\n  version=050b6\n}\n"
    "ai\n{\n  grip_factor=0.8\n}\n";

// A four-wheel car: front wheels 0 and 1 at z = 1.2, rear wheels 2 and 3 at z = -1.3,
// rear-wheel drive through one differential.
inline std::string FourWheelCar(const std::string& extra = "") {
  std::string s =
      "car\n{\n  name=Test Car\n  id=test_car\n  version=050b6\n  wheels=4\n  cg\n  {\n"
      "    y=0.4\n  }\n}\n"
      "body\n{\n  mass=900\n  inertia\n  {\n    x=1000\n    y=1100\n    z=300\n  }\n}\n"
      "engine\n{\n  mass=100\n  max_torque=300\n  inertia\n  {\n    engine=0.15\n  }\n}\n"
      "gearbox\n{\n  gears=2\n  gear0\n  {\n    ratio=-3.5\n  }\n  gear1\n  {\n    ratio=3.2\n  "
      "}\n}\n"
      "differential\n{\n  ratio=3.9\n  output0=2\n  output1=3\n}\n"
      "clutch\n{\n  max_torque=450\n}\n"
      "steer\n{\n  lock=540\n}\n";
  const char* susp[4] = {"x=0.75\n    z=1.2", "x=-0.75\n    z=1.2", "x=0.75\n    z=-1.3",
                         "x=-0.75\n    z=-1.3"};
  for (int i = 0; i < 4; i++) {
    s += "susp" + std::to_string(i) + "\n{\n    " + susp[i] +
         "\n    y=0\n    restlen=0.3\n    minlen=0.1\n    maxlen=0.5\n    k=40000\n}\n";
    s += "wheel" + std::to_string(i) +
         "\n{\n  radius=0.3\n  mass=20\n  tire_rate=140000\n  lock=" + (i < 2 ? "30" : "0") +
         "\n  steering=" + (i < 2 ? "1" : "0") + "\n}\n";
  }
  return s + extra;
}

inline void MakeDirs(const std::string& path) {
  std::filesystem::create_directories(path);
}

inline void WriteCar(const std::string& folder, const std::string& carIni) {
  MakeDirs("data/cars/" + folder);
  TempDir::WriteFile("data/cars/" + folder + "/car.ini", carIni);
}

}  // namespace cartest
