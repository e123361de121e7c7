// The .anim file: writing and reading back byte for byte, the bone tree's rules and what a
// damaged or hostile file does.
#include <gtest/gtest.h>

#include <cmath>

#include "animfixture.h"
#include "testsupport/messagelog.h"
#include "testsupport/tempdir.h"

namespace {

// Chunk writers for hand-made files.
void Tag(std::string& s, const char* t) { s.append(t, 4).append(4, '\0'); }
// Writes the low byte first. The cast to unsigned makes the shift of a negative value well
// defined: -1 comes out as four 255 bytes.
void Int(std::string& s, std::int32_t v) {
  for (int i = 0; i < 4; i++)
    s.push_back(static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 255));
}
// Copies the bit pattern rather than the value, so 1.0f reaches the file exactly as it lies in
// memory.
void Float(std::string& s, float v) {
  std::int32_t i;
  std::memcpy(&i, &v, 4);
  Int(s, i);
}
// A two-byte length, low byte first, then the characters without a closing zero: "arm" becomes 3,
// 0, 'a', 'r', 'm'.
void Str(std::string& s, const std::string& t) {
  s.push_back(static_cast<char>(t.size() & 255));
  s.push_back(static_cast<char>(t.size() >> 8));
  s += t;
}
// One whole bone record. With end = false the closing tag is left off, so the reader meets the
// next tag where BOEE belongs.
void Bone(std::string& s, const std::string& name, const std::string& parent, bool end = true) {
  Tag(s, "BONE");
  Str(s, name);
  Str(s, parent);
  Int(s, -1);
  // Indices 0, 5, 10 and 15 are the diagonal of a 4x4 matrix, so both matrices are the identity.
  for (int m = 0; m < 2; m++)
    for (int i = 0; i < 16; i++)
      Float(s, i % 5 == 0 ? 1.0f : 0.0f);
  Float(s, 1);
  if (end) Tag(s, "BOEE");
}

}  // namespace

TEST(AnimFile, WritesAndReadsBackByteForByte) {
  TempDir dir;
  const DAnimObject o = MakeArmObject();
  const std::string first = AnimBytes(o, dir.File("a.anim"));
  ASSERT_FALSE(first.empty());
  // The explicit length 8 is needed because the literal holds zero bytes and would otherwise end
  // after "BONS".
  EXPECT_EQ(first.substr(0, 8), std::string("BONS\0\0\0\0", 8));

  DAnimObject back;
  ASSERT_TRUE(zqLoadAnim(dir.File("a.anim").c_str(), &back));
  ASSERT_TRUE(back.skin && back.animation);
  EXPECT_EQ(back.skeleton->GetBoneCount(), 2);
  EXPECT_EQ(back.skin->GetCount(), 3);
  EXPECT_EQ(back.animation->GetSequenceCount(), 2);
  EXPECT_STREQ(back.animation->GetSequence(1)->GetName().cstr(), "lift");
  // This is the wave key made for time 1, and MakeKey stores twice the time in extra[0], hence 2.
  const DAnimKey* k = back.animation->GetSequence(0)->GetTrack(1)->GetKey(1);
  EXPECT_FLOAT_EQ(k->extra[0], 2.0f);  // carried unchanged
  // Writing the loaded object again covers the fields that are not checked one by one above: a
  // value lost or changed in reading would alter the bytes.
  EXPECT_EQ(AnimBytes(back, dir.File("b.anim")), first);
}

TEST(AnimFile, BoneTreeFromFile) {
  MessageLog log;
  std::string s;
  Tag(s, "BONS");
  Bone(s, "root", "NULL");
  Bone(s, "child", "root");
  for (int i = 0; i < 10; i++)
    Bone(s, "extra" + std::to_string(i), "child");  // extra9 is the tenth child
  Bone(s, "orphan", "nobody");
  // The bone without its end tag costs one error message but stays in the tree, and the import as
  // a whole still succeeds.
  Bone(s, "open", "root", false);
  Tag(s, "BOES");
  MemFile m(s);
  DSkeleton sk;
  ASSERT_TRUE(sk.ImportBones(&m.file));
  sk.Prepare();
  // root, child, its 9 accepted children and "open" under root.
  EXPECT_EQ(sk.GetBoneCount(), 12);
  EXPECT_EQ(sk.FindBone("child")->GetIndex(), 1);
  EXPECT_EQ(sk.FindBone("child")->GetChildCount(), 9);
  EXPECT_EQ(sk.FindBone("extra9"), nullptr);
  EXPECT_EQ(log.Count("Bone extra9 failed to initialize (too many bones?)"), 1);
  EXPECT_EQ(log.Count("Bone orphan has no parent, skipping"), 1);
  EXPECT_EQ(log.Count("Error importing bones (version mismatch?)"), 1);
  ASSERT_NE(sk.FindBone("open"), nullptr);
  EXPECT_TRUE(sk.GetRoot()->HasDescendant(sk.FindBone("extra3")));
  EXPECT_FALSE(sk.FindBone("child")->HasDescendant(sk.FindBone("open")));
}

