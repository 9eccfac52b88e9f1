// Helper lines of a directed distance whose end is a curve measured at a help point. A help point the
// solver may move settles where the curve is extreme along the measuring direction, so the helper
// line goes to the measured point square to that direction; a held one fixes the point of the curve,
// and the helper line, tied to the curve by a TANGENT at that point, runs along the curve's tangent
// there. The sketch is built through the ZRV_ interface; the test reads the lines the rebuild made.

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/p_node.h"
#include "prune/equal_distance_fixture.h"

namespace {

using zrv_test::EqualDistanceSketch;
using zrv_test::FakeDimension;

class DirectedDistanceHelpPointTest : public EqualDistanceSketch {
 protected:
  DirectedDistanceHelpPointTest() {
    // The curve y = 1 - u^2 over [-2, 2], highest at (0, 1).
    app.table().parametric_limits = [](double* upper, double* lower, void*) {
      *lower = -2.0;
      *upper = 2.0;
      return 1;
    };
    app.table().parametric_evaluator = [](double* p, double* d1, double* d2, void*, double u) {
      if (p != nullptr) {
        p[0] = u;
        p[1] = 1.0 - u * u;
      }
      if (d1 != nullptr) {
        d1[0] = 1.0;
        d1[1] = -2.0 * u;
      }
      if (d2 != nullptr) {
        d2[0] = 0.0;
        d2[1] = -2.0;
      }
    };
    app.enable_dimension_details();
    app.register_with(h);
  }
  static ZRV2_vector_2d point_of(ZRV2_g_node* g) {
    ZRV2_vector_2d p;
    g->geometry_object()->line_point(p, 1);
    return p;
  }
  static ZRV2_vector_2d direction_of(ZRV2_g_node* g) {
    ZRV2_vector_2d d;
    g->geometry_object()->line_direction(d, 1);
    const double n = std::hypot(d.x, d.y);
    return ZRV2_vector_2d(d.x / n, d.y / n);
  }
  // The helper line that the internal constraint to a fixed line (the direction line) holds; null
  // when there is none, or more than one.
  ZRV2_g_node* held_by_direction_line(ZRV2_g_node* h1, ZRV2_g_node* h2) {
    ZRV2_g_node* held = nullptr;
    int count = 0;
    root()->internal_d_list.for_each_flat([&](ZRV2_v_node* v) {
      ZRV2_d_node* const d = v->as_d_node();
      if (d == nullptr || d->kind != PARALLEL) return;
      ZRV2_g_node* const x = d->first_end_node();
      ZRV2_g_node* const y = d->second_end_node();
      for (auto [line, other] : {std::pair{x, y}, std::pair{y, x}}) {
        if (line == nullptr || line->fixity != kFixityFixed || (other != h1 && other != h2)) continue;
        held = other;
        ++count;
      }
    });
    return count == 1 ? held : nullptr;
  }
};

struct HelpCase {
  const char* name;
  bool held;      // the application holds the help point at u = 0.5
  double tx, ty;  // the direction helper line 1 must run along (up to sense)
};

// The distance of 2 from the fixed curve to P is measured along (0, 1), its help point on the curve at
// u = 0.5. Free, helper line 1 passes through a point of the curve square to (0, 1), and the direction
// line holds it. Held, it passes through the curve's point at u = 0.5 along the tangent there, the
// sense of the line it stands for; placed whole by its support on a fixed curve, it leaves the
// direction line to helper line 2.
TEST_F(DirectedDistanceHelpPointTest, HeldHelpPointPlacesTheHelperLineOnTheCurvesTangent) {
  const double r = 1.0 / std::sqrt(2.0);
  const HelpCase cases[] = {
      {"free", false, 1.0, 0.0},
      {"held", true, r, -r},
  };
  for (const HelpCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (ZRV2_g_node* n : all) ZRV_erase_g(h, n);
    all.clear();
    zrv_test::FakeGeometry* const curve = app.add_point(0, 0);
    curve->type = ZRV_PARAMETRIC;
    const Node k = add(curve, true);
    const Node p = point(0.3, 3);
    FakeDimension* const fd = app.add_dimension(ZRV_DISTANCE, 2.0, curve, p.owner);
    fd->directed_kind = ZRV_FIXED_DIRECTION;
    fd->direction[0] = 0.0;
    fd->direction[1] = 1.0;
    fd->has_help_point = true;
    fd->help_point[0] = 0.5;
    fd->help_point[1] = 0.75;
    ZRV2_d_node* const d = ZRV_add_d(h, fd, k.node, p.node);
    ASSERT_NE(d, nullptr);
    ZRV2_p_node* help = nullptr;
    ASSERT_EQ(zrv2_find_help_point(k.node, d, &help), 1);
    ASSERT_NE(help, nullptr);
    h->manager->handles.enter(help);  // found in place, not by an enquiry: handed out here
    help->help_point()->set_parameter(0.5);
    if (c.held) ZRV_fix_p(h, help);
    ASSERT_EQ(help->fixity != kFixityFree, c.held);

    set_up();
    ZRV2_directed_d_node* const made = d->proxy != nullptr ? d->proxy->as_directed_d_node() : nullptr;
    ASSERT_NE(made, nullptr);
    ZRV2_g_node* const h1 = made->first_end_node();
    ZRV2_g_node* const h2 = made->second_end_node();
    const ZRV2_vector_2d at = point_of(h1);
    const ZRV2_vector_2d along = direction_of(h1);
    EXPECT_NEAR(at.y, 1.0 - at.x * at.x, 1e-9);  // on the curve
    if (c.held) {
      EXPECT_NEAR(at.x, 0.5, 1e-9);
      EXPECT_NEAR(at.y, 0.75, 1e-9);
    }
    EXPECT_NEAR(along.x, c.tx, 1e-9);
    EXPECT_NEAR(along.y, c.ty, 1e-9);
    EXPECT_EQ(held_by_direction_line(h1, h2), c.held ? h2 : h1);
    zrv2_drop_cached_results(root());
  }
}

}  // namespace
