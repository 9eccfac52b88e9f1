// The image of a constraint with a help point, added through the symmetries at its ends, takes the
// source's help point mirrored onto the image geometry.

#include <gtest/gtest.h>

#include "evaluate/dimension_system.h"
#include "foundation/containers/flag.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "nodes/d_node.h"
#include "prune/constraint_mirrors.h"
#include "prune/pattern_model_fixture.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

class ConstraintMirrorDimensionsTest : public zrv_test::PatternModelTest {};

}  // namespace

// A line y = 2 tangent to the circle about (3, 1) of radius 1 at (3, 2); line and circle mirrored
// about x = 0. The added image tangency carries its help point at (-3, 2) on the image circle.
TEST_F(ConstraintMirrorDimensionsTest, AddedImageTakesTheMirroredHelpPoint) {
  const Node x = line(0, 0, 0, 1);
  ZRV_fix(h, x.node);
  zrv_test::FakeGeometry* const c1 = app.add_circle(3, 1, 1);
  zrv_test::FakeGeometry* const c2 = app.add_circle(-3, 1, 1);
  ZRV2_g_node* const n1 = ZRV_add_g(h, c1);
  ZRV2_g_node* const n2 = ZRV_add_g(h, c2);
  const Node l1 = line(0, 2, 1, 0), l2 = line(0, 2, -1, 0);
  zrv_test::FakeDimension* const contact = app.add_dimension(ZRV_TANGENT, 0.0, l1.owner, c1);
  contact->has_help_point = true;
  contact->help_point[0] = 3.0;
  contact->help_point[1] = 2.0;
  ZRV2_d_node* const tangent = ZRV_add_d(h, contact, l1.node, n1);
  ASSERT_NE(tangent, nullptr);
  ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, c1, c2), n1, n2, x.node);
  ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, l1.owner, l2.owner), l1.node, l2.node, x.node);
  prepare();
  number_classes();
  ZRV2_dimension_data* const source = tangent->dimension_data();
  ASSERT_NE(source, nullptr);
  ZRV2_help_point* const on_source = source->help_point_on(n1->geometry_object());
  ASSERT_NE(on_source, nullptr);
  ZRV2_vector_2d mirrored;
  EXPECT_EQ(zrv2_mirror_help_point(n1, n2, x.node, tangent, nullptr, &mirrored), 1);
  EXPECT_NEAR(mirrored.x, -3.0, 1e-12);
  EXPECT_NEAR(mirrored.y, 2.0, 1e-12);

  ZRV2_flag mark(&root()->context()->flag_pool);
  ZRV2_stack<ZRV2_g_node> firsts;
  ZRV2_stack<ZRV2_g_node> seconds;
  ZRV2_stack<ZRV2_d_node> results;
  mark.mark(tangent);
  EXPECT_EQ(zrv2_propagate_constraint_mirrors(tangent, TANGENT, 0, l1.node, n1, firsts, seconds, results, mark,
                                              &root()->internal_d_list),
            1);
  for (std::size_t i = 0; i < results.count(); ++i) mark.clear_mark(results.at(i));
  mark.clear_mark(tangent);
  mark.release();
  ZRV2_d_node* const image = l2.node->find_constraint_to_class(n2, TANGENT, 0);
  ASSERT_NE(image, nullptr);
  ZRV2_help_point* const on_image = image->dimension_data()->help_point_on(n2->geometry_object());
  ASSERT_NE(on_image, nullptr);
  ZRV2_vector_2d at;
  on_image->position(at, n2->geometry_object()->solve_state, 1);
  EXPECT_NEAR(at.x, -3.0, 1e-9);
  EXPECT_NEAR(at.y, 2.0, 1e-9);
}
