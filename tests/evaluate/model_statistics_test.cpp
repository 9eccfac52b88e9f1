// The counts record: which counter each geometry and constraint kind raises, the fixity counts of
// geometry nodes, the counting done by constraint preparation, reset, and the key-pair list with its
// capped growth.

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace {

using Counter = std::int32_t ZRV2_model_statistics::*;

// Pairs a printable name with a pointer to member, so one table serves both to print a record by
// name and, in the reset test, to write its counters in a loop.
struct NamedCounter {
  const char* name;
  Counter field;
};

// Every counter of the record, in declaration order.
const NamedCounter kCounters[] = {
    {"fixed_geometries", &ZRV2_model_statistics::fixed_geometries},
    {"frozen_geometries", &ZRV2_model_statistics::frozen_geometries},
    {"variable_nodes", &ZRV2_model_statistics::variable_nodes},
    {"circles", &ZRV2_model_statistics::circles},
    {"ellipses", &ZRV2_model_statistics::ellipses},
    {"parametrics", &ZRV2_model_statistics::parametrics},
    {"copy_nodes", &ZRV2_model_statistics::copy_nodes},
    {"splines", &ZRV2_model_statistics::splines},
    {"conics", &ZRV2_model_statistics::conics},
    {"offset_curves", &ZRV2_model_statistics::offset_curves},
    {"tangents", &ZRV2_model_statistics::tangents},
    {"parallels", &ZRV2_model_statistics::parallels},
    {"symmetrics", &ZRV2_model_statistics::symmetrics},
    {"equal_radii", &ZRV2_model_statistics::equal_radii},
    {"equal_distances", &ZRV2_model_statistics::equal_distances},
    {"equal_angles", &ZRV2_model_statistics::equal_angles},
    {"equal_parameters", &ZRV2_model_statistics::equal_parameters},
    {"equal_derivatives", &ZRV2_model_statistics::equal_derivatives},
    {"patterned", &ZRV2_model_statistics::patterned},
    {"patt2d_patterns", &ZRV2_model_statistics::patt2d_patterns},
    {"folded_patterns", &ZRV2_model_statistics::folded_patterns},
    {"midpoint_stars", &ZRV2_model_statistics::midpoint_stars},
    {"normals", &ZRV2_model_statistics::normals},
    {"scalable_sets", &ZRV2_model_statistics::scalable_sets},
    {"uni_scalable_sets", &ZRV2_model_statistics::uni_scalable_sets},
    {"rigid_sets", &ZRV2_model_statistics::rigid_sets},
    {"loop_hubs", &ZRV2_model_statistics::loop_hubs},
    {"help_points", &ZRV2_model_statistics::help_points},
    {"rigid_dimensions", &ZRV2_model_statistics::rigid_dimensions},
    {"valued_geometries", &ZRV2_model_statistics::valued_geometries},
    {"relative_transforms", &ZRV2_model_statistics::relative_transforms},
    {"equal_relative_transforms", &ZRV2_model_statistics::equal_relative_transforms},
    {"aligned_directions", &ZRV2_model_statistics::aligned_directions},
    {"aligned_tangents", &ZRV2_model_statistics::aligned_tangents},
    {"linear_patterns", &ZRV2_model_statistics::linear_patterns},
    {"circular_patterns", &ZRV2_model_statistics::circular_patterns},
};

// "name=value" for every non-zero counter, so a failure shows what was raised.
std::string nonzero(const ZRV2_model_statistics& s) {
  // The result follows the order of kCounters, not the order of counting, so expected strings must
  // list their counters in table order: a circle counted after a loop hub still reads "circles=1
  // loop_hubs=1". A counter absent from the table would never show here.
  std::string out;
  for (const NamedCounter& c : kCounters)
    if (s.*c.field != 0) out += std::string(out.empty() ? "" : " ") + c.name + "=" + std::to_string(s.*c.field);
  return out;
}

// Comparing the whole printed record, not one field, also proves that a kind raises no second
// counter. The two offset kinds share offset_curves, and the last three rows are bare codes that
// must count nothing, 1 << 30 being far too large to index a small table.
TEST(ModelStatisticsTest, EachGeometryKindRaisesItsOwnCounter) {
  struct Case {
    int kind;
    const char* expected;  // "" when the kind is not counted
  } cases[] = {
      {POINT, ""},
      {LINE, ""},
      {CIRCLE, "circles=1"},
      {ELLIPSE, "ellipses=1"},
      {PARAMETRIC, "parametrics=1"},
      {SPLINE, "splines=1"},
      {CONIC, "conics=1"},
      {SCALABLE_SET, "scalable_sets=1"},
      {UNI_SCALABLE_SET, "uni_scalable_sets=1"},
      {SET, "rigid_sets=1"},
      {FIXED_RADIUS_CIRCLE, ""},
      {NUMBER, ""},
      {VECTOR, ""},
      {STAR_NODE, ""},
      {LINEAR_PATTERN, "linear_patterns=1"},
      {CIRCULAR_PATTERN, "circular_patterns=1"},
      {OFFSET_PARAMETRIC, "offset_curves=1"},
      {OFFSET_ELLIPSE, "offset_curves=1"},
      {CHAIN, ""},
      {NOT_GEOMETRY, ""},
      {HXB_LOOP_HUB_NODE, "loop_hubs=1"},
      {PATT2D, "patt2d_patterns=1"},
      {RELATIVE_TRANSFORM, "relative_transforms=1"},
      {-1, ""},
      {23, ""},
      {1 << 30, ""},
  };
  for (const Case& c : cases) {
    // A fresh record for each case keeps an earlier kind's count out of this comparison.
    ZRV2_model_statistics s;
    s.count_geometry(c.kind);
    EXPECT_EQ(nonzero(s), c.expected) << "geometry kind " << c.kind;
  }
}

TEST(ModelStatisticsTest, EachConstraintKindRaisesItsOwnCounter) {
  // Used twice: first as the expected results, then as the set of codes that the sweep below
  // leaves out. Several kinds share a counter: PERPENDICULAR counts as a parallel, and the
  // direction, curvature and derivative kinds go to equal_derivatives. A newly counted kind inside
  // the swept range needs a row here, or the sweep fails on it.
  std::vector<std::pair<int, std::string>> counted = {
      {TANGENT, "tangents=1"},
      {PARALLEL, "parallels=1"},
      {PERPENDICULAR, "parallels=1"},
      {SYMMETRIC, "symmetrics=1"},
      {EQUAL_RADIUS, "equal_radii=1"},
      {EQUAL_DISTANCE, "equal_distances=1"},
      {EQUAL_ANGLE, "equal_angles=1"},
      {EQUAL_PARAMETER, "equal_parameters=1"},
      {EQUAL_DIRECTION, "equal_derivatives=1"},
      {EQUAL_CURVATURE, "equal_derivatives=1"},
      {EQUAL_FIRST_DERIVATIVE, "equal_derivatives=1"},
      {EQUAL_SECOND_DERIVATIVE, "equal_derivatives=1"},
      {PATTERNED, "patterned=1"},
      {MIDSTAR_CEN, "midpoint_stars=1"},
      {NORMAL, "normals=1"},
      {EQUAL_RELATIVE_TRANSFORM, "equal_relative_transforms=1"},
  };
  for (const auto& [kind, expected] : counted) {
    ZRV2_model_statistics s;
    s.count_constraint(kind);
    EXPECT_EQ(nonzero(s), expected) << "constraint kind " << kind;
  }
  // Every other code, including the ones just past both ends, counts nothing.
  for (int kind = -1; kind <= 61; ++kind) {
    // A linear search by code through the table above; a code found there was already checked and
    // is skipped.
    bool is_counted = false;
    for (const auto& c : counted) is_counted = is_counted || c.first == kind;
    if (is_counted) continue;
    ZRV2_model_statistics s;
    s.count_constraint(kind);
    EXPECT_EQ(nonzero(s), "") << "constraint kind " << kind;
  }
}

// Fills the counters, the pair list and the solve state with recognisable values first, so that
// whatever reset() misses, or wrongly clears, shows up afterwards.
TEST(ModelStatisticsTest, ResetClearsCountersAndPairsButKeepsStorageStateAndSystem) {
  // An arbitrary non-null address is enough, because the test only compares the pointer the record
  // hands back.
  auto* owner = reinterpret_cast<ZRV2_idimension_system*>(0x10);  // never dereferenced
  ZRV2_model_statistics s(owner);
  EXPECT_EQ(s.dimension_system(), owner);
  EXPECT_EQ(nonzero(s), "");
  ZRV2_solve_state* state = s.state();
  state->phase = 4;
  for (const NamedCounter& c : kCounters) s.*c.field = 7;
  // The pairs are distinct, so 25 are stored. Capacity starts at 10 and doubles when full: the
  // 11th pair takes it to 20 and the 21st to 40, which is the value asserted next.
  for (int i = 0; i < 25; ++i) s.key_pairs()->add_unique(i, -i);
  ASSERT_EQ(s.key_pairs()->capacity, 40);

  s.reset();
  EXPECT_EQ(nonzero(s), "");
  EXPECT_EQ(s.key_pairs()->count, 0);
  EXPECT_EQ(s.key_pairs()->capacity, 40);
  // (0, 0) was the first pair added. Lookup must respect the count of zero even though the storage
  // of 40 is kept.
  EXPECT_FALSE(s.key_pairs()->contains(0, 0));
  // Checks for the same state object as well as an unchanged phase, so a pointer taken before the
  // reset stays usable.
  EXPECT_EQ(s.state(), state);
  EXPECT_EQ(s.state()->phase, 4);
  EXPECT_EQ(s.dimension_system(), owner);

  // The older names address the same counters.
  s.fixed_count = 3;
  s.frozen_count = 4;
  s.loop_hub_count = 5;
  // Written through one set of names and read through the other: this passes only if each pair of
  // names shares storage.
  EXPECT_EQ(nonzero(s), "fixed_geometries=3 frozen_geometries=4 loop_hubs=5");
}

TEST(KeyPairListTest, PairsAreOrderedAndHeldOnce) {
  ZRV2_key_pair_list list;
  EXPECT_EQ(list.capacity, 10);
  list.add_unique(3, 5);
  // A repeated pair leaves the count at 1.
  list.add_unique(3, 5);
  EXPECT_EQ(list.count, 1);
  EXPECT_TRUE(list.contains(3, 5));
  EXPECT_FALSE(list.contains(5, 3));
  list.add_unique(5, 3);
  // Differs from the first pair only in the sign of its first key and must still count as a new
  // pair.
  list.add_unique(-3, 5);
  ASSERT_EQ(list.count, 3);
  // Indexes follow insertion order: 0 is (3, 5), 1 is (5, 3) and 2 is (-3, 5).
  EXPECT_EQ(list.first_key(1), 5);
  EXPECT_EQ(list.second_key(1), 3);
  EXPECT_EQ(list.first_key(2), -3);
  list.clear();
  EXPECT_EQ(list.count, 0);
  EXPECT_FALSE(list.contains(3, 5));
}

TEST(KeyPairListTest, GrowthDoublesUpTo32767AndThenDropsPairs) {
  ZRV2_key_pair_list list;
  std::vector<std::int32_t> capacities = {list.capacity};
  // Each i gives a different pair, so none is refused as a duplicate and the final count depends
  // on capacity alone. The loop offers one pair more than the list can hold.
  for (std::int32_t i = 0; i < 32768; ++i) {
    list.add_unique(i, i + 1);
    if (list.capacity != capacities.back()) capacities.push_back(list.capacity);
  }
  // Eleven doublings take 10 to 20480; the next would give 40960, so the capacity is capped at
  // 32767 instead.
  const std::vector<std::int32_t> expected = {10, 20, 40, 80, 160, 320, 640, 1280, 2560, 5120, 10240, 20480, 32767};
  EXPECT_EQ(capacities, expected);
  EXPECT_EQ(list.count, 32767);
  EXPECT_FALSE(list.contains(32767, 32768));  // the 32768th pair was dropped
  // Every pair survived the moves between storages, in order.
  for (std::int32_t i = 0; i < list.count; ++i) {
    // ASSERT ends the test at the first wrong pair, where EXPECT could report thousands of
    // failures.
    ASSERT_EQ(list.first_key(i), i);
    ASSERT_EQ(list.second_key(i), i + 1);
  }
  list.clear();
  EXPECT_EQ(list.capacity, 32767);
  // The full list refused a pair before; after clear() it accepts one again, within the storage it
  // kept.
  list.add_unique(1, 2);
  EXPECT_EQ(list.count, 1);
}

// Geometry and constraint nodes of a small graph, counted through their own operations.
class NodeCountingTest : public ::testing::Test {
 protected:
  NodeCountingTest() { app.register_with(system); }
  // Constraints go before the geometries they join, and both before the system whose context the
  // nodes were given. The loops read head again each time, so they rely on erase() taking the node
  // off its list.
  ~NodeCountingTest() override {
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
    ZRV_delete_dimension_system(system);
  }

  ZRV2_manager_globals* ctx() const { return system->manager->context; }
  // The record belongs to the fixture's own dimension_system, not to the manager's root system.
  // Nodes made by add() are given this same record, so their counting lands here.
  ZRV2_model_statistics& counts() { return dimension_system.counts; }
  // The new node is held by list and erased in the destructor; tests must not delete it. The
  // pointer may be null for kinds without application geometry, as the number and hub nodes below
  // show.
  ZRV2_g_node* add(void* pointer, int kind) {
    return new ZRV2_g_node(pointer, &list, kind, &counts(), ctx(), 0, 0, 0, 0);
  }
  ZRV2_g_node* point() { return add(app.add_point(0, 0), kGKindPoint); }
  ZRV2_g_node* line(double dx, double dy) { return add(app.add_line(0, 0, dx, dy), kGKindLine); }
  ZRV2_d_node* join(ZRV2_g_node* a, ZRV2_g_node* b, int kind) {
    return new ZRV2_d_node(nullptr, a, b, &dims, kind, nullptr, 0);
  }

  // Raw storage for the system built by placement new on the next line. Members are initialised in
  // declaration order, so this must stay ahead of system, system ahead of dimension_system, and
  // dimension_system ahead of the list that takes its address.
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  ZRV2_idimension_system dimension_system{system->manager};
  ZRV2_ds_g_node_list list{&dimension_system};
  ZRV2_node_list dims;
};

// Two independent counts are checked: a fixed hub raises loop_hubs but not fixed_geometries, while
// a fixed number raises neither.
TEST_F(NodeCountingTest, FixityCountsSkipInternalKindsWhileKindCountsDoNot) {
  ZRV2_g_node* fixed_point = point();
  ZRV2_g_node* frozen_line = line(1, 0);
  ZRV2_g_node* free_point = point();
  ZRV2_g_node* fixed_number = add(nullptr, kGKindNumber);
  ZRV2_g_node* fixed_hub = add(nullptr, kGKindHxbLoopHubNode);
  ZRV2_g_node* circle = add(app.add_circle(0, 0, 1), kGKindCircle);
  ZRV2_g_node* fixed_radius = add(app.add_circle(0, 0, 2), kGKindFixedRadiusCircle);
  fixed_point->fixity = fixed_number->fixity = fixed_hub->fixity = kFixityFixed;
  frozen_line->fixity = kFixityFrozen;

  // Starts from zero, so nothing raised while the nodes were being made can enter the comparisons.
  counts().reset();
  fixed_number->count_by_kind();
  EXPECT_EQ(nonzero(counts()), "");
  fixed_point->count_by_kind();
  EXPECT_EQ(nonzero(counts()), "fixed_geometries=1");
  // Of these five, the frozen line, the hub and the circle each raise one counter. The free point
  // and the fixed-radius circle raise none, so fixed_geometries stays at the 1 left by
  // fixed_point.
  for (ZRV2_g_node* g : {frozen_line, free_point, fixed_hub, circle, fixed_radius}) g->count_by_kind();
  EXPECT_EQ(nonzero(counts()), "fixed_geometries=1 frozen_geometries=1 circles=1 loop_hubs=1");

  // The list operation counts every member the same way.
  counts().reset();
  // Covers the seven nodes made above, including the number, which adds nothing, so the totals
  // match those of the single calls.
  list.count_by_kind_all();
  EXPECT_EQ(nonzero(counts()), "fixed_geometries=1 frozen_geometries=1 circles=1 loop_hubs=1");
}

TEST_F(NodeCountingTest, PreparationCountsConstraintKinds) {
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point();
  ZRV2_g_node* l1 = line(1, 0);
  ZRV2_g_node* l2 = line(0, 1);
  ZRV2_g_node* l3 = line(1, 1);
  ZRV2_d_node* plain[] = {join(a, b, DISTANCE), join(l1, l2, ANGLE), join(a, l1, COINCIDENT)};
  counts().reset();
  for (ZRV2_d_node* d : plain) d->prepare_for_resolution();
  // Points, lines, distance, angle and coincidence raise no counter: every gated rule skips.
  EXPECT_EQ(nonzero(counts()), "");

  // The lines run along (1, 0) and (1, 1), 45 degrees apart: counting goes by the kind of the
  // constraint, not by whether the geometry satisfies it.
  ZRV2_d_node* parallel = join(l1, l3, PARALLEL);
  ZRV2_d_node* perpendicular = join(l2, l3, PERPENDICULAR);
  counts().reset();
  parallel->prepare_for_resolution();
  perpendicular->prepare_for_resolution();
  // One from each constraint, since PARALLEL and PERPENDICULAR share this counter.
  EXPECT_EQ(counts().parallels, 2);
  EXPECT_EQ(counts().tangents, 0);
}

}  // namespace
