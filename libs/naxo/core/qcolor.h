// QColor: a colour packed into one 32-bit value, red in the top byte, then green, blue and alpha
// in the lowest byte. Used wherever the libraries draw or store colours.
#ifndef NAXO_CORE_QCOLOR_H
#define NAXO_CORE_QCOLOR_H

#include "naxo/core/qobject.h"

class QColor : public QObject {
 public:
  // r is taken modulo 256; g, b and a are expected in 0..255.
  QColor(int r, int g, int b, int a);
  explicit QColor(unsigned packed = 0) : rgba(packed) {}
  // Copies the colour only; the name stays with the object.
  QColor(const QColor& c) : QObject(c), rgba(c.rgba) {}
  QColor& operator=(const QColor& c);
  ~QColor() override = default;

  const char* GetClassName() const override { return "QColor"; }
  void DbgPrint() const override;

  void Set(const QColor& c) { rgba = c.rgba; }
  unsigned GetRGBA() const { return rgba; }
  // Red, green and blue in the three low bytes.
  unsigned GetRGB() const { return rgba >> 8; }
  void SetRGBA(int r, int g, int b, int a);
  void SetAlpha(int a);
  // Pairs of hexadecimal digits for red, green, blue and optionally alpha ("FF8000",
  // "11223344"); a missing alpha is 255, other missing components 0.
  void SetFromHex(const char* text);

 private:
  unsigned rgba;
};

#endif  // NAXO_CORE_QCOLOR_H
