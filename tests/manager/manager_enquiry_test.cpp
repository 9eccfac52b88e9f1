/*
 * Exercises the manager's enquiry calls: which constraints, geometries and variables belong
 * together, what the whole-model lists contain, and how a stored status is translated before it is
 * answered. The models are built by hand or through the add calls, with no solve in between, and
 * the answers are compared with the nodes just made. Where a short capacity is tried, the call
 * returns the full count and writes only what fits. Node arrays and application-pointer arrays run
 * in parallel, slot by slot. Partition copies may take part in constraints, but the answers name
 * the shared nodes.
 */
#include "manager/manager.h"

#include <gtest/gtest.h>

#include <new>
#include <set>
#include <vector>

#include "evaluate/call_partitions.h"
#include "evaluate/copy_array.h"
#include "evaluate/dimension_system.h"
#include "foundation/containers/dof_record.h"
#include "geometry/dimensions/dimension_data.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/r_node.h"
#include "nodes/geometry_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

// A model on the fake application with partitions made by hand (as re-partitioning makes them),
// partition copies of shared geometry and constraints registered with their geometries the way the
// system's additions register them.
class ManagerEnquiryTest : public ::testing::Test {
 protected:
  // The application is registered before a test body runs, so it is in place when the first node
  // is made.
  ManagerEnquiryTest() {
    system = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(system);
  }
  // The system lives in a member buffer, so it goes through the interface's delete function and
  // not a plain delete. This body runs before the members are destroyed, so app is still alive
  // meanwhile.
  ~ManagerEnquiryTest() override { ZRV_delete_dimension_system(system); }

  ZRV2_manager* m() const { return system->manager; }
  ZRV2_idimension_system* root() const { return m()->root_system; }
  ZRV2_idimension_system* new_partition() { return m()->new_system(); }
  // Builds the node straight on the unknown list of s instead of calling add_g, which lets a test
  // choose the partition. The pointer returned by hand_out is what the test keeps as its handle.
  ZRV2_g_node* point(ZRV2_idimension_system* s, double x = 0, double y = 0) {
    return m()->handles.hand_out(
        new ZRV2_g_node(app.add_point(x, y), &s->unknown_list, kGKindPoint, &s->counts, m()->context, 0, 0, 0, 0));
  }
  // Registration ties the copy to its shared node; the constructor only places it on the unknown
  // list of s. Unlike the nodes from point and join, a copy is not handed out as a handle.
  ZRV2_g_node* copy_of(ZRV2_g_node* shared, ZRV2_idimension_system* s) {
    auto* copy = new ZRV2_part_g_node(shared, &s->unknown_list);
    zrv2_register_partition_copy(shared, copy);
    return copy;
  }
  // A DISTANCE between a and b on the d_list of a's system, known to both ends.
  ZRV2_d_node* join(ZRV2_g_node* a, ZRV2_g_node* b) {
    void* pointer = app.add_dimension(ZRV_DISTANCE, 1.0, nullptr, nullptr);
    // The list is taken from a, so the argument order decides the owning partition: join(a1, c)
    // puts the constraint in the system of the copy a1, not in that of the shared a.
    auto* d = new ZRV2_d_node(nullptr, a, b, &a->dimension_system()->d_list, DISTANCE, pointer, 0);
    a->add_dependent_constraint(d);
    b->add_dependent_constraint(d);
    return m()->handles.hand_out(d);
  }

  zrv_test::FakeApplication app;
  // Placement new needs storage of the right size and alignment, hence both the alignas and the
  // sizeof.
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = nullptr;
};

}  // namespace

// The shared a has ab in the root partition, and its copy a1 has a1c in s1. Asking about a adds
// the two up, 1 + 1 = 2, although a itself knows only ab.
TEST_F(ManagerEnquiryTest, ConstraintsOfSharedGeometryComeFromTheNodeThenEachPartitionCopy) {
  ZRV2_idimension_system* s1 = new_partition();
  ZRV2_g_node* a = point(root());
  ZRV2_g_node* b = point(root(), 1, 0);
  ZRV2_g_node* c = point(s1, 2, 0);
  ZRV2_d_node* ab = join(a, b);
  ZRV2_g_node* a1 = copy_of(a, s1);
  ZRV2_d_node* a1c = join(a1, c);

  // Capacity 0 with null arrays is a pure count, so a caller can size its arrays first.
  EXPECT_EQ(m()->get_d_of_g(a, 0, nullptr, nullptr), 2);
  ZRV2_d_node* nodes[3] = {nullptr, nullptr, nullptr};
  void* pointers[3] = {nullptr, nullptr, nullptr};
  // One slot: the node's own constraint only; the copy's is counted but not written.
  EXPECT_EQ(m()->get_d_of_g(a, 1, nodes, pointers), 2);
  EXPECT_EQ(nodes[0], ab);
  EXPECT_EQ(pointers[0], m()->application_pointer_d(ab));
  EXPECT_EQ(nodes[1], nullptr);
  // Room for both: the copy's constraint follows.
  EXPECT_EQ(m()->get_d_of_g(a, 3, nodes, pointers), 2);
  EXPECT_EQ(nodes[1], a1c);
  EXPECT_EQ(pointers[1], m()->application_pointer_d(a1c));
  // A negative capacity writes nothing and still counts.
  ZRV2_d_node* untouched[1] = {nullptr};
  EXPECT_EQ(m()->get_d_of_g(a, -4, untouched, nullptr), 2);
  EXPECT_EQ(untouched[0], nullptr);
}

