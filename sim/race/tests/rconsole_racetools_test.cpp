// The race commands for the weather, the sun, the renderer, the car's set-up, the analysis
// file and the tools, run on a running race with the demo car.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "naxo/core/qfile.h"
#include "naxo/core/qinfo.h"
#include "naxo/device/qmotione2m.h"
#include "naxo/device/qmotionfcs.h"
#include "naxo/device/qpmd.h"
#include "naxo/script/qscriptblockbuilder.h"
#include "naxo/script/qscriptsharedvariablestack.h"
#include "naxo/script/qscripttypeid.h"
#include "physics/prigidbody.h"
#include "sim/console/rscript.h"
#include "sim/console/rscriptmanager.h"
#include "sim/controls/rcontrollerengine.h"
#include "sim/controls/rmotione2mcontroller.h"
#include "sim/controls/rmotionfcscontroller.h"
#include "sim/present/rgraph.h"
#include "sim/race/rmanagerscenehost.h"
#include "sim/race/rmotionlink.h"
#include "sim/race/rrobot.h"
#include "sim/race/rscene.h"
#include "sim/track/ranimated.h"
#include "sim/track/renvironment.h"
#include "sim/track/rmovablebodylist.h"
#include "sim/track/rpacenotes.h"
#include "sim/track/rsplineline.h"
#include "sim/track/rsplinerep.h"
#include "sim/track/rsun.h"
#include "sim/track/rtrackhit.h"
#include "sim/track/rtrackvrml.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rsteeringwheel.h"
#include "sim/vehicle/rsuspension.h"
#include "sim/vehicle/rwheel.h"
#include "support/commandrace.h"
#include "testsupport/warningcapture.h"
#include "world/worldnode.h"
#include "world/worldrainnode.h"
#include "world/worldrenderer.h"
#include "world/worldscene.h"
#include "zq/camera/dcamera.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"
#include "zq/model/dmaterial.h"

