// Position rules of points and lines: sketches built through the ZRV_ interface, the over-definition
// pass run on them, and the rule called on the geometry it runs from just before the tail's
// prune-by-positions slot (which runs these rules itself). A case notes whether the watched constraint
// was still open before the rule and released by it, and what the whole pass has released at its end:
// the implied constraint and nothing else, near misses nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "geometry/objects/point_line_circle.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/end_link_walk.h"
#include "prune/equal_distance_fixture.h"
#include "prune/position_point_line_rules.h"

namespace {

using zrv_test::EqualDistanceSketch;

class PointLinePositionRulesTest : public EqualDistanceSketch {
 protected:
  // Runs `probe` once, right after the given slot of the over-definition pass.
  class TailProbe : public ZRV2_prune_observer {
   public:
    TailProbe(std::function<void()> f, int at) : probe(std::move(f)), position_(at) {}
    int rule_ran(int position, int answer) override {
      if (position == position_ && probe) {
        probe();
        probe = nullptr;
      }
      return answer;
    }
    std::function<void()> probe;

   private:
    int position_;
  };
  // Where the probe runs: right before the tail's prune-by-positions slot unless a case says
  // otherwise. That slot walks the placed geometry and runs these same rules, so a probe after it
  // would find the implied constraint already gone; just before it a rule meets the state it meets
  // there and is judged on its own.
  int probe_position = zrv2_tail_position(48);
  // Constraints of the application and kit-made lists released now.
  std::vector<ZRV2_d_node*> released_now() {
    std::vector<ZRV2_d_node*> out;
    auto collect = [&](ZRV2_v_node* v) {
      ZRV2_d_node* const d = v->as_d_node();
      if (d != nullptr && released(d)) out.push_back(d);
    };
    root()->d_list.for_each_flat(collect);
    root()->internal_d_list.for_each_flat(collect);
    return out;
  }
  // Constraints released now that were open in `before`.
  std::vector<ZRV2_d_node*> released_since(const std::vector<ZRV2_d_node*>& before) {
    std::vector<ZRV2_d_node*> out;
    for (ZRV2_d_node* d : released_now())
      if (std::find(before.begin(), before.end(), d) == before.end()) out.push_back(d);
    return out;
  }
  void prune_and_probe(std::function<void()> f) {
    TailProbe observer(std::move(f), probe_position);
    root()->prune_observer = &observer;
    // As an evaluation prepares the system: constraints counted by kind, then the analysis set-up.
    root()->d_list.for_each_flat([](ZRV2_v_node* v) { v->reset_for_evaluation(0); });
    root()->prepare_resolution_lists();
    zrv2_analysis_setup(root());
    root()->prune_overconstrained(0);
    root()->prune_observer = nullptr;
    EXPECT_EQ(observer.probe, nullptr) << "the pass did not reach the position rules";
  }
  // Evaluates the sketch with `f` run once at the same slot of the first over-definition pass, so the
  // solve goes on with whatever the rule released; answers the evaluation's result.
  int evaluate_with_probe(std::function<void()> f) {
    TailProbe observer(std::move(f), probe_position);
    root()->prune_observer = &observer;
    const int result = evaluate();
    root()->prune_observer = nullptr;
    EXPECT_EQ(observer.probe, nullptr) << "the pass did not reach the position rules";
    return result;
  }
  // Runs `rule` at the slot; answers whether `watched` was open before it and released by it, and
  // what the rest of the pass released besides (from the probe on, the rule's release included).
  struct Outcome {
    bool open_before = false;
    bool released_by_rule = false;
    std::vector<ZRV2_d_node*> gone_by_end;
  };
  Outcome run_rule(ZRV2_d_node* watched, const std::function<void()>& rule) {
    Outcome o;
    std::vector<ZRV2_d_node*> before;
    prune_and_probe([&] {
      before = released_now();
      o.open_before = !released(watched);
      rule();
      o.released_by_rule = o.open_before && released(watched);
    });
    o.gone_by_end = released_since(before);
    return o;
  }
  // The whole pass released exactly `watched` when it is implied, else nothing from the probe on.
  static void expect_only(const Outcome& o, ZRV2_d_node* watched, bool implied) {
    if (implied) {
      ASSERT_EQ(o.gone_by_end.size(), 1u);
      EXPECT_EQ(o.gone_by_end.front(), watched);
    } else {
      EXPECT_TRUE(o.gone_by_end.empty());
    }
  }
  // While it lives, the counts record of the node's system says the model has no SYMMETRIC
  // constraint, unless `counted`.
  class SymmetricsCounted {
   public:
    SymmetricsCounted(ZRV2_g_node* g, bool counted) : counts_(g->global_data), kept_(counts_->symmetrics) {
      if (!counted) counts_->symmetrics = 0;
    }
    ~SymmetricsCounted() { counts_->symmetrics = kept_; }

