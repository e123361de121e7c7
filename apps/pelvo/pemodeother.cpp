// Mode F7: the track's animated objects. A tab control in the right-hand column holds the
// "Groups" panel (the movable groups) and the "Creation" panel (DOF models of the track folder
// offered for creation, creating an object at the pick point, per-model presets, deleting,
// moving and turning the current object). Page Up and Page Down walk the objects, Space creates,
// Delete deletes; the 3D view outlines the current object and the text overlay names it.
#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "apps/pelvo/peditor.h"
#include "naxo/app/qapp.h"
#include "naxo/app/qbutton.h"
#include "naxo/app/qcheck.h"
#include "naxo/app/qcombo.h"
#include "naxo/app/qevent.h"
#include "naxo/app/qfiledlg.h"
#include "naxo/app/qlabel.h"
#include "naxo/app/qlistbox.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qspinner.h"
#include "naxo/app/qtabcontrol.h"
#include "naxo/app/qtextdialog.h"
#include "naxo/core/qcolor.h"
#include "naxo/core/qdebug.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qsystem.h"
#include "physics/prigidbody.h"
#include "sim/race/rmanager.h"
#include "sim/race/rmodel.h"
#include "sim/track/ranimated.h"
#include "sim/track/rmovablebodylist.h"
#include "sim/track/rtracknode.h"
#include "sim/track/rtrackvrml.h"
#include "world/worldgeodenode.h"
#include "world/worldtransformationnode.h"
#include "zq/anim/danimation.h"
#include "zq/anim/dskeleton.h"
#include "zq/anim/dskin.h"
#include "zq/anim/zqanim.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"

namespace {

// Limits both the models array in AnimState and the number of models AnimLoadModel accepts. An
// array slot and a row of the model combo share one index, so raising the limit needs no other
// change here.
constexpr int kMaxModels = 50;
// Limits how many sequence names are stored for a model. The animation count itself is kept in
// full, so a loop over the names has to stop at the smaller of the two, as AnimAnimationList does.
constexpr int kMaxAnimationNames = 20;
// 180 divided by pi. ToEuler gives radians and the fields show degrees, so a quarter turn of
// 1.5708 appears as 90.
constexpr float kRadToDeg = 57.29577951308232f;

// State shared by all functions of the mode. The object behind current is borrowed: it belongs to
// the track, so the pointer must be cleared or moved on before the object is deleted. Models are
// owned here, and slot i belongs to row i of modelList. The widgets are null before AnimBuildGUI
// and after AnimDestroyGUI, which is why many functions test them first.
struct AnimState {
  RAnimated* current = nullptr;
  // The position in the movable list from which Page Up and Page Down step. It counts from 0 and
  // means something only while current is set.
  int index = 0;
  std::unique_ptr<AnimModelInfo> models[kMaxModels];
  int modelCount = 0;
  std::unique_ptr<QTabControl> tabs;
  // Groups.
  std::unique_ptr<QButton> addGroup;
  std::unique_ptr<QCombo> groups;
  // Creation.
  std::unique_ptr<QButton> loadDof, savePreset, viewAnims, create, remove;
  std::unique_ptr<QCombo> modelList;
  std::unique_ptr<QLabel> fileLabel, bonesLabel, animLabel, posLabel, rotLabel;
  std::unique_ptr<QSpinner> pos[3], rot[3];
  // Physics.
  std::unique_ptr<QCheck> bonePhysics, freeze;
  std::unique_ptr<QCombo> boneList;
  std::unique_ptr<QButton> createShape, removeShape;
  std::unique_ptr<QLabel> physLabels[6];
  std::unique_ptr<QSpinner> shape, size[3], offset[3], shapeRot[3], inertia[3], weight;
  // Joint.
  std::unique_ptr<QLabel> jointLabels[4];
  std::unique_ptr<QCombo> jointList;
  std::unique_ptr<QSpinner> pivot[3], limits[4];
  // Bone Anim.
  std::unique_ptr<QCheck> boneAnimation;
  // Increments for one click of the spinners. AnimBuildGUI overwrites them from the settings
  // before it makes the spinners, because each spinner is given its step when it is built.
  float stepOff = 0.1f, stepRot = 0.1f, stepSize = 0.1f, stepInertia = 0.1f, stepWeight = 0.1f;
};

AnimState& State() {
  static AnimState s;
  return s;
}

// Null when no track is loaded. Callers either test the result or have already made sure that
// there is a track.
RMovableBodyList* Movables() {
  RTrackVRML* t = EditorTrack();
  return t ? t->GetMovableBodies() : nullptr;
}

// The array is static so that the returned pointer outlives the call. It is refilled each time
// because the widgets come and go with AnimBuildGUI and AnimDestroyGUI, and its entries are null
// while the panel is not built.
QWindow* const* GroupWidgets(int* n) {
  AnimState& s = State();
  static QWindow* w[2];
  w[0] = s.addGroup.get();
  w[1] = s.groups.get();
  *n = 2;
  return w;
}

QWindow* const* CreationWidgets(int* n) {
  AnimState& s = State();
  static QWindow* w[17];
  QWindow* list[17] = {s.loadDof.get(),   s.modelList.get(),  s.savePreset.get(),
                       s.fileLabel.get(), s.viewAnims.get(),  s.bonesLabel.get(),
                       s.animLabel.get(), s.create.get(),     s.remove.get(),
                       s.posLabel.get(),  s.pos[0].get(),     s.pos[1].get(),
                       s.pos[2].get(),    s.rotLabel.get(),   s.rot[0].get(),
                       s.rot[1].get(),    s.rot[2].get()};
  std::memcpy(w, list, sizeof list);
  *n = 17;
  return w;
}

// Seven single widgets, six labels and three rounds of four spinners make 25 entries, which have
// to fit into the 26 slots. A new widget of this tab must be added here as well, or it stays on
// screen when the tab changes.
QWindow* const* PhysicsWidgets(int* n) {
  AnimState& s = State();
  static QWindow* w[26];
  int k = 0;
  for (QWindow* x : {static_cast<QWindow*>(s.bonePhysics.get()), static_cast<QWindow*>(s.boneList.get()),
                     static_cast<QWindow*>(s.createShape.get()), static_cast<QWindow*>(s.removeShape.get()),
                     static_cast<QWindow*>(s.shape.get()), static_cast<QWindow*>(s.weight.get()),
                     static_cast<QWindow*>(s.freeze.get())})
    w[k++] = x;
  for (auto& l : s.physLabels) w[k++] = l.get();
  for (int i = 0; i < 3; i++) {
    w[k++] = s.size[i].get();
    w[k++] = s.offset[i].get();
    w[k++] = s.shapeRot[i].get();
    w[k++] = s.inertia[i].get();
  }
  *n = k;
  return w;
}

// Four labels, the combo, three pivot fields and four limits fill the 12 slots exactly, so one
// more widget needs a larger array.
QWindow* const* JointWidgets(int* n) {
  AnimState& s = State();
  static QWindow* w[12];
  int k = 0;
  for (auto& l : s.jointLabels) w[k++] = l.get();
  w[k++] = s.jointList.get();
  for (auto& p : s.pivot) w[k++] = p.get();
  for (auto& l : s.limits) w[k++] = l.get();
  *n = k;
  return w;
}

QWindow* const* BoneAnimWidgets(int* n) {
  static QWindow* w[1];
  w[0] = State().boneAnimation.get();
  *n = 1;
  return w;
}

// The tab number follows the order of the AddTab calls in AnimBuildGUI. For any other number n
// stays 0, so the null list is never read.
void ShowPanel(int tab, bool show) {
  int n = 0;
  QWindow* const* w = tab == 0   ? GroupWidgets(&n)
                      : tab == 1 ? CreationWidgets(&n)
                      : tab == 2 ? PhysicsWidgets(&n)
                      : tab == 3 ? JointWidgets(&n)
                      : tab == 4 ? BoneAnimWidgets(&n)
                                 : nullptr;
  for (int i = 0; i < n; i++) {
    if (!w[i]) continue;
    if (show)
      w[i]->Show();
    else
      w[i]->Hide();
  }
  // These calls come after the loop because it shows every widget of the panel. They then put back
  // what depends on the selection, such as hiding the model labels when no model is chosen or
  // disabling the joint fields.
  if (show && tab == 1) AnimShowModelInfo();
  if (show && tab == 2) AnimFillBoneList();
  if (show && tab == 3) AnimJointPanelState();
}

void TabChanged(int oldTab, int newTab, QTabControl*) {
  AnimTabChanged(oldTab, newTab);
}

// The last part of a path (after the last '/' or '\').
std::string LastPart(const char* path) {
  // The later of the two separators decides, so "a\b/crate.dof" gives "crate.dof". A string
  // without a separator comes back whole, and a null path gives an empty string.
  const char* s = path ? path : "";
  const char* a = std::strrchr(s, '/');
  const char* b = std::strrchr(s, '\\');
  const char* cut = a > b ? a : b;
  return cut ? cut + 1 : s;
}

std::string WithoutExtension(const std::string& s) {
  // Only the last dot counts: "crate.old.dof" becomes "crate.old". A string without a dot is
  // returned unchanged.
  const size_t dot = s.find_last_of('.');
  return dot == std::string::npos ? s : s.substr(0, dot);
}

// Searches by the object's address, as the index in the node list is not the index in the movable
// list. The test of o matters: a null object would otherwise match the first node whose movable is
// null. Returns -1 when nothing is found.
int FindNode(const RAnimated* o) {
  RTrackVRML* t = EditorTrack();
  for (int i = 0; t && o && i < t->GetNodeCount(); i++)
    if (t->GetNode(i)->movable == o) return i;
  return -1;
}

// The selected row serves directly as the index into models, so the combo and the array must grow
// together and in the same order. No selection or a row beyond modelCount gives null.
AnimModelInfo* SelectedModel() {
  AnimState& s = State();
  const int i = s.modelList ? s.modelList->GetSelectedItem() : -1;
  return i >= 0 && i < s.modelCount ? s.models[i].get() : nullptr;
}

// Returns the group number stored with the row, not the row itself, since groups can be listed in
// any order: rows for groups 0, 4 and 2 return 4 for row 1. Without a selection the result is -1.
int SelectedGroup() {
  AnimState& s = State();
  const int i = s.groups ? s.groups->GetSelectedItem() : -1;
  if (i < 0 || !s.groups->GetList()) return -1;
  return s.groups->GetList()->GetItemData(i);
}

void SetFieldsEnabled(bool on) {
  AnimState& s = State();
  for (int i = 0; i < 3; i++) {
    for (QSpinner* sp : {s.pos[i].get(), s.rot[i].get()}) {
      if (!sp) continue;
      if (on)
        sp->Enable();
      else
        sp->Disable();
    }
  }
}

}  // namespace

