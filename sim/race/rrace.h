// RRace: the rules of the running race event (a race session, or qualifying and then a race):
// the eight race states with start scene, lights, finish flag and fade, the starting grid,
// the running and lap order, car-problem warnings, standings, results and the race display.
// The manager owns one for its whole life; the scene updates it once per frame, the lap timing
// tells it of laps and timeline crossings, and the frame paints it.
#pragma once

#include <memory>
#include <vector>

#include "naxo/core/qstring.h"
#include "sim/race/rstandings.h"

class DTexture;
class QInfo;
class RCar;
class RManager;
class RScene;
class RStopwatch;

class RRace {
 public:
  static constexpr int kMaxGrid = 50;
  static constexpr int kMaxCars = 50;
  static constexpr int kNoLimitLaps = 9999;
  static constexpr int kNoDifference = 99999;
  enum State {
    WAIT_FOR_CARS = 0,
    START_SCENE = 1,
    START_LIGHTS = 2,
    RUNNING = 3,
    FINISH_FLAG = 4,
    ALL_FINISHED = 5,
    FADING_OUT = 6,
    INACTIVE = 7
  };
  enum Session { SESSION_RACE = 0, SESSION_QUALIFY = 1 };
  enum Flags {
    FLAG_PROBLEM_SHOWN = 0x1,
    FLAG_START_NUMBERS = 0x2,
    FLAG_START_LIGHTS = 0x4,
    FLAG_CONSTRUCTED = 0x8,
    FLAG_NEXT_GRID_KNOWN = 0x10,
    FLAG_CARS_LOADED_SHOWN = 0x20,
    FLAG_WRONG_DIRECTION = 0x40,
    FLAG_NO_RACE_VIEW = 0x80,
    FLAG_DISENGAGE_AT_END = 0x100
  };
  // Grid slot car indices below 0.
  enum { GRID_FREE = -1, GRID_RESERVED = -2 };

  // Reads the settings of the manager's main ini (null: defaults), resets to state 0 and loads
  // the race images; a missing data/images/race.tga ends the program.
  explicit RRace(const QInfo* mainIni);
  ~RRace();
  RRace(const RRace&) = delete;
  RRace& operator=(const RRace&) = delete;

  // Sessions and states.
  void Reset();
  void StartEvent();
  void SetSession(int type);
  void NextSession();
  void Update();
  void OKForNextSession();
  void BeginStartScene();
  void StartLights();
  void RaceStarted();
  void WaveFinishFlag();
  void AllCarsFinished();
  bool AllCarsDone() const;
  void StartFadeOut();
  void CheckAutoReturn();
  void EndRaceIn(int seconds);
  void TriggerLightsOnClients();
  void ProblemFade();
  bool MayEndSession() const;
  // The light phase shown by the strip and the track's light models (0..4).
  void SetLights(int n);

  // Laps and timelines (from the scene's lap timing, inside the step).
  void OnLap(RCar* car, int lap);
  void OnTimeline(RCar* car, int timeline, int timeMs);
  // The reference lap of the split read-out: that car's best lap.
  void SetSplitReference(int carIndex);
  // The reference lap's time at a timeline (the whole lap at 0); 0 when there is none.
  int GetReferenceSplit(int timeline) const;

  // Per frame.
  void UpdatePositions();
  void CheckCarProblems();

  // Painting (the start lights advance here).
  void Paint();

  // Cars taking part.
  bool RequestAllCarsToEnter();
  bool AllCarsReady() const;
  void ShowCarsLoaded();
  void OutRaceResults();

  // The grid.
  int FindEmptyGridPosition(int wanted) const;
  void SetGridPosition(int slot, int carIndex, int objectId);
  void ClearGridPosition(int slot);
  int GetGridPosition(const RCar* car) const;
  int GetGridPositionOfObject(int objectId) const;
  int GetGridPositionOfClient(int clientId) const;
  RCar* GetCarAtGridPosition(int slot) const;
  int NoofPositionsUsedForClient(int clientId, bool countResults) const;
  void OnCarRemoved(const RCar* car);
  void DumpGrid(const char* title) const;
  void ShuffleGrid();
  void SetNextGrid(const int* objectIds, int n);

