/*
 * Keeps named, compressed members in one archive file laid out as a magic, the data records, a
 * directory of names with offsets and sizes, and a four-byte trailer giving the directory's
 * offset. Opening reads and checks the directory into memory; lookups walk that copy, then
 * position the shared stream at a member's record, from which Extract decodes chunk by chunk.
 * Adding a member builds a complete new archive and reopens it, so the stream and the directory
 * copy are both replaced. The stream, the iteration cursor and the chunk buffers are shared state,
 * so calls on one object must not overlap.
 */
#include "naxo/core/qarchive.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "naxo/core/qdebug.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qmemory.h"
#include "naxo/core/qsafefile.h"
#include "naxo/core/qstring.h"
#include "naxo/core/qsystem.h"

namespace {

// Four characters with no terminating NUL: compare and copy them by length, not with string
// functions.
constexpr char kMagic[4] = {'A', 'R', '0', '1'};
constexpr int kTrailerSize = 4;
constexpr int kEntryTail = 8;  // offset and size after the name's NUL
constexpr std::uint8_t kDataTag = 'D';

// Stores the value lowest byte first whatever the host's byte order: 258 becomes 2, 1, 0, 0. Going
// through an unsigned value keeps the shifts well defined for negative input.
void PutI32(std::uint8_t* p, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  p[0] = static_cast<std::uint8_t>(u);
  p[1] = static_cast<std::uint8_t>(u >> 8);
  p[2] = static_cast<std::uint8_t>(u >> 16);
  p[3] = static_cast<std::uint8_t>(u >> 24);
}

// Inverse of PutI32. Each byte is widened to 32 unsigned bits before shifting, because a high byte
// shifted by 24 would not fit a signed int.
std::int32_t GetI32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
      (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
}

// On a short read the target is left untouched, so the result must be checked before the value is
// used.
bool ReadI32(std::FILE* f, std::int32_t* v) {
  std::uint8_t b[4];
  if (std::fread(b, 1, 4, f) != 4) return false;
  *v = GetI32(b);
  return true;
}

// A member name used as a destination must stay inside the working folder:
// no absolute path, no drive letter, no ".." component.
bool IsSafeDestination(const char* path) {
  if (path[0] == 0 || path[0] == '/' || path[0] == '\\') return false;
  if (path[0] != 0 && path[1] == ':') return false;
  const char* part = path;
  for (const char* p = path;; p++) {
    // Both slashes end a component, and so does the final NUL, so a trailing ".." is caught as
    // well. "a/../b" is refused because its middle part is exactly two dots; "a..b" passes.
    if (*p == '/' || *p == '\\' || *p == 0) {
      if (p - part == 2 && part[0] == '.' && part[1] == '.') return false;
      if (*p == 0) break;
      part = p + 1;
    }
  }
  return true;
}

}  // namespace

// An unknown open mode falls back to READ. Failure is not thrown: the stream ends up null, and the
// member operations then return false, or -1 for a size.
QArchive::QArchive(const char* path, int openMode)
    : mode(openMode == CREATE || openMode == UPDATE ? openMode : READ) {
  SetName(path);
  // "wb+" empties an existing file, while "rb+" and "rb" need one that is already there.
  const char* how = mode == CREATE ? "wb+" : mode == UPDATE ? "rb+" : "rb";
  openedPath = QExpandFilename(path);
  file = std::fopen(openedPath.c_str(), how);
  if (!file) {
    qwarn("QArchive: can't open '%s'", path);
    return;
  }
  if (mode == CREATE) {
    if (!WriteHeader()) {
      qwarn("QArchive: can't write to '%s'", path);
      Close();
    }
    return;
  }
  // The magic is checked before anything else, so that an update never
  // writes into a file that is not an archive.
  if (!CheckMagic()) {
    // In READ mode a wrong magic closes the archive without a message; the other failures here are
    // reported.
    if (mode == UPDATE) qwarn("QArchive: '%s' is not an archive", path);
    Close();
    return;
  }
  if (!ReadDirectory()) {
    qwarn("QArchive: damaged directory in '%s'", path);
    Close();
    return;
  }
  dataEnd = directoryOffset;
}

QArchive::~QArchive() {
  Close();
}

