/*
 * Builds and moves everything that is drawn for one car, and holds its audio and wheel effects.
 * Load puts a transformation node into the scene, hangs the body model under it and lets LoadParts
 * add wheels, lamps, flares, wipers, driver, shadow and name board. After that the transformation
 * follows the physics body at each scene update, while UpdateFrame places and shows the parts, and
 * UpdateOverlays handles the shadows and the name board. A part that can't be loaded is left null,
 * and the per-frame code skips it. Effects, audio and the projected shadow are optional and are
 * switched on by their own calls.
 */
#include "sim/race/rcargraphics.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "naxo/app/qbitmap.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qrect.h"
#include "naxo/core/qsystem.h"
#include "sim/present/rcaraudio.h"
#include "sim/race/rcareffects.h"
#include "sim/race/rcarprojlight.h"
#include "sim/race/rcarprojshadow.h"
#include "sim/race/rexhaust.h"
#include "sim/race/rmodel.h"
#include "sim/race/tv.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcamera.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rcarhost.h"
#include "sim/vehicle/rengine.h"
#include "sim/vehicle/rpilotanimation.h"
#include "sim/vehicle/rsteeringwheel.h"
#include "sim/vehicle/rwheel.h"
#include "sim/vehicle/rwipers.h"
#include "world/worldbillboardnode.h"
#include "world/worldgeodenode.h"
#include "world/worldscene.h"
#include "world/worldtransformationnode.h"
#include "world/worldvarnode.h"
#include "zq/shader/dshader.h"
#include "zq/texture/dbitmaptexture.h"
#include "zq/texture/dtexfont.h"
#include "zq/texture/zqdraw.h"

namespace {

// Follows its car's body in the scene's update walk (every step); the parts follow per frame.
class CarTransformNode : public WorldTransformationNode {
 public:
  CarTransformNode(WorldScene* s, RCarGraphics* g)
      : WorldTransformationNode(s, "carTransform"), graphics(g) {
    // Without this flag the scene's update walk would not call Update below.
    SetFlags(GetFlags() | UPDATE);
  }
  int Update(float dt) override {
    (void)dt;
    graphics->Update();
    return 0;
  }

 private:
  // Not owned: the graphics object owns this node and destroys it in its own destructor.
  RCarGraphics* graphics;
};

}  // namespace

RCarGraphics::RCarGraphics(WorldScene* s, RCar* c) : scene(s), car(c) {}

RCarGraphics::~RCarGraphics() {
  // Leaves first: the parts' nodes hang under the car's transformation.
  projLight.reset();
  projShadow.reset();
  exhausts.clear();
  audio.reset();
  effects.reset();
  pilot.reset();
  pilotBody.reset();
  helmet.reset();
  for (auto& l : lamps)
    l.reset();
  flares.clear();
  nameBoard.reset();
  nameTexture.reset();
  shadow.reset();
  for (auto& w : wiperModels)
    w.reset();
  steerModel.reset();
  for (auto& w : wheels) {
    for (auto& m : w.spin)
      m.reset();
    w.brake.reset();
    w.heat.reset();
  }
  geodeNode.reset();
  transform.reset();
}

