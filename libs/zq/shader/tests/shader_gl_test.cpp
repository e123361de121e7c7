// Shaders and the shader file reader against Mesa: the fixture file, every
// keyword, the "$" maps, layer textures, material shaders and the order.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "testsupport/warningcapture.h"
#include "naxo/app/qbitmap.h"
#include "naxo/core/qfile.h"
#include "naxo/core/qinfo.h"
#include "naxo/core/qsystem.h"
#include "shadertesthelpers.h"
#include "testsupport/tempdir.h"
#include "zq/model/dmaterial.h"
#include "zq/shader/dshader.h"
#include "zq/shader/dshaderloader.h"
#include "zq/shader/dworld.h"
#include "zq/texture/dbitmaptexture.h"
#include "zq/texture/denvironmentsource.h"
#include "zq/texture/dtexturepool.h"

namespace {

// Builds the full name a shader gets when read from a file: with a data prefix of "p/", "sky"
// becomes "skin0/p/sky". The "shader_" that starts the entry in the file is not part of it.
std::string Name(const char* rest) {
  return "skin0/" + DataPrefix() + rest;
}

// Compares four floats with gtest's tolerance for rounding; texture scales and emission go through
// it as well as colours. A failure is reported at these lines and not at the caller's, so wrap
// calls made in a loop in SCOPED_TRACE.
void ExpectColour(const float* c, float r, float g, float b, float a) {
  EXPECT_FLOAT_EQ(c[0], r);
  EXPECT_FLOAT_EQ(c[1], g);
  EXPECT_FLOAT_EQ(c[2], b);
  EXPECT_FLOAT_EQ(c[3], a);
}

// Adds nothing to ShaderGL; it only gives these tests a suite name of their own.
class ShaderFile : public ShaderGL {};

// Loads the whole fixture file once and then checks it shader by shader. The bad words in the file
// are deliberate: each must give its warning and leave a usable value behind. A change to
// keywords.shd therefore has to be matched here, and in the environment test, which reads the same
// file.
TEST_F(ShaderFile, FixtureParsesToTheStatedFields) {
  // Has to exist before the load to catch its warnings. The checks count by message text and not
  // by total, because one load produces many different warnings.
  WarningCapture messages;
  DWorld world;
  ASSERT_TRUE(world.LoadShaders(DataPath("keywords.shd").c_str()));
  // The seven are sky, add, filter, blend, six and nomap, checked below, and env, which has a test
  // of its own.
  ASSERT_EQ(world.GetShaderCount(), 7);  // "notashader" is skipped

  const DShader* sky = world.FindShader(Name("sky").c_str());
  ASSERT_NE(sky, nullptr);
  // The full flag word is compared, so an unexpected extra flag fails as well. Most later checks
  // mask out the bits they care about instead.
  EXPECT_EQ(sky->flags, DShader::SKY | DShader::TANGENTS | DShader::FROM_FILE);
  EXPECT_EQ(sky->sortKey, 205);
  EXPECT_FLOAT_EQ(sky->scale, 2.5f);
  EXPECT_FLOAT_EQ(sky->fresnelBias, 0.3f);
  EXPECT_FLOAT_EQ(sky->fresnelPower, 4.0f);
  EXPECT_FLOAT_EQ(sky->fresnelScale, 0.85f);
  ASSERT_EQ(sky->layerCount, 1);
  const DShaderLayer& s0 = sky->layers[0];
  // Also an exact comparison: this layer has neither BLEND nor MIPMAP set.
  EXPECT_EQ(s0.flags, DShaderLayer::DEPTH_WRITE | DShaderLayer::RESET_MARK |
                          DShaderLayer::NO_DEPTH_TEST | DShaderLayer::MATERIAL_MARK);
  EXPECT_EQ(s0.magFilter, GL_NEAREST);
  EXPECT_EQ(s0.minFilter, GL_NEAREST);  // not mipmapped
  EXPECT_EQ(s0.wrap[0], GL_CLAMP);
  EXPECT_EQ(s0.wrap[1], GL_CLAMP_TO_EDGE);
  EXPECT_EQ(s0.wrap[2], GL_REPEAT);
  EXPECT_EQ(s0.depthFunc, GL_ALWAYS);
  EXPECT_EQ(s0.texEnvMode, GL_REPLACE);
  EXPECT_EQ(s0.shininess, 7);
  ExpectColour(s0.diffuse, 0.5f, 0.5f, 0.5f, 1);
  ExpectColour(s0.ambient, 1, 1, 1, 1);
  ASSERT_NE(s0.GetTexture(), nullptr);
  EXPECT_STREQ(s0.GetTexture()->GetName(), "green.tga");
  EXPECT_FALSE(s0.GetTexture()->HasAlpha());
  // An unknown wrap word is reported once and the axis ends up as GL_REPEAT.
  EXPECT_EQ(messages.Count("DShaderLoader: wrap 'mirror' unknown"), 1);

  const DShader* add = world.FindShader(Name("add").c_str());
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->flags,
            DShader::CULL_FRONT | DShader::FOG | DShader::MOTION_BLUR | DShader::FROM_FILE);
  EXPECT_EQ(add->sortKey, 300);
  const DShaderLayer& a0 = add->layers[0];
  // Only these three bits are looked at; the layer may have others set.
  EXPECT_EQ(a0.flags & (DShaderLayer::BLEND | DShaderLayer::COMPRESSION | DShaderLayer::MIPMAP),
            DShaderLayer::BLEND | DShaderLayer::COMPRESSION | DShaderLayer::MIPMAP);
  EXPECT_EQ(a0.blendSrc, GL_ONE);
  EXPECT_EQ(a0.blendDst, GL_ONE);
  EXPECT_EQ(a0.minFilter, GL_NEAREST_MIPMAP_NEAREST);
  EXPECT_EQ(a0.magFilter, GL_LINEAR);
  // Four texture scale factors, not a colour; the last one differs so that a mix-up of the
  // components shows.
  ExpectColour(a0.texScale, 2, 2, 2, 3);
  EXPECT_EQ(a0.texGen[0], GL_SPHERE_MAP);
  EXPECT_EQ(a0.texGen[1], GL_SPHERE_MAP);
  // OpenGL allows sphere mapping for s and t only, so the request for the third coordinate is
  // refused and its mode stays 0.
  EXPECT_EQ(a0.texGen[2], 0);
  EXPECT_EQ(a0.texGen[3], GL_OBJECT_LINEAR);
  EXPECT_EQ(messages.Count("sphere_map only allowed for texgen_s and _t"), 1);
  // Both name the same image: one pooled texture, two references.
  EXPECT_EQ(a0.GetTexture(), s0.GetTexture());

