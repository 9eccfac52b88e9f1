/*
 * Checks how the nodes given to one call are split by system, so that a system can be handed just
 * its own slice. A partition is built from the caller's nodes, the manager's list of systems and a
 * flag pool; a node with partition copies becomes one entry for its own system and one for each
 * copy's system. The derived partitions carry parallel arrays (transforms, sizes, drag values and
 * kinds) that are sorted into the same order, so index k of a slice means the same node in each of
 * them. Being partitioned also leaves marks on the system objects themselves, in partition_index
 * and partition_pending. The later tests cover choosing and finding copies, the tie between a copy
 * and its representative, and the growing array of node pointers.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "evaluate/partition_fixture.h"
#include "foundation/values/transform_2d.h"
#include "zrv/zrv_enums.h"

namespace partition_test {
namespace {

// In these tests the shared nodes live in root(), while s1 and s2 hold their copies and the
// ordinary nodes, so a shared node can be met in up to three systems.
class CallPartitionTest : public PartitionTest {
 protected:
  // Two partitions besides the root, in list order s1, s2.
  CallPartitionTest() {
    s1 = manager()->new_system();
    s2 = manager()->new_system();
    // A nonzero change_state makes a system pending. Clearing it everywhere means that only a
    // system a test marks itself can be listed without having nodes.
    for (ZRV2_idimension_system* s : systems()) s->change_state = 0;
  }
  // A partition copy of `shared` in `system`, registered with it.
  ZRV2_g_node* copy_of(ZRV2_g_node* shared, ZRV2_idimension_system* system) {
    // Building the copy in the system's list does not by itself tie it to the shared node; the
    // registration does, and the partitions and the chooser find copies through that tie.
    auto* copy = new ZRV2_part_g_node(shared, &system->unknown_list);
    zrv2_register_partition_copy(shared, copy);
    return copy;
  }
  // nodes() gives null for a system that is not listed, which becomes an empty vector here. A
  // listed system with no nodes looks the same, so tests that need the difference ask nodes()
  // directly.
  std::vector<ZRV2_g_node*> slice(const ZRV2_partition& partition, ZRV2_idimension_system* system) {
    ZRV2_g_node** first = partition.nodes(system);
    const int n = partition.node_count(system);
    return first == nullptr ? std::vector<ZRV2_g_node*>{} : std::vector<ZRV2_g_node*>(first, first + n);
  }

  ZRV2_idimension_system* s1;
  ZRV2_idimension_system* s2;
};

TEST_F(CallPartitionTest, SortsBySystemTheLastMetFirstKeepingTheCallersOrder) {
  ZRV2_g_node* p = point(s1);
  ZRV2_g_node* q = point(s2);
  ZRV2_g_node* r = point(s1);
  ZRV2_g_node* given[] = {p, q, r};
  {
    // s1 is met first (through p) and s2 second (through q), and the last met comes first, so the
    // sorted entries are q, then p and r. Within s1 the caller's order holds: p stays before r.
    ZRV2_partition partition(3, given, manager()->systems, &ctx()->flag_pool, 0);
    EXPECT_EQ(partition.system_count, 2);
    EXPECT_EQ(partition.system_at(0), s2);
    EXPECT_EQ(partition.system_at(1), s1);
    EXPECT_EQ(s2->partition_index, 0);
    EXPECT_EQ(s1->partition_index, 1);
    EXPECT_EQ(slice(partition, s2), (std::vector<ZRV2_g_node*>{q}));
    EXPECT_EQ(slice(partition, s1), (std::vector<ZRV2_g_node*>{p, r}));
    EXPECT_EQ(partition.node_count(root()), 0);
    EXPECT_EQ(partition.nodes(root()), nullptr);
    // A null system asks for the total over all systems, here 1 + 2.
    EXPECT_EQ(partition.node_count(nullptr), 3);
  }
  // Runs after the block has destroyed the partition, so it sees the state left behind once the
  // partition is gone.
  expect_clean();
}

TEST_F(CallPartitionTest, NodeWithCopiesIsListedOncePerSystemWithItsOwnTransform) {
  ZRV2_g_node* shared = line(root(), 0, 0, 1, 0, true);
  ZRV2_g_node* c1 = copy_of(shared, s1);
  ZRV2_g_node* c2 = copy_of(shared, s2);
  ZRV2_g_node* other = point(s1);
  ZRV2_transform_2d move_shared, move_other;
  ZRV2_transform_2d* transforms[] = {&move_shared, &move_other};
  const double sizes[] = {3.0, 4.0};
  ZRV2_g_node* given[] = {shared, other};
  ZRV2_partition_moved partition(2, given, manager()->systems, &ctx()->flag_pool, 0, transforms, sizes, nullptr);
  // Two given nodes make four entries: shared counts for root, s1 and s2, and other counts once.
  // Code that sizes a buffer by the caller's count would be too small.
  EXPECT_EQ(partition.entry_count, 4);
  EXPECT_EQ(partition.node_count(nullptr), 4);
  EXPECT_EQ(slice(partition, root()), (std::vector<ZRV2_g_node*>{shared}));
  EXPECT_EQ(slice(partition, s1), (std::vector<ZRV2_g_node*>{c1, other}));
  EXPECT_EQ(slice(partition, s2), (std::vector<ZRV2_g_node*>{c2}));
  EXPECT_EQ(partition.transforms(root())[0], &move_shared);
  EXPECT_EQ(partition.transforms(s2)[0], &move_shared);
  // The slice of s1 is c1, other, so its transforms are move_shared, move_other: a copy takes the
  // argument given for its shared node.
  EXPECT_EQ(partition.transforms(s1)[0], &move_shared);
  EXPECT_EQ(partition.transforms(s1)[1], &move_other);
  // A LINE has no size: its sorted first size is left at 0; no second sizes were given.
  EXPECT_EQ(partition.first_sizes(s2)[0], 0.0);
  EXPECT_EQ(partition.second_sizes(s1), nullptr);
}

TEST_F(CallPartitionTest, MovedSizesAreCopiedOnlyForTheKindsTheyApplyTo) {
  ZRV2_g_node* round = circle(s1, 2.0);
  ZRV2_g_node* straight = line(s1, 0, 0, 1, 0);
  ZRV2_g_node* given[] = {round, straight};
  const double first[] = {5.0, 6.0};
  const double second[] = {7.0, 8.0};
  ZRV2_partition_moved partition(2, given, manager()->systems, &ctx()->flag_pool, 0, nullptr, first, second);
  // An argument array passed as null stays null when sorted, whereas a size that does not apply to
  // its node reads 0.0 in an array that does exist.
  EXPECT_EQ(partition.transforms(s1), nullptr);
  EXPECT_EQ(partition.first_sizes(s1)[0], 5.0);
  EXPECT_EQ(partition.first_sizes(s1)[1], 0.0);
  EXPECT_EQ(partition.second_sizes(s1)[0], 0.0);  // only an ellipse has a minor radius
}

// Two conditions must both hold before a value is copied: the drag kind sets a value, and the node
// has one. The circle varies the first condition; the point, given ZRV_DT_RADIUS throughout, shows
// that a fitting kind is not enough. The drag kind itself is passed on either way.
TEST_F(CallPartitionTest, DragValueIsCopiedOnlyWhenTheDragKindSetsIt) {
  ZRV2_g_node* round = circle(s1);
  ZRV2_g_node* pt = point(s1);
  struct Case {
    int kind;
    bool circle_copied;
  };
  const Case cases[] = {{ZRV_DT_TRANSLATION, false}, {ZRV_DT_GENERAL, false},     {ZRV_DT_RADIUS, true},
                        {ZRV_DT_MAJOR_RADIUS, true}, {ZRV_DT_MINOR_RADIUS, true}, {8, true},
                        {ZRV_DT_SCALE_FACTOR, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ZRV2_g_node* given[] = {round, pt};
    const double values[] = {2.5, 9.0};
    const int kinds[] = {c.kind, ZRV_DT_RADIUS};
    ZRV2_partition_dragged partition(2, given, manager()->systems, &ctx()->flag_pool, 0,
                                     static_cast<ZRV2_transform_2d* const*>(nullptr), values, kinds);
    EXPECT_EQ(partition.values(s1)[0], c.circle_copied ? 2.5 : 0.0);
    EXPECT_EQ(partition.values(s1)[1], 0.0);  // a point has no value to drag
    EXPECT_EQ(partition.drag_kinds(s1)[0], c.kind);
  }
  // Without drag kinds the node's kind decides.
  ZRV2_g_node* given[] = {round, pt};
  const double values[] = {2.5, 9.0};
  ZRV2_partition_dragged partition(2, given, manager()->systems, &ctx()->flag_pool, 0,
                                   static_cast<ZRV2_transform_2d* const*>(nullptr), values, nullptr);
  EXPECT_EQ(partition.values(s1)[0], 2.5);
  EXPECT_EQ(partition.values(s1)[1], 0.0);
  EXPECT_EQ(partition.drag_kinds(s1), nullptr);
}

// Here the transforms come as an array of records with a flag for each, not as an array of
// pointers. The one flag given for shared must show up both in root's slice and in that of its
// copy in s1.
TEST_F(CallPartitionTest, TransformRecordsAreAssignedToEverySlice) {
  ZRV2_g_node* shared = line(root(), 0, 0, 1, 0, true);
  copy_of(shared, s1);
  ZRV2_transform_2d records[1];
  const unsigned char flags[] = {1};
  ZRV2_g_node* given[] = {shared};
  ZRV2_partition_moved_hxb partition(1, given, manager()->systems, &ctx()->flag_pool, 0, records, flags, nullptr,
                                     nullptr);
  ASSERT_NE(partition.transforms(s1), nullptr);
  EXPECT_EQ(partition.has_transform(s1)[0], 1);
  EXPECT_EQ(partition.has_transform(root())[0], 1);
  EXPECT_EQ(partition.first_sizes(s1), nullptr);
}

TEST_F(CallPartitionTest, PendingSystemsAreListedWithoutEntries) {
  ZRV2_g_node* p = point(s1);
  s2->change_state = 2;
  ZRV2_g_node* given[] = {p};
  {
    ZRV2_partition partition(1, given, manager()->systems, &ctx()->flag_pool, 1);
    EXPECT_EQ(partition.system_count, 2);
    EXPECT_EQ(partition.node_count(s2), 0);
    EXPECT_EQ(partition.system_at(0), s2);                // met last, in the walk after the given nodes
    // An empty slice starts where the next one does, so a listed system can return a non-null
    // pointer with no nodes behind it. Go by node_count(), not by the pointer.
    EXPECT_EQ(partition.nodes(s2), partition.nodes(s1));  // an empty slice before s1's
    EXPECT_EQ(s2->partition_pending, 1);
    EXPECT_EQ(root()->partition_pending, 0);
    EXPECT_EQ(partition.node_count(root()), 0);  // untouched: not listed
  }
  // Without pending systems asked for, s2 is not listed.
  ZRV2_partition plain(1, given, manager()->systems, &ctx()->flag_pool, 0);
  // s2 still has change_state 2 here; only the last argument, 0 instead of 1, keeps it out.
  EXPECT_EQ(plain.system_count, 1);
}

// A zero count, a null node array and a negative count all end in no entries. The null array is
// tried with a count of 1 and the count of -3 with a real array, so each guard is tested alone.
TEST_F(CallPartitionTest, EmptyCallGivesAnEmptyPartition) {
  ZRV2_partition none(0, nullptr, manager()->systems, &ctx()->flag_pool, 1);
  EXPECT_EQ(none.node_count(nullptr), 0);
  EXPECT_EQ(none.node_count(s1), 0);
  EXPECT_EQ(none.nodes(s1), nullptr);
  ZRV2_g_node* p = point(s1);
  ZRV2_g_node* given[] = {p};
  ZRV2_partition_moved no_nodes(1, nullptr, manager()->systems, &ctx()->flag_pool, 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(no_nodes.node_count(s1), 0);
  ZRV2_partition_moved negative(-3, given, manager()->systems, &ctx()->flag_pool, 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(negative.node_count(nullptr), 0);
}

TEST_F(CallPartitionTest, ChooserPicksTheCopyInTheFreeGeometrysSystem) {
  ZRV2_g_node* shared = line(root(), 0, 0, 1, 0, true);
  copy_of(shared, s1);
  ZRV2_g_node* c2 = copy_of(shared, s2);
  ZRV2_g_node* free_point = point(s2);
  ZRV2_copy_choice choice;
  // Only s2 holds both free_point and a form of shared, so shared is answered by c2 and not by the
  // copy in s1.
  zrv2_choose_shared_copies(&choice, free_point, shared, nullptr, nullptr);
  EXPECT_EQ(zrv2_chosen_node(&choice, free_point), free_point);
  EXPECT_EQ(zrv2_chosen_node(&choice, shared), c2);
  EXPECT_EQ(zrv2_chosen_node(&choice, nullptr), nullptr);
  // Answers are looked up by the node that was asked about; a node that was not part of the
  // request gives null, as does null itself.
  EXPECT_EQ(zrv2_chosen_node(&choice, point(s1)), nullptr);
  // The shared node named first: its copy in s2 is the candidate that works.
  zrv2_choose_shared_copies(&choice, shared, free_point, nullptr, nullptr);
  EXPECT_EQ(zrv2_chosen_node(&choice, shared), c2);
  // No common system: the requests themselves.
  ZRV2_g_node* lone = point(s1);
  // With no system in common each request is answered by itself, so a non-null answer does not
  // prove that the chosen nodes share a system.
  zrv2_choose_shared_copies(&choice, lone, free_point, nullptr, nullptr);
  EXPECT_EQ(zrv2_chosen_node(&choice, lone), lone);
  EXPECT_EQ(zrv2_chosen_node(&choice, free_point), free_point);
}

TEST_F(CallPartitionTest, CopyInSystem) {
  ZRV2_g_node* shared = line(root(), 0, 0, 1, 0, true);
  ZRV2_g_node* c1 = copy_of(shared, s1);
  // A node counts as its own copy in the system it lives in; null means the node has no form in
  // that system.
  EXPECT_EQ(zrv2_copy_in_system(shared, root()), shared);
  EXPECT_EQ(zrv2_copy_in_system(shared, s1), c1);
  EXPECT_EQ(zrv2_copy_in_system(shared, s2), nullptr);
  EXPECT_EQ(zrv2_copy_in_system(nullptr, s1), nullptr);
}

TEST_F(CallPartitionTest, ErasedCopyLeavesItsRepresentativesArray) {
  ZRV2_g_node* shared = line(root(), 0, 0, 1, 0, true);
  ZRV2_g_node* c1 = copy_of(shared, s1);
  ZRV2_g_node* c2 = copy_of(shared, s2);
  c1->erase();
  EXPECT_EQ(zrv2_partition_copy_count(shared), 1);
  // Removal closes the gap: c2 moves from index 1 to 0, so an index into the copies does not stay
  // valid across an erase.
  EXPECT_EQ(zrv2_partition_copy_at(shared, 0), c2);
}

TEST_F(CallPartitionTest, CopiesOutliveAnErasedRepresentativeSafely) {
  ZRV2_g_node* shared = line(root(), 0, 0, 1, 0, true);
  ZRV2_g_node* c1 = copy_of(shared, s1);
  // The representative goes first on purpose. The copy must then stand for itself, since a link
  // kept to the erased node would be followed by the next erase.
  shared->erase();
  EXPECT_EQ(c1->get_representative(), c1);
  c1->erase();  // must not reach the erased representative
}

TEST(CopyArrayTest, GrowsByDoublingAndPopsInOrder) {
  zrv2_node_array array;
  EXPECT_EQ(array.capacity(), 10);
  std::vector<std::unique_ptr<ZRV2_g_node>> nodes;
  // The vector owns the nodes and the array only points at them; an array that deleted its entries
  // would free them twice.
  for (int i = 0; i < 11; ++i) nodes.push_back(std::make_unique<ZRV2_g_node>(nullptr, nullptr));
  for (auto& n : nodes) array.append(n.get());
  // A null is not stored: the count stays at 11. The eleventh node had already outgrown the first
  // 10 places and doubled the capacity to 20.
  array.append(nullptr);
  EXPECT_EQ(array.count(), 11);
  EXPECT_EQ(array.capacity(), 20);
  EXPECT_EQ(array.at(-1), nullptr);
  EXPECT_EQ(array.at(11), nullptr);
  EXPECT_EQ(array.pop_first(), nodes[0].get());
  EXPECT_EQ(array.at(0), nodes[1].get());
  EXPECT_EQ(array.count(), 10);
  // After the pop nodes[5] sits at index 4. Removing it moves nodes[6] into that place, and a
  // second removal finds nothing and returns false.
  EXPECT_TRUE(array.remove(nodes[5].get()));
  EXPECT_FALSE(array.remove(nodes[5].get()));
  EXPECT_EQ(array.at(4), nodes[6].get());
}

}  // namespace
}  // namespace partition_test
