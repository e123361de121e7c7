// The editor in process on the demo track: its start from pelvo.ini, the mode framework driven
// by key events through the application's queue, the index and value dialogs (answered by the
// test), modes F1 and F2 changing the track, the transform kept across runs, and a save that
// cannot be written.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/pelvo/pecamera.h"
#include "apps/pelvo/peditor.h"
#include "apps/pelvo/tests/editortest.h"
#include "naxo/app/qapp.h"
#include "naxo/app/qcheck.h"
#include "naxo/app/qcombo.h"
#include "naxo/app/qlistbox.h"
#include "naxo/app/qspinner.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qglcontext.h"
#include "naxo/app/qradio.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qxwindow.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qsystem.h"
#include "physics/ptimeline.h"
#include "platform/sound/snddevice.h"
#include "sim/present/qsamplesetup.h"
#include "sim/race/rmanager.h"
#include "physics/pnewtonworld.h"
#include "sim/race/rmodel.h"
#include "physics/prigidbody.h"
#include "sim/track/ranimated.h"
#include "sim/track/rmovablebodylist.h"
#include "sim/track/rsplinerep.h"
#include "sim/track/rtrackaudio.h"
#include "sim/track/rtrackcam.h"
#include "sim/track/rtracknode.h"
#include "sim/track/rtrackvrml.h"
#include "sim/track/rtriggerline.h"
#include "testsupport/dglobalstate.h"
#include "testsupport/tempdir.h"
#include "world/worldrenderer.h"
#include "world/worldscene.h"
#include "zq/camera/danimatedcamera.h"
#include "zq/camera/dcamerakey.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"
#include "zq/shader/dshadowvolume.h"
#include "zq/shader/dworld.h"
#include "world/worldgeodenode.h"
#include "zq/anim/dskeleton.h"
#include "world/worldtransformationnode.h"

namespace fs = std::filesystem;

namespace {


// Files of this process may not grow past the limit while it lives (a full disk); writes past
// it fail instead of raising the signal. The old limit and signal action come back after.
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old);
    previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~ScopedFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
  }
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

 private:
  rlimit old{};
  void (*previous)(int) = SIG_DFL;
};

class EditorGL : public ::testing::Test {
 protected:
  void SetUp() override {
    CopyEditorDemoData();
    Answers().clear();
    Prompts().clear();
    Messages().clear();
    SetEditorDialogHooks(Answer, Message);
  }
  void Start(const std::string& pelvoIni) {
    app = StartTestEditor(pelvoIni);
    ASSERT_NE(app, nullptr);
  }
  void TearDown() override {
    if (app) {
      exitFunc();
      delete app;
    }
    ResetEditor();
    SetEditorDialogHooks(nullptr, nullptr);
    SetEditorConfirmHook(nullptr);
  }
  void Press(int code, bool down) {
    QEvent e;
    e.type = down ? QEVENT_KEY_PRESS : QEVENT_KEY_RELEASE;
    e.code = code;
    QEventPush(&e);
    while (QEventPending())
      app->ProcessEvent();
  }
  void Key(int code) {
    Press(code, true);
    Press(code, false);
  }
  int RadiosOn() const {
    int on = 0;
    for (const auto& r : Editor().radios)
      on += r && r->IsOn();
    return on;
  }

  DGlobalState global;
  TempDir dir;
  QApp* app = nullptr;
};

const char* const kAutoLoad =
    "resolution\n{\n  width=1000\n  height=660\n}\ntrack\n{\n  lasttrack=tovik_ring\n}\n"
    "settings\n{\n  auto_load=1\n  transform=489 30 -2.5 90 0 0 50\n}\n";

}  // namespace

TEST_F(EditorGL, ModeKeysSetExactlyOneModeAndTheTransformIsKeptAtExit) {
  Start(kAutoLoad);
  ASSERT_NE(EditorTrack(), nullptr);
  EXPECT_EQ(EditorTrack()->GetGridPosCount(), 50);
  EXPECT_EQ(Editor().camera->transform[0], 489.0f);
  EXPECT_EQ(Editor().camera->fov, 50.0f);
  for (int m = 6; m >= 0; m--) {
    Key(0x70 + m);
    EXPECT_EQ(Editor().mode, m);
    EXPECT_EQ(RadiosOn(), 1);
    EXPECT_TRUE(Editor().radios[m]->IsOn());
  }
  Key(0x4D);
  EXPECT_EQ(Editor().mode, 1);
  Key(0x76);
  Key(0x4D);  // from F7 round to F1
  EXPECT_EQ(Editor().mode, 0);
  Press(16, true);  // Shift: with a modifier it is not the mode key
  Key(0x4D);
  Press(16, false);
  EXPECT_EQ(Editor().mode, 0);
  Key(0x71);
  Editor().camera->transform[1] = 42.5f;
  exitFunc();
  delete app;
  app = nullptr;
  QInfo kept("pelvo.ini");
  qstring transform;
  kept.GetString("settings.transform", &transform, "");
  EXPECT_STREQ(transform.cstr(), "489.000000 42.500000 -2.500000 90.000000 0.000000 0.000000 50.000000");
  EXPECT_EQ(kept.GetInt("settings.mode", -1), 1);
}

