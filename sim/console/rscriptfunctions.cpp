/*
 * Gives the script engine the simulator's own functions and object types. Two tables share one set
 * of ids: one describes each function for the compiler and the documentation, the other names the
 * C++ callback that runs it. A callback takes its arguments off the script's stack, last one
 * first, and pushes its result if it has one. Cars, bodies, movables and nodes travel through
 * scripts as raw pointers, so a callback that receives one first looks for it in the current scene
 * or track. A missing object then reads as zero or makes the call do nothing.
 */
#include "sim/console/rscriptfunctions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "naxo/app/qapp.h"
#include "naxo/app/qcanvas.h"
#include "naxo/app/qshell.h"
#include "naxo/app/qfont.h"
#include "naxo/core/qdebug.h"
#include "naxo/device/qmotionfcs.h"
#include "naxo/script/qscriptcompblocks.h"
#include "naxo/script/qscriptexfuncinterpreter.h"
#include "naxo/script/qscriptexfunctable.h"
#include "naxo/script/qscriptfilefunctions.h"
#include "naxo/script/qscriptstack.h"
#include "naxo/script/qscriptstacktypevalue.h"
#include "naxo/script/qscripttypemanager.h"
#include "physics/prigidbody.h"
#include "physics/ptimeline.h"
#include "sim/console/rconsole.h"
#include "sim/console/rscript.h"
#include "sim/console/rscriptmanager.h"
#include "sim/controls/rcontroller.h"
#include "sim/controls/rcontrollerengine.h"
#include "sim/controls/rmotionfcscontroller.h"
#include "sim/race/rmanager.h"
#include "sim/race/rrace.h"
#include "sim/race/rscene.h"
#include "sim/race/rtime.h"
#include "sim/race/tv.h"
#include "sim/track/ranimated.h"
#include "sim/track/rmovablebodylist.h"
#include "sim/track/rtrackvrml.h"
#include "sim/vehicle/rbody.h"
#include "sim/vehicle/rcar.h"
#include "sim/vehicle/rsteeringwheel.h"
#include "sim/vehicle/rwheel.h"
#include "world/worldnode.h"
#include "world/worldscene.h"

