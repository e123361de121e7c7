// The console words of the diagnostic overlays: "debug N" (statistics page), "graph ..."
// (live graphs), "analyse tires" (tyre stability analysis), "test audio" (the speaker test)
// and "motion heave A F" (the motion platform's heave test).
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "naxo/core/qdebug.h"
#include "naxo/device/qmotione2m.h"
#include "naxo/device/qpmd.h"
#include "sim/console/rconsole.h"
#include "sim/console/rscript.h"
#include "sim/controls/rmotione2mcontroller.h"
#include "sim/present/rgraph.h"
#include "sim/present/rtireanalysis.h"
#include "sim/present/tvdebugtests.h"
#include "sim/present/tvspeakertest.h"
#include "sim/present/tvstats.h"
#include "sim/race/rmanager.h"
#include "sim/race/rmanagerscenehost.h"
#include "sim/race/rmotionlink.h"
#include "sim/race/rrobot.h"
#include "sim/race/rscene.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rsteeringwheel.h"
#include "sim/vehicle/rsuspension.h"
#include "sim/vehicle/rwheel.h"

namespace {

// The text goes through "%s", so a percent sign typed by the user, for example in an unknown graph
// name, is printed and not read as a format. Without a manager or a console the message is
// dropped.
void Print(const char* text) {
  RManager* m = RManager::GetInstance();
  if (m && m->GetConsole()) m->GetConsole()->Printf("%s", text);
}

// Compares only as many characters as word has. The prefixes passed here end in a blank, so "debug
// 3" matches "debug " while "debugger" and a bare "debug" do not.
bool Starts(const char* text, const char* word) {
  return std::strncmp(text, word, std::strlen(word)) == 0;
}

// Splits at blanks only, so a tab stays inside its word. Runs of blanks give no empty words: " 0
// 10 mz" becomes "0", "10" and "mz".
std::vector<std::string> Words(const char* text) {
  std::vector<std::string> out;
  std::string w;
  // The loop has no end condition because the terminating zero must go through the body once, as a
  // separator, to store the last word before the break.
  for (const char* p = text;; p++) {
    if (*p == ' ' || *p == 0) {
      if (!w.empty()) out.push_back(w);
      w.clear();
      if (!*p) break;
    } else {
      w += *p;
    }
  }
  return out;
}

// Where a graph variable lives: one of the three kinds of value, its unit and the object it
// belongs to (the graph lets go of it when that object goes away).
struct GraphSource {
  // GraphVar sets one of these three and leaves the others null; GraphCommand picks the graph's
  // setter by which one it finds. They are addresses of live values, not copies.
  const float* f = nullptr;
  const int* i = nullptr;
  const std::atomic<int>* a = nullptr;
  const char* unit = "";
  const void* owner = nullptr;
};

// The car's graph variables; false for a name outside the table. The board's channels and the
// motion platform's accelerations need their device: without it `missing` says so.
bool GraphVar(RManager* m, RCar* car, const std::string& name, GraphSource* out,
              const char** missing) {
  // The wheel variables cover wheel 0 only. For a car without wheels, w and hit stay null and so
  // do the addresses in their table rows.
  RWheel* w = car->GetWheelCount() > 0 ? car->GetWheel(0) : nullptr;
  const RGroundHit* hit = w ? &w->GetSurface() : nullptr;
  const RBody* body = car->GetBody();
  const RSteeringWheel* steer = car->GetSteeringWheel();
  // With another kind of scene host the cast gives null, there is no robot, and "car.ai_steer" has
  // no address to offer.
  auto* sceneHost = dynamic_cast<RManagerSceneHost*>(m->GetSceneHost());
  const RRobot* robot = sceneHost ? sceneHost->GetRobot(car) : nullptr;
  const RMotionLink* link = m->GetMotionLink();
  struct Var {
    const char* name;
    const char* unit;
    const float* f;
    const int* i;
    bool ofLink = false;  // the link lives as long as the manager; the rest goes with the car
  };
  // Built anew on every call because the addresses depend on the car passed in. A getter used with
  // & here has to return a reference to a stored member; one that returns by value would not
  // compile.
  const Var vars[] = {
      {"wheel0.road_noise", "m", w ? &w->bumpOffset : nullptr, nullptr},
      {"wheel0.velocity.y", "m/s", w ? &w->verticalVelocity : nullptr, nullptr},
      {"wheel0.surface.x", "m", hit ? &hit->point.x : nullptr, nullptr},
      {"wheel0.surface.y", "m", hit ? &hit->point.y : nullptr, nullptr},
      {"wheel0.surface.z", "m", hit ? &hit->point.z : nullptr, nullptr},
      {"wheel0.surface.flags", "-", nullptr, hit ? &hit->flags : nullptr},
      {"wheel0.surface.t", "-", hit ? &hit->t : nullptr, nullptr},
      {"wheel0.surface.u", "-", hit ? &hit->u : nullptr, nullptr},
      {"wheel0.surface.v", "-", hit ? &hit->v : nullptr, nullptr},
      {"wheel0.surface.distance", "m", w ? &w->penetration : nullptr, nullptr},
      {"wheel0.contactwc.x", "m", w ? &w->contactWorld.x : nullptr, nullptr},
      {"wheel0.contactwc.y", "m", w ? &w->contactWorld.y : nullptr, nullptr},
      {"wheel0.contact.y", "m", w ? &w->contactWorld.y : nullptr, nullptr},
      {"wheel0.contactwc.z", "m", w ? &w->contactWorld.z : nullptr, nullptr},
      {"wheel0.load", "N", w ? &w->load : nullptr, nullptr},
      {"wheel0.f_lat", "N", w ? &w->tyreForce.x : nullptr, nullptr},
      {"wheel0.f_lon", "N", w ? &w->tyreForce.z : nullptr, nullptr},
      {"gforce_lat", "m/s^2", &car->GetAcceleration().x, nullptr},
      {"gforce_lon", "m/s^2", &car->GetAcceleration().z, nullptr},
      {"mz", "Nm", &car->GetAligningMoment(), nullptr},
      {"steering.pos", "rad", steer ? &steer->GetAngleRef() : nullptr, nullptr},
      {"car.ai_steer", "ai_steer", robot ? &robot->GetSteeringOutput() : nullptr, nullptr},
      {"car.yaw_acc", "rad/s^2", body ? &body->angularAcceleration.y : nullptr, nullptr},
      {"car.roll_acc", "rad/s^2", body ? &body->angularAcceleration.z : nullptr, nullptr},
      {"car.pitch_acc", "rad/s^2", body ? &body->angularAcceleration.x : nullptr, nullptr},
      {"vex_in_dt", "vex_in_dt", nullptr, link ? &link->GetInputDt() : nullptr, true},
      {"vex_mz", "vex_mz", link ? &link->GetAligningMoment() : nullptr, nullptr, true},
  };
  for (const Var& v : vars) {
    if (name != v.name) continue;
    // A listed name whose object is absent also returns false, so the user gets the same message
    // as for a name that is not in the table.
    if (!v.f && !v.i) return false;
    out->f = v.f;
    out->i = v.i;
    out->unit = v.unit;
    out->owner = v.ofLink ? nullptr : car;
    return true;
  }
  // "pmda0".."pmda3": the board's raw channels.
  if (name.size() == 5 && name.compare(0, 4, "pmda") == 0 && name[4] >= '0' && name[4] <= '3') {
    QPMD* board = m->GetBoard();
    if (!board) {
      *missing = "No PMD detected.\n";
      // True with missing set means that the name is known but its device is not there. The source
      // is still empty then, so the caller must test missing before it uses out.
      return true;
    }
    // The last character is the channel number: "pmda2" gives '2' - '0' = 2. The test above lets
    // only 0 to 3 through.
    out->a = board->GetRawAnalogSource(name[4] - '0');
    out->unit = "raw";
    out->owner = board;
    return true;
  }
  struct Motion {
    const char* name;
    const char* unit;
    int axis;  // of the platform's angular acceleration cue: x roll, y pitch, z yaw
  };
  // These rows can be static because they hold no addresses, only the index into the command's
  // angleA: "motion.yawacc" reads angleA[2].
  static const Motion motions[] = {{"motion.rollacc", "mot_roll_acc", 0},
                                   {"motion.yawacc", "mot_yaw_acc", 2},
                                   {"motion.pitchacc", "mot_pitch_acc", 1}};
  for (const Motion& v : motions) {
    if (name != v.name) continue;
    RControllerEngine* engine = m->GetControllerEngine();
    RMotionE2MController* c = tvFindMotionE2MController(engine);
    QMotionPlatformE2M* p = c ? c->GetPlatform() : nullptr;
    if (!p) {
      *missing = "No motion found.\n";
      return true;
    }
    out->f = &p->GetCommand().angleA[v.axis];
    out->unit = v.unit;
    // The platform was reached through this engine and not through the car, so the engine is the
    // owner.
    out->owner = engine;
    return true;
  }
  return false;
}

// Picks a car, then a graph, then parses the words, and touches the graph only after the variable
// has been resolved. A mistyped command therefore leaves a running graph as it was.
void GraphCommand(RManager* m, const char* args) {
  RScene* scene = m->GetScene();
  RCar* car = scene ? scene->GetFocusCar() : nullptr;
  if (!car && scene) car = scene->GetFirstLocalCar();
  if (!car) {
    Print("No car for graph\n");
    return;
  }
  std::vector<std::string> a = Words(args);
  if (!a.empty() && a[0] == "clear") {
    for (int i = 0; i < RManager::kGraphs; i++)
      if (RGraph* g = m->GetGraph(i)) g->Detach();
    return;
  }
  RGraph* g = m->GetGraph(0);
  // Graph 0 is used while it has no source, otherwise graph 1. With both in use, graph 1 takes the
  // new variable and graph 0 keeps its own.
  if (g && g->HasSource()) g = m->GetGraph(1);
  if (!g) return;
  size_t i = 0;
  int flags = 0;
  // The two options are read in this order only. In "delta step 0 10 mz" the word "step" would be
  // taken as the minimum, 0 as the maximum and "10" as the variable name.
  if (i < a.size() && a[i] == "step") flags |= RGraph::STEP, i++;
  if (i < a.size() && a[i] == "delta") flags |= RGraph::DELTA, i++;
  // Three words must remain after the options: "step 0 10" has i = 1 and three words, fewer than
  // four, so the usage is printed. Words after the variable name are ignored.
  if (a.size() < i + 3) {
    Print("graph [step] [delta] <min> <max> <var>\n");
    return;
  }
  // atof gives 0 for text that is not a number, so a mistyped limit becomes 0 without a message.
  const float lo = static_cast<float>(std::atof(a[i].c_str()));
  const float hi = static_cast<float>(std::atof(a[i + 1].c_str()));
  const std::string& name = a[i + 2];
  GraphSource src;
  const char* missing = nullptr;
  if (!GraphVar(m, car, name, &src, &missing)) {
    char text[300];
    std::snprintf(text, sizeof text, "Unknown graph var '%s'\n", name.c_str());
    Print(text);
    return;
  }
  if (missing) {
    Print(missing);
    return;
  }
  g->SetFlags(flags);
  g->SetRange(lo, hi);
  if (src.f)
    g->SetFloatSource(src.f, name.c_str(), src.unit, 1.0f, src.owner);
  else if (src.i)
    g->SetIntSource(src.i, name.c_str(), src.unit, 1.0f, src.owner);
  else
    g->SetAtomicSource(src.a, name.c_str(), src.unit, 1.0f, src.owner);
}

void HeaveCommand(const char* args) {
  // The amplitude right after the word; the frequency after the next blank.
  const char* space = args[0] ? std::strchr(args + 1, ' ') : nullptr;
  // The search starts at the second character, so one leading blank is not taken for the
  // separator. In "0.02 1.5" it stops at the blank before 1.5; with nothing after that blank the
  // line is refused.
  if (!space || !*(space + 1)) {
    qwarn("Format is wrong, should be 'test motion <float> <int>'");
    Print("Format is wrong, should be 'test motion <float> <int>'\n");
    return;
  }
  RDebugMotionHeaveTest(static_cast<float>(std::atof(args)),
                        static_cast<float>(std::atof(space + 1)));
}

}  // namespace

