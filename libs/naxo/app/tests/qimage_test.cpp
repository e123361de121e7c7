// QImage: the readers, checked against files written by ImageMagick and
// netpbm (tests/data, remade by make_fixtures.sh) and against files built by
// hand from each format's layout; damaged files must fail cleanly.
#include "naxo/app/qimage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "imagetestutil.h"
#include "naxo/app/qpsd.h"
#include "testsupport/filesizelimit.h"
#include "testsupport/tempdir.h"

namespace {

// Feeds image files to QImage and checks the pixels, sizes and messages that come out. Good files
// come from the fixture folder and are compared through ExpectPicture, which asks Expected how a
// reference pixel should look after that reader. Hand-made files are built as byte strings,
// written and read by ReadMade, and broken on purpose in the tests for damaged files. An
// ImageMessages object has to be alive before the read whose messages a test counts. Tests that
// write files open a TempDir first, because they use bare file names.
enum Expect {
  EXACT,        // R, G, B, A as the reference
  OPAQUE,       // R, G, B, 255
  GREY_RED,     // grey in red, 255 in green, blue and alpha (SGI with one channel)
  GREY_ALPHA,   // R = G = B = A = grey
  PSD_BLENDED,  // one layer over transparent black
};

// Gives the four channel values a reader should produce for one reference pixel. PSD_BLENDED
// weights alpha by itself, just like the colours, and the divisions round down: (200, 100, 50,
// 128) becomes (100, 50, 25, 64).
std::vector<int> Expected(const std::uint8_t* ref, Expect how) {
  const int r = ref[0], g = ref[1], b = ref[2], a = ref[3];
  switch (how) {
    case EXACT:
      return {r, g, b, a};
    case OPAQUE:
      return {r, g, b, 255};
    case GREY_RED:
      return {r, 255, 255, 255};
    case GREY_ALPHA:
      return {r, r, r, r};
    case PSD_BLENDED:
      return {r * a / 255, g * a / 255, b * a / 255, a * a / 255};
  }
  // Reached only by a value outside the enum; the empty vector then matches no pixel.
  return {};
}

// Compares just the area the reference covers, shifted by atX and atY, so callers check the image
// size themselves. ASSERT_EQ leaves this helper at the first wrong pixel, which keeps a bad
// picture to one failure, but the calling test carries on.
void ExpectPicture(const QImage& image, const RefPicture& ref, Expect how, int atX = 0,
                   int atY = 0) {
  for (int y = 0; y < ref.height; y++)
    for (int x = 0; x < ref.width; x++)
      ASSERT_EQ(PixelAt(image, atX + x, atY + y), Expected(ref.At(x, y), how))
          << image.GetName() << " pixel " << x << "," << y;
}

// The shell returns 0 only if the program exists and runs, so tests can skip or replace the steps
// that need it.
bool HaveImageMagick() {
  return std::system("/usr/bin/convert -version >/dev/null 2>&1") == 0;
}

// Makes a file of the bytes in the test's folder and reads it.
std::unique_ptr<QImage> ReadMade(const std::string& name, const std::string& bytes) {
  // The constructor does the reading, so the file has to be complete before it runs. Calling again
  // with the same name replaces the earlier file.
  WriteBytes(name, bytes);
  return std::make_unique<QImage>(name.c_str());
}

}  // namespace

TEST(QImageTest, FormatIsChosenByTheNameInAnyCase) {
  // Only names are passed, so no file has to exist. "a.rgb.tga" and "x.png.bmp" show that the last
  // extension does not decide: the formats are looked for in a fixed order anywhere in the name.
  struct Case {
    const char* name;
    int format;
  };
  for (const Case& k : std::vector<Case>{{"scene.Tga", QImage::TGA},
                                         {"a.rgb.tga", QImage::SGI},
                                         {"cars/x.RGB", QImage::SGI},
                                         {"photo.jpg", QImage::JPEG},
                                         {"photo.JPEG", QImage::JPEG},
                                         {"skin.psd", QImage::PSD},
                                         {"font.mip", QImage::MIP},
                                         {"photo.png", QImage::PNG},
                                         {"old.bmp", QImage::BMP},
                                         {"x.png.bmp", QImage::PNG},
                                         {"readme.txt", QImage::UNKNOWN},
                                         {"", QImage::UNKNOWN}})
    EXPECT_EQ(QImage::GetFormat(k.name), k.format) << k.name;
}

