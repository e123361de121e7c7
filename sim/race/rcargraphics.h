// RCarGraphics: a car in the world scene: a transformation node that follows the car's body at
// every simulation step (it is on the scene's update list) with the body model under it, and
// the car's parts in the car's frame, placed once per painted frame: the wheels with their
// spin and brake models, the steering wheel, the wipers, the lamps and the driver figure with
// its animation. The race
// manager makes one when a car joins the scene of cars and deletes it when the car leaves,
// before the world scene goes.
#pragma once

#include <memory>
#include <vector>

#include "sim/vehicle/rcar.h"
#include "zq/math/dmatrix4.h"

class RCar;
class RCarAudio;
class RCarEffects;
class RCarProjLight;
class RCarProjShadow;
class RExhaust;
class RModel;
class RParticleManager;
class RWheelEffectsRecorder;
class WorldSkidmarkNode;
class RPilotAnimation;
class WorldGeodeNode;
class WorldScene;
class WorldTransformationNode;
class WorldVarNode;
class WorldFlareNode;
class WorldBillBoardNode;
class WorldSinglePolyNode;
class DBitMapTexture;
class QBitMap;
class DTexFont;

class RCarGraphics {
 public:
  static constexpr int kMaxSpinModels = 5;
  static constexpr int kMaxFlares = 40;
  enum FlareRule { FLARE_HEADLIGHT = 0, FLARE_REAR = 1, FLARE_BRAKE = 2 };
  RCarGraphics(WorldScene* scene, RCar* car);
  ~RCarGraphics();
  RCarGraphics(const RCarGraphics&) = delete;
  RCarGraphics& operator=(const RCarGraphics&) = delete;

  // The model "body.model.file" of the car's car.ini from the car's folder, with its
  // level-of-detail distances "body.model.lod0_z" .. "lod9_z", then the parts' models.
  // False (with a warning) when there is no body model or it cannot be read.
  bool Load();
  bool IsLoaded() const { return loaded; }
  // The race's particle systems and skid marks for the wheels' effects (either may be null),
  // and what the strips and smoke are reported to.
  void SetEffects(RParticleManager* particles, WorldSkidmarkNode* skids,
                  RWheelEffectsRecorder* recorder = nullptr);
  RCarEffects* GetEffects() const { return effects.get(); }
  // The car's 17 audio sets from its car.ini (only with the sound system running).
  void EnableAudio(bool hookInCarToCamera);
  // Per frame: the body and every part's model, the wheels' skid strips and intensities, the
  // sets' levels (cockpit when the focus car is seen from a cockpit camera) and the exhausts'
  // backfire when the throttle is lifted at high revs.
  void UpdateFrame(bool cockpit, bool localCarSilent);
  int GetExhaustCount() const { return static_cast<int>(exhausts.size()); }
  RExhaust* GetExhaust(int i) const { return exhausts[static_cast<size_t>(i)].get(); }
  bool IsBackfireArmed() const { return backfireArmed; }
  RCarAudio* GetAudio() const { return audio.get(); }
  // Per frame, after UpdateFrame: the dark quad under the wheels (shadowShown is false while
  // the car is seen from its own cockpit or with its models hidden) and the driver's name tag
  // 1.2 m above the body.
  void UpdateOverlays(bool shadowShown, bool nameShown);
  // The name tag's picture; its red channel becomes the tag's alpha (white text on black).
  void SetNameImage(const QBitMap& image);
  // The tag's picture from a text: painted outlined with the font into the window's back
  // buffer (cleared first; the next frame paints over it) and read back. An empty text or no
  // font leaves the tag without a picture (it is not shown).
  void SetNameTag(const char* text, DTexFont* font);
  const QBitMap* GetNameImage() const { return nameImage.get(); }
  WorldSinglePolyNode* GetShadow() const { return shadow.get(); }
  WorldBillBoardNode* GetNameBoard() const { return nameBoard.get(); }
  // The body's transformation.
  void Update();
  // Every part's model in the car's frame, and the wheels' graphics pass.
  void UpdateParts();
  // The headlight thrown onto the road ("lights.light0"), following the headlights per frame.
  RCarProjLight* GetProjLight() const { return projLight.get(); }
  // The projected shadow of the "graphics.shadow" model (intensity: its darkness), when the
  // car names one; placed by UpdateOverlays like the dark quad.
  void EnableProjectedShadow(float intensity);
  RCarProjShadow* GetProjShadow() const { return projShadow.get(); }

