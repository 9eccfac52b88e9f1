// The mirror-image rule borrows the internal constraint list for its passes: whatever happens in
// between, the list gets its members back in their former order.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <stdexcept>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/evaluation_setup.h"
#include "evaluate/model_statistics.h"
#include "geometry/dimensions/dimension_data.h"
#include "nodes/d_node.h"
#include "nodes/d_heap.h"
#include "nodes/p_node.h"
#include "nodes/geometry/star_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/axis_symmetry_heap.h"
#include "prune/constraint_mirrors.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_model_fixture.h"
#include "prune/pattern_rule_helpers.h"
#include "prune/symmetry_pair_rules.h"
#include "support/fake_curves.h"
#include "support/spline_records.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

class AxisSymmetryHeapTest : public zrv_test::PatternModelTest {
 protected:
  // Two mirrored point pairs about one axis: their stars put six spokes on the internal list.
  void build() {
    const Node a = point(1, 0), b = point(-1, 0), c = point(2, 3), d = point(-2, 3), x = line(0, 0, 0, 1);
    ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a.owner, b.owner), a.node, b.node, x.node);
    ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, c.owner, d.owner), c.node, d.node, x.node);
    prepare();
    number_classes();
  }
  std::vector<ZRV2_d_node*> internal() {
    const ZRV2_short_list<ZRV2_d_node*> members = zrv2_pattern_rules::constraints_of(&root()->internal_d_list);
    return {members.begin(), members.end()};
  }
};

}  // namespace

TEST_F(AxisSymmetryHeapTest, BorrowedMembersComeBackInOrderWhenThePassesThrow) {
  build();
  const std::vector<ZRV2_d_node*> before = internal();
  ASSERT_GE(before.size(), 6u);
  ZRV2_d_node_list work(root()->internal_d_list.owner);
  try {
    ZRV2_moved_list_members moved(&root()->internal_d_list, &work);
    EXPECT_TRUE(internal().empty());
    throw std::runtime_error("pass failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(internal(), before);
  EXPECT_EQ(work.head, nullptr);
}

TEST_F(AxisSymmetryHeapTest, RuleLeavesTheInternalListInItsOrder) {
  build();
  const std::vector<ZRV2_d_node*> before = internal();
  ZRV2_model_statistics* const counts = &root()->statistics;
  ASSERT_GT(counts->symmetrics, 0);
  zrv2_prune_axis_symmetry_heap(nullptr, &root()->d_list, &root()->internal_d_list, root()->context(), counts);
  EXPECT_EQ(internal(), before);
}

namespace {

// The PATTERN stars of the internal list, in list order.
std::vector<ZRV2_star_node*> pattern_stars(ZRV2_d_node_list* list) {
  std::vector<ZRV2_star_node*> out;
  for (ZRV2_d_node* d : zrv2_pattern_rules::constraints_of(list)) {
    ZRV2_star_node* const s = zrv2_pattern_rules::star_of(d);
    if (d->kind == PATTERN && s != nullptr && std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
  }
  return out;
}

}  // namespace

// P to Q is one step of a linear pattern along x; F and R are their mirror images about y = 3, a
// line parallel to the pattern, and F to R is one step of the same pattern: one of the two steps is
// implied by the other and the mirror pair. With two steps between F and R nothing is implied.
TEST_F(AxisSymmetryHeapTest, MirroredPatternStepAboutAParallelAxisIsPruned) {
  for (int image_steps : {1, 2}) {
    SCOPED_TRACE(image_steps);
    // The pattern runs along a fixed line y = 0; the axis is held PARALLEL to it.
    const Node along = line(0, 0, 1, 0);
    ZRV_fix(h, along.node);
    ZRV2_g_node* const g = ZRV_add_pattern(h, nullptr, along.node);
    ASSERT_NE(g, nullptr);
    const Node axis = line(0, 3, 1, 0);
    ZRV_fix(h, axis.node);
    ZRV_add_d(h, app.add_dimension(ZRV_PARALLEL, 0.0, axis.owner, along.owner), axis.node, along.node);
    const Node p = point(1, 1), q = point(3, 1), f = point(1, 5), r = point(image_steps == 1 ? 3 : 5, 5);
    instance(p, q, g, 1);
    instance(f, r, g, image_steps);
    ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, p.owner, f.owner), p.node, f.node, axis.node);
    ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, q.owner, r.owner), q.node, r.node, axis.node);
    prepare();
    number_classes();
    const std::vector<ZRV2_star_node*> steps = pattern_stars(&root()->internal_d_list);
    ASSERT_EQ(steps.size(), 2u);
    zrv2_prune_mirrored_pattern_steps(&root()->internal_d_list, root()->context(), &root()->statistics);
    int released = 0;
    for (ZRV2_star_node* s : steps) released += s->get_state() == 0 ? 1 : 0;
    EXPECT_EQ(released, image_steps == 1 ? 1 : 0);
    EXPECT_EQ(root()->context()->flag_pool, 0u);
    erase_all();
  }
}

