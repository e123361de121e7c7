// The built editor on an X server of its own, driven like a person drives it with xdotool: a pick line
// dragged over the road, a grid place declared from it and saved, a track camera with a radius
// typed as an expression and an angle beyond the limit. The saved special.ini is then read by
// the simulator's own track loader and compared with the file before, key by key.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "apps/pelvo/tests/editortest.h"
#include "naxo/app/qapp.h"
#include "naxo/core/qinfo.h"
#include "physics/pnewtonworld.h"
#include "sim/race/rmodel.h"
#include "sim/track/ranimated.h"
#include "sim/track/rmovablebodylist.h"
#include "sim/track/rtrackhit.h"
#include "sim/track/rtrackvrml.h"
#include "testsupport/appwindow.h"
#include "testsupport/dglobalstate.h"
#include "testsupport/tempdir.h"
#include "world/worldgeodenode.h"
#include "zq/model/dgeode.h"
#include "zq/texture/dglobal.h"

namespace fs = std::filesystem;

namespace {

bool Have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " > /dev/null 2>&1").c_str()) == 0;
}

// Buttons of the right-hand panel with the shipped 512 x 512 view: two columns of six from
// (537, 199), 165 x 30, 36 apart; the centre of button i.
std::string Button(int i) {
  const int x = 537 + (i / 6) * 170 + 82, y = 199 + (i % 6) * 36 + 15;
  return std::to_string(x) + " " + std::to_string(y);
}

// The height of the track's surface under (x, z), cast from above.
float Surface(RTrackVRML* track, float x, float z) {
  RTrackHit hit;
  track->RayCast(DVector3(x, 50, z), DVector3(0, -100, 0), &hit);
  return hit.position.y;
}

// The end of a drive script: Shift+S saves (its notice answered), Shift+Q quits.
const char* const kSaveAndQuit = R"SH(xdotool key shift+s
wait_for "Notice: Track saved" 1 || fail save; sleep 0.5
xdotool key Return; sleep 1
xdotool key shift+q
for i in $(seq 1 300); do kill -0 $pid 2> /dev/null || break; sleep 0.1; done
kill -0 $pid 2> /dev/null && fail quit
wait $pid
)SH";

// Shell lines that start the built editor (pid in $pid, output in pelvo.log) on an X server of
// its own, so that no other test's window lies over the editor's; `setup` (shell lines) runs
// just before the editor starts.
std::string StartOnOwnDisplay(const std::string& setup = "") {
  return std::string(R"SH(
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> display.txt > /dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2> /dev/null || true' EXIT
for i in $(seq 1 100); do [ -s display.txt ] && break; sleep 0.1; done
export DISPLAY=":$(cat display.txt)"
)SH") + setup + R"SH(
env -u SDL_VIDEODRIVER ")SH" + PELVO_PROGRAM + R"SH(" > pelvo.log 2>&1 &
pid=$!
)SH";
}

// The start of a drive script: the editor on its own display, the helpers wait_for (pattern,
// count in the editor's log) and fail (a screenshot and the step's name), and the editor's window
// focused once its track is loaded.
std::string ScriptStart(const std::string& setup) {
  return "set -e\n" + StartOnOwnDisplay(setup) + R"SH(
wait_for() {  # pattern count
  for i in $(seq 1 600); do
    [ "$(grep -c "$1" pelvo.log || true)" -ge "$2" ] && return 0
    kill -0 $pid 2> /dev/null || return 1
    sleep 0.1
  done
  return 1
}
fail() { import -window root drive.png || true; kill $pid 2> /dev/null || true; echo "step: $1"; exit 1; }
W=$(timeout 60 xdotool search --sync --name '^Pelvo$' | head -1)
wait_for "Track 'tovik_ring' loaded" 1 || fail load
sleep 1
xdotool windowfocus $W || true)SH";
}

}  // namespace

