// Propagation of pattern relations, on prepared models built through the ZRV_ interface.

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <utility>

#include "evaluate/evaluation_setup.h"
#include "interface/manager_globals.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_class_map.h"
#include "prune/pattern_model_fixture.h"
#include "prune/pattern_rule_helpers.h"
#include "prune/pattern_rules.h"
#include "sets/pattern_node.h"

namespace {

constexpr double kPiOver2 = 1.5707963267948966;

class PatternPropagationTest : public zrv_test::PatternModelTest {
 protected:
  void ready() {
    prepare();
    number_classes();
  }
  void coincide(Node a, Node b) {
    ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, a.owner, b.owner), a.node, b.node);
  }
};

// Two copied lines A and B cut by one line N along the pattern direction: the cut points are held
// by the same constraints at A and at B, so the second is the first's copy. Without the line along
// the direction each point keeps a freedom and nothing is added. One system per case: a kit-made
// relation outlives a pattern node erased before it.
class CutPointsTest : public PatternPropagationTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CutPointsTest, CutPointsOfCopiedLinesBecomeCopies) {
  {
    const bool along = GetParam();
    SCOPED_TRACE(along);
    const Node axis = line(0, 0, 1, 0);
    ZRV_fix(h, axis.node);
    ZRV2_g_node* const p = ZRV_add_pattern(h, nullptr, axis.node);
    const Node a = line(0, 0, 1, 2), b = line(3, 0, 1, 2);
    const Node n = line(-1, 2, 1, along ? 0 : 0.4);
    const Node x = point(1, 2), y = point(4, 2);
    instance(a, b, p, 1);
    if (along) ZRV_add_d(h, app.add_dimension(ZRV_PARALLEL, 0.0, n.owner, axis.owner), n.node, axis.node);
    coincide(x, a);
    coincide(y, b);
    coincide(x, n);
    coincide(y, n);
    ready();
    EXPECT_EQ(zrv2_prune_pattern_lines(&root()->unknown_list, nullptr, &root()->internal_d_list, 1), along ? 1 : 0);
    zrv2_pattern_class_map map(p, &root()->context()->flag_pool);
    std::int32_t k = 0;
    EXPECT_EQ(map.relative_offset(x.node, y.node, &k), along ? 1 : 0);
    if (along) {
      EXPECT_EQ(k, 1);
    }
  }
}
INSTANTIATE_TEST_SUITE_P(Cases, CutPointsTest, ::testing::Bool());

// A relation is known already when the copy of X's mirrored equal distance puts Y on the other side
// of F than X's copy would lie (E, X on L; F, Y on M; E to F and L to M one step; |EX| = |FY| in one
// group), or when one of X and Y is fixed and the other's instance k steps on is fixed too.
TEST_F(PatternPropagationTest, RelationKnownByAMirroredDistanceOrAFixedCopy) {
  enum Kind { kOtherSide, kSameSide, kOtherStep, kFixedCopy, kFreeCopy, kBothFixed };
  struct Case {
    const char* name;
    Kind kind;
    bool known;
  };
  const Case cases[] = {{"Y on the other side of F", kOtherSide, true},
                        {"Y on the side of X's copy", kSameSide, false},
                        {"asked for another step", kOtherStep, false},
                        {"fixed X, the free one's next instance fixed", kFixedCopy, true},
                        {"fixed X, the next instance free", kFreeCopy, false},
                        {"both fixed", kBothFixed, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const p = pattern();
    auto* const lp = static_cast<ZRV2_pattern_node*>(p->as_pattern_node());
    Node x{}, y{}, a{};
    if (c.kind == kOtherSide || c.kind == kSameSide || c.kind == kOtherStep) {
      const Node e = point(0, 0), f = point(3, 0), l = line(0, 0, 1, 1), m = line(3, 0, 1, 1);
      x = point(1, 1);
      y = c.kind == kSameSide ? point(4, 1) : point(2, -1);
      instance(e, f, p, 1);
      instance(l, m, p, 1);
      for (const auto& [pt, ln] : {std::pair{x, l}, {e, l}, {y, m}, {f, m}}) coincide(pt, ln);
      ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, e.owner, x.owner), e.node, x.node, f.node, y.node);
      a = e;
    } else {
      // Instances a, b, d, n one step apart; X sits on d, Y is a fixed point off the pattern.
      a = point(0, 0);
      const Node b = point(2, 0), d = point(4, 0), n = point(6, 0);
      instance(a, b, p, 1);
      instance(b, d, p, 1);
      instance(d, n, p, 1);
      x = point(4, 0.01);
      coincide(x, d);
      y = point(9, 9);
      ZRV_fix(h, y.node);
      if (c.kind == kFixedCopy) ZRV_fix(h, n.node);
      if (c.kind == kBothFixed) {
        ZRV_fix(h, n.node);
        ZRV_fix(h, x.node);
      }
    }
    ready();
    zrv2_analysis_setup(root());
    {
      zrv2_pattern_class_map map(p, &root()->context()->flag_pool);
      EXPECT_EQ(zrv2_pattern_relation_known(x.node, y.node, a.node, lp, map, c.kind == kOtherStep ? 2 : 1),
                c.known ? 1 : 0);
    }
    EXPECT_EQ(a.node->order_number, 0);
    erase_all();
  }
}

