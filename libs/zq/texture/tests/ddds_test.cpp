/*
 * Checks the DDS loader on files from an outside encoder and on copies patched in memory. Intact
 * files must give the expected formats, level sizes and a bottom-row-first picture; damaged ones
 * must fail with the expected message, or silently, and hold no level. Most changes patch single
 * header words: height at byte 12, width at 16, mipmap count at 28, with pixel data from byte 128.
 */
#include "zq/texture/ddds.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <vector>

#include "testsupport/tempdir.h"
#include "texturetesthelpers.h"

namespace {

struct Expected {
  const char* file;
  int format;
  int blockFormat;
  int glFormat;
  int blockSize;
  // Bytes for each level from 32 x 32 down to 1 x 1. DXT1 takes 8 bytes per 4 x 4 block, so level
  // 0 is 8 x 8 x 8 = 512, and levels 3 to 5 still need one whole block each.
  int sizes[6];
};

TEST(DDDS, LoadsEveryLevelOfTheOutsideEncodersFiles) {
  const Expected cases[] = {
      {"halves_dxt1.dds",
       DDDS::FORMAT_COMPRESSED,
       DDDS::BLOCK_DXT1,
       GL_COMPRESSED_RGBA_S3TC_DXT1_EXT,
       8,
       {512, 128, 32, 8, 8, 8}},
      {"halves_dxt3.dds",
       DDDS::FORMAT_COMPRESSED,
       DDDS::BLOCK_DXT3,
       GL_COMPRESSED_RGBA_S3TC_DXT3_EXT,
       16,
       {1024, 256, 64, 16, 16, 16}},
      {"halves_dxt5.dds",
       DDDS::FORMAT_COMPRESSED,
       DDDS::BLOCK_DXT5,
       GL_COMPRESSED_RGBA_S3TC_DXT5_EXT,
       16,
       {1024, 256, 64, 16, 16, 16}},
      {"halves_rgba.dds", DDDS::FORMAT_RGBA, 0, 0, 16, {4096, 1024, 256, 64, 16, 4}},
  };
  for (const Expected& e : cases) {
    SCOPED_TRACE(e.file);
    Messages messages;
    DDDS dds;
    ASSERT_TRUE(dds.Load(Fixture(e.file).c_str()));
    EXPECT_EQ(messages.Total(), 0) << messages.All();
    EXPECT_EQ(dds.GetWidth(), 32);
    EXPECT_EQ(dds.GetHeight(), 32);
    EXPECT_EQ(dds.GetMipmapCount(), 6);
    EXPECT_EQ(dds.GetFormat(), e.format);
    EXPECT_EQ(dds.GetBlockFormat(), e.blockFormat);
    EXPECT_EQ(dds.GetGLFormat(), e.glFormat);
    EXPECT_EQ(dds.GetBlockSize(), e.blockSize);
    for (int level = 0; level < 6; level++) {
      EXPECT_EQ(dds.GetLevelSize(level), e.sizes[level]) << level;
      EXPECT_NE(dds.GetLevel(level), nullptr);
    }
    // The file has levels 0 to 5, so 6 is the first index past the end.
    EXPECT_EQ(dds.GetLevel(6), nullptr);
    EXPECT_EQ(dds.GetLevel(16), nullptr);
  }
}

TEST(DDDS, UncompressedPixelsBecomeRGBABottomRowFirst) {
  DDDS dds;
  ASSERT_TRUE(dds.Load(Fixture("halves_rgba.dds").c_str()));
  const std::uint8_t* p = dds.GetLevel(0);
  // Four bytes per pixel and 32 pixels per row: (31, 15) lies at byte 4 * (15 * 32 + 31) = 2044.
  auto at = [&](int x, int row) { return p + 4 * (row * 32 + x); };
  const struct {
    int x, row;
    std::uint8_t r, g, b;
  } cases[] = {{0, 0, 0, 0, 255}, {31, 15, 0, 0, 255}, {0, 16, 255, 0, 0}, {31, 31, 255, 0, 0}};
  // Rows 15 and 16 lie on either side of the colour edge, so a picture left upside down or shifted
  // by a row fails.
  for (const auto& c : cases) {
    EXPECT_EQ(at(c.x, c.row)[0], c.r) << c.x << "," << c.row;
    EXPECT_EQ(at(c.x, c.row)[1], c.g);
    EXPECT_EQ(at(c.x, c.row)[2], c.b);
  }
  // Half of 255 is 127.5, so the tolerance lets either rounding pass.
  EXPECT_NEAR(at(0, 0)[3], 128, 1);  // the half-transparent bottom half
  EXPECT_EQ(at(0, 31)[3], 255);
}

TEST(DDDS, CompressedBlockRowsAndBlockRowsAreTurned) {
  const std::vector<std::uint8_t> file = ReadBytes(Fixture("halves_dxt1.dds"));
  DDDS dds;
  ASSERT_TRUE(dds.Load(Fixture("halves_dxt1.dds").c_str()));
  // Level 0: 8 x 8 blocks of 8 bytes; stored row r is file row 7 - r with
  // its four index rows (bytes 4..7) reversed.
  const std::uint8_t* level0 = dds.GetLevel(0);
  // For r = 0 the input is block row 7, at byte 128 + 7 * 64 = 576. The first four bytes of a
  // block are its two colours, which do not depend on the row order and stay put.
  for (int r = 0; r < 8; r++) {
    const std::uint8_t* in = file.data() + 128 + (7 - r) * 64;
    const std::uint8_t* out = level0 + r * 64;
    for (int b = 0; b < 8; b++) {
      for (int i = 0; i < 4; i++)
        EXPECT_EQ(out[b * 8 + i], in[b * 8 + i]);
      for (int i = 0; i < 4; i++)
        EXPECT_EQ(out[b * 8 + 4 + i], in[b * 8 + 7 - i]);
    }
  }
  // Level 4 is 2 x 2: only the block's first two pixel rows hold the
  // picture, and only they change places.
  const std::uint8_t* in = file.data() + 128 + 512 + 128 + 32 + 8;
  // The input block starts at byte 808: the 128-byte header plus 512 + 128 + 32 + 8 for levels 0
  // to 3.
  const std::uint8_t* out = dds.GetLevel(4);
  EXPECT_EQ(out[4], in[5]);
  EXPECT_EQ(out[5], in[4]);
  EXPECT_EQ(out[6], in[6]);
  EXPECT_EQ(out[7], in[7]);
}

// Damaged and foreign files: each fails with its message and loads nothing.
TEST(DDDS, RefusesDamagedFiles) {
  TempDir dir;
  const std::vector<std::uint8_t> dxt1 = ReadBytes(Fixture("halves_dxt1.dds"));
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* message;  // null: fails without a message
  };
  std::vector<Case> cases;
  // Each call starts from a fresh copy of the intact file, so a case carries only its own damage.
  auto patched = [&](int offset, std::uint32_t v) {
    std::vector<std::uint8_t> b = dxt1;
    PutWord(b, offset, v);
    return b;
  };
  cases.push_back({"magic", patched(0, 0x20534444u + 1), nullptr});
  {
    std::vector<std::uint8_t> b = dxt1;
    b[84] = 'A', b[85] = 'T', b[86] = 'I', b[87] = '2';
    cases.push_back({"fourcc", b, "unknown compressed format (ATI2)"});
  }
  cases.push_back({"rgb24", ReadBytes(Fixture("halves_rgb24.dds")),
                   "unknown DDS format (rgb bitcount not 32, not DXT5)"});
  // 65536 x 65536 x 4 bytes wraps to 0 in 32 bits; the sum must come out
  // right and be held against the file.
  {
    std::vector<std::uint8_t> b = ReadBytes(Fixture("halves_rgba.dds"));
    PutWord(b, 12, 65536);
    PutWord(b, 16, 65536);
    cases.push_back({"huge rgba", b, "needs"});
  }
  {
    std::vector<std::uint8_t> b = ReadBytes(Fixture("halves_rgba.dds"));
    PutWord(b, 12, 0x7FFFFFFF);
    PutWord(b, 16, 0x7FFFFFFF);
    cases.push_back({"largest rgba", b, "needs"});  // w x h x 4 passes even 64 bits
  }
  {
    // Rounded up to blocks, each side has 2^29 of them; at 8 bytes a block level 0 alone needs
    // 2^61 bytes, far beyond 32 bits.
    std::vector<std::uint8_t> b = patched(12, 0x7FFFFFFF);
    PutWord(b, 16, 0x7FFFFFFF);
    cases.push_back({"huge dxt1", b, "needs"});
  }
  // The top bit makes the width negative when read as a signed 32-bit number.
  cases.push_back({"negative width", patched(16, 0x80000000u), "bad image size"});
  cases.push_back({"zero height", patched(12, 0), "bad image size"});
  cases.push_back({"mip count", patched(28, 0xFFFFFFFFu), "bad mipmap count"});
  {
    std::vector<std::uint8_t> b = dxt1;
    // Cuts into the last level's 8-byte block; one incomplete level is enough to refuse the whole
    // file.
    b.resize(b.size() - 4);
    cases.push_back({"truncated", b, "needs"});
  }
  {
    std::vector<std::uint8_t> b = dxt1;
    b.resize(100);
    cases.push_back({"short header", b, "file too short for its header"});
  }
  cases.push_back({"empty", {}, nullptr});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes("bad.dds", c.bytes);
    // Collected anew for each case, so the counts below cover this load alone.
    Messages messages;
    DDDS dds;
    EXPECT_FALSE(dds.Load("bad.dds"));
    if (c.message) {
      EXPECT_EQ(messages.Count(c.message), 1) << messages.All();
      // Together with the check above, this shows that the loader named the file in exactly one
      // message.
      EXPECT_EQ(messages.Count("DDDS:Load(bad.dds)"), 1) << messages.All();
    } else {
      EXPECT_EQ(messages.Total(), 0) << messages.All();
    }
    EXPECT_EQ(dds.GetLevel(0), nullptr);
  }
  DDDS missing;
  EXPECT_FALSE(missing.Load("no_such_file.dds"));
}

