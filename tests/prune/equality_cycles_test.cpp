// Cycles of constraints that state one property between free geometry (lines pairwise parallel,
// circles pairwise concentric or of equal radius, points pairwise coincident, ellipses of equal
// major or minor radius): the constraint that closes the cycle is implied by the others. The
// analysis releases exactly that one as PRUNED, the balance counts the equations of the others only,
// and the sketch solves from moved starts; the test measures the geometry itself. Nothing that does
// not close a cycle is released.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "prune_fixture.h"
#include "support/fake_ellipses.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTolerance = 1e-7;

class EqualityCycleTest : public zrv_test::PruneSketch {
 protected:
  void SetUp() override {
    zrv_test::install_ellipse_callbacks(app);
    make_system();
  }
  void TearDown() override { zrv_test::ellipse_minor_radii().clear(); }

  // Geometry i of a kind, each drawn apart from the others (moved off every relation).
  FakeGeometry* draw(int type, int i) {
    switch (type) {
      case ZRV_POINT:
        return app.add_point(1.0 * i, 0.5 + 0.7 * i);
      case ZRV_LINE:
        return app.add_line(1.0 * i, 2.0 * i, std::cos(0.3 + 0.4 * i), std::sin(0.3 + 0.4 * i));
      case ZRV_CIRCLE:
        return app.add_circle(1.5 * i, 0.5 - 0.4 * i, 1.0 + 0.4 * i);
      default: {
        FakeGeometry* const e = app.add_line(5.0 * i, 0.5 * i, std::cos(0.2 * i), std::sin(0.2 * i));
        e->type = ZRV_ELLIPSE;
        e->radius = 3.0 + 0.4 * i;
        zrv_test::ellipse_minor_radii()[e] = 1.0 + 0.3 * i;
        return e;
      }
    }
  }

  // How far the relation of `kind` is from holding between a and b, measured on the geometry held.
  static double gap(int kind, const FakeGeometry* a, const FakeGeometry* b) {
    switch (kind) {
      case ZRV_PARALLEL:
        return std::fabs(a->dx * b->dy - a->dy * b->dx) / (std::hypot(a->dx, a->dy) * std::hypot(b->dx, b->dy));
      case ZRV_PERPENDICULAR:
        return std::fabs(a->dx * b->dx + a->dy * b->dy) / (std::hypot(a->dx, a->dy) * std::hypot(b->dx, b->dy));
      case ZRV_CONCENTRIC:
      case ZRV_COINCIDENT:
        return std::hypot(a->x - b->x, a->y - b->y);
      case ZRV_EQUAL_RADIUS:
      case EQUAL_MAJOR_RADIUS:
        return std::fabs(a->radius - b->radius);
      case EQUAL_MINOR_RADIUS:
        return std::fabs(zrv_test::ellipse_minor_radii()[a] - zrv_test::ellipse_minor_radii()[b]);
      default:
        return 1.0;
    }
  }

  int balance_constraints() {
    int freedoms = -1, constraints = -1, total = -1;
    EXPECT_EQ(ZRV_constraint_balance(h, &freedoms, &constraints, &total), ZRV_CONSBAL_SUCCEEDED);
    return constraints;
  }
};

struct Link {
  int kind;
  int first, second;
};

}  // namespace