// Builds the widgets of all five tabs on the same area of the shell. They are not tied to the tab
// control, so ShowPanel has to show and hide them on each change. A call without a shell, or while
// the tabs exist, does nothing.
void AnimBuildGUI(const QRect& where) {
  AnimState& s = State();
  QShell* shell = QCurrentApp() ? QCurrentApp()->GetShell() : nullptr;
  if (!shell || s.tabs) return;
  PEditor& e = Editor();
  if (e.settings) {
    s.stepOff = e.settings->GetFloat("settings.step_off", 0.1f);
    s.stepRot = e.settings->GetFloat("settings.step_rot", 0.1f);
    s.stepSize = e.settings->GetFloat("settings.step_size", 0.1f);
    s.stepInertia = e.settings->GetFloat("settings.step_inertia", 0.1f);
    s.stepWeight = e.settings->GetFloat("settings.step_weight", 0.1f);
  }
  const QRect frame(where.x, where.y, 340, 310);
  s.tabs = std::make_unique<QTabControl>(shell, &frame);
  s.tabs->SetTabSize(60, 20);
  s.tabs->AddTab(qstring("Groups"));
  s.tabs->AddTab(qstring("Creation"));
  s.tabs->AddTab(qstring("Physics"));
  s.tabs->AddTab(qstring("Joint"));
  s.tabs->AddTab(qstring("Bone Anim."));
  s.tabs->SetChangeProc(TabChanged);
  // The frame is split into three columns of 113 pixels (340 / 3, rounded down) and rows of 30.
  // Column 1 thus starts 133 pixels from the left edge of the frame, and a combo over two columns
  // is 206 wide.
  const int cell = 340 / 3, x0 = where.x + 20, y0 = where.y + 40;
  auto at = [&](int column, int row, int width = 105, int height = 24) {
    return QRect(x0 + column * cell, y0 + row * 30, width, height);
  };
  QRect r = at(0, 0);
  s.addGroup = std::make_unique<QButton>(shell, &r, "Add Group");
  r = at(1, 0, 2 * cell - 20);
  s.groups = std::make_unique<QCombo>(shell, &r, 80, 2);

  r = at(0, 0);
  s.loadDof = std::make_unique<QButton>(shell, &r, "Load DOF");
  r = at(1, 0, 2 * cell - 20);
  s.modelList = std::make_unique<QCombo>(shell, &r, 80, 2);
  r = at(0, 1, 3 * cell - 20);
  s.savePreset = std::make_unique<QButton>(shell, &r, "Save Settings for Active dof");
  r = at(0, 2);
  s.fileLabel = std::make_unique<QLabel>(shell, &r, "");
  r = at(1, 2);
  s.viewAnims = std::make_unique<QButton>(shell, &r, "View anim's");
  r = at(0, 3);
  s.bonesLabel = std::make_unique<QLabel>(shell, &r, "Bones: No");
  r = at(1, 3, 2 * cell - 20);
  s.animLabel = std::make_unique<QLabel>(shell, &r, "Bone Animation: No");
  r = at(0, 4);
  s.create = std::make_unique<QButton>(shell, &r, "Create");
  r = at(1, 4);
  s.remove = std::make_unique<QButton>(shell, &r, "Delete");
  r = at(0, 5, 40);
  s.posLabel = std::make_unique<QLabel>(shell, &r, "Pos:");
  r = at(0, 6, 40);
  s.rotLabel = std::make_unique<QLabel>(shell, &r, "Rot:");
  for (int i = 0; i < 3; i++) {
    QRect p(x0 + 44 + i * 90, y0 + 5 * 30, 86, 24);
    s.pos[i] = std::make_unique<QSpinner>(shell, &p);
    s.pos[i]->SetMin(i == 1 ? -100000.0f : -1000000.0f);
    s.pos[i]->SetMax(0, 1000000.0f);
    s.pos[i]->SetStep(0, s.stepOff);
    QRect q(x0 + 44 + i * 90, y0 + 6 * 30, 86, 24);
    s.rot[i] = std::make_unique<QSpinner>(shell, &q);
    s.rot[i]->SetMin(-1000.0f);
    s.rot[i]->SetMax(0, 1000.0f);
    s.rot[i]->SetStep(0, s.stepRot);
  }
  // Makes a one-value spinner with its range and step. The 72 pixel width fits the spacing of 78
  // used below, which leaves 6 pixels between neighbours.
  auto spinner = [&](int x, int y, float lo, float hi, float step) {
    const QRect q(x, y, 72, 24);
    auto sp = std::make_unique<QSpinner>(shell, &q);
    sp->SetMin(lo);
    sp->SetMax(0, hi);
    sp->SetStep(0, step);
    return sp;
  };
  // Labels are 60 pixels wide from x0, and the fields beside them start at x0 + 64. A longer text
  // needs both numbers changed.
  auto label = [&](int row, const char* text) {
    const QRect q(x0, y0 + row * 30, 60, 24);
    return std::make_unique<QLabel>(shell, &q, text);
  };
  r = at(0, 0);
  s.bonePhysics = std::make_unique<QCheck>(shell, &r, "BonePhysics");
  r = at(1, 0, 2 * cell - 20);
  s.boneList = std::make_unique<QCombo>(shell, &r, 80, 2);
  r = at(0, 1);
  s.createShape = std::make_unique<QButton>(shell, &r, "Create Col. Shape");
  r = at(1, 1);
  s.removeShape = std::make_unique<QButton>(shell, &r, "Remove Col. Shape");
  const char* physNames[6] = {"Shape:", "Size:", "Offset:", "Rot:", "Inertia:", "Weight:"};
  // The labels take rows 2 to 7 in the order of physNames. The spinners below set their rows by
  // hand, so moving a label means moving its fields too.
  for (int i = 0; i < 6; i++) s.physLabels[i] = label(2 + i, physNames[i]);
  const int fx = x0 + 64;
  // The whole range 0 to 3 in steps of 1 is offered as the shape kind; AnimMakeShape cuts the
  // value to an int and compares it with the SHAPE_ constants.
  s.shape = spinner(fx, y0 + 2 * 30, 0, 3, 1);
  r = QRect(fx + 80, y0 + 2 * 30, 150, 24);
  s.freeze = std::make_unique<QCheck>(shell, &r, "Freeze initially");
  for (int i = 0; i < 3; i++) {
    s.size[i] = spinner(fx + i * 78, y0 + 3 * 30, 0, 1000, s.stepSize);
    s.offset[i] = spinner(fx + i * 78, y0 + 4 * 30, -1000, 1000, s.stepOff);
    s.shapeRot[i] = spinner(fx + i * 78, y0 + 5 * 30, -1000, 1000, s.stepRot);
    // The upper end lies one step above 1, so with the default step of 0.1 the field goes up to
    // 1.1.
    s.inertia[i] = spinner(fx + i * 78, y0 + 6 * 30, 0, s.stepInertia + 1, s.stepInertia);
  }
  s.weight = spinner(fx, y0 + 7 * 30, 0, 1000000, s.stepWeight);

  const char* jointNames[4] = {"Joint:", "Pivot:", "Lim.1:", "Lim.2:"};
  for (int i = 0; i < 4; i++) s.jointLabels[i] = label(i, jointNames[i]);
  r = QRect(fx, y0, 2 * cell, 24);
  s.jointList = std::make_unique<QCombo>(shell, &r, 80, 2);
  for (int i = 0; i < 3; i++) s.pivot[i] = spinner(fx + i * 78, y0 + 30, -100000, 100000, s.stepOff);
  // Two limits to a row: 0 and 1 stand beside "Lim.1:" in row 2, and 2 and 3 beside "Lim.2:" in
  // row 3.
  for (int i = 0; i < 4; i++)
    s.limits[i] = spinner(fx + (i % 2) * 78, y0 + (2 + i / 2) * 30, -1000, 1000, s.stepOff);
  r = at(0, 0, 200);
  s.boneAnimation = std::make_unique<QCheck>(shell, &r, "Enable Bone Animation");
  // Needs the groups combo, so it follows the building. Everything is then hidden, and stays
  // hidden until AnimShowPanels is called on entering the mode.
  AnimRebuildGroups();
  AnimHideAll();
}

