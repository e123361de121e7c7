// QSema: a counting semaphore with a maximum count, for the programs' own
// threads (the HTTP code serialises its requests with one). The count field
// mirrors the semaphore's count as this object last saw it.
#pragma once

#include <memory>

class OsSemaphore;

class QSema {
 public:
  QSema(int maxCount, int initialCount);
  ~QSema();
  QSema(const QSema&) = delete;
  QSema& operator=(const QSema&) = delete;

  // Time-out 0 waits forever, -1 does not wait, other values are
  // milliseconds. 1 when a count was taken, 0 on time-out or failure.
  int Wait(int timeoutMs);
  // Gives one count back; false when the semaphore is already at its
  // maximum (or not valid).
  bool Signal();
  // Not implemented: warns and returns -1.
  int p();

  int GetCount() const { return count; }
  bool IsValid() const;

 private:
  std::unique_ptr<OsSemaphore> sema;
  int count = 0;
};