namespace {

class CirclePairContactTest : public zrv_test::PatternModelTest {
 protected:
  Node circle(double x, double y, double r) {
    zrv_test::FakeGeometry* const g = app.add_circle(x, y, r);
    ZRV2_g_node* const n = ZRV_add_g(h, g);
    EXPECT_NE(n, nullptr);
    return {g, n};
  }
  ZRV2_d_node* on(Node a, Node b, int type = ZRV_COINCIDENT) {
    return ZRV_add_d(h, app.add_dimension(type, 0.0, a.owner, b.owner), a.node, b.node);
  }
  ZRV2_d_node* mirror(Node a, Node b, Node axis) {
    return ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a.owner, b.owner), a.node, b.node, axis.node);
  }
};

}  // namespace

// Circle G about the origin (its centre on the axis x = 0) and circle T about (2, 0), tangent to the
// axis, each through the other's centre; X = (-1, -sqrt 3) and its mirror image Y on T; the line
// through X and W = (-2, 0), the image of T's centre, runs parallel to the line from T's centre to
// the crossing E of both circles. Then X lies on G already: its COINCIDENT with G is PRUNED. Without
// E on T nothing is implied.
TEST_F(CirclePairContactTest, MirroredPairAgainstTwoCentredCirclesLosesOneContact) {
  const double r3 = std::sqrt(3.0);
  for (bool crossing : {true, false}) {
    SCOPED_TRACE(crossing ? "E on both circles" : "E on G only");
    const Node a = line(0, 0, 0, 1);
    ZRV_fix(h, a.node);
    const Node g = circle(0, 0, 2), t = circle(2, 0, 2);
    const Node cg = point(0, 0), ct = point(2, 0), w = point(-2, 0);
    const Node x = point(-1, -r3), y = point(1, -r3), e = point(1, r3);
    const Node b = line(-2, 0, -1, r3), l = line(2, 0, -1, r3);
    on(cg, g, ZRV_CONCENTRIC);
    on(ct, t, ZRV_CONCENTRIC);
    on(cg, a);
    on(cg, t);
    on(ct, g);
    on(t, a, ZRV_TANGENT);
    mirror(ct, w, a);
    ZRV2_d_node* const pair = mirror(x, y, a);
    ZRV2_d_node* const x_on_g = on(x, g);
    on(y, t);
    on(w, b);
    on(x, b);
    on(ct, l);
    on(l, b, ZRV_PARALLEL);
    on(e, l);
    on(e, g);
    if (crossing) on(e, t);
    prepare();
    number_classes();
    ZRV2_d_node* axis_spoke = nullptr;
    for (ZRV2_d_node* d : zrv2_pattern_rules::constraints_of(&root()->internal_d_list)) {
      ZRV2_star_node* const s = zrv2_pattern_rules::star_of(d);
      if (d->kind == AXIS_SYMMETRY && s != nullptr && s->source_constraint() == pair) axis_spoke = d;
    }
    ASSERT_NE(axis_spoke, nullptr);
    EXPECT_EQ(zrv2_prune_symmetric_circle_pair_contact(axis_spoke, root()->context(), &root()->statistics),
              crossing ? 1 : 0);
    EXPECT_EQ(x_on_g->status == PRUNED, crossing);
    erase_all();
  }
}

