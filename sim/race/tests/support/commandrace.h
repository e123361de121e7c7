// A running race for the console's command tests: a manager with one demo car on the
// one-quad track "p2p", in the test's own folder, the console's sockets on ports the system
// picks.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sim/console/rconsole.h"
#include "sim/race/rmanager.h"
#include "sim/race/rscene.h"
#include "sim/race/rtime.h"
#include "sim/vehicle/rcar.h"
#include "racefixture.h"
#include "testsupport/tempdir.h"

struct CommandRace {
  TempDir dir;
  std::unique_ptr<RManager> m;

  explicit CommandRace(IniKeys keys = {}) {
    CopySourceData({"cars/default", "cars/tovik_r1"});
    keys.emplace("console.port", "0");
    keys.emplace("console.port_mt", "0");
    keys.emplace("console.maxline", "30");
    WriteIni("tovik.ini", keys);
    WritePointToPointTrack();
    m = std::make_unique<RManager>(0);
    m->Create();
    EXPECT_TRUE(m->LoadTrack("p2p"));
    auto* car = new RCar("tovik_r1", 0u, m->GetCarHost());
    EXPECT_TRUE(car->Load());
    EXPECT_TRUE(m->GetScene()->AddCar(car));
    m->GetScene()->SetFocusCar(car);
    m->GetTime()->Start();
  }
  bool Printed(const std::string& part) const {
    for (const std::string& l : m->GetConsole()->GetLines())
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  std::string Last() const { return m->GetConsole()->GetLines().back(); }
};