// Gives true at once when already loaded, so a second call adds nothing to the scene.
bool RCarGraphics::Load() {
  if (!scene || !car || loaded) return loaded;
  const QInfo* info = car->GetInfo();
  qstring file;
  if (info) info->GetString("body.model.file", &file, "");
  // Also catches a car without an info tree, as the name then stays empty. From here on, and in
  // LoadParts, info is used without a test.
  if (file.IsEmpty()) return false;
  char path[1024];
  snprintf(path, sizeof(path), "data/cars/%s/%s", car->GetFolderName(), file.cstr());
  float distances[10];
  for (int i = 0; i < 10; i++) {
    char key[64];
    snprintf(key, sizeof(key), "body.model.lod%d_z", i);
    distances[i] = info->GetFloat(key, 0.0f);
  }
  auto node = std::make_unique<WorldGeodeNode>(scene, path);
  // Loaded before any node joins the scene, so a failure leaves the scene as it was and Load can
  // be tried again.
  if (!node->Load(path, distances, false)) {
    qwarn("RModel:Load(); can't load '%s'", path);
    return false;
  }
  transform = std::make_unique<CarTransformNode>(scene, this);
  // The parent has to be in the scene before the body model is added under it.
  scene->AddNode(transform.get(), nullptr);
  geodeNode = std::move(node);
  scene->AddNode(geodeNode.get(), transform.get());
  loaded = true;
  LoadParts();
  Update();
  UpdateParts();
  // Starts the previous matrix equal to the current one, so the first frame has no false movement
  // from the node's initial place.
  transform->previousMatrix = transform->matrix;
  return true;
}

// Copies the body's rotation and position into the node's matrix, with the translation in elements
// 12 to 14. It does nothing until Load has made the node.
void RCarGraphics::Update() {
  if (!transform || !car || !car->GetBody()) return;
  const RBody* body = car->GetBody();
  DMatrix4& m = transform->matrix;
  m.SetIdentity();
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 3; c++)
      m.Set(r, c, body->R.Get(r, c));
  m.m[12] = body->position.x;
  m.m[13] = body->position.y;
  m.m[14] = body->position.z;
}

void RCarGraphics::SetEffects(RParticleManager* particles, WorldSkidmarkNode* skids,
                              RWheelEffectsRecorder* recorder) {
  // Replacing an earlier set destroys it here, which removes its particle systems before
  // CreateParticles adds new ones under the same names.
  effects = std::make_unique<RCarEffects>(car, particles, skids);
  effects->CreateParticles();
  effects->SetRecorder(recorder);
  const QInfo* info = car->GetInfo();
  if (!info) return;
  qstring type;
  info->GetString("particles.backfire.type", &type, "backfire");
  backfire.time = info->GetInt("particles.backfire.time", 400);
  backfire.timeVariance = info->GetInt("particles.backfire.time_variance", 100);
  backfire.timeout = info->GetInt("particles.backfire.timeout", 400);
  backfire.minRpm = info->GetInt("particles.backfire.min_rpm", 5500);
  backfire.maxRpm = info->GetInt("particles.backfire.max_rpm", 100000);
  backfire.likeliness = info->GetInt("particles.backfire.likeliness_percentage", 100);
  exhausts.clear();
  for (int e = 0;; e++) {
    char group[64], key[96];
    snprintf(group, sizeof(group), "particles.backfire.exhaust%d", e);
    // Exhausts must be numbered from 0 without gaps: with exhaust0, exhaust1 and exhaust3 only the
    // first two are made.
    if (!info->PathExists(group)) break;
    float p[3] = {0, 0, 0}, n[3] = {0, 0, 0};
    snprintf(key, sizeof(key), "%s.pos", group);
    info->GetFloats(key, 3, p, 0);
    snprintf(key, sizeof(key), "%s.normal", group);
    info->GetFloats(key, 3, n, 0);
    exhausts.push_back(std::make_unique<RExhaust>(e, DVector3(p[0], p[1], p[2]),
                                                  DVector3(n[0], n[1], n[2]), type.cstr(), car,
                                                  particles));
  }
}

void RCarGraphics::EnableAudio(bool hook) {
  audio = std::make_unique<RCarAudio>(car);
  audio->Load(car->GetInfo(), hook);
}

void RCarGraphics::EnableProjectedShadow(float intensity) {
  // Needs the car's transformation, so it has no effect before Load succeeds. Once a shadow
  // exists, further calls keep it and its intensity.
  if (!loaded || projShadow) return;
  char folder[1024];
  snprintf(folder, sizeof(folder), "data/cars/%s", car->GetFolderName());
  projShadow = RCarProjShadow::Create(scene, car, transform.get(), folder, intensity);
}

