// Mode F7 as the mode framework knows it. Its operations come with their own files; until then
// entering it shows no per-mode buttons.
#include "apps/pelvo/peditor.h"

void AnimModeEnter() {
  static const char* const none[] = {nullptr};
  SetModeButtons(none);
}
