// The race display: the start lights, the finish flag, the car flag and the six race views,
// built as labelled boxes in the virtual 800 x 600 screen and drawn over the 3D scene.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "naxo/app/qglcontext.h"
#include "naxo/core/qcolor.h"
#include "naxo/core/qlanguage.h"
#include "sim/race/rmanager.h"
#include "sim/race/rrace.h"
#include "sim/race/rscene.h"
#include "sim/race/rstopwatch.h"
#include "sim/race/rtime.h"
#include "sim/race/tv.h"
#include "sim/track/rtrackvrml.h"
#include "sim/vehicle/rcar.h"
#include "zq/texture/dtexfont.h"
#include "zq/texture/dtexture.h"

#include <GL/gl.h>

namespace {

// The result can be null, so the callers in this code test it before they read a size, a font or a
// language from it.
RManager* Manager() {
  return RManager::GetInstance();
}

}  // namespace

// Painting.

void RRace::PaintTexture(DTexture* tex, float x, float y, float w, float h, float u0, float v0,
                         float u1, float v1, float alpha) const {
  // A null picture or a missing GL context makes the call do nothing, so callers may pass their
  // texture pointers untested.
  if (!tex || !QCurrentGLContext()) return;
  RManager* m = Manager();
  // Without a manager the screen counts as 800 x 600, which makes both scales 1.
  const float sw = m ? static_cast<float>(m->GetWidth()) : 800.0f;
  const float sh = m ? static_cast<float>(m->GetHeight()) : 600.0f;
  // Virtual 800 x 600 units around the screen centre, y up.
  const float sx = sw / 800.0f, sy = sh / 600.0f;
  // (x, y) is the lower left corner, measured from the screen centre. On a 1600 x 1200 screen both
  // scales are 2, so a left edge at -76.5 lands 153 pixels left of the centre.
  const float x0 = x * sx, y0 = y * sy, x1 = (x + w) * sx, y1 = (y + h) * sy;
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // One unit is one real pixel here, with the origin in the middle of the screen. Both matrices
  // are pushed before they are replaced and popped at the end, so the caller's projection and view
  // survive the call.
  glOrtho(-sw / 2, sw / 2, -sh / 2, sh / 2, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glEnable(GL_TEXTURE_2D);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Depth test, lighting and culling could hide or tint a flat picture. They are not switched on
  // again here, so whatever draws 3D afterwards has to set its own state.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  tex->Select();
  glColor4f(1, 1, 1, alpha);
  glBegin(GL_QUADS);
  // v1 belongs to the bottom edge and v0 to the top edge, so the v0 row of the picture ends up at
  // the top of the rectangle.
  glTexCoord2f(u0, v1);
  glVertex2f(x0, y0);
  glTexCoord2f(u1, v1);
  glVertex2f(x1, y0);
  glTexCoord2f(u1, v0);
  glVertex2f(x1, y1);
  glTexCoord2f(u0, v0);
  glVertex2f(x0, y1);
  glEnd();
  glDisable(GL_TEXTURE_2D);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
}

void RRace::PaintLights() {
  // Lights strip of 153 x 50 units, its image at (0, 50 n) of race.tga (512 x 256).
  const float y = 300.0f - static_cast<float>(lightsY) - 25.0f;
  // Each image is 50 rows high in a texture of 256 rows. For light 2, v0 is 100 / 256 = 0.39 and
  // v1 is 150 / 256 = 0.59.
  const float v0 = 50.0f * static_cast<float>(shownLight) / 256.0f;
  const float v1 = v0 + 50.0f / 256.0f;
  lightsShown = lightsOpacity > 0;
  if (lightsShown)
    PaintTexture(racePicture, -76.5f, y - 25.0f, 153, 50, 0, v0, 153.0f / 512.0f, v1,
                 lightsOpacity);
}

void RRace::Paint() {
  // These two fields tell what the current frame shows. They are cleared first and set again by
  // PaintLights() and PaintCarFlag() when those get as far as drawing.
  lightsShown = false;
  shownCarFlag = 0;
  if (state == START_LIGHTS) {
    // The light number is the elapsed time divided by the time per light. With 1000 ms per light,
    // 2500 ms gives light 2. A zero or negative setting is replaced by 1 to avoid a division by
    // zero.
    const int light = lightsTimer->GetMilliSeconds() / (timePerLight > 0 ? timePerLight : 1);
    // Paint() runs for every frame, but the number text is set only when the light changes. It
    // counts down as 4 - light, so light 1 shows "3".
    if (light != currentLight) {
      currentLight = light;
      // Horns play once the sound system takes samples.
      if (flags & FLAG_START_NUMBERS) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", 4 - light);
        if (RManager* m = Manager()) m->SetInfoText(text);
      }
    }
    lightsOpacity = (flags & FLAG_START_LIGHTS) ? 1.0f : 0.0f;
    SetLights(light);
    PaintLights();
    // Lights 0 to 3 are the waiting phase and light 4 starts the race. At 1000 ms per light that
    // is 4000 ms after the timer started.
    if (light > 3) {
      RaceStarted();
      ClearInfo();
      Print("Race has started!\n");
      // The timer gets a second job: from zero again, it measures how long the lights stay visible
      // in the RUNNING branch.
      lightsTimer->Reset();
      lightsTimer->Start();
    }
  } else if (state == RUNNING) {
    if (lightsTimer->IsRunning()) {
      const int t = lightsTimer->GetMilliSeconds();
      // Full opacity holds for one second, then falls to zero over the next. At 1500 ms the sum is
      // 255 - 127 = 128, about half. Integer rounding keeps the value at 0 until 2003 ms; at 2004
      // ms it becomes -1, which stops the timer.
      const int a = t < 1000 ? 255 : 255 + (1000 - t) * 255 / 1000;
      if (a < 0) {
        lightsTimer->Stop();
        lightsOpacity = 0;
      } else {
        lightsOpacity = (flags & FLAG_START_LIGHTS) ? static_cast<float>(a) / 255.0f : 0.0f;
        PaintLights();
      }
    }
    PaintCarFlag();
  } else if (state == FINISH_FLAG) {
    PaintTexture(racePicture, -75, 225 - 65, 150, 130, 155.0f / 512.0f, 0, 436.0f / 512.0f,
                 246.0f / 256.0f, 1.0f);
  }
  // BuildView() is const and just reads the standings, so they have to be sorted before view 4 is
  // painted.
  if (raceView == 4 && (state == START_SCENE || state == RUNNING)) SortStandings();
  // This flag suppresses the views alone; lights, finish flag and car flag have been drawn by now.
  if (flags & FLAG_NO_RACE_VIEW) return;
  if (raceView >= 1 && raceView <= 6) PaintView(raceView);
}

