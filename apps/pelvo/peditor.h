// The track editor's program shell: start-up from pelvo.ini, the editor's state, the window
// and its widgets, the idle loop that renders the view and its text overlay, loading and
// saving the track, the exit path, and the mode framework through which the seven editing
// modes (F1 to F7) plug in. One editor per process, main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "naxo/core/qstring.h"
#include "zq/math/dquat.h"
#include "zq/math/dvector3.h"
#include "zq/shader/dshadowvolume.h"

class CameraController;
class DFPS;
class DTexFont;
class QApp;
class QButton;
class QCheck;
class QCombo;
class QSpinner;
class QDialog;
class QListBox;
struct QEvent;
class QInfo;
class QLabel;
class QProgressDialog;
class QRect;
class RAnimated;
class PRigidBody;
class DMatrix4;
class QRadio;
class QTitleBar;
class QWindow;
class RCar;
class RManager;
class RTrackVRML;

constexpr const char* kEditorTitle = "Tovik Pelvo v5.0";
constexpr int kEditorModes = 7;
constexpr int kToolButtons = 13;
constexpr int kModeButtons = 12;

struct PViewRect {
  int x = 15, y = 32, width = 512, height = 512;
};

// Everything the editor keeps for the run.
struct PEditor {
  QInfo* settings = nullptr;  // pelvo.ini
  QApp* app = nullptr;
  std::unique_ptr<QTitleBar> titleBar;
  std::unique_ptr<DTexFont> font;
  std::unique_ptr<CameraController> camera;
  RManager* manager = nullptr;
  std::unique_ptr<RCar> defaultCar;
  std::unique_ptr<DFPS> fps;
  bool fog = false;
  bool textOverlay = true;
  int mode = 0;
  PViewRect view;
  int overlayX = 0, overlayY = 0;
  unsigned char keyDown[256] = {};
  // Orbit ("object mode") camera.
  float distanceFactor = 2.0f;
  float orbitRadius = 0;
  DVector3 focus;
  // The pick line.
  DVector3 pickStart, pickEnd;
  // Mouse.
  int lastX = 0, lastY = 0;
  int buttons = 0;
  int pressModifiers = 0;
  int currentSpline = -1;
  // The renderer's stencil shadow mode as F9 cycles it (0..4), and the
  // track models' shadow volumes it draws (built when a mode is first
  // chosen, again after a track load).
  int shadowMode = 0;
  std::vector<std::unique_ptr<DShadowVolume>> shadowVolumes;
  // Widgets.
  std::unique_ptr<QButton> tools[kToolButtons];
  std::unique_ptr<QCheck> objectMode;
  std::unique_ptr<QRadio> radios[kEditorModes];
  std::unique_ptr<QLabel> operations;
  std::unique_ptr<QButton> modeButtons[kModeButtons];
  // The name of the selected track (a folder under data/tracks).
  std::string trackName;
  // Mode F2/F3: the current track camera.
  int currentCamera = -1;
  // Guards the track load against being started again from the progress dialog's events.
  bool loading = false;
  QProgressDialog* progress = nullptr;
  // A camera preview (PaintScene flag 2): the point looked at and the track camera's eye.
  bool previewing = false;
  DVector3 previewPoint, previewEye;
  // Mode F3: the selected keyframe and the keyframe preview.
  int selectedKeyframe = -1;
  bool keyframePreview = false;
  float previewDistance = 0, previewStart = 0;
  // Mode F4: the selected track node (-1 none) and the node list dialog while it is open.
  int selectedNode = -1;
  int blinkStart = 0;
  std::unique_ptr<QDialog> propDialog;
  std::unique_ptr<QListBox> propList;
  std::unique_ptr<QButton> propOk, propCancel;
  // Mode F5: the semi-automatic search and the display values.
  bool semiAuto = false;
  int axis = 3;
  float zoom = 5;
  int base = 0;
  float minValue = 0, maxValue = 0;
  // Mode F6: the current sound source (-1 none).
  int currentAudio = -1;
};

PEditor& Editor();
// Forgets everything of the last run (tests run several editors in one process).
void ResetEditor();
// The loaded track (null without one).
RTrackVRML* EditorTrack();