TEST(QImageTest, FixturesFromOutsideToolsDecodeToTheirPixels) {
  ImageMessages messages;
  struct Case {
    const char* file;
    const char* ref;
    Expect how;
    // Checked only when true; false makes no claim about the byte order.
    bool swapped = false;
  };
  const std::vector<Case> cases = {
      {"sgi_rgba_verbatim.rgb", "ref.pam", EXACT, true},
      {"sgi_rgba_rle.rgb", "runs.pam", EXACT, true},
      {"sgi_rgb_verbatim.rgb", "ref.pam", OPAQUE, true},
      {"sgi_grey_rle.rgb", "ref.pgm", GREY_RED, true},
      {"tga_32_top.tga", "ref.pam", EXACT},
      {"tga_32_bottom.tga", "ref.pam", EXACT},
      {"tga_32_rle.tga", "runs.pam", EXACT},
      {"tga_24_rle.tga", "runs.pam", OPAQUE},
      {"tga_grey.tga", "ref.pgm", GREY_ALPHA},
      {"bmp_24.bmp", "ref.pam", OPAQUE},
      {"bmp_24_w3.bmp", "ref.pam", OPAQUE},  // the top-left 3 x 2
      {"bmp_8.bmp", "grey.pgm", OPAQUE},
      {"jpg_rgb.jpg", "jpg_rgb.pam", EXACT},
      {"jpg_progressive.jpg", "jpg_progressive.pam", EXACT},
      {"jpg_grey.jpg", "jpg_grey.pgm", OPAQUE},
      {"psd_raw.psd", "ref.pam", PSD_BLENDED},
      {"psd_rle.psd", "runs.pam", PSD_BLENDED},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.file);
    QImage image(DataFile(k.file).c_str());
    ASSERT_TRUE(image.IsRead()) << messages.All();
    RefPicture ref = LoadRef(DataFile(k.ref));
    // This file is smaller than its reference, so the general size checks below would fail on it.
    // Its rows are 3 * 3 = 9 bytes of pixels padded to 12, as BMP rows fill up to a multiple of
    // four; a reader that forgot the padding would get the second row wrong.
    if (std::string(k.file) == "bmp_24_w3.bmp") {
      ASSERT_EQ(image.GetWidth(), 3);
      ASSERT_EQ(image.GetHeight(), 2);
      for (int y = 0; y < 2; y++)
        for (int x = 0; x < 3; x++)
          EXPECT_EQ(PixelAt(image, x, y), Expected(ref.At(x, y), OPAQUE)) << x << "," << y;
      continue;
    }
    ASSERT_EQ(image.GetWidth(), ref.width);
    ASSERT_EQ(image.GetHeight(), ref.height);
    // Every source, grey ones included, is widened to four bytes per pixel with no padding between
    // rows.
    EXPECT_EQ(image.GetDepth(), 32);
    EXPECT_EQ(image.GetBufferSize(), ref.width * ref.height * 4);
    ExpectPicture(image, ref, k.how);
    if (k.swapped) {
      EXPECT_TRUE(image.WasSwapped());
    }
  }
  // One collector spans all the cases, so a successful read must not print even a warning.
  EXPECT_EQ(messages.Total(), 0) << messages.All();
}

TEST(QImageTest, PsdLayerAtAnOffsetAndCmykJpeg) {
  ImageMessages messages;
  QImage psd(DataFile("psd_offset.psd").c_str());
  ASSERT_TRUE(psd.IsRead());
  ASSERT_EQ(psd.GetWidth(), 6);
  ASSERT_EQ(psd.GetHeight(), 5);
  RefPicture ref = LoadRef(DataFile("ref.pam"));
  // The layer starts at column 1, row 2 of the document. The loop below then checks that the strip
  // to its left and above it stayed transparent black.
  ExpectPicture(psd, ref, PSD_BLENDED, 1, 2);
  for (int y = 0; y < 5; y++)
    for (int x = 0; x < 6; x++)
      if (x < 1 || y < 2) {
        EXPECT_EQ(PixelAt(psd, x, y), (std::vector<int>{0, 0, 0, 0}));
      }

  // Four components: the first three become R, G, B and alpha is 255.
  QImage cmyk(DataFile("jpg_cmyk.jpg").c_str());
  ASSERT_TRUE(cmyk.IsRead());
  EXPECT_EQ(cmyk.GetWidth(), 5);
  EXPECT_FALSE(cmyk.HasAlpha());
  EXPECT_EQ(messages.Total(), 0) << messages.All();
}

TEST(QImageTest, NamesPickTheReader) {
  TempDir dir;
  ImageMessages messages;
  const std::string tga = ReadBytes(DataFile("tga_32_top.tga"));
  const std::string sgi = ReadBytes(DataFile("sgi_rgb_verbatim.rgb"));
  auto scene = ReadMade("scene.Tga", tga);
  EXPECT_TRUE(scene->IsRead());
  EXPECT_EQ(scene->GetWidth(), 5);
  // Both extensions occur in the name and the bytes are SGI, so the read succeeds only if the SGI
  // reader was picked.
  auto both = ReadMade("a.rgb.tga", sgi);  // ".RGB" is looked for first
  EXPECT_TRUE(both->IsRead());
  // The file has three channels, so the alpha has to be filled in by the reader.
  EXPECT_EQ(PixelAt(*both, 0, 0)[3], 255);
  auto wrong = ReadMade("b.tga", sgi);  // an SGI file is no TGA
  EXPECT_FALSE(wrong->IsRead());

  // PNG is recognised but not decoded: a failure with no pixels, so that
  // callers show their placeholder.
  if (HaveImageMagick()) {
    ASSERT_EQ(std::system("/usr/bin/convert -size 4x4 xc:red photo.png"), 0);
  } else {
    // The eight signature bytes of a PNG are enough here, since no pixels are expected.
    WriteBytes("photo.png", "\x89PNG\r\n\x1a\n");
  }
  QImage png("photo.png");
  EXPECT_FALSE(png.IsRead());
  EXPECT_EQ(png.GetWidth(), 0);
  EXPECT_EQ(png.GetBuffer(), nullptr);
  EXPECT_EQ(messages.Count("QImage ctor: can't load 'photo.png'"), 1);

  QImage missing("nothing.tga");
  EXPECT_FALSE(missing.IsRead());
  QImage unknown("notes.txt");
  EXPECT_FALSE(unknown.IsRead());
  // The four are b.tga, photo.png, nothing.tga and notes.txt. The shorter text matches whatever
  // name follows it.
  EXPECT_EQ(messages.Count("QImage ctor: can't load"), 4);

  // Constructed after the count above, because this name cannot be loaded either and would add to
  // it. SetPixels must still work on an image whose load failed: 2 x 1 pixels of 32 bits use all 8
  // bytes, and the second pixel starts at byte 4.
  QImage copy("unused.png");
  const std::uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_TRUE(copy.SetPixels(bytes, 2, 1, 32));
  EXPECT_EQ(PixelAt(copy, 1, 0), (std::vector<int>{5, 6, 7, 8}));
}