   private:
    ZRV2_model_statistics* counts_;
    std::int32_t kept_;
  };
  std::unique_ptr<ZRV2_line> record_for(Node n) {
    return ZRV2_line::construct_from_point_direction(ZRV2_vector_2d(), ZRV2_vector_2d(), n.node->solve_state(),
                                                     n.node->context);
  }
};

// ---- lines that fixed geometry places ----

TEST_F(PointLinePositionRulesTest, LineThroughFixedPointPerpendicularToFixedLineTakesTheClockwiseTurn) {
  const Node fixed_line = line(0, 0, 3, 4, true);
  const Node p = point(2, 1, true);
  const Node n = line(2.1, 0.9, 1, 1);
  join(ZRV_COINCIDENT, p, n);
  join(ZRV_PERPENDICULAR, n, fixed_line);
  int found = -1;
  ZRV2_vector_2d at, along;
  prune_and_probe([&] {
    const auto record = record_for(n);
    found = zrv2_determined_line(n.node, *record);
    at = record->point();
    along = record->direction();
  });
  EXPECT_EQ(found, 1);
  EXPECT_NEAR(at.x, 2.0, 1e-12);
  EXPECT_NEAR(at.y, 1.0, 1e-12);
  // (0.6, 0.8) turned clockwise by a quarter turn.
  EXPECT_NEAR(along.x, 0.8, 1e-12);
  EXPECT_NEAR(along.y, -0.6, 1e-12);
}

TEST_F(PointLinePositionRulesTest, LineThroughTwoFixedPointsIsPlaced) {
  const Node a = point(1, 1, true);
  const Node b = point(4, 5, true);
  const Node n = line(1, 1.2, 1, 1);
  join(ZRV_COINCIDENT, a, n);
  join(ZRV_COINCIDENT, b, n);
  int found = -1;
  ZRV2_vector_2d along;
  prune_and_probe([&] {
    const auto record = record_for(n);
    found = zrv2_determined_line(n.node, *record);
    along = record->direction();
  });
  EXPECT_EQ(found, 1);
  EXPECT_NEAR(std::fabs(along.x * 4.0 - along.y * 3.0), 0.0, 1e-12);
  EXPECT_NEAR(std::hypot(along.x, along.y), 1.0, 1e-12);
}

TEST_F(PointLinePositionRulesTest, FixedPointsCloserThanTheResolutionGiveNoDirection) {
  const Node a = point(1, 1, true);
  const Node b = point(1 + 1e-9, 1, true);
  const Node n = line(1, 1.2, 1, 1);
  join(ZRV_COINCIDENT, a, n);
  join(ZRV_COINCIDENT, b, n);
  int found = -1;
  prune_and_probe([&] {
    const auto record = record_for(n);
    found = zrv2_determined_line(n.node, *record);
  });
  EXPECT_EQ(found, 0);
}

TEST_F(PointLinePositionRulesTest, MutuallyParallelFreeLinesAreNotPlacedAndTheWalkEnds) {
  const Node a = line(0, 0, 1, 0);
  const Node b = line(0, 1, 1, 0.01);
  const Node c = line(0, 2, 1, -0.01);
  const Node p = point(0, 0.5);
  join(ZRV_PARALLEL, a, b);
  join(ZRV_PARALLEL, b, c);
  join(ZRV_PARALLEL, c, a);
  join(ZRV_COINCIDENT, p, a);
  int found = -1;
  prune_and_probe([&] {
    const auto record = record_for(a);
    found = zrv2_determined_line(a.node, *record);
  });
  EXPECT_EQ(found, 0);
}

// ---- equal distances about a placed axis ----

struct AxisCase {
  const char* name;
  bool fixed_axis;      // the axis line is fixed (else placed through two fixed points)
  double mirror_error;  // offset of the second point from the mirror image of the first
  bool same_group;      // both members in one equal-distance group
  bool released;        // the second member goes
  bool fixed_p = false; // P itself is fixed (on the axis)
};

class EqualDistancesAboutAxisTest : public PointLinePositionRulesTest,
                                    public ::testing::WithParamInterface<AxisCase> {};

TEST_P(EqualDistancesAboutAxisTest, SecondMemberGoesOnlyForMirroredPointsOfOneGroup) {
  const AxisCase c = GetParam();
  // The axis x = 0; P slides on it; F1 and F2 mirrored about it.
  const Node axis = line(0, 0, 0, 1, c.fixed_axis);
  if (!c.fixed_axis) {
    const Node a = point(0, -5, true);
    const Node b = point(0, 7, true);
    join(ZRV_COINCIDENT, a, axis);
    join(ZRV_COINCIDENT, b, axis);
  }
  const Node p = c.fixed_p ? point(0, 3, true) : point(0.2, 3);
  join(ZRV_COINCIDENT, p, axis);
  // With P fixed the mirrored points are free, each one with a fixed point there (their fixed
  // representatives), so the members from P are not between two fixed points.
  const Node f1 = point(-4, 1, !c.fixed_p);
  const Node f2 = point(4 + c.mirror_error, 1, !c.fixed_p);
  if (c.fixed_p) {
    join(ZRV_COINCIDENT, f1, point(-4, 1, true));
    join(ZRV_COINCIDENT, f2, point(4 + c.mirror_error, 1, true));
  }
  if (c.same_group) {
    // A third member keeps the group open when one of the two goes (a group never keeps a single
    // open member).
    const Node q = point(20, 20);
    const Node r = point(25, 20);
    equal(p, f1, p, f2);
    equal(p, f1, q, r);
  } else {
    const Node q = point(20, 20);
    const Node r = point(25, 20);
    const Node s = point(20, 30);
    const Node t = point(26, 30);
    equal(p, f1, q, r);
    equal(p, f2, s, t);
  }
  ZRV2_d_node *first = nullptr, *second = nullptr, *later = nullptr;
  bool first_open = false, second_open = false, later_released = false;
  int released_by_rule = 0;
  // Judged in the loop's first round, before the equal-distance rules, and read at once: with both
  // mirrored points fixed, the midpoint of the fixed pair (an equal-distance rule) holds P on their
  // axis later in the round and releases the second member whether they are mirrored about this
  // line or not.
  probe_position = zrv2_loop_position(10);
  prune_and_probe([&] {
    first = zrv2_find_equal_d_node_between(p.node, f1.node);
    second = zrv2_find_equal_d_node_between(p.node, f2.node);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    first_open = !released(first);
    second_open = !released(second);
    // Of the pair, the member later in P's stack of members is the one that goes.
    ZRV2_stack<ZRV2_h_node> members;
    p.node->collect_equality_constraints(members);
    for (std::size_t i = 0; i < members.count(); ++i) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(members.at(i));
      if (d == first || d == second) later = d;
    }
    zrv2_point_rule_equal_distances_about_axis(p.node);
    released_by_rule = (released(first) ? 1 : 0) + (released(second) ? 1 : 0);
    later_released = later != nullptr && released(later);
  });
  ASSERT_TRUE(first_open && second_open);
  EXPECT_EQ(released_by_rule, c.released ? 1 : 0) << c.name;
  EXPECT_EQ(later_released, c.released) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, EqualDistancesAboutAxisTest,
                         ::testing::Values(AxisCase{"fixed axis", true, 0.0, true, true},
                                           AxisCase{"axis through two fixed points", false, 0.0, true, true},
                                           AxisCase{"points not mirrored", true, 1e-3, true, false},
                                           AxisCase{"members of different groups", true, 0.0, false, false},
                                           AxisCase{"P fixed", true, 0.0, true, false, true}),
                         [](const ::testing::TestParamInfo<AxisCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (ch == ' ') ch = '_';
                           return name;
                         });