  const DShader* filter = world.FindShader(Name("filter").c_str());
  ASSERT_NE(filter, nullptr);
  // Neither cull bit set means both sides are drawn.
  EXPECT_EQ(filter->flags & (DShader::CULL_BACK | DShader::CULL_FRONT), 0);
  // The sort key follows the kind of blending: the additive shader above has 300, this filter 500,
  // and the alpha-blended one below 600.
  EXPECT_EQ(filter->sortKey, 500);
  const DShaderLayer& f0 = filter->layers[0];
  EXPECT_EQ(f0.blendSrc, GL_ZERO);
  EXPECT_EQ(f0.blendDst, GL_SRC_COLOR);
  EXPECT_EQ(f0.alphaFunc, GL_GREATER);
  // The file gives the reference as a number from 0 to 255 and the layer stores it as a fraction:
  // 128 becomes about 0.502.
  EXPECT_FLOAT_EQ(f0.alphaRef, 128 / 255.0f);
  EXPECT_TRUE(f0.flags & DShaderLayer::ALPHA_TEST);
  EXPECT_EQ(f0.minFilter, GL_LINEAR_MIPMAP_LINEAR);
  EXPECT_FLOAT_EQ(f0.maxLod, 4.0f);
  EXPECT_FLOAT_EQ(f0.lodBias, -0.5f);

  const DShader* blend = world.FindShader(Name("blend").c_str());
  ASSERT_NE(blend, nullptr);
  // The unknown word 'sideways' falls back to culling back faces.
  EXPECT_EQ(blend->flags & (DShader::CULL_BACK | DShader::CULL_FRONT), DShader::CULL_BACK);
  EXPECT_EQ(messages.Count("DShaderLoader: cull arg 'sideways' unknown"), 1);
  EXPECT_EQ(blend->sortKey, 600);
  const DShaderLayer& b0 = blend->layers[0];
  EXPECT_EQ(b0.blendSrc, GL_SRC_ALPHA);
  EXPECT_EQ(b0.blendDst, GL_ONE_MINUS_SRC_ALPHA);
  // An alpha-blended layer doesn't write depth, so that it can't hide what is drawn behind it
  // later.
  EXPECT_FALSE(b0.flags & DShaderLayer::DEPTH_WRITE);
  EXPECT_TRUE(b0.flags & DShaderLayer::ALPHA_TO_COVERAGE);
  ASSERT_NE(b0.GetTexture(), nullptr);
  EXPECT_TRUE(b0.GetTexture()->HasAlpha());

  const DShader* six = world.FindShader(Name("six").c_str());
  ASSERT_NE(six, nullptr);
  ASSERT_EQ(six->layerCount, 6);
  EXPECT_EQ(six->sortKey, 300);
  // The fields that are compared the same way for each layer; values that only some layers have
  // are checked one by one after the loop.
  struct LayerCase {
    int src, dst, depth, minFilter, texEnv;
  };
  // Row i belongs to layer i. The fixture also contains misspelt words, whose warnings are counted
  // further down, so some entries here are the fallback value and not a translation of the word in
  // the file.
  const LayerCase layers[6] = {
      {GL_ONE, GL_ZERO, GL_NEVER, GL_LINEAR, GL_COMBINE},
      {GL_DST_COLOR, GL_ONE_MINUS_DST_COLOR, GL_LESS, GL_NEAREST_MIPMAP_LINEAR, GL_ADD_SIGNED},
      {GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_LEQUAL, GL_NEAREST, GL_REPLACE},
      {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_EQUAL, GL_LINEAR_MIPMAP_LINEAR, GL_DOT3_RGBA},
      {GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_GEQUAL, GL_LINEAR_MIPMAP_LINEAR, GL_MODULATE},
      {GL_SRC_ALPHA_SATURATE, GL_ONE, GL_LEQUAL, GL_LINEAR_MIPMAP_LINEAR, GL_MODULATE},
  };
  for (int i = 0; i < 6; i++) {
    SCOPED_TRACE(i);
    const DShaderLayer& l = six->layers[i];
    EXPECT_EQ(l.blendSrc, layers[i].src);
    EXPECT_EQ(l.blendDst, layers[i].dst);
    EXPECT_EQ(l.depthFunc, layers[i].depth);
    EXPECT_EQ(l.minFilter, layers[i].minFilter);
    EXPECT_EQ(l.texEnvMode, layers[i].texEnv);
    EXPECT_TRUE(l.flags & DShaderLayer::BLEND);
    EXPECT_NE(l.GetTexture(), nullptr);
  }
  // Layer 0 uses a combiner: the first argument takes the alpha of texture unit 1, the second the
  // result of the previous unit.
  EXPECT_EQ(six->layers[0].combineArg[0], GL_TEXTURE1);
  EXPECT_EQ(six->layers[0].combineOperand[0], GL_SRC_ALPHA);
  EXPECT_EQ(six->layers[0].combineArg[1], GL_PREVIOUS);
  EXPECT_EQ(six->layers[0].texGen[0], GL_EYE_LINEAR);
  EXPECT_EQ(six->layers[1].texGen[2], GL_REFLECTION_MAP);
  EXPECT_EQ(six->layers[2].texGen[3], GL_NORMAL_MAP);
  // Alpha tests: given, copied (without the flag), out of range, "always".
  EXPECT_EQ(six->layers[0].alphaFunc, GL_NOTEQUAL);
  EXPECT_TRUE(six->layers[0].flags & DShaderLayer::ALPHA_TEST);
  // Layer 1 has the function and reference of layer 0, 10 / 255 or about 0.039, but the test
  // itself stays off because the flag isn't copied.
  EXPECT_EQ(six->layers[1].alphaFunc, GL_NOTEQUAL);
  EXPECT_FLOAT_EQ(six->layers[1].alphaRef, 10 / 255.0f);
  EXPECT_FALSE(six->layers[1].flags & DShaderLayer::ALPHA_TEST);
  // The value isn't clamped: 300 / 255, about 1.18, is stored as it is, with a warning and without
  // the ALPHA_TEST flag.
  EXPECT_FLOAT_EQ(six->layers[3].alphaRef, 300 / 255.0f);
  EXPECT_FALSE(six->layers[3].flags & DShaderLayer::ALPHA_TEST);
  EXPECT_EQ(six->layers[5].alphaFunc, GL_ALWAYS);
  EXPECT_FLOAT_EQ(six->layers[5].alphaRef, 0.0f);
  ExpectColour(six->layers[5].ambient, 0.1f, 0.2f, 0.3f, 0.4f);
  ExpectColour(six->layers[5].emission, 0.5f, 0.5f, 0.5f, 0.0f);
  EXPECT_EQ(messages.Count("Alpha reference value (300) out of range 0..255"), 1);
  EXPECT_EQ(messages.Count("DShaderLoader: blendfunc 'glow' unknown"), 1);
  EXPECT_EQ(messages.Count("DShaderLoader: depth or alphafunc arg 'sometimes' unknown"), 1);
  EXPECT_EQ(messages.Count("DShaderLoader: filter arg 'bilinear' unknown"), 1);
  EXPECT_EQ(messages.Count("Combine 'combiner texture' syntax error"), 1);
  EXPECT_EQ(messages.Count("DShaderLoader: combiner arg 'blinking' unknown"), 1);

