// The texture batch against Mesa: gathering, the limits, and a drawn frame.
#include "zq/shader/dbatch.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "testsupport/warningcapture.h"
#include "shadertesthelpers.h"
#include "testmodels.h"
#include "zq/texture/dtexture.h"

namespace {

class Batch : public ShaderGL {};

TEST_F(Batch, GathersBurstsByTextureAndDrawsThem) {
  DGeode model("m");
  int opaque = AddTestMaterial(&model, "green.tga");
  int alpha = AddTestMaterial(&model, "glass.tga");
  int bare = AddTestMaterial(&model, nullptr);
  // This flag on the texture is what the batch reports back as HAS_ALPHA and as alpha 1 in the
  // entry.
  model.GetMaterial(alpha)->GetTexture(0)->SetHasAlpha(true);
  AddTestGeob(&model, opaque, true, 0.0f);
  AddTestGeob(&model, opaque, true, 0.0f);
  AddTestGeob(&model, alpha, true, 0.0f);
  AddTestGeob(&model, bare, true, 0.0f);  // no texture: not batched
  DBatch batch;
  batch.Add(&model);
  // Lists are numbered in the order their textures first came up: green is 0 with two entries,
  // glass is 1 with one, and index 2 lies past the end.
  EXPECT_EQ(batch.GetTextureCount(), 2);
  EXPECT_EQ(batch.GetEntryCount(), 3);
  EXPECT_EQ(batch.GetFlags(), DBatch::HAS_ALPHA);
  EXPECT_EQ(batch.GetMaterial(0), model.GetMaterial(opaque));
  const DBatch::Entry* e = batch.GetList(0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->geob, model.GetGeob(1));  // newest first
  ASSERT_NE(e->next, nullptr);
  EXPECT_EQ(e->next->geob, model.GetGeob(0));
  EXPECT_EQ(e->next->next, nullptr);
  EXPECT_EQ(batch.GetList(1)->alpha, 1);
  EXPECT_EQ(batch.GetList(2), nullptr);
  EXPECT_EQ(batch.FindTexture(model.GetMaterial(alpha)->GetTexture(0)), 1);

  // With both matrices at identity the geobs are drawn straight in clip space, and pixel 32, 32 is
  // the middle of the 64 by 64 viewport.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glViewport(0, 0, 64, 64);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // Switched off beforehand, so that the check after Render can tell a restored enable from one
  // left on.
  glDisable(GL_DEPTH_TEST);
  batch.Render();
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));  // the enables come back
  EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
  unsigned char px[4] = {};
  glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
  EXPECT_GT(px[1], 100);  // the green texture, drawn
  EXPECT_LT(px[0], 50);
  // Render empties the batch, so a further frame has to add its models again.
  EXPECT_EQ(batch.GetEntryCount(), 0);
  EXPECT_EQ(batch.GetTextureCount(), 0);
  EXPECT_EQ(batch.GetFlags(), 0);
}

TEST_F(Batch, RefusesEntriesAndTexturesBeyondItsTables) {
  WarningCapture messages;
  std::vector<std::unique_ptr<DGeode>> models;
  DBatch batch;
  for (int i = 0; i < 3; i++) {
    auto model = std::make_unique<DGeode>("full");
    int m = AddTestMaterial(model.get(), "green.tga");
    for (int g = 0; g < DGeode::kMaxGeobs; g++)
      AddTestGeob(model.get(), m);
    batch.Add(model.get());
    models.push_back(std::move(model));
  }
  // Three full models hold more geobs than the table; the surplus is dropped under one warning,
  // not one per geob.
  EXPECT_EQ(batch.GetEntryCount(), DBatch::kMaxEntries);
  EXPECT_EQ(messages.Count("DBatch rendering overflow (max geob=500)"), 1);
  // Entries point at the models' geobs, so the batch must let go of them before the models are
  // deleted.
  batch.Clear();

  // Each stub is a texture of its own: the 201st ends the call.
  models.clear();
  for (int i = 0; i < 2; i++) {
    auto model = std::make_unique<DGeode>("textures");
    for (int g = 0; g < DGeode::kMaxGeobs; g++) {
      int m = AddTestMaterial(model.get(), nullptr);
      model->GetMaterial(m)->AddStubTexture();
      AddTestGeob(model.get(), m);
    }
    batch.Add(model.get());
    models.push_back(std::move(model));
  }
  EXPECT_EQ(batch.GetTextureCount(), DBatch::kMaxTextures);
  EXPECT_EQ(batch.GetEntryCount(), DBatch::kMaxTextures);
  // The first model used up the table by itself, so even the first texture of the second was not
  // taken.
  EXPECT_EQ(batch.FindTexture(models[1]->GetMaterial(0)->GetTexture(0)), -1);
}

}  // namespace
