/*
 * Checks DFrustum's planes, its box, sphere and point queries and its debug listing against values
 * worked out by hand. Each test fills a frustum through SetFromMatrix before it asks anything of
 * it. With the identity matrix the volume is the cube from -1 to 1 on each axis, so a plane
 * distance is simply 1 minus or plus a coordinate; one test uses a perspective clip with a moved
 * eye instead. Tests that read printed text create their MessageLog before the calls that print.
 */
#include <gtest/gtest.h>

#include "testsupport/messagelog.h"
#include "zq/camera/dfrustum.h"

namespace {

DBox Box(float x0, float y0, float z0, float x1, float y1, float z1) {
  return DBox(DVector3(x0, y0, z0), DVector3(x1, y1, z1));
}

TEST(DFrustum, IdentityClipGivesTheUnitCubeWithInwardNormals) {
  DFrustum f;
  f.SetFromMatrix(DMatrix4());
  const struct {
    DVector3 normal;
    float distance;
    // Corner code with 1, 2 and 4 added for a positive x, y and z of the normal, so the third
    // plane's (0, 1, 0) gives 2.
    int selector;
  } expected[6] = {
      {{-1, 0, 0}, 1, 0}, {{1, 0, 0}, 1, 1},  {{0, 1, 0}, 1, 2},
      {{0, -1, 0}, 1, 0}, {{0, 0, -1}, 1, 0}, {{0, 0, 1}, 1, 4},
  };
  for (int i = 0; i < 6; i++) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(f.GetPlane(i).normal == expected[i].normal);
    EXPECT_FLOAT_EQ(f.GetPlane(i).distance, expected[i].distance);
    EXPECT_EQ(f.GetSelector(i), expected[i].selector);
  }
}

TEST(DFrustum, ClassifiesBoxesAndSpheres) {
  DFrustum f;
  f.SetFromMatrix(DMatrix4());
  const struct {
    DBox box;
    int classify;
    bool visible;
  } boxes[] = {
      {Box(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f), 1, true},
      {Box(0.5f, 0, 0, 2, 1, 1), 0, true},
      {Box(2, 2, 2, 3, 3, 3), -1, false},
      {Box(-3, -3, -3, 3, 3, 3), 0, true},          // encloses the volume
      {Box(-1, -1, -1, 1, 1, 1), 1, true},          // faces on the planes
      {Box(1, 0, 0, 2, 1, 1), 0, true},             // touches the right plane from outside
      {Box(0.5f, 2, -0.5f, 2, 3, 0.5f), -1, true},  // straddles right, above top
      {Box(-0.5f, -0.5f, 1.5f, 0.5f, 0.5f, 2), -1, false},
  };
  // The straddling box shows where the two queries part. Its distances to the right plane are 0.5
  // and -1, a crossing, so IsBoxVisible answers true there, while ClassifyBox goes on to the top
  // plane, finds 1 - 2 = -1 for the nearest corner and answers -1.
  for (const auto& c : boxes) {
    SCOPED_TRACE(testing::Message() << c.box.min.x << "," << c.box.min.y << "," << c.box.min.z);
    EXPECT_EQ(f.ClassifyBox(c.box), c.classify);
    EXPECT_EQ(f.IsBoxVisible(c.box), c.visible);
  }
  const struct {
    DVector3 centre;
    float radius;
    int result;
  } spheres[] = {
      {{0, 0, 0}, 0.1f, 0}, {{2, 0, 0}, 1, -1},   {{1.99f, 0, 0}, 1, 0}, {{0, -5, 0}, 1, -1},
      {{0, 0, 0}, 100, 0},  {{0, 0, 3}, 2.5f, 0}, {{0, 0, 3}, 2, -1},
  };
  // Touching from outside counts as outside for a sphere: centre x = 2 gives 1 - 2 = -1, equal to
  // minus the radius, while 1.99 gives -0.99 and is kept.
  for (const auto& s : spheres) {
    SCOPED_TRACE(s.centre.x);
    EXPECT_EQ(f.TestSphere(s.centre, s.radius), s.result);
  }
}

TEST(DFrustum, PerspectiveClipSeesAlongMinusZ) {
  DMatrix4 proj, view;
  proj.MakePerspective(90, 1, 1, 100);
  view.SetIdentity();
  view.m[12] = -10;  // the eye stands at x = 10
  DMatrix4 clip;
  // The view acts on a point first and the projection second, so world x = 10 becomes eye x = 0
  // before the projection sees it.
  clip.SetProduct(proj, view);
  DFrustum f;
  f.SetFromMatrix(clip);
  EXPECT_EQ(f.TestSphere(DVector3(10, 0, -50), 1), 0);
  EXPECT_EQ(f.TestSphere(DVector3(10, 0, 5), 1), -1);      // behind the eye
  EXPECT_EQ(f.TestSphere(DVector3(10, 0, -200), 50), -1);  // past the far plane
  EXPECT_EQ(f.TestSphere(DVector3(0, 0, -5), 1), -1);      // left of the 45 degree edge
  EXPECT_EQ(f.ClassifyBox(Box(9, -1, -20, 11, 1, -10)), 1);
  EXPECT_EQ(f.ClassifyBox(Box(9, -1, -20, 11, 1, 10)), 0);
  // Copying the matrix from itself is safe.
  f.SetFromMatrix(f.GetClip());
  EXPECT_EQ(f.ClassifyBox(Box(9, -1, -20, 11, 1, -10)), 1);
}

TEST(DFrustum, ClassifyPointIsNotImplemented) {
  MessageLog log;
  DFrustum f;
  f.SetFromMatrix(DMatrix4());
  EXPECT_EQ(f.ClassifyPoint(DVector3(5, 5, 5)), 1);
  EXPECT_EQ(log.Count("DFrustum:ClassifyPoint() nyi"), 1);
}

TEST(DFrustum, DbgPrintListsThePlanesTopBeforeBottom) {
  MessageLog log;
  DFrustum f;
  f.SetFromMatrix(DMatrix4());
  f.DbgPrint("view");
  const std::string t = log.DebugText();
  EXPECT_EQ(t.rfind("DFrustum: [view]\n  DPlane3:", 0), 0u) << t;
  size_t at = 0;
  for (const char* name : {"[right]", "[left]", "[top]", "[bottom]", "[far]", "[near]"}) {
    // Searching onward from the last hit makes this a check of order as well as presence.
    const size_t next = t.find(name, at);
    ASSERT_NE(next, std::string::npos) << name;
    at = next;
  }
  // Top is plane 3, whose normal points down.
  EXPECT_NE(t.find("normal(    0.00,   -1.00,    0.00), distance     1.00 [top]"),
            std::string::npos)
      << t;
}

}  // namespace