// F9 cycles the renderer's stencil shadow modes; the first mode builds the
// track models' volumes into the scene's world, a reload builds them anew.
TEST_F(EditorGL, F9CyclesTheStencilShadowsOverTheTracksVolumes) {
  Start(kAutoLoad);
  ASSERT_NE(EditorTrack(), nullptr);
  WorldScene* scene = Editor().manager->GetWorldScene();
  WorldRenderer* renderer = scene->GetRenderer();
  int models = 0;
  for (int i = 0; i < EditorTrack()->GetNodeCount(); i++)
    models += EditorTrack()->GetNode(i) && EditorTrack()->GetNode(i)->model ? 1 : 0;
  ASSERT_GT(models, 0);
  EXPECT_EQ(scene->GetWorld()->GetShadowVolumeCount(), 0);
  for (int mode : {1, 2, 3, 4, 0, 1}) {
    Key(0x78);
    EXPECT_EQ(renderer->GetStencilShadowMode(), mode);
    EXPECT_EQ(Editor().shadowMode, mode);
    EXPECT_EQ(scene->GetWorld()->GetShadowVolumeCount(), models) << mode;
  }
  const DShadowVolume* first = scene->GetWorld()->GetShadowVolume(0);
  ASSERT_NE(first, nullptr);
  EXPECT_GT(first->GetQuadCount() + first->GetFrontCapTriangles(), 0);
  ASSERT_TRUE(LoadModels());
  EXPECT_EQ(scene->GetWorld()->GetShadowVolumeCount(), models);
  EXPECT_EQ(static_cast<int>(Editor().shadowVolumes.size()), models);
}

TEST_F(EditorGL, IndexDialogAndTheGridModeTables) {
  Start(kAutoLoad);
  RTrackVRML* t = EditorTrack();
  ASSERT_NE(t, nullptr);
  PEditor& e = Editor();
  e.pickStart = DVector3(1, 2, 3);
  e.pickEnd = DVector3(4, 5, 6);
  // An out-of-range answer is refused with its message and asked again. With all 50 places
  // taken the index is offered as 49, so "new" overwrites place 49.
  Answers() = {"60", "", "<cancel>"};
  DeclareGridPos();
  EXPECT_EQ(Messages(), std::vector<std::string>{"Error/Value out of range."});
  EXPECT_EQ(Prompts()[0], "Enter an index|Select grid position index (0..48) (empty=new)|");
  EXPECT_EQ(t->GetGridPosCount(), 50);
  EXPECT_EQ(t->GetGridPos(49).to.z, 6.0f);
  DeclareGridPos();  // cancelled
  EXPECT_EQ(t->GetGridPosCount(), 50);
  // Timelines: an existing index is replaced, the count stays.
  const int lines = t->GetTimeLineCount();
  Answers() = {"1"};
  DeclareTimeline();
  EXPECT_EQ(t->GetTimeLineCount(), lines);
  EXPECT_EQ(t->GetTimeLine(1)->from.x, 1.0f);
  // Pit lines by number; a trigger needs a command that the track would run.
  DeclarePitline(3);
  EXPECT_EQ(t->GetPitLine(3)->to.y, 5.0f);
  Messages().clear();
  const int triggers = t->GetTriggerLineCount();
  Answers() = {"", "run ../../etc/passwd", "show tovik_ring"};
  DeclareTriggerline();
  DeclareTriggerline();
  DeclareTriggerline();
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "Error/Empty trigger not allowed",
                            "Error/The command names a path outside the data folders."}));
  ASSERT_EQ(t->GetTriggerLineCount(), triggers + 1);
  EXPECT_STREQ(t->GetTriggerLine(triggers)->command.cstr(), "show tovik_ring");
  // With no places at all the prompt says so and an empty answer makes place 0.
  Prompts().clear();
  EXPECT_EQ(AskIndex("Select pit position index", 0, -1), -1);
  EXPECT_EQ(Prompts()[0], "Enter an index|Select pit position index (none existing yet)|");
}