namespace {

// Lines L1 and L2 mirrored about the fixed line x = 0, P on L1 and Q on L2, P and Q mirrored about it:
// each coincidence is the mirror image of the other, so one of them is implied. F is a fixed point
// with a distance to P or to Q: the heap takes first the coincidence nearer that distance, and that
// one stays.
class MirrorHeapTest : public zrv_test::PatternModelTest {
 protected:
  struct Model {
    ZRV2_d_node* p_on_l1 = nullptr;
    ZRV2_d_node* q_on_l2 = nullptr;
    std::vector<ZRV2_g_node*> nodes;  // the geometry and the two symmetry stars
  };
  enum class Driven { p, q, none };
  Model build(Driven driven) {
    const Node y = line(0, 0, 0, 1);
    ZRV_fix(h, y.node);
    const Node l1 = line(3, 0, 1, 2), l2 = line(-3, 0, -1, 2);
    const Node p = point(4, 2), q = point(-4, 2);
    const Node f = point(4, -5);
    ZRV_fix(h, f.node);
    Model m;
    m.p_on_l1 = join(ZRV_COINCIDENT, p, l1);
    m.q_on_l2 = join(ZRV_COINCIDENT, q, l2);
    ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, l1.owner, l2.owner), l1.node, l2.node, y.node);
    ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, p.owner, q.owner), p.node, q.node, y.node);
    if (driven == Driven::p) distance(p, f, 7);
    if (driven == Driven::q) distance(q, f, 7);
    ready();
    m.nodes = {y.node, l1.node, l2.node, p.node, q.node, f.node};
    for (const auto& [a, b] : {std::pair{l1, l2}, std::pair{p, q}})
      if (ZRV2_star_node* const star = symmetry_star(a.node, b.node)) m.nodes.push_back(star);
    return m;
  }
};

}  // namespace

TEST_F(MirrorHeapTest, TheCoincidenceNearerTheValuedConstraintStaysAndItsImageIsPruned) {
  const struct {
    const char* name;
    Driven driven;
  } cases[] = {{"distance at P", Driven::p}, {"distance at Q", Driven::q}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Model m = build(c.driven);
    zrv2_prune_constraint_mirrors_by_heap(&root()->d_list, &root()->internal_d_list, root()->context());
    // The pruned one is still popped but no longer propagates: had it, the other would go too.
    const bool p_kept = c.driven == Driven::p;
    EXPECT_EQ(m.p_on_l1->status == PRUNED, !p_kept);
    EXPECT_EQ(m.q_on_l2->status == PRUNED, p_kept);
    EXPECT_EQ(root()->context()->flag_pool, 0u);
    erase_all();
  }
}