  const DShader* nomap = world.FindShader(Name("nomap").c_str());
  ASSERT_NE(nomap, nullptr);
  // Both layers are still counted although neither has a texture, so code that walks the layers
  // must be ready for a null texture.
  EXPECT_EQ(nomap->layerCount, 2);
  EXPECT_EQ(nomap->layers[0].GetTexture(), nullptr);
  EXPECT_EQ(nomap->layers[1].GetTexture(), nullptr);
  EXPECT_EQ(messages.Count("no layers defined (need layer0.map)"), 1);
}

// One shader entry per keyword: the value each table gives it.
TEST_F(ShaderFile, EveryKeywordOfEveryTable) {
  // One line of a shader file and the layer value it must produce. A null field stands for
  // wrap[0], because a pointer to an int member can't name an array element. The warning is a part
  // of the expected message; where it is null, parsing must not warn at all.
  struct Case {
    const char* key;
    const char* value;
    int DShaderLayer::*field;
    int expected;
    const char* warning;  // null: none
  };
  // Besides the plain words, the rows fix the edge cases. Words are case-sensitive, so "Clamp" and
  // "LESS" warn and fall back. An empty depthfunc, mag_filter or texenv takes the default
  // silently, while an empty blendfunc or alphafunc warns. A lone "dst_color" still sets the
  // source factor, trailing blanks after "add" do no harm, and linear_mipmap_nearest is not a
  // known filter word. Only the stored field is checked, not whether OpenGL would accept it.
  const Case cases[] = {
      {"wrap_s", "repeat", nullptr, GL_REPEAT, nullptr},
      {"wrap_s", "clamp", nullptr, GL_CLAMP, nullptr},
      {"wrap_s", "clamp_to_edge", nullptr, GL_CLAMP_TO_EDGE, nullptr},
      {"wrap_s", "Clamp", nullptr, GL_REPEAT, "wrap 'Clamp' unknown"},
      {"blendfunc", "one zero", &DShaderLayer::blendSrc, GL_ONE, nullptr},
      {"blendfunc", "zero zero", &DShaderLayer::blendSrc, GL_ZERO, nullptr},
      {"blendfunc", "dst_color zero", &DShaderLayer::blendSrc, GL_DST_COLOR, nullptr},
      {"blendfunc", "one_minus_dst_color zero", &DShaderLayer::blendSrc, GL_ONE_MINUS_DST_COLOR,
       nullptr},
      {"blendfunc", "src_color zero", &DShaderLayer::blendSrc, GL_SRC_COLOR, nullptr},
      {"blendfunc", "one_minus_src_color zero", &DShaderLayer::blendSrc, GL_ONE_MINUS_SRC_COLOR,
       nullptr},
      {"blendfunc", "src_alpha zero", &DShaderLayer::blendSrc, GL_SRC_ALPHA, nullptr},
      {"blendfunc", "one_minus_src_alpha zero", &DShaderLayer::blendSrc, GL_ONE_MINUS_SRC_ALPHA,
       nullptr},
      {"blendfunc", "dst_alpha zero", &DShaderLayer::blendSrc, GL_DST_ALPHA, nullptr},
      {"blendfunc", "one_minus_dst_alpha zero", &DShaderLayer::blendSrc, GL_ONE_MINUS_DST_ALPHA,
       nullptr},
      {"blendfunc", "src_alpha_saturate zero", &DShaderLayer::blendSrc, GL_SRC_ALPHA_SATURATE,
       nullptr},
      {"blendfunc", "dst_color", &DShaderLayer::blendSrc, GL_DST_COLOR,
       "Bad blendfunc; need source & dest parameter"},
      {"blendfunc", "", &DShaderLayer::blendSrc, GL_ONE,
       "Bad blendfunc; need source & dest parameter"},
      {"blendfunc", "add  ", &DShaderLayer::blendDst, GL_ONE, nullptr},
      {"depthfunc", "never", &DShaderLayer::depthFunc, GL_NEVER, nullptr},
      {"depthfunc", "always", &DShaderLayer::depthFunc, GL_ALWAYS, nullptr},
      {"depthfunc", "less", &DShaderLayer::depthFunc, GL_LESS, nullptr},
      {"depthfunc", "lequal", &DShaderLayer::depthFunc, GL_LEQUAL, nullptr},
      {"depthfunc", "equal", &DShaderLayer::depthFunc, GL_EQUAL, nullptr},
      {"depthfunc", "gequal", &DShaderLayer::depthFunc, GL_GEQUAL, nullptr},
      {"depthfunc", "greater", &DShaderLayer::depthFunc, GL_GREATER, nullptr},
      {"depthfunc", "notequal", &DShaderLayer::depthFunc, GL_NOTEQUAL, nullptr},
      {"depthfunc", "none", &DShaderLayer::depthFunc, GL_ALWAYS, nullptr},
      {"depthfunc", "", &DShaderLayer::depthFunc, GL_LEQUAL, nullptr},
      {"depthfunc", "LESS", &DShaderLayer::depthFunc, GL_LEQUAL, "arg 'LESS' unknown"},
      {"alphafunc", "", &DShaderLayer::alphaFunc, GL_ALWAYS, "Alpha func syntax error ()"},
      {"alphafunc", "greater", &DShaderLayer::alphaFunc, GL_GREATER,
       "Alpha func syntax error (greater)"},
      {"alphafunc", "less -1", &DShaderLayer::alphaFunc, GL_LESS, "Alpha reference value (-1)"},
      {"alphafunc", "less 99999999999999", &DShaderLayer::alphaFunc, GL_LESS,
       "Alpha reference value (99999999999999)"},
      {"mag_filter", "nearest", &DShaderLayer::magFilter, GL_NEAREST, nullptr},
      {"mag_filter", "linear", &DShaderLayer::magFilter, GL_LINEAR, nullptr},
      {"mag_filter", "nearest_mipmap_nearest", &DShaderLayer::magFilter, GL_NEAREST_MIPMAP_NEAREST,
       nullptr},
      {"mag_filter", "nearest_mipmap_linear", &DShaderLayer::magFilter, GL_NEAREST_MIPMAP_LINEAR,
       nullptr},
      {"mag_filter", "linear_mipmap_linear", &DShaderLayer::magFilter, GL_LINEAR_MIPMAP_LINEAR,
       nullptr},
      {"mag_filter", "linear_mipmap_nearest", &DShaderLayer::magFilter, GL_NEAREST,
       "filter arg 'linear_mipmap_nearest' unknown"},
      {"mag_filter", "", &DShaderLayer::magFilter, GL_NEAREST, nullptr},
      {"texenv", "", &DShaderLayer::texEnvMode, GL_MODULATE, nullptr},
      {"texenv", "modulate", &DShaderLayer::texEnvMode, GL_MODULATE, nullptr},
      {"texenv", "add", &DShaderLayer::texEnvMode, GL_ADD, nullptr},
      {"texenv", "add_signed", &DShaderLayer::texEnvMode, GL_ADD_SIGNED, nullptr},
      {"texenv", "replace", &DShaderLayer::texEnvMode, GL_REPLACE, nullptr},
      {"texenv", "subtract", &DShaderLayer::texEnvMode, GL_SUBTRACT, nullptr},
      {"texenv", "constant", &DShaderLayer::texEnvMode, GL_CONSTANT, nullptr},
      {"texenv", "interpolate", &DShaderLayer::texEnvMode, GL_INTERPOLATE, nullptr},
      {"texenv", "dot3_rgb", &DShaderLayer::texEnvMode, GL_DOT3_RGB, nullptr},
      {"texenv", "dot3_rgba", &DShaderLayer::texEnvMode, GL_DOT3_RGBA, nullptr},
      {"texenv", "combiners", &DShaderLayer::texEnvMode, GL_REPLACE, "Combine 'combiners'"},
      {"texenv", "combiner texture0 src_color", &DShaderLayer::texEnvMode, GL_COMBINE, nullptr},
  };
  // Words that only appear as combiner sources and operands.
  const std::pair<const char*, int> sources[] = {
      {"src_color", GL_SRC_COLOR}, {"one_minus_src_color", GL_ONE_MINUS_SRC_COLOR},
      {"src_alpha", GL_SRC_ALPHA}, {"one_minus_src_alpha", GL_ONE_MINUS_SRC_ALPHA},
      {"texture0", GL_TEXTURE0},   {"texture1", GL_TEXTURE1},
      {"texture2", GL_TEXTURE2},   {"texture3", GL_TEXTURE3},
      {"texture4", GL_TEXTURE4},   {"texture5", GL_TEXTURE5},
      {"texture6", GL_TEXTURE6},   {"texture7", GL_TEXTURE7},
      {"previous", GL_PREVIOUS},   {"primarycolor", GL_PRIMARY_COLOR},
      {"texture", GL_TEXTURE},
  };
  TempDir dir;
  // All entries are collected in one text and written as a single file, so the parser is opened
  // once and then asked for one entry at a time.
  std::string text;
  // Numbers the entries as they are written. The reading loops count with i from 0 over the same
  // lists, so both sides have to go through cases, sources and culls in the same order: shader_c0
  // to c51 are cases, c52 to c66 sources, and c67 to c72 culls.
  int n = 0;
  // Wraps one layer line in a complete shader with a valid image. The map has to be there, as a
  // layer without a texture would add a warning of its own and break the checks for silence.
  auto entry = [&](const std::string& line) {
    text += "shader_c" + std::to_string(n++) +
            "\n{\n  layer0\n  {\n    map=" + DataPath("images/green.tga") + "\n    " + line +
            "\n  }\n}\n";
  };
  for (const Case& c : cases)
    entry(std::string(c.key) + "=" + c.value);
  for (const auto& s : sources)
    entry(std::string("texenv=combiner ") + s.first + " " + s.first);
  // The expected value is the number of the cull flag bits as text: 2 for front, 1 for back, 0 for
  // both sides. An empty value means back, and so does "Front", whose capital letter makes it an
  // unknown word.
  const char* culls[][2] = {{"front", "2"}, {"back", "1"}, {"disable", "0"},
                            {"none", "0"},  {"", "1"},     {"Front", "1"}};
  for (const auto& c : culls) {
    // Written out by hand because cull belongs to the shader and not to a layer, which is where
    // the entry helper puts its line.
    text += "shader_c" + std::to_string(n++) + "\n{\n  cull=" + c[0] +
            "\n  layer0\n  {\n    map=" + DataPath("images/green.tga") + "\n  }\n}\n";
  }
  // Comes after the last entry is added, since the text reaches the parser only through this file.
  WriteText("cases.shd", text);
  QInfo info("cases.shd");
  DShaderLoader loader;
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    // A new capture for each case, so that a warning from one line can't be counted for the next.
    WarningCapture messages;
    DShader shader;
    ASSERT_TRUE(loader.Parse(&info, ("shader_c" + std::to_string(i++)).c_str(), &shader, ""));
    // Applies the member pointer to layer 0, or takes the wrap mode of the s axis when the case
    // has no field.
    int value = c.field ? shader.layers[0].*c.field : shader.layers[0].wrap[0];
    EXPECT_EQ(value, c.expected);
    if (c.warning)
      EXPECT_EQ(messages.Count(c.warning), 1);
    else
      EXPECT_EQ(messages.Total(), 0);
  }
  // Each word was written twice in its entry, as in "combiner texture0 texture0", so one parse
  // checks it both as source and as operand. Many of these pairs mean nothing to OpenGL; the test
  // is about the word table alone.
  for (const auto& s : sources) {
    SCOPED_TRACE(s.first);
    DShader shader;
    WarningCapture messages;
    ASSERT_TRUE(loader.Parse(&info, ("shader_c" + std::to_string(i++)).c_str(), &shader, ""));
    EXPECT_EQ(shader.layers[0].texEnvMode, GL_COMBINE);
    EXPECT_EQ(shader.layers[0].combineArg[0], s.second);
    EXPECT_EQ(shader.layers[0].combineOperand[0], s.second);
    EXPECT_EQ(messages.Total(), 0);
  }
  for (const auto& c : culls) {
    SCOPED_TRACE(c[0]);
    DShader shader;
    WarningCapture messages;
    ASSERT_TRUE(loader.Parse(&info, ("shader_c" + std::to_string(i++)).c_str(), &shader, ""));
    // Compares the masked flags directly with the number from the table, which relies on CULL_BACK
    // being 1 and CULL_FRONT being 2.
    EXPECT_EQ(shader.flags & (DShader::CULL_BACK | DShader::CULL_FRONT), std::stoi(c[1]));
    EXPECT_EQ(messages.Total(), std::string(c[0]) == "Front" ? 1 : 0);
  }
}

