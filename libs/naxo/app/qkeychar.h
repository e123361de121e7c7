// Key-code conversion: the characters and digits that the program's key codes (Windows
// virtual-key codes with the modifier bits Shift 0x10000, Ctrl 0x40000 and Alt 0x80000 in the
// upper half) type, for the console input line and the text-edit widget.
#pragma once

#include <cstdint>

// The Latin-1 character the key types, or 0 when it types none.
char QKeyToChar(uint32_t code);
// 0..9 for the digit keys (with flag bit 0 also the keypad digits), else -1.
int QKeyToDigit(uint32_t key, uint32_t flags);
