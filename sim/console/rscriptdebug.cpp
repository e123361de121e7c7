// The console words of the diagnostic overlays: "debug N" (statistics page), "graph ..."
// (live graphs), "analyse tires" (tyre stability analysis), "test audio" (the speaker test)
// and "motion heave A F" (the motion platform's heave test).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "naxo/core/qdebug.h"
#include "sim/console/rconsole.h"
#include "sim/console/rscript.h"
#include "sim/present/rgraph.h"
#include "sim/present/rtireanalysis.h"
#include "sim/present/tvdebugtests.h"
#include "sim/present/tvspeakertest.h"
#include "sim/present/tvstats.h"
#include "sim/race/rmanager.h"
#include "sim/race/rscene.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rsuspension.h"
#include "sim/vehicle/rwheel.h"

namespace {

void Print(const char* text) {
  RManager* m = RManager::GetInstance();
  if (m && m->GetConsole()) m->GetConsole()->Printf("%s", text);
}

bool Starts(const char* text, const char* word) {
  return std::strncmp(text, word, std::strlen(word)) == 0;
}

std::vector<std::string> Words(const char* text) {
  std::vector<std::string> out;
  std::string w;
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

// A graph variable of the car: its value's address, unit and kind; false for an unknown name.
bool GraphVar(RCar* car, const std::string& name, const float** f, const char** unit) {
  RWheel* w = car->GetWheelCount() > 0 ? car->GetWheel(0) : nullptr;
  struct Var {
    const char* name;
    const char* unit;
    const float* p;
  };
  const Var vars[] = {
      {"wheel0.road_noise", "m", w ? &w->bumpOffset : nullptr},
      {"wheel0.velocity.y", "m/s", w ? &w->verticalVelocity : nullptr},
      {"wheel0.surface.x", "m", w ? &w->GetSurface().point.x : nullptr},
      {"wheel0.surface.y", "m", w ? &w->GetSurface().point.y : nullptr},
      {"wheel0.surface.z", "m", w ? &w->GetSurface().point.z : nullptr},
      {"wheel0.surface.distance", "m", w ? &w->penetration : nullptr},
      {"wheel0.contactwc.x", "m", w ? &w->contactWorld.x : nullptr},
      {"wheel0.contactwc.y", "m", w ? &w->contactWorld.y : nullptr},
      {"wheel0.contact.y", "m", w ? &w->contactWorld.y : nullptr},
      {"wheel0.contactwc.z", "m", w ? &w->contactWorld.z : nullptr},
      {"wheel0.load", "N", w ? &w->load : nullptr},
      {"wheel0.f_lat", "N", w ? &w->tyreForce.x : nullptr},
      {"wheel0.f_lon", "N", w ? &w->tyreForce.z : nullptr},
      {"gforce_lat", "m/s^2", &car->GetAcceleration().x},
      {"gforce_lon", "m/s^2", &car->GetAcceleration().z},
  };
  for (const Var& v : vars)
    if (name == v.name && v.p) {
      *f = v.p;
      *unit = v.unit;
      return true;
    }
  return false;
}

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
  if (g && g->HasSource()) g = m->GetGraph(1);
  if (!g) return;
  size_t i = 0;
  int flags = 0;
  if (i < a.size() && a[i] == "step") flags |= RGraph::STEP, i++;
  if (i < a.size() && a[i] == "delta") flags |= RGraph::DELTA, i++;
  if (a.size() < i + 3) {
    Print("graph [step] [delta] <min> <max> <var>\n");
    return;
  }
  const float lo = static_cast<float>(std::atof(a[i].c_str()));
  const float hi = static_cast<float>(std::atof(a[i + 1].c_str()));
  const std::string& name = a[i + 2];
  const float* p = nullptr;
  const char* unit = "";
  if (!GraphVar(car, name, &p, &unit)) {
    char text[300];
    std::snprintf(text, sizeof text, "Unknown graph var '%s'\n", name.c_str());
    Print(text);
    return;
  }
  g->SetFlags(flags);
  g->SetRange(lo, hi);
  g->SetFloatSource(p, name.c_str(), unit, 1.0f, car);
}

void HeaveCommand(const char* args) {
  // The amplitude right after the word; the frequency after the next blank.
  const char* space = args[0] ? std::strchr(args + 1, ' ') : nullptr;
  if (!space || !*(space + 1)) {
    qwarn("Format is wrong, should be 'test motion <float> <int>'");
    Print("Format is wrong, should be 'test motion <float> <int>'\n");
    return;
  }
  RDebugMotionHeaveTest(static_cast<float>(std::atof(args)), static_cast<float>(std::atof(space + 1)));
}

}  // namespace

bool RScriptDebugCommand(const char* text) {
  RManager* m = RManager::GetInstance();
  if (!m) return false;
  if (Starts(text, "debug ")) {
    tvStatsSetPage(std::atoi(text + 6), 0);
    return true;
  }
  if (Starts(text, "graph ")) {
    GraphCommand(m, text + 6);
    return true;
  }
  if (std::strcmp(text, "analyse tires") == 0) {
    RScene* scene = m->GetScene();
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
    HeaveCommand(text + 13);
    return true;
  }
  return false;
}
