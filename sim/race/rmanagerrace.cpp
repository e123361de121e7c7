// The manager's race services: the track, pausing and breaking off, resetting the race, the
// state file, car requests, placing cars, the race commands, and the hosts through which the
// scene and the cars reach the race.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "naxo/app/qapp.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qlanguage.h"
#include "naxo/core/qsystem.h"
#include "naxo/core/qthread.h"
#include "physics/ptimeline.h"
#include "platform/os/osmessagebox.h"
#include "sim/console/rconsole.h"
#include "sim/console/rscriptmanager.h"
#include "sim/controls/rcontrol.h"
#include "sim/controls/rcontrollerengine.h"
#include "sim/net/rautojoin.h"
#include "sim/net/rmessage.h"
#include "sim/net/rnetwork.h"
#include "sim/race/rmultiviewglue.h"
#include "sim/net/rstatsclient.h"
#include "sim/present/raudio.h"
#include "sim/present/raudioset.h"
#include "sim/present/rcaraudio.h"
#include "sim/present/rmovieplayer.h"
#include "sim/present/rmusicmanager.h"
#include "sim/race/rbestlaps.h"
#include "sim/race/rcardriver.h"
#include "sim/race/rcareffects.h"
#include "sim/race/rcarprojshadow.h"
#include "sim/race/rdriverprofile.h"
#include "sim/race/rlevel.h"
#include "sim/race/rlevels.h"
#include "sim/race/rlog.h"
#include "sim/race/rlogstats.h"
#include "sim/race/rmanager.h"
#include "zq/camera/dcamera.h"
#include "sim/race/rmanagercarhost.h"
#include "sim/race/rmanagerscenehost.h"
#include "sim/race/rmotionlink.h"
#include "sim/race/rprofile.h"
#include "sim/race/rrace.h"
#include "sim/race/rreplay.h"
#include "sim/race/rscene.h"
#include "sim/race/rsimthread.h"
#include "sim/race/rtime.h"
#include "sim/race/tv.h"
#include "sim/track/renvironment.h"
#include "sim/track/rmovablebodylist.h"
#include "sim/track/rpacenotes.h"
#include "sim/track/rsun.h"
#include "sim/track/rtrackground.h"
#include "sim/track/rtrackvrml.h"
#include "sim/track/rtriggerline.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcamera.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rgroundsurface.h"
#include "sim/vehicle/rstatsresult.h"
#include "sim/vehicle/rwheel.h"
#include "world/rparticlemanager.h"
#include "world/worldforegroundnode.h"
#include "world/worldnode.h"
#include "world/worldscene.h"
#include "world/worldskidmarknode.h"
#include "world/worldtransformationnode.h"

namespace {

// A crossed trigger line's command; only the race's fixed list runs.
void RunTrackCommand(const char* command, void* user) {
  // The user pointer is the manager that LoadTrack hands to SetCommandHandler together with this
  // function. The result of RunRaceCommand is dropped, so a command that is not on the list leaves
  // only the warning logged there.
  static_cast<RManager*>(user)->RunRaceCommand(command);
}

}  // namespace

// The track.

void RManager::ApplyTrackWeather() {
  // The track pointer is used here without a test, so this runs only once a track is loaded;
  // LoadTrack calls it after Load() has succeeded and the scene has the track. The scene and its
  // environment may both be absent, and then only the pace notes and the sun are wired.
  if (scene && scene->GetEnvironment())
    scene->GetEnvironment()->ApplyTrack(track->GetSpecialValues(), track->GetFolder().cstr(),
                                        track->GetSpecialInfo());
  if (RPaceNotes* notes = track->GetPaceNotes()) {
    // Both callbacks capture this manager and look up the console or the track when they fire, not
    // now. A console that is missing at that moment just drops the text.
    notes->print = [this](const char* text) {
      if (console) console->Printf("%s", text);
    };
    notes->runCommand = [this](const char* command) { RunPaceNotesCommand(command); };
  }
  RSun* sun = track->GetSun();
  if (!sun) return;
  // The callback is set before the first direct call below, so later changes of the sun take the
  // same path as the starting light.
  sun->onTimeOfDay = [this](const RSun& s) { ApplyTimeOfDay(s); };
  // A track without a time of day keeps its own sky and fog.
  if (sun->HasTimeOfDay()) ApplyTimeOfDay(*sun);
}

void RManager::ApplyTimeOfDay(const RSun& sun) {
  // The sun's ambient colour serves twice, as the sky colour of the track and as the fog colour of
  // the world scene, so that distant objects fade into the colour of the sky behind them.
  const float* ambient = sun.GetAmbient();
  if (track) track->SetSkyColor(ambient);
  if (worldScene) {
    for (int i = 0; i < 3; i++) worldScene->GetFog().colour[i] = ambient[i];
    worldScene->GetAtmosphere().night = sun.GetNightFactor();
  }
  // With AUTO_LIGHTS the lamps of the cars follow the night factor: anything above 0 turns them
  // on, exactly 0 turns them off. Each call sets them for every car in the scene, which overrides
  // a setting made in between.
  if (IsFlagSet(AUTO_LIGHTS) && scene) {
    for (int i = 0; i < scene->GetCarCount(); i++) scene->GetCar(i)->SetLights(sun.GetNightFactor() > 0);
  }
  // A live environment map drawn once is drawn again in the new light.
  envFlags &= ~2;
}

bool RManager::LoadTrack(const char* name, LoadProgressFn progress) {
  bool ok = true;
  // A null name does not match here. It goes on as an empty string to the ID check below, and by
  // then a track that was loaded before has already been dropped.
  if (track && name && track->GetFolderName() == name) {
    // The same track stays; nothing to load.
  } else {
    if (track) {
      qwarn("RManager:LoadTrack(); a track is loaded already; replacing it");
      // The scene lets go of the track first and the ground goes next, because both work on a
      // plain pointer to it. Freeing the track earlier would leave them pointing at freed memory.
      // The old track is gone before the new one is tried, so a failed load ends with no track and
      // not with the previous one.
      if (scene) scene->SetTrack(nullptr);
      trackGround.reset();
      track.reset();
    }
    track = std::make_unique<RTrackVRML>();
    // Everything from here to the progress callback is set before Load(), so that loading already
    // finds the settings, the physics world, the scene for its models and the handler for its
    // commands.
    track->SetName(name ? name : "");
    track->SetMainIni(mainIni.get());
    track->SetDebugFlags(static_cast<int>(debugFlags));
    track->SetEditor(editorMode != 0);
    track->SetPhysicsWorld(physicsWorld.get());
    // The track's models are drawn in the race's scene.
    track->SetWorldScene(worldScene.get());
    track->SetCommandHandler(&RunTrackCommand, this);
    // The animated objects step with the race's clock and fall with its gravity.
    track->GetMovableBodies()->SetClock(time.get());
    if (scene && scene->GetEnvironment())
      track->GetMovableBodies()->SetGravity(scene->GetEnvironment()->GetGravity());
    if (progress) track->SetLoadProgressCallback(progress);
    if (RTrack::IsValidID(name ? name : "") && track->Load()) {
      // The progress callback belongs to the caller of LoadTrack and is of use only while loading,
      // so the track does not keep it afterwards.
      track->SetLoadProgressCallback(nullptr);
      // From here the order counts: the ground is built on the loaded track, the scene gets the
      // track, and only then ApplyTrackWeather runs, since it reaches the environment through the
      // scene and reads the track's special values.
      trackGround = std::make_unique<RTrackGround>(track.get());
      LoadSkidMarks(name);
      if (scene) scene->SetTrack(track.get());
      ApplyTrackWeather();
      trackBestLaps = std::make_unique<RBestLaps>();
      trackBestLaps->Load(track->GetBestLapsInfo(), "results");
      if (race) race->SetLights(0);
      LoadTrackScripts();
      // The minimap's picture, drawn into the back buffer before the race's first frame.
      if (auto* host = dynamic_cast<RManagerSceneHost*>(sceneHost.get()); host && editorMode == 0)
        host->BuildMinimap();
    } else {
      char text[300];
      std::snprintf(text, sizeof text, "Can't load track '%s'", name ? name : "");
      qerr("%s", text);
      if (console) console->Printf("%s\n", text);
      track.reset();
      trackBestLaps.reset();
      ok = false;
    }
  }
  // Reached on success, on failure and when the track was loaded already. In strict mode any
  // warning captured so far, including the one about replacing a track, can therefore end the
  // program here.
  if (mainIni && mainIni->GetBool("dev.strict", false)) CheckStrictExit();
  return ok;
}

