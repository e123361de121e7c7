// Feeds arbitrary text to the ASE skeleton, skin and key reader. An object it accepts is posed
// through its sequence and skinned, which must stay inside its tables.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzzsupport.h"
#include "zq/anim/danimmixer.h"
#include "zq/anim/daseanim.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (fuzzsupport::QuietMessages(), true);
  (void)quiet;
  if (size > (1u << 20)) return 0;
  DAnimObject o;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (!ASEReadAnim(text, "fuzz.txt", &o)) return 0;
  DAnimMixer mixer;
  if (o.animation) mixer.Add(o.animation->GetSequence(0), new DAnimLayerPlay(0, 1), -1);
  for (int step = 0; step < 3; step++) {
    mixer.Step(0.37f);
    o.skeleton->Animate(&mixer);
    o.skeleton->UpdatePalette();
  }
  std::vector<DVector3> out(static_cast<size_t>(o.skin->GetCount()));
  if (!out.empty()) o.skin->ComputeSkinnedPositions(out.data());
  return 0;
}
