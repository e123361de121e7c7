/*
 * Turns a key code with its modifier bits into the Latin-1 character it types on a US layout, and
 * a digit key into its value. QKeyToChar splits the code and leaves plain and shifted keys to
 * Typed, which tries the fixed ranges and then the punctuation table; Alt has a few characters of
 * its own. No state is kept between calls.
 */
#include "naxo/app/qkeychar.h"

namespace {

constexpr uint32_t kShift = 0x10000;
constexpr uint32_t kAlt = 0x80000;

// Latin-1 lower-case letters of the program's accented-letter codes 256..282; 0 for 262.
constexpr unsigned char kAccented[27] = {0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0,    0xE8, 0xE9,
                                         0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF, 0xF1, 0xF2, 0xF3,
                                         0xF4, 0xF6, 0xF5, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD};

struct Punctuation {
  uint32_t key;
  char plain;
  char shifted;
};
constexpr Punctuation kPunctuation[] = {
    {106, '*', '*'}, {107, '+', '+'},  {109, '-', '-'}, {110, '.', '.'},
    {111, '/', '/'}, {186, ';', ':'},  {187, '=', '+'}, {188, ',', '<'},
    {189, '-', '_'}, {190, '.', '>'},  {191, '/', '?'}, {192, '`', '~'},
    {219, '[', '{'}, {220, '\\', '|'}, {221, ']', '}'}, {222, '\'', '"'}};

constexpr char kShiftedDigits[10] = {')', '!', '@', '#', '$', '%', '^', '&', '*', '('};

char Typed(uint32_t key, bool shift) {
  if (key == 32) return ' ';
  if (key >= 48 && key <= 57) return shift ? kShiftedDigits[key - 48] : static_cast<char>(key);
  if (key >= 96 && key <= 105)
    return shift ? kShiftedDigits[key - 96] : static_cast<char>('0' + (key - 96));
  if (key >= 65 && key <= 90) return static_cast<char>(shift ? key : key - 65 + 'a');
  for (const Punctuation& p : kPunctuation)
    if (p.key == key) return shift ? p.shifted : p.plain;
  // Code 256 gives 0xE0, or 0xC0 with Shift. The gap at 262 is tested first, as subtracting 0x20
  // from its 0 would make a character of it.
  if (key >= 256 && key <= 282) {
    const unsigned char c = kAccented[key - 256];
    // The upper-case Latin-1 letters lie 0x20 below the lower-case ones.
    return static_cast<char>(c == 0 ? 0 : (shift ? c - 0x20 : c));
  }
  return 0;
}

}  // namespace

char QKeyToChar(uint32_t code) {
  const uint32_t key = code & 0xFFFF;
  // The modifiers are compared as a whole, so Ctrl, or Shift together with Alt, types nothing. Bit
  // 31 is masked off and has no effect.
  const uint32_t modifiers = code & 0x7FFF0000;
  if (modifiers == 0) return Typed(key, false);
  if (modifiers == kShift) return Typed(key, true);
  if (modifiers == kAlt) {
    if (key == '3') return static_cast<char>(0xA3);
    if (key == 'E') return static_cast<char>(0x80);
    if (key == 191) return static_cast<char>(0xBF);
  }
  return 0;
}

// The key is compared with its upper half included, so a digit with a modifier bit gives -1. Key
// 101 gives 5 when flag bit 0 is set.
int QKeyToDigit(uint32_t key, uint32_t flags) {
  if (key >= 48 && key <= 57) return static_cast<int>(key - 48);
  if ((flags & 1) && key >= 96 && key <= 105) return static_cast<int>(key - 96);
  return -1;
}
