// The dimension system object: its state after construction, forgetting and discarding an
// evaluation, the special-node register, the predicates the drivers read, and the records it owns
// (evaluation request, drag record, level-1 entry map).

#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "auto/dof_cache.h"
#include "evaluate/dimension_system.h"
#include "foundation/values/transform_2d.h"
#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "manager/manager.h"
#include "nodes/geometry_node.h"
#include "nodes/v_node.h"
#include "numeric/drag_record.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

// A bare geometry node that stands in for another one (its original), or for itself.
class StandIn : public ZRV2_g_node {
 public:
  // With no original given the node stands for itself, which is the case the register must refuse.
  // The base constructor used here takes no list, so a test erases these nodes by hand.
  StandIn(ZRV2_model_statistics* statistics, ZRV2_manager_globals* context, ZRV2_g_node* original_ = nullptr)
      : ZRV2_g_node(statistics, context), original(original_) {}
  ZRV2_g_node* get_original() override { return original != nullptr ? original : this; }
  ZRV2_g_node* original;
};

// A plain value node.
class Value : public ZRV2_v_node {
 public:
  // Links the node into the given list, whose system then erases it. Tests keep the pointer only
  // where they check the node afterwards.
  Value(ZRV2_node_list* list, std::uint32_t* pool) : ZRV2_v_node(list, pool) {}
  void notify_erased() override {}
  void collect_partition_nodes(ZRV2_partition_collector*) override {}
};

// A node that counts its deletions, to see whether a system erased it.
class Counted : public ZRV2_node {
 public:
  // The counter is borrowed and is usually a local of the test body. The node must be gone before
  // that body returns, because the fixture's destructor, which ends the systems, runs later and
  // would write to a dead variable.
  explicit Counted(int* deleted_) : deleted(deleted_) {}
  ~Counted() override { ++*deleted; }
  int* deleted;
};

// Two systems share one manager here: `system` is the interface object that brings the manager and
// its context, and `dimension_system` is a separate inner system built on that manager. The tests
// work on the second one and reach shared settings through ctx().
class DimensionSystemTest : public ::testing::Test {
 protected:
  DimensionSystemTest() { app.register_with(system); }
  // The inner system goes first because it was built on the manager that `system` holds and marks
  // from that manager's context. A test may delete it early if it sets the pointer to null, since
  // deleting null does nothing.
  ~DimensionSystemTest() override {
    delete dimension_system;
    ZRV_delete_dimension_system(system);
  }
  ZRV2_manager_globals* ctx() { return system->manager->context; }
  // An application point node linked at the back of `list`.
  ZRV2_g_node* geometry_in(ZRV2_node_list* list) {
    // The node counts into this system's own statistics, so it belongs with this system even when
    // `list` is a local one. Moving it to the back makes list order follow creation order.
    auto* g = new ZRV2_g_node(app.add_point(0, 0), list, kGKindPoint, &dimension_system->counts, ctx(), 0, 0, 0, 0);
    g->move_to_back();
    return g;
  }

  // Declaration order matters from here on: `system` is built inside this storage, and
  // `dimension_system` reads system->manager, so each must come after the one it uses. Members are
  // initialized in the order they are declared.
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  ZRV2_idimension_system* dimension_system = new ZRV2_idimension_system(system->manager);
};

