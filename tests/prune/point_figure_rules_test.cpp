// The point figure rules one at a time, on sketches built through the ZRV_ interface and judged right
// after the direction classes of the first round are drawn: the helpers they share, the figures of
// equal distances on parallel and perpendicular lines, the hexagon rule in both modes, ladders and
// repeated rectangles, the staircase search, and equal distances that a symmetry implies.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "interface/manager_globals.h"
#include "nodes/constraints/equal_d_node.h"
#include "prune/equal_distance_fixture.h"
#include "prune/point_figure_rules.h"
#include "prune/staircase_search.h"

namespace {

using zrv_test::EqualDistanceSketch;

class PointFigureRulesTest : public EqualDistanceSketch {
 protected:
  ZRV2_d_node* between(Node a, Node b) { return zrv2_find_equal_d_node_between(a.node, b.node); }
  void on(Node p, Node l) { join(ZRV_COINCIDENT, p, l); }
  std::uint32_t* pool() { return &all.front()->context->flag_pool; }
  // SYMMETRIC constraints stand as stars once the resolution lists are prepared.
  void set_up_stars_and_probe(std::function<void()> f) {
    root()->d_list.for_each_flat([](ZRV2_v_node* v) { v->reset_for_evaluation(0); });
    root()->prepare_resolution_lists();
    set_up_and_probe(std::move(f));
  }
};

// ---- helpers ----

TEST_F(PointFigureRulesTest, LineThroughPointFindsTheLineThatCarriesBothPoints) {
  const Node a = point(0, 0);
  const Node b = point(0, 3);
  const Node c = point(5, 5);
  const Node l1 = line(0, 0, 1, 0);
  const Node l2 = line(0, 0, 0, 1);
  on(a, l1);
  on(a, l2);
  on(b, l2);
  set_up_and_probe([&] {
    EXPECT_EQ(zrv2_line_through_point(a.node, b.node), l2.node);
    EXPECT_EQ(zrv2_line_through_point(a.node, c.node), nullptr);
    EXPECT_EQ(zrv2_line_through_point(nullptr, b.node), nullptr);
  });
}

// A and B mirror images about X; K on X, J off it. Only an axis through the given centre counts.
TEST_F(PointFigureRulesTest, SymmetryAxisThroughNeedsTheAxisToCarryTheCentre) {
  const Node a = point(-2, 1);
  const Node b = point(2, 1);
  const Node x = line(0, 0, 0, 1);
  const Node k = point(0, 4);
  const Node j = point(3, 4);
  symmetric(a, b, x);
  on(k, x);
  set_up_stars_and_probe([&] {
    EXPECT_EQ(zrv2_symmetry_axis_through(a.node, b.node, k.node), x.node);
    EXPECT_EQ(zrv2_symmetry_axis_through(a.node, b.node, j.node), nullptr);
    EXPECT_EQ(zrv2_symmetry_axis_through(a.node, k.node, k.node), nullptr);
  });
}

TEST_F(PointFigureRulesTest, ThreeLinesConcurrentThroughOneCommonPoint) {
  const Node o = point(1, 1);
  const Node elsewhere = point(7, 7);
  const Node a = line(0, 1, 1, 0);
  const Node b = line(1, 0, 0, 1);
  const Node k = line(0, 0, 1, 1);
  const Node bare = line(5, 0, 1, 2);
  const Node off = line(7, 0, 0, 1);
  for (const Node& l : {a, b, k}) on(o, l);
  on(elsewhere, off);
  set_up_and_probe([&] {
    EXPECT_EQ(zrv2_three_lines_concurrent(a.node, b.node, k.node), 1);
    EXPECT_EQ(zrv2_three_lines_concurrent(a.node, b.node, off.node), 0);
    EXPECT_EQ(zrv2_three_lines_concurrent(a.node, bare.node, k.node), 0);
  });
}

// Entries of groups g, h, g, g: the first of g stays, the third and fourth go; nulls are skipped.
TEST_F(PointFigureRulesTest, ReleaseGroupDuplicatesKeepsTheFirstOfEachGroup) {
  std::vector<Node> pts;
  for (int i = 0; i < 12; ++i) pts.push_back(point(i, (i * 7) % 5));
  equal(pts[0], pts[1], pts[2], pts[3]);
  equal(pts[2], pts[3], pts[4], pts[5]);
  equal(pts[4], pts[5], pts[6], pts[7]);
  equal(pts[8], pts[9], pts[10], pts[11]);
  set_up_and_probe([&] {
    ZRV2_d_node* const g1 = between(pts[0], pts[1]);
    ZRV2_d_node* const h1 = between(pts[8], pts[9]);
    ZRV2_d_node* const h2 = between(pts[10], pts[11]);
    ZRV2_d_node* const g3 = between(pts[4], pts[5]);
    ZRV2_d_node* const g4 = between(pts[6], pts[7]);
    ASSERT_TRUE(g1 && h1 && h2 && g3 && g4);
    ZRV2_d_node* single[1] = {g1};
    EXPECT_EQ(zrv2_release_group_duplicates(1, single), 0u);
    ZRV2_d_node* apart[3] = {g1, nullptr, h1};
    EXPECT_EQ(zrv2_release_group_duplicates(3, apart), 0u);
    ZRV2_d_node* entries[5] = {g1, h2, nullptr, g3, g4};
    EXPECT_EQ(zrv2_release_group_duplicates(5, entries), 2u);
    EXPECT_EQ(entries[0], g1);
    EXPECT_EQ(entries[1], h2);
    EXPECT_EQ(entries[3], nullptr);
    EXPECT_EQ(entries[4], nullptr);
    EXPECT_TRUE(released(g3) && released(g4));
    EXPECT_FALSE(released(h2));
  });
}

// ---- figures of equal distances ----

// P, Q, h on L; the pair P-Q copied onto M above Q-P, the pair P-h copied onto N above h-P, the two
// far ends on one line across L. One copy is implied by the other; the rule takes exactly one, never
// both (a released copy is no evidence for releasing the other).
TEST_F(PointFigureRulesTest, TranslatedEqualDistancesReleaseOneCopy) {
  const Node l = line(0, 0, 1, 0);
  const Node m = line(0, 3, 1, 0);
  const Node n = line(0, 6, 1, 0);
  const Node v1 = line(2, 0, 0, 1);
  const Node v2 = line(5, 0, 0, 1);
  const Node v3 = line(0, 0, 0, 1);
  const Node p = point(0, 0);
  const Node q = point(2, 0);
  const Node hh = point(5, 0);
  const Node y = point(2, 3);
  const Node z = point(0, 3);
  const Node w = point(5, 6);
  const Node x = point(0, 6);
  for (const auto& [pt, ln] : {std::pair{p, l},
                               {q, l},
                               {hh, l},
                               {y, m},
                               {z, m},
                               {w, n},
                               {x, n},
                               {q, v1},
                               {y, v1},
                               {hh, v2},
                               {w, v2},
                               {z, v3},
                               {x, v3}})
    on(pt, ln);
  join(ZRV_PARALLEL, m, l);
  join(ZRV_PARALLEL, n, l);
  for (const Node& v : {v1, v2, v3}) join(ZRV_PERPENDICULAR, v, l);
  equal(p, q, y, z);
  equal(p, hh, w, x);
  set_up_and_probe([&] {
    ZRV2_d_node* const yz = between(y, z);
    ZRV2_d_node* const wx = between(w, x);
    ASSERT_TRUE(yz && wx);
    EXPECT_EQ(zrv2_prune_translated_equal_distances(p.node), 1u);
    EXPECT_EQ((released(yz) ? 1 : 0) + (released(wx) ? 1 : 0), 1);
    EXPECT_EQ(zrv2_prune_translated_equal_distances(p.node), 0u);
  });
}

// A single member at P is no figure.
TEST_F(PointFigureRulesTest, TranslatedEqualDistancesNeedTwoMembersAtThePoint) {
  const Node l = line(0, 0, 1, 0);
  const Node p = point(0, 0);
  const Node q = point(2, 0);
  const Node y = point(2, 3);
  const Node z = point(0, 3);
  on(p, l);
  on(q, l);
  equal(p, q, y, z);
  set_up_and_probe([&] { EXPECT_EQ(zrv2_prune_translated_equal_distances(p.node), 0u); });
}

// Two chains P-Q-R-S (along L, across, back to L) and P-T-U-V (along N, across, back to N) whose
// lengths are in matching groups: the last length of the second chain goes. With the second chain's
// turn in another group nothing goes.
class CongruentChainsTest : public PointFigureRulesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CongruentChainsTest, SecondChainLastLengthIsImplied) {
  const bool matching = GetParam();
  const Node l = line(0, 0, 1, 0);
  const Node n = line(0, 0, 0, 1);
  const Node across_q = line(4, 0, 0, 1);
  const Node across_t = line(0, 4, 1, 0);
  const Node p = point(0, 0);
  const Node q = point(4, 0);
  const Node r = point(4, 3);
  const Node s = point(8, 0);
  const Node t = point(0, 4);
  const Node u = point(3, 4);
  const Node v = point(0, 8);
  for (const auto& [pt, ln] : {std::pair{p, l},
                               {q, l},
                               {s, l},
                               {q, across_q},
                               {r, across_q},
                               {p, n},
                               {t, n},
                               {v, n},
                               {t, across_t},
                               {u, across_t}})
    on(pt, ln);
  join(ZRV_PERPENDICULAR, across_q, l);
  join(ZRV_PERPENDICULAR, across_t, n);
  equal(p, q, p, t);
  if (matching) {
    equal(q, r, t, u);
  } else {
    const Node a = point(20, 0);
    const Node b = point(20, 3);
    equal(q, r, a, b);
    const Node c = point(30, 0);
    const Node d = point(33, 0);
    equal(t, u, c, d);
  }
  equal(r, s, u, v);
  equal(p, s, p, v);
  set_up_and_probe([&] {
    ZRV2_d_node* const rs = between(r, s);
    ZRV2_d_node* const uv = between(u, v);
    ASSERT_TRUE(rs && uv);
    EXPECT_EQ(zrv2_prune_congruent_right_chains(p.node), matching ? 1u : 0u);
    EXPECT_EQ(released(uv) || released(rs), matching);
    EXPECT_FALSE(released(between(p, q)));
  });
}

