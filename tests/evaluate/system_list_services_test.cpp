// List services of a dimension system: the kind weights of the level numbering and the list order.

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/system_list_services.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/geometry_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

// The groups do not follow the numeric order of the kinds. Points and lines weigh 10, circles 20
// whether or not their radius is fixed, and the remaining named kinds 30 except the chain, which
// weighs 0. Numbers outside the named kinds also split: 23 and 1000 weigh 0, while -1 weighs 30.
TEST(GeometryKindWeightTest, WeightsFollowTheKindGroups) {
  struct Case {
    int kind;
    int weight;
  };
  const Case cases[] = {
      {kGKindPoint, 10},
      {kGKindLine, 10},
      {kGKindCircle, 20},
      {kGKindFixedRadiusCircle, 20},
      {kGKindEllipse, 30},
      {kGKindSpline, 30},
      {kGKindSet, 30},
      {kGKindNumber, 30},
      {kGKindNotGeometry, 30},
      {kGKindPatt2d, 30},
      {kGKindRelativeTransform, 30},
      {kGKindChain, 0},
      {23, 0},
      {1000, 0},
      {-1, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(zrv2_geometry_kind_weight(c.kind), c.weight);
  }
}

namespace {

// The list is a ring, so the end is reached when the walk returns to the head, not at a null link.
// The empty list has to be caught first, because the do loop reads the node before it tests
// anything.
std::vector<int> serials_from_head(ZRV2_node_list& list) {
  std::vector<int> ids;
  ZRV2_node* node = list.head;
  if (node == nullptr) return ids;
  do {
    ids.push_back(node->get_id());
    node = node->next;
  } while (node != list.head);
  return ids;
}

}  // namespace

TEST(ListOrderTest, OrderByCreationSortsTheUnknownListByDescendingSerial) {
  zrv_test::FakeApplication app;
  // The handle is built in aligned local storage with placement new. It must therefore be taken
  // down through ZRV_delete_dimension_system at the end, as a plain delete would try to free stack
  // memory.
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system(nullptr);
  app.register_with(system);
  ZRV2_manager* m = system->manager;
  ZRV2_idimension_system* s = m->root_system;
  ZRV2_g_node* first = m->add_g(app.add_point(0, 0), 0);
  ZRV2_g_node* second = m->add_g(app.add_point(1, 0), 0);
  ZRV2_g_node* third = m->add_g(app.add_point(2, 0), 0);
  ASSERT_NE(third, nullptr);
  first->move_to_front();  // the oldest goes to the head
  std::vector<int> expected = {first->get_id(), second->get_id(), third->get_id()};
  // Sorting through reverse iterators leaves the vector in descending order: serials 1, 2, 3
  // become 3, 2, 1.
  std::sort(expected.rbegin(), expected.rend());
  // Guards the test itself: if the list already stood in the expected order, the final comparison
  // would pass even when apply_list_order did nothing. Moving the oldest node to the head is what
  // guarantees the difference.
  ASSERT_NE(serials_from_head(s->unknown_list), expected);
  m->context->order_by_creation = 1;
  s->apply_list_order();
  EXPECT_EQ(serials_from_head(s->unknown_list), expected);
  ZRV_delete_dimension_system(system);
}

// ---- Split by partition, status saving and resolution preparation ----

#include "evaluate/partition_fixture.h"
#include "nodes/e_node.h"
#include "nodes/r_node.h"
#include "geometry/recording_provider.h"
#include "nodes/constraints/hxb_d_nodes.h"

namespace partition_test {
namespace {

using ListServicesTest = PartitionTest;

// Same ring walk as above, but each node is cast without a check, so the list passed in may hold
// geometry nodes and nothing else.
std::vector<ZRV2_g_node*> members(ZRV2_node_list* list) {
  std::vector<ZRV2_g_node*> out;
  ZRV2_node* n = list->head;
  if (n == nullptr) return out;
  do {
    out.push_back(static_cast<ZRV2_g_node*>(n));
    n = n->next;
  } while (n != list->head);
  return out;
}

TEST_F(ListServicesTest, SplitByPartitionWordsAndMergeBack) {
  ZRV2_g_node* a = point(root(), 0, 0);
  ZRV2_g_node* b = point(root(), 1, 0);
  ZRV2_g_node* c = point(root(), 2, 0);
  ZRV2_g_node* d = point(root(), 3, 0);
  ZRV2_g_node* e = point(root(), 4, 0);
  // The order is recorded before the split because the test does not assume where new points join
  // the list. The expected contents are filtered from this snapshot.
  const std::vector<ZRV2_g_node*> before = members(&root()->unknown_list);
  a->order_number = 1;
  b->order_number = -1;     // counts from the end: the last list
  c->partition_word_2 = 2;  // order word 0: the second word decides
  d->order_number = 7;      // out of range: stays
  e->order_number = 1;
  // With three lists, order word 1 sends a and e to index 1, and -1 sends b to index 3 - 1 = 2.
  // The zero word of c defers to its second word, again index 2. The 7 of d names no list, so d
  // stays on the unknown list, and index 0 ends up empty.
  ZRV2_ds_g_node_list** lists = root()->split_list_by_partition(3);
  ASSERT_NE(lists, nullptr);
  // Each new list keeps the order the members had.
  const auto in_order = [&before](std::initializer_list<ZRV2_g_node*> wanted) {
    std::vector<ZRV2_g_node*> out;
    for (ZRV2_g_node* g : before)
      if (std::find(wanted.begin(), wanted.end(), g) != wanted.end()) out.push_back(g);
    return out;
  };
  EXPECT_TRUE(members(lists[0]).empty());
  EXPECT_EQ(members(lists[1]), in_order({a, e}));
  EXPECT_EQ(members(lists[2]), in_order({b, c}));
  EXPECT_EQ(members(&root()->unknown_list), std::vector<ZRV2_g_node*>{d});
  EXPECT_EQ(lists[1]->system_owner(), root());
  for (ZRV2_g_node* g : before) g->order_number = 0;
  // The array is a bare pointer without a length, so the merge must be told the same count as the
  // split. Afterwards all five points are back, each with its owner list pointing at the unknown
  // list again.
  root()->merge_partition_lists(&root()->unknown_list, lists, 3);
  EXPECT_EQ(root()->unknown_list.count(), 5);
  for (ZRV2_g_node* g : before) EXPECT_EQ(g->owner_list, &root()->unknown_list);
  EXPECT_EQ(root()->split_list_by_partition(0), nullptr);
}

TEST_F(ListServicesTest, SaveStatusesCopiesIntoTheFirstSavedCopies) {
  ZRV2_g_node* a = point(root(), 0, 0);
  ZRV2_g_node* b = point(root(), 1, 0);
  ZRV2_d_node* d = join(a, b);
  a->set_status(UNDER_DEF, 0);
  a->public_status = G_UNDER_DEFINED;
  d->set_status(RESOLVED, 0);
  d->public_status = D_SOLVED;
  // Both the internal and the public status are copied, for geometries and constraints alike. Each
  // is given a distinct value beforehand, so a copy that was skipped or crossed would show.
  EXPECT_EQ(root()->save_statuses(), 1);
  EXPECT_EQ(a->saved_status, UNDER_DEF);
  EXPECT_EQ(a->public_status_saved_1, G_UNDER_DEFINED);
  EXPECT_EQ(d->saved_status, RESOLVED);
  EXPECT_EQ(d->saved_public_status, D_SOLVED);
}

TEST_F(ListServicesTest, PreparedListsAreUnresolvedAndCounted) {
  ZRV2_g_node* a = point(root(), 0, 0);
  ZRV2_g_node* b = point(root(), 1, 0);
  ZRV2_d_node* d = join(a, b);
  d->set_status(PRUNED, 0);
  // The constraint is put in the state an earlier resolution can leave behind, pruned and with its
  // first link inactive. Preparation must undo both, or the constraint would take no part in the
  // next resolution.
  d->first_link()->deactivate();
  root()->counts.reset();
  root()->prepare_resolution_lists();
  EXPECT_EQ(d->status, UNRESOLVED);
  EXPECT_TRUE(d->first_link()->is_active());
  EXPECT_EQ(d->equation_count(), 1);
}

// The profile component's constraints report their status changes with the system's output copy.
TEST_F(ListServicesTest, ProfileConstraintsReportTheirStatusesToTheProvider) {
  zrv_test::RecordingProvider provider;
  ctx()->provider = &provider;
  int handle = 0;
  // The address of the local integer serves as the application's handle, and the provider maps it
  // to a readable name for the recorded calls.
  provider.name(&handle, "offset");
  auto* offset = new ZRV2_hxb_offset_d_node(&root()->hxb_d_list, &handle);
  // The two saved copies get different values so that the reported old status shows which one was
  // read: flag 1 reports from D_UNKNOWN and flag 0 from D_NOT_SOLVED.
  offset->saved_public_status = D_UNKNOWN;
  offset->saved_public_status_2 = D_NOT_SOLVED;
  offset->public_status = D_SOLVED;
  root()->output_flag = 1;
  root()->output_hxb_values();
  root()->output_flag = 0;
  root()->output_hxb_values();
  const std::vector<std::string> expected = {
      "d_status offset " + std::to_string(D_UNKNOWN) + "->" + std::to_string(D_SOLVED),
      "d_status offset " + std::to_string(D_NOT_SOLVED) + "->" + std::to_string(D_SOLVED)};
  EXPECT_EQ(provider.calls, expected);
  offset->erase();
  // The provider is a local object, so the context must let go of it before the test returns and
  // leaves it dangling.
  ctx()->provider = nullptr;
}

}  // namespace
}  // namespace partition_test

namespace partition_test {
namespace {

// The status outputs report, from every g list and from the application constraints, the public
// statuses that differ from the saved copy the output flag names (1: the first copy, 0: the second),
// to the host that made the node; equal statuses report nothing.
TEST_F(ListServicesTest, StatusOutputsReportWhatDiffersFromTheCopyTheOutputFlagNames) {
  ZRV2_idimension_system* const s = root();
  ZRV2_g_node* const waiting = point(s, 0, 0);
  ZRV2_g_node* const solved = point(s, 1, 0);
  ZRV2_g_node* const failed = point(s, 2, 0);
  ZRV2_g_node* const steady = point(s, 3, 0);
  solved->move_to_list(&s->resolved_list, nullptr);
  failed->move_to_list(&s->unresolved_list, nullptr);
  // These three cover the unknown, resolved and unresolved lists. Their status differs from the
  // first copy and equals the second, so flag 1 must give three reports and flag 0 none. The
  // fourth point matches both copies and must stay silent in either round.
  for (ZRV2_g_node* g : {waiting, solved, failed}) {
    g->public_status = G_WELL_DEFINED;
    g->public_status_saved_1 = G_UNDER_DEFINED;
    g->public_status_saved_2 = G_WELL_DEFINED;
  }
  steady->public_status = steady->public_status_saved_1 = steady->public_status_saved_2 = G_WELL_DEFINED;
  zrv_test::FakeDimension* const distance = app.add_dimension(DISTANCE, 1.0, app.add_point(0, 0), app.add_point(1, 0));
  auto* const d = new ZRV2_d_node(nullptr, waiting, solved, &s->d_list, DISTANCE, distance, 0);
  d->public_status = D_SOLVED;
  d->saved_public_status = D_UNKNOWN;
  d->saved_public_status_2 = D_SOLVED;

  for (int flag : {1, 0}) {
    SCOPED_TRACE(flag);
    app.g_statuses.clear();
    app.d_statuses.clear();
    s->output_flag = flag;
    s->output_g_statuses();
    s->output_v_statuses();
    if (flag == 1) {
      ASSERT_EQ(app.g_statuses.size(), 3u);
      // The reported objects are gathered and searched instead of compared by position, since the
      // order in which the lists are reported is no part of the rule.
      std::vector<void*> reported;
      for (const zrv_test::StatusReport& r : app.g_statuses) {
        EXPECT_EQ(r.old_status, G_UNDER_DEFINED);
        EXPECT_EQ(r.new_status, G_WELL_DEFINED);
        reported.push_back(r.object);
      }
      for (ZRV2_g_node* g : {waiting, solved, failed})
        EXPECT_NE(std::find(reported.begin(), reported.end(), g->application_pointer()), reported.end());
      ASSERT_EQ(app.d_statuses.size(), 1u);
      EXPECT_EQ(app.d_statuses[0].object, distance);
      EXPECT_EQ(app.d_statuses[0].old_status, D_UNKNOWN);
      EXPECT_EQ(app.d_statuses[0].new_status, D_SOLVED);
    } else {
      EXPECT_TRUE(app.g_statuses.empty());
      EXPECT_TRUE(app.d_statuses.empty());
    }
  }
}

}  // namespace
// Absorbing another system moves its geometry and every constraint list to the end of this system's
// lists of the same role, in order; absorbing itself or nothing changes nothing.
TEST_F(ListServicesTest, AbsorbMovesEveryListOfTheOtherSystemToTheEndOfItsOwn) {
  auto* other = new ZRV2_idimension_system(manager());
  other->move_to_list(manager()->systems, root());
  ZRV2_g_node* kept = point(root(), 0, 0);
  ZRV2_g_node* a = point(other, 1, 0);
  ZRV2_g_node* b = point(other, 2, 0);
  ZRV2_d_node* own = join(kept, point(root(), 3, 0));
  ZRV2_d_node* moved = join(a, b);
  // The snapshots are taken after all joins, so they hold the final order of both systems, and the
  // appended result can be compared member by member.
  const std::vector<ZRV2_g_node*> root_before = members(&root()->unknown_list);
  const int root_d = root()->d_list.count();
  const std::vector<ZRV2_g_node*> other_before = members(&other->unknown_list);
  ASSERT_EQ(other_before.size(), 2u);

  root()->absorb(root());
  root()->absorb(nullptr);
  EXPECT_EQ(members(&root()->unknown_list), root_before);
  EXPECT_EQ(root()->d_list.count(), root_d);

  root()->absorb(other);
  std::vector<ZRV2_g_node*> expected = root_before;
  expected.insert(expected.end(), other_before.begin(), other_before.end());  // in the order they had
  EXPECT_EQ(members(&root()->unknown_list), expected);
  EXPECT_EQ(root()->d_list.count(), root_d + 1);
  EXPECT_EQ(root()->d_list.head, static_cast<ZRV2_node*>(own));
  // In a ring the node before the head is the last one, so this single link proves that the
  // absorbed constraint went to the end.
  EXPECT_EQ(root()->d_list.head->prev, static_cast<ZRV2_node*>(moved));  // at the end
  for (ZRV2_g_node* g : {a, b}) EXPECT_EQ(g->dimension_system(), root());
  // The absorbed system is emptied but not destroyed by the call; its lists can still be read
  // here.
  EXPECT_EQ(other->unknown_list.count(), 0);
  EXPECT_EQ(other->d_list.count(), 0);
}

}  // namespace partition_test
