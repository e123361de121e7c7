// Feeds a car folder made of arbitrary bytes to the car loader: the input is car.ini, and
// after a line "@@tyre" the text of the tyre property file that car.ini may name as
// "tyre.tir". A car that loads is then stepped for a few milliseconds, so that values which
// pass the loader but hang or blow up the step show too.
#include <cstdint>
#include <string>

#include "fuzzsupport.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rcarhost.h"

namespace {

using fuzzsupport::WriteText;

// The working folder with data/cars/default, made once.
bool Setup() {
  fuzzsupport::QuietMessages();
  qlog_set_flags(0);
  if (!fuzzsupport::MakeWorkFolder()) return false;
  std::error_code ec;
  std::filesystem::create_directories("data/cars/default", ec);
  std::filesystem::create_directories("data/cars/f", ec);
  const bool ok = WriteText("data/cars/default/car.ini",
                            "car\n{\n  name=Default\n  id=default\n  version=050b6\n}\n");
  fuzzsupport::LeaveWorkFolder();
  return ok;
}

void Run(const std::uint8_t* data, std::size_t size) {
  const std::string in(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = in.find("\n@@tyre\n");
  if (!WriteText("data/cars/f/car.ini", in.substr(0, cut))) return;
  if (!WriteText("data/cars/f/tyre.tir", cut == std::string::npos ? "" : in.substr(cut + 8)))
    return;
  RCarHost host;
  RCar car("f", 0, &host);
  if (!car.Load()) return;
  for (int i = 0; i < 20; i++)
    car.Step();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = Setup();
  return fuzzsupport::RunInWorkFolder(ready, Run, data, size);
}
