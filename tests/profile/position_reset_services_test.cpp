// Resetting geometry to its cached positions, restoring the full state afterwards, and committing
// the present state into the geometry's own data.

#include "manager/position_reset_services.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <vector>

#include "geometry/caches/position_cache.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/variable.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/position_walks.h"
#include "nodes/d_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/position_cache_hook.h"
#include "profile/drag_to_position.h"
#include "profile/profile_itf_impl.h"
#include "profile_fixture.h"

namespace {

class PositionResetServicesTest : public ProfileFixture {
 protected:
  ZRV2_profile_itf_impl* itf() const { return h->profile_interface(m()); }
  static ZRV2_vector_2d where(ZRV2_g_node* p, int transformed = 1) {
    ZRV2_vector_2d q;
    p->geometry_object()->point_position(q, transformed);
    return q;
  }
  static void shift(ZRV2_g_node* p, double dx, double dy) {
    p->geometry_object()->translate(ZRV2_vector_2d(dx, dy), 1);
  }
  void expect_at(ZRV2_g_node* p, double x, double y, int transformed = 1) const {
    EXPECT_NEAR(where(p, transformed).x, x, r());
    EXPECT_NEAR(where(p, transformed).y, y, r());
  }
};

// The dependant-update byte of the context as the application's regeneration callback saw it.
std::vector<int> g_regenerated_with;
ZRV2_manager_globals* g_regeneration_context = nullptr;
void record_regeneration(void*) {
  g_regenerated_with.push_back(g_regeneration_context != nullptr ? g_regeneration_context->dependant_update : -1);
}

}  // namespace

TEST_F(PositionResetServicesTest, ResetToInitialThenRestoreFullComesBackToTheMovedState) {
  ZRV2_g_node* const p = point(1, 2);
  ZRV2_g_node* const q = point(4, -1);
  ASSERT_EQ(itf()->capture_positions(1), 0);
  shift(p, 3.0, 0.5);
  shift(q, -1.0, 2.0);

  EXPECT_TRUE(zrv2_change_positions(m(), ZRV2_position_change::reset_to_initial));
  expect_at(p, 1, 2);
  expect_at(q, 4, -1);

  EXPECT_TRUE(zrv2_change_positions(m(), ZRV2_position_change::restore_full));
  expect_at(p, 4, 2.5);
  expect_at(q, 3, 1);
}

TEST_F(PositionResetServicesTest, WithoutCachesNothingMoves) {
  ZRV2_g_node* const p = point(1, 2);
  shift(p, 3.0, 0.0);
  for (ZRV2_position_change change : {ZRV2_position_change::reset_to_initial, ZRV2_position_change::reset_to_captured,
                                      ZRV2_position_change::restore_full}) {
    EXPECT_TRUE(zrv2_change_positions(m(), change));
    expect_at(p, 4, 2);
  }
  EXPECT_TRUE(zrv2_change_positions_of_list(nullptr, ZRV2_position_change::restore_full, 1));
  EXPECT_FALSE(zrv2_change_system_positions(nullptr, ZRV2_position_change::restore_full));
}

TEST_F(PositionResetServicesTest, CommitBakesTransformsUnlessOnlyProfileGeometryIsAsked) {
  ZRV2_g_node* const p = point(1, 2);
  shift(p, 3.0, 0.0);
  expect_at(p, 1, 2, 0);

  EXPECT_EQ(itf()->commit_positions(1), 0);  // the application's point has no profile handle
  expect_at(p, 1, 2, 0);

  EXPECT_EQ(itf()->commit_positions(0), 0);
  expect_at(p, 4, 2, 0);
  expect_at(p, 4, 2, 1);
}

// A drag request computes its targets against the reference positions (initial, or captured with
// form code 4) and leaves the geometry where it stood.
TEST_F(PositionResetServicesTest, DragRequestTakesTargetsFromTheReferencePositions) {
  ZRV2_g_node* p = point(1, 2);
  ASSERT_EQ(itf()->capture_positions(1), 0);
  shift(p, 3.0, 0.0);
  ASSERT_EQ(itf()->commit_positions(0), 0);
  ASSERT_EQ(itf()->capture_positions(0), 0);  // captured at (4, 2)
  shift(p, 2.0, 0.0);
  const double along_x[9] = {1, 0, 1, 0, 1, 0, 0, 0, 1};
  const double* const matrices[1] = {along_x};
  struct Case {
    int form_code;
    double target_x;
  };
  for (const Case& c : {Case{0, 2.0}, Case{4, 5.0}}) {
    ASSERT_EQ(itf()->drag_with_values(1, &p, matrices, nullptr, nullptr, 0, c.form_code), 0);
    ASSERT_NE(m()->drag_state, nullptr);
    auto* const target = dynamic_cast<ZRV2_drag_point_position*>(m()->drag_state->target(0));
    ASSERT_NE(target, nullptr);
    EXPECT_NEAR(target->position.x, c.target_x, r()) << c.form_code;
    EXPECT_NEAR(target->position.y, 2.0, r()) << c.form_code;
    expect_at(p, 6, 2);
  }
}