void RManager::UnloadTrack() {
  if (!track) return;
  // The same order as when LoadTrack replaces a track: the users of the pointer first, the track
  // last. The minimap is rebuilt after the reset, so it is made from a manager that has no track.
  if (scene) scene->SetTrack(nullptr);

  trackGround.reset();
  trackBestLaps.reset();
  track.reset();
  if (auto* host = dynamic_cast<RManagerSceneHost*>(sceneHost.get())) host->BuildMinimap();
}

void RManager::LoadSkidMarks(const char* name) {
  // The name is cleared first and set again only once the folder is found, so skidTrack stays
  // empty when there is no skid mark node or no folder for this track.
  skidTrack.Clear();
  qstring folder;
  if (!skidNode || !WorldSkidmarkNode::TrackFolder("data/tracks", name, &folder)) return;
  skidTrack = name;
  skidNode->Load(folder.cstr());
}

void RManager::ReloadParticles() {
  // The particle manager is given a plain pointer, so the parsed file is held in the particlesIni
  // member and not in a local. The file is read again even if no particle manager exists yet.
  particlesIni = std::make_unique<QInfo>("data/renderer/particles.ini");
  if (particles) {
    particles->Reload(particlesIni.get());
    particles->DbgPrint();
  }
}

void RManager::LoadTrackScripts() {
  if (scripts && track) scripts->LoadTrackScripts(track->GetFolder().cstr());
}

// Pausing and breaking off.

void RManager::Pause(bool on) {
  // Pausing stops the simulation thread before the clock, so results are saved and cars silenced
  // while no step is running. Calls do not nest: one Pause(false) resumes after any number of
  // Pause(true). Callers that pause for a short while, such as RequestCar, therefore ask
  // IsPaused() first and resume only if the race was running.
  if (on) {
    if (simThread) simThread->Stop();
    if (time) time->Stop();
    if (scene) scene->SaveResults();
    if (auto* h = dynamic_cast<RManagerSceneHost*>(sceneHost.get())) h->SilenceCars();
    return;
  }
  // Without a track the simulation thread stays stopped, as there is nothing to drive on, but the
  // clock starts all the same and IsPaused() then returns false.
  if (track && simThread) simThread->Start();
  if (time) time->Start();
}

bool RManager::IsPaused() const {
  // The clock alone decides, not the simulation thread. A manager without a clock counts as
  // paused, and so does the time in which EnterCar holds the clock while a car loads.
  return !time || !time->IsRunning();
}

void RManager::BreakGame() {
  qdbg("RM:BreakGame\n");
  exitFlags |= 1;
  // A paused race is resumed for a moment so that the stops below act on a running clock and
  // thread, whichever state the call came in. exitRace is set before they stop.
  if (IsPaused()) Pause(false);
  exitRace = 1;
  if (time) time->Stop();
  if (simThread) simThread->Stop();
  // The log and the results are written after the simulation thread has stopped, so no step
  // changes them halfway. CheckStrictExit comes last because it may ask the application to exit.
  WriteLastRace();
  if (race) race->OutRaceResults();
  CheckStrictExit();
  qdbg("RM:BreakGame RET\n");
}

void RManager::CheckStrictExit() {
  const bool strict = mainIni && mainIni->GetBool("dev.strict", false);
  const bool last = mainIni && mainIni->GetBool("dev.log_last", false);
  // Two settings lead here: dev.strict and dev.log_last. LoadTrack calls this for dev.strict only,
  // while BreakGame calls it for both, so with dev.log_last alone the message waits until the race
  // is broken off. Nothing is shown unless the log has captured something.
  if (!strict && !last) return;
  if (!qlog_capture_used()) return;
  osMessageBox(strict ? "Strict mode" : "Errors",
               strict ? "Errors and/or warnings occurred, program will exit and display "
                        "problems.\nThis is due to strict mode; see dev.strict in tovik.ini."
                      : "Errors and/or warnings occurred, program will exit and display "
                        "problems.\nSee also dev.log_last in tovik.ini.",
               kOsMessageBoxWarning);
  // The capture is closed before the editor opens, so that the file on disk is complete and no
  // longer held for writing.
  qlog_capture_close();
  QNotePad("QLOG_LAST.txt");
  SetExitRace(true);
  if (QApp* app = QCurrentApp()) app->Exit(0);
}

void RManager::ResetRace() {
  // The race is reset before the cars, so the cars are put back under a race that is already at
  // its start state. ResetRaceEvent differs in that it starts the event through the race and does
  // not touch the scene's cars here.
  if (race) race->Reset();
  if (scene) scene->ResetCars();
}

void RManager::ResetRaceEvent() {
  if (console) console->Printf("Reset race event\n");
  if (race) race->StartEvent();
}

// The state file.

bool RManager::SaveState(const char* name) {
  // Written beside the old file and renamed over it, so a failed save leaves the old state.
  QFile file(name ? name : "tovik.sav", QFile::WRITE | QFile::SAFE);
  if (!file.IsOpen() || !time) return false;
  // The clock is written first and the scene after it, with no marker between them in this code.
  // LoadState reads in the same order, so a part added to one must be added at the same place in
  // the other.
  if (!time->SaveState(&file) || !scene || !scene->SaveState(&file)) return false;
  qdbg("RManager:SaveState(); file length=%d\n", file.Tell());
  // The result of closing is the result of the save, since a write can still fail at that point; a
  // caller that ignores it may take a lost save for a good one.
  return file.Close();
}

bool RManager::LoadState(const char* name) {
  QFile file(name ? name : "tovik.sav", QFile::READ);
  if (!file.IsOpen() || !time) return false;
  if (!time->LoadState(&file) || !scene || !scene->LoadState(&file)) return false;
  qdbg("RManager:LoadState(); file length=%d\n", file.Tell());
  return true;
}

bool RManager::IsValidID(const char* id) {
  const char* s = id ? id : "";
  // An empty or null ID is refused before the loop, which would otherwise accept it for want of a
  // bad character.
  if (!*s) {
    qwarn("ID '%s' invalid; empty", s);
    return false;
  }
  int n = 0;
  for (const char* p = s; *p; p++, n++) {
    const char c = *p;
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) {
      qwarn("ID '%s' contains invalid chars; only use AZaz09_", s);
      return false;
    }
    // n counts the characters already accepted, so the test fires on the 33rd: an ID of exactly 32
    // characters ends the loop with n at 32 and passes, while one of 33 finds n == 32 at its last
    // character and fails.
    if (n == 32) {
      qwarn("ID '%s' is too long. Max is 32 chars", s);
      return false;
    }
  }
  return true;
}

void RManager::NextMirrorMode() {
  const char* mode;
  // The modes run off, texture only, full, off. Full has both bits set, texture only has just
  // TEXTURE_MIRROR, off has neither. SIMPLE_MIRROR must be tested first, because the full mode
  // also has the texture bit and would otherwise stay in the second branch for good.
  if (flags & SIMPLE_MIRROR) {
    flags &= ~(SIMPLE_MIRROR | TEXTURE_MIRROR);
    mode = "OFF";
  } else if (flags & TEXTURE_MIRROR) {
    flags |= SIMPLE_MIRROR | TEXTURE_MIRROR;
    mode = "FULL";
  } else {
    flags = (flags | TEXTURE_MIRROR) & ~SIMPLE_MIRROR;
    mode = "TEXTURE ONLY";
  }
  if (console) console->Printf("Mirror set to %s\n", mode);
}

