/*
 * Builds, runs and tears down the parts the simulator shares: settings, renderer, physics, sound,
 * network and the scene with its cars. The constructor claims the single instance and reads the
 * early settings; Create then builds the parts in numbered steps, later ones taking pointers to
 * earlier ones, and DeleteAll removes them in an order of its own. While the clock runs, Update
 * calls Simulate, which steps simulation time towards real time and then does the per-frame work
 * under the simulation thread's lock. StepControls carries the controller's input to the first
 * local car.
 */
#include "sim/race/rmanager.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

#include "naxo/app/qapp.h"
#include "naxo/app/qbc.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qfont.h"
#include "naxo/app/qglcontext.h"
#include "naxo/app/qimage.h"
#include "naxo/app/qshell.h"
#include "naxo/core/qcomm.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qlanguage.h"
#include "naxo/core/qsystem.h"
#include "naxo/core/qthread.h"
#include "physics/pnewtonworld.h"
#include "physics/prandom15.h"
#include "sim/console/rconsole.h"
#include "sim/console/rscriptmanager.h"
#include "sim/controls/rcontrollerengine.h"
#include "sim/net/rautojoin.h"
#include "sim/net/rmultiview.h"
#include "sim/net/rnetwork.h"
#include "sim/net/rstatsclient.h"
#include "sim/present/raudio.h"
#include "sim/present/raudioproducer.h"
#include "sim/present/raudioset.h"
#include "sim/present/rdspcounter.h"
#include "sim/present/rgraph.h"
#include "sim/present/rmusicmanager.h"
#include "sim/present/rtireanalysis.h"
#include "sim/present/tvstats.h"
#include "sim/race/rcargraphics.h"
#include "sim/race/rdriverprofile.h"
#include "sim/race/rlevels.h"
#include "sim/race/rlog.h"
#include "sim/race/rlogstats.h"
#include "sim/race/rmanagercarhost.h"
#include "sim/race/rmanagercontrolhost.h"
#include "sim/race/rmanagerscenehost.h"
#include "sim/race/rmotionlink.h"
#include "sim/race/rphysmatmgr.h"
#include "sim/vehicle/rplugin.h"
#include "sim/race/rprofile.h"
#include "sim/race/rquicklog.h"
#include "sim/race/rrace.h"
#include "sim/race/rmanagerreplayhost.h"
#include "sim/race/rreplay.h"
#include "sim/race/rscene.h"
#include "sim/race/rscenehost.h"
#include "sim/race/rsimthread.h"
#include "sim/race/rtelemetryrt.h"
#include "sim/race/rtime.h"
#include "sim/race/tv.h"
#include "sim/track/renvironment.h"
#include "sim/track/rsurfacetype.h"
#include "sim/track/rtrackground.h"
#include "sim/track/rtrackvrml.h"
#include "sim/race/rbestlaps.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rdriveline.h"
#include "world/rparticlemanager.h"
#include "world/worldcallbacknode.h"
#include "world/worldforegroundnode.h"
#include "world/worldframetime.h"
#include "world/worldrainnode.h"
#include "world/worldrenderer.h"
#include "world/worldscene.h"
#include "world/worldskidmarknode.h"
#include "world/worldtransformationnode.h"
#include "zq/camera/dcamera.h"
#include "zq/camera/dcameramanager.h"
#include "zq/model/dgeodemanager.h"
#include "zq/shader/dframelock.h"
#include "zq/shader/dgpushadermanager.h"
#include "zq/shader/dworld.h"
#include "zq/texture/dbitmaptexture.h"
#include "zq/texture/dfbocubemap.h"
#include "zq/texture/dfbotexture.h"
#include "zq/texture/dglobal.h"
#include "zq/texture/dtexfont.h"
#include "zq/texture/dtexturemanager.h"
#include "zq/texture/zqbuild.h"
#include "zq/texture/zqdraw.h"

#include <GL/gl.h>
#include <GL/glext.h>

// Set by the constructor and cleared at the end of the destructor, so code that runs during
// DeleteAll can still reach the manager through it.
RManager* RManager::instance = nullptr;

namespace {

// The message channel's lines go to the console.
int MessageToConsole(const char* text) {
  // Both the manager and its console can be missing while the program starts or shuts down; the
  // line is then dropped. The text goes through "%s" so that a percent sign in it is not read as a
  // format.
  RManager* m = RManager::GetInstance();
  if (m && m->GetConsole()) m->GetConsole()->Printf("%s\n", text);
  return 0;
}

// A texture font, scaled; without its files it stays empty (and is not scaled, which would
// only warn again).
std::unique_ptr<QFont> MakeFont(const char* name, float scaleX, float scaleY) {
  auto font = std::make_unique<QFont>(name);
  if (font->Create()) font->SetScale(scaleX, scaleY);
  return font;
}

// The shell window's size; the configured resolution when there is no shell.
void ShellSize(const RManager* m, int* w, int* h) {
  QApp* app = QCurrentApp();
  QShell* shell = app ? app->GetShell() : nullptr;
  *w = shell ? shell->GetWidth() : m->GetWidth();
  *h = shell ? shell->GetHeight() : m->GetHeight();
}

}  // namespace

// Notes a build or teardown step by name, in the order it happens. Without an attached buildLog
// the call does nothing.
void RManager::Log(const char* what) const {
  if (buildLog) buildLog->emplace_back(what);
}

template <class T>
void RManager::Drop(std::unique_ptr<T>& p, const char* what) {
  // A part that was never built leaves no entry, so the teardown log names only what really
  // existed. The entry is added after the destructor has run.
  if (!p) return;
  p.reset();
  Log(what);
}

RManager::RManager(int editor) {
  // A second manager stops here: it leaves the first one's instance pointer alone and reads no
  // settings. The destructor makes the same distinction.
  if (instance) {
    qerr("RManager created more than once");
    return;
  }
  instance = this;
  editorMode = editor;
  // The graphics library runs in the build of the program that starts it.
  zqSetBuild(editor ? ZQBuild::Editor : ZQBuild::Simulator);
  // The flag words must get their start values before ReadSettings, which only adds bits to them
  // with |=. Resetting them afterwards would lose the options just read.
  flags = CONSTRUCTED;
  debugFlags = debugFlags2 = 0;
  envSidesPerFrame = 3;
  quickLogs = std::make_unique<RQuickLog>();
  tireAnalysis = std::make_unique<RTireAnalysis>();
  // ReadSettings uses mainIni without a null check, so the files have to be opened first.
  OpenInis();
  ReadSettings();
  scripts = std::make_unique<RScriptManager>();
}

bool RManager::OpenInis() {
  // Only mainIni is tested; the three trees are opened and closed together, so it stands for all
  // of them.
  if (mainIni) {
    qerr("RManager:OpenInis(); info is already open; call CloseInis() first");
    return false;
  }
  mainIni.reset(tvOpenMainIni());
  particlesIni = std::make_unique<QInfo>("data/renderer/particles.ini");
  serverIni = std::make_unique<QInfo>("server.ini");
  return true;
}

void RManager::CloseInis() {
  // Each tree writes itself back to its own file when it was modified.
  mainIni.reset();
  particlesIni.reset();
  serverIni.reset();
}

