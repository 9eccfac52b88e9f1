// Whether a line's star spokes still hold every equation their star's state gives: the test that
// lets a pattern line keep its offset from the pattern centre.

#include <gtest/gtest.h>

#include "nodes/constraints/symmetry_star.h"
#include "nodes/d_node_geometry_fixture.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/geometry/star_node.h"
#include "zrv/zrv_enums.h"

namespace {

class StarPositionalCountsTest : public nodes_test::DNodeGeometryTest {
 protected:
  ~StarPositionalCountsTest() override {
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    while (dimension_system.internal_d_list.head != nullptr)
      static_cast<ZRV2_v_node*>(dimension_system.internal_d_list.head)->erase();
    for (ZRV2_node_list* l : {static_cast<ZRV2_node_list*>(&dimension_system.unknown_list),
                              static_cast<ZRV2_node_list*>(&dimension_system.resolved_list)})
      while (l->head != nullptr) static_cast<ZRV2_g_node*>(l->head)->erase();
  }
  // The star of a SYMMETRIC constraint between `a` and `b` about `axis`.
  ZRV2_star_node* star(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* axis) {
    auto* s = new ZRV2_symmetric_d_node(nullptr, a, b, axis, &dims, nullptr, 0);
    s->prepare_for_resolution();
    return zrv2_as_star(s->symmetry_star);
  }
};

TEST_F(StarPositionalCountsTest, ALineKeepsItsOffsetOnlyWhileItsSpokeHoldsWhatTheStateGives) {
  ZRV2_g_node* mirrored = line(-1, 0, 0, 1);
  ZRV2_star_node* s = star(mirrored, line(1, 0, 0, 1), line(0, 0, 0, 1));
  ASSERT_NE(s, nullptr);
  // Both parts, two equations.
  EXPECT_EQ(mirrored->has_only_star_positional_constraints(), 1);
  // A rule lowered the spoke behind the star's back: the count no longer matches the state.
  zrv2_lower_equation_count(s->first_spoke, 1);
  EXPECT_EQ(mirrored->has_only_star_positional_constraints(), 0);
}

TEST_F(StarPositionalCountsTest, ThePositionalPartAloneGivesOneEquation) {
  ZRV2_g_node* mirrored = line(-1, 0, 0, 1);
  ZRV2_star_node* s = star(mirrored, line(1, 0, 0, 1), line(0, 0, 0, 1));
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->reduce_once(), 1);  // state 1, one equation per spoke
  EXPECT_EQ(mirrored->has_only_star_positional_constraints(), 1);
}

TEST_F(StarPositionalCountsTest, OnlyLinesAreJudged) {
  ZRV2_g_node* p = point(-1, 0);
  ASSERT_NE(star(p, point(1, 0), line(0, 0, 0, 1)), nullptr);
  EXPECT_EQ(p->has_only_star_positional_constraints(), 0);
}

}  // namespace
