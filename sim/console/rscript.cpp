/*
 * Takes one line of text and finds the command that owns it. RScript tries Stage1, which works
 * without a manager, then the file tools, Stage2, the renderer commands and, with a track loaded,
 * Stage3 and the race tools. A handler returns true when the line was its own, even if it could do
 * nothing, and a line that no handler claims is reported. The origin travels with the line, so
 * that handlers can refuse remote callers, and RScriptFile passes it on to the lines it reads.
 * Output goes through Print to the console.
 */
#include "sim/console/rscript.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "naxo/app/qapp.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qwindowmanager.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qlanguage.h"
#include "naxo/core/qsystem.h"
#include "naxo/core/qtimer.h"
#include "sim/console/rconsole.h"
#include "sim/console/rscriptmanager.h"
#include "sim/console/rscriptshared.h"
#include "sim/net/rautojoin.h"
#include "sim/net/rmultiview.h"
#include "sim/present/rinfopaint.h"
#include "sim/race/railines.h"
#include "sim/race/rmanager.h"
#include "sim/race/rmanagerscenehost.h"
#include "sim/race/rrace.h"
#include "sim/race/rrobot.h"
#include "sim/race/rscene.h"
#include "sim/race/rtime.h"
#include "sim/race/tv.h"
#include "sim/track/rmovablebodylist.h"
#include "sim/track/rtrackvrml.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rengine.h"
#include "world/worldmotionblur.h"
#include "world/worldrenderer.h"
#include "world/worldscene.h"
#include "world/worldshadowmapper.h"
#include "zq/screen/ddistorter.h"
#include "zq/screen/dedgeblend.h"
#include "zq/screen/dmasker.h"

