// QNMessage: the one message of every network conversation, a fixed payload
// with an append cursor and a read cursor. Its typed appends and reads are
// the system's wire encoding. Every read is bounded by the bytes received:
// a read past the end fails, returns the neutral value and marks the
// message bad. Senders keep one message each and clear it before reuse.
#pragma once

#include <cstdint>

#include "naxo/net/qnaddress.h"

class QNMessage {
 public:
  static constexpr int kPayloadSize = 2000;
  // The builder never grows the payload beyond this.
  static constexpr int kMaxBuild = kPayloadSize - 1;
  // A string is added only when the payload afterwards holds at most this.
  static constexpr int kMaxStringBuild = kPayloadSize - 3;
  static constexpr int kHeaderSize = 4;

  enum Flags {
    kFlagReliable = 0x1,  // sent as a reliable, ordered packet
    kFlagSwap = 0x2,      // 16-bit, 32-bit and float fields big-endian
  };

  QNMessage();
  virtual ~QNMessage();
  QNMessage(const QNMessage& other);
  QNMessage& operator=(const QNMessage& other);

  // Empties the message and drops its flags; with true, reserves the
  // 4-byte time header.
  void Clear(bool reserveHeader = false);
  void SetReliable() { flags |= kFlagReliable; }
  bool IsReliable() const { return (flags & kFlagReliable) != 0; }
  void SetSwap(bool on);
  // `time` and the header bytes (little-endian, never swapped).
  void SetTime(int t);

  void AddChar(char c);
  void AddBool(bool b);
  void AddShort(short s);
  void AddInt(int i);
  // NaN and infinite values become 0, in `values` too, with a warning each.
  void AddFloats(float* values, int n);
  void AddFloat(float x);
  void AddString(const char* text);
  void AddString(const qstring& text);
  void AddObject(const void* data, int n);
  // As AddObject, but bytes that do not fit are dropped without a word.
  void AddChars(const void* data, int n);

  // Copies a received packet. A packet longer than the payload (or a bad
  // length) is dropped with an error: the message is left empty and bad,
  // and the result is false. The read cursor is left as it was.
  bool MakeFrom(const void* data, int n);

  // Read cursor to 0; with true, reads the header into `time`.
  void Rewind(bool readHeader = false);
  char GetChar();
  bool GetBool();
  short GetShort();
  int GetInt();
  void GetFloats(float* values, int n);
  float GetFloat();
  void GetChars(void* buffer, int n);
  void GetObject(void* buffer, int n);
  // Copies at most size-1 characters and a NUL; the cursor passes the whole
  // string. 0 and an empty buffer when the string runs past the end.
  int GetString(char* buffer, int size);
  int GetString(qstring& text);

  // True after a read or a packet that did not fit; cleared by Clear and
  // by a packet that fits.
  bool IsBad() const { return bad; }
  int GetLength() const { return length; }
  int GetIndex() const { return getIndex; }
  // Bytes left to read.
  int GetRemaining() const { return length - getIndex; }
  const unsigned char* GetPayload() const { return payload; }
  int GetFlags() const { return flags; }
  int GetTime() const { return time; }
  int GetClientId() const { return clientId; }
  void SetClientId(int id) { clientId = id; }
  QNAddress& GetAddress() { return address; }

 private:
  bool Swapped() const { return (flags & kFlagSwap) != 0; }
  void PutNumber(std::uint32_t value, int bytes, bool swap);
  std::uint32_t TakeNumber(int bytes, bool swap);
  // Fails (warning when given, bad) when fewer than n bytes remain.
  bool CanRead(int n, const char* warning);

  int clientId = 0;
  unsigned char payload[kPayloadSize];
  int length = 0;
  int getIndex = 0;
  int time = 0;
  unsigned char flags = 0;
  bool bad = false;
  QNAddress address;
};
