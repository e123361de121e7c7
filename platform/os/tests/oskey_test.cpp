#include "platform/os/oskey.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

struct KeyCase {
  SDL_Scancode scancode;
  int virtualKey;
};

TEST(OsKey, ScancodesGiveWindowsVirtualKeys) {
  const KeyCase cases[] = {
      {SDL_SCANCODE_A, 65},        {SDL_SCANCODE_Z, 90},
      {SDL_SCANCODE_0, 48},        {SDL_SCANCODE_1, 49},
      {SDL_SCANCODE_9, 57},        {SDL_SCANCODE_RETURN, 13},
      {SDL_SCANCODE_KP_ENTER, 13}, {SDL_SCANCODE_ESCAPE, 27},
      {SDL_SCANCODE_TAB, 9},       {SDL_SCANCODE_LSHIFT, 16},
      {SDL_SCANCODE_RSHIFT, 16},   {SDL_SCANCODE_LCTRL, 17},
      {SDL_SCANCODE_RCTRL, 17},    {SDL_SCANCODE_LALT, 18},
      {SDL_SCANCODE_RALT, 18},     {SDL_SCANCODE_F1, 112},
      {SDL_SCANCODE_F4, 115},      {SDL_SCANCODE_F11, 122},
      {SDL_SCANCODE_F12, 123},     {SDL_SCANCODE_SPACE, 32},
      {SDL_SCANCODE_DELETE, 46},   {SDL_SCANCODE_LEFT, 37},
      {SDL_SCANCODE_UP, 38},       {SDL_SCANCODE_RIGHT, 39},
      {SDL_SCANCODE_DOWN, 40},     {SDL_SCANCODE_SEMICOLON, 0xBA},
      {SDL_SCANCODE_GRAVE, 0xC0},  {SDL_SCANCODE_APOSTROPHE, 0xDE},
      {SDL_SCANCODE_PERIOD, 0xBE}, {SDL_SCANCODE_COMMA, 0xBC},
      {SDL_SCANCODE_SLASH, 0xBF},  {SDL_SCANCODE_6, 0x36},
      {SDL_SCANCODE_KP_0, 0x60},   {SDL_SCANCODE_KP_9, 0x69},
      {SDL_SCANCODE_BACKSPACE, 8}, {SDL_SCANCODE_PAGEUP, 33},
  };
  for (const KeyCase& c : cases) {
    EXPECT_EQ(osScancodeToVirtualKey(c.scancode), c.virtualKey) << SDL_GetScancodeName(c.scancode);
  }
}

TEST(OsKey, UnknownAndOutOfRangeScancodesGiveZero) {
  EXPECT_EQ(osScancodeToVirtualKey(SDL_SCANCODE_UNKNOWN), 0);
  EXPECT_EQ(osScancodeToVirtualKey(-1), 0);
  EXPECT_EQ(osScancodeToVirtualKey(SDL_NUM_SCANCODES), 0);
  EXPECT_EQ(osScancodeToVirtualKey(100000), 0);
}

TEST(OsKey, EveryMappedCodeRoundTripsThroughItsFirstScancode) {
  for (int scancode = 0; scancode < SDL_NUM_SCANCODES; scancode++) {
    const int vk = osScancodeToVirtualKey(scancode);
    if (vk == 0) continue;
    EXPECT_EQ(osScancodeToVirtualKey(osVirtualKeyToScancode(vk)), vk) << scancode;
  }
  // The main keys win over their twins.
  EXPECT_EQ(osVirtualKeyToScancode(13), SDL_SCANCODE_RETURN);
  EXPECT_EQ(osVirtualKeyToScancode(16), SDL_SCANCODE_LSHIFT);
  EXPECT_EQ(osVirtualKeyToScancode(0), 0);
  EXPECT_EQ(osVirtualKeyToScancode(0xFFFF), 0);
}

TEST(OsKey, EnterKeysCarryTheirWindowsScanCodes) {
  EXPECT_EQ(osScancodeToScanCode(SDL_SCANCODE_RETURN), 28);
  EXPECT_EQ(osScancodeToScanCode(SDL_SCANCODE_KP_ENTER), 284);
  EXPECT_EQ(osScancodeToScanCode(SDL_SCANCODE_A), 0);
}

TEST(OsKey, ModifierStateGivesTheSystemBits) {
  EXPECT_EQ(osKeyModifierBits(KMOD_NONE), 0);
  EXPECT_EQ(osKeyModifierBits(KMOD_LSHIFT), 0x10000);
  EXPECT_EQ(osKeyModifierBits(KMOD_RCTRL), 0x40000);
  EXPECT_EQ(osKeyModifierBits(KMOD_LALT), 0x80000);
  EXPECT_EQ(osKeyModifierBits(KMOD_LSHIFT | KMOD_RCTRL | KMOD_RALT), 0xD0000);
  // Lock keys and the logo key add nothing.
  EXPECT_EQ(osKeyModifierBits(KMOD_CAPS | KMOD_NUM | KMOD_LGUI), 0);
}

}  // namespace
