// Automatic constraining through the ZRV_ interface: sketches drawn a little off, proposals checked
// against the test's own measurements, and the adopted proposals solved to the exact shape.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <set>
#include <utility>
#include <vector>

#include "auto/autocon_request.h"
#include "auto/autoconstrain.h"
#include "nodes/geometry_node.h"
#include "nodes/graph_walk_fixture.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"
#include "support/spline_records.h"

namespace {

using zrv_test::AutoReport;
using zrv_test::FakeGeometry;

constexpr double kTolerance = 0.01;  // linear and angular tolerance of the runs

double cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

double point_line_distance(const FakeGeometry* p, const FakeGeometry* l) {
  return std::fabs(cross(l->dx, l->dy, p->x - l->x, p->y - l->y));
}

// |sin| of the angle between two lines and |cos|.
double sin_between(const FakeGeometry* a, const FakeGeometry* b) {
  return std::fabs(cross(a->dx, a->dy, b->dx, b->dy));
}
double cos_between(const FakeGeometry* a, const FakeGeometry* b) { return std::fabs(a->dx * b->dx + a->dy * b->dy); }

class AutoconstrainTest : public ::testing::Test {
 protected:
  AutoconstrainTest() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.enable_automatic_reports();
    app.register_with(h);
  }
  ~AutoconstrainTest() override { ZRV_delete_dimension_system(h); }

  ZRV2_g_node* add(FakeGeometry* g) {
    ZRV2_g_node* const n = ZRV_add_g(h, g);
    nodes.push_back({n, g});
    return n;
  }
  FakeGeometry* geometry(ZRV2_g_node* n) const {
    for (const auto& e : nodes)
      if (e.first == n) return e.second;
    return nullptr;
  }

  // A rectangle 10 x 5 drawn slightly off: corner points p[0..3] (counter-clockwise from the
  // origin) and the lines l[0..3], l[i] from p[i] to p[i + 1]. Each line misses its corners by less
  // than 0.002 and each angle is off by less than 0.002 radians.
  void rough_rectangle() {
    const double px[4] = {0.0, 10.001, 10.0005, -0.0008};
    const double py[4] = {0.0, 0.0012, 5.0009, 4.9994};
    for (int i = 0; i < 4; ++i) p[i] = app.add_point(px[i], py[i]);
    for (int i = 0; i < 4; ++i) {
      const int j = (i + 1) % 4;
      // Through a point just beside p[i], towards p[j].
      l[i] = app.add_line(px[i] + 0.0004, py[i] - 0.0003, px[j] - px[i], py[j] - py[i]);
    }
    for (int i = 0; i < 4; ++i) np[i] = add(p[i]);
    for (int i = 0; i < 4; ++i) nl[i] = add(l[i]);
  }

  // The application takes every single proposal over and, as a class is reported, adds the first
  // member's relation to each other member.
  void adopt_everything() {
    app.on_proposal = [this](const AutoReport& r) {
      if (r.callback != "automatic_constraint") return;
      FakeGeometry* const a = geometry(r.nodes[0]);
      FakeGeometry* const b = geometry(r.nodes[1]);
      ASSERT_NE(ZRV_add_d(h, app.add_dimension(r.type, 0.0, a, b), r.nodes[0], r.nodes[1]), nullptr);
    };
    app.on_class = [this](const zrv_test::ClassReport& c) {
      for (std::size_t i = 1; i < c.nodes.size(); ++i)
        ASSERT_NE(ZRV_add_d(h, app.add_dimension(c.type, 0.0, geometry(c.nodes[0]), geometry(c.nodes[i])), c.nodes[0],
                            c.nodes[i]),
                  nullptr);
    };
  }

  int run(int mask) {
    return ZRV_autoconstrain(h, kTolerance, kTolerance, mask, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr,
                             0, nullptr, 0);
  }

  std::vector<const AutoReport*> proposals() const {
    std::vector<const AutoReport*> out;
    for (const AutoReport& r : app.auto_reports)
      if (r.callback == "automatic_constraint") out.push_back(&r);
    return out;
  }

  // Every single proposal holds at the positions the run saw.
  void expect_proposals_hold() {
    for (const AutoReport* r : proposals()) {
      const FakeGeometry* a = geometry(r->nodes[0]);
      const FakeGeometry* b = geometry(r->nodes[1]);
      ASSERT_NE(a, nullptr);
      ASSERT_NE(b, nullptr);
      switch (r->type) {
        case ZRV_COINCIDENT:
          if (a->type == ZRV_LINE) std::swap(a, b);
          ASSERT_EQ(a->type, ZRV_POINT);
          ASSERT_EQ(b->type, ZRV_LINE);
          EXPECT_LT(point_line_distance(a, b), kTolerance);
          break;
        case ZRV_PERPENDICULAR:
          ASSERT_EQ(a->type, ZRV_LINE);
          ASSERT_EQ(b->type, ZRV_LINE);
          EXPECT_LT(cos_between(a, b), kTolerance);
          break;
        default:
          ADD_FAILURE() << "unexpected proposal of type " << r->type;
      }
    }
    for (const zrv_test::ClassReport& c : app.class_reports) {
      ASSERT_EQ(c.type, ZRV_PARALLEL);
      for (std::size_t i = 1; i < c.nodes.size(); ++i)
        EXPECT_LT(sin_between(geometry(c.nodes[0]), geometry(c.nodes[i])), kTolerance);
    }
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<std::pair<ZRV2_g_node*, FakeGeometry*>> nodes;
  FakeGeometry* p[4] = {};
  FakeGeometry* l[4] = {};
  ZRV2_g_node* np[4] = {};
  ZRV2_g_node* nl[4] = {};
};

}  // namespace