// The levels the heap pass writes into the order words are gone when it ends, at every geometry the
// spread reached, also one that another list holds (here the fixed point F, which the distance at P
// reaches, moved to the resolved list).
TEST_F(MirrorHeapTest, NoLevelStaysInTheOrderWordsAfterThePass) {
  const struct {
    const char* name;
    Driven driven;
    bool f_elsewhere;
  } cases[] = {{"distance at P", Driven::p, false},
               {"distance at P, F on another list", Driven::p, true},
               {"no valued constraint", Driven::none, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Model m = build(c.driven);
    ASSERT_EQ(m.nodes.size(), 8u);
    ZRV2_g_node* const f = m.nodes[5];
    if (c.f_elsewhere) f->move_to_list(&root()->resolved_list, nullptr);
    for (ZRV2_g_node* g : m.nodes) ASSERT_EQ(g->order_number, 0);
    zrv2_prune_constraint_mirrors_by_heap(&root()->d_list, &root()->internal_d_list, root()->context());
    for (std::size_t i = 0; i < m.nodes.size(); ++i) EXPECT_EQ(m.nodes[i]->order_number, 0) << "node " << i;
    // The pass still keeps the coincidence nearer the distance.
    EXPECT_EQ(m.q_on_l2->status == PRUNED, c.driven == Driven::p);
    if (c.f_elsewhere) f->move_to_list(&root()->unknown_list, nullptr);
    erase_all();
  }
}

TEST_F(MirrorHeapTest, RuleDoesNothingWithoutSymmetricConstraints) {
  const Model m = build(Driven::p);
  ZRV2_model_statistics* const counts = &root()->statistics;
  const auto symmetrics = counts->symmetrics;
  ASSERT_GT(symmetrics, 0);
  counts->symmetrics = 0;
  zrv2_prune_axis_symmetry_heap(nullptr, &root()->d_list, &root()->internal_d_list, root()->context(), counts);
  EXPECT_NE(m.p_on_l1->status, PRUNED);
  EXPECT_NE(m.q_on_l2->status, PRUNED);
  counts->symmetrics = symmetrics;
  // With the count the whole rule prunes the image (through its heap pass).
  zrv2_prune_axis_symmetry_heap(nullptr, &root()->d_list, &root()->internal_d_list, root()->context(),
                                &root()->statistics);
  EXPECT_NE(m.p_on_l1->status, PRUNED);
  EXPECT_EQ(m.q_on_l2->status, PRUNED);
}

// The heap's order, entry against entry: true when a may stand below b (b comes out first).
TEST_F(MirrorHeapTest, OrderPutsChoiceCodesThenNearerValuesThenTheApplicationsConstraintFirst) {
  const Model m = build(Driven::none);
  ZRV2_d_node* const a = m.p_on_l1;
  ZRV2_d_node* const b = m.q_on_l2;
  ZRV2_d_node* internal = nullptr;
  for (ZRV2_d_node* d : zrv2_pattern_rules::constraints_of(&root()->internal_d_list))
    if (internal == nullptr && d->first_link() != nullptr) internal = d;
  ASSERT_NE(internal, nullptr);
  ASSERT_NE(zrv2_not_in_main_d_node_list(internal), 0);
  const struct {
    const char* name;
    ZRV2_d_node* da;
    int code_a;
    double value_a;
    ZRV2_d_node* db;
    int code_b;
    double value_b;
    bool a_below_b;
  } cases[] = {
      {"b's choice code 1 comes first", a, 0, 1, b, 1, 5, true},
      {"a's choice code 2 comes first", a, 2, 5, b, 0, 1, false},
      {"codes 1 and 2 are alike: the smaller value first", a, 1, 3, b, 2, 2, true},
      {"smaller value first", a, 0, 2, b, 0, 3, false},
      {"values round halves up: 2.5 is 3, after 2.4", a, 0, 2.5, b, 0, 2.4, true},
      {"an unnumbered entry last", a, 0, 0, b, 0, 4, true},
      {"an unnumbered b last", a, 0, 4, b, 0, 0, false},
      {"equal values: the application's constraint before an internal one", internal, 0, 2, b, 0, 2, true},
      {"equal values: ... whichever side it is on", a, 0, 2, internal, 0, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.da->choice_code = c.code_a;
    c.db->choice_code = c.code_b;
    ZRV2_d_heap_object ea(c.da, c.value_a, 0);
    ZRV2_d_heap_object eb(c.db, c.value_b, 0);
    EXPECT_EQ(zrv2_mirror_heap_order(&ea, &eb, &eb, nullptr), c.a_below_b);
    c.da->choice_code = 0;
    c.db->choice_code = 0;
  }
}

// The temporary list's coincidences, tangencies and equal distances prune their images; constraints
// of other kinds there (a PARALLEL) are not sources of this pass.
TEST_F(MirrorHeapTest, TemporaryCoincidencePrunesItsImageAndOtherKindsDoNot) {
  for (int kind : {COINCIDENT, PARALLEL}) {
    SCOPED_TRACE(kind);
    const Node y = line(0, 0, 0, 1);
    ZRV_fix(h, y.node);
    const Node l1 = line(3, 0, 1, 2), l2 = line(-3, 0, -1, 2);
    const Node p = point(4, 2), q = point(-4, 2), m1 = line(4, 2, 1, 2), m2 = line(-4, 2, -1, 2);
    ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, l1.owner, l2.owner), l1.node, l2.node, y.node);
    ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, p.owner, q.owner), p.node, q.node, y.node);
    ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, m1.owner, m2.owner), m1.node, m2.node, y.node);
    // The image, stated by the application: Q on L2, or M2 parallel to L2.
    ZRV2_d_node* const image = kind == COINCIDENT ? join(ZRV_COINCIDENT, q, l2) : join(ZRV_PARALLEL, m2, l2);
    ready();
    ZRV2_d_node_list temporary(root()->internal_d_list.owner);
    ZRV2_d_node* const source = kind == COINCIDENT
                                    ? p.node->add_constraint(COINCIDENT, l1.node, &temporary, nullptr, nullptr)
                                    : m1.node->add_constraint(PARALLEL, l1.node, &temporary, nullptr, nullptr);
    ASSERT_NE(source, nullptr);
    number_classes();
    zrv2_prune_temp_constraint_mirrors(&temporary, root()->context());
    EXPECT_EQ(image->status == PRUNED, kind == COINCIDENT);
    EXPECT_NE(source->status, PRUNED);
    EXPECT_EQ(root()->context()->flag_pool, 0u);
    source->erase();
    erase_all();
  }
}

