/*
 * Puts a hidden light node in the scene, gives it its frustum and picture from car.ini, then
 * re-poses it from the body's matrix on each Update. Load keeps the z and pitch that Update hands
 * to LightMatrix. Without a scene there is no node; Load still reads the numbers, while Update,
 * Show and Hide do nothing.
 */
#include "sim/race/rcarprojlight.h"

#include <cmath>
#include <cstdio>

#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qstring.h"
#include "naxo/core/qsystem.h"
#include "world/worldlightnode.h"
#include "world/worldscene.h"
#include "zq/texture/dglobal.h"
#include "zq/texture/dtexturemanager.h"
#include "zq/texture/zqdraw.h"

RCarProjLight::RCarProjLight(WorldScene* scene, WorldNode* parent) {
  if (!scene) return;
  node = std::make_unique<WorldLightNode>(scene, "carPrjLight", "data/renderer/shaders");
  node->Hide();
  scene->AddNode(node.get(), parent);
}

RCarProjLight::~RCarProjLight() {
  // The node was handed the texture, so it goes before the reference is released.
  node.reset();
  if (textureRef != 0)
    if (DTextureManager* textures = zqGetDGlobal()->textureManager) textures->Release(textureRef);
}

void RCarProjLight::Load(const QInfo* info, const char* prefix, const char* carFolder,
                         float defaultFar) {
  if (!info || !prefix) return;
  char key[256];
  // Every call overwrites the one key buffer, so a returned key must be used before the next call.
  auto k = [&](const char* word) {
    std::snprintf(key, sizeof key, "%s.%s", prefix, word);
    return key;
  };
  fov = info->GetFloat(k("fov"), 20);
  z = info->GetFloat(k("z"), 2);
  pitch = info->GetFloat(k("pitch"), 7);
  aspect = info->GetFloat(k("aspect"), 5);
  const float zFar = info->GetFloat(k("far"), defaultFar);
  qstring picture;
  info->GetString(k("texture"), &picture, "");
  if (!node) return;
  node->fov = fov;
  node->aspect = aspect;
  // A far plane at or before the near one makes no frustum (fx.visibility is 0 by default).
  if (zFar > node->zNear) node->zFar = zFar;
  if (picture.IsEmpty()) return;
  std::string path = std::string(carFolder ? carFolder : ".") + "/" + picture.cstr();
  // A picture that is not in the car's folder is tried by its path as written.
  if (!QFileExists(path.c_str())) path = picture.cstr();
  const int ref = QFileExists(path.c_str()) ? zqAttachTexture(path.c_str()) : 0;
  if (ref == 0 || !zqGetTexture(ref)) {
    qwarn("RCarProjLight:Load(); can't load '%s'", picture.cstr());
    return;
  }
  textureRef = ref;
  node->SetProjectedTexture(zqGetTexture(ref));
}

// With an identity body, z 2 and pitch 7, the light sits at (0, 0, 2) and looks along about (0,
// -0.12, 0.99).
DMatrix4 RCarProjLight::LightMatrix(const DMatrix4& body, float z, float pitchDegrees) {
  // The light node looks along its -z: half a turn about the car's up axis points it ahead
  // (the car's front is +z), keeping its up the car's up; then it is pitched down.
  DVector3 forward(body.m[8], body.m[9], body.m[10]);
  const float length = forward.Length();
  // At unit length, z stays a distance even if the body's matrix is scaled.
  if (length > 0) forward *= 1.0f / length;
  DMatrix4 m = body, turn, tilt;
  turn.MakeRotationY(3.14159265f);
  tilt.MakeRotationX(-pitchDegrees / 57.29578f);
  m.Multiply(turn);
  m.Multiply(tilt);
  m.m[12] = body.m[12] + forward.x * z;
  m.m[13] = body.m[13] + forward.y * z;
  m.m[14] = body.m[14] + forward.z * z;
  return m;
}

void RCarProjLight::Update(const DMatrix4& body) {
  if (node) node->lightMatrix = LightMatrix(body, z, pitch);
}

void RCarProjLight::Show() {
  if (node) node->Show();
}

void RCarProjLight::Hide() {
  if (node) node->Hide();
}