// A line X square to instance A with a line Y square to B keeps one freedom; a pair of X's and Y's
// other constraints that the pattern relates by the same step takes it, and Y becomes X's copy. When
// both constraints of the pair are angular (X and Y parallel to copied lines R, R'), the directions
// alone cannot place the line and nothing is added.
TEST_F(PatternPropagationTest, AngularPairLeavesTheLineUncopied) {
  for (const bool angular : {true, false}) {
    SCOPED_TRACE(angular ? "parallel to copied lines" : "through copied points");
    ZRV2_g_node* const p = pattern();
    const Node a = line(0, 0, 1, 2), b = line(3, 0, 1, 2);
    const Node x = line(0, 5, 2, -1), y = line(3, 5, 2, -1);
    instance(a, b, p, 1);
    join(ZRV_PERPENDICULAR, x, a);
    join(ZRV_PERPENDICULAR, y, b);
    if (angular) {
      const Node r = line(0, 7, 2, -1.01), r2 = line(3, 7, 2, -1.01);
      instance(r, r2, p, 1);
      join(ZRV_PARALLEL, x, r);
      join(ZRV_PARALLEL, y, r2);
    } else {
      const Node q = point(0, 5), q2 = point(3, 5);
      instance(q, q2, p, 1);
      coincide(q, x);
      coincide(q2, y);
    }
    ready();
    EXPECT_EQ(zrv2_prune_pattern_lines(&root()->unknown_list, nullptr, &root()->internal_d_list, 1), angular ? 0 : 1);
    {
      zrv2_pattern_class_map map(p, &root()->context()->flag_pool);
      std::int32_t k = 0;
      EXPECT_EQ(map.relative_offset(x.node, y.node, &k), angular ? 0 : 1);
      if (!angular) {
        EXPECT_EQ(k, 1);
      }
    }
    erase_all();
  }
}

// X at an equal distance from instance A as Y from B (one group) keeps a freedom after the first pair
// (X and Y on one line along the direction: the shared line gives the freedom back); a second pair
// (X and Y on copied lines) takes it and Y becomes X's copy. Without the second pair nothing is added.
TEST_F(PatternPropagationTest, EqualDistanceNeedsASecondPair) {
  for (const bool second_pair : {true, false}) {
    SCOPED_TRACE(second_pair ? "two pairs" : "one pair");
    const Node axis = line(0, 0, 1, 0);
    ZRV_fix(h, axis.node);
    ZRV2_g_node* const p = ZRV_add_pattern(h, nullptr, axis.node);
    ASSERT_NE(p, nullptr);
    const Node a = point(0, 0), b = point(3, 0);
    const Node x = point(1, 2), y = point(4, 2), n = line(-1, 2, 1, 0);
    instance(a, b, p, 1);
    ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, a.owner, x.owner), a.node, x.node, b.node, y.node);
    join(ZRV_PARALLEL, n, axis);
    coincide(x, n);
    coincide(y, n);
    if (second_pair) {
      const Node l = line(1, 2, 1, 3), m = line(4, 2, 1, 3);
      instance(l, m, p, 1);
      coincide(x, l);
      coincide(y, m);
    }
    ready();
    zrv2_analysis_setup(root());
    EXPECT_EQ(zrv2_prune_pattern_lines(&root()->unknown_list, nullptr, &root()->internal_d_list, 1),
              second_pair ? 1 : 0);
    {
      zrv2_pattern_class_map map(p, &root()->context()->flag_pool);
      EXPECT_EQ(map.relative_offset(x.node, y.node, nullptr), second_pair ? 1 : 0);
    }
    erase_all();
  }
}

