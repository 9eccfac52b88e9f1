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
#include <vector>

#include "geometry/dimensions/help_point.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "prune/pattern_model_fixture.h"
#include "nodes/p_node.h"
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
};

TEST_F(MirrorChainPassesTest, SecondAxisOfOneMirrorLosesItsPositionPart) {
  for (const bool common_point : {true, false}) {
    SCOPED_TRACE(common_point ? "O on X, A and B" : "no common point");
    const Node x = turned(0), a = turned(30), p = turned(60), b = turned(120);
    if (common_point) {
      const Node o = point(0, 0);
      for (Node g : {x, a, b}) join(ZRV_COINCIDENT, o, g);
    }
    mirror(x, p, a);
    mirror(x, p, b);
    prepare();
    number_classes();
    ZRV2_star_node* const first = star_of(x, p, a);
    ZRV2_star_node* const second = star_of(x, p, b);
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
    const Node x = turned(10), p = turned(50), a = turned(30), e = turned(120);
    const Node u1 = turned(70), u2 = turned(170);
    const Node w = point(0, 0);
    ZRV2_d_node* const w_on_x = join(ZRV_COINCIDENT, w, x);
    join(ZRV_COINCIDENT, w, u1);
    join(ZRV_COINCIDENT, w, a);
    mirror(x, p, a);
    mirror(x, p, e);
    mirror(u1, u2, a);
    if (second_pair) mirror(u1, u2, e);
    prepare();
    number_classes();
    ZRV2_star_node* const first = star_of(x, p, a);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(zrv2_prune_mirror_chains(first->first_spoke), second_pair ? 1 : 0);
    EXPECT_EQ(w_on_x->status == PRUNED, second_pair);
    erase_all();
  }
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
    const Node a = turned(90), b = turned(150), v = turned(30);
    const Node x = c.points ? point(1, 1) : turned(20);
    const Node y = c.points ? point(-1, 1) : turned(160);
    const Node z = c.points ? point(0.5, -1.5) : turned(100);
    mirror(x, y, a);
    mirror(x, z, b);
    mirror(z, y, v);
    if (c.evidence) mirror(a, b, v);
    prepare();
    number_classes();
    ZRV2_star_node* const first = star_of(x, y, a);
    ZRV2_star_node* const second = star_of(x, z, b);
    ZRV2_star_node* const last = star_of(z, y, v);
    ZRV2_star_node* const shown = c.evidence ? star_of(a, b, v) : nullptr;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(last, nullptr);
    zrv2_reduce_symmetry_composition(x.node, y.node, a.node);
    EXPECT_EQ(first->get_state(), 3);
    EXPECT_EQ(second->get_state(), 3);
    EXPECT_EQ(last->get_state(), c.last_after);
    if (shown != nullptr) {
      EXPECT_EQ(shown->get_state(), c.evidence_after);
    }
    erase_all();
  }
}

// Lines U and U' mirrored about X touch the parabolas K and K' (vertices (-4, 0) and (4, 0)) at
// their vertices, and the points H and H', mirrored about X, lie on K at U's contact and on K' at
// U''s contact or elsewhere. When both contacts are shown by mirrored points, the symmetry of U and
// U' repeats what the contacts and the points already fix and loses its position part.
TEST_F(MirrorChainPassesTest, MirroredTangentLinesShownByMirroredContactPointsLoseTheirPositionPart) {
  zrv_test::install_parabola_callbacks(app, -3.0, 3.0);
  app.register_with(h);
  for (const bool at_contact : {true, false}) {
    SCOPED_TRACE(at_contact ? "H' at the contact" : "H' elsewhere on K'");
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
    prepare();
    number_classes();
    for (const auto& make : help_points) make();
    ZRV2_star_node* const lines = star_of(u, u2, x);
    ZRV2_star_node* const points = star_of(p, p2, x);
    ASSERT_NE(lines, nullptr);
    ASSERT_NE(points, nullptr);
    ASSERT_EQ(lines->get_state(), 3);
    zrv2_reduce_mirrored_tangent_lines(k.node);
    EXPECT_EQ(lines->get_state(), at_contact ? 2 : 3);
    EXPECT_EQ(points->get_state(), 3);
    erase_all();
  }
}

}  // namespace