  RCar* GetCar() const { return car; }
  WorldGeodeNode* GetGeodeNode() const { return geodeNode.get(); }
  WorldTransformationNode* GetTransform() const { return transform.get(); }

  struct WheelModels {
    std::unique_ptr<RModel> spin[kMaxSpinModels];
    float velocity[kMaxSpinModels] = {};
    int count = 0;
    int shown = -1;  // the spin model shown, -1 for none
    std::unique_ptr<RModel> brake;
    // Above the brake model: its glow, (T - ambient) / (max - ambient), for its programs.
    std::unique_ptr<WorldVarNode> heat;
  };
  const WheelModels& GetWheelModels(int i) const { return wheels[i]; }
  RModel* GetSteeringModel() const { return steerModel.get(); }
  RModel* GetWiperModel(int i) const { return wiperModels[i].get(); }
  RModel* GetPilotBody() const { return pilotBody.get(); }
  RModel* GetHelmet() const { return helmet.get(); }
  RPilotAnimation* GetPilotAnimation() const { return pilot.get(); }
  enum Lamp { BRAKE_L, BRAKE_R, LIGHT_L, LIGHT_R, REVERSE_L, REVERSE_R, LAMPS };
  RModel* GetLamp(int i) const { return lamps[i].get(); }
  // The light flares of the car.ini's "flares.flare<i>" sections, in order, with their rules
  // ("brake", "rear", else a headlight's).
  int GetFlareCount() const { return static_cast<int>(flares.size()); }
  WorldFlareNode* GetFlare(int i) const { return flares[static_cast<size_t>(i)].get(); }
  int GetFlareRule(int i) const { return flareRules[static_cast<size_t>(i)]; }
  // Car-frame matrices the parts took at the last update.
  static DMatrix4 WheelMatrix(const RWheel& w);
  static DMatrix4 SteeringMatrix(const RSteeringWheel& s);
  // The helmet's car-frame matrix at its place, leaning with the filtered accelerations
  // (each filter: value = 0.2 * input + 0.8 * value).
  DMatrix4 HelmetMatrix();

 private:
  void LoadParts();

  WorldScene* scene;
  RCar* car;
  bool loaded = false;
  std::unique_ptr<WorldTransformationNode> transform;
  std::unique_ptr<WorldGeodeNode> geodeNode;
  WheelModels wheels[RCar::kMaxWheels];
  std::unique_ptr<RModel> steerModel;
  std::unique_ptr<RModel> wiperModels[3];
  std::unique_ptr<RModel> lamps[LAMPS];
  std::vector<std::unique_ptr<WorldFlareNode>> flares;
  std::vector<int> flareRules;
  // In world coordinates, so under the scene's root.
  std::unique_ptr<WorldSinglePolyNode> shadow;
  std::unique_ptr<RCarProjShadow> projShadow;
  std::unique_ptr<RCarProjLight> projLight;
  std::unique_ptr<WorldBillBoardNode> nameBoard;
  std::unique_ptr<DBitMapTexture> nameTexture;
  std::unique_ptr<QBitMap> nameImage;
  std::unique_ptr<RModel> helmet;
  DVector3 helmetPos;
  float helmetFilter[2] = {0, 0};
  std::unique_ptr<RModel> pilotBody;
  std::unique_ptr<RPilotAnimation> pilot;
  std::unique_ptr<RCarEffects> effects;
  std::unique_ptr<RCarAudio> audio;
  std::vector<std::unique_ptr<RExhaust>> exhausts;
  struct Backfire {
    int time = 400, timeVariance = 100, timeout = 400, minRpm = 5500, maxRpm = 100000;
    int likeliness = 100;
  } backfire;
  bool backfireArmed = false;
};
