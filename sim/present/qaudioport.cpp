/*
 * Keeps a byte buffer whose size can be changed, discarding the old contents each time; reads and
 * writes ignore their arguments and return 0.
 */
#include "sim/present/qaudioport.h"

#include "naxo/core/qdebug.h"

void QAudioPort::DbgPrint() const {
  qdbg("QAudioPort @%p; buffer %d bytes\n", static_cast<const void*>(this), bufferSize);
}

void QAudioPort::SetBufferSize(int bytes) {
  buffer.reset();
  // Zeroed before allocating, so a throwing allocation leaves the port consistently empty.
  bufferSize = 0;
  pointer = nullptr;
  if (bytes <= 0) return;
  buffer = std::make_unique<unsigned char[]>(static_cast<size_t>(bytes));
  bufferSize = bytes;
}

int QAudioPort::Write(const void* data, int bytes) const {
  (void)data;
  (void)bytes;
  return 0;
}

int QAudioPort::Read(void* data, int bytes) const {
  (void)data;
  (void)bytes;
  return 0;
}