// Cars.

void RManager::PlaceCarOnTrack(RCar* car, float distance, bool useOwn) {
  if (!scene) return;
  // A null car means the focus car. Without a scene, a track or any car the call does nothing, and
  // the same holds for a track without splines, where no position can be worked out.
  if (!car) car = scene->GetFocusCar();
  if (!car || !track) return;
  // A negative distance asks for a restart near the car's last safe position; useOwn has an effect
  // only in this case. A distance of 0 or more is used as given.
  if (distance < 0) {
    const RCar::SafePosition& safe = car->GetSafePosition();
    distance = RestartDistance(safe.nodeStart, safe.nodeLength, track->GetTrackLength(), useOwn);
  }
  DVector3 p[2];
  if (track->GetSplines().GetLineCount() > 0 && track->GetSplinePosition(distance, p, 0.5f))
    car->Warp(p[0], p[1]);
}

float RManager::RestartDistance(float nodeStart, float nodeLength, float trackLength, bool useOwn) {
  if (useOwn) return nodeStart;
  // The car is put beyond the start of its node by the node's length plus 1, but by no less than
  // 20. With a node at 500 of length 30 the result is 531; with length 5 it is 520.
  float d = nodeStart + std::fmax(20.0f, nodeLength + 1.0f);
  // Past the finish the distance wraps to the start of the lap. On a track of 1000, a node at 990
  // of length 10 gives 1010 and so 10. One subtraction is enough as long as the step is shorter
  // than the lap.
  if (d > trackLength) d -= trackLength;
  return d;
}

bool RManager::WaitForEngage() {
  // Looks every 10 ms for up to 10 seconds, which is 1000 sleeps. Controllers that are engaged
  // already return at once without a sleep. After a timeout the race goes on without them, and the
  // worker's object is kept because the worker may still be running.
  for (int waited = 0; waited < 10000; waited += 10) {
    if (AreControllersEngaged()) {
      engageThread.reset();
      return true;
    }
    QSleep(10);
  }
  qerr("Controller engage timeout - continuing");
  return false;
}

void RManager::SendControllerOutputs() {
  if (controllerEngine) controllerEngine->Output(nullptr);
}

bool RManager::SetControlsFile(const char* name) {
  std::string file = name ? name : "";
  // The extension is added only where it is missing: "wheel" becomes "wheel.ini" and "wheel.ini"
  // stays. The length test comes first because compare() would throw on a start position past the
  // end, and for a name shorter than 4 the subtraction would wrap round.
  if (file.size() < 4 || file.compare(file.size() - 4, 4, ".ini") != 0) file += ".ini";
  if (mainIni) mainIni->SetString("ini.controls", file.c_str());
  DetachGraphs(controllerEngine.get());  // a motion platform's graphs
  // The name is stored in the main settings before this point, since the engine is made without
  // arguments and has to find its file by itself. The new engine counts as not engaged until
  // EngageControllers is called again.
  controllerEngine = std::make_unique<RControllerEngine>();
  controllersEngaged.store(0);
  return true;
}

void RManager::UpdateMusic() {
  if (music && music->IsSongEnded()) music->PlayNext();
}

void RManager::LoadLanguage(const char* lang) {
  char path[256];
  std::snprintf(path, sizeof path, "data/locale/texts_%s.txt", lang ? lang : "");
  // The first call makes the object; later calls refill that same object, so pointers obtained
  // from GetLanguage() stay valid across a change of language.
  if (!languageUC) {
    languageUC = std::make_unique<QLanguage>(path, 3);
    return;
  }
  QFile file(path, QFile::READ);
  // The file is opened before the present texts are cleared. A language whose file is missing
  // therefore leaves the old texts in use.
  if (!file.IsOpen()) {
    qwarn("RManager:LoadLanguage(%s) failed to open %s", lang ? lang : "", path);
    return;
  }
  languageUC->Clear();
  languageUC->ReadType3(file);
}

bool RManager::EngageControllers() {
  // The controller engine connects its devices when it is made; engaging is then done, on a
  // worker when controls.thread_engage asks for one.
  if (flags & THREAD_ENGAGE) {
    // Set to 0 before the thread is created. Done afterwards, it could wipe out the 1 stored by a
    // quick worker, and WaitForEngage would then run into its timeout.
    controllersEngaged.store(0);
    engageThread = std::make_unique<QThread>(
        [](void* arg) { static_cast<RManager*>(arg)->controllersEngaged.store(1); }, this);
    return engageThread->Create();
  }
  controllersEngaged.store(1);
  return true;
}

int RManager::GetObjectIdBatch() const {
  // Without a network session this host is its own server and hands itself the first batch.
  if (!network || !network->IsEnabled()) return 1;
  return network->GetObjectIdBatch();
}

bool RManager::IsRaceServer() const {
  // Without a network session this host decides for itself and counts as the server.
  // RManagerCarHost::IsNetworkServer answers the narrower question and returns false in that case,
  // so the two cannot be swapped.
  if (!network || !network->IsEnabled()) return true;
  return (network->GetFlags() & RNetwork::SERVER) != 0;
}

RCar* RManager::RequestCar(const char* folder, int requestFlags, int wantedSlot, const char* driver,
                           const char* cid, int objectId, const char* setup) {
  (void)requestFlags;
  if (!scene || !race || !carHost) return nullptr;
  // In a network session the car is only asked for here and null is returned, so null does not
  // mean that the request was refused. Just the local path below returns a car.
  if (network && network->IsEnabled()) {
    network->GetMessageHandler()->OutRequestNewCar(folder, objectId, wantedSlot, driver, cid,
                                                   setup);
    return nullptr;
  }
  const int places = track ? track->GetGridPosCount() : 0;
  // An object that already holds a slot keeps it, so asking again with the same ID does not use up
  // a second grid position.
  int slot = race->GetGridPositionOfObject(objectId);
  if (slot < 0 || race->GetGridCarIndex(slot) == RRace::GRID_FREE) {
    // The wish is cut to the last grid position: with 20 places a wish for 25 becomes 19. With no
    // track places is 0, so whatever slot is found fails the test below and the car is rejected.
    if (wantedSlot > places - 1) wantedSlot = places - 1;
    slot = race->FindEmptyGridPosition(wantedSlot);
    if (slot < 0 || slot >= places) {
      if (console) console->Printf("Car rejected: no free grid position\n");
      return nullptr;
    }
    // The slot is reserved before the slow load, so it is not given away meanwhile. EnterCar then
    // replaces the mark with the index of the car, or frees the slot if the car can't be entered.
    race->SetGridPosition(slot, RRace::GRID_RESERVED, objectId);
  }
  // The simulation thread stands while the scene changes.
  const bool wasRunning = !IsPaused();
  // Pausing also stops the clock, so EnterCar finds it standing and leaves it so; the Pause(false)
  // below is what starts it again. Cars requested while the race is paused leave it paused.
  Pause(true);
  RCar* car = EnterCar(folder, 0, objectId, slot, driver, cid, setup, false);
  if (wasRunning) Pause(false);
  return car;
}