namespace {

class SymmetryPropagationPassTest : public zrv_test::PatternModelTest {
 protected:
  ZRV2_d_node* mirror(Node a, Node b, Node axis) {
    return ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a.owner, b.owner), a.node, b.node, axis.node);
  }
  ZRV2_star_node* star_from(ZRV2_d_node* symmetric) {
    for (ZRV2_d_node* d : zrv2_pattern_rules::constraints_of(&root()->internal_d_list)) {
      ZRV2_star_node* const s = zrv2_pattern_rules::star_of(d);
      if (s != nullptr && s->source_constraint() == symmetric) return s;
    }
    return nullptr;
  }
};

}  // namespace

// A square's corners mirrored about two axes at a right angle: A and B about the y axis, A and D about the x
// axis, D and C about the y axis. B and C are then mirror images about the x axis already: with that
// symmetry stated too, the pass releases one of the four. A fourth symmetry about another line
// (C a mirror image of B about the line y = 1, which the others do not give) releases nothing.
TEST_F(SymmetryPropagationPassTest, FourthSymmetryOfAMirroredSquareIsReleased) {
  for (bool implied : {true, false}) {
    SCOPED_TRACE(implied ? "about the x axis" : "about y = 1");
    // The y axis is held at a right angle to the fixed x axis, so that it is its own image about it.
    const Node x = line(0, 0, 1, 0), y = line(0, 0, 0, 1), z = line(0, 1, 1, 0);
    for (const Node& l : {x, z}) ZRV_fix(h, l.node);
    join(ZRV_PERPENDICULAR, y, x);
    const Node a = point(10, 10), b = point(-10, 10), c = point(-10, implied ? -10 : -8), d = point(10, -10);
    ZRV2_d_node* const stated[] = {mirror(a, b, y), mirror(a, d, x), mirror(d, c, y),
                                   mirror(b, c, implied ? x : z)};
    ready();
    std::vector<ZRV2_star_node*> stars;
    for (ZRV2_d_node* s : stated) stars.push_back(star_from(s));
    for (ZRV2_star_node* s : stars) ASSERT_NE(s, nullptr);
    zrv2_prune_symmetry_propagation_pass(&root()->internal_d_list, root()->context());
    int released = 0;
    for (ZRV2_star_node* s : stars) released += s->get_state() == 0 ? 1 : 0;
    EXPECT_EQ(released, implied ? 1 : 0);
    EXPECT_EQ(root()->context()->flag_pool, 0u);
    erase_all();
  }
}

