/*
 * Deletes the owned object on replacement or destruction; setting the same pointer again keeps it.
 * Base Create and Destroy only log.
 */
#include "naxo/app/qdrawable.h"

#include "naxo/core/qdebug.h"

QDrawable::~QDrawable() {
  delete owned;
}

bool QDrawable::Create() {
  qerr("QDrawable::Create() base class called");
  return true;
}

void QDrawable::Destroy() {
  qerr("QDrawable::Destroy() base class called");
}

void QDrawable::SetOwnedObject(QObject* object) {
  if (object == owned) return;
  delete owned;
  owned = object;
}