// The body's matrix is refreshed first because the projected light is placed from it. Audio is
// updated before the test for a hidden car, so hiding a car stops its backfires but not its audio
// update.
void RCarGraphics::UpdateFrame(bool cockpit, bool localCarSilent) {
  Update();
  UpdateParts();
  if (projLight) {
    projLight->Update(transform->matrix);
    if (car->GetLightState().projectedLight)
      projLight->Show();
    else
      projLight->Hide();
  }
  if (audio) audio->Update(cockpit, localCarSilent);
  if (car->GetFlags() & RCar::HIDDEN) return;
  const float throttle = car->GetControls().throttle;
  // Pressing beyond 0.2 arms the backfire and lifting below 0.2 triggers it; at exactly 0.2
  // nothing changes.
  if (throttle > 0.2f) {
    backfireArmed = true;
  } else if (throttle < 0.2f && backfireArmed) {
    // From rad/s to revolutions per minute: 628.3 rad/s is about 6000 rpm, inside the default
    // range of 5500 to 100000.
    const float rpm = car->GetEngine()->GetRotationalVelocity() / 6.2831853f * 60;
    if (rpm > static_cast<float>(backfire.minRpm) && rpm < static_cast<float>(backfire.maxRpm)) {
      const int now = car->GetHost() ? car->GetHost()->GetSimTime() : 0;
      for (auto& e : exhausts)
        e->UpdateBackfire(now, backfire.time, backfire.timeout);
    }
    // Disarmed even when the engine speed was out of range, so each lift of the throttle gets one
    // try and not one per frame.
    backfireArmed = false;
  }
}

// Computes the ground shadow once and gives it to both the simple and the projected shadow. The
// computation is skipped when no shadow is to be shown.
void RCarGraphics::UpdateOverlays(bool shadowShown, bool nameShown) {
  // Both belong to the car's picture: a hidden car has neither.
  if (car->GetFlags() & RCar::HIDDEN) shadowShown = nameShown = false;
  // The ground plane under the wheels, for both shadows.
  const RCar::SimpleShadow sh =
      shadowShown && (shadow || projShadow) ? car->ComputeSimpleShadow() : RCar::SimpleShadow{};
  if (shadow) {
    if (shadowShown) {
      shadow->Show();
      // Without a ground plane (a wheel fully sunk, or fewer than three wheels down) the
      // corners are all zero: nothing is drawn.
      // The quad faces up (counter-clockwise seen from above) whichever side the car's wheels
      // are numbered from, since the node draws front faces only.
      const DVector3 a = sh.corner[1] - sh.corner[0], b = sh.corner[2] - sh.corner[0];
      // The y part of the cross product a x b. With a = (0,0,1) and b = (1,0,1) it is 1, so the
      // corners keep their order; a negative value means the quad faces down and they are taken
      // from 3 to 0.
      const bool up = a.z * b.x - a.x * b.z >= 0;
      float xyz[12];
      for (int i = 0; i < 4; i++) {
        const DVector3& p = sh.corner[up ? i : 3 - i];
        xyz[3 * i] = p.x;
        xyz[3 * i + 1] = p.y;
        xyz[3 * i + 2] = p.z;
      }
      shadow->SetCorners(xyz);
    } else {
      shadow->Hide();
    }
  }
  // Called with shadowShown false as well, so that the projected shadow learns it is switched off.
  if (projShadow) projShadow->Update(shadowShown, sh);
  if (!nameBoard) return;
  if (nameShown && nameTexture) {
    // The board is not under the car's transformation, so its position is set in world
    // coordinates, 1.2 above the body's.
    nameBoard->position = car->GetBody()->position + DVector3(0, 1.2f, 0);
    nameBoard->Show();
  } else {
    nameBoard->Hide();
  }
}

