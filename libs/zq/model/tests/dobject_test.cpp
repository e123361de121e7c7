/*
 * Checks the parts of boxes and paintable objects that work without a display. Bounding and
 * oriented boxes are compared by their corners, extents and printed text, and objects by their
 * transform and flag bits. No OpenGL context is created here, so the only Paint calls are on
 * hidden objects, which must return before they touch a canvas. A minimal subclass with empty
 * content stands for any object.
 */
#include <gtest/gtest.h>

#include "testsupport/messagelog.h"
#include "zq/math/dbox.h"
#include "zq/model/dboundingbox.h"
#include "zq/model/dorientedbox.h"

namespace {

struct Plain : DObject {
  void PaintContent() override {}
};

TEST(DBox, ClearSetVolumeAndPrint) {
  DBox b(DVector3(1, 2, 3), DVector3(4, 5, 6));
  b.Clear();
  EXPECT_TRUE(b.min.IsZero());
  EXPECT_TRUE(b.max.IsZero());
  EXPECT_FLOAT_EQ(b.GetVolume(), 0);
  b.Set(DVector3(0, 0, 0), DVector3(2, 2, 1));
  EXPECT_FLOAT_EQ(b.GetVolume(), 4);
  // The sides are 2, 3 and 1, so the volume is 6. Negative corners show that it comes from
  // differences, not from the coordinates themselves.
  b.Set(DVector3(-1, -2, -0.5f), DVector3(1, 1, 0.5f));
  EXPECT_FLOAT_EQ(b.GetVolume(), 6);
  MessageLog log;
  b.Print("wheel");
  EXPECT_EQ(log.DebugText(), "Box (-1.00,-2.00,-0.50)-(1.00,1.00,0.50) [wheel]\n");
}

TEST(DObject, TransformAndFlags) {
  Plain o;
  EXPECT_TRUE(o.GetTransform().position.IsZero());
  EXPECT_TRUE(o.GetTransform().rotation.IsZero());
  EXPECT_TRUE(o.GetTransform().scale.Equals(1, 1, 1));
  EXPECT_EQ(o.GetObjectFlags(), 0);
  o.SetPosition(1, 2, 3);
  EXPECT_FLOAT_EQ(o.GetX(), 1);
  EXPECT_FLOAT_EQ(o.GetY(), 2);
  EXPECT_FLOAT_EQ(o.GetZ(), 3);
  o.SetRotation(10, 20, 30);
  o.SetScale(2, 3, 4);

  Plain copy;
  copy.SetTransform(o.GetTransform());
  EXPECT_TRUE(copy.GetTransform().position.Equals(1, 2, 3));
  EXPECT_TRUE(copy.GetTransform().rotation.Equals(10, 20, 30));
  EXPECT_TRUE(copy.GetTransform().scale.Equals(2, 3, 4));
  // Position, rotation and scale must stay nine floats in a row, without padding or further
  // members.
  static_assert(sizeof(DObject::Transform) == 9 * sizeof(float));

  o.Hide();
  EXPECT_TRUE(o.IsHidden());
  o.SetContentOnly();
  EXPECT_TRUE(o.IsContentOnly());
  EXPECT_EQ(o.GetObjectFlags(), DObject::HIDDEN | DObject::CONTENT_ONLY);
  // Show clears the hidden bit alone; the content-only bit set above must survive.
  o.Show();
  EXPECT_FALSE(o.IsHidden());
  EXPECT_TRUE(o.IsContentOnly());
}

TEST(DObject, HiddenObjectPaintsNothingWhateverItsFlags) {
  struct Counting : DObject {
    void PaintContent() override { calls++; }
    // The flags are written directly so that combinations can be tried without going through the
    // setters.
    void SetFlags(int f) { objectFlags = f; }
    int calls = 0;
  };
  // Runs through all combinations of the three lowest bits, with HIDDEN added each time. No other
  // flag may bring the painting back.
  for (int flags = 0; flags < 8; flags++) {
    Counting o;
    o.SetFlags(flags | DObject::HIDDEN);
    EXPECT_EQ(o.Paint(), 0);
    EXPECT_EQ(o.calls, 0) << flags;
  }
}

TEST(DBoundingBox, StartsEmptyOrCopiesTheBox) {
  DBoundingBox empty;
  EXPECT_TRUE(empty.box.min.IsZero());
  EXPECT_TRUE(empty.box.max.IsZero());
  DBoundingBox b(DBox(DVector3(1, 2, 3), DVector3(4, 5, 6)));
  EXPECT_TRUE(b.box.max.Equals(4, 5, 6));
  EXPECT_FALSE(b.IsHidden());
}

TEST(DOrientedBox, ExtentsAndIdentityRotation) {
  DOrientedBox none;
  EXPECT_TRUE(none.centre.IsZero());
  EXPECT_TRUE(none.GetExtents().IsZero());
  EXPECT_FLOAT_EQ(none.GetMaxExtent(), 0);
  const float id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int i = 0; i < 9; i++)
    EXPECT_FLOAT_EQ(none.rotation.m[i], id[i]);

  // The fourth number is the largest of the first three. It stands in each position once, and the
  // last row covers a tie.
  const float cases[][4] = {{1, 3, 2, 3}, {5, 1, 2, 5}, {1, 2, 7, 7}, {2, 2, 2, 2}};
  for (const auto& c : cases) {
    DOrientedBox b(DVector3(9, 8, 7), DVector3(c[0], c[1], c[2]));
    EXPECT_TRUE(b.centre.Equals(9, 8, 7));
    EXPECT_TRUE(b.GetExtents().Equals(c[0], c[1], c[2]));
    EXPECT_FLOAT_EQ(b.GetMaxExtent(), c[3]);
  }
}

}  // namespace
