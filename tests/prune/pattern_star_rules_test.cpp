// The pattern-star rule: relations that say no more than an identity are released and the identity
// they force is added; a relation that carries a point onto itself off the centre closes the pattern
// or puts the point on the centre. Sketches are built through the ZRV_ interface and solved from
// moved starts; the solved positions are measured here.

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "evaluate/evaluation_setup.h"
#include "interface/manager_globals.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/pattern_star.h"
#include "nodes/r_node.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_model_fixture.h"
#include "prune/pattern_rule_helpers.h"
#include "prune/pattern_rules.h"
#include "prune/prune_fixture.h"
#include "sets/pattern_node.h"
#include "support/fake_ellipses.h"

namespace {

using zrv_test::FakeGeometry;

// Notes, while the pass runs, which pattern relations had their spokes released and with what status.
class RelationObserver : public zrv_test::PassObserver {
 public:
  int rule_ran(int position, int answer) override {
    for (auto& [d, status] : relations) {
      if (status == REDUNDANT || status == PRUNED) continue;
      auto* const patterned = static_cast<ZRV2_patterned_d_node*>(d->as_patterned_d_node());
      if (patterned == nullptr || patterned->star == nullptr) continue;
      for (ZRV2_d_node* spoke : {patterned->star->first_spoke, patterned->star->second_spoke})
        if (spoke != nullptr && (spoke->status == REDUNDANT || spoke->status == PRUNED)) {
          status = spoke->status;
          at[d] = position;
        }
    }
    if (position >= zrv2_tail_position(0)) tail[position - zrv2_tail_position(0)] += answer != 0 ? 1 : 0;
    return PassObserver::rule_ran(position, answer);
  }
  std::map<int, int> tail;                // tail rule number -> nonzero answers
  std::map<ZRV2_d_node*, int> relations;  // PATTERNED constraint -> status its spokes were released with
  std::map<ZRV2_d_node*, int> at;         // -> pass position that released them
};

class PatternStarSketch : public zrv_test::PruneSketch {
 protected:
  void SetUp() override {
    app.enable_dimension_details();
    make_system();
    h->manager->root_system->prune_observer = &watcher;
  }
  ZRV2_g_node* pattern_on(FakeGeometry* reference) {
    ZRV2_g_node* const r = add(reference, true);
    ZRV2_g_node* const p = ZRV_add_pattern(h, nullptr, r);
    EXPECT_NE(p, nullptr);
    nodes.push_back(p);
    return p;
  }
  ZRV2_d_node* instance(FakeGeometry* a, ZRV2_g_node* na, FakeGeometry* b, ZRV2_g_node* nb, ZRV2_g_node* p, int k) {
    zrv_test::FakeDimension* const d = app.add_dimension(ZRV_PATTERNED, 0.0, a, b);
    d->multiplier = k;
    ZRV2_d_node* const node = ZRV_add_d3(h, d, na, nb, p);
    EXPECT_NE(node, nullptr);
    if (node != nullptr) watcher.relations[node] = -1;
    return node;
  }
  int relation_status(ZRV2_d_node* d) { return watcher.relations[d]; }
  RelationObserver watcher;
};

// Distance from point (x, y) to the line of g.
double off_line(const FakeGeometry* line, double x, double y) {
  const double n = std::hypot(line->dx, line->dy);
  return std::fabs((x - line->x) * line->dy - (y - line->y) * line->dx) / n;
}
double cross(const FakeGeometry* a, const FakeGeometry* b) {
  return (a->dx * b->dy - a->dy * b->dx) / (std::hypot(a->dx, a->dy) * std::hypot(b->dx, b->dy));
}

// A line along the pattern direction, patterned one step: its copy is the same line. The relation
// goes REDUNDANT at the pattern-star rule and the copy lands on the line. A line across the pattern
// direction keeps its relation.
TEST_F(PatternStarSketch, LineAlongALinearPatternIsItsOwnCopy) {
  struct Case {
    const char* name;
    bool along;
  };
  for (const Case c : {Case{"along", true}, Case{"across", false}}) {
    SCOPED_TRACE(c.name);
    FakeGeometry* const axis = app.add_line(0, 0, 1, 0);
    ZRV2_g_node* const p = pattern_on(axis);
    FakeGeometry* const f = app.add_point(0, 1);
    FakeGeometry* const l1 = app.add_line(0.2, 1.3, 1, 0.2);
    FakeGeometry* const l2 = app.add_line(3, 1.6, 1, -0.1);
    ZRV2_g_node* const nf = add(f, true);
    ZRV2_g_node* const n1 = add(l1);
    ZRV2_g_node* const n2 = add(l2);
    constrain(ZRV_COINCIDENT, 0.0, f, nf, l1, n1);
    if (c.along) {
      constrain(ZRV_PARALLEL, 0.0, l1, n1, axis, nodes[0]);
    } else {
      constrain(ZRV_PERPENDICULAR, 0.0, l1, n1, axis, nodes[0]);
    }
    ZRV2_d_node* const r = instance(l1, n1, l2, n2, p, 1);
    evaluate();
    if (c.along) {
      EXPECT_EQ(relation_status(r), REDUNDANT);
      EXPECT_EQ(watcher.at[r], zrv2_loop_position(20));
      EXPECT_NEAR(off_line(l1, l2->x, l2->y), 0.0, 1e-7);
      EXPECT_NEAR(cross(l1, l2), 0.0, 1e-7);
      EXPECT_NEAR(cross(l1, axis), 0.0, 1e-7);
      EXPECT_NEAR(off_line(l1, 0, 1), 0.0, 1e-7);
    } else {
      EXPECT_NE(watcher.at.count(r) != 0 ? watcher.at[r] : -1, zrv2_loop_position(20));
    }
    clear();
    watcher = RelationObserver();
  }
}

// Two points made one by a coincidence, the second two steps of a circular pattern from the first,
// off the centre: the pattern closes after 2 steps (a half turn), the relation goes REDUNDANT and the
// free point lands on the fixed one. Points that are not one keep their relation.
TEST_F(PatternStarSketch, PointCarriedOntoItselfClosesACircularPattern) {
  struct Case {
    const char* name;
    bool one_point;
  };
  for (const Case c : {Case{"one point", true}, Case{"two points", false}}) {
    SCOPED_TRACE(c.name);
    FakeGeometry* const centre = app.add_point(0, 0);
    ZRV2_g_node* const p = pattern_on(centre);
    FakeGeometry* const a = app.add_point(2, 0);
    FakeGeometry* const b = app.add_point(1.6, 0.5);
    ZRV2_g_node* const na = add(a, true);
    ZRV2_g_node* const nb = add(b);
    if (c.one_point) constrain(ZRV_COINCIDENT, 0.0, a, na, b, nb);
    ZRV2_d_node* const r = instance(a, na, b, nb, p, 2);
    evaluate();
    if (c.one_point) {
      EXPECT_EQ(relation_status(r), REDUNDANT);
      EXPECT_EQ(static_cast<ZRV2_circular_pattern_node*>(p->as_circular_pattern_node())->instance_count(), 2);
      EXPECT_NEAR(std::hypot(b->x - 2, b->y), 0.0, 1e-7);
    } else {
      EXPECT_NE(watcher.at.count(r) != 0 ? watcher.at[r] : -1, zrv2_loop_position(20));
    }
    clear();
    watcher = RelationObserver();
  }
}

// The pattern-star rule on a prepared model, with the instance count set by hand: two coincident
// points two steps apart off the centre.
class PatternStarRuleTest : public zrv_test::PatternModelTest {
 protected:
  // The third spoke of the pattern's first star.
  ZRV2_d_node* third_spoke(ZRV2_g_node* p) {
    ZRV2_d_node* found = nullptr;
    zrv2_walk::for_active_links(p->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (found == nullptr && d != nullptr && d->kind == PATTERN) found = d;
    });
    return found;
  }
};

