// Movable track objects loaded from geometry.ini into a small fixture track: a box that falls,
// rests and is reset; the four kinds and what their updates and commands do; and writing
// geometry.ini back, which reads in again to the same objects and the same keys. The models'
// scene nodes and the debug outlines need a GL context (offscreen SDL).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "naxo/app/qapp.h"
#include "naxo/core/qinfo.h"
#include "physics/pnewtonworld.h"
#include "physics/prigidbody.h"
#include "platform/physkit/pkbody.h"
#include "sim/race/rmodel.h"
#include "sim/track/ranimated.h"
#include "sim/track/rmovablebodylist.h"
#include "sim/track/rtracknode.h"
#include "sim/track/rtrackvrml.h"
#include "testsupport/appwindow.h"
#include "testsupport/tempdir.h"
#include "tracktestutil.h"
#include "world/worldgeodenode.h"
#include "world/worldtransformationnode.h"
#include "zq/anim/danimmixer.h"
#include "zq/anim/zqanim.h"
#include "zq/texture/dglobal.h"

namespace {

const char* kTrackIni = "track.name=Movables\ntrack.id=movables\ntrack.version=050\n";

// An axis-aligned box model, split into `geobs` meshes of the same box.
bool WriteBox(const std::string& path, const DVector3& a, const DVector3& b, int geobs = 1) {
  DGeode model(path.c_str());
  auto* m = new DMaterial();
  m->SetName("paint");
  model.AddMaterial(m);
  const float v[24] = {a.x, a.y, a.z, b.x, a.y, a.z, b.x, b.y, a.z, a.x, b.y, a.z,
                       a.x, a.y, b.z, b.x, a.y, b.z, b.x, b.y, b.z, a.x, b.y, b.z};
  float n[24];
  for (int i = 0; i < 8; i++) n[3 * i] = 0, n[3 * i + 1] = 1, n[3 * i + 2] = 0;
  const std::uint16_t idx[36] = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 4, 7, 0, 7, 3,
                                 1, 2, 6, 1, 6, 5, 3, 7, 6, 3, 6, 2, 0, 1, 5, 0, 5, 4};
  for (int g = 0; g < geobs; g++) {
    auto* geob = new DGeob(&model);
    geob->SetVertices(v, 8);
    geob->SetNormals(n, 8);
    geob->SetIndices(idx, 36);
    geob->AddBurst(0, 3 * 36, 0, 3);
    model.AddGeob(geob);
  }
  return model.ExportDOF(path.c_str());
}

// arm.anim beside a 2 m box along x: bone "upper" from the origin, "lower" from x 1, each 1 m;
// the box's vertices at x 0 follow upper, those at x 2 follow lower. Three clips of 1 s in which
// lower swings 90 degrees about z.
bool WriteArmAnim(const std::string& path) {
  DAnimObject o;
  o.skeleton = std::make_unique<DSkeleton>();
  auto* upper = new DBone("upper", nullptr);
  upper->SetLength(1);
  upper->SetTrack(0);
  o.skeleton->SetRoot(upper);
  DBone* lower = upper->AddChild("lower");
  lower->SetLength(1);
  lower->SetTrack(1);
  lower->local.m[12] = 1;
  lower->bind.m[12] = 1;
  lower->world = lower->bind;
  o.skeleton->Prepare();
  o.skin = std::make_unique<DSkin>();
  o.skin->Allocate(8);
  const float xs[8] = {0, 2, 2, 0, 0, 2, 2, 0};
  const float ys[8] = {-0.1f, -0.1f, 0.1f, 0.1f, -0.1f, -0.1f, 0.1f, 0.1f};
  for (int i = 0; i < 8; i++) {
    o.skin->GetVertex(i)->position[0] = xs[i];
    o.skin->GetVertex(i)->position[1] = ys[i];
    o.skin->GetVertex(i)->position[2] = i < 4 ? -0.1f : 0.1f;
    o.skin->AddInfluence(i, xs[i] > 1 ? lower : upper, 1);
  }
  o.skin->BuildShaderArrays();
  o.animation = std::make_unique<DAnimation>();
  for (int c = 0; c < 3; c++) {
    auto* seq = new DAnimSequence("swing");
    seq->SetLength(1);
    auto* track = new DAnimTrack();
    for (int k = 0; k <= 1; k++) {
      auto* key = new DAnimKey();
      key->time = float(k);
      key->rotation.FromAxisAngle(DVector3(0, 0, 1), k * 1.5707963f);
      track->AddKey(key);
    }
    seq->SetTrack(track, 1);
    o.animation->AddSequence(seq);
  }
  return zqSaveAnim(path.c_str(), o);
}