TEST(QImageTest, WrittenFilesReadBack) {
  TempDir dir;
  ImageMessages messages;
  RefPicture ref = LoadRef(DataFile("ref.pam"));
  QBitMap b(32, ref.width, ref.height);
  // QBitMap keeps its bottom row first while the reference has its top row first, so row y goes to
  // height - 1 - y. Without the flip the files would come out upside down.
  for (int y = 0; y < ref.height; y++)
    for (int x = 0; x < ref.width; x++)
      for (int c = 0; c < 4; c++)
        b.GetPixelAddress(x, ref.height - 1 - y)[c] = ref.At(x, y)[c];

  ASSERT_TRUE(b.Write("own.rgb", QBitMap::FORMAT_RGB));
  // 0xDA 0x01 is 474, the SGI magic number, with its low byte first. That is why WasSwapped is
  // false below but true for the fixtures.
  EXPECT_EQ(ReadBytes("own.rgb").substr(0, 2), "\xDA\x01");
  QImage rgb("own.rgb");
  ASSERT_TRUE(rgb.IsRead());
  EXPECT_FALSE(rgb.WasSwapped());
  ExpectPicture(rgb, ref, EXACT);

  ASSERT_TRUE(b.Write("own.tga", QBitMap::FORMAT_TGA));
  QImage tga("own.tga");
  ExpectPicture(tga, ref, EXACT);
  ASSERT_TRUE(b.Write("grey.tga", QBitMap::FORMAT_TGA_GREY));
  QImage grey("grey.tga");
  // The grey written is the red channel of the bitmap, not a mix of the three colours, and it
  // comes back in all four channels.
  ExpectPicture(grey, ref, GREY_ALPHA);

  // JPEG loses detail: a smooth picture must come back close to what was
  // written, right way up.
  QBitMap smooth(32, 16, 8);
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 16; x++) {
      std::uint8_t* p = smooth.GetPixelAddress(x, 7 - y);
      // Red climbs to 15 * 4 = 60 and green to 7 * 4 = 28, so a picture that came back mirrored or
      // upside down would miss the tolerance of 5 used below.
      p[0] = static_cast<std::uint8_t>(x * 4);
      p[1] = static_cast<std::uint8_t>(y * 4);
      p[2] = 128;
      // JPEG stores no alpha, so this 10 must be lost and read back as 255.
      p[3] = 10;
    }
  ASSERT_TRUE(smooth.Write("own.jpg", QBitMap::FORMAT_JPG, 100));
  QImage jpg("own.jpg");
  ASSERT_TRUE(jpg.IsRead());
  ASSERT_EQ(jpg.GetWidth(), 16);
  for (int y = 0; y < 8; y++)
    for (int x = 0; x < 16; x++) {
      const std::vector<int> got = PixelAt(jpg, x, y);
      EXPECT_NEAR(got[0], x * 4, 5) << x << "," << y;
      EXPECT_NEAR(got[1], y * 4, 5) << x << "," << y;
      EXPECT_NEAR(got[2], 128, 5) << x << "," << y;
      EXPECT_EQ(got[3], 255);
    }

  // GTEST_SKIP leaves the test here; the checks above have already run and still count.
  if (!HaveImageMagick()) GTEST_SKIP() << "no ImageMagick to read our files back";
  // The option applies the row order recorded in the file, so the converted picture has its top
  // row first like the reference.
  ASSERT_EQ(std::system("/usr/bin/convert own.tga -auto-orient im_tga.pam"), 0);
  ExpectPicture(tga, LoadRef("im_tga.pam"), EXACT);
  ASSERT_EQ(std::system("/usr/bin/convert grey.tga -auto-orient -colorspace Gray im_grey.pgm"), 0);
  RefPicture imGrey = LoadRef("im_grey.pgm");
  for (int y = 0; y < ref.height; y++)
    for (int x = 0; x < ref.width; x++)
      EXPECT_EQ(imGrey.At(x, y)[0], ref.At(x, y)[0]);
  ASSERT_EQ(std::system("/usr/bin/convert own.jpg -alpha opaque -type TrueColorAlpha im_jpg.pam"),
            0);
  // Both programs decode the same file, so the loss from compression is equal on both sides and
  // the pixels must match exactly.
  ExpectPicture(jpg, LoadRef("im_jpg.pam"), EXACT);
  ASSERT_EQ(std::system("/usr/bin/identify -format '%w %h %[colorspace]' own.jpg > id.txt"), 0);
  EXPECT_EQ(ReadBytes("id.txt"), "16 8 sRGB");
}