TEST_F(EditorGL, TrackCamerasTakeTheCameraTheRadiusExpressionAndClampedAngles) {
  Start(kAutoLoad);
  RTrackVRML* t = EditorTrack();
  ASSERT_NE(t, nullptr);
  SetMode(1);
  const int cams = t->GetTrackCamCount();
  Editor().pickStart = DVector3(7, 8, 9);
  Answers() = {""};
  DeclareCamera(true);
  ASSERT_EQ(t->GetTrackCamCount(), cams + 1);
  RTrackCam* c = t->GetTrackCam(cams);
  EXPECT_EQ(Editor().currentCamera, cams);
  EXPECT_EQ(c->pos.x, 489.0f);
  EXPECT_EQ(c->pos2.z, 9.0f);
  EXPECT_TRUE(c->flags & RTrackCam::FLAG_SELECTED);
  Answers() = {"2*7"};
  EditCamRadius();
  EXPECT_EQ(c->radius, 14.0f);
  Answers() = {"500", "0", "-3"};
  EditCamAngles();
  EXPECT_EQ(c->zoomEdge, 180.0f);
  EXPECT_EQ(c->zoomClose, 1.0f);
  EXPECT_EQ(c->zoomFar, 1.0f);
  Answers() = {"45", "<cancel>"};
  EditCamAngles();
  EXPECT_EQ(c->zoomEdge, 45.0f);
  EXPECT_EQ(c->zoomClose, 1.0f);
  // PgUp and PgDn walk the cameras; the mark follows.
  Key(0x21);
  EXPECT_EQ(Editor().currentCamera, cams - 1);
  EXPECT_FALSE(c->flags & RTrackCam::FLAG_SELECTED);
  Editor().currentCamera = -1;
  Messages().clear();
  DefineDolly();
  EXPECT_EQ(Messages(), std::vector<std::string>{"Error/No camera selected"});
}

TEST_F(EditorGL, ASaveThatCannotBeWrittenIsReportedAndTheOldFileStays) {
  Start(kAutoLoad);
  ASSERT_NE(EditorTrack(), nullptr);
  const std::string special = dir.File("data/tracks/tovik_ring/special.ini");
  const std::string before = TempDir::ReadFile(special);
  Editor().pickStart = DVector3(1, 2, 3);
  Answers() = {"3"};
  DeclareGridPos();
  bool saved = true;
  {
    ScopedFileSizeLimit limit(100);
    saved = SaveTrack();
  }
  EXPECT_FALSE(saved);
  EXPECT_EQ(Messages().back(), "Error/Can't save track!");
  EXPECT_EQ(TempDir::ReadFile(special), before);
  EXPECT_TRUE(SaveTrack());
  EXPECT_EQ(Messages().back(), "Notice/Track saved");
  QInfo after(special.c_str());
  EXPECT_EQ(after.GetFloat("grid.pos3.from.x", 0), 1.0f);
}

TEST_F(EditorGL, WithoutATrackTheViewIsRedAndOnlyWidgetsAct) {
  Start("track\n{\n  lasttrack=no_such_track\n}\nsettings\n{\n  auto_load=1\n}\n");
  EXPECT_EQ(EditorTrack(), nullptr);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Error/Can't load track!"});
  QEvent e;
  e.type = QEVENT_KEY_PRESS;
  e.code = 0x4D;
  EXPECT_FALSE(eventFunc(&e));
  EXPECT_EQ(Editor().mode, 0);
  RenderFrame();
  // A name that is not one folder is refused before it reaches pelvo.ini.
  Messages().clear();
  EXPECT_FALSE(SelectTrackDialog("../tovik_ring"));
  QInfo kept("pelvo.ini");
  qstring last;
  kept.GetString("track.lasttrack", &last, "");
  EXPECT_STREQ(last.cstr(), "no_such_track");
}

// Modes F3 to F6.

namespace {

// Every corner of every mesh of every node of the loaded track.
bool IsMeshVertex(const DVector3& p) {
  RTrackVRML* t = EditorTrack();
  for (int i = 0; i < t->GetNodeCount(); i++) {
    const RTrackNode* n = t->GetNode(i);
    if (!n || !n->model) continue;
    for (int g = 0; g < n->model->GetGeobCount(); g++) {
      const DGeob* geob = n->model->GetGeob(g);
      const float* v = geob->GetVertices();
      for (int k = 0; v && k < geob->GetVertexCount(); k++)
        if (DVector3(v[k * 3], v[k * 3 + 1], v[k * 3 + 2]) == p) return true;
    }
  }
  return false;
}

// The corner of the first node's first mesh nearest p: where a snapped pick near p lands.
DVector3 NearestRoadVertex(const DVector3& p) {
  const DGeob* geob = EditorTrack()->GetNode(0)->model->GetGeob(0);
  const float* v = geob->GetVertices();
  DVector3 best = p;
  float bestD = 1e30f;
  for (int k = 0; k < geob->GetVertexCount(); k++) {
    const DVector3 q(v[k * 3], v[k * 3 + 1], v[k * 3 + 2]);
    if (q.SquaredDistance(p) < bestD) {
      bestD = q.SquaredDistance(p);
      best = q;
    }
  }
  return best;
}

}  // namespace

