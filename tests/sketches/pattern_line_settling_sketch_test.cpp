// Lines of a circular pattern turned into place from moved starts: each instance line takes its
// place from the pattern (direction turned by its steps, same offset from the centre as the first
// line), and its point keeps its place relative to the pattern centre (its distance from the
// centre, or for a spoke through a centre the solve placed, its distance along the spoke) instead
// of sliding to wherever the turn left it.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <vector>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTolerance = 1e-9;
constexpr double kPi = 3.14159265358979323846;

struct Sketch {
  Sketch() {
    app.enable_dimension_details();
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~Sketch() { ZRV_delete_dimension_system(h); }
  Sketch(const Sketch&) = delete;
  Sketch& operator=(const Sketch&) = delete;

  ZRV2_g_node* add(FakeGeometry* g, bool fixed = false) {
    ZRV2_g_node* const node = ZRV_add_g(h, g);
    EXPECT_NE(node, nullptr) << g->name;
    if (fixed) ZRV_fix(h, node);
    nodes.push_back(node);
    return node;
  }
  void instance(FakeGeometry* a, ZRV2_g_node* na, FakeGeometry* b, ZRV2_g_node* nb, ZRV2_g_node* pattern, int m) {
    zrv_test::FakeDimension* const d = app.add_dimension(ZRV_PATTERNED, 0.0, a, b);
    d->multiplier = m;
    EXPECT_NE(ZRV_add_d3(h, d, na, nb, pattern), nullptr);
  }
  int evaluate() { return ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> nodes;
};

double distance(double x, double y, double cx, double cy) { return std::hypot(x - cx, y - cy); }

}  // namespace

// A centre (fixed, or a free point the solve puts on a fixed one), a fixed first line and two lines
// one and two steps round, started off their places (turned short of them, pushed sideways). Spokes
// pass through the centre; edges of a regular figure keep their distance from it.
TEST(PatternLineSettlingSketchTest, InstanceLinesKeepTheirPointsDistanceFromTheCentre) {
  struct Case {
    const char* name;
    double offset;  // of the first line from the centre (0: a spoke)
    double step;
    bool placed_centre;  // the centre is a free point that the solve puts on a fixed one
  };
  const Case cases[] = {
      {"spokes, 60 degrees", 0.0, kPi / 3.0, false},
      {"edges 3 from the centre, 60 degrees", 3.0, kPi / 3.0, false},
      {"edges 2 from the centre, -72 degrees", 2.0, -2.0 * kPi / 5.0, false},
      {"spokes about a placed centre", 0.0, kPi / 3.0, true},
      {"edges about a placed centre", 3.0, kPi / 3.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sketch s;
    const double cx = 1.0;
    const double cy = -2.0;
    ZRV2_g_node* nc = nullptr;
    // Where the centre starts; a placed centre starts off the fixed point it is put on.
    const double sx = c.placed_centre ? cx + 0.5 : cx;
    const double sy = c.placed_centre ? cy - 0.25 : cy;
    if (c.placed_centre) {
      FakeGeometry* const anchor = s.app.add_point(cx, cy, "anchor");
      FakeGeometry* const centre = s.app.add_point(sx, sy, "centre");
      ZRV2_g_node* const na = s.add(anchor, true);
      nc = s.add(centre);
      ASSERT_NE(ZRV_add_d(s.h, s.app.add_dimension(ZRV_COINCIDENT, 0.0, anchor, centre), na, nc), nullptr);
    } else {
      nc = s.add(s.app.add_point(cx, cy, "centre"), true);
    }
    // The first line runs along +x, `offset` below the centre, its point 5 along.
    FakeGeometry* const l0 = s.app.add_line(cx + 5.0, cy - c.offset, 1.0, 0.0, "l0");
    ZRV2_g_node* const n0 = s.add(l0, true);
    // Moved starts: short of the turn, off the right offset, points at their own distances.
    struct Start {
      double turn;
      double along;
      double side;
    };
    const Start starts[] = {{0.8 * c.step, 8.0, 0.3}, {2.2 * c.step, 6.5, -0.4}};
    std::vector<FakeGeometry*> lines;
    std::vector<ZRV2_g_node*> line_nodes;
    std::vector<double> start_distance;  // of the line's point from the centre
    std::vector<double> start_along;     // of the line's point from the centre, along the line
    for (const Start& st : starts) {
      const double ux = std::cos(st.turn);
      const double uy = std::sin(st.turn);
      // Normal (uy, -ux) points to the side the first line lies on (below the centre for turn 0).
      const double px = cx + st.along * ux + (c.offset + st.side) * uy;
      const double py = cy + st.along * uy - (c.offset + st.side) * ux;
      lines.push_back(s.app.add_line(px, py, ux, uy, "instance"));
      line_nodes.push_back(s.add(lines.back()));
      start_distance.push_back(distance(px, py, sx, sy));
      start_along.push_back((px - sx) * ux + (py - sy) * uy);
    }
    ZRV2_g_node* const pattern = ZRV_add_pattern(s.h, nullptr, nc);
    ASSERT_NE(pattern, nullptr);
    s.nodes.push_back(pattern);
    ASSERT_NE(ZRV_add_r(s.h, s.app.add_dimension(ZRV_PATTERN_VALUE, c.step, nullptr), pattern), nullptr);
    s.instance(l0, n0, lines[0], line_nodes[0], pattern, 1);
    s.instance(lines[0], line_nodes[0], lines[1], line_nodes[1], pattern, 1);

    EXPECT_EQ(s.evaluate(), ZRV_FULL_EVAL);
    EXPECT_NEAR(l0->x, cx + 5.0, kTolerance);
    EXPECT_NEAR(l0->y, cy - c.offset, kTolerance);
    for (int k = 0; k < 2; ++k) {
      SCOPED_TRACE(k + 1);
      const FakeGeometry* const l = lines[k];
      const double turn = (k + 1) * c.step;
      // Measured here: the line is the first one turned by its steps about the centre ...
      EXPECT_NEAR(l->dx, std::cos(turn), kTolerance);
      EXPECT_NEAR(l->dy, std::sin(turn), kTolerance);
      const double signed_offset = (l->x - cx) * l->dy - (l->y - cy) * l->dx;
      EXPECT_NEAR(signed_offset, c.offset, kTolerance);
      // ... and its point keeps its place relative to the centre: a spoke through a centre that the
      // solve placed keeps the point's distance along it; other lines keep the point's distance.
      if (c.placed_centre && c.offset == 0.0)
        EXPECT_NEAR((l->x - cx) * l->dx + (l->y - cy) * l->dy, start_along[k], kTolerance);
      else EXPECT_NEAR(distance(l->x, l->y, cx, cy), start_distance[k], kTolerance);
    }
  }
}