TEST_F(PatternStarRuleTest, KnownCountDecidesBetweenCentreAndNothing) {
  struct Case {
    int count;
    bool released;
  };
  for (const Case c : {Case{4, true}, Case{2, false}}) {
    SCOPED_TRACE(c.count);
    ZRV2_g_node* const p = pattern(true);
    const Node a = point(2, 0), b = point(2, 0.01);
    ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, a.owner, b.owner), a.node, b.node);
    instance(a, b, p, 2);
    prepare();
    number_classes();
    auto* const cp = static_cast<ZRV2_circular_pattern_node*>(p->as_circular_pattern_node());
    cp->set_instance_count(c.count);
    ZRV2_d_node* const spoke = third_spoke(p);
    ASSERT_NE(spoke, nullptr);
    ZRV2_star_node* const star = zrv2_pattern_rules::star_of(spoke);
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(zrv2_prune_circular_pattern_star(spoke, &root()->internal_d_list), 0);
    if (c.released) {
      EXPECT_EQ(star->get_state(), 0);
      EXPECT_EQ(spoke->status, PRUNED);
      EXPECT_GT(a.node->identity_class, 0);
      EXPECT_EQ(a.node->identity_class, cp->reference_node()->identity_class);
    } else {
      EXPECT_NE(star->get_state(), 0);
    }
    erase_all();
  }
}

