// The profile entry interface: its lifetime with the manager, the status conventions and null
// handling, the phase and status conversions, the evaluation-step decisions and the snapshots.

#include "profile/profile_itf_impl.h"

#include <gtest/gtest.h>

#include <cmath>

#include "evaluate/call_partitions.h"
#include "evaluate/copy_array.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/hxb_d_nodes.h"
#include "nodes/d_node.h"
#include "profile/high_level_hxb_d_node_list.h"
#include "profile/drag_to_position.h"
#include "profile_fixture.h"

namespace {

class ProfileInterfaceTest : public ProfileFixture {
 protected:
  ZRV2_profile_itf_impl* itf() const { return h->profile_interface(m()); }
  void set_states(int evaluation_kind) {
    for (ZRV2_node* n = m()->systems->head; n != nullptr;) {
      static_cast<ZRV2_idimension_system*>(n)->evaluation_kind = evaluation_kind;
      n = n->next == m()->systems->head ? nullptr : n->next;
    }
  }
};

}  // namespace

TEST_F(ProfileInterfaceTest, MadeOnceAndAnswersItsOwner) {
  ZRV2_zrv_itf* const first = itf();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(itf(), first);
  ZRV_dimension_system* owner = nullptr;
  EXPECT_EQ(first->owner(&owner), 0);
  EXPECT_EQ(owner, m()->context->owner);
  double linear = 0, angular = 0;
  first->resolutions(&linear, &angular);
  EXPECT_EQ(linear, m()->context->linear_resolution);
  EXPECT_EQ(angular, m()->context->angular_resolution);
}

TEST_F(ProfileInterfaceTest, JournalRegistryWithoutJournalLeavesTheOutPlace) {
  R8K_journal_registry* const sentinel = reinterpret_cast<R8K_journal_registry*>(0x1234);
  R8K_journal_registry* out = sentinel;
  EXPECT_EQ(itf()->journal_registry(&out), 1);
  EXPECT_EQ(out, sentinel);
}

TEST_F(ProfileInterfaceTest, PhaseConversions) {
  const int read[][2] = {{0, 0}, {1, 1}, {2, 5}, {3, 2}, {4, 3}, {5, 4}, {6, 6}, {7, 6}, {-1, 6}};
  for (const auto& c : read) EXPECT_EQ(zrv2_profile_phase_from_kit(c[0]), c[1]) << c[0];
  const int written[][2] = {{1, 1}, {2, 3}, {3, 4}, {4, 5}, {5, 2}, {6, -1}, {7, 0}, {0, 0}, {-3, 0}};
  for (const auto& c : written) EXPECT_EQ(zrv2_profile_phase_to_kit(c[0]), c[1]) << c[0];

  itf()->set_solve_phase(2);
  EXPECT_EQ(m()->root_system->solve_phase(), 3);
  EXPECT_EQ(itf()->solve_phase(), 2);
  itf()->set_solve_phase(6);  // no change
  EXPECT_EQ(m()->root_system->solve_phase(), 3);
  itf()->set_solve_phase(7);  // outside 1-6: idle
  EXPECT_EQ(m()->root_system->solve_phase(), 0);
}

