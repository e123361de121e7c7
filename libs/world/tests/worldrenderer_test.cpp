// The renderer without a GL context: its construction, the settings table and
// the texture slots that stay empty until something loads them.
#include "world/worldrenderer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "naxo/core/qinfo.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"
#include "zq/texture/dcubemap.h"
#include "zq/texture/dtexture.h"

namespace {

using Keys = std::vector<std::pair<const char*, const char*>>;

// The flags that LoadSettings gives with every key absent.
constexpr int kLoadedDefaults = 0xE4B2;

// A renderer fresh from its constructor has flags 0x2B2, not the 0xE4B2 that LoadSettings gives
// for an empty file, so the two sets of defaults must be kept apart.
TEST(WorldRenderer, StartsWithItsSlotsNamedAndEmpty) {
  WorldRenderer renderer;
  EXPECT_EQ(renderer.GetFlags(), 0x2B2);
  EXPECT_STREQ(renderer.GetFullscreenShaderPath(), "data/renderer/fullscreen_shaders");
  EXPECT_STREQ(renderer.GetShaderPath(), "");
  EXPECT_EQ(renderer.GetPipe(), nullptr);
  EXPECT_EQ(renderer.GetStatistics(), nullptr);
  for (int i = 0; i < WorldRenderer::kCubeMaps; i++) {
    ASSERT_NE(renderer.GetCubeMap(i), nullptr);
    // Slot i carries its number in its name, "cubeMap0" for slot 0, and each slot shares one
    // texture target with slot 0.
    EXPECT_EQ(renderer.GetCubeMap(i)->GetName(), "cubeMap" + std::to_string(i));
    EXPECT_EQ(renderer.GetCubeMap(i)->GetTarget(), renderer.GetCubeMap(0)->GetTarget());
    EXPECT_FALSE(renderer.IsCubeMapReady(i));
  }
  // Slots run from 0 to 9; the index just outside either end gives null instead of reading past
  // the array.
  EXPECT_EQ(renderer.GetCubeMap(-1), nullptr);
  EXPECT_EQ(renderer.GetCubeMap(10), nullptr);
  // Nothing is offered to shader files before it exists.
  const DEnvironmentSource& source = renderer;
  // GetCubeMap hands out an object even for an unloaded slot, while the getters of this interface
  // give null until there is something to use.
  EXPECT_EQ(source.GetEnvironmentCubeMap(), nullptr);
  EXPECT_EQ(source.GetSunCubeMap(), nullptr);
  EXPECT_EQ(source.GetNormalizeCubeMap(), nullptr);
  EXPECT_EQ(source.GetMirrorTexture(), nullptr);
  renderer.SetDistorterSize(640, 480);
  EXPECT_EQ(renderer.GetDistorterWidth(), 640);
  EXPECT_EQ(renderer.GetDistorterHeight(), 480);
  EXPECT_EQ(renderer.GetMode(), WorldRenderer::MODE_NONE);
}

TEST(WorldRenderer, MissingCubeMapOrSlotIsReported) {
  TempDir dir;
  WorldRenderer renderer;
  WarningCapture messages(WarningCapture::MUTE_DEBUG);
  EXPECT_FALSE(renderer.LoadTrackCubeMap("data/images/track"));
  // The path is only a prefix: the face suffix and extension are appended to it, so
  // "data/images/track" is looked for as "data/images/track_lt.tga".
  EXPECT_EQ(messages.Count("DCubeMap:LoadImage(data/images/track_lt.tga) failed to load image"), 1)
      << messages.All();
  EXPECT_FALSE(renderer.IsCubeMapReady(WorldRenderer::TRACK_CUBEMAP));
  EXPECT_FALSE(renderer.LoadCubeMap(10, "x"));
  EXPECT_EQ(messages.Count("WorldRenderer:LoadCubeMap(10); no such slot (0..9)"), 1);
}

// Expected flags are written as a difference from kLoadedDefaults, so a case also fails when its
// key disturbs a flag it should leave alone.
TEST(WorldRenderer, SettingsSetTheFlags) {
  struct Case {
    Keys keys;
    int flags;
    const char* message;  // null: none
  };
  const Case cases[] = {
      {{}, kLoadedDefaults, nullptr},
      {{{"renderer.single_pass", "1"}}, kLoadedDefaults | WorldRenderer::SINGLE_PASS, nullptr},
      {{{"renderer.paint.triangles", "0"}, {"renderer.paint.wireframe", "1"}},
       (kLoadedDefaults & ~WorldRenderer::PAINT_TRIANGLES) | WorldRenderer::PAINT_WIREFRAME,
       nullptr},
      {{{"renderer.fog", "1"}}, kLoadedDefaults & ~WorldRenderer::NO_FOG, nullptr},
      {{{"renderer.use_envmaps", "0"}}, kLoadedDefaults & ~WorldRenderer::USE_ENVMAPS, nullptr},
      {{{"renderer.bloom.enable", "1"}}, kLoadedDefaults | WorldRenderer::BLOOM, nullptr},
      // Without a context there is no buffer-object extension.
      {{{"renderer.use_vbo", "1"}},
       kLoadedDefaults,
       "use_vbo=1 but ARB_vertex_buffer_object extension is not present; not using VBO"},
      {{{"renderer.depth_of_field", "1"}, {"renderer.motion_blur.passes", "1"}},
       kLoadedDefaults,
       "Renderer.depth_of_field is on, but renderer.motionBlurPasses is only 1; use "
       "motion_blur_passes above 2"},
      {{{"renderer.depth_of_field", "1"}, {"renderer.motion_blur.passes", "3"}},
       kLoadedDefaults | WorldRenderer::DEPTH_OF_FIELD,
       nullptr},
      {{{"renderer.stencil_shadows", "1"}, {"renderer.projected_lights", "0"}},
       kLoadedDefaults & ~WorldRenderer::PROJECTED_LIGHTS,
       "renderer.stencil_shadows is 1, but stencil shadows are not supported anymore."},
  };
  // Declared outside the loop so that it outlives each QInfo, whose file is written back at the
  // end of its pass.
  TempDir dir;
  int index = 0;
  for (const Case& c : cases) {
    // A changed settings file is written back when it closes; each case
    // starts from its own.
    QInfo info(("renderer" + std::to_string(index++) + ".ini").c_str());
    for (const auto& [key, value] : c.keys)
      info.SetString(key, value);
    WorldRenderer renderer;
    // Capturing starts after the renderer is built, so only what LoadSettings says is counted.
    WarningCapture messages;
    renderer.LoadSettings(&info, "renderer");
    const std::string first = c.keys.empty() ? "(none)" : c.keys[0].first;
    EXPECT_EQ(renderer.GetFlags(), c.flags)
        << first << std::hex << " got 0x" << renderer.GetFlags();
    if (c.message) {
      // Count and Total both being 1 means that the expected message came once and nothing else
      // was reported.
      EXPECT_EQ(messages.Count(c.message), 1) << first << ": " << messages.All();
      EXPECT_EQ(messages.Total(), 1) << messages.All();
    } else {
      EXPECT_EQ(messages.Total(), 0) << first << ": " << messages.All();
    }
  }
}

TEST(WorldRenderer, EyeJitterCoversEachBlurPassWithinItsTable) {
  TempDir dir;
  QInfo info("renderer.ini");
  info.SetString("renderer.depth_of_field", "1");
  // Depth of field is refused with a single blur pass, as the settings table above shows, so a
  // higher count goes with it here.
  info.SetString("renderer.motion_blur.passes", "500");
  info.SetString("renderer.bloom.width", "256");
  WorldRenderer renderer;
  renderer.LoadSettings(&info, "renderer");
  EXPECT_EQ(renderer.GetBloomWidth(), 256);
  // Only the width was given; the height is read on its own and keeps its default of 512.
  EXPECT_EQ(renderer.GetBloomHeight(), 512);
  bool varies = false;
  for (int i = 0; i < WorldRenderer::kMaxJitter; i++) {
    // The values lie in a half-open range 0.1 wide, shifted down by 0.00005.
    EXPECT_GE(renderer.GetEyeJitter(i), -0.00005f);
    EXPECT_LT(renderer.GetEyeJitter(i), 0.09995f);
    // A table of zeros would pass both range checks, so at least one entry must differ from entry
    // 0.
    varies |= renderer.GetEyeJitter(i) != renderer.GetEyeJitter(0);
  }
  EXPECT_TRUE(varies);
  // One past the last entry gives 0 instead of reading beyond the table.
  EXPECT_EQ(renderer.GetEyeJitter(WorldRenderer::kMaxJitter), 0.0f);
}

}  // namespace
