// The editor's event callback: the key-down table, widget clicks (tools, mode radios, the
// per-mode buttons), mouse drags and the wheel turned into camera moves and the pick line,
// and the editor's keys.
#include <GL/gl.h>

#include <cmath>

#include "apps/pelvo/pecamera.h"
#include "apps/pelvo/peditor.h"
#include "apps/pelvo/petools.h"
#include "naxo/app/qapp.h"
#include "naxo/app/qbutton.h"
#include "naxo/app/qcheck.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qradio.h"
#include "naxo/app/qshell.h"
#include "naxo/core/qdebug.h"
#include "sim/race/rmanager.h"
#include "world/worldrenderer.h"
#include "world/worldscene.h"
#include "zq/math/dmatrix4.h"

namespace {

// Mouse deltas are divided by these before scaling, so a drag turns or moves the same amount per
// pixel whatever the window's size: dx = 72 gives a yaw of 72 * 300 / 720 = 30 degrees.
constexpr float kRefWidth = 720, kRefHeight = 576;
constexpr int kWireframeFlag = 8;

// Object mode on: the camera orbits what it looked from.
void ObjectModeOn() {
  PEditor& e = Editor();
  // Slots 0 to 2 of the transform are the position, 3 to 5 the pitch, yaw and roll in degrees.
  const float* t = e.camera->transform;
  e.orbitRadius = 20;
  e.focus = DVector3(t[0], t[1], t[2]);
  FocusOnSelection();
  OrbitCamera(0, 0);
}

// The check box itself holds the state; while the widget does not exist the mode counts as off.
bool ObjectMode() {
  return Editor().objectMode && Editor().objectMode->GetState();
}

// Only the first three buttons are handled here, and saving needs a loaded track; the rest go on
// with their index unchanged.
void ToolButton(int i) {
  const bool track = EditorTrack() != nullptr;
  switch (i) {
    case 0: SelectTrackDialog(""); break;
    case 1: LoadModels(); break;
    case 2:
      if (track) SaveTrack();
      break;
    default: RunToolButton(i); break;
  }
}

// Mode 6 (F7) has no case because its panels work on the clicked widget, not on a button index;
// eventFunc hands that to AnimModeButton.
void ModeButton(int i) {
  switch (Editor().mode) {
    case 0: GridModeButton(i); break;
    case 1: TrackCamModeButton(i); break;
    case 2: KeyframeModeButton(i); break;
    case 3: PropsModeButton(i); break;
    case 4: SplineModeButton(i); break;
    case 5: AudioModeButton(i); break;
    default: break;
  }
}

// The handlers' results are dropped, so a key that a mode has used still reaches EditorKey and the
// camera.
void ModeKey(int code) {
  switch (Editor().mode) {
    case 0: GridModeKey(code); break;
    case 1: TrackCamModeKey(code); break;
    case 2: KeyframeModeKey(code); break;
    case 3: PropsModeKey(code); break;
    case 4: SplineModeKey(code); break;
    case 5: AudioModeKey(code); break;
    default: break;
  }
}

int ShellHeight() {
  QApp* app = QCurrentApp();
  return app && app->GetShell() ? app->GetShell()->GetHeight() : 0;
}

void PickAt(int x, int y, DVector3* out) {
  const float* t = Editor().camera->transform;
  // Mouse y counts down from the top while the pick wants it from the bottom: y = 100 in a shell
  // 600 high becomes 500.
  Pick(x, ShellHeight() - y, DVector3(t[0], t[1], t[2]), out);
}

// The editor's own keys; true when one matched.
bool EditorKey(int code) {
  PEditor& e = Editor();
  float* t = e.camera->transform;
  WorldRenderer* renderer =
      e.manager && e.manager->GetWorldScene() ? e.manager->GetWorldScene()->GetRenderer() : nullptr;
  switch (code) {
    // Modifier bits are part of the code, so a plain letter does not match a Shift or Ctrl case: S
    // alone does not save.
    case QKEY_SHIFT | 0x51:
      if (e.app) e.app->Exit(0);
      return true;
    case 0x78:
      NextShadowMode();
      return true;
    case 0x47: GotoPickPoint(); return true;
    case 0x4D: SetMode((e.mode + 1) % kEditorModes); return true;
    case QKEY_SHIFT | 0x4C: LoadModels(); return true;
    case QKEY_SHIFT | 0x53: SaveTrack(); return true;
    case 0x6B:
      if (ObjectMode()) {
        // The step is a share of the current distance, so it shrinks close to the focus: 2.0
        // becomes 1.9, then 1.805.
        e.distanceFactor *= 0.95f;
        OrbitCamera(0, 0);
      } else {
        e.camera->fov += 1;
      }
      return true;
    case 0x6D:
      if (ObjectMode()) {
        e.distanceFactor *= 1.05f;
        OrbitCamera(0, 0);
      } else {
        e.camera->fov -= 1;
      }
      return true;
    case 0x67: t[5] -= 1; return true;
    case 0x68: t[5] = 0; return true;
    case 0x69: t[5] += 1; return true;
    case 0x5A:
      // The exclusive or flips this one bit and leaves the renderer's other flags as they are.
      if (renderer) renderer->SetFlags(renderer->GetFlags() ^ kWireframeFlag);
      return true;
    case 0x49: ImportDOFs("", false, ""); return true;
    case QKEY_CTRL | 0x57: ExportWRL(); return true;
    case QKEY_CTRL | 0x56: e.textOverlay = !e.textOverlay; return true;
    case 0x45:
      FocusOnSelection();
      OrbitCamera(0, 0);
      return true;
    case 0x4F:
      if (ObjectMode()) {
        e.objectMode->SetState(false);
      } else if (e.objectMode) {
        e.objectMode->SetState(true);
        // Setting the check box from the keyboard is followed by the same set-up that a click on
        // it runs in eventFunc. Switching off needs none: the camera stays where the orbit left
        // it.
        ObjectModeOn();
      }
      return true;
    default:
      // F1 to F7 are 0x70 to 0x76, so the difference is the mode index: F4 is 0x73 and gives 3.
      if (code >= 0x70 && code <= 0x76) {
        SetMode(code - 0x70);
        return true;
      }
      return false;
  }
}

}  // namespace