INSTANTIATE_TEST_SUITE_P(Groups, CongruentChainsTest, ::testing::Bool());

// A hexagon with parallel opposite sides, |PQ| = |ST| in one group, Q-R and T-U each in a group of
// its own side pair. The loop's merge mode joins the groups of Q-R and T-U (one merge: R-S and U-P
// come along); the tail's release mode then drops T-U and U-P, which repeat Q-R and R-S. Without a
// member between U and P the pair Q-R, T-U is handled all the same.
class ParallelHexagonTest : public PointFigureRulesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ParallelHexagonTest, MergesThenReleases) {
  const bool with_up = GetParam();
  const Node l1 = line(0, 0, 1, 0);
  const Node l2 = line(4, 0, 0.6, 0.8);
  const Node l3 = line(7, 4, -0.6, 0.8);
  const Node l4 = line(4, 8, 1, 0);
  const Node l5 = line(0, 8, 0.6, 0.8);
  const Node l6 = line(0, 0, -0.6, 0.8);
  const Node p = point(0, 0);
  const Node q = point(4, 0);
  const Node r = point(7, 4);
  const Node s = point(4, 8);
  const Node t = point(0, 8);
  const Node u = point(-3, 4);
  for (const auto& [pt, ln] : {std::pair{p, l1},
                               {q, l1},
                               {q, l2},
                               {r, l2},
                               {r, l3},
                               {s, l3},
                               {s, l4},
                               {t, l4},
                               {t, l5},
                               {u, l5},
                               {u, l6},
                               {p, l6}})
    on(pt, ln);
  join(ZRV_PARALLEL, l4, l1);
  join(ZRV_PARALLEL, l5, l2);
  join(ZRV_PARALLEL, l6, l3);
  equal(p, q, s, t);
  equal(q, r, r, s);
  if (with_up) {
    equal(t, u, u, p);
  } else {
    equal(t, u, point(30, 30), point(34, 30));
  }
  set_up_and_probe([&] {
    if (!with_up) {
      ZRV2_d_node* const tu = between(t, u);
      ASSERT_TRUE(tu != nullptr && between(u, p) == nullptr);
      EXPECT_EQ(zrv2_parallel_hexagon_equalities(p.node, nullptr), 0u);
      EXPECT_EQ(zrv2_parallel_hexagon_equalities(p.node, &root()->unknown_list), 1u);
      EXPECT_TRUE(zrv2_same_equal_group(q.node, r.node, t.node, u.node));
      EXPECT_EQ(zrv2_prune_parallel_hexagons(p.node), 1u);
      EXPECT_TRUE(released(tu));
      EXPECT_FALSE(released(between(q, r)) || released(between(r, s)));
      return;
    }
    // Opposite sides: P-Q with S-T, Q-R with T-U, R-S with U-P.
    ZRV2_d_node* const sides[3][2] = {
        {between(p, q), between(s, t)}, {between(q, r), between(t, u)}, {between(r, s), between(u, p)}};
    for (const auto& pair : sides) ASSERT_TRUE(pair[0] && pair[1]);
    EXPECT_FALSE(zrv2_same_equal_group(q.node, r.node, t.node, u.node));
    EXPECT_EQ(zrv2_parallel_hexagon_equalities(p.node, nullptr), 0u);
    EXPECT_EQ(zrv2_parallel_hexagon_equalities(p.node, &root()->unknown_list), 1u);
    EXPECT_TRUE(zrv2_same_equal_group(q.node, r.node, t.node, u.node));
    EXPECT_TRUE(zrv2_same_equal_group(r.node, s.node, u.node, p.node));
    EXPECT_EQ(zrv2_parallel_hexagon_equalities(p.node, &root()->unknown_list), 0u);
    // Whichever way round the hexagon is read, two of the three side equalities are implied by the
    // third: two pairs lose a side (a group left with one open member goes whole), one pair keeps both.
    EXPECT_EQ(zrv2_prune_parallel_hexagons(p.node), 2u);
    int gone = 0;
    for (const auto& pair : sides) gone += (released(pair[0]) || released(pair[1])) ? 1 : 0;
    EXPECT_EQ(gone, 2);
  });
}

INSTANTIATE_TEST_SUITE_P(Sides, ParallelHexagonTest, ::testing::Bool());

TEST_F(PointFigureRulesTest, ParallelHexagonsNeedEqualDistancesInTheSystem) {
  const Node p = point(0, 0);
  const Node q = point(4, 0);
  join(ZRV_DISTANCE, p, q, 4.0);
  set_up_and_probe([&] {
    EXPECT_EQ(p.node->global_data->equal_distances, 0);
    EXPECT_EQ(zrv2_prune_parallel_hexagons(p.node), 0u);
    EXPECT_EQ(zrv2_prune_parallel_hexagons(nullptr), 0u);
  });
}

// ---- ladders ----

// A and B on the base line, equal rungs across it to F and G, |AB| = |FG| in one group: the far-end
// distance goes. With |FG| in a group of its own (another number than |AB|'s) it stays. A system
// whose recursion budget is spent searches no ladder and keeps its flag.
struct LadderFarEndCase {
  const char* name;
  bool spent;
  bool far_end_in_the_reference_group;
  bool released;
};

class LadderBudgetTest : public PointFigureRulesTest, public ::testing::WithParamInterface<LadderFarEndCase> {};