// ---- tangent circles on a centre line ----

// Circle V touches the fixed line J (y = 0) at the fixed point F (0, 0); its centre C lies on the
// centre line N3, and so does the centre of circle E, which touches the fixed line H (y = 10). A fixed
// point M of H on E is implied when it lies on the normal through F, and only then: M on H at
// x = +3 or x = -3 would have E touch H off the centre line.
class TangentCirclesOnCentreLineTest : public PointLinePositionRulesTest,
                                       public ::testing::WithParamInterface<double> {};

TEST_P(TangentCirclesOnCentreLineTest, PointOnTheNormalThroughTheContactIsImplied) {
  const double mx = GetParam();
  const Node j = line(-5, 0, 1, 0, true);
  const Node hl = line(-5, 10, 1, 0, true);
  join(ZRV_PARALLEL, j, hl);
  const Node f = point(0, 0, true);
  const Node v = circle(0.1, 2, 2);
  const Node c = point(0.1, 2);
  const Node n3 = line(0.1, 0, 0.02, 1);
  const Node n4 = point(0.05, 7);
  const Node e = circle(0.05, 7, 3);
  const Node m = point(mx, 10, true);
  join(ZRV_COINCIDENT, f, v);
  join(ZRV_TANGENT, v, j);
  join(ZRV_CONCENTRIC, c, v);
  join(ZRV_COINCIDENT, c, n3);
  join(ZRV_PERPENDICULAR, n3, j);
  join(ZRV_COINCIDENT, n4, n3);
  join(ZRV_CONCENTRIC, n4, e);
  join(ZRV_TANGENT, e, hl);
  ZRV2_d_node* const on_e = join(ZRV_COINCIDENT, m, e);
  const Outcome o = run_rule(on_e, [&] {
    // The configuration the rule reads: H across the centre line, J parallel to H.
    EXPECT_NE(hl.node->opposite_direction_class(n3.node), 0);
    EXPECT_NE(j.node->same_direction_class(hl.node), 0);
    zrv2_point_rule_tangent_circles_on_centre_line(f.node);
  });
  ASSERT_TRUE(o.open_before);
  EXPECT_EQ(o.released_by_rule, mx == 0.0);
  expect_only(o, on_e, mx == 0.0);
}

INSTANTIATE_TEST_SUITE_P(Offsets, TangentCirclesOnCentreLineTest, ::testing::Values(0.0, 3.0, -3.0));

// The same figure evaluated from moved positions with M on the normal: the COINCIDENT goes at its
// slot and the solve still has E touch H at M, its centre on the centre line through F.
TEST_F(PointLinePositionRulesTest, TangentCirclesOnCentreLineSketchSolvesWithTheContactReleased) {
  const Node j = line(-5, 0, 1, 0, true);
  const Node hl = line(-5, 10, 1, 0, true);
  join(ZRV_PARALLEL, j, hl);
  const Node f = point(0, 0, true);
  const Node v = circle(0.3, 2.2, 1.8);
  const Node c = point(0.3, 2.2);
  const Node n3 = line(0.3, 0, 0.05, 1);
  const Node n4 = point(0.4, 7.2);
  const Node e = circle(0.4, 7.2, 2.5);
  const Node m = point(0, 10, true);
  join(ZRV_COINCIDENT, f, v);
  join(ZRV_TANGENT, v, j);
  join(ZRV_CONCENTRIC, c, v);
  join(ZRV_COINCIDENT, c, n3);
  join(ZRV_PERPENDICULAR, n3, j);
  join(ZRV_COINCIDENT, n4, n3);
  join(ZRV_CONCENTRIC, n4, e);
  join(ZRV_TANGENT, e, hl);
  ZRV2_d_node* const on_e = join(ZRV_COINCIDENT, m, e);
  bool released_by_rule = false;
  const int result = evaluate_with_probe([&] {
    const bool open = !released(on_e);
    zrv2_point_rule_tangent_circles_on_centre_line(f.node);
    released_by_rule = open && released(on_e);
  });
  EXPECT_EQ(result, ZRV_FULL_EVAL);
  EXPECT_TRUE(released_by_rule);
  EXPECT_NEAR(v.owner->x, 0.0, 1e-7);
  EXPECT_NEAR(v.owner->radius, std::fabs(v.owner->y), 1e-7);
  EXPECT_NEAR(e.owner->x, 0.0, 1e-7);
  EXPECT_NEAR(e.owner->radius, std::fabs(10.0 - e.owner->y), 1e-7);
  EXPECT_NEAR(std::hypot(e.owner->x - 0.0, e.owner->y - 10.0), e.owner->radius, 1e-7);
}