// Runs once, from the constructor. It covers values that must be known before Create; the settings
// that belong to a built part are read there instead.
void RManager::ReadSettings() {
  const QInfo* ini = mainIni.get();
  gpuShaderPath = "data/renderer/shaders";
  fullscreenShaderPath = "data/renderer/fullscreen_shaders_hdr";
  lowSpeed = ini->GetFloat("car.low_speed", 0.0f);
  dampSRReversal = ini->GetFloat("car.damp_sr_reversal", 0.0f);
  width = ini->GetInt("resolution.width", 0);
  // A missing or negative size becomes 1. The height is a divisor for both aspect ratios below, so
  // it must not be 0.
  if (width < 1) width = 1;
  height = ini->GetInt("resolution.height", 0);
  if (height < 1) height = 1;
  monitors = ini->GetInt("resolution.monitors", 1);
  if (monitors <= 0) {
    qerr("resolution.monitors must be >0. Using 1");
    monitors = 1;
  }
  // The aspect of the whole picture, across all monitors. With 5760 x 1080 on three monitors this
  // is 5.33, while the derived renderAspect is 1920 / 1080 = 1.78, the shape of one monitor.
  aspect = static_cast<float>(width) / static_cast<float>(height);
  renderAspect = ini->GetFloat("resolution.render_aspect", 0.0f);
  // 0 means "not configured" and selects the value derived per monitor; any other number from the
  // ini is kept as it is.
  if (renderAspect == 0.0f)
    renderAspect = static_cast<float>(width / monitors) / static_cast<float>(height);
  gamma = ini->GetFloat("resolution.gamma", 1.0f);
  maxSimTimePerFrame = ini->GetInt("limits.max_sim_time_per_frame", 0);
  timePerUpdate = ini->GetInt("multiplayer.time_per_update", 1000);
  if (ini->GetBool("dev.flash_network", false)) debugFlags |= 0x4;
  spareFloats[0] = -3.0f;
  spareFloats[1] = 1.0f;
  spareFloats[2] = -2.0f;
  minimapRect.x = ini->GetInt("minimap.x", 0);
  minimapRect.y = ini->GetInt("minimap.y", 0);
  minimapRect.width = ini->GetInt("minimap.wid", 0);
  minimapRect.height = ini->GetInt("minimap.hgt", 0);
  // The width wins: 200 x 150 becomes 200 x 200, after a warning.
  if (minimapRect.height != minimapRect.width) {
    qwarn("Minimap width & height should be the same. Forcing anyway.");
    minimapRect.height = minimapRect.width;
  }
  if (ini->GetBool("minimap.enable", true)) flags |= MINIMAP;
  // The key is positive but the flag is negative, so the bit is set when the keyboard is switched
  // off.
  if (!ini->GetBool("app.keyboard", true)) flags |= NO_KEYBOARD;
  if (ini->GetBool("dev.no_local_car_sound", false)) debugFlags2 |= 0x4;
  if (ini->GetBool("audio.hook_incar_to_camera", true)) flags |= INCAR_SOUND_CAMERA;
  rolloffFactor = ini->GetFloat("audio.rolloff_factor", 0.0f);
  if (ini->GetBool("dev.note_ini_fallback", false)) debugFlags2 |= 0x40;
  float t = ini->GetFloat("ini.ff_damping_threshold", 0.0f);
  // Kept squared: an ini value of 0.5 is stored as 0.25. Whatever is compared with this field must
  // be squared as well.
  ffDampingThreshold2 = t * t;
  roadNoiseFactor = ini->GetFloat("dbg_controls.road_noise_factor", 0.1f);
  if (ini->GetBool("ini.auto_lights", false)) flags |= AUTO_LIGHTS;
  lineAdjust = ini->GetFloat("ai.line_adjust", 2.0f);
  lineAdjustDistance = ini->GetFloat("ai.line_adjust_distance", 20.0f);
  // The field never holds 0 after this; a configured 0 is replaced by a distance far below zero.
  if (lineAdjustDistance == 0.0f) lineAdjustDistance = -5000.0f;
  paceCarMinDistance = ini->GetFloat("pacecar.min_distance", 10.0f);
  paceCarMinDistanceTime = ini->GetFloat("pacecar.min_distance_time", 5.0f);
  paceCarMaxDistance = ini->GetFloat("pacecar.max_distance", 100.0f);
  paceCarTurnOffDistance = 0.0f;
  paceCarDisappearDistance = ini->GetFloat("pacecar.disappear_distance", -100.0f);
  // Index 3 is filled here and indexes 0, 1, 2 and 4 in step 43 of Create, so the array is
  // complete only after both have run.
  assistLimits[3] = ini->GetInt("rules.pitstop_autohide_distance", 100);
  loadState = 0;
  if (ini->GetBool("controls.pov_follow.enable", false)) {
    povFollow[0] = ini->GetFloat("controls.pov_follow.min.speed", 0.0f);
    povFollow[1] = ini->GetFloat("controls.pov_follow.min.angle", 0.0f);
    povFollow[2] = ini->GetFloat("controls.pov_follow.max.speed", 0.0f);
    povFollow[3] = ini->GetFloat("controls.pov_follow.max.angle", 0.0f);
  } else {
    // With the option off both angles are 0, so the speed has no influence on the view. The two
    // speeds still differ, which keeps the range between them from being empty.
    povFollow[0] = 0.0f;
    povFollow[1] = 0.0f;
    povFollow[2] = 1.0f;
    povFollow[3] = 0.0f;
  }
  centerSqueeze = ini->GetFloat("controls.center_squeeze", 1.0f);
  centerMinFactor = ini->GetFloat("controls.center_minfactor", 1.0f);
  centerVelocityThreshold = ini->GetFloat("controls.center_velocity_threshold", 0.0f);
  maxStartThrottle = ini->GetFloat("controls.max_start_throttle", 1.0f);
  if (ini->GetBool("controls.ignore_safety", false)) debugFlags2 |= DBG2_IGNORE_SAFETY;
  if (ini->GetBool("controls.thread_engage", false)) flags |= THREAD_ENGAGE;
  // Starts at one full interval, so the first trace comes that long into the simulation and not at
  // time 0. An interval of 0 switches tracing off.
  nextTraceTime = ini->GetInt("stability.trace_interval", 0);
}

RManager::~RManager() {
  // A manager that lost the claim to the instance has built nothing and must not shut down the
  // statistics or clear the pointer of the one that is running.
  if (instance != this) return;
  qdbg("RMGR Destroy\n");
  tvStatsShutdown();
  DeleteAll();
  instance = nullptr;
}