// Pins the starting values that other tests lean on. Change state 4, evaluation kind 0 and cache
// state 0 are also the values that forgetting and discarding an evaluation must return to.
TEST_F(DimensionSystemTest, FreshSystemState) {
  ZRV2_idimension_system& s = *dimension_system;
  EXPECT_EQ(s.change_state, 4);
  EXPECT_EQ(s.previous_change_state, 4);
  EXPECT_EQ(s.solving_mode, 1);
  EXPECT_EQ(s.recursion_budget, 400000);
  EXPECT_EQ(s.recursion_overflow, 0);
  EXPECT_EQ(s.cache_state, 0);
  EXPECT_EQ(s.evaluation_kind, 0);
  EXPECT_EQ(s.constructed, 1);
  EXPECT_EQ(s.first_alternative_due, 1);
  EXPECT_EQ(s.second_alternative_due, 1);
  EXPECT_EQ(s.all_computed, 1);
  EXPECT_EQ(s.positions_current, 1);
  EXPECT_EQ(s.regeneration_routing, 1);
  EXPECT_EQ(s.fixed_jiggle, 1);
  EXPECT_EQ(s.balance_valid, 0);
  EXPECT_EQ(s.freedoms_valid, 0);
  EXPECT_TRUE(s.is_empty());
  // The heap, the special-node register and the extra lists start out null, so code that uses them
  // has to allow for their absence.
  EXPECT_EQ(s.level_1_heap, nullptr);
  EXPECT_EQ(s.special_nodes, nullptr);
  EXPECT_EQ(s.extra_d_list, nullptr);
  EXPECT_EQ(s.extra_r_list, nullptr);
  EXPECT_EQ(s.heap_entries.bucket_count(), 23);
  ASSERT_NE(s.evaluation_request, nullptr);
  EXPECT_EQ(s.evaluation_request->mode, 1);
  EXPECT_EQ(s.evaluation_request->count(), 0);
  ASSERT_NE(s.drag_record, nullptr);
  EXPECT_EQ(s.drag_record->call.count(), 0);
  ASSERT_NE(s.held_freedoms, nullptr);
  // The held freedoms point back to their system, so a system's address must stay stable while it
  // lives.
  EXPECT_EQ(s.held_freedoms->system, &s);
  ASSERT_NE(s.deduction_helper, nullptr);
  // The caches all exist from construction, so a later test can store into caches[0] without
  // making it first.
  for (ZRV2_dof_cache* cache : s.caches) EXPECT_NE(cache, nullptr);
  // Solve state: prepared, no freedom analysis, size tolerance 0.2 x eps x linear / angular.
  EXPECT_EQ(s.statistics.solve_state.phase, 1);
  EXPECT_EQ(s.in_freedom_analysis(), 0);
  EXPECT_EQ(s.statistics.solve_state.analysis_flags[1], 0);
  EXPECT_NEAR(s.statistics.solve_state.size_tolerance,
              0.2 * 2.220446049250313e-15 * ctx()->linear_resolution / ctx()->angular_resolution, 1e-30);
  // The lists belong to the system and the node part marks from the context's pool.
  EXPECT_EQ(s.unknown_list.system_owner(), &s);
  EXPECT_EQ(s.chain_list.system_owner(), &s);
  EXPECT_EQ(s.d_list.owner, &s);
  EXPECT_EQ(s.hxb_d_list.owner, &s);
  // Addresses are compared, not contents: the system shares the context's pool and has no copy.
  // Value nodes in the tests take their marks from the same pool.
  EXPECT_EQ(s.mark_pool, &ctx()->flag_pool);
  // The names the node model uses lead to the system's own fields.
  EXPECT_EQ(&s.counts, &s.statistics);
  // The equal addresses above and here mean that writing through one name changes the other. A
  // node built with `counts` is therefore counted in `statistics`.
  EXPECT_EQ(s.kit_made_list, &s.internal_d_list);
  EXPECT_EQ(s.equation_list, &s.internal_e_list);
}

// With no manager there are no resolutions and no option words to read, so the context is null,
// the size tolerance is 0 and the option predicate answers false. Leaving the scope also runs the
// destructor without a context.
TEST(DimensionSystemNoManager, BuildsAndEndsWithoutContext) {
  ZRV2_idimension_system s(nullptr);
  EXPECT_EQ(s.context(), nullptr);
  EXPECT_EQ(s.mark_pool, nullptr);
  EXPECT_EQ(s.statistics.solve_state.size_tolerance, 0.0);
  EXPECT_FALSE(s.resolve_not_consistent_allowed());
  EXPECT_TRUE(s.is_empty());
}

