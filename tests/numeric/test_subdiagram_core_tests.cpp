// Analysis tests of a subdiagram: the rigid-motion estimate, the fixed-direction check and the
// value perturbation of the test solve.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/dimensions/variable.h"
#include "interface/solve_state.h"
#include "manager/auto_flag.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/graph_walk_fixture.h"
#include "nodes/r_node.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_c_record.h"
#include "numeric/subdiagram_g_record.h"
#include "resolve/support_record.h"
#include "sets/set_g_node.h"
#include "support/small_stack.h"

namespace {

class SubdiagramTestsTest : public graph_test::GraphTest {
 protected:
  ZRV2_g_node* free_node(ZRV2_g_node* g) {
    g->status = UNRESOLVED;
    return g;
  }
  ZRV2_g_node* fixed_line(double px, double py, double dx, double dy) {
    ZRV2_g_node* g = add(app.add_line(px, py, dx, dy), kGKindLine);
    g->reset_for_evaluation(0);
    if (ZRV2_geometry* geometry = g->geometry_object()) geometry->load_from_owner();
    g->fixity = kFixityFixed;
    return g;
  }
};

// A circle shares its class with a radius dimension only through an active r_node on a geometry of
// its own positive identity class; other kinds never do.
TEST_F(SubdiagramTestsTest, RadiusDimensionCountsOnlyInThePositiveIdentityClassOfACircle) {
  ZRV2_g_node* measured = circle();
  ZRV2_g_node* same = circle();
  ZRV2_g_node* other = circle();
  ZRV2_g_node* l = line(1, 0);
  measured->identity_class = same->identity_class = l->identity_class = 5;
  other->identity_class = 6;
  auto* radius = new ZRV2_r_node(new ZRV2_dimension(RADIUS, 2.0), measured, &dims, RADIUS, nullptr);
  ASSERT_NE(radius->equation_count(), 0);
  ZRV2_subdiagram sub(same, 0, ctx(), &dimension_system.counts);
  sub.constraint_records.push_back(std::make_unique<ZRV2_subdiagram_c_record>(radius, 1));
  struct Case {
    const char* name;
    ZRV2_g_node* g;
    bool expected;
  };
  const Case cases[] = {{"the measured circle", measured, true},
                        {"a circle of its class", same, true},
                        {"a circle of another class", other, false},
                        {"a line of its class", l, false}};
  for (const Case& c : cases) EXPECT_EQ(sub.shares_class_with_radius_dimension(c.g), c.expected) << c.name;
  // Identity class 0 is no class.
  measured->identity_class = same->identity_class = 0;
  EXPECT_FALSE(sub.shares_class_with_radius_dimension(same));
}

// A constraint has a dependent-shape end when either end's shape follows a dependence and that end,
// or the set holding it, is solved here; a driving line, a secondary curve or a set of another
// subdiagram does not count.
TEST_F(SubdiagramTestsTest, DependentShapeEndIsAPrimaryDependentCurveOrItsPrimarySet) {
  struct Case {
    const char* name;
    bool dependent;     // the curve is driven by a dependence on a line
    bool curve_first;   // the curve is the distance's first end
    int solved;         // 0 nothing, 1 the curve, 2 its set, 3 the curve as a secondary record
    bool in_set;
    bool expected;
  };
  const Case cases[] = {
      {"a primary dependent curve, first end", true, true, 1, false, true},
      {"a primary dependent curve, second end", true, false, 1, false, true},
      {"its set is primary", true, true, 2, true, true},
      {"the curve is only a secondary", true, true, 3, false, false},
      {"neither the curve nor a set is solved here", true, true, 0, true, false},
      {"a primary curve of its own shape", false, true, 1, false, false},
  };
  for (const Case& c : cases) {
    ZRV2_g_node* k = add(app.add_point(0, 0), kGKindParametric);
    ZRV2_g_node* p = point(2, 0);
    if (c.dependent) join(k, line(), DEPENDENCE);
    ZRV2_set_g_node* set = nullptr;
    if (c.in_set) {
      set = new ZRV2_set_g_node(nullptr, &list, &dimension_system.counts, ctx(), 1);
      ASSERT_TRUE(dimension_system.move_to_set(k, set)) << c.name;
      ASSERT_EQ(k->containing_set(0), set) << c.name;
    }
    ZRV2_d_node* distance = c.curve_first ? join(k, p, DISTANCE) : join(p, k, DISTANCE);
    ZRV2_subdiagram sub(p, 0, ctx(), &dimension_system.counts);
    sub.constraint_records.push_back(std::make_unique<ZRV2_subdiagram_c_record>(distance, 1));
    sub.primary_records.push_back(std::make_unique<ZRV2_subdiagram_g_record>(p, 1, 0));
    ZRV2_g_node* solved = c.solved == 2 ? static_cast<ZRV2_g_node*>(set) : k;
    if (c.solved == 1 || c.solved == 2)
      sub.primary_records.push_back(std::make_unique<ZRV2_subdiagram_g_record>(solved, 1, 0));
    if (c.solved == 3) sub.secondary_records.push_back(std::make_unique<ZRV2_subdiagram_g_record>(k, 1, 0));
    EXPECT_EQ(sub.has_dependent_shape_end(), c.expected) << c.name;
  }
}

// The support test of a dependence end: a supported node passes when one of its constraints has a
// star partner (here the mirror image of a symmetry) inside a set solved here as a primary geometry;
// not without a support mode, nor when the partner's set is a secondary or the partner is primary
// outside any set.
TEST_F(SubdiagramTestsTest, SupportPartnerMustLieInAPrimarySet) {
  struct Case {
    const char* name;
    bool supported;
    bool partner_in_set;
    int set_record;  // 0 none, 1 primary, 2 secondary
    bool expected;
  };
  const Case cases[] = {
      {"supported, its mirror image in a primary set", true, true, 1, true},
      {"no support mode", false, true, 1, false},
      {"the set only a secondary", true, true, 2, false},
      {"the image primary but in no set", true, false, 1, false},
  };
  for (const Case& c : cases) {
    ZRV2_g_node* e = point(-1, 1);
    ZRV2_g_node* image = point(1, 1);
    auto* mirror = new ZRV2_symmetric_d_node(nullptr, e, image, line(0, 1), &dims, nullptr, 0);
    mirror->prepare_for_resolution();
    ASSERT_NE(mirror->symmetry_star, nullptr) << c.name;
    ZRV2_set_g_node* set = nullptr;
    if (c.partner_in_set) {
      set = new ZRV2_set_g_node(nullptr, &list, &dimension_system.counts, ctx(), 1);
      ASSERT_TRUE(dimension_system.move_to_set(image, set)) << c.name;
    }
    if (c.supported) {
      e->make_support_record();
      e->set_support_mode(kSupportModeDragged);
      ASSERT_NE(e->support_mode(), 0) << c.name;
    }
    ZRV2_subdiagram sub(e, 0, ctx(), &dimension_system.counts);
    sub.primary_records.push_back(std::make_unique<ZRV2_subdiagram_g_record>(e, 1, 0));
    ZRV2_g_node* solved = set != nullptr ? static_cast<ZRV2_g_node*>(set) : image;
    (c.set_record == 1 ? sub.primary_records : sub.secondary_records)
        .push_back(std::make_unique<ZRV2_subdiagram_g_record>(solved, 1, 0));
    EXPECT_EQ(e->support_partner_in_primary_set(&sub), c.expected) << c.name;
    EXPECT_FALSE(e->support_partner_in_primary_set(nullptr)) << c.name;
    // The stars live in the system's own lists and go before the fixture's geometry.
    mirror->erase();
    for (ZRV2_node_list* l : {static_cast<ZRV2_node_list*>(&dimension_system.unknown_list),
                              static_cast<ZRV2_node_list*>(&dimension_system.resolved_list)})
      while (l->head != nullptr) static_cast<ZRV2_g_node*>(l->head)->erase();
  }
}

// Before the test solve every valued constraint moves by f x size / 1000 (angles by the same in
// angular units, modulo a full turn), f = 1 + n / 249 with n counting the values moved: 1, 2, ...;
// a rigid-body dimension (flag 0x1000) keeps its value and does not advance the count.
TEST_F(SubdiagramTestsTest, TestSolvePerturbsEachValueByTheNextFactor) {
  constexpr double kTwoPi = 6.283185307179586;
  ZRV2_g_node* p = point(1, 1);
  ZRV2_g_node* q = point(2, 2);
  ZRV2_g_node* l1 = line(1, 0);
  ZRV2_g_node* l2 = line(0, 1);
  auto valued = [&](int kind, double value, ZRV2_g_node* a, ZRV2_g_node* b) {
    return new ZRV2_d_node(new ZRV2_dimension(kind, value), a, b, &dims, kind, nullptr, 0);
  };
  ZRV2_d_node* first = valued(DISTANCE, 5.0, p, q);
  ZRV2_d_node* rigid = valued(DISTANCE, 7.0, p, q);
  rigid->d_flags |= ZRV2_d_node::kRigidDimension;
  ZRV2_d_node* angle = valued(ANGLE, kTwoPi - 1e-4, l1, l2);
  ZRV2_d_node* last = valued(DISTANCE, 3.0, q, p);
  ZRV2_subdiagram sub(p, 0, ctx(), &dimension_system.counts);
  for (ZRV2_d_node* d : {first, rigid, angle, last})
    sub.constraint_records.push_back(std::make_unique<ZRV2_subdiagram_c_record>(d, 1));
  sub.size = 2000.0;  // a = 2
  const double a = 2.0;
  const double b = a * ctx()->angular_resolution / ctx()->linear_resolution;
  sub.perturb_values_for_test();
  struct Case {
    const char* name;
    ZRV2_d_node* d;
    double expected;
  };
  const Case cases[] = {
      {"the first value", first, 5.0 + (1.0 + 1.0 / 249.0) * a},
      {"a rigid-body dimension", rigid, 7.0},
      {"an angle near a full turn", angle, std::fmod(kTwoPi - 1e-4 + (1.0 + 2.0 / 249.0) * b, kTwoPi)},
      {"the third value moved", last, 3.0 + (1.0 + 3.0 / 249.0) * a},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.d->dimension_data()->value(ctx()), c.expected, 1e-12) << c.name;
  EXPECT_LT(angle->dimension_data()->value(ctx()), 1.0);  // wrapped past the full turn
}

// A radius value moves like any other, except that a move beyond a tenth of the radius (times the
// factor) is cut to that tenth while the linear resolution is small against it; a variable of the
// group takes the next step too. Size 2000 makes the step f x 2.
TEST_F(SubdiagramTestsTest, TestSolvePerturbationCapsSmallRadiiAndMovesVariables) {
  ZRV2_g_node* c1 = add(app.add_circle(0, 0, 5), kGKindCircle);
  ZRV2_g_node* c2 = add(app.add_circle(9, 0, 100), kGKindCircle);
  auto* small = new ZRV2_r_node(ZRV2_dimension::construct_with_value(RADIUS, 5.0), c1, &dims, RADIUS, nullptr);
  auto* large = new ZRV2_r_node(ZRV2_dimension::construct_with_value(RADIUS, 100.0), c2, &dims, RADIUS, nullptr);
  ZRV2_g_node* x = dimension_system.new_variable(nullptr);
  auto* variable = dynamic_cast<ZRV2_variable*>(x->geometry);
  ASSERT_NE(variable, nullptr);
  variable->set_value(1.0, 0);
  ASSERT_LT(ctx()->linear_resolution, 0.1 * 5.0 / 250.0);
  {
    ZRV2_subdiagram sub(c1, 0, ctx(), &dimension_system.counts);
    for (ZRV2_v_node* r : {static_cast<ZRV2_v_node*>(small), static_cast<ZRV2_v_node*>(large)})
      sub.constraint_records.push_back(std::make_unique<ZRV2_subdiagram_c_record>(r, 1));
    sub.primary_records.push_back(std::make_unique<ZRV2_subdiagram_g_record>());
    sub.primary_records.back()->g_node = x;
    sub.size = 2000.0;
    sub.perturb_values_for_test();
    auto f = [](int n) { return 1.0 + n / 249.0; };
    EXPECT_NEAR(small->dimension_data()->value(ctx()), 5.0 + 0.1 * f(1) * 5.0, 1e-12);  // capped
    EXPECT_NEAR(large->dimension_data()->value(ctx()), 100.0 + 2.0 * f(2), 1e-12);
    EXPECT_NEAR(variable->value(1), 1.0 + 2.0 * f(3), 1e-12);
  }
  x->erase();
}

// A renormalise constraint, as far as the renormalise walk test asks.
class RenormaliseDNode : public ZRV2_d_node {
 public:
  RenormaliseDNode(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_node_list* list)
      : ZRV2_d_node(nullptr, a, b, list, DISTANCE, nullptr, 0) {}
  int is_renormalise() override { return 1; }
};

using zrv_test::on_small_stack;

// A chain of lines, each an automatic parallel of the one before, all solved by the subdiagram: the
// path searches between its ends step along every link, or along the closing one when the chain is
// closed and met first (the constraint path pushes its first step newest), and the renormalise walk
// test finds a loop only when the chain is closed; on a small stack, each walk keeping its levels on
// a work list.
TEST_F(SubdiagramTestsTest, PathSearchesAlongALongChainOfParallels) {
  constexpr int kLinks = 3000;
  struct Case {
    const char* name;
    bool closed;
    int renormalise_loop;
  };
  const Case cases[] = {{"an open chain", false, 0}, {"a closed chain", true, 1}};
  for (const Case& c : cases) {
    std::vector<ZRV2_g_node*> lines{free_node(line())};
    std::vector<ZRV2_d_node*> links;
    auto parallel = [&](ZRV2_g_node* a, ZRV2_g_node* b) {
      ZRV2_d_node* d = join(a, b, PARALLEL);
      d->d_flags |= ZRV2_d_node::kAutoParallel;
      links.push_back(d);
    };
    for (int i = 1; i <= kLinks; ++i) {
      lines.push_back(free_node(line()));
      parallel(lines[i - 1], lines[i]);
    }
    if (c.closed) parallel(lines.back(), lines.front());
    auto* renormalise = new RenormaliseDNode(lines[0], lines[1], &dims);
    {
      ZRV2_subdiagram sub(lines[0], 0, ctx(), &dimension_system.counts);
      for (ZRV2_g_node* g : lines) {
        sub.primary_records.push_back(std::make_unique<ZRV2_subdiagram_g_record>());
        sub.primary_records.back()->g_node = g;
      }
      sub.constraint_records.push_back(std::make_unique<ZRV2_subdiagram_c_record>(renormalise, 1));
      for (ZRV2_d_node* d : links) sub.constraint_records.push_back(std::make_unique<ZRV2_subdiagram_c_record>(d, 1));
      sub.build();
      int steps = -1;
      bool flagged = false, constrained = false;
      ZRV2_stack<ZRV2_node> path;
      int loop = -1;
      on_small_stack([&] {
        flagged = sub.flagged_path_steps(lines.front(), lines.back(), &steps);
        ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
        constrained = sub.constraint_path_exists(lines.front(), lines.back(), 3, mark, &path, 0, 0);
        loop = sub.renormalise_walk_test();
      });
      EXPECT_TRUE(flagged) << c.name;
      EXPECT_EQ(steps, c.closed ? 1 : kLinks) << c.name;
      ASSERT_TRUE(constrained) << c.name;
      ASSERT_EQ(path.count(), c.closed ? 1u : static_cast<std::size_t>(kLinks)) << c.name;
      EXPECT_EQ(path.at(0), c.closed ? links.back() : links.front()) << c.name;
      EXPECT_EQ(path.at(path.count() - 1), links.back()) << c.name;
      EXPECT_EQ(loop, c.renormalise_loop) << c.name;
      sub.release_records();
    }
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
    expect_no_marks();
  }
}

// A fixed line with a chain of 3,000 parallel lines hanging on it, the last one held twice: the
// duplicate-direction pass finds the chain back to the repeated pair on a small stack and gives one
// later PARALLEL record of it a link to an earlier one.
TEST_F(SubdiagramTestsTest, DuplicateDirectionsAlongALongChainOfParallels) {
  constexpr int kLinks = 3000;
  std::vector<ZRV2_g_node*> lines{fixed_line(0, 0, 1, 0)};
  for (int i = 1; i <= kLinks; ++i) {
    ZRV2_g_node* l = add(app.add_line(0, i, 1, 0), kGKindLine);
    l->reset_for_evaluation(0);
    l->geometry_object()->load_from_owner();
    l->status = UNRESOLVED;
    lines.push_back(l);
    join(lines[i - 1], l, PARALLEL);
  }
  join(lines[kLinks - 1], lines[kLinks], PARALLEL);
  {
    ZRV2_subdiagram sub(lines[1], 0, ctx(), &dimension_system.counts);
    sub.collect_nodes();
    sub.build();
    ASSERT_EQ(sub.secondary_records.size(), 1u);
    on_small_stack([&] { sub.mark_duplicate_directions(); });
    int linked = 0;
    for (std::size_t k = 0; k < sub.constraint_records.size(); ++k) {
      const int link = sub.constraint_records[k]->duplicate_link;
      if (link == 0) continue;
      ++linked;
      EXPECT_LT(link, static_cast<int>(k) + 1);
    }
    EXPECT_EQ(linked, 1);
    sub.release_records();
  }
  expect_no_marks();
}

TEST_F(SubdiagramTestsTest, RigidMotionEstimateOfTheWorkedGroups) {
  struct Case {
    const char* name;
    bool two_points;  // else a single line
    int variables, equations;
    bool expected;
  };
  // Two points in two location classes: M = 3, so 4 variables and 1 equation give 4 < 4.
  // One line: one group with a translation and a rotation, M = 1 + 1 - 1 = 1.
  const Case cases[] = {
      {"two points, one distance", true, 4, 1, false}, {"two points, two equations", true, 4, 2, true},
      {"one line, no equation", false, 2, 0, false},   {"one line, one equation", false, 2, 1, false},
      {"one line, two equations", false, 2, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* seed;
    if (c.two_points) {
      seed = free_node(point(0, 0));
      ZRV2_g_node* other = free_node(point(1, 0));
      seed->location_class = 1;
      other->location_class = 2;
      join(seed, other, DISTANCE);
    } else {
      seed = free_node(line());
    }
    ZRV2_subdiagram sub(seed, 0, ctx(), &dimension_system.counts);
    sub.collect_nodes();
    sub.build();
    sub.variable_count = c.variables;
    sub.equation_count = c.equations;
    EXPECT_EQ(sub.rigid_motion_test(), c.expected);
  }
}

TEST_F(SubdiagramTestsTest, FixedLinesOutOfParallelAskForAFullUpdateWhenADistanceOnTheFirstTakesPart) {
  dimension_system.counts.state()->size_tolerance = 1e-10;
  ZRV2_g_node* p = free_node(point(0, 5));
  struct Case {
    const char* name;
    double dx, dy;       // direction of the second line
    bool with_distance;  // the subdiagram holds a DISTANCE on the first line
    int expected;
  };
  const Case cases[] = {
      {"crossing lines with a distance", 0, 1, true, 1},
      {"exactly parallel lines", 2, 0, true, 0},
      {"crossing lines without a distance", 0, 1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* l1 = fixed_line(0, 0, 1, 0);
    ZRV2_g_node* l2 = fixed_line(0, 3, c.dx, c.dy);
    ZRV2_d_node* d = join(l1, p, DISTANCE);
    ZRV2_subdiagram sub(p, 0, ctx(), &dimension_system.counts);
    if (c.with_distance) sub.constraint_records.push_back(std::make_unique<ZRV2_subdiagram_c_record>(d, 1));
    sub.check_fixed_directions(l1, l2, PARALLEL);
    EXPECT_EQ(sub.update_all_geometry, c.expected);
    sub.check_fixed_directions(l1, l2, ANGLE);  // other kinds are not checked
  }
}

}  // namespace

namespace {

TEST_F(SubdiagramTestsTest, RepeatedParallelsFromAFixedLineGetDuplicateLinksToTheFirstOfTheirKind) {
  ZRV2_g_node* fixed = fixed_line(0, 0, 1, 0);
  ZRV2_g_node* l = add(app.add_line(0, 2, 1, 0), kGKindLine);
  l->reset_for_evaluation(0);
  l->geometry_object()->load_from_owner();
  l->status = UNRESOLVED;
  ZRV2_g_node* m = add(app.add_line(0, 3, 0, 1), kGKindLine);
  m->reset_for_evaluation(0);
  m->geometry_object()->load_from_owner();
  m->status = UNRESOLVED;
  ZRV2_d_node* p1 = join(fixed, l, PARALLEL);
  ZRV2_d_node* p2 = join(fixed, l, PARALLEL);
  ZRV2_d_node* p3 = join(l, fixed, PARALLEL);
  ZRV2_d_node* perpendicular = join(l, m, PERPENDICULAR);
  ZRV2_subdiagram sub(l, 0, ctx(), &dimension_system.counts);
  sub.collect_nodes();
  sub.build();
  ASSERT_EQ(sub.secondary_records.size(), 1u);
  sub.mark_duplicate_directions();
  // One PARALLEL keeps its equation; the other two repeat an earlier PARALLEL record. Which earlier
  // record each names follows the order of the chains found from the fixed line.
  int kept = 0;
  for (std::size_t k = 0; k < sub.constraint_records.size(); ++k) {
    ZRV2_subdiagram_c_record* r = sub.constraint_records[k].get();
    if (r->node == perpendicular) {
      EXPECT_EQ(r->duplicate_link, 0);
      continue;
    }
    ASSERT_TRUE(r->node == p1 || r->node == p2 || r->node == p3);
    if (r->duplicate_link == 0) {
      ++kept;
      continue;
    }
    EXPECT_LT(r->duplicate_link, static_cast<int>(k) + 1);
    ZRV2_v_node* named = sub.constraint_records[static_cast<std::size_t>(r->duplicate_link - 1)]->node;
    EXPECT_TRUE(named == p1 || named == p2 || named == p3);
  }
  EXPECT_EQ(kept, 1);
  expect_no_marks();
}

TEST_F(SubdiagramTestsTest, ClassRepresentativeIsTheNodeItselfOrARecordOfItsIdentityClass) {
  ZRV2_g_node* a = free_node(point(0, 0));
  ZRV2_g_node* f = point(1, 0);
  f->fixity = kFixityFixed;
  join(a, f, DISTANCE);
  ZRV2_g_node* outside = point(1, 0);
  ZRV2_g_node* stranger = point(2, 0);
  f->identity_class = 5;
  outside->identity_class = 5;
  stranger->identity_class = 6;
  ZRV2_subdiagram sub(a, 0, ctx(), &dimension_system.counts);
  sub.collect_nodes();
  sub.build();
  EXPECT_EQ(sub.class_representative(a), a);
  EXPECT_EQ(sub.class_representative(outside), f);  // represented by the secondary geometry
  EXPECT_EQ(sub.class_representative(stranger), nullptr);
  ZRV2_stack<ZRV2_h_node> coincidences;
  sub.collect_cluster_coincidences(a, coincidences);
  EXPECT_TRUE(coincidences.empty());
}

}  // namespace

namespace {

ZRV2_g_node* loaded(ZRV2_g_node* g) {
  g->reset_for_evaluation(0);
  if (ZRV2_geometry* geometry = g->geometry_object()) geometry->load_from_owner();
  return g;
}

TEST_F(SubdiagramTestsTest, OrderingPutsThePrimaryNearestTheCentreFirstAndKeepsTiesInOrder) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> points;
    int expected_first;  // index into points
  };
  const Case cases[] = {
      {"nearest moves to the front", {{5, 0}, {3, 0}, {0.5, 0}}, 2},
      {"equal distances keep the first", {{1, 0}, {-1, 0}, {0, 4}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_subdiagram sub(nullptr, 0, ctx(), &dimension_system.counts);
    std::vector<ZRV2_g_node*> nodes;
    for (const auto& p : c.points) {
      nodes.push_back(loaded(point(p.first, p.second)));
      sub.primary_records.push_back(std::make_unique<ZRV2_subdiagram_g_record>());
      sub.primary_records.back()->g_node = nodes.back();
    }
    sub.order_primary_records();
    EXPECT_EQ(sub.primary_records[0]->g_node, nodes[static_cast<std::size_t>(c.expected_first)]);
  }
}

TEST_F(SubdiagramTestsTest, SolvabilityAndRecordStateChecks) {
  {
    ZRV2_subdiagram empty(nullptr, 0, ctx(), &dimension_system.counts);
    EXPECT_EQ(empty.unsuitable_for_numerical(), 1);  // no primary record
  }
  ZRV2_g_node* a = free_node(point(0, 0));
  ZRV2_g_node* f1 = point(1, 0);
  ZRV2_g_node* f2 = point(2, 0);
  f1->fixity = kFixityFixed;
  f2->fixity = kFixityFixed;
  ZRV2_d_node* d1 = join(a, f1, DISTANCE);
  join(a, f2, DISTANCE);
  ZRV2_subdiagram sub(a, 0, ctx(), &dimension_system.counts);
  sub.collect_nodes();
  sub.build();
  EXPECT_EQ(sub.unsuitable_for_numerical(), 0);
  d1->status = NOT_RESOLVABLE;
  EXPECT_EQ(sub.unsuitable_for_numerical(), 1);
  // Two secondary records: not all fixed, at once and from the cache.
  sub.all_freedoms_accounted = 1;
  EXPECT_EQ(sub.secondary_all_fixed(), 0);
  EXPECT_EQ(sub.secondary_all_fixed(), 0);

  ZRV2_subdiagram_c_record record(d1, 3);
  struct Case {
    std::vector<std::int32_t> states;
    int expected;
  };
  const Case cases[] = {{{2, 2, 2}, 0}, {{2, 1, 2}, 1}, {{1, 1, 0}, 0}};
  for (const Case& c : cases) {
    record.states = c.states;
    EXPECT_EQ(sub.is_partially_active(&record), c.expected);
  }
}

TEST_F(SubdiagramTestsTest, TurnsClockwiseFollowsTheSignOfTheDirectionsCrossProduct) {
  ZRV2_g_node* x = loaded(add(app.add_line(0, 0, 1, 0), kGKindLine));
  ZRV2_g_node* y = loaded(add(app.add_line(0, 0, 0, 1), kGKindLine));
  EXPECT_EQ(zrv2_turns_clockwise(x, y), 0);
  EXPECT_EQ(zrv2_turns_clockwise(y, x), 1);
  EXPECT_EQ(zrv2_turns_clockwise(x, nullptr), 0);
}

}  // namespace

namespace {

TEST_F(SubdiagramTestsTest, LocationClusterIsTightWhileItsMembersStayWithinTheThreshold) {
  dimension_system.counts.state()->size_tolerance = 1e-10;
  const double limit = 2.25 * std::sqrt(1e-10 * ctx()->linear_resolution / 2.220446049250313e-15);
  struct Case {
    const char* name;
    double gap;
    bool tight;
  };
  const Case cases[] = {{"close together", 0.5, true}, {"spread apart", 2.0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_subdiagram sub(nullptr, 0, ctx(), &dimension_system.counts);
    ZRV2_g_node* a = loaded(point(0, 0));
    ZRV2_g_node* b = loaded(point(c.gap * limit, 0));
    ZRV2_g_node* other = loaded(point(100 * limit, 0));  // another class: never compared
    a->location_class = 7;
    b->location_class = 7;
    other->location_class = 8;
    for (ZRV2_g_node* g : {a, other, b}) {
      sub.primary_records.push_back(std::make_unique<ZRV2_subdiagram_g_record>());
      sub.primary_records.back()->g_node = g;
    }
    EXPECT_EQ(sub.location_cluster_is_tight(sub.primary_records[2].get()), c.tight);
    // The first record of the class keeps the answer.
    EXPECT_EQ(sub.primary_records[0]->cluster_cache, c.tight ? 1 : 2);
    b->location_class = 9;  // the cached answer decides now
    EXPECT_EQ(sub.location_cluster_is_tight(sub.primary_records[0].get()), c.tight);
  }
}

}  // namespace

namespace {

// The questions the analysis entry and the suitability check put to a group, each on a small group
// where its rule decides: the analysis is needed for an equality member, a symmetry, a pattern, a
// mid-star centre or a record already found dependent, and not for plain constraints; the group is
// all angles and identity links until one other constraint takes part; a primary node flagged as
// special geometry sets the subdiagram's flag, a secondary one does not.
TEST_F(SubdiagramTestsTest, EntryAndSuitabilityQuestionsFollowTheirRules) {
  enum class Extra { kNone, kEqualGroup, kDependentRecord };
  struct Case {
    const char* name;
    int kind;
    Extra extra;
    bool needs_analysis;
    bool angular_or_identity;
  };
  const Case cases[] = {
      {"a plain distance", DISTANCE, Extra::kNone, false, false},
      {"a distance of an equal group", DISTANCE, Extra::kEqualGroup, true, false},
      {"a distance found dependent", DISTANCE, Extra::kDependentRecord, true, false},
      {"a symmetry", SYMMETRY, Extra::kNone, true, false},
      {"a pattern", PATTERN, Extra::kNone, true, false},
      {"a mid-star centre", MIDSTAR_CEN, Extra::kNone, true, false},
      {"a parallel", PARALLEL, Extra::kNone, false, true},
      {"a perpendicular", PERPENDICULAR, Extra::kNone, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool lines = c.kind == PARALLEL || c.kind == PERPENDICULAR;
    ZRV2_g_node* a = free_node(lines ? line(1, 0) : point(0, 0));
    ZRV2_g_node* b = free_node(lines ? line(0, 1) : point(1, 0));
    ZRV2_g_node* twin = free_node(lines ? line(1, 0) : point(0, 0));
    ZRV2_d_node* d = c.extra == Extra::kEqualGroup ? new graph_test::GroupMemberDNode(a, b, &dims, a)
                                                    : join(a, b, c.kind);
    ZRV2_d_node* same = identify(a, twin);
    {
      ZRV2_subdiagram sub(a, 0, ctx(), &dimension_system.counts);
      for (ZRV2_g_node* g : {a, b, twin}) {
        sub.primary_records.push_back(std::make_unique<ZRV2_subdiagram_g_record>());
        sub.primary_records.back()->g_node = g;
      }
      for (ZRV2_d_node* n : {same, d}) {
        sub.constraint_records.push_back(std::make_unique<ZRV2_subdiagram_c_record>(n, 1));
        sub.constraint_records.back()->set_all_states(c.extra == Extra::kDependentRecord && n == d ? 0 : 2);
      }
      EXPECT_EQ(sub.needs_analysis(), c.needs_analysis);
      EXPECT_EQ(sub.all_constraints_angular_or_identity(), c.angular_or_identity);
    }
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
  }

  struct SpecialCase {
    const char* name;
    bool flagged_primary, flagged_secondary;
    int special;
  };
  const SpecialCase special_cases[] = {
      {"nothing flagged", false, false, 0},
      {"a flagged primary", true, false, 1},
      {"a flagged reference only", false, true, 0},
  };
  for (const SpecialCase& c : special_cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* p = free_node(point(0, 0));
    ZRV2_g_node* q = free_node(point(1, 0));
    ZRV2_g_node* fixed = point(2, 0);
    if (c.flagged_primary) q->flags |= ZRV2_g_node::kSpecialGeometryFlag;
    if (c.flagged_secondary) fixed->flags |= ZRV2_g_node::kSpecialGeometryFlag;
    {
      ZRV2_subdiagram sub(p, 0, ctx(), &dimension_system.counts);
      for (ZRV2_g_node* g : {p, q}) {
        sub.primary_records.push_back(std::make_unique<ZRV2_subdiagram_g_record>());
        sub.primary_records.back()->g_node = g;
      }
      sub.secondary_records.push_back(std::make_unique<ZRV2_subdiagram_g_record>());
      sub.secondary_records.back()->g_node = fixed;
      sub.scan_special_geometry();
      EXPECT_EQ(sub.special_geometry, c.special);
    }
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
  }
}

// Between fixed references, a relation holds only where a constraint of the main list states it
// directly (no chain is followed); between free ones it is not asked; outside the analysis it always
// holds; a frozen reference never relates to a free one.
TEST_F(SubdiagramTestsTest, RelationBetweenFrozenReferencesNeedsAConstraintThatStatesIt) {
  constexpr int kRelation = 4;
  struct Case {
    const char* name;
    bool in_analysis;
    int fixity_a, fixity_b;
    bool joined;     // a PARALLEL from A to B
    bool bit;        // the constraints carry the relation bit
    bool main_list;  // the constraints are the system's own (not kit-made)
    bool via_chain;  // A and B meet only through a third frozen line
    bool holds;
  };
  const Case cases[] = {
      {"outside the analysis", false, 1, 2, false, true, true, false, true},
      {"both free", true, 2, 2, false, true, true, false, true},
      {"one frozen", true, 1, 2, true, true, true, false, false},
      {"both frozen, joined", true, 1, 1, true, true, true, false, true},
      {"both frozen, joined without the bit", true, 1, 1, true, false, true, false, false},
      {"both frozen, joined by a kit-made constraint", true, 1, 1, true, true, false, false, false},
      {"both frozen, only through a third", true, 1, 1, false, true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* a = line(1, 0);
    ZRV2_g_node* b = line(1, 0);
    a->fixity = c.fixity_a;
    b->fixity = c.fixity_b;
    auto relate = [&](ZRV2_g_node* x, ZRV2_g_node* y) {
      auto* d = new ZRV2_d_node(nullptr, x, y, c.main_list ? &dimension_system.d_list : &dims, PARALLEL, nullptr, 0);
      if (c.bit) {
        d->relation_bits |= 1u << kRelation;
      } else {
        d->relation_bits &= ~(1u << kRelation);
      }
    };
    if (c.joined) relate(a, b);
    if (c.via_chain) {
      ZRV2_g_node* middle = line(1, 0);
      middle->fixity = 1;
      relate(a, middle);
      relate(middle, b);
    }
    {
      ZRV2_subdiagram sub(a, 0, ctx(), &dimension_system.counts);
      sub.analysis_running = c.in_analysis ? 1 : 0;
      EXPECT_EQ(sub.class_relation_holds_secondary(a, b, kRelation), c.holds);
    }
    while (dimension_system.d_list.head != nullptr) static_cast<ZRV2_v_node*>(dimension_system.d_list.head)->erase();
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
  }
}

}  // namespace