RCar* RManager::EnterCar(const char* folder, int owner, int objectId, int slot, const char* driver,
                         const char* cid, const char* setup, bool networkCar) {
  if (!scene || !race || !carHost) return nullptr;
  // The folder name is checked before it is used to build a path. From here on each failure must
  // give the slot back, since the caller may have reserved it, and must restart the clock if it
  // was stopped here.
  if (!RCar::IsSafeFolderName(folder)) {
    qwarn("Can't load car '%s'; see QLOG", folder ? folder : "");
    race->ClearGridPosition(slot);
    return nullptr;
  }
  // The clock stands while the car loads, so that the steps do not race ahead afterwards; the
  // caller holds the simulation thread (paused or under its lock).
  const bool wasRunning = time && time->IsRunning();
  if (time) time->Stop();
  auto car = std::make_unique<RCar>(folder, 0u, carHost.get());
  if (setup && *setup) car->SetSetupName(setup);
  if (!car->Load()) {
    if (console) console->Printf("Can't load car '%s'; see QLOG\n", folder);
    qwarn("Can't load car '%s'; see QLOG", folder);
    race->ClearGridPosition(slot);
    if (wasRunning) time->Start();
    return nullptr;
  }
  // The IDs and the driver are set before AddCar, because adding the car may reach code that reads
  // them: RManagerSceneHost::CarAdded, for one, paints the driver's name on the tag.
  car->networkId = objectId;
  car->clientId = owner;
  car->SetDriver(driver, cid);
  RCar* c = car.get();
  // Three kinds of car are told apart: one driven over the network, a further car of an owner who
  // already has one on the grid, which is driven by the AI, and an owner's first car, which is the
  // player's. The race level is applied only to the last.
  if (networkCar) {
    if (console) console->Printf("This is a NETWORK car\n");
    c->SetNetworkCar(true);
  } else if (race->NoofPositionsUsedForClient(owner, false) > 0) {
    c->EnableAI();
    if (mainIni && mainIni->GetBool("race.pace_car.enable", false)) {
      if (console) console->Printf("This is a local PACE/AI car\n");
      c->MakePaceCar();
    } else if (console) {
      console->Printf("This is a local AI car\n");
    }
  } else {
    if (console) console->Printf("This is a local player car\n");
    c->ApplyRaceLevel();
  }
  // With dbg_car.start_ai the local player's car is handed to the AI as well. Audience hosts and
  // multiview slaves are left out.
  if (!networkCar && !IsFlagSet(AUDIENCE) && mainIni &&
      mainIni->GetBool("dbg_car.start_ai", false) && !IsMultiviewSlave()) {
    if (console) console->Printf("Start_ai=1, enable AI for car\n");
    c->EnableAI();
  }
  MakeGhostCar(c);
  if (replay) replay->RecordText(c->GetFolderName(), scene->GetCarCount());
  // The scene takes over the car here, so the local smart pointer gives it up and the plain
  // pointer c is used from now on.
  if (!scene->AddCar(car.release())) {
    race->ClearGridPosition(slot);
    if (wasRunning) time->Start();
    return nullptr;
  }
  // Written only now because it needs the car's index in the scene. It turns the reservation of
  // the slot into a real entry under the same object ID.
  race->SetGridPosition(slot, c->GetIndex(), objectId);
  if (RDriverProfile* driverProfile = GetDriverProfile(slot)) {
    // The grid slot's profile records this driver's laps and distance on this track.
    // The track's own entries are read before any lap is offered, so that the first save
    // does not replace the stored records with this race's laps alone.
    if (track) driverProfile->SetTrackName(track->GetName().cstr());
    driverProfile->Load();
    driverProfile->SetDisplayName(driver);
    driverProfile->SetCar(c);
    c->SetDriverProfile(driverProfile);
  }
  if (statsLog) statsLog->Join(driver ? driver : "", "Team X", "The Netherlands", c->GetCarName());
  const bool qualify = race->GetSessionType() == RRace::SESSION_QUALIFY;
  // Outside qualifying the car starts from its own grid slot, except in racing class 1, where all
  // cars start from slot 0. In qualifying, race.qualify_start of 1, the default, puts it on the
  // first grid place, and other values put it in the pits.
  if (!qualify)
    c->WarpToSlot(RCar::PLACE_GRID, race->GetRacingClass() == 1 ? 0 : slot);
  else if (mainIni && mainIni->GetInt("race.qualify_start", 1) == 1)
    c->WarpToSlot(RCar::PLACE_GRID, 0);
  else
    c->WarpToSlot(RCar::PLACE_PIT, slot);
  if (wasRunning) time->Start();
  // The screens of a multiview set-up show the car too.
  tvMultiviewSendNewCar(this, c);
  return c;
}

// Commands.

bool RManager::RunPaceNotesCommand(const char* line) {
  RPaceNotes* notes = track ? track->GetPaceNotes() : nullptr;
  if (!notes || !line) return false;
  // The whole line has to match, so a trailing space or a further word makes the command unknown
  // and returns false. RunRaceCommand is more tolerant and accepts text after its words.
  if (std::strcmp(line, "pacenotes edit") == 0) {
    notes->SetEditMode(true);
  } else if (std::strcmp(line, "pacenotes exit") == 0) {
    notes->SetEditMode(false);
  } else if (std::strcmp(line, "pacenotes save") == 0) {
    track->SavePaceNotes();
  } else {
    return false;
  }
  return true;
}

bool RManager::RunRaceCommand(const char* line) {
  if (!line) return false;
  while (*line == ' ')
    line++;
  auto starts = [&](const char* word) {
    const size_t n = std::strlen(word);
    // A word matches only when the line ends or a space follows it. Thus "racestats 2" is not
    // taken for "race", and "pauses" does not pause the race.
    return std::strncmp(line, word, n) == 0 && (line[n] == 0 || line[n] == ' ');
  };
  // The argument starts after the first space of the line, also for commands of two words: for
  // "racestats 2" it is "2", but for "trigger lights" it is "lights". Commands without a space get
  // an empty string, which atoi turns into 0.
  const char* arg = std::strchr(line, ' ');
  arg = arg ? arg + 1 : "";
  if (starts("trigger lights")) {
    if (race) race->StartLights();
  } else if (starts("race end")) {
    if (race) race->WaveFinishFlag();
  } else if (starts("racestats")) {
    if (race) race->SetRaceView(std::atoi(arg));
  } else if (starts("echo")) {
    if (console) console->Printf("%s\n", arg);
  } else if (starts("penalty")) {
    if (scene && scene->GetFocusCar()) scene->GetFocusCar()->AddPenalty(std::atoi(arg));
  } else if (starts("pause")) {
    Pause(!IsPaused());
  } else if (starts("reset race")) {
    ResetRace();
  } else if (starts("movieplay")) {
    // movieplay MOVIE [SOUND [OVERLAY]]: names inside data/movies and data/images.
    char movieName[128] = "", soundName[128] = "", overlayName[128] = "";
    const int n = std::sscanf(arg, "%127s %127s %127s", movieName, soundName, overlayName);
    auto plain = [](const char* s) { return !std::strstr(s, "..") && !std::strchr(s, '/'); };
    // Nothing is opened unless all the names are plain. Names that were not given are empty
    // strings and pass the test, and n then tells Open() which of them to leave out as null.
    if (n < 1 || !plain(movieName) || !plain(soundName) || !plain(overlayName)) return false;
    RMoviePlayer player;
    if (!player.Open(movieName, n >= 2 ? soundName : nullptr, n >= 3 ? overlayName : nullptr))
      return false;
    player.Play();
  } else if (starts("ghost save") || starts("ghost load")) {
    // The argument still begins with the second word here. For "ghost save monza" it is "save
    // monza", so the name is what follows its space, "monza". Without a name an empty string is
    // passed on.
    const char* name = std::strchr(arg, ' ');
    return RunGhostCommand(std::strncmp(arg, "save", 4) == 0 ? "save" : "load", name ? name + 1 : "");
  } else {
    qwarn("RManager: race command '%s' is not on the list of race commands; not run", line);
    return false;
  }
  return true;
}

void RManager::SetVisibility(float v) {
  // The distance is kept for the effects and is also the far plane of the camera, so both end at
  // the same depth. It is remembered even when there is no camera yet.
  fxVisibility = v;
  if (camera) camera->zFar = v;
}

void RManager::SetInfoText(const char* text) {
  infoText = text ? text : "";
}

void RManager::AddRaceResult(const RStatsResult& result) {
  // The statistics client sends it; its values are escaped where they leave.
  raceResults.push_back(result);
  // Each result is kept in the list on every host, but a multiview slave or an auto-join slave
  // does not send it on, as these show a race that another host runs and the result would be
  // counted twice.
  if (statsClient && !IsMultiviewSlave() && !(autoJoin && autoJoin->IsSlave()))
    statsClient->AddResult(result);
}

