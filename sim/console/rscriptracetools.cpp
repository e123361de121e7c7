// The race commands for the weather, the sun and the atmosphere, the renderer, the car's
// set-up, its AI driver, the analysis file and the tools (ghosts, splines, pace notes,
// controls, shaders). Matched as the rest of the interpreter: whole lines or prefix words
// whose remainder is the argument.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <GL/gl.h>

#include "naxo/app/qapp.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qxwindow.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qsystem.h"
#include "naxo/device/qpmd.h"
#include "sim/console/rconsole.h"
#include "sim/console/rscript.h"
#include "sim/console/rscriptshared.h"
#include "sim/controls/rcontrollerengine.h"
#include "sim/net/rmessage.h"
#include "sim/net/rnetwork.h"
#include "sim/present/raudio.h"
#include "sim/present/rmovieplayer.h"
#include "sim/present/rsplash.h"
#include "sim/race/rmanager.h"
#include "sim/race/rmanagerscenehost.h"
#include "sim/race/rmotionlink.h"
#include "sim/race/rrobot.h"
#include "sim/race/rscene.h"
#include "sim/track/renvironment.h"
#include "sim/track/rsplinerep.h"
#include "sim/track/rsun.h"
#include "sim/track/rtrackvrml.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rsuspension.h"
#include "sim/vehicle/rwheel.h"
#include "world/worldmotionblur.h"
#include "world/worldrenderer.h"
#include "world/worldscene.h"
#include "world/worldshadowmapper.h"
#include "zq/model/dgeode.h"
#include "zq/model/dgeodeoptimize.h"
#include "zq/shader/dgpushadermanager.h"
#include "zq/texture/dglobal.h"