TEST(QImageTest, MipBuiltFromTheLayout) {
  TempDir dir;
  ImageMessages messages;
  // Palette block: 8 bytes, the entry size 64, 16 entries of B, G, R, A.
  auto palette = [](int cmapSize, int shift) {
    // Entry i holds i, 2i, 3i in the order B, G, R, so entry 1 is stored as 1, 2, 3, 254 and must
    // be read as 3, 2, 1, 254. The shift moves the colours but not alpha, which lets a test tell
    // which of two palettes was used.
    Bytes p;
    p.Zeros(8).LE32(static_cast<std::uint32_t>(cmapSize));
    for (int i = 0; i < 16; i++)
      p.U8(i + shift).U8(i * 2 + shift).U8(i * 3 + shift).U8(255 - i);
    return p.Str();
  };
  auto mip = [&](int kindA, int pixelType, int w, int h, int bytesPerRow, const std::string& pixels,
                 int cmapSize = 64) {
    // kindA 0 or 1 puts a palette with shift 0 near the front, and pixelType 2 puts one with shift
    // 100 after the sizes. Other values leave the palette out, so the two arguments together give
    // a file none, one or both. A cmapSize other than 64 changes only the stated size, not the 64
    // bytes that follow it.
    Bytes f;
    f.Text("PIM ").Zeros(8);
    f.Zeros(12).U8(static_cast<unsigned>(kindA));
    f.Zeros(19);
    if (kindA == 0 || kindA == 1) f.Text(palette(cmapSize, 0));
    f.Zeros(12);
    f.Zeros(12).U8(static_cast<unsigned>(pixelType));
    f.LE32(static_cast<std::uint32_t>(w)).LE32(static_cast<std::uint32_t>(h));
    f.LE32(static_cast<std::uint32_t>(bytesPerRow));
    f.Zeros(3);
    if (pixelType == 2) f.Text(palette(cmapSize, 100));
    f.Zeros(12);
    f.Text(pixels);
    return f.Str();
  };
  // 3 x 2, high nibble first, (3 + 1) / 2 bytes per row, first row on top;
  // the stated bytes per row (4) only sizes the data.
  const std::string pixels("\x12\x30\x45\x60\0\0\0\0", 8);
  // Row 0 is 12 30, giving indices 1, 2, 3 and an unused nibble; row 1 is 45 60, giving 4, 5, 6.
  // The stated 4 bytes per row ask for 4 * 2 = 8 bytes, which the trailing zeros supply. If rows
  // were stepped by 4, row 1 would read as zeros.
  auto first = ReadMade("a.mip", mip(0, 0, 3, 2, 4, pixels));
  ASSERT_TRUE(first->IsRead()) << messages.All();
  auto entry = [](int i, int shift) {
    return std::vector<int>{i * 3 + shift, i * 2 + shift, i + shift, 255 - i};
  };
  EXPECT_EQ(PixelAt(*first, 0, 0), entry(1, 0));
  EXPECT_EQ(PixelAt(*first, 1, 0), entry(2, 0));
  EXPECT_EQ(PixelAt(*first, 2, 0), entry(3, 0));
  EXPECT_EQ(PixelAt(*first, 0, 1), entry(4, 0));
  EXPECT_EQ(PixelAt(*first, 1, 1), entry(5, 0));
  EXPECT_EQ(PixelAt(*first, 2, 1), entry(6, 0));

  auto second = ReadMade("b.mip", mip(7, 2, 3, 2, 2, pixels));  // palette in piece 9
  ASSERT_TRUE(second->IsRead()) << messages.All();
  EXPECT_EQ(PixelAt(*second, 1, 1), entry(5, 100));
  auto both = ReadMade("c.mip", mip(1, 2, 3, 2, 2, pixels));  // the later palette wins
  EXPECT_EQ(PixelAt(*both, 0, 0), entry(1, 100));
  auto none = ReadMade("d.mip", mip(5, 1, 3, 2, 2, pixels));  // no palette: a grey ramp
  ASSERT_TRUE(none->IsRead());
  // The ramp spreads 16 indices over 0 to 255 in steps of 17, so index 1 is 17.
  EXPECT_EQ(PixelAt(*none, 0, 0), (std::vector<int>{17, 17, 17, 255}));

  struct Bad {
    std::string bytes;
    const char* message;
  };
  const std::string good = mip(0, 0, 3, 2, 2, pixels);
  // Each case breaks one thing in the good file. Five rows of 2 bytes need 10 of the 8 present,
  // and 1 byte per row holds two pixels where three are needed. The cut at 40 bytes ends before
  // the palette, which starts at byte 44.
  for (const Bad& k : std::vector<Bad>{
           {"PIX " + good.substr(4), "MIP image doesn't have correct header"},
           {mip(0, 0, 3, 2, 2, pixels, 48), "MIP with CMAP size!=64; unexpected"},
           {mip(0, 3, 3, 2, 2, pixels), "MIP type 3 not yet supported"},
           {mip(0, 0, 3, 5, 2, pixels), "MIP out of memory while loading pixel data"},  // rows cut
           {mip(0, 0, 3, 2, 1, pixels), "damaged file"},   // rows narrower than the width
           {mip(0, 0, -3, 2, 2, pixels), "damaged file"},  // negative width
           {mip(0, 0, 0x7FFFFFFF, 1, 0x7FFFFFFF, pixels),
            "MIP out of memory while loading pixel data"},
           {good.substr(0, 40), "damaged file"}}) {
    // A fresh collector per case, so the count of 1 belongs to this file alone.
    ImageMessages local;
    auto image = ReadMade("bad.mip", k.bytes);
    EXPECT_FALSE(image->IsRead()) << k.message;
    EXPECT_EQ(local.Count(k.message), 1) << local.All();
  }
}