// Has to run before the shell goes, since the state is a function static and would otherwise keep
// the widgets until the program ends. Clearing tabs also lets AnimBuildGUI work again.
void AnimDestroyGUI() {
  AnimState& s = State();
  s.tabs.reset();
  s.addGroup.reset();
  s.groups.reset();
  s.loadDof.reset();
  s.savePreset.reset();
  s.viewAnims.reset();
  s.create.reset();
  s.remove.reset();
  s.modelList.reset();
  s.fileLabel.reset();
  s.bonesLabel.reset();
  s.animLabel.reset();
  s.posLabel.reset();
  s.rotLabel.reset();
  for (int i = 0; i < 3; i++) {
    s.pos[i].reset();
    s.rot[i].reset();
  }
  s.bonePhysics.reset();
  s.freeze.reset();
  s.boneList.reset();
  s.createShape.reset();
  s.removeShape.reset();
  for (auto& l : s.physLabels) l.reset();
  s.shape.reset();
  s.weight.reset();
  for (int i = 0; i < 3; i++) {
    s.size[i].reset();
    s.offset[i].reset();
    s.shapeRot[i].reset();
    s.inertia[i].reset();
    s.pivot[i].reset();
  }
  for (auto& l : s.limits) l.reset();
  for (auto& l : s.jointLabels) l.reset();
  s.jointList.reset();
  s.boneAnimation.reset();
  // The offered models go together with the combo that lists them. If they stayed, a rebuilt and
  // empty combo would no longer match the array row by row.
  for (auto& m : s.models) m.reset();
  s.modelCount = 0;
  s.current = nullptr;
  s.index = 0;
}

// Drops the selection without touching the object, so it can be used when the object is already
// gone. The widgets and the offered models stay, and the fields keep their old values until the
// next AnimRefresh.
void AnimForget() {
  State().current = nullptr;
  State().index = 0;
}

void AnimModeEnter() {
  // The list ends at its null entry, so this one asks for no mode buttons at all.
  static const char* const none[] = {nullptr};
  SetModeButtons(none);
  AnimShowPanels();
}

void AnimShowPanels() {
  AnimState& s = State();
  // All panels are hidden first because any of them may still be showing. That is also why -1 is
  // passed as the old tab below: nothing is left to hide.
  AnimHideAll();
  if (!s.tabs) return;
  s.tabs->Show();
  AnimTabChanged(-1, s.tabs->GetCurrentTab());
}

void AnimHideAll() {
  AnimState& s = State();
  if (s.tabs) s.tabs->Hide();
  for (int tab = 0; tab < 5; tab++) ShowPanel(tab, false);
}

// A negative number means no tab on that side, so the same function serves both a real change and
// the first showing of a panel.
void AnimTabChanged(int oldTab, int newTab) {
  if (oldTab >= 0) ShowPanel(oldTab, false);
  if (newTab >= 0) ShowPanel(newTab, true);
}

// Returns whether the key was used. Keys other than the four handled here go to
// AnimSpinnerChanged, so a value typed into a field takes effect at once, while keys in any other
// window are reported as unused.
bool AnimModeKey(int key, QWindow* window) {
  switch (key) {
    case 0x20:
      AnimCreate();
      return true;
    case 0x21:
      AnimSelectPrevious();
      AnimRefresh();
      return true;
    case 0x22:
      AnimSelectNext();
      AnimRefresh();
      return true;
    case 0x2E:
      AnimDeleteCurrent();
      return true;
    default:
      return AnimSpinnerChanged(window);
  }
}

bool AnimModeButton(QWindow* w) {
  AnimState& s = State();
  // The null test has to come first: while the panel is not built its pointers are null too, and a
  // null window would match the first of them and count as a press of "Add Group".
  if (!w) return false;
  if (w == s.addGroup.get()) {
    AnimAddGroupButton();
    return true;
  }
  if (w == s.loadDof.get()) {
    char path[1024] = "";
    if (QFileDlg("Import DOF model...", Editor().settings, "modseldof", path, sizeof path))
      AnimLoadModel(path);
    return true;
  }
  if (w == s.modelList.get()) {
    AnimShowModelInfo();
    return true;
  }
  if (w == s.viewAnims.get()) {
    AnimViewAnimations();
    return true;
  }
  if (w == s.create.get()) {
    AnimCreate();
    return true;
  }
  if (w == s.remove.get()) {
    AnimDeleteCurrent();
    return true;
  }
  if (w == s.savePreset.get()) {
    AnimSavePreset();
    return true;
  }
  if (w == s.bonePhysics.get()) {
    AnimToggleBonePhysics();
    return true;
  }
  // Choosing another bone changes which body AnimCurrentBody returns, so the physics fields have
  // to be filled again.
  if (w == s.boneList.get()) {
    AnimRefresh();
    return true;
  }
  if (w == s.createShape.get()) {
    AnimCreateShape();
    return true;
  }
  if (w == s.removeShape.get()) {
    AnimRemoveShape();
    return true;
  }
  if (w == s.freeze.get()) {
    AnimApplyFreeze();
    return true;
  }
  if (w == s.jointList.get()) {
    AnimJointChanged();
    return true;
  }
  if (w == s.boneAnimation.get()) {
    AnimToggleBoneAnimation();
    return true;
  }
  return AnimSpinnerChanged(w);
}

// Finds the group of fields that the window belongs to and applies the whole group, as the apply
// functions read all of their fields again. Inertia and weight share AnimApplyMass, pivot and
// limits share AnimApplyJoint. Returns false for a window that is none of these spinners.
bool AnimSpinnerChanged(QWindow* w) {
  AnimState& s = State();
  if (!w) return false;
  for (int i = 0; i < 3; i++) {
    if (w == s.pos[i].get()) {
      AnimApplyPosition();
      return true;
    }
    if (w == s.rot[i].get()) {
      AnimApplyRotation();
      return true;
    }
    if (w == s.size[i].get() || w == s.offset[i].get() || w == s.shapeRot[i].get()) {
      AnimApplyShape();
      return true;
    }
    if (w == s.inertia[i].get() || w == s.pivot[i].get()) {
      if (w == s.inertia[i].get())
        AnimApplyMass();
      else
        AnimApplyJoint();
      return true;
    }
  }
  if (w == s.shape.get()) {
    AnimShapeTypeChanged();
    return true;
  }
  if (w == s.weight.get()) {
    AnimApplyMass();
    return true;
  }
  for (auto& l : s.limits)
    if (w == l.get()) {
      AnimApplyJoint();
      return true;
    }
  return false;
}

// Stops at the last object instead of wrapping round. With nothing selected it takes object 0, so
// the first press does not skip it. The panels are not updated here; the caller follows with
// AnimRefresh.
void AnimSelectNext() {
  AnimState& s = State();
  RMovableBodyList* list = Movables();
  if (!list || list->GetCount() < 1) return;
  if (!s.current) {
    s.current = list->Get(0);
    s.index = 0;
  } else if (s.index < list->GetCount() - 1) {
    s.current = list->Get(++s.index);
  }
}

void AnimSelectPrevious() {
  AnimState& s = State();
  RMovableBodyList* list = Movables();
  if (!list || list->GetCount() < 1) return;
  if (!s.current) {
    // With no selection yet, both directions start at the first object.
    AnimSelectNext();
  } else if (s.index >= 1) {
    s.current = list->Get(--s.index);
  }
}

RAnimated* AnimCurrent() {
  return State().current;
}

int AnimCurrentIndex() {
  return State().index;
}