// Every corner point is proposed on both of its lines, opposite sides come as parallel classes, the
// sides meet at right angles, and nothing else is proposed. Once the application has taken the
// proposals, the sketch solves to an exact rectangle.
TEST_F(AutoconstrainTest, RoughRectangleGetsCornersAndRightAngles) {
  rough_rectangle();
  adopt_everything();
  ASSERT_EQ(run(0x3ff), ZRV_AUTOCON_SUCCEEDED);
  expect_proposals_hold();

  std::set<std::pair<const FakeGeometry*, const FakeGeometry*>> incidences;
  int perpendiculars = 0;
  for (const AutoReport* r : proposals()) {
    if (r->type == ZRV_PERPENDICULAR) ++perpendiculars;
    if (r->type != ZRV_COINCIDENT) continue;
    const FakeGeometry* a = geometry(r->nodes[0]);
    const FakeGeometry* b = geometry(r->nodes[1]);
    if (a->type == ZRV_LINE) std::swap(a, b);
    incidences.insert({a, b});
  }
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(incidences.count({p[i], l[i]}), 1u) << "corner " << i;
    EXPECT_EQ(incidences.count({p[(i + 1) % 4], l[i]}), 1u) << "corner " << (i + 1) % 4;
  }
  EXPECT_EQ(incidences.size(), 8u);
  // Two parallel classes hold the opposite sides; with them taken, one right angle is all that adds
  // information.
  ASSERT_EQ(app.class_reports.size(), 2u);
  EXPECT_EQ(perpendiculars, 1);

  // The application's constraints now shape the sketch: moved a little further, it solves back to an
  // exact rectangle.
  p[2]->x += 0.3;
  l[1]->dx = std::cos(1.5);
  l[1]->dy = std::sin(1.5);
  std::vector<ZRV2_g_node*> all;
  for (const auto& e : nodes) all.push_back(e.first);
  ZRV_evaluate(h, static_cast<int>(all.size()), all.data(), ZRV_STANDARD_SOLVE);
  for (int i = 0; i < 4; ++i) {
    EXPECT_LT(point_line_distance(p[i], l[i]), 1e-7) << i;
    EXPECT_LT(point_line_distance(p[(i + 1) % 4], l[i]), 1e-7) << i;
    EXPECT_LT(cos_between(l[i], l[(i + 1) % 4]), 1e-9) << i;
  }
}

// With the newer behaviour the second pass of a kind (minimum mode) jiggles with a counter of its
// own period, and the run leaves the manager's counter at the period of ten from its first step.
TEST_F(AutoconstrainTest, SecondPassJigglesWithACounterOfItsOwnPeriod) {
  rough_rectangle();
  ZRV_set_option(h, ZRV_OP_AUTOCON_V49_ON);
  ZRV2_cyclic_counter& counter = h->manager->default_counter;
  std::set<int> periods;
  app.on_proposal = [&](const AutoReport&) { periods.insert(counter.period); };
  counter.period = 7;
  counter.position = 3;
  ASSERT_EQ(run(0x3ff), ZRV_AUTOCON_SUCCEEDED);
  EXPECT_EQ(periods, (std::set<int>{10, 11}));
  EXPECT_EQ(counter.period, 10);
  EXPECT_EQ(counter.position, 1);
}

// Without the newer behaviour every evaluation of the run jiggles its second stage with a counter
// period of 41 (seen here on the secondary counter, which keeps the period it was last given); with
// it the evaluation jiggles with the counter as the pass left it. Either way the manager's own
// counter ends at the period of ten.
TEST_F(AutoconstrainTest, StagedEvaluationJigglesWithPeriodsOfItsOwn) {
  rough_rectangle();
  ZRV2_idimension_system* const root = h->manager->root_system;
  ZRV2_cyclic_counter& counter = h->manager->default_counter;
  for (const bool newer : {false, true}) {
    SCOPED_TRACE(newer ? "newer" : "staged");
    ZRV_set_option(h, newer ? ZRV_OP_AUTOCON_V49_ON : ZRV_OP_AUTOCON_V49_OFF);
    ZRV2_cyclic_counter* const secondary = root->secondary_jiggle_counter();
    zrv2_cycle_counter_init(*secondary, 11);
    root->use_secondary_counter = 1;
    counter.period = 7;
    std::set<int> periods;
    app.on_proposal = [&](const AutoReport&) { periods.insert(secondary->period); };
    ASSERT_EQ(run(0x20), ZRV_AUTOCON_SUCCEEDED);
    EXPECT_EQ(periods, (std::set<int>{newer ? 11 : 41}));
    EXPECT_EQ(counter.period, 10);
    root->use_secondary_counter = 0;
    app.clear_reports();
  }
}