// Layer 0 states its blending and turns mipmaps off, while layer 1 says nothing, so the second
// layer shows the defaults.
TEST_F(ShaderFile, LaterLayerBlendingAndMipmapDefaults) {
  TempDir dir;
  WriteText("t.shd", "shader_plain\n{\n  layer0\n  {\n    map=" + DataPath("images/green.tga") +
                         "\n    blendfunc=add\n    mipmap=0\n  }\n  layer1\n  {\n    map=" +
                         DataPath("images/green.tga") + "\n  }\n}\n");
  QInfo info("t.shd");
  DShaderLoader loader;
  WarningCapture messages;
  DShader shader;
  ASSERT_TRUE(loader.Parse(&info, "shader_plain", &shader, "Cars/X/"));
  // The name is built from "skin0/", the prefix in lower case and the entry without "shader_":
  // "Cars/X/" and "shader_plain" give skin0/cars/x/plain.
  EXPECT_STREQ(shader.GetName(), "skin0/cars/x/plain");
  EXPECT_EQ(messages.Count("DShaderLoader: skin0/cars/x/plain has no blendfunc for layer 1; "
                           "implicitly added"),
            1);
  // Layer 1 gets ordinary alpha blending and not a copy of layer 0's additive mode; copying is
  // what happens when GPU programs are on.
  EXPECT_EQ(shader.layers[1].blendSrc, GL_SRC_ALPHA);
  EXPECT_EQ(shader.layers[1].blendDst, GL_ONE_MINUS_SRC_ALPHA);
  // Without mipmaps the default minification filter is GL_NEAREST; with them it is
  // GL_LINEAR_MIPMAP_LINEAR, as layer 1 shows.
  EXPECT_EQ(shader.layers[0].minFilter, GL_NEAREST);
  EXPECT_FALSE(shader.layers[0].flags & DShaderLayer::MIPMAP);
  EXPECT_EQ(shader.layers[1].minFilter, GL_LINEAR_MIPMAP_LINEAR);

  // Entries without the prefix are refused with two warnings.
  DShader other;
  EXPECT_FALSE(loader.Parse(&info, "plain", &other, "p/"));
  EXPECT_EQ(messages.Count("shader path doesn't start with 'shader_'"), 1);
  EXPECT_EQ(messages.Count("  shader p/plain ignored"), 1);
}

