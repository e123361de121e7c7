/*
 * Runs the menu's screens for choosing a track, a car, a quick race or a replay, each as a
 * blocking loop that returns once the user chooses or cancels. An opening function makes the
 * shared lower buttons and list box, fills the lists from the global info, runs SelectionLoop or
 * tvOkCancelLoop with its own paint and key functions, and destroys the widgets again. A choice
 * leaves here through the menu ini, which is set and written under keys such as race.track and
 * race.car. The buttons, the list box and one state object per screen live at file level, so the
 * screens are meant to run one at a time.
 */
#include "apps/tovik/tvselect.h"

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "apps/tovik/rbutton.h"
#include "apps/tovik/rlabel.h"
#include "apps/tovik/rlistbox.h"
#include "apps/tovik/rprop.h"
#include "apps/tovik/tvgame.h"
#include "apps/tovik/tvmenu.h"
#include "naxo/app/qapp.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qimage.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qwidgethelp.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qdirectory.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qsystem.h"
#include "sim/race/rcargraphics.h"
#include "sim/race/rcarprojshadow.h"
#include "sim/race/rglobalinfo.h"
#include "sim/race/rreplay.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rcarhost.h"
#include "sim/vehicle/rground.h"
#include "sim/vehicle/rsuspension.h"
#include "sim/vehicle/rwheel.h"
#include "world/worldscene.h"
#include "zq/camera/dcamera.h"
#include "zq/math/dmatrix3.h"
#include "zq/math/dmatrix4.h"
#include "sim/race/tv.h"
#include "zq/texture/dbitmaptexture.h"
#include "zq/texture/dglobal.h"
#include "zq/texture/dtexturepool.h"
#include "zq/texture/dtexfont.h"

namespace {

// Text key and fallback caption for each button. The row number is also the index into lowButtons,
// so the order here has to agree with the TV_LOW_ constants that the click handling uses.
constexpr const char* kLowKeys[TV_LOW_BUTTONS][2] = {
    {"lowbuttons.previous", "Previous"}, {"lowbuttons.next", "Next"},
    {"lowbuttons.select", "Select"},     {"lowbuttons.cancel", "Cancel"},
    {"lowbuttons.dash", "-"},            {"lowbuttons.dash", "-"}};

// An empty slot means that the button is not on the screen. Screens drop single buttons, so every
// use by index must allow for null unless the button was just made.
std::array<std::unique_ptr<RButton>, TV_LOW_BUTTONS> lowButtons;
std::unique_ptr<RListBox> listBox;
// A stand-by used only while the game has no global info of its own; tvMenuGlobalInfo makes it on
// first need.
std::unique_ptr<RGlobalInfo> menuInfo;

QShell* Shell() {
  // Null without a running application, which lets widget creation and painting back out early.
  QApp* app = QCurrentApp();
  return app ? app->GetShell() : nullptr;
}

// Key codes the screens act on.
enum { KEY_ENTER = 13, KEY_ESC = 27, KEY_LEFT = 37, KEY_RIGHT = 39, KEY_W = 87, KEY_SELECT = 300 };

// The track screen's state; the outline mode lasts the program's lifetime.
struct TrackScreen {
  // Index into the sorted track list, which is also the row in the list box.
  int current = 0;
  std::unique_ptr<DBitMapTexture> preview;
  // Scale of the picture, from 0 up to 1 while it grows in.
  float grow = 1;
  QInfo* ini = nullptr;
};
TrackScreen track;
// Kept outside TrackScreen and toggled by KEY_W.
bool wireframe = false;

}  // namespace

// Drops any earlier set first, so it can be called again without a destroy between. It also makes
// the list box, which FillList needs, so it has to run before any list is filled.
void tvCreateLowButtons(int count) {
  tvDestroyLowButtons();
  QShell* shell = Shell();
  if (!shell) return;
  if (count < 0) count = 0;
  if (count > TV_LOW_BUTTONS) count = TV_LOW_BUTTONS;
  const int w = static_cast<int>(tvScaleSizeX(100));
  const int step = w * 120 / 100;
  int x = static_cast<int>(tvScalePosX(170));
  // The row stays centred on x = 400 in unscaled units. Four buttons of 100 with a step of 120 run
  // from 170 to 630; five start 60 further left and run from 110 to 690; six start at 50 and end
  // at 750.
  if (count == 5) x -= w * 120 / 200;
  if (count == 6) x -= step;
  DTexFont* font = tvGetMenuTexFont(0);
  for (int i = 0; i < count; i++) {
    const QRect r(x, static_cast<int>(tvScaleY(550)), w, static_cast<int>(tvScaleY(30)));
    lowButtons[static_cast<size_t>(i)] =
        std::make_unique<RButton>(shell, &r, tvMenuText(kLowKeys[i][0], kLowKeys[i][1]), font);
    x += step;
  }
  // The right-hand column, 460 to 770 across and 90 to 530 down, which ends above the button row
  // at 550.
  const QRect lr(static_cast<int>(tvScalePosX(460)), static_cast<int>(tvScaleY(90)),
                 static_cast<int>(tvScaleSizeX(310)), static_cast<int>(tvScaleY(440)));
  listBox = std::make_unique<RListBox>(shell, &lr, 0, font);
}

// Takes the list box along as well. Slots that are already empty are left as they are, so a second
// call does nothing.
void tvDestroyLowButtons() {
  for (auto& b : lowButtons)
    b.reset();
  listBox.reset();
}

void tvDestroyLowButton(int i) {
  if (i >= 0 && i < TV_LOW_BUTTONS) lowButtons[static_cast<size_t>(i)].reset();
}

void tvDestroyLowListBox() {
  listBox.reset();
}

// The pointer is borrowed and ends with the next create or destroy of the buttons. A bad index
// gives null, as does a button that was dropped.
RButton* tvGetLowButton(int i) {
  return i >= 0 && i < TV_LOW_BUTTONS ? lowButtons[static_cast<size_t>(i)].get() : nullptr;
}

RListBox* tvGetLowListBox() {
  return listBox.get();
}