TEST(PelvoProgram, APickLineBecomesAGridPlaceAndACameraKeepsItsTypedValues) {
  if (!Have("Xvfb") || !Have("xdotool"))
    GTEST_SKIP() << "needs Xvfb and xdotool (scripts/deps.sh installs them)";
  TempDir dir;
  CopyEditorDemoData();
  // Straight above the start straight, looking down.
  TempDir::WriteFile("pelvo.ini",
                     "resolution\n{\n  x=260\n  y=360\n  width=1000\n  height=660\n}\n"
                     "track\n{\n  lasttrack=tovik_ring\n}\n"
                     "settings\n{\n  auto_load=1\n  transform=489 30 -2.5 90 0 0 50\n}\n");
  fs::copy_file("data/tracks/tovik_ring/special.ini", "special.before");
  // Each step waits for the editor to show what it asks (its log names every dialog) before
  // it types, so a slow machine only makes the run longer.
  const std::string script = ScriptStart("") + R"SH(
xdotool mousemove --window $W 100 330; sleep 0.3
xdotool keydown shift mousedown 1; sleep 0.3
for x in 150 200 300 400 450; do xdotool mousemove --window $W $x 330; sleep 0.2; done
xdotool mouseup 1 keyup shift; sleep 1
xdotool mousemove --window $W )SH" + Button(1) + R"SH( click 1
wait_for "Asking: Enter an index" 1 || fail grid; sleep 0.5
xdotool type --delay 80 "3"; xdotool key Return; sleep 1
xdotool key F2; sleep 1
xdotool mousemove --window $W )SH" + Button(1) + R"SH( click 1
wait_for "Asking: Enter an index" 2 || fail camera; sleep 0.5
xdotool key Return; sleep 1
xdotool mousemove --window $W )SH" + Button(2) + R"SH( click 1
wait_for "Asking: Edit radius" 1 || fail radius; sleep 0.5
xdotool type --delay 80 "2*7"; xdotool key Return; sleep 1
xdotool mousemove --window $W )SH" + Button(10) + R"SH( click 1
wait_for "Asking: Camera FOV angles" 1 || fail angles; sleep 0.5
xdotool type --delay 80 "500"; xdotool key Return
wait_for "Asking: Camera FOV angles" 2 || fail angles2; sleep 0.5
xdotool key Escape; sleep 1
)SH" + kSaveAndQuit;
  TempDir::WriteFile("drive.sh", script);
  ASSERT_EQ(std::system("timeout 180 bash drive.sh > drive.log 2>&1"), 0)
      << TempDir::ReadFile("drive.log") << TempDir::ReadFile("pelvo.log");

  // Every key of the old file keeps its value, but the fourth grid place; keys the save adds
  // hold zeros. Numbers are compared as numbers (the save writes six decimals).
  TempDir::WriteFile("compare.py", R"PY(
import re, sys
def flatten(path):
    out, stack = {}, []
    for raw in open(path):
        line = raw.strip()
        if not line: continue
        if line == "{": continue
        if line == "}": stack.pop(); continue
        if "=" in line:
            k, v = line.split("=", 1)
            out[".".join(stack + [k.strip()])] = v.strip()
        else:
            stack.append(line)
    return out
def same(a, b):
    try:
        x = [float(t) for t in a.split()]; y = [float(t) for t in b.split()]
        return len(x) == len(y) and all(abs(p - q) <= 1e-4 * max(1, abs(p)) for p, q in zip(x, y))
    except ValueError:
        return a == b
old, new = flatten("special.before"), flatten("data/tracks/tovik_ring/special.ini")
bad = [k for k in old if not k.startswith("grid.pos3.") and not k.startswith("tcam.")
       and (k not in new or not same(old[k], new[k]))]
added = [k for k in new if k not in old and not k.startswith("tcam.")
         and not all(float(t) == 0 for t in new[k].split())]
assert not bad, [(k, old[k], new.get(k)) for k in bad]
assert not added, added
print("ok")
)PY");
  EXPECT_EQ(std::system("python3 compare.py > compare.log 2>&1"), 0)
      << TempDir::ReadFile("compare.log");

  QInfo saved("data/tracks/tovik_ring/special.ini");
  EXPECT_EQ(saved.GetInt("tcam.count", 0), 4);
  EXPECT_FLOAT_EQ(saved.GetFloat("tcam.cam3.radius", 0), 14.0f);
  EXPECT_FLOAT_EQ(saved.GetFloat("tcam.cam3.zoom_edge", 0), 180.0f);
  EXPECT_FLOAT_EQ(saved.GetFloat("tcam.cam3.zoom_close", 0), 30.0f);

  // The simulator's track loader reads the place back; both ends lie on the road surface.
  DGlobalState global;
  QApp* app = nullptr;
  ASSERT_NE(tsOpenShellContext(&app, "pelvoread", 64, 64), nullptr);
  zqGetDGlobal();
  {
    PNewtonWorld world;
    world.SetWorldSize(DVector3(-5000, -500, -5000), DVector3(5000, 500, 5000));
    RTrackVRML track;
    track.SetName("tovik_ring");
    track.SetPhysicsWorld(&world);
    ASSERT_TRUE(track.Load());
    ASSERT_EQ(track.GetGridPosCount(), 50);
    const RGridPos& p = track.GetGridPos(3);
    EXPECT_FLOAT_EQ(p.from.x, saved.GetFloat("grid.pos3.from.x", 0));
    EXPECT_GT(p.from.Distance(p.to), 5.0f);  // dragged across most of the view
    EXPECT_NEAR(p.from.y, Surface(&track, p.from.x, p.from.z), 0.01f);
    EXPECT_NEAR(p.to.y, Surface(&track, p.to.x, p.to.z), 0.01f);
  }
  delete app;
}

