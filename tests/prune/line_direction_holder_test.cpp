// The line-direction holder of the over-definition pass: which records the pass settles from fixed
// geometry, identity, PARALLEL, PERPENDICULAR and COINCIDENT constraints, where their copies lie,
// and the growth of its record map. Models are built through the ZRV_ interface and the pass is run
// on the root system.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/line_direction_holder.h"
#include "evaluate/over_definition_pass.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/geometry_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;

// Hears every rule of the pass and changes no answer.
struct ListeningObserver : ZRV2_prune_observer {
  int rule_ran(int, int answer) override { return answer; }
};

// The pass fills the holder for its line identity rules, which read it only about two lines through
// one point; with fewer lines it passes the rule over unless an observer hears its answer. The
// fixture listens, so that the records the rule makes are there to be looked at in every model.
class LineDirectionHolderTest : public ::testing::Test {
 protected:
  LineDirectionHolderTest() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
    root()->prune_observer = &listener;
  }
  ~LineDirectionHolderTest() override {
    root()->prune_observer = nullptr;
    ZRV_delete_dimension_system(h);
  }

  ZRV2_idimension_system* root() const { return h->manager->root_system; }

  void join(int kind, ZRV2_g_node* a, zrv_test::FakeGeometry* ga, ZRV2_g_node* b, zrv_test::FakeGeometry* gb) {
    ASSERT_NE(ZRV_add_d(h, app.add_dimension(kind, 0.0, ga, gb), a, b), nullptr);
  }

  const zrv2_line_direction_record* run_and_find(ZRV2_g_node* n) {
    root()->prune_overconstrained(0);
    return zrv2_line_direction_record_of(root(), n);
  }
  static V direction_of(const zrv2_line_direction_record* r) {
    V d;
    r->copy->line_direction(d, 1);
    return d;
  }
  // Distance from the point to the record's copy line.
  static double off_line(const zrv2_line_direction_record* r, V p) {
    V q, d;
    r->copy->line_point(q, 1);
    r->copy->line_direction(d, 1);
    const double n = std::hypot(d.x, d.y);
    return std::fabs((p.x - q.x) * d.y - (p.y - q.y) * d.x) / n;
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  ListeningObserver listener;
};

double cross(V a, V b) { return a.x * b.y - a.y * b.x; }
double dot(V a, V b) { return a.x * b.x + a.y * b.y; }

}  // namespace

// A free line PARALLEL to a fixed line gets a copy parallel to it, a free line PERPENDICULAR to it
// a copy turned perpendicular; neither is located, so neither record is settled.
TEST_F(LineDirectionHolderTest, DirectionsSpreadOverParallelAndPerpendicular) {
  zrv_test::FakeGeometry* const gf = app.add_line(0, 0, 1, 0);
  zrv_test::FakeGeometry* const gl = app.add_line(0, 5, std::cos(0.3), std::sin(0.3));
  zrv_test::FakeGeometry* const gm = app.add_line(2, 0, std::cos(1.2), std::sin(1.2));
  ZRV2_g_node* const f = ZRV_add_g(h, gf);
  ZRV2_g_node* const l = ZRV_add_g(h, gl);
  ZRV2_g_node* const m = ZRV_add_g(h, gm);
  ZRV_fix(h, f);
  join(ZRV_PARALLEL, f, gf, l, gl);
  join(ZRV_PERPENDICULAR, f, gf, m, gm);

  const zrv2_line_direction_record* const rl = run_and_find(l);
  const zrv2_line_direction_record* const rm = zrv2_line_direction_record_of(root(), m);
  const zrv2_line_direction_record* const rf = zrv2_line_direction_record_of(root(), f);
  ASSERT_NE(rl, nullptr);
  ASSERT_NE(rm, nullptr);
  ASSERT_NE(rf, nullptr);
  EXPECT_EQ(zrv2_line_direction_record_settled(rf), 1);
  EXPECT_EQ(rl->aligned, 1);
  EXPECT_EQ(rl->located, 0);
  EXPECT_EQ(zrv2_line_direction_record_settled(rl), 0);
  EXPECT_NEAR(cross(direction_of(rl), V(1, 0)), 0.0, 1e-12);
  EXPECT_EQ(rm->aligned, 1);
  EXPECT_NEAR(dot(direction_of(rm), V(1, 0)), 0.0, 1e-12);
  // The model's own lines did not move.
  EXPECT_NEAR(gl->dy, std::sin(0.3), 1e-15);
  EXPECT_NEAR(gm->dy, std::sin(1.2), 1e-15);
}

