// The freedom record of a two-point split marker asked whether the group that reaches it also owns
// a numerically solved end: read through the marker's renormalise pair, by which of the two
// constraints still carries and where the numerical group sits. (The counting of free motions
// through split markers is proved end to end in tests/sketches/foa_set_cut_sketch_test.cpp.)

#include <gtest/gtest.h>

#include "debug/foa_processor.h"
#include "debug/foa_split_marker.h"
#include "graph/split_markers.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/graph_walk_fixture.h"

namespace {

// A node standing for a numerically solved group: every node it owns reports that group kind.
class NumericalGroup : public ZRV2_g_node {
 public:
  using ZRV2_g_node::ZRV2_g_node;
  int resolving_group_kind() override { return 3; }
};

class FoaSplitMarkerTest : public graph_test::GraphTest {};

}  // namespace

TEST_F(FoaSplitMarkerTest, NumericalEndIsReadFromTheNonCarryingSide) {
  enum End { none, outside_first, outside_second, inside_first };
  struct Case {
    const char* name;
    bool inside_carries;   // the marker's own constraint (between the copies)
    bool outside_carries;  // its partner (between the originals)
    End numerical;
    bool expected;
  };
  const Case cases[] = {
      {"both carry", true, true, outside_first, false},
      {"neither carries", false, false, outside_first, false},
      {"inside carries, outside first end numerical", true, false, outside_first, true},
      {"inside carries, outside second end numerical", true, false, outside_second, true},
      {"inside carries, only its own end numerical", true, false, inside_first, false},
      {"inside carries, nothing numerical", true, false, none, false},
      {"outside carries, inside end numerical", false, true, inside_first, true},
      {"outside carries, only its own end numerical", false, true, outside_first, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const a = point(0, 0);
    ZRV2_g_node* const b = point(4, 0);
    ZRV2_g_node* const copy_a = point(0, 0);
    ZRV2_g_node* const copy_b = point(4, 0);
    auto* const outside = static_cast<ZRV2_renormalise_d_node*>(zrv2_create_renormalise_d_node(a, b, &dims, DISTANCE));
    auto* const inside =
        static_cast<ZRV2_renormalise_d_node*>(zrv2_create_renormalise_d_node(copy_a, copy_b, &dims, DISTANCE));
    ASSERT_NE(outside, nullptr);
    ASSERT_NE(inside, nullptr);
    outside->link_renormalised(inside);
    inside->is_carrier = c.inside_carries ? 1 : 0;
    outside->is_carrier = c.outside_carries ? 1 : 0;
    auto* const group = new NumericalGroup(nullptr, &list, kGKindPoint, &dimension_system.counts, ctx(), 0, 0, 0, 0);
    ZRV2_g_node* const held = c.numerical == outside_first    ? a
                              : c.numerical == outside_second ? b
                              : c.numerical == inside_first   ? copy_a
                                                              : nullptr;
    if (held != nullptr) held->resolving_owner = group;
    auto* const marker = new ZRV2_two_point_marker(inside, copy_a, 1, copy_b, 1, &list, 0);
    {
      ZRV2_foa_processor processor(&dimension_system.statistics, ctx(), &dimension_system);
      ZRV2_foa_two_point_marker_data record(marker, &processor);
      EXPECT_EQ(record.marker_kind(), 2);
      EXPECT_EQ(record.collect_group_freedoms(), c.expected);
    }
    if (held != nullptr) held->resolving_owner = nullptr;
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
  }
}