namespace {

class CoincidenceImageChainTest : public SymmetryPropagationPassTest {};

}  // namespace

// P on L. P and Q are mirrored about x = 0, as are L and M; Q and R about y = 0, as are M and N; R
// lies on N. The image of "P on L" about x = 0 is "Q on M" (not stated), whose image about y = 0 is
// "R on N": implied while the star of P and Q is whole. With that star reduced to its part on the
// axis (its direction stated elsewhere), Q is no mirror image of P, "Q on M" does not follow, and so
// neither does "R on N": the walk must not go on through that pair.
TEST_F(CoincidenceImageChainTest, WalkStopsAtAPointStarThatNoLongerMapsPositions) {
  for (bool reduced : {false, true}) {
    SCOPED_TRACE(reduced ? "P-Q star reduced" : "P-Q star whole");
    const Node x = line(0, 0, 1, 0), y = line(0, 0, 0, 1);
    for (const Node& l : {x, y}) ZRV_fix(h, l.node);
    const Node p = point(4, 3), q = point(-4, 3), r = point(-4, -3);
    const Node l = line(4, 3, 1, 2), m = line(-4, 3, -1, 2), n = line(-4, -3, -1, -2);
    ZRV2_d_node* const p_on_l = join(ZRV_COINCIDENT, p, l);
    ZRV2_d_node* const r_on_n = join(ZRV_COINCIDENT, r, n);
    ZRV2_d_node* const pq = mirror(p, q, y);
    mirror(q, r, x);
    mirror(l, m, y);
    mirror(m, n, x);
    ready();
    ZRV2_star_node* const star = star_from(pq);
    ASSERT_NE(star, nullptr);
    if (reduced) {
      ASSERT_EQ(star->reduce_once(), 1);
    }
    zrv2_prune_constraint_mirrors(p_on_l, nullptr);
    EXPECT_EQ(r_on_n->status == PRUNED, !reduced);
    EXPECT_NE(p_on_l->status, PRUNED);
    EXPECT_EQ(root()->context()->flag_pool, 0u);
    erase_all();
  }
}

namespace {

class SplineMirrorContactTest : public MirrorHeapTest {
 protected:
  // A clamped cubic over its control points (x, y pairs), four by default.
  Node spline(std::vector<double> xy, std::vector<double> knots = {0, 0, 0, 0, 1, 1, 1, 1}) {
    const int poles = static_cast<int>(xy.size() / 2);
    ZRV_spline_data r = zrv_test::plain_spline_record(ZRV_BS_RIGIDITY_RIGID, 3, poles, xy.data(), knots.data());
    zrv_test::FakeGeometry* const g = app.add_point(0, 0, "spline");
    g->type = ZRV_SPLINE;
    int status = -1;
    ZRV2_g_node* const n = ZRV_add_spline_g(h, g, &r, &status);
    EXPECT_NE(n, nullptr);
    return {g, n};
  }
};

}  // namespace