namespace {

// One colour plane of a layer: id 0, 1, 2 are red, green and blue, and -1 is transparency. With
// compression 1 the data must begin with a two-byte length for each row.
struct PsdChannel {
  int id;
  std::string data;  // a plane of rows * columns bytes, or PackBits rows
  int compression = 0;
};
// bottom and right lie just outside the layer, so {0, 0, 2, 2} is 2 x 2 and a raw plane needs 4
// bytes. Bit value 2 in flags hides the layer. Only a maskSize of 20 is followed by a mask body;
// any other size is stated without its bytes.
struct PsdLayer {
  int top, left, bottom, right;
  int flags;
  std::vector<PsdChannel> channels;
  std::uint32_t maskSize = 0;
};

// A layered 8-bit RGB document with its merged picture (raw, all zero).
std::string MakePsd(int w, int h, const std::vector<PsdLayer>& layers, int version = 1,
                    int depth = 8, int mode = 3, int count = -1) {
  // Collected separately because the format lists the records of all layers first and the pixel
  // planes of all layers after them, in the same order.
  Bytes records;
  Bytes planes;
  for (const PsdLayer& l : layers) {
    records.BE32(static_cast<std::uint32_t>(l.top)).BE32(static_cast<std::uint32_t>(l.left));
    records.BE32(static_cast<std::uint32_t>(l.bottom)).BE32(static_cast<std::uint32_t>(l.right));
    records.BE16(static_cast<unsigned>(l.channels.size()));
    for (const PsdChannel& c : l.channels) {
      // The mask turns -1 into 0xFFFF, the 16-bit form of the transparency id.
      records.BE16(static_cast<unsigned>(c.id) & 0xFFFF);
      // The stated length includes the two bytes of the compression code, so a 4-byte plane is
      // recorded as 6.
      records.BE32(static_cast<std::uint32_t>(2 + c.data.size()));
      planes.BE16(static_cast<unsigned>(c.compression)).Text(c.data);
    }
    records.Text("8BIMnorm").U8(255).U8(0).U8(static_cast<unsigned>(l.flags)).U8(0);
    Bytes extra;
    extra.BE32(l.maskSize);
    if (l.maskSize == 20) extra.Zeros(20);
    extra.BE32(0);            // blending ranges
    // The length byte and three letters make exactly 4 bytes, so no padding has to be written.
    extra.U8(3).Text("abc");  // name, padded to 4 bytes with its length
    records.BE32(static_cast<std::uint32_t>(extra.Size())).Text(extra.Str());
  }
  Bytes info;
  // A count of 0 or more overrides the real number of layers, which lets a test promise records
  // that are not there.
  info.BE16(static_cast<unsigned>(count >= 0 ? count : static_cast<int>(layers.size())));
  info.Text(records.Str()).Text(planes.Str());
  // The layer block has to have an even length, and its stated size includes this byte.
  if (info.Size() % 2) info.U8(0);
  Bytes f;
  f.Text("8BPS").BE16(static_cast<unsigned>(version)).Zeros(6).BE16(3);
  f.BE32(static_cast<std::uint32_t>(h)).BE32(static_cast<std::uint32_t>(w));
  f.BE16(static_cast<unsigned>(depth)).BE16(static_cast<unsigned>(mode));
  f.BE32(0).BE32(0);
  if (layers.empty() && count < 0) {
    f.BE32(0);
  } else {
    // The section length covers the block's own 4-byte length, the block, and the 4-byte zero
    // length of the global mask after it.
    f.BE32(static_cast<std::uint32_t>(4 + info.Size() + 4));
    f.BE32(static_cast<std::uint32_t>(info.Size())).Text(info.Str()).BE32(0);
  }
  f.BE16(0).Zeros(static_cast<size_t>(3) * w * h);
  return f.Str();
}

// The cast keeps the low eight bits, so 255 becomes the byte 0xFF whether char is signed or not.
std::string Plane(int n, int v) {
  return std::string(static_cast<size_t>(n), static_cast<char>(v));
}

}  // namespace

TEST(QImageTest, PsdBuiltFromTheLayout) {
  TempDir dir;
  ImageMessages messages;
  // A 2 x 2 red layer at (0, 0), a hidden blue one over all of it, and a
  // green one with half transparency whose transparency plane comes first.
  const std::vector<PsdLayer> layers = {
      {0,
       0,
       2,
       2,
       0,
       {{0, Plane(4, 255)}, {1, Plane(4, 0)}, {2, Plane(4, 0)}, {-1, Plane(4, 255)}}},
      {0, 0, 3, 3, 2, {{2, Plane(9, 255)}, {-1, Plane(9, 255)}}},
      {1, 1, 2, 3, 0, {{-1, Plane(2, 128)}, {1, Plane(2, 255)}}},
  };
  auto image = ReadMade("layers.psd", MakePsd(3, 3, layers));
  ASSERT_TRUE(image->IsRead()) << messages.All();
  EXPECT_EQ(PixelAt(*image, 0, 0), (std::vector<int>{255, 0, 0, 255}));
  EXPECT_EQ(PixelAt(*image, 2, 2), (std::vector<int>{0, 0, 0, 0}));  // only the hidden layer
  // Green at 128 over opaque red at (1, 1), over nothing at (2, 1).
  EXPECT_EQ(PixelAt(*image, 1, 1), (std::vector<int>{255, 128, 0, (255 * 127 + 128 * 128) / 255}));
  // The green layer has no red or blue plane, so those channels keep what was below: red stays 255
  // at (1, 1) and 0 here. Alpha is blended like a colour, giving 48769 / 255 = 191 at (1, 1) and
  // 64 here.
  EXPECT_EQ(PixelAt(*image, 2, 1), (std::vector<int>{0, 128, 0, 128 * 128 / 255}));

  // Read directly, the file still shows its hidden layer; hiding affects only the blending.
  QPSD psd("layers.psd");
  ASSERT_TRUE(psd.IsLoaded());
  EXPECT_EQ(psd.GetLayerCount(), 3);
  EXPECT_TRUE(psd.GetLayer(1).IsHidden());
  EXPECT_STREQ(psd.GetLayer(0).name, "abc");
  // The caller owns the bitmap that CreateBitMap returns, so it goes straight into a unique_ptr.
  std::unique_ptr<QBitMap> made(psd.CreateBitMap());
  EXPECT_EQ(made->GetWidth(), 3);
  EXPECT_EQ(made->GetDepth(), 32);

  // No layers at all: a transparent black picture of the document's size.
  auto flat = ReadMade("flat.psd", MakePsd(4, 2, {}));
  ASSERT_TRUE(flat->IsRead());
  EXPECT_EQ(flat->GetWidth(), 4);
  EXPECT_EQ(flat->GetHeight(), 2);
  for (int i = 0; i < flat->GetBufferSize(); i++)
    EXPECT_EQ(flat->GetBuffer()[i], 0);

  // PackBits: a literal run, a repeat cut at the row's end, the no-op 128.
  const std::string packed = std::string("\x00\x05\x00\x02", 4) +      // row byte counts
                             std::string("\x00\x07\x80\xFE\x09", 5) +  // 7, then 9 9 (of 3)
                             std::string("\xFE\x05", 2);               // 5 5 5
  // Byte 0xFE means 257 - 254 = 3 copies. In the first row one column is already filled, so the
  // third 9 must be dropped and not spill into the next row. The transparency plane is
  // uncompressed and all 255, so the values pass through the blend unchanged.
  auto rle = ReadMade("rle.psd",
                      MakePsd(3, 2, {{0, 0, 2, 3, 0, {{0, packed, 1}, {-1, Plane(6, 255), 0}}}}));
  ASSERT_TRUE(rle->IsRead()) << messages.All();
  EXPECT_EQ(PixelAt(*rle, 0, 0)[0], 7);
  EXPECT_EQ(PixelAt(*rle, 2, 0)[0], 9);
  EXPECT_EQ(PixelAt(*rle, 0, 1)[0], 5);
  EXPECT_EQ(PixelAt(*rle, 2, 1)[0], 5);
}

