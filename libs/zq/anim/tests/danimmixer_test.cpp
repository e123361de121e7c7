// Weights, layers and the per-bone blend of the animation mixer, and the skeleton posed and
// skinned through it.
#include <gtest/gtest.h>

#include <cmath>

#include "animfixture.h"
#include "zq/anim/danimmixer.h"

TEST(AnimWeights, SharesAlwaysAddUpToOne) {
  DAnimWeights w;
  const int a = w.Add(1);
  EXPECT_FLOAT_EQ(w.GetWeight(a), 1.0f);
  const int b = w.Add(-1);
  EXPECT_NE(a, b);
  EXPECT_FLOAT_EQ(w.GetWeight(a), 0.5f);
  EXPECT_FLOAT_EQ(w.GetWeight(b), 0.5f);
  w.SetWeight(b, 0.25f);
  EXPECT_FLOAT_EQ(w.GetWeight(a), 0.75f);
  EXPECT_FLOAT_EQ(w.GetWeight(b), 0.25f);
  w.SetWeight(a, 2);
  EXPECT_FLOAT_EQ(w.GetWeight(a), 1.0f);
  EXPECT_FLOAT_EQ(w.GetWeight(b), 0.0f);
  // Others all at 0 share the rest equally.
  const int c = w.Add(0);
  w.SetWeight(a, 0.5f);
  EXPECT_FLOAT_EQ(w.GetWeight(a), 0.5f);
  EXPECT_FLOAT_EQ(w.GetWeight(b), 0.25f);
  EXPECT_FLOAT_EQ(w.GetWeight(c), 0.25f);
  w.Remove(a);
  EXPECT_FLOAT_EQ(w.GetWeight(b) + w.GetWeight(c), 1.0f);
}

TEST(AnimWeights, ALoneWeightBelowOneDoesNotHang) {
  DAnimWeights w;
  const int a = w.Add(0.3f);  // no other weight could take the rest
  EXPECT_FLOAT_EQ(w.GetWeight(a), 1.0f);
  w.SetWeight(a, 0.1f);
  EXPECT_FLOAT_EQ(w.GetWeight(a), 1.0f);
}

namespace {

struct Mixer {
  DAnimObject o = MakeArmObject();
  DAnimMixer mixer;
  DAnimSequence* wave() { return o.animation->GetSequence(0); }
  DAnimSequence* lift() { return o.animation->GetSequence(1); }
};

}  // namespace

TEST(AnimLayers, PlayAndPlayReversedClocks) {
  struct Case {
    bool reversed;
    std::vector<float> clocks;
  } cases[] = {
      {false, {0.6f, 0, 0.6f, 1}},
      {true, {0.4f, 1, 0.4f, 0}},
  };
  for (const Case& c : cases) {
    DAnimSequence s("s");
    s.SetLength(1);
    DAnimMixer m;
    DAnimLayer* layer = c.reversed ? static_cast<DAnimLayer*>(new DAnimLayerPlayReversed(2, 1))
                                   : new DAnimLayerPlay(2, 1);
    DAnimMixerEntry* e = m.Add(&s, layer, 1);
    if (c.reversed) e->clock = 1;
    for (float expect : c.clocks) {
      m.Step(0.6f);
      EXPECT_NEAR(e->clock, expect, 1e-6) << c.reversed;
    }
    EXPECT_EQ(e->current, nullptr);
    m.Step(0.1f);  // a finished entry goes with its weight
    EXPECT_EQ(m.GetEntryCount(), 0);
    EXPECT_EQ(m.GetWeights().GetCount(), 0);
  }
}

TEST(AnimLayers, FadeInThenLoopForEver) {
  Mixer f;
  f.mixer.Add(f.lift(), new DAnimLayerPlay(0, 1), 1);
  DAnimMixerEntry* e = f.mixer.Add(
      f.wave(), new DAnimLayerGotoWeight(0.9f, 1, new DAnimLayerPlay(0, 1)), 0);
  const float weights[] = {0.25f, 0.5f, 0.75f, 0.9f};
  for (float w : weights) {
    f.mixer.Step(0.25f);
    EXPECT_NEAR(e->GetWeight(), w, 1e-5);
  }
  EXPECT_FLOAT_EQ(e->clock, 0);  // the play layer starts after the fade
  for (int i = 0; i < 20; i++)
    f.mixer.Step(0.3f);
  EXPECT_EQ(f.mixer.GetEntryCount(), 2);
  EXPECT_LE(e->clock, 1.0f);
  // Time-constrained entries hold their time plus what they are stepped with.
  DAnimSequence s("held");
  s.SetLength(2);
  DAnimMixer m;
  DAnimMixerEntry* held = m.Add(&s, new DAnimLayerTimeConstraint(0.5f), 1);
  for (float dt : {0.25f, 5.0f, -3.0f}) {
    m.Step(dt);
    EXPECT_FLOAT_EQ(held->clock, std::fmin(2.0f, std::fmax(0.0f, 0.5f + dt)));
  }
}