namespace {

// Short names for the type ids, to keep the rows of the function table readable. The callbacks pop
// and push with the same ids, so a row and its callback must agree on them.
constexpr int F = QSCRIPT_TYPE_FLOAT;
constexpr int I = QSCRIPT_TYPE_INT;
constexpr int S = QSCRIPT_TYPE_STRING;
constexpr int V = QSCRIPT_TYPE_VOID;
constexpr int B = RSCRIPT_PBODY;
constexpr int C = RSCRIPT_RCAR;
constexpr int M = RSCRIPT_RMOVABLE;
constexpr int N = RSCRIPT_RNODE;

// One script function as the compiler and the documentation see it. In pattern a dot separates
// words and each $ stands for an argument; args lists the argument types in the order of the $
// signs.
struct Row {
  int id;
  const char* pattern;
  int returns;
  std::vector<int> args;
  const char* comment;
};

// Built once, on the first call. The order of the rows is also the order of tvScriptFunctionIds
// and of the written documentation. Some patterns occur twice: "get.$.pos.x" is id 2 for a body
// and 1051 for a car, and only the argument type tells them apart.
const std::vector<Row>& Table() {
  static const std::vector<Row> rows = {
      {3001, "wait.$", V, {I}, "Script waits for a given amount of time (milliseconds)."},
      {3002, "resox", I, {}, "Returns x-resolution."},
      {3003, "resoy", I, {}, "Returns y-resolution."},
      {3004, "paint.$.at.x.$.y.$", V, {S, I, I},
       "Paints text at given xy coordinates. Be sure that you use this function ONLY in the "
       "paint-tick."},
      {3005, "set.color.r.$.g.$.b.$", V, {F, F, F},
       "Set paint-color (for painting text for example)."},
      {3006, "set.font.$", V, {S}, "Set your own custom font by referencing a font file."},
      {3007, "set.fontsize.x.$.y.$", V, {F, F}, "Set current font size. (only applies to active font)"},
      {3008, "interval", I, {},
       "Returns interval between the current tick and the previous tick of active script "
       "(milliseconds)."},
      {3009, "random", I, {}, "Returns random integer number."},
      {3010, "pause", V, {}, "Pauses tovik."},
      {3011, "unpause", V, {}, "Unpauses tovik."},
      {3012, "paused", I, {}, "Returns whether tovik is paused or not."},
      {3013, "reset", V, {}, "Resets active session."},
      {3014, "exit", V, {}, "Exits active session."},
      {3015, "simtime", I, {}, "Returns current simulation time (milliseconds)."},
      {3016, "multiview", I, {}, "Returns whether tovik is configured as multiview client."},
      {3017, "spectator", I, {}, "Returns whether tovik is configured as spectator."},
      {3018, "trackdir", S, {}, "Returns current track directory."},
      {3019, "qdbg.$", V, {S}, "Prints a debug message."},
      {3020, "timeline.$.x", F, {I}, "Returns x-coordinate of given time-line (\"from\" coordinates)."},
      {3021, "timeline.$.y", F, {I}, "Returns y-coordinate of given time-line (\"from\" coordinates)."},
      {3022, "timeline.$.z", F, {I}, "Returns z-coordinate of given time-line (\"from\" coordinates)."},
      {3023, "set.paint.racestats.$", V, {I}, "Enables or disables painting of the race-stats."},
      {3024, "send.$.to.console", V, {S}, "Send string to console."},
      {3025, "is.key.$.pressed", I, {I}, "Is key pressed (range 0 to 255)."},
      {4001, "get.node.$", N, {S},
       "Get node with given name (is usually trackdir+\"/\"+doffilename)."},
      {4002, "hide.$", V, {N}, "Hide given node."},
      {4003, "show.$", V, {N}, "Show given node."},
      {5001, "scale.motion.$", V, {F}, "Scale motion."},
      {2001, "get.movable.$", M, {S}, "Returns movable with given name."},
      {2002, "command.$.do.$", V, {M, S}, "Sends command to give movable."},
      {1, "get.pbody.id.$", B, {I}, "Returns physics body with given unique ID'"},
      {2, "get.$.pos.x", F, {B}, "Returns current x-coordinate of physics-body"},
      {3, "get.$.pos.y", F, {B}, "Returns current y-coordinate of physics-body."},
      {4, "get.$.pos.z", F, {B}, "Returns current z-coordinate of physics-body."},
      {5, "remove.joint.$", V, {B}, "Removes associated joint"},
      {1001, "get.local.car", C, {}, "Returns the local car."},
      {1002, "get.carcount", I, {}, "Returns total carcount."},
      {1003, "get.car.$", C, {I}, "Returns car by given index."},
      {1051, "get.$.pos.x", F, {C}, "Returns x-position for given car."},
      {1052, "get.$.pos.y", F, {C}, "Returns y-position for given car."},
      {1053, "get.$.pos.z", F, {C}, "Returns z-position for given car."},
      {1054, "get.$.rot.x", F, {C}, "Returns x-rotation (quaternion) for given car."},
      {1055, "get.$.rot.y", F, {C}, "Returns y-rotation (quaternion) for given car."},
      {1056, "get.$.rot.z", F, {C}, "Returns z-rotation (quaternion) for given car."},
      {1057, "get.$.rot.w", F, {C}, "Returns w-rotation (quaternion) for given car."},
      {1058, "get.$.velocity.x", F, {C}, "Returns x-velocity for given car."},
      {1059, "get.$.velocity.y", F, {C}, "Returns y-velocity for given car."},
      {1060, "get.$.velocity.z", F, {C}, "Returns z-velocity for given car."},
      {1061, "get.$.rotvelocity.x", F, {C}, "Returns x-rotvelocity for given car."},
      {1062, "get.$.rotvelocity.y", F, {C}, "Returns y-rotvelocity for given car."},
      {1063, "get.$.rotvelocity.z", F, {C}, "Returns z-rotvelocity for given car."},
      {1201, "get.$.steerpos", F, {C}, "Returns steer-position for given car."},
      {1202, "get.$.nm", F, {C}, "Returns nm for given car."},
      {1203, "get.$.gforce.x", F, {C}, "Returns x-gforce for given car."},
      {1204, "get.$.gforce.y", F, {C}, "Returns y-gforce for given car."},
      {1205, "get.$.gforce.z", F, {C}, "Returns z-gforce for given car."},
      {1206, "get.$.is.ai", I, {C}, "Returns whether giver car is controlled by AI."},
      {1207, "set.$.AI.$", V, {C, I}, "Sets AI of given car."},
      {1208, "get.$.alive", I, {C}, "Returns whether given car is still alive."},
      {1301, "get.$.wheel.$.velocity.x", F, {C, I}, "Returns x-velocity of indexed wheel of given car."},
      {1302, "get.$.wheel.$.velocity.y", F, {C, I}, "Returns y-velocity of indexed wheel of given car."},
      {1303, "get.$.wheel.$.velocity.z", F, {C, I}, "Returns z-velocity of indexed wheel of given car."},
      {1304, "get.$.wheel.$.contactwc.x", F, {C, I}, "Returns x-contactwc of indexed wheel of given car."},
      {1305, "get.$.wheel.$.contactwc.y", F, {C, I}, "Returns y-contactwc of indexed wheel of given car."},
      {1306, "get.$.wheel.$.contactwc.z", F, {C, I}, "Returns z-contactwc of indexed wheel of given car."},
      {1307, "get.$.wheel.$.load", F, {C, I}, "Returns load of indexed wheel of given car."},
  };
  return rows;
}

// Returns null for an id without a row. The returned pointer stays valid because the table is
// static and constant.
const Row* FindRow(int id) {
  for (const Row& r : Table())
    if (r.id == id) return &r;
  return nullptr;
}

RManager* Manager() {
  return RManager::GetInstance();
}

// The owner pointer that a callback receives must be the script manager, as the cast cannot check
// it. Callers test owner for null first.
RScriptManager* Host(void* owner) {
  return static_cast<RScriptManager*>(owner);
}

// A car value is used only while the scene still holds that car.
RCar* LiveCar(void* p) {
  // The pointer is only compared with the scene's cars and never read, so a value that a script
  // kept after its car was deleted gives null here. The scene's own pointer is returned.
  RManager* m = Manager();
  RScene* scene = m ? m->GetScene() : nullptr;
  if (!p || !scene) return nullptr;
  for (int i = 0; i < scene->GetCarCount(); i++)
    if (scene->GetCar(i) == p) return scene->GetCar(i);
  return nullptr;
}

RMovableBodyList* Movables() {
  RManager* m = Manager();
  return m && m->GetTrack() ? m->GetTrack()->GetMovableBodies() : nullptr;
}

// A body value: a body of the track's movable objects or the body of one of the scene's cars.
PRigidBody* LiveBody(void* p) {
  // The movable bodies are searched before the cars, again by address alone. A track without
  // movables does not end the search.
  if (!p) return nullptr;
  if (RMovableBodyList* movables = Movables()) {
    RMovableIterator it(movables);
    while (PRigidBody* b = it.Next())
      if (b == p) return b;
  }
  RManager* m = Manager();
  RScene* scene = m ? m->GetScene() : nullptr;
  if (!scene) return nullptr;
  for (int i = 0; i < scene->GetCarCount(); i++) {
    RCar* c = scene->GetCar(i);
    // The cast to PRigidBody before the comparison matters: p holds a PRigidBody address, and a
    // base class part may lie at another address than the whole object. GetBodyById makes the same
    // cast when it pushes a car's body.
    if (c && c->GetBody() && static_cast<PRigidBody*>(c->GetBody()) == p) return c->GetBody();
  }
  return nullptr;
}

// A movable value is used only while the track's list still holds that object.
RAnimated* LiveMovable(void* p) {
  RMovableBodyList* movables = Movables();
  if (!p || !movables) return nullptr;
  // Find gets the pointer just to look it up in the list; a negative index means that the object
  // is no longer there.
  const int i = movables->Find(static_cast<const RAnimated*>(p));
  return i >= 0 ? movables->Get(i) : nullptr;
}

// The object commands a script may send: "stop", or "play"/"playloop" with an optional clip
// number; anything else is dropped before it reaches the object.
bool IsObjectCommand(const char* text) {
  // The first word ends at the first blank or at the end of the text. "play 3" and "playloop"
  // pass; "play3" fails as an unknown word, "play -1" because of the minus sign, and "stop "
  // because nothing may follow stop.
  const char* end = text;
  while (*end && *end != ' ') end++;
  const std::string word(text, end);
  if (word == "stop") return *end == 0;
  if (word != "play" && word != "playloop") return false;
  for (const char* c = end; *c; c++)
    if (*c != ' ' && (*c < '0' || *c > '9')) return false;
  return true;
}

template <class T>
bool PopValue(QScriptStack* s, int type, T* out) {
  return s->Pop(type, out);
}

// Clears the output before the pop, so it is null unless the pop stores something.
bool PopPointer(QScriptStack* s, int type, void** out) {
  *out = nullptr;
  return s->Pop(type, out);
}

// Positions and velocities are handled as doubles in the callbacks but the script's type is float,
// so precision is lost here and nowhere earlier.
bool PushFloat(QScriptStack* s, double v) {
  return s->Push(F, static_cast<float>(v));
}

bool PushInt(QScriptStack* s, int v) {
  return s->Push(I, v);
}

// Car queries: pop the car, push one float of it (0 for a car that is gone).
template <int Which>
bool CarFloat(QScriptStack* s, void*) {
  void* p = nullptr;
  // A failed pop ends the call with nothing pushed. A car that is gone still pushes 0, since the
  // script's expression expects one value from the call.
  if (!PopPointer(s, C, &p)) return false;
  RCar* car = LiveCar(p);
  const RBody* b = car ? car->GetBody() : nullptr;
  double v = 0;
  if (b) {
    // Which is fixed by the callback table, where the ids 1051 to 1063 map to 0 to 12. Id 1057,
    // for example, uses CarFloat<6> and reads rotation.w. A case moved here must be moved there
    // too.
    switch (Which) {
      case 0: v = b->position.x; break;
      case 1: v = b->position.y; break;
      case 2: v = b->position.z; break;
      case 3: v = b->rotation.x; break;
      case 4: v = b->rotation.y; break;
      case 5: v = b->rotation.z; break;
      case 6: v = b->rotation.w; break;
      case 7: v = b->velocity.x; break;
      case 8: v = b->velocity.y; break;
      case 9: v = b->velocity.z; break;
      case 10: v = b->angularVelocity.x; break;
      case 11: v = b->angularVelocity.y; break;
      default: v = b->angularVelocity.z; break;
    }
  }
  return PushFloat(s, v);
}

// Steering, force-feedback torque and G-force: pop the car, push one float (0 for a car that
// is gone).
template <int Which>
bool CarDynamics(QScriptStack* s, void*) {
  void* p = nullptr;
  if (!PopPointer(s, C, &p)) return false;
  RCar* car = LiveCar(p);
  double v = 0;
  if (car) {
    // The components are pushed as the car gives them, without dividing by the acceleration of
    // gravity. The debug graphs label the same values m/s^2.
    const DVector3& g = car->GetAcceleration();
    switch (Which) {
      case 0: v = car->GetSteeringWheel() ? car->GetSteeringWheel()->GetAngle() : 0.0f; break;
      // The torque is multiplied by the car's force-feedback factor, so the result changes with
      // that factor even when the steering torque stays the same.
      case 1: v = car->GetSteeringTorque() * car->GetFFFactor(); break;
      case 2: v = g.x; break;
      case 3: v = g.y; break;
      default: v = g.z; break;
    }
  }
  return PushFloat(s, v);
}

// Wheel queries: pop the index, then the car; 0 for a car that is gone or a wheel it lacks.
template <int Which>
bool WheelFloat(QScriptStack* s, void*) {
  int index = 0;
  void* p = nullptr;
  // Arguments lie on the stack in pattern order, so the last one comes off first. For
  // "get.$.wheel.$.load" that is the wheel index, then the car.
  if (!PopValue(s, I, &index) || !PopPointer(s, C, &p)) return false;
  RCar* car = LiveCar(p);
  // The index comes from the script, so both ends are checked before GetWheel. On a car with four
  // wheels, 4 and -1 both give 0.
  const RWheel* w = car && index >= 0 && index < car->GetWheelCount() ? car->GetWheel(index) : nullptr;
  double v = 0;
  if (w) {
    switch (Which) {
      case 0: v = w->velocityCar.x; break;
      case 1: v = w->velocityCar.y; break;
      case 2: v = w->velocityCar.z; break;
      case 3: v = w->contactWorld.x; break;
      case 4: v = w->contactWorld.y; break;
      case 5: v = w->contactWorld.z; break;
      default: v = w->GetLoad(); break;
    }
  }
  return PushFloat(s, v);
}

// The "from" point of one of the track's timelines; 0 without it.
template <int Which>
bool TimeLineFloat(QScriptStack* s, void*) {
  int index = 0;
  if (!PopValue(s, I, &index)) return false;
  RManager* m = Manager();
  const PTimeLine* t = m && m->GetTrack() ? m->GetTrack()->GetTimeLine(index) : nullptr;
  // A missing manager, track or timeline gives 0, which a script cannot tell from a real
  // coordinate of 0.
  const double v = !t ? 0.0 : Which == 0 ? t->from.x : Which == 1 ? t->from.y : t->from.z;
  return PushFloat(s, v);
}

// A node value is used only while the scene graph still holds it.
bool InTree(const WorldNode* n, const void* p) {
  // Siblings are walked by the loop and children by recursion, so the depth of the calls follows
  // the depth of the tree and not the number of nodes. The sought pointer is compared and not
  // read.
  for (; n; n = n->GetNext())
    if (n == p || InTree(n->GetFirstChild(), p)) return true;
  return false;
}

// Searches the tree from its root on each call. The cast happens only after the same address was
// found among the live nodes.
WorldNode* LiveNode(void* p) {
  RManager* m = Manager();
  WorldScene* scene = m ? m->GetWorldScene() : nullptr;
  return p && scene && InTree(scene->GetRoot(), p) ? static_cast<WorldNode*>(p) : nullptr;
}

bool GetNode(QScriptStack* s, void*) {
  qstring name;
  if (!PopValue(s, S, &name)) return false;
  RManager* m = Manager();
  void* node = m && m->GetWorldScene() ? m->GetWorldScene()->FindNode(name.cstr()) : nullptr;
  // A name that is not found, or a missing scene, pushes a null node instead of failing; a script
  // can test it, since a null pointer counts as false in a condition.
  return s->Push(N, node);
}

template <bool Visible>
bool ShowNode(QScriptStack* s, void*) {
  void* p = nullptr;
  if (!PopPointer(s, N, &p)) return false;
  // A node that has left the scene graph is skipped and the call still succeeds, because its
  // argument has already been taken off the stack.
  if (WorldNode* n = LiveNode(p)) {
    if (Visible) {
      n->Show();
    } else {
      n->Hide();
    }
  }
  return true;
}

template <int Which>
bool BodyFloat(QScriptStack* s, void*) {
  void* p = nullptr;
  if (!PopPointer(s, B, &p)) return false;
  PRigidBody* b = LiveBody(p);
  // Which is 0, 1 or 2 for x, y or z; a body that is gone gives 0.
  const double v = !b ? 0.0 : Which == 0 ? b->position.x : Which == 1 ? b->position.y : b->position.z;
  return PushFloat(s, v);
}

bool GetBodyById(QScriptStack* s, void*) {
  int id = 0;
  if (!PopValue(s, I, &id)) return false;
  RMovableBodyList* movables = Movables();
  void* found = movables ? movables->FindBodyById(id) : nullptr;
  RManager* m = Manager();
  RScene* scene = m ? m->GetScene() : nullptr;
  // The cars are searched only when no movable body has the id, and the loop ends at the first
  // match through its condition. With the same id in both places the movable body wins.
  for (int i = 0; !found && scene && i < scene->GetCarCount(); i++) {
    RCar* c = scene->GetCar(i);
    if (c && c->GetBody() && c->GetBody()->uniqueId == id) found = static_cast<PRigidBody*>(c->GetBody());
  }
  return s->Push(B, found);
}

bool RemoveJoint(QScriptStack* s, void*) {
  void* p = nullptr;
  if (!PopPointer(s, B, &p)) return false;
  if (PRigidBody* b = LiveBody(p)) b->DestroyJoint();
  return true;
}

bool GetMovable(QScriptStack* s, void*) {
  qstring name;
  if (!PopValue(s, S, &name)) return false;
  RMovableBodyList* movables = Movables();
  void* found = movables ? movables->Get(movables->FindByName(name)) : nullptr;
  return s->Push(M, found);
}

bool CommandMovable(QScriptStack* s, void*) {
  qstring text;
  void* p = nullptr;
  // Both arguments are popped before either is judged, so a refused command or a missing object
  // leaves nothing behind on the stack.
  if (!PopValue(s, S, &text) || !PopPointer(s, M, &p)) return false;
  RAnimated* object = LiveMovable(p);
  if (object && IsObjectCommand(text.cstr())) object->Command(text);
  return true;
}

bool GetLocalCar(QScriptStack* s, void*) {
  RManager* m = Manager();
  // Without a scene a null car is pushed. The queries then treat it like a car that is gone and
  // return 0.
  void* car = m && m->GetScene() ? m->GetScene()->GetFirstLocalCar() : nullptr;
  return s->Push(C, car);
}

bool GetCarCount(QScriptStack* s, void*) {
  RManager* m = Manager();
  return PushInt(s, m && m->GetScene() ? m->GetScene()->GetCarCount() : 0);
}

bool GetCar(QScriptStack* s, void*) {
  int i = 0;
  if (!PopValue(s, I, &i)) return false;
  RManager* m = Manager();
  void* car = m && m->GetScene() ? m->GetScene()->GetCar(i) : nullptr;
  return s->Push(C, car);
}

bool CarIsAI(QScriptStack* s, void*) {
  void* p = nullptr;
  if (!PopPointer(s, C, &p)) return false;
  RCar* car = LiveCar(p);
  // The flag is a bit within the car's flags, so it is turned into 1 or 0 here and the script
  // never sees the bit's own value.
  return PushInt(s, car && (car->GetFlags() & RCar::AI_DRIVEN) ? 1 : 0);
}

// This callback is in the callback table, but tvRegisterScriptFunctions leaves its id 1207 out, so
// the compiler does not learn the pattern from there.
bool CarSetAI(QScriptStack* s, void*) {
  int on = 0;
  void* p = nullptr;
  if (!PopValue(s, I, &on) || !PopPointer(s, C, &p)) return false;
  if (RCar* car = LiveCar(p)) {
    if (on) {
      car->EnableAI();
    } else {
      car->DisableAI();
    }
  }
  return true;
}

bool CarAlive(QScriptStack* s, void*) {
  void* p = nullptr;
  if (!PopPointer(s, C, &p)) return false;
  // Alive means only that the scene still lists the car; nothing about its state is looked at.
  return PushInt(s, LiveCar(p) ? 1 : 0);
}

bool Wait(QScriptStack* s, void* owner) {
  int ms = 0;
  if (!PopValue(s, I, &ms)) return false;
  // Only notes the time in the running script's entry. The stop itself comes from the interrupt
  // that CompileWait places after the call, so the two belong together.
  if (owner && Host(owner)->GetCurrentEntry()) Host(owner)->GetCurrentEntry()->waitMs = ms;
  return true;
}

bool ResoX(QScriptStack* s, void*) {
  RManager* m = Manager();
  return PushInt(s, m ? m->GetWidth() : 0);
}

bool ResoY(QScriptStack* s, void*) {
  RManager* m = Manager();
  return PushInt(s, m ? m->GetHeight() : 0);
}

bool PaintText(QScriptStack* s, void* owner) {
  int x = 0, y = 0;
  qstring text;
  // Popped in the reverse of the pattern "paint.$.at.x.$.y.$": first y, then x, then the text.
  if (!PopValue(s, I, &y) || !PopValue(s, I, &x) || !PopValue(s, S, &text)) return false;
  QShell* shell = QCurrentApp() ? QCurrentApp()->GetShell() : nullptr;
  QCanvas* canvas = shell ? shell->GetCanvas() : nullptr;
  RScriptPaintContext* paint = owner ? Host(owner)->GetPaintContext() : nullptr;
  // Checked after the pops, so a call made without a canvas or a paint context still uses up its
  // three arguments and then does nothing.
  if (!canvas || !paint) return true;
  // Font and colour come from the paint context, where the set.font and set.color calls left them.
  // Without a font there, the canvas keeps the one it has.
  if (paint->GetFont()) canvas->SetFont(paint->GetFont());
  canvas->SetColor(&paint->GetColor());
  canvas->Text(text.cstr(), x, y);
  return true;
}

bool SetColor(QScriptStack* s, void* owner) {
  float r = 0, g = 0, b = 0;
  // The order is blue, green, red because the last argument is on top. The alpha passed on is
  // fixed at 1, so scripts cannot set it.
  if (!PopValue(s, F, &b) || !PopValue(s, F, &g) || !PopValue(s, F, &r)) return false;
  if (owner) Host(owner)->GetPaintContext()->SetColor(r, g, b, 1.0f);
  return true;
}

bool SetFont(QScriptStack* s, void* owner) {
  qstring name;
  if (!PopValue(s, S, &name)) return false;
  if (owner) Host(owner)->GetPaintContext()->SetFont(name.cstr());
  return true;
}

bool SetFontSize(QScriptStack* s, void* owner) {
  float x = 1, y = 1;
  if (!PopValue(s, F, &y) || !PopValue(s, F, &x)) return false;
  // The scale is applied to the font that the paint context holds at this moment, so a script has
  // to call set.font before set.fontsize. Without a font the call does nothing.
  QFont* font = owner ? Host(owner)->GetPaintContext()->GetFont() : nullptr;
  if (font) font->SetScale(x, y);
  return true;
}

// "scale motion": the FCS platforms take the factor; E2M platforms cannot scale.
bool ScaleMotion(QScriptStack* s, void*) {
  float factor = 1;
  if (!PopValue(s, F, &factor)) return false;
  RManager* m = Manager();
  RControllerEngine* engine = m ? m->GetControllerEngine() : nullptr;
  for (int i = 0; engine && i < engine->GetControllerCount(); i++) {
    RController* c = engine->GetController(i);
    if (!c) continue;
    // The type name decides whether the cast below is valid: only a controller that calls itself
    // "motionfcs" is treated as an RMotionFCSController. The loop goes on after a match, so
    // several platforms get the same factor.
    if (std::strcmp(c->GetTypeName(), "motione2m") == 0) {
      qerr("Scale motion n/s on e2m platforms.");
    } else if (std::strcmp(c->GetTypeName(), "motionfcs") == 0) {
      static_cast<RMotionFCSController*>(c)->GetPlatform()->SetScale(factor);
    }
  }
  return true;
}

bool Interval(QScriptStack* s, void* owner) {
  // The interval belongs to the script that is running at this moment; without a current entry the
  // result is 0.
  RScriptEntry* e = owner ? Host(owner)->GetCurrentEntry() : nullptr;
  return PushInt(s, e ? e->interval : 0);
}

bool Random(QScriptStack* s, void*) {
  return PushInt(s, std::rand());
}

bool Pause(QScriptStack*, void*) {
  if (RManager* m = Manager()) m->Pause(true);
  return true;
}

bool Unpause(QScriptStack*, void*) {
  if (RManager* m = Manager()) m->Pause(false);
  return true;
}

bool Paused(QScriptStack* s, void*) {
  RManager* m = Manager();
  return PushInt(s, m && m->IsPaused() ? 1 : 0);
}

bool Reset(QScriptStack*, void*) {
  if (RManager* m = Manager()) m->ResetRace();
  return true;
}

bool Exit(QScriptStack*, void*) {
  if (RManager* m = Manager()) m->BreakGame();
  return true;
}

bool SimTime(QScriptStack* s, void*) {
  RManager* m = Manager();
  // Gives 0 when there is no manager or no time object yet, the same value as at a simulation time
  // of 0.
  return PushInt(s, m && m->GetTime() ? m->GetTime()->GetSimTime() : 0);
}

bool Multiview(QScriptStack* s, void*) {
  RManager* m = Manager();
  return PushInt(s, m && m->IsMultiviewSlave() ? 1 : 0);
}

bool Spectator(QScriptStack* s, void*) {
  return PushInt(s, 0);
}

bool TrackDir(QScriptStack* s, void*) {
  RManager* m = Manager();
  // Both branches must be a qstring, hence the explicit empty one. Without a track the script gets
  // an empty string.
  qstring dir = m && m->GetTrack() ? m->GetTrack()->GetFolder() : qstring("");
  return s->Push(S, dir);
}

bool Debug(QScriptStack* s, void*) {
  qstring text;
  if (!PopValue(s, S, &text)) return false;
  // The script's text is an argument and not the format, so percent signs in it are printed as
  // they are.
  qdbg("%s", text.cstr());
  return true;
}

bool PaintRaceStats(QScriptStack* s, void*) {
  int on = 0;
  if (!PopValue(s, I, &on)) return false;
  RManager* m = Manager();
  // Any value other than 0 counts as on and is passed as 1.
  if (m && m->GetRace()) m->GetRace()->SetRaceView(on ? 1 : 0);
  return true;
}

// A script's line for the console runs as a remote one: scripts come with tracks.
bool SendToConsole(QScriptStack* s, void*) {
  qstring text;
  if (!PopValue(s, S, &text)) return false;
  RScript(text.cstr(), RSCRIPT_REMOTE);
  return true;
}

bool KeyPressed(QScriptStack* s, void*) {
  int key = 0;
  if (!PopValue(s, I, &key)) return false;
  // The range is tested first, so the key query is never made with a number outside 0 to 255; such
  // a number reads as not pressed.
  return PushInt(s, key >= 0 && key <= 255 && tvHookIsKeyDown(key) ? 1 : 0);
}

// Ties a function id to the code that runs it. The id has to be that of the matching row in
// Table().
struct Callback {
  int id;
  QScriptExFuncCallback callback;
};

// A new function needs an entry here and a row in Table(): a row without an entry is not
// registered with the compiler. The template numbers select a case in the function's switch, so
// 1305 with WheelFloat<4> reads contactWorld.y.
const std::vector<Callback>& Callbacks() {
  static const std::vector<Callback> list = {
      {3001, Wait},          {3002, ResoX},          {3003, ResoY},
      {3004, PaintText},     {3005, SetColor},       {3006, SetFont},
      {3008, Interval},      {3009, Random},         {3010, Pause},
      {3011, Unpause},       {3012, Paused},         {3013, Reset},
      {3014, Exit},          {3015, SimTime},        {3016, Multiview},
      {3017, Spectator},     {3018, TrackDir},       {3019, Debug},
      {3023, PaintRaceStats}, {3024, SendToConsole}, {3025, KeyPressed},
      {1, GetBodyById},      {2, BodyFloat<0>},      {3, BodyFloat<1>},
      {4, BodyFloat<2>},     {5, RemoveJoint},       {2001, GetMovable},
      {2002, CommandMovable}, {1001, GetLocalCar},    {1002, GetCarCount},
      {1003, GetCar},        {1051, CarFloat<0>},    {1052, CarFloat<1>},
      {1053, CarFloat<2>},   {1054, CarFloat<3>},    {1055, CarFloat<4>},
      {1056, CarFloat<5>},   {1057, CarFloat<6>},    {1058, CarFloat<7>},
      {1059, CarFloat<8>},   {1060, CarFloat<9>},    {1061, CarFloat<10>},
      {1062, CarFloat<11>},  {1063, CarFloat<12>},   {1206, CarIsAI},
      {1207, CarSetAI},      {1208, CarAlive},
      {1201, CarDynamics<0>}, {1202, CarDynamics<1>}, {1203, CarDynamics<2>},
      {1204, CarDynamics<3>}, {1205, CarDynamics<4>},
      {1301, WheelFloat<0>}, {1302, WheelFloat<1>}, {1303, WheelFloat<2>},
      {1304, WheelFloat<3>}, {1305, WheelFloat<4>}, {1306, WheelFloat<5>},
      {1307, WheelFloat<6>},
      {3007, SetFontSize},
      {3020, TimeLineFloat<0>}, {3021, TimeLineFloat<1>}, {3022, TimeLineFloat<2>},
      {4001, GetNode},       {4002, ShowNode<false>}, {4003, ShowNode<true>},
      {5001, ScaleMotion},
  };
  return list;
}

bool HasCallback(int id) {
  for (const Callback& c : Callbacks())
    if (c.id == id) return true;
  return false;
}

// "wait.$": the argument, the call, and an interrupt, so the script stops right after it.
bool CompileWait(int id, QScriptCompBlocks::FunctionCall* block,
                 std::vector<QScriptCompBlocks::BaseBlock*>* arguments) {
  // Anything but one argument is refused before a block is created or added, so the function's
  // block stays unchanged.
  if (arguments->size() != 1) return false;
  // The argument comes first because its block puts the value on the stack that the external call
  // then pops. The interrupt has to be last, otherwise the script would stop before the waiting
  // time was stored.
  block->blocks.push_back((*arguments)[0]);
  block->blocks.push_back(new QScriptCompBlocks::ExternalFunc(id));
  block->blocks.push_back(new QScriptCompBlocks::Interrupt());
  return true;
}

// A raw pointer to an object of the race; the script owns nothing.
class RScriptStackTypePointer : public QScriptStackTypeValue<void*> {
 public:
  RScriptStackTypePointer(const char* typeName, int id, const char* text)
      : QScriptStackTypeValue<void*>(id), name(typeName), description(text) {}
  qstring GetName() const override { return name; }
  qstring GetDescription() const override { return description; }
  bool PopCondition(bool* out) override {
    // Takes the value off the stack and lets null count as false, so a script can test the result
    // of get.node or get.movable directly in a condition.
    if (!Pop()) return false;
    *out = value != nullptr;
    return true;
  }
  bool Assign(int id) override {
    // The top of the stack must have this very type before it is popped, so a car cannot be
    // assigned to a body variable although both are plain pointers.
    if (!Bound() || stack->GetTop() != typeId || !stack->Pop(typeId, &value)) return false;
    return StoreAndPush(id);
  }
  // The numbers select the case in Compare, whose default is the logical and.
  bool OpEqual() override { return Compare(0); }
  bool OpNotEqual() override { return Compare(1); }
  bool OpOr() override { return Compare(2); }
  bool OpAnd() override { return Compare(3); }

