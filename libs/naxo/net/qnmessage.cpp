/*
 * Encodes and decodes typed fields in a fixed byte array, with length as the append position and
 * getIndex as the read position. Multi-byte values go through PutNumber and TakeNumber, which
 * check no bounds themselves; their callers test the room first. An append without enough room
 * leaves the message unchanged, while a read that does not fit sets a bad flag that stays set, so
 * a reader can take several fields and test IsBad once. Fields carry no type tags: they must be
 * read in the order, and with the swap setting, in which they were written.
 */
#include "naxo/net/qnmessage.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "naxo/core/qdebug.h"
#include "naxo/net/qnet.h"
#include "platform/os/ossocket.h"

namespace {
constexpr int kMaxStringLength = 32766;
const char kBadPointerText[] = "<QNMessage:AddString(badptr)>";

// A message fault is no socket error: an older would-block left by the
// last poll must neither silence its warning nor appear in it.
void NotASocketError() {
  osSocketSetLastError(0);
}
}  // namespace

QNMessage::QNMessage() {
  payload[0] = 0;
}

QNMessage::~QNMessage() = default;

QNMessage::QNMessage(const QNMessage& other) {
  *this = other;
}

QNMessage& QNMessage::operator=(const QNMessage& other) {
  if (this == &other) return *this;
  clientId = other.clientId;
  std::memcpy(payload, other.payload, sizeof payload);
  length = other.length;
  getIndex = other.getIndex;
  time = other.time;
  flags = other.flags;
  bad = other.bad;
  address = other.address;
  return *this;
}

void QNMessage::Clear(bool reserveHeader) {
  length = 0;
  getIndex = 0;
  flags = 0;
  bad = false;
  // Puts four zero bytes in front, so that fields start behind the header and SetTime can fill it
  // in later.
  if (reserveHeader) PutNumber(0, kHeaderSize, false);
}

void QNMessage::SetSwap(bool on) {
  if (on)
    flags |= kFlagSwap;
  else
    flags &= ~kFlagSwap;
}