// Takes the parts down in dependency order: the stepping thread first, then the users of shared
// objects, and the shared objects towards the end. Most entries go through Drop, so it also copes
// with parts that Create left null. When adding a part, place it before everything it holds a
// pointer to.
void RManager::DeleteAll() {
  // Stop the worker before anything else goes, or it could step cars and physics while they are
  // being deleted.
  if (simThread) simThread->Stop();
  Drop(simThread, "simThread");
  Drop(network, "network");
  Drop(scene, "scene");
  // The cars are gone; the ground and track they stood on follow.
  trackGround.reset();
  track.reset();
  trackBestLaps.reset();
  carHost.reset();
  Drop(sceneHost, "sceneHost");
  Drop(levels, "levels");
  Drop(motionLink, "motionLink");
  Drop(controllerRecord, "controllerRecord");
  Drop(controllerEngine, "controllerEngine");
  Drop(time, "time");
  Drop(scripts, "scripts");
  Drop(materials, "materials");
  // The marks are written while the node still exists, and only when a track name is known and its
  // folder can be resolved.
  if (skidNode && !skidTrack.IsEmpty()) {
    qstring folder;
    if (WorldSkidmarkNode::TrackFolder("data/tracks", skidTrack.cstr(), &folder))
      skidNode->Save(folder.cstr());
  }
  Drop(skidNode, "skidNode");
  for (auto& s : surfaceSounds)
    Drop(s, "surfaceSound");
  for (auto& g : graphs)
    Drop(g, "graph");
  for (auto& s : impactSounds)
    Drop(s, "impactSound");
  Drop(audio, "audio");
  Drop(profile, "profile");
  Drop(texFont, "texFont");
  Drop(fontLarge, "fontLarge");
  Drop(fontSmall, "fontSmall");
  Drop(fontDefault, "fontDefault");
  if (envMapTexture) {
    // The graphics global may still point at this picture. Clear that pointer before giving up the
    // reference, and only if it is ours, so that an image set by someone else survives.
    if (zqGetDGlobal()->environmentMap == envMapTexture) zqGetDGlobal()->SetEnvironmentMap(nullptr);
    ZQ_DETACH_TEXTURE(envMapTexture);
    Log("envMapTexture");
  }
  Drop(dspCounter, "dspCounter");
  Drop(frameLock, "frameLock");
  Drop(mainIni, "mainIni");
  Drop(particlesIni, "particlesIni");
  Drop(serverIni, "serverIni");
  Drop(statsClient, "statsClient");
  Drop(quickLogs, "quickLogs");
  // Playback is stopped before the music manager is destroyed.
  if (music) music->Stop();
  Drop(music, "music");
  // Goes before the console, because the channel's handler prints there.
  Drop(messageChannel, "messageChannel");
  Drop(console, "console");
  if (rainTexture) {
    if (DTextureManager* textures = zqGetDGlobal()->textureManager) textures->Release(rainTexture);
    rainTexture = 0;
    Log("rainTexture");
  }
  Drop(replay, "replay");
  Drop(replayLoaded, "replayLoaded");
  Drop(replayExtra, "replayExtra");
  if (replayButtons) {
    ZQ_DETACH_TEXTURE(replayButtons);
    Log("replayButtons");
  }
  Drop(dataLog, "dataLog");
  if (telemetryRT) telemetryRT->Close();
  Drop(telemetryRT, "telemetryRT");
  Drop(race, "race");
  for (auto& p : driverProfiles)
    Drop(p, "driverProfile");
  Drop(statsLog, "statsLog");
  Drop(autoJoin, "autoJoin");
  Drop(camera, "camera");
  Drop(frameCamera, "frameCamera");
  Drop(world, "world");
  Drop(rainNode, "rainNode");
  Drop(foregroundNode, "foregroundNode");
  Drop(dialsNode, "dialsNode");
  Drop(particles, "particles");
  if (worldScene) {
    // The graphics global must not keep the renderer that goes with the scene.
    DGlobal* zq = zqGetDGlobal();
    // Compared first, so that a renderer belonging to another scene stays in place.
    if (zq->GetRenderer() == worldScene->GetRenderer()) zq->SetRenderer(nullptr);
  }
  Drop(worldScene, "worldScene");
  if (liveEnvMap) {
    if (zqGetDGlobal()->liveEnvironmentMap == liveEnvMap->GetCubeTexture())
      zqGetDGlobal()->liveEnvironmentMap = nullptr;
    Drop(liveEnvMap, "liveEnvMap");
  }
  if (mirrorFBOTexture) {
    // The colour texture is the render target's: the wrapper must not delete it.
    mirrorFBOTexture->SetTextureId(0);
    // Detach reports whether that was the last reference, and only then may the object be deleted.
    // Otherwise someone still holds it, which is reported as an error and the object is left
    // alive.
    if (mirrorFBOTexture->Detach())
      delete mirrorFBOTexture;
    else
      qerr("RManager: bug deleting fboMirrorTexture - detach should return true!?");
    mirrorFBOTexture = nullptr;
    Log("mirrorFBOTexture");
  }
  Drop(mirrorFBO, "mirrorFBO");
  if (mirrorTexture) {
    ZQ_DETACH_TEXTURE(mirrorTexture);
    Log("mirrorTexture");
  }
  Drop(motionPlugins, "motionPlugins");
  // The chosen language has the English table as its parent, so it goes before the table it points
  // to.
  Drop(language, "language");
  Drop(languageBase, "languageBase");
  Drop(languageUC, "languageUC");
  // The scene and the materials were built on this world, so it outlives both.
  Drop(physicsWorld, "physicsWorld");
  Drop(tireAnalysis, "tireAnalysis");
}

// The link is fetched in step 25 of Create. Until then there is none to ask and the answer is
// false, so earlier steps cannot rely on this method.
bool RManager::IsMultiviewSlave() const {
  return multiview && multiview->HasClient();
}

// Sets or clears the bit, unlike the plain |= used elsewhere. Settings that can be read again need
// this, or an option that has been switched off would stay on.
static void SetBit(unsigned& word, unsigned bit, bool on) {
  if (on)
    word |= bit;
  else
    word &= ~bit;
}

// Call this before Create, which looks at the flag once to decide whether to build the controller
// engine.
void RManager::SetNoControllers(bool on) {
  SetBit(flags, NO_CONTROLLERS, on);
}

// Call this before Create. With the flag set the audio and music objects are not built and stay
// null, so users have to test for them.
void RManager::SetNoAudio(bool on) {
  SetBit(flags, NO_AUDIO, on);
}

// Writes both states of each bit, so it can run again after the ini has changed. Create and
// ReloadSettings both use it.
void RManager::ReadAssistFlags() {
  const QInfo* ini = mainIni.get();
  SetBit(flags, AUTO_CLUTCH, ini->GetBool("assist.auto_clutch", false));
  SetBit(flags, AUTO_SHIFT, ini->GetBool("assist.auto_shift", false));
  SetBit(flags, TRACTION_CONTROL, ini->GetBool("assist.traction_control", false));
  SetBit(flags, SPEED_LIMITER, ini->GetBool("assist.asl", false));
  SetBit(flags, ABS, ini->GetBool("assist.abs", false));
  SetBit(flags, AUDIENCE, ini->GetBool("multiplayer.audience", false));
}

void RManager::ReloadRaceSettings() {
  // Create calls this in step 15, well before it makes the network in step 33, hence the test.
  if (network) network->LoadSettings(mainIni.get());
  SetBit(flags, GHOST, mainIni->GetBool("ghost.enable", false));
  SetBit(flags, DIRECTOR_TRACK_CAMS,
         mainIni->GetBool("camera.auto_switch_director_track_cam", true));
}

// Rereads the files and refreshes the network, the driver profiles and the assist flags. Values
// cached by ReadSettings and by the other steps of Create keep their old contents until the
// program builds a new manager.
void RManager::ReloadSettings() {
  // OpenInis refuses to work while a tree is open, so the close has to come first. It also writes
  // modified settings to disk, which the reopened trees then read back.
  CloseInis();
  OpenInis();
  bool slave = IsMultiviewSlave() || (autoJoin && autoJoin->IsSlave());
  // A slave keeps the network object it has. On other machines it is destroyed and rebuilt from
  // the reopened main ini.
  if (!slave) {
    Drop(network, "network");
    network = std::make_unique<RNetwork>(this, mainIni.get());
    Log("network");
    if (network->IsEnabled()) network->Create();
  }
  for (auto& p : driverProfiles)
    if (p) p->Load();
  ReadAssistFlags();
}