// True means the word was recognised, even when the command then failed with a message. Without a
// manager the result is false for every line.
bool RScriptDebugCommand(const char* text) {
  RManager* m = RManager::GetInstance();
  if (!m) return false;
  if (Starts(text, "debug ")) {
    // The offset is the length of "debug ". A page that is not a number becomes page 0, as atoi
    // returns 0 for it.
    tvStatsSetPage(std::atoi(text + 6), 0);
    return true;
  }
  if (Starts(text, "graph ")) {
    GraphCommand(m, text + 6);
    return true;
  }
  if (std::strcmp(text, "analyse tires") == 0) {
    RScene* scene = m->GetScene();
    // Only a missing car is reported. Without an analysis object the line still counts as handled
    // and nothing starts.
    if (!scene || !scene->GetFocusCar()) {
      Print("No car to analyse.\n");
    } else if (m->GetTireAnalysis()) {
      m->GetTireAnalysis()->Start();
    }
    return true;
  }
  if (std::strcmp(text, "test audio") == 0) {
    tvSpeakerTest();
    return true;
  }
  if (Starts(text, "motion heave ")) {
    // "motion heave " is 13 characters long, so the argument starts at the amplitude. The offset
    // has to change together with the word.
    HeaveCommand(text + 13);
    return true;
  }
  return false;
}