  // The running order and neighbours.
  RCar* GetCarAhead(const RCar* car) const;
  RCar* GetCarBehind(const RCar* car) const;
  float GetLapDistanceDelta(const RCar* car, const RCar* other) const;
  float GetNearestCarDistance(const RCar* car, int flags) const;
  int GetRunningPosition(const RCar* car) const;
  int GetRunningOrder(int place) const {
    return place >= 0 && place < kMaxCars ? runningOrder[place] : -1;
  }
  int GetFinishedCount() const { return finishedCount; }
  int GetLapOrderCount() const { return lapOrderCount; }
  int GetLapOrder(int i) const { return i >= 0 && i < kMaxCars ? lapOrder[i] : -1; }
  int GetLapOrderGap(int i) const { return i >= 0 && i < kMaxCars ? lapOrderGap[i] : 0; }

  // Times and laps.
  int GetRaceTime() const;
  int GetCarLaps(const RCar* car) const;
  int GetLastLapTime(const RCar* car) const;
  void SortStandings();
  const RStandings& GetStandings(int session) const {
    return session == SESSION_QUALIFY ? qualifyStandings : raceStandings;
  }

  // Accessors.
  int GetState() const { return state; }
  // The state the race server reports; values outside the known states are ignored.
  void SetState(int s) {
    if (s >= WAIT_FOR_CARS && s <= INACTIVE) state = s;
  }
  void SetNextGridKnown() { flags |= FLAG_NEXT_GRID_KNOWN; }
  static const char* GetStateName(int state);
  static const char* GetSessionName(int type);
  int GetSessionType() const { return sessionType; }
  int GetLaps() const { return laps; }
  int GetLeaderLapsToGo() const { return leaderLapsToGo; }
  int GetTimeLimit() const { return timeLimit; }
  int GetStopTime() const { return stopTime; }
  int GetAutoReturnTime() const { return autoReturnTime; }
  int GetRaceStart() const { return raceStart; }
  int GetEventType() const { return eventType; }
  int GetRacingClass() const { return racingClass; }
  int GetFlags() const { return flags; }
  int GetCurrentLight() const { return currentLight; }
  int GetTimePerLight() const { return timePerLight; }
  int GetStartSceneTime() const { return startSceneTime; }
  bool IsActive() const { return state >= 1 && state <= 4; }
  bool IsStarted() const { return state >= 2 && state <= 4; }
  bool IsRunning() const { return state == 3 || state == 4; }
  bool IsStartedNotFinished() const { return state == 2 || state == 3; }
  int GetRaceView() const { return raceView; }
  void SetRaceView(int v) { raceView = v; }
  void NextRaceView() { raceView = (raceView + 1) % (raceViews > 0 ? raceViews : 1); }
  float GetAIPerformance(int carIndex) const {
    return carIndex >= 0 && carIndex < kMaxCars ? aiPerformance[carIndex] : 1.0f;
  }
  int GetExpectedCars() const { return expectedCars; }
  void SetExpectedCars(int n) { expectedCars = n; }
  int GetGridCarIndex(int slot) const {
    return slot >= 0 && slot < kMaxGrid ? grid[slot].carIndex : GRID_FREE;
  }
  int GetGridObjectId(int slot) const {
    return slot >= 0 && slot < kMaxGrid ? grid[slot].objectId : 0;
  }
  // The opacity of the lights strip last painted (0..1), and whether it was drawn.
  float GetLightsOpacity() const { return lightsOpacity; }
  bool IsLightsStripShown() const { return lightsShown; }
  // Whether the last painted frame showed the blinking car flag (which flag: its race flag).
  int GetShownCarFlag() const { return shownCarFlag; }
  // Test hook: replaces the lights' real-time stopwatch (owned).
  void SetLightsStopwatch(std::unique_ptr<RStopwatch> sw);
  RStopwatch* GetLightsStopwatch() const { return lightsTimer.get(); }