TEST_F(PatternPropagationTest, AngleMatchesRotationWithinAQuarter) {
  const Node z = point(0, 0), x = point(2, 0), q = point(0, 2), at_centre = point(0, 0);
  const Node l1 = line(0, 0, 1, 0), l2 = line(0, 0, 0, 1), l3 = line(0, 0, 1, 0.2), l4 = line(0, 0, -1, 0);
  EXPECT_EQ(zrv2_angle_matches_rotation(l1.node, l2.node, x.node, q.node, z.node), 1);
  EXPECT_EQ(zrv2_angle_matches_rotation(l3.node, l2.node, x.node, q.node, z.node), 1);  // about 0.2 off
  EXPECT_EQ(zrv2_angle_matches_rotation(l1.node, l4.node, x.node, q.node, z.node), 0);  // a half turn
  EXPECT_EQ(zrv2_angle_matches_rotation(l1.node, l2.node, at_centre.node, q.node, z.node), 0);
}

// Points X, X' mirrored about S, and their copies Q, T one step round a circular pattern mirrored
// about S2: the pattern carries the axis too, so S2 becomes S's copy one step on. With T two steps
// from X', or with S and S2 already related, nothing is added. One system per case (see above).
class MirrorAxisCopyTest : public PatternPropagationTest, public ::testing::WithParamInterface<int> {};

TEST_P(MirrorAxisCopyTest, AxisOfACopiedMirrorPairIsTheCopiedAxis) {
  enum { kCopied, kOtherStep, kKnown };
  const int c = GetParam();
  ZRV2_g_node* const p = pattern(true);
  const Node x = point(2, 1), x2 = point(2, -1), q = point(-1, 2), t = point(1, 2);
  const Node s = line(0, 0, 1, 0), s2 = line(0, 0, 0, 1);
  instance(x, q, p, 1);
  instance(x2, t, p, c == kOtherStep ? 2 : 1);
  if (c == kKnown) instance(s, s2, p, 1);
  for (auto [a, b, axis] : {std::tuple{x, x2, s}, {q, t, s2}})
    ASSERT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a.owner, b.owner), a.node, b.node, axis.node),
              nullptr);
  ready();
  EXPECT_EQ(zrv2_prune_pattern_symmetry(&root()->unknown_list, &root()->internal_d_list, 1), c == kCopied ? 1 : 0);
  zrv2_pattern_class_map map(p, &root()->context()->flag_pool);
  std::int32_t k = 0;
  EXPECT_EQ(map.relative_offset(s.node, s2.node, &k), c == kOtherStep ? 0 : 1);
  if (c != kOtherStep) {
    EXPECT_EQ(k, 1);
  }
  EXPECT_EQ(zrv2_prune_pattern_symmetry(&root()->unknown_list, &root()->internal_d_list, 0), 0)
      << "no PATTERNED constraint: nothing is looked at";
}
INSTANTIATE_TEST_SUITE_P(Cases, MirrorAxisCopyTest, ::testing::Values(0, 1, 2));

// Points X and V on a circle C1, their copies M and W one step along a linear pattern on an equal
// circle C2 whose centre lies on the same side of the chord MW as C1's of XV: C2 is C1's copy. With W
// two steps from V, or with C2 the other circle through M and W, nothing is added.
class CopiedChordCircleTest : public PatternPropagationTest, public ::testing::WithParamInterface<int> {};

TEST_P(CopiedChordCircleTest, CircleThroughCopiedPointsIsTheCopiedCircle) {
  enum { kCopied, kOtherStep, kOtherSide };
  const int c = GetParam();
  ZRV2_g_node* const p = pattern(false);
  const Node c1 = circle(0, 0, 1), c2 = c == kOtherSide ? circle(4, 1, 1) : circle(3, 0, 1);
  ZRV_add_d(h, app.add_dimension(ZRV_EQUAL_RADIUS, 0.0, c1.owner, c2.owner), c1.node, c2.node);
  const Node x = point(1, 0), v = point(0, 1), m = point(4, 0), w = point(3, 1);
  instance(x, m, p, 1);
  instance(v, w, p, c == kOtherStep ? 2 : 1);
  coincide(x, c1);
  coincide(v, c1);
  coincide(m, c2);
  coincide(w, c2);
  ready();
  EXPECT_EQ(zrv2_prune_pattern_offsets(&root()->unknown_list), c == kCopied ? 1 : 0);
  EXPECT_EQ(root()->context()->flag_pool, 0u);
  zrv2_pattern_class_map map(p, &root()->context()->flag_pool);
  std::int32_t k = 0;
  EXPECT_EQ(map.relative_offset(c1.node, c2.node, &k), c == kCopied ? 1 : 0);
  if (c == kCopied) {
    EXPECT_EQ(k, 1);
  }
}
INSTANTIATE_TEST_SUITE_P(Cases, CopiedChordCircleTest, ::testing::Values(0, 1, 2));

