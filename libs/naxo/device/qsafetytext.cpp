/*
 * Turns a word of safety bits into text by looking up each set bit's number in one of two parallel
 * name tables; 0x2004 gives "Safety belt" and "Seat" on two lines.
 */
#include "naxo/device/qsafetytext.h"

#include <cstdio>
#include <string>

#include "naxo/core/qstring.h"

namespace {

// Indexed by bit number, so the order is fixed. kNames is counted from this table but bounds
// kFrench as well, so both need the same length.
constexpr const char* kEnglish[] = {"Emergency button", "Panic button", "Safety belt", "Smoke detector",
                                    "Forced Disengage", "Heat detector", "Failure",     "Door open",
                                    "Wheel failure",    "Mech. brk gnd", "Safety belt 2", "FIRE",
                                    "Door 2 open",      "Seat",          "Gate",        "SeatLeft",
                                    "SeatRight",        "Bridge"};
// Null: no French name.
constexpr const char* kFrench[] = {"Arr\xeat d'urgence", "E-stop",        "Ceinture",     "Smoke detector",
                                   "Platform",           "Heat detector", "Failure",      "Port ouverte",
                                   "Wheel failure",      "Mech. brk gnd", "Ceinture 2",   "FEU",
                                   "Port ouverte 2",     "Seat",          "Gate",         nullptr,
                                   nullptr,              "Bridge"};
constexpr int kNames = sizeof(kEnglish) / sizeof(kEnglish[0]);

}  // namespace

void QSafetyText(int32_t bits, qstring& out, bool french) {
  if (bits == 0) {
    out = french ? "OK" : "SAFE";
    return;
  }
  // As a bit pattern -1 has all 32 bits set, so it must be caught before the loop lists them.
  if (bits == -1) {
    out = french ? "Inconnue" : "Unknown";
    return;
  }
  std::string text;
  for (int b = 0; b < 32; b++) {
    if (!(static_cast<uint32_t>(bits) & (1u << b))) continue;
    const char* name = b < kNames ? (french ? kFrench[b] : kEnglish[b]) : nullptr;
    char number[16];
    // Reached for bits 18 and up, and in French also for 15 and 16.
    if (!name) {
      std::snprintf(number, sizeof number, "Bit %d", b);
      name = number;
    }
    if (!text.empty()) text += "\n";
    text += name;
  }
  out = text.c_str();
}