TEST_F(DimensionSystemTest, SpecialNodeRegister) {
  ZRV2_model_statistics* counts = &dimension_system->counts;
  auto* original = new StandIn(counts, ctx());
  auto* plain = new StandIn(counts, ctx());
  auto* older = new StandIn(counts, ctx(), original);
  auto* newer = new StandIn(counts, ctx(), original);

  // A node that is its own original is not registered.
  dimension_system->add_special_g_node(plain);
  // Registering a node that is its own original must not even create the register, and must leave
  // its flag clear.
  EXPECT_EQ(dimension_system->special_nodes, nullptr);
  EXPECT_EQ(plain->flags & ZRV2_idimension_system::kSpecialNodeFlag, 0u);

  dimension_system->add_special_g_node(older);
  dimension_system->add_special_g_node(newer);
  ASSERT_NE(dimension_system->special_nodes, nullptr);
  EXPECT_NE(original->flags & ZRV2_idimension_system::kSpecialNodeFlag, 0u);
  // The newest stand-in answers; a node without the flag answers for itself.
  EXPECT_EQ(dimension_system->special_g_node_for(original), newer);
  EXPECT_EQ(dimension_system->special_g_node_for(plain), plain);
  // Null is a valid question and gives null back.
  EXPECT_EQ(dimension_system->special_g_node_for(nullptr), nullptr);

  dimension_system->clear_special_g_nodes();
  EXPECT_EQ(dimension_system->special_nodes, nullptr);
  // Clearing has to reach the flags as well as the register. A flag left on the original would
  // send later lookups to a register that is gone.
  for (ZRV2_g_node* g : {static_cast<ZRV2_g_node*>(original), static_cast<ZRV2_g_node*>(plain),
                         static_cast<ZRV2_g_node*>(older), static_cast<ZRV2_g_node*>(newer)})
    EXPECT_EQ(g->flags & ZRV2_idimension_system::kSpecialNodeFlag, 0u);
  EXPECT_EQ(dimension_system->special_g_node_for(original), original);

  for (ZRV2_g_node* g : {static_cast<ZRV2_g_node*>(newer), static_cast<ZRV2_g_node*>(older),
                         static_cast<ZRV2_g_node*>(plain), static_cast<ZRV2_g_node*>(original)})
    g->erase();
}

// One node is moved through three lists, so the only thing that changes between the checks is
// where it is linked.
TEST_F(DimensionSystemTest, EmptinessIgnoresTransitAndCandidateLists) {
  ZRV2_g_node* g = geometry_in(&dimension_system->chain_list);
  EXPECT_TRUE(dimension_system->is_empty());
  g->move_to_list(&dimension_system->unresolvable_list, nullptr);
  EXPECT_TRUE(dimension_system->is_empty());
  g->move_to_list(&dimension_system->level_1_list, nullptr);
  EXPECT_FALSE(dimension_system->is_empty());
  g->move_to_list(&dimension_system->chain_list, nullptr);
  // Left on the chain list: the system erases it when it ends (ASan reports a leak otherwise).
}

TEST_F(DimensionSystemTest, EvaluationTypeAndModePredicates) {
  ZRV2_idimension_system& s = *dimension_system;
  struct Case {
    int cache_state;
    int type;
    bool accepted;
  };
  // Only the pair of cache state 2 and type 1 is refused. The other rows change one side of that
  // pair at a time: types 0 and 2 pass in state 2, and type 1 passes in states 1 and 0.
  for (const Case& c : {Case{2, 1, false}, Case{2, 0, true}, Case{2, 2, true}, Case{1, 1, true}, Case{0, 1, true}}) {
    s.cache_state = c.cache_state;
    EXPECT_EQ(s.accepts_evaluation_type(c.type), c.accepted) << c.cache_state << " " << c.type;
  }
  s.cache_state = 0;

  // Mode 3 is stored with no nodes, so the loop below depends on the mode and the evaluation kind
  // alone.
  s.evaluation_request->store(3, 0, nullptr);
  // An equal mode is not enough: mode 3 matches only while the kind is 1, 2 or 6. Mode 1 fails for
  // each kind because the stored mode is 3.
  for (int kind = 0; kind <= 9; ++kind) {
    s.evaluation_kind = kind;
    const bool evaluated = kind == 1 || kind == 2 || kind == 6;
    EXPECT_EQ(s.same_mode_as_last_evaluation(3), evaluated) << kind;
    EXPECT_FALSE(s.same_mode_as_last_evaluation(1)) << kind;
  }
}