TEST_F(ProfileInterfaceTest, InternalStatusConversionAndNullNodes) {
  EXPECT_EQ(zrv2_profile_internal_status(0), 0);
  EXPECT_EQ(zrv2_profile_internal_status(14), 14);
  EXPECT_EQ(zrv2_profile_internal_status(16), 15);
  EXPECT_EQ(zrv2_profile_internal_status(-1), 15);
  ZRV2_zrv_itf* const i = itf();
  EXPECT_EQ(i->g_node_internal_status(nullptr), 15);
  EXPECT_EQ(i->d_node_internal_status(nullptr), 15);
  EXPECT_EQ(i->suppress_d_node(nullptr), 2);
  EXPECT_EQ(i->set_profile_item(nullptr, nullptr), 2);
  EXPECT_EQ(i->refresh_d_node_data(nullptr), 2);
  EXPECT_EQ(i->move_point_to(nullptr, nullptr, 0), 2);
  EXPECT_EQ(i->collect_unchanged_region(nullptr, 0, 0), 2);
  EXPECT_EQ(i->g_node_kind(nullptr), 0);
  EXPECT_EQ(i->g_node_is_fixed(nullptr), 0);
  EXPECT_EQ(i->p_node_is_free(nullptr), 0);
  EXPECT_EQ(i->profile_handle(nullptr), nullptr);
  EXPECT_EQ(i->offset_root(nullptr), nullptr);
  EXPECT_EQ(i->required_value(nullptr), 0.0);
  EXPECT_EQ(i->reset_flag(nullptr, nullptr), 1);
  EXPECT_EQ(i->place_coincident_help_points(nullptr), 0);
  EXPECT_EQ(i->evaluate_curve(nullptr, 0.0, 0, 0, nullptr, nullptr, nullptr), 0);
  double d[2] = {0, 0};
  i->current_line_direction(d, nullptr);
  EXPECT_EQ(d[0], 1.0);
  EXPECT_EQ(d[1], 0.0);
  EXPECT_EQ(i->extend_drag(1, nullptr, nullptr), 2);  // no request yet
}

TEST_F(ProfileInterfaceTest, ErasedGeometryIsReportedAsItsSharedNode) {
  void* const item = app.add_point(1, 2);
  ZRV2_g_node* const shared = ZRV_add_g(h, item);
  ZRV2_idimension_system* const partition = m()->new_system();
  auto* copy = new ZRV2_part_g_node(shared, &partition->unknown_list);
  zrv2_register_partition_copy(shared, copy);
  struct Case {
    ZRV2_g_node* given;
    ZRV2_g_node* reported;
  };
  const Case cases[] = {{shared, shared}, {copy, shared}, {nullptr, nullptr}};
  for (const Case& c : cases) {
    app.erased.clear();
    EXPECT_EQ(itf()->report_erased_g_node(c.given, item), 0);
    ASSERT_EQ(app.erased.size(), 1u);
    EXPECT_EQ(app.erased[0].kind, ZRV_G_NODE);
    EXPECT_EQ(app.erased[0].node, c.reported);
    EXPECT_EQ(app.erased[0].application_pointer, item);
  }
}

TEST_F(ProfileInterfaceTest, BeginEvaluationDecidesOnReset) {
  point(0, 0);
  struct Case {
    int mode;
    int state;  // every system's evaluation state
    int want;   // reset code: 0 reset, 2 kept
  };
  const Case cases[] = {{1, 1, 0}, {2, 1, 2}, {3, 6, 2}, {2, 5, 0}, {4, 3, 2}, {5, 5, 2}, {4, 1, 0}, {0, 1, 0}, {7, 1, 0}, {6, 6, 0}};
  for (const Case& c : cases) {
    set_states(c.state);
    int code = -1;
    EXPECT_EQ(itf()->begin_evaluation(c.mode, &code), 0);
    EXPECT_EQ(code, c.want) << "mode " << c.mode << " state " << c.state;
    EXPECT_EQ(m()->context->profile_block, 1);
  }
  itf()->end_evaluation(0);
  EXPECT_EQ(m()->context->profile_block, 0);
}

TEST_F(ProfileInterfaceTest, SnapshotEventsByMode) {
  const int end[][2] = {{0, 1}, {1, 1}, {2, 3}, {3, 3}, {4, 7}, {5, 7}, {6, 5}, {9, 0}};
  for (const auto& c : end) EXPECT_EQ(zrv2_profile_end_event(c[0]), c[1]) << c[0];
  const int start[][2] = {{1, 0}, {2, 2}, {3, 2}, {4, 6}, {5, 6}, {6, 4}, {0, 0}};
  for (const auto& c : start) EXPECT_EQ(zrv2_profile_start_event(c[0]), c[1]) << c[0];
}

