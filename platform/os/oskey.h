// Key codes of the system: Windows virtual-key codes, mapped once here from
// SDL scancodes (the physical key, US layout), and the modifier bits that the
// application adds in the high half of a key code.
#pragma once

enum : int {
  kOsKeyShiftBit = 0x10000,
  kOsKeyCtrlBit = 0x40000,
  kOsKeyAltBit = 0x80000,
};

// The virtual-key code of an SDL scancode; 0 for a key the table does not know.
int osScancodeToVirtualKey(int scancode);

// The first SDL scancode that gives the virtual-key code; 0 when none does.
// Used to inject key strokes.
int osVirtualKeyToScancode(int virtualKey);

// The Windows keyboard scan code of the keys whose scan code the system
// looks at: 28 for the main Enter key, 284 for keypad Enter; 0 otherwise.
int osScancodeToScanCode(int scancode);

// The modifier bits (Shift, Ctrl, Alt) held in an SDL modifier state.
int osKeyModifierBits(unsigned sdlModState);