TEST_P(LadderBudgetTest, LadderReleasesTheFarEndDistanceWhileTheBudgetLasts) {
  const LadderFarEndCase& c = GetParam();
  const Node base = line(0, 0, 1, 0);
  const Node ra = line(0, 0, 0, 1);
  const Node rb = line(4, 0, 0, 1);
  const Node a = point(0, 0);
  const Node b = point(4, 0);
  const Node f = point(0, 3);
  const Node g = point(4, 3);
  for (const auto& [pt, ln] : {std::pair{a, base}, {b, base}, {a, ra}, {f, ra}, {b, rb}, {g, rb}}) on(pt, ln);
  join(ZRV_PERPENDICULAR, ra, base);
  join(ZRV_PARALLEL, rb, ra);
  equal(a, f, b, g);
  if (c.far_end_in_the_reference_group) {
    equal(a, b, f, g);
  } else {
    equal(a, b, point(20, 0), point(24, 0));
    equal(f, g, point(20, 5), point(24, 5));
  }
  set_up_and_probe([&] {
    ZRV2_d_node* const fg = between(f, g);
    ASSERT_NE(fg, nullptr);
    if (c.spent) root()->recursion_budget = -1;
    EXPECT_EQ(zrv2_prune_equal_ladders(a.node), c.released ? 1u : 0u);
    EXPECT_EQ(released(fg), c.released);
    EXPECT_FALSE(released(between(a, f)));
    if (c.spent) {
      EXPECT_EQ(root()->recursion_overflow, 1);
      EXPECT_EQ(root()->recursion_budget, -1);
      root()->recursion_budget = ZRV2_idimension_system::kInitialRecursionBudget;
    } else {
      EXPECT_EQ(root()->recursion_budget, ZRV2_idimension_system::kInitialRecursionBudget);
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Budget, LadderBudgetTest,
                         ::testing::Values(LadderFarEndCase{"reference_group", false, true, true},
                                           LadderFarEndCase{"budget_spent", true, true, false},
                                           LadderFarEndCase{"far_end_in_another_group", false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two steps of a ladder: rungs A-F and B-G, then F-F2 and G-G2 on parallel slanted lines. F2 and G2
// lie on a line E parallel to the base, and F2 lying on E follows from G2 lying on it. At the first
// step the same test is not made: with the far ends F, G on a line parallel to the base nothing goes.
TEST_F(PointFigureRulesTest, LadderReleasesTheFarEndIncidenceOneStepDown) {
  const Node base = line(0, 0, 1, 0);
  const Node ra = line(0, 0, 0, 1);
  const Node rb = line(4, 0, 0, 1);
  const Node sa = line(0, 3, 1, 1);
  const Node sb = line(4, 3, 1, 1);
  const Node top = line(0, 3, 1, 0);
  const Node e = line(2, 5, 1, 0);
  const Node a = point(0, 0);
  const Node b = point(4, 0);
  const Node f = point(0, 3);
  const Node g = point(4, 3);
  const Node f2 = point(2, 5);
  const Node g2 = point(6, 5);
  for (const auto& [pt, ln] : {std::pair{a, base},
                               {b, base},
                               {a, ra},
                               {f, ra},
                               {b, rb},
                               {g, rb},
                               {f, sa},
                               {f2, sa},
                               {g, sb},
                               {g2, sb},
                               {g, top}})
    on(pt, ln);
  ZRV2_d_node* const f_on_top = join(ZRV_COINCIDENT, f, top);
  ZRV2_d_node* const f2_on_e = join(ZRV_COINCIDENT, f2, e);
  ZRV2_d_node* const g2_on_e = join(ZRV_COINCIDENT, g2, e);
  join(ZRV_PARALLEL, rb, ra);
  join(ZRV_PARALLEL, sb, sa);
  join(ZRV_PARALLEL, top, base);
  join(ZRV_PARALLEL, e, base);
  equal(a, f, b, g);
  equal(f, f2, g, g2);
  set_up_and_probe([&] {
    EXPECT_EQ(zrv2_prune_equal_ladders(a.node), 1u);
    EXPECT_TRUE(released(f2_on_e));
    EXPECT_FALSE(released(g2_on_e));
    EXPECT_FALSE(released(f_on_top));
    EXPECT_EQ(root()->recursion_budget, ZRV2_idimension_system::kInitialRecursionBudget);
  });
}

// A ladder that comes back to its first rung lines: rungs A-F on R1 and B-G on R2, then slanted
// rungs F-F2 and G-G2 on parallel lines S1, S2 that end on the other first rung line (F2 on R2, G2
// on R1), then rungs F2-F3 along R2 and G2-G3 along R1 again. Meeting R1 again, G2 lying on it
// follows from the rest and goes. With G3 on a fresh line through G2 parallel to R1 no rung line is
// met again and it stays.
class LadderRungsMetAgainTest : public PointFigureRulesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LadderRungsMetAgainTest, IncidenceWithARungLineMetAgainGoes) {
  const bool back_on_r1 = GetParam();
  const Node base = line(0, 0, 1, 0);
  const Node r1 = line(0, 0, 0, 1);
  const Node r2 = line(4, 0, 0, 1);
  const Node s1 = line(0, 3, 1, 1);
  const Node s2 = line(4, 3, 1, 1);
  const Node r3 = line(0.5, 0, 0, 1);
  const Node a = point(0, 0);
  const Node b = point(4, 0);
  const Node f = point(0, 3);
  const Node g = point(4, 3);
  const Node f2 = point(4, 7);
  const Node g2 = point(0, -1);
  const Node f3 = point(4, 11);
  const Node g3 = point(back_on_r1 ? 0 : 0.5, -5);
  for (const auto& [pt, ln] : {std::pair{a, base}, {b, base}, {a, r1}, {f, r1}, {b, r2}, {g, r2}, {f, s1}, {f2, s1},
                               {g, s2}, {g2, s2}, {f2, r2}, {f3, r2}})
    on(pt, ln);
  ZRV2_d_node* const g2_on_r1 = join(ZRV_COINCIDENT, g2, r1);
  if (back_on_r1) {
    on(g3, r1);
  } else {
    on(g2, r3);
    on(g3, r3);
    join(ZRV_PARALLEL, r3, r1);
  }
  join(ZRV_PARALLEL, r2, r1);
  join(ZRV_PARALLEL, s2, s1);
  equal(a, f, b, g);
  equal(f, f2, g, g2);
  equal(f2, f3, g2, g3);
  set_up_and_probe([&] {
    ASSERT_FALSE(released(g2_on_r1));
    EXPECT_EQ(zrv2_prune_equal_ladders(a.node), back_on_r1 ? 1u : 0u);
    EXPECT_EQ(released(g2_on_r1), back_on_r1);
    EXPECT_EQ(root()->recursion_budget, ZRV2_idimension_system::kInitialRecursionBudget);
  });
}

INSTANTIATE_TEST_SUITE_P(Lines, LadderRungsMetAgainTest, ::testing::Bool());

// Rungs A-F and B-G across the base, F the mirror image of A and G that of B about an axis X parallel
// to the base: the rung at B repeats the rung at A and its member goes. With G mirrored about another
// axis it stays.
class SymmetricRungsTest : public PointFigureRulesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SymmetricRungsTest, MirroredRungRepeatsTheFirst) {
  const bool same_axis = GetParam();
  const Node base = line(0, 0, 1, 0);
  const Node ra = line(0, 0, 0, 1);
  const Node rb = line(4, 0, 0, 1);
  const Node x = line(0, 1.5, 1, 0);
  const Node other = line(0, 1.5, 1, 0.2);
  const Node a = point(0, 0);
  const Node b = point(4, 0);
  const Node f = point(0, 3);
  const Node g = point(4, 3);
  for (const auto& [pt, ln] : {std::pair{a, base}, {b, base}, {a, ra}, {f, ra}, {b, rb}, {g, rb}}) on(pt, ln);
  join(ZRV_PERPENDICULAR, ra, base);
  join(ZRV_PARALLEL, rb, ra);
  join(ZRV_PARALLEL, x, base);
  symmetric(f, a, x);
  symmetric(b, g, same_axis ? x : other);
  equal(a, f, b, g);
  set_up_stars_and_probe([&] {
    ZRV2_d_node* const bg = between(b, g);
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(zrv2_prune_equal_ladders(a.node), same_axis ? 1u : 0u);
    EXPECT_EQ(released(bg), same_axis);
  });
}

INSTANTIATE_TEST_SUITE_P(Axes, SymmetricRungsTest, ::testing::Bool());

// ---- repeated rectangles ----

// Rectangle P, Q, R, U with R-S and S-T, U on the line Q-T; a copy of the figure further along with
// the same four groups and directions: the copy's U lying on its line Q-T is implied. With one figure
// alone nothing goes.
class RepeatedRectangleTest : public PointFigureRulesTest, public ::testing::WithParamInterface<bool> {
 protected:
  struct Figure {
    Node p, q, r, s, t, u;
    Node l1, l2, l3, h, o, v, w;
  };
  Figure figure(double dx) {
    Figure f;
    f.p = point(dx, 0);
    f.q = point(dx + 4, 0);
    f.r = point(dx + 4, 2);
    f.u = point(dx, 2);
    f.s = point(dx + 6, 4);
    f.t = point(dx - 4, 4);
    f.l1 = line(dx, 0, 1, 0);
    f.l2 = line(dx + 4, 0, 0, 1);
    f.l3 = line(dx + 4, 2, 1, 1);
    f.h = line(dx, 4, 1, 0);
    f.o = line(dx + 4, 0, -2, 1);
    f.v = line(dx, 0, 0, 1);
    f.w = line(dx, 2, 1, 0);
    for (const auto& [pt, ln] : {std::pair{f.p, f.l1},
                                 {f.q, f.l1},
                                 {f.q, f.l2},
                                 {f.r, f.l2},
                                 {f.r, f.l3},
                                 {f.s, f.l3},
                                 {f.s, f.h},
                                 {f.t, f.h},
                                 {f.q, f.o},
                                 {f.t, f.o},
                                 {f.p, f.v},
                                 {f.u, f.v},
                                 {f.r, f.w},
                                 {f.u, f.w}})
      on(pt, ln);
    join(ZRV_PERPENDICULAR, f.l2, f.l1);
    join(ZRV_PARALLEL, f.h, f.l1);
    join(ZRV_PARALLEL, f.w, f.l1);
    join(ZRV_PARALLEL, f.v, f.l2);
    return f;
  }
};

TEST_P(RepeatedRectangleTest, CopyAtAnotherMemberOfTheFirstGroupLosesItsIncidence) {
  const bool copied = GetParam();
  const Figure a = figure(0);
  const Figure b = figure(20);
  join(ZRV_PARALLEL, b.l1, a.l1);
  join(ZRV_PARALLEL, b.l3, a.l3);
  ZRV2_d_node* const u_on_o = join(ZRV_COINCIDENT, a.u, a.o);
  ZRV2_d_node* const copy_u_on_o = join(ZRV_COINCIDENT, b.u, b.o);
  if (copied) {
    equal(a.p, a.q, b.p, b.q);
    equal(a.q, a.r, b.q, b.r);
    equal(a.r, a.s, b.r, b.s);
    equal(a.s, a.t, b.s, b.t);
  } else {
    // The same lengths, each group holding one figure's side and a pair outside both figures.
    const Node x = point(50, 0);
    const Node y = point(54, 0);
    equal(a.p, a.q, x, y);
    equal(a.q, a.r, x, y);
    equal(a.r, a.s, x, y);
    equal(a.s, a.t, x, y);
  }
  set_up_and_probe([&] {
    ZRV2_auto_reset_flag flag(a.p.node);
    EXPECT_EQ(zrv2_prune_repeated_rectangles(a.p.node, flag), copied ? 1u : 0u);
    EXPECT_EQ(released(copy_u_on_o), copied);
    EXPECT_FALSE(released(u_on_o));
    // The figure's points now carry the mark: none of them starts a search again.
    EXPECT_TRUE(flag.is_marked(a.t.node));
    EXPECT_EQ(zrv2_prune_repeated_rectangles(a.q.node, flag), 0u);
  });
}

INSTANTIATE_TEST_SUITE_P(Copies, RepeatedRectangleTest, ::testing::Bool());

// ---- staircase search ----

// A-B along a line parallel to the reference, a side step down the perpendicular V through B and C,
// then C-D along another parallel. The path is A-B then C-D; with both members in one group there
// is none (two members of one group in a row, side step or not).
class StaircaseTest : public PointFigureRulesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(StaircaseTest, PathAlternatesGroupsAcrossSideSteps) {
  const bool alternating = GetParam();
  const Node ref = line(0, -5, 1, 0);
  const Node h1 = line(0, 0, 1, 0);
  const Node h2 = line(0, -3, 1, 0);
  const Node v = line(4, 0, 0, 1);
  const Node slanted = line(0, 0, 1, 1);
  const Node a = point(0, 0);
  const Node b = point(4, 0);
  const Node c = point(4, -3);
  const Node d = point(9, -3);
  const Node e = point(3, 3);
  for (const auto& [pt, ln] : {std::pair{a, h1}, {b, h1}, {b, v}, {c, v}, {c, h2}, {d, h2}, {a, slanted}, {e, slanted}})
    on(pt, ln);
  join(ZRV_PARALLEL, h1, ref);
  join(ZRV_PARALLEL, h2, ref);
  join(ZRV_PERPENDICULAR, v, ref);
  const Node x1 = point(20, 0);
  const Node x2 = point(24, 0);
  const Node y1 = point(30, 0);
  const Node y2 = point(35, 0);
  equal(a, b, x1, x2);
  if (alternating) {
    equal(c, d, y1, y2);
  } else {
    equal(c, d, x1, x2);
  }
  // A member off the reference direction (A-E on a slanted line) is never followed.
  equal(a, e, y1, y2);
  set_up_and_probe([&] {
    ZRV2_stack<ZRV2_d_node> out;
    out.push(nullptr);
    const std::uint32_t bits_before = *pool();
    {
      zrv2_staircase_search search(a.node, d.node, ref.node, pool(), out);
      EXPECT_EQ(search.start, a.node);
    }
    ASSERT_EQ(out.count(), alternating ? 2u : 0u);
    if (alternating) {
      EXPECT_EQ(out.at(0), between(c, d));  // the member reaching the target on top
      EXPECT_EQ(out.at(1), between(a, b));
    }
    // The record's mark is gone with it.
    EXPECT_EQ(*pool(), bits_before);
    zrv2_staircase_search at_target(d.node, d.node, ref.node, pool(), out);
    EXPECT_TRUE(out.empty());
    zrv2_staircase_search to_slanted(a.node, e.node, ref.node, pool(), out);
    EXPECT_TRUE(out.empty());
  });
}

INSTANTIATE_TEST_SUITE_P(Groups, StaircaseTest, ::testing::Bool());

// A long staircase along one parallel, members alternating between two groups: found while the
// recursion budget covers its depth; with too little budget the search ends with an empty path and
// the budget given back, instead of going down the whole chain.
TEST_F(PointFigureRulesTest, StaircaseSearchDrawsOnTheRecursionBudget) {
  const int n = 40;
  const Node ref = line(0, -5, 1, 0);
  const Node along = line(0, 0, 1, 0);
  std::vector<Node> pts;
  for (int i = 0; i < n; ++i) {
    pts.push_back(point(2.0 * i, 0));
    on(pts.back(), along);
  }
  join(ZRV_PARALLEL, along, ref);
  for (int i = 0; i + 3 < n; ++i) equal(pts[i], pts[i + 1], pts[i + 2], pts[i + 3]);
  set_up_and_probe([&] {
    ZRV2_stack<ZRV2_d_node> out;
    { zrv2_staircase_search search(pts.front().node, pts.back().node, ref.node, pool(), out); }
    EXPECT_EQ(out.count(), static_cast<std::size_t>(n - 1));
    EXPECT_EQ(root()->recursion_budget, ZRV2_idimension_system::kInitialRecursionBudget);
    root()->recursion_budget = zrv2_staircase_search::kLevelCost * (n / 2);
    { zrv2_staircase_search search(pts.front().node, pts.back().node, ref.node, pool(), out); }
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(root()->recursion_budget, zrv2_staircase_search::kLevelCost * (n / 2));
    root()->recursion_budget = ZRV2_idimension_system::kInitialRecursionBudget;
  });
}

// ---- equal distances implied by symmetry ----

// P on L, L mirrored to L' about the parallel axis X, E on L' with |E X| in the group of |P X|: |P X|
// goes. With the axis turned away from L (another direction class) it stays.
class MirroredAxisTest : public PointFigureRulesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MirroredAxisTest, DistanceToTheAxisRepeatsTheMirroredLine) {
  const bool axis_parallel = GetParam();
  const Node x = line(0, 0, 1, 0);
  const Node l = line(0, 2, 1, 0);
  const Node image = line(0, -2, 1, 0);
  const Node p = point(1, 2);
  const Node e = point(5, -2);
  on(p, l);
  on(e, image);
  if (axis_parallel) join(ZRV_PARALLEL, l, x);
  symmetric(l, image, x);
  equal(p, x, e, x);
  set_up_stars_and_probe([&] {
    ZRV2_d_node* const px = between(p, x);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(zrv2_prune_mirrored_axis_distance(p.node), axis_parallel ? 1u : 0u);
    EXPECT_EQ(released(px), axis_parallel);
  });
}

INSTANTIATE_TEST_SUITE_P(Axis, MirroredAxisTest, ::testing::Bool());

// P, Q, R with |PQ| = |QR|, and the frame on the diagonal P-R: K through R across the diagonal, S on
// K straight above P, J through S along the diagonal, U on J level with R and on the line through P
// along K. |QR| is implied and goes once; without the line P-U (P then has three incidences) the
// frame is not looked at.
class DiagonalFrameTest : public PointFigureRulesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DiagonalFrameTest, FrameOnTheDiagonalImpliesTheSecondLength) {
  const bool closed = GetParam();
  const Node p = point(0, 0);
  const Node q = point(4, 0);
  const Node r = point(4, 4);
  const Node s = point(0, 8);
  const Node u = point(-4, 4);
  const Node l = line(0, 0, 1, 0);
  const Node m = line(4, 0, 0, 1);
  const Node n = line(0, 0, 1, 1);
  const Node k = line(4, 4, 1, -1);
  const Node j = line(0, 8, 1, 1);
  const Node a = line(0, 0, 0, 1);
  const Node b = line(4, 4, 1, 0);
  const Node c = line(0, 0, -1, 1);
  for (const auto& [pt, ln] : {std::pair{p, l},
                               {q, l},
                               {q, m},
                               {r, m},
                               {p, n},
                               {r, n},
                               {r, k},
                               {s, k},
                               {s, j},
                               {u, j},
                               {p, a},
                               {s, a},
                               {r, b},
                               {u, b}})
    on(pt, ln);
  join(ZRV_PERPENDICULAR, m, l);
  join(ZRV_PERPENDICULAR, k, n);
  join(ZRV_PERPENDICULAR, a, l);
  join(ZRV_PARALLEL, j, n);
  join(ZRV_PERPENDICULAR, b, m);
  if (closed) {
    on(p, c);
    on(u, c);
    join(ZRV_PARALLEL, c, k);
  }
  equal(p, q, q, r);
  set_up_and_probe([&] {
    ZRV2_d_node* const qr = between(q, r);
    ASSERT_NE(qr, nullptr);
    EXPECT_EQ(zrv2_prune_diagonal_frame_distance(p.node), closed ? 1u : 0u);
    EXPECT_EQ(released(qr), closed);
    EXPECT_EQ(zrv2_prune_diagonal_frame_distance(p.node), 0u);
  });
}

INSTANTIATE_TEST_SUITE_P(Frames, DiagonalFrameTest, ::testing::Bool());

// P mirrored to Q about X1 (the y axis) and to R about X2 (y = x), with X1, X2 and the line P-R
// through one point O: |R R1|, R1 the image of R about X1, repeats |PQ| of the same group and goes.
// With O off the line P-R the three lines are not known to meet, and it stays.
class DoubleSymmetryTest : public PointFigureRulesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DoubleSymmetryTest, SecondMirrorDistanceRepeatsTheFirst) {
  const bool concurrent = GetParam();
  const Node x1 = line(0, 0, 0, 1);
  const Node x2 = line(0, 0, 1, 1);
  const Node pr = line(2, -2, -1, 1);
  const Node o = point(0, 0);
  const Node p = point(2, -2);
  const Node q = point(-2, -2);
  const Node r = point(-2, 2);
  const Node r1 = point(2, 2);
  on(o, x1);
  on(o, x2);
  if (concurrent) on(o, pr);
  on(p, pr);
  on(r, pr);
  symmetric(p, q, x1);
  symmetric(p, r, x2);
  symmetric(r, r1, x1);
  equal(p, q, r, r1);
  set_up_stars_and_probe([&] {
    ZRV2_d_node* const rr1 = between(r, r1);
    ASSERT_NE(rr1, nullptr);
    EXPECT_EQ(zrv2_prune_double_symmetry_distance(p.node), concurrent ? 1u : 0u);
    EXPECT_EQ(released(rr1), concurrent);
  });
}

INSTANTIATE_TEST_SUITE_P(Concurrency, DoubleSymmetryTest, ::testing::Bool());

// Five equal steps P-Q, Q-R, R-S, S-U, U-W on the grid of directions: the last step goes. With the
// last step in a group of its own the first group holds four members, and nothing goes.
class StepChainTest : public PointFigureRulesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(StepChainTest, FifthStepOfOneGroupIsImplied) {
  const bool five = GetParam();
  const Node l1 = line(0, 0, 1, 0);
  const Node l2 = line(6, 0, 0, 1);
  const Node v = line(3, -4, 0, 1);
  const Node hz = line(6, 5, 1, 0);
  const Node k = line(0, 0, 0, 1);
  const Node p = point(0, 0);
  const Node r = point(6, 0);
  const Node s = point(6, 5);
  const Node w = point(0, 5);
  const Node q = point(3, -4);
  const Node u = point(3, 9);
  for (const auto& [pt, ln] :
       {std::pair{p, l1}, {r, l1}, {r, l2}, {s, l2}, {q, v}, {u, v}, {s, hz}, {w, hz}, {p, k}, {w, k}})
    on(pt, ln);
  join(ZRV_PERPENDICULAR, l2, l1);
  join(ZRV_PARALLEL, v, l2);
  join(ZRV_PARALLEL, hz, l1);
  join(ZRV_PARALLEL, k, l2);
  equal(p, q, q, r);
  equal(q, r, r, s);
  equal(r, s, s, u);
  if (five) {
    equal(s, u, u, w);
  } else {
    const Node a = point(20, 0);
    const Node b = point(25, 0);
    equal(u, w, a, b);
  }
  set_up_and_probe([&] {
    ZRV2_d_node* const uw = between(u, w);
    ZRV2_d_node* const pq = between(p, q);
    ASSERT_TRUE(uw && pq);
    const std::uint32_t from_p = zrv2_prune_equal_step_chain(p.node);
    const std::uint32_t from_w = zrv2_prune_equal_step_chain(w.node);
    EXPECT_EQ(from_p + from_w, five ? 1u : 0u);
    EXPECT_EQ(released(uw) || released(pq), five);
    EXPECT_FALSE(released(between(r, s)));
  });
}

INSTANTIATE_TEST_SUITE_P(Groups, StepChainTest, ::testing::Bool());

// A square P (0, 0), Q (4, 0), R (4, 4), S (0, 4): L1 = PQ, L2 = QR square to it, L3 through R and S
// parallel to L1, L4 = SP parallel to L2, the diagonal Q-S held square to the diagonal P-R. Members of
// one group repeat one length: the side P-Q and the gap between L1 and L3 (the gap goes, the side
// stays), the two diagonals (one goes). Four sides in four groups release nothing, and neither does a
// rectangle whose diagonals are not held square.
struct SquareCase {
  const char* name;
  bool side_and_gap_grouped;
  bool diagonals_grouped;
  bool diagonals_square;
  std::uint32_t released;
};
class SquareDistancesTest : public PointFigureRulesTest, public ::testing::WithParamInterface<SquareCase> {};

TEST_P(SquareDistancesTest, OneMemberPerLengthOfTheSquareStays) {
  const SquareCase& c = GetParam();
  const Node p = point(0, 0);
  const Node q = point(4, 0.05);
  const Node r = point(4.05, 4);
  const Node s = point(0, 4.05);
  const Node l1 = line(0, 0, 1, 0.01);
  const Node l2 = line(4, 0, -0.01, 1);
  const Node l3 = line(0, 4, 1, -0.01);
  const Node l4 = line(0, 0, 0.01, 1);
  const Node m = line(0, 0, 1, 1.02);
  const Node n = line(4, 0, -1, 1.01);
  for (const auto& [pt, ln] : {std::pair{p, l1}, {q, l1}, {q, l2}, {r, l2}, {r, l3}, {s, l3}, {s, l4}, {p, l4},
                               {p, m}, {r, m}, {q, n}, {s, n}})
    on(pt, ln);
  join(ZRV_PERPENDICULAR, l2, l1);
  join(ZRV_PARALLEL, l3, l1);
  join(ZRV_PARALLEL, l4, l2);
  if (c.diagonals_square) join(ZRV_PERPENDICULAR, n, m);
  // Each length in a group of its own unless the case ties it; a far pair keeps every group open.
  const auto own_group = [&](Node a, Node b) {
    const Node x = point(30, 30 + 10 * static_cast<double>(all.size()));
    const Node y = point(34, 30 + 10 * static_cast<double>(all.size()));
    equal(a, b, x, y);
  };
  // A group of two members is one equality: releasing a member ends it whole, so each tied group gets
  // a third, far member that keeps it open and shows which member went.
  if (c.side_and_gap_grouped) {
    equal(p, q, l1, l3);
    own_group(p, q);
  } else {
    own_group(p, q);
    own_group(l1, l3);
  }
  own_group(q, r);
  own_group(r, s);
  own_group(s, p);
  if (c.diagonals_grouped) {
    equal(p, r, q, s);
    own_group(p, r);
  } else {
    own_group(p, r);
    own_group(q, s);
  }
  set_up_and_probe([&] {
    ZRV2_d_node* const pq = between(p, q);
    ZRV2_d_node* const gap = between(l1, l3);
    ZRV2_d_node* const pr = between(p, r);
    ZRV2_d_node* const qs = between(q, s);
    ZRV2_d_node* const sides[3] = {between(q, r), between(r, s), between(s, p)};
    ASSERT_TRUE(pq && gap && pr && qs && sides[0] && sides[1] && sides[2]);
    EXPECT_EQ(zrv2_prune_square_distances(p.node), c.released);
    EXPECT_FALSE(released(pq));
    EXPECT_EQ(released(gap), c.side_and_gap_grouped && c.diagonals_square);
    EXPECT_EQ(released(pr) || released(qs), c.diagonals_grouped && c.diagonals_square);
    EXPECT_FALSE(released(pr) && released(qs));
    for (ZRV2_d_node* side : sides) EXPECT_FALSE(released(side));
  });
}

INSTANTIATE_TEST_SUITE_P(
    Groups, SquareDistancesTest,
    ::testing::Values(SquareCase{"side_and_gap", true, false, true, 1u}, SquareCase{"diagonals", false, true, true, 1u},
                      SquareCase{"four_groups", false, false, true, 0u},
                      SquareCase{"diagonals_not_square", true, true, false, 0u}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- figures around a circle ----

// K (radius 1) touched by L (y = -1) and t (x = -1) meeting at P (-1, -1); Q (1, -1) on L where the
// tangent V, square to L, passes; g (-1, 1) on t where the tangent W, square to t, passes: both legs
// are a tangent length plus a radius, so the second leg's member goes. With W only a line (three
// tangents of K), or with the legs in two groups, both stay.
struct CornerTangentCase {
  const char* name;
  bool fourth_tangent;
  bool one_group;
  std::uint32_t released;
};
class CornerTangentDistancesTest : public PointFigureRulesTest,
                                   public ::testing::WithParamInterface<CornerTangentCase> {};

TEST_P(CornerTangentDistancesTest, SecondLegOfTheCornerGoes) {
  const CornerTangentCase& c = GetParam();
  const Node k = circle(0, 0, 1);
  const Node p = point(-1, -1.05);
  const Node q = point(1.05, -1);
  const Node g = point(-1.05, 1);
  const Node l = line(0, -1, 1, 0.01);
  const Node t = line(-1, 0, 0.01, 1);
  const Node v = line(1, 0, -0.01, 1);
  const Node w = line(0, 1, 1, -0.01);
  for (const auto& [pt, ln] : {std::pair{p, l}, {p, t}, {q, l}, {q, v}, {g, t}, {g, w}}) on(pt, ln);
  for (const Node& tangent : {l, t, v}) join(ZRV_TANGENT, tangent, k);
  if (c.fourth_tangent) join(ZRV_TANGENT, w, k);
  join(ZRV_PERPENDICULAR, t, l);
  join(ZRV_PERPENDICULAR, v, l);
  join(ZRV_PERPENDICULAR, w, t);
  if (c.one_group) {
    equal(p, q, p, g);
    equal(p, q, point(20, 40), point(22, 40));  // a third member keeps the group open
  } else {
    equal(p, q, point(20, 20), point(22, 20));
    equal(p, g, point(20, 30), point(22, 30));
  }
  set_up_and_probe([&] {
    ZRV2_d_node* const pq = between(p, q);
    ZRV2_d_node* const pg = between(p, g);
    ASSERT_TRUE(pq && pg);
    EXPECT_EQ(zrv2_prune_corner_tangent_distances(p.node), c.released);
    EXPECT_EQ((released(pq) ? 1u : 0u) + (released(pg) ? 1u : 0u), c.released);
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, CornerTangentDistancesTest,
                         ::testing::Values(CornerTangentCase{"corner", true, true, 1u},
                                           CornerTangentCase{"three_tangents", false, true, 0u},
                                           CornerTangentCase{"two_groups", true, false, 0u}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two sides P-Q and Q-R of a square of tangents about K, |PQ| = |QR|, P and Q mirror images about
// the vertical through K's centre point C. With Q and R mirror images about the horizontal through C
// |QR| is implied and goes; with that axis off the centre it stays.
class SymmetricTangentSidesTest : public PointFigureRulesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SymmetricTangentSidesTest, SecondSideIsImpliedWhenItsAxisPassesThroughTheCentre) {
  const bool through_centre = GetParam();
  const Node k = circle(0, 0, 1);
  const Node c = point(0, 0);
  const Node p = point(-1, -1);
  const Node q = point(1, -1);
  const Node r = point(1, 1);
  const Node bottom = line(0, -1, 1, 0);
  const Node right = line(1, 0, 0, 1);
  const Node xa = line(0, 0, 0, 1);
  const Node xb = line(0, through_centre ? 0 : 0.5, 1, 0);
  join(ZRV_CONCENTRIC, c, k);
  join(ZRV_TANGENT, bottom, k);
  join(ZRV_TANGENT, right, k);
  on(p, bottom);
  on(q, bottom);
  on(q, right);
  on(r, right);
  on(c, xa);
  if (through_centre) on(c, xb);
  symmetric(p, q, xa);
  symmetric(q, r, xb);
  equal(p, q, q, r);
  set_up_stars_and_probe([&] {
    ZRV2_d_node* const qr = between(q, r);
    ASSERT_NE(qr, nullptr);
    EXPECT_EQ(zrv2_prune_symmetric_tangent_sides(p.node), through_centre ? 1u : 0u);
    EXPECT_EQ(released(qr), through_centre);
  });
}

INSTANTIATE_TEST_SUITE_P(Axes, SymmetricTangentSidesTest, ::testing::Bool());

// P on the tangent L at Q of a circle K about the centre point C, |PQ| = |PR| with R on K level with C,
// and a matching pair E on L, N on the line through R and C, E-N across L in the same group: Q lying
// on K is implied and goes. With E-N not known to cross L at right angles it stays.
class TangentPointTest : public PointFigureRulesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TangentPointTest, TouchingPointOnTheCircleIsImplied) {
  const bool across = GetParam();
  const Node k = circle(0, 0, 2);
  const Node c = point(0, 0);
  const Node p = point(-2, -2);
  const Node q = point(0, -2);
  const Node r = point(-2, 0);
  const Node e = point(3, -2);
  const Node n = point(3, 0);
  const Node l = line(0, -2, 1, 0);
  const Node v = line(0, 0, 0, 1);
  const Node w = line(0, 0, 1, 0);
  const Node v2 = line(3, 0, 0, 1);
  join(ZRV_CONCENTRIC, c, k);
  ZRV2_d_node* const q_on_k = join(ZRV_COINCIDENT, q, k);
  on(r, k);
  for (const auto& [pt, ln] :
       {std::pair{p, l}, {q, l}, {e, l}, {q, v}, {c, v}, {r, w}, {c, w}, {n, w}, {e, v2}, {n, v2}})
    on(pt, ln);
  join(ZRV_PERPENDICULAR, v, l);
  join(ZRV_PARALLEL, w, l);
  if (across) join(ZRV_PERPENDICULAR, v2, l);
  equal(p, q, p, r);
  equal(p, q, e, n);
  set_up_and_probe([&] {
    EXPECT_EQ(zrv2_prune_tangent_point_incidence(p.node), across ? 1u : 0u);
    EXPECT_EQ(released(q_on_k), across);
    EXPECT_FALSE(released(between(p, q)));
  });
}

INSTANTIATE_TEST_SUITE_P(Pairs, TangentPointTest, ::testing::Bool());

// P the common end of equal tangent segments P-Q and P-R to K; M the line from P through K's centre
// point O. With Q and R mirror images about H, a point X of M lying on H has its incidence with M
// implied; off H it stays. With Q and R the ends of a midpoint star, only the midpoint's own incidence
// with M goes: another point of M stays, even one on the line through the midpoint.
struct BisectorCase {
  const char* name;
  bool midpoint_star;
  bool x_is_the_star_point;  // X on the axis H, or X the midpoint
  bool released;
};

class BisectorTest : public PointFigureRulesTest, public ::testing::WithParamInterface<BisectorCase> {};

TEST_P(BisectorTest, AxisPointOnTheBisectorIsImplied) {
  const BisectorCase& c = GetParam();
  const double h3 = std::sqrt(3.0) / 2.0;
  const Node k = circle(0, 0, 1);
  const Node o = point(0, 0);
  const Node p = point(0, -2);
  const Node q = point(h3, -0.5);
  const Node r = point(-h3, -0.5);
  const Node x = point(0, -0.5);
  const Node l = line(0, -2, h3, 1.5);
  const Node n = line(0, -2, -h3, 1.5);
  const Node m = line(0, 0, 0, 1);
  const Node axis = line(0, 1, 0, 1);
  join(ZRV_CONCENTRIC, o, k);
  join(ZRV_TANGENT, l, k);
  join(ZRV_TANGENT, n, k);
  for (const auto& [pt, ln] : {std::pair{p, l}, {q, l}, {p, n}, {r, n}, {p, m}, {o, m}}) on(pt, ln);
  ZRV2_d_node* const x_on_m = join(ZRV_COINCIDENT, x, m);
  if (c.midpoint_star) {
    const Node mid = c.x_is_the_star_point ? x : point(0, -0.5);
    ASSERT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_MIDPOINT, 0.0, q.owner, r.owner), q.node, r.node, mid.node), nullptr);
    if (!c.x_is_the_star_point) on(mid, axis);
  } else {
    if (c.x_is_the_star_point) on(x, axis);
    symmetric(q, r, axis);
  }
  equal(p, q, p, r);
  set_up_stars_and_probe([&] {
    EXPECT_EQ(zrv2_prune_bisector_incidence(p.node), c.released ? 1u : 0u);
    EXPECT_EQ(released(x_on_m), c.released);
  });
}

INSTANTIATE_TEST_SUITE_P(Stars, BisectorTest,
                         ::testing::Values(BisectorCase{"symmetry_point_on_axis", false, true, true},
                                           BisectorCase{"symmetry_point_off_axis", false, false, false},
                                           BisectorCase{"midpoint_itself", true, true, true},
                                           BisectorCase{"other_point_than_midpoint", true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Five vertices of a regular hexagon on K: P where the tangent L1 touches, Q, F, then M level with F
// on a line I parallel to L1, and N. |PQ| = |QF| = |MN| = |NP| in one group: the figure is symmetric
// about the diameter through P, so a chord back to P (N-P, or P-Q read the other way round) is implied
// and one of them goes. With I not known to be parallel to L1 both stay.
class InscribedChainTest : public PointFigureRulesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(InscribedChainTest, ClosingChordBackToTheTouchingPointIsImplied) {
  const bool level = GetParam();
  const double c = std::sqrt(3.0) / 2.0;
  const Node k = circle(0, 0, 1);
  const Node l1 = line(0, -1, 1, 0);
  const Node i = line(0, 0.5, 1, 0);
  const Node p = point(0, -1);
  const Node q = point(c, -0.5);
  const Node f = point(c, 0.5);
  const Node m = point(-c, 0.5);
  const Node n = point(-c, -0.5);
  join(ZRV_TANGENT, l1, k);
  for (const Node& x : {p, q, f, m, n}) on(x, k);
  on(p, l1);
  on(f, i);
  on(m, i);
  if (level) join(ZRV_PARALLEL, i, l1);
  equal(p, q, q, f);
  equal(q, f, m, n);
  equal(m, n, n, p);
  set_up_and_probe([&] {
    ZRV2_d_node* const np = between(n, p);
    ZRV2_d_node* const pq = between(p, q);
    ZRV2_d_node* const qf = between(q, f);
    ASSERT_TRUE(np && pq && qf);
    EXPECT_EQ(zrv2_prune_inscribed_chain_distance(p.node), level ? 1u : 0u);
    EXPECT_EQ((released(np) ? 1 : 0) + (released(pq) ? 1 : 0), level ? 1 : 0);
    EXPECT_FALSE(released(qf));
  });
}

INSTANTIATE_TEST_SUITE_P(Chords, InscribedChainTest, ::testing::Bool());

// Four equal sides of a hexagon about K on tangent lines L1, I, J, Y: P1 and P2 mirror images about
// the axis X through the centre point across L1, and G, S mirror images about X across Y. The
// tangency of Y (or, read from the other end, of L1) is implied and goes. With G and S mirrored about
// another axis both stay.
class SymmetricTangentChainTest : public PointFigureRulesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SymmetricTangentChainTest, LastSideTangencyIsImplied) {
  const bool same_axis = GetParam();
  const double t = 1.0 / std::sqrt(3.0);
  const Node k = circle(0, 0, 1);
  const Node cp = point(0, 0);
  const Node p1 = point(-t, -1);
  const Node p2 = point(t, -1);
  const Node f = point(2 * t, 0);
  const Node g = point(t, 1);
  const Node s = point(-t, 1);
  const Node l1 = line(0, -1, 1, 0);
  const Node i = line(t, -1, t, 1);
  const Node j = line(2 * t, 0, -t, 1);
  const Node y = line(0, 1, 1, 0);
  const Node x = line(0, 0, 0, 1);
  const Node other = line(0, 0.5, 0, 1);
  join(ZRV_CONCENTRIC, cp, k);
  ZRV2_d_node* const l1_on_k = join(ZRV_TANGENT, l1, k);
  join(ZRV_TANGENT, i, k);
  join(ZRV_TANGENT, j, k);
  ZRV2_d_node* const y_on_k = join(ZRV_TANGENT, y, k);
  for (const auto& [pt, ln] : {std::pair{p1, l1}, {p2, l1}, {p2, i}, {f, i}, {f, j}, {g, j}, {g, y}, {s, y}, {cp, x}})
    on(pt, ln);
  join(ZRV_PERPENDICULAR, x, l1);
  join(ZRV_PERPENDICULAR, x, y);
  symmetric(p1, p2, x);
  symmetric(g, s, same_axis ? x : other);
  equal(p1, p2, p2, f);
  equal(p2, f, f, g);
  equal(f, g, g, s);
  set_up_stars_and_probe([&] {
    // The chain reads the same from either end: one of the two end tangencies goes.
    EXPECT_EQ(zrv2_prune_symmetric_tangent_chain(k.node), same_axis ? 1u : 0u);
    EXPECT_EQ((released(y_on_k) ? 1 : 0) + (released(l1_on_k) ? 1 : 0), same_axis ? 1 : 0);
  });
}

INSTANTIATE_TEST_SUITE_P(Axes, SymmetricTangentChainTest, ::testing::Bool());

// Three equal sides P-Q, Q-W, W-Y of a hexagon about K, each pair of corners mirror images about an
// axis through the centre point; X, the point where Q-W touches K, lies on the axis of Q and W. X
// lying on the line Q-W is implied and goes. With the axis of W and Y off the centre it stays.
class SymmetricChordTest : public PointFigureRulesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SymmetricChordTest, TouchingPointOnTheMirroredSideIsImplied) {
  const bool through_centre = GetParam();
  const double t = 1.0 / std::sqrt(3.0);
  const double c = std::sqrt(3.0) / 2.0;
  const Node k = circle(0, 0, 1);
  const Node cp = point(0, 0);
  const Node p = point(-t, -1);
  const Node q = point(t, -1);
  const Node w = point(2 * t, 0);
  const Node y = point(t, 1);
  const Node x = point(c, -0.5);
  const Node l = line(0, -1, 1, 0);
  const Node e = line(t, -1, t, 1);
  const Node j = line(2 * t, 0, -t, 1);
  const Node x0 = line(0, 0, 0, 1);
  const Node a1 = line(0, 0, c, -0.5);
  const Node a2 = line(0, through_centre ? 0 : 0.3, c, 0.5);
  join(ZRV_CONCENTRIC, cp, k);
  for (const Node& side : {l, e, j}) join(ZRV_TANGENT, side, k);
  for (const auto& [pt, ln] :
       {std::pair{p, l}, {q, l}, {q, e}, {w, e}, {w, j}, {y, j}, {x, k}, {cp, x0}, {cp, a1}, {x, a1}})
    on(pt, ln);
  if (through_centre) on(cp, a2);
  ZRV2_d_node* const x_on_e = join(ZRV_COINCIDENT, x, e);
  symmetric(p, q, x0);
  symmetric(q, w, a1);
  symmetric(w, y, a2);
  equal(p, q, q, w);
  equal(q, w, w, y);
  set_up_stars_and_probe([&] {
    EXPECT_EQ(zrv2_prune_symmetric_chord_incidence(p.node), through_centre ? 1u : 0u);
    EXPECT_EQ(released(x_on_e), through_centre);
  });
}

INSTANTIATE_TEST_SUITE_P(Axes, SymmetricChordTest, ::testing::Bool());

// Four unit circles between the lines y = 0, 2, 4: K0 and K1 in the lower strip, K2 and K3 in the
// upper one, joined by L1 (y = 0), L2 (y = 2) and L3 (y = 4), L2 closing the ring. |P T1| on L1 and
// |T3 T2| on L2 in one group put K2 straight above K0 when both lie on one side of K1; then the gap
// |T7 T6| on L2 repeats |T4 T5| on L3 and goes. With K2 beyond K1 (the other way to close) it stays,
// and a system with fewer than eight tangencies is not looked at.
class CircleRingTest : public PointFigureRulesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CircleRingTest, FourthGapIsImpliedWhenTheRingClosesOnOneSide) {
  const bool one_side = GetParam();
  const double c2 = one_side ? 0.0 : 6.0;
  const Node k0 = circle(0, 1, 1);
  const Node k1 = circle(3, 1, 1);
  const Node k2 = circle(c2, 3, 1);
  const Node k3 = circle(-3, 3, 1);
  const Node l1 = line(0, 0, 1, 0);
  const Node l2 = line(0, 2, 1, 0);
  const Node l3 = line(0, 4, 1, 0);
  const Node p = point(0, 0);
  const Node t1 = point(3, 0);
  const Node t2 = point(3, 2);
  const Node t3 = point(c2, 2);
  const Node t4 = point(c2, 4);
  const Node t5 = point(-3, 4);
  const Node t6 = point(-3, 2);
  const Node t7 = point(0, 2);
  for (const auto& [kk, ln] : {std::pair{k0, l1}, {k1, l1}, {k1, l2}, {k2, l2}, {k2, l3}, {k3, l3}, {k3, l2}, {k0, l2}})
    join(ZRV_TANGENT, ln, kk);
  for (const auto& [pt, kk, ln] : {std::tuple{p, k0, l1},
                                   {t1, k1, l1},
                                   {t2, k1, l2},
                                   {t3, k2, l2},
                                   {t4, k2, l3},
                                   {t5, k3, l3},
                                   {t6, k3, l2},
                                   {t7, k0, l2}}) {
    on(pt, kk);
    on(pt, ln);
  }
  join(ZRV_PARALLEL, l2, l1);
  join(ZRV_PARALLEL, l3, l1);
  equal(p, t1, t3, t2);
  equal(t4, t5, t7, t6);
  set_up_and_probe([&] {
    ZRV2_d_node* const y = between(t7, t6);
    ASSERT_NE(y, nullptr);
    ZRV2_model_statistics* const counts = p.node->global_data;
    ASSERT_EQ(counts->tangents, 8);
    counts->tangents = 7;
    EXPECT_EQ(zrv2_prune_circle_ring_distance(p.node), 0u);
    counts->tangents = 8;
    EXPECT_EQ(zrv2_prune_circle_ring_distance(p.node), one_side ? 1u : 0u);
    EXPECT_EQ(released(y), one_side);
  });
}

INSTANTIATE_TEST_SUITE_P(Sides, CircleRingTest, ::testing::Bool());

// The figure rules answer 0 for a null geometry and for geometry that carries no figure.
TEST_F(PointFigureRulesTest, EveryRuleAnswersNothingForNoFigure) {
  const Node p = point(0, 0);
  const Node c = circle(0, 0, 1);
  set_up_and_probe([&] {
    for (ZRV2_g_node* g : {static_cast<ZRV2_g_node*>(nullptr), p.node, c.node}) {
      EXPECT_EQ(zrv2_prune_translated_equal_distances(g), 0u);
      EXPECT_EQ(zrv2_prune_equal_step_chain(g), 0u);
      EXPECT_EQ(zrv2_prune_square_distances(g), 0u);
      EXPECT_EQ(zrv2_prune_congruent_right_chains(g), 0u);
      EXPECT_EQ(zrv2_prune_diagonal_frame_distance(g), 0u);
      EXPECT_EQ(zrv2_parallel_hexagon_equalities(g, nullptr), 0u);
      EXPECT_EQ(zrv2_prune_equal_ladders(g), 0u);
      EXPECT_EQ(zrv2_prune_symmetric_tangent_chain(g), 0u);
      EXPECT_EQ(zrv2_prune_symmetric_tangent_sides(g), 0u);
      EXPECT_EQ(zrv2_prune_symmetric_chord_incidence(g), 0u);
      EXPECT_EQ(zrv2_prune_bisector_incidence(g), 0u);
      EXPECT_EQ(zrv2_prune_corner_tangent_distances(g), 0u);
      EXPECT_EQ(zrv2_prune_inscribed_chain_distance(g), 0u);
      EXPECT_EQ(zrv2_prune_tangent_point_incidence(g), 0u);
      EXPECT_EQ(zrv2_prune_circle_ring_distance(g), 0u);
      EXPECT_EQ(zrv2_prune_double_symmetry_distance(g), 0u);
      EXPECT_EQ(zrv2_prune_mirrored_axis_distance(g), 0u);
    }
    ZRV2_stack<ZRV2_d_node> out;
    zrv2_staircase_search nothing(nullptr, p.node, nullptr, pool(), out);
    EXPECT_TRUE(out.empty());
  });
}

}  // namespace