TEST_F(DimensionSystemTest, ResolveNotConsistentFollowsOptionWords) {
  ZRV2_idimension_system& s = *dimension_system;
  auto& words = ctx()->options->words;
  // Word 3 switches non-algebraic solving as a whole, word 8 holds the evaluate option and word 9
  // the drag option. A word set to its ON value plus 1 counts as off.
  words[3] = ZRV_OP_SOLVE_NON_ALGEBRAIC_ON;
  words[8] = ZRV_OP_EVAL_RESOLVE_NOT_CONSISTENT_ON;
  words[9] = ZRV_OP_DRAG_RESOLVE_NOT_CONSISTENT_ON + 1;  // drag: off
  struct Case {
    int kind;
    bool allowed;
  };
  // With evaluate on and drag off, kinds 0, 1, 2 and 4 are allowed, while 3, 5, 7 and 8 are
  // refused.
  for (const Case& c : {Case{0, true}, Case{1, true}, Case{2, true}, Case{3, false}, Case{5, false}, Case{4, true},
                        Case{7, false}, Case{8, false}}) {
    s.evaluation_kind = c.kind;
    EXPECT_EQ(s.resolve_not_consistent_allowed(), c.allowed) << c.kind;
  }
  // The two options are now swapped, so kind 3 becomes allowed and kind 1 refused. This shows that
  // each kind reads its own word and not just any word that is on.
  words[9] = ZRV_OP_DRAG_RESOLVE_NOT_CONSISTENT_ON;
  words[8] = ZRV_OP_EVAL_RESOLVE_NOT_CONSISTENT_ON + 1;
  s.evaluation_kind = 3;
  EXPECT_TRUE(s.resolve_not_consistent_allowed());
  s.evaluation_kind = 1;
  EXPECT_FALSE(s.resolve_not_consistent_allowed());
  // Without non-algebraic solving nothing is allowed.
  words[3] = ZRV_OP_SOLVE_NON_ALGEBRAIC_ON + 1;
  // Kind 3 was allowed a moment ago and only word 3 has changed since, so the refusal comes from
  // that word.
  s.evaluation_kind = 3;
  EXPECT_FALSE(s.resolve_not_consistent_allowed());
}

TEST_F(DimensionSystemTest, ForgetEvaluationWithoutCacheKeepsListsAndNotes) {
  // The cache state is left at 0 as constructed; that is what separates this test from the next
  // one, where the lists are restored.
  ZRV2_idimension_system& s = *dimension_system;
  ZRV2_g_node* resolved = geometry_in(&s.resolved_list);
  resolved->flags |= ZRV2_idimension_system::kModifiedFlag;
  resolved->change_persistence = 1;
  ZRV2_g_node* given[] = {resolved};
  s.evaluation_request->store(0, 1, given);
  // This and the fields below get values that differ from those of a new system, so the checks can
  // tell a reset field from an untouched one. The solving mode, for example, starts at 1 and must
  // still be 0 afterwards.
  s.solving_mode = 0;
  s.evaluation_kind = 2;
  s.balance_valid = 1;
  s.change_state = 1;
  s.freedoms_valid = 1;
  s.incremental_state = 1;

  s.forget_evaluation();
  EXPECT_EQ(resolved->owner_list, &s.resolved_list);  // no cache held: the lists stay
  EXPECT_EQ(resolved->flags & ZRV2_idimension_system::kModifiedFlag, 0u);
  EXPECT_EQ(resolved->change_persistence, 1);  // notes are kept
  EXPECT_EQ(s.incremental_state, 0);
  EXPECT_EQ(s.evaluation_kind, 0);
  EXPECT_EQ(s.evaluation_request->count(), 0);
  EXPECT_EQ(s.evaluation_request->mode, 0);  // the mode stays
  EXPECT_EQ(s.solving_mode, 0);
  EXPECT_EQ(s.balance_valid, 0);
  EXPECT_EQ(s.change_state, 4);
  EXPECT_EQ(s.freedoms_valid, 0);
}