class MovableTrack : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(tsOpenShellContext(&app, "movabletest", 32, 32), nullptr);
    zqGetDGlobal();
    folder = MakeTrackFolder("mov", IniText(kTrackIni));
    TempDir::WriteFile(folder + "/special.ini", IniText("tcam.count=0\n"));
    ASSERT_TRUE(WriteQuadModel(folder + "/ground.dof", "asphalt", -50, -50, 50, 50, 0));
    // The physics world spans the track's geometry (times 1.5): a roof far off gives it height.
    ASSERT_TRUE(WriteQuadModel(folder + "/roof.dof", "asphalt", 80, 80, 90, 90, 20));
    // The crate's box centre is half a metre above its origin.
    ASSERT_TRUE(WriteBox(folder + "/crate.dof", DVector3(-0.5f, 0, -0.5f), DVector3(0.5f, 1, 0.5f)));
    ASSERT_TRUE(WriteBox(folder + "/arm.dof", DVector3(0, -0.1f, -0.1f), DVector3(2, 0.1f, 0.1f)));
    ASSERT_TRUE(WriteArmAnim(folder + "/arm.anim"));
    ASSERT_TRUE(WriteBox(folder + "/two.dof", DVector3(0, 0, 0), DVector3(1, 1, 1), 2));
    ASSERT_TRUE(WriteBox(folder + "/two2.dof", DVector3(0, 0, 0), DVector3(2, 0.2f, 0.2f), 2));
  }
  void TearDown() override {
    track.reset();
    delete app;
  }
  bool Load(const std::string& geometry, bool editor = false) {
    if (!geometry.empty()) TempDir::WriteFile(folder + "/geometry.ini", IniText(geometry));
    track.reset();
    track = std::make_unique<RTrackVRML>();
    track->SetName("mov");
    track->SetEditor(editor);
    track->SetPhysicsWorld(&world);
    return track->Load();
  }
  RMovableBodyList* List() const { return track->GetMovableBodies(); }
  // The object of the geometry.ini key (objects are named after their model file).
  template <typename T>
  T* Object(const char* key) const {
    for (int i = 0; i < track->GetNodeCount(); i++)
      if (track->GetNode(i)->name == key) return dynamic_cast<T*>(track->GetNode(i)->movable);
    return nullptr;
  }
  // Frames of 16 ms: the objects update (gravity), then the world steps 16 times 1 ms.
  void Run(int frames) {
    for (int f = 0; f < frames; f++) {
      List()->Update();
      for (int s = 0; s < 16; s++) world.Update(0.001f);
    }
  }

  TempDir dir;
  QApp* app = nullptr;
  PNewtonWorld world;
  std::string folder;
  std::unique_ptr<RTrackVRML> track;
};

const char* kGround =
    "objects.ground.file=ground.dof\nobjects.ground.flags=6\n"
    "objects.roof.file=roof.dof\nobjects.roof.flags=2\n";

const char* kCrate =
    "objects.crate.file=crate.dof\nobjects.crate.movable=1\nobjects.crate.type=1\n"
    "objects.crate.group=4\nobjects.crate.offset_dyn.x=2\nobjects.crate.offset_dyn.y=3\n"
    "objects.crate.shape=0\nobjects.crate.size_phys.x=1\nobjects.crate.size_phys.y=1\n"
    "objects.crate.size_phys.z=1\nobjects.crate.mass=10\nobjects.crate.freeze=0\n"
    "objects.crate.uniqueid=5\n";

}  // namespace

