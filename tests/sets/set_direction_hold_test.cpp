// Rigid sets placed by one point and one direction relation, solved through the ZRV_ interface from
// moved and turned starts. Such a set is placed by a translation and a rotation: the point puts it in
// place and the direction relation turns it, in every compute pass, not only in the first. Checked
// with positions and directions the test measures itself.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

double gap(const FakeGeometry* p, const FakeGeometry* q) { return std::hypot(p->x - q->x, p->y - q->y); }

// Signed distance of (x, y) from the line.
double off_line(const FakeGeometry* l, double x, double y) {
  return (l->dx * (y - l->y) - l->dy * (x - l->x)) / std::hypot(l->dx, l->dy);
}

// Sine of the angle between the line and the x axis (0 when parallel to it).
double slope_sine(const FakeGeometry* l) { return l->dy / std::hypot(l->dx, l->dy); }

class SetDirectionHoldTest : public ::testing::Test {
 protected:
  SetDirectionHoldTest() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~SetDirectionHoldTest() override { ZRV_delete_dimension_system(h); }

  ZRV2_g_node* add(FakeGeometry* g) {
    ZRV2_g_node* const n = ZRV_add_g(h, g);
    nodes.push_back(n);
    return n;
  }
  ZRV2_g_node* make_set() {
    FakeGeometry* const g = app.add_point(0, 0);
    g->type = ZRV_SET;
    return add(g);
  }
  void relate(int type, ZRV2_g_node* a, ZRV2_g_node* b, double value = 0.0) {
    EXPECT_NE(ZRV_add_d(h, app.add_dimension(type, value, nullptr, nullptr), a, b), nullptr);
  }
  int evaluate() { return ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }
  void clear() {
    for (ZRV2_g_node* g : nodes) ZRV_erase_g(h, g);
    nodes.clear();
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> nodes;
};

// A body of two corners, an edge through them and a second edge across, drawn turned and away from
// its holds: one corner is held on a fixed point (by a COINCIDENT, or by being fixed itself) and one
// edge is PARALLEL to a fixed ground line. The body ends on the point, turned so that the held edge
// runs along the ground, unchanged in itself.
TEST_F(SetDirectionHoldTest, SetHeldByAPointAndAParallelIsTurnedAndMoved) {
  struct Case {
    bool corner_fixed;     // the corner is a fixed member, else COINCIDENT to a fixed point
    bool cross_edge_held;  // the PARALLEL holds the edge across, else the edge through the corners
    double turn;
  };
  const Case cases[] = {
      {false, false, 0.7}, {false, false, 2.9}, {false, true, 0.7}, {true, false, 0.7}, {true, true, 2.2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.corner_fixed ? "fixed corner" : "corner on a fixed point") +
                 (c.cross_edge_held ? ", edge across held" : ", edge through the corners held") + ", turned " +
                 std::to_string(c.turn));
    const double ca = std::cos(c.turn), sa = std::sin(c.turn);
    // The body in its own frame: corners (0, 0) and (4, 0), edge along x through them, edge across
    // along y through (2, 1). Drawn turned and moved to (8, 5), or, with a fixed corner, about it.
    const double ox = c.corner_fixed ? 1.0 : 8.0, oy = c.corner_fixed ? 1.0 : 5.0;
    auto x_of = [&](double u, double v) { return ox + ca * u - sa * v; };
    auto y_of = [&](double u, double v) { return oy + sa * u + ca * v; };
    FakeGeometry* const a = app.add_point(x_of(0, 0), y_of(0, 0));
    FakeGeometry* const b = app.add_point(x_of(4, 0), y_of(4, 0));
    FakeGeometry* const along = app.add_line(x_of(0, 0), y_of(0, 0), ca, sa);
    FakeGeometry* const across = app.add_line(x_of(2, 1), y_of(2, 1), -sa, ca);
    ZRV2_g_node* const set = make_set();
    ZRV2_g_node* const na = add(a);
    ZRV2_g_node* const nb = add(b);
    ZRV2_g_node* const nalong = add(along);
    ZRV2_g_node* const nacross = add(across);
    for (ZRV2_g_node* m : {na, nb, nalong, nacross}) ASSERT_EQ(ZRV_move_to_set(h, m, set), 1);
    ZRV2_g_node* const ground = add(app.add_line(0, 0, 1, 0));
    ZRV_fix(h, ground);
    if (c.corner_fixed) {
      ZRV_fix(h, na);
    } else {
      ZRV2_g_node* const pin = add(app.add_point(1, 1));
      ZRV_fix(h, pin);
      relate(ZRV_COINCIDENT, na, pin);
    }
    relate(ZRV_PARALLEL, c.cross_edge_held ? nacross : nalong, ground);
    app.transforms.clear();
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    // Placed: the corner on the point, the held edge along the ground.
    EXPECT_NEAR(a->x, 1.0, 1e-7);
    EXPECT_NEAR(a->y, 1.0, 1e-7);
    EXPECT_NEAR(slope_sine(c.cross_edge_held ? across : along), 0.0, 1e-7);
    // Rigid: the corners keep their distance, both stay on the edge along, the edge across stays at
    // right angles to it, two units from the first corner and one from the edge along.
    EXPECT_NEAR(gap(a, b), 4.0, 1e-7);
    EXPECT_NEAR(off_line(along, a->x, a->y), 0.0, 1e-7);
    EXPECT_NEAR(off_line(along, b->x, b->y), 0.0, 1e-7);
    EXPECT_NEAR(along->dx * across->dx + along->dy * across->dy, 0.0, 1e-7);
    EXPECT_NEAR(std::fabs(off_line(across, a->x, a->y)), 2.0, 1e-7);
    EXPECT_NEAR(std::fabs(off_line(across, b->x, b->y)), 2.0, 1e-7);
    // Turned, not only carried: the body came in at an angle, so the solve reported it moved.
    EXPECT_FALSE(app.transforms.empty());
    clear();
  }
}

