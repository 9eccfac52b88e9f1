// Loops of mirror ties that compose to the identity: the rule releases exactly one tie of a closed
// loop and nothing where the motions do not cancel. Models are built through the ZRV_ interface; the
// model has no pattern, so the rule is called with its gate counts given.

#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "evaluate/dimension_system.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "nodes/v_node.h"
#include "prune/over_definition_rules.h"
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

}  // namespace
