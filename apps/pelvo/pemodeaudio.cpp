// Mode F6: the track's ambient sound sources: a sample, a position and the radius within which
// the source is heard. The idle loop plays them around the editor camera.
#include <GL/gl.h>

#include <cstdio>
#include <string>

#include "apps/pelvo/pecamera.h"
#include "apps/pelvo/peditor.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qsystem.h"
#include "sim/track/rtrackaudio.h"
#include "sim/track/rtrackvrml.h"

namespace {

// Null when there is no track, nothing is selected or the index no longer fits the list, so
// callers test the pointer instead of the index.
RTrackAudio* Current() {
  RTrackVRML* t = EditorTrack();
  const int i = Editor().currentAudio;
  return t && i >= 0 && i < t->GetTrackAudioCount() ? t->GetTrackAudio(i) : nullptr;
}

// A sample typed by the user: a plain name, in the track's folder (or the shared audio folder).
std::string SamplePath(const char* name) {
  RTrackVRML* t = EditorTrack();
  return t ? t->ResolveSample(name) : std::string("data/audio/") + name;
}

// False both when the dialog is cancelled and when the name is refused, so callers stop before
// they have changed anything. A name with a folder in it is refused.
bool AskSample(const char* def, char* out, int size) {
  if (!AskString("Add audio source", "Enter filename of sample", def, out, size)) return false;
  if (!QIsPlainName(out)) {
    EditorMessage("Error", "A sample is one file name in the track or audio folder.");
    return false;
  }
  return true;
}

}  // namespace

void AudioModeEnter() {
  // The order of the captions is the button index that AudioModeButton switches on, so the two
  // must change together.
  static const char* const captions[] = {"Create source at camera", "Create source at selection",
                                         "Move audio to selection", "Edit radius",
                                         "Goto source",             "Select sample",
                                         nullptr};
  SetModeButtons(captions);
}

void AudioModeButton(int i) {
  switch (i) {
    case 0: CreateAudioSource(0); break;
    case 1: CreateAudioSource(1); break;
    case 2:
      if (Current()) MoveAudioTo(Editor().currentAudio, 1);
      break;
    case 3: EditAudioRadius(); break;
    case 4: GotoAudioSource(); break;
    case 5: SelectSample(); break;
    default: break;
  }
}

bool AudioModeKey(int code) {
  // Page Up and Page Down step through the sources.
  if (code == 0x21) PrevAudioSource();
  if (code == 0x22) NextAudioSource();
  return false;
}

// Places a source at the camera (where = 0) or at the start of the pick line (1); another value is
// logged and leaves the position alone.
void MoveAudioTo(int index, int where) {
  RTrackVRML* t = EditorTrack();
  if (!t || index < 0 || index >= t->GetTrackAudioCount()) return;
  RTrackAudio* a = t->GetTrackAudio(index);
  if (where == 0) {
    const float* c = Editor().camera->transform;
    a->position = DVector3(c[0], c[1], c[2]);
  } else if (where == 1) {
    a->position = Editor().pickStart;
  } else {
    qerr("MoveAudioTo(pos=%d) unknown", where);
  }
}

// Copies the selection from currentAudio into the sources' flags. AudioModePaint3D colours by the
// flag, not by the index, so this must run after a change of selection or of the list, or the
// wrong circle is highlighted.
void MarkCurrentAudio() {
  RTrackVRML* t = EditorTrack();
  if (!t) return;
  for (int i = 0; i < t->GetTrackAudioCount(); i++) {
    RTrackAudio* a = t->GetTrackAudio(i);
    if (i == Editor().currentAudio)
      a->flags |= RTrackAudio::SELECTED;
    else
      a->flags &= ~RTrackAudio::SELECTED;
  }
}