// ---- parallel tangents ----

// N (y = 0) and L2 (y = 4) are parallel; Ci (centre (0, 2)) touches both; Ck touches N with its
// fixed centre at (10, 2 + offset). Only with the centres' join parallel to N is Ck's touch of L2
// implied. With N free nothing fixes its direction, and the rule gives N up.
// Centres along N a resolution or more apart (10 here): the second circle's tangent to the parallel
// goes. Off N's direction, with N free, or with the centres closer than the linear resolution (one
// centre, no direction to judge) nothing goes.
class ParallelTangentsTest : public PointLinePositionRulesTest,
                             public ::testing::WithParamInterface<std::tuple<double, bool, bool>> {};

TEST_P(ParallelTangentsTest, SecondCircleTouchesTheParallelOnlyWithCentresAlongN) {
  const auto [offset, n_fixed, close] = GetParam();
  const bool implied = offset == 0.0 && n_fixed && !close;
  const Node n = line(0, 0, 1, 0, n_fixed);
  const double x = close ? 0.3 * n.node->context->linear_resolution : 10.0;
  const Node l2 = line(0, 4.1, 1, 0.01);
  join(ZRV_PARALLEL, l2, n);
  const Node ci = circle(0, 2, 2);
  const Node ck = circle(x, 2 + offset, 2 + offset);
  const Node ci_centre = point(0, 2, true);
  const Node ck_centre = point(x, 2 + offset, true);
  join(ZRV_CONCENTRIC, ci_centre, ci);
  join(ZRV_CONCENTRIC, ck_centre, ck);
  join(ZRV_TANGENT, ci, n);
  join(ZRV_TANGENT, ck, n);
  join(ZRV_TANGENT, ci, l2);
  ZRV2_d_node* const repeated = join(ZRV_TANGENT, ck, l2);
  const Outcome o = run_rule(repeated, [&] { zrv2_line_rule_parallel_tangents(n.node); });
  ASSERT_TRUE(o.open_before);
  EXPECT_EQ(o.released_by_rule, implied);
  // Two equal circles on one centre give the rest of the pass other things to release.
  if (!close) expect_only(o, repeated, implied);
}

INSTANTIATE_TEST_SUITE_P(Offsets, ParallelTangentsTest,
                         ::testing::Values(std::tuple{0.0, true, false}, std::tuple{0.0, false, false},
                                           std::tuple{0.5, true, false}, std::tuple{0.5, false, false},
                                           std::tuple{0.0, true, true}));

// ---- contact normals through a common centre ----

class TangencyNormalsTest : public PointLinePositionRulesTest {
 protected:
  struct Contact {
    ZRV2_d_node* tangent = nullptr;
    ZRV2_d_node* coincident = nullptr;
  };
  // Circle `c` touches a fixed line through the fixed point (x, y) with direction (dx, dy).
  Contact touch(Node c, double x, double y, double dx, double dy) {
    const Node l = line(x, y, dx, dy, true);
    const Node p = point(x, y, true);
    return {join(ZRV_TANGENT, c, l), join(ZRV_COINCIDENT, p, c)};
  }
  // Runs the pass at the slot; answers the constraints of `watched` it released. What the whole
  // over-definition pass has released from the probe on (a superset) goes to `pass_released`.
  std::vector<ZRV2_d_node*> pass_released;
  std::vector<ZRV2_d_node*> run_pass(const std::vector<ZRV2_d_node*>& watched) {
    std::vector<ZRV2_d_node*> gone;
    std::vector<ZRV2_d_node*> before;
    prune_and_probe([&] {
      before = released_now();
      std::vector<bool> open;
      for (ZRV2_d_node* d : watched) open.push_back(!released(d));
      for (bool o : open) EXPECT_TRUE(o);
      zrv2_centre_normals record(root()->unknown_list.head != nullptr ? all.front()->context : nullptr,
                                 &root()->unknown_list);
      zrv2_prune_tangency_normals(record);
      for (std::size_t i = 0; i < watched.size(); ++i)
        if (open[i] && released(watched[i])) gone.push_back(watched[i]);
    });
    pass_released = released_since(before);
    for (ZRV2_d_node* d : gone)
      EXPECT_NE(std::find(pass_released.begin(), pass_released.end(), d), pass_released.end());
    return gone;
  }
};