// The same two coincident points with the count not known: the relation goes REDUNDANT and its step
// count becomes the pattern's count. A relation of no step says only that the two are one, and goes
// as well, leaving the count unknown.
TEST_F(PatternStarRuleTest, UnknownCountTakesTheStepAndTheRelationGoes) {
  for (const int steps : {2, 0}) {
    SCOPED_TRACE(steps);
    ZRV2_g_node* const p = pattern(true);
    const Node a = point(2, 0), b = point(2, 0.01);
    ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, a.owner, b.owner), a.node, b.node);
    instance(a, b, p, steps);
    prepare();
    number_classes();
    auto* const cp = static_cast<ZRV2_circular_pattern_node*>(p->as_circular_pattern_node());
    ZRV2_d_node* const spoke = third_spoke(p);
    ASSERT_NE(spoke, nullptr);
    ZRV2_star_node* const star = zrv2_pattern_rules::star_of(spoke);
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(zrv2_prune_circular_pattern_star(spoke, &root()->internal_d_list), 0);
    EXPECT_EQ(star->get_state(), 0);
    EXPECT_EQ(spoke->status, REDUNDANT);
    EXPECT_EQ(cp->instance_count(), steps);
    erase_all();
  }
}

// A relation with an instance on the centre says only that the two instances are one point: it goes
// REDUNDANT either way, and the rule reports a change only where it had to add that identity (the
// instances not yet one).
TEST_F(PatternStarRuleTest, InstanceOnTheCentreMakesBothInstancesOne) {
  for (const bool already_one : {false, true}) {
    SCOPED_TRACE(already_one ? "already one" : "apart");
    const Node centre = point(0, 0);
    ZRV_fix(h, centre.node);
    ZRV2_g_node* const p = ZRV_add_pattern(h, nullptr, centre.node);
    ASSERT_NE(p, nullptr);
    const Node a = point(0.01, 0), b = point(1, 1);
    join(ZRV_COINCIDENT, a, centre);
    if (already_one) join(ZRV_COINCIDENT, a, b);
    instance(a, b, p, 1);
    ready();
    ZRV2_d_node* const spoke = third_spoke(p);
    ASSERT_NE(spoke, nullptr);
    ZRV2_star_node* const star = zrv2_pattern_rules::star_of(spoke);
    ASSERT_NE(star, nullptr);
    ASSERT_NE(a.node->same_location_class(centre.node), 0);
    EXPECT_EQ(zrv2_prune_circular_pattern_star(spoke, &root()->internal_d_list), already_one ? 0 : 1);
    EXPECT_EQ(star->get_state(), 0);
    EXPECT_EQ(spoke->status, REDUNDANT);
    erase_all();
  }
}