void RRace::PaintCarFlag() {
  RScene* scene = Scene();
  const RCar* car = scene ? scene->GetFocusCar() : nullptr;
  if (!car) return;
  int which = -1;
  const int rf = car->GetRaceFlags();
  // One flag is shown at a time, by priority: disqualified, then car problem, then wrong
  // direction. The last one also needs its option bit in the race flags.
  if (rf & RCar::RACE_DISQUALIFIED)
    which = 1;
  else if (rf & RCar::RACE_CAR_PROBLEM)
    which = 0;
  else if ((rf & RCar::RACE_WRONG_DIRECTION) && (flags & FLAG_WRONG_DIRECTION))
    which = 2;
  // The flag blinks: it is visible for the first 670 ms of every 1024 ms. While it is dark,
  // shownCarFlag stays 0.
  if (which < 0 || (Now() & 1023) >= 670) return;
  static const int kFlagBits[3] = {RCar::RACE_CAR_PROBLEM, RCar::RACE_DISQUALIFIED,
                                   RCar::RACE_WRONG_DIRECTION};
  shownCarFlag = kFlagBits[which];
  // flagRect holds left, top, width and height from the upper left screen corner, while
  // PaintTexture() wants the lower left corner from the centre. A flag 100 high at top 20 gets y =
  // 300 - 100 - 20 = 180.
  const float x = static_cast<float>(flagRect[0]) - 400.0f;
  const float y = 300.0f - static_cast<float>(flagRect[3]) - static_cast<float>(flagRect[1]);
  PaintTexture(carFlagPicture[which], x, y, static_cast<float>(flagRect[2]),
               static_cast<float>(flagRect[3]), 0, 0, 1, 1, 1.0f);
}