// The game's own info wins over the stand-by. Indices and entry pointers belong to the object they
// came from, so they must not be carried over a change between the two.
RGlobalInfo* tvMenuGlobalInfo() {
  if (RGlobalInfo* info = tvGetGlobalInfo()) return info;
  if (!menuInfo) menuInfo = std::make_unique<RGlobalInfo>();
  return menuInfo.get();
}

// Entry pointers taken from the stand-by end here; the next tvMenuGlobalInfo call may build a new,
// unfilled one.
void tvDropMenuGlobalInfo() {
  menuInfo.reset();
}

namespace {

// Draws back to front: background, picture, text, logo, widgets. It leaves the buffer swap to the
// caller, since both the screen's loop and the growing animation use it.
void PaintTrackScreen() {
  tvPaintMenuScreen(1);
  QShell* shell = Shell();
  if (!shell) return;
  QCanvas* cv = shell->GetCanvas();
  if (track.preview) {
    cv->Select();
    cv->Set3D();
    // Saves the enable flags and the polygon mode, so that depth testing and outline mode do not
    // spread to the text and widgets painted afterwards.
    glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT);
    glEnable(GL_DEPTH_TEST);
    // Depth left over from the background could otherwise hide parts of the picture; the colours
    // are kept.
    glClear(GL_DEPTH_BUFFER_BIT);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    track.preview->Select();
    glPushMatrix();
    glTranslatef(-1.5f, -0.5f, 994);
    glRotatef(15, 1, 0, 0);
    glRotatef(15, 0, 1, 0);
    // The picture: 3 x 2 units standing on the floor, and its faint reflection below.
    const auto quad = [](float alpha) {
      glColor4f(1, 1, 1, alpha);
      glBegin(GL_QUADS);
      glTexCoord2f(0, 0);
      glVertex3f(-1.5f, 0, 0);
      glTexCoord2f(1, 0);
      glVertex3f(1.5f, 0, 0);
      glTexCoord2f(1, 1);
      glVertex3f(1.5f, 2, 0);
      glTexCoord2f(0, 1);
      glVertex3f(-1.5f, 2, 0);
      glEnd();
    };
    const float g = track.grow;
    glPolygonMode(GL_FRONT_AND_BACK, wireframe ? GL_LINE : GL_FILL);
    glPushMatrix();
    // The negative y scale mirrors the quad at the floor line. With g = 0.5 the picture reaches
    // from 0 up to 1 and its reflection from 0 down to -1.
    glScalef(g, -g, g);
    quad(0.2f);
    glPopMatrix();
    glPushMatrix();
    glScalef(g, g, g);
    quad(1.0f);
    glPopMatrix();
    glPopMatrix();
    glPopAttrib();
    glColor4f(1, 1, 1, 1);
  }
  // With no track in the list there is no entry, and the screen is painted without its text.
  if (RTrackInfo* t = tvMenuGlobalInfo()->GetTrack(track.current)) {
    // Text y counts up from the bottom edge.
    const int h = 600;
    // The lines land at y 450, 470, 490 and 510 on the 600-unit screen, in the order of this
    // array.
    const qstring* lines[4] = {&t->name, &t->year, &t->length, &t->creator};
    for (int i = 0; i < 4; i++)
      tvPaintMenuText(0, lines[i]->cstr(), 50, h - (130 - 20 * i) - 20);
  }
  tvPaintMenuLogo();
  tvPaintWidgets();
}

// Swaps the picture and then plays its growth to the end before returning, so a caller is held for
// about 200 ms on top of the loading time.
void LoadTrackPreview() {
  RTrackInfo* t = tvMenuGlobalInfo()->GetTrack(track.current);
  if (!t) return;
  qdbg("LoadTrack: dirName=%s\n", t->folder.cstr());
  // Released before the next image is read, so two previews are never held at once.
  track.preview.reset();
  char path[300];
  snprintf(path, sizeof path, "data/tracks/%s/preview.tga", t->folder.cstr());
  QImage image(path);
  if (image.IsRead()) {
    track.preview = std::make_unique<DBitMapTexture>(&image);
  } else {
    qwarn("No preview.tga image for %s track; please make one.", t->folder.cstr());
    track.preview = std::make_unique<DBitMapTexture>("data/images/trackstub.tga");
  }
  // The new picture grows in over 200 ms; input waits meanwhile.
  const int start = tvMenuNow();
  // The body runs before the test, so at least one frame is painted and the last one has a scale
  // of exactly 1. After 50 ms the scale is 0.25; from 200 ms on it is cut to 1.
  do {
    const float g = static_cast<float>(tvMenuNow() - start) / 200.0f;
    track.grow = g < 1 ? g : 1;
    PaintTrackScreen();
    tvMenuSwap();
    if (track.grow < 1) QSleep(5);
  } while (track.grow < 1);
}

// The one way to move the highlight, used by the keys, by list clicks and at opening. An index
// outside the list changes nothing, which also covers a list without tracks.
void TrkSelect(int index) {
  qdbg("TrkSelect(%d)\n", index);
  if (index < 0 || index >= tvMenuGlobalInfo()->GetTrackCount()) return;
  track.current = index;
  if (listBox) listBox->Select(index);
  LoadTrackPreview();
}

// The key a click stands for, or -1.
int ClickKey(const QEvent* e) {
  // The extra test of target matters: a dropped button yields null, and a click without a target
  // would otherwise match it and count as that button's key.
  const void* target = e->target;
  if (target == lowButtons[TV_LOW_PREVIOUS].get() && target) return KEY_LEFT;
  if (target == lowButtons[TV_LOW_NEXT].get() && target) return KEY_RIGHT;
  if (target == lowButtons[TV_LOW_SELECT].get() && target) return KEY_ENTER;
  if (target == lowButtons[TV_LOW_CANCEL].get() && target) return KEY_ESC;
  return -1;
}