// Hands back the previous function but not its user pointer, so a caller who wants to restore both
// must keep the pointer. A null callback turns progress reports off; a callback that returns false
// stops the extraction.
QArchiveProgressFn QArchive::SetProgressCallback(QArchiveProgressFn callback, void* user) {
  const QArchiveProgressFn previous = progress;
  progress = callback;
  progressUser = user;
  return previous;
}

// Writes to whatever stream the file member holds at the moment, which AddFile relies on when it
// points it at the new archive.
bool QArchive::WriteAll(const void* data, std::size_t n) {
  return std::fwrite(data, 1, n, file) == n;
}

// Produces the smallest valid archive, eight bytes: the magic, then a trailer holding 4. The
// directory thus starts at 4, where the trailer also stands, and is empty. Flushing at once means
// a write failure shows up while opening.
bool QArchive::WriteHeader() {
  std::uint8_t header[8];
  std::memcpy(header, kMagic, 4);
  PutI32(header + 4, 4);
  FreeDirectory();
  directoryOffset = 4;
  fileLength = 8;
  dataEnd = 4;
  return std::fseek(file, 0, SEEK_SET) == 0 && WriteAll(header, sizeof(header)) &&
         std::fflush(file) == 0;
}

bool QArchive::CheckMagic() {
  char magic[4];
  if (std::fseek(file, 0, SEEK_SET) != 0 || std::fread(magic, 1, 4, file) != 4) return false;
  return std::memcmp(magic, kMagic, 4) == 0;
}

// Finds the directory through the last four bytes and leaves the stream at its start. The outputs
// are set on success alone.
bool QArchive::SeekDirectory(int* position, int* dirOffset) {
  if (std::fseek(file, 0, SEEK_END) != 0) return false;
  const long length = std::ftell(file);
  // Eight bytes are the magic plus the trailer; the upper limit keeps positions within an int.
  if (length < 8 || length > INT_MAX) return false;
  const int p = static_cast<int>(length) - kTrailerSize;
  std::int32_t d = 0;
  if (std::fseek(file, p, SEEK_SET) != 0 || !ReadI32(file, &d)) return false;
  // The directory may not overlap the magic or start past the trailer. Equality with the trailer's
  // position is legal and means no entries: in an eight-byte archive both are 4.
  if (d < 4 || d > p) return false;
  if (std::fseek(file, d, SEEK_SET) != 0) return false;
  fileLength = static_cast<int>(length);
  *position = p;
  *dirOffset = d;
  return true;
}

bool QArchive::ReadDirectory() {
  FreeDirectory();
  int p = 0;
  int d = 0;
  if (!SeekDirectory(&p, &d)) return false;
  const int size = p - d;
  // An empty directory leaves the pointer null, which the lookup functions treat as nothing found.
  if (size > 0) {
    directory = static_cast<std::uint8_t*>(qmalloc(static_cast<std::size_t>(size)));
    if (!directory) return false;
    if (std::fread(directory, 1, static_cast<std::size_t>(size), file) !=
        static_cast<std::size_t>(size)) {
      FreeDirectory();
      return false;
    }
  }
  directorySize = size;
  directoryOffset = d;
  // Every entry is checked once here, so iteration can trust the bytes.
  Entry entry{};
  for (int at = 0; at < directorySize;) {
    // ParseEntry advances the loop by writing the next position back into the loop variable. An
    // entry must point between the magic and the directory; one bad entry rejects the whole
    // directory.
    if (!ParseEntry(at, &entry, &at) || entry.offset < 4 || entry.offset >= directoryOffset ||
        entry.size < 0) {
      FreeDirectory();
      return false;
    }
  }
  return true;
}

// Decodes one entry: the name, its NUL, then offset and size. With a one-letter name at position
// 0, the NUL is at 1, the numbers start at 2 and the next entry is at 10. The name points into the
// directory buffer, so it is valid until FreeDirectory runs.
bool QArchive::ParseEntry(int at, Entry* entry, int* next) const {
  if (!directory || at < 0 || at >= directorySize) return false;
  const auto* start = directory + at;
  // The search stops at the directory's end, so a name without its NUL is reported instead of read
  // past the buffer.
  const auto* nul = static_cast<const std::uint8_t*>(
      std::memchr(start, 0, static_cast<std::size_t>(directorySize - at)));
  if (!nul) return false;
  const int tail = static_cast<int>(nul - directory) + 1;
  if (directorySize - tail < kEntryTail) return false;
  entry->name = reinterpret_cast<const char*>(start);
  entry->offset = GetI32(directory + tail);
  entry->size = GetI32(directory + tail + 4);
  *next = tail + kEntryTail;
  return true;
}