// Makes the name picture by painting the text into the current colour buffer and reading it back.
// It needs a current GL context and wipes that buffer, so it must run before the frame's own
// drawing. Empty text or an unusable font removes the tag.
void RCarGraphics::SetNameTag(const char* text, DTexFont* font) {
  if (!nameBoard) return;
  // The board lets go of the texture before it is destroyed and would leave a dangling pointer.
  nameBoard->SetTexture(nullptr);
  nameTexture.reset();
  nameImage.reset();
  if (!text || !*text || !font || !font->IsLoaded() || font->IsWide()) return;
  const float w = font->GetWidth(text), h = font->GetHeight(text);
  if (w <= 0 || h <= 0) return;
  const QRect rect(0, 0, 256, 256);
  const TvTextPlacement at = tvPlaceText(w, h, rect);
  GLfloat clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  // glClear obeys the scissor box; left on, it could keep old pixels that would then be read as
  // part of the name.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  // The clear colour is GL state shared with the rest of the program, so the caller's value is put
  // back.
  glClearColor(clear[0], clear[1], clear[2], clear[3]);
  tvPaintText(text, font, &rect);
  // The text where it was drawn, with its outline (one pixel round it) and its drop shadow
  // (five pixels right and down), inside the window.
  GLint view[4];
  glGetIntegerv(GL_VIEWPORT, view);
  // GL window rows count upward, so the shadow's five pixels extend y0 downward. Text at x 10.4
  // and 100.2 wide after scaling gives x0 = 9 and x1 = 117, a picture 108 pixels wide.
  const int x0 = std::max(0, static_cast<int>(std::floor(at.x)) - 1);
  const int y0 = std::max(0, static_cast<int>(std::floor(at.y)) - 5);
  const int x1 = std::min(
      {256, static_cast<int>(view[2]), static_cast<int>(std::ceil(at.x + w * at.scaleFactor)) + 6});
  const int y1 =
      std::min({256, static_cast<int>(view[3]), static_cast<int>(std::ceil(at.y + h)) + 2});
  // Restored ahead of the early return below, so an empty rectangle doesn't leave the scissor test
  // off.
  if (scissor) glEnable(GL_SCISSOR_TEST);
  if (x1 <= x0 || y1 <= y0) return;
  QBitMap picture(32, x1 - x0, y1 - y0);
  // The picture's rows are tightly packed 32-bit pixels. A row length left over from another read
  // would make glReadPixels write outside its buffer.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glReadPixels(x0, y0, x1 - x0, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE, picture.GetBuffer());
  SetNameImage(picture);
}

// Works on its own copy, so the caller's image stays unchanged. An image that is not 32 bits deep
// or is empty is ignored, and the present tag stays.
void RCarGraphics::SetNameImage(const QBitMap& image) {
  if (!nameBoard || image.GetDepth() != 32 || image.GetWidth() <= 0 || image.GetHeight() <= 0)
    return;
  nameImage = std::make_unique<QBitMap>(image);
  std::uint8_t* p = nameImage->GetBuffer();
  // Alpha is taken from the first channel, which is red in the picture read by SetNameTag: a white
  // pixel becomes opaque, a black one fully transparent, and soft edges of value 64 get alpha 64.
  for (int i = 0; i < nameImage->GetWidth() * nameImage->GetHeight(); i++)
    p[4 * i + 3] = p[4 * i];
  nameTexture = std::make_unique<DBitMapTexture>();
  nameTexture->SetHasAlpha(true);
  nameTexture->SetBitMap(nameImage.get());
  nameBoard->SetTexture(nameTexture.get());
}

