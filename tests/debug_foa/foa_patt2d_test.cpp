// The freedom-analysis record of a two-dimensional pattern: its lattice directions tied to its
// references' turns and, once the pattern was decomposed into two linear patterns that carry its
// steps, its own step freedoms tied to theirs.

#include <gtest/gtest.h>

#include <cmath>

#include "debug/foa_data.h"
#include "debug/foa_freedom_node.h"
#include "debug/foa_processor.h"
#include "evaluate/dimension_system.h"
#include "sets/patt2d_fixture.h"
#include "sets/patt2d_setup.h"

namespace {

using patt2d_test::Patt2dTest;

// The pattern record, remembering the rows it counted.
class CountingPatt2dRecord : public ZRV2_foa_patt2d_g_node_data {
 public:
  using ZRV2_foa_patt2d_g_node_data::ZRV2_foa_patt2d_g_node_data;
  int count_rows() override { return rows = ZRV2_foa_patt2d_g_node_data::count_rows(); }
  int rows = -1;
};

class FoaPatt2dTest : public Patt2dTest, public ::testing::WithParamInterface<bool> {
 protected:
  // A plain record with its canonical freedoms for a node the pattern refers to, left independent.
  ZRV2_foa_data* plain_record(ZRV2_g_node* g) {
    auto* record = new ZRV2_foa_g_node_data(g, &processor);
    processor.register_record(record, &g->foa_data);
    EXPECT_TRUE(record->create_freedoms());
    return record;
  }
  // The coefficient of x's dependence on `on` (0 without one).
  static double coefficient(ZRV2_foa_freedom_node* x, ZRV2_foa_freedom_node* on) {
    ZRV2_foa_dependent_freedom_node* link = x != nullptr ? zrv2_foa_find_link(x, on) : nullptr;
    return link != nullptr ? link->coefficient : 0.0;
  }

  // Independent, or dependent on generalised freedoms only (the free directions a record reports).
  static bool only_on_generalised(ZRV2_foa_freedom_node* x) {
    if (x->state == kFoaIndependent) return true;
    if (x->state != kFoaDependent || x->dependencies == nullptr || x->dependencies->head == nullptr) return false;
    bool only = true;
    ZRV2_node* n = x->dependencies->head;
    do {
      only = only && static_cast<ZRV2_foa_dependent_freedom_node*>(n)->depended_on()->freedom_index < 0;
      n = n->next;
    } while (n != x->dependencies->head);
    return only;
  }

  ZRV2_foa_processor processor{nullptr, ctx(), &dimension_system};
};

// Decomposed (a relation made two linear patterns, the value nodes): four tie rows, the steps follow
// the linear patterns' values (index 0). Not decomposed: two tie rows, the steps stay free.
TEST_P(FoaPatt2dTest, StepsFollowTheLinearPatternsThatCarryThem) {
  const bool decomposed = GetParam();
  ZRV2_patt2d_g_node* const p = pattern();
  p->geometry_object()->set_patt2d_values(2.0, 3.0);
  if (decomposed) {
    prepared(point(0, 0), point(2, 0), p, 1, 0);
    zrv2_pre_resolve_g_node(p);
    dimension_system.decompose_patt2d();
    ASSERT_NE(p->first_linear_pattern, nullptr);
    ASSERT_NE(p->second_linear_pattern, nullptr);
  }
  ZRV2_foa_data* const references[2] = {plain_record(ref1), plain_record(ref2)};
  ZRV2_foa_data* carriers[2] = {nullptr, nullptr};
  if (decomposed) {
    carriers[0] = plain_record(p->first_linear_pattern);
    carriers[1] = plain_record(p->second_linear_pattern);
  }
  auto* record = new CountingPatt2dRecord(p, &processor);
  processor.register_record(record, &p->foa_data);
  record->analyse();
  EXPECT_EQ(record->rows, decomposed ? 4 : 2);

  for (int which = 0; which < 2; ++which) {
    SCOPED_TRACE(which);
    ZRV2_foa_freedom_node* const direction = record->find_freedom_by_index(which);
    ZRV2_foa_freedom_node* const turn = references[which]->find_freedom_by_index(1);
    ASSERT_NE(direction, nullptr);
    ASSERT_NE(turn, nullptr);
    EXPECT_EQ(direction->state, kFoaDependent);
    const double tie = coefficient(direction, turn);
    EXPECT_NEAR(std::fabs(tie), 1.0, 1e-12);

    ZRV2_foa_freedom_node* const step = record->find_freedom_by_index(2 + which);
    ASSERT_NE(step, nullptr);
    if (!decomposed) {
      // Free: it stands only for a generalised freedom of its own record.
      EXPECT_TRUE(only_on_generalised(step));
      continue;
    }
    ZRV2_foa_freedom_node* const value = carriers[which]->find_freedom_by_index(0);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(step->state, kFoaDependent);
    EXPECT_NEAR(coefficient(step, value), tie, 1e-12);  // tied the same way as the directions
  }
}

INSTANTIATE_TEST_SUITE_P(Lattice, FoaPatt2dTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Decomposed" : "WithoutValueNodes";
                         });

}  // namespace