// Splines X and Y of one definition mirrored about the y axis. A point N on X whose mirror image M
// lies on Y: "M on Y" is the image of "N on X" and is pruned. A point on the axis lying on both
// curves is its own image but no symmetry maps it: its contact with Y is left alone.
TEST_F(SplineMirrorContactTest, ContactOfTheImageSplineAtTheMirroredPointIsPruned) {
  for (bool on_axis : {false, true}) {
    SCOPED_TRACE(on_axis ? "a point on the axis" : "a mirrored pair of points");
    const Node axis = line(0, 0, 0, 1);
    ZRV_fix(h, axis.node);
    const Node x = spline({1, 0, 2, 1, 3, 1, 4, 0}), y = spline({-1, 0, -2, 1, -3, 1, -4, 0});
    ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, x.owner, y.owner), x.node, y.node, axis.node);
    const Node n = point(on_axis ? 0 : 2.5, 0.75);
    join(ZRV_COINCIDENT, n, x);
    ZRV2_d_node* image = nullptr;
    if (on_axis) {
      join(ZRV_COINCIDENT, n, axis);
      image = join(ZRV_COINCIDENT, n, y);
    } else {
      const Node m = point(-2.5, 0.75);
      ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, n.owner, m.owner), n.node, m.node, axis.node);
      image = join(ZRV_COINCIDENT, m, y);
    }
    ready();
    zrv2_prune_spline_mirror_contacts(x.node, y.node, axis.node);
    EXPECT_EQ(image->status == PRUNED, !on_axis);
    EXPECT_EQ(root()->context()->flag_pool, 0u);
    erase_all();
  }
}

// Offsets X and Y of two splines of one definition mirrored about the y axis, with a point N on X
// whose image M lies on Y. When Y's offset lies on the side that mirrors X's, "M on Y" is implied
// and pruned; with both offsets on the same side of their bases (the curves are no mirror pair) it
// is kept.
TEST_F(SplineMirrorContactTest, ContactOfTheImageOffsetIsPrunedOnlyWhenTheOffsetSidesMirror) {
  zrv_test::install_offset_callbacks(app, ZRV_OFFSET_LEFT);
  app.register_with(h);
  for (bool mirrored_sides : {true, false}) {
    SCOPED_TRACE(mirrored_sides ? "offsets on mirrored sides" : "offsets on the same side");
    const Node axis = line(0, 0, 0, 1);
    ZRV_fix(h, axis.node);
    const Node sx = spline({1, 0, 2, 1, 3, 1, 4, 0}), sy = spline({-1, 0, -2, 1, -3, 1, -4, 0});
    // The bases start heading away from the axis, so the left of the one mirrors the right of the other.
    zrv_test::FakeGeometry* const ox = zrv_test::add_offset_geometry(app, 0.5);
    zrv_test::FakeGeometry* const oy = zrv_test::add_offset_geometry(app, mirrored_sides ? -0.5 : 0.5);
    const Node x{ox, ZRV_add_offset_g(h, ox, sx.node)}, y{oy, ZRV_add_offset_g(h, oy, sy.node)};
    ASSERT_NE(x.node, nullptr);
    ASSERT_NE(y.node, nullptr);
    ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, x.owner, y.owner), x.node, y.node, axis.node);
    const Node n = point(2.5, 1.25), m = point(-2.5, 1.25);
    ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, n.owner, m.owner), n.node, m.node, axis.node);
    ZRV2_d_node* const source = join(ZRV_COINCIDENT, n, x);
    ZRV2_d_node* const image = join(ZRV_COINCIDENT, m, y);
    ready();
    zrv2_prune_spline_mirror_contacts(x.node, y.node, axis.node);
    EXPECT_EQ(image->status == PRUNED, mirrored_sides);
    EXPECT_NE(source->status, PRUNED);
    EXPECT_EQ(root()->context()->flag_pool, 0u);
    erase_all();
  }
}

