// Curve pair correspondence tests: the conic compatibility table, the spline mirror test, the
// defining-point correspondence under a pattern and the dependence-point class test, on small
// graphs with stand-in spline, pattern and star-spoke nodes.

#include "graph_walk_fixture.h"

#include <cmath>
#include <utility>
#include <vector>

#include "geometry/objects/geometry.h"
#include "splines/spline_definition.h"

namespace {

using graph_test::GraphTest;
using CurvePairTest = GraphTest;

constexpr int kBezier = ZRV_CONIC_TYPE_BEZIER;
constexpr int kShape = ZRV_CONIC_TYPE_FIXED_SHAPE_BEZIER;
constexpr int kRho = ZRV_CONIC_TYPE_FIXED_RHO_BEZIER;
constexpr int kEllipse = ZRV_CONIC_SHAPE_ELLIPSE;
constexpr int kParabola = ZRV_CONIC_SHAPE_PARABOLA;
constexpr int kHyperbola = ZRV_CONIC_SHAPE_HYPERBOLA;

TEST(ConicMatchTest, CompatibilityTable) {
  const double tol = 1e-6;
  struct Case {
    int t1, s1;
    double rho1, lo1, hi1;
    int t2, s2;
    double rho2, lo2, hi2;
    int expected;
  };
  const Case cases[] = {
      {kBezier, 0, 0, 0, 0, kBezier, 0, 0, 0, 0, 1},
      {kBezier, 0, 0, 0, 0, kRho, 0, 0.3, 0, 0, 1},
      {kBezier, 0, 0, 0, 0, kShape, kParabola, 0, 0, 0, 1},
      {kBezier, 0, 0, 0, 0, kShape, kEllipse, 0, 0, 0, 0},
      {kShape, kEllipse, 0, 0, 0, kBezier, 0, 0, 0, 0, 0},
      {kShape, kParabola, 0, 0, 0, kBezier, 0, 0, 0, 0, 1},
      {kShape, kHyperbola, 0, 0, 0, kShape, kHyperbola, 0, 0, 0, 1},
      {kShape, kHyperbola, 0, 0, 0, kShape, kEllipse, 0, 0, 0, 0},
      {kShape, kEllipse, 0, 0.0, 0.5, kRho, 0, 0.3, 0, 0, 1},
      {kShape, kEllipse, 0, 0.0, 0.5, kRho, 0, 0.5 + 0.5e-6, 0, 0, 1},  // inside the widened range
      {kShape, kEllipse, 0, 0.0, 0.5, kRho, 0, 0.5 + 2e-6, 0, 0, 0},
      {kShape, kEllipse, 0, 0.0, 0.5, kRho, 0, -0.5e-6, 0, 0, 1},
      {kRho, 0, 0.7, 0, 0, kBezier, 0, 0, 0, 0, 1},
      {kRho, 0, 0.7, 0, 0, kShape, kHyperbola, 0, 0.5, 1.0, 1},
      {kRho, 0, 0.4, 0, 0, kShape, kHyperbola, 0, 0.5, 1.0, 0},
      {kRho, 0, 0.4, 0, 0, kRho, 0, 0.4 + 0.5e-6, 0, 0, 1},
      {kRho, 0, 0.25, 0, 0, kRho, 0, 0.25 + 0.125, 0, 0, 0},
      {3, 0, 0, 0, 0, kBezier, 0, 0, 0, 0, 0},
      {kBezier, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.t1 << "/" << c.t2 << " rho " << c.rho1 << " " << c.rho2);
    EXPECT_EQ(zrv2_conic_values_match(c.t1, c.s1, c.rho1, c.lo1, c.hi1, c.t2, c.s2, c.rho2, c.lo2, c.hi2, tol),
              c.expected);
  }
  // Rho values exactly the tolerance apart are not compatible (strict test); NaN never is.
  EXPECT_EQ(zrv2_conic_values_match(kRho, 0, 0.25, 0, 0, kRho, 0, 0.375, 0, 0, 0.125), 0);
  EXPECT_EQ(zrv2_conic_values_match(kRho, 0, 0.25, 0, 0, kRho, 0, 0.37, 0, 0, 0.125), 1);
  EXPECT_EQ(zrv2_conic_values_match(kRho, 0, std::nan(""), 0, 0, kRho, 0, 0.4, 0, 0, 1.0), 0);
  EXPECT_EQ(zrv2_conic_values_match(kShape, 0, 0, 0, 1, kRho, 0, std::nan(""), 0, 0, 1.0), 0);
}

TEST_F(CurvePairTest, ConicMatchRefusesNonConicEnds) {
  ZRV2_d_node* d = join(point(), point(), COINCIDENT);
  EXPECT_EQ(d->conic_match(), 0);
  EXPECT_EQ(zrv2_conic_match(nullptr, nullptr, 1e-6), 0);
}

// A spline node stand-in: a g_node that answers as a spline with the given control-point g_nodes.
class StandInSpline : public ZRV2_g_node {
 public:
  using ZRV2_g_node::ZRV2_g_node;
  ZRV2_g_node* as_spline_g_node() override { return this; }
  int control_point_total() override { return static_cast<int>(points.size()); }
  ZRV2_g_node* get_control_point_node(int i) override { return points.at(static_cast<std::size_t>(i)); }
  std::vector<ZRV2_g_node*> points;
};

// A pattern node stand-in: records every correspondence asked and answers `answer`.
class StandInPattern : public ZRV2_g_node {
 public:
  using ZRV2_g_node::ZRV2_g_node;
  ZRV2_g_node* as_pattern_node() override { return this; }
  ZRV2_g_node* pattern_reference_node() override { return reference; }
  int corresponds_under_pattern(ZRV2_g_node* from, ZRV2_g_node* to, double multiplier) override {
    asked.push_back({from, to});
    last_multiplier = multiplier;
    return answer;
  }
  ZRV2_g_node* reference = nullptr;
  int answer = 1;
  double last_multiplier = 0.0;
  std::vector<std::pair<ZRV2_g_node*, ZRV2_g_node*>> asked;
};

// A star spoke between a pattern (its first end) and the two curves, with an axis.
class StandInSpoke : public ZRV2_d_node {
 public:
  StandInSpoke(ZRV2_g_node* owner, ZRV2_g_node* other, ZRV2_node_list* list, int kind, ZRV2_g_node* a_, ZRV2_g_node* b_,
               ZRV2_g_node* axis_)
      : ZRV2_d_node(nullptr, owner, other, list, kind, nullptr, 0), a(a_), b(b_), axis(axis_) {}
  ZRV2_g_node* get_star_first_end() override { return a; }
  ZRV2_g_node* get_star_second_end() override { return b; }
  ZRV2_g_node* get_star_third_end() override { return axis; }
  double pattern_value_between(ZRV2_g_node*, ZRV2_g_node*) override { return 3.0; }
  ZRV2_g_node *a, *b, *axis;
};

class CurvePairGraphTest : public GraphTest {
 protected:
  // A geometry node whose position has been read from the application.
  ZRV2_g_node* placed(ZRV2_g_node* g) {
    g->geometry_object()->load_from_owner();
    return g;
  }
  StandInSpline* spline(std::vector<ZRV2_g_node*> points) {
    auto* s = new StandInSpline(app.add_point(0, 0), &list, kGKindPoint, &dimension_system.counts, ctx(), 0, 0, 0, 0);
    s->points = std::move(points);
    return s;
  }
  StandInPattern* pattern() {
    return new StandInPattern(app.add_point(0, 0), &list, kGKindPoint, &dimension_system.counts, ctx(), 0, 0, 0, 0);
  }
  StandInSpoke* spoke(ZRV2_g_node* owner, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* axis) {
    return new StandInSpoke(owner, b, &dims, PATTERN, a, b, axis);
  }
};

TEST_F(CurvePairGraphTest, SplineMirrorComparesOnlyPointDefiningPoints) {
  ZRV2_g_node* axis = placed(line(1.0, 0.0));  // the x axis
  ZRV2_g_node* on_axis = placed(point(2.0, 0.0));
  join(on_axis, axis, COINCIDENT);  // on the axis by its COINCIDENT link
  StandInSpline* first = spline({line(), on_axis, line()});
  StandInSpline* second = spline({line(0.0, 1.0), on_axis, line()});
  EXPECT_EQ(first->spline_mirror(second, axis), 1);  // the point on the axis mirrors itself
  // Non-POINT defining points on either side are not compared.
  StandInSpline* lines_only = spline({line(), line(), line()});
  EXPECT_EQ(first->spline_mirror(lines_only, axis), 1);

  ZRV2_g_node* off_axis = placed(point(2.0, 1.0));
  StandInSpline* third = spline({line(), off_axis, line()});
  StandInSpline* fourth = spline({line(), placed(point(2.0, -1.0)), line()});
  EXPECT_EQ(third->spline_mirror(fourth, axis), 0);             // no SYMMETRY makes them mirror images
  EXPECT_EQ(third->spline_mirror(third, axis), 0);              // off the axis: not its own mirror image
  EXPECT_EQ(first->spline_mirror(spline({on_axis}), axis), 0);  // different definitions
  EXPECT_EQ(first->spline_mirror(nullptr, axis), 0);
  EXPECT_EQ(first->spline_mirror(second, nullptr), 0);
}

TEST_F(CurvePairGraphTest, SplineDefinitionByControlPoints) {
  StandInSpline* a = spline({point(), point()});
  StandInSpline* b = spline({point(), point()});
  EXPECT_EQ(zrv2_spline_same_definition(a, a), 1);
  EXPECT_EQ(zrv2_spline_same_definition(a, b), 1);
  EXPECT_EQ(zrv2_spline_same_definition(a, spline({point()})), 0);
  EXPECT_EQ(zrv2_spline_same_definition(a, point()), 0);  // not a spline node
  EXPECT_EQ(zrv2_spline_defining_point_count(a, b), 2);
  EXPECT_EQ(zrv2_spline_defining_point(a, 1, b), a->points[1]);
  EXPECT_EQ(zrv2_spline_defining_point(a, 2, b), nullptr);
  EXPECT_EQ(zrv2_spline_defining_point(a, -1, b), nullptr);
}

TEST_F(CurvePairGraphTest, SplineDefiningPointsCorrespondUnderThePattern) {
  StandInPattern* patt = pattern();
  ZRV2_g_node* reference = point();
  reference->identity_class = 4;
  patt->reference = reference;
  ZRV2_g_node* p1 = point();
  ZRV2_g_node* p2 = point();
  ZRV2_g_node* q1 = point();
  ZRV2_g_node* q2 = point();
  p1->identity_class = p2->identity_class = q1->identity_class = q2->identity_class = 4;
  StandInSpline* a = spline({p1, p2});
  StandInSpline* b = spline({q1, q2});
  StandInSpoke* d = spoke(patt, a, b, line());
  // Every defining point lies in the reference class: no path search at all.
  patt->answer = 0;
  EXPECT_EQ(d->spline_defining_points_correspond(), 1);
  EXPECT_TRUE(patt->asked.empty());

  p2->identity_class = 0;
  EXPECT_EQ(d->spline_defining_points_correspond(), 0);
  ASSERT_EQ(patt->asked.size(), 1u);
  EXPECT_EQ(patt->asked[0].first, p2);
  EXPECT_EQ(patt->asked[0].second, q2);
  EXPECT_DOUBLE_EQ(patt->last_multiplier, 3.0);
  patt->answer = 1;
  EXPECT_EQ(d->spline_defining_points_correspond(), 1);

  // The partner must be a POINT.
  b->points[1] = line();
  EXPECT_EQ(d->spline_defining_points_correspond(), 0);
  // Different definitions never correspond.
  StandInSpoke* uneven = spoke(patt, a, spline({q1}), line());
  EXPECT_EQ(uneven->spline_defining_points_correspond(), 0);
  // Without a pattern node as the first end there is nothing to correspond under.
  StandInSpoke* no_pattern = spoke(point(), a, b, line());
  EXPECT_EQ(no_pattern->spline_defining_points_correspond(), 0);
}

TEST_F(CurvePairGraphTest, DependencePointsCorrespondUnderThePattern) {
  StandInPattern* patt = pattern();
  ZRV2_g_node* c1 = point();
  ZRV2_g_node* c2 = point();
  ZRV2_g_node* f = point();
  ZRV2_g_node* g = point();
  join(c1, f, DEPENDENCE);
  StandInSpoke* d = spoke(patt, c1, c2, line());
  EXPECT_EQ(d->dependence_points_correspond(), 0);  // counts differ
  join(c2, g, SIMPLE_DEPENDENCE);
  EXPECT_EQ(d->dependence_points_correspond(), 1);
  ASSERT_EQ(patt->asked.size(), 1u);
  EXPECT_EQ(patt->asked[0].first, f);
  EXPECT_EQ(patt->asked[0].second, g);
  patt->answer = 0;
  EXPECT_EQ(d->dependence_points_correspond(), 0);
}

TEST_F(CurvePairTest, DependencePointsShareClasses) {
  ZRV2_g_node* c1 = point();
  ZRV2_g_node* c2 = point();
  ZRV2_g_node* f1 = point();
  ZRV2_g_node* f2 = point();
  ZRV2_g_node* g1 = point();
  ZRV2_g_node* g2 = point();
  ZRV2_d_node* d = join(c1, c2, COINCIDENT);
  EXPECT_EQ(d->dependence_points_share_classes(), 1);  // no dependences on either side
  join(c1, f1, DEPENDENCE);
  join(c1, f2, SIMPLE_DEPENDENCE);
  join(c2, g1, DEPENDENCE);
  EXPECT_EQ(d->dependence_points_share_classes(), 0);  // counts differ
  join(c2, g2, DEPENDENCE);
  join(g2, c2, DEPENDENCE);                            // first end g2: not a dependence of c2
  EXPECT_EQ(d->dependence_points_share_classes(), 0);  // no classes yet
  f1->identity_class = g2->identity_class = 6;
  f2->identity_class = g1->identity_class = 8;
  EXPECT_EQ(d->dependence_points_share_classes(), 1);
  g1->identity_class = 9;
  EXPECT_EQ(d->dependence_points_share_classes(), 0);
}

// The quadratic curve o + a t + b t^2 over [0, 2], of a given kind.
class QuadraticCurve : public ZRV2_geometry {
 public:
  using V = ZRV2_vector_2d;
  QuadraticCurve(int kind, V o, V a, V b, ZRV2_solve_state* state, ZRV2_manager_globals* context)
      : ZRV2_geometry(kind, nullptr, state, context, 1), o_(o), a_(a), b_(b) {}
  void evaluate(double t, V* point, V* d1, V* d2, int, int) override {
    if (point != nullptr) *point = V(o_.x + a_.x * t + b_.x * t * t, o_.y + a_.y * t + b_.y * t * t);
    if (d1 != nullptr) *d1 = V(a_.x + 2.0 * b_.x * t, a_.y + 2.0 * b_.y * t);
    if (d2 != nullptr) *d2 = V(2.0 * b_.x, 2.0 * b_.y);
  }
  bool limits(double& maximum, double& minimum) override {
    maximum = 2.0;
    minimum = 0.0;
    return true;
  }