// A mask keeps the run to its kinds: right angles only, or parallel classes only.
TEST_F(AutoconstrainTest, MaskLimitsTheKindsProposed) {
  rough_rectangle();
  ASSERT_EQ(run(0x20), ZRV_AUTOCON_SUCCEEDED);
  expect_proposals_hold();
  EXPECT_TRUE(app.class_reports.empty());
  ASSERT_FALSE(proposals().empty());
  for (const AutoReport* r : proposals()) EXPECT_EQ(r->type, ZRV_PERPENDICULAR);

  app.clear_reports();
  ASSERT_EQ(run(0x10), ZRV_AUTOCON_SUCCEEDED);
  EXPECT_TRUE(proposals().empty());
  ASSERT_EQ(app.class_reports.size(), 2u);
  for (const zrv_test::ClassReport& c : app.class_reports) {
    EXPECT_EQ(c.nodes.size(), 2u);
    for (void* handle : c.handles) EXPECT_NE(handle, nullptr);
  }

  app.clear_reports();
  ASSERT_EQ(run(0), ZRV_AUTOCON_SUCCEEDED);
  EXPECT_TRUE(app.auto_reports.empty());
  EXPECT_TRUE(app.class_reports.empty());
}

// A proposal the application ignores is taken back: the model keeps no trial constraint, and a
// second run proposes the same again.
TEST_F(AutoconstrainTest, IgnoredProposalsLeaveNothingBehind) {
  rough_rectangle();
  ASSERT_EQ(run(0x4), ZRV_AUTOCON_SUCCEEDED);
  const std::size_t first = proposals().size();
  EXPECT_EQ(first, 8u);
  app.clear_reports();
  ASSERT_EQ(run(0x4), ZRV_AUTOCON_SUCCEEDED);
  EXPECT_EQ(proposals().size(), first);
  // Nothing joins the geometry: an evaluation moves nothing.
  std::vector<ZRV2_g_node*> all;
  for (const auto& e : nodes) all.push_back(e.first);
  app.clear_reports();
  ZRV_evaluate(h, static_cast<int>(all.size()), all.data(), ZRV_STANDARD_SOLVE);
  EXPECT_NEAR(p[2]->x, 10.0005, 1e-12);
  EXPECT_NEAR(p[2]->y, 5.0009, 1e-12);
}

// A weight below zero from the application drops a proposal; geometry already constrained is not
// proposed again.
TEST_F(AutoconstrainTest, WeightsAndExistingConstraintsDropProposals) {
  rough_rectangle();
  app.weigh = [this](const AutoReport& r) { return (r.nodes[0] == np[0] || r.nodes[1] == np[0]) ? -1.0 : 0.0; };
  ASSERT_EQ(run(0x4), ZRV_AUTOCON_SUCCEEDED);
  for (const AutoReport* r : proposals()) {
    EXPECT_NE(r->nodes[0], np[0]);
    EXPECT_NE(r->nodes[1], np[0]);
  }
  EXPECT_EQ(proposals().size(), 6u);

  app.weigh = nullptr;
  app.clear_reports();
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, p[0], l[0]), np[0], nl[0]), nullptr);
  ASSERT_EQ(run(0x4), ZRV_AUTOCON_SUCCEEDED);
  for (const AutoReport* r : proposals()) {
    const bool same = (r->nodes[0] == np[0] && r->nodes[1] == nl[0]) || (r->nodes[0] == nl[0] && r->nodes[1] == np[0]);
    EXPECT_FALSE(same);
  }
  EXPECT_EQ(proposals().size(), 7u);
}

// Constrain-to geometry limits the proposals to those that touch it, and the mask to what its kind
// allows: a point takes no parallel or perpendicular.
TEST_F(AutoconstrainTest, ConstrainToGeometryLimitsPairsAndKinds) {
  rough_rectangle();
  ZRV2_g_node* to[1] = {np[1]};
  ASSERT_EQ(ZRV_autoconstrain(h, kTolerance, kTolerance, 0x3ff, to, 1, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                              nullptr, 0),
            ZRV_AUTOCON_SUCCEEDED);
  EXPECT_TRUE(app.class_reports.empty());
  ASSERT_EQ(proposals().size(), 2u);
  for (const AutoReport* r : proposals()) {
    EXPECT_EQ(r->type, ZRV_COINCIDENT);
    EXPECT_TRUE(r->nodes[0] == np[1] || r->nodes[1] == np[1]);
  }
  EXPECT_EQ(zrv2_autocon_limit_mask(0x3ff, to, 1), 0x20f);
  ZRV2_g_node* line[1] = {nl[0]};
  EXPECT_EQ(zrv2_autocon_limit_mask(0x3ff, line, 1), 0x377);
  EXPECT_EQ(zrv2_autocon_limit_mask(0x3ff, nullptr, 0), 0x3ff);
}