TEST_F(EditorGL, TheSplineSearchFollowsTheRoadRoundTheRingAndTheSaveLoadsBack) {
  Start(kAutoLoad);
  RTrackVRML* t = EditorTrack();
  ASSERT_NE(t, nullptr);
  RSplineRep& s = t->GetSplines();
  const float demoLength = s.GetTrackLength();
  const RSplineLine demo = *s.GetLine(0);
  while (s.GetLineCount() > 0)
    s.RemoveLastLine();
  SetMode(4);
  // The pick line across line 0, its ends on the road's corners there.
  Editor().pickStart = NearestRoadVertex(demo.cp0);
  Editor().pickEnd = NearestRoadVertex(demo.cp1);
  const DVector3 start = Editor().pickStart;
  EXPECT_LT(start.Distance(demo.cp0), 1.0f);
  ASSERT_TRUE(FullAutoSplines());
  ASSERT_GT(s.GetLineCount(), 100);
  s.Rebuild();
  float worstGap = 0;
  for (int i = 0; i < s.GetLineCount(); i++) {
    const RSplineLine* l = s.GetLine(i);
    EXPECT_TRUE(IsMeshVertex(l->cp0) && IsMeshVertex(l->cp1)) << i;
    if (i > 0) worstGap = std::max(worstGap, l->cp0.Distance(s.GetLine(i - 1)->cp0));
  }
  EXPECT_LT(worstGap, 20.0f);
  // Closed: the last line is back beside the first.
  EXPECT_LT(s.GetLine(s.GetLineCount() - 1)->cp0.Distance(start), 20.0f);
  EXPECT_NEAR(s.GetTrackLength(), demoLength, demoLength * 0.02f);
  const int lines = s.GetLineCount();
  ASSERT_TRUE(SaveTrack());
  QInfo saved(dir.File("data/tracks/tovik_ring/spline.ini").c_str());
  RSplineRep back;
  ASSERT_TRUE(back.Load(&saved));
  EXPECT_EQ(back.GetLineCount(), lines);
  // A pick line that cannot move any more ends a search instead of repeating its line.
  Editor().pickStart = Editor().pickEnd = DVector3(1e6f, 0, 1e6f);
  EXPECT_FALSE(FindNextCrossSection(true));
  // Rolling by one twice on three lines makes the old third line the first.
  while (s.GetLineCount() > 3)
    s.RemoveLastLine();
  const DVector3 third = s.GetLine(2)->cp0;
  RollSplines(1, false);
  RollSplines(1, false);
  EXPECT_EQ(s.GetLine(0)->cp0, third);
}

TEST_F(EditorGL, KeyframesReplaceShiftWrapRefuseTheLastDeleteAndRoundTrip) {
  Start(kAutoLoad);
  RTrackVRML* t = EditorTrack();
  ASSERT_NE(t, nullptr);
  SetMode(2);
  RSplineRep& s = t->GetSplines();
  const int n = s.GetLineCount();
  ASSERT_GT(n, 10);
  // Without a spline line the edit is refused with its message.
  Editor().currentSpline = -1;
  SetKeyframe();
  EXPECT_EQ(Messages().back(), "Error/Please select a spline first");
  DAnimatedCamera* path = t->GetTrackCam(Editor().currentCamera)->GetPath();
  const int keys = path->GetKeyFrameCount();
  Editor().currentSpline = 5;
  SetKeyframe();
  Editor().camera->transform[0] = 123;
  SetKeyframe();  // the same line: replaced
  ASSERT_EQ(path->GetKeyFrameCount(), keys + 1);
  const int k = path->FindKeyFrame(s.GetLine(5)->distance);
  ASSERT_GE(k, 0);
  EXPECT_EQ(path->GetKeyFrame(k)->x, 123.0f);
  // Shifting wraps at both ends of the line list.
  Editor().currentSpline = 0;
  SetKeyframe();
  Editor().selectedKeyframe = path->FindKeyFrame(s.GetLine(0)->distance);
  ShiftKeyframePrev();
  EXPECT_EQ(Editor().currentSpline, n - 1);
  Editor().selectedKeyframe = path->FindKeyFrame(s.GetLine(n - 1)->distance);
  ASSERT_GE(Editor().selectedKeyframe, 0);
  ShiftKeyframeNext();
  EXPECT_EQ(Editor().currentSpline, 0);
  EXPECT_GE(path->FindKeyFrame(s.GetLine(0)->distance), 0);
  // Deleting down to one keyframe, then the last one is refused.
  while (path->GetKeyFrameCount() > 1) {
    Editor().selectedKeyframe = 0;
    DeleteKeyframe();
  }
  Messages().clear();
  DeleteKeyframe();
  EXPECT_EQ(Messages(), std::vector<std::string>{
                            "Error/No keyframes would be left; delete the camera instead."});
  Editor().currentSpline = 7;
  SetKeyframe();
  const int cam = Editor().currentCamera;
  ASSERT_TRUE(SaveTrack());
  LoadModels();
  ASSERT_NE(EditorTrack(), nullptr);
  DAnimatedCamera* back = EditorTrack()->GetTrackCam(cam)->GetPath();
  ASSERT_EQ(back->GetKeyFrameCount(), 2);
  EXPECT_EQ(back->GetKeyFrame(1)->t, EditorTrack()->GetSplines().GetLine(7)->distance);
  // A path of 222.22 m is shown in 10 s (80 km/h).
  EXPECT_NEAR(KeyframePreviewDuration(222.22f), 10000, 1);
}

