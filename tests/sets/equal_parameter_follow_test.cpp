// The follow step of a one-link placement for a line tangent to a curve at the help parameter that
// an equal-parameter group shares with a point on the same curve: the line follows the point along
// the curve, not the curve alone.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/objects/copy_geometry.h"
#include "nodekinds/eqparam_fixture.h"
#include "nodes/constraints/equal_para.h"
#include "nodes/constraints/equal_parameter_d_node.h"
#include "sets/closed_form_placement.h"
#include "sets/equal_parameter_follow.h"

namespace {

constexpr double kHalfPi = 1.5707963267948966;

class EqualParameterFollowTest : public eqparam_test::EqparamTest {
 public:
  // The unit-circle curve k; the line L tangent to it at the top, (0, 1), and the point P on it
  // there, their two help parameters made equal; k in an identity class of its own.
  void build() {
    k = curve();
    l = add(app.add_line(0, 1, 1, 0), kGKindLine);
    p = point(0, 1);
    tangent = at(TANGENT, k, l, kHalfPi, &hl);
    on_curve = at(COINCIDENT, k, p, kHalfPi, &hp);
    auto* e = new ZRV2_equal_parameter_d_node(hl, hp, &dims, nullptr);
    e->reset_for_evaluation(0);
    ASSERT_EQ(e->merge_into_group(&list, &dims), 1);
    k->identity_class = 7;
    ASSERT_TRUE(tangent->test_flag(ZRV2_d_node::kParameterValueMember));
  }
  // The tangent's end link at the line.
  ZRV2_h_node* line_link() {
    return tangent->first_link()->owner_node() == l ? tangent->first_link() : tangent->second_link();
  }
  // The group member that ties P to the curve.
  ZRV2_d_node* point_member() {
    ZRV2_stack<ZRV2_h_node> links;
    p->collect_constraints_of_kind(PARAMETER_VALUE, links);
    return links.count() == 1 ? links.at(0)->node()->as_d_node() : nullptr;
  }

  ZRV2_g_node* k = nullptr;
  ZRV2_g_node* l = nullptr;
  ZRV2_g_node* p = nullptr;
  ZRV2_d_node* tangent = nullptr;
  ZRV2_d_node* on_curve = nullptr;
  ZRV2_p_node* hl = nullptr;
  ZRV2_p_node* hp = nullptr;
};

TEST_F(EqualParameterFollowTest, SearchFindsThePointMemberOfTheSharedGroup) {
  build();
  ZRV2_d_node* member = point_member();
  ASSERT_NE(member, nullptr);
  ZRV2_h_node* found = zrv2_equal_parameter_follow_link(line_link());
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found, member->first_link());
  EXPECT_EQ(found->owner_node(), k);
  EXPECT_EQ(found->partner->owner_node(), p);
}

struct SpoiltCase {
  const char* name;
  void (*spoil)(EqualParameterFollowTest&);
};

class EqualParameterFollowSpoilt : public EqualParameterFollowTest, public ::testing::WithParamInterface<SpoiltCase> {};

TEST_P(EqualParameterFollowSpoilt, SearchFindsNothing) {
  build();
  GetParam().spoil(*this);
  EXPECT_EQ(zrv2_equal_parameter_follow_link(line_link()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Conditions, EqualParameterFollowSpoilt,
                         ::testing::Values(SpoiltCase{"far curve without an identity class",
                                                      [](EqualParameterFollowTest& t) { t.k->identity_class = 0; }},
                                           SpoiltCase{"constraint without a parameter-value member",
                                                      [](EqualParameterFollowTest& t) {
                                                        t.tangent->d_flags &= ~ZRV2_d_node::kParameterValueMember;
                                                      }},
                                           SpoiltCase{"point member with an inactive end link",
                                                      [](EqualParameterFollowTest& t) {
                                                        t.point_member()->second_link()->deactivate();
                                                      }}),
                         [](const ::testing::TestParamInfo<SpoiltCase>& info) { return std::to_string(info.index); });

TEST_F(EqualParameterFollowTest, SearchRefusesAMovedPointAndBadLinks) {
  build();
  // The point's own link to the curve: a moved POINT takes the curve's motion alone.
  ZRV2_h_node* at_point = on_curve->first_link()->owner_node() == p ? on_curve->first_link() : on_curve->second_link();
  EXPECT_EQ(zrv2_equal_parameter_follow_link(at_point), nullptr);
  EXPECT_EQ(zrv2_equal_parameter_follow_link(nullptr), nullptr);
}

// The direction of the line after the motion `t`.
ZRV2_vector_2d direction_after(ZRV2_g_node* line, const ZRV2_transform_2d& t) {
  ZRV2_copy_geometry copy(*line->geometry_object());
  copy.apply_transform(t, 0);
  ZRV2_vector_2d d;
  copy.line_direction(d, 1);
  const double n = std::hypot(d.x, d.y);
  return ZRV2_vector_2d(d.x / n, d.y / n);
}

double angle_between(const ZRV2_vector_2d& a, const ZRV2_vector_2d& b) {
  return std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y);
}

// P slides along the curve by a turn of 0.3 about the centre while the curve stays: the tangent
// line turns with P. Without the group partner it would take the curve's motion, which is none.
TEST_F(EqualParameterFollowTest, LineFollowsThePointThatSharesItsParameter) {
  build();
  const double turn = 0.3;
  p->geometry_object()->rotate_about(ZRV2_vector_2d(0, 0), std::sin(turn), std::cos(turn), 1);
  ZRV2_transform_2d point_motion;
  p->geometry_object()->current_transform_record(point_motion);
  const ZRV2_vector_2d start = direction_after(l, ZRV2_transform_2d());
  const ZRV2_vector_2d with_point = direction_after(l, point_motion);
  ASSERT_NEAR(std::fabs(angle_between(start, with_point)), turn, 1e-9);

  ZRV2_transform_2d out;
  zrv2_resolve_by_one_link(line_link(), 0, 1, 0, out, nullptr);
  EXPECT_NEAR(angle_between(with_point, direction_after(l, out)), 0.0, 1e-9);

  // Outside the curve's identity class the partner is not searched: the line keeps its direction.
  k->identity_class = 0;
  ZRV2_transform_2d alone;
  zrv2_resolve_by_one_link(line_link(), 0, 1, 0, alone, nullptr);
  EXPECT_NEAR(angle_between(start, direction_after(l, alone)), 0.0, 1e-9);
}

// The same sketch without the follow flag, or with the mode flag, does not take the point's motion.
TEST_F(EqualParameterFollowTest, NoFollowWithoutTheFlagOrUnderTheModeFlag) {
  build();
  p->geometry_object()->rotate_about(ZRV2_vector_2d(0, 0), std::sin(0.3), std::cos(0.3), 1);
  const ZRV2_vector_2d start = direction_after(l, ZRV2_transform_2d());
  for (int mode : {0, 1}) {
    ZRV2_transform_2d out;
    zrv2_resolve_by_one_link(line_link(), 0, mode, mode, out, nullptr);
    EXPECT_NEAR(angle_between(start, direction_after(l, out)), 0.0, 1e-9) << mode;
  }
}

}  // namespace
