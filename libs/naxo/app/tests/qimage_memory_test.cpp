// QImage from memory: a picture held in a block (an archive member) reads to
// the same pixels as the same bytes in a file, chosen by the name, without
// looking at the disk; damaged or cut blocks fail cleanly.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "imagetestutil.h"
#include "naxo/app/qimage.h"
#include "naxo/core/qmemory.h"
#include "testsupport/tempdir.h"

namespace {

// QImage takes unsigned bytes; the pointer looks into the string, which must stay alive and
// unchanged while it is in use.
const std::uint8_t* Bytes8(const std::string& s) {
  return reinterpret_cast<const std::uint8_t*>(s.data());
}

int Size(const std::string& s) {
  return static_cast<int>(s.size());
}

// 3 x 2, pixel type 0 and no palette block: the nibbles as a grey ramp.
std::string SmallMip() {
  // The fields are written in file order, 100 bytes in all, so a changed gap shifts everything
  // behind it. Three nibbles need two bytes a row, which makes the last four bytes.
  Bytes f;
  f.Text("PIM ").Zeros(8);
  f.Zeros(12).U8(5);
  f.Zeros(19);
  f.Zeros(12);
  f.Zeros(12).U8(0);
  f.LE32(3).LE32(2).LE32(2);
  f.Zeros(3);
  f.Zeros(12);
  f.Text(std::string("\x12\x30\x45\x60", 4));
  return f.Str();
}

}  // namespace

TEST(QImageMemoryTest, EveryFormatReadsAsFromTheFile) {
  TempDir dir;
  ImageMessages messages;
  WriteBytes("small.mip", SmallMip());
  const std::vector<std::string> files = {DataFile("sgi_rgba_verbatim.rgb"),
                                          DataFile("sgi_rgba_rle.rgb"),
                                          DataFile("tga_32_top.tga"),
                                          DataFile("tga_32_rle.tga"),
                                          DataFile("tga_grey.tga"),
                                          DataFile("bmp_24_w3.bmp"),
                                          DataFile("bmp_8.bmp"),
                                          DataFile("jpg_rgb.jpg"),
                                          DataFile("jpg_progressive.jpg"),
                                          DataFile("jpg_grey.jpg"),
                                          DataFile("psd_rle.psd"),
                                          DataFile("psd_offset.psd"),
                                          "small.mip"};
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    const std::string bytes = ReadBytes(path);
    // Stops on a missing data file, which would otherwise look like a decoder failure.
    ASSERT_FALSE(bytes.empty());
    QImage fromFile(path.c_str());
    ASSERT_TRUE(fromFile.IsRead()) << messages.All();
    // Only the name's extension matters; no folder is needed.
    const std::string member = "member" + path.substr(path.rfind('.'));
    // No file called member with this ending is written here, so the pixels can come from the
    // block alone.
    QImage fromMemory(member.c_str(), Bytes8(bytes), Size(bytes));
    ASSERT_TRUE(fromMemory.IsRead()) << messages.All();
    EXPECT_STREQ(fromMemory.GetName(), member.c_str());
    ASSERT_EQ(fromMemory.GetWidth(), fromFile.GetWidth());
    ASSERT_EQ(fromMemory.GetHeight(), fromFile.GetHeight());
    // The sizes are fatal checks because memcmp reads this many bytes from both buffers.
    ASSERT_EQ(fromMemory.GetBufferSize(), fromFile.GetBufferSize());
    EXPECT_EQ(std::memcmp(fromMemory.GetBuffer(), fromFile.GetBuffer(),
                          static_cast<size_t>(fromFile.GetBufferSize())),
              0);
    EXPECT_EQ(fromMemory.WasSwapped(), fromFile.WasSwapped());
  }
  EXPECT_EQ(messages.Total(), 0) << messages.All();
}

TEST(QImageMemoryTest, TheDiskIsNotConsulted) {
  TempDir dir;
  ImageMessages messages;
  // A file of the member's name holding another picture is ignored.
  WriteBytes("skin.tga", ReadBytes(DataFile("tga_grey.tga")));
  // Another picture than the one just written: pixels equal to this one prove that the block was
  // read.
  const std::string bytes = ReadBytes(DataFile("tga_32_top.tga"));
  QImage fromMemory("skin.tga", Bytes8(bytes), Size(bytes));
  QImage expected(DataFile("tga_32_top.tga").c_str());
  ASSERT_TRUE(fromMemory.IsRead());
  ASSERT_EQ(fromMemory.GetBufferSize(), expected.GetBufferSize());
  EXPECT_EQ(std::memcmp(fromMemory.GetBuffer(), expected.GetBuffer(),
                        static_cast<size_t>(expected.GetBufferSize())),
            0);
  // And a member that is only on disk is not found in an empty block.
  QImage none("skin.tga", nullptr, 0);
  EXPECT_FALSE(none.IsRead());
}

