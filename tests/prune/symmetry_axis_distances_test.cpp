// Mirrored distances of a point star, on sketches built through the ZRV_ interface and solved from
// moved starts. A and B mirror each other about the fixed axis Y (x = 0); A keeps given distances
// from Y and from the fixed line X (y = 0). A distance of the same value from B to the image of A's
// far geometry adds nothing and is released at the symmetry tail rule; the sketch then solves, and
// the test measures the positions itself. Distances that differ in value, or that end at a geometry
// which is not the image, are kept.

#include <gtest/gtest.h>

#include <cmath>

#include "prune/symmetry_tail_fixture.h"

namespace {

using zrv_test::FakeGeometry;

struct G {
  FakeGeometry* g;
  ZRV2_g_node* n;
};

class MirroredAxisDistances : public zrv_test::SymmetrySketch {
 protected:
  G point(double x, double y, bool fixed = false) {
    FakeGeometry* const g = app.add_point(x, y);
    return {g, add(g, fixed)};
  }
  G line(double x, double y, double dx, double dy) {
    FakeGeometry* const g = app.add_line(x, y, dx, dy);
    return {g, add(g, true)};
  }
  ZRV2_d_node* distance(G a, G b, double value) { return constrain(ZRV_DISTANCE, value, a.g, a.n, b.g, b.n); }
  // The figure: axes, A (drawn near (-15, 10)) and its mirror image B (drawn off its place).
  void build() {
    x = line(0, 0, 1, 0);
    y = line(0, 0, 0, 1);
    a = point(-14.6, 10.4);
    b = point(15.5, 9.7);
    mirror(a.g, a.n, b.g, b.n, y.n);
  }
  int released_at_tail() const {
    int n = 0;
    for (const auto& [d, at] : watcher.released_at) n += at == tail(28) ? 1 : 0;
    return n;
  }
  void expect_pair_at(double px, double py) {
    EXPECT_NEAR(a.g->x, px, 1e-7);
    EXPECT_NEAR(a.g->y, py, 1e-7);
    EXPECT_NEAR(b.g->x, -px, 1e-7);
    EXPECT_NEAR(b.g->y, py, 1e-7);
  }
  G x{}, y{}, a{}, b{};
};

// B's distance from the axis repeats A's when the values agree; with another value the two are in
// conflict, nothing is released and the sketch is not reported solved.
TEST_F(MirroredAxisDistances, PartnerDistanceFromTheAxisIsReleasedOnlyAtTheSameValue) {
  struct Case {
    double b_value;
    bool implied;
  };
  for (const Case c : {Case{15.0, true}, Case{16.0, false}}) {
    SCOPED_TRACE(c.b_value);
    build();
    ZRV2_d_node* const a_y = distance(a, y, 15.0);
    ZRV2_d_node* const b_y = distance(b, y, c.b_value);
    ZRV2_d_node* const a_x = distance(a, x, 10.0);
    evaluate();
    EXPECT_EQ(watcher.released_at_position(b_y), c.implied ? tail(28) : -1);
    EXPECT_EQ(released_at_tail(), c.implied ? 1 : 0);
    EXPECT_FALSE(watcher.released(a_y));
    EXPECT_FALSE(watcher.released(a_x));
    if (c.implied) {
      for (ZRV2_d_node* d : {a_y, b_y, a_x}) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
      expect_pair_at(-15.0, 10.0);
    } else {
      EXPECT_NE(ZRV_status_d(h, b_y), D_SOLVED);
    }
    clear();
    watcher = zrv_test::StarWatcher();
  }
}

// Far geometries off the axis: F (fixed, on X) and its mirror image F' about Y, and a point O on the
// axis, its own image. B's distances to F' and to O repeat A's to F and to O and go; B's distance to
// F itself is no image of A's and stays, although at the drawn positions it has the same value.
TEST_F(MirroredAxisDistances, DistancesToImagesOfTheFarGeometryAreReleased) {
  build();
  const G f = point(-20, 0, true);
  const G f2 = point(19.3, 0.6);
  const G o = point(0.4, 17.5);
  mirror(f.g, f.n, f2.g, f2.n, y.n);
  constrain(ZRV_COINCIDENT, 0.0, o.g, o.n, y.g, y.n);
  const double af = std::hypot(5.0, 10.0);
  ZRV2_d_node* const a_f = distance(a, f, af);
  ZRV2_d_node* const b_f2 = distance(b, f2, af);
  ZRV2_d_node* const a_o = distance(a, o, 17.0);
  ZRV2_d_node* const b_o = distance(b, o, 17.0);
  ZRV2_d_node* const a_x = distance(a, x, 10.0);
  evaluate();
  EXPECT_EQ(watcher.released_at_position(b_f2), tail(28));
  EXPECT_EQ(watcher.released_at_position(b_o), tail(28));
  EXPECT_EQ(released_at_tail(), 2);
  for (ZRV2_d_node* d : {a_f, a_o, a_x}) EXPECT_FALSE(watcher.released(d));
  for (ZRV2_d_node* d : {a_f, b_f2, a_o, b_o, a_x}) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
  expect_pair_at(-15.0, 10.0);
  EXPECT_NEAR(f2.g->x, 20.0, 1e-7);
  EXPECT_NEAR(std::hypot(o.g->x - a.g->x, o.g->y - a.g->y), 17.0, 1e-7);
  EXPECT_NEAR(o.g->x, 0.0, 1e-7);
  clear();
  watcher = zrv_test::StarWatcher();

  // A second distance from B to F, not F': no mirror image of a given distance.
  build();
  const G g = point(-20, 0, true);
  const G g2 = point(19.3, 0.6);
  mirror(g.g, g.n, g2.g, g2.n, y.n);
  distance(a, g, af);
  ZRV2_d_node* const b_g = distance(b, g, std::hypot(35.0, 10.0));
  distance(a, x, 10.0);
  evaluate();
  EXPECT_FALSE(watcher.released(b_g));
  EXPECT_EQ(released_at_tail(), 0);
}

}  // namespace