TEST_F(MovableTrack, ABoxFallsRestsAndResetRestoresIt) {
  TrackMessages log;
  ASSERT_TRUE(Load(std::string(kGround) + kCrate));
  ASSERT_EQ(List()->GetCount(), 1);
  auto* crate = Object<RAnimatedPhy>("crate");
  ASSERT_NE(crate, nullptr);
  ASSERT_NE(crate->body, nullptr);
  // Moved to its box centre: the object's origin is half a metre above the given point.
  EXPECT_NEAR(crate->position.y, 3.5f, 1e-5f);
  EXPECT_NEAR(crate->centre.y, 0.5f, 1e-5f);
  EXPECT_EQ(crate->group, 4);
  EXPECT_EQ(track->GetNodeCount(), 3);
  EXPECT_EQ(track->GetNode(2)->movable, crate);

  Run(250);  // 4 s: fallen 3 m and settled on the ground
  crate->body->Sync(0);
  EXPECT_NEAR(crate->body->position.y, 0.5f, 0.02f);
  EXPECT_NEAR(crate->body->position.x, 2, 1);  // it may slide a little as it lands
  EXPECT_LT(crate->body->velocity.Length(), 0.05f);
  // The model follows the body.
  const DMatrix4& m = crate->model->GetTransform()->matrix;
  EXPECT_NEAR(m.m[13], crate->body->position.y, 1e-4f);

  // A reset of its group puts it back at the start, at rest, awake as configured.
  List()->Command("4 reset");
  crate->body->Sync(0);
  EXPECT_NEAR(crate->body->position.y, 3.5f, 1e-4f);
  EXPECT_LT(crate->body->velocity.Length(), 1e-5f);
  EXPECT_EQ(crate->body->GetKitBody()->GetFreezeState(), 0);
  EXPECT_NEAR(crate->model->GetTransform()->matrix.m[13], 3.5f, 1e-4f);
  EXPECT_EQ(log.Count("can't load"), 0);
}

TEST_F(MovableTrack, KindsShapesAndFailures) {
  TrackMessages log;
  const std::string geometry =
      std::string(kGround) +
      // No type: a placeholder in the editor, one convex-hull body in the simulator.
      "objects.plain.file=crate.dof\nobjects.plain.flags=1024\n"
      // A sphere and a shape-less body.
      "objects.ball.file=crate.dof\nobjects.ball.flags=1024\nobjects.ball.type=1\n"
      "objects.ball.shape=1\nobjects.ball.size_phys.x=0.3\nobjects.ball.size_phys.y=0.3\n"
      "objects.ball.size_phys.z=0.3\n"
      "objects.none.file=crate.dof\nobjects.none.flags=1024\nobjects.none.type=1\n"
      "objects.none.shape=3\n"
      // A box shape without its size keys is a hull of the model.
      "objects.boxless.file=crate.dof\nobjects.boxless.flags=1024\nobjects.boxless.type=1\n"
      "objects.boxless.shape=0\n"
      // Skeletal animation needs a model of one mesh.
      "objects.two.file=two.dof\nobjects.two.flags=1024\nobjects.two.type=4\n"
      "objects.odd.file=crate.dof\nobjects.odd.flags=1024\nobjects.odd.type=3\n";
  ASSERT_TRUE(Load(geometry));
  EXPECT_EQ(List()->GetCount(), 3);
  EXPECT_EQ(Object<RAnimatedPhy>("plain")->body->shape, PRigidBody::SHAPE_HULL);
  EXPECT_EQ(Object<RAnimatedPhy>("boxless")->body->shape, PRigidBody::SHAPE_HULL);
  // The name is the model's file name, so both crates answer to "crate"; the first is "plain".
  EXPECT_EQ(List()->FindByName("crate"), 0);
  EXPECT_EQ(log.Count("LoadMovableBodyPhy failed for objects.none"), 1);
  EXPECT_EQ(log.Count("LoadMovableBodyAniBone failed for objects.two"), 1);
  EXPECT_EQ(log.Count("RTrack: can't load"), 3);

  ASSERT_TRUE(Load("", true));
  EXPECT_EQ(List()->Get(0)->GetType(), RAnimated::TYPE_VOID);
  EXPECT_EQ(log.Count("LoadMovableBodyVoid"), 0);
}