// The third contact counts when its point is fixed, or free but one with a fixed point there;
// a free point of its own never forms a contact, and then nothing goes.
TEST_F(TangencyNormalsTest, ThirdContactWhoseNormalPassesTheCentreGoes) {
  enum class ThirdPoint { kFixed, kIdenticalToFixed, kFree };
  for (const ThirdPoint third : {ThirdPoint::kFixed, ThirdPoint::kIdenticalToFixed, ThirdPoint::kFree}) {
    SCOPED_TRACE(third == ThirdPoint::kFixed  ? "fixed"
                 : third == ThirdPoint::kFree ? "free"
                                              : "one with a fixed point");
    restart();
    const Node c = circle(0.1, -0.1, 5);
    const double s = 5.0 / std::sqrt(2.0);
    const Contact a = touch(c, 0, -5, 1, 0);
    const Contact b = touch(c, 5, 0, 0, 1);
    Contact d;
    if (third == ThirdPoint::kFixed) {
      d = touch(c, s, s, -1, 1);
    } else {
      const Node l = line(s, s, -1, 1, true);
      const Node p = point(s, s);
      d = {join(ZRV_TANGENT, c, l), join(ZRV_COINCIDENT, p, c)};
      if (third == ThirdPoint::kIdenticalToFixed) join(ZRV_COINCIDENT, p, point(s, s, true));
    }
    const auto gone = run_pass({a.tangent, a.coincident, b.tangent, b.coincident, d.tangent, d.coincident});
    if (third == ThirdPoint::kFree) {
      EXPECT_TRUE(gone.empty());
      continue;
    }
    // The first two contacts found place the normal and the centre; the third (its contact number
    // is 3) loses both its constraints.
    ASSERT_EQ(gone.size(), 2u);
    const bool pair_a = gone[0] == a.tangent && gone[1] == a.coincident;
    const bool pair_b = gone[0] == b.tangent && gone[1] == b.coincident;
    const bool pair_d = gone[0] == d.tangent && gone[1] == d.coincident;
    EXPECT_TRUE(pair_a || pair_b || pair_d);
    // Six conditions on a circle's three freedoms: the rest of the pass may take a third one, never
    // more (what it leaves must still place the circle; the sketch below solves with it).
    if (third == ThirdPoint::kFixed) {
      EXPECT_EQ(pass_released.size(), 3u);
    }
  }
}

// The same three contacts evaluated from a moved circle: whatever the pass releases, the solve ends
// on the circle about the origin of radius 5 that touches each line at its point.
TEST_F(TangencyNormalsTest, ThreeContactsThroughTheCentreSolveFromAMovedCircle) {
  const Node c = circle(0.4, -0.3, 4.2);
  const double s = 5.0 / std::sqrt(2.0);
  struct Touch {
    double x, y, dx, dy;
  };
  const Touch touches[] = {{0, -5, 1, 0}, {5, 0, 0, 1}, {s, s, -1, 1}};
  for (const Touch& t : touches) touch(c, t.x, t.y, t.dx, t.dy);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  const zrv_test::FakeGeometry* const g = c.owner;
  EXPECT_NEAR(g->x, 0.0, 1e-7);
  EXPECT_NEAR(g->y, 0.0, 1e-7);
  EXPECT_NEAR(g->radius, 5.0, 1e-7);
  for (const Touch& t : touches) {
    // The contact point on the circle, the line through it square to the radius there.
    EXPECT_NEAR(std::hypot(t.x - g->x, t.y - g->y), g->radius, 1e-7);
    const double n = std::hypot(t.dx, t.dy);
    EXPECT_NEAR(std::fabs(((g->x - t.x) * t.dy - (g->y - t.y) * t.dx) / n), g->radius, 1e-7);
  }
}

TEST_F(TangencyNormalsTest, TwoContactsOrAContactOffItsNormalReleaseNothing) {
  const Node c = circle(0.1, -0.1, 5);
  const Contact a = touch(c, 0, -5, 1, 0);
  const Contact b = touch(c, 5, 0, 0, 1);
  // The third contact's normal misses the centre by 0.01.
  const Contact d = touch(c, 3.01, 4, -4, 3);
  const auto gone = run_pass({a.tangent, a.coincident, b.tangent, b.coincident, d.tangent, d.coincident});
  EXPECT_TRUE(gone.empty());
  EXPECT_TRUE(pass_released.empty());
}

TEST_F(TangencyNormalsTest, SameNormalTwiceReleasesTheSecondCoincidenceOnly) {
  const Node c = circle(0.1, -0.1, 5);
  const Contact a = touch(c, 0, -5, 1, 0);
  const Contact b = touch(c, 0, 5, 1, 0);
  const auto gone = run_pass({a.tangent, a.coincident, b.tangent, b.coincident});
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_TRUE(gone[0] == a.coincident || gone[0] == b.coincident);
  EXPECT_EQ(pass_released, gone);
}

TEST_F(TangencyNormalsTest, ParallelDistinctNormalsReleaseNothing) {
  const Node c = circle(0.1, -0.1, 5);
  const Contact a = touch(c, 0, -5, 1, 0);
  const Contact b = touch(c, 1, 5, 1, 0);
  EXPECT_TRUE(run_pass({a.tangent, a.coincident, b.tangent, b.coincident}).empty());
  EXPECT_TRUE(pass_released.empty());
}

