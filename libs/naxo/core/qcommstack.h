// QCommStack: a silent channel that keeps up to 20 lines given to OutLine
// for later collection, oldest first.
#pragma once

#include "naxo/core/qcomm.h"

class QCommStack : public QComm {
 public:
  static constexpr int kMaxLines = 20;

  QCommStack();
  ~QCommStack() override;

  // Keeps a copy; refused with a warning when 20 lines are kept.
  int OutLine(const char* text) override;
  bool GetLine(char* buffer, int size) override;

  int GetCount() const { return count; }

 private:
  int count = 0;
  char* lines[kMaxLines] = {};
};