// A fixed point on a free line whose direction is settled places the line through the point.
TEST_F(LineDirectionHolderTest, FixedPointLocatesALineOfKnownDirection) {
  zrv_test::FakeGeometry* const gf = app.add_line(0, 0, 1, 0);
  zrv_test::FakeGeometry* const gl = app.add_line(0, 5, std::cos(0.3), std::sin(0.3));
  zrv_test::FakeGeometry* const gp = app.add_point(2, 3);
  ZRV2_g_node* const f = ZRV_add_g(h, gf);
  ZRV2_g_node* const l = ZRV_add_g(h, gl);
  ZRV2_g_node* const p = ZRV_add_g(h, gp);
  ZRV_fix(h, f);
  ZRV_fix(h, p);
  join(ZRV_PARALLEL, f, gf, l, gl);
  join(ZRV_COINCIDENT, p, gp, l, gl);

  const zrv2_line_direction_record* const rl = run_and_find(l);
  ASSERT_NE(rl, nullptr);
  EXPECT_EQ(zrv2_line_direction_record_settled(rl), 1);
  EXPECT_NEAR(off_line(rl, V(2, 3)), 0.0, 1e-12);
  EXPECT_NEAR(cross(direction_of(rl), V(1, 0)), 0.0, 1e-12);
}

// Two fixed points on a free line settle it through both; two points closer than the linear
// resolution leave it unsettled.
TEST_F(LineDirectionHolderTest, TwoFixedPointsSettleALineOnlyWhenApart) {
  struct Case {
    double x2, y2;
    bool settled;
  };
  const Case cases[] = {{4.0, 5.0, true}, {1.0, 1.0 + 1e-9, false}};
  for (const Case& c : cases) {
    zrv_test::FakeGeometry* const gl = app.add_line(0, 0, 1, 0);
    zrv_test::FakeGeometry* const g1 = app.add_point(1, 1);
    zrv_test::FakeGeometry* const g2 = app.add_point(c.x2, c.y2);
    ZRV2_g_node* const l = ZRV_add_g(h, gl);
    ZRV2_g_node* const q1 = ZRV_add_g(h, g1);
    ZRV2_g_node* const q2 = ZRV_add_g(h, g2);
    ZRV_fix(h, q1);
    ZRV_fix(h, q2);
    join(ZRV_COINCIDENT, q1, g1, l, gl);
    join(ZRV_COINCIDENT, q2, g2, l, gl);

    const zrv2_line_direction_record* const rl = run_and_find(l);
    EXPECT_EQ(zrv2_line_direction_record_settled(rl), c.settled ? 1 : 0) << c.x2;
    if (c.settled) {
      EXPECT_NEAR(off_line(rl, V(1, 1)), 0.0, 1e-12);
      EXPECT_NEAR(off_line(rl, V(c.x2, c.y2)), 0.0, 1e-12);
    }
    ZRV_erase_g(h, l);
    ZRV_erase_g(h, q1);
    ZRV_erase_g(h, q2);
  }
}

// Two points made identical, one of them fixed: the free one's record is settled at the fixed
// point's position.
TEST_F(LineDirectionHolderTest, IdentityCarriesAFixedPosition) {
  zrv_test::FakeGeometry* const ga = app.add_point(7, 8);
  zrv_test::FakeGeometry* const gb = app.add_point(0, 0);
  ZRV2_g_node* const a = ZRV_add_g(h, ga);
  ZRV2_g_node* const b = ZRV_add_g(h, gb);
  ZRV_fix(h, a);
  join(ZRV_COINCIDENT, a, ga, b, gb);

  const zrv2_line_direction_record* const rb = run_and_find(b);
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(zrv2_line_direction_record_settled(rb), 1);
  V p;
  rb->copy->point_position(p, 1);
  EXPECT_NEAR(p.x, 7.0, 1e-12);
  EXPECT_NEAR(p.y, 8.0, 1e-12);
  EXPECT_EQ(gb->x, 0.0);
}

// Every run of the pass starts from an empty holder: a geometry erased between two runs has no
// record in the second.
TEST_F(LineDirectionHolderTest, EachRunStartsWithAnEmptyHolder) {
  zrv_test::FakeGeometry* const ga = app.add_point(1, 2);
  zrv_test::FakeGeometry* const gb = app.add_point(3, 4);
  ZRV2_g_node* const a = ZRV_add_g(h, ga);
  ZRV2_g_node* const b = ZRV_add_g(h, gb);
  ZRV_fix(h, a);
  ZRV_fix(h, b);
  root()->prune_overconstrained(0);
  ASSERT_NE(zrv2_line_direction_record_of(root(), b), nullptr);
  const std::size_t before = root()->line_direction_holder->record_count();
  ZRV_erase_g(h, b);
  root()->prune_overconstrained(0);
  EXPECT_EQ(root()->line_direction_holder->record_count(), before - 1);
  EXPECT_NE(zrv2_line_direction_record_of(root(), a), nullptr);
}

