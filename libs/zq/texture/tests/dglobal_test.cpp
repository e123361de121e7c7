/*
 * Tests the texture library's global settings object and its pool of named textures, without
 * opening an OpenGL context. One part checks the singleton's defaults, repeated release, the
 * translation of filter constants to names and back, and the pointers another library registers.
 * The other fills pools with textures that live on the test's stack, which works because a pool
 * keeps plain pointers and does not own them. Messages objects count reports, so each is made
 * before the calls it watches.
 */
#include "zq/texture/dglobal.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>

#include "texturetesthelpers.h"
#include "zq/texture/denvironmentsource.h"
#include "zq/texture/dtexture.h"
#include "zq/texture/dtexturemanager.h"
#include "zq/texture/dtexturepool.h"

namespace {

TEST(DGlobal, StartsWithTheLibraryDefaults) {
  // Another test of the program may have made the singleton already.
  zqDestroyDGlobal();
  Messages messages;
  DGlobal* g = zqGetDGlobal();
  // Without an application nobody will destroy it; it says so once.
  EXPECT_EQ(messages.Count("zqGetDGlobal(); no 'app' yet, so cleanup of dglobal won't be called"),
            1);
  // The first call made the object; later calls answer the same one and stay silent, so the total
  // remains 1.
  EXPECT_EQ(zqGetDGlobal(), g);
  EXPECT_EQ(messages.Total(), 1);

  EXPECT_EQ(g->flags, DGlobal::USE_TEXTURE_POOL);
  const DTextureDefaults& d = g->textureDefaults;
  EXPECT_EQ(d.minFilter, GL_LINEAR);
  EXPECT_EQ(d.magFilter, GL_LINEAR);
  for (int w : d.wrap)
    EXPECT_EQ(w, GL_CLAMP);
  EXPECT_EQ(d.texEnv, GL_REPLACE);
  EXPECT_EQ(d.maxWidth, 4096);
  EXPECT_EQ(d.maxHeight, 4096);
  EXPECT_EQ(d.reduction, 1);
  EXPECT_FLOAT_EQ(d.maxAnisotropy, 1.0f);
  EXPECT_FLOAT_EQ(d.lodFactor, 1.0f);
  for (float e : d.emissionBias)
    EXPECT_EQ(e, 0.0f);
  EXPECT_EQ(d.libFlags, 0xA);
  EXPECT_EQ(g->searchPath.GetCount(), 0);
  ASSERT_NE(g->texturePool, nullptr);
  EXPECT_EQ(g->texturePool->GetCount(), 0);
  EXPECT_EQ(g->texturePool->GetCapacity(), 3000);
  EXPECT_NE(g->textureManager, nullptr);
  ASSERT_NE(g->shaderPath, nullptr);
  EXPECT_EQ(g->shaderPath->GetCount(), 0);
  EXPECT_EQ(g->environmentMap, nullptr);
  EXPECT_EQ(g->environmentCubeMap, nullptr);
  EXPECT_EQ(g->GetWorld(), nullptr);
  EXPECT_EQ(g->GetRenderer(), nullptr);
  EXPECT_EQ(g->GetEnvironmentSource(), nullptr);
  EXPECT_EQ(g->sortBase, 0);
  EXPECT_EQ(g->group, 0);
  EXPECT_EQ(g->skin, 0);
  // In a 4 x 4 matrix stored as 16 values the diagonal sits at 0, 5, 10 and 15, the multiples of
  // 5, so this expects the identity.
  for (int i = 0; i < 16; i++)
    EXPECT_EQ(g->matrix.m[i], i % 5 == 0 ? 1.0f : 0.0f);
}

// Uses an object of its own rather than the singleton, so nothing released here affects other
// tests.
TEST(DGlobal, ReleaseMembersMayRunTwice) {
  DGlobal g;
  g.searchPath.Add("textures");
  g.texturePool->Add("a.tga", nullptr);
  g.ReleaseMembers();
  // The pointers have to read null after the first release, so that the second call and the
  // destructor find nothing left to delete.
  EXPECT_EQ(g.texturePool, nullptr);
  EXPECT_EQ(g.textureManager, nullptr);
  EXPECT_EQ(g.shaderPath, nullptr);
  EXPECT_EQ(g.searchPath.GetCount(), 0);
  g.ReleaseMembers();  // and the destructor a third time
}

// The table is run in both directions, so a name that maps to the wrong constant on either side is
// caught.
TEST(DGlobal, FilterNamesBothWays) {
  const struct {
    int value;
    const char* name;
  } cases[] = {{GL_NEAREST, "GL_NEAREST"},
               {GL_LINEAR, "GL_LINEAR"},
               {GL_NEAREST_MIPMAP_NEAREST, "GL_NEAREST_MIPMAP_NEAREST"},
               {GL_LINEAR_MIPMAP_NEAREST, "GL_LINEAR_MIPMAP_NEAREST"},
               {GL_NEAREST_MIPMAP_LINEAR, "GL_NEAREST_MIPMAP_LINEAR"},
               {GL_LINEAR_MIPMAP_LINEAR, "GL_LINEAR_MIPMAP_LINEAR"}};
  Messages messages;
  for (const auto& c : cases) {
    EXPECT_STREQ(DGlobal::FilterN2S(c.value), c.name);
    EXPECT_EQ(DGlobal::FilterS2N(c.name), c.value);
  }
  EXPECT_EQ(messages.Total(), 0);

  // GL_REPEAT is a valid GL constant, 10497, but a wrap mode and not a filter. Unknown values give
  // a printable placeholder, while unknown names fall back to GL_NEAREST. Names must match in
  // case, so "gl_linear" is unknown.
  EXPECT_STREQ(DGlobal::FilterN2S(GL_REPEAT), "???");
  EXPECT_EQ(messages.Count("DGlobal::FilterN2S(10497) unknown"), 1);
  EXPECT_EQ(DGlobal::FilterS2N("gl_linear"), GL_NEAREST);
  EXPECT_EQ(messages.Count("DGlobal::FilterS2N(gl_linear) unknown"), 1);
  // A null name takes the same fallback instead of being read.
  EXPECT_EQ(DGlobal::FilterS2N(nullptr), GL_NEAREST);
}

// What the world library registers: its renderer's four textures, the
// scene's world, and the GPU program switch before it loads shaders.
class FakeRenderer : public DEnvironmentSource {
 public:
  DTexture* GetEnvironmentCubeMap() const override { return env; }
  // No member stands behind this one, so it answers null whatever a test sets. That lets the test
  // tell the four getters apart.
  DTexture* GetSunCubeMap() const override { return nullptr; }
  DTexture* GetNormalizeCubeMap() const override { return normalize; }
  DTexture* GetMirrorTexture() const override { return mirror; }
  // Borrowed pointers: the test that sets them owns the textures.
  DTexture* env = nullptr;
  DTexture* normalize = nullptr;
  DTexture* mirror = nullptr;
};

TEST(DGlobal, HoldsWhatTheWorldLibraryRegisters) {
  DGlobal g;
  DTexture env, mirror;
  FakeRenderer renderer;
  renderer.env = &env;
  renderer.mirror = &mirror;
  g.SetRenderer(&renderer);
  // A fatal check, because the lines below call through this pointer.
  ASSERT_EQ(g.GetRenderer(), &renderer);
  EXPECT_EQ(g.GetRenderer()->GetEnvironmentCubeMap(), &env);
  EXPECT_EQ(g.GetRenderer()->GetSunCubeMap(), nullptr);
  EXPECT_EQ(g.GetRenderer()->GetNormalizeCubeMap(), nullptr);
  EXPECT_EQ(g.GetRenderer()->GetMirrorTexture(), &mirror);
  g.SetEnvironmentSource(&renderer);
  EXPECT_EQ(g.GetEnvironmentSource(), &renderer);
  g.SetEnvironmentMap(&env);
  EXPECT_EQ(g.environmentMap, &env);

  DWorld* world = reinterpret_cast<DWorld*>(&renderer);  // only stored, never used
  g.SetWorld(world);
  EXPECT_EQ(g.GetWorld(), world);
  g.EnableGPUPrograms(false);
  // 0xA is 0x2 | 0x8. Switching GPU programs off clears 0x8 alone and must leave 0x2, and
  // switching them on again gives back 0xA.
  EXPECT_EQ(g.textureDefaults.libFlags, 0x2);
  EXPECT_FALSE(g.AreGPUProgramsEnabled());
  g.EnableGPUPrograms(true);
  EXPECT_EQ(g.textureDefaults.libFlags, 0xA);
  // The registered objects are not the global's to destroy.
  g.SetRenderer(nullptr);
  g.SetWorld(nullptr);
}

TEST(DTexturePool, AddFindAndRemove) {
  Messages messages;
  DTexturePool pool;
  DTexture a, b;
  EXPECT_TRUE(pool.Add("skin0/car.tga", &a));
  // True means that the name is in the pool, not that this texture was stored. A caller that needs
  // to know which texture the name stands for has to use Find.
  EXPECT_TRUE(pool.Add("skin0/car.tga", &b));  // present: the first stays
  EXPECT_EQ(pool.GetCount(), 1);
  EXPECT_EQ(pool.Find("skin0/car.tga"), &a);
  EXPECT_EQ(pool.Find("SKIN0/car.tga"), nullptr);  // names are exact
  EXPECT_EQ(pool.Find(nullptr), nullptr);

  // One texture under two names: Remove takes the first entry only, and
  // answers false whatever it did.
  EXPECT_TRUE(pool.Add("x.tga", &b));
  EXPECT_TRUE(pool.Add("y.tga", &b));
  // The pool goes from three entries to two and closes the gap, so "y.tga" moves from index 2 to
  // index 1. An index kept across a Remove may therefore name another entry.
  EXPECT_FALSE(pool.Remove(&b));
  ASSERT_EQ(pool.GetCount(), 2);
  EXPECT_STREQ(pool.GetName(0), "skin0/car.tga");
  EXPECT_STREQ(pool.GetName(1), "y.tga");
  EXPECT_EQ(pool.Find("x.tga"), nullptr);
  EXPECT_EQ(pool.Find("y.tga"), &b);

  DTexture absent;
  // An absent texture gives the same false as a successful removal, so only the count or a lookup
  // tells them apart.
  EXPECT_FALSE(pool.Remove(&absent));
  EXPECT_FALSE(pool.Remove(nullptr));
  EXPECT_EQ(messages.Count("DTexturePool:Remove() null arg"), 1);
  EXPECT_EQ(pool.GetCount(), 2);
  // With two entries, index 2 is just past the end and -1 just before the start; both answer null.
  EXPECT_EQ(pool.GetName(2), nullptr);
  EXPECT_EQ(pool.GetTexture(-1), nullptr);
}

// The pool's callback is a plain function that receives only the texture, so the tally has to live
// outside the test. It is reset before use.
int calls = 0;
void CountCall(DTexture*) {
  calls++;
}

TEST(DTexturePool, FindAllMatchesWildcardsAndClearKeepsTextures) {
  DTexturePool pool;
  DTexture a, b, c;
  pool.Add("track/road.tga", &a);
  pool.Add("track/grass.tga", &b);
  pool.Add("car/body.tga", &c);
  // Without a callback FindAll only counts the matches.
  EXPECT_EQ(pool.FindAll("track/*"), 2);
  calls = 0;
  // The star also matches across a slash, so "*.tga" finds "track/road.tga" as well as
  // "car/body.tga".
  EXPECT_EQ(pool.FindAll("*.tga", CountCall), 3);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(pool.FindAll("*.dds", CountCall), 0);
  EXPECT_EQ(calls, 3);

  // Gives the texture a count of 1 to compare after Clear, which would drop to 0 if the pool
  // detached its entries.
  a.Attach();
  pool.Clear();
  EXPECT_EQ(pool.GetCount(), 0);
  EXPECT_EQ(a.GetRefCount(), 1);  // the textures are neither detached nor deleted
  EXPECT_EQ(pool.Find("track/road.tga"), nullptr);
  // The same name now goes to another texture. Had the old entry survived Clear, the first would
  // have stayed and Find would answer &a.
  EXPECT_TRUE(pool.Add("track/road.tga", &b));
  EXPECT_EQ(pool.Find("track/road.tga"), &b);
  a.Detach();
}

TEST(DTexturePool, RefusesNamesBeyondItsCapacity) {
  // One texture serves for all the names, since entries are told apart by name and not by pointer.
  DTexture t;
  Messages messages;
  DTexturePool pool;
  char name[32];
  // Fills the pool exactly, from tex0.tga to tex2999.tga, so the next new name is the 3001st.
  for (int i = 0; i < 3000; i++) {
    snprintf(name, sizeof name, "tex%d.tga", i);
    ASSERT_TRUE(pool.Add(name, &t));
  }
  EXPECT_EQ(messages.Total(), 0);
  EXPECT_FALSE(pool.Add("one_more.tga", &t));
  EXPECT_EQ(messages.Count("DTexturePool:Add(); max reached (3000)"), 1);
  // This holds only if Add looks for the name before it checks for room.
  EXPECT_TRUE(pool.Add("tex2999.tga", &t));  // a known name is still fine
  EXPECT_EQ(pool.GetCount(), 3000);
}

}  // namespace
