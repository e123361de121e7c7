#include "physics/rpid.h"

#include <cstdio>

#include "naxo/core/qinfo.h"

void RPID::Set(float p, float i, float d) {
  P = p;
  I = i;
  D = d;
}

void RPID::Load(QInfo* ini, const char* prefix) {
  if (!ini || !prefix) return;
  char key[256];
  snprintf(key, sizeof key, "%s.proportional", prefix);
  P = ini->GetFloat(key, 1);
  snprintf(key, sizeof key, "%s.integral", prefix);
  I = ini->GetFloat(key, 0);
  snprintf(key, sizeof key, "%s.derivative", prefix);
  D = ini->GetFloat(key, 0);
}

void RPID::Update(float err, float dt) {
  // The rate of change of the error: as the error shrinks the derivative
  // term holds back, which damps the approach instead of driving it.
  if (dt > 0) derivative = (err - error) / dt;
  error = err;
}
