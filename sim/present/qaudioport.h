// QAudioPort: the placeholder object that every sample channel carries, with
// a byte buffer of a chosen size. Owned by its channel.
#pragma once

#include <memory>

#include "naxo/core/qobject.h"

class QAudioPort : public QObject {
 public:
  QAudioPort() = default;
  ~QAudioPort() override = default;
  QAudioPort(const QAudioPort&) = delete;
  QAudioPort& operator=(const QAudioPort&) = delete;

  const char* GetClassName() const override { return "QAudioPort"; }
  void DbgPrint() const override;

  // Frees the old buffer and allocates bytes bytes (none for 0 or less).
  void SetBufferSize(int bytes);
  int GetBufferSize() const { return bufferSize; }
  unsigned char* GetBuffer() const { return buffer.get(); }
  // The port moves no data on this platform; each gives 0.
  int Open() const { return 0; }
  int Write(const void* data, int bytes) const;
  int Read(void* data, int bytes) const;
  int Close() const { return 0; }

 private:
  void* pointer = nullptr;
  std::unique_ptr<unsigned char[]> buffer;
  int bufferSize = 0;
};
