/*
 * Reads and writes a .anim file as bone, skin and animation sections, with one QFile passing
 * through them in turn. The bones come first because the skin is read against the finished
 * skeleton. The output is cleared at the start and stays empty unless a root bone was read.
 */
#include "zq/anim/zqanim.h"

#include "naxo/core/qfile.h"
#include "zq/anim/danimfile.h"

bool zqReadAnim(QFile* file, DAnimObject* out) {
  *out = DAnimObject();
  if (!file || !file->IsOpen()) return false;
  auto skeleton = std::make_unique<DSkeleton>();
  if (!skeleton->ImportBones(file)) return false;
  skeleton->Prepare();
  if (!skeleton->GetRoot()) return false;
  auto skin = std::make_unique<DSkin>();
  if (skin->Import(file, skeleton.get())) {
    skin->BuildShaderArrays();
    out->skin = std::move(skin);
  }
  auto animation = std::make_unique<DAnimation>();
  animation->Import(file);
  if (animation->GetSequenceCount() > 0) out->animation = std::move(animation);
  out->skeleton = std::move(skeleton);
  return true;
}

bool zqLoadAnim(const char* path, DAnimObject* out) {
  QFile file(path, QFile::READ | QFile::MEMORY);
  return zqReadAnim(&file, out);
}

bool zqWriteAnim(QFile* file, const DAnimObject& in) {
  bool ok = true;
  if (in.skeleton) {
    ok = in.skeleton->ExportBones(file);
  } else {
    // The empty bone section keeps the section order for what follows; zqReadAnim returns false
    // for such a file, as it has no root.
    ok = danimfile::WriteTag(file, "BONS") && danimfile::WriteTag(file, "BOES");
  }
  if (in.skin) ok = ok && in.skin->Export(file);
  if (in.animation) ok = ok && in.animation->Export(file);
  return ok;
}

bool zqSaveAnim(const char* path, const DAnimObject& in) {
  QFile file(path, QFile::WRITE | QFile::SAFE);
  if (!file.IsOpen()) return false;
  const bool ok = zqWriteAnim(&file, in);
  // Close stands first so that it runs even after a failed write; its own failure also makes the
  // save fail.
  return file.Close() && ok;
}
