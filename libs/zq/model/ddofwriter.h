// DDOFWriter: writes the little-endian ids, numbers, strings and chunks of a
// DOF model file to a seekable plain QFile. Chunk lengths are written as
// placeholders and patched when the chunk ends. The writer remembers whether
// every byte went out, so that a full disk is a failed export. Main thread.
#pragma once

#include <cstdint>

class QFile;
class qstring;

class DDOFWriter {
 public:
  explicit DDOFWriter(QFile* file);
  DDOFWriter(const DDOFWriter&) = delete;
  DDOFWriter& operator=(const DDOFWriter&) = delete;

  QFile* GetFile() const { return file; }
  // True while every write and patch succeeded.
  bool IsOK() const { return ok; }

  void WriteId(const char* id);
  void WriteInt(std::int32_t v);
  void WriteFloat(float v);
  void WriteInts(const std::int32_t* v, int n);
  void WriteFloats(const float* v, int n);
  void WriteShorts(const std::uint16_t* v, int n);
  // 16-bit length and the bytes; a text too long for the length is cut to
  // 32767 bytes with a warning, so that the file stays readable.
  void WriteString(const qstring& s);

  // The id and a length placeholder; returns the placeholder's position.
  int BeginChunk(const char* id);
  // Patches the placeholder at `at` with the bytes written after it.
  void EndChunk(int at);

 private:
  void Put(const void* data, int n);

  QFile* file;
  bool ok = true;
};
