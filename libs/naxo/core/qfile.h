// QFile: the file object of the whole library. It wraps a C stream, or a
// memory copy of a whole file, behind one set of byte, integer, string and
// line operations with one byte of push-back for parsers. The file is opened
// by the constructor and closed by the destructor; names are expanded first.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "naxo/core/qobject.h"

class qstring;
class QSafeFile;

class QFile : public QObject {
 public:
  // Open modes (low byte of the mode argument) and the MEMORY flag.
  enum Mode {
    READ = 1,              // "rb"
    WRITE = 2,             // "wb"
    READ_UPDATE = 3,       // "rb+"
    WRITE_UPDATE = 4,      // "wb+"
    READ_TEXT = 5,         // "r"
    APPEND_TEXT = 6,       // "a"
    APPEND_READ_TEXT = 7,  // "a+"
    APPEND_BINARY = 8,     // "ab"
    MEMORY = 0x100,        // load the whole file into memory (READ only)
    // WRITE and WRITE_UPDATE: write a temporary file beside the target that replaces it only
    // when Close succeeds; without Close (or when it fails) the old file stays as it was.
    SAFE = 0x200
  };
  // Seek origins as the callers pass them.
  enum Whence { S_SET = 0, S_END = 1, S_CUR = 2 };
  // Flag bits.
  enum { F_PUSHED_BACK = 1, F_OWNS_MEMORY = 2, F_UCS2 = 4 };

  QFile(const char* name, int mode);
  // A memory file over a buffer the caller keeps owning (unless
  // SetOwnsMemory; the buffer must then come from qmalloc).
  QFile(const char* name, char* buffer, int length);
  ~QFile() override;
  QFile(const QFile&) = delete;
  QFile& operator=(const QFile&) = delete;

  const char* GetClassName() const override { return "QFile"; }

  void SetOwnsMemory() { flags |= F_OWNS_MEMORY; }
  void SetUCS2() { flags |= F_UCS2; }
  bool IsUCS2() const { return (flags & F_UCS2) != 0; }
  bool IsOpen() const { return buffer != nullptr || stream != nullptr; }
  bool IsMemory() const { return buffer != nullptr; }

  // The next byte; 0xFF once at the end (then IsEOF), 0 when not open.
  char GetChar();
  // One byte to be read next (one level; a second call replaces it).
  void UnGetChar(char c);
  // Two bytes, little-endian.
  int GetShort();
  bool PutChar(char c);
  bool IsEOF() const;
  bool Seek(int offset, int whence);
  int Tell() const;
  int Size() const;

  // Up to n bytes, the pushed-back byte first; the count delivered.
  int Read(void* out, int n);
  int ReadShort(std::int16_t* v);
  int ReadShort(std::uint16_t* v);
  int ReadInt(std::int32_t* v);
  int ReadInt(std::uint32_t* v);
  int ReadFloat(float* v);
  int ReadShortBE(std::int16_t* v);
  int ReadShortBE(std::uint16_t* v);
  int ReadIntBE(std::int32_t* v);
  int ReadIntBE(std::uint32_t* v);
  int ReadFloatBE(float* v);
  // A string stored as a 16-bit length and that many bytes; the length.
  int Read(qstring* out);

  int Write(const void* data, int n);
  int Write(const char* text);
  int Write(const qstring& s);
  int WriteString(const qstring& s, bool withLength);
  int WriteShort(std::int16_t v);
  int WriteInt(std::int32_t v);
  int WriteFloat(float v);
  bool WriteAt(int offset, const void* data, int n);
  // Stream only: the current position, after writing 4 zero bytes there.
  int WriteSizePlaceholder();
  // Stream only: writes at `offset` the byte count from there to the end.
  void PatchSize(int offset);
  void Flush();
  // A SAFE file: checks every write, syncs, closes and renames the new file over the target;
  // false (and the target untouched) when anything failed. Other files: closes the stream and
  // reports whether every write and the close succeeded.
  bool Close();

  // Lines and words; every result is terminated within `size`.
  void ReadLine(char* out, int size);
  void ReadLineUCS2(char16_t* out, int size);
  void GetLine(qstring* out);
  bool FindLine(const char* text);
  void SkipWhiteSpace();
  // At most size - 1 bytes are stored. An unbounded size (-1) is refused:
  // the word is consumed and the result is empty.
  void ReadWord(char* out, int size);
  void ReadWord(qstring* out);
  qstring ReadWord();

 private:
  void LoadIntoMemory(const char* name);
  // The next byte as 0..255, or -1 at the end of the file (GetChar's state
  // changes included); a pushed-back byte is never taken for the end.
  int ReadByte();
  int ReadRaw(unsigned char* out, int n);
  int WriteRaw(const unsigned char* data, int n);

  std::FILE* stream = nullptr;
  std::unique_ptr<QSafeFile> safe;
  int mode = 0;
  char pushedBack = 0;
  int flags = 0;
  char* buffer = nullptr;
  int length = 0;
  // The memory position; length + 1 marks that the end has been read.
  int position = 0;
};
