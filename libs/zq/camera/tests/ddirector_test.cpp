/*
 * Drives rails and directors with stub cameras and checks which camera is selected and how often
 * it is activated. A rail points to cameras, a director points to rails, and a Step() that cuts
 * picks a camera and activates it. DDirectorSimple cuts on a countdown, DDirectorGoodShot when the
 * current camera has no good shot. The last test covers the manager that creates rails, directors
 * and frameports.
 */
#include <gtest/gtest.h>

#include <vector>

#include "testsupport/messagelog.h"
#include "zq/camera/dcamera.h"
#include "zq/camera/dcameramanager.h"
#include "zq/camera/ddirectorgoodshot.h"
#include "zq/camera/ddirectorsimple.h"
#include "zq/camera/drail.h"

namespace {

// A camera that counts its activations and reports a chosen shot quality.
struct StubCamera : DCamera {
  void Activate() override { activations++; }
  bool IsGoodShot() override {
    goodShotQueries++;
    return good;
  }
  int activations = 0;
  int goodShotQueries = 0;
  bool good = true;
};

struct Cameras {
  // The rail stores addresses of elements of cams, so the vector is sized once here. Growing it
  // later, or copying a Cameras, could leave the rail pointing at freed or foreign cameras.
  explicit Cameras(int n) : cams(static_cast<size_t>(n)) {
    for (StubCamera& c : cams)
      rail.AddCamera(&c);
  }
  std::vector<StubCamera> cams;
  DRail rail;
};

TEST(DRail, GetCameraChecksTheIndex) {
  MessageLog log;
  Cameras set(2);
  EXPECT_EQ(set.rail.GetCameraCount(), 2);
  EXPECT_EQ(set.rail.GetCamera(1), &set.cams[1]);
  EXPECT_EQ(set.rail.GetCamera(-1), nullptr);
  EXPECT_EQ(set.rail.GetCamera(2), nullptr);
  EXPECT_EQ(log.Count("DRail:GetCamera(-1) out of range (0..1)"), 1);
  EXPECT_EQ(log.Count("DRail:GetCamera(2) out of range (0..1)"), 1);
}

TEST(DDirector, SetCameraActivatesOrClearsTheSelection) {
  MessageLog log;
  Cameras set(2);
  DDirector d;
  d.AddRail(&set.rail);
  d.SetCamera(&set.rail, 1);
  EXPECT_EQ(d.GetCurrentRail(), &set.rail);
  EXPECT_EQ(d.GetCurrentCamera(), &set.cams[1]);
  EXPECT_EQ(d.GetCurrentCameraIndex(), 1);
  EXPECT_EQ(set.cams[1].activations, 1);
  // The rail reports the bad index and returns null, so the director ends with no camera instead
  // of keeping the old one, and nothing is activated.
  d.SetCamera(&set.rail, 5);
  EXPECT_EQ(d.GetCurrentCamera(), nullptr);
  EXPECT_EQ(log.Count("DRail:GetCamera(5) out of range (0..1)"), 1);
  EXPECT_EQ(set.cams[0].activations + set.cams[1].activations, 1);
  d.Step(1);  // the base director does nothing
  EXPECT_EQ(d.GetCurrentCamera(), nullptr);
}

TEST(DDirectorSimple, CutsWhenTheCountdownFallsBelowZeroAndRestartsAtThePeriod) {
  Cameras set(2);
  DDirectorSimple d;
  d.AddRail(&set.rail);
  d.SetPeriod(1);
  d.Step(0.4f);
  d.Step(0.4f);
  EXPECT_EQ(d.GetCurrentCamera(), nullptr);
  // The countdown goes 1, 0.6, 0.2, -0.2 and cuts on the third step. It restarts at the full 1,
  // not at 0.8: the overshoot is dropped.
  d.Step(0.4f);
  EXPECT_NE(d.GetCurrentCamera(), nullptr);
  EXPECT_FLOAT_EQ(d.GetCountdown(), 1);
}

TEST(DDirectorSimple, TwoCamerasAlternateAndOneCameraIsActivatedEveryCut) {
  Cameras two(2);
  DDirectorSimple d;
  d.AddRail(&two.rail);
  // With a period of 0, a step of 1 takes the countdown below zero at once, so each Step() cuts.
  d.SetPeriod(0);
  d.Step(1);
  int last = d.GetCurrentCameraIndex();
  for (int i = 0; i < 20; i++) {
    d.Step(1);
    ASSERT_NE(d.GetCurrentCameraIndex(), last);
    last = d.GetCurrentCameraIndex();
  }
  EXPECT_EQ(two.cams[0].activations + two.cams[1].activations, 21);

  Cameras one(1);
  DDirectorSimple s;
  s.AddRail(&one.rail);
  s.SetPeriod(0);
  for (int i = 0; i < 5; i++)
    s.Step(1);
  // The rule against repeating a camera gives way when the rail has just one; it is activated
  // again on each cut.
  EXPECT_EQ(one.cams[0].activations, 5);
}

TEST(DDirectorSimple, ASeedReplaysTheSameCuts) {
  Cameras a(3), b(4);
  auto run = [&](unsigned seed) {
    // Each run has its own director, so countdown and selection start afresh. The cameras are
    // shared, which lets the lists be compared by pointer.
    DDirectorSimple d;
    d.GetRandom().Seed(seed);
    d.AddRail(&a.rail);
    d.AddRail(&b.rail);
    d.SetPeriod(0);
    std::vector<DCamera*> cuts;
    for (int i = 0; i < 30; i++) {
      d.Step(1);
      cuts.push_back(d.GetCurrentCamera());
    }
    return cuts;
  };
  const auto first = run(99);
  EXPECT_EQ(first, run(99));
  EXPECT_NE(first, run(100));
  for (size_t i = 1; i < first.size(); i++)
    EXPECT_NE(first[i], first[i - 1]) << i;
}

TEST(DDirectors, WarnWithoutRailsOrCameras) {
  MessageLog log;
  DRail empty;
  DDirectorSimple s;
  s.SetPeriod(0);
  s.Step(1);
  s.AddRail(&empty);
  s.Step(1);
  DDirectorGoodShot g;
  g.Step(1);
  g.AddRail(&empty);
  g.Step(1);
  EXPECT_EQ(log.Count("DDirectorSimple:Step(); no rails defined"), 1);
  EXPECT_EQ(log.Count("DDirectorSimple:Step(); no cameras in rail"), 1);
  EXPECT_EQ(log.Count("DDirectorGoodShot:Step(); no rails defined"), 1);
  EXPECT_EQ(log.Count("DDirectorGoodShot:Step(); no cameras in rail"), 1);
  EXPECT_EQ(s.GetCurrentCamera(), nullptr);
  EXPECT_EQ(g.GetCurrentCamera(), nullptr);
}

TEST(DDirectorGoodShot, HoldsAGoodShotWithoutDrawing) {
  Cameras set(3);
  DDirectorGoodShot d;
  d.AddRail(&set.rail);
  d.SetCamera(&set.rail, 2);
  for (int i = 0; i < 10; i++)
    d.Step(1);
  EXPECT_EQ(d.GetCurrentCamera(), &set.cams[2]);
  EXPECT_EQ(set.cams[2].activations, 1);
  // The generator was never touched: its next draw is still the first.
  QRandom fresh;
  // This works because a default QRandom and a director's generator start in the same state.
  EXPECT_EQ(d.GetRandom().Next(), fresh.Next());
}

TEST(DDirectorGoodShot, SearchesUntilACameraIsGood) {
  Cameras set(5);
  for (StubCamera& c : set.cams)
    c.good = false;
  set.cams[3].good = true;
  DDirectorGoodShot d;
  d.AddRail(&set.rail);
  // Starts on a bad shot, so one Step() has to go on drawing until it meets camera 3.
  d.SetCamera(&set.rail, 0);
  d.Step(1);
  EXPECT_EQ(d.GetCurrentCamera(), &set.cams[3]);
}

TEST(DDirectorGoodShot, ARailWithoutGoodShotsEndsTheStepOnAPlainShot) {
  for (int n : {1, 2, 6}) {
    SCOPED_TRACE(n);
    Cameras set(n);
    for (StubCamera& c : set.cams)
      c.good = false;
    DDirectorGoodShot d;
    d.AddRail(&set.rail);
    d.Step(1);
    ASSERT_NE(d.GetCurrentCamera(), nullptr);
    int activations = 0;
    for (StubCamera& c : set.cams)
      activations += c.activations;
    EXPECT_GE(activations, 1);
    // Draws are capped, so the step ends even with no good shot and settles for a camera that has
    // none. With a single camera one activation is the limit.
    EXPECT_LE(activations, n == 1 ? 1 : DDirectorGoodShot::kMaxDraws);
  }
}

TEST(DCameraManager, CreatesAndListsRailsDirectorsAndFrameports) {
  DCameraManager m;
  DRail* r = m.AddRail();
  DDirector* d = m.AddDirector();
  DFrameport* f = m.AddFrameport(QRect(10, 20, 300, 200));
  ASSERT_NE(r, nullptr);
  ASSERT_NE(d, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(r->GetCameraCount(), 0);
  EXPECT_EQ(d->GetRails().size(), 0u);
  EXPECT_EQ(f->GetDirector(), nullptr);
  EXPECT_EQ(f->GetX(), 10);
  EXPECT_EQ(f->GetY(), 20);
  EXPECT_EQ(f->GetWidth(), 300);
  EXPECT_EQ(f->GetHeight(), 200);
  f->SetDirector(d);
  EXPECT_EQ(f->GetDirector(), d);
  DRail* r2 = m.AddRail();
  EXPECT_EQ(m.GetRailCount(), 2);
  // r was returned before the second rail existed, so adding one must not move the rails already
  // handed out.
  EXPECT_EQ(m.GetRail(0), r);
  EXPECT_EQ(m.GetRail(1), r2);
  EXPECT_EQ(m.GetRail(2), nullptr);
  EXPECT_EQ(m.GetDirector(0), d);
  EXPECT_EQ(m.GetFrameport(0), f);
  EXPECT_EQ(m.GetFrameport(-1), nullptr);
  DFrameport plain;
  EXPECT_EQ(plain.GetWidth(), 0);
  EXPECT_EQ(plain.GetDirector(), nullptr);
}

}  // namespace