void AnimDeleteCurrent() {
  AnimState& s = State();
  if (!s.current) return;
  if (EditorConfirm("Are uou sure?", "Are you sure you want to delete this animatable?") != 1)
    return;
  // Looked up before the removal, as the object's address is all that links it to its node.
  const int node = FindNode(s.current);
  RTrackVRML* track = EditorTrack();
  if (node < 0 || !track) return;
  // Mode F4 keeps its selection by node index: the node going (or any node before it) would
  // leave it naming another node or none at all, which the next mode change touches.
  PEditor& e = Editor();
  if (e.selectedNode >= node) e.selectedNode = -1;
  // Removing the node also takes the object out of the movable list (and deletes it).
  track->RemoveNode(node);
  // The pointer is dead by now and has to be cleared before anything reads it. Page Down then
  // selects object 0, Page Up leaves it there, and both refresh the panels. When the list is
  // empty, current stays null and the refresh clears the fields.
  s.current = nullptr;
  AnimModeKey(0x22, nullptr);
  AnimModeKey(0x21, nullptr);
}

// Adds a group once; returns false when it is already listed or the combo does not exist. The text
// counts from 1 and the stored number from 0, so group 0 reads "Group 1". Callers that add groups
// by themselves pass quiet to avoid a message box.
bool AnimAddGroup(int group, bool quiet) {
  AnimState& s = State();
  if (!s.groups || !s.groups->GetList()) return false;
  QListBox* items = s.groups->GetList();
  for (int i = 0; i < items->GetCount(); i++)
    if (items->GetItemData(i) == group) return false;
  char text[64];
  std::snprintf(text, sizeof text, "Group %d", group + 1);
  if (!s.groups->AddString(text)) return false;
  // The new row is taken to be the last one, which holds as long as the list appends. A sorted
  // list would attach the number to the wrong row.
  items->SetItemData(items->GetCount() - 1, group);
  if (!quiet) {
    char message[80];
    std::snprintf(message, sizeof message, "Group %d added.", group + 1);
    EditorMessage("Done", message);
  }
  s.groups->SetText(text);
  return true;
}

void AnimAddGroupButton() {
  AnimState& s = State();
  // Starts at the number of rows and goes up until a number is free. With groups 0, 1 and 3 listed
  // it tries 3, finds it taken and adds 4. AnimAddGroup also fails when there is no combo, so the
  // bound of 100 is what ends the loop then.
  int n = s.groups && s.groups->GetList() ? s.groups->GetList()->GetCount() : 0;
  while (!AnimAddGroup(n, false) && n < 100) n++;
}

void AnimRebuildGroups() {
  AnimState& s = State();
  if (!s.groups) return;
  s.groups->Clear();
  // Group 0 is listed even on a track without objects, so there is something to choose. Groups
  // shared by several objects appear once, because AnimAddGroup refuses repeats.
  AnimAddGroup(0, true);
  RMovableBodyList* list = Movables();
  for (int i = 0; list && i < list->GetCount(); i++) AnimAddGroup(list->Get(i)->group, true);
  // Each added group puts its own text into the box, so the first row has to be selected again at
  // the end.
  s.groups->Select(0);
}

void AnimShowTransform(const DVector3& p, const DQuat& q) {
  AnimState& s = State();
  DVector3 euler;
  q.ToEuler(euler);
  const float pv[3] = {p.x, p.y, p.z}, rv[3] = {euler.x * kRadToDeg, euler.y * kRadToDeg,
                                                 euler.z * kRadToDeg};
  for (int i = 0; i < 3; i++) {
    if (s.pos[i]) s.pos[i]->SetValue(0, pv[i]);
    if (s.rot[i]) s.rot[i]->SetValue(0, rv[i]);
  }
}

// Brings all panels in line with the current object, or clears them when there is none. It reads
// from the object and writes to the widgets, so a change made in a field must be applied to the
// object before this runs or it is lost.
void AnimRefresh() {
  AnimState& s = State();
  RAnimated* o = s.current;
  if (o) {
    SetFieldsEnabled(true);
    AnimShowTransform(o->position, o->rotation);
    // The object may carry a group that is not listed yet, and SelectByData needs a row to find.
    AnimAddGroup(o->group, true);
    if (s.groups) s.groups->SelectByData(o->group);
    const int type = o->GetType();
    if (type == RAnimated::TYPE_PHYBONE && s.bonePhysics && !s.bonePhysics->GetState()) {
      // AnimFillBoneList fills the list only when this box is ticked, and leaves a list alone that
      // is enabled and has rows. Ticking the box and then clearing and disabling the list makes
      // sure that the bones of this object are read.
      s.bonePhysics->SetState(true);
      if (s.boneList) {
        s.boneList->Clear();
        s.boneList->Disable();
      }
      AnimFillBoneList();
    }
    // For a boned object the body depends on the text in the bone list, which is why the list is
    // filled above. A bone without a body gives null, and the physics fields are cleared and
    // locked.
    PRigidBody* b = type == RAnimated::TYPE_PHY || type == RAnimated::TYPE_PHYBONE
                        ? AnimCurrentBody()
                        : nullptr;
    if (b) {
      AnimPhysicsEnable();
      AnimShowBody(b);
    } else {
      AnimPhysicsClear();
    }
    if (s.bonePhysics) s.bonePhysics->SetState(type == RAnimated::TYPE_PHYBONE);
    if (s.boneAnimation) s.boneAnimation->SetState(type == RAnimated::TYPE_ANIBONE);
  } else {
    AnimShowTransform(DVector3(0, 0, 0), DQuat());
    SetFieldsEnabled(false);
    AnimPhysicsClear();
    if (s.boneAnimation) s.boneAnimation->SetState(false);
    if (s.groups) s.groups->SelectByData(0);
  }
}

void AnimShowBody(PRigidBody* b) {
  AnimState& s = State();
  // The shape field stands for the whole panel: AnimBuildGUI makes all these widgets in one go and
  // AnimDestroyGUI drops them together, so the others need no test of their own.
  if (!b || !s.shape) return;
  DVector3 euler;
  b->shapeRotation.ToEuler(euler);
  const float sizes[3] = {b->size.x, b->size.y, b->size.z};
  const float offsets[3] = {b->shapeOffset.x, b->shapeOffset.y, b->shapeOffset.z};
  const float turns[3] = {euler.x * kRadToDeg, euler.y * kRadToDeg, euler.z * kRadToDeg};
  for (int i = 0; i < 3; i++) {
    s.size[i]->SetValue(0, sizes[i]);
    s.offset[i]->SetValue(0, offsets[i]);
    s.shapeRot[i]->SetValue(0, turns[i]);
    s.inertia[i]->SetValue(0, b->inertia[i]);
  }
  s.weight->SetValue(0, b->mass);
  s.shape->SetValue(0, float(b->shape));
  s.freeze->SetState(b->freeze != 0);
  // Filling the list selects "None", so the real parent has to be selected afterwards. The enabled
  // state of the pivot and limit fields depends on that selection and therefore comes last.
  AnimFillJointList();
  if (b->joint || b->jointParentId >= 0) {
    s.jointList->SelectByData(b->jointParentId);
    const float p[3] = {b->jointPivot.x, b->jointPivot.y, b->jointPivot.z};
    for (int i = 0; i < 3; i++) s.pivot[i]->SetValue(0, p[i]);
    for (int i = 0; i < 4; i++) s.limits[i]->SetValue(0, b->jointLimits[i]);
  }
  AnimJointPanelState();
}

void AnimPhysicsEnable() {
  AnimState& s = State();
  for (int i = 0; i < 3; i++)
    for (QSpinner* sp : {s.size[i].get(), s.offset[i].get(), s.shapeRot[i].get(), s.inertia[i].get()})
      if (sp) sp->Enable();
  for (QWindow* w : {static_cast<QWindow*>(s.weight.get()), static_cast<QWindow*>(s.shape.get()),
                     static_cast<QWindow*>(s.freeze.get()), static_cast<QWindow*>(s.bonePhysics.get()),
                     static_cast<QWindow*>(s.jointList.get())})
    if (w) w->Enable();
  AnimFillBoneList();
  AnimJointPanelState();
}

// Sets the fields to zero and locks them, so that no values of the previous body stay visible. The
// BonePhysics box is left out on purpose of use: it must stay clickable on an object that has no
// body yet.
void AnimPhysicsClear() {
  AnimState& s = State();
  for (int i = 0; i < 3; i++)
    for (QSpinner* sp : {s.size[i].get(), s.offset[i].get(), s.shapeRot[i].get(), s.inertia[i].get()})
      if (sp) {
        sp->SetValue(0, 0);
        sp->Disable();
      }
  for (QSpinner* sp : {s.weight.get(), s.shape.get()})
    if (sp) {
      sp->SetValue(0, 0);
      sp->Disable();
    }
  if (s.freeze) {
    s.freeze->SetState(false);
    s.freeze->Disable();
  }
  if (s.jointList) {
    s.jointList->Select(0);
    s.jointList->Disable();
  }
  for (auto& p : s.pivot)
    if (p) {
      p->SetValue(0, 0);
      p->Disable();
    }
  for (auto& l : s.limits)
    if (l) {
      l->SetValue(0, 0);
      l->Disable();
    }
}

