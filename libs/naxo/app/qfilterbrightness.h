// QFilterBrightness: the filter of brightness: every colour byte moves towards white (up to 100) or black (down to -100).
// The strength is the value of its control.
#pragma once

#include "naxo/app/qfilter.h"

class QFilterBrightness : public QFilter {
 public:
  QFilterBrightness();
  ~QFilterBrightness() override = default;

  void Do(QBitMap* bitmap) override;
};