TEST(AnimFile, PaletteIsIdentityWhenWorldIsBind) {
  DAnimObject o = MakeArmObject();
  ASSERT_EQ(o.skeleton->GetBoneCount(), 2);
  const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  // A bone takes 12 floats in the palette, three rows of four, so bone b starts at 12 * b and the
  // arm's first row is row 3.
  for (int b = 0; b < 2; b++)
    for (int i = 0; i < 12; i++)
      EXPECT_FLOAT_EQ(o.skeleton->GetPalette()[12 * b + i], identity[i]) << b << " " << i;
  // The shader's index of a slot is the palette row of its bone.
  EXPECT_FLOAT_EQ(o.skin->GetShaderIndices()[4 * 1], 3.0f);
  // Each vertex has four slots, so 4 * 2 + 1 is the second influence of vertex 2, the arm's 0.75.
  EXPECT_FLOAT_EQ(o.skin->GetShaderWeights()[4 * 2 + 1], 0.75f);
}

// A fifth influence must displace the smallest of the four or be dropped. Adding 0.25 pushes out
// 0.1 and the sum becomes 0.4 + 0.3 + 0.2 + 0.25 = 1.15, which divides every weight; 0.05 is below
// all four and changes nothing.
TEST(AnimFile, AddInfluenceReplacesTheSmallestAndNormalises) {
  struct Case {
    float added;
    float expect[4];
  } cases[] = {
      {0.25f, {0.4f / 1.15f, 0.3f / 1.15f, 0.2f / 1.15f, 0.25f / 1.15f}},
      {0.05f, {0.4f, 0.3f, 0.2f, 0.1f}},
  };
  // The skins keep pointers to these bones, so the array is declared outside the loop and outlives
  // each skin.
  DBone bones[5];
  for (const Case& c : cases) {
    DSkin skin;
    skin.Allocate(1);
    const float start[4] = {0.4f, 0.3f, 0.2f, 0.1f};
    for (int i = 0; i < 4; i++)
      skin.AddInfluence(0, &bones[i], start[i]);
    EXPECT_TRUE(skin.IsFull(0));
    skin.AddInfluence(0, &bones[4], c.added);
    for (int i = 0; i < 4; i++)
      EXPECT_NEAR(skin.GetVertex(0)->weights[i], c.expect[i], 1e-6) << c.added << " " << i;
    // The bone pointer has to change together with its weight, or the new weight would move the
    // vertex with the old bone.
    EXPECT_EQ(skin.GetVertex(0)->bones[3], c.added > 0.1f ? &bones[4] : &bones[3]);
  }
  // Weights that add up to nothing stay as they are (no NaN).
  DSkin skin;
  skin.Allocate(1);
  skin.AddInfluence(0, &bones[0], 0);
  skin.NormalizeAll();
  EXPECT_EQ(skin.GetVertex(0)->weights[0], 0.0f);
}