// Swaps the current object for one of another type. It owns fresh from the call on and deletes it
// when the swap is impossible. A caller that still uses its pointer afterwards must therefore
// check first that the object has both a node and a list entry.
void AnimReplaceObject(RAnimated* fresh) {
  AnimState& s = State();
  RMovableBodyList* list = Movables();
  const int node = FindNode(s.current);
  const int entry = list ? list->Find(s.current) : -1;
  if (!fresh || node < 0 || entry < 0) {
    delete fresh;
    return;
  }
  // The new object takes over the state while the old one still exists. Node, list and current
  // must all change together, because each of them holds its own pointer. The list entry keeps its
  // position, so index stays right.
  fresh->TakeOver(s.current);
  fresh->UpdateMatrix();
  EditorTrack()->GetNode(node)->movable = fresh;
  list->Replace(entry, fresh);
  s.current = fresh;
}

// --- Creation ---

bool AnimLoadModel(const char* path) {
  AnimState& s = State();
  RTrackVRML* track = EditorTrack();
  if (!track) return false;
  if (!path || !std::strstr(path, ".dof")) {
    EditorMessage("Error", "Only .dof files allowed");
    return false;
  }
  // Only the base name of the chosen file is used. The model is looked for in the track folder, so
  // a file picked elsewhere passes only if one of the same name lies in that folder.
  const std::string name = WithoutExtension(LastPart(path));
  const std::string full = std::string(track->GetFolder().cstr()) + "/" + name + ".dof";
  if (!QFileExists(full.c_str())) {
    EditorMessage("Error", "Models should be placed in track directory");
    return false;
  }
  if (s.modelCount >= kMaxModels) {
    char text[100];
    std::snprintf(text, sizeof text, "At most %d models can be offered.", kMaxModels);
    EditorMessage("Error", text);
    return false;
  }
  auto info = std::make_unique<AnimModelInfo>();
  info->path = full.c_str();
  {
    DGeode geode(name.c_str());
    QFile f(full.c_str(), QFile::READ);
    if (f.IsOpen()) geode.ImportDOF(&f);
    // The animation data lives only within this block. What the panel needs later, a flag, a count
    // and some names, is put into info before the block ends.
    DAnimObject anim;
    const std::string animPath = WithoutExtension(full) + ".anim";
    if (QFileExists(animPath.c_str()) && zqLoadAnim(animPath.c_str(), &anim)) {
      // Bones count only when both a skeleton with a root and a skin with entries are there.
      // Sequences are read only in that case, so a file with animation but no skin is shown as
      // having neither.
      info->hasBones = anim.skeleton && anim.skeleton->GetRoot() && anim.skin &&
                       anim.skin->GetCount() > 0;
      if (info->hasBones && anim.animation) {
        info->animationCount = anim.animation->GetSequenceCount();
        for (int i = 0; i < info->animationCount && i < kMaxAnimationNames; i++)
          info->animationNames[i] = anim.animation->GetSequence(i)->GetName();
      }
    }
  }
  qlog("F7: model %s offered", full.c_str());
  // The array slot and the combo row are added one after the other to keep their indices equal.
  // Nothing may return between the two.
  s.models[s.modelCount++] = std::move(info);
  if (s.modelList) {
    s.modelList->AddString(name.c_str());
    s.modelList->SelectText(qstring(name.c_str()));
  }
  AnimShowModelInfo();
  return true;
}

const AnimModelInfo* AnimSelectedModel() {
  return SelectedModel();
}

void AnimShowModelInfo() {
  AnimState& s = State();
  const AnimModelInfo* m = SelectedModel();
  // Texts are always updated, but widgets are shown only while the Creation tab is open. Without
  // this test, loading a model could make the labels appear over another panel.
  const bool visible = s.tabs && s.tabs->IsVisible() && s.tabs->GetCurrentTab() == 1;
  QWindow* info[4] = {s.fileLabel.get(), s.bonesLabel.get(), s.animLabel.get(),
                      s.viewAnims.get()};
  if (!m) {
    for (QWindow* w : info)
      if (w) w->Hide();
    return;
  }
  if (s.fileLabel) s.fileLabel->SetText(LastPart(m->path.cstr()).c_str());
  if (s.bonesLabel) s.bonesLabel->SetText(m->hasBones ? "Bones: Yes" : "Bones: No");
  if (s.animLabel)
    s.animLabel->SetText(m->animationCount > 0 ? "Bone Animation: Yes" : "Bone Animation: No");
  if (!visible) return;
  for (int i = 0; i < 3; i++)
    if (info[i]) info[i]->Show();
  if (s.viewAnims) {
    if (m->animationCount > 0)
      s.viewAnims->Show();
    else
      s.viewAnims->Hide();
  }
}

// Joins the stored names with a line break after every fifth one. Seven names give five on the
// first line and two on the second, with no comma after the last. Nameless sequences appear as
// NONAME, and names beyond the stored 20 are left out.
std::string AnimAnimationList(const AnimModelInfo& m) {
  std::string text;
  const int n = m.animationCount < kMaxAnimationNames ? m.animationCount : kMaxAnimationNames;
  for (int i = 0; i < n; i++) {
    text += m.animationNames[i].IsEmpty() ? "NONAME" : m.animationNames[i].cstr();
    if (i + 1 < n) text += i % 5 == 4 ? ",\n" : ", ";
  }
  return text;
}

void AnimViewAnimations() {
  const AnimModelInfo* m = SelectedModel();
  if (!m || m->animationCount <= 0) return;
  EditorMessage("Animations", AnimAnimationList(*m).c_str());
}

// Builds the preset's file name from track and model: "crate.dof" on the track "tracks/alpha"
// gives "dofpresets/alpha~crate.ini". A null or empty name falls back on the current object's
// name.
std::string AnimPresetPath(const char* name) {
  std::string n = name ? name : "";
  AnimState& s = State();
  if (n.empty() && s.current) n = s.current->name.cstr();
  const std::string track = LastPart(Editor().trackName.c_str());
  return WithoutExtension("dofpresets/" + track + "~" + LastPart(n.c_str())) + ".ini";
}

// Places the selected model at the pick point. The object is always loaded through a settings
// tree, either the model's preset or one filled with defaults, so both cases run through the same
// loader. It then gets a node, is lowered or raised to the ground, and becomes the current object.
void AnimCreate() {
  AnimState& s = State();
  const AnimModelInfo* m = SelectedModel();
  RTrackVRML* track = EditorTrack();
  if (!m || !track) return;
  const std::string file = LastPart(m->path.cstr());
  const std::string base = WithoutExtension(file);
  const std::string preset = AnimPresetPath(file.c_str());
  const std::string prefix = "objects." + base;
  const DVector3 at = Editor().pickStart;
  const bool fromPreset = QFileExists(preset.c_str());
  QInfo settings(fromPreset ? preset.c_str() : "temp_pelvo.ini", QInfo::QUIET);
  auto key = [&](const char* word) { return prefix + "." + word; };
  // Defaults for a model without a preset: a rotation of 0, 0, 0, 1, which is no turn, and type 0.
  // With a preset these values come from its file.
  if (!fromPreset) {
    settings.SetString(key("file").c_str(), file.c_str());
    settings.SetFloat(key("rot_dyn.x").c_str(), 0);
    settings.SetFloat(key("rot_dyn.y").c_str(), 0);
    settings.SetFloat(key("rot_dyn.z").c_str(), 0);
    settings.SetFloat(key("rot_dyn.w").c_str(), 1);
    // Whole numbers as whole numbers: the readers take these two as an int and a bool.
    settings.SetInt(key("trans_movable_to_zero").c_str(), 0);
    settings.SetInt(key("type").c_str(), 0);
  }
  // Written in both cases, so a position stored in a preset is replaced by the pick point and only
  // its other settings are used.
  settings.SetFloat(key("offset_dyn.x").c_str(), at.x);
  settings.SetFloat(key("offset_dyn.y").c_str(), at.y);
  settings.SetFloat(key("offset_dyn.z").c_str(), at.z);
  RAnimated* object = track->LoadMovableBody(qstring(prefix.c_str()), &settings);
  if (!object) {
    EditorConfirm("Error", ("Can't load model (" + file + ").").c_str());
    return;
  }
  auto node = std::make_unique<RTrackNode>();
  // The node names the object's group in geometry.ini, so it is the file's base name: a dot
  // would make the writer's key a path of two levels.
  node->name = base.c_str();
  node->file = file.c_str();
  node->flags = RTrackNode::FLAG_MOVABLE;
  node->movable = object;
  WorldGeodeNode* geode = object->model ? object->model->GetGeodeNode() : nullptr;
  if (geode) {
    geode->UpdateBounds();
    if (DGeode* g = geode->GetGeode()) {
      const DBox box = g->GetBoundingBox();
      node->radius = box.GetRadius();
      // On the ground at the pick point: the model's lowest point on the pick line's start. The
      // bodies (loaded at the pick point) move up or down with it.
      const float dy = at.y - box.min.y - object->position.y;
      object->position.y += dy;
      RMovableIterator bodies(object);
      while (PRigidBody* b = bodies.Next(1)) {
        // The rest position is moved first and then used as the actual one, so the two agree from
        // the start.
        b->restPosition.y += dy;
        b->SetPosition(b->restPosition);
      }
    }
  }
  // The height has just changed, so the matrix has to be computed again before it is applied.
  object->UpdateMatrix();
  object->ApplyMatrix();
  if (!track->AddNodes(std::move(node))) {
    delete object;
    return;
  }
  object->group = SelectedGroup();
  s.current = object;
  qlog("F7: %s created at %.2f %.2f %.2f", file.c_str(), double(object->position.x),
       double(object->position.y), double(object->position.z));
  // All bodies get their ids before the second pass links the joints, so no body is linked while a
  // later one still changes its number.
  AnimAssignBodyIds(object);
  RMovableIterator bodies(object);
  while (PRigidBody* b = bodies.Next(1)) Movables()->LinkJoint(b);
  AnimRefresh();
}