TEST_F(DimensionSystemTest, ForgetEvaluationWithCacheRestoresLists) {
  ZRV2_idimension_system& s = *dimension_system;
  ZRV2_g_node* a = geometry_in(&s.unresolved_list);
  ZRV2_g_node* b = geometry_in(&s.resolved_list);
  ZRV2_g_node* c = geometry_in(&s.unresolvable_list);
  ZRV2_g_node* d = geometry_in(&s.unknown_list);
  auto* set_aside = new Value(&s.set_aside_d_list, &ctx()->flag_pool);
  auto* application = new Value(&s.d_list, &ctx()->flag_pool);
  int deleted = 0;
  // These three pointers are not kept, because forgetting erases the nodes and they could not be
  // read afterwards. The empty lists are checked instead.
  new Value(&s.internal_d_list, &ctx()->flag_pool);
  new Value(&s.internal_r_list, &ctx()->flag_pool);
  new Value(&s.internal_e_list, &ctx()->flag_pool);
  auto* soft = new Counted(&deleted);
  soft->move_to_list(&s.soft_reference_list, nullptr);
  // The system owns the heap: the test never deletes it, and forgetting must free it and null the
  // pointer.
  s.level_1_heap = new ZRV2_level_1_heap(zrv2_node_heap_compare);
  // A result filed before forgetting must not be found after it.
  ZRV2_pointer_chain values;
  // The system's own address serves as both key and value, since the cache only needs some pointer
  // to file and find again.
  values.push_back(&s);
  s.caches[0]->store_one(&s, values);
  ASSERT_FALSE(s.caches[0]->empty());
  // A nonzero cache state makes forgetting take the route that empties the result lists. With 0
  // the nodes would stay where they are.
  s.cache_state = 1;
  s.balance_valid = 1;

  s.forget_evaluation();
  EXPECT_EQ(s.cache_state, 0);
  EXPECT_EQ(s.balance_valid, 0);
  EXPECT_EQ(s.level_1_heap, nullptr);
  // The cache object survives and only its contents go, so the system can file new results without
  // building it again.
  ASSERT_NE(s.caches[0], nullptr);
  EXPECT_TRUE(s.caches[0]->empty());
  ZRV2_pointer_chain found;
  EXPECT_FALSE(s.caches[0]->lookup(&s, found));
  // Kit-made nodes and soft references are gone; set-aside constraints are back.
  EXPECT_EQ(s.internal_d_list.head, nullptr);
  EXPECT_EQ(s.internal_r_list.head, nullptr);
  EXPECT_EQ(s.internal_e_list.head, nullptr);
  EXPECT_EQ(s.soft_reference_list.head, nullptr);
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(s.set_aside_d_list.head, nullptr);
  EXPECT_EQ(set_aside->owner_list, &s.d_list);
  EXPECT_EQ(application->owner_list, &s.d_list);
  // Geometry: the unknown node first, then unresolved, resolved and unresolvable in that order.
  std::vector<ZRV2_node*> order;
  ZRV2_node* n = s.unknown_list.head;
  // The walk is bounded by the list's count and does not rely on the last node's `next` being
  // null.
  for (int i = s.unknown_list.count(); i > 0; --i, n = n->next) order.push_back(n);
  // The nodes were made in the order a, b, c, d, so finding d first shows that the order comes
  // from the lists and not from creation.
  EXPECT_EQ(order, (std::vector<ZRV2_node*>{d, a, b, c}));
}

