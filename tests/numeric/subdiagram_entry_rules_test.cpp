// The decisions of the solve entry on small groups of points around fixed points: which groups it
// analyses (a constraint that needs the analysis, or force), the gates on groups with more
// equations than variables (report, size), how the rank and the dependent-equation analysis turn
// into an outcome, and what the entry leaves behind.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/help_point_ends.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/geometry.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/graph_walk_fixture.h"
#include "nodes/p_node.h"
#include "numeric/subdiagram.h"
#include "sets/set_g_node.h"
#include "zrv/zrv_enums.h"

namespace {

// A DISTANCE that belongs to an equal-distance group: such a constraint needs the analysis.
class EqualGroupDistance : public ZRV2_d_node {
 public:
  EqualGroupDistance(double value, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_node_list* list, ZRV2_g_node* group_)
      : ZRV2_d_node(new ZRV2_dimension(DISTANCE, value), a, b, list, DISTANCE, nullptr, 0), group(group_) {}
  ZRV2_g_node* get_equal_group_node() override { return group; }
  ZRV2_g_node* group;
};

// A DISTANCE that notes, every time the solver checks it, whether a watched help point was held.
class WatchingDistance : public ZRV2_d_node {
 public:
  WatchingDistance(double value, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_node_list* list)
      : ZRV2_d_node(new ZRV2_dimension(DISTANCE, value), a, b, list, DISTANCE, nullptr, 0) {}
  int check_satisfied_in_mode(int mode, int report, int use_home_ends) override {
    if (watched != nullptr) (watched->lasting_mark() != 0 ? held_checks : free_checks) += 1;
    return ZRV2_d_node::check_satisfied_in_mode(mode, report, use_home_ends);
  }
  ZRV2_help_point* watched = nullptr;
  int held_checks = 0, free_checks = 0;
};

// Free points at their places (unresolved) and fixed ones, held by distances with values.
class EntryRulesTest : public graph_test::GraphTest {
 protected:
  ZRV2_g_node* placed(double x, double y, bool fixed = false) {
    ZRV2_g_node* g = point(x, y);
    g->reset_for_evaluation(0);
    if (ZRV2_geometry* geometry = g->geometry_object()) geometry->load_from_owner();
    g->status = UNRESOLVED;
    if (fixed) g->fixity = kFixityFixed;
    return g;
  }
  ZRV2_d_node* distance(ZRV2_g_node* a, ZRV2_g_node* b, double value) {
    auto* d = new ZRV2_d_node(new ZRV2_dimension(DISTANCE, value), a, b, &dims, DISTANCE, nullptr, 0);
    d->reset_for_evaluation(0);
    return d;
  }
  ZRV2_d_node* grouped_distance(ZRV2_g_node* a, ZRV2_g_node* b, double value) {
    auto* d = new EqualGroupDistance(value, a, b, &dims, a);
    d->reset_for_evaluation(0);
    return d;
  }
  void erase_model() {
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
  }
};

// A free point P held by distances to fixed points. F0 (0, 0) and F1 (6, 0) with 5 to each put P at
// (3, 4) (started at (1, 1), on that side); F2 (3, -8) with 12 agrees with that place, with 1 it
// contradicts it.
struct Triangle {
  ZRV2_g_node* p;
  std::vector<ZRV2_d_node*> distances;
};

enum class Third { kNone, kAgreeing, kContradicting };

}  // namespace

class EntryRulesTableTest : public EntryRulesTest {
 protected:
  // With `second`, a free point Q 10 from F0 and 5 from P (at (6, 8), started at (6.5, 7.5)): its
  // two equations take no part in a dependence among P's.
  Triangle triangle(Third third, bool grouped, ZRV2_vector_2d start, bool second = false) {
    Triangle t{};
    t.p = placed(start.x, start.y);
    ZRV2_g_node* f0 = placed(0.0, 0.0, true);
    ZRV2_g_node* f1 = placed(6.0, 0.0, true);
    t.distances.push_back(grouped ? grouped_distance(t.p, f0, 5.0) : distance(t.p, f0, 5.0));
    t.distances.push_back(distance(t.p, f1, 5.0));
    if (third != Third::kNone)
      t.distances.push_back(distance(t.p, placed(3.0, -8.0, true), third == Third::kAgreeing ? 12.0 : 1.0));
    if (second) {
      ZRV2_g_node* q = placed(6.5, 7.5);
      t.distances.push_back(distance(q, f0, 10.0));
      t.distances.push_back(distance(q, t.p, 5.0));
    }
    return t;
  }
  ZRV2_vector_2d where(ZRV2_g_node* g) {
    ZRV2_vector_2d at;
    return g->geometry_object()->point_position(at, 1);
  }
};