TEST_F(EditorGL, ModelFlagsToggleCopyPersistAndTheReportDescribesTheModel) {
  Start(kAutoLoad);
  RTrackVRML* t = EditorTrack();
  ASSERT_NE(t, nullptr);
  SetMode(3);
  // A pick straight down on the start straight selects the road's node.
  Editor().camera->transform[1] = 30;
  RenderFrame();
  DVector3 hit;
  const float* c = Editor().camera->transform;
  Pick(15 + 256, 660 - 32 - 256, DVector3(c[0], c[1], c[2]), &hit);
  ASSERT_GE(Editor().selectedNode, 0);
  RTrackNode* node = t->GetNode(Editor().selectedNode);
  EXPECT_STREQ(node->name.cstr(), "road");
  const int flags = node->flags;
  const std::uint32_t mesh = node->model->GetGeob(0)->GetFlags();
  ToggleNodeFlag(256);
  EXPECT_TRUE(node->model->GetGeob(0)->GetFlags() & 4);
  ToggleNodeFlag(256);
  EXPECT_EQ(node->flags, flags);
  EXPECT_EQ(node->model->GetGeob(0)->GetFlags(), mesh);
  Key(0x59);  // Y: Sky
  EXPECT_EQ(node->flags, flags ^ 1);
  Answers() = {"*"};
  EXPECT_EQ(CopyFlagsToGroup(), t->GetNodeCount());
  EXPECT_EQ(Messages().back(), "Notice/" + std::to_string(t->GetNodeCount()) + " objects matched.");
  ASSERT_TRUE(SaveTrack());
  QInfo geometry(dir.File("data/tracks/tovik_ring/geometry.ini").c_str());
  EXPECT_EQ(geometry.GetInt("objects.verges.flags", 0), flags ^ 1);
  // PgUp at node 0 stays, End goes to the last node.
  Key(0x24);
  Key(0x21);
  EXPECT_EQ(Editor().selectedNode, 0);
  Key(0x23);
  EXPECT_EQ(Editor().selectedNode, t->GetNodeCount() - 1);
  Key(0x24);
  ASSERT_TRUE(WriteModelReport(dir.File("report.txt").c_str()));
  const std::string report = TempDir::ReadFile(dir.File("report.txt"));
  const DGeob* g = t->GetNode(0)->model->GetGeob(0);
  EXPECT_EQ(report.rfind("Number of triangles/polygons: " + std::to_string(g->GetIndexCount() / 3) +
                             "\nSize              : X ",
                         0),
            0u)
      << report;
  EXPECT_NE(report.find("========== 1 geobs =============\n\nGeob 0 ("), std::string::npos);
  EXPECT_NE(report.find("  Normals present      : YES\n"), std::string::npos);
  EXPECT_NE(report.find(" materials =============\n\nMaterial 0 ('asphalt')\n"), std::string::npos)
      << report;
}

TEST_F(EditorGL, ASoundSourceIsSavedWithItsPlainNameAndHeardOnlyInsideItsRadius) {
  Start(kAutoLoad);
  RTrackVRML* t = EditorTrack();
  ASSERT_NE(t, nullptr);
  SetMode(5);
  const int sources = t->GetTrackAudioCount();
  Editor().pickStart = DVector3(489, 2, -2.5f);
  Answers() = {"../../secret.wav"};
  CreateAudioSource(1);
  EXPECT_EQ(t->GetTrackAudioCount(), sources);
  Answers() = {"birds.wav", ""};
  CreateAudioSource(1);
  ASSERT_EQ(t->GetTrackAudioCount(), sources + 1);
  RTrackAudio* a = t->GetTrackAudio(sources);
  EXPECT_EQ(a->position.x, 489.0f);
  EXPECT_EQ(a->radius, 30.0f);
  EXPECT_TRUE(a->flags & RTrackAudio::SELECTED);
  Answers() = {"12"};
  EditAudioRadius();
  ASSERT_TRUE(SaveTrack());
  QInfo special(dir.File("data/tracks/tovik_ring/special.ini").c_str());
  qstring sample;
  special.GetString(("audio.source" + std::to_string(sources) + ".sample").c_str(), &sample, "");
  EXPECT_STREQ(sample.cstr(), "birds.wav");
  EXPECT_FLOAT_EQ(special.GetFloat(("audio.source" + std::to_string(sources) + ".radius").c_str(), 0),
                  12.0f);
  EXPECT_GT(a->VolumeAt(DVector3(489, 2, 5)), 0.0f);
  EXPECT_EQ(a->VolumeAt(DVector3(489, 2, 20)), 0.0f);
  // A stored name that points out of the track's folders is not followed at load.
  special.SetString(("audio.source" + std::to_string(sources) + ".sample").c_str(), "../x.wav");
  special.Write();
  LoadModels();
  ASSERT_NE(EditorTrack(), nullptr);
  EXPECT_EQ(EditorTrack()->GetTrackAudioCount(), sources);
}