// Concentric circles and circles of one radius come as classes; three points at one place are one
// identity class of three, reported as coincident.
TEST_F(AutoconstrainTest, ClassKindsGroupEquivalentGeometry) {
  FakeGeometry* const c1 = app.add_circle(0, 0, 2);
  FakeGeometry* const c2 = app.add_circle(0.001, 0, 3);
  FakeGeometry* const c3 = app.add_circle(8, 1, 2.0005);
  add(c1);
  add(c2);
  add(c3);
  ASSERT_EQ(run(0x8 | 0x80), ZRV_AUTOCON_SUCCEEDED);
  ASSERT_EQ(app.class_reports.size(), 2u);
  EXPECT_EQ(app.class_reports[0].type, ZRV_CONCENTRIC);
  EXPECT_EQ(std::set<void*>(app.class_reports[0].handles.begin(), app.class_reports[0].handles.end()),
            (std::set<void*>{c1, c2}));
  EXPECT_EQ(app.class_reports[1].type, ZRV_EQUAL_RADIUS);
  EXPECT_EQ(std::set<void*>(app.class_reports[1].handles.begin(), app.class_reports[1].handles.end()),
            (std::set<void*>{c1, c3}));

  app.clear_reports();
  FakeGeometry* const q1 = app.add_point(3, 3);
  FakeGeometry* const q2 = app.add_point(3.001, 3);
  FakeGeometry* const q3 = app.add_point(3, 2.999);
  add(q1);
  add(q2);
  add(q3);
  ASSERT_EQ(run(0x1), ZRV_AUTOCON_SUCCEEDED);
  ASSERT_EQ(app.class_reports.size(), 1u);
  EXPECT_EQ(app.class_reports[0].type, ZRV_COINCIDENT);
  EXPECT_EQ(std::set<void*>(app.class_reports[0].handles.begin(), app.class_reports[0].handles.end()),
            (std::set<void*>{q1, q2, q3}));
}

// Callbacks the application left empty are skipped, not called; the run still succeeds.
TEST_F(AutoconstrainTest, UnregisteredCallbacksAreSkipped) {
  zrv_test::FakeApplication bare;
  alignas(ZRV_dimension_system) unsigned char other_memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* const other = new (other_memory) ZRV_dimension_system(nullptr);
  bare.register_with(other);
  ZRV_add_g(other, bare.add_point(0, 0));
  ZRV_add_g(other, bare.add_line(0.001, 0.001, 1, 0));
  ZRV_add_g(other, bare.add_line(0, 0, 0.0005, 1));
  EXPECT_EQ(ZRV_autoconstrain(other, kTolerance, kTolerance, 0x3ff, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                              nullptr, 0, nullptr, 0),
            ZRV_AUTOCON_SUCCEEDED);
  ZRV_delete_dimension_system(other);
}

// Bad tolerances propose nothing and leave the model as it was.
TEST_F(AutoconstrainTest, UnusableTolerancesProposeNothing) {
  rough_rectangle();
  const double bad[] = {std::nan(""), -1.0, 0.0, INFINITY};
  for (double t : bad) {
    EXPECT_EQ(ZRV_autoconstrain(h, t, kTolerance, 0x3ff, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                                nullptr, 0),
              ZRV_AUTOCON_SUCCEEDED);
    EXPECT_EQ(ZRV_autoconstrain(h, kTolerance, t, 0x3ff, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                                nullptr, 0),
              ZRV_AUTOCON_SUCCEEDED);
  }
  EXPECT_TRUE(app.auto_reports.empty());
  EXPECT_TRUE(app.class_reports.empty());
}

// With the movement check, a proposal whose trial drags constrained geometry further than allowed is
// not reported; without it the same proposal is.
TEST_F(AutoconstrainTest, MovementCheckRejectsLongPulls) {
  FakeGeometry* const floor = app.add_line(0, 0, 1, 0);
  FakeGeometry* const anchor = app.add_point(5, 0.3);
  FakeGeometry* const hanging = app.add_point(0, 0.3);
  ZRV2_g_node* const nf = add(floor);
  ZRV2_g_node* const na = add(anchor);
  ZRV2_g_node* const nh = add(hanging);
  ZRV_fix(h, nf);
  ZRV_fix(h, na);
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 5.0, hanging, anchor), nh, na), nullptr);
  ZRV_autocon_data data{};
  data.version = ZRV_AUTOCON_VERSION_1;
  data.linear_tolerance = 0.5;
  data.angular_tolerance = 0.01;
  data.kind_mask = 0x4;
  data.solving_mode = ZRV_STANDARD_SOLVE;
  data.check_movement = ZRV_AUTOCON_CHECK_MOVEMENT_LEVEL_1;
  data.movement_limit_1 = 0.01;
  data.movement_limit_2 = 0.01;
  ASSERT_EQ(ZRV_autoconstrain2(h, &data), ZRV_AUTOCON_SUCCEEDED);
  EXPECT_TRUE(proposals().empty());

  data.movement_limit_1 = 1.0;
  ASSERT_EQ(ZRV_autoconstrain2(h, &data), ZRV_AUTOCON_SUCCEEDED);
  ASSERT_EQ(proposals().size(), 1u);
  EXPECT_EQ(proposals()[0]->handles[0], hanging);

  app.clear_reports();
  data.check_movement = ZRV_AUTOCON_CHECK_MOVEMENT_OFF;
  data.movement_limit_1 = 0.01;
  ASSERT_EQ(ZRV_autoconstrain2(h, &data), ZRV_AUTOCON_SUCCEEDED);
  EXPECT_EQ(proposals().size(), 1u);
}

// A weight that is no number drops the proposal like a negative one.
TEST_F(AutoconstrainTest, NonFiniteWeightsDropProposals) {
  rough_rectangle();
  app.weigh = [](const AutoReport&) { return std::nan(""); };
  ASSERT_EQ(run(0x4), ZRV_AUTOCON_SUCCEEDED);
  EXPECT_TRUE(proposals().empty());
  app.weigh = [](const AutoReport&) { return INFINITY; };
  ASSERT_EQ(run(0x4), ZRV_AUTOCON_SUCCEEDED);
  EXPECT_TRUE(proposals().empty());
}