TEST_F(MovableTrack, AnimationCommandsAndSteps) {
  ASSERT_TRUE(Load(std::string(kGround) +
                   "objects.arm.file=arm.dof\nobjects.arm.flags=1024\nobjects.arm.type=4\n"
                   "objects.arm.group=2\nobjects.arm.trans_movable_to_zero=0\n"));
  auto* arm = Object<RAnimatedAniBone>("arm");
  ASSERT_NE(arm, nullptr);
  ASSERT_NE(arm->GetMixer(), nullptr);
  ASSERT_EQ(arm->animation->GetSequenceCount(), 3);
  const struct {
    const char* command;
    int entries;
    bool playing;
  } steps[] = {
      {"playloop 0", 1, true},  // "play" is in it too; the loop wins
      {"playloop 7", 0, true},  // stopped, nothing played, still playing
      {"play 2", 1, true},
      {"play 1 ", 0, true},  // a tail that is not all digits
      {"dance", 0, true},
      {"stop", 0, false},
      {"play", 0, true},
  };
  for (const auto& s : steps) {
    List()->Command((std::string("2 ") + s.command).c_str());
    EXPECT_EQ(arm->GetMixer()->GetEntryCount(), s.entries) << s.command;
    EXPECT_EQ(arm->IsPlaying(), s.playing) << s.command;
  }
  // A reset plays the first clip from its start; the update advances it by the frame's time and
  // poses the lower bone.
  List()->ResetGroup(2);
  ASSERT_GE(arm->GetMixer()->GetEntryCount(), 1);
  DMatrix4 rest = arm->skeleton->FindBone("lower")->world;
  int dt = 500;
  arm->Update(&dt);
  EXPECT_NEAR(arm->GetMixer()->GetEntry(0)->clock, 0.5f, 1e-5f);
  const DMatrix4& posed = arm->skeleton->FindBone("lower")->world;
  // Half way through the swing: 45 degrees about z.
  EXPECT_NEAR(posed.Get(0, 0), std::cos(0.7853982f), 0.02f);
  EXPECT_NEAR(rest.Get(0, 0), 1, 1e-5f);
  // The skin follows: the far end of the arm has come off the x axis.
  const float* v = arm->model->GetGeodeNode()->GetGeode()->GetGeob(0)->GetVertices();
  EXPECT_GT(std::fabs(v[3 * 1 + 1]), 0.3f);
}

TEST_F(MovableTrack, BoneBodiesDriveTheirBones) {
  TrackMessages log;
  const std::string arm =
      "objects.arm.file=arm.dof\nobjects.arm.flags=1024\nobjects.arm.type=2\n"
      "objects.arm.trans_movable_to_zero=0\nobjects.arm.offset_dyn.y=5\n"
      "objects.arm.bonecount=5\n"
      "objects.arm.bone0.bonename=upper\nobjects.arm.bone0.shape=0\n"
      "objects.arm.bone0.size_phys.x=1\nobjects.arm.bone0.size_phys.y=0.2\n"
      "objects.arm.bone0.size_phys.z=0.2\nobjects.arm.bone0.uniqueid=30\n"
      "objects.arm.bone0.joint.parentid=1000\n"
      "objects.arm.bone1.bonename=lower\nobjects.arm.bone1.shape=0\n"
      "objects.arm.bone1.size_phys.x=1\nobjects.arm.bone1.size_phys.y=0.2\n"
      "objects.arm.bone1.size_phys.z=0.2\nobjects.arm.bone1.uniqueid=31\n"
      "objects.arm.bone1.joint.parentbonename=upper\n";
  ASSERT_TRUE(Load(std::string(kGround) + arm));
  auto* bones = Object<RAnimatedPhyBone>("arm");
  ASSERT_NE(bones, nullptr);
  EXPECT_EQ(bones->GetCount(), 2);  // bone groups 2 to 4 do not exist
  PRigidBody* lower = bones->FindBoneBody("lower");
  PRigidBody* upper = bones->FindBoneBody("upper");
  // Each body sits at the middle of its bone; lower is jointed to upper, upper to the world.
  EXPECT_NEAR(lower->restPosition.x, 1.5f, 1e-4f);
  EXPECT_NEAR(lower->restPosition.y, 5, 1e-4f);
  EXPECT_EQ(lower->jointParentId, 30);
  EXPECT_EQ(lower->jointParent, upper);
  EXPECT_NE(lower->joint, nullptr);
  EXPECT_NE(upper->joint, nullptr);

  // At rest the bones stay where the skeleton has them.
  int dt = 0;
  bones->Update(&dt);
  EXPECT_NEAR(bones->skeleton->FindBone("lower")->world.m[12], 1, 1e-4f);
  // A body moved drags its bone (in the object's frame) with it.
  lower->SetPosition(lower->restPosition + DVector3(0, 1, 0));
  bones->Update(&dt);
  EXPECT_NEAR(bones->skeleton->FindBone("lower")->world.m[13], 1, 1e-4f);
  EXPECT_EQ(log.Count("failed"), 0);
}