// Writes the header bytes without touching length, so the message needs a reserved header;
// otherwise the first four bytes of its fields are overwritten. A time of 0x01020304 is stored as
// 04 03 02 01.
void QNMessage::SetTime(int t) {
  time = t;
  const auto v = static_cast<std::uint32_t>(t);
  for (int i = 0; i < kHeaderSize; i++)
    payload[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Shifts bytes out one by one, so the result does not depend on the machine's byte order: 0x1234
// in two bytes becomes 34 12, or 12 34 with swap.
void QNMessage::PutNumber(std::uint32_t value, int bytes, bool swap) {
  for (int i = 0; i < bytes; i++) {
    const int shift = 8 * (swap ? bytes - 1 - i : i);
    payload[length + i] = static_cast<unsigned char>(value >> shift);
  }
  length += bytes;
}

// The mirror of PutNumber; the caller must have made sure that this many bytes remain.
std::uint32_t QNMessage::TakeNumber(int bytes, bool swap) {
  std::uint32_t value = 0;
  for (int i = 0; i < bytes; i++) {
    const int shift = 8 * (swap ? bytes - 1 - i : i);
    value |= static_cast<std::uint32_t>(payload[getIndex + i]) << shift;
  }
  getIndex += bytes;
  return value;
}

void QNMessage::AddChar(char c) {
  // The last length accepted is 1998, which makes the message 1999 bytes long.
  if (length > kMaxBuild - 1) {
    NotASocketError();
    qnWarn("QNMessage:AddChar() overflow");
    return;
  }
  payload[length++] = static_cast<unsigned char>(c);
}

void QNMessage::AddBool(bool b) {
  if (length > kMaxBuild - 1) {
    NotASocketError();
    qnWarn("QNMessage:AddBool() overflow");
    return;
  }
  payload[length++] = b ? 1 : 0;
}

void QNMessage::AddShort(short s) {
  if (length > kMaxBuild - 2) {
    NotASocketError();
    qnWarn("QNMessage:AddShort() overflow");
    return;
  }
  // The 16-bit unsigned type keeps the bit pattern: -2 travels as FFFE, and the cast in GetShort
  // brings the sign back.
  PutNumber(static_cast<std::uint16_t>(s), 2, Swapped());
}

void QNMessage::AddInt(int i) {
  if (length > kMaxBuild - 4) {
    NotASocketError();
    qnWarn("QNMessage:AddInt() overflow");
    return;
  }
  PutNumber(static_cast<std::uint32_t>(i), 4, Swapped());
}

void QNMessage::AddFloats(float* values, int n) {
  if (!values || n <= 0) return;
  for (int i = 0; i < n; i++) {
    if (std::isfinite(values[i])) continue;
    std::uint32_t bits;
    std::memcpy(&bits, &values[i], 4);
    qwarn("QNMessage:AddFloats(n=%d); float %d is NaN (%f/%x); setting to 0", n, i,
          static_cast<double>(values[i]), bits);
    values[i] = 0.0f;
  }
  // All the floats or none. Dividing the room, rather than multiplying n, keeps a huge n from
  // overflowing the test.
  if (n > (kMaxBuild - length) / 4) return;
  for (int i = 0; i < n; i++) {
    std::uint32_t bits;
    std::memcpy(&bits, &values[i], 4);
    PutNumber(bits, 4, Swapped());
  }
}

void QNMessage::AddFloat(float x) {
  AddFloats(&x, 1);
}

void QNMessage::AddString(const char* text) {
  if (!text) {
    qerr("QNMessage:AddString(%p) bad pointer", static_cast<const void*>(text));
    text = kBadPointerText;
  }
  // The bounded scan stops after 32767 bytes, however long the text is.
  int n = static_cast<int>(strnlen(text, kMaxStringLength + 1));
  if (n >= kMaxStringLength) {
    NotASocketError();
    qnWarn("QNMessage:AddString() can't add strings of len>32767");
    // An overlong text shrinks to its first character instead of being left out, so the reader
    // still finds a string field here.
    n = 1;
  }
  // The 2 is the length prefix: an empty message takes a string of up to 1995 characters.
  if (n > kMaxStringBuild - 2 - length) {
    NotASocketError();
    qnWarn("QNMessage:AddString() overflow");
    return;
  }
  // The length is little-endian whatever the swap flag says.
  PutNumber(static_cast<std::uint32_t>(n), 2, false);
  std::memcpy(payload + length, text, static_cast<size_t>(n));
  length += n;
}

// The characters of a wide string are not sent; the fixed text kUnicodeView goes in their place.
void QNMessage::AddString(const qstring& text) {
  AddString(text.IsWide() ? qstring::kUnicodeView : text.cstr());
}

void QNMessage::AddObject(const void* data, int n) {
  if (!data || n < 0 || n > kMaxBuild - length) {
    NotASocketError();
    qnWarn("QNMessage:AddObject() overflow");
    return;
  }
  std::memcpy(payload + length, data, static_cast<size_t>(n));
  length += n;
}

void QNMessage::AddChars(const void* data, int n) {
  if (!data || n < 0 || n > kMaxBuild - length) return;
  std::memcpy(payload + length, data, static_cast<size_t>(n));
  length += n;
}

// Replaces payload, length and the bad flag only. Flags and read cursor carry over from the
// previous use, so a reused message needs a Rewind before it is read.
bool QNMessage::MakeFrom(const void* data, int n) {
  if (n > kPayloadSize) {
    // Cutting it would hand the reader a damaged message as a whole one.
    qerr("QNMessage:MakeFrom() length too big; len=%d, max=%d", n, kPayloadSize);
    length = 0;
    bad = true;
    return false;
  }
  if (n < 0 || (n > 0 && !data)) {
    qerr("QNMessage:MakeFrom() bad packet; len=%d", n);
    length = 0;
    bad = true;
    return false;
  }
  if (n > 0) std::memcpy(payload, data, static_cast<size_t>(n));
  length = n;
  bad = false;
  return true;
}

// Compares n with the bytes left instead of adding it to the cursor, so a huge n cannot overflow;
// a negative one fails as well.
bool QNMessage::CanRead(int n, const char* warning) {
  if (n >= 0 && getIndex >= 0 && n <= length - getIndex) return true;
  if (warning) {
    NotASocketError();
    NotASocketError();
    qnWarn("%s", warning);
  }
  bad = true;
  return false;
}

void QNMessage::Rewind(bool readHeader) {
  getIndex = 0;
  if (!readHeader) return;
  if (!CanRead(kHeaderSize, "QNMessage:Rewind(); no header")) {
    time = 0;
    return;
  }
  time = static_cast<int>(TakeNumber(kHeaderSize, false));
}

char QNMessage::GetChar() {
  if (!CanRead(1, "QNMessage:GetChar(); get overflow")) return 0;
  return static_cast<char>(payload[getIndex++]);
}

bool QNMessage::GetBool() {
  if (!CanRead(1, "QNMessage:GetBool(); get overflow")) return false;
  return payload[getIndex++] != 0;
}

short QNMessage::GetShort() {
  if (!CanRead(2, "QNMessage:GetShort(); get overflow")) return 0;
  return static_cast<short>(TakeNumber(2, Swapped()));
}

int QNMessage::GetInt() {
  if (!CanRead(4, "QNMessage:GetInt(); get overflow")) return 0;
  return static_cast<int>(TakeNumber(4, Swapped()));
}

void QNMessage::GetFloats(float* values, int n) {
  // A failed read leaves the caller's array untouched; GetFloat relies on this to return its 0.
  if (!values || n < 0 || n > (length - getIndex) / 4) {
    NotASocketError();
    qnWarn("QNMessage:GetFloats(); get overflow");
    bad = true;
    return;
  }
  for (int i = 0; i < n; i++) {
    const std::uint32_t bits = TakeNumber(4, Swapped());
    std::memcpy(&values[i], &bits, 4);
  }
}

float QNMessage::GetFloat() {
  float x = 0.0f;
  GetFloats(&x, 1);
  return x;
}

void QNMessage::GetChars(void* buffer, int n) {
  if (!buffer || !CanRead(n, "QNMessage:GetChars(); get overflow")) {
    bad = true;
    return;
  }
  std::memcpy(buffer, payload + getIndex, static_cast<size_t>(n));
  getIndex += n;
}

void QNMessage::GetObject(void* buffer, int n) {
  // No warning text is passed, so a failed read shows only in the bad flag.
  if (!buffer || !CanRead(n, nullptr)) {
    bad = true;
    return;
  }
  std::memcpy(buffer, payload + getIndex, static_cast<size_t>(n));
  getIndex += n;
}

// Returns the length as sent, not as copied: a 10-character string read into a buffer of 4 yields
// 3 characters and a NUL, returns 10 and moves the cursor past all 10. A null buffer just skips
// the string.
int QNMessage::GetString(char* buffer, int size) {
  if (buffer && size > 0) buffer[0] = 0;
  if (!CanRead(2, "QNMessage:GetString(); get overflow")) return 0;
  // Little-endian like the writer, whatever the swap flag says.
  const int slen = static_cast<int>(TakeNumber(2, false) & 0x7fff);
  // The length comes from the packet, so it is checked against the bytes really present before
  // anything is copied.
  if (slen > length - getIndex) {
    NotASocketError();
    qnWarn("QNMessage:GetString(); get overflow (len=%d, slen=%d, getIndex=%d)", length, slen,
           getIndex);
    bad = true;
    return 0;
  }
  if (buffer && size > 0) {
    const int n = slen < size - 1 ? slen : size - 1;
    std::memcpy(buffer, payload + getIndex, static_cast<size_t>(n));
    buffer[n] = 0;
  }
  getIndex += slen;
  return slen;
}

int QNMessage::GetString(qstring& text) {
  // Room for the largest length the 15-bit mask lets through, 32767, plus the NUL, so nothing is
  // cut.
  std::vector<char> buffer(32768);
  const int n = GetString(buffer.data(), static_cast<int>(buffer.size()));
  text = buffer.data();
  return n;
}
