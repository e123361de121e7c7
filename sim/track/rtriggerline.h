// RTriggerLine: a line on the track that hands a console command to the command interpreter when
// a car crosses it. Owned by the track.
#pragma once

#include "naxo/core/qstring.h"
#include "physics/ptimeline.h"

class RTriggerLine : public PTimeLine {
 public:
  RTriggerLine(const DVector3& a, const DVector3& b) : PTimeLine(a, b) {}

  qstring command;
};