// W-shaped splines X and Y of one definition mirrored about the y axis, each touched at both of its
// valleys by a horizontal line: N by X, its image M by Y. The contacts carry help points on the
// curves and no parameter nodes, so the tangency points are located from them: "M touches Y" is the
// image of "N touches X" only when its help point sits at the valley mirroring the one where N
// touches X (the same parameter, as the definitions agree).
TEST_F(SplineMirrorContactTest, TangencyOfTheImageIsPrunedOnlyAtTheMirroredTangencyPoint) {
  // The valleys lie at the parameters 2/7 and 5/7 (x = 3 -+ 0.682), both at the height -38/49.
  const double valley_y = -38.0 / 49.0;
  const struct {
    const char* name;
    double image_help;
    bool pruned;
  } cases[] = {{"help point at the mirrored valley", 2.0 / 7.0, true},
               {"help point at the other valley", 5.0 / 7.0, false}};
  const std::vector<double> knots{0, 0, 0, 0, 0.5, 1, 1, 1, 1};
  app.enable_dimension_parameters();
  app.register_with(h);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Node axis = line(0, 0, 0, 1);
    ZRV_fix(h, axis.node);
    const Node x = spline({1, 2, 2, -2, 3, 1, 4, -2, 5, 2}, knots);
    const Node y = spline({-1, 2, -2, -2, -3, 1, -4, -2, -5, 2}, knots);
    ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, x.owner, y.owner), x.node, y.node, axis.node);
    const Node n = line(0, valley_y, 1, 0), m = line(0, valley_y, -1, 0);
    ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, n.owner, m.owner), n.node, m.node, axis.node);
    ZRV2_d_node* const source = touching(x, n, 2.0 / 7.0);
    ZRV2_d_node* const image = touching(y, m, c.image_help);
    ready();
    for (ZRV2_d_node* d : {source, image}) {
      ZRV2_g_node* const curve = d == source ? x.node : y.node;
      ASSERT_NE(d->dimension_data(), nullptr);
      ASSERT_NE(d->dimension_data()->help_point_on(curve->geometry_object()), nullptr);
      ASSERT_EQ(zrv2_find_p_node(curve, d), nullptr);
    }
    zrv2_prune_spline_mirror_contacts(x.node, y.node, axis.node);
    EXPECT_EQ(image->status == PRUNED, c.pruned);
    EXPECT_NE(source->status, PRUNED);
    EXPECT_EQ(root()->context()->flag_pool, 0u);
    erase_all();
  }
}

namespace {

class MirroredDerivedCurvesTest : public SplineMirrorContactTest {};

}  // namespace

// Offsets U and V of two splines of one definition mirrored about the y axis, their offset distances
// one equal distance: U and V are mirror images too when V lies on the side that mirrors U's, and the
// star pass adds their SYMMETRIC. With the offsets on the same side of their bases, or distances that
// are not one equality group, nothing is added.
TEST_F(MirroredDerivedCurvesTest, OffsetsAtOneEqualDistanceOfMirroredSplinesAreMirrorImages) {
  zrv_test::install_offset_callbacks(app, ZRV_OFFSET_LEFT);
  app.register_with(h);
  const struct {
    const char* name;
    bool mirrored_sides, equal, added;
  } cases[] = {{"mirrored sides, one equal distance", true, true, true},
               {"offsets on the same side", false, true, false},
               {"no equal distance", true, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Node axis = line(0, 0, 0, 1);
    ZRV_fix(h, axis.node);
    const Node sx = spline({1, 0, 2, 1, 3, 1, 4, 0}), sy = spline({-1, 0, -2, 1, -3, 1, -4, 0});
    zrv_test::FakeGeometry* const ou = zrv_test::add_offset_geometry(app, 0.5);
    zrv_test::FakeGeometry* const ov = zrv_test::add_offset_geometry(app, c.mirrored_sides ? -0.5 : 0.5);
    const Node u{ou, ZRV_add_offset_g(h, ou, sx.node)}, v{ov, ZRV_add_offset_g(h, ov, sy.node)};
    ASSERT_NE(u.node, nullptr);
    ASSERT_NE(v.node, nullptr);
    ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, sx.owner, sy.owner), sx.node, sy.node, axis.node);
    if (c.equal) {
      ASSERT_NE(ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, sx.owner, u.owner), sx.node, u.node, sy.node,
                           v.node),
                nullptr);
    }
    ready();
    zrv2_analysis_setup(root());
    ASSERT_EQ(v.node->mirrors_through(u.node, axis.node), 0);
    EXPECT_EQ(zrv2_prune_symmetry_derived_curves(sx.node, sy.node, axis.node, &root()->internal_d_list),
              c.added ? 1 : 0);
    EXPECT_EQ(v.node->mirrors_through(u.node, axis.node) != 0, c.added);
    erase_all();
  }
}
