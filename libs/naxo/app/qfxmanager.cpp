/*
 * Keeps effects in a linked list threaded through the effects themselves and drives each frame in
 * a fixed order: gel positions are recorded, the effects iterate, changed gels are repainted, and
 * the back canvas is swapped.
 */
#include "naxo/app/qfxmanager.h"

#include "naxo/app/qbc.h"
#include "naxo/app/qfx.h"
#include "naxo/app/qgellist.h"
#include "naxo/core/qdebug.h"

void QFXManager::Add(QFX* fx) {
  if (!fx) return;
  fx->SetNext(first);
  first = fx;
}

void QFXManager::Remove(QFX* fx) {
  QFX* previous = nullptr;
  for (QFX* f = first; f; previous = f, f = f->GetNext()) {
    if (f != fx) continue;
    if (previous)
      previous->SetNext(f->GetNext());
    else
      first = f->GetNext();
    f->SetNext(nullptr);
    return;
  }
  qwarn("QFXManager:Remove: couldn't find FX");
}

bool QFXManager::Contains(const QFX* fx) const {
  for (const QFX* f = first; f; f = f->GetNext())
    if (f == fx) return true;
  return false;
}

bool QFXManager::AllDone() const {
  for (const QFX* f = first; f; f = f->GetNext())
    if (!f->IsDone()) return false;
  return true;
}

void QFXManager::StepBody(bool swap) {
  if (gels) gels->SaveHistory();
  for (QFX* f = first; f;) {
    // An effect may remove itself while it steps.
    QFX* next = f->GetNext();
    f->Iterate();
    f = next;
  }
  if (gels) gels->Update();
  if (swap && bc) bc->Swap();
}

void QFXManager::Step(int flags) {
  StepBody(!(flags & NO_SWAP));
}

// Shows no frame when all effects are done already. Otherwise each frame steps the whole list,
// finished effects included, until the last one reports done.
void QFXManager::Run() {
  if (!first) return;
  while (!AllDone())
    StepBody(true);
}