// Null entries in the caller's arrays are skipped wherever they stand.
TEST_F(AutoconstrainTest, NullEntriesInArraysAreSkipped) {
  rough_rectangle();
  ZRV2_g_node* with_null[3] = {nullptr, np[0], nullptr};
  ZRV2_g_node* pairs[4] = {np[0], nullptr, nullptr, np[1]};
  ASSERT_EQ(ZRV_autoconstrain(h, kTolerance, kTolerance, 0x3ff, with_null, 3, with_null, 3, with_null, 3, with_null, 3,
                              pairs, 4, pairs, 4),
            ZRV_AUTOCON_SUCCEEDED);
  for (const AutoReport* r : proposals()) EXPECT_TRUE(r->nodes[0] == np[0] || r->nodes[1] == np[0]);
}

// A free line running almost through the centre of a fixed circle is proposed normal to it (a
// NORMAL trial ends expanded and redundant, which does not make it fail); a line well off the centre
// is not, though it crosses the circle.
TEST_F(AutoconstrainTest, LineThroughACircleCentreIsProposedNormal) {
  FakeGeometry* const wheel = app.add_circle(0, 0, 3);
  FakeGeometry* const spoke = app.add_line(0.002, -0.001, 1, 0.0005);
  FakeGeometry* const chord = app.add_line(0, 1.5, 1, 0.2);
  ZRV2_g_node* const nw = add(wheel);
  ZRV2_g_node* const ns = add(spoke);
  add(chord);
  ZRV_fix(h, nw);
  ASSERT_EQ(run(0x100), ZRV_AUTOCON_SUCCEEDED);
  ASSERT_FALSE(proposals().empty());
  for (const AutoReport* r : proposals()) {
    EXPECT_EQ(r->type, ZRV_NORMAL);
    const std::set<ZRV2_g_node*> pair{r->nodes[0], r->nodes[1]};
    EXPECT_EQ(pair, (std::set<ZRV2_g_node*>{nw, ns}));
  }
  // The proposed line passes the centre within the tolerance.
  EXPECT_LT(std::fabs(cross(spoke->dx, spoke->dy, wheel->x - spoke->x, wheel->y - spoke->y)) /
                std::hypot(spoke->dx, spoke->dy),
            kTolerance);
}

// A circle held at two fixed points is checked by the two points of it farthest from their chord:
// a trial may slide and grow it while the far side stays within the allowed movement. Here a circle
// through the fixed points (-3, 0) and (3, 0), centred at (0, 4), is proposed through the fixed point
// (0, 9.2) above it: the centre rises by about 0.11 and the radius grows by about 0.09, so the top
// moves 0.2 and the bottom only 0.022. The proposal is kept while the allowed movement exceeds the
// bottom's move (the circle's own centre and radius moved 0.2 together) and rejected when both far
// points moved more than allowed.
TEST_F(AutoconstrainTest, MovementCheckOfACircleHeldAtTwoPointsReadsItsFarSides) {
  FakeGeometry* const top = app.add_point(0, 9.2);
  FakeGeometry* const hoop = app.add_circle(0, 4, 5);
  FakeGeometry* const left = app.add_point(-3, 0);
  FakeGeometry* const right = app.add_point(3, 0);
  ZRV2_g_node* const n_top = add(top);
  ZRV2_g_node* const n_hoop = add(hoop);
  ZRV2_g_node* const n_left = add(left);
  ZRV2_g_node* const n_right = add(right);
  for (ZRV2_g_node* fixed : {n_top, n_left, n_right}) ZRV_fix(h, fixed);
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, left, hoop), n_left, n_hoop), nullptr);
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, right, hoop), n_right, n_hoop), nullptr);
  const struct {
    double allowed;  // 0: no movement check
    bool kept;
  } cases[] = {{0.0, true}, {0.05, true}, {0.01, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.allowed);
    app.clear_reports();
    ZRV_autocon_data data{};
    data.version = ZRV_AUTOCON_VERSION_1;
    data.linear_tolerance = 0.5;
    data.angular_tolerance = 0.01;
    data.kind_mask = kAutoconCoincident;
    data.solving_mode = ZRV_STANDARD_SOLVE;
    data.check_movement = c.allowed > 0 ? ZRV_AUTOCON_CHECK_MOVEMENT_LEVEL_1 : ZRV_AUTOCON_CHECK_MOVEMENT_OFF;
    data.movement_limit_1 = c.allowed;
    data.movement_limit_2 = 0.01;
    ASSERT_EQ(ZRV_autoconstrain2(h, &data), ZRV_AUTOCON_SUCCEEDED);
    ASSERT_EQ(proposals().size(), c.kept ? 1u : 0u);
    if (c.kept) {
      const std::set<const void*> pair{proposals()[0]->handles[0], proposals()[0]->handles[1]};
      EXPECT_EQ(pair, (std::set<const void*>{top, hoop}));
    }
    // The run leaves the application's circle where it was drawn.
    EXPECT_EQ(hoop->y, 4.0);
    EXPECT_EQ(hoop->radius, 5.0);
  }
}

