// A race of the tests' own for the controller engine: a settable simulation clock and key
// table, console lines collected, data files found in one folder, and a first local car for
// the force feedback.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/controls/rcontrolcar.h"
#include "sim/controls/rcontrolhost.h"
#include "sim/controls/rcontroller.h"

class TestControlHost : public RControlHost {
 public:
  int simTime = 0;
  bool keys[256] = {};
  bool consoleInput = false;
  bool ignoreSafety = false;
  bool slave = false;
  int pointerX = 0, pointerY = 0, buttonWord = 0;
  int width = 800, height = 600;
  std::string folder = ".";
  QInfo* mainIni = nullptr;
  std::vector<std::string> lines;
  std::vector<int> sleeps;
  int profileDepth = 0;
  // The first local car, when hasCar; forceFeedback runs for each request of the inputs.
  bool hasCar = false;
  RControlCar car;
  std::function<void()> forceFeedback;
  int forceFeedbackRequests = 0;

  int GetSimTimeMs() const override { return simTime; }
  void Print(const char* text) override { lines.emplace_back(text); }
  QInfo* GetMainIni() const override { return mainIni; }
  const char* FindFile(const char* name, const char* dir) const override {
    (void)dir;
    path = folder + "/" + name;
    return path.c_str();
  }
  bool IsMultiviewSlave() const override { return slave; }
  bool IgnoreSafety() const override { return ignoreSafety; }
  bool IsKeyDown(int code) const override { return code >= 0 && code < 256 && keys[code]; }
  bool IsConsoleTakingKeys() const override { return consoleInput; }
  int GetScreenWidth() const override { return width; }
  int GetScreenHeight() const override { return height; }
  void GetPointer(int* x, int* y, int* b) const override {
    *x = pointerX;
    *y = pointerY;
    *b = buttonWord;
  }
  void EnterProfile(int slot) override {
    (void)slot;
    profileDepth++;
  }
  void LeaveProfile(int slot) override {
    (void)slot;
    profileDepth--;
  }
  void Sleep(int ms) override { sleeps.push_back(ms); }
  void UpdateForceFeedback() override {
    forceFeedbackRequests++;
    if (forceFeedback) forceFeedback();
  }
  bool GetLocalCar(RControlCar* out) const override {
    if (hasCar) *out = car;
    return hasCar;
  }

  int Lines(const std::string& part) const {
    int n = 0;
    for (const std::string& l : lines)
      if (l.find(part) != std::string::npos) n++;
    return n;
  }

 private:
  mutable std::string path;
};

// A device whose inputs a test sets, and that counts what the engine asks of it.
class TestDevice : public RController {
 public:
  float axes[8] = {};
  int buttons[4] = {};
  int povs[4] = {};
  int keys[256] = {};
  int safetyBits = 0;
  int polls = 0, outputs = 0;
  bool refuse = false;
  const char* typeName = "controller";
  const char* deviceName = "";
  bool deviceFF = false;

  explicit TestDevice(RControlHost* h = nullptr) : RController(h) {}
  const char* GetTypeName() const override { return typeName; }
  bool Connect() override { return !refuse && RController::Connect(); }
  bool Engage() override { return !refuse && RController::Engage(); }
  void Poll() override { polls++; }
  void Output() override { outputs++; }
  float GetAxis(int a) override { return a >= 0 && a < 8 ? axes[a] : 0.0f; }
  int GetButton(int n) override { return n >= 0 && n < 4 ? buttons[n] : 0; }
  int GetPOV(int n) override { return n >= 0 && n < 4 ? povs[n] : 0; }
  int GetKey(int code) override { return code >= 0 && code < 256 ? keys[code] : 0; }
  int32_t GetSafety() const override { return safetyBits; }
  const char* GetDeviceName() const override { return deviceName; }
  bool DeviceCanForceFeedback() const override { return deviceFF; }
};

// An enabled test device appended to the engine; the engine owns it.
template <class Engine>
TestDevice* AddTestDevice(Engine& engine, TestControlHost& host) {
  auto owned = std::make_unique<TestDevice>(&host);
  TestDevice* d = owned.get();
  d->Enable();
  engine.AddController(std::move(owned));
  return d;
}