namespace {

// The attribute makes the compiler check each call's arguments against its format string, as it
// does for printf.
void Print(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Print(const char* fmt, ...) {
  // Text is cut to 1023 characters plus the terminator, so a long argument shortens the message
  // and cannot overrun the buffer.
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  RScriptPrintText(buf);
}

// A view of one command line. It borrows the text without copying it, so the line must outlive the
// Words object.
struct Words {
  const char* text;
  bool Is(const char* word) const { return std::strcmp(text, word) == 0; }
  // The prefixes passed here mostly end in a blank, which keeps the match on a word boundary: "toe
  // " accepts "toe 1 2" but not "toes".
  bool Starts(const char* word) const { return std::strncmp(text, word, std::strlen(word)) == 0; }
  // Valid only once Starts or Is has matched the same word; otherwise the pointer could lie beyond
  // the end of the text.
  const char* After(const char* word) const { return text + std::strlen(word); }
  // atof reads leading digits and gives 0 when there are none, so a missing or non-numeric
  // argument acts as 0 in the commands below.
  float Value(const char* word) const { return static_cast<float>(std::atof(After(word))); }
};

// 57.29578 is the number of degrees in a radian, so 90 becomes about 1.5708.
float DegToRad(float deg) {
  return deg / 57.29578f;
}

// "brakebalance ", "camber ", "toe ", "cg x|y|z ": the first local car's set-up.
bool CarSetup(const Words& w, RCar* local, RCar* focus) {
  if (w.Starts("brakebalance ")) {
    // Without a local four-wheeled car nothing changes, yet the line still counts as handled. A
    // true result from these helpers means the words were recognised, not that something was set.
    if (local && local->GetWheelCount() == 4) {
      const float v = w.Value("brakebalance ");
      // Wheels 0 and 1 take the value and wheels 2 and 3 the remainder, so the two shares add up
      // to 1: "brakebalance 0.6" gives 0.6, 0.6, 0.4, 0.4.
      for (int i = 0; i < 4; i++)
        local->GetWheel(i)->brakingFactor = i < 2 ? v : 1 - v;
    }
    return true;
  }
  for (const char* word : {"camber ", "toe "}) {
    if (!w.Starts(word)) continue;
    // The wheel is the one digit after the word; the value starts two characters on.
    const char* arg = w.After(word);
    // The check for a character after the digit comes first because the value is read from arg +
    // 2, which would lie past the terminator if the line ended at the digit.
    if (arg[0] < '0' || arg[0] > '9' || arg[1] == 0) return true;
    const int index = arg[0] - '0';
    if (local && index < local->GetWheelCount()) {
      // For "camber 0 -2" the index is 0 and the text from arg + 2 is "-2", stored as about
      // -0.0349 radians.
      const float angle = DegToRad(static_cast<float>(std::atof(arg + 2)));
      RWheel* wheel = local->GetWheel(index);
      // The two words share the parsing; their first letter tells which field of the wheel is
      // written.
      if (word[0] == 'c') {
        wheel->staticCamber = angle;
      } else {
        wheel->toe = angle;
      }
    }
    return true;
  }
  // The three prefixes have equal length, so the axis letter is at index 3 and the value at index
  // 5, which the code below relies on.
  if (w.Starts("cg x ") || w.Starts("cg y ") || w.Starts("cg z ")) {
    if (focus) {
      // The whole vector is fetched and handed back with one component replaced, so the other two
      // axes keep their values.
      DVector3 cg = focus->GetCG();
      const float v = static_cast<float>(std::atof(w.text + 5));
      if (w.text[3] == 'x') cg.x = v;
      if (w.text[3] == 'y') cg.y = v;
      if (w.text[3] == 'z') cg.z = v;
      focus->SetCG(cg);
    }
    return true;
  }
  return false;
}

// "flag [!]disqualify|carproblem|wrongdir" on the focus car.
void FlagCommand(const char* arg, RCar* focus) {
  const bool clear = arg[0] == '!';
  const char* name = clear ? arg + 1 : arg;
  // Zero stands for "no name matched", so a flag added here needs a non-zero bit.
  int bit = 0;
  if (std::strcmp(name, "disqualify") == 0) bit = RCar::RACE_DISQUALIFIED;
  if (std::strcmp(name, "carproblem") == 0) bit = RCar::RACE_CAR_PROBLEM;
  if (std::strcmp(name, "wrongdir") == 0) bit = RCar::RACE_WRONG_DIRECTION;
  // The name is checked before the car, so a misspelt flag is reported even when there is no focus
  // car.
  if (!bit) {
    Print("** Flag not recognized (%s)", name);
    return;
  }
  if (!focus) return;
  if (clear) {
    focus->ClearRaceFlags(bit);
  } else {
    focus->AddRaceFlags(bit);
  }
}

// The AI driver of the focus car's words.
bool AICommand(const Words& w, RManager* m, RCar* focus) {
  // The cast gives null when the scene host is of another type. The robot is then null too, and
  // the branches below test for that before using it.
  auto* host = dynamic_cast<RManagerSceneHost*>(m->GetSceneHost());
  RRobot* robot = host && focus ? host->GetRobot(focus) : nullptr;
  if (w.Is("ai learn on") || w.Is("ai learn off")) {
    const bool on = w.Is("ai learn on");
    if (robot) {
      robot->SetLearning(on);
      Print(on ? "AI learning started.\n" : "AI learning stopped.\n");
    } else {
      Print("No AI driver for the focus car.\n");
    }
    return true;
  }
  if (w.Is("ai learn save") || w.Is("ai save")) {
    // A missing driver and a failed save share one message; SaveLines is reached only when a robot
    // exists.
    if (robot && robot->SaveLines()) {
      Print("AI lines saved.\n");
    } else {
      Print("No AI lines saved.\n");
    }
    return true;
  }
  if (w.Starts("ai performance ")) {
    // Performance is set on the car itself, so unlike the learning and offset commands it needs no
    // robot.
    if (focus) focus->SetAIPerformance(w.Value("ai performance "));
    return true;
  }
  if (w.Starts("ai uoffset ")) {
    if (robot) robot->SetUOffset(w.Value("ai uoffset "));
    return true;
  }
  return false;
}

// "analyse dampers|wheels|all|tires": data/dump/analyse.txt of the focus car.
void Analyse(const char* what, RCar* focus, int origin) {
  if (!focus) {
    Print("No car to analyse.\n");
    return;
  }
  if (std::strcmp(what, "tires") == 0) {
    Print("Tyre analysis is not part of this build.\n");
    return;
  }
  // This comes after the two early answers, which only print, and before the first step that
  // touches the disk.
  if (RScriptRefused(origin, "analyse")) return;
  const char* path = "data/dump/analyse.txt";
  // The folder is made first because fopen creates a file but not the directories leading to it.
  QMakeDir("data/dump");
  std::FILE* f = std::fopen(path, "w");
  if (!f) {
    Print("Can't open analysis file (%s)", path);
    return;
  }
  std::fprintf(f, "Tovik Analysis\n==============\n\n");
  // "all" switches on both sections below. A word that matches none of them still produces a file
  // holding just the title and the closing line.
  const bool all = std::strcmp(what, "all") == 0;
  if (all || std::strcmp(what, "dampers") == 0) {
    std::fprintf(f, "Damper analysis\n\n");
    // One wheel is taken from each pair, 0 from wheels 0 and 1, 2 from wheels 2 and 3. An index
    // beyond the wheel count or a wheel without suspension is skipped.
    for (int i : {0, 2}) {
      RWheel* wheel = i < focus->GetWheelCount() ? focus->GetWheel(i) : nullptr;
      RSuspension* s = wheel ? wheel->GetSuspension() : nullptr;
      if (!s) continue;
      std::fprintf(f, "Damper %d, bumprate %.2f (%s), reboundrate %.2f (%s)\n", i, s->bumpRate,
                   RSuspension::GetDampingFunctionName(s->bumpFunction), s->reboundRate,
                   RSuspension::GetDampingFunctionName(s->reboundFunction));
      // The notes are indexed by k, so they line up with the speeds 0.1 to 0.5 m/s computed below:
      // entry 0 belongs to 0.1 and entry 4 to 0.5. Changing the number of steps means changing
      // this table as well.
      static const char* const kNotes[5] = {" (soft rolling body)", " (fast bumps)", "", "",
                                            " (hard bumps)"};
      for (int k = 0; k < 5; k++) {
        const float v = 0.1f * static_cast<float>(k + 1);
        std::fprintf(f, "Force @ %.1fm/s: %.2fN%s\n", v, s->GetDampingForceAt(v), kNotes[k]);
      }
      std::fprintf(f, "\n");
    }
  }
  if (all || std::strcmp(what, "wheels") == 0) {
    std::fprintf(f, "Wheels analysis\n\n");
    for (int i = 0; i < focus->GetWheelCount(); i++) {
      const RWheel* wheel = focus->GetWheel(i);
      const float hz = wheel->mass > 0 ? std::sqrt(wheel->tireRate / wheel->mass) : 0.0f;
      std::fprintf(f, "Wheel %d: mass %.2f, tirerate %.1f", i, wheel->mass, wheel->tireRate);
      std::fprintf(f, "  => natural frequency (sqrt(k/m)) = %f Hz\n", hz);
    }
  }
  std::fprintf(f, "Tovik (v%s) running at 1000Hz\n", kTovikVersion);
  // Output is buffered, so a full disk may show up only when the file is closed; the result is
  // checked before the file is opened for reading.
  const bool ok = std::fclose(f) == 0;
  if (!ok) {
    Print("Can't open analysis file (%s)", path);
    return;
  }
  // Only a line from the local console opens the report on screen.
  if (origin == RSCRIPT_LOCAL) QNotePad(path);
}

// "time HHMM".
void TimeCommand(const char* arg, RSun* sun) {
  // A character that is not a digit yields -100, enough to make the whole number negative whatever
  // its partner is: "2x" gives 20 - 100 = -80 and "x9" gives -1000 + 9 = -991. The range test
  // below thus catches bad characters as well.
  auto digit = [&](int i) { return arg[i] >= '0' && arg[i] <= '9' ? arg[i] - '0' : -100; };
  const int hours = 10 * digit(0) + digit(1), minutes = 10 * digit(2) + digit(3);
  if (std::strlen(arg) < 4 || hours < 0 || hours > 23 || minutes < 0 || minutes > 59) {
    Print("Time invalid, use HHMM");
    return;
  }
  Print("Time set to %02d:%02d\n", hours, minutes);
  // The clock is set in seconds since midnight: "time 1430" gives (14 * 60 + 30) * 60 = 52200.
  if (sun) sun->SetTimeOfDay((hours * 60 + minutes) * 60, true);
}

// The sun's words; sun may be null (a track without one).
bool SunCommand(const Words& w, RSun* sun, WorldAtmosphere* air) {
  if (w.Starts("flare ")) {
    // The argument is a number, not a word: "flare 1" enables the flare, while "flare 0" or text
    // without digits disables it.
    const bool on = w.Value("flare ") != 0;
    if (sun) sun->SetFlareEnabled(on);
    Print(on ? "Flare enabled\n" : "Flare disabled\n");
    return true;
  }
  if (w.Starts("fast_time ")) {
    const float factor = w.Value("fast_time ");
    // A factor of 0 is the way to switch fast time off, so it goes to StopFastClock and is not
    // stored as a factor.
    if (factor != 0) {
      if (sun) sun->SetFastTimeFactor(factor);
      Print("Fast time enabled\n");
    } else {
      if (sun) sun->StopFastClock();
      Print("Fast time disabled\n");
    }
    return true;
  }
  if (w.Starts("time ")) {
    TimeCommand(w.After("time "), sun);
    return true;
  }
  if (w.Starts("sundirx ")) {
    if (sun) {
      // Only x is replaced; y and z are passed back as they were, with no normalising here.
      const DVector3& d = sun->GetDirection();
      sun->SetDirection(w.Value("sundirx "), static_cast<float>(d.y), static_cast<float>(d.z));
    }
    return true;
  }
  if (w.Starts("sun intensity ")) {
    if (air) air->sunIntensity = w.Value("sun intensity ");
    return true;
  }
  // The words differ at index 4 ('a', 'd' or 's'), and that letter picks both the getter and the
  // setter. Another "sun ..." word in this list would need its own letter there.
  for (const char* word : {"sun ambient ", "sun diffuse ", "sun specular "}) {
    if (!w.Starts(word)) continue;
    if (sun) {
      const float v = w.Value(word);
      const float* old = word[4] == 'a' ? sun->GetAmbient()
                         : word[4] == 'd' ? sun->GetDiffuse()
                                          : sun->GetSpecular();
      // The one value fills red, green and blue while the fourth component is kept: "sun diffuse
      // 0.8" sets 0.8, 0.8, 0.8 and the old fourth value.
      const float c[4] = {v, v, v, old[3]};
      if (word[4] == 'a') sun->SetAmbient(c);
      if (word[4] == 'd') sun->SetDiffuse(c);
      if (word[4] == 's') sun->SetSpecular(c);
    }
    return true;
  }
  return false;
}

// The weather and the atmosphere.
bool WeatherCommand(const Words& w, REnvironment* env, WorldScene* scene) {
  // One row for each command that passes a single number to an REnvironment setter; a new one of
  // that kind needs only a row here.
  struct Level {
    const char* word;
    void (REnvironment::*set)(float);
    const char* name;  // printed as "<name> set to <value>"; null prints nothing
  };
  static const Level kLevels[] = {{"rain ", &REnvironment::SetRain, "Rain"},
                                  {"snow ", &REnvironment::SetSnow, "Snow"},
                                  {"thunder ", &REnvironment::SetThunder, "Thunder"},
                                  {"clouds ", &REnvironment::SetClouds, nullptr},
                                  {"cloudheight ", &REnvironment::SetCloudHeight, nullptr}};
  for (const Level& level : kLevels) {
    if (!w.Starts(level.word)) continue;
    const float v = w.Value(level.word);
    // The value is applied when there is an environment, but the message below is printed either
    // way.
    if (env) (env->*level.set)(v);
    if (level.name) Print("%s set to %.2f\n", level.name, v);
    return true;
  }
  if (w.Starts("cloudspeed x ") || w.Starts("cloudspeed y ")) {
    if (env) {
      // The setter takes both components, so the pair is read first and one entry replaced. In
      // "cloudspeed x 2" the axis letter is at index 11 and the value at index 13.
      float speed[2] = {env->GetCloudSpeed()[0], env->GetCloudSpeed()[1]};
      speed[w.text[11] == 'x' ? 0 : 1] = static_cast<float>(std::atof(w.text + 13));
      env->SetCloudSpeed(speed);
    }
    return true;
  }
  // The same table idea for plain fields: each row holds a pointer to a WorldAtmosphere member,
  // which the loop applies to the scene's atmosphere.
  struct Air {
    const char* word;
    float WorldAtmosphere::*field;
  };
  static const Air kAir[] = {{"exposure ", &WorldAtmosphere::exposure},
                             {"extinctionfactor ", &WorldAtmosphere::extinction},
                             {"fog rayleigh ", &WorldAtmosphere::rayleigh},
                             {"fog mie ", &WorldAtmosphere::mie}};
  for (const Air& a : kAir) {
    if (!w.Starts(a.word)) continue;
    if (scene) scene->GetAtmosphere().*a.field = w.Value(a.word);
    return true;
  }
  if (w.Starts("fog density ")) {
    if (scene) scene->GetFog().density = w.Value("fog density ");
    return true;
  }
  return false;
}

// The renderer's switches.
bool RendererCommand(const Words& w, RManager* m, WorldScene* scene) {
  WorldRenderer* r = scene ? scene->GetRenderer() : nullptr;
  // Reads the current flags and changes one bit, leaving the renderer's other switches alone.
  // Without a renderer it does nothing.
  auto setFlag = [&](int bit, bool on) {
    if (r) r->SetFlags(on ? (r->GetFlags() | bit) : (r->GetFlags() & ~bit));
  };
  // "render" and "triangles" are two names for the same bit, so either one undoes the other.
  if (w.Is("render on") || w.Is("render off") || w.Is("triangles on") || w.Is("triangles off")) {
    setFlag(WorldRenderer::PAINT_TRIANGLES, w.Is("render on") || w.Is("triangles on"));
    return true;
  }
  if (w.Is("wireframe on") || w.Is("wireframe off")) {
    setFlag(WorldRenderer::PAINT_WIREFRAME, w.Is("wireframe on"));
    return true;
  }
  if (w.Is("wireframephys on") || w.Is("wireframephys off")) {
    // This switch is kept by the manager and not the renderer, so it works without a world scene.
    m->SetDebugFlag(RManager::DBG_WIREFRAME_PHYSICS, w.Is("wireframephys on"));
    return true;
  }
  WorldMotionBlur* blur = r ? r->GetMotionBlur() : nullptr;
  if (w.Starts("motionblur method ")) {
    if (blur) blur->SetMethod(std::atoi(w.After("motionblur method ")));
    return true;
  }
  if (w.Starts("motionblur blur_alpha ")) {
    if (blur) blur->SetBlurAlpha(w.Value("motionblur blur_alpha "));
    return true;
  }
  if (w.Is("reload gpushaders") || w.Is("reload shaders")) {
    // The earlier state is remembered so that a race which was already paused stays paused after
    // the reload. The other commands that pause the race do the same.
    const bool wasPaused = m->IsPaused();
    m->Pause(true);
    if (DGPUShaderManager* g = zqGetGPUShaderManager()) g->ReloadAll();
    if (!wasPaused) m->Pause(false);
    Print(w.Is("reload shaders") ? "All shaders/gpushaders reloaded.\n" : "All gpushaders reloaded.\n");
    return true;
  }
  if (w.Is("reload particles")) {
    m->ReloadParticles();
    return true;
  }
  if (w.Is("envmap render")) {
    // Drawn once only: the next frame draws it again.
    if (m->GetEnvFlags() & 1) {
      // Clearing bit 2 while bit 1 stays set asks for a new drawing: flags of 3 become 1.
      m->SetEnvFlags(m->GetEnvFlags() & ~2);
      Print("Rerendering envmap\n");
    } else {
      Print("** Envmap render_once is not on!\n");
    }
    return true;
  }
  if (w.Is("trackmap save")) {
    // Only a request is made here; the files appear when the scene next renders.
    if (m->GetScene()) m->GetScene()->RequestDump(RScene::DUMP_ENVMAP);
    Print("Envmap will be saved in data/dump/track*.tga on next render.\n");
    return true;
  }
  if (w.Starts("visibility ")) {
    // Whole numbers only: "visibility 250.7" sets 250.
    const int n = std::atoi(w.After("visibility "));
    m->SetVisibility(static_cast<float>(n));
    Print("Visibility set to %d", n);
    return true;
  }
  return false;
}

// "movieplay MOVIE BACKGROUND SCALEX SCALEY": the movie (its sound beside it as .wav) over its
// background, blocking until it ends. Names stay inside data/movies and data/images.
void MoviePlay(const char* text, RManager* m) {
  // The width 127 in the format below leaves room for the terminator in each 128-byte word; the
  // two numbers must change together.
  char word[5][128] = {};
  const int n = std::sscanf(text, "%127s %127s %127s %127s %127s", word[0], word[1], word[2],
                            word[3], word[4]);
  // The whole line is scanned, so word 0 is "movieplay" itself and five words are needed for its
  // four arguments.
  if (n < 5) {
    Print("Usage: movieplay <movie> <bgr> <scaleX> <scaleY>\n");
    return;
  }
  // Accepts a bare file name: no slash and no "..", so the name cannot lead out of its folder
  // through either.
  auto plain = [](const char* s) { return !std::strstr(s, "..") && !std::strchr(s, '/'); };
  std::string sound = word[1];
  const size_t dot = sound.rfind('.');
  // The part after the last dot is replaced: "intro.avi" gives "intro.wav", and a name without a
  // dot simply gains ".wav".
  sound = (dot == std::string::npos ? sound : sound.substr(0, dot)) + ".wav";
  if (RAudio* a = m->GetAudio()) RAudio::ApplyMasterVolume(a->GetMasterVolume());
  RMoviePlayer player;
  player.SetScale(static_cast<float>(std::atof(word[3])), static_cast<float>(std::atof(word[4])));
  // The names are tested left of Open, and the || stops at the first failure, so Open never sees a
  // name that plain turned down.
  if (!plain(word[1]) || !plain(word[2]) || !player.Open(word[1], sound.c_str(), word[2])) {
    Print("movieplay: can't open movie or background.\n");
    return;
  }
  player.Play();
}

// The data-acquisition board ("pmd", "calibrate") and the external motion link ("embex").
bool DeviceCommand(const Words& w, RManager* m, int origin) {
  QPMD* board = m->GetBoard();
  if (w.Is("pmd on") || w.Is("pmd off")) {
    const bool on = w.Is("pmd on");
    if (!board) {
      Print("No PMD detected.\n");
      return true;
    }
    // Only the ENABLED bit changes; a calibration in progress keeps its own bit.
    board->SetFlags(on ? (board->GetFlags() | QPMD::ENABLED)
                       : (board->GetFlags() & ~QPMD::ENABLED));
    Print(on ? "PMD enabled\n" : "PMD disabled\n");
    return true;
  }
  if (w.Starts("calibrate ")) {
    const char* what = w.After("calibrate ");
    if (!board) {
      // Exactly one digit from 0 to 3 must follow "pmda" and end the line, so "pmda2" starts
      // channel 2 while "pmda4" and "pmda12" fall through to the unknown command message.
      Print("No PMD detected for calibration.\n");
    } else if (std::strncmp(what, "pmda", 4) == 0 && what[4] >= '0' && what[4] <= '3' && !what[5]) {
      board->StartCalibration(what[4] - '0');
      Print("Calibrating; use 'calibrate save' to store.\n");
    } else if (std::strcmp(what, "save") == 0) {
      // Writes the controls file.
      if (RScriptRefused(origin, w.text)) return true;
      RControllerEngine* engine = m->GetControllerEngine();
      Print("Calibration saved & stopped.\n");
      // The object returned by OpenControlsFile is a temporary that lives until the end of this
      // statement, so the pointer from get() must not be kept for later use.
      if (engine) board->SaveCalibration(engine->OpenControlsFile().get());
      // Calibration is ended even when there is no controller engine to save through.
      board->SetFlags(board->GetFlags() & ~QPMD::CALIBRATING);
    } else {
      Print("Unknown calibrate command (%s)\n", what);
    }
    return true;
  }
  RMotionLink* link = m->GetMotionLink();
  if (w.Starts("embex aux0 ")) {
    const int n = std::atoi(w.After("embex aux0 "));
    if (link) link->SetValue(0, n);
    Print("Set embex aux0 to %d\n", n);
    return true;
  }
  if (w.Starts("embex motionnoisegain ")) {
    const float gain = w.Value("embex motionnoisegain ");
    if (link) link->SetMotionNoiseGain(gain);
    Print("Set motion noise gain to %.2f\n", gain);
    return true;
  }
  return false;
}

// "spline save", "ghost save|load NAME", "pacenotes ...", "controls NAME", "edit script ...".
bool ToolCommand(const Words& w, RManager* m, int origin) {
  // Used without a null check below because RScriptRaceTools turns back before this point when
  // there is no track.
  RTrackVRML* track = m->GetTrack();
  if (w.Is("spline save")) {
    if (RScriptRefused(origin, w.text)) return true;
    char path[512];
    std::snprintf(path, sizeof path, "%s/%s", track->GetFolder().cstr(), "spline.ini");
    QInfo info(path);
    // The file is written only if the splines were first stored in the info object without error.
    if (track->GetSplines().Save(&info) && info.Write()) {
      Print("Splines saved.\n");
    } else {
      Print("Splines not saved (%s).\n", path);
    }
    return true;
  }
  if (w.Starts("spline move")) {
    // The value starts one blank after the word, as the command's position gives it.
    const float v = std::strlen(w.text) > 12 ? static_cast<float>(std::atof(w.text + 12)) : 0;
    RCar* focus = m->GetScene() ? m->GetScene()->GetFocusCar() : nullptr;
    RSplineRep& splines = track->GetSplines();
    if (!focus) {
      // The node is tested against both ends of the line list, since a car may have no current
      // node (a negative one).
      Print("No focus car.\n");
    } else if (focus->GetTrackNode() < 0 || focus->GetTrackNode() >= splines.GetLineCount()) {
      Print("No current spline.\n");
    } else {
      const int n = focus->GetTrackNode();
      // The physics thread reads the road strip; it is changed with the race paused.
      const bool wasPaused = m->IsPaused();
      m->Pause(true);
      // Both ends of the cross line move by the same amount, which raises or lowers the road there
      // without changing its sideways tilt.
      splines.GetLine(n)->cp0.z += v;
      splines.GetLine(n)->cp1.z += v;
      // Rebuild has to come before the ray tree, which is built from the triangles that Rebuild
      // produces.
      splines.Rebuild();
      // The wheel rays find the moved triangles at their new place.
      track->RebuildRayTree();
      if (!wasPaused) m->Pause(false);
      Print("Spline %d moved %.2f\n", n, v);
    }
    return true;
  }
  if (w.Starts("spline squeeze ")) {
    Print("Squeezing spline by %.2f\n", w.Value("spline squeeze "));
    const bool wasPaused = m->IsPaused();
    m->Pause(true);
    track->GetSplines().SmoothHeights();
    track->RebuildRayTree();
    if (!wasPaused) m->Pause(false);
    return true;
  }
  if (w.Starts("spline space ")) {
    if (RScriptRefused(origin, w.text)) return true;
    const float gap = w.Value("spline space ");
    Print("Spacing spline by %.2f (see output file, but where?)\n", gap);
    track->GetSplines().ExportSubdivided(gap);
    return true;
  }
  if (w.Is("sampleplay") || w.Starts("sampleplay ")) {
    const char* file = w.Is("sampleplay") ? "" : w.After("sampleplay ");
    while (*file == ' ') file++;
    // Leading blanks are skipped and the name ends at the next blank, so "sampleplay  horn.wav x"
    // plays "horn.wav". A line with nothing but blanks gives an empty name and the usage text.
    const std::string sample(file, std::strcspn(file, " "));  // the first argument
    if (sample.empty()) {
      Print("Usage: sampleplay <sample>\n");
    } else if (!m->GetAudio() || !m->GetAudio()->PlayOnce(sample.c_str())) {
      Print("sampleplay: can't load '%.200s'.\n", sample.c_str());
    }
    return true;
  }
  if (w.Starts("ghost save") || w.Starts("ghost load")) {
    const bool save = w.Starts("ghost save");
    // Saving writes a file and may be refused; loading only reads, so it is let through from any
    // origin.
    if (save && RScriptRefused(origin, w.text)) return true;
    // "ghost save lap1" has its name at index 11. Without one, or with a second blank there, an
    // empty name is passed on.
    const char* name = std::strlen(w.text) > 11 && w.text[11] != ' ' ? w.text + 11 : "";
    if (!save && !m->GetScene()->GetGhostPlayback()) return true;
    m->RunGhostCommand(save ? "save" : "load", name);
    return true;
  }
  if (w.Is("pacenotes edit") || w.Is("pacenotes exit") || w.Is("pacenotes save")) {
    // Edit and exit are open to any origin; save writes a file and goes through the refusal first.
    if (w.Is("pacenotes save") && RScriptRefused(origin, w.text)) return true;
    m->RunPaceNotesCommand(w.text);
    return true;
  }
  if (w.Starts("controls ")) {
    const char* name = w.After("controls ");
    Print("Switching controls to '%s'\n", name);
    if (!m->SetControlsFile(name)) Print("Control switch FAILED\n");
    return true;
  }
  if (w.Starts("edit script ")) {
    // Opening a file starts a program; for the person at this machine only.
    if (RScriptRefused(origin, w.text)) return true;
    std::string path;
    // The longer prefix is tested inside the shorter one. With "track" the path is built from the
    // current directory and the track's folder; otherwise the argument is used as the path as it
    // stands.
    if (w.Starts("edit script track ")) {
      qstring cwd;
      QGetCurrentDir(&cwd);
      path = std::string(cwd.cstr()) + "/" + track->GetFolder().cstr() + "/" + w.After("edit script track ");
    } else {
      path = w.After("edit script ");
    }
    if (QFileExists(path.c_str())) {
      QNotePad(path.c_str());
    } else {
      Print("File %s does not exist.", path.c_str());
    }
    return true;
  }
  if (w.Starts("movieplay ")) {
    MoviePlay(w.text, m);
    return true;
  }
  if (w.Starts("mp ")) {
    RNetwork* network = m->GetNetwork();
    // Null unless the network exists and is enabled, in which case the line is swallowed without a
    // message.
    RMessage* message = network && network->IsEnabled() ? network->GetMessageHandler() : nullptr;
    if (message) message->OutCommand(w.After("mp "), true);
    return true;
  }
  if (w.Is("clear")) {
    QApp* app = QCurrentApp();
    QCanvas* canvas = app && app->GetShell() ? app->GetShell()->GetCanvas() : nullptr;
    if (canvas) {
      glClearColor(0, 0, 0, 0);
      canvas->Clear();
      // The cleared picture is in the back buffer, so it must be swapped to become visible.
      m->SwapBuffers();
    }
    return true;
  }
  if (w.Is("fullscreen")) {
    QApp* app = QCurrentApp();
    QXWindow* window = app && app->GetShell() ? app->GetShell()->GetXWindow() : nullptr;
    if (window) window->SetFullScreenMode();
    return true;
  }
  if (w.Starts("volume ")) {
    if (RAudio* a = m->GetAudio()) a->SetMasterVolume(std::atoi(w.After("volume ")));
    return true;
  }
  // Last in the chain, so its answer decides whether the line was a race tool at all.
  return DeviceCommand(w, m, origin);
}

// "optimize_dof FILE": the model optimisations, written back when they changed anything.
void OptimizeModel(const char* path) {
  DGeode model(path);
  {
    // The inner block ends the reading file's life before ExportDOF writes to the same path
    // further down.
    QFile file(path, QFile::READ);
    if (!file.IsOpen()) {
      Print("Could not open '%s'\n", path);
      return;
    }
    if (!model.ImportDOF(&file)) {
      Print("Could not import '%s'\n", path);
      return;
    }
  }
  const int bursts = DGeodeOptimizeBursts(&model);
  const int equalized = DGeodeMergeVertices(&model);
  const int vertices = DGeodePackIndices(&model);
  // The sort reports no count, so a model in which only the order changed is not written back.
  DGeodeSortVertices(&model);
  const int materials = DGeodeOptMaterials(&model);
  Print("%d indices equalized, %d vertices, %d bursts and %d materials removed.\n", equalized,
        vertices, bursts, materials);
  // With four zero counts the file on disk is left untouched.
  if ((equalized || vertices || bursts || materials) && !model.ExportDOF(path))
    Print("Could not write '%s'\n", path);
}

}  // namespace

// True means the line was one of these commands, even when it failed or was refused; the failure
// itself is told by a message.
bool RScriptFileTools(const char* text, int origin) {
  const Words w{text};
  if (w.Starts("image ")) {
    if (!tvShowImage(w.After("image "), true, 0)) Print("Can't load image");
    return true;
  }
  if (w.Starts("optimize_dof ")) {
    if (RScriptRefused(origin, text)) return true;
    OptimizeModel(w.After("optimize_dof "));
    return true;
  }
  return false;
}

bool RScriptRaceTools(const char* text, int origin) {
  RManager* m = RManager::GetInstance();
  // False leaves the line unclaimed. Past this point the helpers may use the manager and the track
  // without checking them, while the scene, the cars and the world may still be null.
  if (!m || !m->GetTrack()) return false;
  const Words w{text};
  RScene* scene = m->GetScene();
  RCar* local = scene ? scene->GetFirstLocalCar() : nullptr;
  RCar* focus = scene ? scene->GetFocusCar() : nullptr;
  WorldScene* world = m->GetWorldScene();
  if (CarSetup(w, local, focus) || AICommand(w, m, focus)) return true;
  if (w.Starts("flag ")) {
    FlagCommand(w.After("flag "), focus);
    return true;
  }
  if (w.Starts("analyse ")) {
    Analyse(w.After("analyse "), focus, origin);
    return true;
  }
  if (w.Is("reload car") || w.Starts("reload car ")) {
    // Tested before the name, so without a focus car the command ends quietly even if the name is
    // bad.
    if (!focus) return true;
    // A null name is how "reload car" without an argument reaches Reload; a given name must first
    // pass the folder name check.
    const char* name = w.Is("reload car") ? nullptr : w.After("reload car ");
    if (name && !RCar::IsSafeFolderName(name)) {
      Print("** Not a car folder name: '%.40s'\n", name);
      return true;
    }
    const bool wasPaused = m->IsPaused();
    m->Pause(true);
    focus->Reload(name);
    if (!wasPaused) m->Pause(false);
    return true;
  }
  // The helpers are tried in turn and the first to recognise the line ends the search, so a new
  // prefix must not also match a command that is tested later.
  if (SunCommand(w, m->GetTrack()->GetSun(), world ? &world->GetAtmosphere() : nullptr)) return true;
  if (WeatherCommand(w, scene ? scene->GetEnvironment() : nullptr, world)) return true;
  if (RendererCommand(w, m, world)) return true;
  return ToolCommand(w, m, origin);
}
