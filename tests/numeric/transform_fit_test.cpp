// The transform fit's preparation: which groups it accepts, groups beyond the stack's inline slots,
// and the unprepared object that answers no fit.

#include <memory>
#include <vector>

#include "foundation/values/transform_2d.h"
#include "geometry/geometry_fixture.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "manager/stack.h"
#include "resolve/transform_fit.h"
#include "zrv/zrv_enums.h"

namespace geometry_test {
namespace {

// Each test fills a stack with raw geometry pointers, builds a fit from it and reads prepared()
// straight after construction, so the group must be complete before the fit exists. The tests own
// the geometry and declare it ahead of the fit, which keeps it alive for as long as the fit is
// used. A refusal shows as a 0 returned by fit(), a successful fit as 1.
class TransformFitPreparationTest : public GeometryFixture {};

TEST_F(TransformFitPreparationTest, KindsThatPrepareAGroup) {
  struct Case {
    int kind;
    bool prepared;
  };
  const Case cases[] = {
      {SCALABLE_SET, false},
      {UNI_SCALABLE_SET, true},
      {SET, false},
      {NUMBER, false},
      {VECTOR, false},
      {STAR_NODE, false},
      {LINEAR_PATTERN, false},
      {CIRCULAR_PATTERN, false},
      {NOT_GEOMETRY, false},
      {HXB_LOOP_HUB_NODE, false},
      {PATT2D, true},
      {RELATIVE_TRANSFORM, false},
  };
  // The same point leads every group, so the kind of the second member alone decides the outcome.
  ZRV2_point p(ZRV2_vector_2d(1.0, 2.0), &state, ctx());
  for (const Case& c : cases) {
    ZRV2_geometry g(c.kind, nullptr, &state, ctx(), 1);
    ZRV2_stack<ZRV2_geometry> group;
    group.push(&p);
    group.push(&g);
    ZRV2_transform_fit fit(group, ctx(), &state);
    EXPECT_EQ(fit.prepared(), c.prepared) << "kind " << c.kind;
    ZRV2_transform_2d out = translation(1.0, 1.0);
    if (!c.prepared) {
      for (int type : {0, 1, 2}) EXPECT_EQ(fit.fit(type, &out, nullptr, nullptr, nullptr), 0) << "kind " << c.kind;
      EXPECT_EQ(fit.point_anchor(), nullptr);
    }
  }
}

TEST_F(TransformFitPreparationTest, EmptyGroupIsUnprepared) {
  ZRV2_stack<ZRV2_geometry> empty;
  ZRV2_transform_fit fit(empty, ctx(), &state);
  EXPECT_FALSE(fit.prepared());
  // The output pointer is null here, so the refusal has to come before any result is written.
  EXPECT_EQ(fit.fit(1, nullptr, nullptr, nullptr, nullptr), 0);
}

TEST_F(TransformFitPreparationTest, GroupBeyondTheInlineSlotsIsPreparedInListOrder) {
  // The group holds raw pointers, and owning the points through unique_ptr keeps those addresses
  // valid when the vector reallocates.
  std::vector<std::unique_ptr<ZRV2_point>> points;
  ZRV2_stack<ZRV2_geometry> group;
  for (int i = 0; i < 130; ++i) {
    points.push_back(std::make_unique<ZRV2_point>(ZRV2_vector_2d(i, 0.0), &state, ctx()));
    group.push(points.back().get());
  }
  ZRV2_transform_fit fit(group, ctx(), &state);
  ASSERT_TRUE(fit.prepared());
  // The first geometry of the list anchors the point.
  EXPECT_EQ(fit.point_anchor()->g1, points.front().get());
  // An unmoved group fits the identity.
  ZRV2_transform_2d out;
  // The records are set after the fit is built but before fit() runs; a translation by (0, 0)
  // stands for no movement.
  for (int i = 0; i < 130; ++i) points[static_cast<std::size_t>(i)]->set_transform_record(translation(0.0, 0.0), 1);
  EXPECT_EQ(fit.fit(1, &out, nullptr, nullptr, nullptr), 1);
  EXPECT_TRUE(out.is_identity(1e-12, 1e-12));
}

}  // namespace
}  // namespace geometry_test