TEST_F(DimensionSystemTest, DiscardEvaluationResetsStatusesAndRecords) {
  ZRV2_idimension_system& s = *dimension_system;
  ZRV2_g_node* g = geometry_in(&s.resolved_list);
  g->status = RESOLVED;
  g->mark_word = 0x5;
  auto* constraint = new Value(&s.d_list, &ctx()->flag_pool);
  constraint->status = RESOLVED;
  constraint->mark_word = 0x3;
  int deleted = 0;
  (new Counted(&deleted))->move_to_list(&s.f_list, nullptr);
  // The counts must agree with the arrays below: two entries in each drag array and one move
  // transform. The arrays come from new[] because the system takes them over and frees them.
  s.drag_count = 2;
  // The same node fills both slots. Discarding frees the array but not the nodes in it, and g is
  // still read afterwards.
  s.moved_nodes = new ZRV2_g_node* [2] { g, g };
  s.move_codes = new std::int32_t[2]{1, 2};
  s.drag_transforms = new ZRV2_transform_2d[2];
  s.drag_values = new double[2]{0.0, 1.0};
  s.move_count = 1;
  s.move_transforms = new ZRV2_transform_2d[1];
  s.level_1_heap = new ZRV2_level_1_heap(zrv2_node_heap_compare);
  s.evaluation_kind = 1;
  s.change_state = 0;
  s.statistics.solve_state.phase = 4;

  s.discard_evaluation();
  // The cache state was 0 here too, yet the node has left the resolved list. Discarding, unlike
  // forgetting, moves geometry back whether or not a cache is held.
  EXPECT_EQ(g->owner_list, &s.unknown_list);
  EXPECT_EQ(g->status, UNKNOWN);
  EXPECT_EQ(g->mark_word, 0u);
  EXPECT_EQ(constraint->status, UNKNOWN);
  EXPECT_EQ(constraint->mark_word, 0u);
  EXPECT_EQ(deleted, 1);  // the chirality request was erased
  EXPECT_EQ(s.moved_nodes, nullptr);
  EXPECT_EQ(s.move_codes, nullptr);
  EXPECT_EQ(s.drag_transforms, nullptr);
  EXPECT_EQ(s.drag_values, nullptr);
  EXPECT_EQ(s.move_transforms, nullptr);
  EXPECT_EQ(s.drag_count, 0);
  EXPECT_EQ(s.move_count, 0);
  EXPECT_EQ(s.level_1_heap, nullptr);
  EXPECT_EQ(s.evaluation_kind, 0);
  EXPECT_EQ(s.change_state, 4);
  EXPECT_EQ(s.cache_state, 0);
  // The phase ends at 0, not at the 1 of a newly built system, so a discarded system is not in the
  // same solve state as a fresh one.
  EXPECT_EQ(s.statistics.solve_state.phase, 0);
}

TEST_F(DimensionSystemTest, ProfileBlockKeepsChiralityRequests) {
  int deleted = 0;
  auto* request = new Counted(&deleted);
  request->move_to_list(&dimension_system->f_list, nullptr);
  // The block is set on the shared context, so it holds for the discard and for the system's
  // destructor alike.
  ctx()->profile_block = 1;
  dimension_system->discard_evaluation();
  EXPECT_EQ(deleted, 0);
  delete dimension_system;  // the request survives the system too
  // The fixture's destructor deletes this pointer again, so it must be null by then.
  dimension_system = nullptr;
  EXPECT_EQ(deleted, 0);
  // Reset before the fixture takes down the rest, so that teardown runs without the block. The
  // request now belongs to the test, which deletes it itself.
  ctx()->profile_block = 0;
  delete request;
  EXPECT_EQ(deleted, 1);
}

