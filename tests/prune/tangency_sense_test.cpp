// The touching sense of two tangent pairs, read from the geometry. The curve is the arch of a clamped
// cubic over (0, 0), (1, 2), (3, 2), (4, 0): its top is (2, 1.5), where it bends downwards with
// curvature 12 / 4.5^2 (radius 1.6875). Geometries touch the top from above (a line, a circle outside)
// or from below (circles on the concave side, smaller or larger than the arch's own curvature circle).
// The mirror images about the x axis touch the mirrored arch in the same sense.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/objects/geometry.h"
#include "nodes/geometry_node.h"
#include "prune/symmetry_tail_fixture.h"
#include "resolve/resolve_record.h"
#include "resolve/tangency_sense.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

class TangencySenseTest : public zrv_test::SymmetrySketch {
 protected:
  // A clamped cubic over [0, 1] with control points `xy`, mirrored in y when `mirrored`.
  ZRV2_g_node* arch(bool mirrored) {
    std::vector<double> xy = {0, 0, 1, 2, 3, 2, 4, 0};
    if (mirrored)
      for (std::size_t i = 1; i < xy.size(); i += 2) xy[i] = -xy[i];
    FakeGeometry* const owner = app.add_point(0, 0, mirrored ? "arch'" : "arch");
    owner->type = ZRV_SPLINE;
    std::vector<double> knots = {0, 0, 0, 0, 1, 1, 1, 1};
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS |
             ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR;
    r.rigidity = ZRV_BS_RIGIDITY_RIGID;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
    r.degree = 3;
    r.cp_n = 4;
    r.cp_vectors = xy.data();
    r.knots = knots.data();
    int status = -1;
    ZRV2_g_node* const n = ZRV_add_spline_g(h, owner, &r, &status);
    EXPECT_NE(n, nullptr) << status;
    if (n != nullptr) nodes.push_back(n);
    return n;
  }
  // What touches the arch's top: a line (radius 0) or a circle with its centre at height cy.
  ZRV2_g_node* toucher(double radius, double cy, bool mirrored) {
    const double y = mirrored ? -cy : cy;
    if (radius == 0.0) return add(app.add_line(0, y, 1, 0));
    return add(app.add_circle(2, y, radius));
  }
  static ZRV2_resolve_record pair(ZRV2_g_node* a, ZRV2_g_node* b) {
    return ZRV2_resolve_record(a->geometry_object(), b->geometry_object(), nullptr);
  }
};

struct Toucher {
  const char* name;
  double radius;  // 0: a line
  double cy;      // height of the circle's centre (of the line for a line)
};

TEST_F(TangencySenseTest, MirroredPairsTouchAlikeAndOtherWaysOfTouchingDiffer) {
  const Toucher touchers[] = {
      {"line on top", 0.0, 1.5},
      {"circle outside", 1.0, 2.5},
      {"small circle below", 1.0, 0.5},   // bends more than the arch: lies inside it
      {"large circle below", 3.0, -1.5},  // bends less: the arch lies inside it
  };
  ZRV2_g_node* const a = arch(false);
  ZRV2_g_node* const a_image = arch(true);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a_image, nullptr);
  std::vector<ZRV2_g_node*> direct, mirrored;
  for (const Toucher& t : touchers) {
    direct.push_back(toucher(t.radius, t.cy, false));
    mirrored.push_back(toucher(t.radius, t.cy, true));
  }
  for (std::size_t i = 0; i < direct.size(); ++i) {
    for (std::size_t j = 0; j < direct.size(); ++j) {
      SCOPED_TRACE(std::string(touchers[i].name) + " against the mirror image of " + touchers[j].name);
      const ZRV2_resolve_record first = pair(a, direct[i]);
      const ZRV2_resolve_record second = pair(a_image, mirrored[j]);
      EXPECT_EQ(zrv2_same_tangency_sense(first, second), i == j);
      // The order of the two pairs does not matter, nor which geometry of both pairs comes first.
      EXPECT_EQ(zrv2_same_tangency_sense(second, first), i == j);
      EXPECT_EQ(zrv2_same_tangency_sense(pair(direct[i], a), pair(mirrored[j], a_image)), i == j);
    }
  }
}

TEST_F(TangencySenseTest, PairsThatCannotBeReadDoNotMatch) {
  ZRV2_g_node* const a = arch(false);
  ZRV2_g_node* const a_image = arch(true);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a_image, nullptr);
  ZRV2_g_node* const top = add(app.add_point(2, 1.5));
  ZRV2_g_node* const top_image = add(app.add_point(2, -1.5));
  const ZRV2_resolve_record on_points = pair(a, top);
  const ZRV2_resolve_record on_points_image = pair(a_image, top_image);
  EXPECT_FALSE(zrv2_same_tangency_sense(on_points, on_points_image));
  const ZRV2_resolve_record empty(nullptr, nullptr, nullptr);
  EXPECT_FALSE(zrv2_same_tangency_sense(empty, empty));
}

}  // namespace
