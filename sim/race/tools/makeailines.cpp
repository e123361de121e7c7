// Writes the demo track's default AI lines (data/tracks/tovik_ring/ai/default.ini) the way the
// program makes them: the lines come from the track's splines, and a robot learns one lap of
// the demo car driven along the middle of the road by the race tests' steering. Run it once
// from the source tree's root (it works in a scratch folder), commit its output.
#include <filesystem>
#include <memory>
#include <vector>

#include "naxo/core/qinfo.h"
#include "sim/race/rcardriver.h"
#include "sim/race/rmanager.h"
#include "sim/race/rmanagerscenehost.h"
#include "sim/race/rrace.h"
#include "sim/race/rscene.h"
#include "sim/race/rsimthread.h"
#include "sim/race/rtime.h"
#include "sim/race/tests/support/racefixture.h"
#include "sim/race/tests/support/splinesteer.h"
#include "sim/track/rtrackvrml.h"
#include "sim/vehicle/rcar.h"
#include "testsupport/appwindow.h"

namespace fs = std::filesystem;

int main() {
  const fs::path out = fs::absolute("data/tracks/tovik_ring/ai/default.ini");
  const fs::path home = fs::current_path();
  const fs::path work = fs::temp_directory_path() / "makeailines";
  fs::remove_all(work);
  fs::create_directories(work);
  fs::current_path(work);
  QApp* app = nullptr;
  if (!tsOpenShellContext(&app, "makeailines", 64, 64)) {
    fprintf(stderr, "no GL context\n");
    return 1;
  }
  CopySourceData({"cars/default", "cars/tovik_r1", "tracks/tovik_ring"});
  fs::remove_all("data/tracks/tovik_ring/ai");
  WriteIni("tovik.ini", {{"dbg_car.max_force", "20000"},
                         {"ini.ff_damping", "1"},
                         {"limits.max_sim_time_per_frame", "50"},
                         {"race.driver", "Tovik"},
                         {"race.cid", "c1"},
                         {"race.ai_car", "tovik_r1"},
                         {"assist.auto_shift", "1"},
                         {"assist.auto_clutch", "1"},
                         {"race.laps", "3"},
                         {"race.quickstart", "1"},
                         {"race.car", "tovik_r1"},
                         {"race.ai_cars", "0"},
                         {"dbg_car.start_ai", "1"}});
  int rc = 1;
  {
    auto m = std::make_unique<RManager>(0);
    if (m->Create() && m->LoadTrack("tovik_ring")) {
      RRace* race = m->GetRace();
      race->SetExpectedCars(1);
      race->StartEvent();
      m->EngageControllers();
      race->RequestAllCarsToEnter();
      MiddleDriver human(m->GetTrack());
      m->SetCarDriver(&human);
      auto sw = std::make_unique<ManualStopwatch>();
      ManualStopwatch* stopwatch = sw.get();
      m->GetTime()->SetStopwatch(std::move(sw));
      m->Pause(false);
      m->GetSimThread()->Start();
      RCar* car = m->GetScene()->GetCar(0);
      RRobot* robot = static_cast<RManagerSceneHost*>(m->GetSceneHost())->GetRobot(car);
      // A flying lap: learning starts near the end of the first lap, so the first line is
      // recorded at speed. Before the start line the lap distance also reads near the track's
      // length, so the car must first have been half way round.
      bool learning = false, halfWay = false;
      while (robot && race->GetState() < RRace::ALL_FINISHED &&
             !robot->GetDriveLines().IsLearned() && m->GetTime()->GetSimTime() < 900000) {
        const float lap = car->GetLapDistance(), length = car->GetTrackLength();
        if (lap > 0.4f * length && lap < 0.6f * length) halfWay = true;
        if (!learning && halfWay && lap > length - 200) {
          robot->SetLearning(true);
          learning = true;
        }
        stopwatch->Advance(20);
        m->Update();
        m->PaintRace();
      }
      m->SetCarDriver(nullptr);
      RAILines& lines = robot->GetDriveLines();
      if (lines.IsLearned() && lines.Save(m->GetTrack()->GetFolder().cstr(), "default")) {
        // The default file's speeds are scaled to the car's top AI speed; this scale gives the
        // demo car back the speeds it learned.
        QInfo file("data/tracks/tovik_ring/ai/default.ini");
        file.SetFloat("global.scale_velocity", lines.GetMaxVelocity() / car->GetAIMaxVelocity());
        rc = file.Write() ? 0 : 1;
      }
    }
  }
  if (rc == 0) {
    fs::create_directories(out.parent_path());
    fs::copy_file("data/tracks/tovik_ring/ai/default.ini", out,
                  fs::copy_options::overwrite_existing);
    printf("wrote %s\n", out.c_str());
  } else {
    fprintf(stderr, "no lap learned\n");
  }
  delete app;
  fs::current_path(home);
  fs::remove_all(work);
  return rc;
}