TEST(QImageTest, DamagedPsdFails) {
  TempDir dir;
  const PsdLayer one = {0, 0, 1, 1, 0, {{0, Plane(1, 9)}}};
  std::string badSig = MakePsd(1, 1, {one});
  badSig[3] = 'X';
  // One more than the 50 layers allowed; the 25 channels below are likewise one over their limit.
  std::vector<PsdLayer> many(51, one);
  PsdLayer wide = one;
  wide.channels.assign(25, {0, Plane(1, 1)});
  PsdLayer masked = one;
  masked.maskSize = 36;
  // The rectangle claims 900 million pixels while the plane holds a single byte.
  PsdLayer huge = {0, 0, 30000, 30000, 0, {{0, Plane(1, 1)}}};
  struct Bad {
    std::string bytes;
    const char* message;
  };
  for (const Bad& k :
       std::vector<Bad>{{badSig, "Not a PSD file"},
                        {MakePsd(1, 1, {one}, 2), "PSD version not 1"},
                        {MakePsd(1, 1, {one}, 1, 16), "PSD has no 8-bit/channel (depth)"},
                        {MakePsd(1, 1, {one}, 1, 8, 1), "PSD not RGB"},
                        {MakePsd(1, 1, many), "PSD has 51 layers (max 50)"},
                        {MakePsd(1, 1, {wide}), "has 25 channels (max 24)"},
                        {MakePsd(1, 1, {masked}), "Unsupported layer mask size (36)"},
                        {MakePsd(1, 1, {huge}), "PSD is truncated"},
                        {MakePsd(1, 1, {one}, 1, 8, 3, 2), "PSD is truncated"},
                        {"8BPS", "Not a PSD file"}}) {
    ImageMessages messages;
    auto image = ReadMade("bad.psd", k.bytes);
    EXPECT_FALSE(image->IsRead()) << k.message;
    EXPECT_EQ(messages.Count(k.message), 1) << messages.All();
    // Each failure gives two messages: the PSD reader's reason, then the one from QImage naming
    // the file.
    EXPECT_EQ(messages.Count("QImage: can't read PSD 'bad.psd'"), 1);
  }
  // A document claiming 30000 x 30000 pixels without the merged picture to
  // show for it.
  std::string claim = MakePsd(1, 1, {});
  // Height is stored in bytes 14 to 17 and width in 18 to 21, high byte first, so 0x75 0x30 in the
  // low halves gives 30000. The file ends with a two-byte compression code and three plane bytes,
  // which makes size() - 4 the low byte of that code in the two variants below.
  claim[16] = claim[20] = 0x75;
  claim[17] = claim[21] = 0x30;
  ImageMessages messages;
  EXPECT_FALSE(ReadMade("claim.psd", claim)->IsRead());
  // The same with a zip-compressed merged picture of 3 bytes (found by
  // fuzzing): deflate cannot pack that much into so little.
  claim[claim.size() - 4] = 2;
  EXPECT_FALSE(ReadMade("claimzip.psd", claim)->IsRead());
  claim[claim.size() - 4] = 9;  // no such compression
  EXPECT_FALSE(ReadMade("claimodd.psd", claim)->IsRead());
  EXPECT_EQ(messages.Count("PSD is truncated"), 3);

  // Every cut of a real file before the end of its layers fails cleanly.
  const std::string real = ReadBytes(DataFile("psd_rle.psd"));
  // Each byte goes through uint8_t first; a plain char of 0x80 or more could be negative and would
  // spoil the upper bits of the sum.
  auto be32 = [&](size_t at) {
    return (static_cast<size_t>(static_cast<std::uint8_t>(real[at])) << 24) |
           (static_cast<size_t>(static_cast<std::uint8_t>(real[at + 1])) << 16) |
           (static_cast<size_t>(static_cast<std::uint8_t>(real[at + 2])) << 8) |
           static_cast<std::uint8_t>(real[at + 3]);
  };
  // The header is 26 bytes long, and each of the three sections after it is a 4-byte length
  // followed by that many bytes, so each step lands on the next length field.
  size_t layersEnd = 26;
  layersEnd += 4 + be32(layersEnd);  // colour-mode data
  layersEnd += 4 + be32(layersEnd);  // image resources
  layersEnd += 4 + be32(layersEnd);  // layers and masks
  // Something has to follow the layers; otherwise the loop would not be cutting a complete layer
  // section.
  ASSERT_LT(layersEnd, real.size());
  for (size_t n = 0; n < layersEnd; n++) {
    auto image = ReadMade("cut.psd", real.substr(0, n));
    EXPECT_FALSE(image->IsRead()) << n;
  }
}

