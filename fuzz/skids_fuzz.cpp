// Feeds arbitrary bytes to the skid-mark reader as a track's "skids.bin", for a node of 4
// points per strip (the seeds' size), then draws nothing but walks every strip it accepted.
#include <cstdint>
#include <memory>
#include <string>

#include "fuzzsupport.h"
#include "naxo/core/qinfo.h"
#include "world/worldscene.h"
#include "world/worldskidmarknode.h"

namespace {

using fuzzsupport::WriteText;

bool Setup() {
  fuzzsupport::QuietMessages();
  qlog_set_flags(0);
  if (!fuzzsupport::MakeWorkFolder()) return false;
  const bool ok = WriteText("fx.ini", "fx\n{\n  skid_mark_buffer=4\n  skid_mark_enable=1\n}\n");
  fuzzsupport::LeaveWorkFolder();
  return ok;
}

void Run(const std::uint8_t* data, std::size_t size) {
  if (!WriteText("skids.bin", std::string(reinterpret_cast<const char*>(data), size))) return;
  static WorldScene scene;
  static QInfo ini("fx.ini");
  WorldSkidmarkNode node(&scene, "skidmark");
  node.Init(&ini, "fx", "shaders");
  if (!node.Load(".")) return;
  float sum = 0;
  for (int s = 0; s < WorldSkidmarkNode::kStrips; s++) {
    const WorldSkidmarkNode::Point* p = node.GetPoints(s);
    for (int i = 0; i < node.GetCount(s); i++)
      sum += p[i].intensity;
  }
  node.AddPoint(-1, DVector3(sum, 0, 0), 1, 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = Setup();
  return fuzzsupport::RunInWorkFolder(ready, Run, data, size);
}