void RManager::WriteLastRace() const {
  if (dataLog) dataLog->WriteLastRace();
}

void RManager::ShowStartLightModels(int n) {
  if (!worldScene || !track) return;
  for (int i = 0; i < 3; i++) {
    const qstring& light = track->GetLightName(i);
    // A track may name fewer than three lights; an empty name is passed over. The first n of the
    // three are shown and the rest hidden, so n = 2 shows lights 0 and 1 and hides 2, and n = 0
    // hides them all.
    if (!light.cstr()[0]) continue;
    char name[512];
    std::snprintf(name, sizeof name, "data/tracks/%s/%s.dof", track->GetFolderName().cstr(),
                  light.cstr());
    // The node is looked up by the path its model was loaded from, so the text built above has to
    // match that path exactly. A light without a node in the scene is passed over.
    if (WorldNode* node = worldScene->FindNode(name)) {
      if (i < n)
        node->Show();
      else
        node->Hide();
    }
  }
}

void RManager::PaintRace() {
  if (!race) return;
  // The lock is held for the whole of the painting, so that the simulation thread does not change
  // the race's data while it is being read. It must be declared before the call and live to the
  // end of the function.
  RSimThread::Lock lock(simThread.get());
  race->Paint();
}

// The scene's host.

const QInfo* RManagerSceneHost::GetMainIni() const {
  return manager->GetMainIni();
}
const QInfo* RManagerSceneHost::GetServerIni() const {
  return manager->GetServerIni();
}
void RManagerSceneHost::Print(const char* text) {
  if (manager->GetConsole()) manager->GetConsole()->Printf("%s", text);
}
RSceneAudio* RManagerSceneHost::GetAudio() const {
  return manager->GetAudio();
}
void RManagerSceneHost::GetCameraOrigin(float out[3]) const {
  // Without a scene the origin is (0, 0, 0). UpdateFrameServices relies on this, as it passes the
  // result on as the listener without a further test.
  DVector3 o(0, 0, 0);
  if (manager->GetScene()) manager->GetScene()->GetCameraOrigin(&o);
  out[0] = static_cast<float>(o.x);
  out[1] = static_cast<float>(o.y);
  out[2] = static_cast<float>(o.z);
}
unsigned RManagerSceneHost::GetManagerFlags() const {
  return manager->GetFlags();
}
// GetDebugFlags and GetDebugFlags2 hand the manager's bits to the scene unchanged, so both enums
// must give these bits the same values. Renumbering one of them alone stops the build here.
static_assert(unsigned(RSceneHost::DRAW_SPLINES) == unsigned(RManager::DBG_SHOW_SPLINES) &&
                  unsigned(RSceneHost::DRAW_CAR_BBOX) == unsigned(RManager::DBG_SHOW_CAR_BBOX) &&
                  unsigned(RSceneHost::DRAW_CAR_POINTS) ==
                      unsigned(RManager::DBG_SHOW_CAR_POINTS) &&
                  unsigned(RSceneHost::DRAW2_AERO) == unsigned(RManager::DBG2_SHOW_AERO),
              "the scene reads the manager's debug bits");
unsigned RManagerSceneHost::GetDebugFlags() const {
  return manager->GetDebugFlags();
}
unsigned RManagerSceneHost::GetDebugFlags2() const {
  return manager->GetDebugFlags2();
}
int RManagerSceneHost::GetEnvMapFlags() const {
  return manager->GetEnvFlags();
}
void RManagerSceneHost::SetEnvMapFlags(int flags) {
  manager->SetEnvFlags(flags);
}
void RManagerSceneHost::UpdatePaceNotes(float distance) {
  if (manager->GetTrack() && manager->GetTrack()->GetPaceNotes())
    manager->GetTrack()->GetPaceNotes()->Update(distance);
}
void RManagerSceneHost::ResetMovableBodies() {
  if (RMovableBodyList* movables = manager->GetTrack() ? manager->GetTrack()->GetMovableBodies() : nullptr)
    movables->ResetGroup(-1);
}
float RManagerSceneHost::GetForegroundFade() const {
  return manager->GetForegroundNode() ? manager->GetForegroundNode()->GetLevel() : 0;
}
void RManagerSceneHost::UpdateFrameServices() {
  RScene* scene = manager->GetScene();
  RTrack* track = manager->GetTrack();
  if (track && track->GetSun()) {
    const RRace* race = manager->GetRace();
    // The sun is told that the race is running only in a race session in the RUNNING state. In
    // other sessions it still gets its call every frame, with false, and with times of 0 when
    // there is no race.
    const bool running = race && race->GetSessionType() == RRace::SESSION_RACE &&
                         race->GetState() == RRace::RUNNING;
    track->GetSun()->HandleTimeOfDay(running, race ? race->GetRaceTime() : 0,
                                     race ? race->GetTimeLimit() : 0);
  }
  if (scene && scene->GetEnvironment())
    scene->GetEnvironment()->Update(scene->GetSimTime(), scene->GetCar(0));
  // Track sound sources follow the listener, which stands at the camera origin.
  if (!track) return;
  float origin[3];
  GetCameraOrigin(origin);
  manager->GetTrack()->UpdateTrackAudio(DVector3(origin[0], origin[1], origin[2]));
}
void RManagerSceneHost::PollConsole() {
  if (manager->GetConsole()) manager->GetConsole()->PollNetwork();
}
bool RManagerSceneHost::HasNetwork() const {
  return manager->GetNetwork() != nullptr;
}
void RManagerSceneHost::ResetNetwork() {
  if (manager->GetNetwork()) manager->GetNetwork()->ResetClients();
}
void RManagerSceneHost::SendSharedVariables() {
  RNetwork* n = manager->GetNetwork();
  if (n && n->IsEnabled() && n->GetClient()) n->GetMessageHandler()->OutSharedVariables(true);
}
int RManagerSceneHost::GetTimeLineCount() const {
  return manager->GetTrack() ? manager->GetTrack()->GetTimeLineCount() : 0;
}
bool RManagerSceneHost::IsPointToPoint() const {
  return manager->GetTrack() &&
         (manager->GetTrack()->GetFlags() & RTrack::FLAG_POINT_TO_POINT) != 0;
}
void RManagerSceneHost::PlaceOnGrid(RCar* car, int slot) {
  const RRace* race = manager->GetRace();
  // In qualifying all the cars share the first grid place unless race.qualify_start sends them to
  // the pits, where each has its own slot. The default of 1 must agree with the one used in
  // EnterCar, or a car would stand elsewhere after a reset.
  if (race && race->GetSessionType() == RRace::SESSION_QUALIFY) {
    const QInfo* ini = manager->GetMainIni();
    if (!ini || ini->GetInt("race.qualify_start", 1) == 1)
      car->WarpToSlot(RCar::PLACE_GRID, 0);
    else
      car->WarpToSlot(RCar::PLACE_PIT, slot);
    return;
  }
  car->WarpToSlot(RCar::PLACE_GRID, slot);
}
void RManagerSceneHost::ClearRaceFlags(RCar* car) {
  car->ClearRaceFlags(~0);
}
void RManagerSceneHost::AddRaceFlag(RCar* car, int flag) {
  car->AddRaceFlags(flag);
}
float RManagerSceneHost::GetCarDistance(const RCar* car) const {
  return car->GetRaceDistance();
}
int RManagerSceneHost::GetCarPenalty(const RCar* car) const {
  return car->GetPenalty();
}
int RManagerSceneHost::GetGridSlot(const RCar* car) const {
  return manager->GetRace() ? manager->GetRace()->GetGridPosition(car) : -1;
}
void RManagerSceneHost::FreeGridSlot(RCar* car) {
  RRace* race = manager->GetRace();
  if (race) race->ClearGridPosition(race->GetGridPosition(car));
}
void RManagerSceneHost::RecordSkidStart(int strip) {
  if (manager->GetReplay()) manager->GetReplay()->RecordSkidStart(strip);
}
void RManagerSceneHost::RecordSkidPoint(int strip, const DVector3& position, float intensity) {
  if (manager->GetReplay()) manager->GetReplay()->RecordSkidPoint(strip, position, intensity);
}
void RManagerSceneHost::RecordSkidEnd(int strip) {
  if (manager->GetReplay()) manager->GetReplay()->RecordSkidEnd(strip);
}
void RManagerSceneHost::RecordSmoke(RCar* car, const DVector3& position, const DVector3& velocity,
                                    float factor) {
  if (manager->GetReplay()) manager->GetReplay()->RecordSmoke(car, position, velocity, factor);
}