// A variable added before the caches start gets its cache when they start, so a reset puts its
// value back to the start and a full restore brings the changed value again.
TEST_F(PositionResetServicesTest, VariableLoadedBeforeCachingIsResetAndRestoredThroughItsCache) {
  zrv_test::FakeGeometry* const fv = app.add_point(0, 0);
  ZRV2_g_node* const v = ZRV_add_v(h, fv);
  ASSERT_NE(v, nullptr);
  auto* const node = static_cast<ZRV2_variable_g_node*>(v->as_variable());
  ASSERT_NE(node, nullptr);
  ZRV2_variable* const variable = node->variable_object();
  ASSERT_NE(variable, nullptr);
  const double start = node->current_value();
  ASSERT_EQ(variable->position_cache(), nullptr);

  ASSERT_EQ(itf()->capture_positions(1), 0);
  ASSERT_NE(variable->position_cache(), nullptr);
  // A node whose cache exists keeps it; without a store the variable cannot get one.
  ZRV2_geometry_position_cache* const made = variable->position_cache();
  EXPECT_TRUE(zrv2_make_position_cache(v, zrv2_position_cache_list(m()->context)));
  EXPECT_EQ(variable->position_cache(), made);
  ZRV2_g_node* const other = ZRV_add_v(h, app.add_point(0, 0));
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(zrv2_make_position_cache(other, nullptr));

  node->store_value(start + 5.0);
  EXPECT_TRUE(zrv2_change_positions(m(), ZRV2_position_change::reset_to_initial));
  EXPECT_NEAR(node->current_value(), start, r());
  EXPECT_TRUE(zrv2_change_positions(m(), ZRV2_position_change::restore_full));
  EXPECT_NEAR(node->current_value(), start + 5.0, r());
}

// After a reset the curves whose shape another curve sets are regenerated with the dependant-update
// byte set (regeneration then asks the owner directly); after a full restore without it; the byte is
// put back afterwards.
TEST_F(PositionResetServicesTest, ResetRegeneratesShapeDependantsUnderTheDependantUpdateByte) {
  g_regenerated_with.clear();
  g_regeneration_context = m()->context;
  app.table().parametric_regenerate = record_regeneration;
  app.register_with(h);
  zrv_test::FakeGeometry* const fb = app.add_point(0, 0);
  fb->type = ZRV_PARAMETRIC;
  zrv_test::FakeGeometry* const fd = app.add_point(0, 3);
  fd->type = ZRV_PARAMETRIC;
  ZRV2_g_node* const base = ZRV_add_g(h, fb);
  ZRV2_g_node* const dependant = ZRV_add_g(h, fd);
  ASSERT_NE(base, nullptr);
  ASSERT_NE(dependant, nullptr);
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_DEPENDENCE, 0.0, nullptr, nullptr), dependant, base), nullptr);
  ASSERT_EQ(itf()->capture_positions(1), 0);

  struct Case {
    ZRV2_position_change change;
    int byte;
  };
  for (const Case& c : {Case{ZRV2_position_change::reset_to_initial, 1}, Case{ZRV2_position_change::restore_full, 0},
                        Case{ZRV2_position_change::reset_to_captured, 1}}) {
    g_regenerated_with.clear();
    zrv2_change_positions(m(), c.change);
    ASSERT_FALSE(g_regenerated_with.empty()) << static_cast<int>(c.change);
    for (int seen : g_regenerated_with) EXPECT_EQ(seen, c.byte) << static_cast<int>(c.change);
    EXPECT_EQ(m()->context->dependant_update, 0);
  }
  g_regeneration_context = nullptr;
}

// The owner's help point on a circle: its point nearest (+x).
static int help_point_on_circle(double* p, void*, void* g) {
  const auto* const circle = static_cast<const zrv_test::FakeGeometry*>(g);
  p[0] = circle->x + circle->radius;
  p[1] = circle->y;
  return 1;
}

// The collection walk of the drivers: a tangency between two circles keeps a help point on each;
// reached through two lists (as through two constraints sharing them) each help point is acted on
// once, the second end's first; a failing action does not stop the walk, a skipped constraint gives
// nothing, and every visit bit is gone afterwards.
TEST(HelpPointCollectionTest, ActsOnEachHelpPointOnceSecondEndFirst) {
  zrv_test::FakeApplication app;
  app.table().dimension_point = help_point_on_circle;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* const h = new (memory) ZRV_dimension_system(nullptr);
  app.register_with(h);
  zrv_test::FakeGeometry* const ca = app.add_circle(0, 0, 1);
  zrv_test::FakeGeometry* const cb = app.add_circle(3, 0, 2);
  ZRV2_g_node* const a = ZRV_add_g(h, ca);
  ZRV2_g_node* const b = ZRV_add_g(h, cb);
  ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(ZRV_TANGENT, 0.0, ca, cb), a, b);
  ASSERT_NE(d, nullptr);
  ZRV2_dimension_data* const data = d->dimension_data();
  ASSERT_NE(data, nullptr);
  ASSERT_EQ(data->help_point_count(), 2);
  ZRV2_help_point* const first = data->help_point_at(0);
  ZRV2_help_point* const second = data->help_point_at(1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ZRV2_idimension_system* const s = d->dimension_system();
  ZRV2_manager_globals* const ctx = h->manager->context;
  const std::uint32_t marks_held = ctx->flag_pool;
  const struct {
    const char* what;
    bool skip;
    ZRV2_help_point* failing;
    bool answer;
    std::vector<ZRV2_help_point*> acted;
  } cases[] = {
      {"every action holds", false, nullptr, true, {second, first}},
      {"the second end's action fails", false, second, false, {second, first}},
      {"the constraint is passed over", true, nullptr, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ZRV2_help_point*> acted;
    const bool answer = zrv2_position_walk::collect_help_points(
        ctx, {&s->d_list, &s->d_list}, [&](ZRV2_d_node*) { return c.skip; },
        [&](ZRV2_help_point* p) {
          acted.push_back(p);
          return p != c.failing;
        });
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(acted, c.acted);
    EXPECT_EQ(first->visit_marks(), 0u);
    EXPECT_EQ(second->visit_marks(), 0u);
    EXPECT_EQ(ctx->flag_pool, marks_held);
  }
  ZRV_delete_dimension_system(h);
}