TEST_F(EditorGL, ASoundSourceIsHeardInsideItsRadiusAndSilentOutsideOnTheLoopbackDevice) {
  QSampleRelease();  // an editor run before with sound off set the sound system up without it
  SndDevice::SetLoopbackOverride(true, 44100);
  TempDir::WriteFile("tovik.ini", "audio\n{\n  enable=1\n}\n");
  std::system(("sox -q -n -r 44100 -b 16 -c 1 '" + dir.File("data/tracks/tovik_ring/hum.wav") +
               "' synth 2 sine 440 vol 0.5 2>&1")
                  .c_str());
  Start(kAutoLoad);
  RTrackVRML* t = EditorTrack();
  ASSERT_NE(t, nullptr);
  ASSERT_NE(QSampleDevice(), nullptr);
  SetMode(5);
  Editor().pickStart = DVector3(489, 2, -2.5f);
  Answers() = {"hum.wav", ""};
  CreateAudioSource(1);
  const int source = t->GetTrackAudioCount() - 1;
  ASSERT_GE(source, 0);
  auto rms = [&](const DVector3& listener) {
    std::vector<float> mix(4410 * 2);
    // The idle loop hears the track's sounds at the camera.
    Editor().camera->transform[0] = listener.x;
    Editor().camera->transform[1] = listener.y;
    Editor().camera->transform[2] = listener.z;
    for (int k = 0; k < 5; k++) {
      idleFunc();
      QSampleUpdate();
      QSampleDevice()->Render(mix.data(), 4410);
    }
    double sum = 0;
    for (float v : mix)
      sum += static_cast<double>(v) * v;
    return std::sqrt(sum / static_cast<double>(mix.size()));
  };
  EXPECT_GT(rms(DVector3(489, 2, 0)), 0.01);  // 2.5 m away, radius 30
  EXPECT_LT(rms(DVector3(489, 2, 100)), 1e-4);
  exitFunc();
  delete app;
  app = nullptr;
  QSampleRelease();
  SndDevice::SetLoopbackOverride(false);
}

namespace {
int ConfirmOk(const char* title, const char* text) {
  Messages().push_back(std::string("ask ") + title + "/" + text);
  return 1;
}
}  // namespace