void RManagerSceneHost::CarAdded(RCar* car) {
  // The robot and the views are added before the test for a world scene, so a host that draws
  // nothing still has them. A car that already has graphics is not given a second set.
  AddRobot(car);
  AddViews(car);
  WorldScene* world = manager->GetWorldScene();
  if (!world || FindGraphics(car)) return;
  auto g = std::make_unique<RCarGraphics>(world, car);
  // The models are loaded before the tag, the effects, the sound and the shadow are attached,
  // since these belong to the loaded car. The entry joins the list last, when it is complete.
  g->Load();
  if (manager->IsFlagSet(RManager::SHOW_NAMES))
    g->SetNameTag(car->GetDriverName(), manager->GetTexFont());
  g->SetEffects(manager->GetParticleManager(), manager->GetSkidNode(), this);
  if (manager->GetAudio()) g->EnableAudio((manager->GetFlags() & RManager::INCAR_SOUND_CAMERA) != 0);
  if (manager->GetFlags() & RManager::PROJECT_SHADOWS)
    g->EnableProjectedShadow(manager->GetScene() && manager->GetScene()->GetTrack()
                                 ? manager->GetScene()->GetTrack()->GetShadowIntensity()
                                 : 0.5f);
  graphics.push_back(std::move(g));
}
bool RManagerSceneHost::HasBodyModel(const RCar* car) const {
  const RCarGraphics* g = FindGraphics(car);
  // Without a world scene nothing is drawn and no graphics are made, so the answer is true;
  // otherwise every car would seem to lack its body on such a host.
  return !manager->GetWorldScene() || (g && g->IsLoaded());
}
void RManagerSceneHost::ShowCarGraphics(RCar* car, bool on) {
  const RCarGraphics* g = FindGraphics(car);
  if (!g || !g->GetTransform()) return;
  if (on)
    g->GetTransform()->Show();
  else
    g->GetTransform()->Hide();
}
void RManagerSceneHost::SilenceCars() {
  for (const auto& g : graphics)
    if (g->GetAudio()) g->GetAudio()->Silence();
}

void RManagerSceneHost::TagCarNames() {
  // Cars that have a tag already are passed over, so switching the names on again does not paint
  // them a second time. SetShowNames sets the flag first and then calls this.
  for (const auto& g : graphics)
    if (!g->GetNameImage()) g->SetNameTag(g->GetCar()->GetDriverName(), manager->GetTexFont());
}

void RManager::SetShowNames(bool on) {
  if (IsFlagSet(SHOW_NAMES) != on) ToggleFlag(SHOW_NAMES);
  // Tags are painted when a car joins; the cars that joined with names off have none.
  if (auto* host = dynamic_cast<RManagerSceneHost*>(sceneHost.get()); host && on) host->TagCarNames();
}

const RCarGraphics* RManagerSceneHost::FindGraphics(const RCar* car) const {
  for (const auto& g : graphics)
    if (g->GetCar() == car) return g.get();
  return nullptr;
}
void RManagerSceneHost::ForgetCar(RCar* car) {
  // The race hears of the removal first, while the graphics, the robot and the views of the car
  // still exist. The entries are matched by address, so one left behind would point at a freed car
  // and could be taken for a new car made at the same address, which CarAdded would then leave
  // without graphics.
  if (manager->GetRace()) manager->GetRace()->OnCarRemoved(car);
  std::erase_if(graphics, [car](const auto& g) { return g->GetCar() == car; });
  ForgetRobot(car);
  ForgetViews(car);
}
void RManagerSceneHost::OnLap(RCar* car, int lap) {
  if (manager->GetRace()) manager->GetRace()->OnLap(car, lap);
}
void RManagerSceneHost::OnTimeline(RCar* car, int timeline, int timeMs) {
  if (manager->GetRace()) manager->GetRace()->OnTimeline(car, timeline, timeMs);
}
float RManagerSceneHost::GetDistance(const RCar* from, const RCar* to) const {
  const RRace* race = manager->GetRace();
  return race && from && to ? race->GetLapDistanceDelta(from, to) : 0.0f;
}
int RManagerSceneHost::GetRunningPosition(const RCar* car) const {
  return manager->GetRace() ? manager->GetRace()->GetRunningPosition(car) : 0;
}
int RManagerSceneHost::GetRaceState() const {
  return manager->GetRace() ? manager->GetRace()->GetState() : 0;
}
int RManagerSceneHost::GetRaceStartTime() const {
  return manager->GetRace() ? manager->GetRace()->GetRaceStart() : 0;
}
int RManagerSceneHost::GetRaceTime(const RCar* car) const {
  (void)car;
  return manager->GetRace() ? manager->GetRace()->GetRaceTime() : 0;
}
int RManagerSceneHost::GetRacingClass() const {
  return manager->GetRace() ? manager->GetRace()->GetRacingClass() : 0;
}
void RManagerSceneHost::UpdateRace() {
  if (manager->GetRace()) manager->GetRace()->Update();
}
RProfile* RManagerSceneHost::GetProfile() const {
  return manager->GetProfile();
}
void RManagerSceneHost::OfferLapRecords(RCar* car, int lapTimeMs) {
  // A lap is offered to two tables, that of the driver's profile and that of the track. Either may
  // be missing without holding back the other. They reach the disk in SaveResults, not here.
  if (car && car->GetDriverProfile()) car->GetDriverProfile()->GetResults().Insert(lapTimeMs, car);
  if (manager->GetTrackBestLaps()) manager->GetTrackBestLaps()->Insert(lapTimeMs, car);
}
void RManagerSceneHost::SaveResults() {
  RTrack* track = manager->GetTrack();
  if (track && manager->GetTrackBestLaps())
    manager->GetTrackBestLaps()->SaveIfModified(track->GetBestLapsInfo(), "results");
  if (RScene* scene = manager->GetScene())
    for (int i = 0; i < scene->GetCarCount(); i++)
      if (RDriverProfile* p = scene->GetCar(i)->GetDriverProfile()) p->SaveAll(track);
}
void RManagerSceneHost::BreakGame() {
  manager->BreakGame();
}
namespace {

// The projected shadow's light: the sun once it has a time of day, the shadow fading as it
// sets; else the scene's light, as the scene is lit.
void LightCarShadow(RManager* manager, RCarProjShadow* s) {
  const RTrack* track = manager->GetScene() ? manager->GetScene()->GetTrack() : nullptr;
  const RSun* sun = track ? track->GetSun() : nullptr;
  const float level = track ? track->GetShadowIntensity() : 0.5f;
  if (sun && sun->HasTimeOfDay()) {
    // The shadow keeps its full strength until the sun is low. With d.y of 0.7 the product is
    // 1.035 and is cut to 1; with 0.21 it is 0.3, so a track intensity of 0.5 gives 0.15. At 0.01
    // and below the shadow is gone.
    const DVector3& d = sun->GetDirection();
    s->SetLight(d, level * std::clamp((d.y - 0.01f) * 1.5f, 0.0f, 1.0f));
  } else if (WorldScene* world = manager->GetWorldScene()) {
    // Before the first frame is lit the direction is not set yet.
    const float* d = world->GetSceneLight().direction;
    const bool lit = d[0] != 0 || d[1] != 0 || d[2] != 0;
    s->SetLight(lit ? DVector3(d[0], d[1], d[2]) : s->GetLightDirection(), level);
  }
}

}  // namespace

