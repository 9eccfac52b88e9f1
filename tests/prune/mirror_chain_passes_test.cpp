// Two passes built on the mirror-chain test, on prepared models of lines through the origin (the
// passes read classes and constraints, not positions).
//  - Double axes: X is mirrored onto P about A and about B. When A and B are themselves shown to be
//    mirror images about X (here by a point O common to X, A and B), the second symmetry repeats the
//    first's position part and is reduced by its end kind.
//  - Mirror chains: X and P are mirrored about A and about E, and so are U1 and U2. Of the eight
//    triples the pass tries, the first, (X, U1, A), is shown by a point W common to the three, and
//    in acting mode the test releases X's coincidence with W.
//  - Compositions: X onto Y about A, X onto Z about B, Z onto Y about V. When A and B are shown to be
//    mirror images about V (here by a star of A and B about V), the last symmetry repeats the other
//    two: for lines it is reduced after the test; for points the test acts on its own evidence.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "geometry/dimensions/help_point.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "prune/pattern_model_fixture.h"
#include "nodes/p_node.h"
#include "prune/over_definition_rules.h"
#include "prune/symmetry_chains.h"
#include "support/fake_curves.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

class MirrorChainPassesTest : public zrv_test::PatternModelTest {
 protected:
  Node turned(double degrees) {
    const double t = degrees * 3.141592653589793 / 180.0;
    return line(0, 0, std::cos(t), std::sin(t));
  }
  void mirror(Node a, Node b, Node axis) {
    EXPECT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a.owner, b.owner), a.node, b.node, axis.node),
              nullptr);
  }
  static ZRV2_star_node* star_of(Node a, Node b, Node axis) {
    ZRV2_d_node* const spoke = a.node->find_symmetry_constraint(b.node, axis.node, nullptr);
    return spoke != nullptr ? zrv2_as_star(spoke->get_star_node()) : nullptr;
  }
  void ready() {
    prepare();
    number_classes();
  }
  // The double-axes model, prepared: {X onto P about A, X onto P about B}.
  std::pair<ZRV2_star_node*, ZRV2_star_node*> double_axes(bool common_point) {
    const Node x = turned(0), a = turned(30), p = turned(60), b = turned(120);
    if (common_point) {
      const Node o = point(0, 0);
      for (Node g : {x, a, b}) join(ZRV_COINCIDENT, o, g);
    }
    mirror(x, p, a);
    mirror(x, p, b);
    ready();
    return {star_of(x, p, a), star_of(x, p, b)};
  }
  // The mirror-chain model, prepared: X onto P about A, and the coincidences with X of the points
  // common to X, U1 and A (W first).
  struct MirrorChain {
    ZRV2_star_node* first;
    std::vector<ZRV2_d_node*> on_x;
    bool all_released() const {
      for (ZRV2_d_node* d : on_x)
        if (d->status != PRUNED) return false;
      return true;
    }
    int released() const {
      int n = 0;
      for (ZRV2_d_node* d : on_x) n += d->status == PRUNED ? 1 : 0;
      return n;
    }
  };
  MirrorChain mirror_chain(bool second_pair, int common_points = 1) {
    const Node x = turned(10), p = turned(50), a = turned(30), e = turned(120);
    const Node u1 = turned(70), u2 = turned(170);
    std::vector<ZRV2_d_node*> on_x;
    for (int i = 0; i < common_points; ++i) {
      const Node w = point(0, 0);
      on_x.push_back(join(ZRV_COINCIDENT, w, x));
      join(ZRV_COINCIDENT, w, u1);
      join(ZRV_COINCIDENT, w, a);
    }
    mirror(x, p, a);
    mirror(x, p, e);
    mirror(u1, u2, a);
    if (second_pair) mirror(u1, u2, e);
    ready();
    return {star_of(x, p, a), on_x};
  }
  // The composition model, prepared: the stars of X onto Y about A, X onto Z about B, Z onto Y about
  // V and (with the evidence) A onto B about V.
  struct Composition {
    Node x, y, a;
    ZRV2_star_node *first, *second, *last, *shown;
  };
  Composition composition(bool points, bool evidence) {
    const Node a = turned(90), b = turned(150), v = turned(30);
    const Node x = points ? point(1, 1) : turned(20);
    const Node y = points ? point(-1, 1) : turned(160);
    const Node z = points ? point(0.5, -1.5) : turned(100);
    mirror(x, y, a);
    mirror(x, z, b);
    mirror(z, y, v);
    if (evidence) mirror(a, b, v);
    ready();
    return {x, y, a, star_of(x, y, a), star_of(x, z, b), star_of(z, y, v), evidence ? star_of(a, b, v) : nullptr};
  }
  // Lines U and U' mirrored about X touch the parabolas K and K' (vertices (-4, 0) and (4, 0)) at
  // their vertices, and the points H and H', mirrored about X, lie on K at U's contact and on K' at
  // U''s contact or elsewhere. Prepared, with the help points placed: {K, star of U and U', star of H
  // and H'}.
  struct TangentLines {
    Node k;
    ZRV2_star_node *lines, *points;
  };
  TangentLines mirrored_tangent_lines(bool at_contact) {
    const auto parabola = [&](double vx) {
      zrv_test::FakeGeometry* const g = app.add_point(vx, 0);
      g->type = ZRV_PARAMETRIC;
      ZRV2_g_node* const n = ZRV_add_g(h, g);
      EXPECT_NE(n, nullptr);
      return Node{g, n};
    };
    // Help points on the curves are made once the model is prepared, as the evaluation's set-up
    // makes them: a constraint between a and the curve c, its help point later put at parameter u.
    std::vector<std::function<void()>> help_points;
    const auto on = [&](int type, Node a, Node c, double u) {
      ZRV2_d_node* const d = join(type, a, c);
      help_points.push_back([this, c, d, u] {
        ZRV2_p_node* const node = ZRV_parameter_node(h, nullptr, c.node, d);
        ASSERT_NE(node, nullptr);
        ASSERT_NE(node->help_point(), nullptr);
        node->help_point()->set_parameter(u);
      });
    };
    const Node x = line(0, 0, 0, 1);
    const Node k = parabola(-4), k2 = parabola(4);
    const Node u = line(-4, 0, 1, 0), u2 = line(4, 0, 1, 0);
    const Node p = point(-4, 0), p2 = at_contact ? point(4, 0) : point(5, 1);
    on(ZRV_TANGENT, u, k, 0.0);
    on(ZRV_TANGENT, u2, k2, 0.0);
    on(ZRV_COINCIDENT, p, k, 0.0);
    on(ZRV_COINCIDENT, p2, k2, at_contact ? 0.0 : 1.0);
    mirror(u, u2, x);
    mirror(p, p2, x);
    ready();
    for (const auto& make : help_points) make();
    return {k, star_of(u, u2, x), star_of(p, p2, x)};
  }
  // The whole symmetry-chain rule, as the pass's tail runs it.
  void run_symmetry_chains() {
    root()->unknown_list.count_by_kind_all();
    zrv2_prune_axis_symmetry_chains(&root()->d_list, &root()->internal_d_list, &root()->unknown_list,
                                    h->manager->context, &root()->counts);
  }
};

