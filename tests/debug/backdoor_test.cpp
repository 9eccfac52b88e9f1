// Back-door entries: neutral answers for null arguments, switches, debug integers, list ordering and
// shuffling, the journal comment, and the statistics enquiries.

#include "zrv/zrv_backdoor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "evaluate/dimension_system.h"
#include "geometry/objects/pattern_geometry.h"
#include "interface/dimension_system.h"
#include "interface/journal_registry.h"
#include "interface/manager_globals.h"
#include "interface/string.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "support/fake_application.h"
#include "support/journal_capture.h"
#include "zrv/zrv.h"

namespace {

// Each test gets a dimension system of its own, built in a buffer inside the fixture and
// registered with a fake application. Tests call the ZRV2 entries and then look past them, through
// the manager and its context, to see what the call really changed. Points go in through the
// manager itself, and the root system's unknown list is what the ordering and shuffling tests read
// back. The destructor deletes the system in its body, while the fake application, a member, is
// still alive.
class BackdoorTest : public ::testing::Test {
 protected:
  BackdoorTest() {
    // Placement new builds the system in the fixture's own buffer, so it must be ended through
    // ZRV_delete_dimension_system and not by a delete expression, which would try to free a
    // member.
    system = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(system);
  }
  ~BackdoorTest() override { ZRV_delete_dimension_system(system); }

  ZRV2_manager* m() const { return system->manager; }
  ZRV2_manager_globals* c() const { return m()->context; }
  ZRV2_g_node* point(double x, double y) { return m()->add_g(app.add_point(x, y), 0); }
  // The members of a list in order.
  static std::vector<ZRV2_node*> members(const ZRV2_node_list& list) {
    // The list is circular, so its end is known by coming back to the head and not by a null
    // pointer. An empty list has a null head and has to be turned away before the loop, whose body
    // runs before its first test.
    std::vector<ZRV2_node*> out;
    if (list.head == nullptr) return out;
    ZRV2_node* n = list.head;
    do {
      out.push_back(n);
      n = n->next;
    } while (n != list.head);
    return out;
  }
  const ZRV2_node_list& unknown() const { return m()->root_system->unknown_list; }