TEST(QImageTest, DamagedSgiTgaBmpFail) {
  TempDir dir;
  // A little-endian SGI header (the form our writer makes) of a given size.
  auto sgi = [](unsigned type, unsigned xsize, unsigned ysize, unsigned zsize) {
    // Six 16-bit fields take 12 bytes and zeros fill the header to 512. Type 1 is uncompressed
    // with one byte per channel; 0x101 is run-length coded.
    Bytes f;
    f.LE16(474).LE16(type).LE16(3).LE16(xsize).LE16(ysize).LE16(zsize).Zeros(512 - 12);
    return f;
  };
  Bytes rleFar = sgi(0x101, 2, 1, 1);
  // The one row's start offset lies far beyond the end of the file, and is -16 if taken as a
  // signed 32-bit number.
  rleFar.LE32(0xFFFFFFF0).LE32(4);
  Bytes rleUnended = sgi(0x101, 2, 1, 1);
  // One row of one channel needs a 4-byte start and a 4-byte length, so its data begins at 512 + 8
  // = 520. Four bytes are promised and one is there.
  rleUnended.LE32(520).LE32(4).U8(0x81);  // a copy of one byte with no byte after it
  Bytes tgaHeader;
  auto tga = [](unsigned cmap, unsigned type, unsigned w, unsigned h, unsigned depth) {
    // The fields add up to the 18-byte TGA header, with no id text, so pixels can be appended
    // directly.
    Bytes f;
    f.U8(0).U8(cmap).U8(type).Zeros(9).LE16(w).LE16(h).U8(depth).U8(0);
    return f;
  };
  const std::string bmp24 = ReadBytes(DataFile("bmp_24.bmp"));
  std::string bmpNegative = bmp24;
  // Bytes 22 to 25 hold the height, low byte first; setting the top one to 0xFF makes it negative.
  bmpNegative[22 + 3] = static_cast<char>(0xFF);
  std::string bmpHuge = bmp24;
  bmpHuge[18 + 3] = 0x10;  // 268435461 pixels wide
  // Rows of 6 GB each, 2^31 - 1 of them: more bytes than 64 bits count.
  std::string bmpVast = bmp24;
  for (int at : {18, 22}) {
    bmpVast[at] = bmpVast[at + 1] = bmpVast[at + 2] = static_cast<char>(0xFF);
    bmpVast[at + 3] = 0x7F;
  }
  std::string bmpFarData = bmp24;
  // Bytes 10 to 13 say where the pixels start, so this moves the start to more than 1.8 billion
  // bytes into a tiny file.
  bmpFarData[10 + 3] = 0x70;
  const std::string tgaRle = ReadBytes(DataFile("tga_24_rle.tga"));
  const std::string sgiRle = ReadBytes(DataFile("sgi_rgba_rle.rgb"));

  struct Bad {
    const char* name;
    std::string bytes;
    const char* message;  // "" when the reader gives none of its own
  };
  // wide.rgb carries all its 4 * 4097 bytes, so it can only fail for its width, not for being cut.
  // tables.rgb would need 1000 * 4 * 8 = 32000 bytes of row tables and has none. cut.tga is one
  // byte short of 2 * 2 * 4 = 16. tall.tga has one packet for one pixel but claims 65535 rows.
  const std::vector<Bad> cases = {
      {"short.rgb", "\x01\xDA", "damaged file (header)"},
      {"wide.rgb", sgi(1, 4097, 1, 4).Str() + std::string(4 * 4097, 'x'), ""},
      {"empty.rgb", sgi(1, 0, 1, 4).Str(), "damaged file (empty image)"},
      {"nochannels.rgb", sgi(1, 4096, 65535, 0).Str(), "damaged file (empty image)"},
      {"cut.rgb", ReadBytes(DataFile("sgi_rgba_verbatim.rgb")).substr(0, 560),
       "damaged file (truncated)"},
      {"tables.rgb", sgi(0x101, 2, 1000, 4).Str(), "QImage::Read: No mem for row info\n"},
      {"far.rgb", rleFar.Str(), "QImage::Read: can't read rle chunk\n"},
      {"unended.rgb", rleUnended.Str(), "QImage::Read: can't read rle chunk\n"},
      {"cutrle.rgb", sgiRle.substr(0, sgiRle.size() - 20), "QImage::Read: can't read rle chunk\n"},
      {"wide.tga", tga(0, 2, 4097, 1, 32).Str(),
       "QImage:ReadTGA(wide.tga); too wide (max width=4096)"},
      {"cmap.tga", tga(1, 2, 1, 1, 32).Str() + "xxxx", "colormap is not supported"},
      {"type1.tga", tga(0, 1, 1, 1, 8).Str() + "x", "no image loader for type 1, pixDepth 8"},
      {"depth16.tga", tga(0, 2, 1, 1, 16).Str() + "xx", "no image loader for type 2, pixDepth 16"},
      {"grey24.tga", tga(0, 3, 1, 1, 24).Str() + "xxx", "no image loader for type 3, pixDepth 24"},
      {"empty.tga", tga(0, 2, 0, 5, 32).Str(), "damaged file (empty image)"},
      {"cut.tga", tga(0, 2, 2, 2, 32).Str() + std::string(15, 'x'), "damaged file (truncated)"},
      {"cutrle.tga", tgaRle.substr(0, tgaRle.size() - 2), "damaged file (truncated)"},
      {"tall.tga", tga(0, 10, 1, 65535, 24).Str() + "\x80xyz", "damaged file (truncated)"},
      {"short.tga", "\0\0\2", "damaged file (header)"},
      {"bmp32.bmp", ReadBytes(DataFile("bmp_32.bmp")),
       "QImage:ReadBMP(bmp32.bmp); unsupported #bits (32) or compression (3)"},
      {"rle8.bmp", ReadBytes(DataFile("bmp_rle8.bmp")), "unsupported #bits (8) or compression (1)"},
      {"negative.bmp", bmpNegative, "QImage:ReadBMP(); (negative.bmp) out of memory"},
      {"huge.bmp", bmpHuge, "damaged file (truncated)"},
      {"vast.bmp", bmpVast, "damaged file (truncated)"},
      {"far.bmp", bmpFarData, "damaged file (truncated)"},
      {"cut.bmp", bmp24.substr(0, bmp24.size() - 5), "damaged file (truncated)"},
      {"short.bmp", "BM", "damaged file (header)"},
  };
  for (const Bad& k : cases) {
    ImageMessages messages;
    auto image = ReadMade(k.name, k.bytes);
    EXPECT_FALSE(image->IsRead()) << k.name;
    if (*k.message) {
      EXPECT_EQ(messages.Count(k.message), 1) << k.name << ": " << messages.All();
    }
    // The constructor always adds its own message to the reader's, so the total is 2, or 1 where
    // the reader stays silent.
    EXPECT_EQ(messages.Total(), *k.message ? 2 : 1) << k.name << ": " << messages.All();
  }
}