// Two concentric circles fix the common centre with perpendicular normals; a third circle of the
// group touching a line whose normal passes that centre loses its COINCIDENT, and keeps its TANGENT,
// which is its own first contact.
TEST_F(TangencyNormalsTest, ConcentricCircleFirstContactKeepsItsTangent) {
  const Node c1 = circle(0.1, -0.1, 5);
  const Node c2 = circle(0.1, -0.1, 3);
  const Node c3 = circle(0.1, -0.1, 4);
  join(ZRV_CONCENTRIC, c1, c2);
  join(ZRV_CONCENTRIC, c2, c3);
  const Contact a = touch(c1, 0, -5, 1, 0);
  const Contact b = touch(c2, 3, 0, 0, 1);
  const Contact d = touch(c3, -4, 0, 0, 1);
  const auto gone = run_pass({a.tangent, a.coincident, b.tangent, b.coincident, d.tangent, d.coincident});
  ASSERT_EQ(gone.size(), 1u);
  // Whichever circle is met last, only a COINCIDENT goes.
  EXPECT_TRUE(gone[0] == a.coincident || gone[0] == b.coincident || gone[0] == d.coincident);
  EXPECT_EQ(pass_released, gone);
}

// ---- whole sketches: the rule runs at its slot of the evaluation, the solve goes on ----

static double distance_to_line(double x, double y, const zrv_test::FakeGeometry* l) {
  return std::fabs((x - l->x) * l->dy - (y - l->y) * l->dx);
}

// Parallel tangents from moved positions: N is held by a fixed point and a fixed parallel, L2 starts
// tilted and off its place, the circles off their radii. The second circle's touch of L2 goes, and
// the solve still puts L2 at y = 4 touching both circles.
TEST_F(PointLinePositionRulesTest, ParallelTangentsSketchSolvesWithTheRepeatedTouchReleased) {
  const Node f = line(-5, -10, 1, 0, true);
  const Node n = line(0.2, 0.1, 1, 0.03);
  join(ZRV_COINCIDENT, point(0, 0, true), n);
  join(ZRV_PARALLEL, n, f);
  const Node l2 = line(0, 4.6, 1, 0.05);
  join(ZRV_PARALLEL, l2, n);
  const Node ci = circle(0.3, 2.2, 2.4);
  const Node ck = circle(10.2, 1.9, 1.7);
  join(ZRV_CONCENTRIC, point(0, 2, true), ci);
  join(ZRV_CONCENTRIC, point(10, 2, true), ck);
  join(ZRV_TANGENT, ci, n);
  join(ZRV_TANGENT, ck, n);
  join(ZRV_TANGENT, ci, l2);
  ZRV2_d_node* const repeated = join(ZRV_TANGENT, ck, l2);
  bool released_by_rule = false;
  EXPECT_EQ(evaluate_with_probe([&] {
              const bool open = !released(repeated);
              zrv2_line_rule_parallel_tangents(n.node);
              released_by_rule = open && released(repeated);
            }),
            ZRV_FULL_EVAL);
  EXPECT_TRUE(released_by_rule);
  EXPECT_NEAR(std::fabs(n.owner->dy), 0.0, 1e-9);
  EXPECT_NEAR(std::fabs(l2.owner->dy), 0.0, 1e-9);
  EXPECT_NEAR(distance_to_line(0, 2, l2.owner), 2.0, 1e-7);
  EXPECT_NEAR(distance_to_line(10, 2, l2.owner), 2.0, 1e-7);
  EXPECT_NEAR(distance_to_line(10, 2, n.owner), 2.0, 1e-7);
  EXPECT_NEAR(ci.owner->radius, 2.0, 1e-7);
  EXPECT_NEAR(ck.owner->radius, 2.0, 1e-7);
}

// Equal distances about a placed axis from moved positions: P starts off the axis; the repeated
// member goes and P still ends on the axis, as far from the mirrored points as Q from R.
TEST_F(PointLinePositionRulesTest, EqualDistancesAboutAxisSketchSolvesWithTheRepeatedMemberReleased) {
  const Node axis = line(0, 0, 0, 1, true);
  const Node p = point(0.4, 3.3);
  join(ZRV_COINCIDENT, p, axis);
  const Node f1 = point(-4, 1, true);
  const Node f2 = point(4, 1, true);
  const Node q = point(20, 20, true);
  const Node r = point(25.3, 20.4);
  join(ZRV_DISTANCE, q, r, 5.0);
  equal(p, f1, p, f2);
  equal(p, f1, q, r);
  int released_by_rule = 0;
  probe_position = zrv2_loop_position(10);  // before the midpoint of the fixed pair takes the member
  EXPECT_EQ(evaluate_with_probe([&] {
              ZRV2_d_node* const a = zrv2_find_equal_d_node_between(p.node, f1.node);
              ZRV2_d_node* const b = zrv2_find_equal_d_node_between(p.node, f2.node);
              if (a == nullptr || b == nullptr || released(a) || released(b)) return;
              zrv2_point_rule_equal_distances_about_axis(p.node);
              released_by_rule = (released(a) ? 1 : 0) + (released(b) ? 1 : 0);
            }),
            ZRV_FULL_EVAL);
  EXPECT_EQ(released_by_rule, 1);
  EXPECT_NEAR(p.owner->x, 0.0, 1e-7);
  EXPECT_NEAR(distance(p.owner, f1.owner), 5.0, 1e-7);
  EXPECT_NEAR(distance(p.owner, f2.owner), 5.0, 1e-7);
}

// ---- mirror images ----

// N (fixed, through (0, 2) at 45 degrees) and Q are mirror images about the axis x = 0; X is where Q
// meets the axis. X fixed on N makes Q's COINCIDENT to X implied; X off N leaves it. With the counts
// record saying the model has no SYMMETRIC constraint the rule is not tried.
class MirrorAxisPointTest : public PointLinePositionRulesTest,
                            public ::testing::WithParamInterface<std::tuple<double, bool>> {};

