// The current local date and time as text or numbers, and a bounded string
// copy. Each text result lives in a per-thread buffer of that function which
// its next call overwrites; callers copy what they keep.
#pragma once

#include <cstdint>

// strftime of now; the default formats are "%d-%m-%Y" and "%H:%M:%S".
const char* QCurrentDate(const char* format = nullptr);
const char* QCurrentTime(const char* format = nullptr);
// strftime of a time (seconds since 1970; 0 = now), default "%d-%m-%y/%H:%M:%S".
const char* QFormatTime(const char* format, int64_t time);

// Fields of the local time now.
int QGetSeconds();
int QGetMinutes();
int QGetHours();
int QGetDay();
int QGetMonth();
// The two-digit year plus 2000.
int QGetYear();

// "[day/Mon/year:hh:mm:ss +0000]" of now in UTC (web server log form).
const char* QWebTimeStamp();

// Copies at most size - 1 characters and terminates dst whenever size > 0.
void QStrNCopy(char* dst, int size, const char* src);