// A selection screen's loop: each pass paints (and loads, for the car
// screen), then every key, or a lower button's click as its key, goes to
// onKey until it answers (1 chosen, 2 cancelled); a click on another row of
// the list goes to onRow.
int SelectionLoop(void (*pass)(), int (*onKey)(int key), int current, void (*onRow)(int row)) {
  // The pass runs before the first event is looked at, so the screen is visible before it can be
  // answered. The local current follows the highlighted row and serves only to tell a click on
  // another row from a click on the same one.
  QApp* app = QCurrentApp();
  qdbg("Do()\n");
  for (;;) {
    pass();
    tvMenuIdle();
    bool idle = true;
    while (QEventPending()) {
      idle = false;
      app->ProcessEvent();
      const QEvent* e = app->GetCurrentEvent();
      int key = -1;
      if (e->type == QEVENT_KEY_PRESS) {
        key = e->code;
        qdbg("key=%d, QK_ESC=%d\n", key, KEY_ESC);
      } else if (e->type == QEVENT_CLICK) {
        key = ClickKey(e);
        if (key < 0 && listBox && e->target == listBox.get()) {
          const int row = listBox->GetSelectedItem();
          // A click on the row that is already highlighted is ignored; passing it on would restart
          // the track's animation or throw away the loaded car.
          if (row != current) onRow(row);
          current = listBox->GetSelectedItem();
          continue;
        }
      }
      if (key < 0) continue;
      // Returns at once and leaves later events in the queue for whatever runs next.
      if (const int answer = onKey(key)) return answer;
      // An arrow key may have moved the highlight through the screen's select function. Without
      // this update a later click would be compared with an old row.
      if (listBox) current = listBox->GetSelectedItem();
    }
    // Only a pass without events runs the application's idle work and rests for 10 ms, so the loop
    // neither spins nor delays queued input.
    if (idle) {
      if (QApp::IdleProc proc = app->GetIdleProc()) proc();
      QSleepMicro(10000);
    }
  }
}

// Fills the list with the names and finds the ini's entry among the folders
// (the first entry when none matches).
template <class Info>
int FillList(int count, Info* (RGlobalInfo::*get)(int), QInfo* ini, const char* key) {
  // The getter comes in as a member pointer, so tracks and cars share this code. The entries must
  // be found and sorted beforehand, because the returned index is used with the same order later.
  RGlobalInfo* info = tvMenuGlobalInfo();
  // The list takes at most 499 names, while the search below covers all entries.
  for (int i = 0; i < count && i < 499; i++)
    listBox->AddString((info->*get)(i)->name);
  char current[256];
  if (ini)
    ini->GetString(key, current, "");
  else
    current[0] = '\0';
  for (int i = 0; i < count; i++)
    if ((info->*get)(i)->folder == current) return i;
  return 0;
}

// The track screen's answer to a key: 1 chosen, 2 cancelled, 0 go on.
int TrackKey(int key) {
  // Left and right stop at the ends of the list instead of wrapping round.
  RGlobalInfo* info = tvMenuGlobalInfo();
  if (key == KEY_ENTER || key == KEY_SELECT) {
    RTrackInfo* t = info->GetTrack(track.current);
    // Without any track installed there is nothing to choose.
    if (!t || !track.ini) return 0;
    qdbg("selected trk '%s'\n", t->folder.cstr());
    track.ini->SetString("race.track", t->folder.cstr());
    // A failed write is only logged. The choice still counts, since the setting has already been
    // made in the ini object.
    if (!track.ini->Write()) qwarn("Select track: can't write the main ini");
    return 1;
  }
  if (key == KEY_ESC) return 2;
  if (key == KEY_LEFT && track.current >= 1) TrkSelect(track.current - 1);
  if (key == KEY_RIGHT && track.current < info->GetTrackCount() - 1) TrkSelect(track.current + 1);
  if (key == KEY_W) wireframe = !wireframe;
  return 0;
}

}  // namespace

int tvGetCurrentTrack() {
  return track.current;
}

float tvGetTrackPreviewGrow() {
  return track.grow;
}

// The order of steps matters: the list box comes with the buttons, and the tracks are found and
// sorted before FillList, so that row numbers and track indices agree. True means that a track was
// chosen and stored.
bool tvSelectTrack() {
  QApp* app = QCurrentApp();
  if (!app || !tvMenuIsOpen()) return false;
  // The preview's texture goes before the window when the program ends in here.
  tvAtAppExit([] { track.preview.reset(); });
  track.ini = tvGetMenuIni();
  tvCreateLowButtons(4);
  tvSetMenuTitle(tvMenuText("select_track.title", "Select track"));
  RGlobalInfo* info = tvMenuGlobalInfo();
  info->FindAllTracks();
  info->SortTracks();
  track.current = FillList(info->GetTrackCount(), &RGlobalInfo::GetTrack, track.ini, "race.track");
  // Plays the first picture's animation before the loop starts to take input.
  TrkSelect(track.current);
  const int result = SelectionLoop([] {
    PaintTrackScreen();
    tvMenuSwap();
  }, TrackKey, track.current, TrkSelect);
  tvDestroyLowButtons();
  track.preview.reset();
  return result == 1;
}

namespace {

// The preview car's surroundings: the main ini of the menus, the environment's gravity and a
// level floor at height 0 for the wheels to stand on.
class PreviewFloor : public RGround {
 public:
  // Hits only for a ray that starts on or above the floor and points down. Level rays are refused
  // first, which also keeps the division below away from zero. From height 0.5 straight down t is
  // 0.5, so a length of 0.4 misses and 0.6 hits.
  bool CastRay(const DVector3& origin, const DVector3& dir, float length,
               RGroundHit* hit) const override {
    if (dir.y > -1e-6f || origin.y < 0) return false;
    const float t = origin.y / -dir.y;
    if (t > length) return false;
    hit->point = origin + dir * t;
    hit->normal = DVector3(0, 1, 0);
    hit->surface = nullptr;
    return true;
  }
};

// Stands in for the host a car gets in a race. A null ini is allowed and gives standard gravity.
class PreviewHost : public RCarHost {
 public:
  const QInfo* GetMainIni() const override { return ini; }
  const RGround* GetGround() const override { return &floor; }
  float GetGravity() const override {
    return ini ? ini->GetFloat("environment.gravity", 9.80665f) : 9.80665f;
  }
  QInfo* ini = nullptr;

