// Whether a scalable or uni-scalable set can be resolved, and how: the codes of the member walk
// (in place, one- and two-point cuts, not now) on small sets built from kit-made points and lines.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "geometry/objects/pattern_geometry.h"
#include "geometry/dimensions/help_point_ends.h"
#include "interface/option_table.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/p_node.h"
#include "nodes/r_node.h"
#include "foundation/values/transform_2d.h"
#include "geometry/dimensions/value_holders.h"
#include "sets/non_rigid_fixture.h"
#include "sets/non_rigid_set.h"

namespace {

using non_rigid_test::NonRigidFixture;
using non_rigid_test::V;

constexpr int kNotNow = 0;
constexpr int kInPlace = 4;
constexpr int kOnePointCut = 9;
constexpr int kTwoPointCut = 11;

class NonRigidResolvabilityTest : public NonRigidFixture {
 public:
  // The case table's builders reach the fixture through the test object.
  using NonRigidFixture::circle;
  using NonRigidFixture::ctx;
  using NonRigidFixture::line;
  using NonRigidFixture::point;
  ZRV2_non_rigid_set* scalable() {
    auto* geometry = new ZRV2_geometry(SCALABLE_SET, nullptr, state(), ctx(), 1);
    return new ZRV2_scalable_set_g_node(geometry, &sys()->unknown_list, &sys()->statistics, ctx(), 1);
  }
  ZRV2_non_rigid_set* uni(V direction) {
    auto geometry = ZRV2_uni_scalable_set::construct(nullptr, state(), ctx(), 1);
    geometry->set_scaling_direction_data(direction);
    return new ZRV2_uni_scalable_set_g_node(geometry.release(), &sys()->unknown_list, &sys()->statistics, ctx(), 1);
  }
  // Puts g into the set as the system does (its constraint ends move with it), at the back.
  ZRV2_g_node* join(ZRV2_set_g_node* set, ZRV2_g_node* g) {
    EXPECT_TRUE(sys()->move_to_set(g, set));
    g->move_to_back();
    set->count_fixed_members();
    return g;
  }
  ZRV2_d_node* constraint(ZRV2_g_node* a, ZRV2_g_node* b, int kind) {
    ZRV2_d_node* const d = new ZRV2_d_node(nullptr, a, b, &sys()->d_list, kind, nullptr, 0);
    d->prepare_for_resolution();
    return d;
  }
};

struct Case {
  const char* name;
  bool uni;
  std::function<void(NonRigidResolvabilityTest&, ZRV2_non_rigid_set*)> build;
  int code;
};

TEST_F(NonRigidResolvabilityTest, MemberWalkCodes) {
  const Case cases[] = {
      {"empty set resolves in place", false, [](auto&, auto*) {}, kInPlace},
      {"NOT_RESOLVABLE never resolves", false,
       [](auto& t, auto* s) {
         t.join(s, t.point(0, 0));
         s->status = NOT_RESOLVABLE;
       },
       kNotNow},
      {"a distance between two members is the one size source", false,
       [](auto& t, auto* s) { t.constraint(t.join(s, t.point(0, 0)), t.join(s, t.point(3, 0)), DISTANCE); }, kInPlace},
      {"two distances inside the set are two size sources", false,
       [](auto& t, auto* s) {
         ZRV2_g_node* const a = t.join(s, t.point(0, 0));
         ZRV2_g_node* const b = t.join(s, t.point(3, 0));
         ZRV2_g_node* const c = t.join(s, t.point(0, 4));
         t.constraint(a, b, DISTANCE);
         t.constraint(b, c, DISTANCE);
       },
       kNotNow},
      {"another kind inside the set", false,
       [](auto& t, auto* s) { t.constraint(t.join(s, t.line(0, 0, 1, 0)), t.join(s, t.line(0, 2, 1, 0)), PARALLEL); },
       kNotNow},
      {"a constraint on a member of a set that is not free", false,
       [](auto& t, auto* s) {
         s->fixity = kFixityFixed;
         t.constraint(t.join(s, t.point(0, 0)), t.point(5, 5, true), COINCIDENT);
       },
       kNotNow},
      {"one free point held from outside anchors a one-point cut", false,
       [](auto& t, auto* s) {
         t.constraint(t.join(s, t.point(0, 0)), t.point(5, 5, true), COINCIDENT);
         t.join(s, t.point(3, 0));
       },
       kOnePointCut},
      {"a fixed member and a free point held from outside give a two-point cut", false,
       [](auto& t, auto* s) {
         t.join(s, t.point(0, 0, true));
         t.constraint(t.join(s, t.point(3, 0)), t.point(6, 0, true), COINCIDENT);
       },
       kTwoPointCut},
      {"a fixed member and a free point on an outside line give a two-point cut", false,
       [](auto& t, auto* s) {
         t.join(s, t.point(0, 0, true));
         t.constraint(t.join(s, t.point(3, 0)), t.line(0, 2, 1, 0, true), COINCIDENT);
       },
       kTwoPointCut},
      {"a held scaling centre sends the two-point cut to the in-place balance", false,
       [](auto& t, auto* s) {
         ZRV2_g_node* const fixed = t.join(s, t.point(0, 0, true));
         t.constraint(t.join(s, t.point(3, 0)), t.line(0, 2, 1, 0, true), COINCIDENT);
         s->scaling_centre_node = fixed;
         s->scaling_centre_mode = kScalingCentreSpecified;
       },
       kInPlace},
      {"a centre asked to be the origin is never held", false,
       [](auto& t, auto* s) {
         ZRV2_g_node* const fixed = t.join(s, t.point(0, 0, true));
         t.constraint(t.join(s, t.point(3, 0)), t.line(0, 2, 1, 0, true), COINCIDENT);
         s->scaling_centre_node = fixed;
         s->scaling_centre_mode = kScalingCentreSpecified;
         t.ctx()->options->set(ZRV_OP_SCALING_CENTRE_ORIGIN);
       },
       kTwoPointCut},
      {"the in-place balance: two equations on the one rotation left by a fixed point", false,
       [](auto& t, auto* s) {
         ZRV2_g_node* const fixed = t.join(s, t.point(0, 0, true));
         t.constraint(t.join(s, t.point(3, 0)), t.point(6, 0, true), COINCIDENT);
         s->scaling_centre_node = fixed;
         s->scaling_centre_mode = kScalingCentreSpecified;
       },
       kNotNow},
      {"two fixed members and an outside constraint", false,
       [](auto& t, auto* s) {
         ZRV2_g_node* const a = t.join(s, t.point(0, 0, true));
         t.join(s, t.point(3, 0, true));
         t.constraint(a, t.point(6, 0, true), DISTANCE);
       },
       kNotNow},
      {"a held last angle", false,
       [](auto& t, auto* s) {
         t.join(s, t.point(0, 0));
         t.constraint(t.join(s, t.line(0, 0, 1, 0)), t.line(0, 0, 1, 1, true), ANGLE)->set_hold_flag();
       },
       kNotNow},
      {"uni-scalable: a plain distance inside the set along the scaling direction", true,
       [](auto& t, auto* s) { t.constraint(t.join(s, t.point(0, 0)), t.join(s, t.point(3, 0)), DISTANCE); }, kNotNow},
      {"uni-scalable: a distance across the scaling direction does not fix the scale", true,
       [](auto& t, auto* s) { t.constraint(t.join(s, t.point(0, 0)), t.join(s, t.point(0, 3)), DISTANCE); }, kNotNow},
  };
  for (const Case& c : cases) {
    ZRV2_non_rigid_set* const s = c.uni ? uni(V(1, 0)) : scalable();
    c.build(*this, s);
    EXPECT_EQ(c.code, s->find_resolution_method()) << c.name;
    ctx()->options->reset_to_defaults();
  }
}

// A CURVE_LENGTH on one member of a scalable set: a size source when its help points are free, a
// stop when one is driven. A DISTANCE between two other members is the second size source that shows
// the count.
TEST_F(NonRigidResolvabilityTest, CurveLengthInsideTheSetCountsThroughItsHelpPoints) {
  struct Case {
    const char* name;
    bool driven;
    bool second_size;
    int code;
  } cases[] = {
      {"free help points: the one size source", false, false, kInPlace},
      {"free help points and a distance: two size sources", false, true, kNotNow},
      {"a driven help point", true, false, kNotNow},
  };
  for (const Case& c : cases) {
    ZRV2_non_rigid_set* const s = scalable();
    ZRV2_g_node* const arc = join(s, circle(0, 0, 2));
    auto* const d = new ZRV2_d_node(nullptr, arc, arc, &sys()->d_list, CURVE_LENGTH, nullptr, 0);
    delete d->dimension_data_;
    d->dimension_data_ =
        new ZRV2_single_geometry_dimension_data(nullptr, nullptr, CURVE_LENGTH, ctx(), arc->geometry_object());
    ZRV2_p_node* first = nullptr;
    ZRV2_p_node* second = nullptr;
    zrv2_find_or_make_end_p_node(d, 0, &first);
    zrv2_find_or_make_end_p_node(d, 1, &second);
    ASSERT_NE(nullptr, first) << c.name;
    ASSERT_NE(nullptr, second) << c.name;
    if (c.driven) second->fixity = kFixityFixed;
    d->prepare_for_resolution();
    ASSERT_NE(0, d->is_within_one_set()) << c.name;
    if (c.second_size) constraint(join(s, point(5, 0)), join(s, point(5, 3)), DISTANCE);
    EXPECT_EQ(c.code, s->find_resolution_method()) << c.name;
  }
}

}  // namespace

