/*
 * Each update adds proportional, accumulated integral and derivative corrections to output; steps
 * under 0.00001 s are skipped, as dt is a divisor.
 */
#include "physics/ppid.h"

void PPID::Set(float p, float i, float d) {
  P = p;
  I = i;
  D = d;
}

void PPID::Update(float setPoint, float dt) {
  if (dt < 0.00001f) return;
  prevError = error;
  error = setPoint - output;
  integral += dt * error * I;
  output += P * error + integral + D * (error - prevError) / dt;
}