 private:
  PreviewFloor floor;
};

// The car screen's state. A load result belongs to the car it was tried on,
// so a car whose load failed is never chosen on an earlier car's success.
struct CarScreen {
  int current = 0;
  // Menu time of the last highlight change. Both the wait before loading and the car's turning
  // angle are counted from it.
  int dwellStart = 0;
  // Set before the load starts, so a car that fails is not tried again on every pass.
  bool loadTried = false;
  bool loadOk = false;
  // Counts attempts, failed ones included.
  int loads = 0;
  float light[3] = {0, 0, 0};  // selcar.light.*, read when the screen opens
  // The order of these members matters. They are destroyed from the last to the first, so the
  // graphics go before the car and the scene they were built on, and the host outlives the car
  // that points to it.
  PreviewHost host;
  std::unique_ptr<WorldScene> scene;
  std::unique_ptr<RCar> car;
  std::unique_ptr<RCarGraphics> graphics;
  QInfo* ini = nullptr;
};
CarScreen cars;

// Pooled textures are found by name and not owned by the pool: once the car that loaded them
// is gone, its names must go too, or the next load would take a freed texture.
void ForgetPooledTextures() {
  if (DTexturePool* pool = zqGetDGlobal()->texturePool) pool->Clear();
}

// Graphics first, since they were built from the car and the scene. The names are cleared last,
// when the textures' owners are gone.
void DropPreviewCar() {
  cars.graphics.reset();
  cars.car.reset();
  cars.scene.reset();
  ForgetPooledTextures();
}

// Loads the highlighted car for its preview, at full detail; false (with its
// comment line telling why) when it cannot be loaded.
bool LoadPreviewCar() {
  DropPreviewCar();
  RCarInfo* info = tvMenuGlobalInfo()->GetCar(cars.current);
  if (!info) return false;
  cars.loads++;
  // The car is shown in a scene and 3D world of its own, new for every load, so nothing of a
  // race or an earlier preview is in them; the race's world is left as it is, since a track
  // kept for the next race still uses its shaders. The car's textures are shared by name while
  // it loads.
  DGlobal* global = zqGetDGlobal();
  global->flags |= DGlobal::USE_TEXTURE_POOL;
  // Full detail is forced by switching lod.enable off in the shared ini for the time of the load.
  // The old value goes back before success or failure is handled, and no write to disk happens in
  // between.
  const bool lod = cars.ini ? cars.ini->GetBool("lod.enable", true) : true;
  if (cars.ini) cars.ini->SetInt("lod.enable", 0);
  cars.host.ini = cars.ini;
  cars.scene = std::make_unique<WorldScene>();
  cars.car = std::make_unique<RCar>(info->folder.cstr(), 0u, &cars.host);
  bool ok = cars.car->Load();
  // The graphics are built from a loaded car, so they are not attempted after a failed load; ok
  // then covers both steps.
  if (ok) {
    cars.graphics = std::make_unique<RCarGraphics>(cars.scene.get(), cars.car.get());
    ok = cars.graphics->Load();
    if (ok && (!cars.ini || cars.ini->GetBool("shadow.project_shadows", true)))
      cars.graphics->EnableProjectedShadow(0.5f);
  }
  if (cars.ini) cars.ini->SetInt("lod.enable", lod ? 1 : 0);
  if (!ok) {
    qwarn("Select car: can't load car (%s)", info->folder.cstr());
    // Built before DropPreviewCar, because the version text comes from the car. It replaces the
    // entry's comment, so PaintCarScreen shows it as the fourth line.
    char line[160];
    snprintf(line, sizeof line, "** Car must be at least for version %s (car is for %s)", "050b6",
             cars.car ? cars.car->GetVersion().cstr() : "?");
    info->comments = line;
    DropPreviewCar();
    return false;
  }
  global->flags &= ~DGlobal::USE_TEXTURE_POOL;
  // No simulation runs here to let the springs sink, so the resting height is worked out once.
  tvSettleCar(cars.car.get());
  return true;
}

// Only marks the car and restarts the wait; the load comes later from CarIdlePass or CarKey. The
// old preview goes first, even when the index is then refused.
void CarSelect(int index) {
  DropPreviewCar();
  if (index < 0 || index >= tvMenuGlobalInfo()->GetCarCount()) return;
  cars.current = index;
  if (listBox) listBox->Select(index);
  cars.loadTried = false;
  cars.loadOk = false;
  cars.dwellStart = tvMenuNow();
}

// The car turned by angle a about the vertical and its wheels under it on the floor, steered
// wheels turned a little, without a simulation step.
void PosePreviewCar(float a) {
  glFinish();
  RCar* car = cars.car.get();
  DMatrix4 m4;
  // The angle is the whole turn since the highlight, not a step, and the position is set anew too,
  // so nothing builds up from frame to frame.
  m4.FromEuler(a, 0, 0);
  DMatrix3 m3;
  m3.FromMatrix4(m4);
  car->SetPosition(DVector3(2.5f, 0.5f, 2.5f));
  if (car->GetBody()) car->GetBody()->SetOrientation(m3);
  for (int i = 0; i < car->GetWheelCount(); i++) {
    RWheel* w = car->GetWheel(i);
    if (!w || !w->GetSuspension()) continue;
    if (w->IsSteering()) w->SetSteering(0.3f);
    w->PreStep();
  }
  // Comes after the body and wheels are posed, so that the drawn parts follow this frame's pose.
  cars.graphics->Update();
  cars.graphics->UpdateParts();
  // Its shadow on the floor under the wheels, from the screen's light.
  if (RCarProjShadow* shadow = cars.graphics->GetProjShadow())
    shadow->Place(m4, DVector3(2.5f, 0.5f, 2.5f), DPlane3(DVector3(0, 1, 0), 0));
}

// Light 0 as the preview's light and the scene's light record.
void LightPreview() {
  // Changes lighting state without restoring it. The caller has to save GL_LIGHTING_BIT and the
  // enable flags around it, as PaintCarScreen does.
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT0);
  const GLfloat diffuse[4] = {2, 2, 2, 1}, ambient[4] = {0.2f, 0.2f, 0.2f, 1};
  const GLfloat position[4] = {cars.light[0], cars.light[1], cars.light[2], 1};
  const GLfloat global[4] = {0.7f, 0.7f, 0.7f, 1};
  glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
  glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
  // In eye coordinates, whatever the menu's matrices are.
  glMatrixMode(GL_MODELVIEW);
  // OpenGL transforms a light position by the modelview matrix in force at the call, hence the
  // identity matrix for just this one setting.
  glPushMatrix();
  glLoadIdentity();
  glLightfv(GL_LIGHT0, GL_POSITION, position);
  glPopMatrix();
  glLightModelfv(GL_LIGHT_MODEL_AMBIENT, global);
  // The scene's own record gets a fixed diagonal direction; the selcar.light values set only the
  // OpenGL light.
  WorldSceneLight& l = cars.scene->GetSceneLight();
  const float d = 0.57735027f;  // (1, 1, 1) normalised
  for (float& v : l.direction)
    v = d;
}

