// MD5 against RFC 1321's test suite and the system's md5sum, across padding lengths and
// update splits; the value sorter's indices.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "apps/tovik/psorter.h"
#include "apps/tovik/qmd5.h"
#include "testsupport/command.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"

namespace {

// Feeds the data in two updates cut at the split. Without a split, or with one past the end, the
// first update takes everything and the second has length 0.
std::string Hex(const std::string& data, size_t split = std::string::npos) {
  QMD5 md5;
  const auto* p = reinterpret_cast<const unsigned char*>(data.data());
  if (split == std::string::npos || split > data.size()) split = data.size();
  md5.update(p, split);
  md5.update(p + split, data.size() - split);
  md5.finalize();
  qstring out;
  md5.GetHexDigest(&out);
  return out.cstr();
}

TEST(QMD5, RfcTestSuite) {
  const std::pair<const char*, const char*> suite[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
       "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  // The text constructor gives a finished digest, so no finalize() is called here.
  for (const auto& [text, hex] : suite) {
    qstring out;
    QMD5(text).GetHexDigest(&out);
    EXPECT_STREQ(out.cstr(), hex) << text;
  }
}

TEST(QMD5, PaddingLengthsAgreeWithMd5sumAndEverySplitAgrees) {
  TempDir dir;
  // MD5 works on blocks of 64 bytes and pads with one byte plus an 8-byte length. 55 bytes is the
  // longest text that still fits one block with its padding, and 56 needs a second; 63 to 65 lie
  // around the block's end, and 1000 spans many blocks.
  for (size_t n : {55u, 56u, 63u, 64u, 65u, 1000u}) {
    std::string data;
    for (size_t i = 0; i < n; i++)
      data += static_cast<char>('a' + (i * 7) % 26);
    std::ofstream(dir.File("in.bin"), std::ios::binary) << data;
    // md5sum prints the 32 hex digits first and the file name after them.
    const std::string sum = tsRunCommand("md5sum '" + dir.File("in.bin") + "'").substr(0, 32);
    ASSERT_EQ(sum.size(), 32u);
    EXPECT_EQ(Hex(data), sum) << n;
    // The splits include 0 and n, so an empty first and an empty second update are covered too.
    for (size_t split = 0; split <= n; split++)
      ASSERT_EQ(Hex(data, split), sum) << n << " split at " << split;
  }
}

// Each wrong call order gives one warning and the program goes on: a digest read before
// finalize(), a second finalize(), and an update after it.
TEST(QMD5, MisuseOnlyWarns) {
  WarningCapture warnings;
  QMD5 open;
  char* early = open.hex_digest();
  EXPECT_STREQ(early, "");
  // The caller frees the array even when the text in it is empty.
  delete[] early;
  QMD5 done("x");
  done.finalize();
  const unsigned char more[1] = {'y'};
  done.update(more, 1);
  EXPECT_EQ(warnings.Count("haven't finalized"), 1);
  EXPECT_EQ(warnings.Count("Already finalized"), 1);
  EXPECT_EQ(warnings.Count("Can't update a finalized digest"), 1);
}

TEST(PSorter, AscendingAndDescendingIndices) {
  WarningCapture warnings;
  PSorter up(3);
  const float values[] = {3, 1, 2};
  for (int i = 0; i < 3; i++)
    up.SetValue(i, values[i]);
  up.Sort(true);
  // GetIndex takes a rank and gives the position the value was set at: the smallest value, 1, was
  // set at position 1.
  EXPECT_EQ(up.GetIndex(0), 1);
  EXPECT_EQ(up.GetIndex(1), 2);
  EXPECT_EQ(up.GetIndex(2), 0);
  PSorter down(3);
  for (int i = 0; i < 3; i++)
    down.SetValue(i, values[i]);
  down.Sort(false);
  EXPECT_EQ(down.GetIndex(0), 0);
  EXPECT_EQ(down.GetIndex(1), 2);
  EXPECT_EQ(down.GetIndex(2), 1);
  down.SetValue(-1, 0);
  EXPECT_EQ(warnings.Count("PSorter:SetValue(-1,0.00) out of range 0..3"), 1);
  // A rank past the three entries reads as 0.
  EXPECT_EQ(down.GetIndex(7), 0);
}

}  // namespace