 private:
  // Both operands must be of this type: the kind of a pointer is checked, never assumed.
  bool Compare(int how) {
    void* right = nullptr;
    void* left = nullptr;
    // Both types are checked before the first pop, so operands of the wrong kind are left on the
    // stack. The right operand was pushed last and comes off first.
    if (!stack || stack->GetTop() != typeId || stack->GetSecondType() != typeId) return false;
    if (!stack->Pop(typeId, &right) || !stack->Pop(typeId, &left)) return false;
    int r = 0;
    switch (how) {
      case 0: r = left == right; break;
      case 1: r = left != right; break;
      case 2: r = left || right; break;
      default: r = left && right; break;
    }
    // The result is an integer, 1 or 0, and not a pointer, so it can be used like any other int in
    // the script.
    return stack->Push(QSCRIPT_TYPE_INT, r);
  }

  qstring name;
  qstring description;
};

// Turns a pattern into readable text: "get.$.wheel.$.load" for a car and an int starts with "get
// (rcar) wheel (", followed by the name of the int type, then ") load". The return type and the
// comment follow on lines of their own.
std::string DocEntry(const std::string& pattern, int returns, const std::vector<int>& args,
                     const std::string& comment, QScriptTypeManager* types) {
  // The explicit std::string return type is needed: the name is copied before the temporary from
  // GetName is destroyed. Without a type manager, or for an unknown type, the name is empty.
  auto typeName = [&](int t) -> std::string {
    QScriptStackTypeBase* o = types ? types->Find(t) : nullptr;
    return o ? o->GetName().cstr() : "";
  };
  std::string text;
  size_t a = 0;
  for (char c : pattern) {
    if (c == '.') {
      text += ' ';
    } else if (c == '$') {
      // Each $ takes the next type in args. With more $ signs than types the brackets stay empty
      // and args is not read past its end.
      text += "(" + (a < args.size() ? typeName(args[a]) : std::string()) + ")";
      a++;
    } else {
      text += c;
    }
  }
  text += "\n";
  // A function that returns nothing gets no "Returns:" part at all.
  if (returns != V && returns != QSCRIPT_TYPE_NONE) text += "Returns:\n" + typeName(returns) + "\n";
  text += "Comment:\n" + comment + "\n\n";
  return text;
}

}  // namespace