// Until the car is loaded only the background and the texts appear. The angle grows by 0.0005 for
// each millisecond, so a full turn takes about 12.6 seconds.
void PaintCarScreen() {
  tvPaintMenuScreen(1);
  if (cars.car && cars.graphics && cars.scene) {
    // Turning slowly (0.5 radian a second) from the moment it was highlighted.
    PosePreviewCar(static_cast<float>(tvMenuNow() - cars.dwellStart) * 0.0005f);
    // Restored after the scene, so the text and widgets are painted without the preview's light
    // and depth test.
    glPushAttrib(GL_ENABLE_BIT | GL_LIGHTING_BIT);
    glEnable(GL_DEPTH_TEST);
    LightPreview();
    if (DCamera* cam = cars.scene->GetCamera()) {
      QShell* shell = Shell();
      cam->method = DCamera::METHOD_LOOKAT;
      cam->from = DVector3(cam->from.x, 3, -5);
      cam->target = DVector3(0, 1, 0);
      cam->up = DVector3(0, 1, 0);
      cam->fov = 50;
      // A window without height would make the aspect a division by zero. At 800 by 600 the aspect
      // is 1.33.
      if (shell && shell->GetHeight() > 0) {
        cam->viewportWidth = shell->GetWidth();
        cam->viewportHeight = shell->GetHeight();
        cam->aspect = static_cast<float>(shell->GetWidth()) / static_cast<float>(shell->GetHeight());
      }
    }
    // The colour buffer is left alone, so the car appears in front of the menu background.
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    cars.scene->Render();
    glPopAttrib();
  }
  if (RCarInfo* c = tvMenuGlobalInfo()->GetCar(cars.current)) {
    // Held in a named string because the array below keeps only pointers into it until the texts
    // are painted.
    const std::string title = std::string(c->name.cstr()) + " [" + c->folder.cstr() + "]";
    const char* lines[4] = {title.c_str(), c->year.cstr(), c->credits.cstr(), c->comments.cstr()};
    for (int i = 0; i < 4; i++)
      tvPaintMenuText(0, lines[i], 50, 600 - (150 - 20 * i) - 20);
  }
  tvPaintMenuLogo();
  tvPaintWidgets();
}

// One idle pass: the load once the highlight has rested a second, then a frame.
void CarIdlePass() {
  // The load blocks the loop, so stepping quickly through the list loads nothing; a highlight has
  // to rest for more than 1000 ms.
  if (!cars.loadTried && tvMenuNow() - cars.dwellStart > 1000) {
    cars.loadTried = true;
    cars.loadOk = LoadPreviewCar();
  }
  PaintCarScreen();
  tvMenuSwap();
}

// The car screen's answer to a key: 1 chosen, 2 cancelled, 0 go on.
int CarKey(int key) {
  RGlobalInfo* info = tvMenuGlobalInfo();
  if (key == KEY_ENTER || key == KEY_SELECT) {
    RCarInfo* c = info->GetCar(cars.current);
    if (!c || !cars.ini) return 0;
    // A car not tried yet is loaded now: only a car that loads is chosen.
    if (!cars.loadTried) {
      cars.loadTried = true;
      cars.loadOk = LoadPreviewCar();
    }
    // The screen stays open on a car that failed, with the reason among its texts.
    if (!cars.loadOk) return 0;
    cars.ini->SetString("race.car", c->folder.cstr());
    if (!cars.ini->Write()) qwarn("Select car: can't write the main ini");
    return 1;
  }
  if (key == KEY_ESC) return 2;
  if (key == KEY_LEFT && cars.current >= 1) CarSelect(cars.current - 1);
  if (key == KEY_RIGHT && cars.current < info->GetCarCount() - 1) CarSelect(cars.current + 1);
  return 0;
}

}  // namespace

int tvGetCurrentCar() {
  return cars.current;
}

int tvGetCarLoadCount() {
  return cars.loads;
}

bool tvCarPreviewShown() {
  return cars.car != nullptr;
}

// Borrowed, and gone as soon as the highlight moves or the screen closes.
const RCar* tvGetPreviewCar() {
  return cars.car.get();
}

// Puts the car at the height where its springs carry it, with the mass shared equally and the
// first spring's rate used for all wheels. For 1000 kg on 4 wheels, gravity 9.8 and rate 24500 it
// is 9.8 * 250 / 24500 = 0.1. Returns that compression, or 0 when nothing was changed.
float tvSettleCar(RCar* car) {
  const int n = car ? car->GetWheelCount() : 0;
  const RSuspension* first = n > 0 ? car->GetSuspension(0) : nullptr;
  const float k = first ? first->GetSpringRate() : 0;
  // Without wheels or a spring that carries anything the car stays as it was built.
  if (!first || !(k > 0)) return 0;
  const float c = car->GetGravity() * (car->GetMass() / static_cast<float>(n)) / k;
  // Catches an infinite or undefined result from gravity, mass or rate before it reaches any
  // wheel.
  if (!std::isfinite(c)) return 0;
  for (int i = 0; i < n; i++) {
    // The length is set outright but the wheel centre is moved by an amount, so this is meant to
    // run once per loaded car; a second call would raise the wheels again.
    if (RSuspension* s = car->GetSuspension(i)) s->length = s->restLength - c;
    if (RWheel* w = car->GetWheel(i)) w->centre.y += c;
  }
  return c;
}

const RCarProjShadow* tvCarPreviewShadow() {
  return cars.graphics ? cars.graphics->GetProjShadow() : nullptr;
}