// Both ends of d are copies in s1, yet the answer must name a and b, which live in the root
// partition.
TEST_F(ManagerEnquiryTest, GeometriesOfAConstraintBetweenCopiesAreTheSharedNodes) {
  ZRV2_idimension_system* s1 = new_partition();
  ZRV2_g_node* a = point(root());
  ZRV2_g_node* b = point(root(), 1, 0);
  ZRV2_d_node* d = join(copy_of(a, s1), copy_of(b, s1));

  ZRV2_g_node* nodes[2] = {nullptr, nullptr};
  void* pointers[2] = {nullptr, nullptr};
  ASSERT_EQ(m()->get_g_of_d(d, 2, nodes, pointers), 2);
  // Compared as a set, so the order of the two ends is left open.
  EXPECT_EQ(std::set<ZRV2_g_node*>(nodes, nodes + 2), (std::set<ZRV2_g_node*>{a, b}));
  for (int i = 0; i < 2; ++i) EXPECT_EQ(pointers[i], nodes[i]->application_pointer());
}

// Three constraints start from a or its copy: to b, to b1 and to c. Since b1 stands for b, which
// is already found, they give two geometries and not three.
TEST_F(ManagerEnquiryTest, RelatedGeometriesOverTheCopiesAreListedOnceAsSharedNodes) {
  ZRV2_idimension_system* s1 = new_partition();
  ZRV2_g_node* a = point(root());
  ZRV2_g_node* b = point(root(), 1, 0);
  ZRV2_g_node* c = point(s1, 2, 0);
  join(a, b);
  ZRV2_g_node* a1 = copy_of(a, s1);
  ZRV2_g_node* b1 = copy_of(b, s1);
  join(a1, b1);  // reaches b again, through its copy
  join(a1, c);

  ZRV2_g_node* nodes[4] = {};
  void* pointers[4] = {};
  const int n = m()->get_g_of_g(a, 4, nodes, pointers);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(std::set<ZRV2_g_node*>(nodes, nodes + 2), (std::set<ZRV2_g_node*>{b, c}));
  EXPECT_EQ(nodes[2], nullptr);
  // The marks are gone: asking again gives the same answer.
  EXPECT_EQ(m()->get_g_of_g(a, 0, nullptr, nullptr), 2);
  // A pool of 0, as in a fresh manager, shows that no flag borrowed for marking is still held.
  EXPECT_EQ(m()->context->flag_pool, 0u);
}

TEST_F(ManagerEnquiryTest, WholeModelListsCountEveryPartitionAndFillOnlyTheCapacity) {
  ZRV2_idimension_system* s1 = new_partition();
  ZRV2_g_node* a = point(root());
  ZRV2_g_node* b = point(root(), 1, 0);
  ZRV2_g_node* c = point(s1, 2, 0);
  copy_of(a, s1);  // copies are never listed
  const std::set<ZRV2_g_node*> all{a, b, c};

  ZRV2_g_node* nodes[4] = {};
  void* pointers[4] = {};
  EXPECT_EQ(m()->list_g_nodes(0, nullptr, nullptr), 3);
  // Capacity 2 still returns 3. Which two nodes arrive depends on the order of the systems, so the
  // checks ask only that they differ and belong to the model.
  EXPECT_EQ(m()->list_g_nodes(2, nodes, pointers), 3);
  EXPECT_NE(nodes[0], nodes[1]);
  EXPECT_TRUE(all.count(nodes[0]) && all.count(nodes[1]));
  EXPECT_EQ(nodes[2], nullptr);
  EXPECT_EQ(m()->list_g_nodes(4, nodes, pointers), 3);
  EXPECT_EQ(std::set<ZRV2_g_node*>(nodes, nodes + 3), all);
  // The systems answer in list order: c is first or last as its partition is.
  const int at_c = m()->systems->head == s1 ? 0 : 2;
  EXPECT_EQ(nodes[at_c], c);
  EXPECT_EQ(pointers[at_c], c->application_pointer());
  EXPECT_EQ(nodes[3], nullptr);
}

