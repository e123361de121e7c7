// System utilities that the rest of the library uses instead of calling the
// operating system directly: sleeping, the library's way out, starting
// programs and documents, the process table, file-name expansion, path
// pieces, whole-file helpers, bit arithmetic and byte-order swaps.
#pragma once

#include <cstddef>
#include <cstdint>

#include "naxo/core/qchar.h"  // QMatchWildcard belongs to this group too

class qstring;

// Program and process control.
void QSleep(int ms);
// Sleeps us / 1000 milliseconds (less than 1000 sleeps 0).
void QSleepMicro(int us);
// Frees the command-line copies, shuts the network layer and the remote log
// sender down, then ends the process with `code`.
[[noreturn]] void QExit(int code);
// Starts a program with its parameters (split at blanks into an argument
// vector; no shell is involved) and does not wait. Flag bit 0 asks for a
// minimised window, which this platform ignores.
bool QRun(const char* program, const char* parameters, int flags = 0);
// Opens a file in the user's default viewer for its type.
void QNotePad(const char* path);
// Processes whose executable name (no folder, no ".exe") equals exeName,
// compared case-insensitively; a trailing ".exe" in exeName is ignored too.
bool QFindProcess(const char* exeName);
int QCountProcesses(const char* exeName);
// Asks the first such process to end, waits up to 5 s, then kills it.
void QKillProcess(const char* exeName);
// Keeps the display awake (nothing to do on this platform).
void QPowerSavingWakeUp();
void QGetHostName(qstring* out);

// File names. Every function that opens or removes a file expands the name
// first.
// Maps a name as written in data files to one on this file system: '\' is a
// separator; a drive-letter path ("c:/t/x") becomes "data/dump/t/x" under the
// working folder; when the exact file is missing, a case-insensitive match
// of each component is used. Returns the name itself when nothing changes,
// otherwise a per-thread buffer valid until the next call.
const char* QExpandFilename(const char* name);
// The part after the last '/' or '\' (the whole path when there is none).
const char* QGetFileName(const char* path);
// Pointer to the last '.', null when there is none.
const char* QGetExtension(const char* name);
// out = dir + '/' + name, or dir without its last component for "..";
// always terminated within outSize bytes (a long result is cut).
void QJoinPath(const char* dir, const char* name, char* out, int outSize);
template <std::size_t N>
void QJoinPath(const char* dir, const char* name, char (&out)[N]) {
  QJoinPath(dir, name, out, static_cast<int>(N));
}
// A name from a data file that stays inside the folder it is relative to: not empty, not
// absolute, no drive letter, no ".." part ('/' and '\\' both separate parts).
bool QIsPathInside(const char* name);
// One plain folder or file name: not empty, no separator, not "." or "..".
bool QIsPlainName(const char* name);
void QGetCurrentDir(qstring* out);
bool QChangeDir(const qstring& dir);
bool QMakeDir(const char* path);
// Not implemented (reports nyi, false); use QDirectory.
bool QIsDir(const char* path);
bool QFileExists(const char* name);
// Size in bytes; -1 when the file cannot be opened.
int QFileSize(const char* name);
bool QReadFile(const char* name, void* buffer, int n);
bool QWriteFile(const char* name, const void* data, int n);
bool QCopyFile(const char* from, const char* to);
bool QRemoveFile(const char* name);
bool QRemoveDir(const char* name);

// Numbers and bytes.
int QLowestBit(int v);
int QCountBits(int v);
// The smallest power of two >= n (1 for n <= 1), at most 2^30.
int QNearestPowerOf2(int n, bool roundUp = false);
int QLowerPowerOf2(int n);
unsigned char QFloatToByte(float v, float min, float max);
float QByteToFloat(unsigned char b, float min, float max);
std::uint16_t QSwap16(std::uint16_t v);
std::uint32_t QSwap32(std::uint32_t v);
float QSwapFloat(std::uint32_t v);
void QSwap16Array(std::uint16_t* p, int count);
void QSwap32Array(std::uint32_t* p, int count);
void QSwapFloats(float* p, int count);
// Bytes through qdbg: "Hex %p:", " %02x" each, "\n".
void QHexDump(const void* p, int n);