  // One labelled box of a race view, in the virtual 800 x 600 screen (y down from the top).
  // kind: background 0 black, 1 white, 2 orange, 3 grey, 4 red, -1 none (text only);
  // align > 0: text right-aligned that far from the right edge, else from -align on the left;
  // place: a red square with place + 1 at the left, -1 for none; grey: network car's text.
  struct Box {
    float x = 0, y = 0, w = 0, h = 0;
    int kind = 0;
    qstring text;
    float align = -4;
    int place = -1;
    bool grey = false;
  };
  // The boxes that race view 1..6 shows now (none for other views); PaintView draws them.
  std::vector<Box> BuildView(int view) const;
  void PaintView(int view);

  // Text formats of the race display.
  static void FormatRaceClock(int ms, char* buffer, int size);
  static int GetSimulatorNumber(const char* carName);
  static float AverageSpeedKmh(int distanceM, int timeMs);

 private:
  struct GridSlot {
    int carIndex = GRID_FREE;
    int objectId = 0;
  };
  struct Ranking {
    int position = -1;
    float distance = 0;
  };

  void ReadSettings(const QInfo* ini);
  void FillAIPerformance(const QInfo* ini);
  void LoadImages();
  void ReleaseImages();
  void Print(const char* fmt, ...) const __attribute__((format(printf, 2, 3)));
  void ShowInfo(const char* key, int value) const;
  void ClearInfo() const;
  int Now() const;
  RScene* Scene() const;
  bool IsServer() const;
  bool IsSlave() const;
  bool IsPointToPoint() const;
  float TrackLength() const;
  void PaintLights();
  void PaintCarFlag();
  void PaintTexture(DTexture* tex, float x, float y, float w, float h, float u0, float v0, float u1,
                    float v1, float alpha) const;
  void PaintRaceBox(const Box& box) const;
  // Pieces of the views.
  void AddLapBoxes(std::vector<Box>* out, float x, float y, float w, float h) const;
  const char* DriverOf(const RCar* car, int index) const;

  int raceView = 0;
  int raceViews = 7;
  int raceViewSetting = 2, raceViewsSetting = 7;
  int flags = FLAG_CONSTRUCTED;
  int countdownStart = 999000;
  int qualifyCooldown = 0;
  int raceCooldown = 0;
  int startSceneTime = 1000;
  int racingClass = 0;
  int state = INACTIVE;
  int sessionType = SESSION_RACE;
  int laps = 0;
  int leaderLapsToGo = 0;
  int timeLimit = 0;
  int eventType = 2;
  DTexture* racePicture = nullptr;
  DTexture* carFlagPicture[3] = {nullptr, nullptr, nullptr};
  DTexture* standingsPicture = nullptr;
  bool raceImageRead = false;
  int flagRect[4] = {325, 160, 150, 110};
  int lightsY = 50;
  float standingsAlphaScale = 1.0f;
  std::unique_ptr<RStopwatch> lightsTimer;
  int currentLight = 0;
  int shownLight = 0;
  float lightsOpacity = 0;
  bool lightsShown = false;
  int shownCarFlag = 0;
  // The split read-out of the focus car.
  int splitCar = -1;
  mutable int lastFocus = -1;
  mutable bool multiviewWaitShown = false;
  int splitStamp = 0, splitShowUntil = 0, splitTime = 0;
  float splitSpeed = 0;
  int splitDifference = kNoDifference;
  qstring hornLow, hornHigh;
  GridSlot grid[kMaxGrid];
  Ranking ranking[kMaxCars];
  int expectedCars = 0;
  int nextGrid[kMaxGrid] = {};
  int timePerLight = 1000;
  int raceStart = 0;
  int runningOrder[kMaxCars];
  int finishedCount = 0;
  int lapOrder[kMaxCars];
  int lapOrderCount = 0;
  int lapOrderGap[kMaxCars] = {};
  RStandings qualifyStandings, raceStandings;
  int splitRefCar = 0, splitRefLap = 0;
  int stopTime = 0;
  int autoReturnTime = 0;
  float aiPerformance[kMaxCars];
  int autoReturnDelay = 0;
  int qualifyLaps = 0, qualifyTime = 0, raceLaps = 0, raceMaxTime = 0;
  int ranking0 = 0, qualifyRanking = 0;
  float problemFade = 0.2f;
};
