// The DOF file format: exact bytes of what the writer produces, write/read
// round trips, the limits of the tables, and damaged or cut files.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "dofbytes.h"
#include "modelsamples.h"
#include "naxo/core/qfile.h"
#include "testsupport/filesizelimit.h"
#include "testsupport/tempdir.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"
#include "zq/model/dmaterial.h"
#include "zq/texture/dglobal.h"

namespace {

// Stream buffer iterators take the bytes as they are, without skipping white space. A file that
// cannot be opened gives an empty vector, which then fails the comparison in the caller.
std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The writer is closed by the inner scope before the file is read, so the returned bytes are
// complete.
std::vector<std::uint8_t> Export(const DGeode& model, const char* path = "out.dof") {
  {
    QFile file(path, QFile::WRITE);
    EXPECT_TRUE(model.ExportDOF(&file));
  }
  return ReadAll(path);
}

// Opens the bytes under the model's own name, so that messages show the same name whether they
// take it from the file or from the model.
bool Import(DGeode* model, const DofBytes& bytes) {
  std::unique_ptr<QFile> file(bytes.Open(model->GetName()));
  return model->ImportDOF(file.get());
}

class DofTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The global exists before messages are collected (it reports its own
    // creation without an application).
    zqGetDGlobal()->textureDefaults.libFlags &= ~DGlobal::LIB_LOAD_TEXTURES;
  }
  // The tests use plain relative file names; this directory is where they end up.
  TempDir dir;
};

TEST_F(DofTest, EmptyModelIsThirtySixBytes) {
  DGeode model("empty.dof");
  DofBytes expected;
  // The parts are 4 bytes of id, 4 of length, two tables of 12 (id, length, count) and 4 for the
  // end id: 36. The length after DOF1 leaves out the first 8 bytes, hence 28.
  expected.Id("DOF1").I32(28).Id("MATS").I32(4).I32(0).Id("GEOB").I32(4).I32(0).Id("EDOF");
  EXPECT_EQ(Export(model), expected.bytes);

  DGeode back("empty.dof");
  std::unique_ptr<QFile> file(expected.Open());
  EXPECT_TRUE(back.ImportDOF(file.get()));
  EXPECT_EQ(back.GetMaterialCount(), 0);
  EXPECT_EQ(back.GetGeobCount(), 0);

  // Both tables may be missing; magic, length and end id already make a valid model.
  DofBytes minimal;
  minimal.Id("DOF1").I32(4).Id("EDOF");
  EXPECT_TRUE(Import(&back, minimal));
}

TEST_F(DofTest, MaterialChunkOfAHas189Bytes) {
  DMaterial material;
  material.SetName("a");
  {
    QFile file("mat.bin", QFile::WRITE);
    EXPECT_TRUE(material.ExportDOF(&file));
  }
  const std::vector<std::uint8_t> bytes = ReadAll("mat.bin");
  ASSERT_EQ(bytes.size(), 189u);
  // The length is stored with its lowest byte first and does not count the chunk's own id and
  // length: 189 - 8 = 181.
  EXPECT_EQ(bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | (bytes[7] << 24), 181);
  // Sub-chunks in their fixed order at their fixed sizes.
  const std::pair<int, const char*> ids[] = {{0, "MAT0"},   {8, "MHDR"},   {21, "MCOL"},
                                             {97, "MUVW"},  {133, "MTRA"}, {149, "MCFL"},
                                             {161, "MTEX"}, {173, "MSUB"}, {185, "MEND"}};
  // The offsets follow from the contents. MHDR takes 8 bytes plus two strings with 2-byte lengths,
  // "a" (3) and "" (2), so MCOL starts at 8 + 13 = 21. Its 17 floats add 8 + 68, which puts MUVW
  // at 97. MEND is an id without a length and fills the last 4 bytes.
  for (const auto& [at, id] : ids)
    EXPECT_EQ(std::string(bytes.begin() + at, bytes.begin() + at + 4), id) << at;
}