void RCarGraphics::LoadParts() {
  const QInfo* info = car->GetInfo();
  char folder[1024];
  snprintf(folder, sizeof(folder), "data/cars/%s", car->GetFolderName());
  WorldNode* parent = transform.get();
  // Captures parent by reference, so changing that variable decides where the next model is hung.
  // Gives null when the model can't be loaded.
  auto make = [&](const char* prefix, const char* name) {
    auto m = std::make_unique<RModel>(car, 0);
    if (!m->Load(info, prefix, name, scene, parent, folder)) m.reset();
    return m;
  };
  for (int i = 0; i < car->GetWheelCount(); i++) {
    char prefix[32];
    snprintf(prefix, sizeof(prefix), "wheel%d", i);
    WheelModels& w = wheels[i];
    // Spin models for rising wheel speeds; loading stops at the first that fails.
    for (int k = 0; k < kMaxSpinModels; k++) {
      char name[16], key[64];
      if (k == 0)
        snprintf(name, sizeof(name), "model");
      else
        snprintf(name, sizeof(name), "model%d", k + 1);
      // The names run "model", "model2", "model3": k = 1 reads "wheel0.model2" and its speed from
      // "wheel0.model2.velocity".
      w.spin[k] = make(prefix, name);
      if (!w.spin[k]) break;
      snprintf(key, sizeof(key), "%s.%s.velocity", prefix, name);
      w.velocity[k] = info->GetFloat(key, 0);
      w.count = k + 1;
    }
    // Only when the scene has a "heat" variable does the brake model get a node of its own above
    // it, so that each wheel's brake can show its own temperature.
    if (scene->FindVar("heat") >= 0) {
      w.heat = std::make_unique<WorldVarNode>(scene, "heat");
      scene->AddNode(w.heat.get(), transform.get());
      parent = w.heat.get();
    }
    w.brake = make(prefix, "model_brake");
    // Set back for the next wheel; otherwise its spin models would hang under this wheel's heat
    // node.
    parent = transform.get();
  }
  steerModel = make("steer", "model");
  const RWipers* wipers = car->GetWipers();
  for (int i = 0; wipers && i < wipers->GetCount(); i++) {
    char prefix[32];
    snprintf(prefix, sizeof(prefix), "wipers.wiper%d", i);
    wiperModels[i] = make(prefix, "model");
    // A missing wiper leaves a null at its index, so the other models still match their wipers.
    if (!wiperModels[i]) qwarn("Can't load wiper 3D model %d", i);
  }
  const char* lampNames[LAMPS] = {"model_braking_l", "model_braking_r", "model_light_l",
                                  "model_light_r",   "model_reverse_l", "model_reverse_r"};
  for (int i = 0; i < LAMPS; i++) {
    // The lamp models sit in the body group: "body.model_braking_l.file" and so on.
    auto m = std::make_unique<RModel>(car, 0);
    char key[64];
    snprintf(key, sizeof(key), "%s", lampNames[i]);
    if (m->Load(info, "body", key, scene, parent, folder)) lamps[i] = std::move(m);
  }
  // Light flares, drawn with the shared flare image when there is one.
  const char* flareImage = "data/images/lightflare.tga";
  // The flare image is optional: without it the flares are still made and keep the texture they
  // have.
  DTexture* flareTexture =
      QFileExists(flareImage) ? zqGetTexture(zqAttachTexture(flareImage)) : nullptr;
  for (int i = 0; i < kMaxFlares; i++) {
    char section[32], key[48];
    snprintf(section, sizeof(section), "flares.flare%d", i);
    // Flares are numbered from 0 without gaps; the first missing section ends the list.
    if (!info->PathExists(section)) break;
    auto f = std::make_unique<WorldFlareNode>(scene, "flareX", info, section);
    if (flareTexture) f->SetTexture(flareTexture);
    scene->AddNode(f.get(), transform.get());
    qstring rule;
    snprintf(key, sizeof(key), "%s.rule", section);
    info->GetString(key, &rule, "");
    // A missing or unknown rule counts as a headlight flare. flareRules and flares run in
    // parallel, so each flare made must add exactly one entry to both.
    flareRules.push_back(rule == "brake"  ? FLARE_BRAKE
                         : rule == "rear" ? FLARE_REAR
                                          : FLARE_HEADLIGHT);
    flares.push_back(std::move(f));
  }
  // The simple shadow, with the car's own image when it names one that is there.
  shadow = std::make_unique<WorldSinglePolyNode>(scene, "simpleShadow");
  // Drawn after the opaque ground it darkens (its depth test needs the ground's depth).
  shadow->GetShader()->SetName("carSimpleShadow");
  shadow->GetShader()->SetSortOffset(DShader::SORT_OPAQUE);
  qstring shadowImage;
  info->GetString("car.shadow.texture", &shadowImage, "");
  if (!shadowImage.IsEmpty()) {
    char p[1200];
    snprintf(p, sizeof(p), "%s/%s", folder, shadowImage.cstr());
    if (QFileExists(p)) shadow->texture = zqGetTexture(zqAttachTexture(p));
  }
  scene->AddNode(shadow.get(), nullptr);
  const QInfo* mainIni = car->GetHost() ? car->GetHost()->GetMainIni() : nullptr;
  // Without a host or main ini the light is loaded with visibility 0.
  projLight = std::make_unique<RCarProjLight>(scene, nullptr);
  projLight->Load(info, "lights.light0", folder,
                  mainIni ? mainIni->GetFloat("fx.visibility", 0.0f) : 0.0f);
  nameBoard = std::make_unique<WorldBillBoardNode>(scene, "carNameBB");
  nameBoard->SetSize(0.7f, 0.7f);
  // Stays hidden until UpdateOverlays is asked to show it and a name texture exists.
  nameBoard->Hide();
  scene->AddNode(nameBoard.get(), nullptr);
  helmet = make("pilot.helmet", "model");
  float hp[3] = {0, 0, 0};
  info->GetFloats("pilot.helmet.pos", 3, hp, 0);
  helmetPos = DVector3(hp[0], hp[1], hp[2]);
  pilotBody = make("pilot.body", "model");
  // The animation drives the body model, so pilot is set only when pilotBody is; UpdateParts
  // relies on this when it skins the body.
  if (pilotBody && pilotBody->HasAnimation()) {
    pilot = std::make_unique<RPilotAnimation>();
    if (!pilot->Load(car, pilotBody->GetAnimation(), info)) pilot.reset();
  }
  // The outside view: wheels, driver and steering wheel shown.
  car->SetWheelVisibility(true);
}

