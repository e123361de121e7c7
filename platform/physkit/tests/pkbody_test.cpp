// PkBody::GetMatrix gives the very bits of the kit's own product of the pose and the centre of
// mass offset, for poses with signed zeros, values that overflow and values that are not finite.
// (Where two different NaNs meet in one sum, which one survives depends on how the compiler
// ordered the operands, even for the kit's own inline code; no pose here has two.)
#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/physkit/pkbody.h"
#include "platform/physkit/pkcollision.h"
#include "platform/physkit/pkworld.h"

namespace {

struct Pose {
  float basis[9], origin[3], com[3];
};

uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

TEST(PkBody, GetMatrixGivesTheKitsProductBitForBit) {
  const float nz = -0.0f, inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float c = std::cos(0.4f), s = std::sin(0.4f);
  const Pose poses[] = {
      {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}, {0, 0, 0}},
      {{1, nz, nz, nz, 1, nz, nz, nz, 1}, {nz, nz, 0}, {nz, 0, nz}},
      {{c, 0, s, 0, 1, 0, -s, 0, c}, {5, 2, -7}, {0.1f, -0.2f, 0.3f}},
      {{0, -1, 0, 1, 0, 0, 0, 0, 1}, {nz, 3, nz}, {nz, nz, 0.5f}},
      {{nz, -1, nz, 1, nz, nz, nz, nz, -1}, {0, nz, 0}, {0, 0, 0}},
      {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {3e38f, 0, 0}, {-3e38f, 0, 0}},             // overflows to inf
      {{2, 0, 0, 0, 1, 0, 0, 0, 1}, {inf, 0, 0}, {3e38f, 0, 0}},                // inf - inf
      {{1, 0, 0, 0, nan, 0, 0, 0, 1}, {1, 2, 3}, {0.1f, 0.2f, 0.3f}},           // a NaN basis
      {{1, 0, inf, 0, 1, 0, 0, 0, 1}, {1, 2, 3}, {0.1f, 0.2f, 0.3f}},           // inf times zero
      {{1e-40f, -1e-39f, 0, 0, 1, 0, 0, 0, 1}, {1e-40f, 0, 0}, {1e-3f, 0, 0}},  // subnormals
  };
  std::unique_ptr<PkWorld> world(PkWorld::Create());
  ASSERT_TRUE(world);
  PkCollision* box = PkCollision::CreateBox(1, 1, 1, nullptr);
  PkBody* b = world->CreateBody(box);
  box->Release();
  b->SetMassMatrix(1, 1, 1, 1);
  for (size_t k = 0; k < sizeof(poses) / sizeof(poses[0]); k++) {
    const Pose& p = poses[k];
    b->SetCentreOfMass(p.com);
    const float* m = p.basis;
    const btTransform pose(btMatrix3x3(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]),
                           btVector3(p.origin[0], p.origin[1], p.origin[2]));
    b->GetKitBody()->setWorldTransform(pose);
    btTransform offset;
    offset.setIdentity();
    offset.setOrigin(btVector3(-1 * p.com[0], -1 * p.com[1], -1 * p.com[2]));
    float kit[16], ours[16];
    (pose * offset).getOpenGLMatrix(kit);
    b->GetMatrix(ours);
    for (int i = 0; i < 16; i++)
      EXPECT_EQ(Bits(kit[i]), Bits(ours[i])) << "pose " << k << ", element " << i;
  }
}

}  // namespace
