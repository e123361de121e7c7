// QComm: an output channel for lines of text whose destination is chosen
// when it is made: standard output, nowhere, or a callback of the owner (the
// simulator routes console output to its console this way). Reporting code
// writes printf-style lines and does not care where they go.
#pragma once

#include <cstdarg>

#include "naxo/core/qdebug.h"

class QComm {
 public:
  enum Type { STDOUT = 0, SILENT = 1, CALLBACK = 2 };
  // Flag bits.
  enum { ENABLED = 1, NEWLINE = 2 };
  static constexpr int kTextSize = 10240;

  using Callback = int (*)(const char* text);

  // Type 0 appends a newline to each formatted line.
  explicit QComm(int type);
  // Type 2 over the callback (null swallows the lines).
  explicit QComm(Callback callback);
  virtual ~QComm();
  QComm(const QComm&) = delete;
  QComm& operator=(const QComm&) = delete;

  // Delivers one text as it is; the callback's result for type 2.
  virtual int OutLine(const char* text);
  // Copies the oldest kept line into buffer (size bytes, terminated) and
  // removes it; the base keeps nothing and returns false.
  virtual bool GetLine(char* buffer, int size);

  // Formats (cut to kTextSize) and passes the text to OutLine; 1 without
  // doing anything when the channel is disabled or silent.
  int Printf(const char* fmt, ...) QDBG_PRINTF(2, 3);
  int Message(const char* fmt, ...) QDBG_PRINTF(2, 3);
  // The same with "WARN: " / "ERR: " before the text.
  int Warn(const char* fmt, ...) QDBG_PRINTF(2, 3);
  int Error(const char* fmt, ...) QDBG_PRINTF(2, 3);

  int GetType() const { return type; }
  int GetFlags() const { return flags; }

 protected:
  QComm(int type, int flags);

 private:
  int Send(const char* prefix, const char* fmt, va_list args);

  int type;
  int flags;
  Callback callback = nullptr;
};