  zrv_test::FakeApplication app;
  // The buffer needs the alignment of the class as well as its size, since a plain byte array
  // promises neither for placement new.
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = nullptr;
};

TEST_F(BackdoorTest, NullArgumentsGiveNeutralResults) {
  EXPECT_EQ(ZRV2_set_max_partition_size(nullptr, 3), -1);
  EXPECT_EQ(ZRV2_test_FO_generation(nullptr), nullptr);
  EXPECT_EQ(ZRV2_get_debug_word(nullptr), 0);
  EXPECT_EQ(ZRV2_number_of_partitions(nullptr), 0);
  EXPECT_EQ(ZRV2_get_node_int(nullptr), 0);
  EXPECT_EQ(ZRV2_get_h_int(nullptr, nullptr), 0);
  EXPECT_EQ(ZRV2_get_hr_int(nullptr), 0);
  EXPECT_EQ(ZRV2_partition_g_nodes(nullptr, 4, nullptr, nullptr), 0);
  // The pointer starts as its own address, so the null found after the call must have been written
  // by the call.
  void** handles = reinterpret_cast<void**>(&handles);
  EXPECT_EQ(ZRV2_partition_geometry_handles(nullptr, &handles), 0);
  EXPECT_EQ(handles, nullptr);
  EXPECT_EQ(ZRV2_solve_signature(nullptr, nullptr), 0);
  // These entries give no result to compare; the test is that they return when handed null.
  ZRV2_set_g_int(nullptr, 4);
  ZRV2_set_h_int(nullptr, nullptr, 4);
  ZRV2_set_ints(nullptr);
  ZRV2_shuffle_lists(nullptr, 1);
  ZRV2_delete_string(nullptr);
}

TEST_F(BackdoorTest, SwitchesReachTheContext) {
  // The answer is the value being replaced: 50 is the starting size, and the next call gets back
  // the 7 stored here.
  EXPECT_EQ(ZRV2_set_max_partition_size(system, 7), 50);
  EXPECT_EQ(ZRV2_set_max_partition_size(system, 9), 7);
  ZRV2_disable_partitioning(system);
  EXPECT_EQ(c()->partitioning, 0);
  ZRV2_enable_partitioning(system);
  EXPECT_EQ(c()->partitioning, 1);
  ZRV2_set_force_abort(system, ABORT_FROM_CREATE_CANDIDATE_DIM);
  EXPECT_EQ(c()->force_abort, ABORT_FROM_CREATE_CANDIDATE_DIM);
  ZRV2_set_lapack_cutoff(system, 12);
  EXPECT_EQ(c()->lapack_cutoff, 12);
  ZRV2_set_splines_450(system, 1);
  EXPECT_EQ(c()->splines_450, 1);
  // The switch is stored as a flag, so 5 is read back as 1.
  ZRV2_set_skip_checks(system, 5);
  EXPECT_EQ(c()->skip_constraint_checks, 1);
  // Unlike the partition size, the debug word answers with the value just set.
  EXPECT_EQ(ZRV2_set_debug_word(system, 33), 33);
  EXPECT_EQ(ZRV2_get_debug_word(system), 33);
  EXPECT_EQ(ZRV2_backdoor_ready(system), 1);
}

TEST_F(BackdoorTest, JournalledEntryWritesTheBackdoorComment) {
  zrv_test::JournalCapture journal;
  journal.attach(system);
  // Whatever attaching has written is dropped here, so that lines[0] below is the first line of
  // the call under test.
  journal.clear();
  const int before = c()->max_partition_size;
  ZRV2_reset_tag(system);
  EXPECT_EQ(c()->max_partition_size, before);
  const std::vector<std::string> lines = journal.masked_lines();
  // This has to be an ASSERT, because the next lines index the first three entries.
  ASSERT_GE(lines.size(), 3u) << journal.masked();
  EXPECT_NE(lines[0].find("# Backdoor call"), std::string::npos) << journal.masked();
  EXPECT_NE(lines[1].find("ZRV2_reset_tag"), std::string::npos) << journal.masked();
  EXPECT_NE(lines[2].find("ZRV2_reset_tag"), std::string::npos) << journal.masked();
  journal.clear();
  ZRV2_set_max_partition_size(system, 4);
  // The journal shows argument and result together: 4 was passed, and 50 is the old size handed
  // back. Only the pairing of the two proves that the line was written with the result known.
  EXPECT_NE(journal.masked().find("ZRV2_set_max_partition_size ( 4 ) : 50"), std::string::npos) << journal.masked();
}

// Closing all journals ends the open one and forgets the attached systems, so that a system is not
// written to a journal opened later unless it is attached again; a second call finds nothing to do.
TEST_F(BackdoorTest, CloseAllJournalsDetachesEverySystem) {
  // The registry is one instance for the whole process, so an open journal or attached system left
  // here would reach later tests.
  R8K_journal_registry& registry = R8K_journal_registry::instance();
  {
    zrv_test::JournalCapture journal;
    journal.attach(system);
    ASSERT_TRUE(registry.has_journal());
    ASSERT_EQ(registry.is_attached(c()), 1);
    EXPECT_EQ(ZRV2_close_all_journals(), 1);
    EXPECT_FALSE(registry.has_journal());
    EXPECT_EQ(registry.is_attached(c()), 0);
    EXPECT_EQ(registry.is_consistent(), 1);
    // Emptying the capture after the close means that any text found below can only come from the
    // reset call.
    journal.clear();
    ZRV2_reset_tag(system);
    EXPECT_TRUE(journal.text().empty()) << journal.text();
  }
  EXPECT_EQ(ZRV2_close_all_journals(), 1);
  EXPECT_FALSE(registry.has_journal());
}

TEST_F(BackdoorTest, EndLinkIntegersFollowTheGivenEnd) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(1, 0);
  ZRV2_d_node* d = m()->add_d(app.add_dimension(ZRV_DISTANCE, 1.0, nullptr, nullptr), a, b, 0);
  ASSERT_NE(d, nullptr);
  // The dimension may hold its ends in either order, so the test asks which came first instead of
  // assuming that it is a.
  ZRV2_g_node* first = d->first_end_node();
  ZRV2_g_node* second = first == a ? b : a;
  ZRV2_set_h_int(d, first, 3);
  ZRV2_set_h_int(d, second, 8);
  // The numbers sit on the two end links, not on the nodes: 3 on the first link and 8 on its
  // partner.
  EXPECT_EQ(d->first_link()->order_number, 3);
  EXPECT_EQ(d->first_link()->partner->order_number, 8);
  EXPECT_EQ(ZRV2_get_h_int(d, first), 3);
  EXPECT_EQ(ZRV2_get_h_int(d, second), 8);
  // A dimension's own integer is apart from those of its links, and one getter reads it for
  // dimensions and geometries alike.
  ZRV2_set_d_int(d, 5);
  ZRV2_set_g_int(a, 6);
  EXPECT_EQ(ZRV2_get_node_int(d), 5);
  EXPECT_EQ(ZRV2_get_node_int(a), 6);
}