void RManagerSceneHost::UpdateCar(RCar* car) {
  // The race state is updated before the search for graphics, so cars without models get it too.
  // Without a clock there are no step flags to wait for, and the flag is then passed as true each
  // time.
  car->UpdateRaceState((manager->GetStepFlags() & RManager::STEP_16) != 0 ||
                       manager->GetTime() == nullptr);
  const RCarGraphics* g = FindGraphics(car);
  if (!g) return;
  if (RCarProjShadow* s = g->GetProjShadow()) LightCarShadow(manager, s);
  // The in-car pair sounds while the focus car is seen from its cockpit.
  const RCar* focus = manager->GetScene() ? manager->GetScene()->GetFocusCar() : nullptr;
  const RCamera* view = focus ? focus->GetCurrentCamera() : nullptr;
  const bool cockpit = view && (view->flags & RCamera::MODEL_1);
  // With this debug bit only the cars driven by a player on this host fall silent; AI cars and
  // network cars are still heard.
  const bool silent = (manager->GetDebugFlags2() & 0x4) && !(car->GetFlags() & RCar::AI_DRIVEN) &&
                      !(car->GetFlags() & RCar::NETWORK_CAR);
  auto* cg = const_cast<RCarGraphics*>(g);
  cg->UpdateFrame(cockpit, silent);
  cg->UpdateOverlays(ShowsShadow(car), ShowsName(car));
  // The surface sounds exist once in the manager and not once per car, so only the focus car may
  // drive them. A second car would overwrite the levels of the first.
  if (car == focus) UpdateSurfaceSounds(car);
}

bool RManagerSceneHost::ShowsShadow(const RCar* car) const {
  // No shadow under the car whose cockpit the view is in or whose models it hides, unless the
  // free camera looks on.
  const RCar* focus = manager->GetScene() ? manager->GetScene()->GetFocusCar() : nullptr;
  const RCamera* view = focus ? focus->GetCurrentCamera() : nullptr;
  return car != focus || manager->GetLoadState() == RManager::LOAD_ALT_CAMERA || !view ||
         !(view->flags & (RCamera::MODEL_1 | RCamera::MODEL_2));
}
bool RManagerSceneHost::ShowsName(const RCar* car) const {
  // The names tag the other cars; an auto-join slave shows every car's, its own too.
  if (!manager->IsFlagSet(RManager::SHOW_NAMES)) return false;
  const RCar* focus = manager->GetScene() ? manager->GetScene()->GetFocusCar() : nullptr;
  const RAutoJoin* autoJoin = manager->GetAutoJoin();
  return car != focus || (autoJoin && autoJoin->IsSlave());
}

void RManagerSceneHost::UpdateSurfaceSounds(RCar* car) {
  // The wheels on each surface type (a wheel in contact without a surface counts as type 0)
  // give that type's share of the sound.
  int count[RManager::kSurfaceSounds] = {};
  const int wheels = car->GetWheelCount();
  for (int i = 0; i < wheels; i++) {
    const RWheel* w = car->GetWheel(i);
    // Wheels in the air are not counted for any type but still count in the divisor below, so a
    // car with two of four wheels off the ground sounds at half the level, and a car in flight
    // makes no surface sound.
    if (!w->IsInContact()) continue;
    const RGroundSurface* s = w->GetSurface().surface;
    const int type = s ? s->type : 0;
    if (type >= 0 && type < RManager::kSurfaceSounds) count[type]++;
  }
  const float speed = car->GetSpeed();
  const float a = (car->GetFlags() & RCar::HIDDEN) ? 0.0f : 1.0f;
  for (int t = 0; t < RManager::kSurfaceSounds; t++) {
    RAudioset* set = manager->GetSurfaceSound(t);
    if (!set) continue;
    set->SetOwner(car);
    // Four wheels with three on type 0 and one on type 2 give levels of 0.75 and 0.25. Below a
    // speed of 5 the level fades in line with the speed: the factor is 0.5 at 2.5 and reaches 1 at
    // 5, so there is no jump.
    float level = wheels > 0 ? static_cast<float>(count[t]) / static_cast<float>(wheels) : 0.0f;
    if (speed < 5) level *= speed * 0.2f;
    set->SetLevel(level * a);
    set->SetValue(speed);
    // Sets without a wheel on them are updated too, with level 0, so that a sound stops once the
    // car has left its surface. A hidden car gets 0 for all of them.
    set->Update();
  }
}

void RManagerSceneHost::RunWheelEffects(RCar* car) {
  const RCarGraphics* g = FindGraphics(car);
  if (g && g->GetEffects()) g->GetEffects()->Emit();
}

void RManagerSceneHost::SetFastestCar(int carIndex, int lapIndex) {
  (void)lapIndex;
  if (manager->GetRace()) manager->GetRace()->SetSplitReference(carIndex);
}

// The cars' host.