// A class is reported from the geometry collected last: two concentric circles proposed as one
// pair (the first circle at the proposal's first end) come as the second circle, then the first.
// A priority array that lists the first circle puts it at index 0.
TEST_F(AutoconstrainTest, ClassMembersComeInReverseWalkOrderUnlessAPriorityListsThem) {
  FakeGeometry* const inner = app.add_circle(0, 0, 2);
  FakeGeometry* const outer = app.add_circle(0.001, 0, 3);
  add(inner);
  ZRV2_g_node* n_outer = add(outer);
  ASSERT_EQ(run(kAutoconConcentric), ZRV_AUTOCON_SUCCEEDED);
  ASSERT_EQ(app.class_reports.size(), 1u);
  EXPECT_EQ(app.class_reports[0].handles, (std::vector<void*>{inner, outer}));

  app.clear_reports();
  ASSERT_EQ(ZRV_autoconstrain(h, kTolerance, kTolerance, kAutoconConcentric, nullptr, 0, nullptr, 0, &n_outer, 1,
                              nullptr, 0, nullptr, 0, nullptr, 0),
            ZRV_AUTOCON_SUCCEEDED);
  ASSERT_EQ(app.class_reports.size(), 1u);
  EXPECT_EQ(app.class_reports[0].handles, (std::vector<void*>{outer, inner}));
}
// Rigid splines are wrapped by the evaluation in working sets of its own, which go when the run
// drops its caches; the run kept their statuses and read them afterwards (a use after free). Two
// rigid splines beside a point near a line: the run ends and proposes the point on the line.
TEST_F(AutoconstrainTest, RigidSplinesDoNotLeaveStaleStatusesBehind) {
  auto spline = [this](double dy) {
    FakeGeometry* const owner = app.add_point(0, 0);
    owner->type = ZRV_SPLINE;
    double xy[8] = {0, dy, 1, 1 + dy, 2, 1 + dy, 3, dy};
    double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    ZRV_spline_data r = zrv_test::plain_spline_record(ZRV_BS_RIGIDITY_RIGID, 3, 4, xy, knots);
    int status = -1;
    ZRV2_g_node* const n = ZRV_add_spline_g(h, owner, &r, &status);
    nodes.push_back({n, owner});
    return n;
  };
  spline(0);
  spline(0.004);
  FakeGeometry* const floor = app.add_line(10, 0, 1, 0);
  FakeGeometry* const dot = app.add_point(12, 0.001);
  add(floor);
  add(dot);
  ZRV_fix(h, nodes[nodes.size() - 2].first);  // the line
  ASSERT_EQ(run(kAutoconCoincident), ZRV_AUTOCON_SUCCEEDED);
  bool on_floor = false;
  for (const AutoReport* r : proposals()) {
    const std::set<const void*> pair{r->handles[0], r->handles[1]};
    if (r->type == ZRV_COINCIDENT && pair == std::set<const void*>{dot, floor}) on_floor = true;
  }
  EXPECT_TRUE(on_floor);
}

// A spline over four control-point nodes, drawn as the cubic through (0, 0), (1, 1), (2, 1), (3, 0),
// whose last control point a distance of 1.5 to a fixed anchor at (3, -1) pulls to (3, 0.5) in the
// run's baseline solve, which leaves the spline in that solved shape while its control points read
// as drawn. The search measures the sketch as drawn, whatever pair comes first: it finds on the
// spline the dot at (1.5, 0.752), 0.002 off the drawn middle and 0.06 off the solved one, and both
// end control points. Searched first, either a point 0.001 beside the spline's start (a place both
// shapes share) or the dot itself. Without the drawn shape put back before the search, the dot-first
// sketch proposed only the first control point; the other one was right only because the restore
// after the start point's check put the drawn shape back.
TEST_F(AutoconstrainTest, SplinesAreSearchedAsDrawnBeforeAndAfterEachCheck) {
  // The test's own cubic: the point at t of the control ordinates y (abscissae 0, 1, 2, 3).
  auto bezier = [](const double* y, double t) {
    const double u = 1 - t;
    return std::make_pair(3 * t, u * u * u * y[0] + 3 * u * u * t * y[1] + 3 * u * t * t * y[2] + t * t * t * y[3]);
  };
  auto gap = [&](const double* y, double px, double py) {
    double best = 1e9;
    for (int i = 0; i <= 2000; ++i) {
      const auto [x, yy] = bezier(y, i / 2000.0);
      best = std::min(best, std::hypot(x - px, yy - py));
    }
    return best;
  };
  const double drawn[4] = {0, 1, 1, 0};
  const double solved[4] = {0, 1, 1, 0.5};
  for (bool with_start : {true, false}) {
    SCOPED_TRACE(with_start ? "start point searched first" : "dot searched first");
    if (!with_start) {
      ZRV_delete_dimension_system(h);
      app.auto_reports.clear();
      nodes.clear();
      h = new (memory) ZRV_dimension_system(nullptr);
      app.register_with(h);
    }
    FakeGeometry* const dot = app.add_point(1.5, 0.752);
    ASSERT_LT(gap(drawn, dot->x, dot->y), kTolerance);
    ASSERT_GT(gap(solved, dot->x, dot->y), 5 * kTolerance);
    add(dot);
    FakeGeometry* const start = with_start ? app.add_point(0.001, 0.0) : nullptr;
    if (with_start) add(start);

    FakeGeometry* cp[4] = {};
    ZRV2_g_node* cp_nodes[4] = {};
    for (int i = 0; i < 4; ++i) cp_nodes[i] = add(cp[i] = app.add_point(i, drawn[i]));
    FakeGeometry* const owner = app.add_point(0, 0);
    owner->type = ZRV_SPLINE;
    double xy[8] = {0, 0, 1, 1, 2, 1, 3, 0};
    double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    ZRV_spline_data r = zrv_test::plain_spline_record(ZRV_BS_RIGIDITY_FLEXIBLE, 3, 4, xy, knots);
    r.mask |= ZRV_BS_CP_G_NODES;
    r.cp_g_nodes = cp_nodes;
    int status = -1;
    ZRV2_g_node* const spline = ZRV_add_spline_g(h, owner, &r, &status);
    ASSERT_NE(spline, nullptr) << status;
    nodes.push_back({spline, owner});
    FakeGeometry* const anchor = app.add_point(3, -1);
    ZRV_fix(h, add(anchor));
    ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 1.5, cp[3], anchor), cp_nodes[3], nodes.back().first),
              nullptr);

    ASSERT_EQ(run(kAutoconCoincident), ZRV_AUTOCON_SUCCEEDED);
    std::set<const void*> on_spline;
    for (const AutoReport* p : proposals()) {
      ASSERT_EQ(p->type, ZRV_COINCIDENT);
      if (p->handles[1] == owner) on_spline.insert(p->handles[0]);
      else if (p->handles[0] == owner) on_spline.insert(p->handles[1]);
    }
    std::set<const void*> expected{dot, cp[0], cp[3]};
    if (with_start) expected.insert(start);
    EXPECT_EQ(on_spline, expected);
  }
}