TEST_F(BackdoorTest, OrderListsAfterSetIntsKeepsTheOrderAndClearsTheIntegers) {
  for (int i = 0; i < 4; ++i) point(i, 0);
  const std::vector<ZRV2_node*> before = members(unknown());
  ZRV2_set_ints(system);
  // Numbering starts at 1 because 0 stands for no number: the four points get 1, 2, 3 and 4 in
  // list order.
  for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(before[i]->order_number, static_cast<int>(i) + 1);
  ZRV2_order_lists(system);
  EXPECT_EQ(members(unknown()), before);
  // Ordering uses the numbers up, so a later ordering needs them to be set again.
  for (ZRV2_node* n : before) EXPECT_EQ(n->order_number, 0);
}

TEST_F(BackdoorTest, OrderListsPutsNumberedNodesFirstAndKeepsTheFirstOfEqualNumbers) {
  for (int i = 0; i < 4; ++i) point(i, 0);
  const std::vector<ZRV2_node*> n = members(unknown());
  // The list is n0, n1, n2, n3 and the numbers become 0, 2, 2, 1. The cast is needed because the
  // list holds base nodes while the setter takes a geometry node.
  ZRV2_set_g_int(static_cast<ZRV2_g_node*>(n[3]), 1);
  ZRV2_set_g_int(static_cast<ZRV2_g_node*>(n[1]), 2);
  ZRV2_set_g_int(static_cast<ZRV2_g_node*>(n[2]), 2);  // same number, met later: stays behind
  ZRV2_order_lists(system);
  // Number 1 brings n3 to the front and number 2 brings n1 after it. The second holder of 2 is
  // treated like a node without a number, so n0 and n2 follow in their old relative order.
  EXPECT_EQ(members(unknown()), (std::vector<ZRV2_node*>{n[3], n[1], n[0], n[2]}));
}

TEST_F(BackdoorTest, ShufflingIsRepeatableFromTheSameSeed) {
  for (int i = 0; i < 6; ++i) point(i, 0);
  const std::vector<ZRV2_node*> start = members(unknown());
  ZRV2_seed_randomiser(system, 11);
  ZRV2_shuffle_lists(system, 0);
  const std::vector<ZRV2_node*> first = members(unknown());
  // This rests on seed 11 not giving back the starting order for six points, so another seed or
  // count has to keep that true.
  EXPECT_NE(first, start);
  // Back to the starting order, then the same seed and shuffle again.
  for (std::size_t i = 0; i < start.size(); ++i) start[i]->order_number = static_cast<int>(i) + 1;
  ZRV2_order_lists(system);
  // The second shuffle can only be compared with the first if both start from the same list, hence
  // the ASSERT.
  ASSERT_EQ(members(unknown()), start);
  ZRV2_seed_randomiser(system, 11);
  ZRV2_shuffle_lists(system, 0);
  EXPECT_EQ(members(unknown()), first);
}