TEST_F(DimensionSystemTest, ChangeNotesClearedOnlyWhenAskedAndPending) {
  ZRV2_idimension_system& s = *dimension_system;
  ZRV2_g_node* until_evaluate = geometry_in(&s.unknown_list);
  ZRV2_g_node* until_re_evaluate = geometry_in(&s.resolved_list);
  auto* value = new Value(&s.e_list, &ctx()->flag_pool);
  // Note codes: 1 lasts until the next evaluate, 0 until a re-evaluate, and 2 means no note. The
  // three nodes sit on different lists, so clearing has to visit more than one list and both node
  // kinds.
  until_evaluate->change_persistence = 1;
  until_re_evaluate->change_persistence = 0;
  value->change_code = 0;

  // Keeping the CHANGED_UNTIL_EVALUATE notes clears only the others.
  s.clear_change_notes(1);
  // The argument 1 means keep for clear_change_notes but clear for forget_incremental_state
  // further down, so the two calls must not be confused.
  EXPECT_EQ(until_evaluate->change_persistence, 1);
  EXPECT_EQ(until_re_evaluate->change_persistence, 2);
  EXPECT_EQ(value->change_code, 2);

  // With a summary of 0 forgetting leaves the notes alone even when asked to clear them.
  s.change_state = 0;
  // The summary is checked before the nodes: at 0 nothing counts as pending and the note of 1
  // stays. With the summary at 1 the same call turns the note into 2 and sets the summary to 0.
  s.forget_incremental_state(1);
  EXPECT_EQ(until_evaluate->change_persistence, 1);
  s.change_state = 1;
  s.forget_incremental_state(1);
  EXPECT_EQ(until_evaluate->change_persistence, 2);
  EXPECT_EQ(s.change_state, 0);
}

TEST(EvaluationRequestTest, StoreCopiesAndClearKeepsMode) {
  alignas(8) unsigned char storage[3];
  auto* a = reinterpret_cast<ZRV2_g_node*>(&storage[0]);  // identities only, never dereferenced
  auto* b = reinterpret_cast<ZRV2_g_node*>(&storage[1]);
  ZRV2_g_node* given[] = {a, b};
  ZRV2_evaluated_node_memory request;
  request.store(2, 2, given);
  given[0] = b;  // the request holds its own copy
  EXPECT_EQ(request.nodes[0], a);
  request.store(0, -3, given);  // a negative count records no nodes
  EXPECT_EQ(request.count(), 0);
  EXPECT_EQ(request.mode, 0);
  // Stores a node again after the empty request, so that clear has something to drop while mode 3
  // must stay.
  request.store(3, 1, given);
  EXPECT_EQ(request.clear(), 0);
  EXPECT_EQ(request.mode, 3);
  EXPECT_EQ(request.count(), 0);
  EXPECT_EQ(request.compare(3, 0, nullptr), 0);
}

TEST_F(DimensionSystemTest, DragRecordMatchesOnlyTheSameCall) {
  ZRV2_g_node* p = geometry_in(&dimension_system->unknown_list);
  ZRV2_g_node* q = geometry_in(&dimension_system->unknown_list);
  // Ids are set because the record compares nodes by id; the same pointer with another id no
  // longer matches.
  p->set_id(7);
  q->set_id(8);
  ZRV2_g_node* nodes[] = {p, q};
  int types[] = {1, 2};
  ZRV2_drag_record record;
  EXPECT_FALSE(record.matches(3, 1, 2, nodes, types, 0, 0, 0));  // nothing recorded yet
  record.record(2, nodes, types, 1, 0, 1, 1);
  EXPECT_EQ(record.call.kind, 5);
  EXPECT_EQ(record.call.capacity(), 2);
  EXPECT_TRUE(record.matches(5, 1, 2, nodes, types, 1, 0, 1));
  struct Case {
    int kind, cache_state, request, mode, fixed_jiggle;
  };
  // Each row changes one argument of the accepted call 5, 1, 1, 0, 1: first the kind, then the
  // cache state to 0 and to 4, then the request, the mode and the fixed jiggle.
  for (const Case& c : {Case{4, 1, 1, 0, 1}, Case{5, 0, 1, 0, 1}, Case{5, 4, 1, 0, 1}, Case{5, 1, 0, 0, 1},
                        Case{5, 1, 1, 1, 1}, Case{5, 1, 1, 0, 0}})
    EXPECT_FALSE(record.matches(c.kind, c.cache_state, 2, nodes, types, c.request, c.mode, c.fixed_jiggle))
        << c.kind << c.cache_state << c.request << c.mode << c.fixed_jiggle;
  int other_types[] = {1, 3};
  EXPECT_FALSE(record.matches(3, 2, 2, nodes, other_types, 1, 0, 1));
  q->set_id(9);  // the same node under a new id is another call
  EXPECT_FALSE(record.matches(3, 3, 2, nodes, types, 1, 0, 1));
  // A smaller call reuses the arrays.
  record.record(1, nodes, types, 0, 1, 0, 0);
  EXPECT_EQ(record.call.kind, 3);
  // The capacity stays at 2 although only one node is recorded, so it must not be taken for the
  // number of valid entries. That number is the count.
  EXPECT_EQ(record.call.capacity(), 2);
  EXPECT_TRUE(record.matches(3, 2, 1, nodes, types, 0, 1, 0));
}