// A hand-filled source of environment textures. Each getter returns the pointer the test stored,
// or null if it stored none. The struct doesn't own the textures and holds no references of its
// own.
struct Environment : DEnvironmentSource {
  DTexture* env = nullptr;
  DTexture* sun = nullptr;
  DTexture* normalize = nullptr;
  DTexture* mirror = nullptr;
  DTexture* GetEnvironmentCubeMap() const override { return env; }
  DTexture* GetSunCubeMap() const override { return sun; }
  DTexture* GetNormalizeCubeMap() const override { return normalize; }
  DTexture* GetMirrorTexture() const override { return mirror; }
};

// Parses the same four-layer entry under three set-ups: nothing registered, a renderer, and then
// an explicit cube map together with a separate source. Layers 0 to 3 ask for the environment,
// sun, normalisation and mirror maps in that order.
TEST_F(ShaderFile, DollarMapsComeFromTheRegisteredEnvironment) {
  QBitMap pixel(32, 1, 1);
  // Each new texture starts with one reference, which the test holds until it detaches them at the
  // end. That keeps them alive while shaders come and go.
  auto* envTexture = new DBitMapTexture(&pixel);
  auto* sunTexture = new DBitMapTexture(&pixel);
  auto* cubeTexture = new DBitMapTexture(&pixel);
  auto* mirrorTexture = new DBitMapTexture(&pixel);
  QInfo info(DataPath("keywords.shd").c_str());
  DShaderLoader loader;
  const std::string prefix = DataPrefix();
  {
    // Nothing registered: warnings, no textures, a red stand-in for the mirror.
    WarningCapture messages;
    DShader shader;
    ASSERT_TRUE(loader.Parse(&info, "shader_env", &shader, prefix.c_str()));
    // One warning for each of the four maps. Only the mirror layer gets a replacement texture.
    EXPECT_EQ(messages.Count("DShaderLoader: could not resolve"), 4);
    EXPECT_EQ(shader.layers[0].GetTexture(), nullptr);
    EXPECT_EQ(shader.layers[2].GetTexture(), nullptr);
    DTexture* red = shader.layers[3].GetTexture();
    ASSERT_NE(red, nullptr);
    red->Select();
    unsigned char px[4] = {};
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 0);
    EXPECT_EQ(px[2], 0);
    EXPECT_EQ(px[3], 255);
    EXPECT_EQ(red->GetWidth(), 1);
  }
  Environment renderer;
  renderer.env = envTexture;
  renderer.sun = sunTexture;
  renderer.mirror = mirrorTexture;  // normalisation map: null
  Environment source;
  source.sun = sunTexture;
  // Global keeps a pointer to this local object, so it has to be cleared again before the test
  // returns.
  global->SetRenderer(&renderer);
  {
    WarningCapture messages;
    DShader shader;
    ASSERT_TRUE(loader.Parse(&info, "shader_env", &shader, prefix.c_str()));
    // With a renderer registered, a null normalisation map is a valid answer and gives no warning;
    // only the lack of anyone to ask does.
    EXPECT_EQ(messages.Total(), 0);
    EXPECT_EQ(shader.layers[0].GetTexture(), envTexture);
    EXPECT_EQ(shader.layers[1].GetTexture(), sunTexture);
    EXPECT_EQ(shader.layers[2].GetTexture(), nullptr);
    EXPECT_EQ(shader.layers[3].GetTexture(), mirrorTexture);
    EXPECT_EQ(envTexture->GetRefCount(), 2);  // the renderer's and the layer's
  }
  // The shader went out of scope and gave its reference back, so only the test's own is left.
  EXPECT_EQ(envTexture->GetRefCount(), 1);
  // The explicit cube map comes first, then an environment source.
  global->environmentCubeMap = cubeTexture;
  // From here three candidates exist for layer 0, and the explicit cube map wins over both the
  // source and the renderer.
  global->SetEnvironmentSource(&source);
  {
    DShader shader;
    ASSERT_TRUE(loader.Parse(&info, "shader_env", &shader, prefix.c_str()));
    EXPECT_EQ(shader.layers[0].GetTexture(), cubeTexture);
    EXPECT_EQ(shader.layers[1].GetTexture(), sunTexture);
    // The renderer is still registered and does have a mirror, but it isn't asked: a source
    // replaces it completely, even for maps the source lacks.
    EXPECT_NE(shader.layers[3].GetTexture(), mirrorTexture);  // the source has none
  }
  // All three are cleared before the textures are detached and before the local objects end, so
  // that global is not left with pointers to things that are gone.
  global->environmentCubeMap = nullptr;
  global->SetEnvironmentSource(nullptr);
  global->SetRenderer(nullptr);
  for (DTexture* t : {envTexture, sunTexture, cubeTexture, mirrorTexture})
    ZQ_DETACH_TEXTURE(t);
}