namespace {
// Coordinates count from the upper left corner of the virtual screen, y down. A kind of -1 means
// no background and a place of -1 means no place number. A positive align is a right margin,
// otherwise the text starts -align units from the left.
RRace::Box MakeBox(float x, float y, float w, float h, int kind, const char* text, float align = -4,
                   int place = -1) {
  RRace::Box b;
  b.x = x;
  b.y = y;
  b.w = w;
  b.h = h;
  b.kind = kind;
  b.text = text ? text : "";
  b.align = align;
  b.place = place;
  return b;
}

std::string Printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* fmt, ...) {
  // Text beyond 255 characters is cut off by vsnprintf, which matters for long driver and car
  // names.
  char text[256];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof text, fmt, args);
  va_end(args);
  return text;
}

std::string RaceTime(int ms, int flags) {
  char text[64];
  tvTimeToString(ms, text, flags);
  return text;
}
}  // namespace

const char* RRace::DriverOf(const RCar* car, int index) const {
  // A missing car and an empty driver name are treated alike: the error is logged and null
  // returned. Views 1 and 3 then end their list, while view 4 leaves out that row.
  if (car && car->GetDriverName()[0]) return car->GetDriverName();
  tvError("No driver associated with car %d", index);
  return nullptr;
}

void RRace::AddLapBoxes(std::vector<Box>* out, float x, float y, float w, float h) const {
  RScene* scene = Scene();
  const RCar* car = scene ? scene->GetFocusCar() : nullptr;
  if (!car) return;
  const int b = car->GetIndex();
  // A negative lap means that the car has not begun its first lap. It is shown as lap 1, and the
  // clock below stays at zero.
  const int lap = scene->GetCurLapOf(b) < 0 ? 0 : scene->GetCurLapOf(b);
  const std::string lapText =
      (laps == 0 || laps == kNoLimitLaps)
          ? Printf("Lap %d - %s", lap + 1, GetSessionName(sessionType))
          : Printf("Lap %d/%d - %s", lap + 1, laps, GetSessionName(sessionType));
  out->push_back(MakeBox(x, y, w, h, 2, lapText.c_str()));
  const char* name = car->GetDriverName()[0] ? car->GetDriverName() : "<no driver>";
  // The place is passed zero-based, and PaintRaceBox() adds one when it prints it.
  out->push_back(MakeBox(x, y + h, w, h, 1, name, -4, GetRunningPosition(car)));
  int t = scene->GetCurLapOf(b) < 0 ? 0 : Now() - scene->GetLapStartTimeOf(b, lap);
  // For a while after a split of the focus car the clock stands still at the split time, so that
  // it can be read.
  if (splitShowUntil > Now() && splitTime > 0 && splitCar == b) t = splitTime;
  char clock[32];
  FormatRaceClock(t < 0 ? 0 : t, clock, sizeof clock);
  out->push_back(MakeBox(x, y + 2 * h, w, h, 0, clock));
}

