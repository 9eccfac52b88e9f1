// The tangency met through a mirror image: the derivatives of the tangency residual of a point, a
// geometry and the mirror image of a second geometry, carried back through the reflection to the
// second geometry and to the axis, agree with central differences of the residual itself.

#include "debug/foa_sym_pair_tangent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <new>

#include "foundation/values/vector_2d.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/geometry.h"
#include "interface/dimension_system.h"
#include "nodes/geometry_node.h"
#include "numeric/derivative_context.h"
#include "numeric/singular_tangent_rows.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

class SymPairTangentTest : public ::testing::Test {
 protected:
  SymPairTangentTest() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~SymPairTangentTest() override { ZRV_delete_dimension_system(h); }

  ZRV2_geometry* point(double x, double y) { return ZRV_add_g(h, app.add_point(x, y))->geometry_object(); }
  ZRV2_geometry* line(double px, double py, double dx, double dy) {
    return ZRV_add_g(h, app.add_line(px, py, dx, dy))->geometry_object();
  }
  ZRV2_geometry* circle(double x, double y, double r) {
    return ZRV_add_g(h, app.add_circle(x, y, r))->geometry_object();
  }

  // The residual of the point, the first geometry and the image of the second about the axis.
  double residual() const {
    std::unique_ptr<ZRV2_copy_geometry> image = ZRV2_copy_geometry::construct_copy_of(*g[3]);
    image->apply_placement_transform(g[4]);
    return zrv2_singular_tangent_residual(g[0], g[2], image.get(), nullptr, nullptr);
  }
  // Central difference along one move of geometry k; `move` applies a step and answers its size in
  // the freedom's units (a turn answers the angle it really made).
  double difference(const std::function<double(double)>& move) const {
    const double step = 1e-6;
    move(step);
    const double plus = residual();
    // Two steps back: the distance between the two positions is what those steps made.
    const double span = -(move(-step) + move(-step));
    const double minus = residual();
    move(step);
    return (plus - minus) / span;
  }
  std::function<double(double)> shift(ZRV2_geometry* geometry, ZRV2_vector_2d along) const {
    return [geometry, along](double t) {
      geometry->translate(ZRV2_vector_2d(along.x * t, along.y * t), 1);
      return t;
    };
  }
  // A counter-clockwise turn about the line's own point; the angle made is measured.
  std::function<double(double)> turn(ZRV2_geometry* geometry) const {
    return [geometry](double t) {
      ZRV2_vector_2d p, before, after;
      geometry->line_point(p, 1);
      geometry->line_direction(before, 1);
      geometry->rotate_about(p, std::sin(t), std::cos(t), 1);
      geometry->line_direction(after, 1);
      return std::atan2(before.x * after.y - before.y * after.x, before.x * after.x + before.y * after.y);
    };
  }
  void check_against_differences() {
    ZRV2_derivative_context c[5];
    for (int k = 0; k < 5; ++k) {
      c[k].geometry = g[k];
      c[k].length_scale = 1.0;
    }
    ASSERT_TRUE(zrv2_sym_pair_singular_tangent_derivatives(&c[0], &c[1], &c[2], &c[3], &c[4], nullptr, nullptr));
    for (double d : c[1].derivatives) EXPECT_EQ(d, 0.0);  // the partner enters through the mirror rows only
    const double tolerance = 1e-5;
    EXPECT_NEAR(c[0].derivatives[0], difference(shift(g[0], ZRV2_vector_2d(1, 0))), tolerance);
    EXPECT_NEAR(c[0].derivatives[1], difference(shift(g[0], ZRV2_vector_2d(0, 1))), tolerance);
    for (int k : {2, 3}) {
      SCOPED_TRACE(k);
      if (g[k]->kind() == LINE) {
        EXPECT_NEAR(c[k].derivatives[1], difference(turn(g[k])), tolerance);
      } else {
        EXPECT_NEAR(c[k].derivatives[0], difference(shift(g[k], ZRV2_vector_2d(1, 0))), tolerance);
        EXPECT_NEAR(c[k].derivatives[1], difference(shift(g[k], ZRV2_vector_2d(0, 1))), tolerance);
      }
    }
    ZRV2_vector_2d u;
    g[4]->line_direction(u, 1);
    const double n = std::hypot(u.x, u.y);
    EXPECT_NEAR(c[4].derivatives[0], difference(shift(g[4], ZRV2_vector_2d(u.y / n, -u.x / n))), tolerance);
    EXPECT_NEAR(c[4].derivatives[1], difference(turn(g[4])), tolerance);
    // Something depends on the axis: the row is not empty there.
    EXPECT_GT(std::fabs(c[4].derivatives[0]) + std::fabs(c[4].derivatives[1]), 1e-6);
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  ZRV2_geometry* g[5] = {};  // the point, its partner, the first geometry, the second, the axis
};

}  // namespace

TEST_F(SymPairTangentTest, TwoCirclesAboutATiltedAxis) {
  g[0] = point(2.9, 0.4);
  g[1] = point(-2.7, 0.5);
  g[2] = circle(2.0, 0.1, 1.0);
  g[3] = circle(-4.4, 0.6, 1.5);
  g[4] = line(0.1, 0.2, 0.2, 1.0);
  check_against_differences();
}

TEST_F(SymPairTangentTest, LineAndMirroredCircle) {
  g[0] = point(1.0, 1.1);
  g[1] = point(-1.0, 1.0);
  g[2] = line(0.0, 1.0, 1.0, 0.3);
  g[3] = circle(-1.2, 2.3, 1.2);
  g[4] = line(0.0, 0.0, 0.1, 1.0);
  check_against_differences();
}

TEST_F(SymPairTangentTest, CircleAndMirroredLine) {
  g[0] = point(1.9, 1.2);
  g[1] = point(-1.8, 1.1);
  g[2] = circle(2.2, 2.1, 1.0);
  g[3] = line(-1.0, 1.0, 1.0, -0.4);
  g[4] = line(0.05, 0.0, 0.05, 1.0);
  check_against_differences();
}

TEST_F(SymPairTangentTest, PairsWithoutAFormAnswerFalse) {
  g[0] = point(0, 0);
  g[1] = point(1, 0);
  g[2] = line(0, 0, 1, 0);
  g[3] = line(0, 1, 1, 0);
  g[4] = line(0, 0, 0, 1);
  ZRV2_derivative_context c[5];
  for (int k = 0; k < 5; ++k) c[k].geometry = g[k];
  EXPECT_FALSE(zrv2_sym_pair_singular_tangent_derivatives(&c[0], &c[1], &c[2], &c[3], &c[4], nullptr, nullptr));
  EXPECT_FALSE(zrv2_sym_pair_singular_tangent_derivatives(nullptr, &c[1], &c[2], &c[3], &c[4], nullptr, nullptr));
  for (const ZRV2_derivative_context& k : c)
    for (double d : k.derivatives) EXPECT_EQ(d, 0.0);
}