TEST(Level1EntryMapTest, GrowsShrinksAndFinds) {
  constexpr int kNodes = 60;
  // Sixty bytes give sixty distinct addresses to use as keys. The map may hash and compare them
  // but must not read through them.
  static unsigned char storage[kNodes];
  auto node = [](int i) { return reinterpret_cast<ZRV2_g_node*>(&storage[i]); };  // identities only
  std::vector<ZRV2_level_1_heap_object*> entries;
  ZRV2_level_1_entry_map map;
  EXPECT_EQ(map.bucket_count(), 23);
  for (int i = 0; i < kNodes; ++i) {
    entries.push_back(new ZRV2_level_1_heap_object(nullptr, i, 0.0, 0.0, 1, 0.0));
    // The map does not own its entries. The test keeps them in a vector and deletes them at the
    // end, after they have been removed or cleared.
    map.insert(node(i), entries.back());
  }
  EXPECT_EQ(map.size(), kNodes);
  EXPECT_EQ(map.bucket_count(), 113);  // 23 -> 53 at 23 entries, -> 113 at 53
  for (int i = 0; i < kNodes; ++i) EXPECT_EQ(map.find(node(i)), entries[i]) << i;
  // Removing returns 1 when the key was there and 0 when it was not. Taking out 50 of the 60
  // leaves 10, few enough for the table to fall back to 23 buckets.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(map.remove(node(i)), 1);
  EXPECT_EQ(map.remove(node(0)), 0);
  EXPECT_EQ(map.find(node(0)), nullptr);
  EXPECT_EQ(map.size(), 10);
  EXPECT_EQ(map.bucket_count(), 23);  // shrunk on the way down
  // The ten keys that are left must still be found after the shrinking has moved them to other
  // buckets.
  for (int i = 50; i < kNodes; ++i) EXPECT_EQ(map.find(node(i)), entries[i]);
  map.clear();
  EXPECT_EQ(map.size(), 0);
  EXPECT_EQ(map.find(node(55)), nullptr);
  for (ZRV2_level_1_heap_object* e : entries) delete e;
}

}  // namespace

namespace {

TEST_F(DimensionSystemTest, RequeueLeavesResolvedGeometryInPlace) {
  // A local list, so the nodes that end up on it must be erased before the function returns. The
  // resolved node stays with the system, which erases it.
  ZRV2_g_node_list queue;
  ZRV2_g_node* queued = geometry_in(&queue);
  ZRV2_g_node* resolved = geometry_in(&dimension_system->resolved_list);
  ZRV2_g_node* unknown = geometry_in(&dimension_system->unknown_list);
  resolved->requeue_unless_resolved(&queue);
  EXPECT_EQ(resolved->owner_list, &dimension_system->resolved_list);
  unknown->requeue_unless_resolved(&queue);
  EXPECT_EQ(unknown->owner_list, &queue);
  // The moved node goes ahead of the one already waiting, so requeued geometry is taken up first
  // by code that reads from the head.
  EXPECT_EQ(queue.head, unknown);  // to the front
  EXPECT_EQ(queue.head->next, queued);
  unknown->erase();
  queued->erase();
}

}  // namespace
