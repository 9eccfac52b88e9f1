// Loops of mirror ties that compose to the identity: the rule releases exactly one tie of a closed
// loop and nothing where the motions do not cancel. Models are built through the ZRV_ interface; the
// model has no pattern, so the rule is called with its gate counts given. Then the point mirrors
// that a released mirror of two splines repeats, reached through the rule that releases it.

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "evaluate/dimension_system.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "nodes/v_node.h"
#include "evaluate/over_definition_pass.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_model_fixture.h"
#include "prune/plain_spline_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

class TransformLoopRulesTest : public ::testing::Test {
 protected:
  TransformLoopRulesTest() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~TransformLoopRulesTest() override { ZRV_delete_dimension_system(h); }

  ZRV2_idimension_system* root() const { return h->manager->root_system; }

  struct Node {
    zrv_test::FakeGeometry* owner;
    ZRV2_g_node* node;
  };
  Node point(double x, double y) { return add(app.add_point(x, y)); }
  Node line(double px, double py, double dx, double dy) { return add(app.add_line(px, py, dx, dy)); }
  Node add(zrv_test::FakeGeometry* g) {
    ZRV2_g_node* const n = ZRV_add_g(h, g);
    EXPECT_NE(n, nullptr);
    return {g, n};
  }
  void coincide(Node a, Node b) {
    EXPECT_NE(ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, a.owner, b.owner), a.node, b.node), nullptr);
  }
  // The mirror of a onto b about the axis.
  void mirror(Node a, Node b, Node axis) {
    ZRV2_d_node* const d =
        ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a.owner, b.owner), a.node, b.node, axis.node);
    ASSERT_NE(d, nullptr);
    symmetrics.push_back(static_cast<ZRV2_symmetric_d_node*>(d));
  }
  // Identity classes numbered, the axes' direction classes given, then the rule.
  // Every constraint is made ready for an evaluation (mirrors become stars of SYMMETRY spokes), the
  // identity classes numbered and the axes' direction classes given; then the rule runs.
  int run_rule(const std::vector<std::pair<Node, int>>& directions, int patterned = 1) {
    root()->d_list.for_each_flat([](ZRV2_v_node* v) { v->reset_for_evaluation(0); });
    spokes.clear();
    for (ZRV2_symmetric_d_node* d : symmetrics) {
      auto* const star =
          d->symmetry_star != nullptr ? static_cast<ZRV2_star_node*>(d->symmetry_star->as_star_node()) : nullptr;
      EXPECT_NE(star, nullptr);
      if (star == nullptr) continue;
      spokes.push_back(star->first_spoke);
      spokes.push_back(star->second_spoke);
    }
    root()->set_next_identity_class(root()->renumber_identity_classes());
    for (const auto& [axis, value] : directions) zrv2_set_direction_class(axis.node, value);
    return zrv2_prune_symmetric_patterns(&root()->unknown_list, patterned, 1, h->manager->context);
  }
  // Mirrors whose tie was released: a star with an end spoke PRUNED (releasing one spoke of a star
  // takes its other spokes with it).
  int released_mirrors() const {
    int n = 0;
    for (std::size_t i = 0; i + 1 < spokes.size(); i += 2)
      n += spokes[i]->status == PRUNED || spokes[i + 1]->status == PRUNED ? 1 : 0;
    return n;
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_symmetric_d_node*> symmetrics;
  std::vector<ZRV2_d_node*> spokes;
};

// P1 mirrored about a to P2, P2 about a to P3, P3 identical to P1: the two mirrors cancel and one
// mirror goes. Without the identity the chain is open; without a pattern count the rule does not run.
TEST_F(TransformLoopRulesTest, TwiceAboutOneAxisBackToTheStart) {
  struct Case {
    bool closed;
    int patterned;
    int released;
  };
  for (const Case c : {Case{true, 1, 1}, Case{false, 1, 0}, Case{true, 0, 0}}) {
    symmetrics.clear();
    const Node a = line(0, 0, 0, 1);
    const Node p1 = point(1, 2), p2 = point(-1, 2), p3 = point(1, 2);
    mirror(p1, p2, a);
    mirror(p2, p3, a);
    if (c.closed) coincide(p3, p1);
    EXPECT_EQ(run_rule({{a, 1}}, c.patterned), c.released) << c.closed << " " << c.patterned;
    EXPECT_EQ(released_mirrors(), c.released) << c.closed << " " << c.patterned;
    for (ZRV2_g_node* g : {p3.node, p2.node, p1.node, a.node}) ZRV_erase_g(h, g);
  }
}