void AnimAssignBodyIds(RAnimated* object) {
  RMovableIterator own(object);
  while (PRigidBody* b = own.Next(1)) {
    // The body's own old id is removed first so that it does not count as taken. Ids are given one
    // at a time and each search sees the previous ones: with 0, 1 and 3 in use elsewhere, two
    // bodies get 2 and 4. This works only once the object is in the movable list, as AnimFindBody
    // looks nowhere else.
    b->uniqueId = -1;
    b->uniqueId = AnimFreeBodyId();
  }
}

bool AnimSavePreset() {
  AnimState& s = State();
  if (!s.current) return false;
  const std::string path = AnimPresetPath("");
  QMakeDir("dofpresets");
  QInfo settings(path.c_str(), QInfo::QUIET);
  RTrackVRML::SaveMovableBody(s.current, qstring(("objects." + std::string(s.current->name.cstr())).c_str()),
                              &settings);
  return settings.Write();
}

// Reads all three fields, whichever was changed. For an object with a single body, that body is
// moved too, along with its rest position, or body and model would stand in different places.
void AnimApplyPosition() {
  AnimState& s = State();
  RAnimated* o = s.current;
  if (!o) return;
  o->position = DVector3(s.pos[0]->GetValue(0), s.pos[1]->GetValue(0), s.pos[2]->GetValue(0));
  o->UpdateMatrix();
  o->ApplyMatrix();
  if (o->GetType() == RAnimated::TYPE_PHY) {
    if (PRigidBody* b = static_cast<RAnimatedPhy*>(o)->body) {
      b->SetPosition(o->position);
      b->restPosition = o->position;
    }
  }
}

void AnimApplyRotation() {
  AnimState& s = State();
  RAnimated* o = s.current;
  if (!o) return;
  DQuat q;
  q.FromEuler(s.rot[0]->GetValue(0), s.rot[1]->GetValue(0), s.rot[2]->GetValue(0));
  o->rotation = q;
  o->UpdateMatrix();
  o->ApplyMatrix();
  if (o->GetType() == RAnimated::TYPE_PHY) {
    if (PRigidBody* b = static_cast<RAnimatedPhy*>(o)->body) {
      // As with the position, both the actual and the rest rotation are set so that they do not
      // differ.
      b->SetRotation(q);
      b->restRotation = q;
    }
  }
  AnimRefresh();
}

// --- Overlays ---

void AnimPaint() {
  AnimState& s = State();
  RAnimated* o = s.current;
  if (!o) return;
  o->PaintDebug(nullptr);
  if (o->GetType() == RAnimated::TYPE_PHY) {
    const QColor red(255, 0, 0, 255);
    RPaintBodyOutline(static_cast<RAnimatedPhy*>(o)->body, &red);
  }
  DGeode* g = o->model && o->model->GetGeodeNode() ? o->model->GetGeodeNode()->GetGeode() : nullptr;
  if (!g) return;
  const DBox box = g->GetBoundingBox();
  // Elements 12 to 14 of the matrix hold the translation. Only this part is added, so the box
  // follows the object's place but keeps its edges along the world axes.
  const DVector3 t(o->matrix.m[12], o->matrix.m[13], o->matrix.m[14]);
  const DVector3 a = box.min + t, b = box.max + t;
  // Saves the switches, the line stipple and the colour changed below, so the drawing that follows
  // is not affected. The returns above all come before this call, which keeps push and pop in
  // pairs.
  glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glEnable(GL_LINE_STIPPLE);
  // The two stipple patterns are complements: where the black pass leaves a gap, the white pass
  // draws. The outline is therefore visible on both light and dark ground.
  for (int pass = 0; pass < 2; pass++) {
    glLineStipple(1, pass == 0 ? 0x0F0F : 0xF0F0);
    glColor3f(pass == 0 ? 0 : 1, pass == 0 ? 0 : 1, pass == 0 ? 0 : 1);
    glBegin(GL_LINES);
    const float xs[2] = {a.x, b.x}, ys[2] = {a.y, b.y}, zs[2] = {a.z, b.z};
    // Each of the four rounds draws one edge along x, one along y and one along z, which gives the
    // 12 edges of the box.
    for (int i = 0; i < 2; i++)
      for (int j = 0; j < 2; j++) {
        glVertex3f(xs[0], ys[i], zs[j]);
        glVertex3f(xs[1], ys[i], zs[j]);
        glVertex3f(xs[i], ys[0], zs[j]);
        glVertex3f(xs[i], ys[1], zs[j]);
        glVertex3f(xs[i], ys[j], zs[0]);
        glVertex3f(xs[i], ys[j], zs[1]);
      }
    glEnd();
  }
  glPopAttrib();
}

void AnimStatusLines() {
  AnimState& s = State();
  RMovableBodyList* list = Movables();
  char line[100];
  // The index counts from 0 and is shown from 1, so the first of five objects reads "1 out of 5".
  if (s.current) {
    std::snprintf(line, sizeof line, "Current movable: %d out of %d", s.index + 1,
                  list ? list->GetCount() : 0);
    OverlayLine(line);
    std::snprintf(line, sizeof line, "Movable group: %d", s.current->group);
    OverlayLine(line);
  } else {
    OverlayLine("Current movable: NONE");
  }
}

// --- Physics, Joint and Bone Anim. ---

namespace {

void Enable(QWindow* w, bool on) {
  if (!w) return;
  if (on)
    w->Enable();
  else
    w->Disable();
}

DGeode* ModelGeode(const RAnimated* o) {
  return o && o->model && o->model->GetGeodeNode() ? o->model->GetGeodeNode()->GetGeode()
                                                   : nullptr;
}

PNewtonWorld* World() {
  return Editor().manager ? Editor().manager->GetPhysicsWorld() : nullptr;
}

// The skeleton back in the pose it was bound in.
void RestPose(DSkeleton* skeleton) {
  if (!skeleton) return;
  // The animated part of each bone is cleared before the skeleton is computed again, and the
  // palette comes last because it is made from the result. Code that reads a bone's world matrix
  // for a body calls this first.
  skeleton->Walk([](DBone* b) { b->animated.SetIdentity(); });
  skeleton->Animate(nullptr);
  skeleton->UpdatePalette();
}

// The model's .anim parts when the file beside the model's DOF exists and holds them.
DAnimObject* ModelAnimation(const RAnimated* o) {
  RTrackVRML* track = EditorTrack();
  if (!track || !o || !o->model) return nullptr;
  const std::string anim = std::string(track->GetFolder().cstr()) + "/" +
                           WithoutExtension(LastPart(o->model->GetFileName().cstr())) + ".anim";
  if (!QFileExists(anim.c_str())) return nullptr;
  DAnimObject* a = o->model->GetAnimation();
  return a->skeleton && a->skeleton->GetRoot() && a->skin ? a : nullptr;
}

// Takes position and rotation out of a matrix and sets them as both the actual and the rest pose
// of the body.
void SetBodyPose(PRigidBody* b, const DMatrix4& w) {
  DQuat q;
  w.ToQuat(q);
  const DVector3 p(w.m[12], w.m[13], w.m[14]);
  b->SetPosition(p);
  b->SetRotation(q);
  b->restPosition = p;
  b->restRotation = q;
}

}  // namespace

