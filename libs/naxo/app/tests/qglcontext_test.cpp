/*
 * Tests extension handling and framebuffer status texts with strings given by hand, without a
 * video system. Names are looked up as whole words in a list, codes are turned into fixed texts,
 * and a context made without a window is put through its extension set-up. Since no entry point
 * resolves here, the set-up shows which bits depend on functions and which on the name alone.
 */
#include "naxo/app/qglcontext.h"

#include <gtest/gtest.h>

#include "testsupport/warningcapture.h"
#include "naxo/app/qopengl.h"

// Declared outside the unnamed namespace: inside it this would be a type local to the file, and
// access granted to this name by QGLContext would not reach it.
class QGLContextTestAccess {
 public:
  static void Init(QGLContext& c, const char* version, const char* extensions) {
    c.InitExtensionsFrom("Vendor", "Renderer", version, extensions);
  }
};

namespace {

TEST(QGLContextExtensions, NamesMatchOnlyAsWholeWords) {
  // A partial hit must not end the search: in the third row the longer name comes first and the
  // exact one is still found. Matches are bounded on both sides, and a null list or an empty name
  // gives false.
  struct Case {
    const char* list;
    const char* name;
    bool found;
  } cases[] = {
      {"GL_ARB_multitexture", "GL_ARB_multitexture", true},
      {"GL_A GL_ARB_multitexture GL_B", "GL_ARB_multitexture", true},
      {"GL_ARB_multitexture_extra GL_ARB_multitexture", "GL_ARB_multitexture", true},
      {"GL_ARB_multitexture_extra", "GL_ARB_multitexture", false},
      {"XGL_ARB_multitexture", "GL_ARB_multitexture", false},
      {"GL_EXT_framebuffer_object_2 GL_EXT_framebuffer", "GL_EXT_framebuffer_object", false},
      {"GL_A GL_B ", "GL_B", true},
      {"GL_A GL_B", "GL_A GL_B", false},  // a name with a space is never supported
      {"GL_A", "", false},
      {"", "GL_A", false},
      {nullptr, "GL_A", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(QGLContext::ExtensionListHas(c.list, c.name), c.found)
        << (c.list ? c.list : "null") << " / " << c.name;
}

TEST(QGLContextExtensions, FramebufferStatusTexts) {
  EXPECT_STREQ(QGLContext::GetFramebufferStatusText(0x8CD5), "Framebuffer complete");
  EXPECT_STREQ(QGLContext::GetFramebufferStatusText(0x8CD6),
               "Framebuffer incomplete, duplicate attachment");
  EXPECT_STREQ(QGLContext::GetFramebufferStatusText(0x8CD7),
               "Framebuffer incomplete, missing attachment");
  EXPECT_STREQ(QGLContext::GetFramebufferStatusText(0x8CD9),
               "Framebuffer incomplete, attached images must have same dimensions\n");
  EXPECT_STREQ(QGLContext::GetFramebufferStatusText(0x8CDA),
               "Framebuffer incomplete, attached images must have same format\n");
  EXPECT_STREQ(QGLContext::GetFramebufferStatusText(0x8CDB),
               "Framebuffer incomplete, missing draw buffer");
  EXPECT_STREQ(QGLContext::GetFramebufferStatusText(0x8CDC),
               "Framebuffer incomplete, missing read buffer");
  EXPECT_STREQ(QGLContext::GetFramebufferStatusText(0x8CDD), "Unsupported framebuffer format");
  // 0x8CD8 lies inside the range of known codes but has no text, so it gets the same fallback as
  // 0.
  EXPECT_STREQ(QGLContext::GetFramebufferStatusText(0x8CD8), "<qopengl:err_unknown>");
  EXPECT_STREQ(QGLContext::GetFramebufferStatusText(0), "<qopengl:err_unknown>");
}

// Without a video system nothing resolves: only the extensions without
// entry points may set their bits, so no caller can reach a null pointer.
TEST(QGLContextExtensions, BitsNeedTheirEntryPoints) {
  WarningCapture messages;
  // Creating the context fails with a message, but the object can still be used for the extension
  // set-up.
  QGLContext context(nullptr, nullptr);
  EXPECT_EQ(messages.Count("wglCreateContext() failed"), 1);
  const char* all =
      "GL_ARB_multitexture GL_ARB_texture_compression GL_ARB_texture_env_add "
      "GL_ARB_texture_env_combine "
      "GL_ARB_texture_env_dot3 GL_EXT_blend_color GL_EXT_separate_specular_color "
      "GL_EXT_texture_filter_anisotropic GL_EXT_texture_lod_bias GL_NV_fog_distance "
      "GL_EXT_compiled_vertex_array "
      "GL_ARB_vertex_buffer_object GL_EXT_framebuffer_object GL_ARB_geometry_shader4 "
      "GL_EXT_packed_depth_stencil "
      "GL_EXT_framebuffer_multisample GL_EXT_framebuffer_blit "
      "GL_NV_framebuffer_multisample_coverage";
  QGLContextTestAccess::Init(context, "2.1 Mesa", all);
  // Nine bits remain. Blend colour and multitexture, for example, are listed above but need
  // functions, and GL_EXT_compiled_vertex_array adds no bit. The whole mask is compared, so an
  // extra bit fails too.
  const unsigned expected = QGLEXT_TEXTURE_COMPRESSION | QGLEXT_ENV_ADD | QGLEXT_ENV_COMBINE |
                            QGLEXT_ENV_DOT3 | QGLEXT_SEPARATE_SPECULAR | QGLEXT_ANISOTROPIC |
                            QGLEXT_LOD_BIAS | QGLEXT_FOG_DISTANCE | QGLEXT_PACKED_DEPTH_STENCIL;
  EXPECT_EQ(context.GetExtensions(), expected);
  EXPECT_EQ(messages.Count(
                "QOpenGL: ARB_vertex_buffer_object extension found but not all functions resolved"),
            1);
  // HasExtension is true when at least one of the given bits is set: ENV_ADD is, VBO is not. To
  // require several, ask for each alone.
  EXPECT_TRUE(context.HasExtension(QGLEXT_ENV_ADD | QGLEXT_VBO));
  EXPECT_FALSE(context.HasExtension(QGLEXT_VBO | QGLEXT_FBO | QGLEXT_MULTITEXTURE));
  EXPECT_EQ(qglActiveTextureARB, nullptr);
  EXPECT_EQ(qglBindFramebufferEXT, nullptr);
  EXPECT_NE(context.GetStateFlags() & QGLContext::STATE_EXTENSIONS_DONE, 0);
  EXPECT_STREQ(context.GetVendor().cstr(), "Vendor");
  EXPECT_STREQ(context.GetVersion().cstr(), "2.1 Mesa");

  // Once done, the set-up does not run again.
  context.InitExtensions();
  EXPECT_EQ(context.GetExtensions(), expected);

  QGLContext empty(nullptr, nullptr);
  QGLContextTestAccess::Init(empty, "", "");
  EXPECT_EQ(empty.GetExtensions(), 0u);
}

}  // namespace
