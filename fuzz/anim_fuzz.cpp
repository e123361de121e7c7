// Feeds arbitrary bytes to the .anim reader as a memory file. An object the reader accepts is
// posed through a mixer playing every sequence, skinned, and written out; what was written
// must read back.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzzsupport.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qmemory.h"
#include "zq/anim/danimmixer.h"
#include "zq/anim/zqanim.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (fuzzsupport::QuietMessages(), true);
  (void)quiet;
  if (size > (1u << 20)) return 0;
  char* copy = static_cast<char*>(qmalloc(size + 1));
  if (size) std::memcpy(copy, data, size);
  QFile file("fuzz.anim", copy, static_cast<int>(size));
  file.SetOwnsMemory();
  DAnimObject o;
  if (!zqReadAnim(&file, &o)) return 0;

  DAnimMixer mixer;
  if (o.animation)
    for (int i = 0; i < o.animation->GetSequenceCount(); i++)
      mixer.Add(o.animation->GetSequence(i), new DAnimLayerPlay(0, 1), -1);
  for (int step = 0; step < 3; step++) {
    mixer.Step(0.37f);
    o.skeleton->Animate(&mixer);
    o.skeleton->UpdatePalette();
    o.skeleton->ComputeBoneCentres();
  }
  if (o.skin) {
    std::vector<DVector3> out(static_cast<size_t>(o.skin->GetCount()));
    o.skin->ComputeSkinnedPositions(out.data());
  }

  static const std::string path = fuzzsupport::ScratchPath("in.anim");
  if (!zqSaveAnim(path.c_str(), o)) std::abort();
  DAnimObject back;
  if (!zqLoadAnim(path.c_str(), &back)) std::abort();
  return 0;
}