DMatrix4 RCarGraphics::WheelMatrix(const RWheel& w) {
  // Car frame: at the wheel's centre, turned by its heading, leaned by its camber, rolled by
  // its spin angle (about the axle, x).
  DMatrix4 m, r;
  // The spin is the last factor and so acts first on the model, about its own axle. In another
  // order a cambered or steered wheel would wobble as it turns.
  m.MakeRotationY(w.heading);
  r.MakeRotationZ(w.camber);
  m.Multiply(r);
  r.MakeRotationX(w.rotAngle);
  m.Multiply(r);
  m.m[12] = w.centre.x;
  m.m[13] = w.centre.y;
  m.m[14] = w.centre.z;
  return m;
}

// Leans the helmet with the car's acceleration. Each call moves the filter one step, so it should
// run once per frame; a second call would make the helmet react faster.
DMatrix4 RCarGraphics::HelmetMatrix() {
  const DVector3& acc = car->GetAcceleration();
  // One fifth new value, four fifths old. A steady acc.x of 10 aims at 0.5: the filter goes 0.1,
  // 0.18 and so on, and the lean stops at the 0.3 limit below.
  helmetFilter[0] = 0.2f * (acc.x * 0.05f) + 0.8f * helmetFilter[0];
  helmetFilter[1] = 0.2f * (-acc.z * 0.05f) + 0.8f * helmetFilter[1];
  const float x = std::clamp(helmetFilter[0], -0.3f, 0.3f);
  // Scaled by a further 0.2, so the helmet leans far less fore and aft than sideways: a steady
  // acc.z of 10 ends at -0.1.
  const float z = std::clamp(0.2f * helmetFilter[1], -0.3f, 0.3f);
  DVector3 up(x, 1, z);
  up.Normalize();
  const DVector3 forward(0, 0, 1);
  // Rebuilds a right-angled frame round the tilted up vector. With the lean limited to 0.3, up
  // stays far from forward, so this cross product can't be zero when it is normalised. With no
  // lean the axes are those of the car.
  DVector3 side(up.y * forward.z - up.z * forward.y, up.z * forward.x - up.x * forward.z,
                up.x * forward.y - up.y * forward.x);
  side.Normalize();
  // Needs no normalising, as side and up are unit vectors at right angles.
  const DVector3 ahead(side.y * up.z - side.z * up.y, side.z * up.x - side.x * up.z,
                       side.x * up.y - side.y * up.x);
  DMatrix4 m;
  const DVector3 axes[3] = {side, up, ahead};
  for (int c = 0; c < 3; c++) {
    m.Set(0, c, axes[c].x);
    m.Set(1, c, axes[c].y);
    m.Set(2, c, axes[c].z);
  }
  m.m[12] = helmetPos.x;
  m.m[13] = helmetPos.y;
  m.m[14] = helmetPos.z;
  return m;
}

