// Dashboards on a real GL context: views.ini files written here, the values fed through a
// dash-link packet (a view set without a car), the layout checked against the 800 x 600 screen
// and the elements' pixels read back.
#include "sim/present/rview.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "naxo/app/qapp.h"
#include "naxo/core/qinfo.h"
#include "sim/race/rstopwatch.h"
#include "testsupport/appwindow.h"
#include "testsupport/messagelog.h"
#include "testsupport/tempdir.h"
#include "zq/texture/dglobal.h"

namespace {

// A quarter of 800 x 600 both ways, so a layout value times 0.25 is a window pixel.
constexpr int kW = 200, kH = 150;

// A 32-bit TGA of w x h with cells of cw pixels, each a solid colour (row 0 at the top).
void WriteCells(const std::string& path, int w, int h, int cw, const std::vector<std::array<uint8_t, 4>>& colours) {
  // The 18-byte TGA header: type 2 is uncompressed true colour, sizes are 16 bits with the low
  // byte first, and 0x28 means 8 alpha bits with the first row at the top.
  std::vector<uint8_t> f(18, 0);
  f[2] = 2;
  f[12] = static_cast<uint8_t>(w), f[13] = static_cast<uint8_t>(w >> 8);
  f[14] = static_cast<uint8_t>(h), f[15] = static_cast<uint8_t>(h >> 8);
  f[16] = 32, f[17] = 0x28;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      // The cell number picks the colour and wraps past the end of the list: with cw 16, x 0 to 15
      // takes colour 0 and x 16 to 31 takes colour 1.
      const auto& c = colours[static_cast<size_t>(x / cw) % colours.size()];
      // TGA stores blue, green, red, alpha, while the colours are given as red, green, blue,
      // alpha.
      f.insert(f.end(), {c[2], c[1], c[0], c[3]});
    }
  TempDir::WriteFile(path, std::string(f.begin(), f.end()));
}

// A manual stopwatch for the flash timer.
struct HandWatch : RStopwatch {
  int ms = 0;
  bool running = false;
  // Reset() stops the watch as well as zeroing it, so it has to be started again to count as
  // running.
  void Reset() override { ms = 0, running = false; }
  void Start() override { running = true; }
  void Stop() override { running = false; }
  bool IsRunning() const override { return running; }
  int GetMilliSeconds() override { return ms; }
};

// The packet of a dash link: rpm at 8, lap time at 48.
std::vector<uint8_t> Packet(float rpm, int lapMs = 0) {
  // The fields are copied in as raw bytes at fixed offsets; everything else in the packet stays 0,
  // so a test sees just the two values it feeds.
  std::vector<uint8_t> p(88, 0);
  std::memcpy(p.data() + 8, &rpm, 4);
  std::memcpy(p.data() + 48, &lapMs, 4);
  return p;
}

// Fixture for one view set at a time. A test writes a layout with Load() or One(), feeds values
// with Feed() and then reads or paints the elements. Each load replaces the set, so element
// pointers from an earlier load must not be used again and values have to be fed anew.
class ViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(tsOpenShellContext(&app, "viewtest", kW, kH), nullptr);
    zqGetDGlobal();
  }
  void TearDown() override {
    // The views go first, while the app opened with the GL context still exists.
    set.reset();
    delete app;
  }
  // One view0 with the element keys given (a section per element).
  RViewSet* Load(const std::string& views, RViewScreen screen = {800, 600, 1, 1.0f}) {
    // Callers give only the inside of the "views" section; its outer braces are added here. The
    // null car makes the set depend on the packet for its values.
    TempDir::WriteFile("views.ini", "views\n{\n" + views + "}\n");
    QInfo ini("views.ini");
    set = std::make_unique<RViewSet>(nullptr);
    set->Load(&ini, screen);
    return set.get();
  }
  // Wraps the keys as elt0 of view0 and returns that element, or null when the view was not made.
  RViewElt* One(const std::string& keys, RViewScreen screen = {800, 600, 1, 1.0f}) {
    Load("view0\n{\nelt0\n{\n" + keys + "}\n}\n", screen);
    return set->GetView(0) ? set->GetView(0)->GetElement(0) : nullptr;
  }
  void Feed(float rpm, int lapMs = 0) {
    const std::vector<uint8_t> p = Packet(rpm, lapMs);
    set->SetPacket(p.data());
  }
  TempDir dir;
  QApp* app = nullptr;
  std::unique_ptr<RViewSet> set;
};

