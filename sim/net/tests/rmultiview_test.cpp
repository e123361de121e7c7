// Multiview state encoding, race settings taken from peers, the stereo offset.
#include "sim/net/rmultiview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "naxo/core/qinfo.h"
#include "naxo/net/qnmessage.h"
#include "testsupport/tempdir.h"

namespace {

int Wheels(void*, int id) {
  return id >= 500 && id < 600 ? 4 : -1;
}

RMultiviewState Cars(int n, bool ghost) {
  RMultiviewState s;
  s.time = 77;
  for (int i = 0; i < n; i++) {
    RMultiviewCar c;
    c.id = 500 + i;
    c.pos[0] = 0.1f * static_cast<float>(i);
    c.heading[1] = 0.25f;
    c.suspension[3] = -0.05f;
    s.cars.push_back(c);
  }
  s.hasGhost = ghost;
  s.ghost.lapTime = 61000;
  s.fade = 0.75f;
  return s;
}

// Built, then read back as a receiver does (rewound past the id byte).
RMultiviewDecode RoundTrip(QNMessage& m, RMultiviewState* out) {
  m.Rewind(true);
  m.GetChar();
  return RMultiviewDecodeState(&m, Wheels, nullptr, out);
}

}  // namespace

TEST(MultiviewState, CarsGhostAndTailRoundTrip) {
  for (bool ghost : {false, true}) {
    QNMessage m;
    // 20 four-wheeled cars do not all fit: only whole cars go, counted.
    const int sent = RMultiviewPackState(Cars(20, ghost), &m);
    EXPECT_EQ(sent, 19) << ghost;
    RMultiviewState s;
    ASSERT_EQ(RoundTrip(m, &s), RMultiviewDecode::kOk) << ghost;
    ASSERT_EQ(s.cars.size(), 19u);
    EXPECT_EQ(s.hasGhost, ghost);
    EXPECT_EQ(s.ghost.lapTime, ghost ? 61000 : 0);
    EXPECT_FLOAT_EQ(s.cars[18].pos[0], 1.8f);
    EXPECT_NEAR(s.cars[3].heading[1], 0.25f, 3.1416f / 255);
    EXPECT_FLOAT_EQ(s.cars[3].suspension[3], -0.05f);
    EXPECT_FLOAT_EQ(s.fade, 0.75f);
  }
}

TEST(MultiviewState, HeadingBytes) {
  EXPECT_EQ(RMultiviewHeadingByte(0), 127);
  EXPECT_EQ(RMultiviewHeadingByte(-1.5707964f), 0);
  EXPECT_EQ(RMultiviewHeadingByte(1.5707964f), 255);
  EXPECT_NEAR(RMultiviewHeadingAngle(255), 1.5707964f, 1e-6);
  EXPECT_NEAR(RMultiviewHeadingAngle(0), -1.5707964f, 1e-6);
}

// Damaged or hostile states are refused whole; a car the slave lacks stops
// the reading so that it can ask for the cars.
TEST(MultiviewState, DamagedStatesAreRefused) {
  struct Case {
    const char* name;
    int cut;         // bytes taken off the end
    int countPatch;  // car count written over (-1 keeps it)
    int focusPatch;
    int firstId;
    RMultiviewDecode want;
  } cases[] = {
      {"whole", 0, -1, -1, 500, RMultiviewDecode::kOk},
      {"unknown car", 0, -1, -1, 900, RMultiviewDecode::kUnknownCar},
      {"cut by one", 1, -1, -1, 500, RMultiviewDecode::kBad},
      {"cut in the first car", 200, -1, -1, 500, RMultiviewDecode::kBad},
      {"count over 50", 0, 200, -1, 500, RMultiviewDecode::kBad},
      {"count more than sent", 0, 3, -1, 500, RMultiviewDecode::kBad},
      {"count fewer than sent", 0, 1, -1, 500, RMultiviewDecode::kBad},
      {"focus outside", 0, -1, 2, 500, RMultiviewDecode::kBad},
  };
  for (const Case& c : cases) {
    RMultiviewState in = Cars(2, false);
    in.cars[0].id = c.firstId;
    QNMessage built;
    RMultiviewPackState(in, &built);
    std::vector<unsigned char> b(built.GetPayload(), built.GetPayload() + built.GetLength());
    if (c.countPatch >= 0) b[66] = static_cast<unsigned char>(c.countPatch);
    if (c.focusPatch >= 0) b[67] = static_cast<unsigned char>(c.focusPatch);
    b.resize(b.size() - static_cast<size_t>(c.cut));
    QNMessage m;
    ASSERT_TRUE(m.MakeFrom(b.data(), static_cast<int>(b.size())));
    RMultiviewState s;
    EXPECT_EQ(RoundTrip(m, &s), c.want) << c.name;
  }
  // A NaN position in a car (the sender never writes one; a peer may).
  QNMessage built;
  RMultiviewPackState(Cars(1, false), &built);
  std::vector<unsigned char> b(built.GetPayload(), built.GetPayload() + built.GetLength());
  const float nan = std::nanf("");
  std::memcpy(&b[68 + 4 + 4], &nan, 4);
  QNMessage m;
  ASSERT_TRUE(m.MakeFrom(b.data(), static_cast<int>(b.size())));
  RMultiviewState s;
  EXPECT_EQ(RoundTrip(m, &s), RMultiviewDecode::kBad);
}