// Also resets the cursor, since an old position means nothing in a newly loaded directory.
void QArchive::FreeDirectory() {
  if (directory) qfree(directory);
  directory = nullptr;
  directorySize = 0;
  cursor = 0;
}

bool QArchive::Rewind() {
  if (!file) return false;
  cursor = 0;
  return true;
}

// Returns entries in directory order, which is the order of adding. Any output may be null. At the
// end it returns false and the cursor stays there until Rewind or a lookup moves it.
bool QArchive::GetNextEntry(qstring* memberName, int* offset, int* size) {
  if (!file || !directory) return false;
  Entry entry{};
  int next = 0;
  if (!ParseEntry(cursor, &entry, &next)) return false;
  cursor = next;
  if (memberName) *memberName = entry.name;
  if (offset) *offset = entry.offset;
  if (size) *size = entry.size;
  return true;
}

// Searches from the start using the iteration cursor itself, so a lookup disturbs a running
// GetNextEntry loop. After a match the cursor stands on the following entry; after a miss, at the
// end.
bool QArchive::FindEntry(const char* memberName, Entry* entry) {
  if (!file || !directory || !memberName) return false;
  int next = 0;
  for (cursor = 0; ParseEntry(cursor, entry, &next);) {
    cursor = next;
    qdbg("QAr:FF: check '%s' to match '%s'\n", memberName, entry->name);
    // The match is exact and case-sensitive. With duplicate names the first, and so the oldest,
    // entry wins.
    if (std::strcmp(memberName, entry->name) == 0) return true;
  }
  return false;
}

// With seek set, the stream is left at the member's record, where GetMemberSize expects it.
bool QArchive::FindFile(const char* memberName, bool seek) {
  Entry entry{};
  if (!FindEntry(memberName, &entry)) return false;
  if (seek && std::fseek(file, entry.offset, SEEK_SET) != 0) return false;
  return true;
}

bool QArchive::AddFile(const char* sourcePath, const char* nameInArchive) {
  if (!file || !sourcePath) return false;
  if (mode == READ) {
    qwarn("QArchive: '%s' is open for reading only", GetName());
    return false;
  }
  const char* memberName = nameInArchive ? nameInArchive : sourcePath;
  const int sourceSize = QFileSize(sourcePath);
  const std::string sourceName = QExpandFilename(sourcePath);
  std::FILE* source = std::fopen(sourceName.c_str(), "rb");
  if (!source) {
    std::printf("** ERROR: '%s' not found!\n", sourcePath);
    return false;
  }
  std::error_code sameError;
  // Compares the files themselves, not the spelling of the paths, so another path to the archive
  // is recognised too.
  if (std::filesystem::equivalent(sourceName, openedPath, sameError)) {
    std::fclose(source);
    qerr("QArchive: can't add '%s' to itself", sourcePath);
    return false;
  }
  // The new archive is written beside the old one: its records, the new member and the new
  // directory, then it is renamed over the old file. The old archive stays whole and readable
  // at every moment, whatever happens mid-add.
  QSafeFile out(openedPath.c_str());
  if (!out.IsOpen()) {
    std::fclose(source);
    qerr("QArchive: can't add '%s' to '%s' (no room for the new archive)", sourcePath, GetName());
    return false;
  }
  // The new record takes the place where the old directory began; the directory moves behind it.
  const int record = directoryOffset;
  bool ok = CopyRecords(out.GetStream(), record);
  std::FILE* const archiveFile = file;
  // The write helpers use the file member, so it points at the new archive for these steps.
  // CopyRecords must run before the swap because it reads from the old one, and the swap must be
  // undone on success and failure alike.
  file = out.GetStream();
  int bytesRead = 0;
  ok = ok && std::fseek(file, record, SEEK_SET) == 0 && WriteAll(&kDataTag, 1) &&
       CompressFile(source, sourcePath, false, sourceSize, &bytesRead) &&
       WriteDirectory(memberName, record, bytesRead);
  file = archiveFile;
  std::fclose(source);
  // Commit is not reached when a write step failed.
  if (!ok || !out.Commit()) {
    qerr("QArchive: can't add '%s' to '%s'; the archive is unchanged", sourcePath, GetName());
    return false;
  }
  // The open stream still refers to the replaced file, so the archive is opened again by path. The
  // mode is "rb+" even for an archive made with CREATE, as "wb+" would wipe it.
  std::fclose(file);
  file = std::fopen(openedPath.c_str(), "rb+");
  if (!file) {
    FreeDirectory();
    qerr("QArchive: can't reopen '%s'", GetName());
    return false;
  }
  if (!ReadDirectory()) {
    qerr("QArchive: can't read back the directory of '%s'", GetName());
    return false;
  }
  return true;
}

