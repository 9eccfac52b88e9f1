// The per-constraint step of the transform-based evaluation: explicit alignment signs of a
// two-geometry constraint go back to their table form; single-geometry data and implicit codes stay.

#include "graph_walk_fixture.h"

#include "geometry/analysis/alignment_codes.h"
#include "geometry/dimensions/dimension_data.h"

namespace {

using graph_test::GraphTest;

class TransformStepTest : public GraphTest {};

TEST_F(TransformStepTest, ExplicitSignsReturnToTheirTableForm) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(1, 0);
  ZRV2_d_node* d = join(a, b, DISTANCE);
  ASSERT_NE(d->dimension_data(), nullptr);
  ASSERT_EQ(d->dimension_data()->is_single_geometry(), 0);
  struct Case {
    int s1, s2, s3;
  };
  for (const Case c : {Case{1, 1, 1}, Case{-1, 1, -1}, Case{1, -1, 1}}) {
    d->set_alignment(zrv2_encode_alignment_signs(1, c.s1, c.s2, c.s3), 1, 2);
    ASSERT_EQ(zrv2_signs_implicit(zrv2_d_node_sense(d, 2)), 0);
    dims.apply_transform_step_all();
    const int code = zrv2_d_node_sense(d, 2);
    EXPECT_EQ(zrv2_signs_implicit(code), 1) << c.s1 << c.s2 << c.s3;
    EXPECT_EQ(code, zrv2_encode_alignment_signs(0, c.s1, c.s2, c.s3)) << c.s1 << c.s2 << c.s3;
    // A second run leaves the table form as it is.
    dims.apply_transform_step_all();
    EXPECT_EQ(zrv2_d_node_sense(d, 2), code);
  }
}

}  // namespace