// Builds all parts in a fixed order. A missing GL context, font, image or render target does not
// end the build: the part is left out or replaced, mostly with a warning, and the method still
// returns true. Callers therefore have to check the individual fields.
bool RManager::Create() {
  // 1. Settings files.
  if (!mainIni) OpenInis();
  const QInfo* ini = mainIni.get();
  char buf[256];
  // Seeded from the wall clock, so random sequences differ from run to run.
  PRandomSeed(static_cast<unsigned>(std::time(nullptr)));
  // Fonts, textures and render targets live in the GL context; without one they cannot be
  // made (the texture uploads would fail inside GL), so their fields stay null.
  const bool gl = QCurrentGLContext() != nullptr;
  if (!gl)
    qwarn("RManager:Create(); no OpenGL context; fonts, textures and render targets left out");

  // 2. Machine role and the default font's name.
  ini->GetString("machine.role", &machineRole, "");
  ini->GetString("graphics.default_font", &defaultFontName, "din14");

  // 3. Fonts; a font that does not load is reported by its loader.
  if (gl) {
    snprintf(buf, sizeof(buf), "data/fonts/%s", defaultFontName.cstr());
    texFont = std::make_unique<DTexFont>(buf);
    texFont->SetScale(tvScaleSizeX(1.0f), tvScaleY(1.0f));
    Log("texFont");
    fontLarge = MakeFont("data/fonts/arial24", tvScaleSizeX(1.2f), tvScaleY(1.5f));
    Log("fontLarge");
    fontSmall = MakeFont("data/fonts/arial24", tvScaleSizeX(0.6f), tvScaleY(0.7f));
    Log("fontSmall");
    // Uses the path of the default font still held in buf, so it has to stay ahead of the locale
    // step, which overwrites that buffer.
    fontDefault = MakeFont(buf, tvScaleSizeX(0.6f), tvScaleY(0.7f));
    Log("fontDefault");
  }

  // 4. Locale: the chosen table with the English one as its parent.
  char locale[128];
  ini->GetString("ini.locale", locale, "tovik_english.txt");
  snprintf(buf, sizeof(buf), "data/locale/%s", locale);
  language = std::make_unique<QLanguage>(buf, 2);
  Log("language");
  // The English table needs no parent, since that would be itself. For any other file, such as one
  // named by ini.locale, the English table is loaded as well and serves as its parent.
  if (strcmp(buf, "data/locale/tovik_english.txt") != 0) {
    languageBase = std::make_unique<QLanguage>("data/locale/tovik_english.txt", 2);
    Log("languageBase");
    language->SetParent(languageBase.get());
  }
  ini->GetString("ini.locale_uc", &languageName, "english");

  // 5. Renderer scene and particles.
  worldScene = std::make_unique<WorldScene>(zqGetBuild());
  Log("worldScene");
  particles =
      std::make_unique<RParticleManager>(worldScene.get(), particlesIni.get(), gpuShaderPath.cstr());
  Log("particles");
  WorldRenderer* renderer = worldScene->GetRenderer();
  renderer->SetFullscreenShaderPath(fullscreenShaderPath.cstr());
  renderer->SetShaderPath(gpuShaderPath.cstr());
  // Only the editor compiles GPU programs; the simulator has no compiler.
  if (editorMode) {
    zqGetGPUShaderManager()->SetCompileArgs(
        ini->GetBool("renderer.shadowmapping.enable", false) ? "-DCSM" : "");
  }
  worldScene->LoadSettings(ini, "renderer");
  // A missing key counts as off, so level of detail has to be switched on explicitly.
  if (!ini->GetBool("lod.enable", false))
    worldScene->SetFlags(worldScene->GetFlags() & ~WorldScene::LOD);

  // 6. Dashboard node, frameport, scene variable, detail controller.
  dialsNode = std::make_unique<WorldCallbackNode>(worldScene.get(), "dials3D", tvPaintDials3D, 0);
  worldScene->AddNode(dialsNode.get(), nullptr);
  Log("dialsNode");
  worldScene->GetCameraManager()->AddFrameport(QRect(0, 0, width, height));
  // With two monitors each half of the window gets its own area: a shell 3840 wide gives 1920. The
  // real window size is used here, not the configured one.
  if (monitors == 2) {
    int shellWidth, shellHeight;
    ShellSize(this, &shellWidth, &shellHeight);
    renderer->SetDistorterSize(shellWidth / 2, shellHeight);
  }
  heatVar = worldScene->AddVar("heat", WorldScene::VAR_FLOAT);
  worldScene->SetDesiredFPS(ini->GetInt("renderer.desired_fps", 0));
  worldScene->SetMinDetail(ini->GetFloat("renderer.min_detail", 1.0f));
  worldScene->SetMaxDetail(ini->GetFloat("renderer.max_detail", 1.0f));

  // 7. Console.
  console = RConsoleFromIni(ini);
  Log("console");
  console->SetFont(texFont.get());
  int serverPort = ini->GetInt("console.port_server", 0);
  // Port 0, the default, means that no console server is opened.
  if (serverPort != 0) console->AddServer(serverPort);
  const char* activated = language->GetStr("console.activated");
  size_t len = strlen(activated);
  // Adds a line end only if the translated text has none. The test on len keeps an empty text from
  // reading the character before its start.
  console->Printf((len && activated[len - 1] == '\n') ? "%s" : "%s\n", activated);

  // 8. Message channel.
  messageChannel = std::make_unique<QComm>(&MessageToConsole);
  Log("messageChannel");

  // 9. Frame lock.
  frameLock = std::make_unique<DFrameLock>();
  Log("frameLock");
  frameLock->SetSwapInterval(ini->GetInt("resolution.vsync", 0));
  if (ini->GetBool("resolution.frame_lock_force", false))
    frameLock->SetFlags(frameLock->GetFlags() | 0x1);
  if (ini->GetBool("resolution.frame_lock", false)) frameLock->EnableFrameLock();
  int swapGroup = ini->GetInt("resolution.swap_group", 0);
  int swapBarrier = ini->GetInt("resolution.swap_barrier", 0);
  // One number other than 0 is enough to join; with both at 0 the call is left out.
  if (swapGroup != 0 || swapBarrier != 0) frameLock->JoinSwapGroup(swapGroup, swapBarrier);

  // 10. Counter, profile, graphs, clock, logs, levels.
  dspCounter = std::make_unique<RDspCounter>(nullptr);
  Log("dspCounter");
  profile = std::make_unique<RProfile>();
  Log("profile");
  for (int i = 0; i < kGraphs; i++)
    graphs[i] = std::make_unique<RGraph>(i, RGraph::STEP);
  Log("graphs");
  time = std::make_unique<RTime>(ini);
  Log("time");
  // The log receives the manager itself and not the single parts, because the scene and the race
  // do not exist yet at this point.
  dataLog = std::make_unique<RLog>(ini, this);
  Log("dataLog");
  statsLog = std::make_unique<RLogStats>();
  Log("statsLog");
  levels = std::make_unique<RLevels>(ini);
  Log("levels");

  // 11. Simulation thread.
  int threadFlags = 0;
  if (ini->GetBool("physics.async", false)) {
    // The ini key is asked here because the multiview link itself is fetched only in step 25.
    if (ini->GetBool("multiview.slave", false)) {
      qwarn("physics.async is set to 1, but this should be 0 for multiview slaves. Forcing to 0.");
    } else {
      qlog("Profiling disabled in async physics mode.");
      // Needs the profile object made in step 10, so the two steps cannot be swapped.
      profile->Enable(false);
      threadFlags = RSimThread::ASYNC;
    }
  }
  simThread = std::make_unique<RSimThread>(threadFlags);
  Log("simThread");

  // 12. Velocity and slip limits.
  maxLinearVelocity = ini->GetFloat("dbg_car.max_linear_velocity", 999.0f);
  maxAngularVelocity = ini->GetFloat("dbg_car.max_angular_velocity", 999.0f);
  maxSlipLen = ini->GetFloat("dbg_car.max_slip_len", 999.0f);
  maxTanSA = ini->GetFloat("dbg_car.max_tan_sa", 0.75f);

  // 13. Motion plug-ins and the motion link.
  motionPlugins = std::make_unique<RPluginGroup>("motion");
  Log("motionPlugins");
  motionLink = std::make_unique<RMotionLink>();
  Log("motionLink");
  motionLink->Start();

  // 14. Environment map.
  if (!ini->GetBool("envmap.enable", false)) flags |= NO_ENVMAP;
  if (ini->GetBool("envmap.live_track", false)) {
    flags |= LIVE_ENVMAP;
    if (gl && ini->GetBool("envmap.live_track.fbo", false)) {
      int size = ini->GetInt("envmap.live_track.size", 256);
      liveEnvMap = std::make_unique<DFBOCubeMap>(size, size);
      Log("liveEnvMap");
      int bits = ini->GetInt("envmap.live_track.bits", 8);
      // 16 bits selects a floating-point format and 8 keeps the target's own default. Any other
      // number warns and also stays with the default. The format is chosen before Create()
      // allocates the target.
      if (bits == 16)
        liveEnvMap->SetInternalFormat(GL_RGB16F);
      else if (bits != 8)
        qwarn("envmap.live_track.bits=%d; unsupported (only 8 or 16 allowed)", bits);
      // A target that could not be made (it says why) is not offered to the shaders.
      if (liveEnvMap->Create()) zqGetDGlobal()->liveEnvironmentMap = liveEnvMap->GetCubeTexture();
    }
  }
  envSidesPerFrame = ini->GetInt("envmap.live_track.sides_per_frame", 3);
  if (ini->GetBool("envmap.live_track.render_once", false)) {
    envFlags |= 0x1;
    // A cube map has six faces. At the default of 3 per frame a full update takes two frames, but
    // a map rendered only once gets no second frame and would stay half filled.
    if (envSidesPerFrame < 6) {
      qwarn(
          "envmap.live_track.render_once=1 but sides_per_frame<6, so update won't be complete; "
          "correcting "
          "sides_per_frame to 6");
      envSidesPerFrame = 6;
    }
  }

  // 15. Race settings.
  ReloadRaceSettings();
  if (ini->GetBool("graphics.show_names", false)) flags |= SHOW_NAMES;

  // 16. Shadows.
  if (ini->GetBool("shadow.project_shadows", true)) {
    if (ini->GetBool("renderer.stencil_shadows", false)) {
      qwarn("tovik.ini:shadow.project_shadows=1 is incompatible with rendered.stencil_shadows=1");
      qwarn("Stencil shadow take preference, project_shadows is turned OFF");
    } else if (ini->GetBool("renderer.shadowmapping.enable", false)) {
      qwarn("tovik.ini:renderer.shadowmapping.enable is not 0 but shadow.project_shadows=1");
      qwarn("That would give double shadows; ignoring shadow.project_shadows (set it to 0)");
    } else {
      flags |= PROJECT_SHADOWS;
    }
  }

  // 17. Debug flags.
  struct DebugKey {
    // One row ties an ini key to one debug bit. The column "second" picks the flag word, which
    // matters because a number such as 0x1 belongs to different keys in the two words.
    const char* key;
    bool def;
    bool whenZero;  // the bit is set when the key is 0
    unsigned bit;
    bool second;  // debugFlags2
  };
  static const DebugKey kDebugKeys[] = {
      {"gfx.show_spline_tris", false, false, DBG_SHOW_SPLINES, false},
      {"gfx.show_car_bbox", false, false, DBG_SHOW_CAR_BBOX, false},
      {"gfx.wire_physics", false, false, DBG_WIREFRAME_PHYSICS, false},
      {"gfx.show_car_points", false, false, DBG_SHOW_CAR_POINTS, false},
      {"gfx.show_movables_bbox", false, false, 0x200, false},
      {"gfx.show_ai_lines", false, false, 0x2000000, false},
      {"gfx.show_timelines", false, false, 0x8000000, false},
      {"gfx.show_triggerlines", false, false, 0x200, false},
      {"gfx.check_opengl_errors", false, false, 0x4000, true},
      {"gfx.show_aero", false, false, DBG2_SHOW_AERO, true},
      {"dbg_car.no_splines", false, false, 0x8000, false},
      {"dbg_car.use_susp_as_load", false, false, 0x10000, false},
      {"dbg_car.suspension", true, true, 0x1, false},
      {"dbg_car.gravity_body", true, true, 0x2, false},
      {"dbg_car.lateral_tire_forces", true, true, 0x20000, false},
      {"dbg_car.use_aabb_tree", true, true, 0x40000, false},
      {"dbg_car.enable_camber", false, true, 0x100000, false},
      {"dbg_car.no_sa", false, false, 0x400000, false},
      {"dbg_car.no_jack_pitch", false, false, 0x800000, false},
      {"dbg_car.no_jack_roll", false, false, 0x1000000, false},
      {"dbg_car.wheel_road", true, true, 0x4000000, false},
      {"dbg_car.conserve_momentum", true, false, 0x100, false},
      {"collision.ai_collide_rock", false, false, 0x10000000, false},
      {"collision.report_car_track_collision", false, false, 0x200000, false},
      {"ai.drive_alongside", false, false, 0x20000000, false},
      {"ai.ignore_cars", false, false, 0x20, false},
      {"dbg_car.susp_implicit_integration", true, false, 0x1, true},
      {"dbg_car.simple_susp_live_rate_slope", true, false, 0x8, true},
      {"dbg_car.damp_vertical_velocity_reversal", false, false, 0x10, true},
      {"dbg_car.tustin_tire", false, false, 0x20, true},
      {"dbg_car.implicit_add_jacking_forces", false, false, 0x100, true},
      {"dbg_car.limit_arb_forces", false, false, 0x400, true},
  };
  for (const DebugKey& k : kDebugKeys) {
    bool v = ini->GetBool(k.key, k.def);
    // Comparing with whenZero covers both kinds of key. dbg_car.gravity_body is true by default
    // and whenZero, so true != true leaves the bit clear, and setting the key to 0 sets it.
    // gfx.show_aero has whenZero false, so its bit is set by 1. dbg_car.enable_camber defaults to
    // false with whenZero true, so its bit is set when the key is missing.
    if (v != k.whenZero) (k.second ? debugFlags2 : debugFlags) |= k.bit;
  }
  showLiveEnvMap = ini->GetInt("gfx.show_live_envmap", -1);
  damperCorrectMethod = ini->GetInt("dbg_car.damper_correct_method", 2);
  if (ini->GetBool("timing.draw_every_step", false)) debugFlags |= DBG_DRAW_EVERY_STEP;

  // 18. Timing.
  slomo = ini->GetInt("timing.slomo", 0);
  time->SetSpan(ini->GetInt("timing.integration_time", 0));
  float scale = ini->GetFloat("timing.realtime_scale", 1.0f);
  time->SetRealTimeScale(scale);
  if (scale > 1.0f)
    qlog("Realtime is scaled (%.1f); hope your CPU is up to it.", static_cast<double>(scale));

  // 19. Car limits.
  static const DebugKey kCarKeys[] = {
      {"dbg_controls.update", true, true, DBG_NO_CONTROLS_UPDATE, false},
      {"dbg_car.apply_friction_circle", false, false, 0x8, false},
      {"dbg_car.use_slip2fc", false, false, 0x80, false},
      {"dbg_car.wheel_lock_adjust", false, false, 0x40, false},
      {"dbg_car.track_collision", true, true, 0x1000, false},
  };
  // Same rule as for the table above, but this loop does not look at the column "second": each row
  // here must belong to debugFlags.
  for (const DebugKey& k : kCarKeys) {
    if (ini->GetBool(k.key, k.def) != k.whenZero) debugFlags |= k.bit;
  }
  maxForce = ini->GetFloat("dbg_car.max_force", 0.0f);
  maxTorque = ini->GetFloat("dbg_car.max_torque", 0.0f);
  // The ini holds degrees and the field radians: the default 25 becomes about 0.436.
  maxCamber = ini->GetFloat("dbg_car.max_camber", 25.0f) / 57.29578f;
  maxTirePenetration = ini->GetFloat("dbg_car.max_tire_penetration", 1.0f);
  frictionCircleMethod = ini->GetInt("dbg_car.friction_circle_method", 0);
  revLimiterTime = ini->GetInt("dbg_car.rev_limiter_time", 50);
  dampTorqueThreshold = ini->GetFloat("damping.damp_torque_threshold", 0.0f);
  dampVelThreshold = ini->GetFloat("damping.damp_vel_threshold", 0.0f);

  // 20. Assists and the physics world.
  ReadAssistFlags();
  qlog("Physics engine: NEWTON v%d.%d\n", 2, 22);
  // Must exist before the materials and the scene, which are both built on it further down.
  physicsWorld = std::make_unique<PNewtonWorld>();
  Log("physicsWorld");

  // 21. Collision response and pixel aspect.
  collisionCFM = ini->GetFloat("collision.cfm", 0.01f);
  collisionERP = ini->GetFloat("collision.erp", 0.9f);
  collisionMu = ini->GetFloat("collision.mu", 0.1f);
  collisionRestitution = ini->GetFloat("collision.restitution", 0.1f);
  collisionRestitutionNetwork = ini->GetFloat("collision.restitution_network", 1.0f);
  pixelAspect = ini->GetFloat("resolution.aspect", 1.0f);
  // Catches zero and negative ratios too, which makes the value usable as a divisor.
  if (pixelAspect < 0.00001f) {
    qwarn("resolution.aspect (pixel aspect ratio) is too small; using 1");
    pixelAspect = 1.0f;
  }

  // 22. Texture filtering.
  DGlobal* zq = zqGetDGlobal();
  int mipmap = ini->GetInt("filter.mipmap", 0);
  bool trilinear = ini->GetBool("filter.trilinear", false);
  zq->textureDefaults.maxAnisotropy = ini->GetFloat("filter.max_anisotropy", 1.0f);
  zq->textureDefaults.magFilter = GL_LINEAR;
  // The number picks the mipmap level choice and trilinear the smoother variant within it: 1
  // without trilinear gives GL_NEAREST_MIPMAP_NEAREST, 2 with it GL_LINEAR_MIPMAP_LINEAR. Numbers
  // other than 0, 1 and 2 leave the filter as it was.
  if (mipmap == 0)
    zq->textureDefaults.minFilter = trilinear ? GL_LINEAR : GL_NEAREST;
  else if (mipmap == 1)
    zq->textureDefaults.minFilter =
        trilinear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
  else if (mipmap == 2)
    zq->textureDefaults.minFilter = trilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST;
  if (!ini->GetBool("dev.cache_geodes", true)) zqGetGeodeManager()->DisableCaching();

  // 23. Mirrors.
  if (ini->GetBool("mirrors.simple.enable", false)) {
    // The simple mirror shows the mirror texture, so it sets both bits. The texture itself is made
    // only by CreateMirror, which goes by mirrors.texture.enable alone, hence the warning.
    flags |= SIMPLE_MIRROR | TEXTURE_MIRROR;
    if (!ini->GetBool("mirrors.texture.enable", false))
      qwarn("mirrors.simple.enable=1 -> you MUST enable mirrors.texture.enable (set to 1)");
  }
  mirrorWid = ini->GetFloat("mirrors.simple.wid", 100.0f);
  mirrorHgt = ini->GetFloat("mirrors.simple.hgt", 50.0f);
  // The default centres the mirror on x = 400: with a width of 100 it starts at 350 and ends at
  // 450.
  mirrorX = ini->GetFloat("mirrors.simple.x", 400.0f - mirrorWid / 2.0f);
  mirrorY = ini->GetFloat("mirrors.simple.y", 20.0f);
  mirrorFov = ini->GetFloat("mirrors.texture.fov", 60.0f);
  mirrorUpdateRate = ini->GetInt("mirrors.texture.update_rate", 1);
  mirrorVisibility = ini->GetFloat("mirrors.texture.visibility", 100.0f);
  mirrorExtinction = ini->GetFloat("mirrors.texture.extinction_factor", 1.0f);
  mirrorLodFactor = ini->GetFloat("mirrors.texture.lod_factor", 1.0f);
  mirrorAngle = ini->GetFloat("mirrors.texture.angle", 0.0f);
  ini->GetFloats("mirrors.texture.offset", 3, mirrorOffset, mirrorOffset);
  mirrorTcXStart = ini->GetFloat("mirrors.texture.tc_x_start", 0.0f);
  mirrorTcXEnd = ini->GetFloat("mirrors.texture.tc_x_end", 1.0f);

  // 24. Cursor and the 3D library's texture switches.
  hideCursor = ini->GetInt("graphics.hide_cursor", 1);
  // SetBit works on an unsigned word while the global keeps an int, so the flags are copied out,
  // changed and stored back. Bits other than the two named here are preserved.
  unsigned libFlags = static_cast<unsigned>(zq->textureDefaults.libFlags);
  SetBit(libFlags, DGlobal::LIB_LOAD_TEXTURES, ini->GetBool("textures.enable", false));
  SetBit(libFlags, DGlobal::LIB_COMPRESSION, ini->GetBool("textures.compression", true));
  zq->textureDefaults.libFlags = static_cast<int>(libFlags);

  // 25. The program's multiview link.
  multiview = tvGetMultiview();

  // 26. Skid marks.
  skidNode = std::make_unique<WorldSkidmarkNode>(worldScene.get(), "skidmark");
  skidNode->Init(ini, "fx", gpuShaderPath.cstr());
  worldScene->AddNode(skidNode.get(), nullptr);
  Log("skidNode");

  // 27. The 3D world.
  world = std::make_unique<DWorld>();
  world->SetName("RManager:world");
  Log("world");

  // 28. Rain and snow.
  rainNode = std::make_unique<WorldRainNode>(worldScene.get(), "rain");
  Log("rainNode");
  rainNode->LoadSettings(ini, "renderer.rain", gpuShaderPath.cstr());
  // Dry until the track's weather sets a level.
  rainNode->SetRain(0.0f);
  if (QApp* app = QCurrentApp()) {
    // The app's own drawing canvas is preferred and the shell window is the fallback. This happens
    // before the rain texture is attached.
    QWindow* target = app->GetBC() ? static_cast<QWindow*>(app->GetBC()) : app->GetShell();
    if (target && target->GetCanvas()) target->GetCanvas()->Select();
  }
  if (gl) rainTexture = zqAttachTexture("data/images/rain01.tga");
  // An id of 0 means that there is no texture, either without GL or after a failed load. The node
  // is still added to the scene, only without a picture.
  if (rainTexture) {
    Log("rainTexture");
    rainNode->AddTexture(zqGetTexture(rainTexture));
  }
  worldScene->AddNode(rainNode.get(), nullptr);
  // Valid from here on because step 25 has fetched the link. The right and left machines get the
  // same two factors in opposite order, and the left one is mirrored as well; any other role gets
  // a neutral view.
  if (IsMultiviewSlave()) {
    if (machineRole == "r") {
      rainNode->SetPerspective(0.6f, 0.8f);
    } else if (machineRole == "l") {
      rainNode->SetPerspective(0.8f, 0.6f);
      rainNode->mirrored |= WorldRainNode::MIRRORED;
    } else {
      rainNode->SetPerspective(1.0f, 1.0f);
    }
  }

  // 29. Full-screen fade.
  foregroundNode =
      std::make_unique<WorldForegroundNode>(worldScene.get(), "fgr");
  foregroundNode->SetAlphaScale(ini->GetFloat("fx.fade_alpha_scale", 1.0f));
  worldScene->AddNode(foregroundNode.get(), nullptr);
  Log("foregroundNode");

  // 29-30. Visibility and the cameras.
  fxVisibility = ini->GetFloat("fx.visibility", 0.0f);
  camera = std::make_unique<DCamera>();
  // Takes the size of the real window where there is one. The camera's aspect comes from
  // renderAspect instead, so it follows one monitor or the configured value and not the window's
  // shape.
  ShellSize(this, &camera->viewportWidth, &camera->viewportHeight);
  camera->zFar = fxVisibility;
  camera->zNear = 0.1f;
  camera->aspect = renderAspect;
  Log("camera");
  frameCamera = std::make_unique<DCamera>();
  Log("frameCamera");
  zq->SetRenderer(renderer);

  // 31. Default environment image.
  if (gl && !(flags & NO_ENVMAP)) {
    char name[256];
    ini->GetString("envmap.default_texture", name, "");
    // An empty name skips the search. A name that is not found, a missing file and an unreadable
    // image all end in the same warning below, with envMapTexture still null.
    const char* path = name[0] ? tvFindFile(name, "data/images") : nullptr;
    if (path && QFileExists(path)) {
      QImage image(path);
      if (image.IsRead()) {
        envMapTexture = new DBitMapTexture(&image);
        // The texture is reference counted and held through a raw pointer. This reference is the
        // manager's own, and DeleteAll gives it back.
        envMapTexture->Attach();
        zq->SetEnvironmentMap(envMapTexture);
        Log("envMapTexture");
      }
    }
    if (!envMapTexture)
      qwarn("RMGR: Env mapping is enabled, but no valid image (%s) was given", name);
    renderer->LoadTrackCubeMap("data/images/track");
    renderer->LoadSunCubeMap("data/images/sun");
    renderer->CreateNormalizationMap();
  }

  // 32. Texture mirror.
  CreateMirror(ini, gl);

  // 33-36. Network, telemetry, auto-join, replays.
  network = std::make_unique<RNetwork>(this, ini);
  Log("network");
  // The network object exists even when networking is off, so other code can ask IsEnabled()
  // without fearing a null pointer after Create.
  if (network->IsEnabled()) network->Create();
  telemetryRT = std::make_unique<RTelemetryRT>(ini);
  Log("telemetryRT");
  telemetryRT->Open("test.run");
  autoJoin = std::make_unique<RAutoJoin>(mainIni.get());
  Log("autoJoin");
  autoJoin->Start();
  // All three replays share this host, so it is made before the first of them.
  replayHost = std::make_unique<RManagerReplayHost>(this);
  replay = std::make_unique<RReplay>(replayHost.get());
  if (!replay->Create()) qwarn("RManager: no memory for the replay buffer");
  Log("replay");
  replayLoaded = std::make_unique<RReplay>(replayHost.get());
  replayLoaded->Create();
  char autoLoad[256];
  ini->GetString("replay.auto_load", autoLoad, "");
  // Loaded into a replay object of its own, so the one made for the current run is not touched.
  if (autoLoad[0]) replayLoaded->Load(autoLoad);
  Log("replayLoaded");
  replayExtra = std::make_unique<RReplay>(replayHost.get());
  replayExtra->Create();
  Log("replayExtra");

  // 37. Replay buttons.
  if (gl) {
    replayButtons = new DBitMapTexture("data/images/repbuts.tga");
    replayButtons->Attach();
    Log("replayButtons");
  }

  // 38-40. Sound.
  if (!(flags & NO_AUDIO)) {
    audio = std::make_unique<RAudio>(ini);
    Log("audio");
    music = std::make_unique<RMusicManager>(ini);
    music->Load();
    Log("music");
  }
  // These sets are made even with NO_AUDIO, when no RAudio exists.
  for (int i = 0; i < kSurfaceSounds; i++) {
    surfaceSounds[i] = std::make_unique<RAudioset>(nullptr, RSurfaceType::SurfaceTypeName(i));
    surfaceSounds[i]->Load(ini);
  }
  Log("surfaceSounds");
  for (int n = 1; n <= kImpactSounds; n++) {
    snprintf(buf, sizeof(buf), "data/audio/heavy_imp_%d.wav", n);
    // Files are numbered from 1 and slots from 0, so heavy_imp_3.wav belongs in slot 2. A missing
    // file leaves its slot null without moving the others.
    if (!QFileExists(buf)) continue;
    impactSounds[n - 1] = std::make_unique<RAudioProducer>(buf);
    impactSounds[n - 1]->SetLoop(false);
  }
  Log("impactSounds");

  // 41. Driver profiles.
  int profiles = ini->GetBool("dev.fast_start", false) ? 1 : kMaxDriverProfiles;
  for (int i = 0; i < profiles; i++) {
    driverProfiles[i] = std::make_unique<RDriverProfile>("default");
    driverProfiles[i]->Load();
  }
  Log("driverProfiles");

  // 42. Race rules.
  race = std::make_unique<RRace>(mainIni.get());
  Log("race");

  // 43. Assist limits.
  assistLimits[0] = ini->GetInt("assist.time_allowed_offroad", 0);
  assistLimits[1] = ini->GetInt("assist.time_allowed_nowheel", 0);
  // A limit of 1 is raised to the smallest accepted value, 2. 0 is left alone.
  if (assistLimits[1] == 1) {
    qwarn("assist.time_allowed_nowheel=1, but need at least 2. Bumped to 2.");
    assistLimits[1] = 2;
  }
  assistLimits[2] = ini->GetInt("assist.time_allowed_novelocity", 0);
  assistLimits[4] = ini->GetInt("assist.distance_allowed_reset", 0);
  if (IsMultiviewSlave()) {
    static const char* const kLimitNames[3] = {"assist.time_allowed_offroad",
                                               "assist.time_allowed_nowheel",
                                               "assist.time_allowed_novelocity"};
    // Only the three time limits are cleared. The pit stop distance at index 3 and the reset
    // distance at index 4 stay in force on a slave.
    for (int i = 0; i < 3; i++) {
      if (assistLimits[i] != 0) {
        qwarn("%s is not 0 but we're multiview; setting to 0", kLimitNames[i]);
        assistLimits[i] = 0;
      }
    }
  }

  // 44. Physical materials.
  materials = std::make_unique<RPhysMatMgr>(physicsWorld->GetKitWorld(), nullptr);
  materials->LoadMaterials();
  Log("materials");
  exitFlags = 0;

  // 45-47. Statistics client, scene, controllers.
  statsClient = std::make_unique<RStatsClient>();
  statsClient->Load(ini, "statsclient");
  Log("statsClient");
  // The hosts come before the scene, which takes the scene host in its constructor. They are also
  // destroyed after it in DeleteAll.
  sceneHost = std::make_unique<RManagerSceneHost>(this);
  carHost = std::make_unique<RManagerCarHost>(this);
  Log("sceneHost");
  scene = std::make_unique<RScene>(physicsWorld.get(), time.get(), sceneHost.get());
  if (worldScene) scene->SetWorldScene(worldScene.get(), renderAspect);
  scene->SetMirrorTexture(GetMirrorTexture(), mirrorFBO.get());
  // A cube map object whose target could not be made still exists, so it is the created state that
  // decides here and not the pointer alone.
  scene->SetLiveEnvMap(liveEnvMap && liveEnvMap->IsCreated() ? liveEnvMap.get() : nullptr);
  // The field holds the host by its base type, while loading the views belongs to the concrete
  // class, hence the cast. It is done once the scene has been built.
  if (auto* views = dynamic_cast<RManagerSceneHost*>(sceneHost.get())) views->LoadGlobalViews();
  // What the environment's rain and snow levels are shows in the rain node.
  if (REnvironment* env = scene->GetEnvironment()) {
    env->onPrecipitation = [this](float rain, float snow) {
      if (!rainNode) return;
      // Snow takes precedence: levels of rain 0.5 and snow 0.2 set snow to 0.2 and ignore the
      // rain. With snow at 0 the rain level is passed on, even when it is 0, which dries the
      // scene.
      if (snow > 0) {
        rainNode->SetSnow(snow);
      } else {
        rainNode->SetRain(rain);
      }
    };
  }
  Log("scene");
  if (!(flags & NO_CONTROLLERS)) {
    if (!controlHost) controlHost = std::make_unique<RManagerControlHost>(this);
    // Graphs may still draw their samples from an engine of an earlier Create. They have to let go
    // of it before the assignment below destroys it.
    DetachGraphs(controllerEngine.get());
    controllerEngine = std::make_unique<RControllerEngine>(controlHost.get());
    Log("controllerEngine");
    controllerRecord = std::make_unique<int[]>(3);
  }

  // 48.
  minFPS = maxFPS = 0.0f;
  return true;
}