TEST(QImageTest, CorruptJpegFailsWithoutEndingTheProcess) {
  TempDir dir;
  const std::string good = ReadBytes(DataFile("jpg_rgb.jpg"));
  // Every cut: the data runs out before the picture is complete.
  for (size_t n = 0; n + 2 < good.size(); n++) {
    // At least three bytes are missing in each round. Cuts that lose only part of the two-byte end
    // marker are left out, since the picture data would be complete.
    ImageMessages messages;
    auto image = ReadMade("cut.jpg", good.substr(0, n));
    EXPECT_FALSE(image->IsRead()) << n;
    EXPECT_EQ(messages.Count("QImage ctor: can't load 'cut.jpg'"), 1);
  }
  ImageMessages messages;
  std::string garbage = good;
  // The first 200 bytes and the last two stay as they were, so the reader gets past the start of
  // the file before it meets the garbage.
  for (size_t i = 200; i < garbage.size() - 2; i++)
    garbage[i] = static_cast<char>(i * 7);
  auto scrambled = ReadMade("scrambled.jpg", garbage);  // may decode or fail; never abort
  std::string header = good;
  // The marker takes two bytes, the segment length two and the sample precision one, which puts
  // the two bytes of the height at +5 and +6.
  header[good.find("\xFF\xC0") + 5] = 0;  // height 0 in the frame header
  header[good.find("\xFF\xC0") + 6] = 0;
  auto zero = ReadMade("zero.jpg", header);
  EXPECT_FALSE(zero->IsRead());
  EXPECT_EQ(messages.Count("QImage:ReadJPG(zero.jpg); "), 1) << messages.All();
  auto text = ReadMade("text.jpg", "not a jpeg at all");
  EXPECT_FALSE(text->IsRead());
  EXPECT_EQ(messages.Count("QImage:ReadJPG(text.jpg); Not a JPEG file"), 1) << messages.All();
  // 144 bytes claiming 122 x 57090 pixels: a progressive file whose one scan
  // refines coefficients that no scan gave (found by fuzzing). Decoding it
  // would invent the whole picture.
  const std::string inventedHex =
      "ffd8ffe000104a46494600010100000100010000ffdb00430003026002001a02"
      "150c0f171816141812141514ffdb00430103040405040509050509140d0b0d14"
      "14141414141414141414141414141514141414141414141414141414141414ff"
      "ca001108df02007a030111000211010311f0ffda0008010100013f10f87b30ca"
      "be3737808d6b39d1122da5e97a1fffd9";
  // Two hex digits make one byte, so the 288 digits give 144 bytes.
  std::string invented;
  for (size_t i = 0; i + 1 < inventedHex.size(); i += 2)
    invented += static_cast<char>(std::stoi(inventedHex.substr(i, 2), nullptr, 16));
  EXPECT_FALSE(ReadMade("invented.jpg", invented)->IsRead());
  EXPECT_EQ(messages.Count("QImage:ReadJPG(invented.jpg); "), 1) << messages.All();
  QImage missing("missing.jpg");
  EXPECT_EQ(messages.Count("Can't open missing.jpg"), 1);
}

TEST(QImageTest, AFileThatCannotBeOpenedIsNamed) {
  TempDir dir;
  for (const char* name : {"missing.rgb", "missing.bmp", "missing.mip"}) {
    ImageMessages messages;
    QImage image(name);
    EXPECT_FALSE(image.IsRead());
    // The line break is part of the text searched for, so nothing may follow the name in the
    // message.
    EXPECT_EQ(messages.Count(std::string("Can't open ") + name + "\n"), 1) << messages.All();
    EXPECT_EQ(messages.Count(std::string("QImage ctor: can't load '") + name + "'"), 1);
  }
}

// Every image writer, cut by a file-size limit (the signal ending the writer, or the write
// failing): the picture that was there before stays whole.
TEST(QImageTest, WritersCutShortKeepTheOldPicture) {
  TempDir dir;
  QBitMap big(32, 512, 512);
  // Noise keeps the JPEG from shrinking below the 50000-byte limit, which would let the write
  // succeed. The multiplication wraps around, as unsigned arithmetic may, and the byte is taken
  // from bit 16 up because the lowest bits of such a generator repeat quickly.
  unsigned state = 7;
  for (int y = 0; y < 512; y++)
    for (int x = 0; x < 512; x++)
      for (int c = 0; c < 4; c++) {
        state = state * 1103515245u + 12345u;
        big.GetPixelAddress(x, y)[c] = static_cast<std::uint8_t>(state >> 16);
      }
  const std::string old = "an old picture";
  const struct {
    const char* name;
    int format;
  } writers[] = {{"old.rgb", QBitMap::FORMAT_RGB},
                 {"old.tga", QBitMap::FORMAT_TGA},
                 {"grey.tga", QBitMap::FORMAT_TGA_GREY},
                 {"old.jpg", QBitMap::FORMAT_JPG}};
  for (FileSizeCut cut : {FileSizeCut::SIGNAL_ENDS_PROCESS, FileSizeCut::WRITE_FAILS}) {
    for (const auto& w : writers) {
      // The old picture is put back before every run, so each writer and each kind of cut starts
      // from the same file.
      ASSERT_TRUE(TempDir::WriteFile(w.name, old));
      const int result =
          RunWithFileSizeLimit(50000, cut, [&] { return big.Write(w.name, w.format, 100); });
      // The result must show failure as well; an unchanged file alone would also fit a writer that
      // did nothing and reported success.
      EXPECT_NE(result, 0) << w.name;
      EXPECT_EQ(ReadBytes(w.name), old) << w.name;
    }
  }
}