// Two instance circles of one step that share their centre, drawn on the pattern centre: the first is
// made concentric with the centre (it cannot be anywhere else). Drawn off the centre, nothing is
// added.
TEST_F(PatternStarRuleTest, ConcentricInstanceCirclesOnTheCentreAreCentred) {
  for (const bool on_centre : {true, false}) {
    SCOPED_TRACE(on_centre ? "drawn on the centre" : "drawn off the centre");
    ZRV2_g_node* const p = pattern(true);
    const double cx = on_centre ? 0.0 : 0.5;
    auto circle = [&](double r) {
      zrv_test::FakeGeometry* const g = app.add_circle(cx, 0, r);
      return Node{g, ZRV_add_g(h, g)};
    };
    const Node a = circle(1), b = circle(1.5);
    ZRV_add_d(h, app.add_dimension(ZRV_CONCENTRIC, 0.0, a.owner, b.owner), a.node, b.node);
    instance(a, b, p, 1);
    prepare();
    number_classes();
    auto* const cp = static_cast<ZRV2_circular_pattern_node*>(p->as_circular_pattern_node());
    ZRV2_g_node* const centre = cp->reference_node();
    ASSERT_EQ(a.node->same_location_class(centre), 0);
    EXPECT_EQ(zrv2_find_concentric_circle_instances(&root()->unknown_list, &root()->internal_d_list),
              on_centre ? 1 : 0);
    const bool added = centre->find_constraint(CONCENTRIC, a.node, 0) != nullptr ||
                       a.node->find_constraint(CONCENTRIC, centre, 0) != nullptr ||
                       centre->find_constraint(CONCENTRIC, b.node, 0) != nullptr ||
                       b.node->find_constraint(CONCENTRIC, centre, 0) != nullptr;
    EXPECT_EQ(added, on_centre);
    erase_all();
  }
}

// Two instances of one location drawn on the pattern centre, but not tied to it, with the count not
// known: the relation says only that they lie on the centre. A point centre makes the first instance
// one with it, a circle centre makes it concentric; the relation goes and the count stays unknown.
// Drawn off the centre by more than the resolution, the step becomes the count instead and the
// instances stay where they are.
TEST_F(PatternStarRuleTest, InstancesDrawnOnTheCentreAreTiedToIt) {
  struct Case {
    const char* name;
    bool circle_centre;
    double off;  // in linear resolutions
    bool tied;
  };
  const Case cases[] = {{"points on a point centre", false, 0.2, true},
                        {"circles on a circle centre", true, 0.2, true},
                        {"points off a point centre", false, 50.0, false},
                        {"circles off a circle centre", true, 50.0, false}};
  const double l = root()->context()->linear_resolution;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Node centre = c.circle_centre ? circle(0, 0, 3) : point(0, 0);
    ZRV_fix(h, centre.node);
    ZRV2_g_node* const p = ZRV_add_pattern(h, nullptr, centre.node);
    ASSERT_NE(p, nullptr);
    const double x = c.off * l;
    const Node a = c.circle_centre ? circle(x, 0, 1) : point(x, 0);
    const Node b = c.circle_centre ? circle(x, 0, 1.5) : point(x, 0);
    join(c.circle_centre ? ZRV_CONCENTRIC : ZRV_COINCIDENT, a, b);
    instance(a, b, p, 2);
    ready();
    auto* const cp = static_cast<ZRV2_circular_pattern_node*>(p->as_circular_pattern_node());
    ZRV2_d_node* const spoke = third_spoke(p);
    ASSERT_NE(spoke, nullptr);
    ZRV2_star_node* const star = zrv2_pattern_rules::star_of(spoke);
    ASSERT_NE(star, nullptr);
    ASSERT_EQ(a.node->same_location_class(centre.node), 0);
    EXPECT_EQ(zrv2_prune_circular_pattern_star(spoke, &root()->internal_d_list), 0);
    EXPECT_EQ(star->get_state(), 0);
    EXPECT_EQ(spoke->status, REDUNDANT);
    EXPECT_EQ(a.node->same_location_class(centre.node) != 0, c.tied);
    if (c.circle_centre && c.tied) {
      EXPECT_TRUE(a.node->find_constraint(CONCENTRIC, centre.node, 0) != nullptr ||
                  centre.node->find_constraint(CONCENTRIC, a.node, 0) != nullptr);
    }
    if (!c.circle_centre && c.tied) {
      EXPECT_EQ(a.node->identity_class, centre.node->identity_class);
    }
    EXPECT_EQ(cp->instance_count(), c.tied ? 0 : 2);
    erase_all();
  }
}