bool tvSelectCar() {
  qdbg("tvSelectCar\n");
  if (!QCurrentApp() || !tvMenuIsOpen()) return false;
  // The preview car, its scene and textures go before the window when the program ends in here.
  tvAtAppExit(DropPreviewCar);
  cars.ini = tvGetMenuIni();
  tvCreateLowButtons(4);
  const char* lightKeys[3] = {"selcar.light.x", "selcar.light.y", "selcar.light.z"};
  for (int i = 0; i < 3; i++)
    cars.light[i] = cars.ini ? cars.ini->GetFloat(lightKeys[i], 0) : 0;
  tvSetMenuTitle(tvMenuText("select_car.title", "Select car"));
  RGlobalInfo* info = tvMenuGlobalInfo();
  info->FindAllCars();
  info->SortCars();
  // The preview's scene registers its own world and renderer with the graphics library; the
  // race's come back when the screen ends.
  DGlobal* global = zqGetDGlobal();
  // Has to be read before the first preview scene is made, and is put back only after
  // DropPreviewCar has removed the last one.
  DWorld* raceWorld = global->GetWorld();
  DEnvironmentSource* raceRenderer = global->GetRenderer();
  // The first car is only highlighted here; its load waits for the loop.
  CarSelect(FillList(info->GetCarCount(), &RGlobalInfo::GetCar, cars.ini, "race.car"));
  const int result = SelectionLoop(CarIdlePass, CarKey, cars.current, CarSelect);
  tvDestroyLowButtons();
  DropPreviewCar();
  global->SetWorld(raceWorld);
  global->SetRenderer(raceRenderer);
  return result == 1;
}

// Lays the row out from x: caption, "<" at +130, ">" at +170 and the value at +215. The four
// widgets belong to this object and are deleted in its destructor.
ValueEditor::ValueEditor(const char* caption, int x, int y) {
  QShell* shell = Shell();
  DTexFont* font = tvGetMenuTexFont(0);
  const auto rect = [](int vx, int vy) {
    return QRect(static_cast<int>(tvScalePosX(static_cast<float>(vx))),
                 static_cast<int>(tvScaleY(static_cast<float>(vy))),
                 static_cast<int>(tvScaleSizeX(30)), static_cast<int>(tvScaleY(20)));
  };
  QRect r = rect(x, y);
  label = new RLabel(shell, &r, caption, font);
  r = rect(x + 130, y);
  decButton = new RButton(shell, &r, "<", font);
  r = rect(x + 170, y);
  incButton = new RButton(shell, &r, ">", font);
  r = rect(x + 215, y);
  char text[32];
  snprintf(text, sizeof text, "%d", value);
  valueLabel = new RLabel(shell, &r, text, font);
}

ValueEditor::~ValueEditor() {
  delete valueLabel;
  delete incButton;
  delete decButton;
  delete label;
}

// True means that one of this editor's buttons was clicked, even if the value was already at its
// limit. A double click steps once, like a single one.
bool ValueEditor::HandleEvent(const QEvent* e) {
  if (!e || (e->type != QEVENT_CLICK && e->type != QEVENT_DOUBLE_CLICK)) return false;
  if (e->target == decButton && decButton) {
    if (value > min) value--;
    return true;
  }
  if (e->target == incButton && incButton) {
    // The lower limit is included and the upper one is not, so a list's count can serve as max:
    // with 3 tracks the value stays within 0 to 2.
    if (value < max - 1) value++;
    return true;
  }
  return false;
}

namespace {

struct Quickrace {
  std::array<std::unique_ptr<ValueEditor>, TV_QUICK_EDITORS> editors;
  QInfo* ini = nullptr;
  bool open = false;

  // Valid only between Create and Destroy, since it does not check for an empty slot.
  ValueEditor& Ed(int i) { return *editors[static_cast<size_t>(i)]; }

  // The lists are scanned and sorted before the limits and the stored choices are worked out,
  // because both depend on the final counts and order.
  void Create() {
    tvCreateLowButtons(4);
    RGlobalInfo* info = tvMenuGlobalInfo();
    info->FindAllCars();
    info->FindAllTracks();
    info->SortCars();
    info->SortTracks();
    const char* captions[TV_QUICK_EDITORS] = {"AI cars", "Track", "Player car", "AI car", "Laps"};
    for (int i = 0; i < TV_QUICK_EDITORS; i++)
      editors[static_cast<size_t>(i)] = std::make_unique<ValueEditor>(captions[i], 240, 250 + 30 * i);
    Ed(TV_QUICK_PLAYER_CAR).max = info->GetCarCount();
    Ed(TV_QUICK_AI_CAR).max = info->GetCarCount();
    Ed(TV_QUICK_TRACK).max = info->GetTrackCount();
    Ed(TV_QUICK_LAPS).min = 0;
    Ed(TV_QUICK_LAPS).max = 999;
    Load();
    UpdateLabels();
    // The two middle buttons take over as Race and Cancel and the outer two go. This matches
    // tvOkCancelLoop, which reads TV_LOW_NEXT as Enter and TV_LOW_SELECT as Escape.
    lowButtons[TV_LOW_NEXT]->SetText("Race");
    lowButtons[TV_LOW_SELECT]->SetText("Cancel");
    lowButtons[TV_LOW_PREVIOUS].reset();
    lowButtons[TV_LOW_CANCEL].reset();
    open = true;
  }

  // Uses ini without a check; tvQuickRace refuses to open when there is none.
  void Load() {
    RGlobalInfo* info = tvMenuGlobalInfo();
    Ed(TV_QUICK_AI_CARS).value = ini->GetInt("race.ai_cars", 0);
    Ed(TV_QUICK_LAPS).value = ini->GetInt("race.laps", 0);
    // Turns a stored folder name into a list index, with 0 when the entry is no longer installed.
    const auto find = [&](const char* key, int count, auto get) {
      char folder[256];
      ini->GetString(key, folder, "");
      for (int i = 0; i < count; i++)
        if (get(i)->folder == folder) return i;
      return 0;
    };
    const auto car = [info](int i) { return info->GetCar(i); };
    Ed(TV_QUICK_PLAYER_CAR).value = find("race.car", info->GetCarCount(), car);
    Ed(TV_QUICK_AI_CAR).value = find("race.ai_car", info->GetCarCount(), car);
    Ed(TV_QUICK_TRACK).value =
        find("race.track", info->GetTrackCount(), [info](int i) { return info->GetTrack(i); });
  }

