// The demo track as the race tests drive on it: the demo car's folders and the track copied into
// the test's working folder, a physics world, the loaded track and the ground its wheels cast
// against. The track's models are textured, so a GL context must exist before Load.
#pragma once

#include <filesystem>
#include <memory>

#include "physics/pnewtonworld.h"
#include "sim/track/rtrackground.h"
#include "sim/track/rtrackvrml.h"

struct DemoTrack {
  std::unique_ptr<PNewtonWorld> world;
  std::unique_ptr<RTrackVRML> track;
  std::unique_ptr<RTrackGround> ground;

  // False when the track does not load.
  bool Load() {
    namespace fs = std::filesystem;
    const fs::path data = fs::path(TOVIK_SOURCE_DIR) / "data";
    for (const char* d : {"cars/default", "cars/tovik_r1", "tracks/tovik_ring"}) {
      fs::create_directories(fs::path("data") / d);
      fs::copy(data / d, fs::path("data") / d, fs::copy_options::recursive);
    }
    world = std::make_unique<PNewtonWorld>();
    world->SetWorldSize(DVector3(-5000, -500, -5000), DVector3(5000, 500, 5000));
    track = std::make_unique<RTrackVRML>();
    track->SetName("tovik_ring");
    track->SetPhysicsWorld(world.get());
    if (!track->Load()) return false;
    ground = std::make_unique<RTrackGround>(track.get());
    return true;
  }
  // The ground, the track and the world go in that order; the cars on them must be gone.
  void Reset() {
    ground.reset();
    track.reset();
    world.reset();
  }
  ~DemoTrack() { Reset(); }
};
