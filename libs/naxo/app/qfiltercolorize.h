// QFilterColorize: the filter of tint: the lightness of every pixel in the filter's colour.
// The strength is the value of its control.
#pragma once

#include "naxo/app/qfilter.h"
#include "naxo/core/qcolor.h"

class QFilterColorize : public QFilter {
 public:
  explicit QFilterColorize(const QColor& tint);
  ~QFilterColorize() override = default;

  void Do(QBitMap* bitmap) override;

 private:
  QColor colour;
};
