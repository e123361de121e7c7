// A skeleton with its weights and keys read from ASE-style text: two bones, three weighted
// vertices and two keys give the tree, the weights and the pose at the second key; a text
// whose counts or numbers do not agree with what it holds is refused with nothing filled.
#include "zq/anim/daseanim.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/dglobalstate.h"
#include "testsupport/tempdir.h"
#include "testsupport/warningcapture.h"
#include "zq/anim/danimmixer.h"
#include "zq/model/dgeob.h"
#include "zq/model/dgeode.h"
#include "zq/model/dgeodease.h"

namespace {

// The root stands 2 up (the file's Z), the arm 1 along x from it; vertex 2 follows both. The
// arm turns 90 degrees about the file's Z (our Y) in one second (frames 0 to 10 at 10 a
// second); its keys sit in a nested block.
const char* const kRig =
    "*FRAMERATE 10\n"
    "*VERTCOUNT 3\n"
    "*INDEXCOUNT 4\n"
    "*BONE {\n"
    "\t*BONENAME \"root\"\n\t*PARENTNAME \"NULL\"\n\t*POSXYZ 0 0 2\n\t*ROXYZW 0 0 0 1\n"
    "\t*SCAXYZ 1 1 1\n\t*LENGTH 1\n\t*WEIGHT 0 1\n\t*WEIGHT 2 1\n"
    "}\n"
    "*BONE {\n"
    "\t*BONENAME \"arm\"\n\t*PARENTNAME \"root\"\n\t*POSXYZ 1 0 0\n\t*ROXYZW 0 0 0 1\n"
    "\t*LENGTH 1\n\t*WEIGHT 1 1\n\t*WEIGHT 2 3\n"
    "\t*ANIMATION {\n"
    "\t\t*ANITIME 0\n\t\t*ANIPOSXYZ 0 0 0\n\t\t*ANIROXYZW 0 0 0 1\n"
    "\t\t*ANITIME 10\n\t\t*ANIPOSXYZ 0 0 0\n\t\t*ANIROXYZW 0 0 0.70710678 0.70710678\n"
    "\t}\n"
    "}\n";

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

void ExpectNear(const DVector3& a, const DVector3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

}  // namespace

TEST(ASEAnim, TwoBonesWeightsAndKeys) {
  WarningCapture w;
  DAnimObject o;
  ASSERT_TRUE(ASEReadAnim(kRig, "scenes/arm_rig.txt", &o)) << w.All();
  EXPECT_EQ(w.Total(), 0) << w.All();

  ASSERT_TRUE(o.skeleton);
  EXPECT_EQ(o.skeleton->GetBoneCount(), 2);
  DBone* root = o.skeleton->FindBone("root");
  DBone* arm = o.skeleton->FindBone("arm");
  ASSERT_TRUE(root && arm);
  EXPECT_EQ(o.skeleton->GetRoot(), root);
  EXPECT_EQ(arm->GetParent(), root);
  EXPECT_EQ(root->GetIndex(), 0);
  EXPECT_EQ(arm->GetIndex(), 1);
  EXPECT_EQ(root->GetTrack(), -1);
  EXPECT_EQ(arm->GetTrack(), 0);
  EXPECT_FLOAT_EQ(arm->GetLength(), 1);
  // Z-up to Y-up, and the arm's bind pose is its parent's times its own placement.
  DVector3 p;
  root->bind.ProjectPoint(DVector3(0, 0, 0), p);
  ExpectNear(p, DVector3(0, 2, 0));
  arm->bind.ProjectPoint(DVector3(0, 0, 0), p);
  ExpectNear(p, DVector3(1, 2, 0));
  // In the bind pose the palette moves nothing.
  const dfloat identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  for (int i = 0; i < 24; i++)
    EXPECT_NEAR(o.skeleton->GetPalette()[i], identity[i % 12], 1e-5f) << i;

  ASSERT_TRUE(o.skin);
  ASSERT_EQ(o.skin->GetCount(), 3);
  EXPECT_EQ(o.skin->GetVertex(0)->bones[0], root);
  EXPECT_FLOAT_EQ(o.skin->GetVertex(0)->weights[0], 1);
  EXPECT_EQ(o.skin->GetVertex(1)->bones[0], arm);
  const DSkinVertex* both = o.skin->GetVertex(2);
  EXPECT_EQ(both->bones[0], root);
  EXPECT_EQ(both->bones[1], arm);
  EXPECT_FLOAT_EQ(both->weights[0], 0.25f);
  EXPECT_FLOAT_EQ(both->weights[1], 0.75f);
  ASSERT_NE(o.skin->GetShaderIndices(), nullptr);
  EXPECT_FLOAT_EQ(o.skin->GetShaderIndices()[4 * 2 + 1], 3);  // the arm's palette row

  ASSERT_TRUE(o.animation);
  EXPECT_FLOAT_EQ(o.animation->GetFrameTime(), 0.1f);
  ASSERT_EQ(o.animation->GetSequenceCount(), 1);
  DAnimSequence* s = o.animation->GetSequence(0);
  EXPECT_STREQ(s->GetName().cstr(), "arm_rig");
  EXPECT_FLOAT_EQ(s->GetLength(), 1);
  ASSERT_NE(s->GetTrack(0), nullptr);
  ASSERT_EQ(s->GetTrack(0)->GetCount(), 2);
  EXPECT_FLOAT_EQ(s->GetTrack(0)->GetKey(1)->time, 1);

  // At the second key the arm points along -z: its tip is 1 behind its origin.
  DAnimMixer mixer;
  mixer.Add(s, new DAnimLayerTimeConstraint(1), 1);
  mixer.Step(0);
  o.skeleton->Animate(&mixer);
  arm->world.ProjectPoint(DVector3(1, 0, 0), p);
  ExpectNear(p, DVector3(1, 2, -1));

  // What the import filled is a .anim object: it is written and read back whole.
  TempDir dir;
  ASSERT_TRUE(zqSaveAnim("arm.anim", o));
  DAnimObject back;
  ASSERT_TRUE(zqLoadAnim("arm.anim", &back));
  EXPECT_EQ(back.skeleton->GetBoneCount(), 2);
  EXPECT_EQ(back.skin->GetCount(), 3);
  ASSERT_TRUE(back.animation);
  EXPECT_EQ(back.animation->GetSequence(0)->GetTrack(0)->GetCount(), 2);
}

TEST(ASEAnim, TextThatDoesNotAgreeIsRefused) {
  const std::string rig = kRig;
  const struct {
    std::string text, message;
  } cases[] = {
      {Replaced(rig, "*WEIGHT 2 3", "*WEIGHT 3 3"), "*WEIGHT of vertex 3 outside the 3"},
      {Replaced(rig, "*WEIGHT 0 1", "*WEIGHT -1 1"), "*WEIGHT of vertex -1"},
      {Replaced(rig, "*VERTCOUNT 3\n", ""), "*WEIGHT of vertex 0 outside the 0"},
      {Replaced(rig, "*INDEXCOUNT 4", "*INDEXCOUNT 5"), "*INDEXCOUNT 5 but 4 *WEIGHT"},
      {Replaced(rig, "*VERTCOUNT 3", "*VERTCOUNT 2000000000"), "outside 0..65536"},
      {Replaced(rig, "*VERTCOUNT 3", "*VERTCOUNT 3\n*VERTCOUNT 3"), "a second *VERTCOUNT"},
      {Replaced(rig, "*INDEXCOUNT 4", "*INDEXCOUNT 4\n*INDEXCOUNT 5"), "a second *INDEXCOUNT"},
      {Replaced(rig, "*PARENTNAME \"root\"", "*PARENTNAME \"hand\""), "names hand as its parent"},
      {Replaced(rig, "\"arm\"", "\"root\""), "two bones named root"},
      {Replaced(rig, "*PARENTNAME \"root\"", "*PARENTNAME \"NULL\""), "a second root bone"},
      {Replaced(rig, "*BONENAME \"arm\"", ""), "a bone without a name"},
      {Replaced(rig, "*ROXYZW 0 0 0 1", "*ROXYZW 0 0 0 0"), "*ROXYZW is no rotation"},
      {Replaced(rig, "*ANITIME 10", "*ANITIME 0"), "do not rise"},
      {Replaced(rig, "\t\t*ANITIME 0\n", ""), "*ANIPOSXYZ before the first *ANITIME"},
      {Replaced(rig, "*WEIGHT 1 1", "*WEIGHT 1 -1"), "a negative weight"},
      {Replaced(rig, "*FRAMERATE 10", "*FRAMERATE 0"), "frame rate 0 outside"},
      {Replaced(rig, "*LENGTH 1\n\t*WEIGHT 1", "*LENGTH nan\n\t*WEIGHT 1"),
       "*LENGTH without a number"},
      {Replaced(rig, "*POSXYZ 1 0 0", "*POSXYZ 1 0"), "*POSXYZ without a number"},
      {rig.substr(0, rig.find("*WEIGHT 2 3")), "the text ends inside a bone"},
      {"*FRAMERATE 30\n*VERTCOUNT 0\n", "no bones"},
  };
  for (const auto& c : cases) {
    WarningCapture w;
    DAnimObject o;
    EXPECT_FALSE(ASEReadAnim(c.text, "rig.txt", &o)) << c.message;
    EXPECT_FALSE(o.skeleton || o.skin || o.animation) << c.message;
    EXPECT_EQ(w.Count(c.message), 1) << c.message << ": " << w.All();
  }
}

TEST(ASEAnim, TenthChildAndScaleAreReported) {
  std::string text = "*BONE { *BONENAME r }\n";
  for (int i = 0; i < 10; i++)
    text += "*BONE { *BONENAME c" + std::to_string(i) + " *PARENTNAME r }\n";
  WarningCapture w;
  DAnimObject o;
  EXPECT_FALSE(ASEReadAnim(text, "wide.txt", &o));
  EXPECT_EQ(w.Count("bone c9: its parent r has 9 children already"), 1) << w.All();
  // A scaled bone is read rigid, with a warning.
  w.Clear();
  ASSERT_TRUE(ASEReadAnim("*BONE { *BONENAME r *SCAXYZ 2 1 1 }", "scaled.txt", &o));
  EXPECT_EQ(w.Count("bone r is scaled (2 1 1)"), 1) << w.All();
  EXPECT_FALSE(o.animation);  // no keys, no sequence
  EXPECT_EQ(o.skin->GetCount(), 0);
}

// A mesh of the same scene, imported unindexed, takes each corner's scene vertex weights.
TEST(ASEAnim, SkinOfAnImportedMesh) {
  DGlobalState global;
  TempDir dir;
  TempDir::WriteFile(
      "tri.ase",
      "*MATERIAL_LIST {\n*MATERIAL_COUNT 1\n*MATERIAL 0 {\n*MATERIAL_NAME \"m\"\n}\n}\n"
      "*GEOMOBJECT {\n*MESH {\n*MESH_NUMVERTEX 3\n*MESH_NUMFACES 1\n*MESH_VERTEX_LIST {\n"
      "*MESH_VERTEX 0 0 0 0\n*MESH_VERTEX 1 1 0 0\n*MESH_VERTEX 2 1 1 0\n}\n"
      "*MESH_FACE_LIST {\n*MESH_FACE 0: A: 2 B: 0 C: 1 AB: 1 BC: 1 CA: 1 *MESH_MTLID 0\n}\n}\n"
      "*MATERIAL_REF 0\n}\n");
  DGeode model("tri");
  std::vector<int> corners;
  ASSERT_TRUE(DGeodeImportASE(&model, &corners, "tri.ase"));
  ASSERT_EQ(model.GetGeobCount(), 1);
  const DGeob& geob = *model.GetGeob(0);
  DAnimObject o;
  ASSERT_TRUE(ASEReadAnim(kRig, "rig.txt", &o));
  DSkin skin;
  ASSERT_TRUE(ASESkinForGeob(*o.skin, corners, geob, &skin));
  ASSERT_EQ(skin.GetCount(), 3);
  // Mesh vertex 0 is scene vertex 2: both bones.
  EXPECT_FLOAT_EQ(skin.GetVertex(0)->weights[1], 0.75f);
  EXPECT_EQ(skin.GetVertex(1)->bones[0], o.skeleton->FindBone("root"));
  EXPECT_EQ(skin.GetVertex(2)->bones[0], o.skeleton->FindBone("arm"));
  EXPECT_FLOAT_EQ(skin.GetVertex(0)->position[0], geob.GetVertices()[0]);
  EXPECT_FLOAT_EQ(skin.GetVertex(0)->position[1], geob.GetVertices()[1]);

  WarningCapture w;
  std::vector<int> wrong = corners;
  wrong[1] = 3;
  EXPECT_FALSE(ASESkinForGeob(*o.skin, wrong, geob, &skin));
  EXPECT_FALSE(ASESkinForGeob(*o.skin, {0, 1}, geob, &skin));
  EXPECT_EQ(skin.GetCount(), 0);
  EXPECT_EQ(w.Count("ASESkinForGeob"), 2) << w.All();
}
