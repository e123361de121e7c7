// How a typed value lives in the raw bytes of a script stack. Plain values are copied byte
// for byte (memcpy, so no alignment is needed); a string is held through an owned pointer,
// which keeps every stored value trivially movable when the stacks shift their bytes.
#pragma once

#include <cstring>

#include "naxo/core/qstring.h"

using QScriptDestroyFn = void (*)(unsigned char* at);

template <class T>
struct QScriptValueBytes {
  static constexpr int kSize = static_cast<int>(sizeof(T));
  static constexpr QScriptDestroyFn kDestroy = nullptr;
  static void Store(unsigned char* at, const T& v) { std::memcpy(at, &v, sizeof(T)); }
  static void Overwrite(unsigned char* at, const T& v) { Store(at, v); }
  static void Load(const unsigned char* at, T* out) { std::memcpy(out, at, sizeof(T)); }
};

template <>
struct QScriptValueBytes<qstring> {
  static constexpr int kSize = static_cast<int>(sizeof(qstring*));
  static qstring* Held(const unsigned char* at) {
    qstring* p = nullptr;
    std::memcpy(&p, at, sizeof(p));
    return p;
  }
  static void DestroyAt(unsigned char* at) { delete Held(at); }
  static constexpr QScriptDestroyFn kDestroy = &DestroyAt;
  static void Store(unsigned char* at, const qstring& v) {
    qstring* p = new qstring(v);
    std::memcpy(at, &p, sizeof(p));
  }
  static void Overwrite(unsigned char* at, const qstring& v) { *Held(at) = v; }
  static void Load(const unsigned char* at, qstring* out) { *out = *Held(at); }
};