// Mode F7 on the demo track: its five objects walked with Page Up and Down, the groups they use,
// models offered from the track folder only, two cones created on the ground at two pick points
// and read by the simulator's loader after a save, a preset written and reused, and a delete
// that clears mode F4's selection before the next mode change.
TEST_F(EditorGL, AnimatedObjectsAreWalkedCreatedSavedAndDeleted) {
  Start(kAutoLoad);
  RTrackVRML* t = EditorTrack();
  ASSERT_NE(t, nullptr);
  RMovableBodyList* list = t->GetMovableBodies();
  ASSERT_EQ(list->GetCount(), 5);
  Key(0x76);
  ASSERT_EQ(Editor().mode, 6);
  EXPECT_EQ(AnimCurrent(), list->Get(0));  // the load selected the first object
  for (int i = 0; i < 8; i++) Key(0x22);
  EXPECT_EQ(AnimCurrentIndex(), 4);
  EXPECT_EQ(AnimCurrent(), list->Get(4));
  for (int i = 0; i < 8; i++) Key(0x21);
  EXPECT_EQ(AnimCurrentIndex(), 0);
  // Groups 0 (always), 1 (cones, barrier) and 2 (flag) are listed, as Group 1 to Group 3.
  for (int g : {0, 1, 2}) EXPECT_FALSE(AnimAddGroup(g, true)) << g;
  // "Add Group" with three items tries group 3: new, reported as Group 4; then 4 as Group 5.
  AnimAddGroupButton();
  EXPECT_EQ(Messages().back(), "Done/Group 4 added.");
  AnimAddGroupButton();
  EXPECT_EQ(Messages().back(), "Done/Group 5 added.");
  EXPECT_FALSE(AnimAddGroup(3, true));

  // Models come from the track folder only.
  EXPECT_FALSE(AnimLoadModel("data/tracks/tovik_ring/cone.txt"));
  EXPECT_FALSE(AnimLoadModel("/elsewhere/nothere.dof"));
  ASSERT_TRUE(AnimLoadModel("/elsewhere/flag.dof"));
  ASSERT_NE(AnimSelectedModel(), nullptr);
  EXPECT_TRUE(AnimSelectedModel()->hasBones);
  EXPECT_EQ(AnimAnimationList(*AnimSelectedModel()), "wave_long, wave");
  ASSERT_TRUE(AnimLoadModel("/elsewhere/cone.dof"));
  EXPECT_FALSE(AnimSelectedModel()->hasBones);
  EXPECT_EQ(AnimSelectedModel()->path, "data/tracks/tovik_ring/cone.dof");
  EXPECT_NE(std::find(Messages().begin(), Messages().end(), "Error/Only .dof files allowed"),
            Messages().end());
  EXPECT_NE(std::find(Messages().begin(), Messages().end(),
                      "Error/Models should be placed in track directory"),
            Messages().end());

  // Two cones at two pick points, standing on them.
  const DVector3 at[2] = {t->GetGridPos(0).from, t->GetGridPos(1).from};
  DVector3 placed[2];
  for (int k = 0; k < 2; k++) {
    const DVector3& p = at[k];
    Editor().pickStart = p;
    Key(0x20);
    ASSERT_NE(AnimCurrent(), nullptr);
    EXPECT_EQ(AnimCurrent()->GetType(), RAnimated::TYPE_VOID);
    const DGeode* g = AnimCurrent()->model->GetGeodeNode()->GetGeode();
    DGeode* geode = const_cast<DGeode*>(g);
    EXPECT_NEAR(AnimCurrent()->position.y + geode->GetBoundingBox().min.y, p.y, 1e-4f);
    EXPECT_NEAR(AnimCurrent()->position.x, p.x, 1e-4f);
    EXPECT_NEAR(AnimCurrent()->model->GetTransform()->matrix.m[13], AnimCurrent()->position.y,
                1e-4f);
    placed[k] = AnimCurrent()->position;
  }
  EXPECT_EQ(list->GetCount(), 7);
  {
    QInfo scratch("temp_pelvo.ini");
    EXPECT_STREQ(scratch.GetStringStatic("objects.cone.file", ""), "cone.dof");
  }
  ASSERT_TRUE(SaveTrack());
  {
    // The simulator's loader reads the saved keys: a placeholder moves as one body there.
    RTrackVRML sim;
    sim.SetName("tovik_ring");
    ASSERT_TRUE(sim.Load());
    ASSERT_EQ(sim.GetMovableBodies()->GetCount(), 7);
    for (int i = 5; i < 7; i++) {
      const RAnimated* o = sim.GetMovableBodies()->Get(i);
      EXPECT_EQ(o->GetType(), RAnimated::TYPE_PHY);
      EXPECT_LT((o->position - placed[i - 5]).Length(), 1e-3f);
    }
  }

  // A preset keeps the current cone's turn; the next cone created takes it.
  AnimShowTransform(AnimCurrent()->position, AnimCurrent()->rotation);
  DQuat turned;
  turned.FromEuler(0, 90, 0);
  AnimShowTransform(AnimCurrent()->position, turned);
  AnimApplyRotation();
  ASSERT_TRUE(AnimSavePreset());
  EXPECT_EQ(AnimPresetPath("cone.dof"), "dofpresets/tovik_ring~cone.ini");
  EXPECT_TRUE(QFileExists("dofpresets/tovik_ring~cone.ini"));
  Editor().pickStart = at[0] + DVector3(0, 0, 3);
  AnimCreate();
  ASSERT_EQ(list->GetCount(), 8);
  EXPECT_NEAR(std::fabs(AnimCurrent()->rotation.y), std::fabs(turned.y), 1e-3f);
  EXPECT_NEAR(AnimCurrent()->position.z, at[0].z + 3, 1e-4f);

  // Deleting the object whose node mode F4 has selected clears that selection.
  SetEditorConfirmHook(ConfirmOk);
  const int nodes = t->GetNodeCount();
  Editor().selectedNode = nodes - 1;
  Key(0x2E);
  EXPECT_EQ(t->GetNodeCount(), nodes - 1);
  EXPECT_EQ(list->GetCount(), 7);
  EXPECT_EQ(Editor().selectedNode, -1);
  EXPECT_EQ(AnimCurrent(), list->Get(0));
  Key(0x73);  // F4, then F7 again: nothing points at the removed node
  Key(0x76);
  EXPECT_EQ(Editor().mode, 6);
}