// An angle between lines L1 and L2 through the centre of a circular pattern, with X on L1 and Q on
// L2 two steps round the pattern (through V): the angle becomes pattern relations, Q X's copy and L2
// L1's copy two steps on. The conversion starts from whichever of X and Q the list shows first (say
// X): X's coincidence with L1, the centre's with L1 and the first star of the chain (X to V) go, and
// the equal radius from X's circle to V's moves onto Q's circle. With the lines at an angle the
// points do not turn by, nothing changes.
class AngleToPatternTest : public PatternPropagationTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AngleToPatternTest, AngleThroughTheCentreBecomesPatternRelations) {
  const bool matching = GetParam();
  ZRV2_g_node* const p = pattern(true);
  const Node z{nullptr, static_cast<ZRV2_pattern_node*>(p->as_pattern_node())->reference_node()};
  const double r = std::sqrt(2.0);
  const Node x = point(2, 0), v = point(r, r), q = point(0, 2);
  const Node l1 = line(0, 0, 1, 0), l2 = matching ? line(0, 0, 0, 1) : line(0, 0, -1, 0.1);
  instance(x, v, p, 1);
  instance(v, q, p, 1);
  ZRV_add_d(h, app.add_dimension(ZRV_ANGLE, kPiOver2, l1.owner, l2.owner), l1.node, l2.node);
  coincide(x, l1);
  coincide(q, l2);
  for (const Node& l : {l1, l2}) ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, l.owner, nullptr), l.node, z.node);
  const Node xc = circle(2, 0, 0.5), vc = circle(r, r, 0.5), qc = circle(0, 2, 0.5);
  for (auto [c, m] : {std::pair{xc, x}, {vc, v}, {qc, q}})
    ZRV_add_d(h, app.add_dimension(ZRV_CONCENTRIC, 0.0, c.owner, m.owner), c.node, m.node);
  ZRV_add_d(h, app.add_dimension(ZRV_EQUAL_RADIUS, 0.0, xc.owner, vc.owner), xc.node, vc.node);
  ZRV_add_d(h, app.add_dimension(ZRV_EQUAL_RADIUS, 0.0, vc.owner, qc.owner), vc.node, qc.node);
  ready();
  // What the conversion from one end (point, its line, its circle) releases.
  struct End {
    ZRV2_d_node* on_line;
    ZRV2_d_node* centre_on_line;
    ZRV2_star_node* star;
    ZRV2_d_node* equal_radius;
  };
  auto end = [&](const Node& pt, const Node& l, const Node& c) {
    End e{pt.node->find_constraint(COINCIDENT, l.node, 1), l.node->find_constraint(COINCIDENT, z.node, 1), nullptr,
          c.node->find_constraint(EQUAL_RADIUS, vc.node, 1)};
    for (const auto& sp : zrv2_pattern_rules::partners_of_kind(v.node, PATTERN))
      if (sp.node == pt.node) e.star = zrv2_pattern_rules::star_of(sp.constraint);
    return e;
  };
  const End ends[] = {end(x, l1, xc), end(q, l2, qc)};
  for (const End& e : ends) {
    ASSERT_NE(e.on_line, nullptr);
    ASSERT_NE(e.centre_on_line, nullptr);
    ASSERT_NE(e.star, nullptr);
    ASSERT_NE(e.equal_radius, nullptr);
  }
  EXPECT_EQ(zrv2_prune_pattern_circles(&root()->unknown_list, &root()->internal_d_list, 1), matching ? 1 : 0);
  auto converted = [](const End& e) {
    return e.on_line->status == PRUNED && e.centre_on_line->status == PRUNED && e.star->get_state() == 0 &&
           e.equal_radius->status == PRUNED;
  };
  auto untouched = [](const End& e) {
    return e.on_line->status != PRUNED && e.centre_on_line->status != PRUNED && e.star->get_state() != 0 &&
           e.equal_radius->status != PRUNED;
  };
  if (matching) {
    EXPECT_TRUE((converted(ends[0]) && untouched(ends[1])) || (converted(ends[1]) && untouched(ends[0])));
  } else {
    EXPECT_TRUE(untouched(ends[0]) && untouched(ends[1]));
  }
  EXPECT_EQ(xc.node->find_constraint(EQUAL_RADIUS, qc.node, 1) != nullptr ||
                qc.node->find_constraint(EQUAL_RADIUS, xc.node, 1) != nullptr,
            matching);
  ready();
  zrv2_pattern_class_map map(p, &root()->context()->flag_pool);
  std::int32_t k = 0;
  EXPECT_EQ(map.relative_offset(l1.node, l2.node, &k), matching ? 1 : 0);
  if (matching) {
    EXPECT_EQ(k, 2);
  }
}
INSTANTIATE_TEST_SUITE_P(Cases, AngleToPatternTest, ::testing::Bool());

}  // namespace