// Program entry: start-up from pelvo.ini, then the application loop. Returns the exit code.
int PelvoMain(int argc, char** argv);
// Builds the application from pelvo.ini (the editor's window); null when it cannot.
QApp* CreateEditorApp(QInfo* settings);
// Builds the editor inside an application that exists.
void InitEditor();
void BuildGUI();
void idleFunc();
bool eventFunc(QEvent* event);
void exitFunc();

// Track operations.
void SelectTrack(const char* name);
bool SelectTrackDialog(const char* name);
void LoadLastTrack();
bool LoadModels();
bool SaveTrack();
void ResetCamera();
void SetCameraPosition(const DVector3& p);
void GotoPickPoint();
// F9: the next stencil shadow mode for the renderer; the volumes are built
// when they are first needed.
void NextShadowMode();
// The shadow volumes of the track's models for the sun's direction, handed
// to the scene's world; DropShadowVolumes takes them back and deletes them.
void BuildShadowVolumes();
void DropShadowVolumes();

// Mode framework.
void SetMode(int m);
// captions: a null-terminated list; the buttons after the last one are hidden.
void SetModeButtons(const char* const* captions);
int AskIndex(const char* prompt, int count, int current);
bool AskString(const char* title, const char* prompt, const char* def, char* out, int outSize);
bool AskIntValue(const char* title, const char* prompt, int value, int* out);
// Shows the modal message dialog (title "Error", "Notice", ...).
void EditorMessage(const char* title, const char* text);
// OK and Cancel; 1 for OK.
int EditorConfirm(const char* title, const char* text);
bool ProgressCallback(int current, int total, const char* text);
void BeginOverlay();
void OverlayLine(const char* text);

// Rendering.
void RenderFrame();
void PaintScene(int flags);
void SetPerspective(int width, int height, float fov);

// The dialogs of the modes go through these hooks, so that tests can answer them.
using PStringDialogHook = int (*)(const char* title, const char* prompt, char* buffer, int size);
using PMessageHook = void (*)(const char* title, const char* text);
// Answers an OK/Cancel question: 1 for OK.
using PConfirmHook = int (*)(const char* title, const char* text);
void SetEditorConfirmHook(PConfirmHook confirm);
void SetEditorDialogHooks(PStringDialogHook ask, PMessageHook message);

// The modes (F1 .. F7): enter, key and button handlers, and their overlays.
void GridModeEnter();
bool GridModeKey(int code);
void GridModeButton(int i);
void GridModePaint2D();
void DeclareGridPos();
void DeclarePitsPos();
void DeclareTimeline();
void DeclarePitline(int k);
void DeclareTriggerline();

void TrackCamModeEnter();
bool TrackCamModeKey(int code);
void TrackCamModeButton(int i);
void TrackCamModePaint3D(int flags);
void TrackCamModePaint2D();
void DeclareCamera(bool ask);
void SelectCamera();
void EditCamRadius();
void EditCamGroup();
void DefineDolly();
void DefineCube(int k);
void GotoCameraStart();
void EditCamAngles();
void PreviewCamMotion();
void NextCamera();
void PrevCamera();
void MarkCurrentCamera();
void DrawCube(const DVector3& centre, float half);
// A horizontal circle of GL lines in the current colour.
void DrawCircle(const DVector3& centre, float radius);

// Mode F3: keyframe cameras.
void KeyframeModeEnter();
bool KeyframeModeKey(int code);
void KeyframeModeButton(int i);
void KeyframeModePaint3D();
void KeyframeModePaint2D();
void KeyframePicked();
bool CheckKeyframeEdit();
int SplineOfKey(float t);
void SelectKeyframe(int i);
void SetKeyframe();
void CloneKeyframe();
void DeleteKeyframe();
void ShiftKeyframePrev();
void ShiftKeyframeNext();
void GotoKeyframe();
void PrevKeyframe();
void NextKeyframe();
void PreviewKeyframes();
// The keyframe preview's length in ms for a path range in metres (travelled at 80 km/h).
int KeyframePreviewDuration(float range);

// Mode F4: model properties and flags.
void PropsModeEnter();
bool PropsModeKey(int code);
void PropsModeButton(int i);
bool PropsModeFilter(QEvent* event);
void PropsModePaint3D();
void PropsModePaint2D();
void SelectNodeByIndex(int i);
void ToggleNodeFlag(int bit);
int CopyFlagsToGroup();
void SelectPropDialog();
bool WriteModelReport(const char* path = "report.txt");