TEST(QImageMemoryTest, CutDamagedAndMissingBlocksFail) {
  ImageMessages messages;
  // Owns its bytes, so the pointer passed to QImage stays valid through the loop below.
  struct Case {
    std::string name;
    std::string bytes;
  };
  std::vector<Case> cases;
  for (const char* file : {"sgi_rgba_verbatim.rgb", "sgi_rgba_rle.rgb", "tga_32_bottom.tga",
                           "tga_24_rle.tga", "bmp_24.bmp", "jpg_rgb.jpg", "psd_raw.psd"}) {
    const std::string good = ReadBytes(DataFile(file));
    // The ending keeps its dot, so tga_24_rle.tga yields half.tga and header.tga.
    const std::string ext = std::string(file).substr(std::string(file).rfind('.'));
    cases.push_back({"half" + ext, good.substr(0, good.size() / 2)});
    // Ten bytes are fewer than the fixed header of an SGI, TGA, BMP or PSD file, so the cut falls
    // inside it.
    cases.push_back({"header" + ext, good.substr(0, 10)});
  }
  // The picture's sizes follow 69 bytes of other fields, so 60 bytes end before width and height.
  cases.push_back({"half.mip", SmallMip().substr(0, 60)});
  cases.push_back({"empty.tga", ""});
  cases.push_back({"text.jpg", "not a jpeg at all"});
  // Valid TGA data under another ending is refused, as the name and not the content chooses the
  // decoder.
  cases.push_back({"photo.png", ReadBytes(DataFile("tga_32_top.tga"))});  // not decoded
  cases.push_back({"readme.txt", ReadBytes(DataFile("tga_32_top.tga"))});
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Other messages may come as well, so the count of this one is compared before and after.
    const int before = messages.Count("QImage ctor: can't load");
    QImage image(k.name.c_str(), Bytes8(k.bytes), Size(k.bytes));
    EXPECT_FALSE(image.IsRead());
    EXPECT_EQ(messages.Count("QImage ctor: can't load"), before + 1) << messages.All();
  }
  const std::string good = ReadBytes(DataFile("tga_32_top.tga"));
  for (int size : {-1, -100}) {
    QImage image("neg.tga", Bytes8(good), size);
    EXPECT_FALSE(image.IsRead()) << size;
  }
  // Without a name there is no ending to choose a decoder by, so good data is refused as well.
  QImage unnamed(nullptr, Bytes8(good), Size(good));
  EXPECT_FALSE(unnamed.IsRead());
  EXPECT_EQ(messages.Count("QImage ctor: can't load '(null)'"), 1);
}

// Reading an image, from a file or from memory, and dropping it gives back
// every allocation: the memory report's count is the same after the read.
TEST(QImageMemoryTest, ReadsGiveBackEveryAllocation) {
  TempDir dir;
  ImageMessages messages;
  WriteBytes("small.mip", SmallMip());
  // A cut file and, in the list below, one that was never written put the failing paths through
  // the same count.
  WriteBytes("cut.bmp", ReadBytes(DataFile("bmp_8.bmp")).substr(0, 60));
  const std::vector<std::string> files = {DataFile("sgi_rgba_rle.rgb"),
                                          DataFile("tga_32_rle.tga"),
                                          DataFile("bmp_8.bmp"),
                                          DataFile("jpg_rgb.jpg"),
                                          DataFile("psd_rle.psd"),
                                          "small.mip",
                                          "cut.bmp",
                                          "missing.tga"};
  for (const std::string& path : files) {
    const std::string bytes = ReadBytes(path);
    // Both images are destroyed when the lambda returns, so what is still counted afterwards was
    // not given back.
    auto cycle = [&] {
      QImage fromFile(path.c_str());
      const std::string member = "member" + path.substr(path.rfind('.'));
      QImage fromMemory(member.c_str(), Bytes8(bytes), Size(bytes));
    };
    // A first run lets one-time allocations happen before the count is taken; otherwise they would
    // look like losses of the second.
    cycle();
    const int before = QGetAllocationCount();
    cycle();
    EXPECT_EQ(QGetAllocationCount(), before) << path;
  }
}
