// Relations of the numerical subdiagram carried across symmetry stars: a constraint between the mirror
// images of two geometries stands for one between the geometries themselves.

#include <gtest/gtest.h>

#include "nodekinds/queries_fixture.h"
#include "numeric/subdiagram.h"

namespace {

class KindThroughImagesTest : public queries_test::QueriesTest {
 protected:
  KindThroughImagesTest() { sub.context = ctx(); }
  ZRV2_subdiagram sub;
};

TEST_F(KindThroughImagesTest, DistanceBetweenMirrorImagesCounts) {
  // a and b mirrored about the axis into a2 and b2; c on the axis is its own image.
  ZRV2_g_node* axis = line();
  ZRV2_g_node* a = point(1, 1);
  ZRV2_g_node* a2 = point(1, -1);
  ZRV2_g_node* b = point(2, 1);
  ZRV2_g_node* b2 = point(2, -1);
  ZRV2_g_node* c = point(3, 0);
  ZRV2_g_node* d = point(4, 4);
  number({axis, a, a2, b, b2, c, d});
  star(a, a2, axis);
  star(b, b2, axis);
  join(c, axis, COINCIDENT);

  // Nothing between a and b or their images yet.
  EXPECT_FALSE(sub.has_kind_through_images(a, b, DISTANCE));
  // A distance between the images: a2 - b2 mirrors a - b.
  join(a2, b2, DISTANCE);
  EXPECT_TRUE(sub.has_kind_through_images(a, b, DISTANCE));
  EXPECT_TRUE(sub.has_kind_through_images(b, a, DISTANCE));
  // Another kind, or a geometry that is not an image, is not reached.
  EXPECT_FALSE(sub.has_kind_through_images(a, b, ANGLE));
  EXPECT_FALSE(sub.has_kind_through_images(a, d, DISTANCE));
  // A point on the axis is its own image: a2 - c stands for a - c, from either side.
  join(a2, c, DISTANCE);
  EXPECT_TRUE(sub.has_kind_through_images(a, c, DISTANCE));
  EXPECT_TRUE(sub.has_kind_through_images(c, a, DISTANCE));
  expect_no_marks();
}

TEST_F(KindThroughImagesTest, ChainOfStarsEnds) {
  // a mirrored into a2 about one axis and a2 back into a about another: the walk must stop.
  ZRV2_g_node* axis = line();
  ZRV2_g_node* other_axis = line(0, 1);
  ZRV2_g_node* a = point(1, 1);
  ZRV2_g_node* a2 = point(1, -1);
  ZRV2_g_node* b = point(2, 2);
  number({axis, other_axis, a, a2, b});
  star(a, a2, axis);
  star(a2, a, other_axis);
  EXPECT_FALSE(sub.has_kind_through_images(a, b, DISTANCE));
  expect_no_marks();
}

}  // namespace