TEST_F(MirrorChainPassesTest, SecondAxisOfOneMirrorLosesItsPositionPart) {
  for (const bool common_point : {true, false}) {
    SCOPED_TRACE(common_point ? "O on X, A and B" : "no common point");
    const auto [first, second] = double_axes(common_point);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    zrv2_reduce_double_axis_symmetries(first->first_spoke);
    EXPECT_EQ(first->get_state(), 3);
    EXPECT_EQ(second->get_state(), common_point ? 2 : 3);
    erase_all();
  }
}

TEST_F(MirrorChainPassesTest, MirrorChainActsOnTheFirstTripleShown) {
  for (const bool second_pair : {true, false}) {
    SCOPED_TRACE(second_pair ? "U1 and U2 about both axes" : "U1 and U2 about A only");
    const MirrorChain m = mirror_chain(second_pair);
    ASSERT_NE(m.first, nullptr);
    EXPECT_EQ(zrv2_prune_mirror_chains(m.first->first_spoke), second_pair ? 1 : 0);
    EXPECT_EQ(m.all_released(), second_pair);
    erase_all();
  }
  // Two points common to X, U1 and A: each call releases one coincidence with X, then nothing is left.
  const MirrorChain m = mirror_chain(true, 2);
  ASSERT_NE(m.first, nullptr);
  EXPECT_EQ(zrv2_prune_mirror_chains(m.first->first_spoke), 1);
  EXPECT_EQ(m.released(), 1);
  EXPECT_EQ(zrv2_prune_mirror_chains(m.first->first_spoke), 1);
  EXPECT_EQ(m.released(), 2);
  EXPECT_EQ(zrv2_prune_mirror_chains(m.first->first_spoke), 0);
}