// The Physics, Joint and Bone Anim. panels on cones and flags created on the demo track.
TEST_F(EditorGL, AnimatedObjectsGetShapesJointsBoneBodiesAndAnimation) {
  Start(kAutoLoad);
  RTrackVRML* t = EditorTrack();
  ASSERT_NE(t, nullptr);
  Key(0x76);
  ASSERT_TRUE(AnimLoadModel("cone.dof"));
  Editor().pickStart = t->GetGridPos(0).from;
  AnimCreate();
  RAnimated* cone = AnimCurrent();
  ASSERT_EQ(cone->GetType(), RAnimated::TYPE_VOID);
  const DBox box = cone->model->GetGeodeNode()->GetGeode()->GetBoundingBox();

  // A plain object becomes one body: a box of the model's size, 10 kg, inertia 0.5.
  AnimCreateShape();
  auto* phy = dynamic_cast<RAnimatedPhy*>(AnimCurrent());
  ASSERT_NE(phy, nullptr);
  PRigidBody* b = phy->body;
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->shape, PRigidBody::SHAPE_BOX);
  EXPECT_NEAR(b->size.x, box.max.x - box.min.x, 1e-4f);
  EXPECT_NEAR(b->size.y, box.max.y - box.min.y, 1e-4f);
  EXPECT_FLOAT_EQ(b->mass, 10);
  for (float i : b->inertia) EXPECT_FLOAT_EQ(i, 0.5f);
  EXPECT_EQ(b->uniqueId, 0);  // the demo's bodies use 10 to 20
  const DVector3 boxSize = b->size;
  AnimShapeField()->SetValue(0, 1);
  AnimShapeTypeChanged();
  EXPECT_EQ(b->shape, PRigidBody::SHAPE_SPHERE);
  EXPECT_NEAR(b->size.x, boxSize.x, 1e-4f);
  AnimShapeField()->SetValue(0, 2);
  AnimShapeTypeChanged();
  EXPECT_EQ(b->shape, PRigidBody::SHAPE_HULL);

  // The joint list: None, World, then every other body by its id.
  AnimFillJointList();
  QListBox* items = AnimJointList()->GetList();
  ASSERT_GE(items->GetCount(), 6);
  EXPECT_STREQ(items->GetItemText(0).cstr(), "None");
  EXPECT_STREQ(items->GetItemText(1).cstr(), "World");
  EXPECT_EQ(items->GetItemData(1), 1000);
  EXPECT_STREQ(items->GetItemText(2).cstr(), "10");
  AnimJointList()->Select(1);
  AnimJointChanged();
  EXPECT_NE(b->joint, nullptr);
  EXPECT_EQ(b->jointParentId, 1000);
  AnimJointList()->Select(0);
  AnimJointChanged();
  EXPECT_EQ(b->joint, nullptr);
  EXPECT_EQ(b->jointParentId, -1);

  // Removing the shape gives a plain object again; its id is free for the next body.
  AnimRemoveShape();
  ASSERT_EQ(AnimCurrent()->GetType(), RAnimated::TYPE_VOID);
  AnimShapeField()->SetValue(0, 0);
  AnimCreateShape();
  ASSERT_NE(AnimCurrentBody(), nullptr);
  EXPECT_EQ(AnimCurrentBody()->uniqueId, 0);

  // A flag: bone bodies, the first bone's box at the bone's world place.
  ASSERT_TRUE(AnimLoadModel("flag.dof"));
  Editor().pickStart = t->GetGridPos(2).from;
  AnimCreate();
  ASSERT_EQ(AnimCurrent()->GetType(), RAnimated::TYPE_VOID);
  AnimBonePhysicsBox()->SetState(true);
  AnimToggleBonePhysics();
  auto* bones = dynamic_cast<RAnimatedPhyBone*>(AnimCurrent());
  ASSERT_NE(bones, nullptr);
  ASSERT_EQ(AnimBoneList()->GetList()->GetCount(), 3);
  EXPECT_STREQ(AnimBoneList()->GetText(), "flag0");
  AnimCreateShape();
  ASSERT_EQ(bones->GetCount(), 1);
  PRigidBody* bone = bones->GetEntry(0).body;
  const float length = bones->skeleton->FindBone("flag0")->GetLength();
  EXPECT_NEAR(bone->size.x, length, 1e-4f);
  EXPECT_NEAR(bone->size.y, length / 2, 1e-4f);
  DMatrix4 w;
  bones->matrix.MultiplyInto(w, bones->skeleton->FindBone("flag0")->world);
  EXPECT_NEAR(bone->position.x, w.m[12], 1e-4f);
  EXPECT_NEAR(bone->position.y, w.m[13], 1e-4f);
  // Clearing the box drops every bone body at once.
  AnimBonePhysicsBox()->SetState(false);
  AnimToggleBonePhysics();
  ASSERT_EQ(AnimCurrent()->GetType(), RAnimated::TYPE_VOID);

  // Bone animation on and off; refused on a body object.
  AnimBoneAnimationBox()->SetState(true);
  AnimToggleBoneAnimation();
  auto* ani = dynamic_cast<RAnimatedAniBone*>(AnimCurrent());
  ASSERT_NE(ani, nullptr);
  EXPECT_EQ(ani->animation->GetSequenceCount(), 2);
  AnimBoneAnimationBox()->SetState(false);
  AnimToggleBoneAnimation();
  EXPECT_EQ(AnimCurrent()->GetType(), RAnimated::TYPE_VOID);
  ASSERT_TRUE(SaveTrack());
  EXPECT_EQ(t->GetMovableBodies()->GetCount(), 7);
}
