/*
 * Appends floats to an array allocated once; capacity stays 0 when there is no array, so Add then
 * refuses instead of writing through null.
 */
#include "naxo/core/qbufferfloat.h"

#include "naxo/core/qdebug.h"
#include "naxo/core/qmemory.h"

QBufferFloat::QBufferFloat(int cap) {
  if (cap > 0) items = static_cast<float*>(qcalloc(sizeof(float) * static_cast<size_t>(cap)));
  if (items) capacity = cap;
}

QBufferFloat::~QBufferFloat() {
  if (items) qfree(items);
}

bool QBufferFloat::Add(float value) {
  if (count >= capacity) {
    qwarn("QBufferFloat:Add(); buffer is full!");
    return false;
  }
  items[count++] = value;
  return true;
}
