// The track folder: track.ini checks, special.ini keys with their limits and warnings, the writer
// that keeps foreign keys, trigger lines and placing points on the road.
#include "sim/track/rtrack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "naxo/core/qinfo.h"
#include "physics/ptimeline.h"
#include "sim/track/rtriggerline.h"
#include "testsupport/filesizelimit.h"
#include "testsupport/tempdir.h"
#include "tracktestutil.h"

namespace {

// The id is valid and the version new enough, so tests that load this text get no warnings from
// those checks.
const char* kTrackIni = "track.name=Test Ring\ntrack.id=test_ring\ntrack.version=050\n";
// Two straight lines 10 m wide, 20 m apart, along +z.
const char* kSpline =
    "lines.count=2\nline0.cp0=0 0 0\nline0.cp1=10 0 0\nline1.cp0=0 0 20\nline1.cp1=10 0 20\n";

// Builds a track folder from ini texts and loads it into one track. The members' order matters:
// they are destroyed in reverse, so the track goes before the main ini it was given, and the
// temporary folder goes last.
class TrackTest : public ::testing::Test {
 protected:
  // Writes the folder and loads it; the load's result.
  bool LoadTrack(const std::string& trackIni, const std::string& special = "",
                 const std::string& spline = kSpline) {
    // An empty trackIni is handed on as an empty text, which the test of a folder without
    // track.ini relies on. An empty special or spline text leaves that file unwritten, so a test
    // can tell an absent file from one with few keys.
    const std::string folder = MakeTrackFolder("t", trackIni.empty() ? "" : IniText(trackIni));
    if (!special.empty()) TempDir::WriteFile(folder + "/special.ini", IniText(special));
    if (!spline.empty()) TempDir::WriteFile(folder + "/spline.ini", IniText(spline));
    // The name has to be set before Load(), as it picks the folder. Load() then replaces it by
    // track.name: "t" becomes "Test Ring", while GetFolder() still gives data/tracks/t.
    track.SetName("t");
    // The track gets a plain pointer and the fixture keeps the ownership.
    track.SetMainIni(mainIni.get());
    return track.Load();
  }
  TempDir dir;
  std::unique_ptr<QInfo> mainIni = std::make_unique<QInfo>("main.ini", QInfo::QUIET);
  RTrack track;
};

TEST_F(TrackTest, MissingTrackIniFails) {
  // The capture has to be in place before the load, since the message is given during it.
  TrackMessages log;
  EXPECT_FALSE(LoadTrack(""));
  EXPECT_EQ(log.Count("Can't find track.ini for track data/tracks/t"), 1);
}

TEST_F(TrackTest, TrackIniFields) {
  ASSERT_TRUE(
      LoadTrack(std::string(kTrackIni) + "track.creator=Me\ntrack.preview=3\ntrack.skin=2\n"));
  EXPECT_STREQ(track.GetName().cstr(), "Test Ring");
  EXPECT_STREQ(track.GetCreator().cstr(), "Me");
  EXPECT_STREQ(track.GetID().cstr(), "test_ring");
  // The ini text sets no track.type, so this is the default.
  EXPECT_STREQ(track.GetType().cstr(), "vrml");
  EXPECT_EQ(track.GetPreview(), 3);
  EXPECT_EQ(track.GetSkin(), 2);
  EXPECT_STREQ(track.GetFolder().cstr(), "data/tracks/t");
}

TEST_F(TrackTest, IdVersionAndTypeChecks) {
  // A bad id, an old version or another type doesn't fail the load: the id falls back to
  // unknown_track, the type to vrml, and a warning is given. The first id has 33 characters. The
  // version's letter counts too: 049e is refused where 049f passes.
  struct Case {
    const char* ini;
    const char* id;
    const char* warning;  // null: no warning at all
  } cases[] = {
      {"track.id=abcdefghijklmnopqrstuvwxyz0123456\n", "unknown_track", "RTrack: id '"},
      {"track.id=has blank\n", "unknown_track", "RTrack: id 'has blank' is invalid"},
      {"track.id=ok_ID_32\ntrack.version=049e\n", "ok_ID_32",
       "RTrack: version (049e) is too old; need at least 049f"},
      {"track.id=a\ntrack.version=049f\n", "a", nullptr},
      {"track.id=a\ntrack.version=050\n", "a", nullptr},
      {"track.id=a\ntrack.version=050\ntrack.type=flat\n", "a",
       "RTrack:Load(); only VRML tracks are supported; forcing to VRML"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    RTrack t;
    MakeTrackFolder("t", IniText(std::string(c.ini) + "track.name=n\n"));
    TempDir::WriteFile("data/tracks/t/spline.ini", IniText(kSpline));
    // One camera and a spline file keep the loader from warning about cameras or splines, so what
    // is logged comes from the case's own track.ini.
    TempDir::WriteFile("data/tracks/t/special.ini", IniText("tcam.count=1\n"));
    t.SetName("t");
    TrackMessages log;
    ASSERT_TRUE(t.Load());
    EXPECT_STREQ(t.GetID().cstr(), c.id);
    EXPECT_STREQ(t.GetType().cstr(), "vrml");
    if (c.warning)
      EXPECT_EQ(log.Count(c.warning), 1);
    else
      EXPECT_EQ(log.Count("RTrack"), 0);
  }
}

// The counts above the tables' sizes are cut: 60 grid places and 60 timelines to 50, 101 trigger
// lines to 100. Index 49 is then the last grid place, with from.x 49 and to.z 50, which shows that
// the first entries are the ones kept.
TEST_F(TrackTest, TablesGridAndPitPositions) {
  // The light names are split at runs of blanks and at tabs, so the two blanks before "moon" make
  // no empty name.
  std::string sp = "grid.count=60\npit.count=2\npit.side=0\ngfx.lights=sun  moon\tstar extra\n";
  for (int i = 0; i < 60; i++)
    sp += "grid.pos" + std::to_string(i) + ".from.x=" + std::to_string(i) + "\ngrid.pos" +
          std::to_string(i) + ".to.z=" + std::to_string(i + 1) + "\n";
  sp +=
      "pit.pos1.from.y=2.5\npit.pos1.to.x=-1\ntimeline.count=60\ntimeline.point_to_point=1\n"
      "timeline.line1.from.x=1\ntimeline.line1.name=split\ntriggerline.count=101\n"
      "pit.inout_line2.from=1 2 3\npit.inout_line2.to=4,5,6\ntcam.count=1\n";
  TrackMessages log;
  ASSERT_TRUE(LoadTrack(kTrackIni, sp));
  EXPECT_EQ(track.GetGridPosCount(), 50);
  EXPECT_FLOAT_EQ(track.GetGridPos(49).from.x, 49);
  EXPECT_FLOAT_EQ(track.GetGridPos(49).to.z, 50);
  EXPECT_EQ(track.GetPitPosCount(), 2);
  EXPECT_FLOAT_EQ(track.GetPitPos(1).from.y, 2.5f);
  EXPECT_FLOAT_EQ(track.GetPitPos(1).to.x, -1);
  EXPECT_EQ(track.GetPitSide(), 0);
  EXPECT_EQ(track.GetTimeLineCount(), 50);
  EXPECT_EQ(track.GetTriggerLineCount(), 100);
  EXPECT_STREQ(track.GetTimeLine(1)->name.cstr(), "split");
  // A position may be given as one key with three numbers, split by blanks or by commas, as well
  // as by separate x, y and z keys.
  EXPECT_EQ(track.GetPitLine(2)->from, DVector3(1, 2, 3));
  EXPECT_EQ(track.GetPitLine(2)->to, DVector3(4, 5, 6));
  EXPECT_STREQ(track.GetLightName(0).cstr(), "sun");
  EXPECT_STREQ(track.GetLightName(1).cstr(), "moon");
  EXPECT_STREQ(track.GetLightName(2).cstr(), "star");
  // Point to point: the finish is the last timeline.
  EXPECT_EQ(track.GetFinishLine(), 49);
  // The cuts of these tables are silent.
  EXPECT_EQ(log.Count("max"), 0);
}

TEST_F(TrackTest, TimeLineBoundsAndFinish) {
  ASSERT_TRUE(LoadTrack(kTrackIni, "timeline.count=3\ntcam.count=1\n"));
  // Created after the load, so the counts below hold just the messages of the lookups.
  TrackMessages log;
  // Valid indices are 0 to 2 here. Outside them the caller gets null and a warning, so a result
  // has to be checked before use.
  EXPECT_EQ(track.GetTimeLine(-1), nullptr);
  EXPECT_EQ(track.GetTimeLine(3), nullptr);
  EXPECT_NE(track.GetTimeLine(2), nullptr);
  EXPECT_EQ(log.Count("RTrack:GetTimeLine(-1) out of bounds"), 1);
  EXPECT_EQ(log.Count("RTrack:GetTimeLine(3) out of bounds"), 1);
  // Without point_to_point the track is a circuit and the finish is timeline 0, however many
  // timelines there are.
  EXPECT_EQ(track.GetFinishLine(), 0);
}

TEST_F(TrackTest, SplineLinesSetLengthAndReplaceTimeline0) {
  ASSERT_TRUE(LoadTrack(kTrackIni,
                        "timeline.count=1\ntimeline.line0.from.x=500\ntimeline.line0.to.x=600\n"
                        "tcam.count=1\n"));
  EXPECT_FLOAT_EQ(track.GetTrackLength(), 40);
  const PTimeLine* start = track.GetTimeLine(0);
  EXPECT_EQ(start->from, DVector3(-20, 0, 0));
  EXPECT_EQ(start->to, DVector3(30, 0, 0));
}

TEST_F(TrackTest, MissingSplinesWarn) {
  TrackMessages log;
  // A track without splines still loads. Its length is 0 and GetSplinePosition() returns false, so
  // callers have to check the result before they read the points.
  ASSERT_TRUE(LoadTrack(kTrackIni, "tcam.count=1\n", ""));
  EXPECT_EQ(log.Count("No splines found for track 'Test Ring', has impact on AI/minimap etc."), 1);
  EXPECT_FLOAT_EQ(track.GetTrackLength(), 0);
  DVector3 out[2];
  EXPECT_FALSE(track.GetSplinePosition(0, out, 0.5f));
}

TEST_F(TrackTest, SplinePosition) {
  ASSERT_TRUE(LoadTrack(kTrackIni, "tcam.count=1\n"));
  // The call fills two points, so the array needs room for both.
  DVector3 out[2];
  ASSERT_TRUE(track.GetSplinePosition(10, out, 0.5f));
  EXPECT_EQ(out[0], DVector3(5, 0, 10));  // the middle of the road
  EXPECT_EQ(out[1], DVector3(5, 0, 9));   // 1 m back along the road
  ASSERT_TRUE(track.GetSplinePosition(10, out, 0));
  EXPECT_EQ(out[0], DVector3(0, 0, 10));
  // At or past the track length: the start of line 0.
  for (float d : {40.0f, 1000.0f}) {
    ASSERT_TRUE(track.GetSplinePosition(d, out, 0.5f));
    EXPECT_EQ(out[0], DVector3(5, 0, 0));
  }
}

TEST_F(TrackTest, ZeroWidthAndZeroLengthLinesStayFinite) {
  // Line 1 has no width; line 2 closes the loop on line 0's points (a closing gap of 0 m).
  ASSERT_TRUE(LoadTrack(kTrackIni, "tcam.count=1\n",
                        "lines.count=3\nline0.cp0=0 0 0\nline0.cp1=10 0 0\nline1.cp0=5 0 20\n"
                        "line1.cp1=5 0 20\nline2.cp0=0 0 0.0\nline2.cp1=10 0 0.0\n"));
  ASSERT_EQ(track.GetSplines().GetLineCount(), 3);
  // Runs from before the start to past the end of the lap, so it covers negative distances, the
  // narrowing stretch, the widening one and the closing gap.
  for (float d = -5; d < 60; d += 0.5f) {
    DVector3 out[2];
    ASSERT_TRUE(track.GetSplinePosition(d, out, 0.5f));
    EXPECT_TRUE(std::isfinite(out[0].x) && std::isfinite(out[0].z) && std::isfinite(out[1].z)) << d;
  }
  DVector3 left, right, tangent;
  ASSERT_TRUE(track.GetSplines().EvaluateEdges(2, 40, &left, &right, &tangent));
  EXPECT_TRUE(std::isfinite(tangent.x) && std::isfinite(tangent.z));
}

TEST_F(TrackTest, SpecialKeyLimitsAndWarnings) {
  // The limits themselves are allowed: 200 cameras load without a warning, while 250 are cut to
  // 200. A count of 0 is raised to 1 with a warning, so a loaded track has at least one camera.
  struct Case {
    const char* special;
    const char* warning;
    int cams;
  } cases[] = {
      {"tcam.count=0\n", "Track contains no trackcams!", 1},
      {"tcam.count=200\n", nullptr, 200},
      {"tcam.count=250\n", "Track contains too many trackcams (max=200, count=250)", 200},
      {"tcam.count=1\nwaypoint.count=401\n",
       "Track contains too many waypoints (max=400, count=401)", 1},
      {"tcam.count=1\naudio.count=101\n",
       "Track contains too many audio points (max=100, count=101)", 1},
      {"tcam.count=1\ngfx.fog.mode=3\n", "Track special.ini: gfx.fog.mode out of range 0..2", 1},
      {"tcam.count=1\nenv.rain=0.5\nenv.snow=0.2\n",
       "Both env.rain and env.snow in the track's special.ini are non-zero - we can only do one at "
       "a time, ignoring rain",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.special);
    // A new track for each case, so that no table or value is left over from the case before.
    RTrack t;
    MakeTrackFolder("t", IniText(kTrackIni));
    TempDir::WriteFile("data/tracks/t/spline.ini", IniText(kSpline));
    TempDir::WriteFile("data/tracks/t/special.ini", IniText(c.special));
    t.SetName("t");
    TrackMessages log;
    ASSERT_TRUE(t.Load());
    EXPECT_EQ(t.GetSpecialValues().trackCamCount, c.cams);
    if (c.warning) {
      EXPECT_EQ(log.Count(c.warning), 1);
    } else {
      EXPECT_EQ(log.Count("Track"), 0);
    }
  }
}

TEST_F(TrackTest, SpecialValues) {
  ASSERT_TRUE(LoadTrack(kTrackIni,
                        "tcam.count=1\nenv.rain=0.5\nenv.snow=0.2\nenv.thunder=3\ngfx.fog.mode=2\n"
                        "waypoint.count=2\nwaypoint.wp1.pos=1 2 3\nwaypoint.wp1.lon=7\n"));
  const RTrackSpecial& sv = track.GetSpecialValues();
  // Snow wins over rain when both are set, so the 0.5 from the file is dropped.
  EXPECT_FLOAT_EQ(sv.rain, 0);
  EXPECT_FLOAT_EQ(sv.snow, 0.2f);
  // The file says 3; the value is limited to 1.
  EXPECT_FLOAT_EQ(sv.thunder, 1);
  EXPECT_EQ(sv.fogMode, RTrackSpecial::FOG_LINEAR);
  EXPECT_EQ(track.GetWayPointCount(), 2);
  EXPECT_EQ(track.GetWayPoint(1)->pos, DVector3(1, 2, 3));
  EXPECT_FLOAT_EQ(track.GetWayPoint(1)->lon, 7);
  // No gfx.sun: the default position, and the track's sun colours are not read.
  EXPECT_EQ(sv.sunPosition, DVector3(1000, 450, 400));
  EXPECT_FALSE(sv.sunColorsRead);
  EXPECT_FLOAT_EQ(track.GetShadowIntensity(), 0.3f);
}

TEST_F(TrackTest, PaceCarTurnOffDistance) {
  // Two lines 1500 m apart: a track length of 3000.
  mainIni->SetInt("race.pace_car.laps", 2);
  ASSERT_TRUE(LoadTrack(kTrackIni, "tcam.count=1\n",
                        "lines.count=2\nline0.cp0=0 0 0\nline0.cp1=10 0 0\nline1.cp0=0 0 1500\n"
                        "line1.cp1=10 0 1500\n"));
  EXPECT_FLOAT_EQ(track.GetTrackLength(), 3000);
  // Two laps of 3000 m are 6000 m, and the pace car turns off 200 m before their end: 5800.
  EXPECT_FLOAT_EQ(track.GetSpecialValues().paceCarTurnOffDistance, 5800);
}

TEST_F(TrackTest, SaveKeepsKeysTheWriterDoesNotSet) {
  ASSERT_TRUE(
      LoadTrack(kTrackIni,
                "tcam.count=1\ntcam.cam0.radius=55\ngfx.fog.density=0.25\n"
                "gfx.sun=1 2 3\nenv.rain=0.3\ntimeline.count=1\ntimeline.line0.name=finish\n"
                "grid.count=1\ngrid.pos0.from.x=4\n"));
  const std::string before = TempDir::ReadFile("data/tracks/t/special.ini");
  // Save() has to change the existing special.ini rather than write a new one: keys such as the
  // fog density and the rain must come through with their values.
  ASSERT_TRUE(track.Save());
  QInfo back("data/tracks/t/special.ini");
  EXPECT_FLOAT_EQ(back.GetFloat("gfx.fog.density", 0), 0.25f);
  EXPECT_STREQ(back.GetStringStatic("gfx.sun", ""), "1 2 3");
  EXPECT_FLOAT_EQ(back.GetFloat("env.rain", 0), 0.3f);
  EXPECT_STREQ(back.GetStringStatic("timeline.line0.name", ""), "finish");
  EXPECT_FLOAT_EQ(back.GetFloat("tcam.cam0.radius", 0), 55);
  EXPECT_EQ(back.GetInt("grid.count", 0), 1);
  EXPECT_FLOAT_EQ(back.GetFloat("grid.pos0.from.x", 0), 4);
  EXPECT_EQ(back.GetInt("timeline.count", 0), 1);
  // Loading the saved track gives the same tables.
  RTrack again;
  again.SetName("t");
  ASSERT_TRUE(again.Load());
  EXPECT_EQ(again.GetGridPosCount(), 1);
  EXPECT_EQ(again.GetTimeLine(0)->from, track.GetTimeLine(0)->from);
  EXPECT_EQ(again.GetSplines().GetLineCount(), 2);
  EXPECT_FLOAT_EQ(again.GetTrackLength(), 40);
}

// A save cut short (by a full disk or a crash, here a file-size limit) reports the failure and
// keeps the old files whole.
TEST_F(TrackTest, SaveCutShortKeepsTheOldFiles) {
  ASSERT_TRUE(LoadTrack(kTrackIni, "tcam.count=1\ngrid.count=1\ngrid.pos0.from.x=4\n"));
  const std::string special = TempDir::ReadFile("data/tracks/t/special.ini");
  const std::string spline = TempDir::ReadFile("data/tracks/t/spline.ini");
  // Covers both ways a write can hit the limit: the process is ended by a signal in the middle of
  // the save, or the write call returns an error that Save() has to pass on.
  for (FileSizeCut cut : {FileSizeCut::SIGNAL_ENDS_PROCESS, FileSizeCut::WRITE_FAILS}) {
    // The limit of 20 bytes is below the size of either file, so neither can be written in full.
    // Comparing the whole texts afterwards would also show a file that was cut or emptied.
    EXPECT_NE(RunWithFileSizeLimit(20, cut, [&] { return track.Save(); }), 0);
    EXPECT_EQ(TempDir::ReadFile("data/tracks/t/special.ini"), special);
    EXPECT_EQ(TempDir::ReadFile("data/tracks/t/spline.ini"), spline);
  }
  // The same track saves once the limit is gone, so the failures above came from the limit and
  // left the track usable.
  EXPECT_TRUE(track.Save());
}

// Positions that are no numbers are refused with the file and key named; lengths stay finite.
TEST_F(TrackTest, NonFiniteSplineAndSpecialValuesAreRefused) {
  TrackMessages log;
  // nan parses as a number, and 1e999 is too large for a double and becomes infinity. Either would
  // spread through the length sums, so such a value is refused while the load goes on.
  ASSERT_TRUE(LoadTrack(kTrackIni, "tcam.count=1\ngrid.count=1\ngrid.pos0.from.x=nan\n",
                        "lines.count=2\nline0.cp0=0 0 0\nline0.cp1=10 nan 0\n"
                        "line1.cp0=0 0 1e999\nline1.cp1=10 0 20\n"));
  EXPECT_EQ(log.Count("QInfo(data/tracks/t/special.ini): 'grid.pos0.from.x' (nan)"), 1);
  EXPECT_EQ(log.Count("QInfo(data/tracks/t/spline.ini): 'line0.cp1' (nan)"), 1);
  EXPECT_EQ(log.Count("QInfo(data/tracks/t/spline.ini): 'line1.cp0' (1e999)"), 1);
  EXPECT_TRUE(std::isfinite(track.GetTrackLength()));
  // A refused value falls back to the default, 0.
  EXPECT_EQ(track.GetGridPos(0).from.x, 0);
}

TEST_F(TrackTest, TriggerLinesRunTheirCommandOncePerCrossing) {
  ASSERT_TRUE(LoadTrack(kTrackIni,
                        "tcam.count=1\ntriggerline.count=2\n"
                        "triggerline.line0.from.x=0\ntriggerline.line0.from.z=10\n"
                        "triggerline.line0.to.x=10\ntriggerline.line0.to.z=10\n"
                        "triggerline.line0.command=replay save run1\n"
                        "triggerline.line1.from.x=0\ntriggerline.line1.from.z=12\n"
                        "triggerline.line1.to.x=10\ntriggerline.line1.to.z=12\n"
                        "triggerline.line1.command=exec ../../etc/passwd\n"));
  std::vector<std::string> run;
  // The handler is a plain function with a user pointer, so the lambda can't capture anything and
  // the list travels through that pointer. The list has to outlive the checks below.
  track.SetCommandHandler(
      [](const char* cmd, void* user) {
        static_cast<std::vector<std::string>*>(user)->push_back(cmd);
      },
      &run);
  TrackMessages log;
  track.CheckTriggerLines(DVector3(5, 0, 9), DVector3(5, 0, 9.5f));      // not yet
  track.CheckTriggerLines(DVector3(5, 0, 9.5f), DVector3(5, 0, 10.5f));  // crosses line 0
  track.CheckTriggerLines(DVector3(5, 0, 10.5f), DVector3(5, 0, 11));
  track.CheckTriggerLines(DVector3(5, 0, 11.5f), DVector3(5, 0, 12.5f));  // crosses line 1
  ASSERT_EQ(run.size(), 1u);
  EXPECT_EQ(run[0], "replay save run1");
  EXPECT_EQ(log.Count("names a path outside the data folders"), 1);
}

TEST(TrackCommand, PathsStayInsideTheDataFolders) {
  // What counts is a ".." that is a whole step of a path, so "a..b" passes. Absolute paths, drive
  // letters and backslashes are refused as well, also inside quotes. An empty command passes, as
  // it names no path.
  struct Case {
    const char* command;
    bool safe;
  } cases[] = {
      {"replay save run1", true},
      {"load data/tracks/x/a.ini", true},
      {"echo a..b", true},
      {"exec ../x", false},
      {"exec data/../../x", false},
      {"exec /etc/passwd", false},
      {"exec c:\\windows\\x", false},
      {"exec data\\..\\..\\x", false},
      {"exec \"/tmp/x\"", false},
      {"", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RTrack::IsCommandSafe(c.command), c.safe) << c.command;
}

TEST(TrackAdd, WayPointTableIsBounded) {
  RTrack t;
  TrackMessages log;
  for (int i = 0; i < RTrack::kMaxWayPoints; i++)
    ASSERT_TRUE(t.AddWayPoint(new RWayPoint));
  // A point the table accepts belongs to the track from then on. A refused one stays with the
  // caller, who has to delete it.
  auto* extra = new RWayPoint;
  EXPECT_FALSE(t.AddWayPoint(extra));
  delete extra;
  EXPECT_EQ(log.Count("RTrack:AddWayPoint(); max (400) exceeded"), 1);
}

TEST(TrackFlat, RayCastGivesGroundAtZero) {
  RTrack t;
  RTrackHit hit;
  // The ray drops from y 7 with a direction of -14, so it meets y 0 halfway along, and x and z
  // stay as they were. No track was loaded for this.
  t.RayCast(DVector3(3, 7, -2), DVector3(0, -14, 0), &hit);
  EXPECT_EQ(hit.position, DVector3(3, 0, -2));
  EXPECT_FALSE(t.CollisionOBB());
}

}  // namespace