bool tvGetScriptFunctionDesc(int id, qstring* pattern, int* returnType, std::vector<int>* args,
                             qstring* comment) {
  // The outputs are reset before the lookup, so after an unknown id args is empty, pattern is ""
  // and the return type is void. Only comment keeps its old value then.
  args->clear();
  *returnType = V;
  *pattern = "";
  const Row* r = FindRow(id);
  if (!r) return false;
  *pattern = r->pattern;
  *returnType = r->returns;
  *args = r->args;
  *comment = r->comment;
  return true;
}

const std::vector<int>& tvScriptFunctionIds() {
  // Filled by the lambda on the first call and kept afterwards, so callers may hold on to the
  // reference.
  static const std::vector<int> ids = [] {
    std::vector<int> v;
    for (const Row& r : Table())
      v.push_back(r.id);
    return v;
  }();
  return ids;
}

// Covers the running side only: it ties ids to code. The patterns and types that the compiler
// needs are registered by tvRegisterScriptFunctions with the same ids.
void tvRegisterScriptCallbacks(QScriptExFuncTable* table) {
  for (const Callback& c : Callbacks())
    table->Add(c.id, c.callback);
}

bool tvRegisterScriptFunction(QScriptExFuncInterpreter* interpreter, int id, bool withWait) {
  // An id without a row is reported and skipped, and the interpreter is left untouched.
  const Row* r = FindRow(id);
  if (!r) {
    qerr("Function with id %d has no description (skipping). ", id);
    return false;
  }
  // The function is added before its return type and parameters, which refer to it by id. The
  // parameters follow in the order of the $ signs. Only with withWait does the call get the
  // special compile step.
  interpreter->AddExtFunc(id, withWait ? CompileWait : nullptr, r->pattern);
  interpreter->SetReturnType(id, r->returns, 1);
  for (int t : r->args)
    interpreter->AddParam(id, t, 1);
  return true;
}

