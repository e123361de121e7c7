// QJpegRead and QJpegWrite: the bitmap's road through libjpeg. libjpeg reports
// fatal errors by calling back and never returning, so these functions catch
// that with setjmp and longjmp inside frames that hold only plain C data, and
// every corrupt or truncated file comes back as a result code.
#pragma once

#include <cstdint>

enum QJpegResult { QJPEG_OK = 0, QJPEG_CANT_OPEN = 1, QJPEG_NO_MEMORY = 2, QJPEG_CORRUPT = 3 };

// Gives the RGBA memory (width * height * 4 bytes, stored bottom row first)
// for a picture of this size, or null to refuse it.
using QJpegAllocFn = std::uint8_t* (*)(void* user, int width, int height);

// Decodes the file. Rows whose colour components are not 1, 3 or 4 stay
// zero, and *oddComponents gets that count (0 otherwise). On QJPEG_CORRUPT
// libjpeg's text is left in `error`.
QJpegResult QJpegRead(const char* name, QJpegAllocFn alloc, void* user, int* oddComponents,
                      char* error, int errorSize);

// The same for a JPEG file held in memory (size bytes); an empty block is
// QJPEG_CORRUPT.
QJpegResult QJpegReadMemory(const std::uint8_t* bytes, int size, QJpegAllocFn alloc, void* user,
                            int* oddComponents, char* error, int errorSize);

// Encodes width * height RGB pixels, top row first, with the quality
// (baseline tables forced).
QJpegResult QJpegWrite(const char* name, const std::uint8_t* rgb, int width, int height,
                       int quality, char* error, int errorSize);