// Two splines proposed as coincident are measured by the largest gap between them at eleven steps
// over the first one's range, and that value does not count as measured: one shifted by 0.25 is
// 0.25 off; one whose last control point is raised by 1 is 1 off (at its end, which it passes
// through).
TEST_F(AutoconstrainTest, CoincidentSplinesAreMeasuredByTheirLargestSampledGap) {
  auto spline = [this](double dy, double end_dy) {
    FakeGeometry* const owner = app.add_point(0, 0);
    owner->type = ZRV_SPLINE;
    double xy[8] = {0, dy, 1, 1 + dy, 2, 1 + dy, 3, dy + end_dy};
    double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    ZRV_spline_data r = zrv_test::plain_spline_record(ZRV_BS_RIGIDITY_FLEXIBLE, 3, 4, xy, knots);
    int status = -1;
    ZRV2_g_node* const n = ZRV_add_spline_g(h, owner, &r, &status);
    nodes.push_back({n, owner});
    return n;
  };
  ZRV2_g_node* const base = spline(0, 0);
  struct Case {
    ZRV2_g_node* other;
    double gap;
  };
  const Case cases[] = {{spline(0.25, 0), 0.25}, {spline(0, 1), 1.0}};
  ZRV2_autocon_request request;
  request.linear_tolerance = 1e-3;
  request.angular_tolerance = 1e-3;
  ZRV2_autocon_run run(base->dimension_system(), request);
  run.kind = COINCIDENT;
  for (const Case& c : cases) {
    ZRV2_autocon_candidate candidate;
    candidate.a = base;
    candidate.b = c.other;
    run.measure(candidate);
    EXPECT_EQ(candidate.measured, 0);
    EXPECT_NEAR(candidate.measured_value, c.gap, 1e-12);
  }
}

namespace {

// A trial holds only when its constraint came out solved; in minimum mode a redundant one adds
// nothing and does not hold, in maximum mode it does.
class AutoconTrialTest : public graph_test::GraphTest {};

TEST_F(AutoconTrialTest, SolvedTrialsHoldAndRedundantOnesOnlyInMaximumMode) {
  struct Case {
    int public_status;
    int status;
    bool minimum;
    bool holds;
  };
  const Case cases[] = {
      {D_SOLVED, RESOLVED, true, true},        {D_SOLVED, REDUNDANT, true, false},
      {D_SOLVED, REDUNDANT, false, true},      {D_OVER_DEFINED, OVER_DEF, false, false},
      {D_NOT_SOLVED, UNRESOLVED, true, false},
  };
  ZRV2_d_node* d = join(point(0, 0), point(1, 0), DISTANCE);
  for (const Case& c : cases) {
    d->public_status = c.public_status;
    d->status = c.status;
    EXPECT_EQ(zrv2_autocon_trial_satisfied(d, c.minimum), c.holds) << c.public_status << " " << c.status;
  }
  EXPECT_FALSE(zrv2_autocon_trial_satisfied(nullptr, true));
}

}  // namespace

// Two points at the same place: an IDENTICAL run reports them as one class of COINCIDENT geometry; a
// COINCIDENT run proposes nothing, for that kind needs a point and a geometry that is not one.
TEST_F(AutoconstrainTest, PointsAtOnePlaceAreIdenticalNotCoincident) {
  add(app.add_point(2, 3));
  add(app.add_point(2, 3 + 1e-5));
  struct Case {
    int mask;
    std::size_t classes;
  };
  const Case cases[] = {{0x1, 1}, {0x4, 0}};
  for (const Case& c : cases) {
    app.clear_reports();
    ASSERT_EQ(run(c.mask), ZRV_AUTOCON_SUCCEEDED);
    EXPECT_TRUE(proposals().empty()) << c.mask;
    ASSERT_EQ(app.class_reports.size(), c.classes) << c.mask;
    for (const zrv_test::ClassReport& r : app.class_reports) {
      EXPECT_EQ(r.type, ZRV_COINCIDENT);
      EXPECT_EQ(r.nodes.size(), 2u);
    }
  }
}