// Writes a series of chunks, each behind a two-byte length, and ends with a zero length. An empty
// source yields just that zero. The byte count handed back is the uncompressed size, which becomes
// the directory's size field.
bool QArchive::CompressFile(std::FILE* source, const char* label, bool verbose, int sourceSize,
                            int* bytesRead) {
  if (verbose) std::printf("Compress '%s'", label);
  long long totalIn = 0;
  long long totalOut = 0;
  std::uint8_t length[2];
  for (;;) {
    const std::size_t n = std::fread(chunkIn, 1, QChunkCoder::kMaxInput, source);
    if (n == 0) break;
    totalIn += static_cast<long long>(n);
    const long position = std::ftell(file);
    // Offsets and sizes are 32-bit in the file.
    if (totalIn > INT_MAX || position < 0 || position > INT_MAX - 3 * QChunkCoder::kMaxChunk) {
      qerr("QArchive: '%s' is too large for an archive", label);
      return false;
    }
    // A source that grows while it is read (the archive itself, say) would
    // never end.
    if (totalIn > sourceSize) {
      qerr("QArchive: '%s' changed while it was added", label);
      return false;
    }
    const int size = coder.Compress(chunkIn, static_cast<int>(n), chunkOut);
    if (size > QChunkCoder::kMaxChunk) {
      qerr("QArchive: compressed chunk overflow of size %d (max %d)!", size,
           QChunkCoder::kMaxChunk);
      break;
    }
    // Low byte first, as Extract reads it: a chunk of 300 bytes is stored as 44, 1.
    length[0] = static_cast<std::uint8_t>(size);
    length[1] = static_cast<std::uint8_t>(size >> 8);
    if (!WriteAll(length, 2) || !WriteAll(chunkOut, static_cast<std::size_t>(size))) return false;
    totalOut += size;
    if (verbose) std::printf(".");
  }
  if (std::ferror(source)) {
    qerr("QArchive: can't read '%s'", label);
    return false;
  }
  length[0] = length[1] = 0;
  if (!WriteAll(length, 2)) return false;
  // The inner condition avoids dividing by zero for an empty source. 250 bytes written from 1000
  // read prints 25%.
  if (verbose) std::printf(" %d%%\n", static_cast<int>(totalOut * 100 / (totalIn ? totalIn : 1)));
  *bytesRead = static_cast<int>(totalIn);
  return true;
}

// Copies from offset 0, so the magic comes along with the records. It borrows the input chunk
// buffer, and a source shorter than the requested length counts as failure.
bool QArchive::CopyRecords(std::FILE* to, int length) {
  if (std::fseek(file, 0, SEEK_SET) != 0) return false;
  for (int left = length; left > 0;) {
    const std::size_t n = std::fread(
        chunkIn, 1, std::min<std::size_t>(sizeof(chunkIn), static_cast<std::size_t>(left)), file);
    if (n == 0 || std::fwrite(chunkIn, 1, n, to) != n) return false;
    left -= static_cast<int>(n);
  }
  return true;
}

