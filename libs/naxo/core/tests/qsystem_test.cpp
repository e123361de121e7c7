/*
 * Exercises the path, file, folder, number and process helpers of qsystem.h against real files and
 * fixed tables. A TempDir comes first in each case that touches the disk; relative names then
 * resolve inside it. Cases that expect a complaint also hold a Messages object, which swaps in
 * collecting handlers until it goes out of scope. The collected text is shared static state, so
 * two such objects must not overlap.
 */
#include "naxo/core/qsystem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "naxo/core/qdebug.h"
#include "naxo/core/qstring.h"
#include "testsupport/tempdir.h"

namespace {

// Collects what the message functions would print.
struct Messages {
  // The handler lambdas capture nothing and cannot reach an instance, so the text lands in static
  // storage. It outlives the object, which is why the constructor clears it.
  static inline std::vector<std::string> warns, errs, dbgs;
  QDbgHandler prevWarn, prevErr, prevDbg;
  Messages() {
    warns.clear();
    errs.clear();
    dbgs.clear();
    prevWarn = qwarn_set_handler([](const char* t) { warns.emplace_back(t); });
    prevErr = qerr_set_handler([](const char* t) { errs.emplace_back(t); });
    prevDbg = qdbg_set_handler([](const char* t) { dbgs.emplace_back(t); });
  }
  ~Messages() {
    qwarn_set_handler(prevWarn);
    qerr_set_handler(prevErr);
    qdbg_set_handler(prevDbg);
  }
};

// Calls mkdir at each slash and once more at the end: "data/Cars/Kart" makes data, data/Cars, then
// data/Cars/Kart. Results are ignored, so folders that already exist do no harm.
void MakeDirs(const std::string& path) {
  std::string part;
  for (size_t i = 0; i <= path.size(); i++) {
    if (i == path.size() || path[i] == '/') {
      if (!part.empty()) mkdir(part.c_str(), 0777);
    }
    if (i < path.size()) part += path[i];
  }
}

TEST(QExpandFilename, PlainNamesComeBackAsThemselves) {
  TempDir dir;
  const char* names[] = {"data/cars/car.ini", "x.ini", "", "http://host/x", ":odd"};
  // Comparing const char* with EXPECT_EQ compares addresses: a name that needs no change must come
  // back as the very pointer passed in, not as a copy.
  for (const char* n : names)
    EXPECT_EQ(QExpandFilename(n), n) << n;
  EXPECT_EQ(QExpandFilename(nullptr), nullptr);
  ASSERT_TRUE(TempDir::WriteFile("car.ini", "x"));
  const char* exact = "car.ini";
  EXPECT_EQ(QExpandFilename(exact), exact);
}

TEST(QExpandFilename, DriveLettersBackslashesAndCase) {
  TempDir dir;
  MakeDirs("data/Cars/Kart");
  ASSERT_TRUE(TempDir::WriteFile("data/Cars/Kart/Car.INI", "k"));
  struct Case {
    const char* in;
    const char* out;
  };
  // A drive prefix turns into data/dump/, and a folder named t right after it is dropped in either
  // case. Only the whole name counts, so c:/tracks/x keeps its folder. Other names take the
  // spelling found on disk, part by part, and parts that are not found stay as given.
  const Case cases[] = {
      {"C:/x.ini", "data/dump/x.ini"},
      {"c:\\t\\shot.tga", "data/dump/shot.tga"},
      {"C:/T/bc00001.tga", "data/dump/bc00001.tga"},
      {"c:/tracks/x", "data/dump/tracks/x"},
      {"data\\Cars\\Kart\\Car.INI", "data/Cars/Kart/Car.INI"},
      {"data/cars/kart/car.ini", "data/Cars/Kart/Car.INI"},
      {"DATA\\CARS\\KART\\CAR.INI", "data/Cars/Kart/Car.INI"},
      // A file about to be created keeps its own name in the found folder.
      {"data/cars/kart/new.txt", "data/Cars/Kart/new.txt"},
      {"data/cars/missing/new.txt", "data/Cars/missing/new.txt"},
      {"./data/cars/../Cars/kart/car.ini", "./data/Cars/../Cars/Kart/Car.INI"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(QExpandFilename(c.in), c.out) << c.in;

  // Absolute names resolve too.
  const std::string abs = dir.Path() + "/DATA/cars/KART/car.ini";
  EXPECT_EQ(std::string(QExpandFilename(abs.c_str())), dir.Path() + "/data/Cars/Kart/Car.INI");
  // The file functions open through the expansion.
  EXPECT_TRUE(QFileExists("Data\\Cars\\Kart\\CAR.ini"));
  EXPECT_EQ(QFileSize("data/cars/kart/car.ini"), 1);
}

TEST(QExpandFilename, SeveralCaseVariantsChooseTheSmallest) {
  TempDir dir;
  ASSERT_TRUE(TempDir::WriteFile("b.txt", "1"));
  ASSERT_TRUE(TempDir::WriteFile("B.txt", "2"));
  // Neither file matches b.TXT exactly, so both are candidates; 'B' (0x42) sorts before 'b'
  // (0x62). This needs a file system that tells case apart.
  EXPECT_STREQ(QExpandFilename("b.TXT"), "B.txt");
}

TEST(QExpandFilename, OverlongNamesAreReportedAndLeftAlone) {
  TempDir dir;
  Messages m;
  const std::string tooLong(1025, 'a');
  EXPECT_EQ(QExpandFilename(tooLong.c_str()), tooLong.c_str());
  EXPECT_EQ(m.errs.size(), 1u);
  const std::string atLimit(1024, 'b');
  // 1024 characters are still accepted, so the error count stays at 1.
  EXPECT_EQ(QExpandFilename(atLimit.c_str()), atLimit.c_str());
  EXPECT_EQ(m.errs.size(), 1u);
  // A drive path that would outgrow the result buffer once mapped.
  const std::string drive = "c:/" + std::string(1018, 'c');
  // The input has only 1021 characters, but replacing "c:/" with "data/dump/" adds 7, and 1028 is
  // over the limit of 1024.
  EXPECT_EQ(QExpandFilename(drive.c_str()), drive.c_str());
  EXPECT_EQ(m.errs.size(), 2u);
}

TEST(QPathPieces, FileNameExtensionAndJoin) {
  EXPECT_STREQ(QGetFileName("data/cars\\car.ini"), "car.ini");
  EXPECT_STREQ(QGetFileName("car.ini"), "car.ini");
  EXPECT_STREQ(QGetFileName("dir/"), "");
  EXPECT_EQ(QGetFileName(nullptr), nullptr);
  const char* empty = "";
  EXPECT_EQ(QGetFileName(empty), empty);
  EXPECT_STREQ(QGetExtension("a.tar.gz"), ".gz");
  // A name without a dot gives null while an empty name gives itself, so callers must check for
  // null before reading the result.
  EXPECT_EQ(QGetExtension("noext"), nullptr);
  EXPECT_EQ(QGetExtension(empty), empty);

  struct Case {
    const char* dir;
    const char* name;
    const char* out;
  };
  // ".." removes the last part but never climbs above "/". A separator is added even after an
  // empty folder, so "" and "x" give "/x", yet "/" does not get a second one.
  const Case cases[] = {{"/a/b", "..", "/a"}, {"/a", "..", "/"},  {"a", "..", ""},
                        {"/", "x", "/x"},     {"a/b", "..", "a"}, {"/", "..", "/"},
                        {"a", "b", "a/b"},    {"", "x", "/x"}};
  for (const Case& c : cases) {
    char out[64];
    QJoinPath(c.dir, c.name, out);
    EXPECT_STREQ(out, c.out) << c.dir << " + " << c.name;
  }
  // A result that does not fit is cut, never written past the buffer.
  char small[8];
  memset(small, 'Z', sizeof(small));
  // Size 6 leaves room for five characters and the terminator, so small[6] must keep its 'Z'.
  QJoinPath("/longfolder", "file.txt", small, 6);
  EXPECT_STREQ(small, "/long");
  EXPECT_EQ(small[6], 'Z');
}

TEST(QFiles, WholeFileHelpers) {
  TempDir dir;
  Messages m;
  EXPECT_FALSE(QFileExists(""));
  EXPECT_FALSE(QFileExists(nullptr));
  EXPECT_FALSE(QFileExists("missing"));
  EXPECT_EQ(QFileSize("missing"), -1);

  std::string data;
  // Steps of 7 pass through all 256 byte values before repeating, so zeros and line ends are
  // included and a copy that treats the data as text would differ.
  for (int i = 0; i < 3000; i++)
    data += static_cast<char>(i * 7);
  ASSERT_TRUE(QWriteFile("a.bin", data.data(), static_cast<int>(data.size())));
  EXPECT_TRUE(QFileExists("a.bin"));
  EXPECT_EQ(QFileSize("a.bin"), 3000);

  char buf[16] = {};
  EXPECT_TRUE(QReadFile("a.bin", buf, 10));
  EXPECT_EQ(std::string(buf, 10), data.substr(0, 10));
  EXPECT_FALSE(QReadFile("missing", buf, 10));

  ASSERT_TRUE(QCopyFile("a.bin", "b.bin"));
  EXPECT_EQ(TempDir::ReadFile("b.bin"), data);
  EXPECT_FALSE(QCopyFile("missing", "c.bin"));
  EXPECT_FALSE(QCopyFile("a.bin", "nofolder/c.bin"));
  // Copying a file onto itself must not empty it.
  EXPECT_FALSE(QCopyFile("a.bin", "./A.BIN"));
  // "./A.BIN" differs from "a.bin" as text but resolves to the same file, so comparing the names
  // as given would not catch this.
  EXPECT_EQ(TempDir::ReadFile("a.bin"), data);

  EXPECT_FALSE(QWriteFile("nofolder/x", "x", 1));
  ASSERT_TRUE(QWriteFile("empty", nullptr, 0));
  EXPECT_EQ(QFileSize("empty"), 0);

  EXPECT_TRUE(QMakeDir("sub"));
  EXPECT_FALSE(QMakeDir("sub"));
  EXPECT_FALSE(QFileExists("sub"));  // a folder is not a file
  // A folder gives the same -1 as a missing file.
  EXPECT_EQ(QFileSize("sub"), -1);
  EXPECT_FALSE(QRemoveDir("missing"));
  EXPECT_TRUE(QRemoveFile("b.bin"));
  EXPECT_FALSE(QRemoveFile("b.bin"));
  EXPECT_TRUE(QRemoveDir("SUB"));
  EXPECT_FALSE(QFileExists("b.bin"));

  EXPECT_FALSE(QIsDir("."));
  // QIsDir answers false even for "." and logs an error. The count of one also shows that the
  // failed file calls above logged no errors.
  ASSERT_EQ(m.errs.size(), 1u);
  EXPECT_NE(m.errs[0].find("QIsDir(); nyi/win32"), std::string::npos);
}

TEST(QFiles, WorkingFolderAndHostName) {
  TempDir dir;
  qstring cwd;
  QGetCurrentDir(&cwd);
  char real[PATH_MAX];
  ASSERT_NE(getcwd(real, sizeof(real)), nullptr);
  EXPECT_STREQ(cwd.cstr(), real);
  ASSERT_TRUE(QMakeDir("inner"));
  EXPECT_TRUE(QChangeDir(qstring("inner")));
  qstring now;
  QGetCurrentDir(&now);
  EXPECT_EQ(std::string(now.cstr()), std::string(real) + "/inner");
  EXPECT_FALSE(QChangeDir(qstring("nowhere")));

  // The zeroed buffer and the reduced size keep the name terminated even if gethostname cuts it.
  char host[256] = {};
  ASSERT_EQ(gethostname(host, sizeof(host) - 1), 0);
  qstring name;
  QGetHostName(&name);
  EXPECT_STREQ(name.cstr(), host);
}

TEST(QNumbers, BitsAndPowers) {
  struct Bits {
    int v, lowest, count;
  };
  // 12 is 1100 in binary: lowest set bit 2, two bits set. Zero also gives lowest bit 0, the same
  // as 1 does.
  const Bits bits[] = {{0, 0, 0},   {1, 0, 1},        {12, 2, 2},
                       {-1, 0, 32}, {INT_MIN, 31, 1}, {0x50, 4, 2}};
  for (const Bits& b : bits) {
    EXPECT_EQ(QLowestBit(b.v), b.lowest) << b.v;
    EXPECT_EQ(QCountBits(b.v), b.count) << b.v;
  }
  struct Pow {
    int n, nearest, lower;
  };
  // "Nearest" rounds up: 65 gives 128 although 64 is closer. Above 1 << 30 the next power does not
  // fit an int, so the result stays there. Zero and negative input give 1 and 0.
  const Pow pows[] = {{0, 1, 0},
                      {1, 1, 1},
                      {3, 4, 2},
                      {64, 64, 64},
                      {100, 128, 64},
                      {-5, 1, 0},
                      {65, 128, 64},
                      {1 << 30, 1 << 30, 1 << 30},
                      {INT_MAX, 1 << 30, 1 << 30}};
  for (const Pow& p : pows) {
    EXPECT_EQ(QNearestPowerOf2(p.n), p.nearest) << p.n;
    EXPECT_EQ(QLowerPowerOf2(p.n), p.lower) << p.n;
  }
  TempDir dir;
  Messages m;
  EXPECT_EQ(QNearestPowerOf2(5, true), 8);
  ASSERT_EQ(m.errs.size(), 1u);
  EXPECT_NE(m.errs[0].find("QNearestPowerOf2(); rounding not yet implemented"), std::string::npos);
}

TEST(QNumbers, RangeQuantisation) {
  struct Case {
    float v, min, max;
    int byte;
  };
  // The scaled value is truncated and then wraps to eight bits instead of being clamped: 0.5 * 255
  // = 127.5 gives 127, 2.0 gives 510 - 256 = 254, and -0.1 gives -25, which wraps to 231. A range
  // of no width gives 0.
  const Case cases[] = {{0.5f, 0, 1, 127}, {1.0f, 0, 1, 255}, {0.0f, 0, 1, 0},   {-1.0f, -1, 1, 0},
                        {2.0f, 0, 1, 254}, {0.5f, 1, 1, 0},   {-0.1f, 0, 1, 231}};
  for (const Case& c : cases)
    EXPECT_EQ(QFloatToByte(c.v, c.min, c.max), c.byte) << c.v;
  EXPECT_FLOAT_EQ(QByteToFloat(255, -1, 1), 1.0f);
  EXPECT_FLOAT_EQ(QByteToFloat(0, -1, 1), -1.0f);
  EXPECT_NEAR(QByteToFloat(51, 0, 10), 2.0f, 1e-6);
}

TEST(QNumbers, ByteSwaps) {
  EXPECT_EQ(QSwap16(0x1234), 0x3412);
  EXPECT_EQ(QSwap32(0x12345678u), 0x78563412u);
  EXPECT_FLOAT_EQ(QSwapFloat(0x0000803Fu), 1.0f);  // 1.0f is 0x3F800000
  std::uint16_t s[] = {0x0102, 0xA0B0};
  QSwap16Array(s, 2);
  EXPECT_EQ(s[0], 0x0201);
  EXPECT_EQ(s[1], 0xB0A0);
  std::uint32_t w[] = {0x01020304u};
  QSwap32Array(w, 1);
  EXPECT_EQ(w[0], 0x04030201u);
  float f[] = {1.0f, -2.0f};
  QSwapFloats(f, 2);
  // The second pass must restore the exact values, so the swapped bit patterns have to survive
  // being stored as floats in between.
  QSwapFloats(f, 2);
  EXPECT_EQ(f[0], 1.0f);
  EXPECT_EQ(f[1], -2.0f);
}

TEST(QNumbers, HexDumpGroupsOfEight) {
  Messages m;
  const unsigned char bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 0xab, 0xff};
  QHexDump(bytes, 10);
  // Ten bytes make five messages: the header, one full group of eight, each of the two left over
  // bytes by itself, and the line end.
  ASSERT_EQ(m.dbgs.size(), 5u);
  char head[64];
  snprintf(head, sizeof(head), "Hex %p:", static_cast<const void*>(bytes));
  EXPECT_EQ(m.dbgs[0], head);
  EXPECT_EQ(m.dbgs[1], " 00 01 02 03 04 05 06 07");
  EXPECT_EQ(m.dbgs[2], " ab");
  EXPECT_EQ(m.dbgs[3], " ff");
  EXPECT_EQ(m.dbgs[4], "\n");
}

TEST(QExit, EndsTheProcessWithTheCode) {
  // EXPECT_EXIT runs the call in a child process, so the test program itself survives.
  EXPECT_EXIT(QExit(3), testing::ExitedWithCode(3), "");
  EXPECT_EXIT(QExit(0), testing::ExitedWithCode(0), "");
}

}  // namespace
