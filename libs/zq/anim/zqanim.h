// Reading and writing a whole .anim file: the bone section, the skin section and the
// animation section, in that order.
#pragma once

#include <memory>

#include "zq/anim/danimation.h"
#include "zq/anim/dskeleton.h"
#include "zq/anim/dskin.h"

class QFile;

struct DAnimObject {
  std::unique_ptr<DSkeleton> skeleton;
  std::unique_ptr<DSkin> skin;
  std::unique_ptr<DAnimation> animation;
};

// Reads the object from the file: a skeleton without root is dropped with everything else, a
// skin that does not read is dropped, a set without sequences is dropped. False when no
// skeleton with bones came out.
bool zqReadAnim(QFile* file, DAnimObject* out);
bool zqLoadAnim(const char* path, DAnimObject* out);
// Writes whatever parts the object has, in file order (the bone section always).
bool zqWriteAnim(QFile* file, const DAnimObject& in);
bool zqSaveAnim(const char* path, const DAnimObject& in);
