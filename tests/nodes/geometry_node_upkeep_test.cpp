// Geometry node state upkeep: the definedness decision after a solve driven directly on nodes and the
// public statuses merged from it, change states per transform record, the transform bias and
// transforms passed to linked nodes.

#include "graph_walk_fixture.h"

#include <cstring>
#include <string>

#include "evaluate/node_array.h"
#include "foundation/values/box_2d.h"
#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/objects/point_line_circle.h"
#include "interface/option_table.h"
#include "interface/solve_state.h"
#include "nodes/dependency_record.h"
#include "nodes/geometry/copy_g_node.h"
#include "nodes/p_node.h"

namespace {

using graph_test::GraphTest;

// A partition copy: its representative is the shared node.
class CopyNode : public ZRV2_g_node {
 public:
  CopyNode(void* pointer, ZRV2_node_list* list, int kind, ZRV2_model_statistics* statistics,
           ZRV2_manager_globals* context, ZRV2_g_node* shared_)
      : ZRV2_g_node(pointer, list, kind, statistics, context, 0, 0, 0, 0), shared(shared_) {}
  ZRV2_g_node* get_representative() override { return shared; }
  ZRV2_g_node* shared;
};

// A node whose closed-form solution choice is given by the test.
class ChoosingNode : public ZRV2_g_node {
 public:
  using ZRV2_g_node::ZRV2_g_node;
  int choose_solution(int*) override {
    ++asked;
    return answer;
  }
  int answer = 0;
  int asked = 0;
};

// The transform-bias answer of the application, as the test sets it.
int bias_answer = ZRV_TRANSFORM_BIAS_NONE;
double bias_weight = 0.0;
int answer_bias(void*, double* weight) {
  *weight = bias_weight;
  return bias_answer;
}

class UpkeepTest : public GraphTest {
 protected:
  ZRV2_solve_state& state() { return dimension_system.counts.solve_state; }
  // Moves g in the record of `phase` by (dx, dy).
  void move_in_phase(ZRV2_g_node* g, int phase, double dx, double dy) {
    ZRV2_scoped_phase guard(phase, &state(), 1);
    ZRV2_transform_2d t;
    t.translate(ZRV2_vector_2d(dx, dy));
    g->geometry_object()->set_current_transform_record(t);
  }
  ZRV2_vector_2d position(ZRV2_g_node* g) {
    ZRV2_vector_2d v;
    return g->geometry_object()->point_position(v, 1);
  }
  // Position without the transform records: the geometry's own data.
  ZRV2_vector_2d base_position(ZRV2_g_node* g) {
    ZRV2_vector_2d v;
    return g->geometry_object()->point_position(v, 0);
  }
  // New geometry keeps its own data (points read from the owner only when reloaded).
  void use_cache() { ctx()->options->words[ZRV2_option_table::CACHE_FRUSTUM] = ZRV_OP_CACHE_FRUSTUM_ON; }
  // A point the kit made itself: no outside owner.
  ZRV2_g_node* kit_point(double x, double y) {
    auto* geometry = new ZRV2_point(ZRV2_vector_2d(x, y), &state(), ctx());
    return new ZRV2_g_node(geometry, &list, kGKindPoint, &dimension_system.counts, ctx(), 1, 0, 0, 0);
  }
};

TEST_F(UpkeepTest, SolveOnNodesDecidesDefinednessAndMergesPublicStatuses) {
  // Two compute passes: phase 2 (record 2) and phase 3 (record 1), read from phase 3.
  ZRV2_g_node* held = point(1, 1);
  ZRV2_g_node* loose = point(2, 2);
  ZRV2_g_node* fixed = point(3, 3);
  fixed->fixity = kFixityFixed;
  move_in_phase(loose, 2, 0.5, 0.0);
  state().phase = 3;
  for (ZRV2_g_node* g : {held, loose, fixed}) {
    g->set_status(RESOLVED, 0);
    g->update_after_solve(1);
  }
  EXPECT_EQ(held->status, WELL_DEF);
  EXPECT_EQ(held->underdefined_flags, 0);
  EXPECT_EQ(loose->status, UNDER_DEF);
  EXPECT_EQ(loose->underdefined_flags, 16);  // position
  // Public statuses: the reported code unless the node is fixed; a more significant code wins.
  for (ZRV2_g_node* g : {held, loose, fixed}) g->merge_public_status(g->derive_public_status());
  EXPECT_EQ(held->public_status, G_WELL_DEFINED);
  EXPECT_EQ(loose->public_status, G_UNDER_DEFINED);
  EXPECT_EQ(fixed->public_status, G_FIXED);
  fixed->merge_public_status(G_NOT_CONSISTENT);
  EXPECT_EQ(fixed->public_status, G_FIXED);
  loose->merge_public_status(G_NOT_CONSISTENT_DIMENSIONS);
  loose->merge_public_status(G_NOT_CONSISTENT_OTHER);  // one rank: the later report wins
  EXPECT_EQ(loose->public_status, G_NOT_CONSISTENT_OTHER);
  loose->merge_public_status(G_WELL_DEFINED);
  EXPECT_EQ(loose->public_status, G_NOT_CONSISTENT_OTHER);
}

TEST_F(UpkeepTest, MovementWithinTheSolveToleranceStaysWellDefined) {
  ZRV2_g_node* p = point();
  // Below the linear resolution: well defined with the final flag (tolerance raised to it).
  move_in_phase(p, 2, 0.1 * ctx()->linear_resolution, 0.0);
  state().phase = 3;
  p->update_after_solve(1);
  EXPECT_EQ(p->status, WELL_DEF);
  EXPECT_EQ(p->underdefined_flags, 0);
}

TEST_F(UpkeepTest, LengthBoundFollowsTheSizeToleranceUntilTheLastPass) {
  // Before the last pass the bound is ten size tolerances (never below the angular bound); the final
  // flag, or a record that was reset (change state 1), raises it to the linear resolution.
  const double res = ctx()->linear_resolution;
  struct Case {
    double sigma;  // size tolerance of the solve
    double move;   // movement between the two compute passes
    int final_flag;
    int change_state_0;
    int status;
  };
  const Case cases[] = {
      {1e-10, 5e-10, 0, 2, WELL_DEF},    // rounding noise within ten size tolerances
      {1e-10, 2e-9, 0, 2, UNDER_DEF},    // beyond it
      {0.0, 5e-10, 0, 2, UNDER_DEF},     // no size tolerance: the angular bound alone
      {0.0, 0.5 * res, 1, 2, WELL_DEF},  // final pass: the linear resolution
      {0.0, 0.5 * res, 0, 1, WELL_DEF},  // a reset record counts as the final pass
      {1e-10, 2.0 * res, 1, 2, UNDER_DEF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sigma << " " << c.move << " " << c.final_flag);
    state().size_tolerance = c.sigma;
    state().linear_tolerance = 0.0;
    ZRV2_g_node* p = point();
    p->change_states[0] = c.change_state_0;
    move_in_phase(p, 2, c.move, 0.0);
    state().phase = 3;
    p->update_after_solve(c.final_flag);
    EXPECT_EQ(p->status, c.status);
    EXPECT_EQ(p->underdefined_flags, c.status == WELL_DEF ? 0 : 16);
    state().phase = 0;
  }
}

TEST_F(UpkeepTest, DependentShapePassesTheFinalFlagToItsGroupAndKeepsADecidedVerdict) {
  ZRV2_g_node* s = add(app.add_circle(0, 0, 1), kGKindSpline);
  ZRV2_g_node* p = point(2, 0);
  for (ZRV2_g_node* g : {s, p}) g->geometry_object()->load_from_owner();
  join(s, p, DEPENDENCE)->compute_equation_count();
  ASSERT_TRUE(s->has_dependent_shape());
  // The member not analysed yet moved by less than the linear resolution: it is analysed with the
  // curve's final flag, so the last pass finds it held, and an earlier pass does not.
  move_in_phase(p, 2, 0.5 * ctx()->linear_resolution, 0.0);
  state().phase = 3;
  s->update_after_solve(1);
  EXPECT_EQ(p->status, WELL_DEF);
  EXPECT_EQ(s->status, WELL_DEF);
  EXPECT_EQ(s->underdefined_flags, 0);
  p->underdefined_flags = -1;
  s->update_after_solve(0);
  EXPECT_EQ(p->status, UNDER_DEF);
  EXPECT_EQ(s->status, UNDER_DEF);
  // A member whose own test decided gives the verdict: the group's perturbation test is not run, so
  // the group's own movement adds nothing to the check's bits.
  state().phase = 0;
  move_in_phase(p, 2, 1.0, 0.0);
  move_in_phase(s, 2, 1.0, 0.0);
  state().phase = 3;
  p->set_status(UNDER_DEF, 0);
  p->underdefined_flags = 16 | 0x1000;
  s->update_after_solve(1);
  EXPECT_EQ(s->status, UNDER_DEF);
  EXPECT_EQ(s->underdefined_flags, 0x6000);
  state().phase = 0;
  expect_no_marks();
}

TEST_F(UpkeepTest, LowerStatusOnlyLowers) {
  ZRV2_g_node* p = point();
  p->set_status(WELL_DEF, 0);
  EXPECT_EQ(p->lower_status(UNDER_DEF), 0);
  EXPECT_EQ(p->status, WELL_DEF);
  EXPECT_EQ(p->lower_status(WELL_DEF), 0);
  EXPECT_EQ(p->lower_status(NOT_CHANGED), 1);
  EXPECT_EQ(p->status, NOT_CHANGED);
}

TEST_F(UpkeepTest, ChangeStatesFollowTheRecordOfThePhase) {
  ZRV2_g_node* p = point();
  struct Case {
    int phase;
    int record;
  };
  for (const Case c : {Case{0, 0}, Case{1, 0}, Case{4, 0}, Case{3, 1}, Case{2, 2}, Case{5, 2}, Case{6, 2}, Case{7, 3},
                       Case{8, 3}, Case{9, 3}}) {
    SCOPED_TRACE(c.phase);
    for (int& s : p->change_states) s = 2;
    state().phase = c.phase;
    p->set_change_state(1);
    EXPECT_EQ(zrv2_change_state_at(p, c.record), 1);
    EXPECT_EQ(zrv2_change_code_for_mode(p), 1);
    p->lower_change_state(2);  // not lower: kept
    EXPECT_EQ(zrv2_change_code_for_mode(p), 1);
    p->lower_change_state(0);
    EXPECT_EQ(zrv2_change_code_for_mode(p), 0);
    for (int r = 0; r < 4; ++r) {
      if (r != c.record) {
        EXPECT_EQ(zrv2_change_state_at(p, r), 2);
      }
    }
  }
  EXPECT_EQ(zrv2_change_state_at(p, 4), 2);
  EXPECT_EQ(zrv2_change_state_at(p, -1), 2);
  EXPECT_EQ(zrv2_change_state_at(nullptr, 0), 2);
}

TEST_F(UpkeepTest, ValueStateAnswersTheStoredPairUnlessFixed) {
  ZRV2_g_node* p = point();
  double value = 7.0;
  EXPECT_EQ(p->get_value_state(&value), 1);  // no pair: neutral
  EXPECT_EQ(value, 0.0);
  p->set_value_state(2, 0.25);
  EXPECT_EQ(p->get_value_state(&value), 2);
  EXPECT_EQ(value, 0.25);
  EXPECT_EQ(p->get_value_state(nullptr), 2);
  p->fixity = kFixityFixed;
  EXPECT_EQ(p->get_value_state(&value), 1);
  EXPECT_EQ(value, 0.0);
}

TEST_F(UpkeepTest, TransformGeometryPassesToLinkedNodesOfAFreeNodeOnly) {
  ZRV2_g_node* owner = point(1, 0);
  ZRV2_g_node* linked = point(2, 0);
  ZRV2_g_node* list_end[2] = {linked, nullptr};
  owner->linked_nodes = list_end;
  state().phase = 3;
  ZRV2_transform_2d shift;
  shift.translate(ZRV2_vector_2d(0.0, 3.0));
  owner->transform_geometry(shift);
  EXPECT_NEAR(position(owner).y, 3.0, 1e-12);
  EXPECT_NEAR(position(linked).y, 3.0, 1e-12);
  // A frozen node moves itself only.
  ZRV2_transform_2d more;
  more.translate(ZRV2_vector_2d(0.0, 5.0));
  owner->fixity = kFixityFrozen;
  owner->transform_geometry(more);
  EXPECT_NEAR(position(owner).y, 5.0, 1e-12);
  EXPECT_NEAR(position(linked).y, 3.0, 1e-12);
  owner->linked_nodes = nullptr;
}

TEST_F(UpkeepTest, RegenerationCodeAndUnknownPublicCodes) {
  ZRV2_g_node* p = point();
  const bool needs = p->geometry_object()->needs_regeneration();
  EXPECT_EQ(p->matches_regeneration_code(0), 1);
  EXPECT_EQ(p->matches_regeneration_code(1), needs ? 1 : 0);
  EXPECT_EQ(p->matches_regeneration_code(2), needs ? 0 : 1);
  EXPECT_EQ(p->matches_regeneration_code(3), 0);
  EXPECT_TRUE(p->public_codes_unknown());
  p->public_status_saved_2 = G_FIXED;
  EXPECT_FALSE(p->public_codes_unknown());
}

TEST_F(UpkeepTest, ReloadTakesTheOwnersPositionIntoPartitionCopiesAndGoesThroughTheRepresentative) {
  use_cache();
  zrv_test::FakeGeometry* owned = app.add_point(1.0, 2.0);
  ZRV2_g_node* shared = add(owned, kGKindPoint);
  auto* copy = new CopyNode(app.add_point(0.0, 0.0), &list, kGKindPoint, &dimension_system.counts, ctx(), shared);
  shared->partition_copies = new zrv2_node_array;
  shared->partition_copies->append(copy);
  owned->x = 5.0;
  owned->y = 6.0;
  EXPECT_NE(base_position(shared).x, 5.0);  // not read until reloaded
  shared->reload_geometry(0, 0);
  EXPECT_NEAR(base_position(shared).x, 5.0, 1e-12);
  EXPECT_NEAR(base_position(copy).y, 6.0, 1e-12);
  // The copy passes the reload to the node it stands for.
  owned->x = 7.0;
  copy->reload_geometry(0, 0);
  EXPECT_NEAR(base_position(shared).x, 7.0, 1e-12);
  EXPECT_NEAR(base_position(copy).x, 7.0, 1e-12);
  while (shared->pop_partition_copy(nullptr) != 0) {
  }  // the stand-in copy does not unregister itself
}

TEST_F(UpkeepTest, ReloadOfDependantsReachesCopyNodesToo) {
  use_cache();
  zrv_test::FakeGeometry* owned = app.add_point(1.0, 2.0);
  zrv_test::FakeGeometry* copied = app.add_point(3.0, 4.0);
  ZRV2_g_node* source = add(owned, kGKindPoint);
  ZRV2_g_node* copy = add(copied, kGKindPoint);
  source->add_copy_reference(copy);
  copied->x = 8.0;
  EXPECT_NE(base_position(copy).x, 8.0);  // not read until reloaded
  source->reload_geometry(0, 0);          // neither flag: the derived nodes are left alone
  EXPECT_NE(base_position(copy).x, 8.0);
  source->reload_geometry(1, 0);
  EXPECT_NEAR(base_position(copy).x, 8.0, 1e-12);
  source->remove_copy_reference(copy);
}

TEST_F(UpkeepTest, PartitionCopiesPopInOrder) {
  ZRV2_g_node* shared = point();
  ZRV2_g_node* out = shared;
  EXPECT_EQ(shared->pop_partition_copy(&out), 0);  // no array
  EXPECT_EQ(out, nullptr);
  ZRV2_g_node* first = point(1, 0);
  ZRV2_g_node* second = point(2, 0);
  shared->partition_copies = new zrv2_node_array;
  shared->partition_copies->append(first);
  shared->partition_copies->append(second);
  EXPECT_EQ(shared->pop_partition_copy(&out), 1);
  EXPECT_EQ(out, first);
  EXPECT_EQ(shared->partition_copies->at(0), second);
  EXPECT_EQ(shared->pop_partition_copy(nullptr), 1);
  EXPECT_EQ(shared->pop_partition_copy(&out), 0);
  EXPECT_EQ(out, nullptr);
}

TEST(NodeArrayTest, GrowsByDoublingAndAnswersNullOutsideTheRange) {
  zrv2_node_array array;
  std::vector<ZRV2_g_node*> pushed;
  for (int i = 0; i < 25; ++i) {
    pushed.push_back(reinterpret_cast<ZRV2_g_node*>(static_cast<std::uintptr_t>(0x1000 + 16 * i)));
    array.append(pushed.back());
  }
  EXPECT_EQ(array.capacity(), 40);
  for (int i = 0; i < 25; ++i) EXPECT_EQ(array.at(i), pushed[static_cast<std::size_t>(i)]);
  EXPECT_EQ(array.at(25), nullptr);
  EXPECT_EQ(array.at(-1), nullptr);
  EXPECT_EQ(array.remove_at(3), pushed[3]);
  EXPECT_EQ(array.at(3), pushed[4]);
  EXPECT_EQ(array.count(), 24);
  EXPECT_EQ(array.remove_at(24), nullptr);
}

TEST_F(UpkeepTest, TakingTransformsCommitsOnlyKitGeometry) {
  use_cache();
  ZRV2_g_node* kit = kit_point(1.0, 0.0);
  ZRV2_g_node* owned = point(1.0, 0.0);
  state().phase = 3;
  move_in_phase(kit, 3, 0.0, 2.0);
  move_in_phase(owned, 3, 0.0, 2.0);
  kit->take_transforms_from_source();
  owned->take_transforms_from_source();
  EXPECT_NEAR(base_position(kit).y, 2.0, 1e-12);    // the solved position became its data
  EXPECT_NEAR(base_position(owned).y, 0.0, 1e-12);  // the owner is told instead
}

// Sorting reorders the end links but keeps a stood-down link inactive, behind the active ones.
TEST_F(UpkeepTest, SortingKeepsStoodDownEndLinksInactive) {
  ZRV2_g_node* p = point();
  for (int i = 1; i <= 3; ++i) join(p, point(i, 0), DISTANCE);
  auto* const stood_down = static_cast<ZRV2_ap_node*>(p->end_links->head);
  stood_down->deactivate();
  ASSERT_EQ(p->end_links->active_count, 2);
  p->sort_attached_lists();
  EXPECT_EQ(p->end_links->active_count, 2);
  EXPECT_FALSE(stood_down->is_active());
  int count = 0;
  int seen_inactive = 0;
  ZRV2_node* n = p->end_links->head;
  do {
    const bool active = static_cast<ZRV2_ap_node*>(n)->is_active();
    if (!active) ++seen_inactive;
    if (seen_inactive > 0) {
      EXPECT_FALSE(active) << "an active link behind an inactive one";
    }
    ++count;
    n = n->next;
  } while (n != p->end_links->head);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(seen_inactive, 1);
  expect_no_marks();
}

TEST_F(UpkeepTest, RefreshedValueStateFollowsTheOwnersBias) {
  app.table().g_transform_bias = answer_bias;
  app.register_with(system);
  ZRV2_g_node* p = point();
  ZRV2_g_node* kit = kit_point(0.0, 0.0);
  struct Case {
    int answer;
    bool stored;
    int state;
  };
  for (const Case c : {Case{ZRV_TRANSFORM_BIAS_DONT_CHANGE, true, 2}, Case{ZRV_TRANSFORM_BIAS_CHANGE, true, 0},
                       Case{ZRV_TRANSFORM_BIAS_NONE, false, 0}}) {
    SCOPED_TRACE(c.answer);
    bias_answer = c.answer;
    bias_weight = 0.75;
    p->set_value_state(1, 9.0);  // discarded first
    p->refresh_value_state();
    ASSERT_EQ(p->value_state != nullptr, c.stored);
    if (c.stored) {
      EXPECT_EQ(p->value_state->state, c.state);
      EXPECT_EQ(p->value_state->value, 0.75);
    }
  }
  // Fixed and kit-made nodes keep what they have.
  bias_answer = ZRV_TRANSFORM_BIAS_CHANGE;
  p->set_value_state(2, 1.0);
  p->fixity = kFixityFixed;
  p->refresh_value_state();
  EXPECT_EQ(p->value_state->state, 2);
  kit->refresh_value_state();
  EXPECT_EQ(kit->value_state, nullptr);
  bias_answer = ZRV_TRANSFORM_BIAS_NONE;
}

TEST_F(UpkeepTest, LabelIsAnOwnedCopy) {
  ZRV2_g_node* p = point();
  EXPECT_EQ(p->label(), nullptr);
  std::string text = "first label";
  p->set_label(text.c_str());
  text[0] = 'X';
  EXPECT_STREQ(p->label(), "first label");
  p->set_label("a longer second label than the first");
  EXPECT_STREQ(p->label(), "a longer second label than the first");
  p->set_label("");
  EXPECT_STREQ(p->label(), "");
  p->set_label(nullptr);
  EXPECT_EQ(p->label(), nullptr);
  p->set_label("kept until erase");  // freed with the node
}

TEST_F(UpkeepTest, SerialNumbersAreRefusedToInternalKinds) {
  ZRV2_g_node* p = point();
  ZRV2_g_node* star = add(nullptr, kGKindStarNode);
  EXPECT_EQ(p->set_id(42), 1);
  EXPECT_EQ(p->get_id(), 42);
  EXPECT_EQ(star->set_id(42), 0);
  EXPECT_EQ(star->get_id(), 0);
  const int next = system->manager->geometry_counter + 1;
  p->take_serial_number();
  EXPECT_EQ(p->get_id(), next);
  star->take_serial_number();
  EXPECT_EQ(system->manager->geometry_counter, next);
}

TEST_F(UpkeepTest, DetachingFromTheOwnerClearsBothSides) {
  ZRV2_g_node* base = point();
  ZRV2_g_node* attached = point(1, 0);
  attached->detach_from_owner();  // no record: nothing
  attached->ensure_dependencies().set_base_node(base, attached);
  ASSERT_EQ(base->attached_node(0), attached);
  attached->detach_from_owner();
  EXPECT_EQ(base->attached_node(0), nullptr);
  EXPECT_EQ(attached->dependency_record()->base_node, nullptr);
}

TEST_F(UpkeepTest, AmbiguousCircleChoiceIsTakenAgainOnlyWhenTheNewOneIsClear) {
  struct Case {
    int links, choice, answer, kept;
  };
  const Case cases[] = {
      {3, 0x201, 2, 2},          // the new choice is clear: taken
      {3, 0x201, 0x202, 0x201},  // still ambiguous: the old one stays
      {2, 0x201, 2, 0x201},      // not three active links
      {3, 1, 2, 1},              // not ambiguous
      {3, -1, 2, -1},            // resolved by a special solver
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.choice);
    auto* circle_node =
        new ChoosingNode(app.add_circle(0, 0, 1), &list, kGKindCircle, &dimension_system.counts, ctx(), 0, 0, 0, 0);
    for (int i = 0; i < c.links; ++i) join(circle_node, point(i, 5), DISTANCE);
    circle_node->solution_choice = c.choice;
    circle_node->answer = c.answer;
    circle_node->recheck_solution_choice();
    EXPECT_EQ(circle_node->solution_choice, c.kept);
  }
}