namespace {

// A scale passed to a scalable set as transform type 6 becomes the value of its SET_SCALE_FACTOR
// dimensions kept outside the application's list, never below the smallest admissible scale.
TEST_F(NonRigidResolvabilityTest, ScaleValueReachesTheScaleFactorDimension) {
  const double smallest = 100.0 * ctx()->angular_resolution;
  struct Case {
    double factor;
    int type;
    double stored;
  } cases[] = {
      {2.5, 6, 2.5}, {0.25 * smallest, 6, smallest}, {2.5, 5, 1.0},  // another transform type leaves the value alone
  };
  for (const Case& c : cases) {
    ZRV2_non_rigid_set* const s = scalable();
    join(s, point(0, 0));
    auto* const r = new ZRV2_r_node(ZRV2_dimension::construct_with_value(SET_SCALE_FACTOR, 1.0), s,
                                    &sys()->internal_r_list, SET_SCALE_FACTOR, nullptr);
    ASSERT_TRUE(zrv2_r_node_not_in_main_list(r));
    ZRV2_transform_2d t;
    t.scale_about_origin(c.factor);
    const int phase = state()->phase;
    s->transform_to(t, c.type);
    EXPECT_EQ(phase, state()->phase);
    double value = -1.0;
    r->value_and_kind(nullptr, &value);
    EXPECT_NEAR(c.stored, value, 1e-15) << c.factor << " type " << c.type;
  }
}

}  // namespace