// Ends in one of three ways: only the flag is set when there is no GL, the mirror is a render
// target wrapped in a texture, or it is a plain bitmap texture as the fallback. At most one of
// mirrorFBOTexture and mirrorTexture is made by a call.
void RManager::CreateMirror(const QInfo* ini, bool gl) {
  if (!ini->GetBool("mirrors.texture.enable", false)) return;
  flags |= TEXTURE_MIRROR;
  if (!gl) return;
  // 0 means the default size; a negative one could make no picture either.
  int w = ini->GetInt("mirrors.texture.wid", 128);
  int h = ini->GetInt("mirrors.texture.hgt", 128);
  if (w <= 0) w = 128;
  if (h <= 0) h = 128;
  WorldRenderer* renderer = worldScene->GetRenderer();
  if (ini->GetBool("mirrors.texture.fbo", false)) {
    mirrorFBO =
        std::make_unique<DFBOTexture>(w, h, ini->GetInt("mirrors.texture.fbo_samples", 0), 16);
    if (mirrorFBO->Create()) {
      Log("mirrorFBO");
      // The texture shows the target's colour buffer, which stays the target's to delete.
      mirrorFBOTexture = new DTexture();
      // Only the id is borrowed. DeleteAll resets it to 0 before deleting the wrapper and destroys
      // the target after that.
      mirrorFBOTexture->SetTextureId(mirrorFBO->GetColorTexture(0));
      mirrorFBOTexture->SetSize(mirrorFBO->GetWidth(), mirrorFBO->GetHeight());
      mirrorFBOTexture->Attach();
      renderer->SetMirrorTexture(mirrorFBOTexture);
      Log("mirrorFBOTexture");
      return;
    }
    qwarn(
        "mirrors.texture.fbo=1 but mirror FBO could not be created; using normal framebuffer "
        "(slower)");
    // Dropping the failed target matters later as well: Create hands mirrorFBO to the scene, which
    // must see null and not a target without buffers.
    mirrorFBO.reset();
  }
  QBitMap picture(32, w, h);
  DBitMapTexture* t = new DBitMapTexture();
  t->DisableCompression();
  t->SetInternalFormat(GL_RGB);
  t->EnableMipmap(false);
  // Set explicitly because the default from step 22 may be a mipmap filter. OpenGL treats a
  // texture without mipmaps as incomplete under such a filter.
  t->SetMinFilter(GL_LINEAR);
  t->SetBitMap(&picture);
  t->Attach();
  mirrorTexture = t;
  renderer->SetMirrorTexture(mirrorTexture);
  Log("mirrorTexture");
}