TEST(AnimMixer, BlendOfOneTrack) {
  Mixer f;
  DMatrix4 out;
  out.m[12] = 7;
  f.mixer.EvaluateTrack(1, out);  // no entries: left alone
  EXPECT_FLOAT_EQ(out.m[12], 7);

  DAnimMixerEntry* e = f.mixer.Add(f.wave(), new DAnimLayerPlay(0, 1), 1);
  e->clock = 0.5f;
  f.mixer.EvaluateTrack(1, out);
  DQuat q;
  out.ToQuat(q);
  EXPECT_NEAR(std::fabs(q.z), std::sin(22.5f / 57.29578f), 1e-4);
  EXPECT_FLOAT_EQ(out.m[12], 0);

  // Past the last key the entry gives the identity and no translation.
  e->clock = 1.5f;
  out.m[12] = 3;
  f.mixer.EvaluateTrack(1, out);
  EXPECT_NEAR(out.m[0], 1, 1e-6);
  EXPECT_NEAR(out.m[12], 0, 1e-6);

  // Two entries of equal weight: half-way rotation, translations added, the step scaled by
  // the weight.
  DAnimSequence other("other");
  other.SetLength(1);
  auto* t = new DAnimTrack();
  t->AddKey(MakeKey(0, DVector3(1, 0, 0), QuatZ(60)));
  t->AddKey(MakeKey(1, DVector3(3, 0, 0), QuatZ(60)));
  other.SetTrack(t, 1);
  e->clock = 0;  // exactly on the first key: its pose
  DAnimMixerEntry* e2 = f.mixer.Add(&other, new DAnimLayerPlay(0, 1), 0.5f);
  e2->clock = 0.5f;
  f.mixer.EvaluateTrack(1, out);
  out.ToQuat(q);
  EXPECT_NEAR(std::fabs(q.z), std::sin(15.0f / 57.29578f), 1e-4);
  EXPECT_NEAR(out.m[12], 1 + 0.5f * 0.5f * 2, 1e-5);
}

TEST(AnimMixer, TracksAndSequencesKeepTheirLimits) {
  DAnimTrack t;
  for (int i = 0; i < 600; i++)
    t.AddKey(MakeKey(static_cast<float>(i), DVector3(0, 0, 0), DQuat()));
  EXPECT_EQ(t.GetCount(), 500);
  DAnimation a;
  for (int i = 0; i < 19; i++)
    EXPECT_TRUE(a.AddSequence(new DAnimSequence("s")));
  DAnimSequence extra("x");
  EXPECT_FALSE(a.AddSequence(&extra));
  // A zero-length sequence from a file does not break the key search.
  DAnimSequence zero("zero");
  auto* track = new DAnimTrack();
  track->AddKey(MakeKey(0, DVector3(0, 0, 0), DQuat()));
  track->AddKey(MakeKey(1, DVector3(0, 1, 0), DQuat()));
  zero.SetTrack(track, 0);
  DAnimMixer m;
  m.Add(&zero, new DAnimLayerPlay(0, 1), 1)->clock = 0.5f;
  DMatrix4 out;
  m.EvaluateTrack(0, out);
  EXPECT_NEAR(out.m[13], 0.5f, 1e-6);
}

TEST(AnimMixer, ExtractSubSequence) {
  DAnimObject o = MakeArmObject();
  DAnimSequence* lift = o.animation->GetSequence(1);
  lift->GetTrack(0)->AddKey(MakeKey(3, DVector3(0, 3, 0), DQuat()));
  ASSERT_TRUE(o.animation->ExtractSubSequence(1, "part", 1, 3));
  DAnimSequence* part = o.animation->GetSequence(2);
  ASSERT_NE(part->GetTrack(0), nullptr);
  EXPECT_EQ(part->GetTrack(0)->GetCount(), 2);
  EXPECT_FLOAT_EQ(part->GetTrack(0)->GetKey(0)->time, 0);
  EXPECT_FLOAT_EQ(part->GetTrack(0)->GetKey(1)->time, 1);
  EXPECT_FLOAT_EQ(part->GetLength(), 1);
  EXPECT_FALSE(o.animation->ExtractSubSequence(9, "none", 0, 1));
}

TEST(AnimSkin, VertexFollowsItsBonesByTheirWeights) {
  Mixer f;
  DAnimMixerEntry* e = f.mixer.Add(f.wave(), new DAnimLayerTimeConstraint(1), 1);
  f.mixer.Step(0);
  EXPECT_FLOAT_EQ(e->clock, 1);
  f.o.skeleton->Animate(&f.mixer);
  f.o.skeleton->UpdatePalette();
  // The arm turned 90 degrees about z at its joint (1, 0, 0).
  DVector3 out[3];
  f.o.skin->ComputeSkinnedPositions(out);
  const float expect[3][3] = {
      {0.5f, 0, 0},                                    // root only
      {1, 1, 0},                                       // arm only: (2,0,0) about (1,0,0)
      {0.25f * 1 + 0.75f * 0.5f, 0.25f * 0.5f + 0.75f * 0, 0},  // (1,0.5) blended
  };
  for (int i = 0; i < 3; i++) {
    EXPECT_NEAR(out[i].x, expect[i][0], 1e-5) << i;
    EXPECT_NEAR(out[i].y, expect[i][1], 1e-5) << i;
    EXPECT_NEAR(out[i].z, expect[i][2], 1e-5) << i;
  }
  // The palette row of the arm is the same motion.
  const dfloat* p = f.o.skeleton->GetPalette() + 12;
  EXPECT_NEAR(p[0] * 2 + p[3], 1, 1e-5);
  EXPECT_NEAR(p[4] * 2 + p[7], 1, 1e-5);
}
