// Mode F1: the track's grid and pit places, timelines, pit-lane lines and trigger lines, each
// taken from the pick line.
#include <cstdio>

#include "apps/pelvo/peditor.h"
#include "naxo/core/qdebug.h"
#include "sim/track/rtrackvrml.h"

namespace {
// Used as the highest count offered to AskIndex, because the count doubles as the index of the
// next free entry.
constexpr int kMaxIndex = 49;  // the tables hold 50
constexpr int kMaxEditorTriggers = 99;
}  // namespace

void GridModeEnter() {
  // GridModeButton switches on the position in this list, so a caption moved here needs its case
  // moved too.
  static const char* const captions[] = {"Goto line start",
                                         "Declare grid pos",
                                         "Declare pits pos",
                                         "Declare timeline",
                                         "Declare pit in",
                                         "Declare pit in speedlimit",
                                         "Declare pit out speedlimit",
                                         "Declare pit out",
                                         "Declare triggerline",
                                         nullptr};
  SetModeButtons(captions);
}

bool GridModeKey(int code) {
  (void)code;
  return false;
}

// Apart from the jump to the pick point, each button stores the current pick line, so the line has
// to be drawn before the button is pressed.
void GridModeButton(int i) {
  switch (i) {
    case 0: GotoPickPoint(); break;
    case 1: DeclareGridPos(); break;
    case 2: DeclarePitsPos(); break;
    case 3: DeclareTimeline(); break;
    case 4:
    case 5:
    case 6:
    // The four pit-lane buttons follow each other, so the index minus 4 names the line: 0 pit in,
    // 1 and 2 the speed limit's start and end, 3 pit out.
    case 7: DeclarePitline(i - 4); break;
    case 8: DeclareTriggerline(); break;
    default: break;
  }
}

void GridModePaint2D() {
  RTrackVRML* t = EditorTrack();
  if (!t) return;
  char line[64];
  std::snprintf(line, sizeof line, "Grid positions: %d", t->GetGridPosCount());
  OverlayLine(line);
  std::snprintf(line, sizeof line, "Pit positions : %d", t->GetPitPosCount());
  OverlayLine(line);
  std::snprintf(line, sizeof line, "Timelines     : %d", t->GetTimeLineCount());
  OverlayLine(line);
  std::snprintf(line, sizeof line, "Triggerlines  : %d", t->GetTriggerLineCount());
  OverlayLine(line);
}

void DeclareGridPos() {
  RTrackVRML* t = EditorTrack();
  if (!t) return;
  // With 3 places set, n = 3 and the next new one is index 3; with all 50 set, n stays at 49, the
  // last slot.
  const int n = t->GetGridPosCount() < kMaxIndex ? t->GetGridPosCount() : kMaxIndex;
  const int i = AskIndex("Select grid position index", n, -1);
  // A negative index means that no choice was made; the table stays as it was.
  if (i < 0) return;
  t->SetGridPos(i, Editor().pickStart, Editor().pickEnd);
}

void DeclarePitsPos() {
  RTrackVRML* t = EditorTrack();
  if (!t) return;
  const int n = t->GetPitPosCount() < kMaxIndex ? t->GetPitPosCount() : kMaxIndex;
  const int i = AskIndex("Select pit position index", n, -1);
  if (i < 0) return;
  t->SetPitPos(i, Editor().pickStart, Editor().pickEnd);
}

void DeclareTimeline() {
  RTrackVRML* t = EditorTrack();
  if (!t) return;
  const int n = t->GetTimeLineCount() < kMaxIndex ? t->GetTimeLineCount() : kMaxIndex;
  const int i = AskIndex("Select timeline index", n, -1);
  if (i < 0) return;
  // The pick line's two ends become the timeline's ends, in the order they were picked.
  t->SetTimeLine(i, Editor().pickStart, Editor().pickEnd);
}

void DeclarePitline(int k) {
  RTrackVRML* t = EditorTrack();
  if (!t) return;
  // Pit lines have four fixed slots, so no index is asked for and a number outside them is logged
  // and dropped.
  if (k < 0 || k > 3) {
    qwarn("DeclarePitline(%d) out of range, ignored", k);
    return;
  }
  t->SetPitLine(k, Editor().pickStart, Editor().pickEnd);
}

void DeclareTriggerline() {
  RTrackVRML* t = EditorTrack();
  if (!t) return;
  // Tested before the dialog opens, so that nobody types a command that could not be stored.
  if (t->GetTriggerLineCount() >= kMaxEditorTriggers) {
    EditorMessage("Error", "Too many triggers available");
    return;
  }
  char command[257] = {};
  if (!AskString("Triggerline", "Set command", "", command, sizeof command)) return;
  // Cancelling returned silently above; pressing OK on an empty text gets a message.
  if (!command[0]) {
    EditorMessage("Error", "Empty trigger not allowed");
    return;
  }
  // The command runs in the console when a car crosses the line: it is checked now, by the
  // same rule the track applies when it loads the line.
  if (!RTrack::IsCommandSafe(command)) {
    EditorMessage("Error", "The command names a path outside the data folders.");
    return;
  }
  // Reached only with a command that is not empty and has passed the path check. Trigger lines are
  // appended, unlike the tables above, where an index can replace an entry.
  t->AddTriggerLine(Editor().pickStart, Editor().pickEnd, command);
}
