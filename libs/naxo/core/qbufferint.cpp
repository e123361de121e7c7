/*
 * Appends ints to a single allocation that never grows; capacity is set only once that allocation
 * succeeds, which keeps Add from touching a null array.
 */
#include "naxo/core/qbufferint.h"

#include "naxo/core/qdebug.h"
#include "naxo/core/qmemory.h"

QBufferInt::QBufferInt(int cap) {
  if (cap > 0) items = static_cast<int*>(qcalloc(sizeof(int) * static_cast<size_t>(cap)));
  if (items) capacity = cap;
}

QBufferInt::~QBufferInt() {
  if (items) qfree(items);
}

bool QBufferInt::Add(int value) {
  if (count >= capacity) {
    qwarn("QBufferInt:Add(); buffer is full!");
    return false;
  }
  items[count++] = value;
  return true;
}
