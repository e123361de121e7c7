#include "sim/controls/rgearboxc2.h"

void RGearboxC2::Update(int mask) {
  switch (mask) {
    case 0:
      // The rest place is drive: a lever brought back there from reverse no longer reverses.
      if (state == STATE_UP || state == STATE_DOWN || state == STATE_REVERSE) state = STATE_DRIVE;
      reverseLatch = false;
      break;
    case 1:
      state = STATE_DOWN;
      break;
    case 4:
      state = STATE_UP;
      break;
    case 8:
      // Leaving reverse passes the neutral position; it stays reverse until the lever rests.
      if (!reverseLatch) state = STATE_NEUTRAL;
      break;
    case 9:
      state = STATE_REVERSE;
      reverseLatch = true;
      break;
    default:
      break;
  }
  lastMask = mask;
}

const char* RGearboxC2::GetStateName(int s) {
  switch (s) {
    case STATE_DRIVE:
      return "D";
    case STATE_REVERSE:
      return "R";
    case STATE_NEUTRAL:
      return "N";
    case STATE_UP:
      return "+";
    case STATE_DOWN:
      return "-";
    default:
      return "<?stateOut?>";
  }
}