TEST_F(ProfileInterfaceTest, CapturedListsRestoreOnce) {
  point(0, 0);
  point(1, 1);
  EXPECT_EQ(itf()->restore_captured_positions(), 2);
  EXPECT_EQ(itf()->restore_captured_states(), 2);
  EXPECT_EQ(itf()->capture_positions(0), 0);
  EXPECT_EQ(itf()->capture_states(), 0);
  EXPECT_EQ(itf()->capture_states(), 0);  // a new capture replaces the old list
  EXPECT_EQ(itf()->restore_captured_positions(), 0);
  EXPECT_EQ(itf()->restore_captured_positions(), 2);
  EXPECT_EQ(itf()->restore_captured_states(), 0);
  EXPECT_EQ(itf()->restore_captured_states(), 2);
  // Captures left at the end of an evaluation are dropped.
  itf()->capture_positions(0);
  itf()->end_evaluation(2);
  EXPECT_EQ(itf()->restore_captured_positions(), 2);
}

TEST_F(ProfileInterfaceTest, DumpTagsWithoutWriter) {
  int object = 0;
  EXPECT_EQ(itf()->dump_tag(&object), 0);
  EXPECT_EQ(itf()->dump_index(&object), -1);
  EXPECT_EQ(itf()->set_dump_tag(&object, 5), 2);
}

TEST_F(ProfileInterfaceTest, SystemsNotReEvaluated) {
  point(0, 0);
  int flag = -1;
  itf()->any_system_not_re_evaluated(0, &flag);
  EXPECT_EQ(flag, 1);
  for (ZRV2_node* n = m()->systems->head; n != nullptr;) {
    static_cast<ZRV2_idimension_system*>(n)->cache_state = 2;
    n = n->next == m()->systems->head ? nullptr : n->next;
  }
  itf()->any_system_not_re_evaluated(1, &flag);
  EXPECT_EQ(flag, 0);
  itf()->any_system_not_re_evaluated(1, nullptr);  // the out place may be null
  int same = -1;
  EXPECT_EQ(itf()->transforms_are_identity(0, nullptr, nullptr, nullptr, nullptr, 0, &same), 0);
  EXPECT_EQ(same, 1);
}

TEST_F(ProfileInterfaceTest, SuppressionRoundTrip) {
  ZRV2_g_node* const a = point(0, 0);
  ZRV2_g_node* const b = point(3, 4);
  ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 5.0, nullptr, nullptr), a, b);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(itf()->suppress_d_node(d), 0);
  EXPECT_EQ(d->status, REDUNDANT);
  EXPECT_FALSE(d->first_link()->is_active());
  EXPECT_FALSE(d->second_link()->is_active());
  EXPECT_EQ(itf()->unsuppress_all_d_nodes(), 0);
  EXPECT_EQ(d->status, UNKNOWN);
  EXPECT_TRUE(d->first_link()->is_active());
  EXPECT_TRUE(d->second_link()->is_active());
  EXPECT_EQ(d->test_flag(ZRV2_d_node::kSwitchedOff), false);
}

