// The direction flags a PARALLEL or PERPENDICULAR takes from its alignment, and the condition that
// picks the directed ones out of the constraint graph.

#include <gtest/gtest.h>

#include <cstdint>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/direction_flags.h"
#include "graph/d_node_condition.h"
#include "prune/equal_distance_fixture.h"

namespace {

using zrv_test::EqualDistanceSketch;
using D = ZRV2_dimension_data;

class DirectionFlagsTest : public EqualDistanceSketch {};

constexpr std::uint32_t kRequired = D::kAlignmentSpecified;  // 0x40
constexpr std::uint32_t kPositive = D::kAlignmentAlign;      // 0x80
constexpr std::uint32_t kExplicit = D::kAlignmentExplicit;   // 0x100

// Each alignment, applied over a word with every direction bit clear and over one with all three
// set, leaves the bits the table asks for; an unknown value leaves the word as it was.
TEST_F(DirectionFlagsTest, AlignmentSetsTheDirectionBits) {
  struct FlagCase {
    int alignment;
    std::uint32_t from_clear;  // the three bits after starting from none
    std::uint32_t from_all;    // after starting from all three
  };
  const FlagCase cases[] = {
      {ZRV_ALIGNMENT_NOT_SPECIFIED, 0, kPositive | kExplicit},
      {ZRV_ALIGNMENT_CURRENT, kRequired, kRequired | kPositive},
      {ZRV_ALIGNMENT_ALIGN, kRequired | kPositive | kExplicit, kRequired | kPositive | kExplicit},
      {ZRV_ALIGNMENT_ANTICLOCKWISE, kRequired | kPositive | kExplicit, kRequired | kPositive | kExplicit},
      {ZRV_ALIGNMENT_ANTI_ALIGN, kRequired | kExplicit, kRequired | kExplicit},
      {ZRV_ALIGNMENT_CLOCKWISE, kRequired | kExplicit, kRequired | kExplicit},
      {17, 0, kRequired | kPositive | kExplicit},
  };
  const Node a = line(0, 0, 1, 0);
  const Node b = line(0, 1, 1, 0);
  D* const data = join(ZRV_PARALLEL, a, b)->dimension_data();
  ASSERT_NE(data, nullptr);
  const std::uint32_t bits = kRequired | kPositive | kExplicit;
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.alignment);
    data->clear_flag(bits);
    zrv2_set_direction_flags(data, c.alignment);
    EXPECT_EQ(data->flags() & bits, c.from_clear);
    data->set_flag(bits);
    zrv2_set_direction_flags(data, c.alignment);
    EXPECT_EQ(data->flags() & bits, c.from_all);
  }
  zrv2_set_direction_flags(nullptr, ZRV_ALIGNMENT_ALIGN);  // no data, nothing to do
}

// The base condition takes any constraint; the aligned one only a PARALLEL or PERPENDICULAR that
// requires an alignment or carries flag bit 1, never another kind with the same bits.
TEST_F(DirectionFlagsTest, AlignedConditionTakesDirectedParallelsAndPerpendiculars) {
  const Node a = line(0, 0, 1, 0);
  const Node b = line(0, 1, 1, 0);
  const Node c = line(0, 0, 0, 1);
  ZRV2_d_node* const parallel = join(ZRV_PARALLEL, a, b);
  ZRV2_d_node* const perpendicular = join(ZRV_PERPENDICULAR, a, c);
  ZRV2_d_node* const distance = join(ZRV_DISTANCE, a, b, 1.0);
  ZRV2_d_node_condition any;
  ZRV2_d_node_condition_pp_aligned aligned;
  for (ZRV2_d_node* d : {parallel, perpendicular, distance}) {
    d->dimension_data()->clear_flag(kRequired);
    d->d_flags &= ~0x2u;
    EXPECT_EQ(any.accepts(d), 1);
    EXPECT_EQ(aligned.accepts(d), 0);
  }
  EXPECT_EQ(any.accepts(nullptr), 0);
  EXPECT_EQ(aligned.accepts(nullptr), 0);
  zrv2_set_direction_flags(parallel->dimension_data(), ZRV_ALIGNMENT_CURRENT);
  perpendicular->d_flags |= 0x2u;
  zrv2_set_direction_flags(distance->dimension_data(), ZRV_ALIGNMENT_ALIGN);
  distance->d_flags |= 0x2u;
  EXPECT_EQ(aligned.accepts(parallel), 1);
  EXPECT_EQ(aligned.accepts(perpendicular), 1);
  EXPECT_EQ(aligned.accepts(distance), 0);
}

}  // namespace