// The main loop's entry, once per frame. Push and Pop have to stay paired around both branches.
void RManager::Update() {
  if (profile) profile->Push(0);
  if (time && time->IsRunning()) {
    Simulate();
  } else {
    // With the clock stopped no simulation step reaches StepControls, so the output is called
    // directly, without a car.
    if (controllerEngine) controllerEngine->Output(nullptr);
    if (console) console->PollNetwork();
    // Gives the processor away for 10 ms, since nothing else slows the loop down while the
    // simulation stands still.
    QSleep(10);
  }
  if (profile) profile->Pop();
}

// Steps the simulation towards real time, does the frame's locked work and returns the simulation
// time reached, or 0 if the clock or the thread is missing.
int RManager::Simulate() {
  if (!time || !simThread) return 0;
  int target = time->GetRealTime();
  int last = time->GetLastSimTime();
  float cap = static_cast<float>(maxSimTimePerFrame) * time->GetRealTimeScale();
  // Limits how much lost time one frame may make up, so that a slow frame does not cause an even
  // slower one. With a limit of 100 ms at scale 1, last = 5000 and real time 5400, the target
  // becomes 5100. At scale 2 the limit is 200 ms of simulation time.
  if (static_cast<float>(target - last) > cap) target = last + static_cast<int>(cap);

  if (simThread->IsAsync() && simThread->IsRunning()) {
    // The thread does the steps; stop waiting should it end meanwhile.
    while (time->GetSimTime() < target && simThread->IsRunning())
      QSleep(0);
  } else if (debugFlags & DBG_DRAW_EVERY_STEP) {
    // Exactly one step per frame, whatever the target says, so each step can be seen on screen.
    simThread->Step();
  } else {
    while (time->GetSimTime() < target)
      simThread->Step();
  }

  {
    // The lock keeps an asynchronous worker from stepping while the sounds are updated. It ends
    // with the block, so FrameSync below runs with the lock released.
    RSimThread::Lock lock(simThread.get());
    if (materials) materials->UpdateSounds();
    if (music && music->IsSongEnded()) music->PlayNext();
  }
  simThread->FrameSync();
  {
    // The race rules, which may place cars, run while the worker waits.
    RSimThread::Lock lock(simThread.get());
    if (scene) scene->Update();
    // Takes only the graphs that sample per frame, after the scene's update so that they show its
    // result.
    SampleGraphs(false);
    if (network && network->IsEnabled()) network->Handle();
  }
  // The frame's time for the renderer and its GPU programs.
  WorldFrameTime& frame = WorldFrameTime::Get();
  // Seconds simulated in this frame: from 5000 to 5100 ms gives 0.1. It must be worked out before
  // SetLastSimTime below, which moves the starting point.
  frame.dt = static_cast<float>(time->GetSimTime() - last) * 0.001f;
  frame.timeMs = time->GetSimTime();
  if (worldScene) {
    // The particles move once per painted frame; the steps spawn them under
    // the same lock.
    RSimThread::Lock lock(simThread.get());
    worldScene->StepParticles(frame.dt);
  }
  time->SetLastSimTime(time->GetSimTime());
  return time->GetSimTime();
}

