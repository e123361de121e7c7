// QFilterFade: the filter of fade: the alpha moves towards transparent (up to 100) or opaque (down to -100).
// The strength is the value of its control.
#pragma once

#include "naxo/app/qfilter.h"

class QFilterFade : public QFilter {
 public:
  QFilterFade();
  ~QFilterFade() override = default;

  void Do(QBitMap* bitmap) override;
};