// Must be called right after the record is written, since the current position becomes the
// trailer's value. The old entries are written back unchanged from memory, followed by the new
// one.
bool QArchive::WriteDirectory(const char* memberName, int recordOffset, int memberSize) {
  const long position = std::ftell(file);
  const std::size_t nameLength = std::strlen(memberName) + 1;
  // Computed in 64 bits, so an archive that would outgrow an int is refused before any directory
  // byte is written.
  const long long end = static_cast<long long>(position) + directorySize +
                        static_cast<long long>(nameLength) + kEntryTail + kTrailerSize;
  if (position < 0 || end > INT_MAX) return false;
  std::uint8_t tail[kEntryTail];
  PutI32(tail, recordOffset);
  PutI32(tail + 4, memberSize);
  std::uint8_t trailer[4];
  PutI32(trailer, static_cast<std::int32_t>(position));
  return (directorySize == 0 || WriteAll(directory, static_cast<std::size_t>(directorySize))) &&
         WriteAll(memberName, nameLength) && WriteAll(tail, sizeof(tail)) &&
         WriteAll(trailer, sizeof(trailer));
}

// Decodes the member at the current stream position, so callers must seek first. Output goes to a
// file, to memory, or nowhere when it is just being counted. A limit of zero or more is the exact
// size expected; a negative one accepts any size.
bool QArchive::Extract(const char* destPath, bool noFile, int* sizeCounter, std::uint8_t* memory,
                       int limit) {
  if (sizeCounter) *sizeCounter = 0;
  // Records lie between the magic and the directory; nothing of a member
  // may be read from beyond.
  const long long end = directoryOffset;
  long long at = std::ftell(file);
  if (at < 0) return false;
  for (;;) {
    const int tag = at < end ? std::fgetc(file) : EOF;
    if (tag == EOF) {
      qerr("QArchive: no data record in '%s'", GetName());
      return false;
    }
    at++;
    if (tag == kDataTag) break;
    // Records with another tag carry a four-byte length and are stepped over. With the position at
    // 5 after the tag and a length of 10, the next tag is at 19.
    std::int32_t skip = 0;
    if (at + 4 > end || !ReadI32(file, &skip) || skip < 0 || at + 4 + skip > end ||
        std::fseek(file, skip, SEEK_CUR) != 0) {
      qerr("QArchive: damaged record in '%s'", GetName());
      return false;
    }
    at += 4 + skip;
  }
  std::FILE* out = nullptr;
  std::string outName;
  if (!noFile) {
    outName = QExpandFilename(destPath);
    out = std::fopen(outName.c_str(), "wb");
    if (!out) {
      qerr("Can't open '%s' for output", destPath);
      return false;
    }
  }
  long long total = 0;
  bool ok = false;
  for (;;) {
    std::uint8_t lengthBytes[2];
    if (at + 2 > end || std::fread(lengthBytes, 1, 2, file) != 2) {
      qerr("QArchive: member data cut off in '%s'", GetName());
      break;
    }
    at += 2;
    // Zero marks the regular end of the member; leaving the loop any other way counts as failure.
    const int length = lengthBytes[0] | (lengthBytes[1] << 8);
    if (length == 0) {
      ok = true;
      break;
    }
    if (length > QChunkCoder::kMaxChunk) {
      qerr("QArchive: attempt to read decompress chunk of size %d (max %d)", length,
           QChunkCoder::kMaxChunk);
      break;
    }
    if (progress && !progress(progressUser, static_cast<int>(at), dataEnd)) break;
    if (at + length > end || std::fread(chunkIn, 1, static_cast<std::size_t>(length), file) !=
                                 static_cast<std::size_t>(length)) {
      qerr("QArchive: member data cut off in '%s'", GetName());
      break;
    }
    at += length;
    std::uint8_t* target = memory ? memory + total : chunkOut;
    int capacity = QChunkCoder::kMaxChunk;
    // Keeps decoding inside the caller's buffer: with a limit of 10 and 6 bytes done, the next
    // chunk may yield 4.
    if (limit >= 0 && limit - total < capacity) capacity = static_cast<int>(limit - total);
    const int produced = QChunkCoder::Decompress(chunkIn, length, target, capacity);
    if (produced == QChunkCoder::kCorrupt) {
      qerr("QArchive: damaged chunk in '%s'", GetName());
      break;
    }
    if (produced > QChunkCoder::kMaxChunk) {
      qerr("QArchive: decompressed chunk overflow of size %d (max %d)", produced,
           QChunkCoder::kMaxChunk);
      break;
    }
    if (produced > capacity) {
      qerr("QArchive: member data in '%s' runs past its size of %d bytes", GetName(), limit);
      break;
    }
    total += produced;
    if (total > INT_MAX) {
      qerr("QArchive: member data in '%s' is too large", GetName());
      break;
    }
    if (sizeCounter) *sizeCounter = static_cast<int>(total);
    if (out && std::fwrite(target, 1, static_cast<std::size_t>(produced), out) !=
                   static_cast<std::size_t>(produced)) {
      std::printf("Can't write to %s\n", destPath);
      break;
    }
  }
  // Catches a member that ends properly but too early; one that runs over was stopped in the loop.
  if (ok && limit >= 0 && total != limit) {
    qerr("QArchive: member data in '%s' holds %lld bytes, not %d", GetName(), total, limit);
    ok = false;
  }
  if (out) {
    // Closing flushes buffered output, so a full disk may first show here.
    if (std::fclose(out) != 0 && ok) {
      std::printf("Can't write to %s\n", destPath);
      ok = false;
    }
    // A partial file is of no use to anyone.
    if (!ok) std::remove(outName.c_str());
  }
  return ok;
}

