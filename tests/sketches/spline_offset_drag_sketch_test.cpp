// A drag of one control point of a flexible spline that carries an offset with a point on it: the
// spline is regenerated from its moved control point, and the help point of the point's incidence
// with the offset, which the host reads back as a parameter, must lie on the offset as it now is.
// Built through the ZRV_ functions; the test measures the spline from the control points the host
// holds and carries it along its normal itself.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/fake_curves.h"
#include "support/spline_records.h"
#include "support/zrv_sketch.h"
#include "zrv/zrv.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"

#include "spline_sketch_shape.h"

namespace {

using zrv_test::FakeDimension;
using zrv_test::FakeGeometry;

constexpr double kTolerance = 1e-6;

struct DragSketch : zrv_test::ZrvSketch {
  DragSketch() {
    zrv_test::install_offset_callbacks(app, ZRV_OFFSET_LEFT);
    app.enable_dimension_parameters();
    app.register_with(h);
  }

  // The sketch-shape cubic as a free flexible spline on six control-point nodes, all but `free_one`
  // fixed.
  FakeGeometry* spline_on_points(int free_one) {
    const zrv_sketch_spline::Cubic shape;
    for (int i = 0; i < 6; ++i) {
      points.push_back(keep(app.add_point(shape.xy[2 * i], shape.xy[2 * i + 1], "cp" + std::to_string(i)),
                            i != free_one));
      point_nodes.push_back(nodes.back());
    }
    std::vector<double> xy = shape.xy;
    std::vector<double> knots = shape.knots;
    ZRV_spline_data r = zrv_test::plain_spline_record(ZRV_BS_RIGIDITY_FLEXIBLE, 3, 6, xy.data(), knots.data());
    r.mask |= ZRV_BS_CP_G_NODES | ZRV_BS_DEPENDENCE;
    r.dependence = ZRV_BS_DEPENDENCE_CP;
    r.cp_g_nodes = point_nodes.data();
    FakeGeometry* const g = app.add_point(0, 0, "spline");
    g->type = ZRV_SPLINE;
    int status = -1;
    ZRV2_g_node* const node = ZRV_add_spline_g(h, g, &r, &status);
    EXPECT_NE(node, nullptr) << "status " << status;
    geometry.push_back(g);
    nodes.push_back(node);
    return g;
  }
  // An offset on the left of `base`, free to change its distance.
  FakeGeometry* offset_of(FakeGeometry* base, double d) {
    FakeGeometry* const g = zrv_test::add_offset_geometry(app, d);
    ZRV2_g_node* const node = ZRV_add_offset_g(h, g, node_of(base));
    EXPECT_NE(node, nullptr);
    geometry.push_back(g);
    nodes.push_back(node);
    return g;
  }
  // The spline as the host's control points now stand.
  zrv_sketch_spline::Cubic measured_spline() const {
    zrv_sketch_spline::Cubic c;
    for (int i = 0; i < 6; ++i) {
      c.xy[2 * i] = points[i]->x;
      c.xy[2 * i + 1] = points[i]->y;
    }
    return c;
  }

  std::vector<FakeGeometry*> points;
  std::vector<ZRV2_g_node*> point_nodes;
};

// The offset point at parameter t: the spline point carried by d along its right-hand normal.
void offset_point(const zrv_sketch_spline::Cubic& c, double t, double d, double out[2]) {
  const double e = 1e-6;
  const double tx = c.point(t + e, 0) - c.point(t - e, 0), ty = c.point(t + e, 1) - c.point(t - e, 1);
  const double n = std::hypot(tx, ty);
  out[0] = c.point(t, 0) + d * ty / n;
  out[1] = c.point(t, 1) - d * tx / n;
}

}  // namespace

// The offset lies 0.5 left of the spline (held there by a distance), P on the offset and on the fixed
// line x = 2.5. Dragging the free control point moves the spline, the offset and P; the parameter the
// host reads back for P's incidence with the offset must name the offset point where P now stands,
// for a drag up, down and sideways.
TEST(SplineOffsetDragSketchTest, OffsetHelpPointFollowsADraggedControlPoint) {
  struct Case {
    const char* name;
    int control_point;
    double dx, dy;
  } const cases[] = {
      {"inner point up", 2, 0.0, 0.8},
      {"inner point down and right", 2, 0.3, -0.6},
      {"next inner point up", 3, -0.2, 0.7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DragSketch k;
    FakeGeometry* const spline = k.spline_on_points(c.control_point);
    FakeGeometry* const offset = k.offset_of(spline, 0.5);
    FakeGeometry* const line = k.keep(k.app.add_line(2.5, 0.0, 0.0, 1.0), true);
    FakeGeometry* const p = k.keep(k.app.add_point(2.4, 2.9), false);
    k.constrain(ZRV_DISTANCE, 0.5, offset, spline);
    ZRV2_d_node* const on_line = k.constrain(ZRV_COINCIDENT, 0.0, p, line);
    FakeDimension* const on_offset_dimension = k.app.add_dimension(ZRV_COINCIDENT, 0.0, p, offset);
    on_offset_dimension->has_parameters = true;
    on_offset_dimension->parameters[1] = 1.0;
    ZRV2_d_node* const on_offset = ZRV_add_d(k.h, on_offset_dimension, k.node_of(p), k.node_of(offset));
    ASSERT_NE(on_offset, nullptr);
    ASSERT_NE(on_line, nullptr);
    int token = 0;
    ASSERT_NE(ZRV_parameter_node(k.h, &token, k.node_of(offset), on_offset), nullptr);
    ASSERT_EQ(k.evaluate(), ZRV_FULL_EVAL);

    const double matrix[9] = {1, 0, c.dx, 0, 1, c.dy, 0, 0, 1};
    const double* const transforms[] = {matrix};
    ZRV2_g_node* moved[] = {k.point_nodes[static_cast<std::size_t>(c.control_point)]};
    const double want_x = k.points[c.control_point]->x + c.dx, want_y = k.points[c.control_point]->y + c.dy;
    const int outcome = ZRV_move_and_evaluate(k.h, 1, moved, transforms, nullptr, nullptr, ZRV_STANDARD_SOLVE);
    EXPECT_TRUE(outcome == ZRV_M_AND_E_SOLVED || outcome == ZRV_M_AND_E_SOLVED_EXACTLY) << outcome;
    EXPECT_NEAR(k.points[c.control_point]->x, want_x, kTolerance);
    EXPECT_NEAR(k.points[c.control_point]->y, want_y, kTolerance);

    const zrv_sketch_spline::Cubic shape = k.measured_spline();
    const double d = -offset->radius;  // left of the spline
    EXPECT_NEAR(offset->radius, 0.5, kTolerance);
    EXPECT_NEAR(p->x, 2.5, kTolerance);
    EXPECT_NEAR(shape.distance_to(p->x, p->y), 0.5, kTolerance) << "P is on the moved offset";
    const double t = on_offset_dimension->parameters[1];
    double at[2];
    offset_point(shape, t, d, at);
    EXPECT_NEAR(at[0], p->x, kTolerance) << "parameter " << t;
    EXPECT_NEAR(at[1], p->y, kTolerance) << "parameter " << t;
    double help[2] = {1e300, 1e300};
    ZRV_help_point(k.h, k.node_of(offset), on_offset, help);
    EXPECT_NEAR(help[0], p->x, kTolerance);
    EXPECT_NEAR(help[1], p->y, kTolerance);
  }
}
