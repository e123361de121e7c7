// RReplay: a recording of a race in a ring buffer of whole frames: every recording interval
// each car's state, and in between the wheels' skid marks and smoke and the cars that join.
// It plays a moment back by putting every car of the scene into its recorded state,
// interpolated between two frames, and it saves and loads RPLY files. Files are outside
// input: a file is checked whole before anything of it is used. The manager owns three
// (the live race, one loaded at start and a spare).
#pragma once

#include <cstdint>
#include <memory>

#include "zq/math/dvector3.h"

class DQuat;
class RBody;
class RCar;
class RReplayHost;

// The fixed 80 bytes at the start of a replay file.
struct RReplayHeader {
  char tag[4] = {};
  std::int16_t minor = 0, major = 0;
  char track[64] = {};
  std::int32_t interval = 0;
  std::int32_t carCount = 0;
};

class RReplay {
 public:
  enum Flags { FRAME_OPEN = 0x1, RECORDING = 0x2 };
  enum Command {
    CMD_SELECT_CAR = 0,
    CMD_CAR_POSITION = 1,
    CMD_CAR_STATE = 2,
    CMD_SMOKE = 4,
    CMD_SKID_START = 5,
    CMD_SKID_POINT = 6,
    CMD_SKID_END = 7,
    CMD_CAR_JOINED = 9
  };
  static constexpr int kDefaultSize = 5000000;
  static constexpr int kMinSize = 10000;
  static constexpr int kFrameHeader = 6;
  static constexpr int kMaxFrame = 32767;
  static constexpr int kHeaderBytes = 80;
  static constexpr int kNameBytes = 64;
  static constexpr int kMaxCars = 50;

  // The host (not owned, may be null) gives the settings, scene, clock and effects.
  explicit RReplay(RReplayHost* host = nullptr);
  ~RReplay();
  RReplay(const RReplay&) = delete;
  RReplay& operator=(const RReplay&) = delete;

  void SetHost(RReplayHost* h) { host = h; }
  bool Create();
  void SetSize(int bytes);
  void Destroy();
  void Clear();

  // Recording.
  void BeginFrame(int timeMs = -1);
  void EndFrame();
  void AddChunk(const void* bytes, int count);
  void AddShort(int v);
  void AddInt(int v);
  void AddFloat(float v);
  void AddVector(const DVector3& v);
  void AddQuaternion(const DQuat& q);
  void SelectCar(int carIndex);
  void RecordCarPosition(const RCar* car);
  void RecordCarState(const RCar* car);
  void RecordSmoke(const RCar* car, const DVector3& pos, const DVector3& velocity, float factor);
  void RecordSkidStart(int strip);
  void RecordSkidPoint(int strip, const DVector3& pos, float intensity);
  void RecordSkidEnd(int strip);
  void RecordText(const char* text, int value);

  // The recording. Frames are offsets into the buffer; -1 is none.
  int GetFlags() const { return flags; }
  bool IsEnabled() const { return (flags & RECORDING) != 0; }
  bool IsCreated() const { return buffer != nullptr; }
  int GetBufferSize() const { return size; }
  int GetReplaySize() const;
  int GetStartTime() const;
  int GetEndTime() const;
  int GetFirstFrame() const { return IsEmpty() ? -1 : first; }
  // Offsets from the buffer start of the first frame and of the current position (bytes).
  int GetFirstOffset() const { return first; }
  int GetCurrentOffset() const { return current; }
  int FindFrame(int timeMs) const;
  int GetNextFrame(int frame) const;
  int GetFrameTime(int frame) const;
  int GetFrameLength(int frame) const;
  bool IsEmpty() const { return !buffer || first == current; }
  int GetLoadedVersion() const { return loadedVersion; }
  int GetFrameCount() const;

  // Playback.
  bool Seek(int timeMs);
  void PlayFrame(int frame, int timeMs, bool interpolate);

  // The body's orientation as an exact unit quaternion (recordings store it so).
  static DQuat BodyQuat(const RBody* body);

  // Files.
  bool Save(const char* path, int fromMs = -1, int toMs = -1) const;
  bool Load(const char* path);
  static bool LoadHeader(const char* path, RReplayHeader* header);
  // The same check a file's data block gets at load, on a block in memory: every frame's
  // length inside the block and the limits, every command inside its frame. wheels[i] is the
  // wheel count of scene car i (cars beyond count select none).
  static bool ValidateData(const std::uint8_t* data, int length, int version, const int* wheels,
                           int count);

 private:
  int FrameLen(int frame) const;
  int ReadInt(int at) const;
  // Moves the first frame on by one; false when no frame is left.
  void DropFirst();
  void WriteEndMark();
  void PlayState(RCar* car, int at, bool interpolate, float d, float s);

  RReplayHost* host;
  std::unique_ptr<std::uint8_t[]> buffer;
  int size = kDefaultSize;
  int first = 0, current = 0, write = 0;
  int wrapEnd = -1;
  int baseFrame = -1, nextFrame = -1;
  int lastPlayedTime = -1;
  int lastSeekTime = 0;
  int flags = 0;
  int loadedVersion = 201;
  bool warnedSize = false;
};