TEST_F(UpkeepTest, SavedStateSwapsAndCommitsReachTheHelpPoints) {
  ZRV2_g_node* c = circle();
  ZRV2_d_node* d = join(c, point(2, 0), DISTANCE);
  ZRV2_p_node* help = zrv2_find_or_make_p_node(&dimension_system, d->first_link());
  ASSERT_NE(help, nullptr);
  help->status = WELL_DEF;
  help->saved_status = UNDER_DEF;
  help->public_status = G_WELL_DEFINED;
  help->public_status_saved_1 = G_UNDER_DEFINED;
  c->swap_saved_state_1();
  EXPECT_EQ(help->status, UNDER_DEF);
  EXPECT_EQ(help->public_status, G_UNDER_DEFINED);
  help->saved_status_2 = NOT_CHANGED;
  c->swap_saved_state_2();
  EXPECT_EQ(help->status, NOT_CHANGED);
  c->commit_status(0);
  EXPECT_EQ(help->saved_status, NOT_CHANGED);
  EXPECT_EQ(help->saved_status_2, NOT_CHANGED);
  help->status = WELL_DEF;
  c->save_state_1();
  EXPECT_EQ(help->saved_status, WELL_DEF);
}

}  // namespace

TEST_F(UpkeepTest, BoxTakesTheLoadedExtentOfGeometryButNothingOfInternalKinds) {
  use_cache();
  ZRV2_g_node* c = add(app.add_circle(3.0, 4.0, 2.0), kGKindCircle);
  ZRV2_g_node* p = add(app.add_point(-1.0, 0.5), kGKindPoint);
  c->reload_geometry(0, 0);
  p->reload_geometry(0, 0);
  ZRV2_box_2d box;
  c->extend_box(box);
  p->extend_box(box);
  EXPECT_NEAR(box.xmin, -1.0, 1e-12);
  EXPECT_NEAR(box.ymin, 0.5, 1e-12);
  EXPECT_NEAR(box.xmax, 5.0, 1e-12);
  EXPECT_NEAR(box.ymax, 6.0, 1e-12);
  ZRV2_g_node* hub = add(nullptr, kGKindNotGeometry);
  ZRV2_box_2d empty;
  hub->extend_box(empty);
  EXPECT_EQ(empty.valid, 0);
}