namespace {

// These tests run command lines on a race of their own and read the effect back from the object
// that should have changed. Three routes are used: local lines; lines marked RSCRIPT_REMOTE, which
// are refused where they would write files unless console.remote_files is set; and scripts, which
// must be compiled, run and ticked with RunGroup before their shared variables can be read. Spline
// lines take effect after Rebuild, and ray casts find them after RebuildRayTree. A board that a
// test lends to the manager is detached before it goes out of scope.
constexpr float kDeg = 57.29578f;

TEST(RConsoleRaceTools, CarSetUpAndRaceFlags) {
  CommandRace r;
  RCar* car = r.m->GetScene()->GetFocusCar();
  ASSERT_EQ(car->GetWheelCount(), 4);
  // The value is the share of wheels 0 and 1; wheels 2 and 3 get the rest, 1 - 0.6 = 0.4.
  RScript("brakebalance 0.6");
  for (int i = 0; i < 4; i++)
    EXPECT_FLOAT_EQ(car->GetWheel(i)->brakingFactor, i < 2 ? 0.6f : 0.4f) << i;
  // The console takes degrees and the wheel keeps radians, about -0.0436 here, so the checks
  // multiply by kDeg to get degrees back. Wheels are numbered from 0.
  RScript("camber 1 -2.5");
  EXPECT_NEAR(car->GetWheel(1)->staticCamber * kDeg, -2.5f, 1e-4);
  RScript("toe 3 0.5");
  EXPECT_NEAR(car->GetWheel(3)->toe * kDeg, 0.5f, 1e-4);
  // Neither bad line below may change a wheel. The word x in place of a number is the subtle one:
  // read as 0 it would set wheel 0, which is why that wheel is watched.
  const float camber0 = car->GetWheel(0)->staticCamber;
  RScript("camber 7 3");  // no wheel 7
  RScript("camber x 3");
  EXPECT_FLOAT_EQ(car->GetWheel(0)->staticCamber, camber0);
  const DVector3 cg = car->GetCG();
  RScript("cg y 0.31");
  EXPECT_FLOAT_EQ(static_cast<float>(car->GetCG().y), 0.31f);
  EXPECT_EQ(car->GetCG().x, cg.x);
  EXPECT_EQ(car->GetCG().z, cg.z);
  RScript("ai performance 0.8");
  EXPECT_FLOAT_EQ(car->GetAIPerformance(), 0.8f);

  RScript("flag disqualify");
  RScript("flag wrongdir");
  EXPECT_EQ(car->GetRaceFlags() & (RCar::RACE_DISQUALIFIED | RCar::RACE_WRONG_DIRECTION),
            RCar::RACE_DISQUALIFIED | RCar::RACE_WRONG_DIRECTION);
  RScript("flag !disqualify");
  EXPECT_FALSE(car->GetRaceFlags() & RCar::RACE_DISQUALIFIED);
  // Flag names are case-sensitive, and the message further down quotes an unknown name without its
  // leading !.
  RScript("flag DISQUALIFY");
  EXPECT_EQ(r.Last(), "** Flag not recognized (DISQUALIFY)");
  RScript("flag !nothing");
  EXPECT_EQ(r.Last(), "** Flag not recognized (nothing)");

  RScript("reload car ../../etc");
  EXPECT_EQ(r.Last(), "** Not a car folder name: '../../etc'");
}

TEST(RConsoleRaceTools, SunAndTimeOfDay) {
  CommandRace r;
  RSun* sun = r.m->GetTrack()->GetSun();
  ASSERT_NE(sun, nullptr);
  // Hour 24 and minute 60 are both out of range, and 12 fails for want of four digits.
  RScript("time 2460");
  EXPECT_EQ(r.Last(), "Time invalid, use HHMM");
  RScript("time 12");
  EXPECT_EQ(r.Last(), "Time invalid, use HHMM");
  // The time is kept in seconds since midnight: 9 x 3600 + 30 x 60 = 34200.
  RScript("time 0930");
  EXPECT_EQ(r.Last(), "Time set to 09:30");
  EXPECT_EQ(sun->GetTimeOfDay(), 34200);
  RScript("flare 0");
  EXPECT_EQ(r.Last(), "Flare disabled");
  EXPECT_FALSE(sun->IsFlareEnabled());
  RScript("flare 1");
  EXPECT_EQ(r.Last(), "Flare enabled");
  EXPECT_TRUE(sun->IsFlareEnabled());
  // One number is both factor and switch: 60 stores the factor and sets FAST_CLOCK, 0 clears the
  // flag.
  RScript("fast_time 60");
  EXPECT_EQ(r.Last(), "Fast time enabled");
  EXPECT_FLOAT_EQ(sun->GetFastFactor(), 60.0f);
  EXPECT_TRUE(sun->GetFlags() & RSun::FAST_CLOCK);
  RScript("fast_time 0");
  EXPECT_EQ(r.Last(), "Fast time disabled");
  EXPECT_FALSE(sun->GetFlags() & RSun::FAST_CLOCK);
  // Starting from (0, 1, 0), setting x to 1 gives (1, 1, 0) with length sqrt(2), so both parts
  // become about 0.7071 after normalising.
  sun->SetDirection(0, 1, 0);
  RScript("sundirx 1");
  EXPECT_NEAR(sun->GetDirection().x, std::sqrt(0.5), 1e-6) << "x set, y kept, then normalised";
  EXPECT_NEAR(sun->GetDirection().y, std::sqrt(0.5), 1e-6);
  RScript("sun ambient 0.25");
  RScript("sun specular 0.75");
  for (int i = 0; i < 3; i++) {
    EXPECT_FLOAT_EQ(sun->GetAmbient()[i], 0.25f);
    EXPECT_FLOAT_EQ(sun->GetSpecular()[i], 0.75f);
  }
}

TEST(RConsoleRaceTools, WeatherAndAtmosphere) {
  CommandRace r;
  REnvironment* env = r.m->GetScene()->GetEnvironment();
  WorldScene* world = r.m->GetWorldScene();
  ASSERT_NE(env, nullptr);
  ASSERT_NE(world, nullptr);
  const WorldAtmosphere& air = world->GetAtmosphere();
  struct Case {
    const char* line;
    // A function and not a number, because the table is built before the commands run and the
    // value has to be read after.
    std::function<float()> value;
    float expected;
    const char* printed;  // null: nothing printed
  };
  const Case cases[] = {
      {"rain 0.5", [&] { return env->GetRain(); }, 0.5f, "Rain set to 0.50"},
      {"snow 0.25", [&] { return env->GetSnow(); }, 0.25f, "Snow set to 0.25"},
      {"thunder 0.75", [&] { return env->GetThunder(); }, 0.75f, "Thunder set to 0.75"},
      {"clouds 0.4", [&] { return env->GetClouds(); }, 0.4f, nullptr},
      {"cloudheight 1500", [&] { return env->GetCloudHeight(); }, 1500.0f, nullptr},
      {"exposure 1.5", [&] { return air.exposure; }, 1.5f, nullptr},
      {"extinctionfactor 0.7", [&] { return air.extinction; }, 0.7f, nullptr},
      {"fog rayleigh 0.003", [&] { return air.rayleigh; }, 0.003f, nullptr},
      {"fog mie 0.002", [&] { return air.mie; }, 0.002f, nullptr},
      {"sun intensity 12", [&] { return air.sunIntensity; }, 12.0f, nullptr},
      {"fog density 0.02", [&] { return world->GetFog().density; }, 0.02f, nullptr},
  };
  for (const Case& c : cases) {
    // The marker gives Last() a known value. A command that should print nothing must leave it
    // there, and a not-understood message would replace it.
    RScript("echo -");
    RScript(c.line);
    EXPECT_FLOAT_EQ(c.value(), c.expected) << c.line;
    EXPECT_EQ(r.Last(), c.printed ? c.printed : "-") << c.line;
  }
  // The levels reach the renderer's rain node.
  RScript("rain 0.6");
  // One node serves both kinds of weather and follows the latest command: snow 0.3 after rain 0.6
  // gives level 0.3 as snow, not a sum, and rain 0 then gives level 0 with the snow mark gone.
  EXPECT_FLOAT_EQ(r.m->GetRainNode()->GetLevel(), 0.6f);
  EXPECT_FALSE(r.m->GetRainNode()->IsSnow());
  RScript("snow 0.3");
  EXPECT_FLOAT_EQ(r.m->GetRainNode()->GetLevel(), 0.3f);
  EXPECT_TRUE(r.m->GetRainNode()->IsSnow());
  RScript("rain 0");
  EXPECT_FLOAT_EQ(r.m->GetRainNode()->GetLevel(), 0.0f);
  EXPECT_FALSE(r.m->GetRainNode()->IsSnow());
  const float y = env->GetCloudSpeed()[1];
  RScript("cloudspeed x 3");
  EXPECT_FLOAT_EQ(env->GetCloudSpeed()[0], 3.0f);
  EXPECT_FLOAT_EQ(env->GetCloudSpeed()[1], y);
  RScript("cloudspeed y 4");
  EXPECT_FLOAT_EQ(env->GetCloudSpeed()[0], 3.0f);
  EXPECT_FLOAT_EQ(env->GetCloudSpeed()[1], 4.0f);
}

TEST(RConsoleRaceTools, RendererSwitches) {
  CommandRace r;
  WorldRenderer* renderer = r.m->GetWorldScene()->GetRenderer();
  RScript("echo -");
  RScript("wireframe on");
  EXPECT_EQ(r.Last(), "-") << "handled, no not-understood message";
  EXPECT_TRUE(renderer->GetFlags() & WorldRenderer::PAINT_WIREFRAME);
  RScript("wireframe off");
  EXPECT_FALSE(renderer->GetFlags() & WorldRenderer::PAINT_WIREFRAME);
  // The words render and triangles work the same flag, so what one turns off the other can turn
  // on.
  RScript("render off");
  EXPECT_FALSE(renderer->GetFlags() & WorldRenderer::PAINT_TRIANGLES);
  RScript("triangles on");
  EXPECT_TRUE(renderer->GetFlags() & WorldRenderer::PAINT_TRIANGLES);
  // This switch is a bit in the manager's debug flags, not in the renderer's flags as the ones
  // above.
  RScript("wireframephys on");
  EXPECT_TRUE(r.m->GetDebugFlags() & 0x80000000u);
  RScript("wireframephys off");
  EXPECT_FALSE(r.m->GetDebugFlags() & 0x80000000u);
  RScript("visibility 500");
  EXPECT_EQ(r.Last(), "Visibility set to 500");
  EXPECT_FLOAT_EQ(r.m->GetVisibility(), 500.0f);
  EXPECT_FLOAT_EQ(r.m->GetCamera()->zFar, 500.0f);
}

std::string ReadAll(const char* path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(RConsoleRaceTools, AnalysisFileOfTheFocusCar) {
  // From the network (which opens no viewer) with leave to write files.
  CommandRace r(IniKeys{{"console.remote_files", "1"}});
  RCar* car = r.m->GetScene()->GetFocusCar();
  RScript("analyse all", RSCRIPT_REMOTE);
  const std::string text = ReadAll("data/dump/analyse.txt");
  EXPECT_EQ(text.rfind("Tovik Analysis\n==============\n\nDamper analysis\n\n", 0), 0u) << text;
  RSuspension* s = car->GetWheel(2)->GetSuspension();
  char line[200];
  // The expected line is formatted from the live suspension, so other damper values on the demo
  // car do not break the test; changed wording or decimals do.
  std::snprintf(line, sizeof line, "Damper 2, bumprate %.2f (%s), reboundrate %.2f (%s)\n",
                s->bumpRate, RSuspension::GetDampingFunctionName(s->bumpFunction), s->reboundRate,
                RSuspension::GetDampingFunctionName(s->reboundFunction));
  EXPECT_NE(text.find(line), std::string::npos) << text;
  std::snprintf(line, sizeof line, "Force @ 0.5m/s: %.2fN (hard bumps)\n",
                s->GetDampingForceAt(0.5f));
  EXPECT_NE(text.find(line), std::string::npos) << text;
  EXPECT_GT(s->GetDampingForceAt(0.5f), s->GetDampingForceAt(0.1f));
  const RWheel* w = car->GetWheel(3);
  std::snprintf(line, sizeof line,
                "Wheel 3: mass %.2f, tirerate %.1f  => natural frequency (sqrt(k/m)) = %f Hz\n",
                w->mass, w->tireRate, std::sqrt(w->tireRate / w->mass));
  EXPECT_NE(text.find(line), std::string::npos) << text;
  EXPECT_NE(text.find("Tovik (v0.8.12) running at 1000Hz\n"), std::string::npos);

  RScript("analyse other", RSCRIPT_REMOTE);
  // An unknown word still writes the file, with the title and the closing line. Comparing the
  // whole text also shows that the earlier damper lines were replaced and not appended to.
  EXPECT_EQ(ReadAll("data/dump/analyse.txt"),
            "Tovik Analysis\n==============\n\nTovik (v0.8.12) running at 1000Hz\n");
}

TEST(RConsoleRaceTools, ToolsAndTheirRefusalsFromTheNetwork) {
  CommandRace r;
  // Lines from the network that write files or start programs are refused.
  for (const char* line :
       {"analyse all", "edit script a.rsx", "spline save", "ghost save lap", "pacenotes save"}) {
    RScript("echo -");
    RScript(line, RSCRIPT_REMOTE);
    EXPECT_NE(r.Last().find("Refused from the network"), std::string::npos) << line;
  }
  EXPECT_FALSE(std::filesystem::exists("data/dump/analyse.txt"));
  RScript("edit script missing.rsx");
  EXPECT_EQ(r.Last(), "File missing.rsx does not exist.");
  RScript("ghost save");
  EXPECT_TRUE(r.Last() == "** Need filename." || r.Last() == "No ghost playback.") << r.Last();
  RScript("movieplay intro.avi");
  EXPECT_EQ(r.Last(), "Usage: movieplay <movie> <bgr> <scaleX> <scaleY>");
  for (const char* line :
       {"movieplay ../../intro.avi back.tga 1 1", "movieplay none.avi back.tga 1 1"}) {
    RScript(line);
    EXPECT_EQ(r.Last(), "movieplay: can't open movie or background.") << line;
  }
  RScript("calibrate pmda0");
  EXPECT_EQ(r.Last(), "No PMD detected for calibration.");

  RPaceNotes* notes = r.m->GetTrack()->GetPaceNotes();
  ASSERT_NE(notes, nullptr);
  RScript("pacenotes edit");
  EXPECT_TRUE(notes->IsEditMode());
  RScript("pacenotes exit");
  EXPECT_FALSE(notes->IsEditMode());

  RScript("spline save");
  EXPECT_EQ(r.Last(), "Splines saved.");
  EXPECT_TRUE(
      std::filesystem::exists(r.m->GetTrack()->GetFolder().cstr() + std::string("/spline.ini")));
}

TEST(RConsoleRaceTools, ScriptReadsWheelsForcesAndNodes) {
  CommandRace r;
  RCar* car = r.m->GetScene()->GetFocusCar();
  // The values are planted in the wheels directly and no physics step runs before the script reads
  // them, so they come back exactly.
  car->GetWheel(2)->load = 3210.5f;
  car->GetWheel(1)->contactWorld = DVector3(1, -0.25, 3);
  WorldNode* ground = r.m->GetWorldScene()->FindNode("data/tracks/p2p/ground.dof");
  ASSERT_NE(ground, nullptr);
  std::filesystem::create_directories("data/scripts");
  // Wheels 4 and -1 lie just outside 0 to 3 and must read as 0. The unknown timeline and node show
  // that the script carries on past them. The final interrupt keeps the script alive after its
  // first tick; at its end its shared variables would be removed before they could be read.
  std::ofstream("data/scripts/wheels.rsx")
      << "rcar $car = get local car\n"
         "shared float $load = get $car wheel 2 load\n"
         "shared float $past = get $car wheel 4 load\n"
         "int $minus = 0 - 1\n"
         "shared float $before = get $car wheel $minus load\n"
         "shared float $contacty = get $car wheel 1 contactwc y\n"
         "shared float $gy = get $car gforce y\n"
         "shared float $steer = get $car steerpos\n"
         "shared float $nm = get $car nm\n"
         "shared float $tl = timeline 7 x\n"
         "rnode $ground = get node \"data/tracks/p2p/ground.dof\"\n"
         "hide $ground\n"
         "rnode $none = get node \"nothing.dof\"\n"
         "show $none\n"
         "set fontsize x 2.0 y 2.0\n"
         "interrupt\n";
  RScript("compile data/scripts/wheels.rsx");
  ASSERT_EQ(r.Last(), "Compile succeeded data/scripts/wheels.rsx.");
  RScript("run data/scripts/wheels.rcx");
  r.m->GetScripts()->RunGroup(0);
  QScriptSharedVariableStack* shared = r.m->GetScripts()->GetSharedVariables();
  auto floatOf = [&](const char* name) {
    float v = -1;
    EXPECT_TRUE(shared->GetVariable(QSCRIPT_TYPE_FLOAT, QScriptSharedHash(name), &v)) << name;
    return v;
  };
  EXPECT_FLOAT_EQ(floatOf("$load"), 3210.5f);
  EXPECT_EQ(floatOf("$past"), 0.0f);
  EXPECT_EQ(floatOf("$before"), 0.0f);
  EXPECT_FLOAT_EQ(floatOf("$contacty"), -0.25f);
  EXPECT_FLOAT_EQ(floatOf("$gy"), static_cast<float>(car->GetAcceleration().y));
  EXPECT_FLOAT_EQ(floatOf("$steer"), car->GetSteeringWheel()->GetAngle());
  EXPECT_FLOAT_EQ(floatOf("$nm"), car->GetSteeringTorque() * car->GetFFFactor());
  EXPECT_EQ(floatOf("$tl"), 0.0f) << "no such timeline";
  EXPECT_FALSE(ground->IsVisible());
}

TEST(RConsoleRaceTools, ScriptScalesTheFCSMotion) {
  CommandRace r(IniKeys{{"ini.controls", "motion.ini"}});
  std::filesystem::create_directories("data/controls");
  std::ofstream("data/controls/motion.ini") << "controllers\n{\n  motionfcs0\n  {\n    enable=0\n  "
                                               "}\n  motione2m0\n  {\n    enable=0\n  }\n}\n";
  RControllerEngine* engine = r.m->GetControllerEngine();
  ASSERT_NE(engine, nullptr);
  // The race was built before motion.ini was written, so the controllers have to be loaded now.
  ASSERT_TRUE(engine->LoadControllers());
  ASSERT_STREQ(engine->GetController(0)->GetTypeName(), "motionfcs");
  auto* fcs = static_cast<RMotionFCSController*>(engine->GetController(0));
  EXPECT_FLOAT_EQ(fcs->GetPlatform()->GetScale(), 1.0f);
  std::filesystem::create_directories("data/scripts");
  std::ofstream("data/scripts/scale.rsx") << "scale motion 0.5\ninterrupt\n";
  RScript("compile data/scripts/scale.rsx");
  ASSERT_EQ(r.Last(), "Compile succeeded data/scripts/scale.rsx.");
  // Capture has to start before the script runs. The one scale line reaches both platforms in the
  // file: the first is halved from 1.0 to 0.5 and the other answers with a single warning.
  WarningCapture errors;
  RScript("run data/scripts/scale.rcx");
  r.m->GetScripts()->RunGroup(0);
  EXPECT_FLOAT_EQ(fcs->GetPlatform()->GetScale(), 0.5f);
  EXPECT_EQ(errors.Count("Scale motion n/s on e2m platforms."), 1);
}

// Two triangles of a quad in two bursts of one material (starts and counts stored times the 3
// corners per triangle), their shared corners doubled, and a second material that nothing uses.
void WriteWastefulModel(const char* path) {
  DGeode model(path);
  for (const char* name : {"asphalt", "unused"}) {
    auto* m = new DMaterial();
    m->SetName(name);
    model.AddMaterial(m);
  }
  auto* g = new DGeob(&model);
  // Six corners for two triangles: vertices 1 and 4 are both (0, 0, 1), and 2 and 3 are both (1,
  // 0, 0), so four distinct positions remain.
  const float v[18] = {0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1};
  // All normals point up, so the doubled corners agree in normal as well as in position and can be
  // merged.
  const float n[18] = {0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0};
  const std::uint16_t idx[6] = {0, 1, 2, 3, 4, 5};
  g->SetVertices(v, 6);
  g->SetNormals(n, 6);
  g->SetIndices(idx, 6);
  // Three indices are stored as 3 x 3 = 9, so the second burst starts at 9 and not at 3.
  g->AddBurst(0, 9, 0, 3);
  g->AddBurst(9, 9, 0, 3);
  g->SetMaterialIndex(0);
  model.AddGeob(g);
  ASSERT_TRUE(model.ExportDOF(path));
}

TEST(RConsoleRaceTools, ImageAndModelOptimisation) {
  CommandRace r;
  RScript("image data/images/missing.tga");
  EXPECT_EQ(r.Last(), "Can't load image");
  RScript("optimize_dof missing.dof");
  EXPECT_EQ(r.Last(), "Could not open 'missing.dof'");
  std::ofstream("junk.dof") << "not a model";
  RScript("optimize_dof junk.dof");
  EXPECT_EQ(r.Last(), "Could not import 'junk.dof'");

  WriteWastefulModel("waste.dof");
  RScript("optimize_dof waste.dof", RSCRIPT_REMOTE);
  EXPECT_NE(r.Last().find("Refused from the network"), std::string::npos);
  RScript("optimize_dof waste.dof");
  // The counts follow from the model: vertices go from 6 to 4, bursts from 2 to 1 and materials
  // from 2 to 1, and the two indices that named a doubled corner now name the kept one.
  EXPECT_EQ(r.Last(), "2 indices equalized, 2 vertices, 1 bursts and 1 materials removed.");
  {
    DGeode back("waste.dof");
    QFile file("waste.dof", QFile::READ);
    ASSERT_TRUE(back.ImportDOF(&file));
    EXPECT_EQ(back.GetMaterialCount(), 1);
    ASSERT_EQ(back.GetGeobCount(), 1);
    const DGeob* g = back.GetGeob(0);
    EXPECT_EQ(g->GetVertexCount(), 4);
    ASSERT_EQ(g->GetBurstCount(), 1);
    EXPECT_EQ(g->GetBurstStart(0), 0);
    EXPECT_EQ(g->GetBurstLength(0), 18) << "both triangles in one burst";
    // The corners the burst draws sit where the original six did.
    const float corners[18] = {0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1};
    ASSERT_EQ(g->GetIndexCount(), 6);
    // Vertices may be reordered when merged, so corners are compared through the index list: index
    // i leads to a vertex, whose three numbers must equal those of the original corner i.
    for (int i = 0; i < 6; i++)
      for (int k = 0; k < 3; k++)
        EXPECT_FLOAT_EQ(g->GetVertices()[3 * g->GetIndices()[i] + k], corners[3 * i + k])
            << "corner " << i;
  }
  // A second pass must find nothing left to do: all counts are 0 and the file's content stays the
  // same.
  const std::string before = ReadAll("waste.dof");
  RScript("optimize_dof waste.dof");
  EXPECT_EQ(r.Last(), "0 indices equalized, 0 vertices, 0 bursts and 0 materials removed.");
  EXPECT_EQ(ReadAll("waste.dof"), before) << "nothing to write back";
}

}  // namespace

namespace {

// A movable object that writes down the commands it is given.
class CommandProbe : public RAnimated {
 public:
  // The log belongs to the caller and only its address is kept, so the vector has to exist
  // whenever a command may arrive.
  CommandProbe(const char* objectName, std::vector<std::string>* log)
      : RAnimated(qstring(objectName)), journal(log) {}
  int GetType() const override { return TYPE_VOID; }
  void Command(const qstring& text) override { journal->push_back(text.cstr()); }

