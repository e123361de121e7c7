// Feeds a replay file made of arbitrary bytes to the replay loader. Every car it names loads
// as the small car "c" (four wheels), so that car states are sized and played. A file that
// loads is played at times across its range, saved and loaded again.
#include <cstdint>
#include <memory>
#include <string>

#include "fuzzsupport.h"
#include "sim/race/rreplay.h"
#include "sim/race/rreplayhost.h"
#include "sim/race/rscene.h"
#include "sim/vehicle/rcar.h"

namespace {

using fuzzsupport::WriteText;

struct Host : RReplayHost {
  std::unique_ptr<RScene> scene = std::make_unique<RScene>(nullptr, nullptr);
  RScene* GetScene() const override { return scene.get(); }
  const char* GetTrackName() const override { return "t"; }
  RCar* CreateCar(const char*) override {
    auto car = std::make_unique<RCar>("c", 0u);
    return car->Load() ? car.release() : nullptr;
  }
};

bool Setup() {
  fuzzsupport::QuietMessages();
  qlog_set_flags(0);
  if (!fuzzsupport::MakeWorkFolder()) return false;
  std::error_code ec;
  std::filesystem::create_directories("data/cars/default", ec);
  std::filesystem::create_directories("data/cars/c", ec);
  const char* ini = "car\n{\n  name=C\n  id=c\n  version=050b6\n  wheels=4\n}\n";
  const bool ok = WriteText("data/cars/default/car.ini", ini) && WriteText("data/cars/c/car.ini", ini);
  fuzzsupport::LeaveWorkFolder();
  return ok;
}

void Run(const std::uint8_t* data, std::size_t size) {
  if (!WriteText("in.rpl", std::string(reinterpret_cast<const char*>(data), size))) return;
  Host host;
  RReplay replay(&host);
  replay.SetSize(200000);
  if (!replay.Create() || !replay.Load("in.rpl")) return;
  const int start = replay.GetStartTime(), end = replay.GetEndTime();
  for (int i = 0; i <= 8; i++)
    replay.Seek(start + static_cast<int>((static_cast<long>(end) - start) * i / 8));
  if (!replay.Save("out.rpl")) std::abort();
  const int frames = replay.GetFrameCount();
  Host again;
  RReplay copy(&again);
  copy.SetSize(200000);
  if (!copy.Create() || !copy.Load("out.rpl") || copy.GetFrameCount() > frames) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = Setup();
  return fuzzsupport::RunInWorkFolder(ready, Run, data, size);
}