// Handles an event in a fixed order: key table, the F4 filter, widget clicks, then mouse and keys
// for the view. True means the event was consumed here.
bool eventFunc(QEvent* event) {
  PEditor& e = Editor();
  if (!event) return false;
  const int mods = e.app ? e.app->GetKeyModifiers() : 0;
  // Only the low byte indexes the table, so a key pressed with Shift and released without it still
  // clears the same entry. This runs before any return below, so that no release is missed.
  if (event->type == QEVENT_KEY_PRESS) e.keyDown[event->code & 0xFF] = 1;
  if (event->type == QEVENT_KEY_RELEASE) e.keyDown[event->code & 0xFF] = 0;
  if (e.mode == 3 && PropsModeFilter(event)) return true;
  if (event->type == QEVENT_CLICK) {
    QWindow* w = event->target;
    if (w && w == e.objectMode.get()) {
      if (e.objectMode->GetState()) {
        ObjectModeOn();
        return true;
      }
      return false;
    }
    // Widgets not built yet are null here, and so may be the event's target; testing w first keeps
    // two nulls from matching.
    for (int i = 0; i < kToolButtons; i++)
      if (w && w == e.tools[i].get()) {
        ToolButton(i);
        return true;
      }
    for (int i = 0; i < kEditorModes; i++)
      if (w && w == e.radios[i].get()) {
        SetMode(i);
        return true;
      }
    for (int i = 0; i < kModeButtons; i++)
      if (w && w == e.modeButtons[i].get()) {
        ModeButton(i);
        return true;
      }
    if (e.mode == 6 && w) AnimModeButton(w);
  }
  // Widget clicks above work without a track, since one of them loads it. The mouse and key
  // handling below, the mode keys included, needs one.
  if (!EditorTrack()) return false;
  float* t = e.camera->transform;
  switch (event->type) {
    case QEVENT_WHEEL:
      if (ObjectMode()) {
        // For the wheel, x carries the amount turned. The square root makes wide orbits zoom
        // faster, but less than in proportion: x = 120 at radius 25 gives 0.024 * 5 = 0.12.
        float delta = static_cast<float>(event->x) / 5000.0f * std::sqrt(std::fabs(e.orbitRadius));
        if (mods & QKEY_CTRL) delta *= 0.1f;
        // The lower limit keeps the factor positive, so the wheel cannot bring it to zero or flip
        // its sign.
        e.distanceFactor = std::fmax(0.01f, e.distanceFactor - delta);
        OrbitCamera(0, 0);
      }
      return false;
    case QEVENT_BUTTON_PRESS: {
      QApp* app = QCurrentApp();
      // Only a press on the shell itself starts a drag; one on a child widget leaves the button
      // bits unset, so moving the mouse afterwards does not move the camera.
      if (!app || event->target != app->GetShell()) return false;
      e.lastX = event->x;
      e.lastY = event->y;
      // Buttons 1, 2 and 3 become bits 1, 2 and 4, which the motion case tests.
      if (event->code >= 1 && event->code <= 3) e.buttons |= 1 << (event->code - 1);
      // The modifiers are kept from the press, so a pick-line drag stays one even if Shift is let
      // go before the button.
      e.pressModifiers = mods;
      if (event->code == 1 && (mods & QKEY_SHIFT)) {
        PickAt(event->x, event->y, &e.pickStart);
        // The line starts with no length; motion with the button held then moves only its end.
        e.pickEnd = e.pickStart;
      }
      return false;
    }
    case QEVENT_BUTTON_RELEASE:
      // The release is taken from any target, so a drag that ends over a widget does not leave its
      // button held.
      if (event->code >= 1 && event->code <= 3) e.buttons &= ~(1 << (event->code - 1));
      return false;
    case QEVENT_MOTION: {
      const float dx = static_cast<float>(event->x - e.lastX);
      const float dy = static_cast<float>(event->y - e.lastY);
      const bool ctrl = (mods & QKEY_CTRL) != 0;
      // Both buttons together must be tested first, or the branch for button 1 alone would take
      // the drag.
      if ((e.buttons & 1) && (e.buttons & 4)) {
        if (ObjectMode()) {
          // A zero radius counts as 1, otherwise the focus could not be moved at all. At radius 30
          // and dy = 36 the focus moves by 36 * 400 / 576 = 25, or 2.5 with Ctrl.
          const float d = e.orbitRadius == 0 ? 1 : e.orbitRadius;
          e.focus.y -= (dy * 400 / kRefHeight) * d / 30 * (ctrl ? 0.1f : 1.0f);
          OrbitCamera(0, 0);
        } else {
          t[1] -= dy * 400 / kRefHeight;
        }
      } else if (e.buttons & 1) {
        if (e.pressModifiers & QKEY_SHIFT) {
          PickAt(event->x, event->y, &e.pickEnd);
        } else {
          DMatrix4 r;
          // Degrees become radians, and the roll is passed as 0 so that a tilted view does not
          // tilt the directions of the drag.
          r.FromEuler(t[4] / 57.29578f, t[3] / 57.29578f, 0);
          const DVector3 row(r.Get(0, 0), r.Get(0, 1), r.Get(0, 2));
          DVector3 f;
          // The cross product with the up axis has no y part, so dragging up or down moves level
          // over the ground however steeply the camera looks.
          f.Cross(row, DVector3(0, 1, 0));
          f.Normalize();
          const float fx = dx * 200 / kRefWidth, fy = dy * 200 / kRefHeight;
          DVector3 step = f * (-fy) + row * (-fx);
          if (ObjectMode()) {
            // The move grows with the orbit radius, with factor 1 at radius 20. Ctrl makes it ten
            // times finer here, but five times faster for the free camera below.
            if (e.orbitRadius != 0) step = step * (0.05f * e.orbitRadius);
            if (ctrl) step = step * 0.1f;
            e.focus += step;
            OrbitCamera(0, 0);
          } else {
            if (ctrl) step = step * 5.0f;
            t[0] += step.x;
            t[1] += step.y;
            t[2] += step.z;
          }
        }
      } else if (e.buttons & 4) {
        if (ObjectMode()) {
          float oy = dx * 200 / kRefWidth, op = dy * 200 / kRefHeight;
          if (ctrl) oy /= 25, op /= 25;
          OrbitCamera(oy, op);
        } else {
          t[3] += dy * 200 / kRefHeight;
          // Yaw is left alone while the camera reports that it is moving; pitch still follows the
          // mouse.
          if (!e.camera->IsMoving()) t[4] += dx * 300 / kRefWidth;
        }
      }
      // Deltas are taken from the previous event, not from the press, so the position is stored
      // even when no button is held.
      e.lastX = event->x;
      e.lastY = event->y;
      return true;
    }
    case QEVENT_KEY_PRESS:
      // In mode F7 the panels get the key first; one they consume reaches neither the editor's
      // keys nor the camera.
      if (e.mode == 6 && AnimModeKey(event->code, event->target)) return true;
      ModeKey(event->code);
      EditorKey(event->code);
      // The mode, the editor and the camera all see the key, and only the camera's answer is
      // returned.
      return e.camera->HandleKey(event);
    default:
      return false;
  }
}
