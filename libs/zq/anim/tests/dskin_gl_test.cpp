// A skinned mesh drawn into a real OpenGL context: the part bound to a turned bone is seen
// where the bone took it.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "animfixture.h"
#include "testsupport/glcontext.h"
#include "testsupport/readback.h"
#include "zq/anim/danimmixer.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"

class DSkinGL : public GLContextTest {};

TEST_F(DSkinGL, MeshFollowsItsBone) {
  DAnimObject o = MakeArmObject();
  // A bar from x = 0 to 2: its left end on the root, its right end on the arm.
  const float xyz[] = {0, -0.1f, 0, 2, -0.1f, 0, 2, 0.1f, 0, 0, 0.1f, 0};
  const std::uint16_t idx[] = {0, 1, 2, 0, 2, 3};
  DGeode model("bar");
  auto* geob = new DGeob(&model);
  geob->SetVertices(xyz, 4);
  geob->SetIndices(idx, 6);
  geob->AddBurst(0, 3 * 6, 0, 3);
  model.AddGeob(geob);
  DSkin skin;
  skin.Allocate(4);
  for (int i = 0; i < 4; i++) {
    std::memcpy(skin.GetVertex(i)->position, xyz + 3 * i, 3 * sizeof(float));
    skin.AddInfluence(i, o.skeleton->FindBone(i == 1 || i == 2 ? "arm" : "root"), 1);
  }
  auto draw = [&]() {
    glViewport(0, 0, 64, 64);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2, 2, -2, 2, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(1, 1, 1);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, geob->GetVertices());
    geob->DrawTriangles();
    glDisableClientState(GL_VERTEX_ARRAY);
  };
  // Pixel of a world point (64 pixels over 4 units, y counted from the top).
  auto lit = [](float x, float y) {
    return tsBackRgb(static_cast<int>((x + 2) * 16), static_cast<int>((2 - y) * 16), 64)[0] > 128;
  };
  draw();
  EXPECT_TRUE(lit(1.8f, 0));
  EXPECT_FALSE(lit(0.9f, 0.8f));

  DAnimMixer mixer;
  mixer.Add(o.animation->GetSequence(0), new DAnimLayerTimeConstraint(1), 1);
  mixer.Step(0);
  o.skeleton->Animate(&mixer);
  ASSERT_TRUE(zqSkinGeob(skin, geob));
  draw();
  // The right end turned about the joint (1, 0) up to (1, 1): the bar now runs diagonally.
  EXPECT_FALSE(lit(1.8f, 0));
  EXPECT_TRUE(lit(0.5f, 0.5f));
  EXPECT_TRUE(lit(1.0f, 0.95f));
  EXPECT_FALSE(lit(0.5f, 0));
  DGeob other(&model);
  EXPECT_FALSE(zqSkinGeob(skin, &other));  // not the mesh of this skin
}