// A switched-off constraint stays off over any number of evaluations until it is switched on again:
// the point it would pull keeps its place, the constraint stays REDUNDANT with both ends inactive.
TEST_F(ProfileInterfaceTest, SwitchOffLastsOverEvaluationsUntilSwitchedOn) {
  zrv_test::FakeGeometry* const fixed = app.add_point(0, 0);
  zrv_test::FakeGeometry* const free = app.add_point(1, 0);
  ZRV2_g_node* const a = ZRV_add_g(h, fixed);
  ZRV2_g_node* const p = ZRV_add_g(h, free);
  ZRV_fix(h, a);
  ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 5.0, nullptr, nullptr), a, p);
  ASSERT_NE(d, nullptr);
  ZRV2_g_node* const all[] = {a, p};
  const auto apart = [&] { return std::hypot(free->x - fixed->x, free->y - fixed->y); };

  ASSERT_EQ(itf()->suppress_d_node(d), 0);
  // A full evaluation, then a re-evaluation after the free point was moved by the application.
  for (int round = 0; round < 2; ++round) {
    if (round == 0) {
      ZRV_evaluate(h, 2, all, ZRV_STANDARD_SOLVE);
    } else {
      free->x = 0.0;
      free->y = 1.0;
      ZRV_changed_g(h, p, CHANGED_UNTIL_RE_EVALUATE);
      ZRV_re_evaluate(h, 2, all, 1, ZRV_STANDARD_SOLVE);
    }
    EXPECT_NEAR(apart(), 1.0, 1e-12) << "round " << round;
    EXPECT_EQ(d->status, REDUNDANT) << "round " << round;
    EXPECT_TRUE(d->test_flag(ZRV2_d_node::kSwitchedOff)) << "round " << round;
    EXPECT_FALSE(d->first_link()->is_active()) << "round " << round;
    EXPECT_FALSE(d->second_link()->is_active()) << "round " << round;
  }

  // The bulk switch-on still finds it after the evaluations, and the next evaluation applies it.
  ASSERT_EQ(itf()->unsuppress_all_d_nodes(), 0);
  EXPECT_FALSE(d->test_flag(ZRV2_d_node::kSwitchedOff));
  EXPECT_EQ(ZRV_evaluate(h, 2, all, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  EXPECT_NEAR(apart(), 5.0, 1e-9);
  EXPECT_EQ(d->status, RESOLVED);
}

TEST_F(ProfileInterfaceTest, MovesAndCurrentPositions) {
  ZRV2_g_node* const p = point(1, 2);
  ZRV2_g_node* const c = circle(0, 0, 2);
  ZRV2_g_node* const l = line(0, 0, 1, 0);
  const double target[2] = {5, 6};
  EXPECT_EQ(itf()->move_point_to(p, target, 0), 0);
  double out[2] = {0, 0};
  itf()->current_point_position(out, p);
  EXPECT_NEAR(out[0], 5, 1e-12);
  EXPECT_NEAR(out[1], 6, 1e-12);
  EXPECT_EQ(itf()->move_point_to(c, target, 0), 2);  // wrong kind

  EXPECT_EQ(itf()->move_circle_to(c, target, 3.0, 0), 0);
  itf()->current_circle_center(out, c);
  EXPECT_NEAR(out[0], 5, 1e-12);
  EXPECT_NEAR(itf()->current_circle_radius(c), 3.0, 1e-12);

  const double up[2] = {0, 2};
  EXPECT_EQ(itf()->move_line_to(l, target, up, 0), 0);
  itf()->current_line_direction(out, l);
  EXPECT_NEAR(out[0], 0, 1e-12);
  EXPECT_NEAR(out[1], 1, 1e-12);
  itf()->current_line_point(out, l);
  EXPECT_NEAR(out[0], 5, 1e-12);

  // A fixed node is left alone without the cache flag, and that counts as success.
  ZRV_fix(h, p);
  const double elsewhere[2] = {9, 9};
  EXPECT_EQ(itf()->move_point_to(p, elsewhere, 0), 0);
  itf()->current_point_position(out, p);
  EXPECT_NEAR(out[0], 5, 1e-12);
}

// The profile component's moves change the current position only: during a move phase they are no
// part of the solve's own move (nothing is added to the geometry's move transform).
TEST_F(ProfileInterfaceTest, MovesDuringAMovePhaseAreNotTheSolvesMove) {
  ZRV2_g_node* const p = point(1, 2);
  ZRV2_g_node* const c = circle(0, 0, 2);
  ZRV2_g_node* const l = line(0, 0, 1, 0);
  for (ZRV2_g_node* g : {p, c, l}) g->dimension_system()->set_solve_phase(4);
  const double target[2] = {5, 6};
  const double up[2] = {0, 1};
  EXPECT_EQ(itf()->move_point_to(p, target, 0), 0);
  EXPECT_EQ(itf()->move_circle_to(c, target, 3.0, 0), 0);
  EXPECT_EQ(itf()->move_line_to(l, target, up, 0), 0);
  double out[2] = {0, 0};
  itf()->current_point_position(out, p);
  EXPECT_NEAR(out[0], 5, 1e-12);
  EXPECT_NEAR(out[1], 6, 1e-12);
  itf()->current_circle_center(out, c);
  EXPECT_NEAR(out[0], 5, 1e-12);
  EXPECT_NEAR(itf()->current_circle_radius(c), 3.0, 1e-12);
  itf()->current_line_point(out, l);
  EXPECT_NEAR(out[0], 5, 1e-12);
  for (ZRV2_g_node* g : {p, c, l}) {
    EXPECT_EQ(g->geometry_object()->move_transform(), nullptr);
    g->dimension_system()->set_solve_phase(0);
  }
}

TEST_F(ProfileInterfaceTest, DragRequestIsReplacedAndExtended) {
  ZRV2_g_node* const a = point(0, 0);
  ZRV2_g_node* const b = point(1, 0);
  ZRV2_g_node* const nodes[] = {a};
  EXPECT_EQ(itf()->drag_with_values(1, nodes, nullptr, nullptr, nullptr, 3, 5), 0);
  ASSERT_NE(m()->drag_state, nullptr);
  EXPECT_EQ(m()->drag_state->mode, 3);
  EXPECT_EQ(m()->drag_state->request_kind, 5);
  ZRV2_g_node* const leaders[] = {a};
  ZRV2_g_node* const followers[] = {b};
  EXPECT_EQ(itf()->extend_drag(1, leaders, followers), 0);
  EXPECT_EQ(m()->drag_state->target_count, 2);
  const double shared[9] = {1, 0, 1, 0, 1, 0, 0, 0, 1};
  EXPECT_EQ(itf()->drag_with_common_transform(1, nodes, shared, nullptr, 0, 0), 0);
  EXPECT_EQ(m()->drag_state->target_count, 1);
  EXPECT_EQ(m()->drag_state->shared_transform, 1);
}

TEST_F(ProfileInterfaceTest, CacheScopeSwitchIsRestored) {
  m()->context->cache_in_use = 7;
  int result = -1;
  itf()->drag_evaluate(0, &result, nullptr, 0.0);
  EXPECT_EQ(result, 3);  // no request: aborted
  EXPECT_EQ(m()->context->cache_in_use, 7);
}

TEST_F(ProfileInterfaceTest, CacheOperationsNeedTheStores) {
  ZRV2_g_node* const p = point(1, 2);
  EXPECT_EQ(itf()->restore_from_caches(1, 0), 2);
  EXPECT_EQ(itf()->restore_from_caches_as(1, 1, 0), 2);
  EXPECT_EQ(itf()->invalidate_caches(), 2);
  EXPECT_EQ(itf()->compare_caches(0, 0), 2);
  EXPECT_EQ(itf()->check_help_point_caches(0, 0), 2);
  EXPECT_EQ(itf()->check_cached_curves(), 2);

  ASSERT_EQ(itf()->capture_positions(1), 0);
  ASSERT_NE(m()->context->position_caches, nullptr);
  EXPECT_NE(p->geometry_object()->position_cache(), nullptr);
  EXPECT_EQ(itf()->invalidate_caches(), 0);
  const double target[2] = {4, 4};
  ASSERT_EQ(itf()->move_point_to(p, target, 1), 0);  // the cache accepts the step
  EXPECT_EQ(itf()->restore_from_caches(1, 0), 0);
}

TEST_F(ProfileInterfaceTest, TransformsThatLeaveGeometryInPlace) {
  ZRV2_g_node* const p = point(0, 0);
  ZRV2_g_node* const l = line(0, 0, 1, 0);
  ZRV2_g_node* const c = circle(1, 1, 2);
  const double quarter[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};  // a rotation about the origin
  const double shift[9] = {1, 0, 3, 0, 1, 0, 0, 0, 1};     // along x
  struct Case {
    ZRV2_g_node* node;
    const double* matrix;
    double radius;
    int want;
  };
  const Case cases[] = {
      {p, quarter, 0, 1},                                            // the point is the centre of the turn
      {p, shift, 0, 0},   {l, shift, 0, 1},                          // a line slides along itself
      {l, quarter, 0, 0}, {c, nullptr, 2, 1}, {c, nullptr, 2.5, 0},  // the radius changes
  };
  for (const Case& k : cases) {
    int same = -1;
    ZRV2_g_node* const nodes[] = {k.node};
    const double* const matrices[] = {k.matrix};
    itf()->transforms_are_identity(1, nodes, matrices, &k.radius, nullptr, 0, &same);
    EXPECT_EQ(same, k.want) << k.node->kind() << " " << k.radius;
  }
  // A line turned onto itself the other way round is not where the move asks it to be.
  const double half_turn[9] = {-1, 0, 0, 0, -1, 0, 0, 0, 1};
  {
    int same = -1;
    ZRV2_g_node* const nodes[] = {l};
    const double* const matrices[] = {half_turn};
    itf()->transforms_are_identity(1, nodes, matrices, nullptr, nullptr, 0, &same);
    EXPECT_EQ(same, 0);
  }
  // Applying a transform moves the geometry.
  ZRV2_g_node* const nodes[] = {c};
  const double* const matrices[] = {shift};
  const double radius = 4.0;
  itf()->apply_transforms(1, nodes, matrices, &radius, nullptr);
  double centre[2];
  itf()->current_circle_center(centre, c);
  EXPECT_NEAR(centre[0], 4.0, 1e-12);
  EXPECT_NEAR(itf()->current_circle_radius(c), 4.0, 1e-12);
  // The moves are asked of the geometry's own data: the move just applied is met, no move is not.
  struct Asked {
    const double* matrix;
    double radius;
    int want;
  };
  for (const Asked& k : {Asked{shift, 4.0, 1}, Asked{nullptr, 2.0, 0}, Asked{shift, 2.0, 0}}) {
    int same = -1;
    const double* const asked[] = {k.matrix};
    itf()->transforms_are_identity(1, nodes, asked, &k.radius, nullptr, 0, &same);
    EXPECT_EQ(same, k.want) << (k.matrix != nullptr) << " " << k.radius;
  }
}

// Moving geometry directly: a requested size within the resolution of 0 makes it 0, one below zero
// is no request, any other is taken.
TEST_F(ProfileInterfaceTest, DirectMovesTakeOnlySizesThatCanBeMet) {
  const struct {
    double requested;
    double expected;
  } cases[] = {{3.0, 3.0}, {0.0, 0.0}, {-1.0, 2.0}, {-0.1 * r(), 0.0}};
  for (const auto& k : cases) {
    ZRV2_g_node* const c = circle(1, 1, 2);
    ZRV2_g_node* const nodes[] = {c};
    EXPECT_EQ(itf()->apply_transforms(1, nodes, nullptr, &k.requested, nullptr), 0);
    EXPECT_NEAR(itf()->current_circle_radius(c), k.expected, 1e-12) << k.requested;
    double centre[2];
    itf()->current_circle_center(centre, c);
    EXPECT_NEAR(centre[0], 1.0, 1e-12);
    EXPECT_NEAR(centre[1], 1.0, 1e-12);
  }
}

TEST_F(ProfileInterfaceTest, DragEvaluationMovesTheDraggedPoint) {
  ZRV2_g_node* const p = point(1, 1);
  int result = -1;
  itf()->drag_evaluate(0, &result, nullptr, 0.0);
  EXPECT_EQ(result, ZRV_EVAL_ABORTED);  // no request yet
  const double shift[9] = {1, 0, 2, 0, 1, 3, 0, 0, 1};
  ZRV2_g_node* const nodes[] = {p};
  const double* const transforms[] = {shift};
  ASSERT_EQ(itf()->drag_with_values(1, nodes, transforms, nullptr, nullptr, 0, 0), 0);
  int failed = -1;
  itf()->drag_evaluate(ZRV_STANDARD_SOLVE, &result, &failed, 0.0);
  EXPECT_NE(result, ZRV_EVAL_ABORTED);
  EXPECT_EQ(failed, 0);
  double out[2];
  itf()->current_point_position(out, p);
  EXPECT_NEAR(out[0], 3.0, 1e-9);
  EXPECT_NEAR(out[1], 4.0, 1e-9);
}

TEST_F(ProfileInterfaceTest, StepsAfterAnEvaluationKeepTheSolvedModel) {
  // A point at distance 5 from a fixed point, evaluated, then the profile steps run over it.
  ZRV2_g_node* const a = point(0, 0);
  ZRV2_g_node* const p = point(3, 4);
  ZRV_fix(h, a);
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 5.0, nullptr, nullptr), a, p), nullptr);
  ZRV2_g_node* const all[] = {a, p};
  ASSERT_EQ(ZRV_evaluate(h, 2, all, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  EXPECT_EQ(itf()->finalise_constraint_statuses(), 0);
  EXPECT_EQ(itf()->finalise_geometry(), 0);
  EXPECT_EQ(itf()->output_statuses(), 0);
  EXPECT_EQ(itf()->output_geometry(), 0);
  EXPECT_EQ(itf()->reload_geometries(), 0);
  EXPECT_EQ(m()->context->cache_suspended, 0);  // restored after the reload
  int flag = -1;
  EXPECT_EQ(itf()->all_satisfied(&flag, 0), 0);
  EXPECT_EQ(flag, 1);
  double out[2];
  itf()->current_point_position(out, p);
  EXPECT_NEAR(std::hypot(out[0], out[1]), 5.0, 1e-9);
}

// Handing on help points needs a constraint with two distinct ends.
TEST_F(ProfileInterfaceTest, HelpPointsAreNotHandedOnFromANullOrOneGeometryConstraint) {
  ZRV2_g_node* const big = circle(0, 0, 2);
  EXPECT_EQ(itf()->place_help_points(nullptr), 2);
  // A constraint whose two ends are one geometry has no pair of ends to hand on from.
  ZRV2_d_node* const self = ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 1.0, nullptr, nullptr), big, big);
  if (self != nullptr) {
    EXPECT_EQ(itf()->place_help_points(self), 2);
  }
  // A point on the big circle: its coincidence is placed where the point stands.
  ZRV2_g_node* const p = point(0, 2);
  ASSERT_NE(coincident(p, big), nullptr);
  EXPECT_EQ(itf()->place_coincident_help_points(p), 1);
}