TEST_F(ViewTest, NeedleAnglesOverTheScaleAndReversed) {
  struct Case {
    float minAngle, maxAngle, rpm, angle;
  } cases[] = {{0, 270, 4000, 135}, {0, 270, 9000, 270}, {0, 270, 0, 0},    {0, 135, 4000, 67.5f},
               {270, 0, 4000, 135}, {270, 0, 0, 270},    {270, 0, 8000, 0}, {135, -135, 2000, 67.5f}};
  // The value's share of the scale is carried over to the angles: 4000 of 8000 is half, so 0..270
  // gives 135. 9000 stops at the end of the scale. From 135 to -135, 2000 is a quarter of the way:
  // 135 - 0.25 x 270 = 67.5.
  for (const Case& c : cases) {
    RViewElt* e = One("type=angular\nimage=x.tga\nvar=rpm\nmin_value=0\nmax_value=8000\nmin_angle=" +
                      std::to_string(c.minAngle) + "\nmax_angle=" + std::to_string(c.maxAngle) + "\n");
    ASSERT_NE(e, nullptr);
    Feed(c.rpm);
    EXPECT_NEAR(e->GetAngle(), c.angle, 0.01f) << c.minAngle << ".." << c.maxAngle << " at " << c.rpm;
  }
  // An empty range turns nothing.
  RViewElt* e = One("type=angular\nimage=x.tga\nvar=rpm\nmin_value=0\nmax_value=0\nmax_angle=90\n");
  // With minimum and maximum equal there is no share to compute, as it would divide by 0; the
  // angle has to stay 0.
  Feed(500);
  EXPECT_EQ(e->GetAngle(), 0.0f);
}

TEST_F(ViewTest, FactorInvertAndClamps) {
  RViewElt* e = One("type=digital\nimage=x.tga\nvar=laptime\nfactor_inv=1000\n");
  Feed(0, 61500);
  EXPECT_NEAR(e->GetValue(), 61.5f, 1e-4f);  // seconds
  // A factor_inv of 0 is not divided by; the plain factor applies instead, so 100 becomes 200.
  e = One("type=digital\nimage=x.tga\nvar=laptime\nfactor_inv=0\nfactor=2\n");
  Feed(0, 100);
  EXPECT_NEAR(e->GetValue(), 200, 1e-4f);
  e = One("type=digital\nimage=x.tga\nvar=rpm\ninvert=1\n");
  // The inverse of 0 is replaced by 99999 rather than dividing by 0.
  Feed(0);
  EXPECT_EQ(e->GetValue(), 99999.0f);
  // Nothing has been fed to this new set, so the inverse is again 99999 and the limit cuts it to
  // 50. At rpm 4 the inverse is 0.25, well under the limit.
  e = One("type=digital\nimage=x.tga\nvar=rpm\ninvert=1\nmax=50\n");
  EXPECT_EQ(e->GetValue(), 50.0f);  // the final clamp comes after the inverse
  Feed(4);
  EXPECT_NEAR(e->GetValue(), 0.25f, 1e-6f);
}

TEST_F(ViewTest, FlashesHalfThePeriodOnAnInjectedTimer) {
  RViewElt* e = One("type=digital\nimage=x.tga\nvar=rpm\nflash_duration=500\n");
  auto watch = std::make_unique<HandWatch>();
  // The element takes over the watch below; this plain pointer still reaches it, but only until
  // the set is loaded again.
  HandWatch* w = watch.get();
  e->SetFlashTimer(std::move(watch));
  Feed(3000);
  EXPECT_EQ(e->GetValue(), 3000.0f);  // starts the timer
  ASSERT_TRUE(w->running);
  // Half of 500 ms is 250: the value is there at 249 and reads as 0 from 251 to the end of the
  // period.
  for (const auto& [t, shown] : std::vector<std::pair<int, float>>{{100, 3000}, {249, 3000}, {251, 0}, {499, 0}}) {
    w->ms = t;
    EXPECT_EQ(e->GetValue(), shown) << t;
  }
  w->ms = 501;  // the period restarts
  e->GetValue();
  EXPECT_EQ(w->ms, 0);
  w->ms = 100;
  EXPECT_EQ(e->GetValue(), 3000.0f);
  Feed(0);
  EXPECT_EQ(e->GetValue(), 0.0f);
  EXPECT_FALSE(w->running);  // a value of 0 stops the flashing
}