TEST_F(DofTest, WrittenModelReadsBackTheSame) {
  std::unique_ptr<DGeode> model(MakeSampleModel("sample.dof"));
  // Set so that the zero found after reading shows that the flag is not restored from the file.
  model->GetGeob(0)->SetFlag(DGeob::FLAG_2);
  model->GetMaterial(0)->SetName("Body Paint-2.001");
  Export(*model, "sample.dof");

  DGeode back("sample.dof");
  QFile file("sample.dof", QFile::READ);
  ASSERT_TRUE(back.ImportDOF(&file));
  // Names come back normalised, the run-time flags word as 0.
  model->GetMaterial(0)->SetName("body_paint2");
  ExpectSameModel(*model, back);
  EXPECT_EQ(back.GetGeob(0)->GetFlags(), 0u);
  // The reader derives bounds and tangents.
  EXPECT_EQ(back.GetGeob(0)->GetStoredBox().max.x, 3.0f);
  EXPECT_NE(back.GetGeob(0)->GetTangents(), nullptr);

  // Read and written again, the bytes are unchanged.
  Export(back, "again.dof");
  // The first file holds the name as it was set, so its bytes cannot be compared with a later
  // export. Once read, the name is normalised and stays the same, and from the second file on the
  // bytes must match.
  DGeode again("sample.dof");
  QFile againFile("again.dof", QFile::READ);
  ASSERT_TRUE(again.ImportDOF(&againFile));
  EXPECT_EQ(Export(again, "third.dof"), ReadAll("again.dof"));

  // And the same from a memory file.
  DGeode fromMemory("sample.dof");
  QFile memory("sample.dof", QFile::READ | QFile::MEMORY);
  ASSERT_TRUE(memory.IsMemory());
  ASSERT_TRUE(fromMemory.ImportDOF(&memory));
  ExpectSameModel(back, fromMemory);
}

// A model written over an old file and cut short (the signal ending the writer, or the write
// failing) leaves the old file as it was; written whole, it replaces it.
TEST_F(DofTest, ExportCutShortKeepsTheOldFile) {
  std::unique_ptr<DGeode> model(MakeSampleModel("sample.dof"));
  // The complete bytes, to compare with the file left by the final, uncut export.
  const std::vector<std::uint8_t> whole = Export(*model, "whole.dof");
  // The model must be clearly longer than the limit of 100 bytes used below, or nothing would be
  // cut short.
  ASSERT_GT(whole.size(), 200u);
  ASSERT_TRUE(TempDir::WriteFile("sample.dof", "old model"));
  for (FileSizeCut cut : {FileSizeCut::SIGNAL_ENDS_PROCESS, FileSizeCut::WRITE_FAILS}) {
    // Anything but 0 means that the export did not succeed. The old contents must survive both a
    // writer that is killed and one that sees its write fail.
    EXPECT_NE(RunWithFileSizeLimit(100, cut, [&] { return model->ExportDOF("sample.dof"); }), 0);
    EXPECT_EQ(TempDir::ReadFile("sample.dof"), "old model");
  }
  ASSERT_TRUE(model->ExportDOF("sample.dof"));
  EXPECT_EQ(ReadAll("sample.dof"), whole);
}