  // Has to follow every change of a value, since the editors do not refresh their own text. An
  // index without an entry shows as an empty label.
  void UpdateLabels() {
    RGlobalInfo* info = tvMenuGlobalInfo();
    char text[300];
    snprintf(text, sizeof text, "%d car(s)", Ed(TV_QUICK_AI_CARS).value);
    Ed(TV_QUICK_AI_CARS).valueLabel->SetText(text);
    RTrackInfo* t = info->GetTrack(Ed(TV_QUICK_TRACK).value);
    Ed(TV_QUICK_TRACK).valueLabel->SetText(t ? t->name.cstr() : "");
    for (int i : {TV_QUICK_PLAYER_CAR, TV_QUICK_AI_CAR}) {
      RCarInfo* c = info->GetCar(Ed(i).value);
      Ed(i).valueLabel->SetText(c ? c->name.cstr() : "");
    }
    const int laps = Ed(TV_QUICK_LAPS).value;
    if (laps == 0)
      snprintf(text, sizeof text, "Never ending (0)");
    else
      snprintf(text, sizeof text, laps == 1 ? "%d lap" : "%d laps", laps);
    Ed(TV_QUICK_LAPS).valueLabel->SetText(text);
  }

  // False (nothing written) without an installed car or track to name.
  bool Save() {
    RGlobalInfo* info = tvMenuGlobalInfo();
    RCarInfo* car = info->GetCar(Ed(TV_QUICK_PLAYER_CAR).value);
    RCarInfo* aiCar = info->GetCar(Ed(TV_QUICK_AI_CAR).value);
    RTrackInfo* t = info->GetTrack(Ed(TV_QUICK_TRACK).value);
    // All three lookups are checked before the first setting is changed, so a refusal cannot leave
    // the ini half updated.
    if (!car || !aiCar || !t) {
      qwarn("Quick race: no car or track installed");
      return false;
    }
    qdbg("Quickrace: Save(); ai_cars will be set to %d\n", Ed(TV_QUICK_AI_CARS).value);
    ini->SetInt("race.ai_cars", Ed(TV_QUICK_AI_CARS).value);
    ini->SetInt("race.laps", Ed(TV_QUICK_LAPS).value);
    ini->SetString("race.car", car->folder.cstr());
    ini->SetString("race.ai_car", aiCar->folder.cstr());
    ini->SetString("race.track", t->folder.cstr());
    if (!ini->Write()) qwarn("Quick race: can't write the main ini");
    qdbg("  info value ai_cars now %d\n", ini->GetInt("race.ai_cars", 0));
    return true;
  }

  void Destroy() {
    // Cleared first, so tvGetQuickEditor gives null from here on.
    open = false;
    tvDestroyLowButtons();
    for (auto& e : editors)
      e.reset();
  }
};
Quickrace quick;

void PaintQuickRace() {
  tvPaintMenuScreen(0);
  tvPaintWidgets();
  tvPaintMenuLogo();
}

}  // namespace

// Unlike SelectionLoop it hands every event to onEvent, with key -1 when it stands for no key,
// because the editors need the clicks themselves. It returns the first answer that is not 0, or 0
// at once without an application.
int tvOkCancelLoop(void (*paint)(), int (*onEvent)(const QEvent* event, int key)) {
  QApp* app = QCurrentApp();
  if (!app) return 0;
  qdbg("Do()\n");
  for (;;) {
    tvMenuIdle();
    paint();
    bool idle = true;
    while (QEventPending()) {
      idle = false;
      app->ProcessEvent();
      const QEvent* e = app->GetCurrentEvent();
      int key = e->type == QEVENT_KEY_PRESS ? e->code : -1;
      if (e->type == QEVENT_CLICK && e->target) {
        if (e->target == lowButtons[TV_LOW_NEXT].get()) key = KEY_ENTER;
        if (e->target == lowButtons[TV_LOW_SELECT].get()) key = KEY_ESC;
      }
      if (const int answer = onEvent(e, key)) return answer;
    }
    if (idle) {
      if (QApp::IdleProc proc = app->GetIdleProc()) proc();
      QSleepMicro(10000);
    }
  }
}

ValueEditor* tvGetQuickEditor(int i) {
  return quick.open && i >= 0 && i < TV_QUICK_EDITORS ? quick.editors[static_cast<size_t>(i)].get()
                                                      : nullptr;
}

bool tvQuickRace() {
  QApp* app = QCurrentApp();
  if (!app || !tvMenuIsOpen() || !tvGetMenuIni()) return false;
  // The editors' widgets go before the window when the program ends in here.
  tvAtAppExit([] { quick.Destroy(); });
  quick.ini = tvGetMenuIni();
  quick.Create();
  // The lower buttons bring a list box along, which this screen has no use for.
  listBox.reset();
  tvSetMenuTitle("Quick Race");
  const int answer = tvOkCancelLoop([] {
    PaintQuickRace();
    tvMenuSwap();
  }, [](const QEvent* e, int key) {
    bool changed = false;
    // The editor is called before changed is tested; the other way round, the short circuit would
    // skip the remaining editors after the first hit.
    for (auto& ed : quick.editors)
      changed = ed->HandleEvent(e) || changed;
    if (changed) quick.UpdateLabels();
    // A refused save answers 0, which keeps the screen open.
    if (key == KEY_ENTER || key == KEY_SELECT) return quick.Save() ? 1 : 0;
    return key == KEY_ESC ? 2 : 0;
  });
  quick.Destroy();
  return answer == 1;
}