// Loads layer textures directly, without a shader file, to check the alpha flag, name, wrap modes
// and reference count for each image format and for files that don't exist.
TEST_F(ShaderFile, LayerTexturesFromImagesDDSAndTheirStubs) {
  WarningCapture messages;
  DShader shader;
  shader.SetName("s");
  const std::string prefix = DataPrefix();
  struct Case {
    const char* file;
    bool alpha;
    const char* warning;
  };
  // The last two files are missing on purpose. They still have to give a texture, so callers get
  // no null, and the warning names both the file and the shader.
  const Case cases[] = {
      {"images/green.tga", false, nullptr},
      {"images/glass.tga", true, nullptr},
      {"images/key.bmp", true, nullptr},
      {"images/white.bmp", false, nullptr},
      {"images/green.dds", false, nullptr},
      {"images/missing.dds", false,
       "Image 'images/missing.dds' loading failed (not found?) for shader s"},
      {"images/missing.tga", false, "Image 'images/missing.tga' not found for shader s"},
  };
  // With the pool off, nobody shares the texture, and the count of 1 below is exact.
  global->flags &= ~DGlobal::USE_TEXTURE_POOL;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    DShaderLayer layer;
    // One capture spans all cases, so silence is judged by the total not having grown during this
    // one.
    int before = messages.Total();
    DTexture* t = shader.LoadLayerTexture(&layer, c.file, prefix.c_str());
    ASSERT_NE(t, nullptr);
    // The layer takes over the reference that the load returned, which is why the count stays 1.
    // It gives it up when it is destroyed at the end of the pass.
    layer.SetTexture(t);
    EXPECT_EQ(t->GetRefCount(), 1);
    EXPECT_EQ(t->HasAlpha(), c.alpha);
    // Only the file name is kept: "images/green.tga" is named "green.tga".
    EXPECT_STREQ(t->GetName(), QGetFileName(c.file));
    for (int w = 0; w < 4; w++)
      EXPECT_EQ(t->GetWrap(w), GL_REPEAT);
    if (c.warning)
      EXPECT_EQ(messages.Count(c.warning), 1);
    else
      EXPECT_EQ(messages.Total(), before);
  }
  // The colour key cleared the magenta half of the BMP.
  {
    DShaderLayer layer;
    DTexture* t = shader.LoadLayerTexture(&layer, "images/key.bmp", prefix.c_str());
    layer.SetTexture(t);
    t->Select();
    // Room for an 8x8 image with four bytes to a pixel. glGetTexImage writes the whole level, so a
    // larger test image would need a larger buffer.
    std::vector<unsigned char> px(8 * 8 * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    // Byte 3 is the alpha of the first pixel in the row, and byte 7 * 4 + 3 = 31 that of the
    // eighth and last one.
    EXPECT_EQ(px[3], 0);            // left: magenta
    EXPECT_EQ(px[7 * 4 + 3], 255);  // right: white
  }
  // With the pool on, a second layer shares the first one's texture.
  global->flags |= DGlobal::USE_TEXTURE_POOL;
  DShaderLayer first, second;
  first.SetTexture(shader.LoadLayerTexture(&first, "images/green.tga", prefix.c_str()));
  second.SetTexture(shader.LoadLayerTexture(&second, "images/green.tga", prefix.c_str()));
  EXPECT_EQ(first.GetTexture(), second.GetTexture());
  // One reference for each layer; the pool's own entry adds none to the count.
  EXPECT_EQ(first.GetTexture()->GetRefCount(), 2);
  // The pool files textures under prefix plus file name, not under the short name the texture
  // itself has.
  EXPECT_NE(global->texturePool->Find((prefix + "images/green.tga").c_str()), nullptr);
}