 private:
  std::vector<std::string>* journal;
};

}  // namespace

// A script finds a track object by its exact name and sends it only the object words; a body
// of the track's objects is found by id, read and loses its joint; an object that left the
// list gets nothing.
TEST(RConsoleRaceTools, ScriptDrivesTheTracksMovableObjects) {
  CommandRace r;
  RMovableBodyList* movables = r.m->GetTrack()->GetMovableBodies();
  ASSERT_NE(movables, nullptr);
  std::vector<std::string> log, laterLog;
  ASSERT_TRUE(movables->AddMovableBody(new CommandProbe("Gate", &log)));
  auto* body = new PRigidBody(r.m->GetPhysicsWorld());
  body->CreateBox(DVector3(1, 1, 1), nullptr);
  body->SetMass(10, 1, 1, 1);
  body->uniqueId = 7;
  body->jointParentId = PRigidBody::JOINT_PARENT_WORLD;
  body->restPosition = DVector3(3.5, 5, 0);
  body->SetPosition(body->restPosition);
  auto* box = new RAnimatedPhy(qstring("box"));
  box->SetBody(body);
  ASSERT_TRUE(movables->AddMovableBody(box));
  // Up to now the body names the world as its joint parent in jointParentId. After this call the
  // joint itself must exist, as the script needs one to remove.
  movables->RelinkJoints();
  ASSERT_NE(body->joint, nullptr);

  std::filesystem::create_directories("data/scripts");
  // The wait splits the script over two ticks. What stands before it runs in the first RunGroup;
  // the last stop runs in the second, by when $gate refers to an object that is gone.
  std::ofstream("data/scripts/movables.rsx") << "rmovable $gate = get movable \"Gate\"\n"
                                                "command $gate do \"playloop 1\"\n"
                                                "rmovable $lower = get movable \"gate\"\n"
                                                "command $lower do \"stop\"\n"
                                                "command $gate do \"reset car\"\n"
                                                "command $gate do \"playback\"\n"
                                                "command $gate do \"stop 1\"\n"
                                                "command $gate do \"play\"\n"
                                                "pbody $b = get pbody id 7\n"
                                                "shared float $bx = get $b pos x\n"
                                                "remove joint $b\n"
                                                "pbody $none = get pbody id 99\n"
                                                "shared float $nx = get $none pos x\n"
                                                "remove joint $none\n"
                                                "wait 0\n"
                                                "command $gate do \"stop\"\n"
                                                "interrupt\n";
  RScript("compile data/scripts/movables.rsx");
  ASSERT_EQ(r.Last(), "Compile succeeded data/scripts/movables.rsx.");
  RScript("run data/scripts/movables.rcx");
  r.m->GetScripts()->RunGroup(0);
  // Two of six commands get through. The lookup of "gate" finds nothing because names are
  // case-sensitive; reset car is not an object word; playback is not taken for play with extra
  // letters; and stop accepts no argument.
  EXPECT_EQ(log, (std::vector<std::string>{"playloop 1", "play"}));
  QScriptSharedVariableStack* shared = r.m->GetScripts()->GetSharedVariables();
  float bx = 0, nx = -1;
  EXPECT_TRUE(shared->GetVariable(QSCRIPT_TYPE_FLOAT, QScriptSharedHash("$bx"), &bx));
  EXPECT_TRUE(shared->GetVariable(QSCRIPT_TYPE_FLOAT, QScriptSharedHash("$nx"), &nx));
  EXPECT_FLOAT_EQ(bx, 3.5f);
  // An unknown id gives no body: reading its position yields 0, not the start value -1, and
  // removing its joint is passed over.
  EXPECT_EQ(nx, 0.0f);
  EXPECT_EQ(body->joint, nullptr);

  // The object is replaced (and deleted) while the script waits.
  ASSERT_TRUE(movables->Replace(0, new CommandProbe("Gate", &laterLog)));
  r.m->GetScripts()->RunGroup(0);
  // The replacement has the same name but does not inherit the reference, so stop reaches neither
  // log: the new one is empty and the old one keeps its two entries.
  EXPECT_TRUE(laterLog.empty());
  EXPECT_EQ(log.size(), 2u);
}

// The road strip edited from the console: the line under the focus car moved sideways, heights
// smoothed and a spaced copy written (not from the network); and one-shot sounds' messages.
TEST(RConsoleRaceTools, SplineEditingAndSamplePlay) {
  CommandRace r;
  RSplineRep& splines = r.m->GetTrack()->GetSplines();
  RScript("spline move 0.5");
  EXPECT_EQ(r.Last(), "No current spline.") << "a track without lines";
  for (int i = 0; i < 3; i++) {
    RSplineLine line;
    line.cp0 = DVector3(-5, i == 1 ? 1.5 : 0, 10 * i);
    line.cp1 = DVector3(5, 0, 10 * i);
    ASSERT_TRUE(splines.AddLine(line));
  }
  splines.Rebuild();
  // The command acts on the line at the focus car's track node, so the test needs that to be 0.
  ASSERT_EQ(r.m->GetScene()->GetFocusCar()->GetTrackNode(), 0);
  RScript("spline move 0.5");
  EXPECT_EQ(r.Last(), "Spline 0 moved 0.50");
  EXPECT_FLOAT_EQ(splines.GetLine(0)->cp0.z, 0.5f);
  EXPECT_FLOAT_EQ(splines.GetLine(0)->cp1.z, 0.5f);
  EXPECT_FLOAT_EQ(splines.GetLine(1)->cp0.z, 10.0f);
  EXPECT_FLOAT_EQ(splines.GetTriangle(0)->v[0].z, 0.5f) << "triangles rebuilt";
  // Line 0 is now 9.5 m from line 1, whose left edge is 1.5 m up.
  EXPECT_NEAR(splines.GetLine(0)->length, (std::sqrt(9.5f * 9.5f + 1.5f * 1.5f) + 9.5f) / 2, 1e-4f);

  RScript("spline squeeze 2");
  EXPECT_TRUE(r.Printed("Squeezing spline by 2.00"));
  // Smoothing has to pull the raised end down towards its neighbours at 0; by how much is left
  // open.
  EXPECT_LT(splines.GetLine(1)->cp0.y, 1.5f);

  RScript("spline space 4", RSCRIPT_REMOTE);
  EXPECT_NE(r.Last().find("Refused from the network"), std::string::npos);
  // The editor aid's scratch path lands in the dump folder.
  EXPECT_FALSE(std::filesystem::exists("data/dump/spline.ini"));
  std::filesystem::create_directories("data/dump");
  RScript("spline space 4");
  EXPECT_EQ(r.Last(), "Spacing spline by 4.00 (see output file, but where?)");
  EXPECT_NE(ReadAll("data/dump/spline.ini").find("line5"), std::string::npos) << "midpoints added";

  RCar* focus = r.m->GetScene()->GetFocusCar();
  r.m->GetScene()->SetFocusCar(nullptr);
  RScript("spline move 1");
  EXPECT_EQ(r.Last(), "No focus car.");
  r.m->GetScene()->SetFocusCar(focus);

  for (const char* line : {"sampleplay", "sampleplay   "}) {
    RScript(line);
    EXPECT_EQ(r.Last(), "Usage: sampleplay <sample>") << "'" << line << "'";
  }
  RScript("sampleplay missing.wav loud");
  EXPECT_EQ(r.Last(), "sampleplay: can't load 'missing.wav'.");
}

TEST(RConsoleRaceTools, BoardAndMotionLinkWords) {
  CommandRace r;
  RScript("pmd on");
  EXPECT_EQ(r.Last(), "No PMD detected.");
  // A board whose vendor library is not configured: off until the console turns it on.
  TempDir::WriteFile("board.ini", "pmd\n{\n  enable=0\n}\n");
  QInfo boardIni("board.ini");
  QPMD board(&boardIni, "pmd");
  // The board is a local object lent to the manager, so it has to be detached again before the
  // test ends.
  r.m->SetBoard(&board);
  RScript("pmd on");
  EXPECT_EQ(r.Last(), "PMD enabled");
  EXPECT_TRUE(board.GetFlags() & QPMD::ENABLED);
  RScript("pmd off");
  EXPECT_EQ(r.Last(), "PMD disabled");
  EXPECT_FALSE(board.GetFlags() & QPMD::ENABLED);

  RScript("calibrate pmda2");
  EXPECT_EQ(r.Last(), "Calibrating; use 'calibrate save' to store.");
  EXPECT_TRUE(board.GetFlags() & QPMD::CALIBRATING);
  // The word pmda4 is past the last channel, 3; pmda22 must not pass as channel 2 with a digit to
  // spare; and save is case-sensitive.
  for (const char* word : {"calibrate pmda4", "calibrate pmda22", "calibrate SAVE"}) {
    RScript(word);
    EXPECT_EQ(r.Last(), "Unknown calibrate command (" + std::string(word + 10) + ")");
  }
  RScript("calibrate save", RSCRIPT_REMOTE);
  EXPECT_NE(r.Last().find("Refused from the network"), std::string::npos);
  EXPECT_TRUE(board.GetFlags() & QPMD::CALIBRATING);
  std::filesystem::create_directories("data/controls");
  RScript("calibrate save");
  EXPECT_EQ(r.Last(), "Calibration saved & stopped.");
  EXPECT_FALSE(board.GetFlags() & QPMD::CALIBRATING);
  QInfo controls("data/controls/default.ini");
  // Calibration starts from the widest limits and narrows to what channel 2 reads.
  EXPECT_EQ(controls.GetInt("controllers.pmd.analog2.min", -1), 4096);
  // Nothing updates the board between calibrate pmda2 and the save, so channel 2 is stored with
  // its starting pair, min 4096 and max 0. Channel 0 was not being calibrated and has max 4095.
  EXPECT_EQ(controls.GetInt("controllers.pmd.analog2.max", -1), 0);
  EXPECT_EQ(controls.GetInt("controllers.pmd.analog0.max", -1), 4095);
  r.m->SetBoard(nullptr);

  RMotionLink* link = r.m->GetMotionLink();
  ASSERT_NE(link, nullptr);
  RScript("embex aux0 7");
  EXPECT_EQ(r.Last(), "Set embex aux0 to 7");
  EXPECT_EQ(link->GetValue(0), 7);
  RScript("embex motionnoisegain 0.25");
  EXPECT_EQ(r.Last(), "Set motion noise gain to 0.25");
  EXPECT_FLOAT_EQ(link->GetMotionNoiseGain(), 0.25f);
}

TEST(RConsoleRaceTools, EnvironmentMapWordsAndDebugDrawingSwitches) {
  {
    // The block ends this race before the second one, with another ini key, is built; RScript
    // takes no manager and so could not be told which of two to use.
    CommandRace r;
    RScript("envmap render");
    EXPECT_EQ(r.Last(), "** Envmap render_once is not on!");
    RScript("trackmap save");
    EXPECT_EQ(r.Last(), "Envmap will be saved in data/dump/track*.tga on next render.");
    EXPECT_EQ(r.m->GetScene()->GetDumpRequest() & RScene::DUMP_ENVMAP, RScene::DUMP_ENVMAP);
  }
  CommandRace r(IniKeys{{"envmap.live_track.render_once", "1"}});
  r.m->SetEnvFlags(r.m->GetEnvFlags() | 2);  // drawn once
  RScript("envmap render");
  EXPECT_EQ(r.Last(), "Rerendering envmap");
  // The render command takes off the 2 set above and leaves 1, so the map counts as not yet drawn.
  EXPECT_EQ(r.m->GetEnvFlags(), 1);

  struct Switch {
    const char* what;
    unsigned bit;
    bool second;
  };
  const Switch kSwitches[] = {{"carpoints", RManager::DBG_SHOW_CAR_POINTS, false},
                              {"carbbox", RManager::DBG_SHOW_CAR_BBOX, false},
                              {"splines", RManager::DBG_SHOW_SPLINES, false},
                              {"aero", RManager::DBG2_SHOW_AERO, true}};
  for (const Switch& s : kSwitches) {
    // The lambda fetches the flag word at each call, from the first or second set as the table
    // says, so it shows the state after the latest command.
    auto on = [&] {
      return ((s.second ? r.m->GetDebugFlags2() : r.m->GetDebugFlags()) & s.bit) != 0;
    };
    EXPECT_FALSE(on()) << s.what;
    RScript((std::string("show ") + s.what).c_str());
    EXPECT_TRUE(on()) << s.what;
    RScript((std::string("hide ") + s.what).c_str());
    EXPECT_FALSE(on()) << s.what;
    EXPECT_FALSE(r.Printed("Did not understand")) << s.what;
  }
  RScript("hide carpoint");
  EXPECT_EQ(r.Last(), "** Did not understand 'hide carpoint'");
}

TEST(RConsoleRaceTools, AMovedSplineIsFoundAtItsNewPlace) {
  CommandRace r;
  RTrackVRML* track = r.m->GetTrack();
  RSplineRep& splines = track->GetSplines();
  // A strip 0.5 m over the ground quad, from z 0 to 20 (along +z the left edge is at +x).
  for (int i = 0; i < 3; i++) {
    RSplineLine line;
    line.cp0 = DVector3(5, 0.5, 10 * i);
    line.cp1 = DVector3(-5, 0.5, 10 * i);
    ASSERT_TRUE(splines.AddLine(line));
  }
  splines.Rebuild();
  track->RebuildRayTree();  // as a track loaded with these lines
  // The ray starts at y 5 and runs 10 m down, through the strip at 0.5 and the ground at 0. The
  // height test within 1 mm and the spline flag together tell the strip from the ground under it.
  auto onSpline = [&](float z, RTrackHit* hit) {
    track->RayCast(DVector3(0, 5, z), DVector3(0, -10, 0), hit);
    return hit->found && (hit->flags & RTrackHit::FLAG_SPLINE) != 0 &&
           std::fabs(hit->position.y - 0.5f) < 1e-3f;
  };
  // A new record for each cast, so the result cannot come from a triangle remembered earlier.
  auto fresh = [&](float z) {
    RTrackHit hit;
    return onSpline(z, &hit);
  };
  // A record kept from cast to cast, as a wheel keeps it: it names the last triangle it hit.
  RTrackHit kept;
  EXPECT_TRUE(onSpline(2, &kept));
  EXPECT_FALSE(fresh(-3));
  ASSERT_EQ(r.m->GetScene()->GetFocusCar()->GetTrackNode(), 0);
  RScript("spline move -5");
  EXPECT_EQ(r.Last(), "Spline 0 moved -5.00");
  EXPECT_TRUE(fresh(-3)) << "the moved triangles are in the tree at their new place";
  EXPECT_TRUE(fresh(2));
  // The kept record's triangle belonged to the old tree: the cast forgets it.
  EXPECT_TRUE(onSpline(-3, &kept));
  RScript("spline move 8");
  EXPECT_FALSE(fresh(2)) << "and gone from where they were";
  EXPECT_TRUE(fresh(4));
  EXPECT_FALSE(r.m->IsPaused()) << "the race runs on";
}

namespace {

// The simulated board library's analog input, from the same library the board loads.
void SimBoardAnalog(int channel, int value) {
  // While the board has the library open, dlopen returns that same loaded copy, so the value set
  // here is the one the board reads. The dlclose below then gives back just this reference.
  void* lib = dlopen(TOVIK_SIMBOARD, RTLD_NOW);
  ASSERT_NE(lib, nullptr);
  reinterpret_cast<void (*)(int, int)>(dlsym(lib, "simboard_set_analog"))(channel, value);
  dlclose(lib);
}

}  // namespace

TEST(RConsoleRaceTools, GraphVariablesFollowTheirObjects) {
  CommandRace r;
  RScene* scene = r.m->GetScene();
  RCar* car = scene->GetFocusCar();
  // A spline strip just over the ground under the car: the wheels' hits name its triangles.
  RTrackVRML* track = r.m->GetTrack();
  // The strip is 100 m wide and runs from z -50 to 50, 1 cm above the ground, so the car's wheels
  // meet it first.
  for (int i = 0; i < 3; i++) {
    RSplineLine line;
    line.cp0 = DVector3(50, 0.01, 50 * i - 50);
    line.cp1 = DVector3(-50, 0.01, 50 * i - 50);
    ASSERT_TRUE(track->GetSplines().AddLine(line));
  }
  track->GetSplines().Rebuild();
  track->RebuildRayTree();
  // The car is stepped until it rests on its wheels; before that a wheel may have no contact to
  // read.
  for (int i = 0; i < 300; i++)
    scene->StepCars(0);
  const RWheel* w = car->GetWheel(0);
  const RGroundHit& hit = w->GetSurface();
  ASSERT_NE(hit.surface, nullptr);  // the wheel stands on the track
  RBody* body = car->GetBody();
  // Set after the last step, so no physics overwrites it. With three different numbers, a graph
  // reading the wrong axis would show.
  body->angularAcceleration = DVector3(0.5, 1, 0.25);  // distinct about each axis
  auto* sceneHost = dynamic_cast<RManagerSceneHost*>(r.m->GetSceneHost());
  ASSERT_NE(sceneHost, nullptr);
  const RRobot* robot = sceneHost->GetRobot(car);
  ASSERT_NE(robot, nullptr);
  RMotionLink* link = r.m->GetMotionLink();
  link->SetReport(7, 2.5f);

  // The board reads channel 2 through the simulated vendor library.
  TempDir::WriteFile("board.ini", "pmd\n{\n  enable=1\n  thread=0\n  library=" +
                                      std::string(TOVIK_SIMBOARD) + "\n}\n");
  QInfo boardIni("board.ini");
  RScript("graph 0 4096 pmda2");
  EXPECT_EQ(r.Last(), "No PMD detected.");
  QPMD board(&boardIni, "pmd");
  ASSERT_TRUE(board.GetFlags() & QPMD::ENABLED);
  // The board must exist first, as it holds the library open. With thread=0 the reading is fetched
  // by hand, by UpdateAnalog.
  SimBoardAnalog(2, 1234);
  board.UpdateAnalog(2);
  r.m->SetBoard(&board);

  RScript("graph 0 1 motion.rollacc");
  EXPECT_EQ(r.Last(), "No motion found.");
  auto e2m = std::make_unique<RMotionE2MController>();
  // The reference points into the controller, which the engine owns after the move. It stays valid
  // until SetControlsFile drops the controllers.
  QMotionCommand& cue = e2m->GetPlatform()->GetCommand();
  cue.angleA[0] = 0.5f;   // roll
  cue.angleA[1] = -1.5f;  // pitch
  cue.angleA[2] = 3.0f;   // yaw
  ASSERT_TRUE(r.m->GetControllerEngine()->AddController(std::move(e2m)));

  struct Case {
    const char* name;
    const char* unit;
    float value;
  };
  // The expected numbers are copied now, and no step runs between here and the samples, so they
  // still match the live values.
  const Case cases[] = {
      {"wheel0.surface.flags", "-", static_cast<float>(hit.flags)},
      {"wheel0.surface.t", "-", hit.t},
      {"wheel0.surface.u", "-", hit.u},
      {"wheel0.surface.v", "-", hit.v},
      {"mz", "Nm", car->GetAligningMoment()},
      {"steering.pos", "rad", car->GetSteeringWheel()->GetAngle()},
      {"pmda0", "raw", static_cast<float>(board.GetRawAnalogState(0))},
      {"pmda2", "raw", 1234},
      {"pmda3", "raw", static_cast<float>(board.GetRawAnalogState(3))},
      {"car.ai_steer", "ai_steer", robot->GetSteeringOutput()},
      {"car.yaw_acc", "rad/s^2", body->angularAcceleration.y},
      {"car.roll_acc", "rad/s^2", body->angularAcceleration.z},
      {"car.pitch_acc", "rad/s^2", body->angularAcceleration.x},
      {"vex_in_dt", "vex_in_dt", 7},
      {"vex_mz", "vex_mz", 2.5f},
      {"motion.rollacc", "mot_roll_acc", 0.5f},
      {"motion.yawacc", "mot_yaw_acc", 3.0f},
      {"motion.pitchacc", "mot_pitch_acc", -1.5f},
  };
  // The step's own values are live, not left at zero.
  EXPECT_EQ(hit.flags & RTrackHit::FLAG_SPLINE, RTrackHit::FLAG_SPLINE);
  EXPECT_NE(hit.u * hit.v, 0.0f);
  RGraph* g = r.m->GetGraph(0);
  for (const Case& c : cases) {
    // Clearing frees slot 0, so the next graph lands there again and holds a single sample.
    RScript("graph clear");
    RScript((std::string("graph step -10 10 ") + c.name).c_str());
    ASSERT_TRUE(g->HasSource()) << c.name << ": " << r.Last();
    EXPECT_EQ(g->GetName(), c.name);
    EXPECT_EQ(g->GetUnit(), c.unit) << c.name;
    // Graphs made with graph step are sampled with true; the plain graph further down is sampled
    // with false.
    r.m->SampleGraphs(true);
    ASSERT_EQ(g->GetSampleCount(), 1) << c.name;
    // The range of -10 to 10 does not clip what is stored: pmda2 still shows 1234.
    EXPECT_FLOAT_EQ(g->GetShown(0), c.value) << c.name;
  }
  // A later value is what the next sample shows.
  cue.angleA[0] = -0.25f;
  RScript("graph clear");
  RScript("graph 0 1 motion.rollacc");
  r.m->SampleGraphs(false);
  EXPECT_FLOAT_EQ(g->GetShown(0), -0.25f);

  // The board and the controllers go: their graphs end with them.
  RScript("graph 0 4096 pmda2");
  EXPECT_EQ(r.m->GetGraph(1)->GetName(), "pmda2");
  r.m->SetBoard(nullptr);
  EXPECT_FALSE(r.m->GetGraph(1)->HasSource());
  EXPECT_TRUE(g->HasSource());
  // Changing the controls file drops the controllers, so the graph loses its source and cue must
  // not be used after this.
  r.m->SetControlsFile("other");
  EXPECT_FALSE(g->HasSource());
  r.m->SampleGraphs(false);
}