// Passes withWait for id 3001 alone, as wait is the one function whose call must interrupt the
// script.
void tvRegisterScriptFunctions(QScriptExFuncInterpreter* interpreter) {
  // Scripts may not set a car's AI; rows whose objects this program does not hold are not
  // known to the compiler either, so such a call does not compile.
  for (const Row& r : Table())
    if (r.id != 1207 && HasCallback(r.id)) tvRegisterScriptFunction(interpreter, r.id, r.id == 3001);
}

// Each id is given twice, to the manager and to the object, and the two must be equal: the object
// compares its own id with the types on the stack.
void tvRegisterScriptTypes(QScriptTypeManager* types) {
  types->AddType(RSCRIPT_PBODY, new RScriptStackTypePointer("pbody", RSCRIPT_PBODY, "Physics body."));
  types->AddType(RSCRIPT_RCAR,
                 new RScriptStackTypePointer("rcar", RSCRIPT_RCAR, "Holds car and all its data."));
  types->AddType(RSCRIPT_RMOVABLE,
                 new RScriptStackTypePointer("rmovable", RSCRIPT_RMOVABLE,
                                             "Animated body. (skinned meshes with skeletons for example)"));
  types->AddType(RSCRIPT_RNODE, new RScriptStackTypePointer("rnode", RSCRIPT_RNODE, "Tovik node."));
}