namespace {

struct ReplayEntry {
  qstring name, version, track;
  int interval = 0;
  int cars = 0;
};

// Both the size of the entries array and the limit at which FillReplayList stops reading.
constexpr int kMaxReplays = 1000;

struct ReplayScreen {
  std::unique_ptr<ReplayEntry[]> entries;
  int count = 0;
  int current = 0;
  // Outlives the screen: it stays set until tvClearReplayRequest is called or the screen is opened
  // again.
  bool request = false;
  QInfo* ini = nullptr;
};
ReplayScreen replays;

void FreeReplayEntries() {
  replays.entries.reset();
}

void LoadReplay() {
  // Highlighting a replay loads nothing; it only logs the name.
  qdbg("LoadReplay: name=%s\n", replays.entries[static_cast<size_t>(replays.current)].name.cstr());
}

void RplSelect(int index) {
  qdbg("RplSelect(%d)\n", index);
  // In an empty folder even index 0 is refused, so no unfilled entry is read.
  if (index < 0 || index >= replays.count) return;
  replays.current = index;
  if (listBox) listBox->Select(index);
  LoadReplay();
}

// Rows keep the order in which the directory gives them. A file without a readable header uses up
// no slot, so row numbers and entry indices stay equal. The list box and the entries array must
// exist already.
void FillReplayList() {
  replays.count = 0;
  QDirectory dir("data/replays");
  char name[QDirectory::kNameSize];
  while (replays.count < kMaxReplays && dir.ReadEntry(name)) {
    if (!std::strcmp(name, ".") || !std::strcmp(name, "..")) continue;
    char path[QDirectory::kNameSize + 16];
    snprintf(path, sizeof path, "data/replays/%s", name);
    // The header's track name must end within its field, or the file is not listed.
    RReplayHeader h;
    if (!RReplay::LoadHeader(path, &h)) {
      qdbg("Can't load '%s'\n", path);
      continue;
    }
    ReplayEntry& e = replays.entries[static_cast<size_t>(replays.count)];
    std::string base = name;
    // Cuts at the last dot only, so a file "lap.1.rpl" is listed as "lap.1".
    if (const size_t dot = base.rfind('.'); dot != std::string::npos) base.erase(dot);
    e.name = base.c_str();
    char text[600];
    snprintf(text, sizeof text, "v%d.%d", h.major, h.minor);
    e.version = text;
    e.track = h.track;
    e.interval = h.interval;
    e.cars = h.carCount;
    // A recording rate of zero (or less) has no frequency to show.
    char rate[32];
    // The interval is turned into a rounded frequency: 40 gives 25Hz and 30 gives 33Hz.
    if (e.interval > 0)
      snprintf(rate, sizeof rate, "%.fHz", 1000.0 / e.interval);
    else
      snprintf(rate, sizeof rate, "?Hz");
    snprintf(text, sizeof text, "%s - %s - %s, %d car(s) (%s)", e.name.cstr(), e.track.cstr(), rate,
             e.cars, e.version.cstr());
    listBox->AddString(text);
    replays.count++;
  }
}

bool TrackInstalled(const char* folder) {
  RGlobalInfo* info = tvMenuGlobalInfo();
  for (int i = 0; i < info->GetTrackCount(); i++)
    if (info->GetTrack(i)->folder == folder) return true;
  return false;
}

// The replay screen's answer to a key: 1 chosen, 2 cancelled, 0 go on.
int ReplayKey(int key) {
  // Without any replay there is no entry to read, so Enter does nothing then.
  if ((key == KEY_ENTER || key == KEY_SELECT) && replays.count > 0 && replays.ini) {
    const ReplayEntry& e = replays.entries[static_cast<size_t>(replays.current)];
    // Playing needs the recorded track.
    if (!TrackInstalled(e.track.cstr())) {
      qwarn("View replay: the track '%s' of replay '%s' is not installed", e.track.cstr(),
            e.name.cstr());
      return 0;
    }
    qdbg("selected trk '%s'\n", e.name.cstr());
    // Playing a replay also replaces the stored track choice. The file name goes in as listed,
    // without its extension.
    replays.ini->SetString("race.track", e.track.cstr());
    replays.ini->SetString("replay.file", e.name.cstr());
    if (!replays.ini->Write()) qwarn("View replay: can't write the main ini");
    replays.request = true;
    return 1;
  }
  if (key == KEY_ESC) return 2;
  if (key == KEY_LEFT && replays.current >= 1) RplSelect(replays.current - 1);
  if (key == KEY_RIGHT && replays.current < replays.count - 1) RplSelect(replays.current + 1);
  return 0;
}

}  // namespace

int tvGetReplayCount() {
  return replays.count;
}

int tvGetCurrentReplay() {
  return replays.current;
}

bool tvGetReplayRequest() {
  return replays.request;
}

void tvClearReplayRequest() {
  replays.request = false;
}

bool tvSelectReplay() {
  qdbg("tvSelectReplay\n");
  // Cleared before the early return, so a screen that could not open leaves no old request behind.
  replays.request = false;
  QApp* app = QCurrentApp();
  if (!app || !tvMenuIsOpen()) return false;
  // Allocated on the first opening and reused afterwards, so the cleanup is registered together
  // with the allocation and not on each visit.
  if (!replays.entries) {
    replays.entries = std::make_unique<ReplayEntry[]>(kMaxReplays);
    app->AddCleanupProc(FreeReplayEntries);
  }
  replays.ini = tvGetMenuIni();
  tvCreateLowButtons(4);
  const QRect r(static_cast<int>(tvScalePosX(50)), static_cast<int>(tvScaleY(100)),
                static_cast<int>(tvScaleSizeX(700)), static_cast<int>(tvScaleY(420)));
  // Takes the place of the narrow box that tvCreateLowButtons made, as the replay lines need a
  // width of 700.
  listBox = std::make_unique<RListBox>(Shell(), &r, 0, tvGetMenuTexFont(0));
  lowButtons[TV_LOW_SELECT]->SetText(tvMenuText("view_replay.view", "View"));
  tvSetMenuTitle(tvMenuText("view_replay.title", "View replay"));
  RGlobalInfo* info = tvMenuGlobalInfo();
  // The tracks are not shown here, but TrackInstalled searches them when a replay is chosen.
  info->FindAllTracks();
  info->SortTracks();
  FillReplayList();
  // RplSelect leaves the index alone when the list is empty, so a value from an earlier visit has
  // to be reset here.
  replays.current = 0;
  RplSelect(0);
  // The loop's answer is not needed, because ReplayKey sets the request just when it answers 1.
  SelectionLoop([] {
    tvPaintMenuScreen(0);
    tvPaintWidgets();
    tvMenuSwap();
  }, ReplayKey, replays.current, RplSelect);
  tvDestroyLowButtons();
  return replays.request;
}
