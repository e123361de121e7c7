/*
 * Interpolates linearly in a table of evenly spaced values. SetRange must follow each change of
 * xMin or xMax, because GetValue relies on the cached invRange.
 */
#include "physics/plut.h"

#include "naxo/core/qdebug.h"
#include "naxo/core/qmemory.h"

PLut::PLut(int n) {
  if (n < 2) {
    qwarn("PLut: must have at least 2 values");
    n = 2;
  }
  count = n;
  values = static_cast<float*>(qmalloc(sizeof(float) * size_t(n)));
  // A failed allocation leaves an empty table, which the count checks elsewhere turn into harmless
  // results.
  if (!values) count = 0;
}

PLut::~PLut() {
  if (values) qfree(values);
}

void PLut::SetValue(int i, float v) {
  if (i < 0 || i >= count) {
    qwarn("PLut:SetValue(%d,%.2f); out of range (max=%d)", i, double(v), count);
    return;
  }
  values[i] = v;
}

void PLut::SetRange() {
  range = xMax - xMin;
  // A zero inverse makes GetValue return the first entry for a range that is empty or reversed.
  invRange = range < 0.00001f ? 0 : 1 / range;
}

float PLut::GetValue(float x) const {
  if (count < 2) return 0;
  // With 5 values over 0 to 100, x = 30 gives f = 1.2, a fifth of the way from entry 1 to entry 2.
  const float f = (x - xMin) * float(count - 1) * invRange;
  // Clamps inputs below the range and also catches NaN, which must not reach the integer
  // conversion.
  if (!(f >= 0)) return values[0];
  if (f >= float(count - 1)) return values[count - 1];
  const int i = int(f);
  if (i >= count - 1) return values[count - 1];
  return values[i] + (values[i + 1] - values[i]) * (f - float(i));
}

float PLut::GetMax() const {
  if (count < 1) return 0;
  float m = values[0];
  for (int i = 1; i < count; i++) {
    if (values[i] > m) m = values[i];
  }
  return m;
}

void PLut::Scale(float s) {
  for (int i = 0; i < count; i++)
    values[i] *= s;
}

PLut* PLut::CreateDerivate() const {
  if (!values || count < 2) {
    qwarn("PLut:CreateDerivate(); no values");
    return nullptr;
  }
  const float step = (xMax - xMin) / float(count - 1);
  PLut* d = new PLut(count);
  d->xMin = xMin;
  d->xMax = xMax;
  d->user = user;
  d->SetRange();
  // Each slope is taken backwards from the previous entry, so the first has none and is 0.
  d->values[0] = 0;
  for (int i = 1; i < count; i++)
    d->values[i] = step != 0 ? (values[i] - values[i - 1]) / step : 0;
  return d;
}
