// TustinChannel<N>: one discrete filter of order N (1 ... 3) with input and
// output histories; the Tustin filters derive from it and compute the
// coefficients from their parameters:
//   y[0] = b0 x[0] + sum over i = 1 ... N of (a_i y[i] + b_i x[i]).
#pragma once

template <int N>
class TustinChannel {
  static_assert(N >= 1 && N <= 3, "orders 1 to 3");

 public:
  virtual ~TustinChannel() = default;

  virtual void Init(double x0, double y0) {
    for (int i = 0; i <= N; i++) {
      x[i] = x0;
      y[i] = y0;
    }
  }
  virtual double Filter(double in) {
    Shift(in);
    double out = b[0] * x[0];
    for (int i = 1; i <= N; i++)
      out += a[i] * y[i] + b[i] * x[i];
    y[0] = out;
    return out;
  }
  virtual void Shift(double in) {
    for (int i = N; i > 0; i--) {
      x[i] = x[i - 1];
      y[i] = y[i - 1];
    }
    x[0] = in;
  }

  // Valid indices only (b: 0 ... N, a: 1 ... N); others are ignored.
  void SetB(int i, double v) {
    if (i >= 0 && i <= N) b[i] = v;
  }
  void SetA(int i, double v) {
    if (i >= 1 && i <= N) a[i] = v;
  }
  double GetB(int i) const { return i >= 0 && i <= N ? b[i] : 0; }
  double GetA(int i) const { return i >= 1 && i <= N ? a[i] : 0; }
  double GetOutput() const { return y[0]; }
  // Every history entry = v: the filter passes v through unchanged.
  void PassThrough(double v) {
    for (int i = 0; i <= N; i++)
      x[i] = y[i] = v;
  }

  double x[N + 1] = {};
  double b[N + 1] = {};
  double y[N + 1] = {};
  double a[N + 1] = {};  // a[0] stays 0
};

// A channel that can be switched off: while disabled it passes its input
// through and keeps its histories at that input, so switching it back on does
// not jump.
template <int N>
class TustinSwitchedChannel : public TustinChannel<N> {
 public:
  double Filter(double in) override {
    if (!enabled) {
      this->PassThrough(in);
      return in;
    }
    return TustinChannel<N>::Filter(in);
  }
  int enabled = 1;
};
