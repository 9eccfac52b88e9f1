// The centre a scalable group of a two-dimensional pattern is scaled about: the source of the
// pattern's relations, found from the group's defining value (through the chain of values handed
// from the pattern to its linear patterns) or from the linear pattern the group search met.

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/values/vector_2d.h"
#include "geometry/objects/pattern_geometry.h"
#include "geometry/dimensions/value_holders.h"
#include "graph/search_maps.h"
#include "nodes/ap_node.h"
#include "nodes/geometry/scalable_g_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/r_node.h"
#include "sets/patt2d_fixture.h"
#include "sets/patt2d_setup.h"
#include "sets/patt2d_value_nodes.h"
#include "sets/pattern_node.h"
#include "sets/scaling_centre.h"

namespace {

using patt2d_test::Patt2dTest;

class ScalingCentreTest : public Patt2dTest {
 protected:
  void SetUp() override {
    p = pattern();
    p->geometry_object()->set_patt2d_values(2.0, 3.0);
    source = circle(1, -1, 0.5);
    first = circle(3, -1, 0.5);
    second = circle(1, 2, 0.5);
    prepared(source, first, p, 1, 0);
    prepared(source, second, p, 0, 1);
    value = new ZRV2_r_node(nullptr, p, &dimension_system.r_list, PATT2D_VALUE_1, nullptr);
    value->reset_for_evaluation(0);
  }
  // Splits the pattern into its two linear patterns; the value dimension is handed to the first.
  ZRV2_r_node* decompose() {
    zrv2_pre_resolve_g_node(p);
    dimension_system.decompose_patt2d();
    ZRV2_r_node* handed = nullptr;
    zrv2_walk::for_active_links<ZRV2_ap_node>(p->first_linear_pattern->r_links, [&](ZRV2_ap_node* link) {
      if (ZRV2_r_node* r = link->node()->to_r_node(); r != nullptr && r->as_int_pattern_value() != nullptr) handed = r;
    });
    return handed;
  }
  static ZRV2_g_node* found(ZRV2_g_node* reference, ZRV2_v_node* value_node) {
    ZRV2_g_node* centre = reinterpret_cast<ZRV2_g_node*>(&centre);  // overwritten on every answer
    const int answer = zrv2_find_scaling_centre(reference, value_node, &centre);
    EXPECT_EQ(answer != 0, centre != nullptr);
    return centre;
  }

  ZRV2_patt2d_g_node* p = nullptr;
  ZRV2_g_node* source = nullptr;
  ZRV2_g_node* first = nullptr;
  ZRV2_g_node* second = nullptr;
  ZRV2_r_node* value = nullptr;
};

TEST_F(ScalingCentreTest, ThePatternsSourceIsTheCentreOfItsValues) {
  EXPECT_EQ(found(nullptr, value), source) << "a value dimension of the pattern itself";
  EXPECT_EQ(found(p, nullptr), source) << "the pattern as the reference";
  ZRV2_vector_2d at;
  ASSERT_EQ(zrv2_scaling_centre_point(found(nullptr, value), &at), 1);
  EXPECT_NEAR(at.x, 1.0, 1e-12);
  EXPECT_NEAR(at.y, -1.0, 1e-12);
}

TEST_F(ScalingCentreTest, TheReferenceChainLeadsFromALinearPatternBackToItsPattern) {
  ZRV2_r_node* handed = decompose();
  ASSERT_NE(handed, nullptr);
  EXPECT_EQ(found(nullptr, handed), source) << "the linear pattern's step takes its value from the pattern's";
  EXPECT_EQ(found(p->first_linear_pattern, nullptr), source) << "the linear pattern the group search met";
  EXPECT_EQ(found(p->second_linear_pattern, handed), source);
}

// A group whose scale a distance between two instances sets grows about the pattern's source once the
// group search met one of the pattern's linear patterns; without one, about the distance's midpoint.
TEST_F(ScalingCentreTest, ADistanceDefinedGroupScalesAboutTheSource) {
  decompose();
  auto* distance = new ZRV2_d_node(ZRV2_dimension::construct_with_value(DISTANCE, 2.0 * std::sqrt(13.0)), first, second,
                                   &dims, DISTANCE, nullptr, 0);
  distance->refresh_dimension_data();
  struct Case {
    const char* name;
    ZRV2_g_node* reference;
    double x, y;
  };
  const Case cases[] = {
      {"through the first linear pattern", p->first_linear_pattern, 1.0, -1.0},
      {"no pattern met", nullptr, 2.0, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* group = new ZRV2_d_scalable_g_node(&list, distance, first, c.reference);
    ZRV2_scale_record record;
    EXPECT_EQ(group->compute_scale(record, 0), 1);
    EXPECT_NEAR(record.factor, 2.0, 1e-9);
    EXPECT_NEAR(record.centre.x, c.x, 1e-12);
    EXPECT_NEAR(record.centre.y, c.y, 1e-12);
    group->erase();
  }
}

TEST_F(ScalingCentreTest, WithoutATwoDimensionalPatternTheCallerKeepsItsOwnCentre) {
  // A linear pattern of its own, and its value dimension.
  auto* own = new ZRV2_linear_pattern_node(new ZRV2_linear_pattern(nullptr, ZRV2_vector_2d(1.0, 0.0), nullptr, ctx()),
                                           ref1, &dimension_system.unknown_list);
  own->global_data = &dimension_system.counts;
  auto* step = new ZRV2_r_node(nullptr, own, &dimension_system.r_list, PATTERN_VALUE, nullptr);
  EXPECT_EQ(found(own, step), nullptr);
  EXPECT_EQ(found(nullptr, nullptr), nullptr);
  EXPECT_EQ(found(source, nullptr), nullptr) << "an instance is no pattern";
  EXPECT_EQ(zrv2_find_scaling_centre(p, value, nullptr), 0);
  ZRV2_vector_2d at(7.0, 7.0);
  EXPECT_EQ(zrv2_scaling_centre_point(nullptr, &at), 0);
  EXPECT_EQ(at.x, 7.0);
}

TEST_F(ScalingCentreTest, SourcesWithoutACentreGiveNone) {
  ZRV2_patt2d_g_node* lines = pattern();
  ZRV2_g_node* l = line(0, 5, 1, 1);
  prepared(l, line(2, 5, 1, 1), lines, 1, 0);
  EXPECT_EQ(found(lines, nullptr), nullptr);
}

}  // namespace