namespace {

// Null while there is no manager or it has no console. It is looked up on each call, since a
// command may run before the manager exists.
RConsole* Console() {
  RManager* m = RManager::GetInstance();
  return m ? m->GetConsole() : nullptr;
}

void Print(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Print(const char* fmt, ...) {
  RConsole* c = Console();
  if (!c) return;
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  // Passed as an argument, not as the format: the text may hold percent signs from the user's
  // line. Text over 1023 characters was already cut by the buffer.
  c->Printf("%s", buf);
}

void PrintLocale(const char* key) {
  RManager* m = RManager::GetInstance();
  // Without a manager or a language table the key itself is printed, so the user still sees
  // something to go by.
  const char* text = m && m->GetLanguage() ? m->GetLanguage()->GetStr(key, key) : key;
  Print("%s", text);
}

// A view of the line, not a copy: text must outlive it. After does no check of its own and may be
// used only where Starts has matched the same word, or it would point past the end of a shorter
// line.
struct Line {
  const char* text;
  bool Is(const char* word) const { return std::strcmp(text, word) == 0; }
  bool Starts(const char* word) const { return std::strncmp(text, word, std::strlen(word)) == 0; }
  // The argument behind a prefix word.
  const char* After(const char* word) const { return text + std::strlen(word); }
};

// Without a console there are no access settings to ask, and a line that is not local is then
// refused.
bool RemoteFilesAllowed(int origin) {
  if (origin == RSCRIPT_LOCAL) return true;
  RConsole* c = Console();
  return c && c->GetAccess().remoteFiles;
}

// A command that writes files, given from the network without leave: reported, not run.
bool Refused(int origin, const char* text) {
  // True means "stop here". Callers then return true to the dispatcher, so a refused line is not
  // also reported as not understood.
  if (RemoteFilesAllowed(origin)) return false;
  Print("Refused from the network (writes files): '%.40s'\n", text);
  qwarn("RScript: refused from the network: '%.40s'", text);
  return true;
}

// Splits at blanks only; tabs stay inside words. Runs of blanks make no empty words, so "a  b"
// gives "a" and "b".
std::vector<std::string> Split(const char* text) {
  std::vector<std::string> parts;
  std::string word;
  for (const char* p = text;; p++) {
    // The terminator counts as a separator too, which stores the last word before the loop ends.
    if (*p == ' ' || *p == 0) {
      if (!word.empty()) parts.push_back(word);
      word.clear();
      if (*p == 0) break;
    } else {
      word += *p;
    }
  }
  return parts;
}

void IniCommand(const char* args, int origin, const char* line) {
  std::vector<std::string> a = Split(args);
  RManager* m = RManager::GetInstance();
  std::string file = "<tovik.ini>", key, value;
  std::unique_ptr<QInfo> own;
  QInfo* ini = nullptr;
  // Up to two words mean key and value for the main settings; three mean file, key and value, and
  // further words are ignored. When the manager has no main ini, one is opened and held by own
  // until the function returns.
  if (a.size() < 3) {
    key = a.size() > 0 ? a[0] : "";
    value = a.size() > 1 ? a[1] : "";
    ini = m ? m->GetMainIni() : nullptr;
    if (!ini) {
      own.reset(tvOpenMainIni());
      ini = own.get();
    }
  } else {
    file = a[0];
    key = a[1];
    value = a[2];
    if (file.find(".ini") == std::string::npos) {
      Print("ini: <inifile> arg must contain .ini\n");
      return;
    }
    if (Refused(origin, line)) return;
    own = std::make_unique<QInfo>(file.c_str());
    ini = own.get();
  }
  // Words can't contain blanks, so '$' stands for one: "my$car" is stored as "my car". A lone "$"
  // gives an empty value.
  if (value == "$") {
    value.clear();
  } else {
    for (char& c : value)
      if (c == '$') c = ' ';
  }
  Print("ini: set %s=%s in %s\n", key.c_str(), value.c_str(), file.c_str());
  if (ini) ini->SetString(key.c_str(), value.c_str());
}

// "show X" / "hide X" of the debug drawings and the car names; false for another X.
bool ShowDrawing(RManager* m, const char* what, bool on) {
  struct Drawing {
    const char* name;
    unsigned bit;
    bool second;  // the manager's second debug word
  };
  static const Drawing kDrawings[] = {{"carpoints", RManager::DBG_SHOW_CAR_POINTS, false},
                                      {"carbbox", RManager::DBG_SHOW_CAR_BBOX, false},
                                      {"aero", RManager::DBG2_SHOW_AERO, true},
                                      {"splines", RManager::DBG_SHOW_SPLINES, false}};
  if (std::strcmp(what, "names") == 0) {
    m->SetShowNames(on);
    return true;
  }
  // Each entry names a bit and the debug word it lives in. A new drawing needs only a new row, but
  // the flag must match the word, or the bit would switch something else.
  for (const Drawing& d : kDrawings) {
    if (std::strcmp(what, d.name) != 0) continue;
    if (d.second)
      m->SetDebugFlag2(d.bit, on);
    else
      m->SetDebugFlag(d.bit, on);
    return true;
  }
  return false;
}

// Commands that also work in the menus, so m may be null here and has to be tested before use.
bool Stage1(const Line& l, int origin) {
  RManager* m = RManager::GetInstance();
  if (l.Is("doc scriptfuncs") || l.Is("doc scripttypes")) {
    if (Refused(origin, l.text)) return true;
    const bool funcs = l.Is("doc scriptfuncs");
    const char* name = funcs ? "scriptfuncs.txt" : "scripttypes.txt";
    RScriptManager* s = m ? m->GetScripts() : nullptr;
    if (s && (funcs ? s->WriteFunctionDoc(name) : s->WriteTypeDoc(name))) Print("Generated %s.\n", name);
    return true;
  }
  if (l.Starts("exit")) {
    QApp* app = QCurrentApp();
    if (app && app->GetWindowManager()) {
      // Leaves by way of a queued key event, so the program handles it like a key press in its own
      // time instead of ending in the middle of a script.
      QEvent e;
      e.type = 2;
      e.code = 27;
      app->GetWindowManager()->PushEvent(&e);
    }
    return true;
  }
  if (l.Starts("echo ")) {
    Print("%s\n", l.After("echo "));
    return true;
  }
  if (l.Starts("ini ")) {
    IniCommand(l.After("ini "), origin, l.text);
    return true;
  }
  if (l.Starts("motion seatingmode ") || l.Starts("motion doorsopen ") || l.Is("motion park") ||
      l.Is("recover motion")) {
    // Only a motion platform of the E2M kind takes these; this program has none.
    return true;
  }
  if (l.Is("ping")) {
    // Goes straight to the network, past AddLine, so the answer shows up neither on screen nor in
    // the log, and an open input line does not swallow it.
    if (RConsole* c = Console()) c->SendToNetwork("ping\n");
    return true;
  }
  if (l.Starts("penalty ")) {
    const int n = std::atoi(l.After("penalty "));
    RCar* car = m && m->GetScene() ? m->GetScene()->GetFocusCar() : nullptr;
    if (!car) {
      Print("No car.\n");
    } else {
      car->AddPenalty(n);
      Print("Penalty increased with %d to %d.\n", n, car->GetPenalty());
    }
    return true;
  }
  if (l.Starts("show ")) {
    const char* what = l.After("show ");
    if (std::strcmp(what, "car") == 0 || std::strcmp(what, "track") == 0) {
      // Reads the main settings afresh, so the answer is the car or track set there, which need
      // not be the one on the road.
      std::unique_ptr<QInfo> ini(tvOpenMainIni());
      if (!ini) {
        Print("?\n");
      } else {
        char value[256];
        ini->GetString(std::strcmp(what, "car") == 0 ? "race.car" : "race.track", value, "");
        Print("%s\n", value);
      }
      return true;
    }
    if (std::strcmp(what, "motion_state") == 0) return true;
    // An unknown name gives false and the line goes on to the later handlers.
    return m && ShowDrawing(m, what, true);
  }
  if (l.Starts("scene ")) {
    Print("No scenes available for the internet\n");
    return true;
  }
  if (l.Starts("mv ")) {
    // The slaves run the line as one from the network.
    RMultiview* mv = tvGetMultiview();
    if (mv && mv->HasServer())
      mv->SendScript(l.After("mv "));
    else
      Print("mv: this simulator is not a multiview master\n");
    return true;
  }
  if (l.Starts("svmaster ")) {
    // Only in the menus: a race keeps its connection.
    RAutoJoin* aj = m && m->GetAutoJoin() ? m->GetAutoJoin() : tvGetMenuAutoJoin();
    const bool raceLoaded = m && m->GetTrack();
    if (aj) {
      Print("RAutoJoin:SwitchHost(%s)\n", l.After("svmaster "));
      aj->SwitchHost(l.After("svmaster "), raceLoaded);
    } else {
      qwarn("RAutoJoin:SwitchHost(%s); autojoin is not enabled", l.After("svmaster "));
    }
    return true;
  }
  return false;
}

// Needs a manager but no track. RScript calls it even for lines already handled, so a command
// added here must not repeat one of Stage1.
bool Stage2(const Line& l, int origin, RManager* m) {
  if (l.Is("control race")) {
    qlog("RScript: control race");
    return true;
  }
  if (l.Is("start slaves") || l.Is("stop slaves")) {
    // Starting programs on other machines is for the person at this one: a line that came
    // from the network does not do it.
    if (origin != RSCRIPT_LOCAL) {
      Print("** '%s' is not taken from the network\n", l.text);
      return true;
    }
    if (l.Is("start slaves"))
      m->StartSlaves();
    else
      m->KillSlaves();
    return true;
  }
  return false;
}

RCar* FirstLocal(RManager* m) {
  return m->GetScene() ? m->GetScene()->GetFirstLocalCar() : nullptr;
}

RCar* Focus(RManager* m) {
  return m->GetScene() ? m->GetScene()->GetFocusCar() : nullptr;
}

// The race commands; true when the line was one of them.
bool Stage3(const Line& l, int origin) {
  // The caller has made sure that there is a manager with a track, so neither is tested here. With
  // a track loaded this runs also for lines an earlier handler took, so the names must not
  // overlap.
  RManager* m = RManager::GetInstance();
  if (RScriptDebugCommand(l.text)) return true;
  RCar* local = FirstLocal(m);
  // Runs the action on the first local car, or says that there is none. The result is true either
  // way: the command was known even if no car could take it.
  auto withLocal = [&](auto&& action) {
    if (local) {
      action(local);
    } else {
      PrintLocale("errors.no_car");
    }
    return true;
  };
  if (l.Starts("anicmd")) {
    // The objects take only their own fixed commands (reset, play, playloop, stop).
    if (RMovableBodyList* movables = m->GetTrack()->GetMovableBodies())
      movables->Command(std::strlen(l.text) > 7 ? l.text + 7 : "");
    return true;
  }
  if (l.Is("abs on") || l.Is("abs off")) {
    const bool on = l.Is("abs on");
    return withLocal([&](RCar* c) {
      c->SetFlag(RCar::ABS_ON, on);
      PrintLocale(on ? "drive_aids.abs_on" : "drive_aids.abs_off");
    });
  }
  if (l.Is("asl on") || l.Is("asl off")) {
    const bool on = l.Is("asl on");
    return withLocal([&](RCar* c) {
      c->SetFlag(RCar::ASL_ON, on);
      PrintLocale(on ? "drive_aids.asl_on" : "drive_aids.asl_off");
    });
  }
  if (l.Is("tc on") || l.Is("tc off")) {
    const bool on = l.Is("tc on");
    return withLocal([&](RCar* c) {
      if (c->GetEngine()) c->GetEngine()->SetEngineFlag(REngine::TRACTION_CONTROL, on);
      PrintLocale(on ? "drive_aids.tc_on" : "drive_aids.tc_off");
    });
  }
  if (l.Is("ai on") || l.Is("ai off")) {
    const bool on = l.Is("ai on");
    return withLocal([&](RCar* c) {
      if (on) {
        c->EnableAI();
      } else {
        c->DisableAI();
      }
      PrintLocale(on ? "ai.enable" : "ai.disable");
    });
  }
  if (l.Starts("ai smooth ")) {
    const int n = std::atoi(l.After("ai smooth "));
    // The cast gives null for a scene host of another type. Without host, car or robot the command
    // does nothing and still counts as handled.
    auto* host = dynamic_cast<RManagerSceneHost*>(m->GetSceneHost());
    RRobot* robot = host && local ? host->GetRobot(local) : nullptr;
    if (robot) robot->GetDriveLines().SmoothStartFinish(n);
    return true;
  }
  if (l.Is("automatic") || l.Is("manual")) {
    const bool automatic = l.Is("automatic");
    // There is only a toggle, so it is used just when the state differs. Giving "automatic" twice
    // would otherwise switch back to manual.
    if (m->IsFlagSet(RManager::AUTO_SHIFT) != automatic) m->ToggleFlag(RManager::AUTO_SHIFT);
    PrintLocale(automatic ? "gearbox.switch_to_automatic" : "gearbox.switch_to_manual");
    return true;
  }
  if (l.Is("hover on") || l.Is("hover off")) {
    if (local) local->SetHover(l.Is("hover on"));
    return true;
  }
  if (l.Is("trigger lights")) {
    if (m->GetRace()) m->GetRace()->StartLights();
    return true;
  }
  if (l.Is("motion on") || l.Is("motion off") || l.Is("fcswheel on") || l.Is("fcswheel off")) {
    // Accepted; they do nothing.
    return true;
  }
  if (l.Is("lights on") || l.Is("lights off")) {
    const bool on = l.Is("lights on");
    return withLocal([&](RCar* c) { c->SetLights(on); });
  }
  if (l.Is("car hide") || l.Is("car show")) {
    if (RCar* c = Focus(m)) {
      if (l.Is("car hide")) {
        c->Hide();
      } else {
        c->Show();
      }
    }
    return true;
  }
  if (l.Starts("grip ")) {
    const float g = static_cast<float>(std::atof(l.After("grip ")));
    if (local) {
      Print("Setting player grip to %.2f.\n", g);
      local->SetGripFactor(g);
    }
    return true;
  }
  if (l.Starts("scale car ")) {
    if (local) local->Scale(static_cast<float>(std::atof(l.After("scale car "))));
    return true;
  }
  if (l.Is("start engine") || l.Is("stop engine")) {
    REngine* e = local ? local->GetEngine() : nullptr;
    if (e) {
      const bool start = l.Is("start engine");
      // Flag and revs change together: starting clears STALLED and sets the idle speed, stopping
      // sets STALLED and brings the revs to zero.
      e->SetEngineFlag(REngine::STALLED, !start);
      e->SetRPM(start ? e->GetIdleRPM() : 0.0f);
    }
    return true;
  }
  if (l.Is("console enable")) {
    if (RConsole* c = Console()) {
      // Plain Printf would print nothing here, because the console is still disabled at this
      // point.
      c->PrintfEnable("Console enabled.\n");
    }
    return true;
  }
  if (l.Is("console disable")) {
    if (RConsole* c = Console()) c->Disable();
    return true;
  }
  if (l.Starts("compile")) {
    if (Refused(origin, l.text)) return true;
    // The name starts at index 8, behind "compile" and its blank.
    const char* name = std::strlen(l.text) > 8 ? l.text + 8 : "";
    std::string source = name;
    std::string target = source;
    const size_t dot = target.rfind('.');
    // The extension is replaced or, where there is none, added: "lap.txt" and "lap" both give
    // "lap.rcx".
    target = (dot == std::string::npos ? target : target.substr(0, dot)) + ".rcx";
    RScriptManager* s = m->GetScripts();
    qstring error;
    if (s && s->Compile(source.c_str(), target.c_str(), &error)) {
      Print("Compile succeeded %s.", source.c_str());
    } else {
      Print("Failed to compile %s, error: %s.", source.c_str(), error.cstr());
    }
    return true;
  }
  if (l.Is("pause on") || l.Is("pause off")) {
    m->Pause(l.Is("pause on"));
    return true;
  }
  if (l.Is("pause")) {
    m->Pause(!m->IsPaused());
    return true;
  }
  if (l.Is("reset")) {
    m->ResetRace();
    return true;
  }
  if (l.Starts("reset car")) {
    if (!local) {
      Print("No local car found.\n");
      return true;
    }
    // "reset car 250" reads 250 from index 9 and passes false as the last argument. A missing,
    // zero or unreadable distance is 0 and passes true. The car that moves is the focus car,
    // although a local car must exist.
    const float distance = std::strlen(l.text) > 9 ? static_cast<float>(std::atof(l.text + 9)) : 0.0f;
    if (RCar* c = Focus(m)) m->PlaceCarOnTrack(c, distance, distance == 0.0f);
    return true;
  }
  if (l.Is("reload scripts")) {
    m->LoadTrackScripts();
    Print("Scripts reloaded.\n");
    return true;
  }
  if (l.Is("remove scripts")) {
    if (m->GetScripts()) m->GetScripts()->RemoveAllScripts();
    Print("Scripts removed.\n");
    return true;
  }
  if (l.Starts("run ")) {
    const char* name = l.After("run ");
    // The name decides the route: with ".rcx" in the line the script manager loads it, otherwise
    // it is read as a text file of console commands.
    if (std::strstr(l.text, ".rcx")) {
      if (m->GetScripts()) m->GetScripts()->LoadOneShot(name);
    } else {
      if (Refused(origin, l.text)) return true;
      RScriptFile(name, false, origin);
    }
    return true;
  }
  if (l.Starts("racestats ")) {
    if (m->GetRace()) m->GetRace()->SetRaceView(std::atoi(l.After("racestats ")));
    return true;
  }
  if (l.Starts("race end")) {
    // "race end 30" calls EndRaceIn(30). A bare "race end", or a number that reads as 0, waves the
    // finish flag at once.
    const int n = std::strlen(l.text) > 8 ? std::atoi(l.text + 8) : 0;
    if (m->GetRace()) {
      if (n != 0) {
        m->GetRace()->EndRaceIn(n);
      } else {
        m->GetRace()->WaveFinishFlag();
      }
    }
    return true;
  }
  if (l.Starts("realtime ")) {
    const float v = static_cast<float>(std::atof(l.After("realtime ")));
    if (m->GetTime()) m->GetTime()->SetRealTimeScale(v);
    Print("Real time scaling set to %.2f\n", v);
    return true;
  }
  if (l.Is("safety bad")) {
    if (m->GetScene()) m->GetScene()->SafetyBad();
    return true;
  }
  if (l.Starts("info ")) {
    RInfoPaintSet(l.After("info "));
    return true;
  }
  if (l.Starts("hide ")) return ShowDrawing(m, l.After("hide "), false);
  if (l.Starts("wait ")) {
    // Blocks the caller; at most 10 s, so that no line can stop the program for long.
    const int ms = std::atoi(l.After("wait "));
    // "wait 500" sleeps in steps of 1 ms until 500 ms have passed, "wait 60000" stops at 10000,
    // and a negative or unreadable number returns at once.
    QTimer t;
    t.Restart();
    while (t.GetMilliSeconds() < std::min(ms, 10000))
      QSleep(1);
    return true;
  }
  return false;
}

// The renderer's projector tools and shadow splits.
bool RendererCommands(const Line& l, RManager* m) {
  // Without a world scene nothing is claimed, so these commands are then tried by the later
  // handlers and may end as not understood.
  WorldScene* ws = m->GetWorldScene();
  if (!ws) return false;
  WorldMotionBlur* blur = ws->GetRenderer()->GetMotionBlur();
  DDistorter* distorter = blur ? blur->GetDistorter() : nullptr;
  DMasker* masker = blur ? blur->GetMasker() : nullptr;
  if (l.Is("distort edit")) {
    // The distortion and mask editors exclude each other: neither starts while the other one is
    // editing.
    if (distorter && !(masker && masker->IsEditing())) distorter->StartEditing();
    return true;
  }
  if (l.Is("distort save")) {
    Print("Saving distortion settings.\n");
    if (distorter && m->GetMainIni())
      distorter->SaveSettings(m->GetMainIni(), "renderer.motion_blur.distorter");
    return true;
  }
  if (l.Is("mask edit")) {
    if (masker && !(distorter && distorter->IsEditing())) masker->StartEditing();
    return true;
  }
  if (l.Is("edgetest on") || l.Is("edgetest off")) {
    if (DEdgeBlend* blend = ws->GetEdgeBlend()) {
      if (l.Is("edgetest on"))
        blend->EnableTestPattern();
      else
        blend->DisableTestPattern();
    }
    return true;
  }
  WorldShadowMapper* maps = ws->GetShadowMapper();
  if (l.Starts("splitcount ")) {
    if (maps) maps->SetSplitCount(std::atoi(l.After("splitcount ")));
    return true;
  }
  if (l.Starts("splitcor ")) {
    const char* a = l.After("splitcor ");
    // The split index is a single digit. In "splitcor 1 0.5" it is 1, and the value is read from
    // the third character on.
    const int k = a[0] >= '0' && a[0] <= '9' ? a[0] - '0' : -1;
    // The index must be below the current split count. The test of a[1] keeps a + 2 inside the
    // text: for "splitcor 1" it would point past the terminator.
    if (maps && k >= 0 && k < maps->GetSplitCount() && a[1] != 0)
      maps->SetSplitCorrection(k, static_cast<float>(std::atof(a + 2)));
    return true;
  }
  return false;
}

}  // namespace

void RScriptPrintText(const char* text) {
  Print("%s", text);
}

void RScriptPrintLocale(const char* key) {
  PrintLocale(key);
}

// Gives handlers outside this namespace the same refusal, with the same messages, as the commands
// above.
bool RScriptRefused(int origin, const char* text) {
  return Refused(origin, text);
}

void RScript(const char* input, int origin) {
  if (!input) return;
  // The handlers work on this copy, so they don't depend on the caller's buffer while a command
  // runs. Input longer than kRScriptMaxLine is cut.
  char text[kRScriptMaxLine + 1];
  std::snprintf(text, sizeof text, "%s", input);
  // Empty lines and comments, which start with '*' or ';', end here without a message. RScriptFile
  // counts on this for the blank lines of a file.
  if (text[0] == 0 || text[0] == '*' || text[0] == ';') return;
  const Line l{text};
  // The file tools see the line only if Stage1 did not take it.
  bool handled = Stage1(l, origin) || RScriptFileTools(text, origin);
  RManager* m = RManager::GetInstance();
  if (m) {
    if (Stage2(l, origin, m)) handled = true;
    if (!handled && RendererCommands(l, m)) handled = true;
    // The track test comes first because Stage3 uses the track without checking it. Without a
    // track the race commands are reported as not understood.
    if (m->GetTrack() && (Stage3(l, origin) || RScriptRaceTools(text, origin))) return;
  }
  if (!handled) {
    Print("** Did not understand '%.40s'", text);
    qwarn("** Did not understand '%.40s'", text);
  }
}

// Runs the file line by line before returning, so a "wait" in it holds up the caller. With silent
// a missing file is passed over without a message, but the lines themselves still print.
void RScriptFile(const char* name, bool silent, int origin) {
  if (!name) return;
  std::string path = name;
  // A name that exists as given is used as it is; otherwise "warmup" becomes
  // "data/scripts/warmup.rex".
  if (!QFileExists(name)) path = std::string("data/scripts/") + name + ".rex";
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    if (!silent) {
      qwarn("RScriptFile(); can't find script '%s'", name);
      Print("Can't find script '%s'", name);
    }
    return;
  }
  std::string line;
  int c = 0;
  bool cut = false;
  // Strips the carriage return that files with CR LF line ends leave in binary mode, since
  // commands are compared exactly and "reset\r" would not match. Line and cut are cleared for the
  // next round.
  auto runLine = [&]() {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
      line.pop_back();
    if (cut) qwarn("RScriptFile(); line cut at %d bytes in '%s'", kRScriptFileLine, path.c_str());
    RScript(line.c_str(), origin);
    line.clear();
    cut = false;
  };
  while ((c = std::fgetc(f)) != EOF) {
    if (c == '\n') {
      runLine();
      continue;
    }
    // Characters beyond the limit are read and dropped up to the line feed, so the rest of a long
    // line does not run as a command of its own.
    if (static_cast<int>(line.size()) < kRScriptFileLine - 1) {
      line += static_cast<char>(c);
    } else {
      cut = true;
    }
  }
  // Runs a last line that has no line feed at its end.
  if (!line.empty() || cut) runLine();
  std::fclose(f);
}