// Goes from a material to a shader in both ways: directly with CreateFromMaterial, and through a
// text entry that WriteShader produces and the loader reads back. The two results differ on
// purpose in how they treat transparency.
TEST_F(ShaderFile, MaterialShadersAndWriteShaderRoundTrip) {
  DMaterial glass;
  glass.SetName("glass");
  ASSERT_TRUE(glass.LoadImage(DataPath("images/glass.tga").c_str(), nullptr, nullptr));
  // The shader made from the material takes its name from this texture, not from the material, so
  // the name is set to a known value first.
  glass.GetTexture(0)->SetName("images/glass.tga");
  glass.GetTexture(0)->SetHasAlpha(true);
  glass.SetBlendMode(DMaterial::BLEND_ALPHA);
  glass.SetDiffuse(0.25f, 0.5f, 0.75f, 1);
  glass.SetShininess(12.7f);

  DShader fromMaterial;
  fromMaterial.CreateFromMaterial(&glass);
  EXPECT_EQ(fromMaterial.layerCount, 1);
  EXPECT_STREQ(fromMaterial.GetName(), "images/glass.tga");
  // Alpha blending gives the late sort key 600 and switches depth writes off, as it does for a
  // blended shader read from a file.
  EXPECT_EQ(fromMaterial.sortKey, 600);
  const DShaderLayer& m0 = fromMaterial.layers[0];
  EXPECT_TRUE(m0.flags & DShaderLayer::BLEND);
  EXPECT_FALSE(m0.flags & DShaderLayer::DEPTH_WRITE);
  EXPECT_EQ(m0.blendSrc, GL_SRC_ALPHA);
  EXPECT_EQ(m0.texEnvMode, GL_MODULATE);
  // Shininess is an integer in a layer, and the fraction is cut off rather than rounded: 12.7
  // becomes 12.
  EXPECT_EQ(m0.shininess, 12);
  ExpectColour(m0.diffuse, 0.25f, 0.5f, 0.75f, 1);
  EXPECT_EQ(m0.GetTexture(), glass.GetTexture(0));
  // The material and the shader's layer each hold a reference to the same texture.
  EXPECT_EQ(glass.GetTexture(0)->GetRefCount(), 2);

  // Environment layer when the material asks for one and the global has it.
  QBitMap pixel(32, 1, 1);
  auto* env = new DBitMapTexture(&pixel);
  // A plain pointer on global; the test sets it back to null before it detaches the texture.
  global->environmentMap = env;
  DMaterial chrome;
  ASSERT_TRUE(chrome.LoadImage(DataPath("images/green.tga").c_str(), nullptr, nullptr));
  chrome.SetCreationFlags(DMaterial::CREATE_ENVIRONMENT_MAP);
  chrome.SetEmission(0.1f, 0.1f, 0.1f, 0);
  {
    DShader s;
    s.CreateFromMaterial(&chrome);
    ASSERT_EQ(s.layerCount, 2);
    EXPECT_EQ(s.sortKey, 300);
    EXPECT_EQ(s.layers[1].GetTexture(), env);
    EXPECT_EQ(s.layers[1].texEnvMode, GL_ADD);
    EXPECT_EQ(s.layers[1].texGen[0], GL_SPHERE_MAP);
    // The material's emission goes to the environment layer as well.
    ExpectColour(s.layers[1].emission, 0.1f, 0.1f, 0.1f, 0);
  }
  global->environmentMap = nullptr;
  ZQ_DETACH_TEXTURE(env);
  {
    // A material without a texture can't become a shader: it warns and leaves the shader with no
    // layers.
    WarningCapture messages;
    DMaterial bare;
    DShader s;
    s.CreateFromMaterial(&bare);
    EXPECT_EQ(s.layerCount, 0);
    EXPECT_EQ(messages.Count("DShader:CreateFromMaterial(); need a texture"), 1);
  }

  // The starter entry a material writes reads back as that shader; it
  // inherits the keys of the file's template tree.
  TempDir dir;
  {
    // The scope ends the file object before QInfo opens the same file for reading.
    QFile file("starter.shd", QFile::WRITE);
    // The template has to be in the file, as the written entry inherits from it. Its cull=none is
    // what the check on the parsed cull flags looks for.
    file.Write("vf_standard_transparent\n{\n  cull=none\n}\n");
    ASSERT_TRUE(glass.WriteShader(&file));
  }
  QInfo info("starter.shd");
  DShaderLoader loader;
  DShader parsed;
  const std::string prefix = DataPrefix();
  ASSERT_TRUE(loader.Parse(&info, "shader_glass", &parsed, prefix.c_str()));
  // Names from a file are lower case, the folder the data sits in included.
  std::string expectedName = "skin0/" + prefix + "glass";
  // Lowers only the letters A to Z and leaves digits, slashes and other characters alone.
  for (char& c : expectedName)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  EXPECT_EQ(parsed.GetName(), expectedName);
  EXPECT_EQ(parsed.flags & (DShader::CULL_BACK | DShader::CULL_FRONT), 0);
  ASSERT_EQ(parsed.layerCount, 1);
  const DShaderLayer& p0 = parsed.layers[0];
  ASSERT_NE(p0.GetTexture(), nullptr);
  EXPECT_TRUE(p0.GetTexture()->HasAlpha());
  // In the written entry transparency comes from alpha to coverage and an alpha test at 128 / 255,
  // with depth writes still on. That is why this shader sorts at 300 and not at 600 like the one
  // made directly from the material.
  EXPECT_TRUE(p0.flags & DShaderLayer::ALPHA_TO_COVERAGE);
  EXPECT_TRUE(p0.flags & DShaderLayer::ALPHA_TEST);
  EXPECT_EQ(p0.alphaFunc, GL_GEQUAL);
  EXPECT_FLOAT_EQ(p0.alphaRef, 128 / 255.0f);
  EXPECT_FALSE(p0.flags & DShaderLayer::BLEND);  // real blending stays commented out
  EXPECT_TRUE(p0.flags & DShaderLayer::DEPTH_WRITE);
  EXPECT_EQ(parsed.sortKey, 300);
}