TEST_F(EntryRulesTableTest, OutcomeFollowsTheGroupTheGatesAndTheRank) {
  struct Case {
    const char* name;
    Third third;
    bool grouped;  // one distance belongs to an equal-distance group (needs the analysis)
    ZRV2_vector_2d start;
    int report, force, analysis_mode;
    int outcome;
    bool analysed;  // rows were prepared
    bool ratio;     // the out value is a positive ratio (else it stays as it was or is 0)
    int all_accounted;
    bool second = false;  // the point Q hangs on P
  };
  const ZRV2_vector_2d aside{1.0, 1.0};
  const ZRV2_vector_2d between{3.0, 0.0};  // on the line through F0 and F1: a singular Jacobian
  const Case cases[] = {
      // Nothing needs the analysis and nothing forces it: undecided, no rows prepared.
      {"plain group, not forced", Third::kNone, false, aside, 1, 0, 0, kSubdiagramNotSolved, false, false, 0},
      {"plain group, forced", Third::kNone, false, aside, 1, 1, 0, kSubdiagramSolved, true, true, 1},
      {"a constraint that needs the analysis", Third::kNone, true, aside, 1, 0, 0, kSubdiagramSolved, true, true, 1},
      // Singular where it starts, regular once the references are perturbed: consistent.
      {"started where the Jacobian is singular", Third::kNone, false, between, 1, 1, 0, kSubdiagramSolved, true,
       true, 1},
      // More equations than variables: not analysed without report; with it, found over-defined,
      // which only the final pass (analysis mode) reports as a partly over-defined group.
      {"agreeing third distance, no report", Third::kAgreeing, false, aside, 0, 1, 0, kSubdiagramNotSolved, true,
       false, 0},
      {"agreeing third distance, final pass", Third::kAgreeing, false, aside, 1, 1, 1, kSubdiagramNotSolved, true,
       false, 0},
      // Partly over-defined: the rank marks single out the equations outside the dependence.
      {"agreeing third distance and Q, final pass", Third::kAgreeing, false, aside, 1, 1, 1,
       kSubdiagramPartlyOverDefined, true, false, 0, true},
      {"contradicting third distance and Q, final pass", Third::kContradicting, false, aside, 1, 1, 1,
       kSubdiagramPartlyOverDefined, true, false, 0, true},
      {"agreeing third distance and Q, not the final pass", Third::kAgreeing, false, aside, 1, 1, 0,
       kSubdiagramNotSolved, true, false, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Triangle t = triangle(c.third, c.grouped, c.start, c.second);
    {
      ZRV2_subdiagram sub(t.p, 0, ctx(), &dimension_system.counts);
      double out = -1.0;
      EXPECT_EQ(sub.analyse_and_solve(&out, c.report, c.force, c.analysis_mode), c.outcome);
      EXPECT_EQ(sub.outcome, c.outcome);
      if (c.ratio) {
        EXPECT_GT(out, 0.0);
      } else {
        EXPECT_LE(out, 0.0);
      }
      EXPECT_EQ(sub.all_freedoms_accounted, c.all_accounted);
      EXPECT_EQ(sub.in_analysis(), 0);
      EXPECT_EQ(sub.rows.head != nullptr, c.analysed);
      if (c.outcome == kSubdiagramPartlyOverDefined) {
        // Q's two equations.
        int marked = 0;
        for (int flag : sub.dependent_flags) marked += flag != 0;
        EXPECT_EQ(marked, 2);
      }
    }
    // The entry analyses; it leaves the point where it started.
    const ZRV2_vector_2d at = where(t.p);
    EXPECT_NEAR(at.x, c.start.x, 1e-12);
    EXPECT_NEAR(at.y, c.start.y, 1e-12);
    expect_no_marks();
    erase_model();
  }
}

// A chain of n points on a circle of radius 100 about F0, each a chord of fixed length from the one
// before, the first also held by its distances to F1 and, once more than the variables allow, to
// F2; all distances agree with the places the points start near. With
// 2 n variables and 2 n + 1 equations the group is analysed up to 210 variables (and found partly
// over-defined in the final pass: the dependence is among the first point's three equations); beyond
// that it is turned away before any solve.
TEST_F(EntryRulesTableTest, OverDefinedGroupIsAnalysedUpTo210Variables) {
  struct Case {
    int points;
    int outcome;
  };
  const Case cases[] = {{105, kSubdiagramPartlyOverDefined}, {106, kSubdiagramNotSolved}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    constexpr double kRadius = 100.0, kStep = 0.01, kFirst = 0.5;
    auto on_circle = [&](int i) {
      return ZRV2_vector_2d(kRadius * std::cos(kFirst + kStep * i), kRadius * std::sin(kFirst + kStep * i));
    };
    const double chord = 2.0 * kRadius * std::sin(0.5 * kStep);
    ZRV2_g_node* f0 = placed(0.0, 0.0, true);
    ZRV2_g_node* f1 = placed(0.0, 100.0, true);
    ZRV2_g_node* f2 = placed(-50.0, 0.0, true);
    std::vector<ZRV2_g_node*> points;
    for (int i = 0; i < c.points; ++i) {
      const ZRV2_vector_2d at = on_circle(i);
      points.push_back(placed(at.x + 0.01, at.y - 0.01));
      distance(points.back(), f0, kRadius);
      if (i > 0) distance(points.back(), points[static_cast<std::size_t>(i - 1)], chord);
    }
    const ZRV2_vector_2d first = on_circle(0);
    distance(points.front(), f1, std::hypot(first.x, first.y - 100.0));
    distance(points.front(), f2, std::hypot(first.x + 50.0, first.y));
    {
      ZRV2_subdiagram sub(points.front(), 0, ctx(), &dimension_system.counts);
      double out = -1.0;
      EXPECT_EQ(sub.analyse_and_solve(&out, 1, 1, 1), c.outcome);
      EXPECT_EQ(sub.variable_count, 2 * c.points);
    }
    expect_no_marks();
    erase_model();
  }
}

// The dependent-equation analysis on a prepared group, as the entry calls it after its rank test:
// a group singular only where it starts is consistent (2); a group with a redundant distance is
// not (0), with the switch off already after its perturbed solve fails. The perturbed references are back where they were on every way out.
TEST_F(EntryRulesTableTest, DependentEquationAnalysisClassifiesTheGroup) {
  struct Case {
    const char* name;
    Third third;
    ZRV2_vector_2d start;
    int allow_occurrence;
    int result;
  };
  const ZRV2_vector_2d aside{1.0, 1.0}, between{3.0, 0.0};
  const Case cases[] = {
      {"singular start", Third::kNone, between, 1, 2},
      {"singular start, occurrence off", Third::kNone, between, 0, 2},
      {"redundant distance", Third::kAgreeing, aside, 1, 0},
      {"redundant distance, occurrence off", Third::kAgreeing, aside, 0, 0},
      {"contradicting distance", Third::kContradicting, aside, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Triangle t = triangle(c.third, false, c.start);
    std::vector<ZRV2_g_node*> references;
    std::vector<ZRV2_vector_2d> starts;
    for (ZRV2_d_node* d : t.distances) {
      references.push_back(d->second_end_node());
      starts.push_back(where(references.back()));
    }
    ctx()->allow_num_occ = c.allow_occurrence;
    {
      ZRV2_subdiagram sub(t.p, 0, ctx(), &dimension_system.counts);
      sub.collect_nodes();
      sub.remove_inactive_nodes(0);
      sub.compute_size();
      sub.order_primary_records();
      ASSERT_NE(sub.process_for_analysis(0), 0);
      ASSERT_EQ(sub.equation_count, static_cast<int>(t.distances.size()));
      int gap = 0;
      const int rank = sub.rank_test(nullptr, nullptr, &gap, 0, 0);
      EXPECT_LT(rank, sub.equation_count);
      EXPECT_EQ(sub.analyse_dependent_equations(1, rank, gap), c.result);
      sub.release_records();
    }
    for (std::size_t i = 0; i < references.size(); ++i) {
      const ZRV2_vector_2d at = where(references[i]);
      EXPECT_NEAR(at.x, starts[i].x, 1e-12) << i;
      EXPECT_NEAR(at.y, starts[i].y, 1e-12) << i;
    }
    expect_no_marks();
    erase_model();
  }
  ctx()->allow_num_occ = 1;
}

// The analysis perturbs the fixed references of a group; a dimension between two fixed references
// of one set lets go of its held help point meanwhile, unless the host fixed that end, and holds it
// again on the way out. P hangs on F0 (distance 5) and on the circle C about (6, 0) of radius 5,
// started where its Jacobian is singular; F0 and C are fixed and held by a distance with a help point
// on C. The distance from P to F0 notes whether that help point was held whenever the solver checks it.
TEST_F(EntryRulesTableTest, ReferencePerturbationReleasesTheHelpPointsInsideAFixedSet) {
  struct Case {
    const char* name;
    bool one_set;     // F0 and C are members of one set
    bool host_fixed;  // the host fixed the help point's end (a fixed parameter node)
    bool released;
  };
  const Case cases[] = {
      {"references of one set", true, false, true},
      {"references of one set, end fixed by the host", true, true, false},
      {"references outside any set", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* p = placed(3.0, 0.0);
    ZRV2_g_node* f0 = placed(0.0, 0.0, true);
    ZRV2_g_node* circle = add(app.add_circle(6.0, 0.0, 5.0), kGKindCircle);
    circle->reset_for_evaluation(0);
    circle->geometry_object()->load_from_owner();
    circle->status = UNRESOLVED;
    circle->fixity = kFixityFixed;
    if (c.one_set) {
      auto* set = new ZRV2_set_g_node(nullptr, &list, &dimension_system.counts, ctx(), 1);
      set->fixity = kFixityFixed;
      ASSERT_TRUE(dimension_system.move_to_set(f0, set));
      ASSERT_TRUE(dimension_system.move_to_set(circle, set));
    }
    ZRV2_d_node* inside = distance(f0, circle, 1.0);
    delete inside->dimension_data_;
    inside->dimension_data_ = new ZRV2_one_dimension_point(nullptr, nullptr, DISTANCE, ctx(), circle->geometry_object(),
                                                           0, f0->geometry_object());
    ZRV2_help_point* held = inside->dimension_data()->help_point_on(circle->geometry_object());
    ASSERT_NE(held, nullptr);
    held->set_lasting_mark(1);
    if (c.host_fixed) {
      ZRV2_p_node* end = zrv2_find_or_make_p_node(&dimension_system, inside->second_link());  // the circle's end
      ASSERT_NE(end, nullptr);
      end->fixity = kFixityFixed;
    }
    auto* watching = new WatchingDistance(5.0, p, f0, &dims);
    watching->reset_for_evaluation(0);
    watching->watched = held;
    auto* on_circle = new ZRV2_d_node(nullptr, p, circle, &dims, COINCIDENT, nullptr, 0);
    on_circle->reset_for_evaluation(0);
    {
      ZRV2_subdiagram sub(p, 0, ctx(), &dimension_system.counts);
      sub.collect_nodes();
      sub.remove_inactive_nodes(0);
      sub.compute_size();
      sub.order_primary_records();
      ASSERT_NE(sub.process_for_analysis(0), 0);
      ASSERT_EQ(sub.contains_g_node(f0, 1, 0) != 0 && sub.contains_g_node(circle, 1, 0) != 0, true);
      int gap = 0;
      const int rank = sub.rank_test(nullptr, nullptr, &gap, 0, 0);
      ASSERT_LT(rank, sub.equation_count);
      watching->held_checks = watching->free_checks = 0;
      EXPECT_EQ(sub.analyse_dependent_equations(1, rank, gap), 2);
      sub.release_records();
    }
    EXPECT_GT(watching->held_checks + watching->free_checks, 0);
    EXPECT_EQ(watching->free_checks > 0, c.released);
    EXPECT_EQ(watching->held_checks > 0, !c.released);
    EXPECT_EQ(held->lasting_mark(), 1);  // bound again on the way out
    watching->watched = nullptr;
    expect_no_marks();
    erase_model();
  }
}