void CreateAudioSource(int where) {
  RTrackVRML* t = EditorTrack();
  if (!t) return;
  char name[257] = {};
  if (!AskSample("ambient.wav", name, sizeof name)) return;
  const int count = t->GetTrackAudioCount();
  // The dialog is given the list's length as count, so an answer equal to it asks for a new
  // source: with 3 sources, 0 to 2 exist and 3 appends.
  const int i = AskIndex("Select audio index", count, -1);
  if (i < 0) {
    MarkCurrentAudio();
    return;
  }
  if (i >= count) {
    auto* a = new RTrackAudio(SamplePath(name).c_str());
    // Once accepted, the source belongs to the track and is not deleted here; only a refused one
    // still belongs to this function.
    if (!t->AddTrackAudio(a)) {
      // At the limit the track refuses it (with its message): the old selection stays.
      delete a;
      MarkCurrentAudio();
      return;
    }
  }
  // The selection changes only now, after the paths on which the dialog is cancelled or the track
  // refuses the source.
  Editor().currentAudio = i;
  MoveAudioTo(i, where);
  t->GetTrackAudio(i)->radius = 30;
  MarkCurrentAudio();
}

void SelectSample() {
  RTrackVRML* t = EditorTrack();
  RTrackAudio* old = Current();
  if (!t || !old) return;
  char name[257] = {};
  if (!AskSample(old->GetSample().cstr(), name, sizeof name)) return;
  auto* a = new RTrackAudio(SamplePath(name).c_str());
  // Position and radius are read while the old source is still in the track; after the replacement
  // old must not be used.
  a->position = old->position;
  a->radius = old->radius;
  t->ReplaceTrackAudio(Editor().currentAudio, a);
  // The selected flag was not copied to the new source, so it is set again here.
  MarkCurrentAudio();
}

void EditAudioRadius() {
  RTrackAudio* a = Current();
  if (!a) return;
  int v = 0;
  // The dialog works in whole units: a radius of 30.7 is offered as 30. Cancelling leaves the
  // exact value.
  if (AskIntValue("Edit radius", "Enter audio radius", static_cast<int>(a->radius), &v))
    a->radius = static_cast<float>(v);
}

void GotoAudioSource() {
  if (RTrackAudio* a = Current()) SetCameraPosition(a->position);
}

void NextAudioSource() {
  RTrackVRML* t = EditorTrack();
  if (!t) return;
  PEditor& e = Editor();
  // Stops at the last source instead of wrapping round; with nothing selected it starts at the
  // first, and an empty list keeps -1.
  if (e.currentAudio >= 0) {
    if (e.currentAudio < t->GetTrackAudioCount() - 1) e.currentAudio++;
  } else if (t->GetTrackAudioCount() > 0) {
    e.currentAudio = 0;
  }
  MarkCurrentAudio();
}

void PrevAudioSource() {
  PEditor& e = Editor();
  // With nothing selected, going back also starts at the first source, by way of NextAudioSource.
  if (e.currentAudio < 0) {
    NextAudioSource();
    return;
  }
  if (e.currentAudio > 0) e.currentAudio--;
  MarkCurrentAudio();
}

void AudioModePaint3D() {
  RTrackVRML* t = EditorTrack();
  if (!t) return;
  // All sources are drawn, each as a circle of its audible radius, the selected one in a paler
  // red.
  for (int i = 0; i < t->GetTrackAudioCount(); i++) {
    const RTrackAudio* a = t->GetTrackAudio(i);
    (a->flags & RTrackAudio::SELECTED) ? glColor3ub(255, 180, 180) : glColor3ub(255, 0, 0);
    DrawCircle(a->position, a->radius);
  }
}

void AudioModePaint2D() {
  // snprintf cuts a long sample name to fit the buffer.
  char line[300];
  if (const RTrackAudio* a = Current())
    std::snprintf(line, sizeof line, "Current audio: #%d (%s)", Editor().currentAudio,
                  a->GetSample().cstr());
  else
    std::snprintf(line, sizeof line, "Current audio: <none selected>");
  OverlayLine(line);
}