// Decodes the whole member without storing it, then puts the stream back so the same member can
// still be read. Damaged data gives -1.
int QArchive::GetMemberSize() {
  if (!file) return -1;
  const long position = std::ftell(file);
  int size = 0;
  const bool ok = Extract(nullptr, true, &size, nullptr, -1);
  std::fseek(file, position, SEEK_SET);
  return ok ? size : -1;
}

bool QArchive::ExtractFile(const char* memberName, const char* destPath) {
  const char* dest = destPath ? destPath : memberName;
  qdbg("ExtractFile(dst=%s)\n", dest ? dest : "(null)");
  if (!memberName) return false;
  // The check applies when the member name doubles as the path; an explicit destination is the
  // caller's choice.
  if (!destPath && !IsSafeDestination(memberName)) {
    qerr("QArchive: refusing to extract '%s' outside the working folder", memberName);
    return false;
  }
  const int savedCursor = cursor;
  Entry entry{};
  const bool found = FindEntry(memberName, &entry);
  // FindEntry moved the cursor; restoring it lets a caller extract members while iterating.
  cursor = savedCursor;
  if (!found || std::fseek(file, entry.offset, SEEK_SET) != 0) return false;
  return Extract(dest, false, nullptr, nullptr, entry.size);
}

// Returns a qmalloc buffer that the caller must release, with no NUL added. Empty members return
// false, just like missing ones.
bool QArchive::ExtractToMemory(const char* memberName, char** buffer, int* size) {
  if (buffer) *buffer = nullptr;
  if (size) *size = 0;
  Entry entry{};
  if (!buffer || !FindEntry(memberName, &entry) || entry.size < 1) return false;
  // Every chunk takes at least three bytes on disk and decodes to at most
  // kMaxChunk, which bounds what a member can honestly claim.
  const long long chunks = (static_cast<long long>(directoryOffset) - entry.offset) / 3 + 1;
  // Done before allocating, so a false size cannot request a huge buffer. A member at 4 with the
  // directory at 34 gets 30 / 3 + 1 = 11 chunks at most.
  if (entry.size > chunks * QChunkCoder::kMaxChunk) {
    qerr("QArchive: member '%s' in '%s' claims %d bytes, more than its data can hold", memberName,
         GetName(), entry.size);
    return false;
  }
  if (std::fseek(file, entry.offset, SEEK_SET) != 0) return false;
  auto* data = static_cast<std::uint8_t*>(qmalloc(static_cast<std::size_t>(entry.size)));
  if (!data) return false;
  if (!Extract(nullptr, true, nullptr, data, entry.size)) {
    if (data) qfree(data);
    return false;
  }
  *buffer = reinterpret_cast<char*>(data);
  if (size) *size = entry.size;
  return true;
}

// The member is fully decoded up front, so the returned QFile does not read from the archive's
// stream. Null means missing, empty or damaged.
QFile* QArchive::OpenMember(const char* memberName) {
  char* buffer = nullptr;
  int size = 0;
  if (!ExtractToMemory(memberName, &buffer, &size)) return nullptr;
  auto* member = new QFile(memberName, buffer, size);
  member->SetOwnsMemory();
  return member;
}

// Can be called repeatedly: the stream is set to null, so the destructor does nothing more after
// an explicit Close.
bool QArchive::Close() {
  FreeDirectory();
  if (file) std::fclose(file);
  file = nullptr;
  return true;
}
