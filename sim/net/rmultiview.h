// RMultiview: the link between the screens of a multi-screen set-up. Every
// process that is not a slave is a master: it listens for slaves (only the
// configured addresses are kept) and sends them the race settings, the cars
// and one state per frame. A slave has a client to its configured master.
#pragma once

#include <memory>
#include <set>
#include <vector>

class QInfo;
class QNServer;
class QNClient;
class QNMessage;
class RScriptManager;

enum RMultiviewMessageType {
  kMvStart = 0,
  kMvBreak = 1,
  kMvQuit = 2,
  kMvScript = 3,
  kMvRaceSettings = 10,
  kMvState = 20,
  kMvNewCar = 21,
  kMvRemoveCar = 22,
  kMvCarsRequest = 23,
  kMvReady = 24,
  kMvSharedVariables = 25,
};

// One car of a state message.
struct RMultiviewCar {
  static constexpr int kMaxWheels = 8;
  int id = 0;
  float pos[3] = {0, 0, 0};
  float rot[4] = {1, 0, 0, 0};
  float vel[3] = {0, 0, 0};
  int wheels = 4;
  float spin[kMaxWheels] = {};
  float heading[kMaxWheels] = {};  // radians; a byte on the wire
  float rotVel[kMaxWheels] = {};
  unsigned char flags = 0;         // 1 brake, 2 hidden, 4 headlights
  float suspension[kMaxWheels] = {};
};

struct RMultiviewGhost {
  int lapTime = 0;
  int flags = 0;
  float pos[3] = {0, 0, 0};
  float rot[4] = {1, 0, 0, 0};
  float wheel[4] = {0, 0, 0, 0};
};

// A whole state message.
struct RMultiviewState {
  int time = 0;
  float from[3] = {0, 0, 0}, to[3] = {0, 0, 1}, up[3] = {0, 1, 0};
  float fov = 60;
  int method = 0;
  float angles[3] = {0, 0, 0};
  int timeOfDay = 0;
  int focus = 0;
  std::vector<RMultiviewCar> cars;
  bool hasGhost = false;
  RMultiviewGhost ghost;
  float flash = 0, fade = 0;
};

// Wheel heading <-> its byte: -pi/2 -> 0, 0 -> 127, +pi/2 -> 255.
unsigned char RMultiviewHeadingByte(float angle);
float RMultiviewHeadingAngle(unsigned char b);

// Builds a state message: only the cars that fit whole are written and the
// count says how many. Returns that count; -1 (nothing built) when the eye
// is not a number.
int RMultiviewPackState(const RMultiviewState& state, QNMessage* message);

enum class RMultiviewDecode { kOk, kUnknownCar, kBad };
// Reads a state message (rewound past its id). wheelsOf gives a car's wheel
// count by object id, or -1 for a car the reader lacks (decoding stops:
// kUnknownCar). Counts, wheel counts, floats and the tail length are
// checked; anything else is kBad and the state is not to be used.
RMultiviewDecode RMultiviewDecodeState(QNMessage* message, int (*wheelsOf)(void*, int), void* ctx,
                                       RMultiviewState* out);

// IPv4 addresses (network order) of a space-separated list of names;
// names that do not resolve are skipped with a warning.
std::vector<unsigned> RMultiviewParseAddresses(const char* list);

// Every address is a loopback one: the server then listens on 127.0.0.1 only.
bool RMultiviewAllLoopback(const std::vector<unsigned>& addresses);

// The 18 main-ini keys of the race settings, in wire order.
extern const char* const kRaceSettingsKeys[18];
// Race settings message from the ini tree (missing keys are empty).
void RMultiviewPackRaceSettings(const QInfo* ini, QNMessage* message);
// Takes a race settings message (rewound past its id) into the ini tree,
// all or nothing: values with control characters or ini syntax, numbers that
// do not parse, and car, AI car or track that are not installed folders
// (under carsDir / tracksDir) are refused. The ini is written to its file
// on success. Returns false (ini unchanged, a warning) when refused.
bool RMultiviewSetRaceSettings(QNMessage* message, QInfo* ini, const char* carsDir,
                               const char* tracksDir);

class RMultiview {
 public:
  static constexpr int kDefaultPort = 25010;
  static constexpr int kMaxSlaves = 8;

  RMultiview();
  ~RMultiview();
  RMultiview(const RMultiview&) = delete;
  RMultiview& operator=(const RMultiview&) = delete;

  // Builds the link the ini asks for (master: listening on multiview.port;
  // slave: a client not yet connected). True; false only when a master
  // cannot open its port (the caller ends the program).
  bool Create(const QInfo* ini);
  void Destroy();
  // Slave: connects to multiview.master.
  void Connect(const QInfo* ini);
  bool IsClientConnected() const;
  bool HasClient() const { return client != nullptr; }
  bool HasServer() const { return server != nullptr; }
  int GetFlags() const { return flags; }
  int GetPort() const { return port; }

  // Slave: the next message from the master, or null.
  QNMessage* Receive();

  // Master.
  void SendStart();
  void SendBreak();
  void SendQuit();
  void SendScript(const char* text);
  void SendRaceSettings(const QInfo* ini);
  void SendNewCar(int grid, bool ghost, const char* carName, int id, const char* driver,
                  int clientId = -1);
  void SendRemoveCar(int id, const char* carName);
  // The shared script variables that changed (nothing when none did).
  void SendSharedVariables(RScriptManager* scripts);
  // Sends one state (nothing without connected slaves or with a bad camera).
  void SendState(const RMultiviewState& state);
  // Receives slave messages and takes one connect/disconnect event. Ready
  // reports are recorded; a cars request is handed to onCarsRequest (slave
  // id, its car count). Returns the first message of another type, or null.
  // raceLoaded: a slave that connects now gets the settings and START.
  QNMessage* HandleServer(const QInfo* ini, bool raceLoaded, void (*onCarsRequest)(void*, int, int),
                          void* ctx);
  // Master: every connected slave reported ready, or the ready wait
  // (multiview.ready_timeout ms since ClearReadyClients) has run out.
  // Slave: the scene holds at least expectedCars cars.
  bool AllClientsReady(int sceneCars = 0, int expectedCars = 0);
  void ClearReadyClients();
  int GetReadyCount() const { return static_cast<int>(readyClients.size()); }
  int GetSlaveCount() const;

  // Slave.
  void SendCarsRequest(int carCount);
  void SendReady();

  // View settings (slave).
  int offsetX = 0;
  float angleFactor = 1, aspectFactor = 1, projectLeft = 0, projectRight = 1;
  float eyeOffset = 0, focusDistance = 50;

 private:
  bool AllowedSlave(int clientId) const;
  void SendToAll(bool flush);
  // A reliable message of its type alone, sent at once.
  void SendCommand(int type);

  std::unique_ptr<QNServer> server;
  std::unique_ptr<QNClient> client;
  std::unique_ptr<QNMessage> message;
  int flags = 0;
  int port = kDefaultPort;
  int readyTimeoutMs = 10000;
  long long readyClearedAt = 0;
  std::set<int> readyClients;
  std::vector<unsigned> allowedSlaves;  // IPv4, network order
};

// Shifts a camera sideways for one eye of a stereo pair; both eyes look at
// the same point at focusDistance.
void tvStereoOffset(float eye[3], float target[3], float up[3], float eyeOffset,
                    float focusDistance);