DMatrix4 RCarGraphics::SteeringMatrix(const RSteeringWheel& s) {
  // At its place in the car, tilted about x, turned about its column (z) against the angle.
  DMatrix4 m, r;
  // The tilt is held in degrees and is converted here (20 becomes 0.349 rad), while the model
  // angle goes in unconverted.
  m.MakeRotationX(s.GetTilt() / 57.29578f);
  r.MakeRotationZ(-s.GetModelAngle());
  m.Multiply(r);
  m.m[12] = s.GetPosition().x;
  m.m[13] = s.GetPosition().y;
  m.m[14] = s.GetPosition().z;
  return m;
}

// First chooses which parts the current view may show, then places and switches each part. Load
// also calls it once so that the parts are in place before the first frame.
void RCarGraphics::UpdateParts() {
  auto place = [](RModel* model, const DMatrix4& m) {
    if (model && model->GetTransform()) model->GetTransform()->matrix = m;
  };
  auto show = [](RModel* model, bool on) {
    if (!model) return;
    if (on)
      model->Show();
    else
      model->Hide();
  };
  // The focus car seen from its cockpit shows no shell, lamps or driver, only the steering
  // wheel; a view that hides the car hides all of them; every other view shows them.
  enum { OUTSIDE, COCKPIT, NOTHING } set = OUTSIDE;
  const RCamera* view = car->GetCurrentCamera();
  // The camera matters only for the focus car; any other car is shown from outside whatever camera
  // it has. MODEL_1 wins when both flags are set.
  if (car->GetHost() && car->GetHost()->IsFocusCar(car) && view) {
    if (view->flags & RCamera::MODEL_1)
      set = COCKPIT;
    else if (view->flags & RCamera::MODEL_2)
      set = NOTHING;
  }
  if (geodeNode) {
    if (set == OUTSIDE)
      geodeNode->Show();
    else
      geodeNode->Hide();
  }
  show(helmet.get(), set == OUTSIDE);
  show(pilotBody.get(), set == OUTSIDE);
  show(steerModel.get(), set != NOTHING);
  car->SetWheelVisibility(set == OUTSIDE ||
                          (set == COCKPIT && view && !(view->flags & RCamera::NO_WHEELS)));
  // Read back from the car's flags, so it has to follow the SetWheelVisibility call above.
  const bool visible = (car->GetFlags() & RCar::WHEEL_VISIBILITY) != 0;
  for (int i = 0; i < car->GetWheelCount(); i++) {
    WheelModels& w = wheels[i];
    const RWheel* wheel = car->GetWheel(i);
    const DMatrix4 m = WheelMatrix(*wheel);
    // The last spin model whose speed threshold the wheel has reached.
    w.shown = -1;
    // Takes the last match, so the thresholds must rise. With 0, 20 and 50 a wheel at 30 rad/s,
    // forward or backward, shows model 1; if none is reached, shown stays -1 and all are hidden.
    if (visible)
      for (int k = 0; k < w.count; k++)
        if (w.velocity[k] <= std::fabs(wheel->GetRotationalVelocity())) w.shown = k;
    for (int k = 0; k < w.count; k++) {
      place(w.spin[k].get(), m);
      if (k == w.shown)
        w.spin[k]->Show();
      else
        w.spin[k]->Hide();
    }
    if (w.brake) {
      // The brake stays with the upright: no spin.
      DMatrix4 b = m;
      DMatrix4 unspin;
      // The spin is the last factor of WheelMatrix, so turning back by the same angle cancels it
      // and leaves heading, camber and position.
      unspin.MakeRotationX(-wheel->rotAngle);
      b.Multiply(unspin);
      place(w.brake.get(), b);
      if (w.heat) {
        const float ambient = car->GetHost() ? car->GetHost()->GetAmbientTemperature() : 20.0f;
        // With ambient 20 and maximum 520, a brake at 270 gives heat 0.5. A range of zero or less
        // gives 0 and avoids the division.
        const float range = wheel->brakeMaxTemp - ambient;
        w.heat->value =
            range > 0 ? std::clamp((wheel->brakeTemperature - ambient) / range, 0.0f, 1.0f) : 0;
      }
      if (visible)
        w.brake->Show();
      else
        w.brake->Hide();
    }
  }
  if (steerModel) place(steerModel.get(), SteeringMatrix(*car->GetSteeringWheel()));
  if (helmet) place(helmet.get(), HelmetMatrix());
  const RWipers* wipers = car->GetWipers();
  const int now = car->GetHost() ? car->GetHost()->GetSimTime() : 0;
  for (int i = 0; wipers && i < wipers->GetCount(); i++) {
    if (!wiperModels[i]) continue;
    const RWipers::Wiper& wp = wipers->GetWiper(i);
    DMatrix4 m, r;
    // Both wiper angles are in degrees. The blade is first turned about z by its sweep at the
    // current simulation time, then leaned about x onto its mounting plane.
    m.MakeRotationX(-wp.xa / 57.29578f);
    r.MakeRotationZ(wipers->GetAngle(i, now) / 57.29578f);
    m.Multiply(r);
    m.m[12] = wp.position.x;
    m.m[13] = wp.position.y;
    m.m[14] = wp.position.z;
    place(wiperModels[i].get(), m);
  }
  const RCar::LightState l = car->GetLightState();
  // In the order of the LAMPS names in LoadParts, a left and right lamp for each light.
  const bool lit[LAMPS] = {l.brakeLights, l.brakeLights,   l.headlights,
                           l.headlights,  l.reverseLights, l.reverseLights};
  for (int i = 0; i < LAMPS; i++)
    show(lamps[i].get(), lit[i] && set == OUTSIDE);
  // A hidden car's flares are dark (the light state says so): brake flares follow the brakes,
  // rear flares the headlights while the blinker is lit, the others the headlights.
  for (size_t i = 0; i < flares.size(); i++) {
    const int rule = flareRules[i];
    const bool on = rule == FLARE_BRAKE  ? l.brakeLights
                    : rule == FLARE_REAR ? l.flashLights
                                         : l.headlights;
    if (on)
      flares[i]->Show();
    else
      flares[i]->Hide();
  }
  if (pilot) {
    // The pose has to be updated before Skin bends the body model to it.
    pilot->Update();
    pilotBody->Skin();
  }
  // Runs after the car's parts are placed, so the open skid strips follow the wheels once per
  // frame.
  if (effects) effects->UpdateGraphics();
}