// Both constraints join the same two points, so only the kProfileOwned flag can explain a count of
// 1 instead of 2.
TEST_F(ManagerEnquiryTest, ConstraintListLeavesOutProfileOwnedData) {
  ZRV2_g_node* a = point(root());
  ZRV2_g_node* b = point(root(), 1, 0);
  ZRV2_d_node* kept = join(a, b);
  ZRV2_d_node* profile = join(b, a);
  profile->dimension_data()->set_flag(ZRV2_dimension_data::kProfileOwned);

  ZRV2_d_node* nodes[2] = {};
  // Starts as a and not null, so the null found below must have been written by the call.
  ZRV2_g_node* variables[2] = {a, a};
  void* pointers[2] = {};
  ASSERT_EQ(m()->list_d_nodes(2, nodes, variables, pointers), 1);
  EXPECT_EQ(nodes[0], kept);
  EXPECT_EQ(variables[0], nullptr);  // no variable carries its value
  EXPECT_EQ(pointers[0], m()->application_pointer_d(kept));
}

TEST_F(ManagerEnquiryTest, StatusesAreTranslatedByTheStatusVersion) {
  ZRV2_g_node* a = point(root());
  ZRV2_g_node* b = point(root(), 1, 0);
  ZRV2_d_node* d = join(a, b);
  // One stored number goes into both nodes, so the D_ constant is also what the geometry holds,
  // and g_answer is what status_g makes of it. With D_BETWEEN_FIXED under 410, the constraint
  // answers D_NOT_CHANGED while the geometry answers G_FIXED; under 420 the constraint keeps
  // D_BETWEEN_FIXED.
  struct Case {
    int option;
    int stored;
    int d_answer;
    int g_answer;
  };
  const Case cases[] = {
      {ZRV_OP_STATUS_CURRENT, D_NOT_CONSISTENT_OTHER, D_NOT_CONSISTENT_OTHER, G_NOT_CONSISTENT_OTHER},
      {ZRV_OP_STATUS_400, D_NOT_CONSISTENT_OTHER, D_NOT_CONSISTENT, G_NOT_CONSISTENT},
      {ZRV_OP_STATUS_410, D_NOT_CONSISTENT_UNKNOWN, D_NOT_CONSISTENT_UNKNOWN, G_NOT_CONSISTENT_UNKNOWN},
      {ZRV_OP_STATUS_410, D_BETWEEN_FIXED, D_NOT_CHANGED, G_FIXED},
      {ZRV_OP_STATUS_400, D_NOT_SOLVED, D_NOT_CHANGED, G_NOT_CHANGED},
      {ZRV_OP_STATUS_420, D_BETWEEN_FIXED, D_BETWEEN_FIXED, G_FIXED},
      {ZRV_OP_STATUS_410, D_BETWEEN_SET_MEMBERS, D_NOT_CHANGED, G_FROZEN},
  };
  for (const Case& c : cases) {
    m()->set_option(c.option);
    d->public_status = c.stored;
    a->public_status = c.stored;
    EXPECT_EQ(m()->status_d(d), c.d_answer) << c.option << " " << c.stored;
    EXPECT_EQ(m()->status_g(a), c.g_answer) << c.option << " " << c.stored;
  }
}

// The application may keep a handle after erasing its node: asking its status answers unknown and
// reads nothing of the freed node (the sanitizer watches).
TEST_F(ManagerEnquiryTest, ErasedHandlesAnswerUnknownStatus) {
  ZRV2_g_node* a = point(root());
  ZRV2_g_node* b = point(root(), 1, 0);
  ZRV2_d_node* d = join(a, b);
  // A known status on all three nodes means that an unknown answer later comes from the erase and
  // not from a node that never had a status.
  d->public_status = a->public_status = b->public_status = D_SOLVED;
  EXPECT_NE(m()->status_d(d), D_UNKNOWN);
  // The constraint goes before its end b, so b is not erased while d still joins it to a.
  m()->erase_d(d);
  EXPECT_EQ(m()->status_d(d), D_UNKNOWN);
  m()->erase_g(b);
  EXPECT_EQ(m()->status_g(b), G_UNKNOWN);
  EXPECT_EQ(m()->status_v(b), G_UNKNOWN);
  EXPECT_NE(m()->status_g(a), G_UNKNOWN);
}

TEST_F(ManagerEnquiryTest, NullNodesGetTheNeutralAnswers) {
  // 7.0 is a marker: a measurement that cannot be made must leave the caller's value as it was.
  double value = 7.0;
  EXPECT_EQ(m()->measured_value(nullptr, &value), ZRV_MEASURED_STATUS_CANNOT_MEASURE);
  EXPECT_EQ(value, 7.0);
  EXPECT_EQ(m()->underdefined_status(nullptr), 0);
  ZRV2_dof_record record;
  EXPECT_EQ(m()->underdefined_dof(nullptr, record), ZRV_DOF_UNKNOWN);
  EXPECT_EQ(m()->pattern_value(nullptr), 0.0);
  EXPECT_EQ(m()->get_d_of_g(nullptr, 4, nullptr, nullptr), 0);
  EXPECT_EQ(m()->application_pointer_g(nullptr), nullptr);
}