// Each table is cut at its size with a message; what lies beyond is skipped.
TEST_F(DofTest, EveryLimitIsKeptWithItsMessage) {
  struct Case {
    const char* what;
    int tableSize;
    const char* message;
  };
  const Case cases[] = {
      {"materials", 1000, "Geode contains 1001 materials but max=1000"},
      {"geobs", 200, "Geode contains 201 geobs but max=200"},
      {"bursts", 100, "has a geob with 101 bursts but max=100"},
      {"sub-materials", 350, "has 351 sub-materials but max=350"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string w = c.what;
    // One entry more than the table holds, the smallest number that brings up the message.
    const int n = c.tableSize + 1;
    DofBytes b;
    // The total length is left at 0 here and in most of the tests below, and the models still
    // load, so the reader does not depend on it.
    b.Id("DOF1").I32(0).Begin("MATS");
    if (w == "materials") {
      b.I32(n);
      for (int i = 0; i < n; i++)
        b.Material("m" + std::to_string(i));
    } else if (w == "sub-materials") {
      b.I32(1).Material("multi", {}, n);
    } else {
      b.I32(1).Material("m");
    }
    b.End().Begin("GEOB");
    if (w == "geobs") {
      b.I32(n);
      for (int i = 0; i < n; i++)
        b.TriangleGeob();
    } else if (w == "bursts") {
      b.I32(1).Begin("GOB1");
      // Each length counts the element count as well: 4 + 3 indices of 2 bytes, then 4 + 9 floats
      // of 4 bytes.
      b.Id("INDI").I32(4 + 6).I32(3).U16(0).U16(1).U16(2);
      b.Id("VERT").I32(4 + 36).I32(3);
      for (int i = 0; i < 9; i++)
        b.F32(static_cast<float>(i));
      // Four arrays of n integers follow one another, 16 bytes per burst. The first three hold 0,
      // 1, 2 and so on, the last a 3 for each burst.
      b.Id("BRST").I32(4 + 16 * n).I32(n);
      for (int array = 0; array < 4; array++)
        for (int i = 0; i < n; i++)
          b.I32(array == 3 ? 3 : i);
      b.Id("GEND").End();
    } else {
      b.I32(0);
    }
    b.End().Id("EDOF");

    Messages messages;
    DGeode model("limits.dof");
    ASSERT_TRUE(Import(&model, b));
    EXPECT_EQ(messages.Count(c.message), 1) << messages.All();
    if (w == "materials") {
      EXPECT_EQ(model.GetMaterialCount(), 1000);
    }
    if (w == "geobs") {
      EXPECT_EQ(model.GetGeobCount(), 200);
      // The surplus geob is not skipped with its table. It is met again as a chunk of the model
      // itself, where GOB1 is not known, and is passed over by its length.
      EXPECT_EQ(messages.Count("Skipping unknown geode chunk 'GOB1'"), 1);
    }
    if (w == "bursts") {
      EXPECT_EQ(model.GetGeob(0)->GetBurstCount(), 100);
      // All 101 entries of an array must be consumed though only 100 are kept. If reading stopped
      // at 100, the second array would begin with the leftover value 100 and its entry 99 would be
      // 98.
      EXPECT_EQ(model.GetGeob(0)->GetBurstLength(99), 99);  // second array read in full
      EXPECT_EQ(model.GetGeob(0)->GetBurstVPP(99), 3);
    }
    if (w == "sub-materials") {
      EXPECT_EQ(model.GetMaterial(0)->GetSubMaterialCount(), 350);
    }
  }
}

TEST_F(DofTest, UnknownChunksAreSkippedAtEveryLevel) {
  DofBytes b;
  b.Id("DOF1").I32(0).Begin("XTRA").I32(1).I32(2).End();
  b.Begin("MATS").I32(1);
  b.Begin("MAT0").Begin("MHDR").Str("Paint").Str("").End();
  b.Begin("MZZZ").I32(5).End();
  // Comes after the unknown chunk on purpose: the material is blended only if the reader skipped
  // exactly the right number of bytes.
  b.Begin("MTRA").F32(0.5f).I32(1).End().Id("MEND").End();
  b.End();
  b.Begin("GEOB").I32(1).Begin("GOB1");
  b.Begin("GZZZ").I32(9).I32(9).End();
  b.Id("INDI").I32(10).I32(3).U16(0).U16(1).U16(2);
  b.Id("VERT").I32(40).I32(3);
  for (int i = 0; i < 9; i++)
    b.F32(static_cast<float>(i % 2));
  b.Id("GEND").End().End().Id("EDOF");

  Messages messages;
  DGeode model("unknown.dof");
  ASSERT_TRUE(Import(&model, b));
  EXPECT_EQ(messages.Count("Skipping unknown geode chunk 'XTRA' of length 0x8 (in unknown.dof)"),
            1);
  EXPECT_EQ(messages.Count("Unknown chunk 'MZZZ'"), 1);
  EXPECT_EQ(messages.Count("Skipping unknown geob chunk 'GZZZ' of length 0x8 (geode unknown.dof)"),
            1);
  ASSERT_EQ(model.GetMaterialCount(), 1);
  EXPECT_STREQ(model.GetMaterial(0)->GetName().cstr(), "paint");
  EXPECT_TRUE(model.GetMaterial(0)->IsBlended());
  ASSERT_EQ(model.GetGeobCount(), 1);
  EXPECT_EQ(model.GetGeob(0)->GetIndexCount(), 3);
  // No texture coordinates in the file: faked, and written back.
  EXPECT_EQ(messages.Count("has geobs without texcoords; generating fake values"), 1);
  // Three vertices get three pairs, so index 5 is the last valid value.
  EXPECT_EQ(model.GetGeob(0)->GetTexCoordCount(), 3);
  EXPECT_EQ(model.GetGeob(0)->GetTexCoords()[5], 0.0f);
  const std::vector<std::uint8_t> out = Export(model);
  // The generated coordinates count as real ones from now on: the export contains a TVER chunk
  // that the input did not have.
  EXPECT_NE(std::search(out.begin(), out.end(), "TVER", "TVER" + 4), out.end());
}

TEST_F(DofTest, AZeroChunkIdEndsTheLoadWithWhatWasRead) {
  DofBytes b;
  b.Id("DOF1").I32(0).Begin("MATS").I32(1).Material("a").End();
  // Three zero words stand where the next chunk should begin. There is no EDOF, but a zero id
  // counts as an end and the load succeeds, unlike a file that merely stops.
  b.I32(0).I32(0).I32(0);
  Messages messages;
  DGeode model("zmod.dof");
  EXPECT_TRUE(Import(&model, b));
  EXPECT_EQ(model.GetMaterialCount(), 1);
  EXPECT_EQ(messages.Count("Empty chunk id in geode 'zmod.dof'; probably an old ZModeler"), 1);
}

TEST_F(DofTest, ZeroAlphaIsMadeOpaqueAndReportedOncePerProcess) {
  DofBytes b;
  b.Id("DOF1").I32(0).Begin("MATS").I32(2);
  for (int i = 0; i < 2; i++) {
    // 68 bytes are 17 floats: four colours of four components each and one more value.
    b.Begin("MAT0").Id("MCOL").I32(68);
    for (int k = 0; k < 17; k++)
      b.F32(k == 7 ? 0.0f : 0.5f);  // diffuse alpha 0
    b.Id("MEND").End();
  }
  b.End().Id("EDOF");
  Messages messages;
  DGeode model("alpha.dof");
  ASSERT_TRUE(Import(&model, b));
  for (int i = 0; i < 2; i++) {
    // A single zero alpha is enough to set all four to 1, including the three that were 0.5 in the
    // file.
    const DMaterial* m = model.GetMaterial(i);
    EXPECT_EQ(m->GetAmbient()[3], 1.0f);
    EXPECT_EQ(m->GetDiffuse()[3], 1.0f);
    EXPECT_EQ(m->GetSpecular()[3], 1.0f);
    EXPECT_EQ(m->GetEmission()[3], 1.0f);
  }
  // Two materials are affected but one message is expected. The warning comes once per process, so
  // an earlier test with a zero alpha would leave none for this one.
  EXPECT_EQ(messages.Count("DOF 'alpha.dof' contains alpha=0 for certain colors"), 1);
  EXPECT_EQ(messages.Count("This warning will only be issued once."), 1);
}

TEST_F(DofTest, ShortArraysArePaddedAndBadIndicesMended) {
  DofBytes b;
  b.Id("DOF1").I32(0).Begin("GEOB").I32(1).Begin("GOB1");
  // 20 vertices of three floats are 240 bytes. The arrays further down are all shorter than these
  // 20 vertices require.
  b.Id("VERT").I32(4 + 240).I32(20);
  for (int i = 0; i < 60; i++)
    b.F32(static_cast<float>(i));
  // For 20 vertices the valid indices are 0 to 19, so 20 is the first bad one and 19 the last good
  // one.
  b.Id("INDI").I32(4 + 6).I32(3).U16(0).U16(20).U16(19);
  b.Id("NORM").I32(4 + 120).I32(10);
  for (int i = 0; i < 30; i++)
    b.F32(1.0f);
  b.Id("VCOL").I32(4 + 12).I32(1).F32(1).F32(1).F32(1);
  b.Id("TVER").I32(4 + 8).I32(1).F32(1).F32(1);
  b.Id("GEND").End().End().Id("EDOF");
  Messages messages;
  DGeode model("short.dof");
  ASSERT_TRUE(Import(&model, b));
  const DGeob* g = model.GetGeob(0);
  EXPECT_EQ(messages.Count("Geode short.dof doesn't have enough normals (10, need 20)"), 1);
  EXPECT_EQ(messages.Count("doesn't have enough vertex colors (1, need 20)"), 1);
  EXPECT_EQ(messages.Count("doesn't have enough tvertices (1, need 20)"), 1);
  // The count stays at the 10 read from the file, while the array behind it is filled up with
  // zeros to 20 entries. Code that walks the vertices can thus index the array without asking for
  // its count.
  EXPECT_EQ(g->GetNormalCount(), 10);
  for (int i = 0; i < 60; i++)
    EXPECT_EQ(g->GetNormals()[i], i < 30 ? 1.0f : 0.0f) << i;
  EXPECT_EQ(g->GetVertexColors()[59], 0.0f);
  // Two floats for each of 20 vertices make 39 the last index; with three floats, as above, it is
  // 59.
  EXPECT_EQ(g->GetTexCoords()[39], 0.0f);
  EXPECT_EQ(messages.Count("Geode short.dof has bad indices in geob (index[1]=20>20 vertices."), 1);
  // A bad index is replaced by 0 and not removed, so the number of indices and the grouping into
  // triangles stay as they were.
  EXPECT_EQ(g->GetIndices()[1], 0);
  EXPECT_EQ(g->GetIndices()[2], 19);
}

// Arrays read before the vertices (not the writer's order) grow with them.
TEST_F(DofTest, ArraysBeforeTheirVerticesArePadded) {
  DofBytes b;
  b.Id("DOF1").I32(0).Begin("GEOB").I32(1).Begin("GOB1");
  // A chunk with a count of 0 is valid too. It must still grow once the four vertices are known,
  // although its count remains 0.
  b.Id("TVER").I32(4).I32(0);
  b.Id("VCOL").I32(4 + 12).I32(1).F32(1).F32(1).F32(1);
  b.Id("NORM").I32(4 + 24).I32(2);
  for (int i = 0; i < 6; i++)
    b.F32(1);
  b.Id("VERT").I32(4 + 48).I32(4);
  for (int i = 0; i < 12; i++)
    b.F32(static_cast<float>(i));
  b.Id("INDI").I32(4 + 6).I32(3).U16(0).U16(3).U16(2);
  b.Id("GEND").End().End().Id("EDOF");
  DGeode model("order.dof");
  ASSERT_TRUE(Import(&model, b));
  const DGeob* g = model.GetGeob(0);
  EXPECT_EQ(g->GetTexCoordCount(), 0);
  EXPECT_EQ(g->GetTexCoords()[7], 0.0f);
  EXPECT_EQ(g->GetVertexColors()[11], 0.0f);
  EXPECT_EQ(g->GetNormals()[5], 1.0f);
  EXPECT_EQ(g->GetNormals()[11], 0.0f);
  // With all texture coordinates at zero the usual tangent formula would divide by zero. The
  // results must still be finite numbers.
  for (int i = 0; i < 12; i++)
    EXPECT_TRUE(std::isfinite(g->GetTangents()[i]));
}

TEST_F(DofTest, WrongMagicFailsQuietly) {
  DofBytes b;
  b.Id("DOF2").I32(0).Id("EDOF");
  // Starts with contents, so that the zero counts below prove that the import empties the model
  // before it looks at the magic.
  std::unique_ptr<DGeode> model(MakeSampleModel("magic.dof"));
  Messages messages;
  EXPECT_FALSE(Import(model.get(), b));
  EXPECT_EQ(messages.All(), "");
  EXPECT_EQ(model->GetGeobCount(), 0);  // cleared first
  EXPECT_EQ(model->GetMaterialCount(), 0);
}

TEST_F(DofTest, AnOldGeobLayoutFailsTheLoad) {
  DofBytes b;
  // Two geobs are announced. The first loads normally and the second has the old id, so the
  // failure comes when one geob is already in the model.
  b.Id("DOF1").I32(0).Begin("GEOB").I32(2).TriangleGeob().Begin("GOB0").I32(1).End();
  b.End().Id("EDOF");
  Messages messages;
  DGeode model("old.dof");
  EXPECT_FALSE(Import(&model, b));
  EXPECT_EQ(model.GetGeobCount(), 1);  // what was read before stays
  EXPECT_EQ(messages.Count("GOB0"), 1);
}

// A file cut anywhere before its end is a failure with a warning.
TEST_F(DofTest, ACutFileFailsWithAWarningWherever) {
  std::unique_ptr<DGeode> sample(MakeSampleModel("cut.dof"));
  const std::vector<std::uint8_t> whole = Export(*sample);
  // Starts at 4, where the magic is just complete; a wrong magic fails without any message. The
  // last round lacks a single byte of the end id.
  for (size_t cut = 4; cut < whole.size(); cut++) {
    DofBytes b;
    b.bytes.assign(whole.begin(), whole.begin() + static_cast<long>(cut));
    Messages messages;
    DGeode model("cut.dof");
    EXPECT_FALSE(Import(&model, b)) << cut;
    // Exactly one warning, however many levels of chunks the cut goes through on the way out.
    EXPECT_EQ(messages.Count("DOF 'cut.dof' is truncated or damaged"), 1) << cut;
  }
}

// Counts and lengths that cannot be in the file are damage, found before
// anything is allocated or skipped.
TEST_F(DofTest, ImpossibleCountsAreDamage) {
  // Positive, but too large for 32-bit arithmetic: four times this value wraps around to -64. A
  // size check that multiplied in 32 bits would let it pass.
  const std::int32_t huge = 0x7FFFFFF0;
  struct Case {
    const char* chunk;
    std::int32_t count;
  };
  const Case geobCases[] = {{"INDI", huge}, {"VERT", huge}, {"NORM", huge}, {"TVER", huge},
                            {"VCOL", huge}, {"BRST", huge}, {"OVRT", huge}, {"INDI", -1},
                            {"VERT", -5},   {"BRST", -1},   {"XXXX", huge}, {"XXXX", -8}};
  for (const Case& c : geobCases) {
    SCOPED_TRACE(std::string(c.chunk) + " " + std::to_string(c.count));
    DofBytes b;
    b.Id("DOF1").I32(0).Begin("GEOB").I32(1).Begin("GOB1");
    // An unknown chunk has no count to look at, so its length carries the bad value. For the known
    // ones the length of 16 is right, and the count inside is what cannot fit.
    if (std::string(c.chunk) == "XXXX")
      b.Id(c.chunk).I32(c.count).I32(0);  // the length itself is wrong
    else
      b.Id(c.chunk).I32(16).I32(c.count).I32(0).I32(0).I32(0);
    b.Id("GEND").End().End().Id("EDOF");
    Messages messages;
    DGeode model("huge.dof");
    EXPECT_FALSE(Import(&model, b));
    EXPECT_EQ(messages.Count("is truncated or damaged"), 1) << messages.All();
  }
  // The same for the two tables of the model, where nothing follows the count except the end id.
  const Case fileCases[] = {{"MATS", huge}, {"GEOB", huge}, {"MATS", -1}, {"GEOB", -3}};
  for (const Case& c : fileCases) {
    SCOPED_TRACE(std::string(c.chunk) + " " + std::to_string(c.count));
    DofBytes b;
    b.Id("DOF1").I32(0).Id(c.chunk).I32(4).I32(c.count).Id("EDOF");
    Messages messages;
    DGeode model("huge.dof");
    EXPECT_FALSE(Import(&model, b));
    EXPECT_EQ(messages.Count("is truncated or damaged"), 1) << messages.All();
  }
  // Inside a material: texture and sub-material counts, a string length.
  for (int variant = 0; variant < 3; variant++) {
    SCOPED_TRACE(variant);
    DofBytes b;
    b.Id("DOF1").I32(0).Begin("MATS").I32(1).Begin("MAT0");
    if (variant == 0) b.Id("MTEX").I32(4).I32(huge);
    if (variant == 1) b.Id("MSUB").I32(4).I32(huge);
    // 0x8000 is 32768 as an unsigned length and negative as a signed one. Either way the string
    // cannot fit in the few bytes left.
    if (variant == 2) b.Id("MHDR").I32(4).U16(0x8000).U16(0);
    b.Id("MEND").End().End().Id("EDOF");
    Messages messages;
    DGeode model("huge.dof");
    EXPECT_FALSE(Import(&model, b));
    EXPECT_EQ(messages.Count("is truncated or damaged"), 1) << messages.All();
  }
}

TEST_F(DofTest, SubMaterialsNestedTooDeepAreDamage) {
  // 40 levels, each one MAT0 holding the next in its MSUB.
  DofBytes b;
  b.Id("DOF1").I32(0).Begin("MATS").I32(1);
  // Each Begin leaves its chunk open, so the loop goes 40 levels down. The next loop closes them
  // from the inside out, which also fills in the lengths.
  for (int i = 0; i < 40; i++)
    b.Begin("MAT0").Begin("MSUB").I32(1);
  for (int i = 0; i < 40; i++)
    b.Id("MAT0").I32(0).Id("MEND").End().Id("MEND").End();
  b.End().Id("EDOF");
  Messages messages;
  DGeode model("deep.dof");
  EXPECT_FALSE(Import(&model, b));
  // The message may appear only once, although the failure passes back through every level already
  // entered.
  EXPECT_EQ(messages.Count("nested too deep"), 1) << messages.All();
}

TEST_F(DofTest, AFileWithoutEndIdFails) {
  DofBytes b;
  // The material chunk is complete and the file ends cleanly after it. The missing end id alone
  // makes this a failure, and the material already read stays in the model.
  b.Id("DOF1").I32(0).Begin("MATS").I32(1).Material("a").End();
  Messages messages;
  DGeode model("noend.dof");
  EXPECT_FALSE(Import(&model, b));
  EXPECT_EQ(messages.Count("model ends before EDOF"), 1);
  EXPECT_EQ(model.GetMaterialCount(), 1);
}

}  // namespace