bool tvWriteScriptFuncDoc(const char* fileName, QScriptTypeManager* types) {
  // Opening the file empties an existing one, even if writing fails later. Binary mode keeps the
  // line ends as a bare LF on every platform.
  std::FILE* f = std::fopen(fileName, "wb");
  if (!f) return false;
  std::string all;
  // These three ids are not in Table(). Their text comes from QScriptDescribeFileFunction, and an
  // id that it does not describe is left out.
  for (int id : {999999999, 1000000000, 1000000001}) {
    qstring pattern, comment;
    int returns = V;
    std::vector<int> args;
    if (QScriptDescribeFileFunction(id, &pattern, &returns, &args, &comment))
      all += DocEntry(pattern.cstr(), returns, args, comment.cstr(), types);
  }
  for (const Row& r : Table())
    all += DocEntry(r.pattern, r.returns, r.args, r.comment, types);
  const bool ok = std::fwrite(all.data(), 1, all.size(), f) == all.size();
  // fclose stands first so that the file is closed even after a short write; with ok in front it
  // would be skipped. Its result counts too, since buffered data may be written only at this
  // point.
  return std::fclose(f) == 0 && ok;
}

// Needs a type manager, unlike tvWriteScriptFuncDoc, which can do without the type names. Types
// appear in the order in which GetTypeIds returns them.
bool tvWriteScriptTypeDoc(const char* fileName, QScriptTypeManager* types) {
  std::FILE* f = std::fopen(fileName, "wb");
  if (!f) return false;
  std::string all;
  for (int id : types->GetTypeIds()) {
    QScriptStackTypeBase* t = types->Find(id);
    if (!t) continue;
    all += std::string("Type: ") + t->GetName().cstr() + "\nDescription:\n" +
           t->GetDescription().cstr() + "\nSharing allowed:\n" + (t->IsShareable() ? "Yes" : "No") +
           "\n\n";
  }
  const bool ok = std::fwrite(all.data(), 1, all.size(), f) == all.size();
  // Closes first and tests ok second, for the same reason as in tvWriteScriptFuncDoc.
  return std::fclose(f) == 0 && ok;
}
