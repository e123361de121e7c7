#include "sim/controls/rkeyboardcontroller.h"

#include "sim/controls/rcontrolhost.h"

int RKeyboardController::GetKey(int code) {
  if (host->IsConsoleTakingKeys()) return 0;
  return host->IsKeyDown(code & 0xff) ? 1 : 0;
}
