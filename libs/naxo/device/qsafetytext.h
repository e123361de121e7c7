// The safety bits that controllers report, as a readable list for the operator.
#pragma once

#include <cstdint>

class qstring;

// One name per set bit, in bit order, joined by newlines; "SAFE" ("OK" in French) for 0 and
// "Unknown" ("Inconnue") for -1. A bit without a name shows as "Bit <n>", never as nothing.
// The French names are Latin-1.
void QSafetyText(int32_t bits, qstring& out, bool french);