// Reads the inputs first, so that any output due in this step already reflects them. Only the
// output is counted under profile entry 9.
void RManager::StepControls() {
  UpdateControls();
  if (profile) profile->Push(9);
  if (controllerEngine) controllerEngine->OutputIfDue();
  if (profile) profile->Pop();
}

void RManager::UpdateControls() {
  RCar* car = scene ? scene->GetFirstLocalCar() : nullptr;
  // Without a local car nothing is read from the controllers either, and the safety check is
  // skipped.
  if (!car) return;
  if (!(debugFlags & DBG_NO_CONTROLS_UPDATE) && controllerEngine) {
    controllerEngine->Update(false);
    // The race flag remembers the takeover, so the message is printed and the flag set once per
    // car and not on every step.
    if (controllerEngine->GetSafety() != 0 && !(car->GetRaceFlags() & RACE_TAKEN_OVER)) {
      if (console) console->Printf("Safety is NOT ok; taking over control\n");
      car->AddRaceFlag(RACE_TAKEN_OVER);
    }
  }
  // A car driven by the AI or from the network gets its controls elsewhere. The test stands after
  // the update, so the controller is still read and its safety still checked.
  if (car->GetFlags() & (RCar::AI_DRIVEN | RCar::NETWORK_CAR)) return;
  if (!controllerEngine) return;
  RCarControls controls;
  controllerEngine->GetCarControls(controls);
  // The two directions are separate inputs, joined into one signed value: left 0.3 and right 0
  // gives 0.3, while right 0.3 alone gives -0.3. Both pressed equally cancel out.
  controls.steer = controllerEngine->GetControlValue(RControllerEngine::CONTROL_STEER_LEFT) -
                   controllerEngine->GetControlValue(RControllerEngine::CONTROL_STEER_RIGHT);
  car->SetControls(controls);
  // The drive line takes the clutch and handbrake as the car holds them after its aids.
  const RCarControls& held = car->GetControls();
  // The drive line takes whole thousandths: a clutch of 0.25 is passed as 250, and fractions
  // beyond that are cut off.
  car->GetDriveLine()->SetControls(static_cast<int>(held.clutch * 1000.0f),
                                   static_cast<int>(held.handbrake * 1000.0f));
}