// The body that the Physics and Joint tabs work on. A plain physics object has one; a boned object
// has one per bone at most, found by the name in the bone list. Null is a normal result and means
// that the chosen bone or object has no shape yet.
PRigidBody* AnimCurrentBody() {
  AnimState& s = State();
  RAnimated* o = s.current;
  if (!o) return nullptr;
  if (o->GetType() == RAnimated::TYPE_PHY) return static_cast<RAnimatedPhy*>(o)->body;
  if (o->GetType() == RAnimated::TYPE_PHYBONE && s.boneList)
    return static_cast<RAnimatedPhyBone*>(o)->FindBoneBody(s.boneList->GetText());
  return nullptr;
}

void AnimFillBoneList() {
  AnimState& s = State();
  if (!s.boneList) return;
  RAnimated* o = s.current;
  if (s.bonePhysics && s.bonePhysics->GetState() && o && o->GetType() == RAnimated::TYPE_PHYBONE) {
    // A filled list is left alone, because refilling selects the first bone. AnimRefresh comes
    // through here after each choice of a bone, and without this line the choice would jump back
    // to the top.
    if (s.boneList->IsEnabled() && s.boneList->GetList()->GetCount() > 0) return;
    s.boneList->Enable();
    s.boneList->Clear();
    if (DSkeleton* sk = static_cast<RAnimatedPhyBone*>(o)->skeleton)
      sk->Walk([&](DBone* b) { s.boneList->AddString(b->GetName().cstr()); });
    s.boneList->Select(0);
    return;
  }
  s.boneList->Clear();
  s.boneList->SetText("");
  s.boneList->Disable();
}

// The box already shows the wanted state when this runs. Ticking turns a plain object into a boned
// one, and unticking turns it back, which also gives up the bodies of its bones. An object of
// another type is refused, so its shape or bone animation has to be switched off first.
void AnimToggleBonePhysics() {
  AnimState& s = State();
  RAnimated* o = s.current;
  if (!EditorTrack() || !s.bonePhysics) return;
  const bool on = s.bonePhysics->GetState();
  // AnimReplaceObject deletes the new object if the old one has no node or list entry. Checking
  // this beforehand keeps the pointers used after the swap valid.
  const bool placed = o && FindNode(o) >= 0 && Movables()->Find(o) >= 0;
  if (!on && placed) {
    if (o->GetType() == RAnimated::TYPE_PHYBONE) {
      o->Reset();
      AnimReplaceObject(new RAnimatedVoid(qstring()));
      AnimFillBoneList();
      AnimJointPanelState();
    }
    return;
  }
  DAnimObject* anim = on && placed && o->GetType() == RAnimated::TYPE_VOID ? ModelAnimation(o)
                                                                          : nullptr;
  if (!anim) {
    s.bonePhysics->SetState(false);
    EditorMessage("Error", "Failed to load bones and animation for this mesh.");
    AnimRefresh();
    return;
  }
  auto* bones = new RAnimatedPhyBone(qstring());
  // Skeleton and skin are borrowed from the model's animation data, so that data has to live as
  // long as this object.
  bones->skeleton = anim->skeleton.get();
  bones->skin = anim->skin.get();
  RestPose(bones->skeleton);
  AnimReplaceObject(bones);
  AnimFillBoneList();
  AnimJointPanelState();
}

// Gives the current body a new shape of the kind in the shape field. A null or zero size means the
// size of the model's bounding box, or 1 by 1 by 1 without a model, and a null offset means none.
// Pass refresh as false when the values come from the fields themselves, so they are not rewritten
// during editing.
void AnimMakeShape(const DVector3* size, const DMatrix4* offset, bool refresh) {
  AnimState& s = State();
  RAnimated* o = s.current;
  PRigidBody* b = AnimCurrentBody();
  if (!o || !b) return;
  const int kind = s.shape ? int(s.shape->GetValue(0)) : 0;
  // A hull is made from the whole model, which does not suit a single bone, so the bone's present
  // shape is kept.
  if (kind == PRigidBody::SHAPE_HULL && o->GetType() == RAnimated::TYPE_PHYBONE) return;
  DGeode* g = ModelGeode(o);
  DVector3 extent(1, 1, 1);
  if (size && size->SquaredLength() > 0) {
    extent = *size;
  } else if (g) {
    const DBox box = g->GetBoundingBox();
    extent = box.max - box.min;
  }
  const DMatrix4 identity;
  const float* m = (offset ? *offset : identity).m;
  if (kind == PRigidBody::SHAPE_SPHERE) {
    b->CreateSphere(extent, m);
  } else if (kind == PRigidBody::SHAPE_HULL && g && g->GetGeobCount() > 0) {
    const DGeob* geob = g->GetGeob(0);
    b->CreateConvexHull(o->model->GetFileName().cstr(), g->GetGeobCount(), geob->GetVertexCount(),
                        geob->GetVertices(), m);
  } else {
    b->CreateBox(extent, m);
  }
  if (refresh) AnimRefresh();
}

void AnimCreateShape() {
  AnimState& s = State();
  RAnimated* o = s.current;
  PNewtonWorld* world = World();
  if (!o || !world) return;
  PRigidBody* made = nullptr;
  if (o->GetType() == RAnimated::TYPE_VOID) {
    // The swap below must not fail: it would delete phy, which is still used afterwards.
    if (FindNode(o) < 0 || Movables()->Find(o) < 0) return;
    auto* body = new PRigidBody(world);
    auto* phy = new RAnimatedPhy(qstring());
    phy->SetBody(body);
    AnimReplaceObject(phy);
    body->SetMass(10, 0.5f, 0.5f, 0.5f);
    // Position and rotation are read from phy only after the swap, since it takes them over from
    // the old object there. AnimMakeShape also has to wait for the swap, because it finds the body
    // through the current object.
    body->SetPosition(phy->position);
    body->SetRotation(phy->rotation);
    body->restPosition = phy->position;
    body->restRotation = phy->rotation;
    AnimMakeShape(nullptr, nullptr, true);
    made = body;
  } else if (o->GetType() == RAnimated::TYPE_PHYBONE) {
    auto* bones = static_cast<RAnimatedPhyBone*>(o);
    const char* name = s.boneList ? s.boneList->GetText() : "";
    DBone* bone = bones->skeleton && name && *name ? bones->skeleton->FindBone(name) : nullptr;
    // A bone can have one body only, so a second press for the same bone does nothing.
    if (!bone || bones->FindBoneBody(name)) return;
    auto* body = new PRigidBody(world);
    // On success the boned object holds the body; on failure it is still ours and has to be
    // deleted. It must be added before AnimMakeShape, which looks it up by the bone's name.
    if (!bones->AddRigidBody(body, qstring(name))) {
      delete body;
      return;
    }
    body->SetMass(10, 0.5f, 0.5f, 0.5f);
    const float l = bone->GetLength();
    // The first guess is a box as long as the bone and half as thick: a bone of 0.4 gets 0.4 by
    // 0.2 by 0.2.
    const DVector3 size(l, l / 2, l / 2);
    AnimMakeShape(&size, nullptr, true);
    // The bone's world matrix is read in the rest pose, otherwise the body would be placed by
    // whatever pose the skeleton was last in. The object's matrix is combined with it to reach
    // track space.
    RestPose(bones->skeleton);
    DMatrix4 w;
    o->matrix.MultiplyInto(w, bone->world);
    SetBodyPose(body, w);
    made = body;
  }
  if (made) made->uniqueId = AnimFreeBodyId();
  AnimRefresh();
}

// A plain physics object turns back into one without a body. On a boned object only the body of
// the chosen bone goes, and the object stays boned even if that was its last one.
void AnimRemoveShape() {
  AnimState& s = State();
  RAnimated* o = s.current;
  if (!o) return;
  if (o->GetType() == RAnimated::TYPE_PHY) {
    if (FindNode(o) < 0 || Movables()->Find(o) < 0) return;
    AnimReplaceObject(new RAnimatedVoid(qstring()));
  } else if (o->GetType() == RAnimated::TYPE_PHYBONE) {
    auto* bones = static_cast<RAnimatedPhyBone*>(o);
    const char* name = s.boneList ? s.boneList->GetText() : "";
    if (!name || !*name) return;
    if (PRigidBody* b = bones->FindBoneBody(name)) {
      AnimDestroyJoints(b);
      bones->RemoveBoneByName(name);
    }
  }
  AnimRefresh();
}

void AnimShapeTypeChanged() {
  AnimState& s = State();
  PRigidBody* b = AnimCurrentBody();
  if (!s.current || !b) return;
  if (int(s.shape->GetValue(0)) == PRigidBody::SHAPE_HULL &&
      s.current->GetType() == RAnimated::TYPE_PHYBONE)
    return;
  // The size is carried over to the new kind, but no offset is passed, so offset and turn of the
  // shape go back to zero. The refresh then shows this in the fields.
  const DVector3 size = b->size;
  AnimMakeShape(&size, nullptr, true);
}

