// VectorTemplate<T, N>: a small fixed vector of the Tustin filter family;
// the arithmetic returns new vectors.
#pragma once

template <class T, int N>
class VectorTemplate {
 public:
  VectorTemplate() = default;
  VectorTemplate(const VectorTemplate&) = default;
  VectorTemplate& operator=(const VectorTemplate&) = default;
  virtual ~VectorTemplate() = default;

  virtual void Assign(const VectorTemplate& o) {
    for (int i = 0; i < N; i++)
      v[i] = o.v[i];
  }
  virtual VectorTemplate Sum(const VectorTemplate& o) const {
    VectorTemplate r;
    for (int i = 0; i < N; i++)
      r.v[i] = v[i] + o.v[i];
    return r;
  }
  virtual VectorTemplate Difference(const VectorTemplate& o) const {
    VectorTemplate r;
    for (int i = 0; i < N; i++)
      r.v[i] = v[i] - o.v[i];
    return r;
  }
  virtual VectorTemplate Product(T s) const {
    VectorTemplate r;
    for (int i = 0; i < N; i++)
      r.v[i] = v[i] * s;
    return r;
  }
  // Division by zero gives the zero vector.
  virtual VectorTemplate Quotient(T s) const {
    VectorTemplate r;
    if (s == T(0)) return r;
    for (int i = 0; i < N; i++)
      r.v[i] = v[i] / s;
    return r;
  }

  T v[N] = {};
};
