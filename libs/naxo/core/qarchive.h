// QArchive: a single-file container of compressed members ("AR01" files:
// data.ar in car folders, track.ar in track folders). Opened for reading,
// created empty or opened for update; members are appended and read back to
// a file or to memory. Archives come with downloads from other people, so
// everything read from one is checked against the file and the buffers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "naxo/core/qchunkcoder.h"
#include "naxo/core/qobject.h"

class qstring;
class QFile;

// Called before each chunk is read during extraction with the current file
// position and the archive's data end; false aborts the extraction.
using QArchiveProgressFn = bool (*)(void* user, int position, int total);

class QArchive : public QObject {
 public:
  enum Mode { READ = 0, CREATE = 1, UPDATE = 2 };

  QArchive(const char* path, int mode);
  ~QArchive() override;
  QArchive(const QArchive&) = delete;
  QArchive& operator=(const QArchive&) = delete;

  const char* GetClassName() const override { return "QArchive"; }

  bool IsOpen() const { return file != nullptr; }
  // Returns the previous callback.
  QArchiveProgressFn SetProgressCallback(QArchiveProgressFn callback, void* user);

  // Appends the source file as a member (name null = the source path) and
  // rewrites the directory. The new archive is written beside the old one and
  // renamed over it, so a failure or a crash leaves the old archive whole.
  bool AddFile(const char* sourcePath, const char* nameInArchive = nullptr);

  // Directory iteration.
  bool Rewind();
  bool GetNextEntry(qstring* memberName, int* offset = nullptr, int* size = nullptr);
  // Searches from the first entry; the first match wins. With seek set, the
  // file is positioned at the member's record.
  bool FindFile(const char* memberName, bool seek);

  // Writes the member to destPath; with destPath null the member name is
  // the destination, and then names that would leave the working folder are
  // refused.
  bool ExtractFile(const char* memberName, const char* destPath = nullptr);
  // A qmalloc buffer of the member's size holding its data; the caller frees
  // it with qfree.
  bool ExtractToMemory(const char* memberName, char** buffer, int* size);
  // A memory QFile named after the member that owns the member's data; the
  // caller deletes it. Null on failure.
  QFile* OpenMember(const char* memberName);
  // Decoded size of the member at the current file position (-1 when it
  // cannot be decoded); the position is kept.
  int GetMemberSize();

  // Always true.
  bool Close();

 private:
  struct Entry {
    const char* name;
    int offset;
    int size;
  };

  bool WriteHeader();
  bool CheckMagic();
  bool SeekDirectory(int* position, int* dirOffset);
  bool ReadDirectory();
  bool ParseEntry(int at, Entry* entry, int* next) const;
  bool FindEntry(const char* memberName, Entry* entry);
  // Reads no more than the size the source had when the add began.
  bool CompressFile(std::FILE* source, const char* label, bool verbose, int sourceSize,
                    int* bytesRead);
  bool WriteDirectory(const char* name, int recordOffset, int memberSize);
  // Copies the first `length` bytes of the archive (magic and records) to another stream.
  bool CopyRecords(std::FILE* to, int length);
  // Decodes the member at the file position. With limit (-1 = none) the
  // member must decode to exactly that many bytes; memory has room for them.
  bool Extract(const char* destPath, bool noFile, int* sizeCounter, std::uint8_t* memory,
               int limit);
  bool WriteAll(const void* data, std::size_t n);
  void FreeDirectory();

  std::string openedPath;  // the expanded file name
  int mode = READ;
  std::FILE* file = nullptr;
  int dataEnd = 0;
  QArchiveProgressFn progress = nullptr;
  void* progressUser = nullptr;
  std::uint8_t* directory = nullptr;
  int directorySize = 0;
  int directoryOffset = 0;  // where the directory starts in the file
  int fileLength = 0;
  int cursor = 0;  // offset of the next entry in the directory
  QChunkCoder coder;
  std::uint8_t chunkIn[QChunkCoder::kMaxChunk + 2] = {};
  std::uint8_t chunkOut[QChunkCoder::kMaxChunk] = {};
};