namespace {

V placed(ZRV2_g_node* g) {
  V p;
  g->geometry_object()->reference_point(p, 1);
  return p;
}

// The under-defined placement of a scalable set in closed form: the factor from a distance between
// two members or from the set's own scale value, the rotation from an angle to outside geometry,
// composed about the origin. Positions are read back from the members and measured here.
TEST_F(NonRigidResolvabilityTest, ClosedFormScaleRotationFromSources) {
  const double pi = std::acos(-1.0);
  struct Case {
    const char* name;
    double distance;   // required distance between the two points (0: no distance)
    double set_value;  // SET_SCALE_FACTOR on the set (0: none)
    double angle;      // required angle between the member line and a fixed line along x (0: none)
    double factor;     // expected scale of the points' separation
    double turn;       // expected direction of the member line
  } cases[] = {
      {"distance alone doubles the set", 6.0, 0.0, 0.0, 2.0, 0.0},
      {"scale value alone", 0.0, 3.0, 0.0, 3.0, 0.0},
      {"distance and angle", 6.0, 0.0, pi / 6.0, 2.0, pi / 6.0},
      {"required distance already met", 3.0, 0.0, 0.0, 1.0, 0.0},
  };
  for (const Case& c : cases) {
    ZRV2_non_rigid_set* const s = scalable();
    ZRV2_g_node* const a = join(s, point(1, 0));
    ZRV2_g_node* const b = join(s, point(4, 0));
    ZRV2_g_node* const l = join(s, line(1, 0, 1, 0));
    if (c.distance > 0.0) {
      auto* const d = new ZRV2_d_node(ZRV2_dimension::construct_with_value(DISTANCE, c.distance), a, b, &sys()->d_list,
                                      DISTANCE, nullptr, 0);
      d->prepare_for_resolution();
    }
    if (c.set_value > 0.0)
      new ZRV2_r_node(ZRV2_dimension::construct_with_value(SET_SCALE_FACTOR, c.set_value), s, &sys()->internal_r_list,
                      SET_SCALE_FACTOR, nullptr);
    if (c.angle > 0.0) {
      auto* const d = new ZRV2_d_node(ZRV2_dimension::construct_with_value(ANGLE, c.angle), l, line(0, -5, 1, 0, true),
                                      &sys()->d_list, ANGLE, nullptr, 0);
      d->prepare_for_resolution();
    }
    ZRV2_g_node::evaluate_record record;
    ASSERT_EQ(1, s->evaluate_constraints(record)) << c.name;
    EXPECT_EQ(UNDER_DEF, s->status) << c.name;
    const V pa = placed(a), pb = placed(b);
    const V gap(pb.x - pa.x, pb.y - pa.y);
    EXPECT_NEAR(3.0 * c.factor, std::hypot(gap.x, gap.y), 1e-9) << c.name;
    V dir;
    l->geometry_object()->reference_direction(dir, 1);
    const double turn = std::atan2(dir.y, dir.x);
    EXPECT_NEAR(std::fabs(std::sin(c.turn)), std::fabs(std::sin(turn)), 1e-9) << c.name;
    // The set moves as one body: the line keeps passing through the image of (1, 0), as point a does.
    EXPECT_NEAR(0.0, V::cross(V(pa.x - placed(l).x, pa.y - placed(l).y), dir), 1e-9) << c.name;
  }
}

}  // namespace