// Ellipse instances of a circular pattern: with one of them on the centre the two are made
// concentric; concentric with each other off the centre, the first is made concentric with the
// centre; concentric and on the centre already, nothing is added. The relation stays in every case.
TEST_F(PatternStarRuleTest, EllipseInstancesMeetOnTheCentre) {
  zrv_test::install_ellipse_callbacks(app);
  app.register_with(h);
  struct Case {
    const char* name;
    bool first_on_centre;
    bool concentric_pair;
    int changed;
  };
  const Case cases[] = {{"one on the centre", true, false, 1},
                        {"a concentric pair off the centre", false, true, 1},
                        {"a concentric pair on the centre", true, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Node centre = point(0, 0);
    ZRV_fix(h, centre.node);
    ZRV2_g_node* const p = ZRV_add_pattern(h, nullptr, centre.node);
    ASSERT_NE(p, nullptr);
    auto ellipse = [&](double x, double y) {
      zrv_test::FakeGeometry* const g = zrv_test::add_ellipse(app, x, y, 1, 0, 2, 1);
      return Node{g, ZRV_add_g(h, g)};
    };
    const Node a = ellipse(0.05, 0), b = ellipse(3, 3);
    if (c.first_on_centre) join(ZRV_CONCENTRIC, a, centre);
    if (c.concentric_pair) join(ZRV_CONCENTRIC, a, b);
    instance(a, b, p, 1);
    ready();
    ZRV2_d_node* const spoke = third_spoke(p);
    ASSERT_NE(spoke, nullptr);
    ZRV2_star_node* const star = zrv2_pattern_rules::star_of(spoke);
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(zrv2_prune_circular_pattern_star(spoke, &root()->internal_d_list), c.changed);
    if (c.changed != 0) {
      ZRV2_g_node* const other = c.concentric_pair ? centre.node : b.node;
      EXPECT_NE(a.node->find_constraint(CONCENTRIC, other, 0), nullptr);
    }
    EXPECT_NE(star->get_state(), 0);
    erase_all();
  }
  zrv_test::ellipse_minor_radii().clear();
}

// Instances of a linear pattern keep their distances: with B = A and c = b one step on, |Ab| = |Bc|
// stated in one group is implied and eq(A, b) goes. A second relation drawn the other way (b = c
// minus one step) is matched after its ends are exchanged; one of two steps is not. Without equal
// distances in the system nothing is looked at.
TEST_F(PatternStarRuleTest, EqualDistanceBetweenInstancesAndTheirImagesGoes) {
  struct Case {
    const char* name;
    int second_steps;
    bool reversed;
    int equal_distances;
    bool released;
  };
  const Case cases[] = {{"same step", 1, false, 1, true},
                        {"drawn the other way", -1, true, 1, true},
                        {"two steps", 2, false, 1, false},
                        {"no equal distances counted", 1, false, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const p = pattern();
    const Node a = point(0, 0), b = point(1, 0), bb = point(0, 2), cc = point(1, 2);
    instance(a, b, p, 1);
    if (c.reversed) {
      instance(cc, bb, p, c.second_steps);
    } else {
      instance(bb, cc, p, c.second_steps);
    }
    ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, a.owner, bb.owner), a.node, bb.node, b.node, cc.node);
    ready();
    zrv2_analysis_setup(root());
    ZRV2_d_node* const ab = zrv2_find_equal_d_node_between(a.node, bb.node);
    ASSERT_NE(ab, nullptr);
    EXPECT_EQ(zrv2_prune_pattern_points(&root()->unknown_list, c.equal_distances), c.released ? 1 : 0);
    EXPECT_EQ(ab->status == PRUNED, c.released);
    erase_all();
  }
}