TEST_P(MirrorAxisPointTest, PointOfTheMirrorLineOnTheAxisIsImpliedOnlyOnN) {
  const auto [xy, counted] = GetParam();
  const Node axis = line(0.05, 0, 0.01, 1);
  const Node n = line(0, 2, 1, 1, true);
  const Node q = line(0.1, 2.2, -1, 1.1);
  ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, n.owner, q.owner), n.node, q.node, axis.node);
  const Node x = point(0, xy, true);
  ZRV2_d_node* const on_axis = join(ZRV_COINCIDENT, x, axis);
  ZRV2_d_node* const on_q = join(ZRV_COINCIDENT, x, q);
  // The loop's symmetry rules meet this figure too; the rule is judged on its own, before them.
  probe_position = zrv2_loop_position(10);
  const Outcome o = run_rule(on_q, [&, counted = counted] {
    const SymmetricsCounted count(n.node, counted);
    zrv2_line_rule_mirror_axis_point(n.node);
  });
  EXPECT_FALSE(released(on_axis));
  ASSERT_TRUE(o.open_before);
  EXPECT_EQ(o.released_by_rule, xy == 2.0 && counted);
}

INSTANTIATE_TEST_SUITE_P(Heights, MirrorAxisPointTest,
                         ::testing::Combine(::testing::Values(2.0, 2.5), ::testing::Bool()));

// X on the placed line N (three coincident points) is mirrored to Y about a fixed axis; the fixed
// line Z through Y is N's mirror image, so Y on Z is implied. Z moved off the mirror image keeps it,
// and so does N with two coincident points only.
class MirroredPointOnMirrorLineTest : public PointLinePositionRulesTest,
                                      public ::testing::WithParamInterface<std::tuple<double, bool>> {};

TEST_P(MirroredPointOnMirrorLineTest, MirroredPointOnTheMirrorLineIsImplied) {
  const auto [shift, third_point] = GetParam();
  const Node axis = line(0, 0, 0, 1, true);
  const Node n = line(0, 2, 1, 1, true);
  const Node z = line(0, 2 + shift, -1, 1, true);
  const Node x = point(1.1, 3.05);
  const Node y = point(-1.05, 2.9);
  join(ZRV_COINCIDENT, x, n);
  join(ZRV_COINCIDENT, point(2, 4), n);
  if (third_point) join(ZRV_COINCIDENT, point(3, 5), n);
  ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, x.owner, y.owner), x.node, y.node, axis.node);
  ZRV2_d_node* const on_z = join(ZRV_COINCIDENT, y, z);
  const Outcome o = run_rule(on_z, [&] { zrv2_line_rule_mirrored_point_on_mirror_line(n.node); });
  ASSERT_TRUE(o.open_before);
  EXPECT_EQ(o.released_by_rule, shift == 0.0 && third_point);
  if (third_point) expect_only(o, on_z, shift == 0.0);
}

INSTANTIATE_TEST_SUITE_P(Shifts, MirroredPointOnMirrorLineTest,
                         ::testing::Combine(::testing::Values(0.0, 0.1), ::testing::Bool()));

// ---- mirrored circle contact ----

// P is the mirror image of the fixed point Q about a fixed axis and the centre of circle K, which has
// the radius class of the fixed circle E about Q: K is E mirrored, so a fixed point on that mirrored
// circle lies on K whatever else holds. A point off it keeps its COINCIDENT; without a SYMMETRIC
// constraint in the counts record the rule is not tried.
class MirroredCircleContactTest : public PointLinePositionRulesTest,
                                  public ::testing::WithParamInterface<std::tuple<double, bool>> {};

TEST_P(MirroredCircleContactTest, FixedPointOnTheMirroredCircleIsImplied) {
  const auto [my, counted] = GetParam();
  const Node axis = line(0, 0, 0, 1, true);
  const Node q = point(5, 0, true);
  const Node e = circle(5, 0, 2, true);
  join(ZRV_CONCENTRIC, q, e);
  const Node p = point(-5.1, 0.1);
  ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, p.owner, q.owner), p.node, q.node, axis.node);
  const Node k = circle(-5.1, 0.1, 2.1);
  join(ZRV_CONCENTRIC, p, k);
  join(ZRV_EQUAL_RADIUS, k, e);
  const Node m = point(-5, my, true);
  ZRV2_d_node* const on_k = join(ZRV_COINCIDENT, m, k);
  probe_position = zrv2_loop_position(10);
  const Outcome o = run_rule(on_k, [&, counted = counted] {
    const SymmetricsCounted count(p.node, counted);
    zrv2_point_rule_mirrored_circle_contact(p.node);
  });
  ASSERT_TRUE(o.open_before);
  EXPECT_EQ(o.released_by_rule, my == 2.0 && counted);
}

INSTANTIATE_TEST_SUITE_P(Heights, MirroredCircleContactTest,
                         ::testing::Combine(::testing::Values(2.0, 2.5), ::testing::Bool()));

// ---- the recursive walks stop when the system's recursion budget is spent ----