// Unheard, the rule runs only where its records can be read: a fixed point on one line leaves the
// holder empty, a second line through the point brings the records back.
TEST_F(LineDirectionHolderTest, UnheardPassFillsTheHolderOnlyForTwoLines) {
  root()->prune_observer = nullptr;
  zrv_test::FakeGeometry* const gp = app.add_point(2, 3);
  zrv_test::FakeGeometry* const gl = app.add_line(0, 3, 1, 0);
  ZRV2_g_node* const p = ZRV_add_g(h, gp);
  ZRV2_g_node* const l = ZRV_add_g(h, gl);
  ZRV_fix(h, p);
  join(ZRV_COINCIDENT, p, gp, l, gl);
  EXPECT_EQ(run_and_find(p), nullptr);
  EXPECT_EQ(root()->line_direction_holder->record_count(), 0u);

  zrv_test::FakeGeometry* const gm = app.add_line(2, 0, 0, 1);
  ZRV2_g_node* const m = ZRV_add_g(h, gm);
  join(ZRV_COINCIDENT, p, gp, m, gm);
  const zrv2_line_direction_record* const rp = run_and_find(p);
  ASSERT_NE(rp, nullptr);
  EXPECT_EQ(zrv2_line_direction_record_settled(rp), 1);
}

// The record map keeps 23 buckets for 23 records and rehashes to 53 at the 24th; every record is
// still found afterwards.
TEST_F(LineDirectionHolderTest, RecordMapGrowsFrom23To53Buckets) {
  std::vector<ZRV2_g_node*> points;
  for (int i = 0; i < 24; ++i) points.push_back(ZRV_add_g(h, app.add_point(i, 0)));
  ZRV2_line_direction_holder holder(nullptr, root()->context());
  EXPECT_EQ(holder.find(points[0]), nullptr);
  for (int i = 0; i < 23; ++i) holder.find_or_create(points[i]);
  EXPECT_EQ(holder.bucket_count(), 23);
  EXPECT_EQ(holder.find_or_create(points[0]), holder.find(points[0]));
  EXPECT_EQ(holder.record_count(), 23u);
  holder.find_or_create(points[23]);
  EXPECT_EQ(holder.bucket_count(), 53);
  for (int i = 0; i < 24; ++i) {
    ASSERT_NE(holder.find(points[i]), nullptr) << i;
    EXPECT_EQ(holder.find(points[i])->node, points[i]);
    EXPECT_EQ(holder.record_at(static_cast<std::size_t>(i))->node, points[i]);
  }
  zrv2_line_direction_holder_clear(&holder);
  EXPECT_EQ(holder.record_count(), 0u);
  EXPECT_EQ(zrv2_line_direction_holder_find(&holder, points[0]), nullptr);
  EXPECT_EQ(zrv2_line_direction_holder_find(nullptr, points[0]), nullptr);
}

// A record update settles each flag once: a second identical update reports no change, and an
// update with no source changes nothing.
TEST_F(LineDirectionHolderTest, UpdateReportsOnlyRealChanges) {
  ZRV2_g_node* const l = ZRV_add_g(h, app.add_line(0, 0, 1, 0));
  ZRV2_g_node* const f = ZRV_add_g(h, app.add_line(0, 3, 0, 1));
  ZRV2_line_direction_holder holder(nullptr, root()->context());
  EXPECT_EQ(zrv2_line_direction_update(&holder, l, nullptr, 1, 1, 0), 0);
  EXPECT_EQ(zrv2_line_direction_update(&holder, l, f->geometry_object(), 0, 1, 1), 1);
  EXPECT_EQ(zrv2_line_direction_update(&holder, l, f->geometry_object(), 0, 1, 1), 0);
  const zrv2_line_direction_record* const r = holder.find(l);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->aligned, 1);
  EXPECT_EQ(r->located, 0);
  EXPECT_NEAR(dot(direction_of(r), V(0, 1)), 0.0, 1e-12);
  EXPECT_EQ(zrv2_line_direction_update(&holder, l, f->geometry_object(), 1, 0, 0), 1);
  EXPECT_EQ(zrv2_line_direction_record_settled(r), 1);
  EXPECT_EQ(zrv2_line_direction_update(&holder, l, f->geometry_object(), 1, 1, 0), 0);
  EXPECT_EQ(zrv2_line_direction_record_settled(nullptr), 0);
}