// Three stars of one step, A to B, b to c and e to f, with |Ab| = |Bc| in one group and |be| = |cf|
// in another: both first equalities follow from the step, and both go in one run (the pattern has too
// few stars for the four-star pass).
TEST_F(PatternStarRuleTest, EveryEqualDistanceImpliedByTwoStarsGoes) {
  ZRV2_g_node* const p = pattern();
  const Node a = point(0, 0), b = point(1, 0), bb = point(0, 2), cc = point(1, 2), e = point(0, 5), f = point(1, 5);
  instance(a, b, p, 1);
  instance(bb, cc, p, 1);
  instance(e, f, p, 1);
  ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, a.owner, bb.owner), a.node, bb.node, b.node, cc.node);
  ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, bb.owner, e.owner), bb.node, e.node, cc.node, f.node);
  ready();
  zrv2_analysis_setup(root());
  ZRV2_d_node* const ab = zrv2_find_equal_d_node_between(a.node, bb.node);
  ZRV2_d_node* const be = zrv2_find_equal_d_node_between(bb.node, e.node);
  ZRV2_d_node* const bc = zrv2_find_equal_d_node_between(b.node, cc.node);
  ZRV2_d_node* const cf = zrv2_find_equal_d_node_between(cc.node, f.node);
  ASSERT_TRUE(ab != nullptr && be != nullptr && bc != nullptr && cf != nullptr);
  EXPECT_EQ(zrv2_prune_pattern_points(&root()->unknown_list, 1), 1);
  EXPECT_EQ(ab->status, PRUNED);
  EXPECT_EQ(be->status, PRUNED);
  // A group keeps no single open member: each image member goes with its group.
  EXPECT_EQ(bc->status, PRUNED);
  EXPECT_EQ(cf->status, PRUNED);
}

// Four stars of one step (A to B, b to c, o to t, u to w) with |XY| = |ZW| stated between two pairs of
// first ends and again between their images, in a group of its own: the pattern keeps both pairs'
// distances, so the first pair's equality goes, whichever of the three pairings is stated. No two
// stars alone show it (each equality joins two pairs of first ends, never a pair and its image). A
// fourth star of two steps is passed over; one drawn the other way is matched after its ends are
// exchanged.
TEST_F(PatternStarRuleTest, EqualDistancesBetweenFourInstancePairsAndTheirImagesGo) {
  struct Case {
    const char* name;
    int pairing;  // 0: (A, b) with (o, u); 1: (A, o) with (b, u); 2: (A, u) with (b, o)
    int fourth_steps;
    bool released;
  };
  const Case cases[] = {{"A-b with o-u", 0, 1, true},
                        {"A-o with b-u", 1, 1, true},
                        {"A-u with b-o", 2, 1, true},
                        {"fourth drawn the other way", 0, -1, true},
                        {"fourth of two steps", 0, 2, false}};
  static constexpr int kPairings[3][4] = {{0, 1, 2, 3}, {0, 2, 1, 3}, {0, 3, 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const p = pattern();
    Node first[4], second[4];
    for (int i = 0; i < 4; ++i) {
      first[i] = point(0, 2.0 * i + 0.1 * i * i);
      second[i] = point(i == 3 && c.fourth_steps == 2 ? 2 : 1, 2.0 * i + 0.1 * i * i);
    }
    for (int i = 0; i < 3; ++i) instance(first[i], second[i], p, 1);
    if (c.fourth_steps == -1) {
      instance(second[3], first[3], p, -1);
    } else {
      instance(first[3], second[3], p, c.fourth_steps);
    }
    const int* const q = kPairings[c.pairing];
    for (Node* e : {first, second})
      ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, e[q[0]].owner, e[q[1]].owner), e[q[0]].node,
                 e[q[1]].node, e[q[2]].node, e[q[3]].node);
    ready();
    zrv2_analysis_setup(root());
    ZRV2_d_node* const gone = zrv2_find_equal_d_node_between(first[q[0]].node, first[q[1]].node);
    ZRV2_d_node* const image = zrv2_find_equal_d_node_between(second[q[0]].node, second[q[1]].node);
    ASSERT_NE(gone, nullptr);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(zrv2_prune_pattern_points(&root()->unknown_list, 1), c.released ? 1 : 0);
    EXPECT_EQ(gone->status == PRUNED, c.released);
    EXPECT_NE(image->status, PRUNED);
    erase_all();
  }
}