TEST(AnimFile, SkinSections) {
  const DAnimObject arm = MakeArmObject();
  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
    int count;
  };
  std::string early, unknownBone, hugeCount, badEnd;
  Tag(early, "SKIN");
  // The section announces three vertices but holds a single one before its end tag.
  Int(early, 3);
  Tag(early, "WEVR");
  for (int i = 0; i < 3; i++)
    Float(early, 1);
  Tag(early, "DACH");
  Str(early, "arm");
  Float(early, 1);
  Tag(early, "DACE");
  Tag(early, "WEVE");
  Tag(early, "SKIE");
  unknownBone = early;
  // The replacement has the same length as "arm", so the length bytes in front of the name stay
  // right and only the lookup fails.
  unknownBone.replace(unknownBone.find("arm"), 3, "leg");
  Tag(hugeCount, "SKIN");
  // The largest 32-bit count with no vertex behind it: it has to be refused instead of being used
  // as a size to allocate.
  Int(hugeCount, 0x7fffffff);
  Tag(hugeCount, "SKIE");
  badEnd = early;
  badEnd.replace(badEnd.find("DACE"), 4, "XXXX");
  Case cases[] = {
      {"ends early", early, true, 3},
      {"unknown bone", unknownBone, false, 0},
      {"count beyond the file", hugeCount, false, 0},
      {"influence without end", badEnd, false, 0},
  };
  MessageLog log;
  for (const Case& c : cases) {
    MemFile m(c.bytes);
    DSkin skin;
    EXPECT_EQ(skin.Import(&m.file, arm.skeleton.get()), c.ok) << c.name;
    EXPECT_EQ(skin.GetCount(), c.count) << c.name;
    if (c.ok) {
      EXPECT_EQ(skin.GetVertex(0)->bones[0], arm.skeleton->FindBone("arm"));
      // Vertices 1 and 2 were announced but not in the text, so they must come out with no bone
      // and zero weight rather than with leftover memory.
      EXPECT_EQ(skin.GetVertex(1)->bones[0], nullptr);
      EXPECT_EQ(skin.GetVertex(2)->weights[0], 0.0f);
    }
  }
}

TEST(AnimFile, EveryCutOfAGoodFileReadsSafely) {
  TempDir dir;
  const std::string bytes = AnimBytes(MakeArmObject(), dir.File("a.anim"));
  MessageLog log;
  // Runs from the empty file up to one byte short of the whole. Either result is accepted; what
  // matters is that each read returns and that whatever it yields keeps its limits.
  for (size_t cut = 0; cut < bytes.size(); cut++) {
    MemFile m(bytes.substr(0, cut));
    DAnimObject o;
    const bool ok = zqReadAnim(&m.file, &o);
    if (ok) {
      EXPECT_GE(o.skeleton->GetBoneCount(), 1);
      // A cut inside the skin section leaves the bones intact, and zqReadAnim then succeeds
      // without a skin.
      if (o.skin) {
        EXPECT_LE(o.skin->GetCount(), 3);
      }
    }
  }
}

TEST(AnimFile, TrackSlotsFromTheFileStayInTheTable) {
  std::string s;
  Tag(s, "ANIN");
  Tag(s, "ANSQ");
  Str(s, "bad");
  Float(s, 1);
  // -5 and 100 lie outside the track table and 7 is its last slot. All three tracks are complete,
  // so the reader must consume the refused ones too in order to reach the one for slot 7.
  for (int slot : {-5, 100, 7}) {
    Tag(s, "ANTR");
    Int(s, slot);
    Tag(s, "ANKY");
    for (int i = 0; i < 11; i++)
      Float(s, i == 7 ? 1.0f : 0.0f);
    Tag(s, "ANKE");
    Tag(s, "ANTE");
  }
  Tag(s, "ANSE");
  Tag(s, "ANIE");
  MessageLog log;
  MemFile m(s);
  DAnimation a;
  ASSERT_TRUE(a.Import(&m.file));
  ASSERT_EQ(a.GetSequenceCount(), 1);
  // The count is one past the highest slot in use, not the number of tracks: only slot 7 is
  // filled, yet it is 8.
  EXPECT_EQ(a.GetSequence(0)->GetTrackCount(), 8);
  EXPECT_NE(a.GetSequence(0)->GetTrack(7), nullptr);
  EXPECT_EQ(log.Count("refused"), 2);
}

TEST(AnimFile, SkeletonWithoutBonesIsDropped) {
  std::string s;
  Tag(s, "BONS");
  Tag(s, "BOES");
  // Reading stops at the missing root, before this tag, so the unfinished skin section plays no
  // part in the result.
  Tag(s, "SKIN");
  MemFile m(s);
  DAnimObject o;
  EXPECT_FALSE(zqReadAnim(&m.file, &o));
  EXPECT_FALSE(o.skeleton || o.skin || o.animation);
}