// Three geometries joined pairwise: one of the three constraints is released, the two others report
// solved, every pair is measured in relation, and a fixed member stays where it was drawn.
TEST_F(EqualityCycleTest, TriangleOfOneRelationReleasesItsClosingConstraint) {
  struct Case {
    const char* name;
    int type;
    int kind;
    int equations;  // of each constraint
  };
  const Case cases[] = {
      {"lines parallel", ZRV_LINE, ZRV_PARALLEL, 1},
      {"circles concentric", ZRV_CIRCLE, ZRV_CONCENTRIC, 2},
      {"points coincident", ZRV_POINT, ZRV_COINCIDENT, 2},
      {"circles of equal radius", ZRV_CIRCLE, ZRV_EQUAL_RADIUS, 1},
      {"ellipses of equal major radius", ZRV_ELLIPSE, EQUAL_MAJOR_RADIUS, 1},
      {"ellipses of equal minor radius", ZRV_ELLIPSE, EQUAL_MINOR_RADIUS, 1},
  };
  for (const Case& c : cases) {
    for (const bool fixed_first : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (fixed_first ? ", the first fixed" : ", all free"));
      std::vector<FakeGeometry*> g;
      std::vector<ZRV2_g_node*> n;
      for (int i = 0; i < 3; ++i) {
        g.push_back(draw(c.type, i));
        n.push_back(add(g.back(), fixed_first && i == 0));
      }
      const FakeGeometry drawn_first = *g[0];
      std::vector<ZRV2_d_node*> d;
      for (int i = 0; i < 3; ++i) d.push_back(constrain(c.kind, 0.0, g[i], n[i], g[(i + 1) % 3], n[(i + 1) % 3]));

      EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
      int released = 0;
      for (ZRV2_d_node* x : d) released += observer.status(x) == PRUNED ? 1 : 0;
      EXPECT_EQ(released, 1);
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ZRV_status_d(h, d[i]), D_SOLVED) << "constraint " << i;
        EXPECT_LT(gap(c.kind, g[i], g[(i + 1) % 3]), kTolerance) << "pair " << i;
      }
      if (fixed_first) {
        EXPECT_EQ(g[0]->x, drawn_first.x);
        EXPECT_EQ(g[0]->y, drawn_first.y);
        EXPECT_EQ(g[0]->dx, drawn_first.dx);
        EXPECT_EQ(g[0]->radius, drawn_first.radius);
      }
      // Two constraints' equations count, before an evaluation as after it.
      EXPECT_EQ(balance_constraints(), 2 * c.equations);
      clear();
    }
  }
}

// Direction and location networks: a constraint is released only where it closes a cycle (and a
// cycle of n geometries pairwise joined keeps n - 1 of its constraints); chains and classes joined
// once are left whole. Every constraint then reports solved and holds when measured.
TEST_F(EqualityCycleTest, OnlyConstraintsClosingACycleAreReleased) {
  constexpr int P = ZRV_PARALLEL, Q = ZRV_PERPENDICULAR, C = ZRV_COINCIDENT, K = ZRV_CONCENTRIC;
  struct Case {
    const char* name;
    int type;
    int count;
    std::vector<Link> links;
    int released;
    int equations;  // balance after the evaluation
  };
  const Case cases[] = {
      {"three lines in a parallel chain", ZRV_LINE, 3, {{P, 0, 1}, {P, 1, 2}}, 0, 2},
      {"two parallel lines, a third perpendicular to both", ZRV_LINE, 3, {{P, 0, 1}, {Q, 1, 2}, {Q, 2, 0}}, 1, 2},
      {"two parallel pairs joined by one perpendicular", ZRV_LINE, 4, {{P, 0, 1}, {P, 2, 3}, {Q, 1, 2}}, 0, 3},
      {"four lines, every pair parallel",
       ZRV_LINE,
       4,
       {{P, 0, 1}, {P, 1, 2}, {P, 2, 3}, {P, 3, 0}, {P, 0, 2}, {P, 1, 3}},
       3,
       3},
      {"four points in a ring of coincidences", ZRV_POINT, 4, {{C, 0, 1}, {C, 1, 2}, {C, 2, 3}, {C, 3, 0}}, 1, 6},
      {"one coincidence written twice", ZRV_POINT, 2, {{C, 0, 1}, {C, 1, 0}}, 1, 2},
      {"four circles in a concentric chain", ZRV_CIRCLE, 4, {{K, 0, 1}, {K, 1, 2}, {K, 2, 3}}, 0, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<FakeGeometry*> g;
    std::vector<ZRV2_g_node*> n;
    for (int i = 0; i < c.count; ++i) {
      g.push_back(draw(c.type, i));
      n.push_back(add(g.back()));
    }
    std::vector<ZRV2_d_node*> d;
    for (const Link& l : c.links) d.push_back(constrain(l.kind, 0.0, g[l.first], n[l.first], g[l.second], n[l.second]));

    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    int released = 0;
    for (ZRV2_d_node* x : d) released += observer.status(x) == PRUNED ? 1 : 0;
    EXPECT_EQ(released, c.released);
    for (std::size_t i = 0; i < d.size(); ++i) {
      const Link& l = c.links[i];
      EXPECT_EQ(ZRV_status_d(h, d[i]), D_SOLVED) << "constraint " << i;
      EXPECT_LT(gap(l.kind, g[l.first], g[l.second]), kTolerance) << "constraint " << i;
    }
    EXPECT_EQ(balance_constraints(), c.equations);
    clear();
  }
}