// A relation between two circles whose centre points the pattern already relates by the same step
// repeats the centres' relation and goes; centres two steps apart keep it. With a known instance
// count the steps are compared modulo the count: five steps of four instances are one.
TEST_F(PatternStarRuleTest, CircleRelationRepeatingItsCentresGoes) {
  struct Case {
    int count, centre_steps;
    bool released;
  };
  for (const Case& c : {Case{0, 1, true}, Case{0, 2, false}, Case{4, 5, true}, Case{4, 2, false}, Case{0, 5, false}}) {
    SCOPED_TRACE(testing::Message() << c.count << " instances, centres " << c.centre_steps << " steps apart");
    const int centre_steps = c.centre_steps;
    ZRV2_g_node* const p = pattern(true);
    auto circle = [&](double x, double y) {
      zrv_test::FakeGeometry* const g = app.add_circle(x, y, 0.5);
      return Node{g, ZRV_add_g(h, g)};
    };
    const Node ca = circle(2, 0), cb = circle(0, 2);
    const Node oa = point(2.05, 0), ob = point(0, 2.05);
    join(ZRV_CONCENTRIC, oa, ca);
    join(ZRV_CONCENTRIC, ob, cb);
    instance(oa, ob, p, centre_steps);
    instance(ca, cb, p, 1);
    ready();
    ZRV2_star_node* circles = nullptr;
    for (const zrv2_pattern_rules::partner& s : zrv2_pattern_rules::partners_of_kind(p, PATTERN))
      if (s.constraint->get_star_first_end() == ca.node) circles = zrv2_pattern_rules::star_of(s.constraint);
    ASSERT_NE(circles, nullptr);
    if (c.count != 0)
      static_cast<ZRV2_circular_pattern_node*>(p->as_circular_pattern_node())->set_instance_count(c.count);
    EXPECT_EQ(zrv2_prune_pattern_circle_centres(&root()->unknown_list), c.released ? 1 : 0);
    EXPECT_EQ(circles->get_state() == 0, c.released);
    erase_all();
  }
}

// A circle carried onto a circle concentric with it by one step of a circular pattern can only be
// centred on the pattern's centre: the search for centred instances makes it concentric with the
// centre, unless nothing may move (a frozen circle and a fixed centre).
TEST_F(PatternStarRuleTest, CentredInstanceOnlyWhereSomethingMayMove) {
  for (const bool frozen : {false, true}) {
    SCOPED_TRACE(frozen ? "frozen" : "free");
    ZRV2_g_node* const p = pattern(true);
    auto circle = [&](double x, double y) {
      zrv_test::FakeGeometry* const g = app.add_circle(x, y, 0.5);
      return Node{g, ZRV_add_g(h, g)};
    };
    const Node a = circle(2, 0), b = circle(2, 0.01);
    ZRV_add_d(h, app.add_dimension(ZRV_CONCENTRIC, 0.0, a.owner, b.owner), a.node, b.node);
    instance(a, b, p, 1);
    prepare();
    number_classes();
    if (frozen) a.node->fixity = kFixityFrozen;
    auto* const cp = static_cast<ZRV2_circular_pattern_node*>(p->as_circular_pattern_node());
    ZRV2_g_node* const centre = cp->reference_node();
    EXPECT_EQ(zrv2_find_centred_instances(&root()->unknown_list), frozen ? 0 : 1);
    EXPECT_EQ(a.node->same_location_class(centre) != 0, !frozen);
    a.node->fixity = kFixityFree;
    erase_all();
  }
}

