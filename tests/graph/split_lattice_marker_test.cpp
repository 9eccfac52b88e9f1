// A one-point split marker at a reference line of a two-dimensional pattern: the piece hanging on the
// line's copy turns about the lattice's pivot (the source of the pattern's relations) and is then
// shifted by the line points' difference, so the copy lands on its original, point for point.

#include <gtest/gtest.h>

#include <cmath>
#include <new>

#include "evaluate/dimension_system.h"
#include "foundation/values/transform_2d.h"
#include "geometry/objects/geometry.h"
#include "graph/split_graph.h"
#include "graph/split_markers.h"
#include "interface/solve_state.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "sets/patt2d_queries.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr double kTolerance = 1e-9;
constexpr double kPi = 3.14159265358979323846;

// Lines l1 and l2 crossing at the source s of a lattice with instances one step along each line,
// prepared as an evaluation prepares them (the pattern's links to its references, the relations'
// stars), with a split copy of l1 and a one-point marker at it.
class LatticeLineMarkerTest : public ::testing::Test {
 protected:
  LatticeLineMarkerTest() {
    app.enable_dimension_details();
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
    l1_g = app.add_line(2.0, 6.0, 1.0, 0.0);
    l2_g = app.add_line(2.0, 6.0, 0.0, 1.0);
    l1 = ZRV_add_g(h, l1_g);
    l2 = ZRV_add_g(h, l2_g);
    source_g = app.add_point(2.0, 6.0);
    source = ZRV_add_g(h, source_g);
    first_g = app.add_point(5.0, 6.0);
    first = ZRV_add_g(h, first_g);
    second_g = app.add_point(2.0, 8.0);
    second = ZRV_add_g(h, second_g);
    pattern = ZRV_add_pattern_2d(h, nullptr, l1, l2);
    relate(first, first_g, 1, 0);
    relate(second, second_g, 0, 1);
    pattern->reset_for_evaluation(0);
    for (ZRV2_d_node* r : relations) r->prepare_for_resolution();
    copy = zrv2_create_split_copy(l1, &radii, &copies);
    marker = new ZRV2_one_point_marker(copy, &markers, 0, nullptr);
  }
  ~LatticeLineMarkerTest() override {
    marker->discard();
    ZRV_delete_dimension_system(h);
  }

  void relate(ZRV2_g_node* instance, zrv_test::FakeGeometry* instance_g, int m, int n) {
    zrv_test::FakeDimension* const d = app.add_dimension(ZRV_PATTERNED_2D, 0.0, source_g, instance_g);
    d->multiplier2[0] = m;
    d->multiplier2[1] = n;
    ZRV2_d_node* const r = ZRV_add_d3(h, d, source, instance, pattern);
    ASSERT_NE(r, nullptr);
    relations[relation_count++] = r;
  }

  static ZRV2_vector_2d line_point(ZRV2_g_node* g) {
    ZRV2_vector_2d p;
    g->geometry_object()->line_point(p, 1);
    return p;
  }
  static ZRV2_vector_2d direction(ZRV2_g_node* g) {
    ZRV2_vector_2d d;
    g->geometry_object()->reference_direction(d, 1);
    return d;
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  zrv_test::FakeGeometry* l1_g = nullptr;
  zrv_test::FakeGeometry* l2_g = nullptr;
  zrv_test::FakeGeometry *source_g = nullptr, *first_g = nullptr, *second_g = nullptr;
  ZRV2_g_node *l1 = nullptr, *l2 = nullptr, *source = nullptr, *first = nullptr, *second = nullptr;
  ZRV2_g_node* pattern = nullptr;
  ZRV2_d_node* relations[2] = {nullptr, nullptr};
  int relation_count = 0;
  ZRV2_node_list radii, copies, markers;
  ZRV2_g_node* copy = nullptr;
  ZRV2_one_point_marker* marker = nullptr;
};

// Both reference lines lead to the pattern, whose pivot is the relations' source; other geometry
// and a missing node lead nowhere.
TEST_F(LatticeLineMarkerTest, ReferenceLinesLeadToThePatternAndItsPivot) {
  EXPECT_EQ(zrv2_patt2d_of_lattice_line(l1), pattern);
  EXPECT_EQ(zrv2_patt2d_of_lattice_line(l2), pattern);
  EXPECT_EQ(zrv2_patt2d_of_lattice_line(source), nullptr);
  EXPECT_EQ(zrv2_patt2d_of_lattice_line(nullptr), nullptr);
  EXPECT_EQ(zrv2_patt2d_pivot(pattern), source);
  EXPECT_EQ(zrv2_patt2d_pivot(l1), nullptr);
  EXPECT_EQ(zrv2_patt2d_pivot(nullptr), nullptr);
}

// The copy, placed by its piece turned and moved (or only moved across itself, where the turn is
// the identity and a parallel copy would pass the fit test while off its line), lands on the
// original: same line point, same direction. The transform handed out is the turn about the pivot
// followed by the shift, so it carries the copy's old line point onto the original's.
TEST_F(LatticeLineMarkerTest, CopyLandsOnItsOriginalByTheTurnAboutThePivotAndTheShift) {
  struct Case {
    const char* name;
    double angle;   // the copy's turn away from its original
    double dx, dy;  // then its shift
  };
  ZRV2_solve_state* const state = copy->solve_state();
  ASSERT_NE(state, nullptr);
  for (const Case& c : {Case{"turned and moved", 25.0 * kPi / 180.0, 0.7, -1.3},
                        Case{"moved across only", 0.0, 0.0, 0.8}, Case{"turned about its own point", -1.1, 0.0, 0.0}}) {
    SCOPED_TRACE(c.name);
    ZRV2_scoped_phase phase(1, state, 1);
    copy->reset_transforms();
    ZRV2_transform_2d away;
    away.rotate_about(line_point(copy), std::sin(c.angle), std::cos(c.angle), 1e-12, 1e-12, 1e-12);
    away.translate(ZRV2_vector_2d(c.dx, c.dy));
    copy->accumulate_transform(away);
    const ZRV2_vector_2d before = line_point(copy);
    ASSERT_GT(std::hypot(before.x - 2.0, before.y - 6.0) + std::fabs(c.angle), 0.1);

    ZRV2_transform_2d out;
    EXPECT_EQ(marker->place_piece(0, 0, &out), 1);
    const ZRV2_vector_2d p = line_point(copy), q = line_point(l1);
    EXPECT_NEAR(p.x, q.x, kTolerance);
    EXPECT_NEAR(p.y, q.y, kTolerance);
    const ZRV2_vector_2d d = direction(copy), e = direction(l1);
    EXPECT_NEAR(d.x, e.x, kTolerance);
    EXPECT_NEAR(d.y, e.y, kTolerance);
    ZRV2_vector_2d carried = before;
    out.apply_to_point(carried, 1e-12);
    EXPECT_NEAR(carried.x, q.x, kTolerance);
    EXPECT_NEAR(carried.y, q.y, kTolerance);
    EXPECT_NEAR(out.rotation_angle(1e-12), -c.angle, kTolerance);
  }
}

}  // namespace