// Draw order depends on Compare, where a positive result puts the left shader first. The test
// checks the ordering properties over all combinations and then the priority of the rules, one
// pair for each.
TEST_F(ShaderFile, CompareIsAConsistentOrder) {
  QBitMap pixel(32, 1, 1);
  auto* low = new DBitMapTexture(&pixel);
  auto* high = new DBitMapTexture(&pixel);
  // OpenGL doesn't promise that texture names are handed out in rising order, so the assumption
  // behind the names low and high is checked before it is used.
  ASSERT_LT(low->GetGLName(), high->GetGLName());
  std::vector<std::unique_ptr<DShader>> shaders;
  // Builds a one-layer shader from just the values that Compare is tested on and adds it to the
  // list; the checks below refer to shaders by the position they get here.
  auto make = [&](int key, int group, int src, int flags, DTexture* t) {
    auto s = std::make_unique<DShader>();
    s->sortKey = key;
    s->group = group;
    s->layerCount = 1;
    s->layers[0].blendSrc = src;
    s->layers[0].flags = flags;
    if (t) {
      // SetTexture takes over a reference without adding one, so each shader needs its own before
      // the call. Otherwise several shaders would release the same one.
      t->Attach();
      s->layers[0].SetTexture(t);
    }
    shaders.push_back(std::move(s));
  };
  const int W = DShaderLayer::DEPTH_WRITE, N = DShaderLayer::NO_DEPTH_TEST;
  make(300, 0, GL_ONE, W, high);
  make(300, 0, GL_ONE, W, low);
  make(300, 0, GL_ONE, W, nullptr);
  make(300, 0, GL_ONE, 0, low);
  make(300, 0, GL_ONE, N, high);
  make(300, 0, GL_SRC_ALPHA, W, low);
  make(300, 0, GL_SRC_ALPHA, W, high);
  make(300, 1, GL_ONE, W, low);
  make(200, 2, GL_ZERO, 0, nullptr);
  make(600, 0, GL_ONE, W, low);
  for (const auto& a : shaders) {
    for (const auto& b : shaders) {
      // Swapping the two sides must flip the sign. The loops also compare each shader with itself,
      // where this can hold only if the result is 0.
      EXPECT_EQ(a->Compare(*b), -b->Compare(*a));
      for (const auto& c : shaders) {
        // If a goes before b and b before c, then a must go before c. Only strict results are
        // chained, because a tie says nothing about a third shader.
        if (a->Compare(*b) > 0 && b->Compare(*c) > 0) {
          EXPECT_GT(a->Compare(*c), 0);
        }
      }
    }
  }
  // The rules in their order.
  EXPECT_EQ(shaders[8]->Compare(*shaders[0]), 1);  // lower sort key first
  // In each of the following pairs the shader expected first would lose on a weaker rule, which
  // proves the priority. Here shader 0 has the higher texture name, yet its lower group decides.
  EXPECT_EQ(shaders[0]->Compare(*shaders[7]), 1);  // lower group first
  EXPECT_EQ(shaders[0]->Compare(*shaders[5]), 1);  // opaque first
  // Shader 4 doesn't write depth and would lose to shader 0 by the depth-writer rule, so the
  // missing depth test has to be looked at earlier.
  EXPECT_EQ(shaders[4]->Compare(*shaders[0]), 1);  // no depth test first
  // Their textures differ, but the order by texture name isn't applied to blended shaders.
  EXPECT_EQ(shaders[5]->Compare(*shaders[6]), 0);  // both blended: either way
  EXPECT_EQ(shaders[0]->Compare(*shaders[3]), 1);  // depth writers first
  EXPECT_EQ(shaders[1]->Compare(*shaders[0]), 1);  // lower texture name first
  EXPECT_EQ(shaders[0]->Compare(*shaders[1]), -1);
  // The shaders release their references first; after that the test gives up the ones it got on
  // creation.
  shaders.clear();
  ZQ_DETACH_TEXTURE(low);
  ZQ_DETACH_TEXTURE(high);
}

// Checks what a new shader starts with and what Reset leaves: the name stays, while the layers and
// their texture references go.
TEST_F(ShaderFile, ResetKeepsTheNameAndLetsTexturesGo) {
  // Both values are read when a shader is constructed, so they are set first. The base is added to
  // the default key: 1000 + 300 gives 1300.
  global->sortBase = 1000;
  global->group = 2;
  DShader shader;
  EXPECT_STREQ(shader.GetName(), "<shader>");
  EXPECT_EQ(shader.sortKey, 1300);
  EXPECT_EQ(shader.group, 2);
  EXPECT_EQ(shader.flags, DShader::kResetFlags);
  EXPECT_EQ(shader.layers[0].flags, 0x20051);
  QBitMap pixel(32, 1, 1);
  auto* t = new DBitMapTexture(&pixel);
  // Creation gives one reference and this adds a second for the layer. Reset releases the layer's,
  // which leaves the count at 1.
  t->Attach();
  shader.layers[0].SetTexture(t);
  shader.layerCount = 1;
  shader.SetName("kept");
  shader.Reset();
  EXPECT_STREQ(shader.GetName(), "kept");
  EXPECT_EQ(shader.layerCount, 0);
  EXPECT_EQ(shader.layers[0].GetTexture(), nullptr);
  EXPECT_EQ(t->GetRefCount(), 1);
  ZQ_DETACH_TEXTURE(t);
  // Global outlives the shader, so both values go back to 0 to keep later sort keys and groups
  // unaffected.
  global->sortBase = 0;
  global->group = 0;
}

}  // namespace
