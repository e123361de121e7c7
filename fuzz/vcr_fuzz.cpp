// Feeds arbitrary bytes to the state manager as a tape file: counting its
// records backwards, playing the last one, and stepping back and forth.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzzsupport.h"
#include "naxo/app/qstate.h"
#include "naxo/app/qstatemanager.h"

namespace {

void ReadExtra(QFile*) {}

bool Setup() {
  fuzzsupport::QuietMessages();
  if (!fuzzsupport::MakeWorkFolder()) return false;
  if (!fuzzsupport::OpenOffscreenApp("vcrfuzz", "vcrfuzz", 64)) return false;
  QApp* app = QCurrentApp();
  const QRect r(0, 0, 40, 10);
  app->SetStateManager(new QStateManager(app->GetShell(), &r));
  // States the seeds name; they live as long as the process.
  for (const char* name : {"A", "B", "C"})
    new QState(name, nullptr, nullptr);
  app->GetStateManager()->SetTapeProcs(ReadExtra, nullptr);
  return true;
}

void Run(const std::uint8_t* data, std::size_t size) {
  if (!fuzzsupport::WriteText("tape.vcr",
                              std::string(reinterpret_cast<const char*>(data), size)))
    return;
  QStateManager* sm = QCurrentApp()->GetStateManager();
  if (!sm->UseFile("tape.vcr")) return;
  if (sm->GetRecordedCount() < 0 || sm->GetTapePosition() < 0) std::abort();
  for (int i = 0; i < 4 && sm->StepBack(); i++) {
  }
  for (int i = 0; i < 8 && sm->StepForward(); i++) {
  }
  sm->NewTape();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = Setup();
  return fuzzsupport::RunInWorkFolder(ready, Run, data, size);
}
