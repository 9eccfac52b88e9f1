// A free ring of equal chords on a circle with a radius dimension, solved through the ZRV_ interface:
// the whole ring is fixed up to its size, and the radius sets the size. The ring stalls node-by-node
// resolution, and closed form cannot place it even with the radius set aside, so it must come out of
// the numerical fallback at the dimensioned size. Drawn as a regular ring of another size (consistent
// in everything but the radius) and drawn moved; checked with distances the test measures itself.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_backdoor.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

class FreeRingTest : public ::testing::Test {
 protected:
  FreeRingTest() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~FreeRingTest() override { ZRV_delete_dimension_system(h); }

  void build(int n, double drawn_radius, double moved, double radius) {
    const double pi = std::acos(-1.0);
    circle = app.add_circle(3, 4, drawn_radius);
    nodes = {ZRV_add_g(h, circle)};
    for (int i = 0; i < n; ++i) {
      const double a = 2.0 * pi * i / n;
      corners.push_back(app.add_point(3 + drawn_radius * std::cos(a) + moved * std::sin(1.7 * i + 0.4),
                                      4 + drawn_radius * std::sin(a) + moved * std::cos(2.3 * i + 1.1)));
      nodes.push_back(ZRV_add_g(h, corners.back()));
    }
    ASSERT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, radius, circle), nodes[0]), nullptr);
    for (int i = 0; i < n; ++i)
      ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, corners[i], circle), nodes[1 + i], nodes[0]), nullptr);
    for (int i = 0; i + 1 < n; ++i)
      ASSERT_NE(ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, corners[i], corners[i + 1]), nodes[1 + i],
                           nodes[2 + i], nodes[2 + i], nodes[1 + (i + 2) % n]),
                nullptr);
  }

  void expect_regular(double radius) const {
    const int n = static_cast<int>(corners.size());
    const double pi = std::acos(-1.0);
    EXPECT_NEAR(circle->radius, radius, 1e-7);
    for (int i = 0; i < n; ++i) {
      const FakeGeometry* const p = corners[i];
      const FakeGeometry* const q = corners[(i + 1) % n];
      EXPECT_NEAR(std::hypot(p->x - circle->x, p->y - circle->y), radius, 1e-7) << "corner " << i;
      EXPECT_NEAR(std::hypot(p->x - q->x, p->y - q->y), 2.0 * radius * std::sin(pi / n), 1e-7) << "chord " << i;
    }
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  FakeGeometry* circle = nullptr;
  std::vector<FakeGeometry*> corners;
  std::vector<ZRV2_g_node*> nodes;
};

// Setting the radius aside as a scalable set's size leaves nothing that places the ring: the drawn
// ring then satisfies every other constraint, and the radius must not be reported met at the drawn
// size.
TEST_F(FreeRingTest, RingTakesTheDimensionedRadius) {
  struct Case {
    double drawn_radius, moved;
  };
  for (const Case c : {Case{15.0, 0.0}, Case{15.0, 0.8}, Case{26.0, 0.0}}) {
    SCOPED_TRACE("drawn at radius " + std::to_string(c.drawn_radius) + ", moved by " + std::to_string(c.moved));
    build(5, c.drawn_radius, c.moved, 20.0);
    EXPECT_EQ(ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
    expect_regular(20.0);
    for (ZRV2_g_node* g : nodes) ZRV_erase_g(h, g);
    nodes.clear();
    corners.clear();
  }
}

}  // namespace