// Two instance pairs of one linear pattern at the same step, with |AC| = |BD| stated: the step is a
// translation, so the equality says nothing more and T70 releases one member. With the second pair
// two steps apart the equality is needed and stays. (The solve does not yet place point instances of
// a linear pattern, so only the pass's decision is checked here.)
TEST_F(PatternStarSketch, EqualDistanceBetweenInstancePairsIsImplied) {
  struct Case {
    const char* name;
    int second_step;
    bool released;
  };
  for (const Case c : {Case{"same step", 1, true}, Case{"other step", 2, false}}) {
    SCOPED_TRACE(c.name);
    FakeGeometry* const axis = app.add_line(0, 0, 1, 0);
    ZRV2_g_node* const p = pattern_on(axis);
    FakeGeometry* const a = app.add_point(0, 0);
    FakeGeometry* const b = app.add_point(2.6, 0.4);
    FakeGeometry* const cc = app.add_point(0, 2);
    FakeGeometry* const d = app.add_point(2.8 * c.second_step, 1.5);
    ZRV2_g_node* const na = add(a, true);
    ZRV2_g_node* const nb = add(b);
    ZRV2_g_node* const nc = add(cc, true);
    ZRV2_g_node* const nd = add(d);
    instance(a, na, b, nb, p, 1);
    instance(cc, nc, d, nd, p, c.second_step);
    constrain(ZRV_DISTANCE, 3.0, a, na, b, nb);
    ASSERT_NE(ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, a, cc), na, nc, nb, nd), nullptr);
    evaluate();
    EXPECT_EQ(watcher.tail[70], c.released ? 1 : 0);
    clear();
    watcher = RelationObserver();
  }
}

// The clean-up after the tail: a rigid step angle of a whole-turn share 2 pi / n (either sign, whole
// turns added or not) lets the count go back to unknown, for the value to settle it; another angle,
// or a value that is not rigid, leaves the count as it is.
TEST_F(PatternStarRuleTest, RigidStepOfTheCountsShareClearsTheCount) {
  struct Case {
    double degrees;
    bool rigid;
    int count_after;
  };
  const Case cases[] = {{60.0, true, 0}, {-60.0, true, 0}, {60.0 + 720.0, true, 0}, {50.0, true, 6}, {60.0, false, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.degrees << (c.rigid ? " degrees, rigid" : " degrees, not rigid"));
    ZRV2_g_node* const p = pattern(true);
    const Node a = point(2, 0), b = point(1, 1.7);
    instance(a, b, p, 1);
    ZRV2_r_node* const r = ZRV_add_r(h, app.add_dimension(ZRV_PATTERN_VALUE, c.degrees * M_PI / 180.0, nullptr), p);
    ASSERT_NE(r, nullptr);
    prepare();
    number_classes();
    if (c.rigid) r->r_flags |= ZRV2_r_node::kInactiveKind;
    auto* const cp = static_cast<ZRV2_circular_pattern_node*>(p->as_circular_pattern_node());
    cp->set_instance_count(6);
    zrv2_prune_pattern_angles(&root()->unknown_list);
    EXPECT_EQ(cp->instance_count(), c.count_after);
    erase_all();
  }
}

TEST(PatternTurnTest, HugeAndNonFiniteTurnsEnd) {
  EXPECT_NEAR(zrv2_reduce_turn(2.5 * M_PI), 0.5 * M_PI, 1e-12);
  EXPECT_NEAR(zrv2_reduce_turn(-2.5 * M_PI), -0.5 * M_PI, 1e-12);
  const double huge = zrv2_reduce_turn(1e300);
  EXPECT_LT(std::fabs(huge), 2 * M_PI);
  EXPECT_TRUE(std::isnan(zrv2_reduce_turn(NAN)));
  EXPECT_TRUE(std::isinf(zrv2_reduce_turn(INFINITY)));
}

}  // namespace
