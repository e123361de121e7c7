/*
 * Translates between SDL scancodes and virtual-key codes through one table built on first use, and
 * folds SDL modifier states into the application's bits. Regular runs of keys are filled in by
 * loops, the irregular ones come from kPairs. The forward direction is a plain array index. The
 * reverse has to search, because several physical keys share one code, and it looks through kPairs
 * before the table so that the preferred key is found first.
 */
#include "platform/os/oskey.h"

#include <SDL.h>

#include <array>

namespace {

struct KeyPair {
  SDL_Scancode scancode;
  int virtualKey;
};

// Order matters only for osVirtualKeyToScancode: the first entry of a code wins.
constexpr KeyPair kPairs[] = {
    {SDL_SCANCODE_BACKSPACE, 0x08},   {SDL_SCANCODE_TAB, 0x09},
    {SDL_SCANCODE_RETURN, 0x0D},      {SDL_SCANCODE_KP_ENTER, 0x0D},
    {SDL_SCANCODE_LSHIFT, 0x10},      {SDL_SCANCODE_RSHIFT, 0x10},
    {SDL_SCANCODE_LCTRL, 0x11},       {SDL_SCANCODE_RCTRL, 0x11},
    {SDL_SCANCODE_LALT, 0x12},        {SDL_SCANCODE_RALT, 0x12},
    {SDL_SCANCODE_PAUSE, 0x13},       {SDL_SCANCODE_CAPSLOCK, 0x14},
    {SDL_SCANCODE_ESCAPE, 0x1B},      {SDL_SCANCODE_SPACE, 0x20},
    {SDL_SCANCODE_PAGEUP, 0x21},      {SDL_SCANCODE_PAGEDOWN, 0x22},
    {SDL_SCANCODE_END, 0x23},         {SDL_SCANCODE_HOME, 0x24},
    {SDL_SCANCODE_LEFT, 0x25},        {SDL_SCANCODE_UP, 0x26},
    {SDL_SCANCODE_RIGHT, 0x27},       {SDL_SCANCODE_DOWN, 0x28},
    {SDL_SCANCODE_PRINTSCREEN, 0x2C}, {SDL_SCANCODE_INSERT, 0x2D},
    {SDL_SCANCODE_DELETE, 0x2E},      {SDL_SCANCODE_0, 0x30},
    {SDL_SCANCODE_LGUI, 0x5B},        {SDL_SCANCODE_RGUI, 0x5C},
    {SDL_SCANCODE_APPLICATION, 0x5D}, {SDL_SCANCODE_KP_0, 0x60},
    {SDL_SCANCODE_KP_MULTIPLY, 0x6A}, {SDL_SCANCODE_KP_PLUS, 0x6B},
    {SDL_SCANCODE_KP_MINUS, 0x6D},    {SDL_SCANCODE_KP_PERIOD, 0x6E},
    {SDL_SCANCODE_KP_DIVIDE, 0x6F},   {SDL_SCANCODE_NUMLOCKCLEAR, 0x90},
    {SDL_SCANCODE_SCROLLLOCK, 0x91},  {SDL_SCANCODE_SEMICOLON, 0xBA},
    {SDL_SCANCODE_EQUALS, 0xBB},      {SDL_SCANCODE_COMMA, 0xBC},
    {SDL_SCANCODE_MINUS, 0xBD},       {SDL_SCANCODE_PERIOD, 0xBE},
    {SDL_SCANCODE_SLASH, 0xBF},       {SDL_SCANCODE_GRAVE, 0xC0},
    {SDL_SCANCODE_LEFTBRACKET, 0xDB}, {SDL_SCANCODE_BACKSLASH, 0xDC},
    {SDL_SCANCODE_NONUSHASH, 0xDC},   {SDL_SCANCODE_RIGHTBRACKET, 0xDD},
    {SDL_SCANCODE_APOSTROPHE, 0xDE},  {SDL_SCANCODE_NONUSBACKSLASH, 0xE2},
};

std::array<int, SDL_NUM_SCANCODES> BuildTable() {
  // Value-initialised, so a scancode that none of the steps below fills keeps 0, the answer for an
  // unknown key.
  std::array<int, SDL_NUM_SCANCODES> table{};
  for (int i = 0; i < 26; i++)
    table[SDL_SCANCODE_A + i] = 'A' + i;
  // SDL orders the digit row 1..9, 0.
  for (int i = 0; i < 9; i++)
    table[SDL_SCANCODE_1 + i] = '1' + i;
  // SDL keeps F1 to F12 and F13 to F24 in two separate runs, hence two loops. The codes run on
  // without a gap: F12 gets 0x7B and F13 gets 0x7C.
  for (int i = 0; i < 12; i++)
    table[SDL_SCANCODE_F1 + i] = 0x70 + i;
  for (int i = 0; i < 12; i++)
    table[SDL_SCANCODE_F13 + i] = 0x7C + i;
  // The keypad is ordered 1..9, 0 as well, so this ends with keypad 9 at 0x69 and keypad 0 comes
  // from kPairs.
  for (int i = 0; i < 9; i++)
    table[SDL_SCANCODE_KP_1 + i] = 0x61 + i;
  for (const KeyPair& p : kPairs)
    table[p.scancode] = p.virtualKey;
  return table;
}

const std::array<int, SDL_NUM_SCANCODES>& Table() {
  // A function-local static is built once, on the first call, even when several threads arrive
  // together.
  static const std::array<int, SDL_NUM_SCANCODES> table = BuildTable();
  return table;
}

}  // namespace

int osScancodeToVirtualKey(int scancode) {
  // The bounds check has to come before the index, since the table holds exactly SDL_NUM_SCANCODES
  // entries.
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return 0;
  return Table()[scancode];
}

int osVirtualKeyToScancode(int virtualKey) {
  // 0 marks an empty slot of the table, so it cannot be looked up as a key.
  if (virtualKey <= 0) return 0;
  const auto& table = Table();
  // Prefer the main keys listed in kPairs (Enter before keypad Enter, left
  // before right), then the rest in scancode order.
  for (const KeyPair& p : kPairs)
    if (p.virtualKey == virtualKey) return p.scancode;
  // Reached for the keys filled in by loops: 0x41 is not in kPairs, so the scan finds
  // SDL_SCANCODE_A. 0x0D has already returned the main Enter key above.
  for (int i = 0; i < SDL_NUM_SCANCODES; i++)
    if (table[i] == virtualKey) return i;
  return 0;
}

int osScancodeToScanCode(int scancode) {
  if (scancode == SDL_SCANCODE_RETURN) return 28;
  if (scancode == SDL_SCANCODE_KP_ENTER) return 284;
  return 0;
}

int osKeyModifierBits(unsigned sdlModState) {
  // Each KMOD mask covers the left and the right key, so either one sets the bit. Left Shift with
  // right Ctrl gives 0x10000 | 0x40000 = 0x50000.
  int bits = 0;
  if (sdlModState & KMOD_SHIFT) bits |= kOsKeyShiftBit;
  if (sdlModState & KMOD_CTRL) bits |= kOsKeyCtrlBit;
  if (sdlModState & KMOD_ALT) bits |= kOsKeyAltBit;
  return bits;
}