TEST(PelvoProgram, TheDeveloperHookCutsItsSceneAnnouncesItAndExits) {
  if (!Have("Xvfb") || !Have("xdotool"))
    GTEST_SKIP() << "needs Xvfb and xdotool (scripts/deps.sh installs them)";
  TempDir dir;
  CopyEditorDemoData();
  fs::copy_file(fs::path(TOVIK_SOURCE_DIR) / "fuzz/corpus/asecut/multisub.ase",
                "dev_test_multisub.ase");
  TempDir::WriteFile("pelvo.ini", "resolution\n{\n  width=1000\n  height=660\n}\n"
                                  "dev\n{\n  test_asecut_ms=1\n}\n");
  const std::string script = StartOnOwnDisplay() + R"SH(
for i in $(seq 1 600); do
  grep -q "Cut Multi/sub ASE: Converted into" pelvo.log && break
  kill -0 $pid 2> /dev/null || exit 2
  sleep 0.1
done
sleep 1
W=$(xdotool search --name '^Pelvo$' | head -1)
xdotool windowfocus $W 2> /dev/null || true
xdotool key Return
for i in $(seq 1 300); do kill -0 $pid 2> /dev/null || break; sleep 0.1; done
kill $pid 2> /dev/null && exit 3
wait $pid
)SH";
  TempDir::WriteFile("drive.sh", script);
  EXPECT_EQ(std::system("timeout 120 bash drive.sh > drive.log 2>&1"), 0)
      << TempDir::ReadFile("drive.log") << TempDir::ReadFile("pelvo.log");
  EXPECT_TRUE(fs::exists("dev_test_multisub/red_0_w.ase"));
  EXPECT_TRUE(fs::exists("dev_test_multisub/blue_1_w.ase"));
}

// Mode F7 in the built editor: the Creation tab's "Load DOF" takes the model through the file
// dialog (a stand-in zenity answers with a path outside the track; the track folder's file of that
// name is used), Space creates it at the pick line's start, and the saved geometry.ini gives the
// simulator's loader one more object, standing on the road where the line began.
TEST(PelvoProgram, AModelChosenInModeF7IsCreatedAtThePickPointAndSaved) {
  if (!Have("Xvfb") || !Have("xdotool"))
    GTEST_SKIP() << "needs Xvfb and xdotool (scripts/deps.sh installs them)";
  TempDir dir;
  CopyEditorDemoData();
  TempDir::WriteFile("pelvo.ini",
                     "resolution\n{\n  x=260\n  y=360\n  width=1000\n  height=660\n}\n"
                     "track\n{\n  lasttrack=tovik_ring\n}\n"
                     "settings\n{\n  auto_load=1\n  transform=489 30 -2.5 90 0 0 50\n}\n");
  fs::create_directories("bin");
  TempDir::WriteFile("bin/zenity", "#!/bin/sh\nprintf '%s\\n' '/nowhere/cone.dof'\nexit 0\n");
  fs::permissions("bin/zenity", fs::perms::owner_all);
  const std::string script = ScriptStart("export PATH=\"$PWD/bin:$PATH\"") + R"SH(
xdotool mousemove --window $W 200 330; sleep 0.3
xdotool keydown shift mousedown 1; sleep 0.3
for x in 250 300 350; do xdotool mousemove --window $W $x 330; sleep 0.2; done
xdotool mouseup 1 keyup shift; sleep 1
xdotool key F7; sleep 1
# The tab control's second tab ("Creation"), then its "Load DOF" button.
xdotool mousemove --window $W 627 209 click 1; sleep 1
xdotool mousemove --window $W 609 251 click 1
wait_for "F7: model .*cone.dof offered" 1 || fail load-dof; sleep 0.5
xdotool mousemove --window $W 300 400; sleep 0.3
xdotool key space
wait_for "F7: cone.dof created" 1 || fail create; sleep 0.5
)SH" + kSaveAndQuit;
  TempDir::WriteFile("drive.sh", script);
  ASSERT_EQ(std::system("timeout 180 bash drive.sh > drive.log 2>&1"), 0)
      << TempDir::ReadFile("drive.log") << TempDir::ReadFile("pelvo.log");

  DGlobalState global;
  QApp* app = nullptr;
  ASSERT_NE(tsOpenShellContext(&app, "pelvoread", 64, 64), nullptr);
  zqGetDGlobal();
  {
    PNewtonWorld world;
    RTrackVRML track;
    track.SetName("tovik_ring");
    track.SetPhysicsWorld(&world);
    ASSERT_TRUE(track.Load());
    RMovableBodyList* list = track.GetMovableBodies();
    ASSERT_EQ(list->GetCount(), 6);
    const RAnimated* cone = list->Get(5);
    EXPECT_STREQ(cone->name.cstr(), "cone");
    // Its model's foot on the road under the object (the file is centred by the demo's cones).
    DGeode* g = cone->model->GetGeodeNode()->GetGeode();
    const float foot = cone->position.y + g->GetBoundingBox().min.y;
    EXPECT_NEAR(foot, Surface(&track, cone->position.x, cone->position.z), 0.05f);
  }
  delete app;
}
