// The script type ids shared by the compiler, the value types and the hosts, and the
// signature a host stamps into every compiled script it makes or accepts.
#pragma once

#include "naxo/core/qstring.h"

enum QScriptTypeId {
  QSCRIPT_TYPE_NONE = 10000,
  QSCRIPT_TYPE_VOID = 10001,
  QSCRIPT_TYPE_FLOAT = 10002,
  QSCRIPT_TYPE_INT = 10003,
  QSCRIPT_TYPE_STRING = 10004,
  QSCRIPT_TYPE_FILE = 10005
};

struct QScriptSignature {
  qstring text;
  int version = 0;
};