TEST_F(ManagerEnquiryTest, UnderdefinedStatusAnswersZeroUntilAnalysed) {
  ZRV2_g_node* a = point(root());
  EXPECT_EQ(m()->underdefined_status(a), 0);  // -1: not analysed
  // Once flags are stored the enquiry stops answering 0, and the two combined flags come back as
  // the one number 24.
  a->underdefined_flags = ZRV_ANGLE_UNDERDEFINED | ZRV_POSITION_UNDERDEFINED;
  EXPECT_EQ(m()->underdefined_status(a), 24);
}

TEST_F(ManagerEnquiryTest, PatternAndOffsetEnquiriesOnOtherKindsAnswerZero) {
  ZRV2_g_node* circle = new ZRV2_g_node(app.add_circle(0, 0, 2), &root()->unknown_list, kGKindCircle, &root()->counts,
                                        m()->context, 0, 0, 0, 0);
  EXPECT_EQ(m()->pattern_value(circle), 0.0);
  // Non-zero starting values show that the call writes 0 to both outputs, whereas measured_value
  // leaves its output alone when given a null node.
  double first = 3.0, second = 4.0;
  m()->pattern_2d_value(circle, &first, &second);
  EXPECT_EQ(first, 0.0);
  EXPECT_EQ(second, 0.0);
  double matrix[9] = {};
  EXPECT_EQ(m()->query_copy_transform(circle, matrix), 64);
}

// Nodes come from add_g and add_r here, not from the fixture's helpers. The circle has to be added
// first, because add_r takes its node.
TEST_F(ManagerEnquiryTest, RadiusDimensionAndItsGeometryAnswerEachOther) {
  zrv_test::FakeGeometry* c = app.add_circle(0, 0, 2);
  ZRV2_g_node* circle = m()->add_g(c, 0);
  ASSERT_NE(circle, nullptr);
  void* radius_pointer = app.add_dimension(ZRV_RADIUS, 2.0, c);
  ZRV2_r_node* r = m()->add_r(radius_pointer, circle);
  ASSERT_NE(r, nullptr);

  ZRV2_r_node* nodes[2] = {};
  void* pointers[2] = {};
  ASSERT_EQ(m()->get_r_of_g(circle, 2, nodes, pointers), 1);
  EXPECT_EQ(nodes[0], r);
  EXPECT_EQ(pointers[0], radius_pointer);
  ZRV2_g_node* geometry = nullptr;
  void* pointer = nullptr;
  ASSERT_EQ(m()->get_g_of_r(r, &geometry, &pointer), 1);
  EXPECT_EQ(geometry, circle);
  EXPECT_EQ(pointer, c);
  EXPECT_EQ(m()->application_pointer_r(r), radius_pointer);
  // No variable carries its value.
  EXPECT_EQ(m()->get_v_of_r(r, &geometry, &pointer), 0);
  EXPECT_EQ(geometry, circle);
}

TEST_F(ManagerEnquiryTest, VariableReportsItsDrivingConstraintOnlyWhileTheLinkIsActive) {
  ZRV2_g_node* a = m()->add_g(app.add_point(0, 0), 0);
  ZRV2_g_node* b = m()->add_g(app.add_point(1, 0), 0);
  ZRV2_d_node* d = m()->add_d(app.add_dimension(ZRV_DISTANCE, 1.0, nullptr, nullptr), a, b, 0);
  ASSERT_NE(d, nullptr);
  // The rest of the test depends on this call: it yields the variable for the value of d, and d
  // has a variable_link afterwards.
  ZRV2_g_node* variable = d->dimension_system()->variable_for_value_node(nullptr, d);
  ASSERT_NE(variable, nullptr);

  ZRV2_g_node* found = nullptr;
  ASSERT_EQ(m()->get_v_of_d(d, &found, nullptr), 1);
  EXPECT_EQ(found, variable);
  ZRV2_d_node* nodes[2] = {};
  // The pointer array may be null even with room for two entries; the node array is still filled.
  ASSERT_EQ(m()->get_d_of_v(variable, 2, nodes, nullptr), 1);
  EXPECT_EQ(nodes[0], d);

  ASSERT_NE(d->variable_link, nullptr);
  // Only the link is switched off. Both d and the variable still exist when the count drops from 1
  // to 0.
  d->variable_link->deactivate();
  EXPECT_EQ(m()->get_d_of_v(variable, 2, nodes, nullptr), 0);
}
