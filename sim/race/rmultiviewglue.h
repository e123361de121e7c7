// The simulator's side of the multiview link: the master builds one state per race frame
// from its scene and answers the slaves' car requests; a slave applies the master's messages
// to its own scene (steps towards the master's clock, camera with its view offset, cars by
// id, new and removed cars). Main thread only.
#pragma once

class QNMessage;
class RCar;
class RManager;

// Master, once per race frame: the link's service (ready reports, car requests, late slaves),
// the changed shared script variables while the race runs, and the state.
void tvMultiviewSendState(RManager* m);
// Master: tells the slaves of a car that entered the race (clientId -1: all of them).
void tvMultiviewSendNewCar(RManager* m, RCar* car, int clientId = -1);
// Master: tells the slaves that a car left.
void tvMultiviewSendRemoveCar(RManager* m, RCar* car);

// Slave: handles every waiting message. Returns the last state whose eye is not at the
// origin (the frame may be painted), or the first message of a kind left to the caller
// (START, BREAK), or null.
QNMessage* tvHandleMultiviewMessage(RManager* m);
// Slave: forgets the last applied time and time of day (a new race).
void tvMultiviewResetSlave();
// Slave: the time of the last state applied.
int tvMultiviewLastStateTime();
// Slave: how many states moved its clock since the program started.
int tvMultiviewStatesApplied();
// True when the message is of that multiview type (rewinds it).
bool tvMultiviewMessageIs(QNMessage* message, int type);

class QInfo;
class RAutoJoin;
class RMultiview;

// A retry clock for the links' connect attempts (milliseconds of the steady clock).
struct tvLinkRetry {
  long long last = -1;
  // True when ms have passed since the last attempt (and at the first call).
  bool Due(int ms);
};

// What a menu pass or a race frame of the links asks for.
enum { TV_LINK_NONE = 0, TV_LINK_RACE = 1, TV_LINK_PAINT = 1, TV_LINK_BREAK = 2 };

// Slave in the menus: the master's messages (START gives TV_LINK_RACE; settings, a script
// line and QUIT are taken; states and cars wait for the race); reconnects every
// multiview.connect_retry ms while not connected.
int tvMultiviewMenuPass(RMultiview* mv, QInfo* ini, tvLinkRetry* retry);
// Slave in a race: reconnects when the master was lost, applies the master's messages;
// TV_LINK_PAINT after a state to show, TV_LINK_BREAK when the master ended the race.
int tvMultiviewSlaveFrame(RManager* m, tvLinkRetry* retry);
// Master: the race settings and the start to the connected slaves (a menu starting a race).
void tvMultiviewStartSlaves(RMultiview* mv, const QInfo* ini);

// Auto-join slave in the menus: the control link's commands (each SET_RACE is stored by the
// link); START waits autojoin.delay ms and gives TV_LINK_RACE. Reconnects every 1000 ms.
int tvAutoJoinMenuPass(RAutoJoin* aj, const QInfo* ini, tvLinkRetry* retry, int* setRaces = nullptr);
// Auto-join slave in a race: keeps the link connected; TV_LINK_BREAK on BREAK.
int tvAutoJoinRaceFrame(RAutoJoin* aj, tvLinkRetry* retry);
// Master: the race settings five times and the start to the connected auto-join slaves.
void tvAutoJoinStartSlaves(RAutoJoin* aj);
// The join of the master's race: a client of multiplayer.server; the ini is written back.
void tvAutoJoinPrepareJoin(QInfo* ini);