// Turns a view into a list of boxes without touching GL. Later boxes are painted over earlier
// ones, so a text box without background has to follow the box it lies on. Without a scene the
// list is empty.
std::vector<RRace::Box> RRace::BuildView(int view) const {
  std::vector<Box> out;
  RScene* scene = Scene();
  if (!scene) return out;
  switch (view) {
    case 1:
      for (int i = 0; i < 2 && i < lapOrderCount; i++) {
        const RCar* car = scene->GetCar(lapOrder[i]);
        const char* name = DriverOf(car, lapOrder[i]);
        if (!name) break;
        const float y = 520.0f + 26.0f * static_cast<float>(i);
        out.push_back(MakeBox(192, y, 16, 24, 4, Printf("%d", i + 1).c_str()));
        out.push_back(MakeBox(208, y, 250, 24, 1, name));
        // The leader's row shows the lap and the other row the gap. With 10 laps and 3 to go the
        // leader is in lap 10 - 3 + 1 = 8.
        const std::string right =
            i == 0 ? Printf("Lap %d", laps - leaderLapsToGo + 1) : RaceTime(lapOrderGap[i], 0);
        out.push_back(MakeBox(458, y, 150, 24, 0, right.c_str()));
      }
      break;
    case 2: {
      const RCar* car = scene->GetFocusCar();
      if (!car) break;
      if (lastFocus != car->GetIndex()) lastFocus = car->GetIndex();
      AddLapBoxes(&out, 30, 30, 180, 25);
      if (splitStamp != 0) {
        RManager* m = Manager();
        const int next = scene->GetNextTimeLineOf(car->GetIndex());
        const int shown = splitShowUntil > Now() ? (next + 49) % 50 : next;
        const int count = m && m->GetTrack() ? m->GetTrack()->GetTimeLineCount() : 0;
        const int line = count > 0 ? shown % count : 0;
        const std::string name =
            line == 0 ? std::string("Start/finish") : Printf("Intermediate %d", line);
        // The three lap boxes fill y 30 to 105, so the split rows begin right below them.
        out.push_back(MakeBox(30, 105, 180, 25, 3, name.c_str()));
        if (splitShowUntil > Now())
          out.push_back(
              MakeBox(30, 130, 180, 25, 3,
                      Printf("%.1f km/h", static_cast<double>(splitSpeed * 3.6f)).c_str()));
        // The time is formatted from its absolute value; a negative difference is passed on
        // through flag 0x8.
        if (splitDifference != kNoDifference) {
          const int d = splitDifference;
          out.push_back(
              MakeBox(30, 180, 180, 25, 2, RaceTime(d < 0 ? -d : d, d < 0 ? 0x8 : 0).c_str()));
        }
      }
      break;
    }
    case 3: {
      for (int i = 0; i < lapOrderCount; i++) {
        const RCar* car = scene->GetCar(lapOrder[i]);
        const char* name = DriverOf(car, lapOrder[i]);
        if (!name) break;
        const float y = 415.0f - 40.0f * static_cast<float>(i);
        out.push_back(MakeBox(90, 600 - y, 540, 40, -1,
                              Printf("%d     %s (%s)", i + 1, name, car->GetCarName()).c_str()));
        const int gap = lapOrderGap[i];
        out.push_back(MakeBox(90, 600 - y, 540, 40, -1,
                              (i == 0 ? RaceTime(gap, 1) : RaceTime(gap, 0)).c_str(), 0));
      }
      break;
    }
    case 4: {
      const RStandings& s = sessionType == SESSION_QUALIFY ? qualifyStandings : raceStandings;
      const bool race = sessionType == SESSION_RACE;
      const int rankKind = s.GetKind();
      struct Column {
        const char* title;
        float width;
      };
      std::vector<Column> cols;
      cols.push_back({"results.pos", 50});
      cols.push_back({"results.name", race ? 180.0f : 250.0f});
      // The third column follows the ranking rule of the standings. The rows below compare this
      // same string to choose their value, so a new title needs a matching branch there.
      const char* third = rankKind == RStandings::KIND_DISTANCE         ? "results.distance"
                          : (race && rankKind == RStandings::KIND_LAPS) ? "results.racetime"
                                                                        : "results.bestlap";
      cols.push_back({third, 150});
      if (race) {
        cols.push_back({"results.speed", 120});
        if (racingClass != 1) cols.push_back({"results.bestlap", 100});
      }
      RManager* m = Manager();
      float x = 92.0f - 400.5f + 400.0f;
      for (const Column& c : cols) {
        const char* title =
            m && m->GetLanguage() ? m->GetLanguage()->GetStr(c.title, c.title) : c.title;
        out.push_back(MakeBox(x, 600 - 490, c.width, 40, -1, title));
        x += c.width;
      }
      const RStandings::Entry* first = s.GetCount() > 0 ? &s.GetEntry(0) : nullptr;
      for (int r = 0; r < s.GetCount(); r++) {
        const RStandings::Entry& e = s.GetEntry(r);
        const RCar* car = scene->GetCar(e.carIndex);
        const char* name = DriverOf(car, e.carIndex);
        if (!name) continue;
        const bool grey = car && (car->GetFlags() & RCar::NETWORK_CAR);
        // The titles stand at y 110 and the rows follow in steps of 40, so row 0 is at 150. The
        // position uses r, so a skipped entry leaves its line empty.
        const float y = 600 - (490 - 40.0f * static_cast<float>(r + 1));
        float cx = 92.0f;
        auto cell = [&](const std::string& text, float w) {
          Box b = MakeBox(cx, y, w, 40, -1, text.c_str());
          b.grey = grey;
          out.push_back(b);
          cx += w;
        };
        const int dist = e.distance < 0 ? 0 : e.distance;
        cell(Printf("%d", r + 1), 50);
        cell(name, race ? 180.0f : 250.0f);
        // Distance is split by integer arithmetic: 12345 is printed as 12.345 km. In a race ranked
        // by laps, the leader gets his total time, a car on fewer laps gets for example "-2L", and
        // a car on the same lap count gets its gap.
        if (std::strcmp(third, "results.distance") == 0)
          cell(Printf("%d.%03d km", dist / 1000, dist % 1000), 150);
        else if (std::strcmp(third, "results.racetime") == 0)
          cell(r == 0                            ? RaceTime(e.time, 1)
               : (first && e.laps < first->laps) ? Printf("-%dL", first->laps - e.laps)
                                                 : RaceTime(e.time - first->time, 0),
               150);
        else
          cell(RaceTime(e.bestLap, 1), 150);
        if (race) {
          cell(Printf("%.3f km/h", static_cast<double>(AverageSpeedKmh(dist, e.time))), 120);
          if (racingClass != 1) cell(RaceTime(e.bestLap, 1), 100);
        }
      }
      break;
    }
    case 5:
      for (int place = 0; place < scene->GetCarCount(); place++) {
        const RCar* car = scene->GetCar(runningOrder[place]);
        const float y = 40.0f + 24.0f * static_cast<float>(place);
        out.push_back(MakeBox(30, y, 16, 24, 4, Printf("%d", place + 1).c_str()));
        std::string text = "-";
        // A place without a car or driver still gets its row, with a dash as text.
        if (car && car->GetDriverName()[0]) {
          std::string name = car->GetDriverName();
          for (char& c : name)
            if (c == '_') c = ' ';
          RManager* m = Manager();
          const bool simu = m && m->GetLanguageName() == "dutch";
          text = Printf(simu ? "%s (simu %d)" : "%s (sim %d)", name.c_str(),
                        GetSimulatorNumber(car->GetFolderName()));
        }
        out.push_back(MakeBox(46, y, 250, 24, place % 2 ? 3 : 0, text.c_str()));
      }
      break;
    case 6: {
      const RCar* car = scene->GetFocusCar();
      if (!car) break;
      AddLapBoxes(&out, 20, 20, 180, 25);
      const RCar* ahead = GetCarAhead(car);
      const RCar* behind = GetCarBehind(car);
      float y = 95;
      if (ahead) {
        const int gap = scene->GetSplitGapOf(car->GetIndex(), ahead->GetIndex());
        if (gap > 0) {
          out.push_back(MakeBox(20, y, 180, 25, 0, ahead->GetDriverName()));
          out.push_back(MakeBox(20, y, 180, 25, -1, RaceTime(gap, 0x8).c_str(), 4));
          // The row is used up only when the car ahead has a positive gap; otherwise the car
          // behind moves up into it.
          y += 25;
        }
      }
      if (behind) {
        const int gap = scene->GetSplitGapReverseOf(car->GetIndex(), behind->GetIndex());
        if (gap > 0) {
          out.push_back(MakeBox(20, y, 180, 25, 0, behind->GetDriverName()));
          out.push_back(MakeBox(20, y, 180, 25, -1, RaceTime(gap, 0).c_str(), 4));
        }
      }
      break;
    }
    default:
      break;
  }
  return out;
}

