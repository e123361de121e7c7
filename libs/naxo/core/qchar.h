// Character and text helpers for 8-bit Latin-1 text: accent folding, case
// changes that know the Latin-1 letters, line-end stripping, length-prefixed
// copies and wildcard matching of file names. Free functions, no state
// beyond the thread_local result of QC2Pascal.
#pragma once

#include <cstddef>

// Latin-1 letter to its plain ASCII letter; other bytes unchanged.
char QFoldAccent(char c);
// Latin-1 aware upper case (224-253 become 32 lower; 240 becomes '?').
char QToUpper(char c);
// Lower case of A-Z, and of 192 (capital A with grave) only among Latin-1.
char QToLower(char c);

// In place on a C text; a null text is left alone.
void QStrUpper(char* s);
void QStrLower(char* s);
// Removes every trailing CR and LF.
void QStripCRLF(char* s);

// Length-prefixed copy (one length byte, then the characters, no terminator)
// in a per-thread buffer that the next call overwrites. Texts of 256 or more
// characters warn and are cut to 255.
const unsigned char* QC2Pascal(const char* s);

// The plain length of a C text (0 for null), and the low 16 bits of a value.
int QStrLen(const char* s);
int QLowWord(int v);

// Case-insensitive (A-Z) match of a text against a pattern of '*', '?' and
// literal characters; '!' negates the rest of the pattern, '(' and ')' are
// ignored. A null pattern or text matches nothing.
bool QMatchWildcard(const char* pattern, const char* text);