// The same body held only by the PARALLEL: nothing places it, the PARALLEL only turns it. The set is
// resolved as one body and turned by its one constraint; the turn must survive every compute pass.
TEST_F(SetDirectionHoldTest, SetHeldOnlyByAParallelIsTurned) {
  for (const double turn : {0.7, 2.9, -1.2}) {
    SCOPED_TRACE("turned " + std::to_string(turn));
    const double ca = std::cos(turn), sa = std::sin(turn);
    FakeGeometry* const a = app.add_point(8, 5);
    FakeGeometry* const b = app.add_point(8 + 4 * ca, 5 + 4 * sa);
    FakeGeometry* const along = app.add_line(8, 5, ca, sa);
    ZRV2_g_node* const set = make_set();
    ZRV2_g_node* const na = add(a);
    ZRV2_g_node* const nb = add(b);
    ZRV2_g_node* const nalong = add(along);
    for (ZRV2_g_node* m : {na, nb, nalong}) ASSERT_EQ(ZRV_move_to_set(h, m, set), 1);
    ZRV2_g_node* const ground = add(app.add_line(0, 0, 1, 0));
    ZRV_fix(h, ground);
    relate(ZRV_PARALLEL, nalong, ground);
    const int result = evaluate();
    EXPECT_TRUE(result == ZRV_FULL_EVAL || result == ZRV_PARTIALLY_INCREMENTAL_EVAL) << result;
    EXPECT_NEAR(slope_sine(along), 0.0, 1e-7);
    EXPECT_NEAR(gap(a, b), 4.0, 1e-7);
    EXPECT_NEAR(off_line(along, a->x, a->y), 0.0, 1e-7);
    EXPECT_NEAR(off_line(along, b->x, b->y), 0.0, 1e-7);
    clear();
  }
}

}  // namespace