// A graph is sampled either per step or per frame; the argument says which of the two this call is
// for, so no graph is sampled by both.
void RManager::SampleGraphs(bool perStep) {
  for (auto& g : graphs) {
    // The visit ends at the first graph with neither a source nor samples.
    if (!g || (!g->HasSource() && g->GetSampleCount() == 0)) break;
    if (g->HasSource() && g->IsPerStep() == perStep) g->AddSample();
  }
}

// Has to be called before an object that graphs read from is destroyed or replaced; otherwise they
// would go on sampling from it.
void RManager::DetachGraphs(const void* owner) {
  for (auto& g : graphs)
    if (g) g->DetachOwner(owner);
}

void RManager::SetBoard(QPMD* b) {
  // Setting the same board again keeps its graphs attached. The comparison and the detach need the
  // old pointer, so they come before the assignment.
  if (b != board) DetachGraphs(board);
  board = b;
}

void RManager::SwapBuffers() {
  if (worldScene) {
    worldScene->SwapBuffers();
    // The rate is taken after the swap, so it includes the frame just shown.
    RecordFrameRate(worldScene->GetFPS());
  }
  if (slomo != 0) QSleep(slomo);
}

void RManager::RecordFrameRate(float fps) {
  if (minFPS == 0.0f || minFPS > fps)
    minFPS = fps;
  else if (fps > maxFPS)
    maxFPS = fps;
}

void RManager::TraceStability() {
  // 0 means that tracing is off.
  if (nextTraceTime == 0 || !time) return;
  int t = time->GetSimTime();
  if (nextTraceTime >= t) return;
  // 3723004 ms is printed as 1.02:03.004, that is hours, minutes, seconds and milliseconds.
  qlog("Stability: simTime=%d.%02d:%02d.%03d, CPU_Phy=%.2f%%, laps=%d", t / 3600000, t / 60000 % 60,
       t / 1000 % 60, t % 1000, static_cast<double>(profile ? profile->GetPercentage(0) : 0.0f), 0);
  // Counts on from the time that was due and not from t, so delays do not add up: with an interval
  // of 1000, a trace due at 1000 but written at 1003 is followed by one due at 2000. After a long
  // gap the missed traces follow one per call.
  nextTraceTime += mainIni->GetInt("stability.trace_interval", 0);
}