TEST_F(MirrorChainPassesTest, CompositionOfTwoMirrorsRepeatsTheThird) {
  struct Case {
    const char* name;
    bool points;     // X, Y and Z are points (else lines)
    bool evidence;   // the star of A and B about V
    int last_after;  // the state of Z onto Y about V
    int evidence_after;
  };
  const Case cases[] = {{"lines", false, true, 2, 3},
                        {"lines without evidence", false, false, 3, -1},
                        {"points act on the evidence", true, true, 3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Composition m = composition(c.points, c.evidence);
    ASSERT_NE(m.first, nullptr);
    ASSERT_NE(m.second, nullptr);
    ASSERT_NE(m.last, nullptr);
    zrv2_reduce_symmetry_composition(m.x.node, m.y.node, m.a.node);
    EXPECT_EQ(m.first->get_state(), 3);
    EXPECT_EQ(m.second->get_state(), 3);
    EXPECT_EQ(m.last->get_state(), c.last_after);
    if (m.shown != nullptr) {
      EXPECT_EQ(m.shown->get_state(), c.evidence_after);
    }
    erase_all();
  }
}

// When both contacts are shown by mirrored points, the symmetry of U and U' repeats what the
// contacts and the points already fix and loses its position part.
TEST_F(MirrorChainPassesTest, MirroredTangentLinesShownByMirroredContactPointsLoseTheirPositionPart) {
  zrv_test::install_parabola_callbacks(app, -3.0, 3.0);
  app.register_with(h);
  for (const bool at_contact : {true, false}) {
    SCOPED_TRACE(at_contact ? "H' at the contact" : "H' elsewhere on K'");
    const TangentLines m = mirrored_tangent_lines(at_contact);
    ASSERT_NE(m.lines, nullptr);
    ASSERT_NE(m.points, nullptr);
    ASSERT_EQ(m.lines->get_state(), 3);
    zrv2_reduce_mirrored_tangent_lines(m.k.node);
    EXPECT_EQ(m.lines->get_state(), at_contact ? 2 : 3);
    EXPECT_EQ(m.points->get_state(), 3);
    erase_all();
  }
}

// The rule's later passes, run through the whole rule: the mirror chains (repeated while they act),
// the double axes, the compositions and the tangent lines of curves each make the change they make
// alone, after the direction passes have had their turn; without the evidence nothing changes.
TEST_F(MirrorChainPassesTest, WholeRuleRunsTheMirrorChainPasses) {
  zrv_test::install_parabola_callbacks(app, -3.0, 3.0);
  app.register_with(h);
  enum Pass { kMirrorChains, kMirrorChainsRepeated, kDoubleAxes, kCompositions, kTangentLines };
  struct Case {
    const char* name;
    Pass pass;
    bool evidence;
  };
  const Case cases[] = {
      {"mirror chain shown", kMirrorChains, true},
      {"mirror chain not shown", kMirrorChains, false},
      {"mirror chain shown three times: repeated", kMirrorChainsRepeated, true},
      {"double axes shown", kDoubleAxes, true},
      {"double axes not shown", kDoubleAxes, false},
      {"composition shown", kCompositions, true},
      {"composition not shown", kCompositions, false},
      {"tangent lines shown", kTangentLines, true},
      {"tangent lines not shown", kTangentLines, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::function<bool()> changed;
    switch (c.pass) {
      case kMirrorChains: {
        const MirrorChain m = mirror_chain(c.evidence);
        changed = [m] { return m.all_released(); };
        break;
      }
      case kMirrorChainsRepeated: {
        // More points on X than stars that could each release one.
        const MirrorChain m = mirror_chain(true, 3);
        changed = [m] { return m.all_released(); };
        break;
      }
      case kDoubleAxes: {
        ZRV2_star_node* const second = double_axes(c.evidence).second;
        ASSERT_NE(second, nullptr);
        changed = [second] { return second->get_state() == 2; };
        break;
      }
      case kCompositions: {
        ZRV2_star_node* const last = composition(false, c.evidence).last;
        ASSERT_NE(last, nullptr);
        changed = [last] { return last->get_state() == 2; };
        break;
      }
      case kTangentLines: {
        ZRV2_star_node* const lines = mirrored_tangent_lines(c.evidence).lines;
        ASSERT_NE(lines, nullptr);
        changed = [lines] { return lines->get_state() == 2; };
        break;
      }
    }
    EXPECT_FALSE(changed());
    run_symmetry_chains();
    EXPECT_EQ(changed(), c.evidence);
    erase_all();
  }
}

}  // namespace