TEST_F(BackdoorTest, PartitionEnquiriesCountThenFill) {
  ZRV2_g_node* a = point(0, 0);
  point(2, 0);
  // The two points share no constraint and still count as one partition.
  EXPECT_EQ(ZRV2_number_of_partitions(system), 1);
  // A size of 0 with null arrays asks for the count alone, which then sizes the arrays of the
  // second call.
  const int count = ZRV2_partition_g_nodes(a, 0, nullptr, nullptr);
  EXPECT_EQ(count, 2);
  std::vector<ZRV2_g_node*> nodes(static_cast<std::size_t>(count));
  std::vector<void*> handles(static_cast<std::size_t>(count));
  EXPECT_EQ(ZRV2_partition_g_nodes(a, count, nodes.data(), handles.data()), 2);
  // Only membership is checked, as the order within a partition is not promised here.
  EXPECT_TRUE(nodes[0] == a || nodes[1] == a);
  // A smaller array is filled only as far as it reaches; the answer is still the whole count (the
  // sanitizer catches a write past the one slot).
  std::vector<ZRV2_g_node*> one(1, nullptr);
  EXPECT_EQ(ZRV2_partition_g_nodes(a, 1, one.data(), nullptr), 2);
  EXPECT_NE(one[0], nullptr);
  // A negative size also leaves the answer at the full count.
  EXPECT_EQ(ZRV2_partition_g_nodes(a, -3, one.data(), nullptr), 2);
  void** geometry = nullptr;
  EXPECT_EQ(ZRV2_partition_geometry_handles(a, &geometry), 2);
  ASSERT_NE(geometry, nullptr);
  EXPECT_NE(geometry[0], nullptr);
  // The handle array is made by the enquiry and given back through its own release entry.
  ZRV2_delete_handle_array(geometry);
}

TEST_F(BackdoorTest, StatisticsEnquiriesUseStrings) {
  R8K_string* text = ZRV2_new_string();
  EXPECT_EQ(ZRV2_solve_statistic_name(system, 12, text), 1);
  EXPECT_STREQ(text->c_str(), "number of chains");
  // An index without a name is answered by 0.
  EXPECT_EQ(ZRV2_solve_statistic_name(system, 30, text), 0);
  c()->reset_statistics();
  c()->set_statistic(10, 1);
  c()->finish_statistics();
  EXPECT_EQ(ZRV2_solve_statistic_10(system), 1);
  EXPECT_EQ(ZRV2_solve_statistic_11(system), 0);
  ASSERT_EQ(ZRV2_solve_signature(system, text), 1);
  // Searching backwards from position 0 can match only at 0, so this is a test for a prefix.
  EXPECT_EQ(std::string(text->c_str()).rfind("average_nr1_steps 0, ", 0), 0u) << text->c_str();
  R8K_string* other = ZRV2_new_string();
  *other = "average_nr1_steps 4";
  R8K_string* message = ZRV2_new_string();
  // Starting at -1 tells a count written by the call from one left alone.
  int count = -1;
  int indices[21] = {};
  // The first text is taken as the old state and the second as the new one, which is why the
  // message reads from 0 to 4.
  EXPECT_EQ(ZRV2_compare_solve_signatures(system, text, other, &count, indices, message, nullptr), 1);
  EXPECT_EQ(count, 1);
  EXPECT_STREQ(message->c_str(), "ZRV solve signature has changed in 1 entry: average_nr1_steps from 0 to 4 ");
  ZRV2_delete_string(message);
  ZRV2_delete_string(other);
  ZRV2_delete_string(text);
}

