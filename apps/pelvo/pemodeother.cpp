// Modes F3 to F7 as the mode framework knows them. Their operations come with their own
// files; until then entering one shows no per-mode buttons.
#include "apps/pelvo/peditor.h"

namespace {
void NoButtons() {
  static const char* const none[] = {nullptr};
  SetModeButtons(none);
}
}  // namespace

void KeyframeModeEnter() {
  NoButtons();
}
void PropsModeEnter() {
  NoButtons();
}
void SplineModeEnter() {
  NoButtons();
}
void AudioModeEnter() {
  NoButtons();
}
void AnimModeEnter() {
  NoButtons();
}
