// QFilterGray: the filter of desaturation: 0 leaves the colours, 128 makes them grey.
// The strength is the value of its control.
#pragma once

#include "naxo/app/qfilter.h"

class QFilterGray : public QFilter {
 public:
  QFilterGray();
  ~QFilterGray() override = default;

  void Do(QBitMap* bitmap) override;
};