// Mirrors about a, b, a, b round four points: with b perpendicular to a the four compose to the
// identity and one mirror goes; with b in an unrelated direction the walk never takes b.
TEST_F(TransformLoopRulesTest, FourMirrorsAboutTwoPerpendicularAxes) {
  for (const bool perpendicular : {true, false}) {
    symmetrics.clear();
    const Node a = line(0, 0, 0, 1);
    const Node b = line(0, 0, 1, 0);
    const Node p1 = point(1, 2), p2 = point(-1, 2), p3 = point(-1, -2), p4 = point(1, -2);
    mirror(p1, p2, a);
    mirror(p2, p3, b);
    mirror(p3, p4, a);
    mirror(p4, p1, b);
    EXPECT_EQ(run_rule({{a, 3}, {b, perpendicular ? -3 : 4}}), perpendicular ? 1 : 0);
    EXPECT_EQ(released_mirrors(), perpendicular ? 1 : 0);
    for (ZRV2_g_node* g : {p4.node, p3.node, p2.node, p1.node, b.node, a.node}) ZRV_erase_g(h, g);
  }
}

// ---- Point symmetries that a released spline mirror makes redundant ----

class RedundantPointSymmetriesTest : public zrv_test::PatternModelTest {
 protected:
  Node spline(const std::vector<Node>& poles) { return zrv_test::add_rigid_cubic_over_nodes(app, h, poles); }
  ZRV2_g_node* scalable_set() {
    zrv_test::FakeGeometry* const g = app.add_point(0, 0);
    g->type = ZRV_SCALABLE_SET;
    ZRV2_g_node* const n = ZRV_add_g(h, g);
    EXPECT_NE(n, nullptr);
    return n;
  }
  ZRV2_d_node* mirror(Node a, Node b, Node axis) {
    return ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a.owner, b.owner), a.node, b.node, axis.node);
  }
};

// Splines S1 and S2 mirrored about the y axis, with their control points mirrored pair by pair.
// Once the spline mirror is released as held by the definitions, the point mirrors repeat it; they
// go, except the two that fix the mirror's place where the splines share fewer than two points: the
// first pair and the one farthest from it, or, with one shared point on the axis, the pair farthest
// from that point (here the third pole, at 3.20 from the origin against 3.16 for the last). With
// S1 outside any scalable set (its shape follows the handle) the point mirrors are left alone.
TEST_F(RedundantPointSymmetriesTest, MirroredControlPointsBeyondTwoAreReleased) {
  struct Case {
    const char* name;
    int shared;     // control points both splines share, on the axis (the first and then the last)
    bool in_set;    // S1 is a member of a scalable set
    const char* kept;  // per mirrored pair in pole order: 'k' kept, 'r' released
  };
  const Case cases[] = {{"no shared point", 0, true, "krrk"},
                        {"one shared point", 1, true, "rkr"},
                        {"two shared points", 2, true, "rr"},
                        {"not in a scalable set", 0, false, "kkkk"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Node axis = line(0, 0, 0, 1);
    ZRV_fix(h, axis.node);
    std::vector<Node> first, second;
    std::vector<int> mirrored;  // pole indices of the mirrored pairs
    const double ys[] = {0, 1, 2.5, 3};
    for (int i = 0; i < 4; ++i) {
      const bool shared = (i == 0 && c.shared >= 1) || (i == 3 && c.shared >= 2);
      if (shared) {
        const Node p = point(0, ys[i]);
        join(ZRV_COINCIDENT, p, axis);
        first.push_back(p);
        second.push_back(p);
        continue;
      }
      const double x = i == 0 || i == 3 ? 1.0 : 2.0;
      first.push_back(point(x, ys[i]));
      second.push_back(point(-x, ys[i]));
      mirror(first.back(), second.back(), axis);
      mirrored.push_back(i);
    }
    const Node s1 = spline(first), s2 = spline(second);
    // S1's shape follows a point off the curves, which is what lets the rule look at the pair.
    const Node handle = point(5, 5);
    join(ZRV_DEPENDENCE, s1, handle);
    if (c.in_set) {
      ASSERT_EQ(ZRV_move_to_set(h, s1.node, scalable_set()), 1);
    }
    ZRV2_d_node* const curves = mirror(s1, s2, axis);
    ASSERT_NE(curves, nullptr);
    ready();
    std::vector<ZRV2_star_node*> stars;
    for (const int i : mirrored) stars.push_back(symmetry_star(first[i].node, second[i].node));
    zrv2_prune_axis_dependences(&root()->d_list, nullptr);
    zrv2_prune_axis_dependences(&root()->internal_d_list, nullptr);
    std::string kept;
    for (ZRV2_star_node* star : stars) kept += star != nullptr && star->first_spoke->status != PRUNED ? 'k' : 'r';
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(root()->context()->flag_pool, 0u);
    erase_all();
  }
}

}  // namespace
