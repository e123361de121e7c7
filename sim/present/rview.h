// Dashboards: the instruments of a car (its folder's views.ini) or of the scene
// (data/gui/globalviews.ini). A view set holds up to four views, a view up to 100
// elements; an element is one textured quad or text whose angle, offset or digits
// follow one value of the car. 2D elements are laid out on the 800 x 600 virtual
// screen and drawn over the picture; 3D elements are drawn in the car's body space.
#pragma once

#include <cstdint>
#include <memory>

#include "naxo/core/qstring.h"

class DTexture;
class QInfo;
class RCar;
class RStopwatch;
class RView;
class RViewSet;

// Held value of an element: refreshed every `interval` seconds of simulation time.
struct RSampleHold {
  float value = 0;
  float countdown = 0;
  float interval = 0;
  void Update(float v, float dt) {
    countdown -= dt;
    if (countdown < 0) {
      countdown = interval;
      value = v;
    }
  }
};

// Where the 2D layout comes from: the race's resolution keys, or the window (monitors 1).
struct RViewScreen {
  int width = 800, height = 600, monitors = 1;
  float aspect = 1.0f;  // resolution.aspect (pixel aspect)
};

class RViewElt {
 public:
  enum Type { STATIC = 1, ANGULAR = 2, TIME = 3, LINEAR = 4, DIGITAL = 5 };
  enum Flags { IS3D = 1, HORIZONTAL = 2, INVERT = 4 };
  enum Format { SIMPLE = 0, FMT_TIME = 1, RELATIVE_TIME = 2, FLOAT_1 = 3, TIME_OF_DAY = 4 };
  enum { VAR_UNKNOWN = 255 };
  // Widest field a "digits" key may ask for: more cannot be shown and would only feed a format.
  static constexpr int kMaxDigits = 32;

  explicit RViewElt(RView* view);
  ~RViewElt();
  RViewElt(const RViewElt&) = delete;
  RViewElt& operator=(const RViewElt&) = delete;

  void Load(const QInfo* ini, const char* section, const RViewScreen& screen);
  void Update(float dt);
  void Paint();

  float GetRawValue() const;
  float GetValue();
  int GetIntValue() const;
  float GetAngle();
  float GetOffset();
  // The text a time or digital element shows for its current value.
  void FormatText(char* out, int size);
  // The glyph cell of one character of a digital element; -1 skips it, -2 is a blank.
  static int GlyphOf(char c);
  // The value source id of a name (VAR_UNKNOWN when none).
  static int FindVar(const char* name);

  // The flash timer (a test drives one by hand).
  void SetFlashTimer(std::unique_ptr<RStopwatch> timer);
  RSampleHold* GetSampleHold() const { return sampleHold.get(); }

  int type = STATIC;
  unsigned flags = 0;
  float x = 0, y = 0, z = 0, width = 0, height = 0, pivotX = 0, pivotY = 0;
  float angles[3] = {0, 0, 0};
  int flashDuration = 0;
  int format = SIMPLE;
  int srcCharWid = 10, srcCharHgt = 10, srcCharX = 0, srcCharY = 0;
  float charWid = 0, charHgt = 0, charDx = 0;
  int digits = 1;
  int var = VAR_UNKNOWN;
  float min = -99999, max = 99999;
  float minValue = 0, maxValue = 0;
  float minAngle = 0, maxAngle = 0, minOffset = 0, maxOffset = 0;
  float factor = 1;
  qstring imageName;

  DTexture* GetTexture() const { return texture; }

 private:
  RView* view;
  std::unique_ptr<RStopwatch> flashTimer;
  std::unique_ptr<RSampleHold> sampleHold;
  int textureRef = 0;
  DTexture* texture = nullptr;
  float aspect = 1.0f;
};

class RView {
 public:
  static constexpr int kMaxElements = 100;

  explicit RView(RViewSet* owner) : set(owner) {}
  ~RView();
  RView(const RView&) = delete;
  RView& operator=(const RView&) = delete;

  void Load(const QInfo* ini, const char* prefix, const RViewScreen& screen);
  void Update(float dt);
  void Paint2D();
  // Nothing while the screen is faded out more than half way.
  void Paint3D(float foregroundFade);

  RViewSet* GetSet() const { return set; }
  int GetElementCount() const { return count; }
  RViewElt* GetElement(int i) const { return i >= 0 && i < count ? elements[i].get() : nullptr; }
  const qstring& GetName() const { return name; }

 private:
  RViewSet* set;
  std::unique_ptr<RViewElt> elements[kMaxElements];
  int count = 0;
  qstring name;
};

class RViewSet {
 public:
  static constexpr int kMaxViews = 4;
  static constexpr int kPacketSize = 88;

  explicit RViewSet(RCar* owner);
  ~RViewSet();
  RViewSet(const RViewSet&) = delete;
  RViewSet& operator=(const RViewSet&) = delete;

  // The screen the 2D layout is made for: the race's when a race manager exists, else the
  // window's drawable size on one monitor.
  static RViewScreen CurrentScreen();
  void Load(const QInfo* ini);
  void Load(const QInfo* ini, const RViewScreen& screen);
  // Loads the car's views.ini, or the scene's data/gui/globalviews.ini (owner null); false
  // when the file does not exist.
  bool LoadDefaultFile();
  void Update(float dt);

  RCar* GetOwner() const { return owner; }
  int GetViewCount() const { return count; }
  RView* GetView(int slot) const { return slot >= 0 && slot < count ? views[slot].get() : nullptr; }
  // A received dash-link packet, for a dashboard machine without a car (copied, 88 bytes;
  // null detaches it).
  void SetPacket(const uint8_t* packet);
  const uint8_t* GetPacket() const { return hasPacket ? packet : nullptr; }
  // The ini file name for the warnings.
  const char* GetIniName() const { return iniName.cstr(); }

 private:
  RCar* owner;
  std::unique_ptr<RView> views[kMaxViews];
  int count = 0;
  uint8_t packet[kPacketSize] = {};
  bool hasPacket = false;
  qstring iniName;
};

// The view slot the scene paints in 2D for a focus car that has a view set: camera modes 1
// and 3 (track and director) slot 3, or 0 when slot 3 is empty; mode 2 (heli) none (-1);
// other modes slot 2 when the car camera has the model flag, else 0.
int rViewSlotForCamera(int camMode, bool carCameraModel, int viewCount);
