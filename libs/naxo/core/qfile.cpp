#include "naxo/core/qfile.h"

#include <sys/stat.h>

#include <climits>
#include <cstring>

#include "naxo/core/qdebug.h"
#include "naxo/core/qmemory.h"
#include "naxo/core/qsafefile.h"
#include "naxo/core/qstring.h"
#include "naxo/core/qsystem.h"

namespace {

constexpr int kMaxPrefixedLength = 32767;
constexpr int kLineChars = 10240;  // work buffer of GetLine, terminator included
constexpr int kFindLineSize = 256;
constexpr int kWordSize = 1024;

const char* StreamMode(int mode) {
  switch (mode) {
    case QFile::READ:
      return "rb";
    case QFile::WRITE:
      return "wb";
    case QFile::READ_UPDATE:
      return "rb+";
    case QFile::WRITE_UPDATE:
      return "wb+";
    case QFile::READ_TEXT:
      return "r";
    case QFile::APPEND_TEXT:
      return "a";
    case QFile::APPEND_READ_TEXT:
      return "a+";
    case QFile::APPEND_BINARY:
      return "ab";
    default:
      return nullptr;
  }
}

bool IsWhite(int c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The work buffer of Read(qstring*): it grows to the longest string read so
// far and is dropped when a QFile of the same thread is destroyed. One per
// thread, so that files on different threads do not share it.
struct StringWork {
  char* data = nullptr;
  int capacity = 0;
  void Release() {
    if (data != nullptr) qfree(data);
    data = nullptr;
    capacity = 0;
  }
  ~StringWork() { Release(); }
};
thread_local StringWork stringWork;

std::uint32_t Le32(const unsigned char* b) {
  return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
         (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

std::uint16_t Le16(const unsigned char* b) {
  return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

void PutLe32(unsigned char* b, std::uint32_t v) {
  b[0] = static_cast<unsigned char>(v);
  b[1] = static_cast<unsigned char>(v >> 8);
  b[2] = static_cast<unsigned char>(v >> 16);
  b[3] = static_cast<unsigned char>(v >> 24);
}

}  // namespace

QFile::QFile(const char* fileName, int modeArg) {
  SetName(fileName);
  mode = modeArg & 0xFF;
  bool memory = (modeArg & MEMORY) != 0;
  if (mode == READ_TEXT && memory) {
    qerr("QFile ctor: READ_TEXT and MEMORY flags are incompatible (buggy); turning off MEMORY");
    memory = false;
  }
  const char* streamMode = StreamMode(mode);
  if (fileName == nullptr || streamMode == nullptr) return;
  if ((modeArg & SAFE) != 0 && (mode == WRITE || mode == WRITE_UPDATE)) {
    safe = std::make_unique<QSafeFile>(fileName);
    stream = safe->GetStream();
    if (stream == nullptr) safe.reset();
    return;
  }
  stream = fopen(QExpandFilename(fileName), streamMode);
  if (stream == nullptr) return;
  // A folder opens as a stream here but is no file to read or write.
  struct stat st {};
  if (fstat(fileno(stream), &st) != 0 || S_ISDIR(st.st_mode)) {
    fclose(stream);
    stream = nullptr;
    return;
  }
  if (!memory) return;
  if (mode != READ) {
    qwarn("QFile:ctor MEMORY req'd for '%s' but incompatible mode given", fileName);
    return;
  }
  LoadIntoMemory(fileName);
}

QFile::QFile(const char* fileName, char* memBuffer, int memLength) {
  SetName(fileName);
  mode = READ;
  buffer = memBuffer;
  length = memBuffer != nullptr && memLength > 0 ? memLength : 0;
  position = 0;
}

QFile::~QFile() {
  if ((flags & F_OWNS_MEMORY) != 0 && buffer != nullptr) qfree(buffer);
  if (safe != nullptr) {
    stream = nullptr;
    safe.reset();
  }
  if (stream != nullptr) fclose(stream);
  stringWork.Release();
}

void QFile::LoadIntoMemory(const char* fileName) {
  if (fseek(stream, 0, SEEK_END) != 0) return;
  const long size = ftell(stream);
  if (size <= 0) {
    // An empty file stays a stream.
    fseek(stream, 0, SEEK_SET);
    return;
  }
  char* data = size < INT_MAX ? static_cast<char*>(qmalloc(static_cast<size_t>(size))) : nullptr;
  if (data == nullptr) {
    qwarn("QFile:ctor; not enough memory to preload file '%s'", fileName);
    length = 0;
    fseek(stream, 0, SEEK_SET);
    return;
  }
  fseek(stream, 0, SEEK_SET);
  // A file that shrank meanwhile keeps what could be read.
  const size_t got = fread(data, 1, static_cast<size_t>(size), stream);
  fclose(stream);
  stream = nullptr;
  buffer = data;
  length = static_cast<int>(got);
  position = 0;
  flags |= F_OWNS_MEMORY;
}

int QFile::ReadByte() {
  if ((flags & F_PUSHED_BACK) != 0) {
    flags &= ~F_PUSHED_BACK;
    return static_cast<unsigned char>(pushedBack);
  }
  if (buffer != nullptr) {
    if (position < length) return static_cast<unsigned char>(buffer[position++]);
    position = length + 1;
    return -1;
  }
  if (stream != nullptr) {
    const int c = fgetc(stream);
    return c == EOF ? -1 : c;
  }
  return -1;
}

char QFile::GetChar() {
  if (!IsOpen() && (flags & F_PUSHED_BACK) == 0) return 0;
  const int c = ReadByte();
  return static_cast<char>(c < 0 ? 0xFF : c);
}

void QFile::UnGetChar(char c) {
  pushedBack = c;
  flags |= F_PUSHED_BACK;
}

int QFile::GetShort() {
  const unsigned char lo = static_cast<unsigned char>(GetChar());
  const unsigned char hi = static_cast<unsigned char>(GetChar());
  return lo | (hi << 8);
}

bool QFile::PutChar(char c) {
  if (buffer != nullptr) {
    qwarn("QFile:PutChar() not supported for memory files");
    return false;
  }
  return stream != nullptr && fputc(static_cast<unsigned char>(c), stream) != EOF;
}

bool QFile::IsEOF() const {
  if ((flags & F_PUSHED_BACK) != 0) return false;
  if (buffer != nullptr) return position > length;
  if (stream != nullptr) return feof(stream) != 0;
  return true;
}

bool QFile::Seek(int offset, int whence) {
  if (whence != S_SET && whence != S_END && whence != S_CUR) return false;
  if (buffer != nullptr) {
    long long pos = 0;
    const int here = position < length ? position : length;
    if (whence == S_SET) {
      pos = offset;
    } else if (whence == S_END) {
      pos = static_cast<long long>(length) - offset;
    } else {
      pos = static_cast<long long>(here) + offset;
    }
    if (pos < 0) pos = 0;
    if (pos > length) pos = length;
    position = static_cast<int>(pos);
    flags &= ~F_PUSHED_BACK;  // the byte belonged to the old position
    return true;
  }
  if (stream == nullptr) return false;
  // The system's origin numbers differ from the C library's.
  int origin = SEEK_SET;
  if (whence == S_END) origin = SEEK_END;
  if (whence == S_CUR) origin = SEEK_CUR;
  if (fseek(stream, offset, origin) != 0) return false;
  flags &= ~F_PUSHED_BACK;
  return true;
}

int QFile::Tell() const {
  if (buffer != nullptr) return position < length ? position : length;
  if (stream != nullptr) {
    const long pos = ftell(stream);
    return pos < 0 ? 0 : (pos > INT_MAX ? INT_MAX : static_cast<int>(pos));
  }
  return 0;
}

int QFile::Size() const {
  if (buffer != nullptr) return length;
  if (stream == nullptr) return 0;
  const long old = ftell(stream);
  if (old < 0 || fseek(stream, 0, SEEK_END) != 0) return 0;
  const long size = ftell(stream);
  fseek(stream, old, SEEK_SET);
  return size < 0 ? 0 : (size > INT_MAX ? INT_MAX : static_cast<int>(size));
}

int QFile::ReadRaw(unsigned char* out, int n) {
  if (out == nullptr || n <= 0) return 0;
  int got = 0;
  if ((flags & F_PUSHED_BACK) != 0) {
    flags &= ~F_PUSHED_BACK;
    out[got++] = static_cast<unsigned char>(pushedBack);
  }
  const int want = n - got;
  if (want <= 0) return got;
  if (buffer != nullptr) {
    const int here = position < length ? position : length;
    const int take = want < length - here ? want : length - here;
    if (take > 0) memcpy(out + got, buffer + here, static_cast<size_t>(take));
    position = here + take;
    got += take;
  } else if (stream != nullptr) {
    got += static_cast<int>(fread(out + got, 1, static_cast<size_t>(want), stream));
  }
  return got;
}

int QFile::Read(void* out, int n) {
  return ReadRaw(static_cast<unsigned char*>(out), n);
}

int QFile::ReadShort(std::int16_t* v) {
  std::uint16_t u = 0;
  const int n = ReadShort(&u);
  if (v != nullptr) *v = static_cast<std::int16_t>(u);
  return n;
}

int QFile::ReadShort(std::uint16_t* v) {
  unsigned char b[2] = {};
  const int n = ReadRaw(b, 2);
  if (v != nullptr) *v = Le16(b);
  return n;
}

int QFile::ReadInt(std::int32_t* v) {
  std::uint32_t u = 0;
  const int n = ReadInt(&u);
  if (v != nullptr) *v = static_cast<std::int32_t>(u);
  return n;
}

int QFile::ReadInt(std::uint32_t* v) {
  unsigned char b[4] = {};
  const int n = ReadRaw(b, 4);
  if (v != nullptr) *v = Le32(b);
  return n;
}

int QFile::ReadFloat(float* v) {
  std::uint32_t u = 0;
  const int n = ReadInt(&u);
  if (v != nullptr) memcpy(v, &u, sizeof(*v));
  return n;
}

int QFile::ReadShortBE(std::int16_t* v) {
  std::uint16_t u = 0;
  const int n = ReadShortBE(&u);
  if (v != nullptr) *v = static_cast<std::int16_t>(u);
  return n;
}

int QFile::ReadShortBE(std::uint16_t* v) {
  std::uint16_t u = 0;
  const int n = ReadShort(&u);
  if (v != nullptr) *v = QSwap16(u);
  return n;
}

int QFile::ReadIntBE(std::int32_t* v) {
  std::uint32_t u = 0;
  const int n = ReadIntBE(&u);
  if (v != nullptr) *v = static_cast<std::int32_t>(u);
  return n;
}

int QFile::ReadIntBE(std::uint32_t* v) {
  std::uint32_t u = 0;
  const int n = ReadInt(&u);
  if (v != nullptr) *v = QSwap32(u);
  return n;
}

int QFile::ReadFloatBE(float* v) {
  std::uint32_t u = 0;
  const int n = ReadInt(&u);
  if (v != nullptr) *v = QSwapFloat(u);
  return n;
}

int QFile::Read(qstring* out) {
  if (!IsOpen()) return 0;
  std::uint16_t raw = 0;
  if (ReadShort(&raw) < 2) {
    if (out != nullptr) *out = "";
    return 0;
  }
  const int len = static_cast<std::int16_t>(raw);
  if (out != nullptr) *out = "";
  if (len == 0) return 0;
  // The length comes from the file: it must be a valid count and the bytes
  // must be there.
  const int left = Size() - Tell() + ((flags & F_PUSHED_BACK) != 0 ? 1 : 0);
  if (len < 0 || len > left) {
    qwarn("QFile:Read(s); bad string length %d in '%s' (%d bytes left)", len, GetName(),
          left < 0 ? 0 : left);
    return 0;
  }
  if (stringWork.capacity < len + 1) {
    stringWork.Release();
    stringWork.data = static_cast<char*>(qmalloc(static_cast<size_t>(len) + 1));
    if (stringWork.data == nullptr) {
      qwarn("QFile:Read(s); out of memory");
      return 0;
    }
    stringWork.capacity = len + 1;
  }
  const int got = ReadRaw(reinterpret_cast<unsigned char*>(stringWork.data), len);
  stringWork.data[got] = 0;
  if (out != nullptr) *out = stringWork.data;
  return got;
}

int QFile::WriteRaw(const unsigned char* data, int n) {
  if (stream == nullptr || buffer != nullptr || data == nullptr || n <= 0) return 0;
  return static_cast<int>(fwrite(data, 1, static_cast<size_t>(n), stream));
}

int QFile::Write(const void* data, int n) {
  return WriteRaw(static_cast<const unsigned char*>(data), n);
}

int QFile::Write(const char* text) {
  if (text == nullptr || stream == nullptr) return 0;
  // The whole text, whatever its length (a 16-bit count would cut or wrap it).
  const size_t len = strlen(text);
  if (len > INT_MAX) return 0;
  return WriteRaw(reinterpret_cast<const unsigned char*>(text), static_cast<int>(len));
}

int QFile::Write(const qstring& s) {
  return Write(s.cstr());
}

int QFile::WriteString(const qstring& s, bool withLength) {
  if (stream == nullptr) return 0;
  const char* text = s.cstr();
  const size_t len = strlen(text);
  if (!withLength) return Write(text);
  // The prefix is read back as a signed 16-bit count; a longer text would
  // be written with a wrong length and corrupt what follows.
  if (len > static_cast<size_t>(kMaxPrefixedLength)) {
    qwarn(
        "QFile:WriteString(); string of %d bytes too long for its length prefix (max %d), not "
        "written",
        static_cast<int>(len < INT_MAX ? len : INT_MAX), kMaxPrefixedLength);
    return 0;
  }
  const unsigned char prefix[2] = {static_cast<unsigned char>(len),
                                   static_cast<unsigned char>(len >> 8)};
  int n = WriteRaw(prefix, 2);
  if (n < 2) return n;
  n += WriteRaw(reinterpret_cast<const unsigned char*>(text), static_cast<int>(len));
  return n;
}

int QFile::WriteShort(std::int16_t v) {
  const std::uint16_t u = static_cast<std::uint16_t>(v);
  const unsigned char b[2] = {static_cast<unsigned char>(u), static_cast<unsigned char>(u >> 8)};
  return WriteRaw(b, 2);
}

int QFile::WriteInt(std::int32_t v) {
  unsigned char b[4];
  PutLe32(b, static_cast<std::uint32_t>(v));
  return WriteRaw(b, 4);
}

int QFile::WriteFloat(float v) {
  std::uint32_t u;
  memcpy(&u, &v, sizeof(u));
  unsigned char b[4];
  PutLe32(b, u);
  return WriteRaw(b, 4);
}

bool QFile::WriteAt(int offset, const void* data, int n) {
  if (stream == nullptr || offset < 0) return false;
  const long old = ftell(stream);
  if (old < 0 || fseek(stream, offset, SEEK_SET) != 0) return false;
  const int written = Write(data, n);
  fseek(stream, old, SEEK_SET);
  return written == n;
}

int QFile::WriteSizePlaceholder() {
  if (stream == nullptr) return -1;
  const int pos = Tell();
  const unsigned char zero[4] = {};
  WriteRaw(zero, 4);
  return pos;
}

void QFile::PatchSize(int offset) {
  if (stream == nullptr || offset < 0) return;
  const long here = ftell(stream);
  if (here < offset) return;
  unsigned char b[4];
  PutLe32(b, static_cast<std::uint32_t>(here - offset));
  if (fseek(stream, offset, SEEK_SET) != 0) return;
  WriteRaw(b, 4);
  fseek(stream, here, SEEK_SET);
}

void QFile::Flush() {
  if (stream != nullptr) fflush(stream);
}

bool QFile::Close() {
  if (safe != nullptr) {
    stream = nullptr;
    const bool ok = safe->Commit();
    safe.reset();
    return ok;
  }
  if (stream == nullptr) return buffer != nullptr;
  const bool ok = ferror(stream) == 0;
  const bool closed = fclose(stream) == 0;
  stream = nullptr;
  return ok && closed;
}

void QFile::ReadLine(char* out, int size) {
  if (out == nullptr || size <= 0) return;
  int n = 0;
  for (;;) {
    const int c = ReadByte();
    if (c < 0 || c == '\n') break;
    if (c == '\r') continue;
    if (n == size - 1) {
      // Full: the rest of the line is left for the next call.
      UnGetChar(static_cast<char>(c));
      break;
    }
    out[n++] = static_cast<char>(c);
  }
  out[n] = 0;
}

void QFile::ReadLineUCS2(char16_t* out, int size) {
  if (out == nullptr || size <= 0) return;
  int n = 0;
  while (n < size - 1) {
    const int lo = ReadByte();
    if (lo < 0) break;
    const int hi = ReadByte();
    if (hi < 0) break;
    const char16_t c = static_cast<char16_t>(lo | (hi << 8));
    if (c == 0x000A) break;
    if (c == 0x000D) continue;
    out[n++] = c;
  }
  out[n] = 0;
}

void QFile::GetLine(qstring* out) {
  if (out == nullptr) return;
  if (IsUCS2()) {
    char16_t line[kLineChars];
    ReadLineUCS2(line, kLineChars);
    *out = line;
    return;
  }
  char line[kLineChars - 1];
  ReadLine(line, kLineChars - 1);
  *out = line;
}

bool QFile::FindLine(const char* text) {
  if (text == nullptr) return false;
  char line[kFindLineSize];
  while (!IsEOF()) {
    ReadLine(line, sizeof(line));
    if (strcmp(line, text) == 0) return true;
  }
  return false;
}

void QFile::SkipWhiteSpace() {
  for (;;) {
    const int c = ReadByte();
    if (c < 0) return;
    if (!IsWhite(c)) {
      UnGetChar(static_cast<char>(c));
      return;
    }
  }
}

void QFile::ReadWord(char* out, int size) {
  if (out == nullptr) return;
  if (size == 0 || size < -1) return;
  int room = size - 1;
  if (size == -1) {
    qerr("QFile:ReadWord(); no buffer size given, word dropped");
    room = 0;
  }
  int n = 0;
  SkipWhiteSpace();
  int c = ReadByte();
  if (c == '"') {
    for (c = ReadByte(); c >= 0 && c != '"'; c = ReadByte()) {
      if (n < room) out[n++] = static_cast<char>(c);
    }
  } else {
    for (; c >= 0; c = ReadByte()) {
      if (IsWhite(c)) {
        UnGetChar(static_cast<char>(c));
        break;
      }
      if (n < room) out[n++] = static_cast<char>(c);
    }
  }
  out[n] = 0;
}

void QFile::ReadWord(qstring* out) {
  char word[kWordSize];
  ReadWord(word, sizeof(word));
  if (out != nullptr) *out = word;
}

qstring QFile::ReadWord() {
  qstring s;
  ReadWord(&s);
  return s;
}