void AnimApplyShape() {
  AnimState& s = State();
  DQuat q;
  q.FromEuler(s.shapeRot[0]->GetValue(0), s.shapeRot[1]->GetValue(0), s.shapeRot[2]->GetValue(0));
  DMatrix4 offset;
  // The rotation is written first and the translation put into elements 12 to 14 afterwards, as
  // filling the matrix from the quaternion could overwrite it.
  offset.FromQuat(q);
  offset.m[12] = s.offset[0]->GetValue(0);
  offset.m[13] = s.offset[1]->GetValue(0);
  offset.m[14] = s.offset[2]->GetValue(0);
  const DVector3 size(s.size[0]->GetValue(0), s.size[1]->GetValue(0), s.size[2]->GetValue(0));
  AnimMakeShape(&size, &offset, false);
}

void AnimApplyMass() {
  AnimState& s = State();
  if (PRigidBody* b = AnimCurrentBody())
    b->SetMass(s.weight->GetValue(0), s.inertia[0]->GetValue(0), s.inertia[1]->GetValue(0),
               s.inertia[2]->GetValue(0));
}

void AnimApplyFreeze() {
  AnimState& s = State();
  if (PRigidBody* b = AnimCurrentBody()) b->freeze = s.freeze->GetState() ? 1 : 0;
}

PRigidBody* AnimFindBody(int id) {
  RMovableBodyList* list = Movables();
  if (!list) return nullptr;
  RMovableIterator it(list);
  while (PRigidBody* b = it.Next(1))
    if (b->uniqueId == id) return b;
  return nullptr;
}

// Gives the lowest unused id, so numbers of deleted bodies are used again. After 1000 taken ids it
// returns -1.
int AnimFreeBodyId() {
  for (int id = 0; id < 1000; id++)
    if (!AnimFindBody(id)) return id;
  return -1;
}

void AnimDestroyJoints(PRigidBody* body) {
  RMovableBodyList* list = Movables();
  if (!list || !body) return;
  RMovableIterator it(list);
  while (PRigidBody* b = it.Next(1))
    if (b->uniqueId == body->uniqueId) b->DestroyJoint();
}

// Row 0 is "None" and row 1 "World", and other functions rely on it: a selected row above 0 means
// that there is a joint. Behind them come the possible parents, with the body's id stored as the
// row's data.
void AnimFillJointList() {
  AnimState& s = State();
  RAnimated* o = s.current;
  if (!o || !s.jointList) return;
  PRigidBody* current = AnimCurrentBody();
  QCombo* list = s.jointList.get();
  list->Clear();
  auto add = [&](const char* text, int data) {
    list->AddString(text);
    list->GetList()->SetItemData(list->GetList()->GetCount() - 1, data);
  };
  add("None", PRigidBody::JOINT_PARENT_NONE);
  add("World", PRigidBody::JOINT_PARENT_WORLD);
  list->Select(0);
  auto listed = [&](int id) {
    for (int i = 0; i < list->GetList()->GetCount(); i++)
      if (list->GetList()->GetItemData(i) == id) return true;
    return false;
  };
  // Bodies of the same object come first and carry its name: body 4 of "walker" reads "walker4".
  // The second loop adds the rest by number alone and skips ids that are already listed. The
  // current body is left out of both, as it cannot be its own parent.
  if (o->GetType() == RAnimated::TYPE_PHYBONE) {
    auto* bones = static_cast<RAnimatedPhyBone*>(o);
    for (int i = 0; i < bones->GetCount(); i++) {
      PRigidBody* b = bones->GetEntry(i).body;
      if (b == current) continue;
      char text[160];
      std::snprintf(text, sizeof text, "%s%d", o->name.cstr(), b->uniqueId);
      add(text, b->uniqueId);
    }
  }
  RMovableIterator it(Movables());
  while (PRigidBody* b = it.Next(1)) {
    if (b == current || listed(b->uniqueId)) continue;
    char text[16];
    std::snprintf(text, sizeof text, "%d", b->uniqueId);
    add(text, b->uniqueId);
  }
}

void AnimJointChanged() {
  AnimState& s = State();
  PRigidBody* b = AnimCurrentBody();
  if (!s.current || !b || !s.jointList) return;
  // The old joint goes before the parent is changed, so there is never a joint that disagrees with
  // the stored parent.
  b->DestroyJoint();
  const int item = s.jointList->GetSelectedItem();
  const int data = item >= 0 ? s.jointList->GetList()->GetItemData(item) : PRigidBody::JOINT_PARENT_NONE;
  if (item <= 0 || data == PRigidBody::JOINT_PARENT_NONE) {
    b->jointParent = nullptr;
    b->jointParentId = PRigidBody::JOINT_PARENT_NONE;
  } else {
    b->jointParentId = data;
    // World has no body, so its pointer is null just as for "None", and only the id tells the two
    // apart. Both fields are set before CreateBallJoint, which takes no arguments and has only the
    // body to go by.
    b->jointParent = data == PRigidBody::JOINT_PARENT_WORLD ? nullptr : AnimFindBody(data);
    if (!b->CreateBallJoint()) {
      s.jointList->Select(0);
      EditorMessage("Error", "Failed to create joint");
    }
  }
  AnimJointPanelState();
  AnimRefresh();
}

void AnimApplyJoint() {
  AnimState& s = State();
  PRigidBody* b = AnimCurrentBody();
  // With "None" selected there is nothing to apply: the fields are locked at zero, and writing
  // them would wipe the pivot and limits stored in the body.
  if (!s.current || !b || !s.jointList || s.jointList->GetSelectedItem() <= 0) return;
  b->jointPivot = DVector3(s.pivot[0]->GetValue(0), s.pivot[1]->GetValue(0), s.pivot[2]->GetValue(0));
  for (int i = 0; i < 4; i++) b->jointLimits[i] = s.limits[i]->GetValue(0);
  AnimRefresh();
}

// Pivot and limits can be edited only for an object with physics and a parent other than "None".
// It reads the selected row, so it has to be called after each change of the list or its
// selection.
void AnimJointPanelState() {
  AnimState& s = State();
  const RAnimated* o = s.current;
  const bool on = o && (o->GetType() == RAnimated::TYPE_PHY || o->GetType() == RAnimated::TYPE_PHYBONE) &&
                  s.jointList && s.jointList->GetSelectedItem() > 0;
  for (auto& p : s.pivot) {
    if (!p) continue;
    if (!on) p->SetValue(0, 0);
    Enable(p.get(), on);
  }
  for (auto& l : s.limits) {
    if (!l) continue;
    if (!on) l->SetValue(0, 0);
    Enable(l.get(), on);
  }
}

void AnimToggleBoneAnimation() {
  AnimState& s = State();
  RAnimated* o = s.current;
  if (!EditorTrack() || !s.boneAnimation) return;
  const bool on = s.boneAnimation->GetState();
  // The same condition as for bone physics: the swap has to succeed, because ani is used after it.
  const bool placed = o && FindNode(o) >= 0 && Movables()->Find(o) >= 0;
  if (!on && placed) {
    if (o->GetType() == RAnimated::TYPE_ANIBONE) {
      o->Reset();
      AnimReplaceObject(new RAnimatedVoid(qstring()));
    }
    return;
  }
  DAnimObject* anim = on && placed && o->GetType() == RAnimated::TYPE_VOID ? ModelAnimation(o)
                                                                          : nullptr;
  // Bones alone are not enough here; at least one sequence must be there to play. The tick is
  // taken back so that the box keeps showing the object's real state.
  if (!anim || !anim->animation || anim->animation->GetSequenceCount() < 1) {
    s.boneAnimation->SetState(false);
    EditorMessage("Error", "Failed to load bones and animation for this mesh.");
    return;
  }
  auto* ani = new RAnimatedAniBone(qstring());
  AnimReplaceObject(ani);
  // The new object has its own mixer for the model it took over.
  ani->SetModel(ani->model, &ani->position);
  ani->UpdateMatrix();
  ani->skeleton = anim->skeleton.get();
  ani->skin = anim->skin.get();
  ani->animation = anim->animation.get();
  int zero = 0;
  ani->Update(&zero);
}

// This and the functions below lend out single widgets of the panel. The state keeps ownership,
// and the result is null while the panel is not built, so it should not be stored across
// AnimDestroyGUI.
QSpinner* AnimShapeField() {
  return State().shape.get();
}

QCheck* AnimBonePhysicsBox() {
  return State().bonePhysics.get();
}

QCheck* AnimBoneAnimationBox() {
  return State().boneAnimation.get();
}

QCombo* AnimJointList() {
  return State().jointList.get();
}

QCombo* AnimBoneList() {
  return State().boneList.get();
}
