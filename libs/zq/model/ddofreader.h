// DDOFReader: bounded reading of one DOF model file through a QFile. Every
// count and length the file gives is checked against the bytes left before
// anything is allocated or skipped; the first short read or impossible count
// marks the file as damaged with one warning, and every later read fails.
// Owned by the model import that reads the file; main thread.
#pragma once

#include <cstdint>

class QFile;
class qstring;

class DDOFReader {
 public:
  // Deepest nesting of sub-materials a file may use; deeper ones are damage
  // (each level costs stack).
  static constexpr int kMaxMaterialDepth = 32;

  explicit DDOFReader(QFile* file);
  DDOFReader(const DDOFReader&) = delete;
  DDOFReader& operator=(const DDOFReader&) = delete;

  QFile* GetFile() const { return file; }
  const char* GetFileName() const;
  int GetPosition() const { return position; }
  int GetRemaining() const { return size - position; }
  bool IsAtEnd() const { return position >= size; }
  bool IsDamaged() const { return damaged; }
  // Marks the file as damaged; the first reason is reported.
  void SetDamaged(const char* reason);

  // Four id bytes. False at the end of the file: quietly when no byte was
  // left (a clean end), as damage when the id was cut.
  bool ReadId(char id[4]);
  bool ReadInt(std::int32_t* v);
  bool ReadFloat(float* v);
  bool ReadInts(std::int32_t* out, int n);
  bool ReadFloats(float* out, int n);
  bool ReadShorts(std::uint16_t* out, int n);
  // A 16-bit signed length and that many bytes.
  bool ReadString(qstring* out);
  // A count of entries of entrySize bytes each; damage when it is negative or
  // the entries cannot all be in the rest of the file.
  bool ReadCount(std::int32_t* n, int entrySize, const char* what);
  // Skips a chunk body of a length read from the file.
  bool Skip(std::int32_t length);

  static bool IdIs(const char id[4], const char* text);
  // The id as printable text (non-printing bytes as '?').
  static void IdText(const char id[4], char out[5]);

  // Nesting of the material being read.
  int materialDepth = 0;

 private:
  bool Take(void* out, std::int64_t n, const char* what);

  QFile* file;
  int size = 0;
  int position = 0;
  bool damaged = false;
};
