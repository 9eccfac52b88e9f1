// Placement in the compute phase: which nodes are placed, the status and change code they take,
// radius values and matches, the governing-link count, the solution-code routing and the release
// of scaling constraints by bisection.

#include <cmath>
#include <vector>

#include "compute_fixture.h"
#include "foundation/values/transform_2d.h"
#include "manager/stack.h"
#include "resolve/governing_placement.h"
#include "resolve/resolved_set.h"

namespace {

using compute_test::ComputeFixture;

class ComputePlacementTest : public ComputeFixture {};

TEST_F(ComputePlacementTest, NodesThatMustNotMoveAnswerDoneWithoutPlacement) {
  struct Case {
    const char* name;
    int status;
    int solution;
    int fixity;
  } cases[] = {
      {"fixed", RESOLVED, 0, kFixityFixed},
      {"frozen", RESOLVED, 0, kFixityFrozen},
      {"not resolved", UNRESOLVED, 0, kFixityFree},
      {"no solution chosen", RESOLVED, -1, kFixityFree},
  };
  for (const Case& c : cases) {
    ZRV2_g_node* p = point(1, 2);
    p->set_status(c.status, 0);
    p->solution_choice = c.solution;
    p->fixity = c.fixity;
    EXPECT_EQ(evaluate(p), 1) << c.name;
    EXPECT_EQ(p->status, c.status) << c.name;
    EXPECT_NEAR(position(p).x, 1.0, 1e-12) << c.name;
  }
}

TEST_F(ComputePlacementTest, ResolvedNodeWithoutGoverningLinksIsPlacedUnderDefined) {
  ZRV2_g_node* p = point(0, 0);
  make_resolved(p);
  EXPECT_EQ(evaluate(p), 1);
  EXPECT_EQ(p->status, UNDER_DEF);
  EXPECT_EQ(zrv2_change_code_for_mode(p), 2);
}

TEST_F(ComputePlacementTest, TrialOnlyAnswersWhetherTheNodeCanBePlaced) {
  ZRV2_g_node* p = point(0, 0);
  make_resolved(p);
  EXPECT_EQ(evaluate(p, 0, 1, 1), 1);
  EXPECT_EQ(p->status, RESOLVED);
  EXPECT_EQ(p->flags & 0x1u, 0u);
}

TEST_F(ComputePlacementTest, FollowUpMarksOnlyMovedOrInternalNodesModified) {
  ZRV2_g_node* still = point(0, 0);
  make_resolved(still);
  EXPECT_EQ(evaluate(still, 0, 1), 1);
  EXPECT_EQ(still->flags & 0x1u, 0u);

  ZRV2_g_node* moved = point(0, 0);
  make_resolved(moved);
  ZRV2_transform_2d shift(0.0, 0.0, 1.0, 0.0, ZRV2_vector_2d(3.0, 0.0));
  moved->geometry_object()->apply_transform(shift, 0);
  EXPECT_EQ(evaluate(moved, 0, 1), 1);
  EXPECT_EQ(moved->flags & 0x1u, 1u);

  // Without the follow-up flag nothing is marked.
  ZRV2_g_node* quiet = point(0, 0);
  make_resolved(quiet);
  quiet->geometry_object()->apply_transform(shift, 0);
  EXPECT_EQ(evaluate(quiet, 0, 0), 1);
  EXPECT_EQ(quiet->flags & 0x1u, 0u);
}

// A spline that counts the times it is told its interpolation conditions were modified; `condition`
// is the one node it holds as a condition.
class ConditionSpline : public ZRV2_g_node {
 public:
  using ZRV2_g_node::ZRV2_g_node;
  int find_interp_condition(ZRV2_g_node* node, int* index, int) override {
    if (index != nullptr) *index = 0;
    return node == condition ? 1 : 0;
  }
  void mark_interp_conditions_modified() override { ++marked; }
  ZRV2_g_node* condition = nullptr;
  int marked = 0;
};

// A placed point coincident with a spline whose condition it is tells the spline, with the follow-up
// flag only; a point the spline does not hold as a condition does not.
TEST_F(ComputePlacementTest, PlacedConditionPointMarksItsSplinesConditionsModified) {
  struct Case {
    const char* model;
    bool is_condition;
    int follow_up;
    int marked;
  } cases[] = {{"condition point", true, 1, 1}, {"without follow-up", true, 0, 0}, {"other point", false, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    ZRV2_g_node* const p = point(1, 1);
    auto* const spline = new ConditionSpline(nullptr, &list, kGKindSpline, &dimension_system.counts, ctx(), 0, 0, 0, 0);
    if (c.is_condition) spline->condition = p;
    // Kit-made: not governing, so the point is placed by nothing else.
    constraint(p, spline, COINCIDENT)->d_flags |= ZRV2_d_node::kHeld;
    make_resolved(p);
    EXPECT_EQ(evaluate(p, 0, c.follow_up), 1);
    EXPECT_EQ(spline->marked, c.marked);
  }
}

TEST_F(ComputePlacementTest, MoreThanFourGoverningLinksAreNotPlaced) {
  ZRV2_g_node* p = point(0, 0);
  for (int i = 0; i < 4; ++i) constraint(p, point(i + 1.0, 0), DISTANCE);
  // CURVE_LENGTH is passed over by the solution choice but governs the placement.
  constraint(p, point(0, 5), CURVE_LENGTH);
  make_resolved(p);
  EXPECT_EQ(p->place_from_governing_constraints(0), 0);
  EXPECT_EQ(evaluate(p), 0);
  EXPECT_EQ(p->status, RESOLVED);
  EXPECT_EQ(zrv2_change_code_for_mode(p), 0);
}

TEST_F(ComputePlacementTest, PartnerChangeCodeCapsTheResult) {
  ZRV2_g_node* p = point(0, 0);
  ZRV2_g_node* q = point(1, 0);
  // A DEPENDENCE does not govern, but its partner's change code still bounds the node's.
  constraint(p, q, DEPENDENCE);
  make_resolved(p);
  q->lower_mode_level(1);
  EXPECT_EQ(p->place_from_governing_constraints(0), 1);
}

TEST_F(ComputePlacementTest, ImpliedConstraintsAreNotGoverning) {
  ZRV2_g_node* p = point(0, 0);
  for (int i = 0; i < 5; ++i) constraint(p, point(i + 1.0, 0), DISTANCE)->d_flags |= ZRV2_d_node::kHeld;
  make_resolved(p);
  EXPECT_EQ(p->place_from_governing_constraints(0), 2);
}

TEST_F(ComputePlacementTest, ConstraintsOfTheResolvingSetAreNotGoverning) {
  // The set re-attaches its outside constraints after resolution; its member is still placed from
  // its own constraints only (here none), and the set moves it afterwards.
  ZRV2_g_node* p = point(0, 0);
  ZRV2_stack<ZRV2_h_node> links;
  for (int i = 0; i < 5; ++i) links.push(constraint(p, point(i + 1.0, 0), DISTANCE)->first_link());
  auto* set = new ZRV2_resolved_set(links, &list, 0, &dimension_system, ctx());
  set->reattach_chain_nodes();
  make_resolved(p);
  p->resolving_owner = set;
  EXPECT_EQ(p->place_from_governing_constraints(0), 2);
  // Without the set the same five links govern, and five are too many.
  p->resolving_owner = nullptr;
  EXPECT_EQ(p->place_from_governing_constraints(0), 0);
}

TEST_F(ComputePlacementTest, ChooseSolutionCountsGoverningLinks) {
  // No equations: code 0.
  ZRV2_g_node* lonely = point(0, 0);
  EXPECT_EQ(lonely->choose_solution(nullptr), 0);
  // Four governing links on a LINE or a CIRCLE: no code.
  ZRV2_g_node* l = line(0, 0, 1, 0);
  ZRV2_g_node* c = circle(0, 0, 2);
  for (int i = 0; i < 4; ++i) {
    constraint(l, point(i, 1.0), DISTANCE)->equation_count_ = 1;
    constraint(c, point(i, 5.0), DISTANCE)->equation_count_ = 1;
  }
  ASSERT_GT(l->count_equations(), 0);
  EXPECT_EQ(l->choose_solution(nullptr), -1);
  EXPECT_EQ(c->choose_solution(nullptr), -1);
  // A fifth governing link gives -1 at once, whatever the kind.
  ZRV2_g_node* p = point(0, 0);
  for (int i = 0; i < 5; ++i) constraint(p, point(i + 1.0, 2.0), DISTANCE)->equation_count_ = 1;
  EXPECT_EQ(p->choose_solution(nullptr), -1);
  // Kinds passed over do not count: a point with only EQUAL_RADIUS-like links has no governing link.
  ZRV2_g_node* d = point(0, 0);
  constraint(d, point(3, 3), CURVE_LENGTH)->equation_count_ = 1;
  ASSERT_GT(d->count_equations(), 0);
  EXPECT_EQ(d->choose_solution(nullptr), 0);
}

TEST_F(ComputePlacementTest, EqualRadiusMatchTakesThePartnersRadius) {
  ZRV2_g_node* own = circle(0, 0, 1);
  ZRV2_g_node* partner = circle(5, 0, 4);
  ZRV2_d_node* equal = constraint(own, partner, EQUAL_RADIUS);
  ZRV2_h_node* link = equal->first_link();
  ASSERT_EQ(link->owner_node(), own);
  EXPECT_EQ(own->match_equal_radius(link), 2);
  EXPECT_NEAR(own->geometry_object()->circle_radius(1), 4.0, 1e-9);
  // The partner placed with a choice left caps the answer at 1; a partner not placed still gives 2.
  partner->lower_mode_level(1);
  EXPECT_EQ(own->match_equal_radius(link), 1);
  partner->lower_mode_level(0);
  EXPECT_EQ(own->match_equal_radius(link), 2);
}

TEST_F(ComputePlacementTest, EqualRadiusRefusesANegativePartnerSize) {
  ZRV2_g_node* own = circle(0, 0, 1);
  ZRV2_g_node* partner = circle(5, 0, -2);
  ZRV2_d_node* equal = constraint(own, partner, EQUAL_RADIUS);
  EXPECT_EQ(own->match_equal_radius(equal->first_link()), 0);
  EXPECT_NEAR(own->geometry_object()->circle_radius(1), 1.0, 1e-9);
}

// A radius node whose value the test sets.
class ScriptedRadius : public ZRV2_r_node {
 public:
  ScriptedRadius(ZRV2_g_node* g, ZRV2_node_list* list, int kind, double value_)
      : ZRV2_r_node(nullptr, g, list, kind, nullptr), value(value_) {}
  void value_and_kind(int* out_kind, double* out_value) override {
    *out_kind = kind_code;
    *out_value = value;
  }
  double value;
  int kind_code = RADIUS;
};

TEST_F(ComputePlacementTest, CircleTakesAResolvedRadiusValue) {
  ZRV2_g_node* c = circle(0, 0, 1);
  auto* r = new ScriptedRadius(c, &dims, RADIUS, 7.5);
  r->set_status(RESOLVED, 0);
  make_resolved(c);
  EXPECT_EQ(c->apply_r_node_value(), 2);
  EXPECT_NEAR(c->geometry_object()->circle_radius(1), 7.5, 1e-9);
  // An unresolved radius node is not applied.
  r->set_status(UNRESOLVED, 0);
  r->value = 9.0;
  EXPECT_EQ(c->apply_r_node_value(), 2);
  EXPECT_NEAR(c->geometry_object()->circle_radius(1), 7.5, 1e-9);
}

TEST_F(ComputePlacementTest, RejectedRadiusMakesNodeAndValueNotConsistent) {
  ZRV2_g_node* c = circle(0, 0, 1);
  auto* r = new ScriptedRadius(c, &dims, RADIUS, -3.0);
  r->set_status(RESOLVED, 0);
  make_resolved(c);
  // In a composite phase the not-consistent code is 8.
  c->solve_state()->phase = 2;
  EXPECT_EQ(evaluate(c), 1);
  c->solve_state()->phase = 0;
  EXPECT_EQ(r->status, NOT_CONSISTENT_UNKNOWN);
  EXPECT_EQ(c->status, NOT_CONSISTENT_UNKNOWN);
  EXPECT_NEAR(c->geometry_object()->circle_radius(1), 1.0, 1e-9);
}

// An ellipse takes its size values only when they are two of different kinds (or one); a value
// below the linear resolution is refused and its node marked not consistent, and the rest applies.
TEST_F(ComputePlacementTest, EllipseSizeValuesByCountKindAndSize) {
  struct Size {
    int kind;
    double value;
  };
  struct Case {
    const char* model;
    std::vector<Size> sizes;
    int answer;
    double major;  // the major radius afterwards
    double minor;
    std::vector<bool> refused;
  } cases[] = {
      {"major and minor", {{MAJOR_RADIUS, 5.0}, {MINOR_RADIUS, 2.0}}, 2, 5.0, 2.0, {false, false}},
      {"two majors", {{MAJOR_RADIUS, 5.0}, {MAJOR_RADIUS, 6.0}}, 0, 3.0, 1.0, {false, false}},
      {"a vanishing minor", {{MAJOR_RADIUS, 5.0}, {MINOR_RADIUS, 0.0}}, 2, 5.0, 1.0, {false, true}},
      {"three values", {{MAJOR_RADIUS, 5.0}, {MINOR_RADIUS, 2.0}, {MINOR_RADIUS, 2.5}}, 0, 3.0, 1.0,
       {false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    ZRV2_g_node* e = add(nullptr, kGKindEllipse);
    ZRV2_geometry* g = e->geometry_object();
    ASSERT_NE(g, nullptr);
    g->set_ellipse_data(ZRV2_vector_2d(0.0, 0.0), ZRV2_vector_2d(1.0, 0.0), 3.0, 1.0);
    std::vector<ScriptedRadius*> nodes;
    for (const Size& size : c.sizes) {
      nodes.push_back(new ScriptedRadius(e, &dims, size.kind, size.value));
      nodes.back()->kind_code = size.kind;
      nodes.back()->set_status(RESOLVED, 0);
    }
    EXPECT_EQ(e->apply_r_node_value(), c.answer);
    EXPECT_NEAR(g->ellipse_major_radius(1), c.major, 1e-9);
    EXPECT_NEAR(g->ellipse_minor_radius(1), c.minor, 1e-9);
    for (std::size_t i = 0; i < nodes.size(); ++i) EXPECT_EQ(nodes[i]->status != RESOLVED, c.refused[i]) << i;
  }
}

// A circular pattern node that keeps the centre object it is given.
class CentredPattern : public ZRV2_g_node {
 public:
  using ZRV2_g_node::ZRV2_g_node;
  ZRV2_g_node* get_pattern_centre() override { return centre; }
  void set_pattern_centre(ZRV2_g_node* c) override { centre = c; }
  ZRV2_g_node* centre = nullptr;
};

// A placed node becomes the centre of the first circular pattern it is linked to that has none,
// while the system counts patterned constraints; a link inactive at both ends is passed over.
TEST_F(ComputePlacementTest, PlacedNodeCentresTheFirstCircularPatternWithoutACentre) {
  struct Case {
    const char* model;
    bool counted;
    bool both_inactive;
    bool centred_before;
    bool takes_node;
  } cases[] = {
      {"pattern without a centre", true, false, false, true},
      {"pattern with its centre", true, false, true, false},
      {"no patterned constraint counted", false, false, false, false},
      {"link inactive at both ends", true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    dimension_system.counts.patterned = c.counted ? 1 : 0;
    ZRV2_g_node* const p = point(1, 2);
    auto* const pattern =
        new CentredPattern(nullptr, &list, kGKindCircularPattern, &dimension_system.counts, ctx(), 0, 0, 0, 0);
    ZRV2_g_node* const earlier = point(5, 5);
    if (c.centred_before) pattern->centre = earlier;
    ZRV2_d_node* const d = constraint(p, pattern, CONCENTRIC);
    d->first_link()->deactivate();  // not governing: the node is placed without it
    if (c.both_inactive) d->second_link()->deactivate();
    make_resolved(p);
    EXPECT_EQ(evaluate(p), 1);
    EXPECT_EQ(pattern->centre, c.takes_node ? p : (c.centred_before ? earlier : nullptr));
  }
  dimension_system.counts.patterned = 0;
}

TEST_F(ComputePlacementTest, NotConsistentCodeIsUnknownOutsideChangeRegions) {
  ZRV2_g_node* p = point(0, 0);
  p->flags &= ~0x4u;
  EXPECT_EQ(p->not_consistent_code(), NOT_CONSISTENT_UNKNOWN);
}

TEST_F(ComputePlacementTest, FourLinkPlacementAnswersPlacedEvenWhenNothingMoved) {
  ZRV2_g_node* p = point(1, 1);
  ZRV2_h_node* links[4];
  for (int i = 0; i < 4; ++i) links[i] = constraint(p, point(i, 3), SYMMETRY)->first_link();
  EXPECT_EQ(zrv2_place_by_four_links(links[0], links[1], links[2], links[3]), 2);
  EXPECT_NEAR(position(p).x, 1.0, 1e-12);
  EXPECT_NEAR(position(p).y, 1.0, 1e-12);
}

// A line that stands in for another line's direction.
class DirectionCopy : public ZRV2_g_node {
 public:
  using ZRV2_g_node::ZRV2_g_node;
  ZRV2_g_node* get_base_node() override { return source; }
  ZRV2_g_node* source = nullptr;
};

TEST_F(ComputePlacementTest, DirectionCopyAndDistancePartnerMustAgree) {
  for (const bool agree : {true, false}) {
    ZRV2_g_node* n = line(0, 0, 1, 0);
    auto* q = adopt(
        new DirectionCopy(app.add_line(0, 1, 1, 0), &list, kGKindLine, &dimension_system.counts, ctx(), 0, 0, 0, 0));
    q->source = n;
    ZRV2_g_node* m = agree ? line(0, 5, 1, 0) : line(0, 5, 0, 1);
    ZRV2_d_node* parallel = constraint(n, q, PARALLEL);
    ZRV2_d_node* distance = constraint(n, m, DISTANCE);
    m->set_status(RESOLVED, 0);
    parallel->set_status(RESOLVED, 0);
    distance->set_status(RESOLVED, 0);
    make_resolved(n);
    dimension_system.evaluation_follow_up = 0;
    EXPECT_EQ(n->angular_copy_ties_consistent(), agree ? 1 : 0);
    if (agree) continue;
    EXPECT_EQ(n->status, OVER_DEF);
    EXPECT_EQ(m->status, OVER_DEF);
    EXPECT_EQ(parallel->status, OVER_DEF);
    EXPECT_EQ(distance->status, OVER_DEF);
    // The compute phase leaves such a line where it is, asks for the follow-up work and goes on.
    make_resolved(n);
    EXPECT_EQ(evaluate(n, 0, 1), 1);
    EXPECT_EQ(n->status, OVER_DEF);
    EXPECT_EQ(n->dimension_system()->evaluation_follow_up, 4);
  }
}

// ---- Scaling release ----

// A scaling constraint whose demanded value, measured value and scale value are scripted.
class ScriptedScaling : public ZRV2_d_node {
 public:
  using ZRV2_d_node::ZRV2_d_node;
  double required_value() override { return demanded; }
  int constraint_error(double* out) override {
    *out = measured;
    return 1;
  }
  void set_renormalise_mode(int mode) override { renormalise = mode; }
  void set_scale_value(double value) override {
    scale = value;
    scale_history.push_back(value);
  }
  int is_scaling() override { return 1; }

  double demanded = 10.0;
  double measured = 0.0;
  double scale = 0.0;
  int renormalise = 0;
  std::vector<double> scale_history;
};

// A node that can be placed while its scaling constraint asks for no more than `limit`.
class ScaledNode : public ZRV2_g_node {
 public:
  using ZRV2_g_node::ZRV2_g_node;
  int place_from_governing_constraints(int) override {
    ++placements;
    if (scaling == nullptr || !scaling->first_link()->is_active()) return 2;
    if (scaling->renormalise == 0) return scaling->demanded <= limit ? 2 : 0;
    return scaling->scale <= limit ? 2 : 0;
  }
  ScriptedScaling* scaling = nullptr;
  double limit = 4.0;
  int placements = 0;
};

class ScalingReleaseTest : public ComputeFixture {
 protected:
  ScaledNode* scaled_node() {
    auto* g =
        adopt(new ScaledNode(app.add_point(0, 0), &list, kGKindPoint, &dimension_system.counts, ctx(), 0, 0, 0, 0));
    make_resolved(g);
    g->flags |= 0x1u;  // modified
    auto* d = new ScriptedScaling(nullptr, g, point(1, 0), &dims, DISTANCE, nullptr, 0);
    g->scaling = d;
    links.push(d->first_link());
    return g;
  }
  ZRV2_stack<ZRV2_h_node> links;
};

TEST_F(ScalingReleaseTest, BisectionStopsNearTheReachableValue) {
  ScaledNode* g = scaled_node();
  ScriptedScaling* d = g->scaling;
  EXPECT_EQ(g->evaluate_with_scaling_released(links, 0, 0), 1);
  // Placed with a value within the tolerance below the limit, after at most 30 halvings.
  EXPECT_LE(d->scale, g->limit);
  EXPECT_NEAR(d->scale, g->limit, 10.0 * 0.001 / 100 * 2);
  EXPECT_LE(d->scale_history.size(), 31u);
  EXPECT_EQ(d->renormalise, 0);
  EXPECT_TRUE(d->first_link()->is_active());
  EXPECT_EQ(ctx()->scaling_release_depth, 0);
  EXPECT_EQ(g->status, UNDER_DEF);
}

TEST_F(ScalingReleaseTest, NegativeDemandRunsAllThirtyHalvings) {
  ScaledNode* g = scaled_node();
  ScriptedScaling* d = g->scaling;
  d->demanded = -10.0;
  d->measured = -20.0;
  g->limit = -12.5;
  EXPECT_EQ(g->evaluate_with_scaling_released(links, 0, 0), 1);
  // The negative tolerance never stops the loop: the first trial, 30 halvings and the final placement.
  EXPECT_EQ(g->placements, 32);
  EXPECT_GE(d->scale_history.size(), 30u);
  EXPECT_NEAR(d->scale, -12.5, 1e-6);
}

TEST_F(ScalingReleaseTest, ReleaseNeverNests) {
  ScaledNode* g = scaled_node();
  ctx()->scaling_release_depth = 1;
  EXPECT_EQ(g->evaluate_with_scaling_released(links, 0, 0), 0);
  EXPECT_EQ(ctx()->scaling_release_depth, 1);
  EXPECT_EQ(g->placements, 0);
  ctx()->scaling_release_depth = 0;
}

TEST_F(ScalingReleaseTest, UnmodifiedNodeIsPlacedWithTheLinksReleased) {
  ScaledNode* g = scaled_node();
  g->flags &= ~0x1u;
  g->scaling->renormalise = 1;
  EXPECT_EQ(g->evaluate_with_scaling_released(links, 0, 0), 1);
  EXPECT_EQ(g->scaling->renormalise, 0);
  EXPECT_TRUE(g->scaling->first_link()->is_active());
  EXPECT_TRUE(g->scaling->scale_history.empty());
}

}  // namespace