// The candidate list the preparation hands to the search, one case per selection rule: gathered
// geometries join the work list at its head (reverse order), constrain-to geometries lead, then the
// priority geometries; TANGENT takes no point; CONCENTRIC prefers a circle to the point at its centre;
// EQUAL_DISTANCE builds no list.
TEST_F(AutoconstrainTest, PreparationOrdersAndFiltersTheCandidates) {
  FakeGeometry* fp[4];
  ZRV2_g_node* g[4];
  for (int i = 0; i < 4; ++i) g[i] = add(fp[i] = app.add_point(10.0 * i, 7.0 * i * i));
  FakeGeometry* const circle = app.add_circle(50, -40, 3);
  FakeGeometry* const centre = app.add_point(50, -40);
  ZRV2_g_node* const nc = add(circle);
  ZRV2_g_node* const nq = add(centre);
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_CONCENTRIC, 0.0, centre, circle), nq, nc), nullptr);

  using Nodes = std::vector<ZRV2_g_node*>;
  struct Case {
    const char* name;
    int kind;
    Nodes consider, priority, constrain_to;
    Nodes list, picked_constrain_to;
  } const cases[] = {
      {"reverse gathering order", COINCIDENT, {g[0], g[1], g[2], g[3]}, {}, {}, {g[3], g[2], g[1], g[0]}, {}},
      {"priority geometries lead in their order", COINCIDENT, {g[0], g[1], g[2], g[3]}, {g[0], g[1]}, {},
       {g[0], g[1], g[3], g[2]}, {}},
      {"constrain-to geometries lead the priority ones", COINCIDENT, {g[0], g[1], g[2], g[3]}, {g[0]}, {g[1]},
       {g[1], g[0], g[3], g[2]}, {g[1]}},
      {"no point for TANGENT", TANGENT, {g[0], nc}, {}, {}, {nc}, {}},
      {"the circle represents its centre for CONCENTRIC", CONCENTRIC, {nc, nq}, {}, {}, {nc}, {}},
      {"EQUAL_DISTANCE builds no list", EQUAL_DISTANCE, {g[0], g[1]}, {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_autocon_request request;
    request.linear_tolerance = kTolerance;
    request.angular_tolerance = kTolerance;
    request.set_array(0, c.constrain_to.data(), static_cast<int>(c.constrain_to.size()));
    request.set_array(1, c.consider.data(), static_cast<int>(c.consider.size()));
    request.set_array(2, c.priority.data(), static_cast<int>(c.priority.size()));
    ZRV2_idimension_system* const system = g[0]->dimension_system();
    {
      ZRV2_autocon_run run(system, request);
      run.kind = c.kind;
      int baseline = -1;
      ASSERT_TRUE(run.prepare(&baseline));
      EXPECT_EQ(baseline, 0);
      EXPECT_EQ(run.list, c.list);
      EXPECT_EQ(run.constrain_to, c.picked_constrain_to);
    }
    system->reset(0, 0, 1, 0);
  }
}

// The SYMMETRIC search skips a pair that a symmetry between the same identity classes already
// relates: p and q are symmetric about the axis, r is coincident with q.
TEST_F(AutoconstrainTest, SymmetryBetweenClassesIsFoundThroughIdenticalGeometry) {
  FakeGeometry* const p = app.add_point(-1, 0);
  FakeGeometry* const q = app.add_point(1, 0);
  FakeGeometry* const r = app.add_point(1, 0);
  FakeGeometry* const axis = app.add_line(0, 0, 0, 1);
  ZRV2_g_node* const np_ = add(p);
  ZRV2_g_node* const nq = add(q);
  ZRV2_g_node* const nr = add(r);
  ZRV2_g_node* const ns = add(app.add_point(4, 4));
  ZRV2_g_node* const naxis = add(axis);
  ZRV2_g_node* const nother = add(app.add_line(3, 0, 1, 1));
  ASSERT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, p, q), np_, nq, naxis), nullptr);
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, q, r), nq, nr), nullptr);

  ZRV2_autocon_request request;
  request.linear_tolerance = kTolerance;
  request.angular_tolerance = kTolerance;
  ZRV2_autocon_run run(np_->dimension_system(), request);
  run.kind = SYMMETRIC;
  int baseline = 0;
  ASSERT_TRUE(run.prepare(&baseline));
  ASSERT_EQ(nq->identity_class, nr->identity_class);
  struct Case {
    const char* name;
    ZRV2_g_node *a, *b, *about;
    bool related;
  } const cases[] = {
      {"the constrained pair", np_, nq, naxis, true},
      {"a geometry identical to its partner", np_, nr, naxis, true},
      {"an unrelated point", np_, ns, naxis, false},
      {"another axis", np_, nq, nother, false},
      {"seen from a geometry without the constraint", ns, nq, naxis, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(zrv2_autocon_has_symmetric_in_classes(c.a, c.b, c.about), c.related) << c.name;
  // The maximum-mode lookup sees the symmetry itself only: through its spokes, about its own axis.
  EXPECT_TRUE(zrv2_autocon_constraint_exists(SYMMETRIC, np_, nq, naxis));
  EXPECT_TRUE(zrv2_autocon_constraint_exists(SYMMETRIC, nq, np_, naxis));
  EXPECT_FALSE(zrv2_autocon_constraint_exists(SYMMETRIC, np_, nr, naxis));
  EXPECT_FALSE(zrv2_autocon_constraint_exists(SYMMETRIC, np_, nq, nother));
}