TEST_F(ViewTest, SampleHoldRefreshesFiveTimesASecond) {
  RViewElt* e = One("type=digital\nimage=x.tga\nvar=rpm\nsample_hold=200\n");
  ASSERT_NE(e->GetSampleHold(), nullptr);
  int refreshes = 0;
  float shown = e->GetValue();
  // A thousand steps of 1 ms make one second. The rpm differs at each step, so a refresh always
  // shows as a change, and a hold of 200 ms allows 1000 / 200 = 5 of them.
  for (int step = 0; step < 1000; step++) {
    Feed(static_cast<float>(step + 1));
    set->Update(0.001f);
    if (e->GetValue() != shown) {
      refreshes++;
      shown = e->GetValue();
    }
  }
  EXPECT_EQ(refreshes, 5);
}

TEST_F(ViewTest, TextFormatsAndBoundedDigits) {
  struct Case {
    const char* keys;
    int value;
    const char* text;
  } cases[] = {
      {"format=relative_time\n", -1500, "- 0:01.500"},
      {"format=relative_time\n", 61234, "+ 1:01.234"},
      {"format=time\n", 61234, "01:01.234"},
      {"format=time_of_day\n", 754, "12:34"},
      {"format=simple\ndigits=4\n", 42, "  42"},
      {"format=float_1\ndigits=6\n", 42, "  42.0"},
      {"format=\n", 7, "7"},
      // A width from the file is bounded before it reaches the format.
      {"format=simple\ndigits=2000000000\n", 5, "                               5"},
      {"format=simple\ndigits=-9\n", 5, "5"},
  };
  // 61234 ms is 1 minute and 1.234 seconds; 754 counts minutes, 12 x 60 + 34. digits is the whole
  // width, point and decimal included: 42 as float_1 in 6 places is two blanks and "42.0". A
  // negative width pads nothing.
  for (const Case& c : cases) {
    RViewElt* e = One(std::string("type=digital\nimage=x.tga\nvar=laptime\n") + c.keys);
    Feed(0, c.value);
    char text[80];
    e->FormatText(text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.keys;
  }
  // The log has to exist before the element is loaded, since the unknown format is reported while
  // loading.
  MessageLog log;
  One("type=digital\nimage=x.tga\nvar=laptime\nformat=fancy\n");
  EXPECT_EQ(log.Count("RViewElt: format 'fancy' not recognized; using 'simple'"), 1);
  // A time element without a car (lap time 0).
  RViewElt* t = One("type=time\nvar=laptime\n");
  char text[32];
  t->FormatText(text, sizeof text);
  EXPECT_STREQ(text, "--:--:--");
  EXPECT_EQ(RViewElt::GlyphOf('.'), 10);
  EXPECT_EQ(RViewElt::GlyphOf('-'), 13);
  // Neither is a cell number, but the two differ, so a blank can be told from a character that has
  // no glyph.
  EXPECT_EQ(RViewElt::GlyphOf(' '), -2);
  EXPECT_EQ(RViewElt::GlyphOf('x'), -1);
}

TEST_F(ViewTest, LayoutOnTheScreenAndItsMonitors) {
  // Three monitors of 1024 x 768: one unit is 3072 / 800 / 3 = 1.28 pixels across and 768 / 600 =
  // 1.28 down. The added 1024 moves the element onto the middle monitor, while sizes are scaled
  // without it.
  RViewElt* e = One("type=static\nimage=x.tga\nx=400\ny=300\nwidth=100\nheight=60\n", {3072, 768, 3, 1.0f});
  EXPECT_FLOAT_EQ(e->x, 1536.0f);  // 400 x 3072 / 800 / 3 + 1024
  EXPECT_FLOAT_EQ(e->width, 128.0f);
  EXPECT_FLOAT_EQ(e->y, 384.0f);
  EXPECT_FLOAT_EQ(e->height, 76.8f);
  e = One("type=static\nimage=x.tga\nx=400\nwidth=100\n", {1600, 600, 0, 1.0f});
  EXPECT_FLOAT_EQ(e->x, 800.0f);  // monitors below 1 count as 1
  // 400 x 2 + 0.5 = 800.5, where the 2 is the element's own scale. The screen ratio 1600 / 800 is
  // 2 as well, so laying it out too would give 1600.5.
  e = One("type=static\nimage=x.tga\nx=400\nis3d=1\nscale\n{\nx=2\n}\noffset\n{\nx=0.5\n}\n", {1600, 600, 1, 1.0f});
  EXPECT_FLOAT_EQ(e->x, 800.5f);  // 3D: not laid out, only scaled and offset
}

TEST_F(ViewTest, ViewSlotsElementLimitAndWarnings) {
  Load("view0\n{\nelt0\n{\nimage=x.tga\n}\n}\nview2\n{\nname=second\nelt0\n{\nimage=x.tga\n}\n}\n");
  ASSERT_EQ(set->GetViewCount(), 2);
  EXPECT_EQ(set->GetView(1)->GetName(), "second");  // view2 takes slot 1: the 3D view
  std::string many = "view0\n{\n";
  // One element more than the limit: the first 100 are kept and the warning gives the number
  // found, 101.
  for (int i = 0; i < 101; i++)
    many += "elt" + std::to_string(i) + "\n{\nimage=x.tga\n}\n";
  MessageLog log;
  Load(many + "}\n");
  EXPECT_EQ(set->GetView(0)->GetElementCount(), 100);
  EXPECT_EQ(log.Count("too many elements defined in views.ini (101); maxed out at 100 elements []"), 1);
  One("type=gauge\nvar=speedy\n");
  EXPECT_EQ(log.Count("RViewElt; unkown type 'gauge'"), 1);
  // An unknown variable is reported, yet the element is kept and marked VAR_UNKNOWN.
  One("type=angular\nimage=x.tga\nvar=speedy\n");
  EXPECT_EQ(log.Count("RViewElt: unknown variable 'speedy'"), 1);
  EXPECT_EQ(set->GetView(0)->GetElement(0)->var, RViewElt::VAR_UNKNOWN);
  One("type=static\n");
  // The element of the unknown type became static without an image too.
  EXPECT_EQ(log.Count("views.view0.elt0.image is empty; need an image (in views.ini)"), 2);
  // Which slot the scene paints for a camera mode.
  struct Slot {
    int mode;
    bool model;
    int views, slot;
  } slots[] = {{0, false, 4, 0}, {0, true, 4, 2}, {1, false, 4, 3}, {3, false, 3, 0},
               {2, false, 4, -1}, {0, true, 2, -1}, {4, false, 1, 0}, {0, false, 0, -1}};
  // -1 means there is no view to paint: mode 2 has none, the model's slot 2 does not exist with
  // two views, and with no views even slot 0 is missing.
  for (const Slot& s : slots)
    EXPECT_EQ(rViewSlotForCamera(s.mode, s.model, s.views), s.slot) << s.mode << " " << s.model << " " << s.views;
}

// Reads the colour of one window pixel without its alpha; y counts from the bottom, as in the
// projection set up below.
std::array<int, 3> At(int x, int y) {
  unsigned char p[4];
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return {p[0], p[1], p[2]};
}

TEST_F(ViewTest, QuadAndDigitCellsDrawnWhereTheyBelong) {
  std::filesystem::create_directories("data/images");
  WriteCells("data/images/red.tga", 8, 8, 8, {{255, 0, 0, 255}});
  WriteCells("data/images/cells.tga", 64, 16, 16,
             {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}});
  const RViewScreen screen{kW, kH, 1, 1.0f};
  Load("view0\n{\nelt0\n{\ntype=static\nimage=red.tga\nx=600\ny=300\nwidth=200\nheight=200\n}\n"
       "elt1\n{\ntype=digital\nimage=cells.tga\nvar=laptime\ndigits=2\nsrc_char_wid=16\nsrc_char_hgt=16\n"
       "char_wid=80\nchar_hgt=80\nx=200\ny=200\n}\n}\n",
       screen);
  // Fed after Load(), which made a new set. The two digits pick cells 1 and 2 of the image.
  Feed(0, 12);
  glViewport(0, 0, kW, kH);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // One unit is one pixel with the origin at the bottom left, so layout positions can be read back
  // directly.
  glOrtho(0, kW, 0, kH, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  // White leaves the texture colours as they are where they are multiplied by the current colour.
  glColor4f(1, 1, 1, 1);
  set->GetView(0)->Paint2D();
  glFinish();
  // The quad: 50 x 50 pixels centred on (150, 75).
  EXPECT_EQ(At(150, 75), (std::array<int, 3>{255, 0, 0}));
  // The quad reaches from 125 to 175 across and from 50 to 100 up: (170, 95) is just inside its
  // corner, x 180 and y 105 are just outside.
  EXPECT_EQ(At(170, 95), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(At(180, 75), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(At(150, 105), (std::array<int, 3>{0, 0, 0}));
  // "12": cell 1 (green) from x 50 to 70, then cell 2 (blue) to 90, both 20 pixels from y 50.
  EXPECT_EQ(At(60, 60), (std::array<int, 3>{0, 255, 0}));
  EXPECT_EQ(At(80, 60), (std::array<int, 3>{0, 0, 255}));
  // Just past the right end at 90, then just below the lower edge at 50: x and y are the lower
  // left corner of the digits, not their centre as for the quad.
  EXPECT_EQ(At(95, 60), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(At(60, 45), (std::array<int, 3>{0, 0, 0}));
}

}  // namespace