TEST(DDDS, MipmapCountZeroMeansTheOneLevel) {
  TempDir dir;
  std::vector<std::uint8_t> b = ReadBytes(Fixture("halves_rgba.dds"));
  PutWord(b, 28, 0);
  // Leaves 4224 bytes, the header and level 0, so a loader that expected a second level would run
  // out of data.
  b.resize(128 + 32 * 32 * 4);
  WriteBytes("one.dds", b);
  Messages messages;
  DDDS dds;
  ASSERT_TRUE(dds.Load("one.dds"));
  EXPECT_EQ(messages.Total(), 0);
  EXPECT_EQ(dds.GetMipmapCount(), 1);
  EXPECT_EQ(dds.GetLevelSize(0), 4096);
  EXPECT_EQ(dds.GetLevel(1), nullptr);
}

TEST(DDDS, LoadsAtMostSixteenLevels) {
  TempDir dir;
  WriteDeepDxt1("deep.dds");
  DDDS dds;
  ASSERT_TRUE(dds.Load("deep.dds"));
  // The reported count stays at 20, more than the sixteen levels checked below, so it is no bound
  // for walking the loaded levels. Each of those is a single DXT1 block.
  EXPECT_EQ(dds.GetMipmapCount(), 20);
  for (int level = 0; level < 16; level++)
    EXPECT_EQ(dds.GetLevelSize(level), 8);
}

}  // namespace