// Mode F5: road splines.
void SplineModeEnter();
bool SplineModeKey(int code);
void SplineModeButton(int i);
void SplineModePaint3D();
void SplineModePaint2D();
void SplineSearchStep();
void AddSplineLine();
void RemoveLastSpline();
bool FindNextCrossSection(bool stopTest);
void RollSplines(int n, bool withModifiers);
bool FullAutoSplines();
// The nearest vertex ahead of x (away from the reference) within 60 degrees of square to the
// line; false when none qualifies.
bool NextRoadVertex(const DVector3& x, const DVector3& reference, DVector3* out);

// Mode F6: ambient sounds.
void AudioModeEnter();
bool AudioModeKey(int code);
void AudioModeButton(int i);
void AudioModePaint3D();
void AudioModePaint2D();
void CreateAudioSource(int where);
void MoveAudioTo(int index, int where);
void SelectSample();
void EditAudioRadius();
void GotoAudioSource();
void NextAudioSource();
void PrevAudioSource();
void MarkCurrentAudio();

// Mode F7: animated objects (the Groups and Creation panels).
// One DOF model of the track folder offered for creation.
struct AnimModelInfo {
  bool hasBones = false;
  int animationCount = 0;
  qstring animationNames[20];
  qstring path;
};
void AnimBuildGUI(const QRect& where);
void AnimDestroyGUI();
// Forgets the current object (a track is chosen or unloaded).
void AnimForget();
void AnimModeEnter();
void AnimShowPanels();
void AnimHideAll();
void AnimTabChanged(int oldTab, int newTab);
bool AnimModeKey(int key, QWindow* window);
bool AnimModeButton(QWindow* widget);
bool AnimSpinnerChanged(QWindow* widget);
void AnimSelectNext();
void AnimSelectPrevious();
RAnimated* AnimCurrent();
int AnimCurrentIndex();
void AnimDeleteCurrent();
bool AnimAddGroup(int group, bool quiet);
// "Add Group": the first free number from the list's length on, up to 100.
void AnimAddGroupButton();
void AnimRebuildGroups();
void AnimRefresh();
void AnimShowTransform(const DVector3& position, const DQuat& rotation);
// The kind change: fresh takes over the current object's state and place.
void AnimReplaceObject(RAnimated* fresh);
bool AnimLoadModel(const char* path);
const AnimModelInfo* AnimSelectedModel();
void AnimShowModelInfo();
void AnimViewAnimations();
// The names of the model's clips, five to a line.
std::string AnimAnimationList(const AnimModelInfo& model);
std::string AnimPresetPath(const char* name);
void AnimCreate();
void AnimAssignBodyIds(RAnimated* object);
bool AnimSavePreset();
void AnimApplyPosition();
void AnimApplyRotation();
void AnimPaint();
void AnimStatusLines();
// Physics, Joint and Bone Anim. panels.
PRigidBody* AnimCurrentBody();
void AnimFillBoneList();
void AnimToggleBonePhysics();
void AnimMakeShape(const DVector3* size, const DMatrix4* offset, bool refresh);
void AnimCreateShape();
void AnimRemoveShape();
void AnimShapeTypeChanged();
void AnimApplyShape();
void AnimApplyMass();
void AnimApplyFreeze();
void AnimShowBody(PRigidBody* body);
void AnimPhysicsEnable();
void AnimPhysicsClear();
PRigidBody* AnimFindBody(int id);
// The lowest id 0..999 no body of the track has; -1 when all are taken.
int AnimFreeBodyId();
void AnimDestroyJoints(PRigidBody* body);
void AnimFillJointList();
void AnimJointChanged();
void AnimApplyJoint();
void AnimJointPanelState();
void AnimToggleBoneAnimation();
// The panels' fields that other operations read.
QSpinner* AnimShapeField();
QCheck* AnimBonePhysicsBox();
QCheck* AnimBoneAnimationBox();
QCombo* AnimJointList();
QCombo* AnimBoneList();

// A blocking preview asks this between frames: it pumps the window's events and is true once
// Escape was pressed.
bool PreviewCancelled();