// A circular pattern's value is read signed by its rotation sense, and as the pattern holds it; a
// node that is no pattern (or none) leaves the outputs alone.
TEST_F(BackdoorTest, PatternValueIsSignedByTheRotationSense) {
  ZRV2_g_node* const centre = point(1, 2);
  ZRV2_g_node* const pattern = ZRV_add_pattern(system, app.add_point(0, 0), centre);
  ASSERT_NE(pattern, nullptr);
  // The pattern was given a point as its reference, and that makes it circular.
  ASSERT_EQ(pattern->kind(), kGKindCircularPattern);
  auto* const geometry = dynamic_cast<ZRV2_circular_pattern*>(pattern->geometry_object());
  ASSERT_NE(geometry, nullptr);
  geometry->set_pattern_value_data(0.75);
  struct Case {
    int sense;
    double first;
  };
  for (const Case& c : {Case{1, 0.75}, Case{-1, -0.75}}) {
    geometry->set_sense(c.sense);
    // Both outputs start at 9.0, a value the pattern never holds, so an output left unwritten
    // would show.
    double first = 9.0, second = 9.0;
    ZRV2_pattern_value(pattern, &first, &second);
    // With the stored value 0.75, sense -1 gives -0.75 in the first output while the second stays
    // at 0.75.
    EXPECT_DOUBLE_EQ(first, c.first) << "sense " << c.sense;
    EXPECT_DOUBLE_EQ(second, 0.75) << "sense " << c.sense;
  }
  double first = 9.0, second = 9.0;
  ZRV2_pattern_value(centre, &first, &second);
  ZRV2_pattern_value(nullptr, &first, &second);
  ZRV2_pattern_value(pattern, nullptr, nullptr);
  EXPECT_EQ(first, 9.0);
  EXPECT_EQ(second, 9.0);
}

// The node information cache is made once per manager; status nodes made afterwards join it.
TEST_F(BackdoorTest, NodeInfoCacheIsMadeOnceAndNewNodesJoinIt) {
  ZRV2_g_node* const early = point(0, 0);
  int word = 0;
  EXPECT_EQ(ZRV2_create_node_info_cache(nullptr, &word), nullptr);
  EXPECT_EQ(ZRV2_create_node_info_cache(early, nullptr), nullptr);
  // Neither refused call may leave a half-made cache behind.
  EXPECT_EQ(m()->g_collection_0, nullptr);
  ZRV2_node_info_snapshot** const slot = ZRV2_create_node_info_cache(early, &word);
  // The answer is the address of the manager's own slot, not a copy of the pointer in it.
  ASSERT_EQ(slot, &m()->g_collection_0);
  ASSERT_NE(*slot, nullptr);
  // Asking again gives null and not the existing slot, so a caller has to keep the first answer.
  EXPECT_EQ(ZRV2_create_node_info_cache(early, &word), nullptr);
  // A node made before the cache is not entered afterwards; it may have no link at all or a link
  // with nothing in it.
  EXPECT_EQ(early->snapshot_link == nullptr || early->snapshot_link->first == nullptr, true);
  ZRV2_g_node* const late = point(1, 1);
  ASSERT_NE(late->snapshot_link, nullptr);
  EXPECT_NE(late->snapshot_link->first, nullptr);
}

}  // namespace

// The freedom-analysis test answers one code per partition after the element count; two free points
// held by a distance are analysed as generated correctly (0).
TEST_F(BackdoorTest, FreedomGenerationTestAnswersOneCodePerPartition) {
  // The offsets 3 and 4 put the points exactly 5 apart, so the distance added below already holds.
  ZRV2_g_node* const a = point(0, 0);
  ZRV2_g_node* const b = point(3, 4);
  zrv_test::FakeGeometry* const ga = static_cast<zrv_test::FakeGeometry*>(a->application_pointer());
  zrv_test::FakeGeometry* const gb = static_cast<zrv_test::FakeGeometry*>(b->application_pointer());
  ASSERT_NE(ZRV_add_d(system, app.add_dimension(ZRV_DISTANCE, 5.0, ga, gb), a, b), nullptr);
  int* const codes = ZRV2_test_FO_generation(system);
  ASSERT_NE(codes, nullptr);
  // The count in codes[0] includes itself: a value of 2 means a single code, at codes[1]. At least
  // 2 is asked for, or the loop would check nothing.
  ASSERT_GE(codes[0], 2);
  for (int i = 1; i < codes[0]; ++i) EXPECT_EQ(codes[i], 0) << "partition " << i;
  ZRV2_delete_int_array(codes);
}