 private:
  V o_, a_, b_;
};

// An offset node stand-in over a root node.
class StandInOffset : public ZRV2_g_node {
 public:
  using ZRV2_g_node::ZRV2_g_node;
  int is_offset_g_node() override { return 1; }
  ZRV2_g_node* get_offset_root() override { return root; }
  ZRV2_g_node* root = nullptr;
};

class OffsetRootsTest : public CurvePairGraphTest {
 protected:
  using V = ZRV2_vector_2d;
  // Gives the node a quadratic curve of `kind` in place of its geometry.
  template <class Node>
  Node* shaped(Node* g, int kind, V o, V a, V b) {
    delete g->geometry;
    g->geometry = new QuadraticCurve(kind, o, a, b, g->solve_state(), ctx());
    return g;
  }
  StandInOffset* offset_over(ZRV2_g_node* root, V o, V a, V b) {
    auto* g = new StandInOffset(app.add_point(0, 0), &list, kGKindPoint, &dimension_system.counts, ctx(), 0, 0, 0, 0);
    g->root = root;
    return shaped(g, OFFSET_PARAMETRIC, o, a, b);
  }
};

TEST_F(OffsetRootsTest, MirroredRootsWithMirroredOffsetsPassTheSplineMirror) {
  ZRV2_g_node* axis = placed(line(0.0, 1.0));  // the y axis
  ZRV2_g_node* on_axis = placed(point(0.0, 2.0));
  join(on_axis, axis, COINCIDENT);
  // Roots (1 + t, t^2) and (-1 - t, t^2); offsets 0.5 above each.
  StandInSpline* ra = shaped(spline({on_axis}), SPLINE, V(1, 0), V(1, 0), V(0, 1));
  StandInSpline* rb = shaped(spline({on_axis}), SPLINE, V(-1, 0), V(-1, 0), V(0, 1));
  StandInOffset* a = offset_over(ra, V(1, 0.5), V(1, 0), V(0, 1));
  StandInOffset* b = offset_over(rb, V(-1, 0.5), V(-1, 0), V(0, 1));
  StandInSpoke* d = spoke(point(), a, b, axis);
  ASSERT_TRUE(ra->has_dependent_shape());
  EXPECT_EQ(d->offset_roots_mirror(), 1);

  // Offsets on sides that do not mirror, or at other distances: no.
  StandInOffset* below = offset_over(rb, V(-1, -0.5), V(-1, 0), V(0, 1));
  EXPECT_EQ(spoke(point(), a, below, axis)->offset_roots_mirror(), 0);
  StandInOffset* farther = offset_over(rb, V(-1, 0.7), V(-1, 0), V(0, 1));
  EXPECT_EQ(spoke(point(), a, farther, axis)->offset_roots_mirror(), 0);
  // Roots that are no mirror images: no.
  StandInSpline* bent = shaped(spline({on_axis}), SPLINE, V(-1, 0), V(-1, 0), V(0, 2));
  StandInOffset* over_bent = offset_over(bent, V(-1, 0.5), V(-1, 0), V(0, 2));
  EXPECT_EQ(spoke(point(), a, over_bent, axis)->offset_roots_mirror(), 0);
  // Root splines of different definitions: the spline mirror says no.
  StandInSpline* longer = shaped(spline({on_axis, on_axis}), SPLINE, V(-1, 0), V(-1, 0), V(0, 1));
  StandInOffset* over_longer = offset_over(longer, V(-1, 0.5), V(-1, 0), V(0, 1));
  EXPECT_EQ(spoke(point(), a, over_longer, axis)->offset_roots_mirror(), 0);
  // Neither root's shape depends on other geometry: the test does not apply.
  ra->fixity = 0;
  rb->fixity = 0;
  ASSERT_FALSE(ra->has_dependent_shape());
  ASSERT_FALSE(rb->has_dependent_shape());
  EXPECT_EQ(d->offset_roots_mirror(), 0);
  // Ends that are no offsets, or a missing axis.
  EXPECT_EQ(spoke(point(), ra, rb, axis)->offset_roots_mirror(), 0);
  EXPECT_EQ(spoke(point(), a, b, nullptr)->offset_roots_mirror(), 0);
}

}  // namespace