TEST_F(MovableTrack, SavedGeometryLoadsToTheSameObjectsAndKeys) {
  const std::string geometry =
      std::string(kGround) + kCrate +
      "objects.gate.file=two2.dof\nobjects.gate.flags=1024\nobjects.gate.type=1\n"
      "objects.gate.rot_dyn.y=0.6\nobjects.gate.rot_dyn.w=0.8\nobjects.gate.offset_dyn.x=-3\n"
      "objects.gate.shape=0\nobjects.gate.size_phys.x=2\nobjects.gate.size_phys.y=0.2\n"
      "objects.gate.size_phys.z=0.2\nobjects.gate.offset_phys.y=0.1\nobjects.gate.uniqueid=7\n"
      "objects.gate.joint.pivot.x=-1\nobjects.gate.joint.parentid=1000\n"
      "objects.gate.joint.limit1a=30\n"
      "objects.arm.file=arm.dof\nobjects.arm.flags=1024\nobjects.arm.type=2\n"
      "objects.arm.offset_dyn.z=4\nobjects.arm.bonecount=2\n"
      "objects.arm.bone0.bonename=upper\nobjects.arm.bone0.shape=1\n"
      "objects.arm.bone0.size_phys.x=0.3\nobjects.arm.bone0.size_phys.y=0.3\n"
      "objects.arm.bone0.size_phys.z=0.3\nobjects.arm.bone0.uniqueid=40\n"
      "objects.arm.bone1.bonename=lower\nobjects.arm.bone1.shape=0\n"
      "objects.arm.bone1.size_phys.x=1\nobjects.arm.bone1.size_phys.y=0.2\n"
      "objects.arm.bone1.size_phys.z=0.2\nobjects.arm.bone1.uniqueid=41\n"
      "objects.arm.bone1.joint.parentbonename=upper\n";
  ASSERT_TRUE(Load(geometry, true));
  ASSERT_EQ(List()->GetCount(), 3);
  ASSERT_TRUE(track->Save());
  const std::string first = TempDir::ReadFile(folder + "/geometry.ini");
  {
    QInfo saved((folder + "/geometry.ini").c_str());
    EXPECT_EQ(saved.GetInt("objects.crate.type", -1), 1);
    EXPECT_EQ(saved.GetInt("objects.crate.trans_movable_to_zero", -1), 1);
    EXPECT_FLOAT_EQ(saved.GetFloat("objects.crate.offset_dyn.y", 0), 3);  // minus the centre
    EXPECT_EQ(saved.GetInt("objects.crate.group", -1), 4);
    EXPECT_EQ(saved.GetInt("objects.gate.joint.parentid", 0), 1000);
    EXPECT_FLOAT_EQ(saved.GetFloat("objects.gate.joint.limit1a", 0), 30);
    EXPECT_FLOAT_EQ(saved.GetFloat("objects.gate.offset_phys.y", 0), 0.1f);
    EXPECT_EQ(saved.GetInt("objects.arm.bonecount", 0), 2);
    EXPECT_STREQ(saved.GetStringStatic("objects.arm.bone1.joint.parentbonename", ""), "upper");
    EXPECT_FALSE(saved.PathExists("objects.arm.bone1.joint.parentid"));
    EXPECT_EQ(saved.GetInt("objects.arm.bone0.shape", -1), 1);
    EXPECT_EQ(saved.GetInt("objects.ground.flags", 0), 6);
  }
  auto snapshot = [&]() {
    std::string s;
    RMovableIterator it(List());
    for (int i = 0; i < List()->GetCount(); i++) {
      const RAnimated* o = List()->Get(i);
      char line[200];
      std::snprintf(line, sizeof line, "%s %d %d %.4f %.4f %.4f %.4f|", o->name.cstr(),
                    o->GetType(), o->group, double(o->position.x), double(o->position.y),
                    double(o->position.z), double(o->rotation.y));
      s += line;
    }
    while (PRigidBody* b = it.Next(1)) {
      char line[200];
      std::snprintf(line, sizeof line, "%d %d %.3f %.3f %.3f %d %d %s|", b->uniqueId, b->shape,
                    double(b->mass), double(b->size.x), double(b->restPosition.x),
                    b->jointParentId, b->freeze, b->joint ? "joint" : "-");
      s += line;
    }
    return s;
  };
  const std::string before = snapshot();
  ASSERT_TRUE(Load("", true));
  EXPECT_EQ(snapshot(), before);
  ASSERT_TRUE(track->Save());
  EXPECT_EQ(TempDir::ReadFile(folder + "/geometry.ini"), first);
}