TEST_F(PointLinePositionRulesTest, RecursiveWalksDoNothingOnceTheBudgetIsSpent) {
  const Node a = point(1, 1, true);
  const Node b = point(4, 5, true);
  const Node n = line(1, 1.2, 1, 1);
  join(ZRV_COINCIDENT, a, n);
  join(ZRV_COINCIDENT, b, n);
  const Node c1 = circle(0, 0, 1);
  const Node c2 = circle(0.1, 0, 2);
  join(ZRV_CONCENTRIC, c1, c2);
  ZRV2_idimension_system* const system = root();
  struct Walk {
    const char* name;
    std::function<bool()> did_something;
  };
  const std::vector<Walk> walks = {
      {"placed line",
       [&] {
         const auto record = record_for(n);
         return zrv2_determined_line(n.node, *record) != 0;
       }},
      {"concentric group",
       [&] {
         zrv2_centre_normals record(n.node->context, &system->unknown_list);
         ZRV2_auto_flag mark(&n.node->context->flag_pool);
         ZRV2_stack<ZRV2_g_node> group;
         zrv2_gather_concentric_circles(record, c1.node, mark, group);
         for (std::size_t i = 0; i < group.count(); ++i) mark.clear_mark(group.at(i));
         return !group.empty();
       }},
      {"image stars",
       [&] {
         ZRV2_auto_reset_flag mark(a.node);
         zrv2_reduce_image_stars(a.node, n.node, ZRV2_vector_2d(1, 0), mark);
         return !mark.marked().empty();
       }},
  };
  prune_and_probe([&] {
    for (const Walk& w : walks) {
      system->recursion_budget = ZRV2_idimension_system::kInitialRecursionBudget;
      system->recursion_overflow = 0;
      EXPECT_TRUE(w.did_something()) << w.name;
      EXPECT_EQ(system->recursion_overflow, 0) << w.name;
      system->recursion_budget = -1;
      EXPECT_FALSE(w.did_something()) << w.name;
      EXPECT_EQ(system->recursion_overflow, 1) << w.name;
      EXPECT_EQ(system->recursion_budget, -1) << w.name << ": the budget is given back";
    }
    system->recursion_budget = ZRV2_idimension_system::kInitialRecursionBudget;
    system->recursion_overflow = 0;
  });
}

// ---- axis through a point ----

// N is the axis of the fixed points K (-3, 0) and M (3, 0). X on N is the point where the axis g of
// the pair u (2, 2), v (-2, 2) meets the line w through X and u, square to g; u and v lie on fixed
// lines D and I. With D and I mirror images about the bisector of K and M, X on N is implied; with I
// turned off the mirror image it is not.
class AxisThroughPointTest : public PointLinePositionRulesTest, public ::testing::WithParamInterface<double> {};

TEST_P(AxisThroughPointTest, PointOnTheBisectorIsImpliedByMirroredLines) {
  const double turn = GetParam();
  const Node k = point(-3, 0, true);
  const Node m = point(3, 0, true);
  const Node n = line(0.1, 0, 0.02, 1);
  ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, k.owner, m.owner), k.node, m.node, n.node);
  const Node x = point(0.05, 2.1);
  const Node g = line(-0.05, 0, -0.01, 1);
  const Node w = line(0, 2.05, 1, 0.02);
  const Node u = point(2.1, 2.05);
  const Node v = point(-1.9, 1.95);
  ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, u.owner, v.owner), u.node, v.node, g.node);
  ZRV2_d_node* const on_n = join(ZRV_COINCIDENT, x, n);
  join(ZRV_COINCIDENT, x, g);
  join(ZRV_COINCIDENT, x, w);
  join(ZRV_COINCIDENT, u, w);
  join(ZRV_PERPENDICULAR, w, g);
  const Node d = line(2, 2, 1, 1, true);
  const Node i = line(-2, 2, -1, 1 + turn, true);
  join(ZRV_COINCIDENT, u, d);
  join(ZRV_COINCIDENT, v, i);
  probe_position = zrv2_loop_position(10);
  const Outcome o = run_rule(on_n, [&] { zrv2_line_rule_axis_through_point(n.node); });
  ASSERT_TRUE(o.open_before);
  EXPECT_EQ(o.released_by_rule, turn == 0.0);
}

INSTANTIATE_TEST_SUITE_P(Turns, AxisThroughPointTest, ::testing::Values(0.0, 0.2));

// ---- the substitute of a released point-on-line coincidence ----

// P and P' are mirror images about an axis; L through both. With the axis perpendicular to L the
// substitute of P's COINCIDENT with L is P''s; without that right angle there is none, and a
// constraint that is not a point-on-line coincidence has none either.
class MirrorSubstituteTest : public PointLinePositionRulesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MirrorSubstituteTest, MirroredPointOnTheSameLineStandsIn) {
  const bool square = GetParam();
  const Node axis = line(0, 0, 0, 1, true);
  const Node l = line(0, 1.1, 1, 0.02);
  if (square) join(ZRV_PERPENDICULAR, axis, l);
  const Node p = point(-2, 1);
  const Node image = point(2.1, 1);
  ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, p.owner, image.owner), p.node, image.node, axis.node);
  ZRV2_d_node* const f = join(ZRV_COINCIDENT, p, l);
  ZRV2_d_node* const expected = join(ZRV_COINCIDENT, image, l);
  ZRV2_d_node* const other = join(ZRV_DISTANCE, p, image, 4.0);
  ZRV2_d_node* substitute = f;
  ZRV2_d_node* of_other = f;
  probe_position = zrv2_loop_position(10);
  prune_and_probe([&] {
    substitute = zrv2_mirror_substitute_coincidence(f);
    of_other = zrv2_mirror_substitute_coincidence(other);
  });
  EXPECT_EQ(substitute, square ? expected : nullptr);
  EXPECT_EQ(of_other, nullptr);
  EXPECT_EQ(zrv2_mirror_substitute_coincidence(nullptr), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Square, MirrorSubstituteTest, ::testing::Bool());

}  // namespace