// Race settings from a master or a remote controller: all 18 keys or none.
TEST(MultiviewRaceSettings, OnlyPlainValuesAndInstalledFoldersAreTaken) {
  TempDir dir;
  std::filesystem::create_directories("data/cars/tovik_r1");
  std::filesystem::create_directories("data/tracks/flat");
  struct Case {
    const char* name;
    int key;
    const char* value;
    bool taken;
  } cases[] = {
      {"good", 8, "5", true},
      {"empty number", 9, "", true},
      {"line break adds no key", 8, "5\nevil=1", false},
      {"ini braces", 2, "x}", false},
      {"tilde", 4, "~1", false},
      {"number with text", 8, "5 laps", false},
      {"car path", 0, "../x", false},
      {"car not installed", 0, "nocar", false},
      {"track not installed", 1, "notrack", false},
      {"ai car path", 2, "a/b", false},
  };
  for (const Case& c : cases) {
    TempDir::WriteFile("tovik.ini", "race\n{\n  laps=2\n}\n");
    QInfo ini("tovik.ini");
    QInfo source("none.ini");
    source.SetString("race.car", "tovik_r1");
    source.SetString("race.track", "flat");
    source.SetString("race.laps", "5");
    source.SetString(kRaceSettingsKeys[c.key], "");
    QNMessage m;
    RMultiviewPackRaceSettings(&source, &m);
    // Put the case's value in place by building the message anew.
    m.Clear(true);
    m.AddChar(static_cast<char>(kMvRaceSettings));
    for (int i = 0; i < 18; i++) {
      std::string v = source.GetStringStatic(kRaceSettingsKeys[i], "");
      if (i == c.key) v = c.value;
      m.AddString(v.c_str());
    }
    m.Rewind(true);
    m.GetChar();
    EXPECT_EQ(RMultiviewSetRaceSettings(&m, &ini, "data/cars", "data/tracks"), c.taken) << c.name;
    QInfo onDisk("tovik.ini");
    EXPECT_EQ(onDisk.GetInt("race.laps", 0), c.taken ? (c.key == 8 ? 5 : 5) : 2) << c.name;
    EXPECT_FALSE(onDisk.PathExists("evil")) << c.name;
  }
}

TEST(MultiviewStereo, BothEyesLookAtTheFocusPoint) {
  float eye[3] = {0, 0, 0}, target[3] = {0, 0, -10}, up[3] = {0, 2, 0};
  tvStereoOffset(eye, target, up, 0.1f, 50);
  // Looking down -z with y up: the side is +x.
  EXPECT_NEAR(eye[0], 0.1f, 1e-6);
  EXPECT_NEAR(target[0], 0.1f * (1 - 10.0f / 50), 1e-6);
  EXPECT_NEAR(up[1], 1, 1e-6);
  // Projected to the focus distance, the ray passes x = 0.
  const float atFocus = eye[0] + (target[0] - eye[0]) * 50 / 10;
  EXPECT_NEAR(atFocus, 0, 1e-5);
}
