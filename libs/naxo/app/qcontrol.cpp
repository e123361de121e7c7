/*
 * Steps an integer value through its key frames. Key and Jump set up the work and clear the done
 * mark; each Iterate then computes one frame and reports changes. After the last key one step sets
 * STATE_FINISH, and the next reports the final value once more, marks the effect done and drops
 * the keys.
 */
#include "naxo/app/qcontrol.h"

#include <cstdio>

#include "naxo/core/qdebug.h"

void QControl::Report() {
  if (callback) callback(this, callbackArgument, value);
}

void QControl::Key(int keyFrame, int v, int mode) {
  if (keyFrame < 0) {
    qwarn("QControl::Key was given keyframe<0");
    return;
  }
  // The first key also creates a key at frame 0 holding the current value, so the change starts
  // from there.
  if (keyCount == 0) {
    keyFrames[0] = 0;
    keyValues[0] = value;
    keyModes[0] = 0;
    keyFrames[1] = keyFrame;
    keyValues[1] = v;
    keyModes[1] = static_cast<unsigned char>(mode);
    keyCount = 2;
    frame = 0;
  } else {
    // A key on an existing frame replaces it and drops the keys after it. New keys are appended
    // unsorted, so frames must be given in ascending order.
    for (int i = 0; i < keyCount; i++)
      if (keyFrames[static_cast<size_t>(i)] == keyFrame) {
        keyCount = i;
        break;
      }
    if (keyCount == kMaxKeys) {
      qwarn("Max control keys reached (%d)", keyCount);
      return;
    }
    keyFrames[static_cast<size_t>(keyCount)] = keyFrame;
    keyValues[static_cast<size_t>(keyCount)] = v;
    keyModes[static_cast<size_t>(keyCount)] = static_cast<unsigned char>(mode);
    keyCount++;
  }
  state &= ~STATE_FINISH;
  SetDone(false);
}

void QControl::Jump(int v) {
  value = v;
  state = STATE_FINISH;
  keyCount = 0;
  SetDone(false);
}

void QControl::Iterate() {
  if (IsDone()) return;
  if (state & STATE_FINISH) {
    Report();
    state &= ~STATE_FINISH;
    SetDone(true);
    keyCount = 0;
    return;
  }
  if (keyCount < 2) {
    qwarn("QControl::Iterate: no keys, but not done (BUG)");
    SetDone(true);
    return;
  }
  int i = 0;
  while (i < keyCount && keyFrames[static_cast<size_t>(i)] <= frame)
    i++;
  if (i == keyCount) {
    state |= STATE_FINISH;
    return;
  }
  if (i == 0) {
    printf("BUG: QControl:Iterate key==0\n");
    return;
  }
  const int a = keyFrames[static_cast<size_t>(i - 1)];
  const int b = keyFrames[static_cast<size_t>(i)];
  const int p = keyValues[static_cast<size_t>(i - 1)];
  const int q = keyValues[static_cast<size_t>(i)];
  const int before = value;
  // The target is reached one frame before its key: from 0 at frame 0 to 100 at frame 5 gives 0,
  // 25, 50, 75, 100. Keys less than 2 apart jump, which avoids a division by zero.
  if (p == q || b - a < 2)
    value = q;
  else
    value = p + (frame - a) * (q - p) / (b - a - 1);
  if (frame == 0 || value != before) Report();
  frame++;
}