// A loop dimension takes its edges through the interface: one record per edge, chained when the loop
// is closed; the same description again is accepted without change.
TEST_F(ProfileInterfaceTest, LoopEdgesAreStoredOnTheLoopDimension) {
  ZRV2_g_node* const a = line(0, 0, 1, 0);
  ZRV2_g_node* const b = line(1, 0, 0, 1);
  ZRV2_g_node* const p = point(1, 0);
  ZRV2_g_node* const q = point(0, 0);
  coincident(p, a);
  coincident(q, b);
  ZRV2_d_node* loop = nullptr;
  ASSERT_EQ(itf()->add_loop_length_dimension(nullptr, &loop), 0);
  ASSERT_NE(loop, nullptr);
  const unsigned char kinds[] = {'l', 'l'};
  ZRV2_g_node* const firsts[] = {p, q};
  ZRV2_g_node* const seconds[] = {a, b};
  ASSERT_EQ(itf()->set_loop_edges(loop, 1, 0, 0, 2, kinds, firsts, nullptr, seconds, nullptr), 0);
  auto* const stored = static_cast<ZRV2_hxb_loop_d_node*>(loop);
  ASSERT_EQ(stored->loop_edges.size(), 2u);
  EXPECT_EQ(itf()->set_loop_edges(loop, 1, 0, 0, 2, kinds, firsts, nullptr, seconds, nullptr), 0);
  EXPECT_EQ(stored->loop_edges.size(), 2u);
  // Bad input: no loop, a negative count, a missing array or node.
  EXPECT_EQ(itf()->set_loop_edges(nullptr, 1, 0, 0, 2, kinds, firsts, nullptr, seconds, nullptr), 2);
  EXPECT_EQ(itf()->set_loop_edges(loop, 1, 0, 0, -1, kinds, firsts, nullptr, seconds, nullptr), 2);
  EXPECT_EQ(itf()->set_loop_edges(loop, 1, 0, 0, 2, kinds, nullptr, nullptr, seconds, nullptr), 2);
  ZRV2_g_node* const holed[] = {p, nullptr};
  EXPECT_EQ(itf()->set_loop_edges(loop, 1, 0, 0, 2, kinds, firsts, nullptr, holed, nullptr), 2);
  // The profile list's own status settings reach the loop dimension.
  ZRV2_high_level_hxb_d_node_list& list = loop->dimension_system()->hxb_d_list;
  list.set_members_not_resolvable();
  EXPECT_EQ(loop->status, NOT_RESOLVABLE);
  list.set_members_unknown();
  EXPECT_EQ(loop->status, UNKNOWN);
}
