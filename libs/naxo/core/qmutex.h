// QMutex: a recursive mutex for the programs' own threads (the owner may
// lock it again; each Lock needs its Unlock). Failures warn and return false.
#pragma once

#include <memory>

class OsMutex;

class QMutex {
 public:
  // initiallyOwned: the constructing thread holds the mutex once.
  explicit QMutex(bool initiallyOwned = false);
  ~QMutex();
  QMutex(const QMutex&) = delete;
  QMutex& operator=(const QMutex&) = delete;

  bool IsValid() const;
  // Waits without time-out.
  bool Lock();
  bool Unlock();

 private:
  std::unique_ptr<OsMutex> mutex;
};