namespace {

// A COINCIDENT between a member circle and an outside point through a help point is the set's
// position source while the help parameter on the member is free; a driven one is not.
TEST_F(NonRigidResolvabilityTest, HelpPointCoincidenceIsAPositionSourceOnlyWhileFree) {
  for (const bool driven : {false, true}) {
    ZRV2_non_rigid_set* const s = scalable();
    ZRV2_g_node* const c = join(s, circle(0, 0, 2));
    ZRV2_g_node* const q = point(5, 0, true);
    ZRV2_d_node* const d = constraint(c, q, COINCIDENT);
    delete d->dimension_data_;
    d->dimension_data_ = new ZRV2_two_dimension_points(nullptr, nullptr, COINCIDENT, ctx(), c->geometry_object(), 0,
                                                       q->geometry_object(), 0);
    ZRV2_p_node* const help = zrv2_find_or_make_p_node(sys(), d->first_link());
    ASSERT_NE(nullptr, help);
    ASSERT_NE(nullptr, d->help_point_object(d->first_link()));
    if (driven) help->fixity = kFixityFixed;
    ZRV2_h_node* position = nullptr;
    EXPECT_EQ(1, s->collect_scale_sources(nullptr, nullptr, nullptr, &position)) << driven;
    EXPECT_EQ(driven ? nullptr : d->first_link(), position) << driven;
  }
}

}  // namespace