void RRace::PaintRaceBox(const Box& b) const {
  RManager* m = Manager();
  if (!QCurrentGLContext() || !m) return;
  const float sw = static_cast<float>(m->GetWidth()), sh = static_cast<float>(m->GetHeight());
  const float sx = sw / 800.0f, sy = sh / 600.0f;
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // Boxes have their origin in the upper left corner, y down, unlike the centred system of
  // PaintTexture().
  glOrtho(0, sw, sh, 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  static const unsigned char kColours[5][3] = {
      {0, 0, 0}, {255, 255, 255}, {255, 163, 54}, {90, 90, 90}, {255, 0, 0}};
  float x = b.x;
  auto quad = [&](float qx, float qw, const unsigned char* rgb, unsigned char alpha) {
    glColor4ub(rgb[0], rgb[1], rgb[2], alpha);
    glBegin(GL_QUADS);
    glVertex2f(qx * sx, b.y * sy);
    glVertex2f((qx + qw) * sx, b.y * sy);
    glVertex2f((qx + qw) * sx, (b.y + b.h) * sy);
    glVertex2f(qx * sx, (b.y + b.h) * sy);
    glEnd();
  };
  // The place sits on an opaque red square as wide as the box is high, and the background takes
  // the rest. A 180 x 25 box gets 25 units of red and 155 of background.
  if (b.place != -1) {
    static const unsigned char kPlaceRed[3] = {250, 52, 52};
    quad(x, b.h, kPlaceRed, 255);
    x += b.h;
  }
  if (b.kind >= 0 && b.kind < 5) quad(x, b.x + b.w - x, kColours[b.kind], 200);
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  DTexFont* font = m->GetTexFont();
  if (!font || !font->IsLoaded()) return;
  const bool dark = b.kind == 1 || b.kind == 2;
  font->SetColor(b.grey               ? QColor(80, 80, 80, 255)
                 : dark || b.kind < 0 ? QColor(0, 0, 0, 255)
                                      : QColor(255, 255, 255, 255));
  const float w = font->GetWidth(b.text.cstr());
  // The font reports its width in real pixels, so it is subtracted after scaling. The font's y
  // counts from the bottom of the screen, hence the height minus the box position at 80 percent of
  // its height.
  const float tx = b.align > 0 ? (b.x + b.w - b.align) * sx - w : (x - b.align) * sx;
  font->Paint(b.text.cstr(), tx, sh - (b.y + b.h * 0.8f) * sy);
  if (b.place != -1) {
    font->SetColor(QColor(255, 255, 255, 255));
    char n[16];
    std::snprintf(n, sizeof n, "%d", b.place + 1);
    font->Paint(n, b.x * sx + 2, sh - (b.y + b.h * 0.8f) * sy);
  }
}

void RRace::PaintView(int view) {
  // The picture has to be drawn before the boxes, since the rows of views 3 and 4 have no
  // background of their own. An alpha scale above 1 counts as 1.
  if (view == 3 || view == 4)
    PaintTexture(standingsPicture, -351.5f, -271.0f, 703, 500, 0, 0, 1, 1,
                 standingsAlphaScale > 1 ? 1.0f : standingsAlphaScale);
  for (const Box& b : BuildView(view))
    PaintRaceBox(b);
}