const QInfo* RManagerCarHost::GetMainIni() const {
  return manager->GetMainIni();
}
const RGround* RManagerCarHost::GetGround() const {
  return manager->GetTrackGround();
}
bool RManagerCarHost::IsRaceRunning() const {
  return manager->GetRace() && manager->GetRace()->IsRunning();
}
bool RManagerCarHost::IsRaceActive() const {
  return manager->GetRace() && manager->GetRace()->IsActive();
}
bool RManagerCarHost::IsMultiviewSlave() const {
  return manager->IsMultiviewSlave();
}
bool RManagerCarHost::IsTrackEditor() const {
  return manager->GetEditorMode() != 0;
}
bool RManagerCarHost::IsNetworkServer() const {
  const RNetwork* n = manager->GetNetwork();
  return n && n->IsEnabled() && n->IsServer();
}
bool RManagerCarHost::IsNetworkAudience() const {
  return manager->IsFlagSet(RManager::AUDIENCE);
}
void RManagerCarHost::SendCarState(RCar* car) {
  RNetwork* n = manager->GetNetwork();
  if (n && n->IsEnabled() && n->GetClient()) n->GetMessageHandler()->OutCarState(car);
}
int RManagerCarHost::GetSimTime() const {
  return manager->GetTime() ? manager->GetTime()->GetSimTime() : 0;
}
void RManagerCarHost::PushProfile(int slot) {
  if (manager->GetProfile()) manager->GetProfile()->Push(slot);
}
void RManagerCarHost::PopProfile() {
  if (manager->GetProfile()) manager->GetProfile()->Pop();
}
int RManagerCarHost::GetCarCount() const {
  return manager->GetScene() ? manager->GetScene()->GetCarCount() : 0;
}
int RManagerCarHost::GetPlaceCount(int kind) const {
  const RTrack* t = manager->GetTrack();
  if (!t) return 0;
  // Any kind other than PLACE_GRID is taken for a pit place. GetPlace makes the same choice, so
  // the count checked there belongs to the list it reads from.
  return kind == RCar::PLACE_GRID ? t->GetGridPosCount() : t->GetPitPosCount();
}
bool RManagerCarHost::GetPlace(int kind, int slot, DVector3* from, DVector3* to) const {
  const RTrack* t = manager->GetTrack();
  // On false neither output is written, so callers have to test the result before using the
  // places. A slot is valid from 0 to the count less 1.
  if (!t || slot < 0 || slot >= GetPlaceCount(kind)) return false;
  const RGridPos& p = kind == RCar::PLACE_GRID ? t->GetGridPos(slot) : t->GetPitPos(slot);
  *from = p.from;
  *to = p.to;
  return true;
}
bool RManagerCarHost::HasTrack() const {
  return manager->GetTrack() != nullptr;
}
float RManagerCarHost::GetTrackLength() const {
  return manager->GetTrack() ? manager->GetTrack()->GetTrackLength() : 0.0f;
}
bool RManagerCarHost::GetRoadNode(int node, float* start, float* length, int* nodeFlags) const {
  const RTrack* t = manager->GetTrack();
  if (!t || node < 0 || node >= t->GetSplines().GetLineCount()) return false;
  const RSplineLine* line = t->GetSplines().GetLine(node);
  *start = line->distance;
  *length = line->length;
  *nodeFlags = line->flags;
  return true;
}
int RManagerCarHost::GetLapIndex(const RCar* car) const {
  return manager->GetScene() ? manager->GetScene()->GetCurLap(car) : -1;
}
void RManagerCarHost::CheckTimeline(RCar* car, const DVector3& from, const DVector3& to) {
  RScene* scene = manager->GetScene();
  RTrack* t = manager->GetTrack();
  // Only a car of the scene has lap timing (its index names its slot there).
  if (!scene || !t || scene->GetCar(car->GetIndex()) != car) return;
  // Only the next line that the car is due to cross is tested, so lines count in their order and
  // one that is crossed early is not scored.
  const int k = scene->GetNextTimeLineOf(car->GetIndex());
  const PTimeLine* line = k < t->GetTimeLineCount() ? t->GetTimeLine(k) : nullptr;
  if (line && line->IsCrossed(from, to)) scene->CrossTimeline(car, -1);
}
void RManagerCarHost::CheckTriggerLines(RCar* car, const DVector3& from, const DVector3& to) {
  (void)car;
  // Unlike the timelines, trigger lines are tested for any car, in the scene or not, and in any
  // order. What a crossed line runs comes back through RunTrackCommand.
  if (manager->GetTrack()) manager->GetTrack()->CheckTriggerLines(from, to);
}
float RManagerCarHost::GetNearestCarDistance(const RCar* car, int flags) const {
  // Without a race the distance is a very large number, so that callers comparing it with a limit
  // find no car near.
  return manager->GetRace() ? manager->GetRace()->GetNearestCarDistance(car, flags) : 9999999.0f;
}
bool RManagerCarHost::IsFocusCar(const RCar* car) const {
  return manager->GetScene() && manager->GetScene()->GetFocusCar() == car;
}
int RManagerCarHost::GetOpponents(const RCar* car, Opponent* out, int max) const {
  RScene* scene = manager->GetScene();
  int n = 0;
  for (int i = 0; scene && i < scene->GetCarCount() && n < max; i++) {
    const RCar* other = scene->GetCar(i);
    if (!other || other == car) continue;
    // The entries are packed without gaps: the car itself is left out, so the place in the array
    // is not the car's index, which is why o.index is stored. With cars 0, 1 and 2 and car 1
    // asking, out[0] is car 0 and out[1] is car 2. At most max entries are written.
    Opponent& o = out[n++];
    o.index = other->GetIndex();
    o.flags = static_cast<int>(other->GetFlags() & 3);
    o.lon = other->GetLapDistance();
    const RBody* b = other->GetBody();
    const double p[3] = {b->position.x, b->position.y, b->position.z};
    const double v[3] = {b->velocity.x, b->velocity.y, b->velocity.z};
    // The rotation is handed over with w first, then x, y and z. Readers of Opponent have to use
    // the same order.
    const double q[4] = {b->rotation.w, b->rotation.x, b->rotation.y, b->rotation.z};
    for (int k = 0; k < 3; k++) {
      o.position[k] = static_cast<float>(p[k]);
      o.velocity[k] = static_cast<float>(v[k]);
    }
    for (int k = 0; k < 4; k++)
      o.rotation[k] = static_cast<float>(q[k]);
  }
  return n;
}

void RManagerCarHost::SetMotionCues(const float* cues) {
  if (RControllerEngine* engine = manager->GetControllerEngine()) engine->SetMotionCues(cues);
}

void RManagerCarHost::Print(const char* text) {
  if (manager->GetConsole()) manager->GetConsole()->Printf("%s", text);
}
bool RManagerCarHost::GetControlValue(int index, float* value) const {
  RControllerEngine* engine = manager->GetControllerEngine();
  RControl* control = engine ? engine->GetControl(index) : nullptr;
  // False means that the engine or the control is missing, and *value is then left as it was, so a
  // caller can keep a default in it.
  if (!control) return false;
  *value = control->GetValue();
  return true;
}
void RManagerCarHost::ShowInfo(const char* key) {
  const QLanguage* lang = manager->GetLanguage();
  // The key itself is the fallback text, so a missing language or an untranslated key shows the
  // key and not an empty message.
  manager->SetInfoText(lang ? lang->GetStr(key, key) : key);
}
void RManagerCarHost::ProblemFade() {
  if (manager->GetRace()) manager->GetRace()->ProblemFade();
}
float RManagerCarHost::GetAIPerformance(const RCar* car) const {
  return manager->GetRace() ? manager->GetRace()->GetAIPerformance(car->GetIndex()) : 1.0f;
}
bool RManagerCarHost::GetLevel(int index, float* grip, float* torque) const {
  const RLevel* level = manager->GetLevels() ? manager->GetLevels()->Get(index) : nullptr;
  if (!level) return false;
  *grip = level->grip;
  *torque = level->torque;
  return true;
}
void RManagerCarHost::SetPaceCar(RCar* car) {
  if (manager->GetScene()) manager->GetScene()->SetPaceCar(car);
}
bool RManagerCarHost::ReportsRaceResult(const RCar* car) const {
  const RScene* scene = manager->GetScene();
  // One car per host reports at most: the first local one, if it is not a network car. The result
  // then goes through SendRaceResult to AddRaceResult, which keeps it and decides whether it is
  // sent.
  return scene && scene->GetFirstLocalCar() == car && !(car->GetFlags() & RCar::NETWORK_CAR) &&
         !manager->IsMultiviewSlave();
}
bool RManagerCarHost::IsQualifying() const {
  return manager->GetRace() && manager->GetRace()->GetSessionType() == RRace::SESSION_QUALIFY;
}
int RManagerCarHost::GetEventType() const {
  return manager->GetRace() ? manager->GetRace()->GetEventType() : 2;
}
int RManagerCarHost::GetBestLapTime(const RCar* car) const {
  return manager->GetScene() ? manager->GetScene()->GetBestLapTime(car) : 0;
}
int RManagerCarHost::GetCarLaps(const RCar* car) const {
  return manager->GetRace() ? manager->GetRace()->GetCarLaps(car) : 0;
}
namespace {
const REnvironment* SceneEnvironment(const RManager* m) {
  return m->GetScene() ? m->GetScene()->GetEnvironment() : nullptr;
}
}  // namespace
float RManagerCarHost::GetGravity() const {
  const REnvironment* e = SceneEnvironment(manager);
  // With no scene or no environment the base class supplies its default, and the same goes for the
  // air density, the temperature and the grip below. Cars can therefore be stepped before the
  // weather exists.
  return e ? e->GetGravity() : RCarHost::GetGravity();
}
float RManagerCarHost::GetAirDensity() const {
  const REnvironment* e = SceneEnvironment(manager);
  return e ? e->GetAirDensity() : RCarHost::GetAirDensity();
}
float RManagerCarHost::GetAmbientTemperature() const {
  const REnvironment* e = SceneEnvironment(manager);
  return e ? e->GetTemperature() : RCarHost::GetAmbientTemperature();
}
float RManagerCarHost::GetWeatherGrip() const {
  const REnvironment* e = SceneEnvironment(manager);
  return e ? e->GetWeatherGrip() : RCarHost::GetWeatherGrip();
}
int RManagerCarHost::GetRaceTime() const {
  return manager->GetRace() ? manager->GetRace()->GetRaceTime() : 0;
}
int RManagerCarHost::GetLapStartTime(const RCar* car, int lap) const {
  return manager->GetScene() ? manager->GetScene()->GetLapStartTime(car, lap) : 0;
}
const char* RManagerCarHost::GetTrackName() const {
  return manager->GetTrack() ? manager->GetTrack()->GetName().cstr() : "";
}
void RManagerCarHost::SendRaceResult(const RStatsResult& result) {
  manager->AddRaceResult(result);
}
